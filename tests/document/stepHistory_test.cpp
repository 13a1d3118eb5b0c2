// The history of edit steps: typing joined into one step per field until a
// pause or the focus leaves, the bound, and redo dropped by a new change.
#include "stepHistory.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace
{
using namespace std::chrono;

// Drives the step history with a clock that moves only when a test moves it, so pauses in typing
// are exact and no test has to wait. The history gets the time through the lambda, which reads
// `now`; `now` is declared first, so it is set before `history` exists. Each type() reports one
// edit and then moves the clock 100 ms, so calls in a row count as one run unless the test adds a
// pause.
struct StepHistoryTest : testing::Test
{
    steady_clock::time_point now{};
    StepHistory history{[this] { return now; }};

    void type(int row, const std::string &before, const std::string &after)
    {
        history.Typed("Field " + std::to_string(row), {{0, row}, before, after});
        now += milliseconds(100);
    }
};

TEST_F(StepHistoryTest, TypingInOneFieldIsOneStepUntilAPauseOrAnotherField)
{
    type(0, "1", "12");
    type(0, "12", "123");
    // The 100 ms from type() come on top, so the next edit follows TYPING_PAUSE + 101 ms after the
    // last and opens a new step in the same field.
    now += StepHistory::TYPING_PAUSE + milliseconds(1);
    type(0, "123", "1234");
    type(1, "a", "ab");

    const EditStep &second = history.Undo();
    EXPECT_EQ(StepTitle(second), "typing in Field 1");
    // Steps come back newest first: a to ab, 123 to 1234, then the joined 1 to 123.
    EXPECT_EQ(history.Undo().changes.front().before, "123");
    const EditStep &first = history.Undo();
    EXPECT_EQ(first.changes.front().before, "1");
    EXPECT_EQ(first.changes.front().after, "123");
    EXPECT_FALSE(history.CanUndo());
    EXPECT_EQ(StepTitle(history.NextRedo()), "typing in Field 0");
}

TEST_F(StepHistoryTest, TypingThatEndsWhereItBeganIsNoStep)
{
    history.Record({StepKind::Pick, "Mode", {{{0, 1}, "slow", "fast", 0, 1}}});
    type(0, "1", "12");
    type(0, "12", "1");
    // 1 to 12 to 1 cancels out, so the pick is next in line even before EndTyping() closes the
    // run.
    EXPECT_EQ(StepTitle(history.NextUndo()), "pick in Mode");
    history.EndTyping();
    EXPECT_EQ(StepTitle(history.Undo()), "pick in Mode");
    EXPECT_FALSE(history.CanUndo());
}

TEST_F(StepHistoryTest, ANewChangeDropsTheRedoAndTheOldestStepGoesPastTheBound)
{
    for (size_t i = 0; i <= StepHistory::MOST_STEPS; ++i)
        history.Record({StepKind::Paste, std::to_string(i), {{{0, 0}, "", "x"}}});
    history.Undo();
    ASSERT_TRUE(history.CanRedo());
    // One of the MOST_STEPS kept steps was undone, leaving MOST_STEPS - 1; this edit fills the
    // history to the bound again without pushing out step 1.
    type(2, "", "y");
    EXPECT_FALSE(history.CanRedo());

    size_t steps = 0;
    std::string oldest;
    while (history.CanUndo())
        oldest = history.Undo().name, ++steps;
    EXPECT_EQ(steps, StepHistory::MOST_STEPS);
    EXPECT_EQ(oldest, "1"); // 0 fell off the bound
}

TEST_F(StepHistoryTest, StepTitlesNameWhatWasDone)
{
    const std::pair<EditStep, const char *> cases[] = {
        {{StepKind::Typing, "Time step", {}}, "typing in Time step"},
        {{StepKind::Paste, "A & B", {}}, "paste in A & B"},
        {{StepKind::Cut, "X", {}}, "cut in X"},
        {{StepKind::Delete, "X", {}}, "delete in X"},
        {{StepKind::Pick, "Mode", {}}, "pick in Mode"},
        {{StepKind::Revert, "Seed", {}}, "Revert to Saved Value of Seed"},
        {{StepKind::RevertAll, "", {}}, "Revert All Edits"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StepTitle(c.first), c.second);
}
} // namespace
