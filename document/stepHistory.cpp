/*
 * Keeps done and undone steps in two stacks and moves a whole step across on undo or redo, leaving
 * it to the caller to apply. A keystroke either rewrites the end text of the open typing step or
 * starts a new step; recording, undoing and redoing close that step first. After a reload, steps
 * on both stacks are rewritten in place to follow the new saved values.
 */
#include "stepHistory.h"

#include <map>
#include <set>
#include <utility>

namespace
{
using PlaceKey = std::pair<int, int>;

PlaceKey KeyOf(const ParameterPlace &place)
{
    return {place.page, place.row};
}

// A side of a change that showed the old saved value shows the new one; a
// choice's goes back to no pick, which shows the saved value.
void KeepSideOver(std::string *text, int *picked, const StepHistory::SavedChange &saved)
{
    if (*text != saved.before)
        return;
    *text = saved.after;
    *picked = -1;
}
} // namespace

std::string StepTitle(const EditStep &step)
{
    switch (step.kind)
    {
    case StepKind::Typing:
        return "typing in " + step.name;
    case StepKind::Paste:
        return "paste in " + step.name;
    case StepKind::Cut:
        return "cut in " + step.name;
    case StepKind::Delete:
        return "delete in " + step.name;
    case StepKind::Pick:
        return "pick in " + step.name;
    case StepKind::Revert:
        return "Revert to Saved Value of " + step.name;
    case StepKind::RevertAll:
        return "Revert All Edits";
    }
    return step.name;
}

constexpr size_t StepHistory::MOST_STEPS;
constexpr std::chrono::milliseconds StepHistory::TYPING_PAUSE;

// Only the open step's texts change: a keystroke costs the same whatever
// the length of the history.
void StepHistory::Typed(const std::string &name, const FieldChange &change)
{
    const auto now = m_clock();
    // The open check comes first because the other tests read the last step. The pause runs from
    // the previous keystroke, not from the step's start: keys at 0, 1.5 and 3 seconds make one
    // step.
    const bool joins = TypingStepOpen() && m_done.back().kind == StepKind::Typing &&
                       m_done.back().changes.front().place.page == change.place.page &&
                       m_done.back().changes.front().place.row == change.place.row &&
                       now - m_lastKeystroke <= TYPING_PAUSE;
    m_lastKeystroke = now;
    if (joins)
    {
        // The text, pick and caret from before the first keystroke stay, so one undo takes back
        // the whole run.
        m_done.back().changes.front().after = change.after;
        return;
    }
    EndTyping();
    Push({StepKind::Typing, name, {change}});
    m_typingOpen = true;
}

void StepHistory::EndTyping()
{
    if (!TypingStepOpen())
        return;
    m_typingOpen = false;
    const FieldChange &change = m_done.back().changes.front();
    // Text typed and deleted again leaves no step, though the redo steps dropped when typing began
    // stay dropped.
    if (change.before == change.after)
        m_done.pop_back();
}

void StepHistory::Record(EditStep step)
{
    // Must come before the push, since EndTyping judges the last step in the list.
    EndTyping();
    Push(std::move(step));
}

void StepHistory::ExtendLast(const std::string &after)
{
    if (!m_done.empty() && m_done.back().changes.size() == 1)
        m_done.back().changes.front().after = after;
}

void StepHistory::Push(EditStep step)
{
    // A new step starts from the present state, which the undone steps no longer follow from.
    m_undone.clear();
    m_done.push_back(std::move(step));
    if (m_done.size() > MOST_STEPS)
        m_done.pop_front();
}

const EditStep &StepHistory::Undo()
{
    // This can remove the last step, so call Undo only when CanUndo, which already discounts such
    // a step, is true. The returned reference lasts until the undone list next changes.
    EndTyping();
    m_undone.push_back(std::move(m_done.back()));
    m_done.pop_back();
    return m_undone.back();
}

const EditStep &StepHistory::Redo()
{
    EndTyping();
    // Goes around Push, which would clear the steps still waiting to be redone.
    m_done.push_back(std::move(m_undone.back()));
    m_undone.pop_back();
    return m_done.back();
}

void StepHistory::Clear()
{
    m_done.clear();
    m_undone.clear();
    // Left set, the flag would make the next recorded step pass for open typing.
    m_typingOpen = false;
}

template <typename Visit> void StepHistory::ForEachChange(Visit visit)
{
    for (EditStep &step : m_done)
        for (FieldChange &change : step.changes)
            visit(change);
    for (EditStep &step : m_undone)
        for (FieldChange &change : step.changes)
            visit(change);
}

std::vector<ParameterPlace> StepHistory::Places() const
{
    std::set<PlaceKey> seen;
    std::vector<ParameterPlace> places;
    const auto add = [&](const EditStep &step)
    {
        for (const FieldChange &change : step.changes)
            if (seen.insert(KeyOf(change.place)).second)
                places.push_back(change.place);
    };
    for (const EditStep &step : m_done)
        add(step);
    for (const EditStep &step : m_undone)
        add(step);
    return places;
}

void StepHistory::KeepOver(const std::vector<SavedChange> &changes)
{
    // Points into `changes`, so it serves this call only; for a repeated place the later entry
    // wins.
    std::map<PlaceKey, const SavedChange *> byPlace;
    for (const SavedChange &saved : changes)
        byPlace[KeyOf(saved.place)] = &saved;
    ForEachChange(
        [&](FieldChange &change)
        {
            const auto found = byPlace.find(KeyOf(change.place));
            if (found == byPlace.end())
                return;
            // Each side is tested alone: when the saved value goes from 5 to 7, a step 5 to 6
            // becomes 7 to 6, and 6 to 5 becomes 6 to 7.
            KeepSideOver(&change.before, &change.pickedBefore, *found->second);
            KeepSideOver(&change.after, &change.pickedAfter, *found->second);
        });
}
