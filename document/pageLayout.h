// The layout of the main window and its pages, in pixels at the reference
// font (below), as numbers and arithmetic over the tree without the toolkit.
// The shell and the page builder place their windows by these numbers, the
// frame takes the height of the tallest page from them, and the benchmark's
// toolkit baseline builds the same windows from them.
//
// A page: group boxes stacked from the top, one row of label, field and units
// per parameter inside each box.
#ifndef QUORVEX_PAGELAYOUT_H
#define QUORVEX_PAGELAYOUT_H

#include "parameterDocument.h"
#include "xmlParser.h"

#include <algorithm>

namespace frameLayout
{

// The frame's client area.
constexpr int CLIENT_WIDTH = 480;
constexpr int FIRST_CLIENT_HEIGHT = 200; // before any document is loaded
constexpr int BOOK_BORDER = 4;           // the book's margin inside the main panel
constexpr int TAB_ROOM = 50;             // client height beyond the tallest page
constexpr int SMALLEST_PAGE = 100;       // the height a shorter page is given room for
constexpr int TAB_TITLE_WIDTH = 200;     // the widest title a tab shows; a longer one is shortened

// The runs pane, below the page book, which keeps room for its tabs and one
// row of a page however the sash is moved.
constexpr int RUNS_PANE_HEIGHT = 220;   // the most it first opens at, in a tall window, if its entry fits
constexpr int SMALLEST_RUNS_PANE = 120; // for either side: the run tabs and a few rows, which scroll

// Group boxes: PAGE_MARGIN from the page's left and top edges and apart.
constexpr int PAGE_MARGIN = 10;
constexpr int GROUP_BOX_WIDTH = 350;
constexpr int GROUP_ROWS_TOP = 20;  // from a box's top to its first row
constexpr int GROUP_BOX_EXTRA = 30; // a box's height beyond its rows

// The group box's style value of the fixed layout; this toolkit's static box
// reads nothing from it.
constexpr long GROUP_BOX_STYLE = 2;

// Rows: the label column starts LABEL_INDENT inside the box; field and units
// follow at fixed offsets from it. Labels sit LABEL_DROP lower than their field.
constexpr int ROW_HEIGHT = 20;
constexpr int LABEL_INDENT = 10;
constexpr int LABEL_WIDTH = 120;
constexpr int FIELD_OFFSET = 120;
constexpr int FIELD_WIDTH = 130;
constexpr int UNITS_OFFSET = 260;
constexpr int UNITS_WIDTH = 80;
constexpr int LABEL_DROP = 3;

// The numbers above are those of the reference font, the toolkit's default
// font with no desktop settings, whose line of text is this many pixels high.
// A larger font (large text, a higher resolution) scales every number by its
// line's height over this one, so that its text fits; at the reference font
// and below every number stays as it is.
constexpr int REFERENCE_LINE_HEIGHT = 17;

class Scale
{
  public:
    constexpr Scale() = default;

    static constexpr Scale ForLineHeight(int lineHeight)
    {
        return Scale(std::max(1.0, static_cast<double>(lineHeight) / REFERENCE_LINE_HEIGHT));
    }

    // Rounded up: a scaled box never gets less room than its text needs.
    constexpr int operator()(int pixels) const
    {
        const double scaled = pixels * m_factor;
        const int whole = static_cast<int>(scaled);
        return whole < scaled ? whole + 1 : whole;
    }

  private:
    constexpr explicit Scale(double factor) : m_factor(factor) {}

    double m_factor = 1.0;
};

// A window wider than the client width it opens at gives the extra width to
// the value column, and the units column moves right with it; a
// narrower one keeps this layout.
constexpr int ExtraColumnWidth(int clientWidth, const Scale &scale = Scale())
{
    return std::max(clientWidth - scale(CLIENT_WIDTH), 0);
}

// Where a page's rows place their windows, from the left of the label column.
struct Columns
{
    int extraWidth;
    int labelWidth;
    int fieldOffset;
    int fieldWidth;
    int unitsOffset;
};

// The columns in a client area `clientWidth` wide for a page whose longest
// name is `longestName` pixels wide. Of the extra width, the label column
// takes what shows that name whole, as long as it keeps to half the window;
// the value column takes the rest.
constexpr Columns PageColumns(int clientWidth, int longestName, const Scale &scale = Scale())
{
    const int extra = ExtraColumnWidth(clientWidth, scale);
    const int labelWidth = scale(LABEL_WIDTH);
    const int room = std::min(extra, clientWidth / 2 - labelWidth);
    const int growth = std::max(0, std::min(longestName - labelWidth, room));
    return {extra, labelWidth + growth, scale(FIELD_OFFSET) + growth, scale(FIELD_WIDTH) + extra - growth,
            scale(UNITS_OFFSET) + extra};
}

// The width of a page's content: its boxes and their margins.
constexpr int PageWidth(int extraWidth, const Scale &scale = Scale())
{
    return scale(PAGE_MARGIN) + scale(GROUP_BOX_WIDTH) + extraWidth + scale(PAGE_MARGIN);
}

constexpr int RowTop(int groupTop, int row, const Scale &scale = Scale())
{
    return groupTop + scale(GROUP_ROWS_TOP) + scale(ROW_HEIGHT) * row;
}

constexpr int GroupBoxHeight(int rows, const Scale &scale = Scale())
{
    return scale(ROW_HEIGHT) * rows + scale(GROUP_BOX_EXTRA);
}

// Where the next box starts after a box of `rows` rows at `groupTop`.
constexpr int NextGroupTop(int groupTop, int rows, const Scale &scale = Scale())
{
    return groupTop + GroupBoxHeight(rows, scale) + scale(PAGE_MARGIN);
}

// The smallest height of the page book: its tabs and one row of a page.
constexpr int SmallestBook(const Scale &scale = Scale())
{
    return scale(TAB_ROOM) + RowTop(scale(PAGE_MARGIN), 1, scale);
}
constexpr int SMALLEST_BOOK = SmallestBook();

// The height the runs pane first opens at in a splitter `splitterHeight`
// high, for a pane that needs `paneNeeds` to show its entry: a third of it
// at most, so that the page keeps the most of the window, but what the pane
// needs up to half, and never less than the pane's smallest.
constexpr int RunsPaneOpeningHeight(int splitterHeight, int paneNeeds, const Scale &scale = Scale())
{
    const int third = std::min(splitterHeight / 3, std::max(scale(RUNS_PANE_HEIGHT), paneNeeds));
    return std::max({third, std::min(paneNeeds, splitterHeight / 2), scale(SMALLEST_RUNS_PANE)});
}

// The client height a page needs, from the bottom of its content (the top of
// the box after its last one).
constexpr int ClientHeightForPage(int pageBottom, const Scale &scale = Scale())
{
    return std::max(pageBottom, scale(SMALLEST_PAGE)) + scale(TAB_ROOM);
}

// A page's height over the tree alone, without windows: the same
// arithmetic as the page builder's, walked in the order of its rows.
class PageHeight
{
  public:
    explicit PageHeight(const Scale &scale) : m_scale(scale), m_groupTop(scale(PAGE_MARGIN)) {}
    void Row(const ElementHandle &, int) {}
    void GroupEnd(const ElementHandle &, int rows) { m_groupTop = NextGroupTop(m_groupTop, rows, m_scale); }
    int Bottom() const { return m_groupTop; }

  private:
    Scale m_scale;
    int m_groupTop;
};

// The bottom of the tallest page of the document; 0 without pages.
inline int TallestPageBottom(const ElementHandle &document, const Scale &scale)
{
    int tallest = 0;
    for (int i = 0;; ++i)
    {
        const ElementHandle pageElement = document.childAt(i);
        if (pageElement.isNull())
            return tallest;
        PageHeight height(scale);
        WalkPage(pageElement, height);
        tallest = std::max(tallest, height.Bottom());
    }
}

} // namespace frameLayout

#endif
