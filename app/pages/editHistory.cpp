// Undo and redo in the window: what is recorded from the fields' own events,
// and a step put back into the fields.
#include "editHistory.h"

#include "commandIds.h"
#include "parameterFields.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <utility>

namespace
{
ParameterChoiceField *ChoiceOf(wxWindow *window)
{
    return dynamic_cast<ParameterChoiceField *>(window);
}

// A change that takes away two or more characters and puts none in: the
// delete of a selection, a step of its own.
bool DeletesASelection(const std::string &before, const std::string &after)
{
    const wxString was = wxString::FromUTF8(before);
    const wxString now = wxString::FromUTF8(after);
    if (now.length() + 2 > was.length())
        return false;
    size_t head = 0;
    while (head < now.length() && now[head] == was[head])
        ++head;
    return was.EndsWith(now.Mid(head));
}

bool IsUndoKey(const wxKeyEvent &event)
{
    const int key = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    return (key == 'Z' && (modifiers == wxMOD_CONTROL || modifiers == (wxMOD_CONTROL | wxMOD_SHIFT))) ||
           (key == 'Y' && modifiers == wxMOD_CONTROL);
}
} // namespace

void AddUndoItems(wxMenu *editMenu)
{
    editMenu->Insert(0, CMD_UNDO, "&Undo\tCtrl+Z");
    wxMenuItem *redo = editMenu->Insert(1, CMD_REDO, "&Redo\tCtrl+Shift+Z");
    redo->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, 'Y', CMD_REDO));
    editMenu->InsertSeparator(2);
}

EditHistory::EditHistory(wxWindow *frame, Owner owner) : m_frame(frame), m_owner(std::move(owner))
{
    frame->Bind(wxEVT_TEXT, &EditHistory::onText, this);
    frame->Bind(wxEVT_COMBOBOX, &EditHistory::onPick, this);
    frame->Bind(wxEVT_TEXT_CUT, &EditHistory::onClipboard, this);
    frame->Bind(wxEVT_TEXT_PASTE, &EditHistory::onClipboard, this);
    frame->Bind(wxEVT_CHILD_FOCUS, &EditHistory::onChildFocus, this);
    frame->Bind(EVT_FIELD_REVERTING, &EditHistory::onFieldReverting, this);
    frame->Bind(wxEVT_MENU, &EditHistory::onUndo, this, CMD_UNDO);
    frame->Bind(wxEVT_MENU, &EditHistory::onRedo, this, CMD_REDO);
    frame->Bind(wxEVT_UPDATE_UI, &EditHistory::onUpdateUndo, this, CMD_UNDO);
    frame->Bind(wxEVT_UPDATE_UI, &EditHistory::onUpdateRedo, this, CMD_REDO);
    frame->Bind(wxEVT_CHAR_HOOK, &EditHistory::onCharHook, this);
}

EditHistory::~EditHistory()
{
    m_frame->Unbind(wxEVT_TEXT, &EditHistory::onText, this);
    m_frame->Unbind(wxEVT_COMBOBOX, &EditHistory::onPick, this);
    m_frame->Unbind(wxEVT_TEXT_CUT, &EditHistory::onClipboard, this);
    m_frame->Unbind(wxEVT_TEXT_PASTE, &EditHistory::onClipboard, this);
    m_frame->Unbind(wxEVT_CHILD_FOCUS, &EditHistory::onChildFocus, this);
    m_frame->Unbind(EVT_FIELD_REVERTING, &EditHistory::onFieldReverting, this);
    m_frame->Unbind(wxEVT_MENU, &EditHistory::onUndo, this, CMD_UNDO);
    m_frame->Unbind(wxEVT_MENU, &EditHistory::onRedo, this, CMD_REDO);
    m_frame->Unbind(wxEVT_UPDATE_UI, &EditHistory::onUpdateUndo, this, CMD_UNDO);
    m_frame->Unbind(wxEVT_UPDATE_UI, &EditHistory::onUpdateRedo, this, CMD_REDO);
    m_frame->Unbind(wxEVT_CHAR_HOOK, &EditHistory::onCharHook, this);
}

void EditHistory::Restart()
{
    m_steps.Clear();
    m_tracked = nullptr;
}

EditHistory::Shown EditHistory::ShownBy(wxWindow *field)
{
    Shown shown;
    shown.text = FieldOf(field)->ShownText().utf8_string();
    if (ParameterChoiceField *choice = ChoiceOf(field))
        shown.picked = choice->GetSelection();
    else if (auto *text = dynamic_cast<wxTextCtrl *>(field))
        shown.caret = text->GetInsertionPoint();
    return shown;
}

void EditHistory::Track(wxWindow *field)
{
    m_tracked = field;
    m_trackedShown = ShownBy(field);
}

// A field the user changes without having been in it (a program's own
// change through the field's events) is taken to have shown its saved value.
FieldChange EditHistory::ChangeOf(wxWindow *field, const ParameterPlace &place)
{
    if (m_tracked.get() != field)
    {
        m_tracked = field;
        m_trackedShown = Shown{FieldOf(field)->SavedText().utf8_string(), -1, 0};
    }
    const Shown now = ShownBy(field);
    FieldChange change{place, m_trackedShown.text, now.text, m_trackedShown.picked, now.picked,
                       m_trackedShown.caret};
    m_trackedShown = now;
    return change;
}

void EditHistory::onChildFocus(wxChildFocusEvent &event)
{
    event.Skip();
    wxWindow *field = event.GetWindow();
    if (!FieldOf(field) || field == m_tracked.get())
        return;
    m_steps.EndTyping();
    Track(field);
}

void EditHistory::onText(wxCommandEvent &event)
{
    event.Skip();
    auto *field = dynamic_cast<ParameterTextField *>(event.GetEventObject());
    if (m_quiet || !field)
        return;
    const ParameterPlace place = m_owner.placeOf(field);
    if (place.page < 0)
        return;
    const FieldChange change = ChangeOf(field, place);
    const std::string name = m_owner.nameAt(place);
    if (m_clipboard.field.get() == field)
        RecordClipboardChange(name, change);
    else if (DeletesASelection(change.before, change.after))
        m_steps.Record({StepKind::Delete, name, {change}});
    else
        m_steps.Typed(name, change);
}

void EditHistory::onPick(wxCommandEvent &event)
{
    event.Skip();
    ParameterChoiceField *field = ChoiceOf(dynamic_cast<wxWindow *>(event.GetEventObject()));
    if (m_quiet || !field)
        return;
    RecordOneFieldStep(StepKind::Pick, field);
}

void EditHistory::RecordOneFieldStep(StepKind kind, wxWindow *field)
{
    const ParameterPlace place = m_owner.placeOf(field);
    if (place.page < 0)
        return;
    const FieldChange change = ChangeOf(field, place);
    if (change.before != change.after || change.pickedBefore != change.pickedAfter)
        m_steps.Record({kind, m_owner.nameAt(place), {change}});
}

// The cut or paste changes the text after the event is handled, a paste
// once the clipboard's text has come, in one or two changes of the entry
// made one after the other: they make one step.
void EditHistory::onClipboard(wxClipboardTextEvent &event)
{
    event.Skip();
    auto *field = dynamic_cast<ParameterTextField *>(event.GetEventObject());
    if (m_quiet || !field)
        return;
    m_steps.EndTyping();
    m_clipboard = ClipboardStep{field, event.GetEventType() == wxEVT_TEXT_CUT ? StepKind::Cut : StepKind::Paste,
                                false};
}

void EditHistory::RecordClipboardChange(const std::string &name, const FieldChange &change)
{
    if (m_clipboard.recorded)
    {
        m_steps.ExtendLast(change.after);
        return;
    }
    m_steps.Record({m_clipboard.kind, name, {change}});
    m_clipboard.recorded = true;
    m_frame->CallAfter([this] { m_clipboard = ClipboardStep(); });
}

// Sent by the field's menu just before it reverts, and with 1 just after.
void EditHistory::onFieldReverting(wxCommandEvent &event)
{
    auto *field = dynamic_cast<wxWindow *>(event.GetEventObject());
    const ParameterPlace place = m_owner.placeOf(field);
    if (place.page < 0)
        return;
    if (event.GetInt() == 0)
    {
        BeginStep(StepKind::Revert, m_owner.nameAt(place));
        NoteField(field);
    }
    else
        EndStep();
}

void EditHistory::BeginStep(StepKind kind, const std::string &name)
{
    m_steps.EndTyping();
    m_wholeStep = EditStep{kind, name, {}};
    m_noted.clear();
    m_quiet = true;
}

void EditHistory::NoteField(wxWindow *field)
{
    m_noted.emplace_back(field, field == m_tracked.get() ? m_trackedShown : ShownBy(field));
}

void EditHistory::NoteHeldValue(const ParameterPlace &place, const wxString &before, int pickedBefore,
                                const wxString &after)
{
    m_wholeStep.changes.push_back({place, before.utf8_string(), after.utf8_string(), pickedBefore, -1, 0});
}

void EditHistory::EndStep()
{
    if (!m_quiet)
        return;
    m_quiet = false;
    for (const auto &noted : m_noted)
    {
        wxWindow *field = noted.first.get();
        if (!field)
            continue;
        const Shown now = ShownBy(field);
        const Shown &was = noted.second;
        if (now.text != was.text || now.picked != was.picked)
            m_wholeStep.changes.push_back({m_owner.placeOf(field), was.text, now.text, was.picked, now.picked,
                                           was.caret});
        if (field == m_tracked.get())
            m_trackedShown = now;
    }
    m_noted.clear();
    if (!m_wholeStep.changes.empty())
        m_steps.Record(std::move(m_wholeStep));
    m_wholeStep = EditStep();
}

void EditHistory::Put(wxWindow *field, const std::string &text, int picked)
{
    FieldEdit edit;
    edit.edited = true;
    if (ParameterChoiceField *choice = ChoiceOf(field))
    {
        // No pick shows the saved value that is none of the options.
        if (picked == wxNOT_FOUND)
            choice->Revert();
        else
            choice->Pick(picked);
        return;
    }
    edit.typed = wxString::FromUTF8(text);
    FieldOf(field)->Redo(edit);
}

// The values first, quietly; then the first field is gone to, with the
// caret where it stood before the step (after an undo) or at the end of the
// text (after a redo).
void EditHistory::Apply(const EditStep &step, bool undo)
{
    m_quiet = true;
    wxWindow *first = nullptr;
    for (const FieldChange &change : step.changes)
        if (wxWindow *field = m_owner.fieldAt(change.place))
        {
            Put(field, undo ? change.before : change.after, undo ? change.pickedBefore : change.pickedAfter);
            if (!first)
                first = field;
        }
    m_quiet = false;
    if (!first)
        return;
    m_owner.goTo(step.changes.front().place);
    if (auto *text = dynamic_cast<wxTextCtrl *>(first))
    {
        if (undo)
            text->SetInsertionPoint(step.changes.front().caretBefore);
        else
            text->SetInsertionPointEnd();
    }
    Track(first);
    m_owner.announce(wxString(undo ? "Undone: " : "Redone: ") + wxString::FromUTF8(StepTitle(step)));
}

void EditHistory::onUndo(wxCommandEvent &)
{
    m_steps.EndTyping();
    if (m_steps.CanUndo())
        Apply(m_steps.Undo(), true);
}

void EditHistory::onRedo(wxCommandEvent &)
{
    m_steps.EndTyping();
    if (m_steps.CanRedo())
        Apply(m_steps.Redo(), false);
}

// The help text names the step, as plain text: the status line shows it
// when the item is highlighted.
void EditHistory::ShowItem(wxUpdateUIEvent &event, bool can, const char *verb, const EditStep *step)
{
    event.Enable(can);
    auto *frame = dynamic_cast<wxFrame *>(m_frame);
    wxMenuBar *menuBar = frame ? frame->GetMenuBar() : nullptr;
    wxMenuItem *item = menuBar ? menuBar->FindItem(event.GetId()) : nullptr;
    if (!item)
        return;
    const wxString help = step ? wxString(verb) + " " + wxString::FromUTF8(StepTitle(*step)) : wxString();
    if (item->GetHelp() != help)
        item->SetHelp(help);
}

void EditHistory::onUpdateUndo(wxUpdateUIEvent &event)
{
    const bool can = m_steps.CanUndo();
    ShowItem(event, can, "Undo", can ? &m_steps.NextUndo() : nullptr);
}

void EditHistory::onUpdateRedo(wxUpdateUIEvent &event)
{
    const bool can = m_steps.CanRedo();
    ShowItem(event, can, "Redo", can ? &m_steps.NextRedo() : nullptr);
}

// In a field the keys reach the menu's items, the entry having no history of
// its own; anywhere else (the find entry) they do nothing.
void EditHistory::onCharHook(wxKeyEvent &event)
{
    // A paste whose clipboard had no text changed nothing: the next key is
    // no part of it.
    if (!m_clipboard.recorded)
        m_clipboard = ClipboardStep();
    wxWindow *focus = wxWindow::FindFocus();
    if (!IsUndoKey(event) || !dynamic_cast<wxTextEntry *>(focus) || FieldOf(focus) ||
        (focus && FieldOf(focus->GetParent())))
    {
        event.Skip();
        return;
    }
}
