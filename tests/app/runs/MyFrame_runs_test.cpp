// Run and watch: each run's entry in the runs pane, how it ended in the
// entry and the status line, its output, Stop, and the question when the
// window closes while a simulator runs. Fake simulators are small scripts.
#include "accessibleObjects.h"
#include "runsTestSupport.h"

#include "frameLayout.h"
#include "sigchldDisposition.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/menu.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace guitest;

namespace
{

const char DOCUMENT[] = "<System><Page><Group><param name=\"Steps\" value=\"10\"/></Group></Page></System>";

class RunsPaneTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        frame = frameWithDocument(folder, DOCUMENT);
        frame->SetNotifier([this](const wxString &text, bool) { notifications.push_back(text); });
        frame->SetStopGrace(std::chrono::milliseconds(200));
    }

    // Runs `body` as the simulator; answers the new run's entry.
    RunPanel *run(const std::string &body, const std::string &name = "sim")
    {
        const size_t before = runsBook(*frame) ? runsBook(*frame)->GetPageCount() : 0;
        selectExecutable(*frame, writeScript(folder / name, body));
        sendMenuCommand(*frame, CMD_RUN);
        return runEntry(*frame, before);
    }

    wxString simulator(const std::string &name = "sim") const { return wxString::FromUTF8(folder / name); }

    // A file the simulator writes (a child's process id), once it is there.
    pid_t pidWrittenTo(const std::string &name)
    {
        const std::string path = folder / name;
        if (!handleEventsUntil([&] { return scratch::readFile(path).find('\n') != std::string::npos; }))
            return 0;
        return std::stoi(scratch::readFile(path));
    }

    scratch::Folder folder;
    WorkingDirectoryGuard workingDirectory;
    StateHome stateHome{folder / "state"};
    FramePtr frame;
    std::vector<wxString> notifications;
};

TEST_F(RunsPaneTest, EachOutcomeInItsEntryAndTheStatusLine)
{
    std::vector<wxString> statuses;
    const struct
    {
        const char *name;
        const char *body;
        const char *outcome; // without its duration
        const char *status;  // after the simulator's path
    } cases[] = {
        {"exit 0", "exit 0\n", "Finished: exit status 0", " finished (exit status 0)"},
        {"exit 3", "exit 3\n", "Ended with exit status 3", " ended with exit status 3"},
        {"crash", "kill -SEGV $$\n", "Killed by signal 11 (Segmentation fault)",
         " was killed by signal 11 (Segmentation fault)"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        AnnouncementRecorder recorder(frame->GetStatusBar());
        RunPanel *entry = run(c.body);
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(runEnded(entry));
        EXPECT_EQ(withoutDuration(entryRow(entry, "Outcome")), c.outcome);
        EXPECT_TRUE(entryRow(entry, "Outcome").EndsWith(" s")) << entryRow(entry, "Outcome");
        const wxString error = std::string(c.status).find("finished") == std::string::npos ? "ERROR: " : "";
        EXPECT_EQ(statusText(*frame), error + simulator() + c.status);
        // A screen reader hears the end as the last outcome, by the status bar's name.
        EXPECT_EQ(accessibleName(frame->GetStatusBar()), statusText(*frame));
        ASSERT_FALSE(recorder.heard().empty());
        EXPECT_EQ(recorder.heard().back(), statusText(*frame));
        statuses.push_back(statusText(*frame));
    }
    // A tab per run, and what each shows of its start.
    wxNotebook *runs = runsBook(*frame);
    ASSERT_EQ(runs->GetPageCount(), 3u);
    EXPECT_EQ(runs->GetPageText(0), "Run 1");
    EXPECT_EQ(runs->GetPageText(2), "Run 3");
    RunPanel *entry = runEntry(*frame, 0);
    EXPECT_EQ(entryRow(entry, "Command"), simulator() + " " + wxString::FromUTF8(folder / "parameters.xml"));
    EXPECT_EQ(entryRow(entry, "Working folder"), wxString::FromUTF8(folder.path()));
    EXPECT_TRUE(
        entryRow(entry, "Log file").StartsWith(wxString::FromUTF8(folder / "state/quorvex-settings/runs/")))
        << entryRow(entry, "Log file");
    EXPECT_FALSE(entryRow(entry, "Started").empty());
    // The desktop is told only while the window is not active, which the
    // display decides; whatever it was told is the run's status text.
    EXPECT_LE(notifications.size(), 3u);
    for (const wxString &notification : notifications)
        EXPECT_NE(std::find(statuses.begin(), statuses.end(), notification), statuses.end()) << notification;
}

// With SIGCHLD ignored the kernel collects the simulator before the editor
// can: the run ends, but how is not known, and it is not told as a success.
TEST_F(RunsPaneTest, ARunWhoseExitStatusWasCollectedByOthersSaysItIsUnknown)
{
    IgnoringSigchld ignoring;
    RunPanel *entry = run("exit 3\n");
    ASSERT_TRUE(runEnded(entry));

    const wxString outcome = entryRow(entry, "Outcome");
    EXPECT_TRUE(outcome.StartsWith("Ended after ") && outcome.EndsWith(" s; its exit status is unknown"))
        << outcome;
    EXPECT_EQ(statusText(*frame), simulator() + " ended; its exit status is unknown");
    EXPECT_FALSE(entry->IsGoing());
}

TEST_F(RunsPaneTest, ASimulatorThatCannotStartSaysSoInItsEntry)
{
    selectExecutable(*frame, folder / "missing");
    sendMenuCommand(*frame, CMD_RUN);
    const wxString text = "ERROR: Could not start " + simulator("missing") + ": No such file or directory";
    EXPECT_EQ(statusText(*frame), text);
    RunPanel *entry = runEntry(*frame, 0);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entryRow(entry, "Outcome"), text);
    EXPECT_FALSE(entry->IsGoing());
    EXPECT_EQ(scratch::readFile(entryRow(entry, "Log file").utf8_string()), text.utf8_string() + "\n");
}

// ---------------------------------------------------------- the logs folder

// A folder of the user's own that holds logs of theirs ("run-*.log", as
// another program's runs may be named): 25 of them, old.
std::set<std::string> makeOwnLogs(const std::string &path)
{
    mkdir(path.c_str(), 0700);
    for (int i = 0; i < 25; ++i)
        scratch::writeFile(path + "/run-" + std::to_string(1000 + i) + ".log", "the user's own\n");
    return scratch::namesIn(path);
}

// With the state home in a shared place, another user makes the runs folder
// first, as a link to a folder of the user's: Run must neither write there
// nor delete what is there, and says why it starts nothing.
TEST_F(RunsPaneTest, ALogsFolderLinkedByAnotherUserStartsNothingAndDeletesNothing)
{
    const std::string shared = folder / "shared"; // as /tmp is
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    ASSERT_TRUE(unprivileged::letIn(folder));
    const std::string own = folder / "own";
    const std::set<std::string> ownLogs = makeOwnLogs(own);
    const std::string runs = shared + "/state/quorvex-settings/runs";
    {
        unprivileged::Unprivileged other;
        ASSERT_TRUE(other.ok());
        ASSERT_EQ(mkdir((shared + "/state").c_str(), 0755), 0);
        ASSERT_EQ(mkdir((shared + "/state/quorvex-settings").c_str(), 0755), 0);
        ASSERT_EQ(symlink(own.c_str(), runs.c_str()), 0);
    }
    StateHome sharedState{shared + "/state"};

    RunPanel *entry = run("echo ran >ran\n");

    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(runEnded(entry));
    const wxString refusal = "ERROR: Could not start " + simulator() + ": the run logs folder " +
                             wxString::FromUTF8(runs) + " is a symbolic link";
    EXPECT_EQ(statusText(*frame), refusal);
    EXPECT_EQ(entryRow(entry, "Outcome"), refusal);
    EXPECT_NE(access((folder / "ran").c_str(), F_OK), 0) << "the simulator was started";
    EXPECT_EQ(scratch::namesIn(own), ownLogs);
}

// Every Run looks at the folder anew: one removed meanwhile is made again,
// one made unsafe meanwhile is refused.
TEST_F(RunsPaneTest, EachRunLooksAtTheLogsFolderAgain)
{
    const std::string runs = folder / "state/quorvex-settings/runs";
    ASSERT_TRUE(runEnded(run("exit 0\n")));
    std::filesystem::remove_all(runs);

    RunPanel *second = run("exit 0\n");
    ASSERT_TRUE(runEnded(second));
    EXPECT_EQ(withoutDuration(entryRow(second, "Outcome")), "Finished: exit status 0");
    EXPECT_TRUE(entryRow(second, "Log file").StartsWith(wxString::FromUTF8(runs + "/run-")));
    EXPECT_EQ(scratch::permissionsOf(runs), 0700u);

    ASSERT_EQ(chmod(runs.c_str(), 0770), 0);
    RunPanel *third = run("echo ran >ran\n");
    ASSERT_TRUE(runEnded(third));
    EXPECT_EQ(statusText(*frame), "ERROR: Could not start " + simulator() + ": the run logs folder " +
                                      wxString::FromUTF8(runs) + " may be written by other users");
    EXPECT_NE(access((folder / "ran").c_str(), F_OK), 0) << "the simulator was started";
}

// A folder that cannot be made at all, as in a read-only home, costs the
// run its log, not its start.
TEST_F(RunsPaneTest, ALogsFolderThatCannotBeMadeLeavesTheRunWithoutALog)
{
    scratch::SmallTmpfs home(1 << 20);
    ASSERT_TRUE(home.mounted()) << home.whyNot();
    ASSERT_TRUE(home.makeReadOnly());
    StateHome readOnly{home / "state"};

    RunPanel *entry = run("echo ran >ran\n");

    ASSERT_TRUE(runEnded(entry));
    EXPECT_EQ(withoutDuration(entryRow(entry, "Outcome")), "Finished: exit status 0");
    EXPECT_EQ(entryRow(entry, "Log file"), "none (Read-only file system)");
    EXPECT_EQ(scratch::readFile(folder / "ran"), "ran\n");
}

TEST_F(RunsPaneTest, OutputOfBothStreamsInTheOrderWrittenInThePaneAndTheLog)
{
    RunPanel *entry =
        run("echo out1; echo err1 >&2; echo out2; printf 'pro\\rgress\\n' >&2; printf 'no end'\n");
    ASSERT_TRUE(runEnded(entry));
    RunOutputView *output = entryOutput(entry);
    ASSERT_NE(output, nullptr);
    std::vector<wxString> lines;
    for (size_t line = 0; line < output->LineCount(); ++line)
        lines.push_back(output->LineText(line));
    EXPECT_EQ(lines, (std::vector<wxString>{"out1", "err1", "out2", "gress", "no end"}));
    EXPECT_EQ(scratch::readFile(entryRow(entry, "Log file").utf8_string()),
              "out1\nerr1\nout2\npro\rgress\nno end");
}

// More output than the pane keeps: the pane keeps the end, the log all of it.
TEST_F(RunsPaneTest, AFloodKeepsItsEndInThePaneAndAllOfItInTheLog)
{
    RunPanel *entry = run("seq 1 50000\n");
    ASSERT_TRUE(runEnded(entry));
    RunOutputView *output = entryOutput(entry);
    ASSERT_EQ(output->LineCount(), 10000u);
    EXPECT_EQ(output->LineText(0), "40001");
    EXPECT_EQ(output->LineText(9999), "50000");
    std::string all;
    for (int i = 1; i <= 50000; ++i)
        all += std::to_string(i) + "\n";
    EXPECT_EQ(scratch::readFile(entryRow(entry, "Log file").utf8_string()), all);
}

// What the clipboard holds, as another program would paste it.
wxString clipboardText()
{
    wxTextDataObject data;
    if (!wxTheClipboard->Open())
        return "(no clipboard)";
    const bool got = wxTheClipboard->GetData(data);
    wxTheClipboard->Close();
    return got ? data.GetText() : wxString("(nothing copied)");
}

void pressKey(wxWindow *window, int key, bool ctrl = false)
{
    wxKeyEvent press(wxEVT_KEY_DOWN);
    press.m_keyCode = key;
    press.m_controlDown = ctrl;
    press.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(press);
}

// A press, a drag and a release of the left button, over rows scrolled
// into view.
void dragOverRows(RunOutputView *output, int from, int to)
{
    output->ScrollToRow(static_cast<size_t>(std::min(from, to)));
    const int rowHeight = output->GetCharHeight() + 2;
    const int firstRow = static_cast<int>(output->GetVisibleRowsBegin());
    const wxEventType steps[] = {wxEVT_LEFT_DOWN, wxEVT_MOTION, wxEVT_LEFT_UP};
    for (wxEventType type : steps)
    {
        wxMouseEvent mouse(type);
        const int row = type == wxEVT_LEFT_DOWN ? from : to;
        mouse.SetPosition(wxPoint(5, (row - firstRow) * rowHeight + rowHeight / 2));
        mouse.m_leftDown = type != wxEVT_LEFT_UP;
        mouse.SetEventObject(output);
        output->GetEventHandler()->ProcessEvent(mouse);
    }
}

// The output is text to a screen reader and to the clipboard: the lines as
// they are shown (the text after a carriage return), the selection made by
// a drag or Ctrl+A is what Ctrl+C copies, and new lines are heard while the
// caret is at the end of the focused output.
TEST_F(RunsPaneTest, TheOutputIsReadSelectedAndCopiedAsShown)
{
    RunPanel *entry = run("echo one; printf 'pro\\rtwo\\n'; printf 'three'\n");
    ASSERT_TRUE(runEnded(entry));
    RunOutputView *output = entryOutput(entry);
    ASSERT_NE(output, nullptr);
    AtkObject *accessible = accessibleOf(output->GetConnectWidget());
    ASSERT_TRUE(ATK_IS_TEXT(accessible)) << G_OBJECT_TYPE_NAME(accessible);
    AtkText *text = ATK_TEXT(accessible);
    EXPECT_EQ(takenText(atk_text_get_text(text, 0, -1)), "one\ntwo\nthree");
    EXPECT_EQ(atk_text_get_character_count(text), 13);
    EXPECT_EQ(textOf(atk_object_get_name(accessible)), "Output");
    gint start = 0, end = 0;
    EXPECT_EQ(takenText(atk_text_get_string_at_offset(text, 5, ATK_TEXT_GRANULARITY_LINE, &start, &end)),
              "two\n");
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(4, 8));

    dragOverRows(output, 0, 1);
    pressKey(output, 'C', true);
    EXPECT_EQ(clipboardText(), "one\ntwo") << "a drag over two rows";
    EXPECT_EQ(takenText(atk_text_get_selection(text, 0, &start, &end)), "one\ntwo");
    pressKey(output, 'A', true);
    pressKey(output, 'C', true);
    EXPECT_EQ(clipboardText(), "one\ntwo\nthree") << "Ctrl+A";

    output->SetFocus();
    ASSERT_TRUE(handleEventsUntil([&] { return output->HasFocus(); }));
    pressKey(output, WXK_END);
    AnnouncementRecorder heard(accessible);
    output->ShowLines({"one", "pro\rtwo", "three and more", "four"}, 0);
    EXPECT_EQ(heard.heard(), std::vector<wxString>{"three and more\nfour"}) << "the caret is at the end";
    EXPECT_EQ(takenText(atk_text_get_text(text, 0, -1)), "one\ntwo\nthree and more\nfour");
    dragOverRows(output, 0, 0);
    output->ShowLines({"one", "pro\rtwo", "three and more", "four", "five"}, 0);
    EXPECT_EQ(heard.heard().size(), 1u) << "nothing new is heard while the caret is on the first line";
}

// The context menu offers what Ctrl+C does and the folder of the logs,
// without mnemonics; the folder goes to the desktop's file manager.
TEST_F(RunsPaneTest, TheOutputsMenuCopiesAndOpensTheLogFolder)
{
    std::vector<std::string> opened;
    RunOutputView::FolderOpener desktop = RunOutputView::SetFolderOpener(
        [&](const std::string &folder)
        {
            opened.push_back(folder);
            return wxString();
        });
    RunPanel *entry = run("echo one; echo two\n");
    ASSERT_TRUE(runEnded(entry));
    RunOutputView *output = entryOutput(entry);
    ASSERT_NE(output, nullptr);
    std::unique_ptr<wxMenu> menu = output->MakeContextMenu();
    std::vector<wxString> labels;
    for (wxMenuItem *item : menu->GetMenuItems())
        labels.push_back(item->GetItemLabel());
    EXPECT_EQ(labels, (std::vector<wxString>{"Copy", "Open Log Folder"}));
    EXPECT_FALSE(menu->IsEnabled(wxID_COPY)) << "nothing is selected yet";

    dragOverRows(output, 1, 1);
    for (wxMenuItem *item : menu->GetMenuItems())
    {
        wxCommandEvent chosen(wxEVT_MENU, item->GetId());
        chosen.SetEventObject(output);
        output->GetEventHandler()->ProcessEvent(chosen);
    }
    RunOutputView::SetFolderOpener(desktop);
    EXPECT_EQ(clipboardText(), "two");
    const std::string log = entryRow(entry, "Log file").utf8_string();
    EXPECT_EQ(opened, std::vector<std::string>{log.substr(0, log.rfind('/') + 1)});
}

// Each run has a child that must stop with it; one of them ignores SIGTERM
// and gets SIGKILL after the grace.
TEST_F(RunsPaneTest, StopEndsTheRunAndItsChildren)
{
    const struct
    {
        const char *name;
        const char *body;
    } cases[] = {
        {"obeys SIGTERM", "sleep 100 & echo $! >child\nwait\n"},
        {"ignores SIGTERM", "trap '' TERM\nsleep 100 & echo $! >child\nwhile :; do sleep 0.02; done\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        unlink((folder / "child").c_str());
        RunPanel *entry = run(c.body);
        const pid_t child = pidWrittenTo("child");
        ASSERT_GT(child, 0);

        sendMenuCommand(*frame, CMD_STOP);
        EXPECT_EQ(statusText(*frame), "Stopping " + simulator());

        ASSERT_TRUE(runEnded(entry));
        EXPECT_EQ(withoutDuration(entryRow(entry, "Outcome")), "Stopped");
        EXPECT_EQ(statusText(*frame), simulator() + " was stopped");
        EXPECT_TRUE(handleEventsUntil([child] { return processGone(child); }));
    }
}

// Stop takes the run the pane shows, or the latest while the pane is hidden.
TEST_F(RunsPaneTest, StopTakesTheShownRunOrTheLatest)
{
    const char *waitForGo = "while [ ! -e go ]; do sleep 0.02; done\n";
    RunPanel *first = run(waitForGo);
    RunPanel *second = run(waitForGo);
    runsBook(*frame)->SetSelection(0);

    sendMenuCommand(*frame, CMD_STOP);
    ASSERT_TRUE(runEnded(first));
    EXPECT_TRUE(second->IsGoing());

    runsBook(*frame)->SetSelection(0);
    sendMenuCommand(*frame, CMD_SHOW_RUNS); // hides the pane
    sendMenuCommand(*frame, CMD_STOP);
    ASSERT_TRUE(runEnded(second));
    EXPECT_EQ(withoutDuration(entryRow(second, "Outcome")), "Stopped");

    sendMenuCommand(*frame, CMD_STOP);
    EXPECT_EQ(statusText(*frame), "No run of the simulator to stop");
}

// The first Run opens the pane below the book, in the window's own size;
// Show Runs hides and shows it, and the book keeps one row of a page.
TEST_F(RunsPaneTest, ThePaneSharesTheWindowWithTheBook)
{
    wxNotebook *book = frame->CurrentBook();
    auto *splitter = dynamic_cast<wxSplitterWindow *>(book->GetParent());
    ASSERT_NE(splitter, nullptr);
    EXPECT_FALSE(splitter->IsSplit());
    frame->SetClientSize(frameLayout::CLIENT_WIDTH, 500);
    const wxSize windowSize = frame->GetSize();
    wxMenuItem *showRuns = frame->GetMenuBar()->FindItem(CMD_SHOW_RUNS);
    ASSERT_TRUE(showRuns->IsCheckable());
    EXPECT_FALSE(showRuns->IsChecked());

    wxWindow *field = childAt(page(*frame, 0), 1);
    field->SetFocus();

    ASSERT_TRUE(runEnded(run("exit 0\n")));

    EXPECT_EQ(wxWindow::FindFocus(), field);
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetWindow1(), book);
    EXPECT_EQ(splitter->GetWindow2(), runsBook(*frame));
    EXPECT_TRUE(showRuns->IsChecked());
    EXPECT_EQ(frame->GetSize().x, windowSize.x);
    EXPECT_GE(frame->GetSize().y, windowSize.y);
    EXPECT_GE(splitter->GetSashPosition(), frameLayout::SMALLEST_BOOK);
    EXPECT_GE(splitter->GetClientSize().y - splitter->GetSashPosition() - splitter->GetSashSize(),
              frameLayout::SMALLEST_RUNS_PANE);

    wxSplitterEvent dragged(wxEVT_SPLITTER_SASH_POS_CHANGING, splitter);
    dragged.SetSashPosition(10);
    splitter->ProcessWindowEvent(dragged);
    EXPECT_EQ(dragged.GetSashPosition(), frameLayout::SMALLEST_BOOK);

    sendMenuCommand(*frame, CMD_SHOW_RUNS);
    EXPECT_FALSE(splitter->IsSplit());
    EXPECT_FALSE(showRuns->IsChecked());
    sendMenuCommand(*frame, CMD_SHOW_RUNS);
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_TRUE(showRuns->IsChecked());
}

// A low window grows by what is missing for a third of it to hold the
// pane's entry, no more.
TEST_F(RunsPaneTest, ALowWindowGrowsJustEnoughForThePane)
{
    auto *splitter = dynamic_cast<wxSplitterWindow *>(frame->CurrentBook()->GetParent());
    frame->SetClientSize(frameLayout::CLIENT_WIDTH, 150);

    ASSERT_TRUE(runEnded(run("exit 0\n")));

    const int pane = splitter->GetClientSize().y - splitter->GetSashPosition() - splitter->GetSashSize();
    const int shared = splitter->GetClientSize().y - splitter->GetSashSize();
    EXPECT_GT(frame->GetClientSize().y, 150);
    EXPECT_NEAR(pane, shared / 3, 1);
}

// The heights of the two sides of the splitter, book and pane.
struct Split
{
    int book;
    int pane;
};

Split splitOf(wxSplitterWindow &splitter)
{
    const int book = splitter.GetSashPosition();
    return {book, splitter.GetClientSize().y - book - splitter.GetSashSize()};
}

// The new split keeps the book's share of the old one, give or take a pixel.
void expectSameShares(const Split &before, const Split &after)
{
    const double share = static_cast<double>(before.book) / (before.book + before.pane);
    EXPECT_NEAR(after.book, share * (after.book + after.pane), 1.0);
}

// Resized as a window manager does while the user drags its edge: a pixel
// at a time, each step laid out before the next.
void resizeStepByStep(MyFrame &frame, int clientHeight)
{
    const int step = clientHeight > frame.GetClientSize().y ? 1 : -1;
    for (int height = frame.GetClientSize().y; height != clientHeight;)
    {
        height += step;
        frame.SetClientSize(frame.GetClientSize().x, height);
        wxTheApp->ProcessPendingEvents();
    }
}

// The first Run gives the pane a third of the height at most (its smallest
// height in a low window), whether the window is as it opened on the
// document or sized by the user; a taller or lower window then keeps the
// shares of book and pane, and so does a sash the user moved, hidden and
// shown again.
TEST_F(RunsPaneTest, ThePaneOpensAtAThirdAtMostAndResizesKeepTheShares)
{
    const int asOpened = 0;
    for (int clientHeight : {asOpened, 420, 900})
    {
        SCOPED_TRACE(clientHeight);
        frame = frameWithDocument(folder, documentOf({{5, 3}}));
        if (clientHeight != asOpened)
            frame->SetClientSize(frameLayout::CLIENT_WIDTH, clientHeight);
        auto *splitter = dynamic_cast<wxSplitterWindow *>(frame->CurrentBook()->GetParent());
        const wxSize windowSize = frame->GetSize();

        RunPanel *entry = run("for i in 1 2 3 4 5 6 7 8; do echo line $i; done\n");
        ASSERT_TRUE(runEnded(entry));
        ASSERT_TRUE(handleEventsUntil([entry] { return entryOutput(entry)->LineCount() == 8; }));
        entry->GetParent()->Layout();

        // The window grows, within the screen, for a third to hold the
        // entry's rows and five lines of its output.
        EXPECT_EQ(frame->GetSize().x, windowSize.x);
        EXPECT_GE(frame->GetSize().y, windowSize.y);
        const Split opened = splitOf(*splitter);
        EXPECT_LE(opened.pane, std::max((opened.book + opened.pane) / 3, frameLayout::SMALLEST_RUNS_PANE));
        EXPECT_GE(opened.pane, frameLayout::SMALLEST_RUNS_PANE);
        EXPECT_GE(opened.book, frameLayout::SMALLEST_BOOK);
        const int entryBottom = entry->GetScreenRect().GetBottom();
        EXPECT_LE(entryBottom, splitter->GetScreenRect().GetBottom());
        auto *outcome = wxWindow::FindWindowByName("Outcome", entry);
        EXPECT_LE(outcome->GetScreenRect().GetBottom(), entryBottom);
        RunOutputView *output = entryOutput(entry);
        output->ScrollToRow(0);
        const wxRect fifthLine = output->GetItemRect(4);
        ASSERT_FALSE(fifthLine.IsEmpty());
        EXPECT_LE(fifthLine.GetBottom(), output->GetClientSize().y - 1);
        EXPECT_LE(output->ClientToScreen(fifthLine.GetBottomLeft()).y, entryBottom);

        const int height = frame->GetClientSize().y;
        frame->SetClientSize(frameLayout::CLIENT_WIDTH, height + 300);
        expectSameShares(opened, splitOf(*splitter));
        resizeStepByStep(*frame, height + 360);
        expectSameShares(opened, splitOf(*splitter));
        resizeStepByStep(*frame, height + 300);
        expectSameShares(opened, splitOf(*splitter));

        // The user gives the pane the lower half; the window's height is
        // then shared as they left it.
        const int dragged = splitter->GetClientSize().y / 2;
        wxSplitterEvent dragging(wxEVT_SPLITTER_SASH_POS_CHANGING, splitter);
        dragging.SetSashPosition(dragged);
        splitter->ProcessWindowEvent(dragging);
        splitter->SetSashPosition(dragging.GetSashPosition());
        const Split chosen = splitOf(*splitter);
        frame->SetClientSize(frameLayout::CLIENT_WIDTH, height + 100);
        expectSameShares(chosen, splitOf(*splitter));
        sendMenuCommand(*frame, CMD_SHOW_RUNS);
        frame->SetClientSize(frameLayout::CLIENT_WIDTH, height + 200);
        sendMenuCommand(*frame, CMD_SHOW_RUNS);
        expectSameShares(chosen, splitOf(*splitter));
    }
}

// ------------------------------------------------------- the close question

const QuestionRecord RUNNING_QUESTION{
    "QUORVEX Settings", "The simulator is still running.", {"Stop It", "Leave It Running", "Cancel"}};
const QuestionRecord SAVE_QUESTION{
    "QUORVEX Settings", "Save changes to parameters.xml?", {"Save", "Discard", "Cancel"}};

// Closes the frame with these answers; answers whether it closed.
bool closeAnswering(FramePtr &frame, std::deque<int> answers, std::vector<QuestionRecord> &questions)
{
    answerQuestions(*frame, answers, &questions);
    if (!frame->Close(false))
        return false;
    frame.release();
    wxTheApp->ProcessIdle();
    return true;
}

TEST_F(RunsPaneTest, CloseAsksFirstAboutTheRunningSimulator)
{
    // Waits for "go", writes its child's process id and two lines, and ends.
    const std::string body = "sleep 100 & echo $! >child\n"
                             "while [ ! -e go ]; do sleep 0.02; done\n"
                             "echo last words; echo really last >&2\n";
    const struct
    {
        const char *name;
        std::deque<int> answers;
        bool closes;
    } cases[] = {
        {"Cancel", {wxID_CANCEL}, false},
        {"Stop It", {wxID_YES, wxID_NO}, true},
        {"Leave It Running", {wxID_NO, wxID_NO}, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        unlink((folder / "child").c_str());
        unlink((folder / "go").c_str());
        if (!frame)
            SetUp();
        RunPanel *entry = run(body);
        const std::string log = entryRow(entry, "Log file").utf8_string();
        const pid_t child = pidWrittenTo("child");
        ASSERT_GT(child, 0);
        // Run saved what earlier rows typed: each types its own.
        dynamic_cast<wxTextCtrl *>(childAt(page(*frame, 0), 1))->ChangeValue(c.name);
        std::vector<QuestionRecord> questions;

        ASSERT_EQ(closeAnswering(frame, c.answers, questions), c.closes);

        const std::vector<QuestionRecord> asked =
            c.closes ? std::vector<QuestionRecord>{RUNNING_QUESTION, SAVE_QUESTION}
                     : std::vector<QuestionRecord>{RUNNING_QUESTION};
        EXPECT_EQ(questions, asked);
        if (!c.closes)
        {
            EXPECT_TRUE(entry->IsGoing());
            sendMenuCommand(*frame, CMD_STOP);
            ASSERT_TRUE(runEnded(entry));
            continue;
        }
        if (c.answers.front() == wxID_YES)
        {
            // The window is gone; the run and its child stop all the same.
            EXPECT_TRUE(handleEventsUntil([child] { return processGone(child); }));
            continue;
        }
        // Left running: it goes on, ends on its own and its log is complete.
        EXPECT_FALSE(processGone(child));
        scratch::writeFile(folder / "go", "");
        EXPECT_TRUE(handleEventsUntil([&] { return scratch::readFile(log) == "last words\nreally last\n"; }))
            << scratch::readFile(log);
        kill(child, SIGKILL);
    }
}

// The simulator's own process ends while a helper goes on: one of its
// process group, or one that left the group but still writes to the log.
// Until the last one has ended the run is going: its entry says so, Stop
// reaches the group and closing the window asks.
TEST_F(RunsPaneTest, HelpersLeftBehindKeepTheRunGoingUntilTheyEnd)
{
    const char *const waitForGo = "while [ ! -e go ]; do sleep 0.02; done; echo helper done";
    const struct
    {
        const char *name;
        std::string helper; // started in the background by the simulator
        bool stop;          // ended by Stop, not by "go"
        const char *lastLine;
    } cases[] = {
        {"a helper of the group, writing to the log", std::string("sh -c '") + waitForGo + "'", false,
         "helper done"},
        {"a helper of the group, writing elsewhere, stopped", "sleep 100 >/dev/null 2>&1", true, "main done"},
        {"a helper that left the group, writing to the log", std::string("setsid sh -c '") + waitForGo + "'",
         false, "helper done"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        unlink((folder / "child").c_str());
        unlink((folder / "go").c_str());
        RunPanel *entry = run(c.helper + " & echo $! >child\necho main done\n");
        const pid_t child = pidWrittenTo("child");
        ASSERT_GT(child, 0);
        ASSERT_TRUE(runEnded(entry));

        const wxString outcome = entryRow(entry, "Outcome");
        EXPECT_TRUE(outcome.StartsWith("Finished: exit status 0 after ") &&
                    outcome.EndsWith(" s; helper processes still running"))
            << outcome;
        EXPECT_TRUE(entry->IsGoing());
        std::vector<QuestionRecord> questions;
        ASSERT_FALSE(closeAnswering(frame, {wxID_CANCEL}, questions));
        EXPECT_EQ(questions, std::vector<QuestionRecord>{RUNNING_QUESTION});

        if (c.stop)
        {
            sendMenuCommand(*frame, CMD_STOP);
            EXPECT_EQ(statusText(*frame), "Stopping " + simulator());
        }
        else
            scratch::writeFile(folder / "go", "");
        ASSERT_TRUE(handleEventsUntil([entry] { return !entry->IsGoing(); }));

        EXPECT_TRUE(processGone(child));
        if (!processGone(child))
            kill(child, SIGKILL);
        EXPECT_EQ(withoutDuration(entryRow(entry, "Outcome")), "Finished: exit status 0");
        EXPECT_EQ(statusText(*frame), simulator() + " finished (exit status 0)");
        RunOutputView *output = entryOutput(entry);
        ASSERT_GT(output->LineCount(), 0u);
        EXPECT_EQ(output->LineText(output->LineCount() - 1), c.lastLine);
    }
}

} // namespace
