// Edited fields: a bold label and a "*" on the tab while a field differs
// from what was saved, the field's menu item and Edit › Revert All Edits
// that put the saved value back, the review of the find bar, and the list of
// changes that the unsaved-edits question shows.
#include "findTestSupport.h"
#include "layoutBoundary.h"

#include <gtest/gtest.h>

#include <wx/tooltip.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

using namespace guitest;

namespace
{

const char *const DOCUMENT = R"(<System>
	<Engine>
		<Timing>
			<param name="Step" value="0.5" units="ms"/>
			<param name="Mode" value="fast"><option value="slow"/><option value="fast"/></param>
			<param name="Seed" value=" "/>
		</Timing>
	</Engine>
	<Output>
		<Files>
			<param name="Folder" value="out"/>
		</Files>
	</Output>
</System>
)";

wxTextCtrl *textField(MyFrame &frame, size_t pageIndex, int row)
{
    return dynamic_cast<wxTextCtrl *>(fieldOf(frame, pageIndex, row));
}

// The weight of the font that GTK draws the label's text in.
PangoWeight drawnWeight(wxWindow *label)
{
    PangoLayoutLine *line =
        pango_layout_get_line_readonly(gtk_label_get_layout(GTK_LABEL(label->GetHandle())), 0);
    if (!line || !line->runs)
        return PANGO_WEIGHT_NORMAL;
    PangoFontDescription *font =
        pango_font_describe(static_cast<PangoGlyphItem *>(line->runs->data)->item->analysis.font);
    const PangoWeight weight = pango_font_description_get_weight(font);
    pango_font_description_free(font);
    return weight;
}

// Bold as drawn, and as the toolkit reports the label's font.
bool labelIsBold(MyFrame &frame, size_t pageIndex, int row)
{
    wxWindow *label = childAt(page(frame, pageIndex), 3 * row);
    const bool reported = label->GetFont().GetWeight() == wxFONTWEIGHT_BOLD;
    EXPECT_EQ(reported, drawnWeight(label) >= PANGO_WEIGHT_BOLD) << "row " << row;
    return reported;
}

wxString tab(MyFrame &frame, size_t pageIndex)
{
    return frame.CurrentBook()->GetPageText(pageIndex);
}

void countTitleChange(GObject *, GParamSpec *, gpointer count)
{
    ++*static_cast<int *>(count);
}

class EditsTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        frame = frameWithDocument(folder, DOCUMENT);
        path = folder / "parameters.xml";
    }

    scratch::Folder folder;
    std::string path;
    FramePtr frame;
};

TEST_F(EditsTest, AnEditedFieldHasABoldLabelAndItsTabAStarUntilItIsTypedBack)
{
    wxTextCtrl *step = textField(*frame, 0, 0);
    EXPECT_FALSE(labelIsBold(*frame, 0, 0));
    EXPECT_EQ(tab(*frame, 0), "Engine");

    step->SetValue("0.7");
    EXPECT_TRUE(labelIsBold(*frame, 0, 0));
    EXPECT_FALSE(labelIsBold(*frame, 0, 1));
    EXPECT_EQ(tab(*frame, 0), "*Engine");
    EXPECT_EQ(tab(*frame, 1), "Output");

    pick(dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1)), 0);
    step->SetValue("0.5"); // as it was: one edit is left on the page
    EXPECT_FALSE(labelIsBold(*frame, 0, 0));
    EXPECT_TRUE(labelIsBold(*frame, 0, 1));
    EXPECT_EQ(tab(*frame, 0), "*Engine");

    pick(dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1)), 1);
    EXPECT_FALSE(labelIsBold(*frame, 0, 1));
    EXPECT_EQ(tab(*frame, 0), "Engine");
}

// GTK makes a label's text layout anew when its text or style changes; the
// weight comes back with the next drawing, and goes with the mark.
TEST_F(EditsTest, ABoldLabelStaysBoldWhenGtkMakesItsLayoutAnew)
{
    wxWindow *label = childAt(page(*frame, 0), 0);
    GtkLabel *gtkLabel = GTK_LABEL(label->GetHandle());
    cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 40);
    cairo_t *cr = cairo_create(surface);
    auto layOutAnewAndDraw = [&]
    {
        const std::string text = gtk_label_get_text(gtkLabel);
        gtk_label_set_text(gtkLabel, text.c_str());
        GtkAllocation allocation;
        gtk_widget_get_allocation(GTK_WIDGET(gtkLabel), &allocation);
        gtk_widget_size_allocate(GTK_WIDGET(gtkLabel), &allocation);
        gtk_widget_draw(GTK_WIDGET(gtkLabel), cr);
    };

    textField(*frame, 0, 0)->SetValue("0.7");
    layOutAnewAndDraw();
    EXPECT_TRUE(labelIsBold(*frame, 0, 0));
    textField(*frame, 0, 0)->SetValue("0.5");
    layOutAnewAndDraw();
    EXPECT_FALSE(labelIsBold(*frame, 0, 0));
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

// The mark comes without a new layout of the tab row, so the tab must have
// room for it already.
TEST_F(EditsTest, TheTabOfAShownPageHasRoomForItsMark)
{
    GtkWidget *label = TabTitleLabel(frame->CurrentBook(), 0);
    ASSERT_NE(label, nullptr);
    int room = 0;
    gtk_widget_get_size_request(label, &room, nullptr);

    textField(*frame, 0, 0)->SetValue("0.7");
    ASSERT_EQ(tab(*frame, 0), "*Engine");
    int needed = 0;
    gtk_widget_get_preferred_width(label, nullptr, &needed);
    EXPECT_GT(room, 0);
    EXPECT_LE(needed, room);
}

// GTK lays out and draws a tab given its own title again: the tab is left
// alone while its page goes on holding an edited field.
TEST_F(EditsTest, ATabKeepsItsTitleWhileItsPageStaysEdited)
{
    GtkWidget *label = TabTitleLabel(frame->CurrentBook(), 0);
    ASSERT_NE(label, nullptr);
    int titleChanges = 0;
    g_signal_connect(label, "notify::label", G_CALLBACK(countTitleChange), &titleChanges);

    textField(*frame, 0, 0)->SetValue("0.7");
    textField(*frame, 0, 2)->SetValue("42");
    textField(*frame, 0, 0)->SetValue("0.5");
    EXPECT_EQ(tab(*frame, 0), "*Engine");
    EXPECT_EQ(titleChanges, 1);
    FieldOf(textField(*frame, 0, 2))->Revert();
    EXPECT_EQ(tab(*frame, 0), "Engine");
    EXPECT_EQ(titleChanges, 2);
}

// The width of `text` in the label's font, in bold or not, in pixels.
int textWidth(GtkWidget *label, const std::string &text, bool bold)
{
    PangoLayout *layout = gtk_widget_create_pango_layout(label, text.c_str());
    if (bold)
    {
        PangoAttrList *attributes = pango_attr_list_new();
        pango_attr_list_insert(attributes, pango_attr_weight_new(PANGO_WEIGHT_BOLD));
        pango_layout_set_attributes(layout, attributes);
        pango_attr_list_unref(attributes);
    }
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// A name that fits a label `room` pixels wide in the label's font and not
// in bold, with a few pixels to spare either way; empty if none is found.
std::string nameCutOnlyInBold(GtkWidget *label, int room)
{
    for (int wide = 1; wide < 40; ++wide)
        for (int narrow = 0; narrow < 8; ++narrow)
        {
            const std::string name = std::string(wide, 'm') + std::string(narrow, 'i');
            if (textWidth(label, name, false) <= room - 3 && textWidth(label, name, true) >= room + 3)
                return name;
        }
    return std::string();
}

bool isCut(wxWindow *label)
{
    return pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(label->GetHandle())));
}

wxString tipOf(wxWindow *window)
{
    return window->GetToolTip() ? window->GetToolTip()->GetTip() : wxString("(none)");
}

// A name that only bold cuts shows whole as its tooltip while it is bold; a
// name cut in either weight keeps the tooltip it was built with.
TEST_F(EditsTest, ANameCutOnlyInBoldShowsWholeAsTooltipWhileBold)
{
    ASSERT_TRUE(waitForPageLayout(*frame, page(*frame, 0)));
    wxWindow *stepLabel = childAt(page(*frame, 0), 0);
    const std::string shortName = nameCutOnlyInBold(stepLabel->GetHandle(), stepLabel->GetSize().x);
    ASSERT_FALSE(shortName.empty());
    const std::string longName = "a name far longer than its column can show";
    std::string document = DOCUMENT;
    document.replace(document.find("Step"), 4, shortName);
    document.replace(document.find("Mode"), 4, longName);
    frame->LoadFromPath(wxString::FromUTF8(writeDocument(folder, "parameters.xml", document)));
    ASSERT_TRUE(waitForPageLayout(*frame, page(*frame, 0)));
    stepLabel = childAt(page(*frame, 0), 0);
    wxWindow *modeLabel = childAt(page(*frame, 0), 3);
    ASSERT_FALSE(isCut(stepLabel));
    EXPECT_EQ(tipOf(stepLabel), "(none)");
    EXPECT_EQ(tipOf(modeLabel), longName);

    textField(*frame, 0, 0)->SetValue("0.7");
    pick(dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1)), 0);
    ASSERT_TRUE(labelIsBold(*frame, 0, 0));
    EXPECT_TRUE(isCut(stepLabel));
    EXPECT_EQ(tipOf(stepLabel), shortName);
    EXPECT_EQ(tipOf(modeLabel), longName);

    textField(*frame, 0, 0)->SetValue("0.5");
    pick(dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1)), 1);
    EXPECT_FALSE(labelIsBold(*frame, 0, 0));
    EXPECT_EQ(tipOf(stepLabel), "(none)");
    EXPECT_EQ(tipOf(modeLabel), longName);
}

TEST_F(EditsTest, TheFieldsMenuRevertsToTheSavedValue)
{
    wxTextCtrl *step = textField(*frame, 0, 0);
    const std::vector<std::string> untouched = entryMenu(step);
    ASSERT_FALSE(untouched.empty());
    EXPECT_EQ(untouched.back(), "Revert to Saved Value (off)");

    step->SetValue("0.7");
    EXPECT_EQ(entryMenu(step).back(), "Revert to Saved Value");
    entryMenu(step, "Revert to Saved Value");
    EXPECT_EQ(step->GetValue(), "0.5");
    EXPECT_FALSE(labelIsBold(*frame, 0, 0));
    EXPECT_EQ(tab(*frame, 0), "Engine");

    wxComboBox *mode = dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1));
    pick(mode, 0);
    entryMenu(mode, "Revert to Saved Value");
    EXPECT_EQ(mode->GetValue(), "fast");
    EXPECT_FALSE(FieldOf(mode)->IsEdited());
    EXPECT_FALSE(labelIsBold(*frame, 0, 1));
}

TEST_F(EditsTest, ASaveClearsTheMarksAndAFailedOneKeepsThem)
{
    textField(*frame, 0, 0)->SetValue("0.7");
    textField(*frame, 1, 0)->SetValue("results");
    EXPECT_EQ(tab(*frame, 1), "*Output");

    answerFileDialogs(*frame, wxString::FromUTF8(folder / "missing-folder/copy.xml"));
    sendMenuCommand(*frame, CMD_SAVE_AS);
    EXPECT_TRUE(statusText(*frame).StartsWith("ERROR: No XML file created!"));
    EXPECT_TRUE(labelIsBold(*frame, 0, 0));
    EXPECT_EQ(tab(*frame, 0), "*Engine");
    EXPECT_EQ(tab(*frame, 1), "*Output");

    sendMenuCommand(*frame, CMD_SAVE);
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(path) + " loaded.");
    EXPECT_FALSE(labelIsBold(*frame, 0, 0));
    EXPECT_FALSE(labelIsBold(*frame, 1, 0));
    EXPECT_EQ(tab(*frame, 0), "Engine");
    EXPECT_EQ(tab(*frame, 1), "Output");
    // What was saved is now what the field reverts to.
    textField(*frame, 0, 0)->SetValue("9");
    FieldOf(textField(*frame, 0, 0))->Revert();
    EXPECT_EQ(textField(*frame, 0, 0)->GetValue(), "0.7");
}

TEST_F(EditsTest, RevertAllEditsAsksWhenMoreThanOneFieldWouldGoBack)
{
    std::vector<QuestionRecord> asked;
    answerQuestions(*frame, {wxID_CANCEL, wxID_OK}, &asked);

    textField(*frame, 0, 0)->SetValue("0.7");
    sendMenuCommand(*frame, CMD_REVERT_ALL);
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(textField(*frame, 0, 0)->GetValue(), "0.5");

    textField(*frame, 0, 0)->SetValue("0.7");
    textField(*frame, 0, 2)->SetValue("42");
    textField(*frame, 1, 0)->SetValue("results");
    sendMenuCommand(*frame, CMD_REVERT_ALL); // Cancel
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (QuestionRecord{"QUORVEX Settings", "Revert 3 edited parameters to their saved values?",
                                        {"Revert", "Cancel"}}));
    EXPECT_EQ(textField(*frame, 0, 0)->GetValue(), "0.7");

    sendMenuCommand(*frame, CMD_REVERT_ALL); // Revert
    EXPECT_EQ(textField(*frame, 0, 0)->GetValue(), "0.5");
    EXPECT_EQ(textField(*frame, 0, 2)->GetValue(), "");
    EXPECT_EQ(textField(*frame, 0, 2)->GetBackgroundColour(), *wxRED);
    EXPECT_EQ(textField(*frame, 1, 0)->GetValue(), "out");
    EXPECT_EQ(tab(*frame, 0), "Engine");
    EXPECT_EQ(tab(*frame, 1), "Output");
}

TEST_F(EditsTest, TheUnsavedEditsQuestionListsWhatChanged)
{
    frame = frameWithDocument(folder, documentOf({{6}, {6}}));
    for (size_t p = 0; p < 2; ++p)
        for (int row = 0; row < 6; ++row)
            textField(*frame, p, row)->SetValue(wxString::Format("w%zu%d", p, row));
    wxString detail;
    frame->SetQuestionRunner(
        [&detail](wxMessageDialog &question)
        {
            detail = question.GetExtendedMessage();
            return int(wxID_CANCEL);
        });
    sendMenuCommand(*frame, wxID_EXIT);

    EXPECT_EQ(detail, wxString::FromUTF8("n: v → w00\nn: v → w01\nn: v → w02\nn: v → w03\nn: v → w04\n"
                                         "n: v → w05\nn: v → w10\nn: v → w11\nn: v → w12\nn: v → w13\n"
                                         "and 2 more"));
}

TEST_F(EditsTest, EditedOnlyListsEveryEditedParameterAndGoesThere)
{
    textField(*frame, 1, 0)->SetValue("results");
    textField(*frame, 0, 2)->SetValue("42");
    pick(dynamic_cast<wxComboBox *>(fieldOf(*frame, 0, 1)), 0);
    frame->CurrentBook()->SetSelection(0);

    sendMenuCommand(*frame, CMD_SHOW_EDITED);
    EXPECT_TRUE(frame->CurrentFindBar()->EditedOnly());
    EXPECT_EQ(findLines(*frame), (std::vector<std::string>{"Engine › Timing › Mode: fast → slow",
                                                           "Engine › Timing › Seed:  → 42",
                                                           "Output › Files › Folder: out → results"}));
    EXPECT_EQ(statusText(*frame), "3 edited parameters");

    frame->GoToLine(2);
    EXPECT_EQ(frame->CurrentBook()->GetSelection(), 1);
    EXPECT_EQ(wxWindow::FindFocus(), fieldOf(*frame, 1, 0));

    // Reverting one takes it off the list once the frame is idle.
    FieldOf(fieldOf(*frame, 0, 2))->Revert();
    wxYield();
    EXPECT_EQ(findLines(*frame), (std::vector<std::string>{"Engine › Timing › Mode: fast → slow",
                                                           "Output › Files › Folder: out → results"}));
}

} // namespace
