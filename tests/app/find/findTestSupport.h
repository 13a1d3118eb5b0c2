// Helpers of the find bar's and the edited marks' tests: what the bar's
// list shows, as a user reads it, and typing into the bar.
#ifndef QUORVEX_FIND_TEST_SUPPORT_H
#define QUORVEX_FIND_TEST_SUPPORT_H

#include "findBar.h"
#include "guiTestSupport.h"

#include <wx/dataview.h>

#include <gtk/gtk.h>
#include <pango/pango.h>

#include <string>
#include <vector>

namespace guitest
{

// The field of a page's row (counted over the whole page): a row is its
// label, field and units, and a page of one group holds only rows before
// its box.
inline wxWindow *fieldOf(MyFrame &frame, size_t pageIndex, int row)
{
    return childAt(page(frame, pageIndex), 3 * row + 1);
}

// The menu GTK builds for a field's entry (right button, Shift+F10 or the
// menu key): the labels of its items, and activating the one named `choose`.
inline std::vector<std::string> entryMenu(wxWindow *field, const char *choose = nullptr)
{
    GtkWidget *entry = field->GetHandle();
    if (GTK_IS_COMBO_BOX(entry))
        entry = gtk_bin_get_child(GTK_BIN(entry));
    GtkWidget *menu = gtk_menu_new();
    g_object_ref_sink(menu);
    g_signal_emit_by_name(entry, "populate-popup", menu);
    std::vector<std::string> labels;
    GList *items = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList *item = items; item; item = item->next)
    {
        const char *label = gtk_menu_item_get_label(GTK_MENU_ITEM(item->data));
        if (!label)
            continue;
        labels.push_back(std::string(label) + (gtk_widget_get_sensitive(GTK_WIDGET(item->data)) ? "" : " (off)"));
        if (choose && labels.back() == choose)
            gtk_menu_item_activate(GTK_MENU_ITEM(item->data));
    }
    g_list_free(items);
    g_object_unref(menu);
    return labels;
}

// The list's lines as markup, in order.
inline std::vector<std::string> findMarkup(MyFrame &frame)
{
    wxDataViewCtrl *list = frame.CurrentFindBar()->List();
    auto *model = dynamic_cast<wxDataViewVirtualListModel *>(list->GetModel());
    std::vector<std::string> lines;
    for (unsigned row = 0; model && row < model->GetCount(); ++row)
    {
        wxVariant value;
        model->GetValue(value, model->GetItem(row), 0);
        lines.push_back(value.GetString().utf8_string());
    }
    return lines;
}

// The list's lines as the user reads them: the markup's text.
inline std::vector<std::string> findLines(MyFrame &frame)
{
    std::vector<std::string> lines;
    for (const std::string &markup : findMarkup(frame))
    {
        char *plain = nullptr;
        if (!pango_parse_markup(markup.c_str(), -1, 0, nullptr, &plain, nullptr, nullptr))
        {
            lines.push_back("(bad markup) " + markup);
            continue;
        }
        lines.push_back(plain);
        g_free(plain);
    }
    return lines;
}

// Types a whole query into the open bar's entry, as the entry hears typing.
inline void typeQuery(MyFrame &frame, const char *utf8)
{
    frame.CurrentFindBar()->Entry()->SetValue(wxString::FromUTF8(utf8));
}

// A key pressed with the focus in `focus`, as the bar hears it.
inline bool pressInBar(MyFrame &frame, int key, bool shift, wxWindow *focus)
{
    return frame.CurrentFindBar()->HandleKey(key, shift, focus);
}

// The frame's own handling of a key, as its key hook hears it.
inline void pressInFrame(MyFrame &frame, int key, bool shift = false)
{
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.SetShiftDown(shift);
    press.SetEventObject(&frame);
    frame.ProcessWindowEvent(press);
}

} // namespace guitest

#endif
