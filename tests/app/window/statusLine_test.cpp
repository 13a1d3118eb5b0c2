// The status line: what it draws when a text is too wide, and what a screen
// reader hears of each outcome.
#include "accessibleObjects.h"
#include "guiTestSupport.h"

#include "fileFaults.h"
#include "statusLine.h"

#include <gtest/gtest.h>

#include <wx/filename.h>
#include <wx/menu.h>

#include <errno.h>

#include <functional>
#include <string>
#include <vector>

using namespace guitest;

namespace
{

// Every character one unit wide, so that a width is a length.
int lengthOf(const wxString &text)
{
    return static_cast<int>(text.length());
}

TEST(StatusLineFit, ShortensThePathInItsMiddleThenCutsTheStartNeverTheEnd)
{
    const std::string path = "/home/ana/projects/sim/run 7/notexec.sh";
    const std::string text = "ERROR: Could not start " + path + ": Permission denied";
    const struct
    {
        const char *what;
        std::string text;
        std::string path;
        int width;
        const char *drawn;
    } cases[] = {
        {"a text that fits stays whole", text, path, lengthOf(text), nullptr},
        {"one folder less", text, path, lengthOf(text) - 5,
         "ERROR: Could not start /home/ana/\u2026/sim/run 7/notexec.sh: Permission denied"},
        {"as few folders left out as will fit", text, path, 70,
         "ERROR: Could not start /home/ana/\u2026/run 7/notexec.sh: Permission denied"},
        {"down to the file name", text, path, 57, "ERROR: Could not start /\u2026/notexec.sh: Permission denied"},
        {"then the start is cut", text, path, 30, "\u2026notexec.sh: Permission denied"},
        {"a path the text does not hold", text, "/elsewhere/x.xml", 20, "\u2026: Permission denied"},
        {"no path", text, "", 20, "\u2026: Permission denied"},
        {"a path without folders", "ERROR: Could not start notexec.sh: Permission denied", "notexec.sh", 20,
         "\u2026: Permission denied"},
        {"a path at the end", "ERROR: Could not start " + path, path, 30,
         "\u2026Could not start /\u2026/notexec.sh"},
        {"a folder as short as the ellipsis gains nothing", "/a/b/c loaded.", "/a/b/c", 13, "/\u2026/c loaded."},
        {"no room at all", text, path, 0, "\u2026"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const wxString whole = wxString::FromUTF8(c.text);
        const wxString drawn = FitStatusText(whole, wxString::FromUTF8(c.path), c.width, lengthOf);
        EXPECT_EQ(drawn, c.drawn ? wxString::FromUTF8(c.drawn) : whole);
        if (c.width > 0)
        {
            EXPECT_LE(lengthOf(drawn), c.width);
        }
    }
}

StatusLine *statusLineOf(MyFrame &frame)
{
    return dynamic_cast<StatusLine *>(frame.GetStatusBar());
}

// Selects an executable as a user does, through the frame's dialog.
void selectExecutable(MyFrame &frame, const std::string &path)
{
    answerFileDialogs(frame, wxString::FromUTF8(path));
    sendMenuCommand(frame, CMD_SELECT_EXECUTABLE);
}

const char DOCUMENT[] = "<System><Page><Group><param name='Step' value='1' units='s'/></Group></Page></System>";

// Each outcome, whichever way it reaches the status line (the frame's
// SetStatusText or the launcher's wxLogStatus), is the status bar's name
// and is announced, also when the text is the same as before.
TEST(StatusLine, IsAStatusBarNamedByItsTextThatAnnouncesEachOutcome)
{
    scratch::Folder folder;
    // Run goes into the simulator's folder; out again before it is removed.
    WorkingDirectoryGuard workingDirectory;
    const std::string document = writeDocument(folder, "parameters.xml", DOCUMENT);
    const wxString loaded = wxString::FromUTF8(document) + " loaded.";
    const std::string executable = folder / "simulator";
    const wxString cannotStart =
        "ERROR: Could not start " + wxString::FromUTF8(executable) + ": No such file or directory";
    fileFaults::FaultyFileSystem failingWrite({fileFaults::WRITE, 1, 0, EIO});
    FramePtr frame = newFrame();
    StatusLine *statusLine = statusLineOf(*frame);
    ASSERT_NE(statusLine, nullptr);
    EXPECT_EQ(accessibleRole(statusLine), ATK_ROLE_STATUSBAR);

    const struct
    {
        const char *what;
        std::function<void()> act;
        wxString status;
        std::vector<wxString> heard; // when more than the status
    } steps[] = {
        {"a load", [&] { frame->LoadFromPath(wxString::FromUTF8(document)); }, loaded, {}},
        {"a save", [&] { sendMenuCommand(*frame, CMD_SAVE); }, loaded, {}},
        {"the same save again", [&] { sendMenuCommand(*frame, CMD_SAVE); }, loaded, {}},
        {"a failed save",
         [&]
         {
             frame->SetFileOperations(failingWrite.operations());
             sendMenuCommand(*frame, CMD_SAVE);
             frame->SetFileOperations(systemFileOperations);
         },
         "ERROR: No XML file created! (Input/output error)", {}},
        {"selecting the simulator", [&] { selectExecutable(*frame, executable); },
         wxString::FromUTF8(executable) + " selected", {}},
        // Nothing was edited, so Run starts the file as it is, without a save.
        {"a run that cannot start", [&] { sendMenuCommand(*frame, CMD_RUN); }, cannotStart, {}},
        {"a failed load", [&] { frame->LoadFromPath(wxString::FromUTF8(folder / "missing.xml")); },
         "ERROR: No XML file loaded! (File not found)", {}},
    };
    for (const auto &step : steps)
    {
        SCOPED_TRACE(step.what);
        AnnouncementRecorder recorder(statusLine);
        step.act();
        EXPECT_EQ(statusText(*frame), step.status);
        EXPECT_EQ(accessibleName(statusLine), step.status);
        EXPECT_EQ(accessibleRole(statusLine), ATK_ROLE_STATUSBAR);
        EXPECT_EQ(recorder.heard(), step.heard.empty() ? std::vector<wxString>{step.status} : step.heard);
    }

    // A menu item's help is shown while the item is highlighted, but it is
    // no outcome: a screen reader reads the menu itself.
    AnnouncementRecorder recorder(statusLine);
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, wxID_EXIT);
    highlight.SetEventObject(frame.get());
    frame->ProcessWindowEvent(highlight);
    EXPECT_EQ(statusText(*frame), "Quits the application");
    EXPECT_EQ(accessibleName(statusLine), "Quits the application");
    EXPECT_TRUE(recorder.heard().empty());
}

void activate(MyFrame &frame, bool active)
{
    wxActivateEvent event(wxEVT_ACTIVATE, active, frame.GetId());
    event.SetEventObject(&frame);
    frame.ProcessWindowEvent(event);
}

// The load at start-up is told before a screen reader can hear the program:
// its status is said again when the window is first activated, and at no
// later activation.
TEST(StatusLine, TheStartUpStatusIsAnnouncedWhenTheWindowIsFirstActivated)
{
    scratch::Folder folder;
    const std::string document = writeDocument(folder, "parameters.xml", DOCUMENT);
    const struct
    {
        const char *start;
        wxString path, status;
    } starts[] = {
        {"with a document", wxString::FromUTF8(document), wxString::FromUTF8(document) + " loaded."},
        {"without one", wxString(), "ERROR: No XML file loaded!"},
    };
    for (const auto &start : starts)
    {
        SCOPED_TRACE(start.start);
        FramePtr frame = newFrame();
        frame->LoadFromPath(start.path);
        StatusLine *statusLine = statusLineOf(*frame);
        AnnouncementRecorder recorder(statusLine);

        activate(*frame, true);
        EXPECT_EQ(recorder.heard(), std::vector<wxString>{start.status});
        activate(*frame, false);
        activate(*frame, true);
        EXPECT_EQ(recorder.heard(), std::vector<wxString>{start.status});
        EXPECT_EQ(accessibleName(statusLine), start.status);
    }
}

// At the window's first width, a status text that names a long path keeps
// the reason after it whole on screen; the text itself, its tooltip and
// what a screen reader reads stay whole.
TEST(StatusLine, ALongPathIsShortenedInTheDrawingSoThatTheReasonStaysWhole)
{
    scratch::Folder folder;
    WorkingDirectoryGuard workingDirectory;
    FramePtr frame = frameWithDocument(folder, DOCUMENT);
    StatusLine *statusLine = statusLineOf(*frame);
    ASSERT_NE(statusLine, nullptr);
    const wxString shortText = statusText(*frame);
    ASSERT_LT(statusLine->GetTextExtent(shortText).x, statusLine->GetSize().x - 50);
    EXPECT_EQ(statusLine->DrawnText(0), shortText);
    EXPECT_EQ(statusLine->GetToolTipText(), "");

    const std::string programFolder = folder / "home/ana/simulations/2026 campaign/run 7/bin";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(programFolder), 0755, wxPATH_MKDIR_FULL));
    const std::string executable = programFolder + "/notexec.sh";
    selectExecutable(*frame, executable);
    sendMenuCommand(*frame, CMD_RUN);

    const wxString whole =
        "ERROR: Could not start " + wxString::FromUTF8(executable) + ": No such file or directory";
    ASSERT_EQ(statusText(*frame), whole);
    ASSERT_GT(statusLine->GetTextExtent(whole).x, statusLine->GetSize().x) << "the text must not fit";
    const wxString drawn = statusLine->DrawnText(0);
    EXPECT_TRUE(drawn.StartsWith("ERROR: Could not start /")) << drawn;
    EXPECT_TRUE(drawn.EndsWith("/notexec.sh: No such file or directory")) << drawn;
    EXPECT_TRUE(drawn.Contains(wxString::FromUTF8("/\u2026/"))) << drawn;
    EXPECT_LT(statusLine->GetTextExtent(drawn).x, statusLine->GetSize().x);
    EXPECT_EQ(statusLine->GetToolTipText(), whole);
    EXPECT_EQ(accessibleName(statusLine), whole);

    // Wide enough, the line draws the whole text again, without a tooltip.
    frame->SetClientSize(statusLine->GetTextExtent(whole).x + 100, frame->GetClientSize().y);
    wxYield();
    EXPECT_EQ(statusLine->DrawnText(0), whole);
    EXPECT_EQ(statusLine->GetToolTipText(), "");
}

// The window's first width cannot show a load's warning with the path
// before it, even shortened to its file name: the start of the text gives
// way, and the line number at its end stays.
TEST(StatusLine, ALoadWarningKeepsItsLineNumberAtTheFirstWidth)
{
    scratch::Folder folder;
    const std::string documentFolder = folder / "home/ana/simulations/2026 campaign/cfd";
    ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(documentFolder), 0755, wxPATH_MKDIR_FULL));
    const std::string path = documentFolder + "/cfd.xml";
    scratch::writeFile(path, "<System>\n<P>\n<?pi?>\n<G2/>\n</P>\n</System>");
    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(path));
    StatusLine *statusLine = statusLineOf(*frame);
    const wxString warning = " Warning: Declaration inside the document, holding what follows it at line 3.";
    const wxString whole = wxString::FromUTF8(path) + " loaded." + warning;
    ASSERT_EQ(statusText(*frame), whole);
    ASSERT_GT(statusLine->GetTextExtent(text("/\u2026/cfd.xml loaded.") + warning).x, statusLine->GetSize().x)
        << "the text must not fit with the path at its shortest";

    const wxString drawn = statusLine->DrawnText(0);
    EXPECT_TRUE(drawn.StartsWith(text("\u2026"))) << drawn;
    EXPECT_TRUE(whole.EndsWith(drawn.Mid(1))) << drawn;
    EXPECT_TRUE(drawn.EndsWith(" at line 3.")) << drawn;
    EXPECT_LT(statusLine->GetTextExtent(drawn).x, statusLine->GetSize().x);
    EXPECT_EQ(statusLine->GetToolTipText(), whole);
}

} // namespace
