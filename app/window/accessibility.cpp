// What screen readers are told of a window beyond the toolkit: its name,
// its description and its group.
#include "accessibility.h"

#include <wx/window.h>

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <string.h>

#include <vector>

namespace
{

// The accessible objects that speak for the window: its widget's, and those
// of the parts that take the focus, which GTK leaves unnamed: a combo box's
// entry and arrow button, and the inner window of a window that scrolls (a
// list drawn by hand, as the run's output).
void CollectParts(GtkWidget *widget, gpointer parts)
{
    static_cast<std::vector<GtkWidget *> *>(parts)->push_back(widget);
    if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), CollectParts, parts);
}

template <typename Apply> void ForEachAccessible(wxWindow *window, Apply apply)
{
    GtkWidget *widget = window->GetHandle();
    apply(gtk_widget_get_accessible(widget));
    if (GTK_IS_SCROLLED_WINDOW(widget))
    {
        if (GtkWidget *inner = gtk_bin_get_child(GTK_BIN(widget)))
            apply(gtk_widget_get_accessible(inner));
        return;
    }
    if (!GTK_IS_COMBO_BOX(widget))
        return;
    std::vector<GtkWidget *> parts;
    gtk_container_forall(GTK_CONTAINER(widget), CollectParts, &parts);
    for (GtkWidget *part : parts)
        if (GTK_IS_ENTRY(part) || GTK_IS_TOGGLE_BUTTON(part))
            apply(gtk_widget_get_accessible(part));
}

} // namespace

void SetAccessibleName(wxWindow *window, const wxString &name)
{
    const wxScopedCharBuffer utf8 = name.utf8_str();
    ForEachAccessible(window, [&](AtkObject *accessible) { atk_object_set_name(accessible, utf8.data()); });
}

// Unchanged, nothing is set: a change is an event that the accessibility
// bus carries to every screen reader. (The description read back would be
// the tooltip while none is set, so the one set is compared.)
void SetAccessibleDescription(wxWindow *window, const wxString &description)
{
    const wxScopedCharBuffer utf8 = description.utf8_str();
    const char *current = gtk_widget_get_accessible(window->GetHandle())->description;
    if (current && strcmp(current, utf8.data()) == 0)
        return;
    ForEachAccessible(window,
                      [&](AtkObject *accessible) { atk_object_set_description(accessible, utf8.data()); });
}

void SetAccessibleGroup(wxWindow *window, wxWindow *group)
{
    AtkObject *target = gtk_widget_get_accessible(group->GetHandle());
    ForEachAccessible(window, [&](AtkObject *accessible)
                      { atk_object_add_relationship(accessible, ATK_RELATION_MEMBER_OF, target); });
}
