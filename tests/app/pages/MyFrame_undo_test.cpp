// Undo and redo: one history for the document, typing split by the focus
// and by a pause, cuts, picks and Revert All as steps of their own, the
// fields, marks and focus put back, and the keys in a field and in the find
// entry, pressed as the X server delivers them.
#include "editHistory.h"
#include "findTestSupport.h"
#include "pageBook.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/menu.h>

#include <gtk/gtk.h>

#include <chrono>
#include <string>

using namespace guitest;

namespace
{

// Tests name its params by page and row: Step is (0, 0), the choice Mode (0, 1) and Folder (1, 0).
// The reload test replaces the first "0.5" found in this text, so Step's value has to stay the
// first match.
const char *const DOCUMENT = R"(<System>
	<Engine>
		<Timing>
			<param name="Step" value="0.5" units="ms"/>
			<param name="Mode" value="fast"><option value="slow"/><option value="fast"/></param>
		</Timing>
	</Engine>
	<Output>
		<Files>
			<param name="Folder" value="out"/>
		</Files>
	</Output>
</System>
)";

// Gives each test a fresh folder, frame and history. The folder is declared before the frame, so
// it is destroyed after it and is still there while the frame closes.
class UndoTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        frame = frameWithDocument(folder, DOCUMENT);
        frame->Raise();
        // The history reads the time from `now`, which moves when a test moves it. Whether two
        // keys belong to one step therefore does not depend on how fast the machine runs.
        history().Steps().SetClock([this] { return now; });
    }

    EditHistory &history() { return frame->CurrentPageBook()->History(); }

    // Gives null for a row that is a choice, such as Mode. Tests that load a document again call
    // this again rather than keep a pointer, since the old field may be gone.
    wxTextCtrl *text(size_t pageIndex, int row)
    {
        return dynamic_cast<wxTextCtrl *>(fieldOf(*frame, pageIndex, row));
    }

    // Clicks at the end of the field's text and types `keys` as key presses,
    // a tenth of a second apart.
    void typeInto(wxTextCtrl *field, const char *keys)
    {
        // The field's grandparent is the window the notebook knows as its page. FindPage needs
        // that one; for a field at another depth it would find nothing, and the cast would make a
        // huge index of the result.
        showPage(*frame, static_cast<size_t>(frame->CurrentBook()->FindPage(field->GetParent()->GetParent())));
        field->SetFocus();
        settle();
        // Set once the focus has settled, because a GTK entry can select its whole text when it
        // gets the focus, and the first key would then replace it.
        field->SetInsertionPointEnd();
        for (const char *key = keys; *key; ++key)
        {
            // One char is taken as one code point, so `keys` has to be plain ASCII.
            pressKey(*frame, gdk_unicode_to_keyval(static_cast<guint32>(*key)), 0);
            now += std::chrono::milliseconds(100);
        }
        settle();
    }

    void settle()
    {
        for (int round = 0; round < 5; ++round)
            wxYield();
    }

    // Edit › Undo or Redo as the menu gives it, and what the status line said.
    wxString command(int id)
    {
        sendMenuCommand(*frame, id);
        settle();
        return statusText(*frame);
    }

    // The menu item's state and help text, as the menu shows them when opened.
    std::string item(int id)
    {
        // The state and the help text are brought up to date by update events; without this call
        // the test could read what an earlier update left.
        frame->UpdateWindowUI();
        const wxMenuItem *menuItem = frame->GetMenuBar()->FindItem(id);
        return menuItem->IsEnabled() ? menuItem->GetHelp().utf8_string() : "(greyed)";
    }

    wxString tabs() { return frame->CurrentBook()->GetPageText(0) + "|" + frame->CurrentBook()->GetPageText(1); }

    scratch::Folder folder;
    FramePtr frame;
    std::chrono::steady_clock::time_point now{};
};

TEST_F(UndoTest, TheEditMenuStartsWithUndoAndRedoGreyedOut)
{
    wxMenu *edit = frame->GetMenuBar()->GetMenu(1);
    ASSERT_GE(edit->GetMenuItemCount(), 3u);
    EXPECT_EQ(edit->FindItemByPosition(0)->GetItemLabel(), "&Undo\tCtrl+Z");
    EXPECT_EQ(edit->FindItemByPosition(1)->GetItemLabel(), "&Redo\tCtrl+Shift+Z");
    EXPECT_TRUE(edit->FindItemByPosition(2)->IsSeparator());
    EXPECT_EQ(item(CMD_UNDO), "(greyed)");
    EXPECT_EQ(item(CMD_REDO), "(greyed)");
}

TEST_F(UndoTest, TypingInTwoFieldsIsUndoneAndRedoneAcrossThePages)
{
    wxTextCtrl *step = text(0, 0);
    wxTextCtrl *folderField = text(1, 0);
    typeInto(step, "12");
    typeInto(folderField, "x");
    ASSERT_EQ(step->GetValue(), "0.512");
    ASSERT_EQ(folderField->GetValue(), "outx");
    EXPECT_EQ(tabs(), "*Engine|*Output");
    EXPECT_EQ(item(CMD_UNDO), "Undo typing in Folder");
    // The Engine page is put in front so that the undo has to bring Output back itself: the
    // selection and focus checked after it cannot be left over from the typing.
    showPage(*frame, 0);

    EXPECT_EQ(command(CMD_UNDO), "Undone: typing in Folder");
    EXPECT_EQ(folderField->GetValue(), "out");
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 1);
    EXPECT_EQ(wxWindow::FindFocus(), folderField);
    EXPECT_EQ(tabs(), "*Engine|Output");
    EXPECT_EQ(item(CMD_UNDO), "Undo typing in Step");
    EXPECT_EQ(item(CMD_REDO), "Redo typing in Folder");

    EXPECT_EQ(command(CMD_UNDO), "Undone: typing in Step");
    EXPECT_EQ(step->GetValue(), "0.5");
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), step);
    EXPECT_EQ(step->GetInsertionPoint(), 3) << "the caret where the typing began";
    EXPECT_EQ(tabs(), "Engine|Output");
    EXPECT_FALSE(frame->CurrentPageBook()->HasEdits());
    EXPECT_EQ(item(CMD_UNDO), "(greyed)");

    EXPECT_EQ(command(CMD_REDO), "Redone: typing in Step");
    EXPECT_EQ(step->GetValue(), "0.512");
    EXPECT_EQ(command(CMD_REDO), "Redone: typing in Folder");
    EXPECT_EQ(folderField->GetValue(), "outx");
    EXPECT_EQ(tabs(), "*Engine|*Output");
    EXPECT_EQ(item(CMD_REDO), "(greyed)");
}

TEST_F(UndoTest, APauseSplitsTypingAndANewChangeDropsTheRedo)
{
    wxTextCtrl *step = text(0, 0);
    typeInto(step, "1");
    // typeInto has already left the clock a tenth of a second after the "1", so the gap comes to
    // TYPING_PAUSE plus 101 ms. The focus stays in Step, which leaves the pause as the reason for
    // the split.
    now += StepHistory::TYPING_PAUSE + std::chrono::milliseconds(1);
    typeInto(step, "2");
    command(CMD_UNDO);
    EXPECT_EQ(step->GetValue(), "0.51");
    command(CMD_UNDO);
    EXPECT_EQ(step->GetValue(), "0.5");
    EXPECT_EQ(item(CMD_REDO), "Redo typing in Step");

    // The new change is in another field on another page, yet it drops Step's redo, as both share
    // one history. Step's own text is left alone.
    typeInto(text(1, 0), "y");
    EXPECT_EQ(item(CMD_REDO), "(greyed)");
    EXPECT_EQ(step->GetValue(), "0.5");
}

TEST_F(UndoTest, ACutAndAPickAreStepsOfTheirOwn)
{
    wxTextCtrl *step = text(0, 0);
    auto *mode = dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1));
    typeInto(step, "7");
    // The text is "0.57" here; the range 0 to 2 covers "0.", so the cut leaves "57".
    step->SetSelection(0, 2);
    step->Cut();
    settle();
    ASSERT_EQ(step->GetValue(), "57");
    mode->SetFocus();
    pick(mode, 0);
    EXPECT_EQ(item(CMD_UNDO), "Undo pick in Mode");

    EXPECT_EQ(command(CMD_UNDO), "Undone: pick in Mode");
    EXPECT_EQ(mode->GetValue(), "fast");
    EXPECT_EQ(command(CMD_UNDO), "Undone: cut in Step");
    EXPECT_EQ(step->GetValue(), "0.57");
    EXPECT_EQ(command(CMD_UNDO), "Undone: typing in Step");
    EXPECT_EQ(step->GetValue(), "0.5");
    EXPECT_EQ(command(CMD_REDO), "Redone: typing in Step");
    EXPECT_EQ(command(CMD_REDO), "Redone: cut in Step");
    EXPECT_EQ(command(CMD_REDO), "Redone: pick in Mode");
    EXPECT_EQ(mode->GetValue(), "slow");
    EXPECT_EQ(tabs(), "*Engine|Output");
}

// Delete on a selection, a key that Backspace is not: one step, apart from
// the typing before it.
TEST_F(UndoTest, TheDeleteOfASelectionIsAStepOfItsOwn)
{
    wxTextCtrl *step = text(0, 0);
    typeInto(step, "00");
    // In "0.500" the range 1 to 4 covers ".50", so what is left is the first and the last "0".
    step->SetSelection(1, 4);
    pressKey(*frame, GDK_KEY_Delete, 0);
    settle();
    ASSERT_EQ(step->GetValue(), "00");
    EXPECT_EQ(item(CMD_UNDO), "Undo delete in Step");
    EXPECT_EQ(command(CMD_UNDO), "Undone: delete in Step");
    EXPECT_EQ(step->GetValue(), "0.500");
    EXPECT_EQ(command(CMD_UNDO), "Undone: typing in Step");
    EXPECT_EQ(step->GetValue(), "0.5");
}

// The value held for a page never built comes back in its field, the page
// built by the undo; neither way asks.
TEST_F(UndoTest, RevertAllIsOneStepThatAsksNothingWhenUndone)
{
    typeInto(text(0, 0), "9");
    ASSERT_TRUE(frame->CurrentPageBook()->SetValue({1, 0}, "elsewhere"));
    ASSERT_EQ(frame->CurrentBook()->GetPageCount(), 2u);
    int asked = 0;
    // Stands in for the dialog, which would wait for a user. The comma expression counts the
    // question and then answers OK.
    frame->SetQuestionRunner([&asked](wxMessageDialog &) { return ++asked, int(wxID_OK); });
    sendMenuCommand(*frame, CMD_REVERT_ALL);
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(tabs(), "Engine|Output");
    EXPECT_EQ(item(CMD_UNDO), "Undo Revert All Edits");

    EXPECT_EQ(command(CMD_UNDO), "Undone: Revert All Edits");
    EXPECT_EQ(text(0, 0)->GetValue(), "0.59");
    EXPECT_EQ(text(1, 0)->GetValue(), "elsewhere");
    EXPECT_EQ(tabs(), "*Engine|*Output");
    EXPECT_EQ(frame->CurrentPageBook()->EditedParameters().size(), 2u);
    EXPECT_EQ(command(CMD_REDO), "Redone: Revert All Edits");
    EXPECT_EQ(tabs(), "Engine|Output");
    EXPECT_EQ(asked, 1);
}

TEST_F(UndoTest, RevertToSavedValueAndAPasteAreStepsOfTheirOwn)
{
    wxTextCtrl *step = text(0, 0);
    typeInto(step, "9");
    entryMenu(step, "Revert to Saved Value");
    ASSERT_EQ(step->GetValue(), "0.5");
    EXPECT_EQ(item(CMD_UNDO), "Undo Revert to Saved Value of Step");
    EXPECT_EQ(command(CMD_UNDO), "Undone: Revert to Saved Value of Step");
    EXPECT_EQ(step->GetValue(), "0.59");
    EXPECT_EQ(tabs(), "*Engine|Output");

    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject("25"));
    wxTheClipboard->Close();
    // The undo may have put the caret elsewhere; with the caret at the end, the paste turns "0.59"
    // and "25" into "0.5925".
    step->SetInsertionPointEnd();
    pressKey(*frame, GDK_KEY_v, GDK_CONTROL_MASK);
    // GTK fetches the clipboard text asynchronously, so the paste can arrive after the key has
    // been handled. The limit of 50 rounds turns a paste that never comes into a failed assertion
    // and not a hang.
    for (int round = 0; round < 50 && step->GetValue() != "0.5925"; ++round)
        settle();
    ASSERT_EQ(step->GetValue(), "0.5925");
    EXPECT_EQ(item(CMD_UNDO), "Undo paste in Step");
    EXPECT_EQ(command(CMD_UNDO), "Undone: paste in Step");
    EXPECT_EQ(step->GetValue(), "0.59");
    EXPECT_EQ(command(CMD_UNDO), "Undone: typing in Step");
    EXPECT_EQ(step->GetValue(), "0.5");
}

TEST_F(UndoTest, TheHistoryKeepsTheLastThousandSteps)
{
    auto *mode = dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1));
    mode->SetFocus();
    // Makes 1001 picks that alternate between "slow" (even) and "fast" (odd). The document starts
    // at "fast", so each pick changes the value and is a step; the last, 1000, is even and leaves
    // "slow".
    for (int i = 0; i <= 1000; ++i)
        pick(mode, i % 2);
    ASSERT_EQ(mode->GetValue(), "slow");
    int undone = 0;
    for (; undone < 1100 && item(CMD_UNDO) != "(greyed)"; ++undone)
        sendMenuCommand(*frame, CMD_UNDO);
    EXPECT_EQ(undone, 1000);
    // Back to the first pick's "slow", the first step having gone.
    EXPECT_EQ(mode->GetValue(), "slow");
}

TEST_F(UndoTest, AnUndoAfterASaveIsAnEditAgainstTheSavedValue)
{
    wxTextCtrl *step = text(0, 0);
    typeInto(step, "3");
    sendMenuCommand(*frame, CMD_SAVE);
    ASSERT_EQ(tabs(), "Engine|Output");
    // The save made "0.53" the saved value, so going back to "0.5" is now the edit, and the redo
    // to "0.53" takes the mark away.
    command(CMD_UNDO);
    EXPECT_EQ(step->GetValue(), "0.5");
    EXPECT_EQ(tabs(), "*Engine|Output");
    command(CMD_REDO);
    EXPECT_EQ(tabs(), "Engine|Output");
}

TEST_F(UndoTest, AReloadThatDiscardsTheEditsAndANewDocumentStartANewHistory)
{
    typeInto(text(0, 0), "3");
    frame->ReloadDocument();
    EXPECT_EQ(item(CMD_UNDO), "(greyed)");
    // Gives the history a step again; otherwise the greyed item after the next load would prove
    // nothing. The other file has the same content, so the history is dropped for the load and not
    // for a difference in the text.
    typeInto(text(0, 0), "4");
    frame->LoadFromPath(wxString::FromUTF8(writeDocument(folder, "other.xml", DOCUMENT)));
    EXPECT_EQ(item(CMD_UNDO), "(greyed)");
}

// The file changed on disk and the edits were kept: undoing the typing puts
// the field back to the value now on disk, unedited.
TEST_F(UndoTest, AReloadThatKeepsTheEditsKeepsTheHistoryOverTheNewValues)
{
    typeInto(text(0, 0), "9");
    typeInto(text(1, 0), "x");
    std::string changed = DOCUMENT;
    changed.replace(changed.find("0.5"), 3, "0.8");
    writeDocument(folder, "parameters.xml", changed);
    std::vector<QuestionRecord> asked;
    answerQuestions(*frame, {wxID_YES}, &asked);
    frame->CheckFileOnDisk(MyFrame::DiskLook::Contents);
    ASSERT_EQ(asked.size(), 1u);
    ASSERT_EQ(text(0, 0)->GetValue(), "0.59");

    command(CMD_UNDO);
    EXPECT_EQ(text(1, 0)->GetValue(), "out");
    command(CMD_UNDO);
    EXPECT_EQ(text(0, 0)->GetValue(), "0.8");
    EXPECT_EQ(tabs(), "Engine|Output");
    // The step puts back the whole text "0.59"; had it replayed the typed "9" onto "0.8", the
    // field would read "0.89".
    command(CMD_REDO);
    EXPECT_EQ(text(0, 0)->GetValue(), "0.59");
}

// GTK's default key theme: the entry has no undo of its own, so the keys
// reach the menu's; in the find entry they are no undo.
TEST_F(UndoTest, TheKeysUndoInAFieldAndAChoiceButNotInTheFindEntry)
{
    wxTextCtrl *step = text(0, 0);
    typeInto(step, "12");
    pressKey(*frame, GDK_KEY_z, GDK_CONTROL_MASK);
    settle();
    EXPECT_EQ(step->GetValue(), "0.5");
    pressKey(*frame, GDK_KEY_Z, GDK_CONTROL_MASK | GDK_SHIFT_MASK);
    settle();
    EXPECT_EQ(step->GetValue(), "0.512");

    auto *mode = dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1));
    mode->SetFocus();
    settle();
    pressKey(*frame, GDK_KEY_z, GDK_CONTROL_MASK);
    settle();
    EXPECT_EQ(step->GetValue(), "0.5");
    // Ctrl+Y redoes too, although the menu label names Ctrl+Shift+Z.
    pressKey(*frame, GDK_KEY_y, GDK_CONTROL_MASK);
    settle();
    EXPECT_EQ(step->GetValue(), "0.512");

    sendMenuCommand(*frame, CMD_FIND);
    settle();
    ASSERT_EQ(wxWindow::FindFocus(), frame->CurrentFindBar()->Entry());
    pressKey(*frame, GDK_KEY_z, GDK_CONTROL_MASK);
    settle();
    EXPECT_EQ(step->GetValue(), "0.512");
    // The menu command still finds the step to undo, so the key in the find entry did not use it
    // up.
    EXPECT_EQ(command(CMD_UNDO), "Undone: typing in Step");
    EXPECT_EQ(step->GetValue(), "0.5");
}

} // namespace
