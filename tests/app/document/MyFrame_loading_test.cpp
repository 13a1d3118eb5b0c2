// Loading: Open File, the command-line path, reloading after a save, and
// what a failed or cancelled load keeps.
#include "guiTestSupport.h"

#include "fileNames.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>

#include <sys/stat.h>
#include <unistd.h>

#include <regex>
#include <string>

using namespace guitest;

namespace
{

TEST(Loading, OpenFileLoadsTheChosenDocument)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{1}}));
    const std::string other = writeDocument(folder, "other.xml", documentOf({{1}, {4}}));
    std::vector<DialogRecord> dialogs;
    answerFileDialogs(*frame, wxString::FromUTF8(other), &dialogs);

    sendMenuCommand(*frame, CMD_OPEN_FILE);

    // In the current document's folder with it selected, XML files first.
    EXPECT_EQ(dialogs, (std::vector<DialogRecord>{{frame.get(), "Select a file", wxString::FromUTF8(folder.path()),
                                                   "parameters.xml", DOCUMENT_FILTERS, wxFD_OPEN}}));
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(other));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(other) + " loaded.");
    EXPECT_EQ(frame->CurrentBook()->GetPageCount(), 2u);
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 180));
}

TEST(Loading, OpenFileAcceptsANonAsciiPath)
{
    scratch::Folder folder;
    ASSERT_EQ(mkdir((folder / "Param\xC3\xA8tres").c_str(), 0700), 0);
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
    wxWindow *firstPage = page(*frame, 0);
    const std::vector<Shown> before = describeChildren(firstPage);
    const std::string broken = writeDocument(folder, "broken.xml", "<Other><param value='1'/></Other>");
    answerFileDialogs(*frame, wxString::FromUTF8(broken));

    sendMenuCommand(*frame, CMD_OPEN_FILE);

    EXPECT_EQ(statusText(*frame), "ERROR: No XML file loaded! (First Tag not found: no <System> element)");
    EXPECT_TRUE(frame->Document().isNull());
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(broken));
    ASSERT_EQ(frame->CurrentBook()->GetPageCount(), 2u);
    EXPECT_EQ(page(*frame, 0), firstPage);
    EXPECT_EQ(describeChildren(firstPage), before);
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 150));

    // A missing file fails the same way.
    answerFileDialogs(*frame, wxString::FromUTF8(folder / "missing.xml"));
    sendMenuCommand(*frame, CMD_OPEN_FILE);
    EXPECT_EQ(statusText(*frame), "ERROR: No XML file loaded! (File not found)");
    EXPECT_EQ(page(*frame, 0), firstPage);
}

// The status line says why a named file did not load: the loader's report on
// standard output reaches no desktop user.
TEST(Loading, AFailedLoadSaysWhy)
{
    struct Case
    {
        const char *what;
        const char *name;    // in the scratch folder; empty: no path at all
        std::string content; // of the file, unless the row makes something else
        const char *status;  // a regular expression
    };
    const Case cases[] = {
        {"no path", "", "", R"(ERROR: No XML file loaded!)"},
        {"missing file", "missing.xml", "", R"(ERROR: No XML file loaded! \(File not found\))"},
        {"syntax error", "syntax.xml", "<System>\n<P>\n</></System>",
         R"(ERROR: No XML file loaded! \(Missing end tag name at line 3, column 4\))"},
        {"no System element", "other.xml", "<Other><param value='1'/></Other>",
         R"(ERROR: No XML file loaded! \(First Tag not found: no <System> element\))"},
        {"unreadable file", "locked.xml", "<System/>", R"(ERROR: No XML file loaded! \(Permission denied\))"},
        {"a folder", "folder.xml", "", R"(ERROR: No XML file loaded! \(not a regular file\))"},
        // Opening a pipe would hold the window until some program writes to it.
        {"a named pipe", "pipe.xml", "", R"(ERROR: No XML file loaded! \(not a regular file\))"},
        {"cut off", "cut.xml", "<System>\n<Page>\n<Group><param name='a' value='1'/>",
         R"(ERROR: No XML file loaded! \(Unexpected end of text at line 3, column \d+: the file may be cut off\))"},
        {"NUL byte", "nul.xml", std::string("<System>\n<P/>\0<Q/></System>", 25),
         R"(ERROR: No XML file loaded! \(NUL character in text at line 2, column \d+\))"},
    };
    scratch::Folder folder;
    ASSERT_EQ(chmod(folder.path().c_str(), 0711), 0);
    writeDocument(folder, "syntax.xml", cases[2].content);
    writeDocument(folder, "other.xml", cases[3].content);
    ASSERT_EQ(chmod(writeDocument(folder, "locked.xml", cases[4].content).c_str(), 0), 0);
    ASSERT_EQ(mkdir((folder / "folder.xml").c_str(), 0755), 0);
    ASSERT_EQ(mkfifo((folder / "pipe.xml").c_str(), 0666), 0);
    writeDocument(folder, "cut.xml", cases[7].content);
    writeDocument(folder, "nul.xml", cases[8].content);

    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePtr frame = frameWithDocument(folder, REALISTIC);
        wxWindow *firstPage = page(*frame, 0);
        const wxString path = *c.name ? wxString::FromUTF8(folder / c.name) : wxString();
        {
            unprivileged::Unprivileged user;
            ASSERT_TRUE(user.ok());
            frame->LoadFromPath(path);
        }
        const std::string status = statusText(*frame).utf8_string();
        EXPECT_TRUE(std::regex_match(status, std::regex(c.status))) << status;
        EXPECT_TRUE(frame->Document().isNull());
        EXPECT_EQ(page(*frame, 0), firstPage) << "the old pages stay";
    }
}

// A document the parser had to mend inside System loads, but the status line
// warns of the first repair: groups may have gone into another one. What
// stands outside System, and what our own save writes, is no repair. A param
// that the pages show nowhere is warned of the same way; the first warning
// in the text is the one shown.
TEST(Loading, ARepairedDocumentLoadsWithAWarning)
{
    const struct
    {
        const char *what;
        const char *xml;
        const char *warning;
    } cases[] = {
        {"clean, with a declaration", "<?xml version='1.0'?>\n<System><P><G><param value='1'/></G></P></System>", ""},
        {"a group without end tag", "<System>\n<P>\n<G1><param value='1'/>\n<G2/>\n</P>\n</System>",
         " Warning: Element without end tag at line 3."},
        {"a declaration inside", "<System>\n<P>\n<?pi?>\n<G2/>\n</P>\n</System>",
         " Warning: Declaration inside the document, holding what follows it at line 3."},
        {"outside System", "<System><P/></System>\n<x><y></x>", ""},
        {"a param inside an element inside a group",
         "<System>\n<P>\n<G>\n<param value='1'><option value='1'/></param>\n<Box>\n<param value='2'/>\n</Box>\n"
         "</G>\n</P>\n</System>",
         " Warning: Parameter not shown: nested deeper than a group at line 6."},
        {"a param inside a param", "<System><P><G>\n<param value='1'>\n<param value='2'/></param></G></P></System>",
         " Warning: Parameter not shown: nested deeper than a group at line 3."},
        {"a param on a page", "<System>\n<P>\n<param value='1'/>\n<G><param value='2'/></G></P></System>",
         " Warning: Parameter not shown: outside any group at line 3."},
        {"a repair before a hidden param", "<System>\n<P>\n<G1><param value='1'/>\n<G2/>\n</P>\n<Q><param/></Q></System>",
         " Warning: Element without end tag at line 3."},
        {"a hidden param before a repair", "<System>\n<P><param/></P>\n<Q>\n<G1>\n</Q></System>",
         " Warning: Parameter not shown: outside any group at line 2."},
    };
    scratch::Folder folder;
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePtr frame = frameWithDocument(folder, c.xml);
        const wxString loaded = wxString::FromUTF8(folder / "parameters.xml") + " loaded.";
        EXPECT_EQ(statusText(*frame), loaded + c.warning);
    }
    // A save writes every end tag: the file it leaves is clean. It keeps
    // every param, so the one not shown is still warned of.
    FramePtr frame = frameWithDocument(folder, cases[1].xml);
    sendMenuCommand(*frame, CMD_SAVE);
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(folder / "parameters.xml") + " loaded.");
    frame = frameWithDocument(folder, cases[4].xml);
    sendMenuCommand(*frame, CMD_SAVE);
    EXPECT_EQ(statusText(*frame).utf8_string(), folder / "parameters.xml" +
                                                    " loaded. Warning: Parameter not shown: nested deeper than a group at line 8.");
}

TEST(Loading, StandardOutputStillGetsTheFullReport)
{
    scratch::Folder folder;
    const std::string syntax = writeDocument(folder, "syntax.xml", "<System>\n<P>\n</></System>");
    FramePtr frame = newFrame();
    testing::internal::CaptureStdout();
    frame->LoadFromPath(wxString::FromUTF8(syntax));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "XML Parsing error inside file '" + syntax +
                  "'.\nError: Missing end tag name\nAt line 3, column 4.\n");
}

// The minimum size is fixed once, while the page book is still empty.
TEST(Loading, ASuccessfulLoadKeepsTheFramesMinimumSize)
{
    scratch::Folder folder;
    FramePtr frame = newFrame();
    const wxSize minimum = frame->GetMinSize();
    ASSERT_GT(minimum.x, 0);
    for (const std::string &xml : {documentOf({{4, 4, 4}, {2}}), documentOf({{1}}), std::string("<System/>")})
    {
        frame->LoadFromPath(wxString::FromUTF8(writeDocument(folder, "doc.xml", xml)));
        ASSERT_FALSE(frame->Document().isNull());
        EXPECT_EQ(frame->GetMinSize(), minimum);
    }
}

// The toolkit's file-name conversion gives back the very bytes of any name,
// so a path chosen in a dialog or dropped on the window is opened as it is.
TEST(Loading, ANameInNoEncodingIsOpenedAndShownAsItsBytes)
{
    scratch::Folder folder;
    for (const std::string name :
         {"r\xE9glage.xml", "a\\351b.xml", "\xF4\x80\x83\xA9x.xml", "\xC3\xA9t\xC3\xA9.xml"})
        EXPECT_EQ(FileNameBytes(FileNameFromBytes(name)), name);

    const std::string path = writeDocument(folder, "r\xE9glage.xml", documentOf({{1}}));
    FramePtr frame = newFrame();
    answerFileDialogs(*frame, FileNameFromBytes(path));
    sendMenuCommand(*frame, CMD_OPEN_FILE);
    EXPECT_FALSE(frame->Document().isNull());
    EXPECT_EQ(FileNameBytes(frame->ParametersPath()), path);
    EXPECT_EQ(statusText(*frame),
              wxString::FromUTF8((folder / "r\xEF\xBF\xBDglage.xml").c_str()) + " loaded.");
}

TEST(Loading, ReloadRebuildsFromTheFile)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{1}}));
    const wxSize size = frame->GetClientSize();
    scratch::writeFile(folder / "parameters.xml", documentOf({{1}, {3}}));
    frame->ReloadDocument();
    EXPECT_EQ(frame->CurrentBook()->GetPageCount(), 2u);
    frame->CurrentBook()->SetSelection(1);
    frame->ReloadDocument();
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 1) << "a reload keeps the page that is shown";
    EXPECT_EQ(frame->GetClientSize(), size) << "a reload keeps the window's size";
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(folder / "parameters.xml") + " loaded.");
}

// Cancel in the Open File dialog changes nothing: the pages, what was typed,
// the path and the status line all stay.
TEST(Loading, CancelledOpenKeepsPagesTypingPathAndStatus)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, REALISTIC);
    wxWindow *firstPage = page(*frame, 0);
    auto *step = dynamic_cast<wxTextCtrl *>(childAt(firstPage, 1));
    ASSERT_NE(step, nullptr);
    step->SetValue("typed");
    frame->CurrentBook()->SetSelection(1);
    frame->SetStatusText("something else", 0);
    const wxString path = frame->ParametersPath();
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
    explicit WorkingDirectory(const std::string &path) : m_saved(wxGetCwd()) { wxSetWorkingDirectory(path); }
    ~WorkingDirectory() { wxSetWorkingDirectory(m_saved); }

  private:
    wxString m_saved;
};

// A relative path from the command line is made absolute at load, so a later
// change of the working directory (Run makes one) cannot redirect it.
TEST(Loading, RelativeStartPathBecomesAbsolute)
{
    struct Case
    {
        const char *given;
        const char *resolved; // under the folder
    };
    const Case cases[] = {
        {"sub/doc.xml", "sub/doc.xml"},
        {"./sub/doc.xml", "sub/doc.xml"},
        {"sub/../sub/doc.xml", "sub/../sub/doc.xml"},
    };
    scratch::Folder folder;
    ASSERT_EQ(mkdir((folder / "sub").c_str(), 0700), 0);
    writeDocument(folder, "sub/doc.xml", documentOf({{1}}));
    scratch::Folder elsewhere;

    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.given);
        FramePtr frame = newFrame();
        {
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

    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(folder / "sub/doc.xml"));
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(folder / "sub/doc.xml"));
}

} // namespace
