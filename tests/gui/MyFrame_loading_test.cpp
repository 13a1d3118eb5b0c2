// Loading: Open File, the command-line path, reloading after a save, and
// what a failed or cancelled load keeps.
#include "guiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <sys/stat.h>

using namespace guitest;

namespace
{

// Takes a real frame through its ways of loading and checks what is left afterwards: the path, the
// document, the pages, the status text and the client size. Documents are written to a scratch
// folder that lasts for the test. The answer to the file dialog has to be set before the menu
// command is sent, because the command itself asks for the file; an empty answer plays Cancel.
// Pages are compared by pointer where a test must tell kept pages from rebuilt ones with the same
// content.
TEST(Loading, OpenFileLoadsTheChosenDocument)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{1}}));
    const std::string other = writeDocument(folder, "other.xml", documentOf({{1}, {4}}));
    std::vector<DialogRecord> dialogs;
    answerFileDialogs(*frame, wxString::FromUTF8(other), &dialogs);

    sendMenuCommand(*frame, CMD_OPEN_FILE);

    // In the current document's folder, XML files first.
    EXPECT_EQ(dialogs,
              (std::vector<DialogRecord>{{frame.get(), "Select a file", wxString::FromUTF8(folder.path()), "",
                                          DOCUMENT_FILTERS, wxFD_OPEN}}));
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(other));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(other) + " loaded.");
    EXPECT_EQ(frame->CurrentBook()->GetPageCount(), 2u);
    // The taller page has four rows and ends at 130, and the frame adds 50.
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 180));
}

TEST(Loading, OpenFileAcceptsANonAsciiPath)
{
    scratch::Folder folder;
    ASSERT_EQ(mkdir((folder / "Param\xC3\xA8tres").c_str(), 0700), 0);
    // The bytes C3 A8 and C3 A9 are UTF-8 for è and é, so both the folder and the file name have
    // to survive the trip through wxString and back to the file system.
    const std::string path = writeDocument(folder, "Param\xC3\xA8tres/r\xC3\xA9glage.xml", documentOf({{1}}));
    FramePtr frame = newFrame();
    answerFileDialogs(*frame, wxString::FromUTF8(path));
    sendMenuCommand(*frame, CMD_OPEN_FILE);
    EXPECT_FALSE(frame->Document().isNull());
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
}

TEST(Loading, AFailedOpenKeepsTheOldPagesButNoDocument)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, REALISTIC);
    // Both the pointer and a description of the children are kept: the first shows that the page
    // was not replaced, the second that nothing in it was altered.
    wxWindow *firstPage = page(*frame, 0);
    const std::vector<Shown> before = describeChildren(firstPage);
    // Well-formed XML, but the root is Other where a loadable document has System.
    const std::string broken = writeDocument(folder, "broken.xml", "<Other><param value='1'/></Other>");
    answerFileDialogs(*frame, wxString::FromUTF8(broken));

    sendMenuCommand(*frame, CMD_OPEN_FILE);

    EXPECT_EQ(statusText(*frame), "ERROR: No XML file loaded!");
    EXPECT_TRUE(frame->Document().isNull());
    // The path moves on to the chosen file although nothing could be loaded from it, so path and
    // pages no longer belong together here.
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(broken));
    ASSERT_EQ(frame->CurrentBook()->GetPageCount(), 2u);
    EXPECT_EQ(page(*frame, 0), firstPage);
    EXPECT_EQ(describeChildren(firstPage), before);
    // The old pages stay but no longer set the height: the frame goes to its minimum of 150, where
    // this document had given it 200.
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 150));

    // A missing file fails the same way.
    answerFileDialogs(*frame, wxString::FromUTF8(folder / "missing.xml"));
    sendMenuCommand(*frame, CMD_OPEN_FILE);
    EXPECT_EQ(statusText(*frame), "ERROR: No XML file loaded!");
    EXPECT_EQ(page(*frame, 0), firstPage);
}

TEST(Loading, ReloadRebuildsFromTheFile)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{1}}));
    // The file is replaced behind the frame's back, from one page to two, so the page count shows
    // whether the reload read the disk.
    scratch::writeFile(folder / "parameters.xml", documentOf({{1}, {3}}));
    frame->ReloadDocument();
    EXPECT_EQ(frame->CurrentBook()->GetPageCount(), 2u);
    // Moves off the first page, as the check for page 0 would otherwise pass without a rebuild.
    frame->CurrentBook()->SetSelection(1);
    frame->ReloadDocument();
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 0) << "a rebuild shows the first page";
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 160));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(folder / "parameters.xml") + " loaded.");
}

// Deliberate change: Cancel in the Open File dialog changes nothing, where a
// rebuild would throw away what the user typed since the last save.
TEST(Loading, CancelledOpenKeepsPagesTypingPathAndStatus)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, REALISTIC);
    wxWindow *firstPage = page(*frame, 0);
    auto *step = dynamic_cast<wxTextCtrl *>(childAt(firstPage, 1));
    ASSERT_NE(step, nullptr);
    // SetValue() sends a text event just as typing does, so the frame sees an edit that has not
    // been saved.
    step->SetValue("typed");
    frame->CurrentBook()->SetSelection(1);
    // A text that no load writes, so a load that ran after all would show by overwriting it.
    frame->SetStatusText("something else", 0);
    const wxString path = frame->ParametersPath();
    // A No stands ready for a question about the unsaved typing, so that the cancel under test is
    // the one in the file dialog.
    answerQuestions(*frame, {wxID_NO});
    answerFileDialogs(*frame, wxString());

    sendMenuCommand(*frame, CMD_OPEN_FILE);

    EXPECT_EQ(page(*frame, 0), firstPage);
    EXPECT_EQ(step->GetValue(), "typed");
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 1);
    EXPECT_EQ(frame->ParametersPath(), path);
    EXPECT_FALSE(frame->Document().isNull());
    EXPECT_EQ(statusText(*frame), "something else");
}

TEST(Loading, CancelledOpenWithoutDocumentKeepsTheError)
{
    FramePtr frame = newFrame();
    // An empty path loads nothing and leaves the error in the status bar, which the cancelled
    // dialog must then neither clear nor replace.
    frame->LoadFromPath(wxString());
    answerFileDialogs(*frame, wxString());
    sendMenuCommand(*frame, CMD_OPEN_FILE);
    EXPECT_EQ(statusText(*frame), "ERROR: No XML file loaded!");
    EXPECT_EQ(frame->CurrentBook()->GetPageCount(), 0u);
}

// Restores the working directory when the test ends.
class WorkingDirectory
{
  public:
    // The initializer reads the old directory before the body changes it; read any later, it would
    // be the new one that gets restored.
    explicit WorkingDirectory(const std::string &path) : m_saved(wxGetCwd()) { wxSetWorkingDirectory(path); }
    ~WorkingDirectory() { wxSetWorkingDirectory(m_saved); }

  private:
    wxString m_saved;
};

// Deliberate change: a relative path from the command line is made absolute
// at load, so a later change of the working directory cannot redirect it.
TEST(Loading, RelativeStartPathBecomesAbsolute)
{
    struct Case
    {
        const char *given;
        const char *resolved; // under the folder
    };
    // A leading ./ is dropped, but a .. in the middle stays as given: the path is made absolute,
    // not reduced to its shortest form.
    const Case cases[] = {
        {"sub/doc.xml", "sub/doc.xml"},
        {"./sub/doc.xml", "sub/doc.xml"},
        {"sub/../sub/doc.xml", "sub/../sub/doc.xml"},
    };
    scratch::Folder folder;
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0700), 0);
    writeDocument(folder, "sub/doc.xml", documentOf({{1}}));
    // Holds no sub/doc.xml, so a path still relative at the reload would find nothing here.
    scratch::Folder elsewhere;

    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.given);
        FramePtr frame = newFrame();
        {
            // The inner block puts the old directory back before the checks, so the path has to be
            // complete by the time LoadFromPath() returns.
            WorkingDirectory start(folder.path());
            frame->LoadFromPath(c.given);
        }
        const wxString absolute = wxString::FromUTF8(folder / c.resolved);
        EXPECT_EQ(frame->ParametersPath(), absolute);
        EXPECT_EQ(statusText(*frame), absolute + " loaded.");

        WorkingDirectory moved(elsewhere.path());
        frame->ReloadDocument();
        EXPECT_FALSE(frame->Document().isNull());
        EXPECT_EQ(statusText(*frame), absolute + " loaded.");
    }

    // A path that is already absolute comes through unchanged.
    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(folder / "sub/doc.xml"));
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(folder / "sub/doc.xml"));
}

} // namespace
