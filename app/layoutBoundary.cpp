#include "layoutBoundary.h"

#include <wx/notebook.h>

namespace
{
int TextWidth(GtkWidget *label, const char *text)
{
    PangoLayout *layout = gtk_widget_create_pango_layout(label, text);
    int width = 0;
    pango_layout_get_pixel_size(layout, &width, nullptr);
    g_object_unref(layout);
    return width;
}

// The tab's label: the one label in the box that the book holds as the tab.
GtkWidget *TabLabel(GtkWidget *tab)
{
    GtkWidget *label = nullptr;
    GList *children = gtk_container_get_children(GTK_CONTAINER(tab));
    for (GList *child = children; child; child = child->next)
        if (GTK_IS_LABEL(child->data))
            label = GTK_WIDGET(child->data);
    g_list_free(children);
    return label;
}
} // namespace

void LayOutWithin(GtkWidget *container)
{
    // The one call that keeps a layout inside a container; GTK 3 keeps it
    // although it is marked as going away.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_container_set_resize_mode(GTK_CONTAINER(container), GTK_RESIZE_QUEUE);
    G_GNUC_END_IGNORE_DEPRECATIONS
}

void KeepTabRoomFor(wxNotebook *book, size_t page, const wxString &widestTitle)
{
    GtkWidget *tab =
        gtk_notebook_get_tab_label(GTK_NOTEBOOK(book->GetHandle()), book->GetPage(page)->GetHandle());
    GtkWidget *label = tab && GTK_IS_CONTAINER(tab) ? TabLabel(tab) : nullptr;
    int requested = -1;
    if (label)
        gtk_widget_get_size_request(label, &requested, nullptr);
    if (!label || requested >= 0) // room kept already
        return;
    int natural = 0;
    gtk_widget_get_preferred_width(label, nullptr, &natural);
    const int widening =
        TextWidth(label, widestTitle.utf8_str()) - TextWidth(label, gtk_label_get_text(GTK_LABEL(label)));
    if (widening > 0)
        gtk_widget_set_size_request(label, natural + widening, -1);
    LayOutWithin(tab);
}
