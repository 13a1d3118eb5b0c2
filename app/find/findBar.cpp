#include "findBar.h"

#include "accessibility.h"
#include "layoutBoundary.h"

#include <wx/checkbox.h>
#include <wx/dataview.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <utility>

// The list's lines, given whole: one Reset redraws the list, however many
// lines changed, so a keystroke costs the same for 1 match or 200.
class FindLines : public wxDataViewVirtualListModel
{
  public:
    void Show(std::vector<wxString> lines)
    {
        m_lines = std::move(lines);
        Reset(static_cast<unsigned>(m_lines.size()));
    }

    size_t Count() const { return m_lines.size(); }

    unsigned int GetColumnCount() const override { return 1; }
    wxString GetColumnType(unsigned int) const override { return "string"; }

    void GetValueByRow(wxVariant &value, unsigned int row, unsigned int) const override
    {
        value = row < m_lines.size() ? m_lines[row] : wxString();
    }

    bool SetValueByRow(const wxVariant &, unsigned int, unsigned int) override { return false; }

  private:
    std::vector<wxString> m_lines;
};

namespace
{
// The height of the list: a few lines, so that the page below keeps room.
const int LIST_HEIGHT = 130;
// The column's width, wider than any window: a fixed width spares the list
// measuring every line's text on each keystroke.
const int LINE_WIDTH = 2000;
} // namespace

FindBar::FindBar(wxWindow *parent, Owner owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      m_owner(std::move(owner))
{
    m_entry = new wxTextCtrl(this, wxID_ANY);
    m_entry->SetHint("Find a parameter");
    m_editedOnly = new wxCheckBox(this, wxID_ANY, "Edited only");
    m_list = new wxDataViewCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(-1, LIST_HEIGHT),
                                wxDV_SINGLE | wxDV_NO_HEADER);
    m_lines = new FindLines;
    m_list->AssociateModel(m_lines);
    m_lines->DecRef();
    auto *renderer = new wxDataViewTextRenderer("string", wxDATAVIEW_CELL_ACTIVATABLE);
    renderer->EnableMarkup();
    m_list->AppendColumn(new wxDataViewColumn("Match", renderer, 0, LINE_WIDTH, wxALIGN_LEFT));
    // Every line is as wide as the column and as high as one line of text:
    // the list then never lays out a line's markup to measure it.
    GtkCellRenderer *cell = renderer->GetGtkHandle();
    g_object_set(cell, "text", "Ag", nullptr);
    int lineHeight = 0;
    gtk_cell_renderer_get_preferred_height(cell, m_list->GtkGetTreeView(), nullptr, &lineHeight);
    gtk_cell_renderer_set_fixed_size(cell, LINE_WIDTH, lineHeight);

    GtkWidget *tree = m_list->GtkGetTreeView();
    // Every line is as high as the first: the list need not measure them.
    gtk_tree_view_set_fixed_height_mode(GTK_TREE_VIEW(tree), TRUE);
    // New lines lay out the list alone, whose height is fixed.
    LayOutWithin(tree);
    // A click on a line goes there, as a double click and Enter do.
    gtk_tree_view_set_activate_on_single_click(GTK_TREE_VIEW(tree), TRUE);
    SetAccessibleName(m_entry, "Find parameter");
    // The list's scrolled window takes the focus too, before its lines.
    SetAccessibleName(m_list, "Matching parameters");
    SetAccessibleName(m_editedOnly, "Edited only");

    wxBoxSizer *top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_entry, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    top->Add(m_editedOnly, 0, wxALIGN_CENTER_VERTICAL);
    wxBoxSizer *column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 0, wxEXPAND | wxBOTTOM, 4);
    column->Add(m_list, 0, wxEXPAND);
    SetSizer(column);

    m_entry->Bind(wxEVT_TEXT, [this](wxCommandEvent &) { m_owner.searchChanged(); });
    m_editedOnly->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent &) { m_owner.searchChanged(); });
    m_list->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &FindBar::onActivated, this);
    Bind(wxEVT_CHAR_HOOK, &FindBar::onCharHook, this);
}

wxString FindBar::Query() const
{
    return m_entry->GetValue();
}

bool FindBar::EditedOnly() const
{
    return m_editedOnly->GetValue();
}

void FindBar::SetEditedOnly(bool editedOnly)
{
    if (m_editedOnly->GetValue() == editedOnly)
        return;
    m_editedOnly->SetValue(editedOnly);
    m_owner.searchChanged();
}

void FindBar::FocusEntry()
{
    m_entry->SetFocus();
    m_entry->SelectAll();
}

void FindBar::ShowLines(std::vector<wxString> lines, size_t more)
{
    if (more > 0)
        lines.push_back(wxString::Format("and %zu more", more));
    m_lines->Show(std::move(lines));
    m_lastLine = -1;
    ChooseLine(LineCount() > 0 ? 0 : -1);
}

// The line that counts what is not shown is no line to go to.
size_t FindBar::LineCount() const
{
    const size_t count = m_lines->Count();
    return count > MOST_LINES ? MOST_LINES : count;
}

int FindBar::ChosenLine() const
{
    const wxDataViewItem item = m_list->GetSelection();
    if (!item.IsOk())
        return -1;
    const int line = static_cast<int>(m_lines->GetRow(item));
    return line < static_cast<int>(LineCount()) ? line : -1;
}

void FindBar::ChooseLine(int line)
{
    if (line < 0 || line >= static_cast<int>(LineCount()))
    {
        m_list->UnselectAll();
        return;
    }
    const wxDataViewItem item = m_lines->GetItem(static_cast<unsigned>(line));
    m_list->Select(item);
    m_list->EnsureVisible(item);
}

bool FindBar::IsEntry(const wxWindow *window) const
{
    return window == m_entry;
}

bool FindBar::HandleKey(int keyCode, bool shiftDown, const wxWindow *focus)
{
    switch (keyCode)
    {
    case WXK_ESCAPE:
        m_owner.close();
        return true;
    case WXK_UP:
    case WXK_DOWN:
        if (!IsEntry(focus) || LineCount() == 0)
            return false;
        ChooseLine(std::max(0, std::min(ChosenLine() + (keyCode == WXK_DOWN ? 1 : -1),
                                        static_cast<int>(LineCount()) - 1)));
        return true;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        if (!IsEntry(focus))
            return false;
        EnterPressed(shiftDown);
        return true;
    default:
        return false;
    }
}

// Enter goes to the chosen line; once there, Enter again goes on to the
// next one, as it does from the field it reached.
void FindBar::EnterPressed(bool shiftDown)
{
    const int chosen = ChosenLine();
    if (shiftDown)
        m_owner.goToStep(-1);
    else if (chosen >= 0 && chosen != m_lastLine)
        m_owner.goToLine(chosen);
    else
        m_owner.goToStep(1);
}

void FindBar::onCharHook(wxKeyEvent &event)
{
    if (!HandleKey(event.GetKeyCode(), event.ShiftDown(), wxWindow::FindFocus()))
        event.Skip();
}

void FindBar::onActivated(wxDataViewEvent &event)
{
    const wxDataViewItem item = event.GetItem();
    if (!item.IsOk())
        return;
    const int line = static_cast<int>(m_lines->GetRow(item));
    if (line < static_cast<int>(LineCount()))
        m_owner.goToLine(line);
}
