// Nothing typed is dropped without a word: every way of leaving a document
// asks about unsaved edits, Save As asks before it replaces another file,
// and the desktop's keys and a dropped file take the same paths.
#include "guiTestSupport.h"

#include "fileFaults.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dnd.h>
#include <wx/menu.h>

#include <errno.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace guitest;

namespace
{

// Drives a real frame through its menus, keys, drops and close button, and checks which questions
// it asks and what ends up on disk. The tests first script the answers to dialogs and questions,
// then trigger the action, and afterwards compare the recorded questions, the files, the current
// path and the fields. The fixture supplies a scratch folder with two documents, and a table of
// ways to leave a document lets the same expectations run against all of them. The last part
// replaces the loaded file on disk and checks the text that lists conflicting edits.
const char *const DOCUMENT =
    "<System><Page><Group>"
    "<param name=\"Step\" value=\"0.5\"/>"
    "<param name=\"Mode\" value=\"fast\"><option value=\"slow\"/><option value=\"fast\"/></param>"
    "</Group></Page></System>";
const char *const OTHER = "<System><Other><Group><param name=\"q\" value=\"1\"/></Group></Other></System>";

// A row puts three windows on the page: label, field, units. Row r therefore has its field at
// child 3 * r + 1, which is 1 for Step, the first param of DOCUMENT.
wxTextCtrl *stepField(MyFrame &frame)
{
    return dynamic_cast<wxTextCtrl *>(childAt(page(frame, 0), 1));
}

// Mode is the second row, so its field is child 3 * 1 + 1 = 4. Its entries are 0 "slow" and 1
// "fast", and the document loads with entry 1 selected.
wxComboBox *modeField(MyFrame &frame)
{
    return dynamic_cast<wxComboBox *>(childAt(page(frame, 0), 4));
}

// Calls the frame's drop target directly, so no drag has to be simulated. The result is what the
// target reports, or false when the frame has no file drop target.
bool dropFiles(MyFrame &frame, const wxArrayString &paths)
{
    auto *target = dynamic_cast<wxFileDropTarget *>(frame.GetDropTarget());
    return target && target->OnDropFiles(10, 10, paths);
}

wxArrayString pathList(const std::string &path)
{
    wxArrayString paths;
    paths.Add(wxString::FromUTF8(path));
    return paths;
}

// One way of leaving the current document, and how to tell that it went on.
struct Leaving
{
    // Goes into the trace, so that a failure inside a loop tells which way of leaving it belongs
    // to.
    const char *name;
    // Must be called after the answers are scripted, because the question comes up while this
    // runs.
    std::function<void(MyFrame &, const std::string &other)> leave;
    bool closes; // else it opens `other`
};

// The first three close the frame and ignore `other`; the last two open it. Close(false) lets the
// frame veto the closing, which is what Cancel depends on. Open File scripts its dialog answer
// before it sends the command, since the command runs the dialog at once.
const Leaving LEAVINGS[] = {
    {"Exit", [](MyFrame &frame, const std::string &) { sendMenuCommand(frame, wxID_EXIT); }, true},
    {"the close button", [](MyFrame &frame, const std::string &) { frame.Close(false); }, true},
    {"Ctrl+Q", [](MyFrame &frame, const std::string &) { pressKey(frame, GDK_KEY_q, GDK_CONTROL_MASK); },
     true},
    {"Open File",
     [](MyFrame &frame, const std::string &other)
     {
         answerFileDialogs(frame, wxString::FromUTF8(other));
         sendMenuCommand(frame, CMD_OPEN_FILE);
     },
     false},
    {"a dropped file", [](MyFrame &frame, const std::string &other) { dropFiles(frame, pathList(other)); },
     false},
};

class QuestionsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        // The name under which frameWithDocument stores the document in the folder; load() reads
        // its starting content back from here.
        path = folder / "parameters.xml";
        other = writeDocument(folder, "other.xml", OTHER);
    }

    // Writes DOCUMENT to `path` anew and opens it in a new frame, so a loop can call it again
    // after an earlier round has saved over the file. `before` is taken ahead of any edit and is
    // what an untouched file must still equal.
    FramePtr load()
    {
        FramePtr frame = frameWithDocument(folder, DOCUMENT);
        before = scratch::readFile(path);
        return frame;
    }

    // Whether the frame went on with `leaving`: it is closing, or it shows
    // the other document. A closing frame is left to the toolkit to delete.
    bool wentOn(FramePtr &frame, const Leaving &leaving)
    {
        // Opening is judged by the current path alone: it moves from `path` to `other` only when
        // the frame has gone on.
        if (!leaving.closes)
            return frame->ParametersPath() == wxString::FromUTF8(other);
        // A close that was vetoed leaves the frame unscheduled. It then still belongs to the
        // FramePtr, and the caller can go on inspecting it.
        if (!wxTheApp->IsScheduledForDestruction(frame.get()))
            return false;
        // Ownership is given up first, because idle processing deletes the windows scheduled for
        // destruction and the FramePtr would delete the frame a second time. After a true result
        // for a closing way, `frame` is empty and must not be dereferenced.
        frame.release();
        wxTheApp->ProcessIdle();
        return true;
    }

    // Title, message and button labels are compared together. The tests answer with wxID_YES for
    // Save, wxID_NO for Discard and wxID_CANCEL for Cancel.
    const QuestionRecord SAVE_QUESTION{
        "QUORVEX Settings", "Save changes to parameters.xml?", {"Save", "Discard", "Cancel"}};

    scratch::Folder folder;
    // `path` is the document being edited, `other` the one to go on to, and `before` the content
    // of `path` right after the last load().
    std::string path, other, before;
};

// Every write fails, as on a disk that has gone away.
const fileFaults::Fault FAILING_WRITES = {fileFaults::WRITE, 1, 0, EIO};

} // namespace

// ---------------------------------------------------------------- unsaved edits

TEST_F(QuestionsTest, DiscardGoesOnAndLeavesTheFileAsItWas)
{
    for (const Leaving &leaving : LEAVINGS)
    {
        SCOPED_TRACE(leaving.name);
        FramePtr frame = load();
        // ChangeValue sends no text event, so the frame has to notice the edit without one.
        stepField(*frame)->ChangeValue("typed");
        std::vector<QuestionRecord> questions;
        answerQuestions(*frame, {wxID_NO}, &questions);

        leaving.leave(*frame, other);

        // Comparing the whole list also catches a second question, for instance one asked again on
        // the way out.
        EXPECT_EQ(questions, std::vector<QuestionRecord>{SAVE_QUESTION});
        EXPECT_TRUE(wentOn(frame, leaving));
        EXPECT_EQ(scratch::readFile(path), before);
    }
}

TEST_F(QuestionsTest, CancelKeepsTheWindowThePagesAndTheTypedValues)
{
    for (const Leaving &leaving : LEAVINGS)
    {
        SCOPED_TRACE(leaving.name);
        FramePtr frame = load();
        stepField(*frame)->ChangeValue("typed");
        // Entry 0 is "slow" while the file says "fast", so a choice is pending beside the typed
        // text and both must survive the Cancel.
        pick(modeField(*frame), 0);
        // Kept to check that the page shown after the Cancel is this very window and not one built
        // again.
        wxWindow *firstPage = page(*frame, 0);
        std::vector<QuestionRecord> questions;
        answerQuestions(*frame, {wxID_CANCEL}, &questions);

        leaving.leave(*frame, other);

        EXPECT_EQ(questions.size(), 1u);
        // Has to be false before the checks below, which still use the frame.
        EXPECT_FALSE(wentOn(frame, leaving));
        EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(path));
        EXPECT_EQ(page(*frame, 0), firstPage);
        EXPECT_EQ(stepField(*frame)->GetValue(), "typed");
        EXPECT_EQ(modeField(*frame)->GetValue(), "slow");
        EXPECT_EQ(frame->GetTitle(), "QUORVEX Settings");
        EXPECT_EQ(scratch::readFile(path), before);
    }
}

TEST_F(QuestionsTest, SaveSavesFirstAndGoesOn)
{
    for (const Leaving &leaving : LEAVINGS)
    {
        SCOPED_TRACE(leaving.name);
        FramePtr frame = load();
        stepField(*frame)->ChangeValue("typed");
        std::vector<QuestionRecord> questions;
        answerQuestions(*frame, {wxID_YES}, &questions);

        leaving.leave(*frame, other);

        EXPECT_EQ(questions.size(), 1u);
        EXPECT_TRUE(wentOn(frame, leaving));
        // For the ways that open `other`, the current path has already moved on by now. Finding
        // the typed value in the old file shows that the save went there before the switch.
        EXPECT_NE(scratch::readFile(path).find("value=\"typed\""), std::string::npos);
    }
}

TEST_F(QuestionsTest, ASaveThatFailsKeepsTheWindowAndTheTypedValues)
{
    for (const Leaving &leaving : LEAVINGS)
    {
        SCOPED_TRACE(leaving.name);
        // Declared ahead of the frame and so destroyed after it, which keeps the file operations
        // handed to the frame backed by a live object.
        fileFaults::FaultyFileSystem faults(FAILING_WRITES);
        FramePtr frame = load();
        frame->SetFileOperations(faults.operations());
        stepField(*frame)->ChangeValue("typed");
        answerQuestions(*frame, {wxID_YES});

        leaving.leave(*frame, other);

        EXPECT_FALSE(wentOn(frame, leaving));
        EXPECT_EQ(stepField(*frame)->GetValue(), "typed");
        // Only the start is compared, because the reason for the failure follows it in the same
        // status line.
        EXPECT_TRUE(statusText(*frame).StartsWith("ERROR: No XML file created!"));
        EXPECT_EQ(scratch::readFile(path), before);
    }
}

TEST_F(QuestionsTest, NoQuestionWithoutEdits)
{
    // Edits count by their result and not by the act of editing: a field that again holds the
    // loaded or saved value is no edit. The last case saves "typed", which makes that the value to
    // compare with in place of "0.5".
    const struct
    {
        const char *name;
        std::function<void(MyFrame &)> change; // what the user did before leaving
    } cases[] = {
        {"nothing", [](MyFrame &) {}},
        {"typed the value back", [](MyFrame &frame) { stepField(frame)->ChangeValue("0.5"); }},
        {"picked the entry shown", [](MyFrame &frame) { pick(modeField(frame), 1); }},
        {"picked away and back",
         [](MyFrame &frame)
         {
             pick(modeField(frame), 0);
             pick(modeField(frame), 1);
         }},
        {"saved what was typed",
         [](MyFrame &frame)
         {
             stepField(frame)->ChangeValue("typed");
             sendMenuCommand(frame, CMD_SAVE);
         }},
    };
    for (const Leaving &leaving : LEAVINGS)
        for (const auto &c : cases)
        {
            // Five ways of leaving times five cases make 25 rounds, so the trace needs both names.
            SCOPED_TRACE(std::string(leaving.name) + ", " + c.name);
            FramePtr frame = load();
            c.change(*frame);
            std::vector<QuestionRecord> questions;
            // No answer is scripted because no question is expected; the list only records one
            // that comes up regardless.
            answerQuestions(*frame, {}, &questions);

            leaving.leave(*frame, other);

            EXPECT_TRUE(questions.empty());
            EXPECT_TRUE(wentOn(frame, leaving));
        }
}

TEST_F(QuestionsTest, NoQuestionWithoutADocument)
{
    // A failed Open leaves the old pages, with what was typed, but no document
    // that a save could write them into.
    FramePtr frame = load();
    stepField(*frame)->ChangeValue("typed");
    // This first Open still has a document with an edit behind it, so it does ask, and Discard
    // lets it go on to the missing file.
    answerQuestions(*frame, {wxID_NO});
    answerFileDialogs(*frame, wxString::FromUTF8(folder / "missing.xml"));
    sendMenuCommand(*frame, CMD_OPEN_FILE);
    // The rest proves nothing unless the failed Open really left the frame without a document, so
    // the test stops here otherwise.
    ASSERT_TRUE(frame->Document().isNull());
    std::vector<QuestionRecord> questions;
    answerQuestions(*frame, {}, &questions);

    // Close returns true only if the frame did not veto it.
    EXPECT_TRUE(frame->Close(false));

    EXPECT_TRUE(questions.empty());
    // As in wentOn(): release before the idle processing deletes the frame, or it would be deleted
    // twice.
    frame.release();
    wxTheApp->ProcessIdle();
}

// ---------------------------------------------------------------- Save As

TEST_F(QuestionsTest, SaveAsAsksBeforeItReplacesAnotherFile)
{
    const struct
    {
        const char *name;
        const char *chosen; // in the folder
        // Rows that expect no question still script Cancel. If one came up after all, it would
        // stop the write, and `written` would fail along with `asked`.
        int answer;
        bool asked;
        bool written;
    } cases[] = {
        {"another file, declined", "other.xml", wxID_CANCEL, true, false},
        {"another file, replaced", "other.xml", wxID_OK, true, true},
        {"a new name", "new.xml", wxID_CANCEL, false, true},
        {"the current file", "parameters.xml", wxID_CANCEL, false, true},
        {"the current file by another spelling", "./parameters.xml", wxID_CANCEL, false, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // The row that replaces other.xml leaves our document in it, so its content is restored
        // for each round.
        scratch::writeFile(other, OTHER);
        FramePtr frame = load();
        // For "./parameters.xml" the path is spelled differently from the loaded one but names the
        // same file, so comparing the two as text would ask needlessly.
        const std::string chosen = folder / c.chosen;
        const std::string old = scratch::readFile(chosen);
        stepField(*frame)->ChangeValue("typed");
        // Declined, the question goes back to the dialog, which is cancelled.
        answerFileDialogsInTurn(*frame, {{wxString::FromUTF8(chosen)}});
        std::vector<QuestionRecord> questions;
        answerQuestions(*frame, {c.answer}, &questions);

        sendMenuCommand(*frame, CMD_SAVE_AS);

        // The question gives the bare file name without its folder. Its Replace button is answered
        // with wxID_OK, unlike the wxID_YES of the save question.
        if (c.asked)
            EXPECT_EQ(questions,
                      (std::vector<QuestionRecord>{{"QUORVEX Settings",
                                                    std::string(c.chosen) + " already exists. Replace it?",
                                                    {"Replace", "Cancel"}}}));
        else
            EXPECT_TRUE(questions.empty());
        // Both sides are truth values, so this checks either outcome: the typed value must be in
        // the chosen file exactly when the row expects a write.
        EXPECT_EQ(scratch::readFile(chosen).find("value=\"typed\"") != std::string::npos, c.written);
        if (!c.written)
        {
            EXPECT_EQ(scratch::readFile(chosen), old);
            EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(path));
            EXPECT_EQ(stepField(*frame)->GetValue(), "typed");
        }
    }
}

// A name typed without an extension gets ".xml" while the parameters filter
// is chosen, before the question looks for the file; Cancel in the question
// goes back to the dialog with the chosen name, until a name is taken or the
// dialog is cancelled.
TEST_F(QuestionsTest, SaveAsCompletesTheExtensionAndGoesBackToTheDialogOnCancel)
{
    // Positions in the dialog's list of filters. Each scripted name carries one, because the same
    // name "copy" becomes "copy.xml" under the first and stays "copy" under the second.
    const int XML = 0, ALL_FILES = 1;
    const struct
    {
        const char *name;
        std::vector<std::pair<const char *, int>> chosen; // in the folder, with the filter
        std::deque<int> answers;
        // The first dialog proposes the current document's name, and one that follows a declined
        // question proposes the completed name. In the last row "other.xml" and then "other" are
        // declined, so the dialogs show parameters.xml, other.xml, other.xml; "copy" then becomes
        // copy.xml, which does not exist and is written unasked.
        std::vector<std::string> proposed; // the name each dialog showed
        std::vector<std::string> asked;    // the files the question named
        const char *written;               // nullptr: nothing written
    } cases[] = {
        {"no extension, parameters filter", {{"copy", XML}}, {}, {"parameters.xml"}, {}, "copy.xml"},
        {"no extension, all files", {{"copy", ALL_FILES}}, {}, {"parameters.xml"}, {}, "copy"},
        {"another extension", {{"copy.txt", XML}}, {}, {"parameters.xml"}, {}, "copy.txt"},
        {"completed to an existing file, replaced",
         {{"other", XML}},
         {wxID_OK},
         {"parameters.xml"},
         {"other.xml"},
         "other.xml"},
        {"declined, then the dialog cancelled",
         {{"other", XML}},
         {wxID_CANCEL},
         {"parameters.xml", "other.xml"},
         {"other.xml"},
         nullptr},
        {"declined twice, then a new name",
         {{"other.xml", XML}, {"other", XML}, {"copy", XML}},
         {wxID_CANCEL, wxID_CANCEL},
         {"parameters.xml", "other.xml", "other.xml"},
         {"other.xml", "other.xml"},
         "copy.xml"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder per case, so that the names found at the end can be compared as a complete
        // set.
        scratch::Folder scratchFolder;
        const std::string current = writeDocument(scratchFolder, "parameters.xml", DOCUMENT);
        const std::string existing = writeDocument(scratchFolder, "other.xml", OTHER);
        FramePtr frame = newFrame();
        frame->LoadFromPath(wxString::FromUTF8(current));
        stepField(*frame)->ChangeValue("typed");
        std::deque<FileDialogAnswer> dialogAnswers;
        for (const auto &chosen : c.chosen)
            dialogAnswers.push_back({wxString::FromUTF8(scratchFolder / chosen.first), chosen.second});
        std::vector<DialogRecord> dialogs;
        answerFileDialogsInTurn(*frame, dialogAnswers, &dialogs);
        std::vector<QuestionRecord> questions;
        answerQuestions(*frame, c.answers, &questions);

        sendMenuCommand(*frame, CMD_SAVE_AS);

        std::vector<std::string> proposed;
        for (const DialogRecord &dialog : dialogs)
        {
            EXPECT_EQ(dialog.directory, wxString::FromUTF8(scratchFolder.path()));
            proposed.push_back(dialog.filename.utf8_string());
        }
        EXPECT_EQ(proposed, c.proposed);
        std::vector<std::string> asked;
        // The message starts with the file name, as in "other.xml already exists. Replace it?", so
        // the text before the first space is the name. This works because the names in the table
        // contain no space.
        for (const QuestionRecord &question : questions)
            asked.push_back(question.message.BeforeFirst(' ').utf8_string());
        EXPECT_EQ(asked, c.asked);

        // Inserting other.xml again changes nothing in a set, so replacing it still expects two
        // names while "copy.xml" makes three. The exact comparison also catches a leftover
        // temporary file or a name saved without its extension.
        std::set<std::string> names{"parameters.xml", "other.xml"};
        if (c.written)
        {
            names.insert(c.written);
            EXPECT_NE(scratch::readFile(scratchFolder / c.written).find("value=\"typed\""), std::string::npos);
            EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(scratchFolder / c.written));
        }
        else
            EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(current));
        EXPECT_EQ(scratch::namesIn(scratchFolder.path()), names);
        // other.xml must keep its content unless it was the file written; in the last row it is
        // declined twice and has to stay equal to OTHER.
        const bool replaced = c.written && std::string(c.written) == "other.xml";
        EXPECT_EQ(scratch::readFile(existing) == OTHER, !replaced);
    }
}

// ---------------------------------------------------------------- keys and drops

// The Ctrl keys come beside the menus' Alt keys, which stay in the labels.
TEST_F(QuestionsTest, CtrlSSavesWhatWasTypedAndTheAltKeysStay)
{
    FramePtr frame = load();
    wxMenu *fileMenu = frame->GetMenuBar()->GetMenu(0);
    EXPECT_EQ(fileMenu->FindItem(CMD_OPEN_FILE)->GetItemLabel(), "&Open File\tAlt-O");
    EXPECT_EQ(fileMenu->FindItem(CMD_SAVE)->GetItemLabel(), "&Save\tAlt-S");
    EXPECT_EQ(fileMenu->FindItem(CMD_SAVE_AS)->GetItemLabel(), "Save &As\tAlt-A");
    EXPECT_EQ(fileMenu->FindItem(wxID_EXIT)->GetItemLabel(), "E&xit\tAlt-X");

    // The focus sits where a user would be typing, so the shortcut must work from inside a text
    // field.
    stepField(*frame)->SetFocus();
    stepField(*frame)->ChangeValue("typed");
    pressKey(*frame, GDK_KEY_s, GDK_CONTROL_MASK);
    EXPECT_NE(scratch::readFile(path).find("value=\"typed\""), std::string::npos);
}

TEST_F(QuestionsTest, ADroppedFileOpensAndSeveralAreRefused)
{
    FramePtr frame = load();
    // Both files exist and could be opened one by one; it is their number that gets the drop
    // refused, and the current document stays.
    wxArrayString two = pathList(other);
    two.Add(wxString::FromUTF8(path));
    EXPECT_FALSE(dropFiles(*frame, two));
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(path));

    EXPECT_TRUE(dropFiles(*frame, pathList(other)));
    EXPECT_EQ(frame->ParametersPath(), wxString::FromUTF8(other));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(other) + " loaded.");
    // A tab takes its text from the page's element name, here the Other element in OTHER.
    EXPECT_EQ(frame->CurrentBook()->GetPageText(0), "Other");
}

// ---------------------------------------------------------------- a file another program changed

namespace
{

// Six params in the order that the value lists below follow: Inlet temperature, Pressure, Flow,
// Valve, the Outlet's Pressure, Note. Pressure appears in both groups, which forces the longer
// form with page and group.
const char *const PLANT = "<System><Engine>"
                          "<Inlet>"
                          "<param name=\"Inlet temperature\" value=\"350\" units=\"K\"/>"
                          "<param name=\"Pressure\" value=\"1\" units=\"bar\"/>"
                          "<param name=\"Flow\" value=\"5\"/>"
                          "<param name=\"Valve\" value=\"open\">"
                          "<option value=\"open\"/><option value=\"shut\"/><option value=\"half\"/></param>"
                          "</Inlet>"
                          "<Outlet>"
                          "<param name=\"Pressure\" value=\"1\" units=\"bar\"/>"
                          "<param name=\"Note\" value=\"a\"/>"
                          "</Outlet>"
                          "</Engine></System>";

// `document` with the values of the params, in order, replaced by `values`
// where they give one.
std::string withValues(std::string document, const std::vector<const char *> &values)
{
    // Each step first finds the next param and only then its value, so the values of option
    // elements in between are passed over. `values` may be shorter than the params but not longer,
    // and each param it reaches needs a value attribute after its name. In PLANT, {"380", "2",
    // nullptr, "half"} keeps Flow at 5 and turns Valve from open to half.
    size_t at = 0;
    for (const char *value : values)
    {
        at = document.find("<param name=", at);
        // The searched text is eight characters long, so `at` ends up on the first character of
        // the value, and `end` on its closing quote.
        at = document.find(" value=\"", at) + 8;
        const size_t end = document.find('"', at);
        // With a null the old value stays. `at` remains at its start, and the next search moves on
        // from there to the following param.
        if (value)
            document.replace(at, end - at, value);
    }
    return document;
}

struct BothChangedCase
{
    const char *name;
    std::string loaded;
    std::vector<const char *> onDisk; // the other program's values, null where it kept one
    std::vector<const char *> typed;  // into each row of the first page, null where none
    // The complete extended message, one line per field; empty when no field was changed on both
    // sides. The question itself is expected even then.
    const char *detail;
};

} // namespace

// Before "Load It, Keep My Edits" lets a typed value win over another
// program's, the question says which: the fields that both changed, to
// different values, and only those; a name that more than one param bears
// is given with its page and group; ten lines at most.
TEST(ChangedFileQuestion, ItsDetailListsTheFieldsThatBothChanged)
{
    // Twelve params of the same name, each going from v to w on disk and to x in the window: ten
    // are listed and the rest becomes "and 2 more".
    std::string many = "<System><Page><Group>";
    for (int i = 0; i < 12; ++i)
        many += "<param name=\"n\" value=\"v\"/>";
    many += "</Group></Page></System>";
    const std::vector<const char *> twelve(12, "w"), typedTwelve(12, "x");
    // In the first row Flow is only typed and Note only changed on disk, so neither is listed. The
    // Outlet's Pressure becomes 2 on both sides, which is no conflict. That leaves three of the
    // six fields.
    const BothChangedCase cases[] = {
        {"one each way, one both to the same, one only typed, one only on disk",
         PLANT,
         {"380", "2", nullptr, "half", "2", "b"},
         {"400", "3", "6", "shut", "2", nullptr},
         "Inlet temperature: on disk 350 \u2192 380, yours 400\n"
         "Engine \u203A Inlet \u203A Pressure: on disk 1 \u2192 2, yours 3\n"
         "Valve: on disk open \u2192 half, yours shut"},
        {"nothing that both changed",
         PLANT,
         {"380", nullptr, nullptr, "half"},
         {nullptr, "3", "6", nullptr},
         ""},
        {"more than ten", many, twelve, typedTwelve,
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "Page \u203A Group \u203A n: on disk v \u2192 w, yours x\n"
         "and 2 more"},
    };
    for (const BothChangedCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        FramePtr frame = frameWithDocument(folder, c.loaded);
        std::vector<wxString> details;
        std::vector<QuestionRecord> seen;
        // Takes the place of showing the question, so the dialog can be inspected before it is
        // answered. The extended message is collected separately from the record, and wxID_YES
        // stands for the first button, checked further down.
        frame->SetQuestionRunner(
            [&](wxMessageDialog &question)
            {
                seen.push_back(recordOf(question));
                details.push_back(question.GetExtendedMessage());
                return int(wxID_YES);
            });
        // Rows and their boxes: a row's field follows its label, a box ends its group.
        std::vector<wxWindow *> fields;
        // Text and choice fields are both wxTextEntry while labels and boxes are not, so the
        // result has one entry per param, in document order, and fields[i] belongs to typed[i].
        for (wxWindow *child : page(*frame, 0)->GetChildren())
            if (dynamic_cast<wxTextEntry *>(child))
                fields.push_back(child);
        ASSERT_GE(fields.size(), c.typed.size());
        for (size_t i = 0; i < c.typed.size(); ++i)
        {
            if (!c.typed[i])
                continue;
            // A choice takes the position of an entry and not its text: "shut" is entry 1 of
            // Valve.
            if (auto *choice = dynamic_cast<wxComboBox *>(fields[i]))
                pick(choice, choice->FindString(c.typed[i]));
            else
                dynamic_cast<wxTextCtrl *>(fields[i])->SetValue(c.typed[i]);
        }
        const std::string path = folder / "parameters.xml";
        // The new version is completed under another name and then renamed over the document, so
        // the frame cannot meet a half-written file.
        scratch::writeFile(path + ".other", withValues(c.loaded, c.onDisk));
        ASSERT_EQ(0, rename((path + ".other").c_str(), path.c_str()));
        // Looks at once instead of waiting for a watcher. The question is asked and answered
        // before this returns.
        frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);

        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ("Load It, Keep My Edits", seen[0].buttons[0]);
        EXPECT_EQ(wxString::FromUTF8(c.detail), details[0]);
        // Kept as the user chose, knowing it.
        for (size_t i = 0; i < c.typed.size(); ++i)
        {
            if (c.typed[i])
            {
                // The pointers were collected before the file was loaded again, so this relies on
                // the page keeping its windows. It can, because only values differ on disk and the
                // rows are the same.
                EXPECT_EQ(c.typed[i], FieldOf(fields[i])->ShownText()) << i;
            }
        }
    }
}
