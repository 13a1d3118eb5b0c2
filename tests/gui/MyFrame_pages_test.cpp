// Building the pages: what every page, box, label, field and units label
// shows and where, and the frame's size after each kind of load.
#include "guiTestSupport.h"

#include "parameterFields.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/filefn.h>
#include <wx/scrolwin.h>

#include <unistd.h>

using namespace guitest;

namespace
{

// Three windows per row and one per group, at the layout's fixed columns.
Shown label(int rowTop, const char *text)
{
    // The values are class, position, size and content. Texts sit 3 pixels below the row's top and
    // fields right at it: for row 30 the label is at y 33 and the field at y 30.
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
    // The first row lies 20 below the box's top and each row takes 20. A box at 10 with three rows
    // has them at 30, 50 and 70, is 90 high and ends at 100; the next box starts 10 further down,
    // at 110.
    return {"wxStaticBox", {10, top}, {350, 20 * rows + 30}, name};
}

std::vector<wxString> choicesOf(wxWindow *window)
{
    std::vector<wxString> choices;
    // The cast gives null for any other window, and the loop tests it first, so such a window
    // yields an empty list rather than a crash.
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

    // Children are listed in the order of creation: label, field and units row by row, then the
    // group's box after its rows. In a page's first group, row r therefore has its field at index
    // 3r + 1, which is how the tests below pick 1, 4 and 7. An empty units text still gets its
    // window, so the indices hold.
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

TEST(PageBuilder, ChoiceFieldsListEveryOptionAndKeepTheirValue)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, REALISTIC);

    wxWindow *mode = childAt(page(*frame, 0), 4);
    // The option that appears twice is listed twice, so entry numbers match the document's
    // options.
    EXPECT_EQ(choicesOf(mode), (std::vector<wxString>{"slow", "fast", "fast"}));
    // Of the two entries reading "fast", 1 and 2, the first is selected.
    EXPECT_EQ(dynamic_cast<wxComboBox *>(mode)->GetSelection(), 1);
    EXPECT_TRUE(mode->HasFlag(wxCB_READONLY));
    EXPECT_EQ(FieldValueBytes(mode, DocumentEncoding::Utf8), "fast");

    // "xml" is none of the entries: nothing is selected, and the field's
    // value stays "xml" until the user picks an entry.
    auto *format = dynamic_cast<wxComboBox *>(childAt(page(*frame, 1), 7));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(choicesOf(format), (std::vector<wxString>{"csv", "bin"}));
    EXPECT_EQ(format->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(FieldValueBytes(format, DocumentEncoding::Utf8), "xml");
    // A pick ends the hold of the unlisted "xml", and the second pick replaces the first in turn.
    pick(format, 1);
    EXPECT_EQ(FieldValueBytes(format, DocumentEncoding::Utf8), "bin");
    pick(format, 0);
    EXPECT_EQ(FieldValueBytes(format, DocumentEncoding::Utf8), "csv");
}

TEST(PageBuilder, BlankFreeValuesGiveAnEmptyRedField)
{
    struct Case
    {
        const char *param;
        const char *shown;
        bool red;
    };
    // Exactly one space counts as blank, the same as an empty or absent value. Two spaces do not,
    // and " x" keeps its leading space, so values are not trimmed on the way to the field.
    const Case cases[] = {
        {"<param name='p' value=' '/>", "", true},
        {"<param name='p' value=''/>", "", true},
        {"<param name='p'/>", "", true},
        {"<param name='p' value/>", "", true},
        {"<param name='p' value='  '/>", "  ", false},
        {"<param name='p' value=' x'/>", " x", false},
        {"<param name='p' value='0'/>", "0", false},
        // The blank test is for free parameters only.
        {"<param name='p' value=' '><option value='a'/></param>", "", false},
    };
    scratch::Folder folder;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.param);
        FramePtr frame =
            frameWithDocument(folder, std::string("<System><P><G>") + c.param + "</G></P></System>");
        wxWindow *value = childAt(page(*frame, 0), 1);
        EXPECT_EQ(describe(value).content, c.shown);
        // Compares two truths, so the test also fails when a field that should stay plain turns
        // red.
        EXPECT_EQ(value->GetBackgroundColour() == *wxRED, c.red);
    }
}

TEST(PageBuilder, MissingAttributesAreEmptyTexts)
{
    scratch::Folder folder;
    // The parameter has neither name nor units, and its first option has no value. Each still gets
    // its window or entry with an empty text, and the second option matches the value 1, so the
    // choice shows it.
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
    // One inner list per page with one number per group: {{2, 2}} is a single page with two
    // groups, {{}} a page without groups, and {} no page at all.
    std::vector<std::vector<int>> pages; // parameters per group, per page
    // A page starts at 10 and each group adds 20 per parameter plus 40, which is its box and the
    // gap below. Three groups of four give 10 + 3 * 120 = 370; a page without groups stays at 10.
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
        // The floor of 100 is applied before the 50 are added: bottoms of 0, 10 and 50 all give
        // 150, while 110 gives 160.
        EXPECT_EQ(frame->GetClientSize(), wxSize(480, std::max(c.bottom, 100) + 50));
        EXPECT_TRUE(statusText(*frame).EndsWith(" loaded."));
        for (size_t p = 0; p < c.pages.size(); ++p)
        {
            size_t windows = 0;
            // Three windows per parameter and one box per group, so {4, 4, 4} makes 39.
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
    // The first box is 70 high and ends at 80, so the second starts at 90 and its rows at 110. It
    // ends at 160, and the 10 below it make the virtual height of 170.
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
    // The tag names carry a bare &, which strict XML does not allow, and the attributes carry
    // entities. Tag names must come out as written and attribute values decoded.
    FramePtr frame = frameWithDocument(folder, "<System><Heat&Mass><Group&A><param name='Heat &amp; mass' "
                                               "value='&lt;auto&gt; &amp; 50%' units='&amp;'/></Group&A>"
                                               "</Heat&Mass></System>");
    EXPECT_EQ(frame->CurrentBook()->GetPageText(0), "Heat&Mass");
    // In wxWidgets labels a single & normally marks the shortcut letter and is not drawn, so texts
    // from the document need care to keep theirs.
    const std::vector<Shown> expected = {label(30, "Heat & mass"), field(30, "<auto> & 50%"), units(30, "&"),
                                         box(10, 1, "Group&A")};
    EXPECT_EQ(describeChildren(page(*frame, 0)), expected);
}

TEST(PageBuilder, TheRootMatchesInAnyLetterCase)
{
    scratch::Folder folder;
    // Just the root is in capitals; the page's title keeps the small letters of its tag.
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
    // The literals are split before the "e" because a hex escape takes in every hex digit that
    // follows: \x9Fe would be read as one number too large for a char.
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
        // The same bytes go into tag names, name, value, units and an option, so each route to the
        // screen is tried. The first parameter takes children 0 to 2, the second 3 to 5 and the
        // box is 6; 3 and 5 are empty, as the second parameter has no name or units.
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
        EXPECT_EQ(FieldValueBytes(childAt(panel, 1), DocumentEncoding::Utf8), c.bytes);
        EXPECT_EQ(FieldValueBytes(childAt(panel, 4), DocumentEncoding::Utf8), c.bytes);
    }
}

TEST(PageBuilder, AnEditedFieldGivesItsTextInTheDocumentsEncoding)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, "<System><P><G><param value='caf\xE9'/></G></P></System>");
    auto *value = dynamic_cast<wxTextCtrl *>(childAt(page(*frame, 0), 1));
    ASSERT_NE(value, nullptr);
    const DocumentEncoding cp1252 = DocumentEncoding::Windows1252;
    EXPECT_EQ(FieldValueBytes(value, cp1252), "caf\xE9");
    value->SetValue(wxString::FromUTF8("café noir"));
    // Once the text differs from the loaded one, the whole value is encoded anew: é becomes E9 in
    // Windows-1252 and C3 A9 in UTF-8.
    EXPECT_EQ(FieldValueBytes(value, cp1252), "caf\xE9 noir");
    EXPECT_EQ(FieldValueBytes(value, DocumentEncoding::Utf8), "caf\xC3\xA9 noir");
    value->SetValue(wxString::FromUTF8("café"));
    // Back at the loaded text, the field returns the file's own byte E9 although UTF-8 is asked
    // for. What counts is whether the text equals the loaded one, not whether it was ever edited.
    EXPECT_EQ(FieldValueBytes(value, DocumentEncoding::Utf8), "caf\xE9");
    // Child 0 is the label; a window that is no field gives an empty value.
    EXPECT_EQ(FieldValueBytes(childAt(page(*frame, 0), 0), cp1252), "");
}

// Deliberate change: a page taller than the screen scrolls, and the frame
// asks for no more height than the screen's work area offers.
TEST(PageBuilder, TallPagesScrollInsideTheScreen)
{
    scratch::Folder folder;
    FramePtr frame = frameWithDocument(folder, documentOf({{2}, {60}}));
    auto *tall = dynamic_cast<wxScrolledWindow *>(page(*frame, 1));
    ASSERT_NE(tall, nullptr);
    // 10 + 60 * 20 + 40 = 1250, so without the limit the client area would be 1300 high.
    EXPECT_EQ(tall->GetVirtualSize().y, 1250);

    const wxRect workArea = wxDisplay(frame.get()).GetClientArea();
    // On a screen with 1300 or more to offer, the frame would fit unshortened and the checks below
    // would prove nothing.
    ASSERT_LT(workArea.height, 1300) << "the screen must be lower than the page for this test";
    EXPECT_EQ(frame->GetClientSize().x, 480);
    EXPECT_TRUE(workArea.Contains(frame->GetRect())) << "frame " << frame->GetRect().height << " high";

    // Every window keeps the layout's place in the page's virtual area.
    const std::vector<Shown> shown = describeChildren(tall);
    // 60 rows of three windows and one box. The last row starts at 30 + 59 * 20 = 1210 and has the
    // children 177 to 179; the box is 180.
    ASSERT_EQ(shown.size(), 181u);
    EXPECT_EQ(shown[177], label(1210, "n"));
    EXPECT_EQ(shown[178], field(1210, "v"));
    EXPECT_EQ(shown[180], box(10, 60, "Group"));

    // Scrolled to the end, the last field lies inside the page's view.
    frame->CurrentBook()->SetSelection(1);
    // A load shows the first page, so this one is brought forward and its layout awaited before
    // its client size is used as the view.
    ASSERT_TRUE(waitForPageLayout(*frame, tall));
    // Scroll() counts in scroll units, not pixels, so the pixel height lies far past the end and
    // is cut back to the last position.
    tall->Scroll(0, tall->GetVirtualSize().y);
    wxWindow *last = childAt(tall, 178);
    const wxRect view(wxPoint(0, 0), tall->GetClientSize());
    EXPECT_TRUE(view.Contains(wxRect(last->GetPosition(), last->GetSize())))
        << "field at " << last->GetPosition().y << ", view " << view.height << " high";
    // GetPosition() is relative to the scrolled view; adding the scroll offset back must give the
    // layout's own place.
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
    // The view's size is measured only after the layout has run, as for the tall page.
    ASSERT_TRUE(waitForPageLayout(*frame, small));
    const wxSize view = small->GetClientSize();
    EXPECT_GE(view.y, 110) << "the page's view is lower than its content";
    // The box ends at 10 + 350 = 360, and 10 more are left free beside it.
    EXPECT_GE(view.x, 370) << "the page's view is narrower than its content";
    EXPECT_EQ(small->GetViewStart(), wxPoint(0, 0));
}

} // namespace
