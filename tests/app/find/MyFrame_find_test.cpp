// Finding a parameter with the find bar: what matches and in which order,
// the list's lines, and going to a line's field on any page.
#include "findTestSupport.h"
#include "frameLayout.h"

#include <gtest/gtest.h>

#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <functional>
#include <string>
#include <vector>

using namespace guitest;

namespace
{

// Three pages of one group each, so a field is named by page and row counted from 0: "Step" is (1,
// 2) and "Timestep" is (2, 1). Tests below write these numbers out, so moving or adding a param
// shifts them. The names put "step" first, last and inside, to tell the ranks apart, and Seed's
// value is a single blank.
const char *const DOCUMENT = R"(<System>
	<Engine>
		<Timing>
			<param name="Time step" value="0.5" units="ms"/>
			<param name="Step count" value="100"/>
			<param name="Mode" value="fast"><option value="slow"/><option value="fast"/></param>
		</Timing>
	</Engine>
	<Output>
		<Files>
			<param name="ÜBER Folder" value="out"/>
			<param name="Time limit" value="60" units="s"/>
			<param name="Step" value="7"/>
		</Files>
	</Output>
	<Physics>
		<Gravity>
			<param name="Acceleration" value="9.81" units="m/s²"/>
			<param name="Timestep" value="0.01" units="s"/>
			<param name="Seed" value=" "/>
		</Gravity>
	</Physics>
</System>
)";

class FindTest : public ::testing::Test
{
  protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and makes gtest skip the test's body, which would
        // otherwise use a null frame.
        ASSERT_TRUE(folder.ok());
        frame = frameWithDocument(folder, DOCUMENT);
    }

    void openFind() { sendMenuCommand(*frame, CMD_FIND); }

    // Asked of the current frame at each call, since several tests replace `frame` and a kept
    // pointer would then belong to a deleted one.
    wxWindow *entry() { return frame->CurrentFindBar()->Entry(); }

    int selectedPage() { return frame->CurrentBook()->GetSelection(); }

    // Declared before `frame`, so it is destroyed after it: the folder outlives the frame that
    // loaded a document from it.
    scratch::Folder folder;
    FramePtr frame;
};

// `lines` is the whole expected list in order, so a surplus line or a wrong rank fails the row
// too.
struct QueryCase
{
    const char *name;
    const char *query;
    std::vector<std::string> lines;
};

// For "step", the exact name Step comes first although its page is second, then Step count, which
// starts with the word; Time step and Timestep follow in document order. A query of blanks or
// nothing lists no line rather than the whole document. Seed's line ends after "= ": its blank
// value adds nothing to it.
const QueryCase QUERIES[] = {
    {"an exact name, then names that start with it, then other names",
     "step",
     {"Output › Files › Step = 7", "Engine › Timing › Step count = 100", "Engine › Timing › Time step = 0.5 ms",
      "Physics › Gravity › Timestep = 0.01 s"}},
    {"words in any order, one of them in the units", "ms time", {"Engine › Timing › Time step = 0.5 ms"}},
    {"any letter case", "TIME STEP", {"Engine › Timing › Time step = 0.5 ms", "Physics › Gravity › Timestep = 0.01 s"}},
    {"letters beyond ASCII", "über", {"Output › Files › ÜBER Folder = out"}},
    {"units beyond ASCII", "S²", {"Physics › Gravity › Acceleration = 9.81 m/s²"}},
    {"a page's name and a value", "engine fast", {"Engine › Timing › Mode = fast"}},
    {"a group's name", "gravity seed", {"Physics › Gravity › Seed = "}},
    {"no match", "pressure", {}},
    {"blanks alone", "   ", {}},
    {"nothing", "", {}},
};

TEST_F(FindTest, FindsEveryWordInAnyOrderAndCaseBestNamesFirst)
{
    openFind();
    ASSERT_TRUE(frame->CurrentFindBar()->IsShown());
    // The rows share one frame and one open bar, so they also check that a new query replaces the
    // lines of the one before.
    for (const QueryCase &row : QUERIES)
    {
        SCOPED_TRACE(row.name);
        typeQuery(*frame, row.query);
        EXPECT_EQ(findLines(*frame), row.lines);
    }
    // The search read the tree: pages never shown are still not built.
    EXPECT_EQ(PageContent(frame->CurrentBook()->GetPage(1)), nullptr);
    // PageContent is null until a page has been built. page() and fieldOf() would build the page
    // on being asked, so they cannot be used for this check.
    EXPECT_EQ(PageContent(frame->CurrentBook()->GetPage(2)), nullptr);
}

TEST_F(FindTest, HighlightsTheWordsFoundAndSaysHowManyInTheStatusLine)
{
    openFind();
    typeQuery(*frame, "über folder");
    ASSERT_EQ(findMarkup(*frame).size(), 1u);
    // Each word gets its own pair of tags, and the letters keep the document's case, not the
    // query's.
    EXPECT_EQ(findMarkup(*frame)[0], "Output › Files › <b>ÜBER</b> <b>Folder</b> = out");
    EXPECT_EQ(statusText(*frame), "1 parameter matches");

    // The query holds a character that is special in markup; it has to count as plain text, which
    // no parameter here contains.
    typeQuery(*frame, "a<b");
    EXPECT_EQ(statusText(*frame), "No parameter matches");
}

TEST_F(FindTest, FindsTheValueTypedButNotSaved)
{
    // Page 1 was not shown yet, so fieldOf() selects it and thereby builds it; the field must
    // exist before it can be edited.
    wxTextCtrl *step = dynamic_cast<wxTextCtrl *>(fieldOf(*frame, 1, 2));
    ASSERT_NE(step, nullptr);
    step->SetValue("42");
    openFind();

    typeQuery(*frame, "42");
    EXPECT_EQ(findLines(*frame), std::vector<std::string>{"Output › Files › Step = 42"});
    // 7 is Step's value in the file, and no other line of the document contains that digit. A hit
    // would mean that the search still reads the loaded value.
    typeQuery(*frame, "7");
    EXPECT_EQ(findLines(*frame), std::vector<std::string>{});
}

// A parameter whose field was edited keeps its place among the matches: its
// exact name still comes first.
TEST_F(FindTest, AnEditedParameterKeepsItsRankAmongTheMatches)
{
    wxTextCtrl *step = dynamic_cast<wxTextCtrl *>(fieldOf(*frame, 1, 2));
    ASSERT_NE(step, nullptr);
    step->SetValue("42");
    openFind();

    typeQuery(*frame, "step");
    EXPECT_EQ(findLines(*frame),
              (std::vector<std::string>{"Output › Files › Step = 42", "Engine › Timing › Step count = 100",
                                        "Engine › Timing › Time step = 0.5 ms",
                                        "Physics › Gravity › Timestep = 0.01 s"}));
}

TEST_F(FindTest, ShowsTwoHundredLinesAndCountsTheRest)
{
    // One page with two groups of 120 and 130 parameters, 250 in all, each named "n". The list
    // shows 200 of them and one closing line for the other 50, which makes 201 entries, while the
    // status line counts all 250.
    frame = frameWithDocument(folder, documentOf({{120, 130}}));
    openFind();
    typeQuery(*frame, "N");
    const std::vector<std::string> lines = findLines(*frame);
    ASSERT_EQ(lines.size(), 201u);
    EXPECT_EQ(lines[0], "Page0 › Group › n = v u");
    EXPECT_EQ(lines[200], "and 50 more");
    EXPECT_EQ(statusText(*frame), "250 parameters match");
}

TEST_F(FindTest, FindsLettersOfAWindows1252Document)
{
    // \xDC and \xE9 are Ü and é as single bytes, which is not valid UTF-8. The literal is split
    // after \xDC because a hex escape takes as many hex digits as follow, and B and E are such
    // digits.
    frame = frameWithDocument(folder, "<System><Seite><Gruppe><param name=\"\xDC" "BER\" value=\"\xE9t\xE9\"/>"
                                      "</Gruppe></Seite></System>");
    openFind();
    typeQuery(*frame, "über ÉTÉ");
    EXPECT_EQ(findLines(*frame), std::vector<std::string>{"Seite › Gruppe › ÜBER = été"});
}

struct GoToCase
{
    const char *name;
    std::vector<size_t> shownBefore; // pages shown, in this order, before the go-to
    const char *query;
    int page, row;
};

// In the second row, page 1 is shown and then page 0, so the page looked for is built but is not
// the selected one when Enter is pressed.
const GoToCase GO_TOS[] = {
    {"a page never shown", {}, "acceleration", 2, 0},
    {"a page built before", {1, 0}, "über", 1, 0},
    {"the page shown", {0}, "mode", 0, 2},
};

TEST_F(FindTest, EnterGoesToTheFieldOnItsPageBuildingItIfNeeded)
{
    for (const GoToCase &row : GO_TOS)
    {
        SCOPED_TRACE(row.name);
        // A new frame for each row, because a page once built stays built and would spoil the case
        // of a page never shown.
        frame = frameWithDocument(folder, DOCUMENT);
        for (size_t shown : row.shownBefore)
            showPage(*frame, shown);
        openFind();
        typeQuery(*frame, row.query);
        ASSERT_TRUE(pressInBar(*frame, WXK_RETURN, false, entry()));

        // Checked before fieldOf() is called: for a page not yet built, that call selects the page
        // itself and would hide an Enter that went nowhere.
        EXPECT_EQ(selectedPage(), row.page);
        wxWindow *field = fieldOf(*frame, row.page, row.row);
        EXPECT_EQ(wxWindow::FindFocus(), field);
        EXPECT_NE(field->GetBackgroundColour(), frame->GetBackgroundColour());
        EXPECT_EQ(frame->CurrentFindBar()->Query(), wxString::FromUTF8(row.query));
    }
}

TEST_F(FindTest, EnterAgainAndF3GoOnShiftGoesBack)
{
    openFind();
    typeQuery(*frame, "step");
    // Step (Output), Step count (Engine), Time step (Engine), Timestep (Physics)
    struct Step
    {
        const char *name;
        std::function<void()> press;
        int page, row;
    };
    // Each step starts from the line the one before it reached, so their order matters. With the
    // four lines numbered from 0, they go to 0, 1, 2, 3, round to 0, back round to 3, then 2 and
    // 1.
    const Step steps[] = {
        {"Enter in the entry", [&] { pressInBar(*frame, WXK_RETURN, false, entry()); }, 1, 2},
        {"Enter in the field reached", [&] { pressInFrame(*frame, WXK_RETURN); }, 0, 1},
        {"F3", [&] { sendMenuCommand(*frame, CMD_FIND_NEXT); }, 0, 0},
        {"F3 again", [&] { sendMenuCommand(*frame, CMD_FIND_NEXT); }, 2, 1},
        {"F3 past the last line", [&] { sendMenuCommand(*frame, CMD_FIND_NEXT); }, 1, 2},
        {"Shift+F3", [&] { sendMenuCommand(*frame, CMD_FIND_PREVIOUS); }, 2, 1},
        {"Shift+Enter in the field", [&] { pressInFrame(*frame, WXK_RETURN, true); }, 0, 0},
        {"Shift+Enter in the entry", [&] { pressInBar(*frame, WXK_RETURN, true, entry()); }, 0, 1},
    };
    for (const Step &step : steps)
    {
        SCOPED_TRACE(step.name);
        step.press();
        EXPECT_EQ(selectedPage(), step.page);
        EXPECT_EQ(wxWindow::FindFocus(), fieldOf(*frame, step.page, step.row));
    }
    EXPECT_EQ(frame->CurrentFindBar()->Query(), "step");
}

TEST_F(FindTest, ArrowsInTheEntryChooseTheLineThatEnterGoesTo)
{
    openFind();
    typeQuery(*frame, "step");
    // The first line is chosen at the start, so Down, Down, Up goes from 0 to 1 to 2 and back to
    // 1.
    EXPECT_TRUE(pressInBar(*frame, WXK_DOWN, false, entry()));
    EXPECT_TRUE(pressInBar(*frame, WXK_DOWN, false, entry()));
    EXPECT_TRUE(pressInBar(*frame, WXK_UP, false, entry()));
    pressInBar(*frame, WXK_RETURN, false, entry());
    EXPECT_EQ(selectedPage(), 0);
    EXPECT_EQ(wxWindow::FindFocus(), fieldOf(*frame, 0, 1)); // Step count, the second line
}

// The bar takes its height from the book's: in the smallest window the
// window grows instead, so that the book keeps a row of its page, and it
// keeps its size when the bar closes.
TEST_F(FindTest, TheBarLeavesTheBookARowInTheSmallestWindow)
{
    frame->SetClientSize(frame->GetMinClientSize());
    wxYield();
    const wxSize smallest = frame->GetClientSize();
    openFind();
    // The new size arrives only as events are handled, so this waits up to 300 rounds of 10 ms,
    // about three seconds. The checks after the loop fail if the size never came.
    for (int round = 0; round < 300 && frame->CurrentBook()->GetSize().y < frameLayout::SMALLEST_BOOK; ++round)
    {
        wxMilliSleep(10);
        wxYield();
    }
    EXPECT_GE(frame->CurrentBook()->GetSize().y, frameLayout::SMALLEST_BOOK);
    EXPECT_GT(frame->GetClientSize().y, smallest.y);
    EXPECT_EQ(frame->GetClientSize().x, smallest.x);

    const wxSize withBar = frame->GetClientSize();
    EXPECT_TRUE(pressInBar(*frame, WXK_ESCAPE, false, entry()));
    wxYield();
    EXPECT_EQ(frame->GetClientSize(), withBar);
}

TEST_F(FindTest, EscapeLeavesTheFocusInTheFieldReachedElseWhereItWas)
{
    wxWindow *before = fieldOf(*frame, 0, 0);
    before->SetFocus();
    openFind();
    EXPECT_EQ(wxWindow::FindFocus(), entry());
    EXPECT_TRUE(pressInBar(*frame, WXK_ESCAPE, false, entry()));
    EXPECT_FALSE(frame->CurrentFindBar()->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), before);

    openFind();
    typeQuery(*frame, "timestep");
    frame->GoToLine(0);
    pressInFrame(*frame, WXK_ESCAPE);
    EXPECT_FALSE(frame->CurrentFindBar()->IsShown());
    EXPECT_EQ(wxWindow::FindFocus(), fieldOf(*frame, 2, 1));
}

struct HiddenPageCase
{
    const char *name;
    std::vector<std::function<void()>> keys; // after Ctrl+F, before Escape
    int shownPage;
    int focusedRow; // on the page shown
};

// Typing after the bar closes lands in a field the user sees: where the focus
// was, or the field reached, while its page is still the one shown; the first
// field of the page shown once Ctrl+PgDn has put another page there.
TEST_F(FindTest, EscapeNeverLeavesTheFocusOnAPageThatIsNotShown)
{
    // These build key presses to run later. The arguments are captured by value because they are
    // gone when the press runs, and `this` is captured so that `*frame` is the frame of the case
    // being run, not the one present now.
    const auto key = [this](guint keyval, guint modifiers)
    { return [this, keyval, modifiers] { pressKey(*frame, keyval, modifiers); }; };
    const auto query = [this](const char *text) { return [this, text] { typeQuery(*frame, text); }; };
    const auto nextPage = key(GDK_KEY_Page_Down, GDK_CONTROL_MASK);
    const auto previousPage = key(GDK_KEY_Page_Up, GDK_CONTROL_MASK);
    const auto enter = key(GDK_KEY_Return, 0);
    // The focus starts in row 1 of page 0. In the third case the query is empty, so Enter reaches
    // no field. In the fifth, "timestep" leads to the last page and Ctrl+PgDn goes round to page
    // 0, where the first field is expected and not row 1, where the focus had been.
    const HiddenPageCase cases[] = {
        {"nothing between", {}, 0, 1},
        {"another page shown", {nextPage}, 1, 0},
        {"another page shown, then Enter in the entry", {nextPage, enter}, 1, 0},
        {"another page shown and back", {nextPage, previousPage}, 0, 1},
        {"a field reached, then another page shown", {query("timestep"), enter, nextPage}, 0, 0},
        {"a field reached on the page shown", {query("time limit"), enter}, 1, 1},
    };
    for (const HiddenPageCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        frame = frameWithDocument(folder, DOCUMENT);
        wxWindow *stepCount = fieldOf(*frame, 0, 1);
        stepCount->SetFocus();
        // Real key events, not menu commands, so that GTK's own choice of the widget that receives
        // them is part of the test.
        pressKey(*frame, GDK_KEY_f, GDK_CONTROL_MASK);
        ASSERT_TRUE(frame->CurrentFindBar()->IsShown());
        for (const auto &press : c.keys)
            press();
        pressKey(*frame, GDK_KEY_Escape, 0);
        ASSERT_FALSE(frame->CurrentFindBar()->IsShown());

        EXPECT_EQ(selectedPage(), c.shownPage);
        wxWindow *expected = fieldOf(*frame, c.shownPage, c.focusedRow);
        EXPECT_EQ(wxWindow::FindFocus(), expected);
        // What is typed next changes the field in view, and only that one.
        pressKey(*frame, GDK_KEY_9, 0);
        // A leading "*" in a tab's text marks a page with edits, so exactly the shown page's tab
        // may carry it.
        for (size_t i = 0; i < frame->CurrentBook()->GetPageCount(); ++i)
            EXPECT_EQ(frame->CurrentBook()->GetPageText(i).StartsWith("*"), int(i) == c.shownPage) << i;
        EXPECT_TRUE(FieldOf(expected)->IsEdited());
    }
}

// The highlight changes the field's colour only, and only for a moment: the
// page keeps its windows, and a blank field is red again.
TEST_F(FindTest, TheHighlightAddsNoWindowAndGivesABlankFieldItsRedBack)
{
    // The page is built before its windows are counted; otherwise going to the line would build it
    // and the counts would differ for that reason.
    showPage(*frame, 2);
    const size_t windows = page(*frame, 2)->GetChildren().size();
    openFind();
    typeQuery(*frame, "seed");
    frame->GoToLine(0);
    wxWindow *seed = fieldOf(*frame, 2, 2);
    EXPECT_EQ(wxWindow::FindFocus(), seed);
    EXPECT_NE(seed->GetBackgroundColour(), *wxRED);
    EXPECT_EQ(page(*frame, 2)->GetChildren().size(), windows);

    // Handling events lets the highlight run out; the wait is bounded at about three seconds, and
    // the check below decides.
    for (int round = 0; round < 300 && seed->GetBackgroundColour() != *wxRED; ++round)
    {
        wxMilliSleep(10);
        wxYield();
    }
    EXPECT_EQ(seed->GetBackgroundColour(), *wxRED);
}

} // namespace
