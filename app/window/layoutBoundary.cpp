#include "layoutBoundary.h"

#include <wx/notebook.h>

#include <algorithm>

namespace
{
wxSize TextSize(GtkWidget *widget, const char *text)
{
    PangoLayout *layout = gtk_widget_create_pango_layout(widget, text);
    wxSize size;
    pango_layout_get_pixel_size(layout, &size.x, &size.y);
    g_object_unref(layout);
    return size;
}

int TextWidth(GtkWidget *label, const char *text)
{
    return TextSize(label, text).x;
}

void ShowShortened(GtkWidget *label, const wxString &title, bool shortened)
{
    gtk_label_set_ellipsize(GTK_LABEL(label), shortened ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_NONE);
    gtk_widget_set_tooltip_text(label, shortened ? static_cast<const char *>(title.utf8_str()) : nullptr);
}
} // namespace

int TextLineHeight(GtkWidget *widget)
{
    return TextSize(widget, "Ag").y;
}

// The one label in the box that the book holds as the tab.
GtkWidget *TabTitleLabel(wxNotebook *book, size_t page)
{
    GtkWidget *tab =
        gtk_notebook_get_tab_label(GTK_NOTEBOOK(book->GetHandle()), book->GetPage(page)->GetHandle());
    if (!tab || !GTK_IS_CONTAINER(tab))
        return nullptr;
    GtkWidget *label = nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(tab));
    for (GList *child = children; child; child = child->next)
        if (GTK_IS_LABEL(child->data))
            label = GTK_WIDGET(child->data);
    g_list_free(children);
    return label;
}

void LayOutWithin(GtkWidget *container)
{
    // The one call that keeps a layout inside a container; GTK 3 keeps it
    // although it is marked as going away.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(container), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

// The book gives a tab the least width its title asks for, which an
// ellipsized label brings down to the ellipsis: a shortened title asks for
// the whole width it may have.
void ShortenLongTabTitle(wxNotebook *book, size_t page, const wxString &title, int maxWidth)
{
    GtkWidget *label = TabTitleLabel(book, page);
    if (!label)
        return;
    int natural = 0;
    gtk_widget_get_preferred_width(label, nullptr, &natural);
    if (natural <= maxWidth)
        return;
    ShowShortened(label, title, true);
    gtk_widget_set_size_request(label, maxWidth, -1);
}

void KeepTabRoomFor(wxNotebook *book, size_t page, const wxString &title, const wxString &widestTitle,
                    int maxWidth)
{
    GtkWidget *label = TabTitleLabel(book, page);
    if (!label)
        return;
    int room = -1;
    gtk_widget_get_size_request(label, &room, nullptr);
    // What the label adds to its text, measured without the room it keeps.
    gtk_widget_set_size_request(label, -1, -1);
    int natural = 0;
    gtk_widget_get_preferred_width(label, nullptr, &natural);
    const int padding = natural - TextWidth(label, gtk_label_get_text(GTK_LABEL(label)));
    const int widest = padding + TextWidth(label, widestTitle.utf8_str());
    const int needed = std::min(widest, maxWidth);
    ShowShortened(label, title, widest > maxWidth);
    gtk_widget_set_size_request(label, needed, -1);
    LayOutWithin(gtk_widget_get_parent(label));
    // A tab that lays itself out cannot widen the row: the book lays the
    // row out again when a tab needs other room.
    if (needed != room)
        gtk_widget_queue_resize(book->GetHandle());
}
