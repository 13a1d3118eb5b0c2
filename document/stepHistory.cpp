#include "stepHistory.h"

#include <utility>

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
    const bool joins = TypingStepOpen() && m_done.back().kind == StepKind::Typing &&
                       m_done.back().changes.front().place.page == change.place.page &&
                       m_done.back().changes.front().place.row == change.place.row &&
                       now - m_lastKeystroke <= TYPING_PAUSE;
    m_lastKeystroke = now;
    if (joins)
    {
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
    if (change.before == change.after)
        m_done.pop_back();
}

void StepHistory::Record(EditStep step)
{
    EndTyping();
    Push(std::move(step));
}

void StepHistory::Push(EditStep step)
{
    m_undone.clear();
    m_done.push_back(std::move(step));
    if (m_done.size() > MOST_STEPS)
        m_done.pop_front();
}

const EditStep &StepHistory::Undo()
{
    EndTyping();
    m_undone.push_back(std::move(m_done.back()));
    m_done.pop_back();
    return m_undone.back();
}

const EditStep &StepHistory::Redo()
{
    EndTyping();
    m_done.push_back(std::move(m_undone.back()));
    m_undone.pop_back();
    return m_done.back();
}

void StepHistory::Clear()
{
    m_done.clear();
    m_undone.clear();
    m_typingOpen = false;
}
