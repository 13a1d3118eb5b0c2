// The value fields: a choice shows an entry only when it is the value byte
// for byte, a pick is what the user saw, and a param without a value gives a
// field that takes no typing.
#include "accessibleObjects.h"
#include "guiTestSupport.h"

#include "parameterFields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace guitest;

namespace
{

// A document of one choice row; `value` null leaves the attribute out.
std::string choiceDocument(const std::vector<std::string> &options, const char *value)
{
    // The strings go in as they are, inside single quotes, so options and values must be free of
    // single quotes, ampersands and less-than signs. An empty `value` writes an empty attribute,
    // which is not the same as null.
    std::string xml = "<System><Page><Group><param name='Mode'";
    if (value)
        xml += std::string(" value='") + value + "'";
    xml += ">";
    for (const std::string &option : options)
        xml += "<option value='" + option + "'/>";
    return xml + "</param></Group></Page></System>";
}

// Rows are label, field, units: the field of the first row is child 1.
wxComboBox *firstChoice(MyFrame &frame)
{
    // Gives null when the first row is a text field, as it is for a param without options; the
    // callers assert on it.
    return dynamic_cast<wxComboBox *>(childAt(page(frame, 0), 1));
}

} // namespace

// Each case loads its own document and looks at the untouched field from four sides: the text
// shown, the selected entry, the value's bytes and the edited state. The text alone is not enough,
// as an empty entry and no entry at all both show "".
TEST(ChoiceField, ShowsAnEntryOnlyWhenItIsTheValueExactly)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> options;
        const char *value;
        const char *shown;
        int selection;
    };
    // With the entries "Fast" and "fast", the value "FAST" must select neither; wxWidgets' own
    // FindString ignores case unless told otherwise and would settle for the first. For the
    // entries a, b, b and the value b, index 1 is expected, the first of the two.
    const Case cases[] = {
        {"the value is an entry", {"slow", "fast"}, "fast", "fast", 1},
        {"upper-case variant of an entry", {"slow", "fast"}, "FAST", "", wxNOT_FOUND},
        {"capitalised variant of an entry", {"slow", "fast"}, "Fast", "", wxNOT_FOUND},
        {"entries differing in case, the second", {"Fast", "fast"}, "fast", "fast", 1},
        {"entries differing in case, the first", {"Fast", "fast"}, "Fast", "Fast", 0},
        {"entries differing in case, neither", {"Fast", "fast"}, "FAST", "", wxNOT_FOUND},
        {"a duplicate entry selects the first", {"a", "b", "b"}, "b", "b", 1},
        {"a value outside the list", {"slow", "fast"}, "medium", "", wxNOT_FOUND},
        {"trailing blank is another value", {"slow", "fast"}, "fast ", "", wxNOT_FOUND},
        {"an empty value and an empty entry", {"", "x"}, "", "", 0},
        {"an empty value and no empty entry", {"x", "y"}, "", "", wxNOT_FOUND},
        {"a missing value and an empty entry", {"x", ""}, nullptr, "", 1},
    };
    scratch::Folder folder;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        FramePtr frame = frameWithDocument(folder, choiceDocument(c.options, c.value));
        wxComboBox *field = firstChoice(*frame);
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->GetValue(), c.shown);
        EXPECT_EQ(field->GetSelection(), c.selection);
        // The value survives even when no entry shows it: for "FAST" the field is blank, yet its
        // bytes are still "FAST". A missing attribute gives no bytes, the same as an empty one.
        EXPECT_EQ(valueBytes(field, DocumentEncoding::Utf8), c.value ? c.value : "");
        EXPECT_FALSE(FieldOf(field)->IsEdited());
    }
}

TEST(ChoiceField, APickGivesThePickedEntryWhateverWasSelectedBefore)
{
    struct Case
    {
        const char *name;
        std::vector<std::string> options;
        const char *value;
        std::vector<int> picks;
        const char *saved;
        bool edited;
    };
    // Edited means that the last pick differs from the document's value, not that something was
    // picked. From "fast", the picks 0 and 1 end at "fast" again and leave no edit; from "FAST"
    // the same picks also end at "fast", but that differs from the saved bytes and is an edit.
    const Case cases[] = {
        {"the entry a case variant resembles", {"slow", "fast"}, "FAST", {1}, "fast", true},
        {"the entry already shown", {"slow", "fast"}, "fast", {1}, "fast", false},
        {"away and back to the value", {"slow", "fast"}, "fast", {0, 1}, "fast", false},
        {"away and back after a case variant", {"slow", "fast"}, "FAST", {0, 1}, "fast", true},
        {"the other entry differing in case", {"Fast", "fast"}, "fast", {0}, "Fast", true},
        {"an entry for a value outside the list", {"slow", "fast"}, "medium", {0}, "slow", true},
    };
    scratch::Folder folder;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.name);
        FramePtr frame = frameWithDocument(folder, choiceDocument(c.options, c.value));
        wxComboBox *field = firstChoice(*frame);
        ASSERT_NE(field, nullptr);
        for (int entry : c.picks)
            pick(field, entry);

        EXPECT_EQ(field->GetValue(), wxString::FromUTF8(c.saved)) << "what is shown is what is saved";
        EXPECT_EQ(FieldOf(field)->IsEdited(), c.edited);
        sendMenuCommand(*frame, CMD_SAVE);
        const std::string file = scratch::readFile(folder / "parameters.xml");
        // The document was given with single quotes; the search expects the double quotes a save
        // writes. The name is part of the search, so an option with the same text does not match.
        EXPECT_NE(file.find(std::string("name=\"Mode\" value=\"") + c.saved + "\""), std::string::npos)
            << file;
    }
}

TEST(TextField, AParamWithoutValueGivesAReadOnlyRedFieldThatSaysWhy)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, "<System><Page><Group>"
                                               "<param name='Missing'/>"
                                               "<param name='Empty' value=''/>"
                                               "<param name='Blank' value=' '/>"
                                               "<param name='Set' value='1'/>"
                                               "<param name='Bare' value units='u'/>"
                                               "</Group></Page></System>");
    struct Row
    {
        const char *name;
        // Position among the page's windows. A row makes three, label, field and units, so the
        // fields are at 1, 4, 7, 10 and 13, even where a param has no units.
        size_t child;
        bool editable;
        bool red;
        const char *tip;
    };
    // Red and read-only are separate: the four rows without a real value are red, but typing is
    // refused just where there is no attribute to put it in, and that row alone has a tooltip.
    const Row rows[] = {
        {"no value attribute", 1, false, true, "The file gives this parameter no value."},
        {"an empty value", 4, true, true, ""},
        {"the blank value", 7, true, true, ""},
        {"a value", 10, true, false, ""},
        // Written without "=": an empty value, which a save gives the typed text.
        {"a value attribute without value", 13, true, true, ""},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        auto *field = dynamic_cast<wxTextCtrl *>(childAt(page(*frame, 0), row.child));
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->IsEditable(), row.editable);
        EXPECT_EQ(field->GetBackgroundColour() == *wxRED, row.red);
        EXPECT_EQ(field->GetToolTipText(), row.tip);
    }
}

// A pick could not be saved into a param without a value attribute: the list
// takes none, and says why, as the text field does.
TEST(ChoiceField, AParamWithoutValueTakesNoPickAndSaysWhy)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, "<System><Page><Group>"
                                               "<param name='Missing'><option value='a'/><option value='b'/></param>"
                                               "<param name='Set' value='b'><option value='a'/><option value='b'/></param>"
                                               "</Group></Page></System>");
    // Children 1 and 4 are the fields of the first and the second row. The second has the same
    // options and differs in having a value, so what is expected of the first comes from the
    // missing attribute.
    auto *missing = dynamic_cast<wxComboBox *>(childAt(page(*frame, 0), 1));
    auto *set = dynamic_cast<wxComboBox *>(childAt(page(*frame, 0), 4));
    ASSERT_NE(missing, nullptr);
    ASSERT_NE(set, nullptr);
    EXPECT_FALSE(missing->IsEnabled());
    EXPECT_EQ(missing->GetToolTipText(), "The file gives this parameter no value.");
    EXPECT_EQ(missing->GetCount(), 2u) << "the options are still listed";
    EXPECT_TRUE(set->IsEnabled());
    EXPECT_EQ(set->GetToolTipText(), "");
}

// ---------------------------------------------------------------- what a screen reader hears beside the text

namespace
{

// The tests use these rows by number, from Step at 0 to Odd at 6, so a new row belongs at the end.
// Odd's value is escaped in the XML and reads "f&st" once parsed.
const char DESCRIBED_ROWS[] = "<System><Page><Group>"
                              "<param name='Step' value='0.5' units='s'/>"
                              "<param name='Blank' value=' ' units='m'/>"
                              "<param name='Empty' value=''/>"
                              "<param name='Missing' units='K'/>"
                              "<param name='Mode' value='medium' units='x'>"
                              "<option value='slow'/><option value='fast'/></param>"
                              "<param name='Kind' value='fast'><option value='slow'/><option value='fast'/></param>"
                              "<param name='Odd' value='f&amp;st'><option value='slow'/></param>"
                              "</Group></Page></System>";

const char *const OUTSIDE_MEDIUM = "The file gives \"medium\", which is not one of the choices.";

// The field of the row at `row`: rows are label, field, units.
wxWindow *fieldOfRow(MyFrame &frame, size_t row)
{
    return childAt(page(frame, 0), 3 * row + 1);
}

// What a screen reader reads after the field's name and text, and what the
// eye gets: the red background and the tooltip.
struct Described
{
    // `description` and `tip` are UTF-8; an empty string means that the field must have no such
    // text.
    const char *description;
    bool red;
    const char *tip;
};

// Checks the three signs together, since a field that changes one and leaves another behind would
// tell the eye and the ear different things.
void expectDescribed(wxWindow *field, const Described &expected)
{
    EXPECT_EQ(accessibleDescription(field), wxString::FromUTF8(expected.description));
    EXPECT_EQ(field->GetBackgroundColour() == *wxRED, expected.red);
    EXPECT_EQ(field->GetToolTipText(), wxString::FromUTF8(expected.tip));
    // A combo box's entry, which takes the focus, says the same.
    if (GTK_IS_COMBO_BOX(field->GetHandle()))
    {
        EXPECT_EQ(accessibleDescription(gtk_bin_get_child(GTK_BIN(field->GetHandle()))),
                  wxString::FromUTF8(expected.description));
    }
}

} // namespace

TEST(FieldDescription, TellsTheUnitsAndWhatTheColourAndTheTooltipShow)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, DESCRIBED_ROWS);
    // The description is put together from the units and then the state, with ", " between them
    // when both are there: "m, no value" for Blank, "s" alone for Step, "no value" alone for
    // Empty, and nothing for Kind, which has no units and shows its value.
    const struct
    {
        const char *name;
        size_t row;
        Described expected;
    } rows[] = {
        {"a value with units", 0, {"s", false, ""}},
        {"the blank value", 1, {"m, no value", true, ""}},
        {"an empty value without units", 2, {"no value", true, ""}},
        {"a param without value",
         3,
         {"K, read-only: the file gives this parameter no value", true, "The file gives this parameter no value."}},
        {"a choice whose value is none of its entries",
         4,
         {"x, The file gives \"medium\", which is not one of the choices.", true, OUTSIDE_MEDIUM}},
        {"a choice showing its value", 5, {"", false, ""}},
        {"the value is given as the file means it", 6,
         {"The file gives \"f&st\", which is not one of the choices.", true,
          "The file gives \"f&st\", which is not one of the choices."}},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.name);
        expectDescribed(fieldOfRow(*frame, row.row), row.expected);
    }
}

// The description follows the field: typing, emptying, picking, and the
// values a save shows.
TEST(FieldDescription, FollowsEditsPicksAndSaves)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, DESCRIBED_ROWS);
    auto *step = dynamic_cast<wxTextCtrl *>(fieldOfRow(*frame, 0));
    auto *blank = dynamic_cast<wxTextCtrl *>(fieldOfRow(*frame, 1));
    auto *mode = dynamic_cast<wxComboBox *>(fieldOfRow(*frame, 4));
    auto *odd = fieldOfRow(*frame, 6);
    ASSERT_TRUE(step && blank && mode);

    // SetValue, unlike ChangeValue, sends a text event as typing does, so the field's handlers
    // run. Two spaces count as no value at once; the red background is checked after the save.
    step->SetValue("  ");
    EXPECT_EQ(accessibleDescription(step), "s, no value") << "white space alone is saved as no value";
    blank->SetValue("3");
    EXPECT_EQ(accessibleDescription(blank), "m") << "typed into a blank field";
    pick(mode, 0);
    // The pick alone, before any save, removes the red, the tooltip and the sentence about
    // "medium"; the units stay.
    expectDescribed(mode, {"x", false, ""});

    sendMenuCommand(*frame, CMD_SAVE);
    // The pointers taken above are used again after the save, so the test stops here if the fields
    // were replaced.
    ASSERT_EQ(fieldOfRow(*frame, 0), step) << "a save keeps the windows";
    // After the save Step holds no more than white space in the file, so its background is red;
    // Blank has "3" saved and is red no longer.
    expectDescribed(step, {"s, no value", true, ""});
    expectDescribed(blank, {"m", false, ""});
    expectDescribed(mode, {"x", false, ""});
    // Untouched, a value outside the entries is kept, and still said.
    expectDescribed(odd, {"The file gives \"f&st\", which is not one of the choices.", true,
                          "The file gives \"f&st\", which is not one of the choices."});
}
