// GTK answers a window that asks for a new size (a label given another text
// or font, a list given other lines) by laying out every window from the
// frame down, and the page book then measures each of its tabs again: a
// thousand of them in a large document. Where the change cannot alter the
// window's own size, the layout can stop at that window.
#ifndef QUORVEX_LAYOUTBOUNDARY_H
#define QUORVEX_LAYOUTBOUNDARY_H

#include <wx/string.h>

#include <gtk/gtk.h>

#include <stddef.h>

class wxNotebook;

// Requests for a new size from inside the container lay out the container
// alone, at the size it has. Only for a container that its parent sizes
// whatever its content asks.
void LayOutWithin(GtkWidget *container);

// The height of a line of text in the widget's font, in pixels.
int TextLineHeight(GtkWidget *widget);

// The label that shows the title of the book's page on its tab; null
// without one.
GtkWidget *TabTitleLabel(wxNotebook *book, size_t page);

// A tab is at most `maxWidth` wide, so that the selected one always fits in
// the tab row: a title wider than that is shortened in its middle on screen,
// and `title`, the page's whole name, is the tab's tooltip. The text stays
// whole, so the book and a screen reader have it as it is. For a new tab.
void ShortenLongTabTitle(wxNotebook *book, size_t page, const wxString &title, int maxWidth);

// The tab of the book's page keeps room for `widestTitle`, the title with
// the edited mark, but at most `maxWidth` (as ShortenLongTabTitle), so that
// the mark comes and goes without a layout of the tab row. Called again when
// the title may have changed.
void KeepTabRoomFor(wxNotebook *book, size_t page, const wxString &title, const wxString &widestTitle,
                    int maxWidth);

#endif
