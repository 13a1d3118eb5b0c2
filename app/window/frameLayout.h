// What of the window's layout (pageLayout.h) needs the toolkit: the style of
// the rows' labels and the smallest client area as the toolkit's size.
#ifndef QUORVEX_FRAMELAYOUT_H
#define QUORVEX_FRAMELAYOUT_H

#include "pageLayout.h"

#include <wx/gdicmn.h>
#include <wx/stattext.h>

namespace frameLayout
{

// Names and units stay on one line, cut with an ellipsis, at their column's
// width.
constexpr long ROW_LABEL_STYLE = wxST_ELLIPSIZE_END | wxST_NO_AUTORESIZE;

// The smallest client area: a page's width with its vertical scroll bar
// and the book's frame, and the height of a page of one row below the tabs.
constexpr int SCROLL_BAR_ROOM = 20;
inline wxSize SmallestClientSize(const Scale &scale = Scale())
{
    return wxSize(PageWidth(0, scale) + SCROLL_BAR_ROOM + 2 * BOOK_BORDER,
                  NextGroupTop(scale(PAGE_MARGIN), 1, scale) + scale(TAB_ROOM));
}

} // namespace frameLayout

#endif
