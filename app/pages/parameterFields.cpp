// What both kinds of value field share: the one interface through which the
// page book asks them, the edited event, the revert in an entry's menu and
// what a screen reader is told of a field.
#include "parameterFields.h"

#include "accessibility.h"
#include "parameterDocument.h"

#include <wx/stattext.h>
#include <gtk/gtk.h>

wxDEFINE_EVENT(EVT_FIELD_EDITED_CHANGED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FIELD_REVERTING, wxCommandEvent);

const char ParameterField::WITHOUT_VALUE_TIP[] = "The file gives this parameter no value.";
const char ParameterField::WITHOUT_VALUE_NOTE[] = "read-only: the file gives this parameter no value";
const wxColour ParameterField::HIGHLIGHT(255, 221, 120);

namespace
{
void TellReverting(wxWindow *field, int after)
{
    wxCommandEvent event(EVT_FIELD_REVERTING);
    event.SetEventObject(field);
    event.SetInt(after);
    field->ProcessWindowEvent(event);
}

// The user's revert, which the history takes as a step of its own.
void RevertFromPopup(GtkMenuItem *, gpointer field)
{
    ParameterField *reverted = static_cast<ParameterField *>(field);
    TellReverting(reverted->Window(), 0);
    reverted->Revert();
    TellReverting(reverted->Window(), 1);
}

// GTK builds an entry's menu anew each time it opens it, by the right
// button, Shift+F10 or the menu key; the revert goes below its own items.
void AddRevertItem(GtkEntry *, GtkWidget *popup, gpointer field)
{
    if (!GTK_IS_MENU_SHELL(popup))
        return;
    GtkWidget *separator = gtk_separator_menu_item_new();
    GtkWidget *item = gtk_menu_item_new_with_label("Revert to Saved Value");
    gtk_widget_set_sensitive(item, static_cast<ParameterField *>(field)->IsEdited());
    g_signal_connect(item, "activate", G_CALLBACK(RevertFromPopup), field);
    gtk_menu_shell_append(GTK_MENU_SHELL(popup), separator);
    gtk_menu_shell_append(GTK_MENU_SHELL(popup), item);
    gtk_widget_show(separator);
    gtk_widget_show(item);
}

// The text of the row's units label, which follows the field (pageRows.h);
// nothing before the row is complete.
wxString UnitsOf(wxWindow *field)
{
    const auto *units = dynamic_cast<wxStaticText *>(field->GetNextSibling());
    return units ? units->GetLabelText() : wxString();
}
} // namespace

wxString FreeValueText(const char *value, DocumentEncoding encoding)
{
    return IsBlankValue(value) ? wxString() : TextFromBytes(value, encoding);
}

ParameterField *FieldOf(wxWindow *window)
{
    return dynamic_cast<ParameterField *>(window);
}

void ParameterField::Describe()
{
    wxString description = UnitsOf(Window());
    const wxString note = ValueNote();
    if (!description.empty() && !note.empty())
        description += ", ";
    SetAccessibleDescription(Window(), description + note);
}

bool ParameterField::TakeValue(const std::string &bytes)
{
    FieldEdit edit;
    if (!EditForValue(bytes, &edit))
        return false;
    if (edit.edited)
        Redo(edit);
    else
        Revert();
    return true;
}

void ParameterField::NoteEditedState()
{
    const bool edited = IsEdited();
    if (edited == m_toldEdited)
        return;
    m_toldEdited = edited;
    wxWindow *field = Window();
    wxCommandEvent event(EVT_FIELD_EDITED_CHANGED, field->GetId());
    event.SetEventObject(field);
    event.SetInt(edited);
    field->ProcessWindowEvent(event);
}

void ParameterField::MarkRed(bool red)
{
    wxWindow *field = Window();
    if (red)
        field->SetBackgroundColour(*wxRED);
    else if (field->UseBgCol())
        field->SetBackgroundColour(wxNullColour);
}

// The entry is the field's own widget, or the one inside a choice's box;
// both live exactly as long as the field.
void ParameterField::OfferRevertInMenu()
{
    GtkWidget *widget = Window()->GetHandle();
    if (GTK_IS_COMBO_BOX(widget))
        widget = gtk_bin_get_child(GTK_BIN(widget));
    if (GTK_IS_ENTRY(widget))
        g_signal_connect(widget, "populate-popup", G_CALLBACK(AddRevertItem), this);
}
