// The document's history of edit steps, for undo and redo: what each step
// changed in which fields, bounded in length, with the clock that splits
// typing at a pause. It needs no toolkit; the window's side (editHistory.h)
// records into it and puts the values back.
#ifndef QUORVEX_STEPHISTORY_H
#define QUORVEX_STEPHISTORY_H

#include "parameterList.h"

#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

// One field's change within a step: what it showed before and after, as
// UTF-8 text, with the pick of a choice (-1 for none or a free field), and
// where the caret stood before.
struct FieldChange
{
    ParameterPlace place;
    std::string before;
    std::string after;
    int pickedBefore = -1;
    int pickedAfter = -1;
    long caretBefore = 0;
};

enum class StepKind
{
    Typing,
    Paste,
    Cut,
    Delete,
    Pick,
    Revert,
    RevertAll
};

struct EditStep
{
    StepKind kind = StepKind::Typing;
    // The field's name, or empty for a step over many fields; UTF-8.
    std::string name;
    std::vector<FieldChange> changes;
};

// "typing in Time step", "Revert All Edits": what the menu and the status
// line call a step after "Undo " or "Redo ".
std::string StepTitle(const EditStep &step);

class StepHistory
{
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // The most steps kept; the oldest goes first.
    static constexpr size_t MOST_STEPS = 1000;
    // Typing after a longer pause is a step of its own.
    static constexpr std::chrono::milliseconds TYPING_PAUSE{2000};

    explicit StepHistory(Clock clock = std::chrono::steady_clock::now) : m_clock(std::move(clock)) {}

    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // A keystroke in the field at `change.place`: joins the typing step
    // open in that field unless the pause before it was too long.
    void Typed(const std::string &name, const FieldChange &change);
    // The field lost the focus: its typing is a step from now on, or none
    // when it ended where it began.
    void EndTyping();
    // A whole step: a paste, a pick, a revert. It drops what could be redone.
    void Record(EditStep step);
    // The last step's one field shows `after` now: the second change of a
    // paste over a selection.
    void ExtendLast(const std::string &after);

    bool CanUndo() const { return m_done.size() > (OpenStepChangesNothing() ? 1u : 0u); }
    bool CanRedo() const { return !m_undone.empty(); }
    // The step that Undo or Redo would take; only when there is one.
    const EditStep &NextUndo() const { return m_done[m_done.size() - (OpenStepChangesNothing() ? 2 : 1)]; }
    const EditStep &NextRedo() const { return m_undone.back(); }
    // Moves the step to the other side and gives it, to be applied.
    const EditStep &Undo();
    const EditStep &Redo();
    // A new document: nothing to undo or redo.
    void Clear();

    // Every place that a step changed, each once, in no order.
    std::vector<ParameterPlace> Places() const;
    // After a reload that keeps the edits: a field's saved value changed
    // from `before` to `after` (texts); a step that went to or from the old
    // saved value goes to or from the new one, so that the field ends
    // unedited where it did before.
    struct SavedChange
    {
        ParameterPlace place;
        std::string before;
        std::string after;
    };
    void KeepOver(const std::vector<SavedChange> &changes);

  private:
    void Push(EditStep step);
    template <typename Visit> void ForEachChange(Visit visit);
    bool TypingStepOpen() const { return m_typingOpen && !m_done.empty(); }
    // Typing back to where it began is no step, also before it ends.
    bool OpenStepChangesNothing() const
    {
        return TypingStepOpen() && m_done.back().changes.front().before == m_done.back().changes.front().after;
    }

    Clock m_clock;
    std::deque<EditStep> m_done;
    std::vector<EditStep> m_undone;
    bool m_typingOpen = false;
    std::chrono::steady_clock::time_point m_lastKeystroke;
};

#endif
