// The fixed layout of the main window and its pages, in pixels. The shell and
// the page builder place their windows by these numbers, and the benchmark's
// toolkit baseline builds the same windows from them.
//
// A page: group boxes stacked from the top, one row of label, field and units
// per parameter inside each box.
#ifndef QUORVEX_FRAMELAYOUT_H
#define QUORVEX_FRAMELAYOUT_H

#include <algorithm>

namespace frameLayout
{

// The frame's client area.
constexpr int CLIENT_WIDTH = 480;
constexpr int FIRST_CLIENT_HEIGHT = 200; // before any document is loaded
constexpr int BOOK_BORDER = 4;           // the book's margin inside the main panel
constexpr int TAB_ROOM = 50;             // client height beyond the tallest page
constexpr int SMALLEST_PAGE = 100;       // the height a shorter page is given room for

// The runs pane, below the page book, which keeps room for its tabs and one
// row of a page however the sash is moved.
constexpr int RUNS_PANE_HEIGHT = 220;   // when it first opens, as far as the book can spare it
constexpr int SMALLEST_RUNS_PANE = 120; // for either side: the run tabs and a few rows, which scroll

// Group boxes: PAGE_MARGIN from the page's left and top edges and apart.
constexpr int PAGE_MARGIN = 10;
constexpr int GROUP_BOX_WIDTH = 350;
constexpr int GROUP_ROWS_TOP = 20;  // from a box's top to its first row
constexpr int GROUP_BOX_EXTRA = 30; // a box's height beyond its rows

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

// A window wider than the client width it is built at gives the extra width
// to the value column, and the units column moves right with it; a
// narrower one keeps this layout.
constexpr int ExtraColumnWidth(int clientWidth)
{
    return std::max(clientWidth - CLIENT_WIDTH, 0);
}

// The width of a page's content: its boxes and their margins.
constexpr int PageWidth(int extraWidth)
{
    return PAGE_MARGIN + GROUP_BOX_WIDTH + extraWidth + PAGE_MARGIN;
}

// The smallest height of the page book: its tabs and one row of a page.
constexpr int SMALLEST_BOOK = TAB_ROOM + PAGE_MARGIN + GROUP_ROWS_TOP + ROW_HEIGHT;

constexpr int GroupBoxHeight(int rows)
{
    return ROW_HEIGHT * rows + GROUP_BOX_EXTRA;
}

// Where the next box starts after a box of `rows` rows at `groupTop`.
constexpr int NextGroupTop(int groupTop, int rows)
{
    return groupTop + GroupBoxHeight(rows) + PAGE_MARGIN;
}

// The smallest client area: a page's width with its vertical scroll bar
// and the book's frame, and the height of a page of one row below the tabs.
constexpr int SCROLL_BAR_ROOM = 20;
constexpr int SMALLEST_CLIENT_WIDTH = PageWidth(0) + SCROLL_BAR_ROOM + 2 * BOOK_BORDER;
constexpr int SMALLEST_CLIENT_HEIGHT = NextGroupTop(PAGE_MARGIN, 1) + TAB_ROOM;

// The client height a page needs, from the bottom of its content (the top of
// the box after its last one).
constexpr int ClientHeightForPage(int pageBottom)
{
    return std::max(pageBottom, SMALLEST_PAGE) + TAB_ROOM;
}

} // namespace frameLayout

#endif
