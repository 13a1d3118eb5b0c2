// Another program's change of the open file is never written over without a
// word: a look at the file loads it again, asks first when there are edits,
// or says that it was removed or cannot be loaded, and the look just before
// a write asks before a version nobody loaded is replaced. Our own saves
// never count. The looks are driven directly, but for one test of the
// watcher itself, whose events come through inotify.
#include "runsTestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/fswatcher.h>
#include <wx/modalhook.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

using namespace guitest;

namespace
{

const std::string LOADED = "<System>\n"
                           "<Engine><Timing>\n"
                           "<param name=\"Step\" value=\"0.5\" units=\"ms\"/>\n"
                           "<param name=\"Mode\" value=\"fast\"><option value=\"slow\"/><option value=\"fast\"/></param>\n"
                           "</Timing></Engine>\n"
                           "<Output><Files><param name=\"Folder\" value=\"out\"/></Files></Output>\n"
                           "</System>\n";

// Another program's version with the same rows: other values.
const std::string OTHER_VALUES = "<System>\n"
                                 "<Engine><Timing>\n"
                                 "<param name=\"Step\" value=\"0.5\" units=\"ms\"/>\n"
                                 "<param name=\"Mode\" value=\"slow\"><option value=\"slow\"/><option value=\"fast\"/></param>\n"
                                 "</Timing></Engine>\n"
                                 "<Output><Files><param name=\"Folder\" value=\"results\"/></Files></Output>\n"
                                 "</System>\n";

// Another program's version with a param more on the page shown.
const std::string ANOTHER_PARAM = "<System>\n"
                                  "<Engine><Timing>\n"
                                  "<param name=\"Step\" value=\"0.5\" units=\"ms\"/>\n"
                                  "<param name=\"Mode\" value=\"slow\"><option value=\"slow\"/><option value=\"fast\"/></param>\n"
                                  "<param name=\"Limit\" value=\"9\"/>\n"
                                  "</Timing></Engine>\n"
                                  "<Output><Files><param name=\"Folder\" value=\"out\"/></Files></Output>\n"
                                  "</System>\n";

wxTextCtrl *stepField(MyFrame &frame)
{
    return dynamic_cast<wxTextCtrl *>(childAt(page(frame, 0), 1));
}

wxComboBox *modeField(MyFrame &frame)
{
    return dynamic_cast<wxComboBox *>(childAt(page(frame, 0), 4));
}

size_t timingRows(MyFrame &frame)
{
    return (page(frame, 0)->GetChildren().size() - 1) / 3;
}

// ---------------------------------------------------------------- edits

void noEdit(MyFrame &) {}

void typeStep(MyFrame &frame)
{
    stepField(frame)->SetValue("0.7");
}

void pickSlow(MyFrame &frame)
{
    pick(modeField(frame), 0);
}

// ---------------------------------------------------------------- other programs

// As most programs save: a new file renamed over the old one.
void renameOver(const std::string &path, const std::string &text)
{
    scratch::writeFile(path + ".other", text);
    ASSERT_EQ(0, rename((path + ".other").c_str(), path.c_str()));
}

void otherValuesByRename(const std::string &path)
{
    renameOver(path, OTHER_VALUES);
}

void anotherParamInPlace(const std::string &path)
{
    scratch::writeFile(path, ANOTHER_PARAM);
}

// Half written, as a look may find it in the middle of another program's save.
void halfWritten(const std::string &path)
{
    scratch::writeFile(path, OTHER_VALUES.substr(0, OTHER_VALUES.size() / 2));
}

void removed(const std::string &path)
{
    ASSERT_EQ(0, unlink(path.c_str()));
}

const QuestionRecord ASK_THREE{"QUORVEX Settings",
                               "parameters.xml changed on disk.",
                               {"Load It, Keep My Edits", "Load It, Discard My Edits", "Keep My Version"}};
const QuestionRecord ASK_TWO{
    "QUORVEX Settings", "parameters.xml changed on disk.", {"Load It, Discard My Edits", "Keep My Version"}};
const QuestionRecord ASK_REPLACE{"QUORVEX Settings",
                                 "parameters.xml changed on disk since it was loaded. Replace it?",
                                 {"Replace", "Cancel"}};

const char *const LOADED_AGAIN = " changed on disk and was loaded again.";
const char *const NO_LOAD = " changed on disk but cannot be loaded: Unexpected end of text";
const char *const UNCHANGED = " loaded.";

struct ChangeCase
{
    const char *name;
    void (*edit)(MyFrame &);
    void (*change)(const std::string &path);
    bool look; // else the change comes after the last look, before the save
    std::deque<int> answers;
    std::vector<QuestionRecord> questions; // the look's, then the save's
    const char *status;                    // after the look, following the path; a prefix
    const char *stepShown;
    bool stepEdited;
    const char *modeShown;
    bool modeEdited;
    size_t rows; // on the page shown
    // What the file holds after the save, and what it no longer holds.
    std::vector<const char *> savedHolds;
    std::vector<const char *> savedLacks;
};

TEST(ChangedOnDisk, LookThenSave)
{
    const ChangeCase cases[] = {
        {"no edits, other values", noEdit, otherValuesByRename, true, {}, {}, LOADED_AGAIN,
         "0.5", false, "slow", false, 2, {"\"slow\"", "\"results\""}, {}},
        {"no edits, another param", noEdit, anotherParamInPlace, true, {}, {}, LOADED_AGAIN,
         "0.5", false, "slow", false, 3, {"Limit"}, {}},
        {"edits kept over other values", typeStep, otherValuesByRename, true, {wxID_YES}, {ASK_THREE},
         LOADED_AGAIN, "0.7", true, "slow", false, 2, {"\"0.7\"", "\"slow\"", "\"results\""}, {}},
        {"a pick kept over the same value", pickSlow, otherValuesByRename, true, {wxID_YES}, {ASK_THREE},
         LOADED_AGAIN, "0.5", false, "slow", false, 2, {"\"slow\"", "\"results\""}, {}},
        {"edits discarded", typeStep, otherValuesByRename, true, {wxID_NO}, {ASK_THREE}, LOADED_AGAIN,
         "0.5", false, "slow", false, 2, {"\"0.5\"", "\"results\""}, {"\"0.7\""}},
        {"my version kept, then replaced", typeStep, otherValuesByRename, true, {wxID_CANCEL, wxID_OK},
         {ASK_THREE, ASK_REPLACE}, UNCHANGED, "0.7", true, "fast", false, 2, {"\"0.7\"", "\"fast\"", "\"out\""},
         {"\"results\""}},
        {"my version kept, replace declined", typeStep, otherValuesByRename, true, {wxID_CANCEL, wxID_CANCEL},
         {ASK_THREE, ASK_REPLACE}, UNCHANGED, "0.7", true, "fast", false, 2, {"\"results\""}, {"\"0.7\""}},
        {"edits over other rows, discarded", typeStep, anotherParamInPlace, true, {wxID_OK}, {ASK_TWO},
         LOADED_AGAIN, "0.5", false, "slow", false, 3, {"Limit"}, {"\"0.7\""}},
        {"edits over other rows, my version kept", typeStep, anotherParamInPlace, true, {wxID_CANCEL, wxID_OK},
         {ASK_TWO, ASK_REPLACE}, UNCHANGED, "0.7", true, "fast", false, 2, {"\"0.7\""}, {"Limit"}},
        {"a file that does not load", typeStep, halfWritten, true, {wxID_OK}, {ASK_REPLACE}, NO_LOAD, "0.7",
         true, "fast", false, 2, {"\"0.7\"", "\"out\""}, {}},
        {"removed, no edits", noEdit, removed, true, {}, {}, " was removed from disk.", "0.5", false, "fast",
         false, 2, {"\"0.5\"", "\"out\""}, {}},
        {"removed, with edits", typeStep, removed, true, {}, {}, " was removed from disk.", "0.7", true, "fast",
         false, 2, {"\"0.7\""}, {}},
        {"changed after the last look, replaced", typeStep, otherValuesByRename, false, {wxID_OK}, {ASK_REPLACE},
         UNCHANGED, "0.7", true, "fast", false, 2, {"\"0.7\"", "\"out\""}, {"\"results\""}},
        {"changed after the last look, kept", typeStep, otherValuesByRename, false, {wxID_CANCEL},
         {ASK_REPLACE}, UNCHANGED, "0.7", true, "fast", false, 2, {"\"results\""}, {"\"0.7\""}},
    };
    for (const ChangeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        FramePtr frame = frameWithDocument(folder, LOADED);
        const std::string path = folder / "parameters.xml";
        const wxString shownPath = wxString::FromUTF8(path);
        std::vector<QuestionRecord> seen;
        answerQuestions(*frame, c.answers, &seen);
        c.edit(*frame);

        c.change(path);
        if (c.look)
        {
            frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);
            // Nothing to tell twice: a look that finds the same version again is quiet.
            const size_t asked = seen.size();
            frame->CheckFileOnDisk(MyFrame::DiskLook::Contents);
            EXPECT_EQ(asked, seen.size());
        }
        EXPECT_TRUE(statusText(*frame).StartsWith(shownPath + c.status)) << statusText(*frame);
        EXPECT_EQ(c.stepShown, stepField(*frame)->GetValue());
        EXPECT_EQ(c.stepEdited, FieldOf(stepField(*frame))->IsEdited());
        EXPECT_EQ(c.modeShown, modeField(*frame)->GetValue());
        EXPECT_EQ(c.modeEdited, FieldOf(modeField(*frame))->IsEdited());
        EXPECT_EQ(c.rows, timingRows(*frame));

        sendMenuCommand(*frame, CMD_SAVE);
        EXPECT_EQ(c.questions, seen);
        const std::string saved = scratch::readFile(path);
        for (const char *held : c.savedHolds)
            EXPECT_NE(std::string::npos, saved.find(held)) << held << " in " << saved;
        for (const char *lacked : c.savedLacks)
            EXPECT_EQ(std::string::npos, saved.find(lacked)) << lacked << " in " << saved;
    }
}

// `document` with the Step's units "ms" given as `units`.
std::string withStepUnits(std::string document, const std::string &units)
{
    return document.replace(document.find("\"ms\""), 4, "\"" + units + "\"");
}

struct EncodingChangeCase
{
    const char *name;
    std::string loaded, changed;
    const char *typed;      // into Step
    const char *unitsShown; // Step's units after the load
    const char *saveStatus; // after the save, or null for the path followed by " loaded."
    std::vector<const char *> savedHolds;
};

// A version whose declaration names another encoding than the one the pages
// were read in is offered with the edits kept, and keeps them: each edited
// field keeps the text typed or the entry picked, on the page shown and on
// another built one, and every other text reads in the new encoding. A
// typed character that the new encoding cannot hold keeps its field edited,
// and the next Save names it.
TEST(ChangedOnDisk, EditsKeptWhenTheDeclarationChangesTheEncoding)
{
    const std::string latin1 = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n";
    const std::string cp1252 = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n";
    const EncodingChangeCase cases[] = {
        {"plain ASCII, then declared ISO-8859-1", LOADED, latin1 + OTHER_VALUES, "0.7", "ms", nullptr,
         {"encoding=\"windows-1252\"", "\"0.7\"", "\"shut\"", "\"runs\""}},
        {"UTF-8, then the same bytes declared ISO-8859-1, a character it cannot hold",
         withStepUnits(LOADED, "\xC2\xB5s"), latin1 + withStepUnits(OTHER_VALUES, "\xC2\xB5s"), "0.7\xCE\xA9",
         "\xC3\x82\xC2\xB5s",
         "ERROR: No XML file created! (cannot write \"\xCE\xA9\" (U+03A9) in Windows-1252)", {}},
        {"declared windows-1252, then UTF-8", cp1252 + LOADED, OTHER_VALUES, "0.7\xC2\xB5", "ms", nullptr,
         {"\"0.7\xC2\xB5\"", "\"shut\"", "\"runs\""}},
    };
    for (const EncodingChangeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        // A third option, so that the pick survives as an edit over "slow".
        const auto withShut = [](std::string document)
        { return document.replace(document.find("</param>"), 0, "<option value=\"shut\"/>"); };
        FramePtr frame = frameWithDocument(folder, withShut(c.loaded));
        const std::string path = folder / "parameters.xml";
        std::vector<QuestionRecord> seen;
        answerQuestions(*frame, {wxID_YES}, &seen);
        wxTextCtrl *folderField = dynamic_cast<wxTextCtrl *>(childAt(showPage(*frame, 1), 1));
        folderField->SetValue("runs");
        showPage(*frame, 0);
        stepField(*frame)->SetValue(wxString::FromUTF8(c.typed));
        pick(modeField(*frame), 2);
        stepField(*frame)->SetFocus();

        renameOver(path, withShut(c.changed));
        frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);

        EXPECT_EQ(std::vector<QuestionRecord>{ASK_THREE}, seen);
        EXPECT_EQ(wxString::FromUTF8(path) + LOADED_AGAIN, statusText(*frame));
        EXPECT_EQ(wxString::FromUTF8(c.typed), stepField(*frame)->GetValue());
        EXPECT_TRUE(FieldOf(stepField(*frame))->IsEdited());
        EXPECT_EQ(stepField(*frame), wxWindow::FindFocus());
        EXPECT_EQ(wxString::FromUTF8(c.unitsShown),
                  dynamic_cast<wxStaticText *>(childAt(page(*frame, 0), 2))->GetLabelText());
        EXPECT_EQ("shut", modeField(*frame)->GetValue());
        EXPECT_TRUE(FieldOf(modeField(*frame))->IsEdited());
        EXPECT_EQ("*Engine", frame->CurrentBook()->GetPageText(0));
        EXPECT_EQ("*Output", frame->CurrentBook()->GetPageText(1));
        folderField = dynamic_cast<wxTextCtrl *>(childAt(page(*frame, 1), 1));
        EXPECT_EQ("runs", folderField->GetValue());
        EXPECT_EQ("results", FieldOf(folderField)->SavedText());

        const std::string before = scratch::readFile(path);
        sendMenuCommand(*frame, CMD_SAVE);
        EXPECT_EQ(c.saveStatus ? wxString::FromUTF8(c.saveStatus) : wxString::FromUTF8(path) + UNCHANGED,
                  statusText(*frame));
        const std::string saved = scratch::readFile(path);
        if (c.saveStatus)
        {
            EXPECT_EQ(before, saved);
        }
        for (const char *held : c.savedHolds)
            EXPECT_NE(std::string::npos, saved.find(held)) << held << " in " << saved;
    }
}

// The editor's own save, by a rename or in place (a file with another hard
// link), is no change: no look and no later save asks anything.
TEST(ChangedOnDisk, OwnSaveDoesNotCount)
{
    for (bool hardLinked : {false, true})
    {
        SCOPED_TRACE(hardLinked ? "written in place" : "renamed over");
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        FramePtr frame = frameWithDocument(folder, LOADED);
        const std::string path = folder / "parameters.xml";
        if (hardLinked)
        {
            ASSERT_EQ(0, link(path.c_str(), (folder / "simulator.xml").c_str()));
        }
        std::vector<QuestionRecord> seen;
        answerQuestions(*frame, {}, &seen);

        typeStep(*frame);
        sendMenuCommand(*frame, CMD_SAVE);
        frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);
        frame->CheckFileOnDisk(MyFrame::DiskLook::Contents);
        stepField(*frame)->SetValue("0.8");
        sendMenuCommand(*frame, CMD_SAVE);

        EXPECT_TRUE(seen.empty()) << seen.front();
        EXPECT_EQ(wxString::FromUTF8(path) + " loaded.", statusText(*frame));
        EXPECT_NE(std::string::npos, scratch::readFile(path).find("\"0.8\""));
    }
}

// Save As onto the same file and Run write over it as Save does: a version
// the user kept off is not replaced unasked.
TEST(ChangedOnDisk, EveryWriteAsks)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    FramePtr frame = frameWithDocument(folder, LOADED);
    const std::string path = folder / "parameters.xml";
    std::vector<QuestionRecord> seen;
    answerQuestions(*frame, {wxID_CANCEL, wxID_CANCEL, wxID_CANCEL}, &seen);
    typeStep(*frame);
    otherValuesByRename(path);
    frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);

    answerFileDialogs(*frame, wxString::FromUTF8(path));
    sendMenuCommand(*frame, CMD_SAVE_AS);
    answerFileDialogs(*frame, STAND_IN_SIMULATOR);
    sendMenuCommand(*frame, CMD_SELECT_EXECUTABLE);
    sendMenuCommand(*frame, CMD_RUN);

    const std::vector<QuestionRecord> expected = {ASK_THREE, ASK_REPLACE, ASK_REPLACE};
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(OTHER_VALUES, scratch::readFile(path));
    EXPECT_FALSE(wxFileExists(wxString::FromUTF8(path + ".result.txt")));
}

// A look while a modal dialog is open (another question, a file dialog)
// waits until it closes, and then takes place.
TEST(ChangedOnDisk, LookWaitsForAModalDialog)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    FramePtr frame = frameWithDocument(folder, LOADED);
    const std::string path = folder / "parameters.xml";
    const wxString loaded = statusText(*frame);
    wxDialog dialog(frame.get(), wxID_ANY, "Open");
    ASSERT_EQ(wxID_NONE, wxModalDialogHook::CallEnter(&dialog));
    otherValuesByRename(path);
    frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);
    EXPECT_EQ(loaded, statusText(*frame));
    EXPECT_EQ("fast", modeField(*frame)->GetValue());

    wxModalDialogHook::CallExit(&dialog);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(wxString::FromUTF8(path) + LOADED_AGAIN, statusText(*frame));
    EXPECT_EQ("slow", modeField(*frame)->GetValue());
}

// A version loaded again keeps the window as the user left it: the page
// shown, and the field with the focus.
TEST(ChangedOnDisk, LoadedAgainWhereTheUserWas)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    FramePtr frame = frameWithDocument(folder, LOADED);
    wxWindow *output = showPage(*frame, 1);
    wxWindow *folderField = childAt(output, 1);
    folderField->SetFocus();
    otherValuesByRename(folder / "parameters.xml");
    frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);

    EXPECT_EQ(1, frame->CurrentBook()->GetSelection());
    EXPECT_EQ(folderField, childAt(page(*frame, 1), 1));
    EXPECT_EQ("results", dynamic_cast<wxTextCtrl *>(folderField)->GetValue());
    EXPECT_EQ(folderField, wxWindow::FindFocus());
}

// The window becoming active makes a look by contents, once the activation
// has been handled.
TEST(ChangedOnDisk, ActivationLooks)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    FramePtr frame = frameWithDocument(folder, LOADED);
    const std::string path = folder / "parameters.xml";
    otherValuesByRename(path);
    wxActivateEvent activation(wxEVT_ACTIVATE, true, frame->GetId());
    activation.SetEventObject(frame.get());
    frame->ProcessWindowEvent(activation);
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(wxString::FromUTF8(path) + LOADED_AGAIN, statusText(*frame));
}

// Of the folder's events, those of other files (our own temporary files
// among them) make no look; one of the file makes a look once the folder
// has been quiet for a moment.
TEST(ChangedOnDisk, OnlyTheFilesEventsCount)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    FramePtr frame = frameWithDocument(folder, LOADED);
    // The display may activate the window meanwhile, and that look would find
    // the change too.
    frame->Bind(wxEVT_ACTIVATE, [](wxActivateEvent &) {});
    const std::string path = folder / "parameters.xml";
    const wxString loaded = statusText(*frame);
    otherValuesByRename(path);
    auto sendEvent = [&](int type, const std::string &name, const std::string &newName)
    {
        wxFileSystemWatcherEvent event(type, wxFileName(wxString::FromUTF8(folder / name)),
                                       wxFileName(wxString::FromUTF8(folder / newName)));
        frame->ProcessWindowEvent(event);
    };
    auto handleEventsFor = [](int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 10)
        {
            wxYield();
            wxMilliSleep(10);
        }
    };
    sendEvent(wxFSW_EVENT_CREATE, ".parameters.xml.saving-Ab12Cd", "");
    sendEvent(wxFSW_EVENT_MODIFY, "parameters.xml.result.txt", "");
    sendEvent(wxFSW_EVENT_RENAME, "other.xml", "notes.xml");
    handleEventsFor(800);
    EXPECT_EQ(loaded, statusText(*frame));

    sendEvent(wxFSW_EVENT_RENAME, ".parameters.xml.saving-Ab12Cd", "parameters.xml");
    for (int waited = 0; waited < 5000 && statusText(*frame) == loaded; waited += 100)
        handleEventsFor(100);
    EXPECT_EQ(wxString::FromUTF8(path) + LOADED_AGAIN, statusText(*frame));
}

// Run of an unedited document looks at the file's bytes first: a change
// that no look has seen (a write through a hard link in another folder gives
// the folder no event; a same-size rewrite within a whole second leaves the
// stamp of a coarse file system as it was) would otherwise start the
// simulator on values that the window does not show. Without edits the file
// is loaded again and then run; with edits Run asks first, and Escape starts
// nothing; a version that does not load starts nothing either.
TEST(ChangedOnDisk, RunLooksAtTheFileFirst)
{
    struct Case
    {
        const char *name;
        void (*edit)(MyFrame &);
        std::string written; // through the other link
        std::vector<QuestionRecord> questions;
        const char *status; // after the folder's path; a prefix
        const char *modeShown;
        bool started;
    };
    const Case cases[] = {
        {"no edits", noEdit, OTHER_VALUES, {},
         "/parameters.xml changed on disk and was loaded again. Executing ", "slow", true},
        {"no edits, a version that does not load", noEdit, OTHER_VALUES.substr(0, 40), {},
         "/parameters.xml changed on disk but cannot be loaded: Unexpected end of text", "fast", false},
        {"edits, Escape", typeStep, OTHER_VALUES, {ASK_REPLACE}, "/simulator selected", "fast", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        WorkingDirectoryGuard workingDirectory;
        StateHome stateHome{folder / "state"};
        const std::string simulator = writeScript(folder / "simulator", "cp \"$1\" \"$1.ran\"\n");
        ASSERT_EQ(0, mkdir((folder / "elsewhere").c_str(), 0755));
        FramePtr frame = frameWithDocument(folder, LOADED);
        const std::string path = folder / "parameters.xml";
        ASSERT_EQ(0, link(path.c_str(), (folder / "elsewhere/simulator.xml").c_str()));
        selectExecutable(*frame, simulator);
        std::vector<QuestionRecord> seen;
        answerQuestions(*frame, {}, &seen);
        c.edit(*frame);

        scratch::writeFile(folder / "elsewhere/simulator.xml", c.written);
        sendMenuCommand(*frame, CMD_RUN);

        EXPECT_EQ(c.questions, seen);
        EXPECT_TRUE(statusText(*frame).StartsWith(wxString::FromUTF8(folder.path()) + c.status))
            << statusText(*frame);
        EXPECT_EQ(c.modeShown, modeField(*frame)->GetValue());
        EXPECT_EQ(c.written, scratch::readFile(path)) << "Run wrote nothing";
        EXPECT_EQ(c.started, runEntry(*frame, 0) != nullptr);
        if (c.started)
        {
            EXPECT_TRUE(handleEventsUntil([&] { return access((path + ".ran").c_str(), F_OK) == 0; }));
            RunPanel *run = runEntry(*frame, 0);
            EXPECT_TRUE(run && runEnded(run));
            EXPECT_EQ(c.written, scratch::readFile(path + ".ran")) << "the simulator read what the window shows";
        }
    }
}

// A named pipe put at the document's path is refused at once by the look
// that follows, as Open refuses it, instead of holding the window until some
// program writes to it.
TEST(ChangedOnDisk, ANamedPipeIsNeverWaitedFor)
{
    for (MyFrame::DiskLook look : {MyFrame::DiskLook::Stamp, MyFrame::DiskLook::Contents})
    {
        SCOPED_TRACE(look == MyFrame::DiskLook::Stamp ? "after an event" : "on activation");
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        FramePtr frame = frameWithDocument(folder, LOADED);
        const std::string path = folder / "parameters.xml";
        typeStep(*frame);
        ASSERT_EQ(0, unlink(path.c_str()));
        ASSERT_EQ(0, mkfifo(path.c_str(), 0600));

        std::chrono::steady_clock::duration waited;
        {
            scratch::LatePipeWriter lateWriter(path);
            const auto before = std::chrono::steady_clock::now();
            frame->CheckFileOnDisk(look);
            waited = std::chrono::steady_clock::now() - before;
        }
        EXPECT_LT(waited, std::chrono::seconds(4)) << "the look waited for a writer";
        EXPECT_EQ(path + " changed on disk but cannot be loaded: not a regular file",
                  statusText(*frame).utf8_string());
        EXPECT_EQ("0.7", stepField(*frame)->GetValue());
        EXPECT_TRUE(FieldOf(stepField(*frame))->IsEdited());
        EXPECT_EQ("fast", modeField(*frame)->GetValue());
    }
}

// With the toolkit's watcher in an event loop: a folder removed and made
// again, as a script or a checkout does it (rm -rf run; mkdir run; cp ...),
// is still watched, at once or after a while without it. Without the folder
// its parent is watched for its name.
TEST(ChangedOnDisk, AFolderMadeAgainIsStillWatched)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string run = folder / "run";
    const std::string path = run + "/parameters.xml";
    ASSERT_EQ(0, mkdir(run.c_str(), 0755));
    scratch::writeFile(path, LOADED);
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(path));
    // The display may activate the window meanwhile, and that look would find
    // every change too.
    frame->Bind(wxEVT_ACTIVATE, [](wxActivateEvent &) {});
    frame->StartWatching();
    auto handleEventsFor = [](int milliseconds)
    {
        for (int waited = 0; waited < milliseconds; waited += 10)
        {
            wxYield();
            wxMilliSleep(10);
        }
    };
    auto modeBecomes = [&](const char *mode)
    {
        for (int waited = 0; waited < 5000 && modeField(*frame)->GetValue() != mode; waited += 50)
            handleEventsFor(50);
        return modeField(*frame)->GetValue() == mode;
    };
    std::filesystem::remove_all(run);
    ASSERT_EQ(0, mkdir(run.c_str(), 0755));
    scratch::writeFile(path, OTHER_VALUES);
    EXPECT_TRUE(modeBecomes("slow"));
    renameOver(path, LOADED);
    EXPECT_TRUE(modeBecomes("fast")) << "a change after the folder was made again";

    std::filesystem::remove_all(run);
    handleEventsFor(600);
    EXPECT_EQ(path + " was removed from disk.", statusText(*frame).utf8_string());
    ASSERT_EQ(0, mkdir(run.c_str(), 0755));
    handleEventsFor(600);
    scratch::writeFile(path, OTHER_VALUES);
    EXPECT_TRUE(modeBecomes("slow")) << "the file back in a folder made again later";
    renameOver(path, LOADED);
    EXPECT_TRUE(modeBecomes("fast"));
    EXPECT_EQ(path + LOADED_AGAIN, statusText(*frame).utf8_string());
}

} // namespace
