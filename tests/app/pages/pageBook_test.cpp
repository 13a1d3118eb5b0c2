// Values set on the page book as if typed or picked, on pages never built:
// held without windows, they count as edits in the tab's "*", the edited
// list, find and the unsaved-edits question, a save writes them without
// building a page, and the page shows them edited when it is first built.
#include "findTestSupport.h"
#include "pageBook.h"

#include <gtest/gtest.h>

#include <wx/font.h>

#include <string>
#include <vector>

using namespace guitest;

namespace
{

// Pages are numbered from 0: Engine, Output, Solver. Engine is built when the document loads, so
// the tests set values on the other two. In Output, Kind's "medium" is none of its options, Seed
// is a blank and Fixed has no value attribute; the table of cases below relies on all three.
const char *const DOCUMENT = R"(<System>
	<Engine>
		<Timing>
			<param name="Step" value="0.5" units="ms"/>
		</Timing>
	</Engine>
	<Output>
		<Files>
			<param name="Folder" value="out"/>
			<param name="Format" value="xml"><option value="csv"/><option value="xml"/><option value="bin"/></param>
			<param name="Kind" value="medium"><option value="slow"/><option value="fast"/></param>
			<param name="Seed" value=" "/>
			<param name="Fixed"/>
		</Files>
	</Output>
	<Solver>
		<Limits>
			<param name="Steps" value="10"/>
		</Limits>
	</Solver>
</System>
)";

// The places of DOCUMENT's params that the tests set.
const ParameterPlace FOLDER{1, 0}, FORMAT{1, 1}, KIND{1, 2}, SEED{1, 3}, FIXED{1, 4}, STEPS{2, 0};

wxString tab(MyFrame &frame, size_t pageIndex)
{
    return frame.CurrentBook()->GetPageText(pageIndex);
}

bool isBuilt(MyFrame &frame, size_t pageIndex)
{
    // PageContent gives null for a page whose content has not been built, and asking does not
    // build it, so a check does not disturb what it checks.
    return PageContent(frame.CurrentBook()->GetPage(pageIndex)) != nullptr;
}

size_t builtPages(MyFrame &frame)
{
    size_t built = 0;
    for (size_t i = 0; i < frame.CurrentBook()->GetPageCount(); ++i)
        built += isBuilt(frame, i);
    return built;
}

// The edited list as the review reads it, with whether each has a field.
std::vector<std::string> editedLines(PageBook &book)
{
    std::vector<std::string> lines;
    // An entry without a field is a value the page book holds for a page never built. It gets the
    // mark " (held)", so one expected string also tells where the value lives.
    for (const EditedParameter &edited : book.EditedParameters())
        lines.push_back((ParameterPath(edited.page, edited.group, edited.name) + ": " + edited.saved + " -> " +
                         edited.shown + (edited.field ? "" : " (held)"))
                            .utf8_string());
    return lines;
}

// The value attribute of every param of the frame's document, in page order.
std::vector<std::string> documentValues(MyFrame &frame)
{
    std::vector<std::string> values;
    // Taken from the document and not from the fields, so the values of pages without windows are
    // found as well.
    for (const ParameterEntry &entry : ListParameters(frame.Document()))
        values.push_back(BytesOf(entry.param.attributeNamed("value")));
    return values;
}

bool labelIsBold(wxWindow *field)
{
    // Relies on a row's label being created just before its field under the same parent; the field
    // passed in must have such a sibling.
    return field->GetPrevSibling()->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
}

// `book` comes from the frame, so a test that replaces `frame` has to fetch it again. The folder
// is declared first and so outlives the frame.
class PageBookTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        frame = frameWithDocument(folder, DOCUMENT);
        book = frame->CurrentPageBook();
        path = folder / "parameters.xml";
    }

    scratch::Folder folder;
    std::string path;
    FramePtr frame;
    PageBook *book = nullptr;
};

TEST_F(PageBookTest, AHeldValueMarksItsTabAndIsListedWithoutBuildingThePage)
{
    ASSERT_TRUE(book->SetValue(FOLDER, "results"));
    EXPECT_FALSE(isBuilt(*frame, 1));
    EXPECT_EQ(tab(*frame, 1), "*Output");
    EXPECT_EQ(tab(*frame, 2), "Solver");
    EXPECT_TRUE(book->HasEdits());
    EXPECT_EQ(editedLines(*book), (std::vector<std::string>{"Output › Files › Folder: out -> results (held)"}));

    sendMenuCommand(*frame, CMD_SHOW_EDITED);
    EXPECT_EQ(findLines(*frame), (std::vector<std::string>{"Output › Files › Folder: out → results"}));
    sendMenuCommand(*frame, CMD_FIND);
    typeQuery(*frame, "results");
    EXPECT_EQ(findLines(*frame), (std::vector<std::string>{"Output › Files › Folder = results"}))
        << "the search finds the held value, not the tree's";
    // Marking the tab, listing the edits and searching have all worked without the page's windows.
    EXPECT_FALSE(isBuilt(*frame, 1));

    // Set back to the saved value: no edit is left.
    ASSERT_TRUE(book->SetValue(FOLDER, "out"));
    EXPECT_EQ(tab(*frame, 1), "Output");
    EXPECT_FALSE(book->HasEdits());
    EXPECT_TRUE(editedLines(*book).empty());
}

// A value set on a built page and one held for a page never built follow the
// same rules: what the field takes, the page book holds.
TEST_F(PageBookTest, AValueIsTakenAsTypedOrPickedWhetherOrNotItsPageWasBuilt)
{
    // `taken` is what SetValue returns and `shown` the edit left behind. A null `shown` goes with
    // both answers: the saved value is taken and leaves no edit, a refused one leaves none either.
    // So "bin" for Format gives true and one edit, "xml" true and none, and "BIN" false and none,
    // as a case variant is no option.
    const struct
    {
        const char *name;
        ParameterPlace place;
        const char *bytes;
        bool taken;
        const char *shown; // null: no edit
    } cases[] = {
        {"a typed value", FOLDER, "results", true, "results"},
        {"the saved value", FOLDER, "out", true, nullptr},
        {"an option", FORMAT, "bin", true, "bin"},
        {"a choice's saved value", FORMAT, "xml", true, nullptr},
        {"a saved value outside the options", KIND, "medium", true, nullptr},
        {"a value that is no option", FORMAT, "json", false, nullptr},
        {"a case variant of an option", FORMAT, "BIN", false, nullptr},
        {"nothing, for a blank value", SEED, "", true, nullptr},
        {"a value for a blank one", SEED, "42", true, "42"},
        {"a param without value", FIXED, "1", false, nullptr},
        {"bytes that are no UTF-8", FOLDER, "a\xFF", false, nullptr},
        {"no such row", {1, 9}, "1", false, nullptr},
        {"no such page", {7, 0}, "1", false, nullptr},
    };
    for (const bool built : {false, true})
        for (const auto &c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (built ? ", page built" : ", page never built"));
            // A new frame for each round, so that no edit from the case before counts in the
            // checks; the page book changes with it.
            frame = frameWithDocument(folder, DOCUMENT);
            book = frame->CurrentPageBook();
            // Fetching the page builds it; without that call the value has to be held.
            if (built)
                page(*frame, 1);

            EXPECT_EQ(book->SetValue(c.place, c.bytes), c.taken);

            EXPECT_EQ(isBuilt(*frame, 1), built);
            const std::vector<EditedParameter> edited = book->EditedParameters();
            ASSERT_EQ(edited.size(), c.shown ? 1u : 0u);
            EXPECT_EQ(book->HasEdits(), c.shown != nullptr);
            EXPECT_EQ(tab(*frame, 1), c.shown ? "*Output" : "Output");
            if (!c.shown)
                continue;
            EXPECT_EQ(edited[0].shown, wxString::FromUTF8(c.shown));
            EXPECT_EQ(edited[0].field != nullptr, built);
            if (built)
            {
                EXPECT_TRUE(labelIsBold(edited[0].field));
            }
        }
}

TEST_F(PageBookTest, BuildingThePageShowsItsHeldValuesEdited)
{
    ASSERT_TRUE(book->SetValue(FOLDER, "results"));
    ASSERT_TRUE(book->SetValue(FORMAT, "bin"));

    // Showing the page builds it, and the held values appear in its new fields.
    wxWindow *content = showPage(*frame, 1);
    ASSERT_NE(content, nullptr);
    auto *folderField = dynamic_cast<wxTextCtrl *>(fieldOf(*frame, 1, 0));
    auto *formatField = dynamic_cast<wxComboBox *>(fieldOf(*frame, 1, 1));
    ASSERT_TRUE(folderField && formatField);
    EXPECT_EQ(folderField->GetValue(), "results");
    EXPECT_EQ(formatField->GetValue(), "bin");
    for (wxWindow *field : {static_cast<wxWindow *>(folderField), static_cast<wxWindow *>(formatField)})
    {
        EXPECT_TRUE(FieldOf(field)->IsEdited());
        EXPECT_TRUE(labelIsBold(field));
    }
    // The field starts with the edit but keeps the file's "out" as the saved value, which is what
    // Revert goes back to.
    EXPECT_EQ(FieldOf(folderField)->SavedText(), "out");
    EXPECT_EQ(tab(*frame, 1), "*Output");
    EXPECT_EQ(editedLines(*book), (std::vector<std::string>{"Output › Files › Folder: out -> results",
                                                            "Output › Files › Format: xml -> bin"}));

    // Reverting the fields themselves ends the page book's edits, so no held copy is left behind
    // to mark the tab.
    FieldOf(folderField)->Revert();
    FieldOf(formatField)->Revert();
    EXPECT_EQ(tab(*frame, 1), "Output");
    EXPECT_FALSE(book->HasEdits());
}

// A change to many pages never built builds none of them, and a save writes
// every value without building one either.
TEST_F(PageBookTest, SaveWritesTheHeldValuesAndBuildsNoPage)
{
    frame = frameWithDocument(folder, documentOf(std::vector<std::vector<int>>(200, {2})));
    book = frame->CurrentPageBook();
    // Starts at 1 because page 0 is built with the load. Row 1 is the second param, so page 3 ends
    // up with "v" and "w3", and page 0 with "v" twice.
    for (int p = 1; p < 200; ++p)
        ASSERT_TRUE(book->SetValue({p, 1}, "w" + std::to_string(p)));
    EXPECT_EQ(builtPages(*frame), 1u);
    EXPECT_EQ(tab(*frame, 199), "*Page199");

    sendMenuCommand(*frame, CMD_SAVE);

    // The message is that of a load: a successful save reads its file back, so the values compared
    // below have been through the file.
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
    EXPECT_EQ(builtPages(*frame), 1u);
    EXPECT_EQ(tab(*frame, 199), "Page199");
    EXPECT_FALSE(book->HasEdits());
    std::vector<std::string> expected;
    for (int p = 0; p < 200; ++p)
    {
        expected.push_back("v");
        expected.push_back(p == 0 ? "v" : "w" + std::to_string(p));
    }
    EXPECT_EQ(documentValues(*frame), expected) << "the file read back holds them";
    // Checks the file's bytes as well, apart from the program's own reading of them.
    EXPECT_NE(scratch::readFile(path).find("value=\"w199\""), std::string::npos);
}

TEST_F(PageBookTest, ASaveRefusesAHeldValueThatXmlDoesNotAllow)
{
    const std::string before = scratch::readFile(path);
    // U+0001 is valid UTF-8, so SetValue takes it; XML 1.0 has no way to write it, so the refusal
    // comes with the save.
    ASSERT_TRUE(book->SetValue(STEPS, "1\x01"));

    sendMenuCommand(*frame, CMD_SAVE);

    EXPECT_EQ(statusText(*frame), "ERROR: No XML file created! (Steps holds the control character U+0001)");
    // The refused save leaves the file byte for byte as it was, and the value stays held as an
    // edit.
    EXPECT_EQ(scratch::readFile(path), before);
    EXPECT_FALSE(isBuilt(*frame, 2));
    EXPECT_TRUE(book->HasEdits());
}

// A failed save has put the held value into the tree the pages stand on; the
// page built afterwards must still show it as an edit of the saved value,
// which the file still holds.
TEST_F(PageBookTest, AHeldValueStaysAnEditAfterAFailedSave)
{
    ASSERT_TRUE(book->SetValue(FOLDER, "results"));
    // The folder in this path does not exist, so the file cannot be written and the save fails.
    answerFileDialogs(*frame, wxString::FromUTF8(folder / "missing-folder/copy.xml"));
    sendMenuCommand(*frame, CMD_SAVE_AS);
    ASSERT_TRUE(statusText(*frame).StartsWith("ERROR: No XML file created!"));
    EXPECT_EQ(tab(*frame, 1), "*Output");

    showPage(*frame, 1);
    wxWindow *folderField = fieldOf(*frame, 1, 0);
    EXPECT_EQ(FieldOf(folderField)->ShownText(), "results");
    EXPECT_TRUE(FieldOf(folderField)->IsEdited());
    EXPECT_EQ(FieldOf(folderField)->SavedText(), "out");
    EXPECT_EQ(tab(*frame, 1), "*Output");

    sendMenuCommand(*frame, CMD_SAVE);
    // Index 1 is Folder: Step on the Engine page comes first in page order.
    EXPECT_EQ(documentValues(*frame)[1], "results");
    EXPECT_FALSE(book->HasEdits());
}

TEST_F(PageBookTest, RevertAllEditsAndAReloadThatDiscardsDropHeldValues)
{
    std::vector<QuestionRecord> asked;
    answerQuestions(*frame, {wxID_OK}, &asked);
    ASSERT_TRUE(book->SetValue(FOLDER, "results"));
    ASSERT_TRUE(book->SetValue(STEPS, "20"));
    sendMenuCommand(*frame, CMD_REVERT_ALL);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].message, "Revert 2 edited parameters to their saved values?");
    EXPECT_EQ(tab(*frame, 1), "Output");
    EXPECT_EQ(tab(*frame, 2), "Solver");
    EXPECT_FALSE(book->HasEdits());

    ASSERT_TRUE(book->SetValue(FOLDER, "results"));
    frame->ReloadDocument();
    EXPECT_EQ(tab(*frame, 1), "Output");
    EXPECT_FALSE(book->HasEdits());
    // Fetching the field builds the page from the reloaded document, with no held value left to
    // put into it.
    EXPECT_EQ(dynamic_cast<wxTextCtrl *>(fieldOf(*frame, 1, 0))->GetValue(), "out");
    EXPECT_FALSE(FieldOf(fieldOf(*frame, 1, 0))->IsEdited());
}

// Loaded again keeping the edits, a held value is an edit of the new value,
// and none where the new file holds it already; the question names it
// where both changed.
TEST_F(PageBookTest, AReloadThatKeepsTheEditsKeepsHeldValuesOverTheNewOnes)
{
    std::vector<wxString> details;
    frame->SetQuestionRunner(
        [&details](wxMessageDialog &question)
        {
            details.push_back(question.GetExtendedMessage());
            return int(wxID_YES); // Load It, Keep My Edits
        });
    ASSERT_TRUE(book->SetValue(FOLDER, "results"));
    ASSERT_TRUE(book->SetValue(STEPS, "20"));
    std::string changed = DOCUMENT;
    // The quotes are part of the match and of the length, 5 for "out" and 4 for "10". Folder gets
    // a value that is neither the saved nor the held one; Steps gets the "20" already held for it.
    changed.replace(changed.find("\"out\""), 5, "\"archive\"");
    changed.replace(changed.find("\"10\""), 4, "\"20\"");
    scratch::writeFile(path + ".other", changed);
    // The new text is written beside the file and then renamed over it, so the path changes to a
    // complete file in one step.
    ASSERT_EQ(0, rename((path + ".other").c_str(), path.c_str()));

    frame->CheckFileOnDisk(MyFrame::DiskLook::Stamp);

    ASSERT_EQ(details.size(), 1u);
    // Steps is not named: the held "20" and the file now agree, so there is nothing to choose
    // between.
    EXPECT_EQ(details[0], wxString::FromUTF8("Folder: on disk out → archive, yours results"));
    EXPECT_EQ(editedLines(*book), (std::vector<std::string>{"Output › Files › Folder: archive -> results (held)"}));
    EXPECT_EQ(tab(*frame, 1), "*Output");
    EXPECT_EQ(tab(*frame, 2), "Solver");
    EXPECT_EQ(builtPages(*frame), 1u);
    // Looked up last, as fieldOf builds the page and would spoil the count above.
    EXPECT_EQ(FieldOf(fieldOf(*frame, 1, 0))->SavedText(), "archive");
}

TEST_F(PageBookTest, TheUnsavedEditsQuestionListsHeldValues)
{
    ASSERT_TRUE(book->SetValue(FOLDER, "results"));
    ASSERT_TRUE(book->SetValue(FORMAT, "csv"));
    wxString detail;
    frame->SetQuestionRunner(
        [&detail](wxMessageDialog &question)
        {
            detail = question.GetExtendedMessage();
            // Cancel stops the exit, so the frame and its pages can still be examined below.
            return int(wxID_CANCEL);
        });

    sendMenuCommand(*frame, wxID_EXIT);

    EXPECT_EQ(detail, wxString::FromUTF8("Folder: out → results\nFormat: xml → csv"));
    EXPECT_TRUE(frame->IsShown()) << "Cancel keeps the window";
    EXPECT_FALSE(isBuilt(*frame, 1));
}

} // namespace
