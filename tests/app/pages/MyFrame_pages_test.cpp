// Building the pages: what every page, box, label, field and units label
// shows and where, and the frame's size after each kind of load.
#include "accessibleObjects.h"
#include "findBar.h"
#include "guiTestSupport.h"
#include "layoutBoundary.h"

#include "parameterFields.h"
#include "toolkitWarnings.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/scrolwin.h>
#include <wx/tooltip.h>

#include <gtk/gtk.h>

#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

using namespace guitest;

namespace
{

// Three windows per row and one per group, at the layout's fixed columns.
Shown label(int rowTop, const char *text)
{
    return {"wxStaticText", {20, rowTop + 3}, {120, 20}, text};
}
Shown field(int rowTop, const char *value)
{
    return {"wxTextCtrl", {140, rowTop}, {130, 20}, value};
}
Shown choice(int rowTop, const char *value)
{
    return {"wxComboBox", {140, rowTop}, {130, 20}, value};
}
Shown units(int rowTop, const char *text)
{
    return {"wxStaticText", {280, rowTop + 3}, {80, 20}, text};
}
Shown box(int top, int rows, const char *name)
{
    return {"wxStaticBox", {10, top}, {350, 20 * rows + 30}, name};
}

// The height GTK wants for a label at its width: one line or more.
int preferredHeight(wxWindow *label)
{
    int minimum = 0, natural = 0;
    gtk_widget_get_preferred_height_for_width(label->GetHandle(), label->GetSize().x, &minimum, &natural);
    return natural;
}

std::vector<wxString> choicesOf(wxWindow *window)
{
    std::vector<wxString> choices;
    wxComboBox *combo = dynamic_cast<wxComboBox *>(window);
    for (unsigned i = 0; combo && i < combo->GetCount(); ++i)
        choices.push_back(combo->GetString(i));
    return choices;
}

TEST(PageBuilder, BuildsEveryWindowOfARealisticDocumentInPlace)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, REALISTIC);
    wxNotebook *book = frame->CurrentBook();

    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(folder / "parameters.xml") + " loaded.");
    ASSERT_EQ(book->GetPageCount(), 2u);
    EXPECT_EQ(book->GetChildren().GetCount(), 2u);
    EXPECT_EQ(book->GetPageText(0), "Engine");
    EXPECT_EQ(book->GetPageText(1), "OUTPUT");
    EXPECT_EQ(book->GetSelection(), 0);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(book->GetChildren()[i], book->GetPage(i));
        EXPECT_EQ(book->GetPageImage(i), -1);
        EXPECT_TRUE(book->GetPage(i)->IsKindOf(wxCLASSINFO(wxPanel)));
        EXPECT_EQ(book->GetPage(i)->GetName(), "panel");
    }

    const std::vector<Shown> engine = {
        label(30, "Step"),       field(30, "0.5"),   units(30, "ms"), //
        label(50, "Mode"),       choice(50, "fast"), units(50, ""),   //
        label(70, "Blank"),      field(70, ""),      units(70, "m"),  //
        box(10, 3, "Timing"),                                         //
        box(110, 0, "Reserved"),
    };
    EXPECT_EQ(describeChildren(page(*frame, 0)), engine);

    const std::vector<Shown> output = {
        label(30, "Folder"), field(30, "out"), units(30, ""),   //
        label(50, "Level"),  field(50, "7"),   units(50, "dB"), //
        label(70, "Format"), choice(70, ""),   units(70, ""),   //
        box(10, 3, "Files"),
    };
    EXPECT_EQ(describeChildren(page(*frame, 1)), output);

    // The tallest page ends at 150 (its empty group is 30 high).
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 200));
}

// After an open, the keys go to the first field of the shown page, also
// when a group without rows comes first.
TEST(PageBuilder, TheFirstFieldHasTheFocusAfterAnOpen)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, "<System><P><Empty/><G><param name='a' value='1'/>"
                                               "<param name='b' value='2'/></G></P></System>");
    EXPECT_TRUE(gtk_widget_is_focus(childAt(page(*frame, 0), 2)->GetHandle()));
}

TEST(PageBuilder, ChoiceFieldsListEveryOptionAndKeepTheirValue)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, REALISTIC);

    wxWindow *mode = childAt(page(*frame, 0), 4);
    EXPECT_EQ(choicesOf(mode), (std::vector<wxString>{"slow", "fast", "fast"}));
    EXPECT_EQ(dynamic_cast<wxComboBox *>(mode)->GetSelection(), 1);
    EXPECT_TRUE(mode->HasFlag(wxCB_READONLY));
    EXPECT_EQ(valueBytes(mode, DocumentEncoding::Utf8), "fast");

    // "xml" is none of the entries: nothing is selected, and the field's
    // value stays "xml" until the user picks an entry.
    auto *format = dynamic_cast<wxComboBox *>(childAt(page(*frame, 1), 7));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(choicesOf(format), (std::vector<wxString>{"csv", "bin"}));
    EXPECT_EQ(format->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(valueBytes(format, DocumentEncoding::Utf8), "xml");
    pick(format, 1);
    EXPECT_EQ(valueBytes(format, DocumentEncoding::Utf8), "bin");
    pick(format, 0);
    EXPECT_EQ(valueBytes(format, DocumentEncoding::Utf8), "csv");
}

TEST(PageBuilder, BlankFreeValuesGiveAnEmptyRedField)
{
    struct Case
    {
        const char *param;
        const char *shown;
        bool red;
    };
    const Case cases[] = {
        {"<param name='p' value=' '/>", "", true},
        {"<param name='p' value=''/>", "", true},
        {"<param name='p'/>", "", true},
        {"<param name='p' value/>", "", true},
        {"<param name='p' value='  '/>", "  ", false},
        {"<param name='p' value=' x'/>", " x", false},
        {"<param name='p' value='0'/>", "0", false},
        // A choice is red when its value is none of its entries, blank or not.
        {"<param name='p' value=' '><option value='a'/></param>", "", true},
        {"<param name='p' value=' '><option value=' '/></param>", " ", false},
    };
    scratch::Folder folder;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.param);
        FramePtr frame =
            frameWithDocument(folder, std::string("<System><P><G>") + c.param + "</G></P></System>");
        wxWindow *value = childAt(page(*frame, 0), 1);
        EXPECT_EQ(describe(value).content, c.shown);
        EXPECT_EQ(value->GetBackgroundColour() == *wxRED, c.red);
    }
}

TEST(PageBuilder, MissingAttributesAreEmptyTexts)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(
        folder, "<System><P><G><param value='1'><option/><option value='1'/></param></G></P></System>");
    const std::vector<Shown> expected = {label(30, ""), choice(30, "1"), units(30, ""), box(10, 1, "G")};
    EXPECT_EQ(describeChildren(page(*frame, 0)), expected);
    EXPECT_EQ(choicesOf(childAt(page(*frame, 0), 1)), (std::vector<wxString>{"", "1"}));
}

// The sizes worked out for the layout: the frame's client height is the
// tallest page's bottom plus 50, and never below 150.
struct SizeCase
{
    const char *what;
    std::vector<std::vector<int>> pages; // parameters per group, per page
    int bottom;                          // of the tallest page
};

TEST(PageBuilder, ClientHeightFollowsTheTallestPage)
{
    const SizeCase cases[] = {
        {"one group of three", {{3}}, 110},
        {"two groups of two", {{2, 2}}, 170},
        {"three groups of four", {{4, 4, 4}}, 370},
        {"the tallest page last", {{1}, {}, {4, 4, 4}}, 370},
        {"the tallest page first", {{4, 4, 4}, {1}}, 370},
        {"a group without parameters", {{0}}, 50},
        {"a page without groups", {{}}, 10},
        {"no pages", {}, 0},
    };
    scratch::Folder folder;
    for (const SizeCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePtr frame = frameWithDocument(folder, documentOf(c.pages));
        EXPECT_EQ(frame->CurrentBook()->GetPageCount(), c.pages.size());
        EXPECT_EQ(frame->GetClientSize(), wxSize(480, std::max(c.bottom, 100) + 50));
        EXPECT_TRUE(statusText(*frame).EndsWith(" loaded."));
        for (size_t p = 0; p < c.pages.size(); ++p)
        {
            size_t windows = 0;
            for (int params : c.pages[p])
                windows += 3 * params + 1;
            EXPECT_EQ(page(*frame, p)->GetChildren().GetCount(), windows);
        }
    }
}

TEST(PageBuilder, TwoGroupsOfTwoStackTheirBoxes)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{2, 2}}));
    const std::vector<Shown> expected = {
        label(30, "n"),      field(30, "v"),  units(30, "u"),  //
        label(50, "n"),      field(50, "v"),  units(50, "u"),  //
        box(10, 2, "Group"),                                   //
        label(110, "n"),     field(110, "v"), units(110, "u"), //
        label(130, "n"),     field(130, "v"), units(130, "u"), //
        box(90, 2, "Group"),
    };
    EXPECT_EQ(describeChildren(page(*frame, 0)), expected);
    EXPECT_EQ(page(*frame, 0)->GetVirtualSize().y, 170);
}

TEST(PageBuilder, TitlesLabelsAndValuesAreShownLiterally)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, "<System><Heat&Mass><Group&A><param name='Heat &amp; mass' "
                                               "value='&lt;auto&gt; &amp; 50%' units='&amp;'/></Group&A>"
                                               "</Heat&Mass></System>");
    EXPECT_EQ(frame->CurrentBook()->GetPageText(0), "Heat&Mass");
    const std::vector<Shown> expected = {label(30, "Heat & mass"), field(30, "<auto> & 50%"), units(30, "&"),
                                         box(10, 1, "Group&A")};
    EXPECT_EQ(describeChildren(page(*frame, 0)), expected);
}

TEST(PageBuilder, TheRootMatchesInAnyLetterCase)
{
    scratch::Folder folder;
    FramePtr frame =
        frameWithDocument(folder, "<SYSTEM><page><Group><param name='a' value='1'/></Group></page></SYSTEM>");
    ASSERT_EQ(frame->CurrentBook()->GetPageCount(), 1u);
    EXPECT_EQ(frame->CurrentBook()->GetPageText(0), "page");
}

struct EncodingCase
{
    const char *what;
    std::string bytes;
    const char *shownUtf8;
};

TEST(PageBuilder, ShowsUtf8AndLegacyBytesAsTheirCharacters)
{
    const EncodingCase cases[] = {
        {"UTF-8",
         "Gr\xC3\xB6\xC3\x9F"
         "e",
         "Größe"},
        {"Latin-1",
         "Gr\xF6\xDF"
         "e",
         "Größe"},
        {"UTF-8 micro sign", "\xC2\xB5s", "µs"},
        {"Latin-1 micro sign", "\xB5s", "µs"},
    };
    scratch::Folder folder;
    for (const EncodingCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        FramePtr frame = frameWithDocument(
            folder, "<System><P" + c.bytes + "><G" + c.bytes + "><param name='" + c.bytes + "' value='" +
                        c.bytes + "' units='" + c.bytes + "'><x/></param><param value='" + c.bytes +
                        "'><option value='" + c.bytes + "'/></param></G" + c.bytes + "></P" + c.bytes +
                        "></System>");
        ASSERT_EQ(frame->CurrentBook()->GetPageCount(), 1u);
        const wxString shown = wxString::FromUTF8(c.shownUtf8);
        EXPECT_EQ(frame->CurrentBook()->GetPageText(0), "P" + shown);
        wxWindow *panel = page(*frame, 0);
        EXPECT_EQ(describe(childAt(panel, 0)).content, shown);
        EXPECT_EQ(describe(childAt(panel, 1)).content, shown);
        EXPECT_EQ(describe(childAt(panel, 2)).content, shown);
        EXPECT_EQ(describe(childAt(panel, 4)).content, shown);
        EXPECT_EQ(choicesOf(childAt(panel, 4)), std::vector<wxString>{shown});
        EXPECT_EQ(describe(childAt(panel, 6)).content, "G" + shown);
        // Left alone, the fields give back the very bytes of the file.
        EXPECT_EQ(valueBytes(childAt(panel, 1), DocumentEncoding::Utf8), c.bytes);
        EXPECT_EQ(valueBytes(childAt(panel, 4), DocumentEncoding::Utf8), c.bytes);
    }
}

TEST(PageBuilder, AnEditedFieldGivesItsTextInTheDocumentsEncoding)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, "<System><P><G><param value='caf\xE9'/></G></P></System>");
    auto *value = dynamic_cast<wxTextCtrl *>(childAt(page(*frame, 0), 1));
    ASSERT_NE(value, nullptr);
    const DocumentEncoding cp1252 = DocumentEncoding::Windows1252;
    EXPECT_EQ(valueBytes(value, cp1252), "caf\xE9");
    value->SetValue(wxString::FromUTF8("café noir"));
    EXPECT_EQ(valueBytes(value, cp1252), "caf\xE9 noir");
    EXPECT_EQ(valueBytes(value, DocumentEncoding::Utf8), "caf\xC3\xA9 noir");
    value->SetValue(wxString::FromUTF8("café"));
    EXPECT_EQ(valueBytes(value, DocumentEncoding::Utf8), "caf\xE9");
    EXPECT_EQ(valueBytes(childAt(page(*frame, 0), 0), cp1252), "");
}

// A page taller than the screen scrolls, and the frame asks for no more
// height than the screen's work area offers.
TEST(PageBuilder, TallPagesScrollInsideTheScreen)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{2}, {60}}));
    auto *tall = dynamic_cast<wxScrolledWindow *>(page(*frame, 1));
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->GetVirtualSize().y, 1250);

    const wxRect workArea = wxDisplay(frame.get()).GetClientArea();
    ASSERT_LT(workArea.height, 1300) << "the screen must be lower than the page for this test";
    EXPECT_EQ(frame->GetClientSize().x, 480);
    EXPECT_TRUE(workArea.Contains(frame->GetRect())) << "frame " << frame->GetRect().height << " high";

    // Every window keeps the layout's place in the page's virtual area.
    const std::vector<Shown> shown = describeChildren(tall);
    ASSERT_EQ(shown.size(), 181u);
    EXPECT_EQ(shown[177], label(1210, "n"));
    EXPECT_EQ(shown[178], field(1210, "v"));
    EXPECT_EQ(shown[180], box(10, 60, "Group"));

    // Scrolled to the end, the last field lies inside the page's view.
    frame->CurrentBook()->SetSelection(1);
    ASSERT_TRUE(waitForPageLayout(*frame, tall));
    tall->Scroll(0, tall->GetVirtualSize().y);
    wxWindow *last = childAt(tall, 178);
    const wxRect view(wxPoint(0, 0), tall->GetClientSize());
    EXPECT_TRUE(view.Contains(wxRect(last->GetPosition(), last->GetSize())))
        << "field at " << last->GetPosition().y << ", view " << view.height << " high";
    EXPECT_EQ(tall->CalcUnscrolledPosition(last->GetPosition()), wxPoint(140, 1210));
}

TEST(PageBuilder, SmallPagesNeedNoScrolling)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{3}}));
    EXPECT_EQ(frame->GetClientSize(), wxSize(480, 160));
    auto *small = dynamic_cast<wxScrolledWindow *>(page(*frame, 0));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->GetVirtualSize().y, 110);
    ASSERT_TRUE(waitForPageLayout(*frame, small));
    const wxSize view = small->GetClientSize();
    EXPECT_GE(view.y, 110) << "the page's view is lower than its content";
    EXPECT_GE(view.x, 370) << "the page's view is narrower than its content";
    EXPECT_EQ(small->GetViewStart(), wxPoint(0, 0));
}

// ---------------------------------------------------------------- pages built when first shown

TEST(PageBuilder, OnlyTheShownPageHasWindowsUntilAnotherIsSelected)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{2}, {1, 1}, {3}}));
    wxNotebook *book = frame->CurrentBook();
    ASSERT_EQ(book->GetPageCount(), 3u);
    EXPECT_EQ(book->GetPageText(2), "Page2");
    EXPECT_EQ(book->GetSelection(), 0);
    EXPECT_NE(PageContent(book->GetPage(0)), nullptr);
    EXPECT_TRUE(book->GetPage(1)->GetChildren().empty());
    EXPECT_TRUE(book->GetPage(2)->GetChildren().empty());

    // Selecting a tab builds its page, as it would have been built at load.
    book->SetSelection(2);
    wxWindow *third = PageContent(book->GetPage(2));
    ASSERT_NE(third, nullptr);
    const std::vector<Shown> expected = {
        label(30, "n"), field(30, "v"), units(30, "u"), //
        label(50, "n"), field(50, "v"), units(50, "u"), //
        label(70, "n"), field(70, "v"), units(70, "u"), //
        box(10, 3, "Group"),
    };
    EXPECT_EQ(describeChildren(third), expected);
    EXPECT_TRUE(book->GetPage(1)->GetChildren().empty());

    // Coming back builds nothing twice.
    book->SetSelection(0);
    book->SetSelection(2);
    EXPECT_EQ(PageContent(book->GetPage(2)), third);
    EXPECT_EQ(third->GetChildren().size(), 10u);
}

// ---------------------------------------------------------------- texts cut off by the columns

struct CutCase
{
    const char *what;
    size_t window; // among the page's windows
    std::string wholeText;
    bool cut;
};

TEST(PageBuilder, TextsCutOffByTheirColumnShowWholeAsTooltip)
{
    const std::string longText = "a text much longer than any column of the page can show";
    const std::string longTitle = "Group_with_a_title_far_too_long_for_its_box_of_fixed_width";
    const std::string doc = "<System><P><" + longTitle + ">"                                            //
                            "<param name='" + longText + "' value='" + longText + "' units='" + longText + "'/>"
                            "<param name='Step' value='0.5' units='ms'/>"
                            "<param name='Mode' value='" + longText + "'><option value='x'/><option value='" +
                            longText + "'/></param>"
                            "</" + longTitle + "></P></System>";
    const CutCase cases[] = {
        {"long name", 0, longText, true},      {"long value", 1, longText, true},
        {"long units", 2, longText, true},     {"short name", 3, "Step", false},
        {"short value", 4, "0.5", false},      {"short units", 5, "ms", false},
        {"long choice", 7, longText, true},    {"long group title", 9, longTitle, true},
    };
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, doc);
    wxWindow *rows = page(*frame, 0);
    ASSERT_EQ(rows->GetChildren().size(), 10u);
    for (const CutCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        wxToolTip *tip = childAt(rows, c.window)->GetToolTip();
        if (c.cut)
        {
            ASSERT_NE(tip, nullptr);
            EXPECT_EQ(tip->GetTip(), c.wholeText);
        }
        else
            EXPECT_EQ(tip, nullptr);
    }

    // A value typed too long for its field shows whole too, and a short one
    // needs no tooltip.
    auto *step = dynamic_cast<wxTextCtrl *>(childAt(rows, 4));
    ASSERT_NE(step, nullptr);
    step->SetValue(longText + " typed");
    ASSERT_NE(step->GetToolTip(), nullptr);
    EXPECT_EQ(step->GetToolTip()->GetTip(), longText + " typed");
    step->SetValue("1");
    EXPECT_EQ(step->GetToolTip(), nullptr);

    // Names and units stay on one line, cut with an ellipsis: a second line
    // would be clipped by the row below.
    const int oneLine = preferredHeight(childAt(rows, 3));
    for (size_t window : {0, 2})
    {
        EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(childAt(rows, window)->GetHandle())), PANGO_ELLIPSIZE_END);
        EXPECT_EQ(preferredHeight(childAt(rows, window)), oneLine);
    }
}

// ---------------------------------------------------------------- columns that follow the window

// Handles events until the page's first field is `width` wide, for a few
// seconds at most: a page follows the window once the toolkit has laid it out.
bool waitForFieldWidth(wxWindow *content, int width)
{
    for (int round = 0; round < 300 && childAt(content, 1)->GetSize().x != width; ++round)
    {
        wxYield();
        wxMilliSleep(10);
    }
    return childAt(content, 1)->GetSize().x == width;
}

// A window wider than it was built gives the extra width to the value
// column, and the units column moves right with it; a page built later
// takes the width it finds. Narrower, the window keeps the built layout.
TEST(PageBuilder, TheValueColumnTakesTheWindowsExtraWidth)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{2}, {1}}));
    wxWindow *first = page(*frame, 0);
    const int height = frame->GetClientSize().y;

    frame->SetClientSize(680, height);
    ASSERT_TRUE(waitForFieldWidth(first, 330));
    const std::vector<Shown> wide = {
        {"wxStaticText", {20, 33}, {120, 20}, "n"}, {"wxTextCtrl", {140, 30}, {330, 20}, "v"},
        {"wxStaticText", {480, 33}, {80, 20}, "u"}, {"wxStaticText", {20, 53}, {120, 20}, "n"},
        {"wxTextCtrl", {140, 50}, {330, 20}, "v"},  {"wxStaticText", {480, 53}, {80, 20}, "u"},
        {"wxStaticBox", {10, 10}, {550, 70}, "Group"},
    };
    EXPECT_EQ(describeChildren(first), wide);

    wxWindow *second = showPage(*frame, 1);
    EXPECT_EQ(childAt(second, 1)->GetSize().x, 330);
    EXPECT_EQ(childAt(second, 2)->GetPosition().x, 480);

    frame->SetClientSize(420, height);
    ASSERT_TRUE(waitForFieldWidth(second, 130));
    EXPECT_EQ(childAt(second, 2)->GetPosition().x, 280);
    EXPECT_EQ(childAt(second, 3)->GetSize().x, 350);
}

// A window wider than it opened lets the label column grow to show the
// page's longest name whole, as long as it keeps to half the window; the
// value column takes the rest of the extra width.
TEST(PageBuilder, TheLabelColumnGrowsForTheLongestNameInAWiderWindow)
{
    const std::string longName = "\xD0\x9C\xD0\xB0\xD0\xBA\xD1\x81\xD0\xB8\xD0\xBC\xD0\xB0\xD0\xBB\xD1\x8C"
                                 "\xD0\xBD\xD0\xB0\xD1\x8F \xD1\x81\xD0\xBA\xD0\xBE\xD1\x80\xD0\xBE\xD1\x81"
                                 "\xD1\x82\xD1\x8C \xD1\x81\xD1\x83\xD1\x81\xD1\x82\xD0\xB0\xD0\xB2\xD0\xB0";
    const std::string endless(200, 'w');
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(
        folder, "<System><P><G><param name='Step' value='1' units='ms'/><param name='" + longName +
                    "' value='2' units='s'/></G></P><Q><G><param name='" + endless + "' value='3'/></G></Q></System>");
    wxWindow *rows = page(*frame, 0);
    wxWindow *nameLabel = childAt(rows, 3);
    int nameWidth = 0;
    nameLabel->GetTextExtent(wxString::FromUTF8(longName), &nameWidth, nullptr);
    ASSERT_GT(nameWidth, 120);
    ASSERT_NE(nameLabel->GetToolTip(), nullptr);

    const int height = frame->GetClientSize().y;
    frame->SetClientSize(1100, height);
    ASSERT_TRUE(waitForFieldWidth(rows, 130 + 620 - (nameWidth - 120)));
    for (size_t label : {0, 3})
    {
        EXPECT_EQ(childAt(rows, label)->GetSize().x, nameWidth);
        EXPECT_EQ(childAt(rows, label + 1)->GetPosition().x, 20 + nameWidth);
        EXPECT_EQ(childAt(rows, label + 2)->GetPosition().x, 280 + 620);
    }
    EXPECT_EQ(nameLabel->GetToolTip(), nullptr);

    // A name wider than half the window stays cut at half of it.
    wxWindow *other = showPage(*frame, 1);
    EXPECT_EQ(childAt(other, 0)->GetSize().x, 550);
    EXPECT_EQ(childAt(other, 1)->GetPosition().x, 20 + 550);
    EXPECT_NE(childAt(other, 0)->GetToolTip(), nullptr);

    // Back at the width it opened at, the page has its first layout again.
    frame->SetClientSize(480, height);
    ASSERT_TRUE(waitForFieldWidth(other, 130));
    EXPECT_EQ(describeChildren(other)[0], (Shown{"wxStaticText", {20, 33}, {120, 20}, endless}));
}

// ---------------------------------------------------------------- a layout that follows the font

// The screen's resolution for fonts scaled by `factor` while it lives, as
// large text in the desktop's settings sets it.
class LargerText
{
  public:
    explicit LargerText(double factor)
    {
        g_object_get(gtk_settings_get_default(), "gtk-xft-dpi", &m_dpi, nullptr);
        const int reference = m_dpi > 0 ? m_dpi : 96 * 1024;
        g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", static_cast<int>(reference * factor), nullptr);
    }
    ~LargerText() { g_object_set(gtk_settings_get_default(), "gtk-xft-dpi", m_dpi, nullptr); }

  private:
    int m_dpi = -1;
};

int lineHeightOf(wxWindow *window)
{
    int height = 0;
    window->GetTextExtent("Ag", nullptr, &height);
    return height;
}

// With large text every row, label and group title has the room its text
// needs: nothing overlaps and no text is clipped. The frame opens wider by
// as much.
TEST(PageBuilder, LargeTextGetsRoomInEveryRowAndTitle)
{
    scratch::Folder folder;
    LargerText large(1.5);
    FramePtr frame = frameWithDocument(folder, "<System><P><Fluid><param name='Density' value='998.2' units='kg/m3'/>"
                                               "<param name='Mode' value='a'><option value='a'/></param>"
                                               "<param name='Viscosity' value='0.001' units='Pa s'/></Fluid>"
                                               "<Walls><param name='Roughness' value='0' units='mm'/></Walls>"
                                               "</P></System>");
    wxWindow *rows = page(*frame, 0);
    const int line = lineHeightOf(childAt(rows, 0));
    ASSERT_GT(line, 20);
    EXPECT_GT(frame->GetClientSize().x, 480 * line / 17 - 1);

    int previousBottom = 0;
    for (size_t first : {0, 3, 6, 10})
    {
        const wxRect label(childAt(rows, first)->GetPosition(), childAt(rows, first)->GetSize());
        const wxRect value(childAt(rows, first + 1)->GetPosition(), childAt(rows, first + 1)->GetSize());
        SCOPED_TRACE(childAt(rows, first)->GetLabel().utf8_string());
        EXPECT_GE(label.height, preferredHeight(childAt(rows, first)));
        EXPECT_GE(value.height, line);
        // Neither the field nor the label's line reaches into the next row.
        EXPECT_GE(value.y, previousBottom);
        int nameWidth = 0;
        childAt(rows, first)->GetTextExtent(childAt(rows, first)->GetLabel(), &nameWidth, nullptr);
        EXPECT_GE(label.width, nameWidth);
        previousBottom = std::max(value.GetBottom(), label.y + line - 1) + 1;
    }
    // Each box's title sits above its first row.
    for (size_t box : {9, 13})
    {
        const wxWindow *title = childAt(rows, box);
        const size_t firstRow = box == 9 ? 1 : 11;
        EXPECT_GE(childAt(rows, firstRow)->GetPosition().y - title->GetPosition().y, line);
    }
}

// ---------------------------------------------------------------- a page that stays drawn

// Lets the toolkit lay out and draw what changed.
void drawPending(MyFrame &frame)
{
    frame.Refresh();
    for (int round = 0; round < 20; ++round)
    {
        wxYield();
        wxMilliSleep(5);
    }
}

// How many of the window's pixels on screen are dark, as text is on the
// light background of a page: what the user sees of it, read back from the
// X server.
int inkOf(wxWindow *window)
{
    const wxPoint at = window->GetScreenPosition();
    const wxSize size = window->GetSize();
    GdkPixbuf *pixels = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), at.x, at.y, size.x, size.y);
    if (!pixels)
        return 0;
    const int stride = gdk_pixbuf_get_rowstride(pixels);
    const int channels = gdk_pixbuf_get_n_channels(pixels);
    const guchar *data = gdk_pixbuf_get_pixels(pixels);
    int dark = 0;
    for (int y = 0; y < gdk_pixbuf_get_height(pixels); ++y)
        for (int x = 0; x < gdk_pixbuf_get_width(pixels); ++x)
        {
            const guchar *pixel = data + y * stride + x * channels;
            dark += pixel[0] + pixel[1] + pixel[2] < 300;
        }
    g_object_unref(pixels);
    return dark;
}

// The names and units of the rows wholly inside the page's visible area
// that show no text on screen.
std::vector<std::string> undrawnLabels(wxWindow *content)
{
    const wxRect visible(wxPoint(0, 0), content->GetClientSize());
    std::vector<std::string> undrawn;
    for (size_t i = 0; i + 1 < content->GetChildren().size(); i += 3)
        for (wxWindow *label : {childAt(content, i), childAt(content, i + 2)})
            if (visible.Contains(label->GetRect()) && inkOf(label) == 0)
                undrawn.push_back(label->GetLabel().utf8_string() + " at y=" +
                                  std::to_string(label->GetPosition().y));
    return undrawn;
}

// A page built by Open File over an open document, scrolled by the wheel or
// by the keys past its bottom, still shows its rows: its content was once
// resized while GTK laid the page out, and drew blank after any scroll.
TEST(PageBuilder, APageOpenedOverAnotherStaysDrawnWhenScrolled)
{
    const struct
    {
        const char *how;
        std::function<void(wxWindow *content)> scroll;
    } scrolls[] = {
        {"the wheel", [](wxWindow *content) { static_cast<wxScrolledWindow *>(content)->Scroll(0, 60); }},
        {"Tab past the bottom",
         [](wxWindow *content) { childAt(content, content->GetChildren().size() - 3)->SetFocus(); }},
    };
    for (const auto &scroll : scrolls)
    {
        SCOPED_TRACE(scroll.how);
        scratch::Folder folder;
        FramePtr frame = frameWithDocument(folder, documentOf({{2}, {1}}));
        drawPending(*frame);
        const std::string tall = writeDocument(folder, "tall.xml", documentOf({{300}}));
        answerFileDialogs(*frame, wxString::FromUTF8(tall));
        sendMenuCommand(*frame, CMD_OPEN_FILE);
        wxWindow *content = page(*frame, 0);
        ASSERT_TRUE(waitForPageLayout(*frame, content));
        drawPending(*frame);
        ASSERT_EQ(undrawnLabels(content), std::vector<std::string>{});

        scroll.scroll(content);
        drawPending(*frame);
        EXPECT_NE(static_cast<wxScrolledWindow *>(content)->GetViewStart().y, 0);
        EXPECT_EQ(undrawnLabels(content), std::vector<std::string>{});
    }
}

// Pages that fit the window but not the view left while the find bar is
// open, scrolled to their last rows, then the bar closed: each built page
// shows its first row again, instead of blank space below its last group
// and first rows that no scroll bar or wheel can reach.
TEST(PageBuilder, APageScrolledInASmallViewComesBackWhenTheViewGrows)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{12}, {12}}));
    std::vector<wxScrolledWindow *> pages;
    for (size_t index = 0; index < 2; ++index)
    {
        frame->CurrentBook()->SetSelection(index);
        pages.push_back(dynamic_cast<wxScrolledWindow *>(page(*frame, index)));
        ASSERT_NE(pages.back(), nullptr);
        ASSERT_TRUE(waitForPageLayout(*frame, pages.back()));
    }
    frame->CurrentBook()->SetSelection(0);
    sendMenuCommand(*frame, CMD_FIND);
    for (size_t index : {1, 0})
    {
        frame->CurrentBook()->SetSelection(index);
        drawPending(*frame);
        wxScrolledWindow *content = pages[index];
        content->Scroll(0, content->GetVirtualSize().y);
        ASSERT_GT(content->GetViewStart().y, 0) << "page " << index << " must scroll while the bar is open";
    }
    ASSERT_TRUE(frame->CurrentFindBar()->HandleKey(WXK_ESCAPE, false, frame->CurrentFindBar()->Entry()));
    drawPending(*frame);
    for (size_t index : {0, 1})
    {
        SCOPED_TRACE("page " + std::to_string(index));
        frame->CurrentBook()->SetSelection(index);
        drawPending(*frame);
        wxScrolledWindow *content = pages[index];
        ASSERT_GE(content->GetClientSize().y, content->GetVirtualSize().y) << "the page fits the full view";
        EXPECT_EQ(content->GetViewStart(), wxPoint(0, 0));
        EXPECT_EQ(childAt(content, 0)->GetPosition(), wxPoint(20, 33)) << "the first label, where it belongs";
    }
}

// ---------------------------------------------------------------- what assistive technologies see

TEST(PageBuilder, EachFieldIsNamedAfterItsParameterForScreenReaders)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, REALISTIC);
    const struct
    {
        size_t page, window;
        const char *name;
    } fields[] = {{0, 1, "Step"}, {0, 4, "Mode"}, {0, 7, "Blank"}, {1, 1, "Folder"}, {1, 4, "Level"}, {1, 7, "Format"}};
    for (const auto &f : fields)
    {
        SCOPED_TRACE(f.name);
        wxWindow *field = childAt(page(*frame, f.page), f.window);
        EXPECT_EQ(accessibleName(field->GetHandle()), f.name);
        // A combo box's entry takes the focus, so it carries the name too.
        if (GTK_IS_COMBO_BOX(field->GetHandle()))
        {
            EXPECT_EQ(accessibleName(gtk_bin_get_child(GTK_BIN(field->GetHandle()))), f.name);
        }
    }
}

TEST(PageBuilder, TheTabRowListsEveryPageInItsPopupMenu)
{
    scratch::Folder folder;
    std::string xml = "<System>";
    for (int p = 0; p < 40; ++p)
        xml += "<Page_" + std::to_string(p) + "/>";
    xml += "<Heat&Mass/></System>";
    FramePtr frame = frameWithDocument(folder, xml);
    wxNotebook *book = frame->CurrentBook();
    ASSERT_EQ(book->GetPageCount(), 41u);
    GtkNotebook *notebook = GTK_NOTEBOOK(book->GetHandle());
    gboolean popup = FALSE;
    g_object_get(notebook, "enable-popup", &popup, nullptr);
    EXPECT_TRUE(popup);
    for (size_t p = 0; p < book->GetPageCount(); ++p)
    {
        const char *label = gtk_notebook_get_menu_label_text(notebook, book->GetPage(p)->GetHandle());
        ASSERT_NE(label, nullptr) << "page " << p;
        EXPECT_EQ(wxString::FromUTF8(label), p < 40 ? wxString::Format("Page_%zu", p) : wxString("Heat&Mass"));
    }
}

// The tabs go into the book while it is off the screen (GTK restyles every
// tab on each one added to a book on screen). Opened over a document shown
// on screen, and reloaded with other pages, the book comes back with every
// tab titled, its tab row and list, the page it must show built and the
// keyboard in its first field.
TEST(PageBuilder, TabsAddedOverAShownDocumentAreAllThereTitledAndOnScreen)
{
    const auto pagesNamed = [](const std::string &prefix, int count)
    {
        std::string xml = "<System>";
        for (int p = 0; p < count; ++p)
            xml += "<" + prefix + std::to_string(p) +
                   "><Group><param name='n' value='v' units='u'/></Group></" + prefix + std::to_string(p) +
                   ">";
        return xml + "</System>";
    };
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, pagesNamed("Old", 3));
    drawPending(*frame);
    showPage(*frame, 2);
    drawPending(*frame);
    const struct
    {
        const char *how;
        const char *prefix;
        size_t selection;
        std::function<void()> change;
    } changes[] = {
        {"Open File", "Open", 0,
         [&]
         {
             answerFileDialogs(*frame,
                               wxString::FromUTF8(writeDocument(folder, "open.xml", pagesNamed("Open", 60))));
             sendMenuCommand(*frame, CMD_OPEN_FILE);
         }},
        {"a reload with other pages", "Again", 2,
         [&]
         {
             showPage(*frame, 2);
             drawPending(*frame);
             writeDocument(folder, "open.xml", pagesNamed("Again", 50));
             frame->ReloadDocument();
         }},
    };
    for (const auto &change : changes)
    {
        SCOPED_TRACE(change.how);
        change.change();
        drawPending(*frame);
        wxNotebook *book = frame->CurrentBook();
        GtkNotebook *notebook = GTK_NOTEBOOK(book->GetHandle());
        ASSERT_EQ(book->GetPageCount(), change.prefix == std::string("Open") ? 60u : 50u);
        for (size_t p = 0; p < book->GetPageCount(); ++p)
        {
            const wxString title = wxString::Format("%s%zu", change.prefix, p);
            EXPECT_EQ(book->GetPageText(p), title);
            GtkWidget *label = TabTitleLabel(book, p);
            ASSERT_NE(label, nullptr) << "page " << p;
            EXPECT_EQ(wxString::FromUTF8(gtk_label_get_text(GTK_LABEL(label))), title);
            const char *listed = gtk_notebook_get_menu_label_text(notebook, book->GetPage(p)->GetHandle());
            ASSERT_NE(listed, nullptr) << "page " << p;
            EXPECT_EQ(wxString::FromUTF8(listed), title);
            EXPECT_EQ(PageContent(book->GetPage(p)) != nullptr, p == change.selection) << "page " << p;
        }
        gboolean popup = FALSE;
        g_object_get(notebook, "enable-popup", &popup, nullptr);
        EXPECT_TRUE(popup);
        EXPECT_TRUE(gtk_notebook_get_show_tabs(notebook));
        EXPECT_TRUE(gtk_widget_get_mapped(book->GetHandle()));
        EXPECT_EQ(book->GetSelection(), static_cast<int>(change.selection));
        wxWindow *content = PageContent(book->GetPage(change.selection));
        ASSERT_NE(content, nullptr);
        EXPECT_TRUE(gtk_widget_get_mapped(content->GetHandle()));
        EXPECT_TRUE(gtk_widget_get_mapped(TabTitleLabel(book, change.selection)));
        EXPECT_EQ(undrawnLabels(content), std::vector<std::string>{});
        // The keyboard is in the shown page's first field after an open; a
        // reload leaves it where the user had it.
        if (change.selection == 0)
        {
            EXPECT_EQ(wxWindow::FindFocus(), childAt(content, 1));
        }
    }
}

// ---------------------------------------------------------------- a quiet toolkit

// ---------------------------------------------------------------- long titles

// The horizontal extent of the title on the tab of `page` within the book,
// {-1, -1} while the book hides the tab. Handles events until the tab is in
// view, for a second at most: the book lays its tabs out after a selection.
std::pair<int, int> titleExtent(wxNotebook *book, size_t page)
{
    GtkWidget *title = TabTitleLabel(book, page);
    std::pair<int, int> extent;
    for (int round = 0; round < 100; ++round)
    {
        wxYield();
        GtkAllocation bookArea, titleArea;
        gtk_widget_get_allocation(book->GetHandle(), &bookArea);
        gtk_widget_get_allocation(title, &titleArea);
        extent = {titleArea.x - bookArea.x, titleArea.x - bookArea.x + titleArea.width};
        if (!gtk_widget_get_child_visible(gtk_widget_get_parent(title)))
            extent = {-1, -1};
        else if (extent.first >= 0 && extent.second <= bookArea.width)
            break;
        wxMilliSleep(10);
    }
    return extent;
}

// A title wider than a tab may be is shortened in its middle on screen; the
// book, a screen reader, the tooltip and the list of pages keep it whole, and
// the selected tab stays in view beside it, also once the long page holds an
// edit and its tab keeps room for the mark.
TEST(PageBuilder, ALongTabTitleIsShortenedInItsMiddleAndTheSelectedTabStaysInView)
{
    const std::string longTitle =
        "Thermal_and_mechanical_coupling_parameters_of_the_second_stage_heat_exchanger_assembly";
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(
        folder, "<System><Engine><G><param name='a' value='1'/></G></Engine><" + longTitle +
                    "><G><param name='b' value='2'/></G></" + longTitle + "><Checks/></System>");
    wxNotebook *book = frame->CurrentBook();
    ASSERT_EQ(book->GetPageCount(), 3u);
    wxTextCtrl *field = dynamic_cast<wxTextCtrl *>(childAt(showPage(*frame, 1), 1));
    ASSERT_NE(field, nullptr);
    field->SetValue("3");
    ASSERT_EQ(book->GetPageText(1), "*" + longTitle);

    showPage(*frame, 2);
    const std::pair<int, int> checks = titleExtent(book, 2);
    EXPECT_GE(checks.first, 0);
    EXPECT_LE(checks.second, book->GetSize().x);
    GtkWidget *checksTitle = TabTitleLabel(book, 2);
    int checksWidth = 0;
    gtk_widget_get_preferred_width(checksTitle, nullptr, &checksWidth);
    EXPECT_GE(checks.second - checks.first, checksWidth) << "\"Checks\" shows whole";
    EXPECT_EQ(takenText(gtk_widget_get_tooltip_text(checksTitle)), "")
        << "a title shown whole needs no tooltip";

    GtkWidget *longLabel = TabTitleLabel(book, 1);
    EXPECT_EQ(gtk_label_get_ellipsize(GTK_LABEL(longLabel)), PANGO_ELLIPSIZE_MIDDLE);
    EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(GTK_LABEL(longLabel))));
    EXPECT_EQ(takenText(gtk_widget_get_tooltip_text(longLabel)), longTitle);
    AtkObject *tab = atk_object_ref_accessible_child(accessibleOf(book), 1);
    EXPECT_EQ(textOf(atk_object_get_name(tab)), "*" + longTitle);
    g_object_unref(tab);
    EXPECT_EQ(textOf(gtk_notebook_get_menu_label_text(GTK_NOTEBOOK(book->GetHandle()),
                                                      book->GetPage(1)->GetHandle())),
              longTitle);

    // Selected itself, the long tab is in view too.
    showPage(*frame, 1);
    const std::pair<int, int> shortened = titleExtent(book, 1);
    EXPECT_GE(shortened.first, 0);
    EXPECT_LE(shortened.second, book->GetSize().x);
}

// A group title too long for its box keeps its start; the rest shows as the
// box's tooltip.
TEST(PageBuilder, ALongGroupTitleKeepsItsStart)
{
    const std::string longTitle = "Group_with_a_title_far_too_long_for_its_box_of_fixed_width_at_any_font";
    scratch::Folder folder;
    FramePtr frame =
        frameWithDocument(folder, "<System><P><" + longTitle + "><param name='a' value='1'/></" + longTitle +
                                      "><Short><param name='b' value='2'/></Short></P></System>");
    wxWindow *rows = page(*frame, 0);
    ASSERT_TRUE(waitForPageLayout(*frame, rows));
    for (size_t box : {3, 7})
    {
        GtkWidget *title = gtk_frame_get_label_widget(GTK_FRAME(childAt(rows, box)->GetHandle()));
        ASSERT_TRUE(GTK_IS_LABEL(title));
        GtkAllocation area;
        gtk_widget_get_allocation(title, &area);
        int textX = 0;
        gtk_label_get_layout_offsets(GTK_LABEL(title), &textX, nullptr);
        PangoRectangle ink, logical;
        pango_layout_get_pixel_extents(gtk_label_get_layout(GTK_LABEL(title)), &ink, &logical);
        EXPECT_GE(textX + logical.x, area.x) << "box " << box << ": the title's start is in view";
        EXPECT_LE(textX + logical.x + logical.width, area.x + area.width) << "box " << box;
    }
    EXPECT_TRUE(pango_layout_is_ellipsized(gtk_label_get_layout(
        GTK_LABEL(gtk_frame_get_label_widget(GTK_FRAME(childAt(rows, 3)->GetHandle()))))));
}

// ---------------------------------------------------------------- a quiet toolkit

// Does what an accessibility bridge does when the tabs change: asks each tab
// for its state.
void followTabsLikeAScreenReader(wxNotebook *book)
{
    AtkObject *tabs = gtk_widget_get_accessible(book->GetHandle());
    for (gint i = 0; i < atk_object_get_n_accessible_children(tabs); ++i)
    {
        AtkObject *tab = atk_object_ref_accessible_child(tabs, i);
        g_signal_connect(tab, "state-change",
                         G_CALLBACK(+[](AtkObject *changed, gchar *, gboolean, gpointer)
                                    { g_object_unref(atk_object_ref_state_set(changed)); }),
                         nullptr);
        g_object_unref(tab);
    }
}

TEST(PageBuilder, RebuildingPagesLogsNoToolkitWarnings)
{
    scratch::Folder folder;
    const std::string first = writeDocument(folder, "parameters.xml", documentOf({{3}, {1, 2}, {60}, {0}}));
    const std::string other = writeDocument(folder, "other.xml", documentOf({{2}, {}, {4, 1}}));
    // Not even the warnings that other tests may raise.
    toolkitWarnings::Capture warnings;
    FramePtr frame = newFrame();
    drawPending(*frame);

    frame->LoadFromPath(wxString::FromUTF8(first));
    drawPending(*frame);
    for (size_t p = 0; p < 4; ++p)
    {
        showPage(*frame, p);
        drawPending(*frame);
    }
    showPage(*frame, 1);
    sendMenuCommand(*frame, CMD_SAVE); // the same pages again
    drawPending(*frame);
    followTabsLikeAScreenReader(frame->CurrentBook());
    answerFileDialogs(*frame, wxString::FromUTF8(other));
    sendMenuCommand(*frame, CMD_OPEN_FILE); // other pages
    drawPending(*frame);
    showPage(*frame, 2);
    sendMenuCommand(*frame, CMD_SAVE);
    drawPending(*frame);
    frame->SetClientSize(200, 60); // smaller than any page
    drawPending(*frame);

    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(other) + " loaded.");
    EXPECT_EQ(warnings.messages, std::vector<std::string>{});
}

} // namespace
