// The find bar above the page book: a search entry, the "Edited only"
// toggle and the list of what they find. It knows nothing of documents: the
// frame gives it lines to show and hears where the user wants to go.
#ifndef QUORVEX_FINDBAR_H
#define QUORVEX_FINDBAR_H

#include <wx/panel.h>

#include <functional>
#include <vector>

class wxCheckBox;
class wxDataViewCtrl;
class wxDataViewEvent;
class wxTextCtrl;
class FindLines;

class FindBar : public wxPanel
{
  public:
    // What the bar asks of its owner.
    struct Owner
    {
        // The query or the toggle changed: the lines are to be made anew.
        std::function<void()> searchChanged;
        // Go to the line at this index, or step to the next (+1) or the
        // previous (-1) line from the last one gone to.
        std::function<void(int line)> goToLine;
        std::function<void(int step)> goToStep;
        // Escape: the bar is to close.
        std::function<void()> close;
    };

    // The most lines the list shows; what is left is counted on one more line.
    static constexpr size_t MOST_LINES = 200;

    FindBar(wxWindow *parent, Owner owner);

    wxString Query() const;
    bool EditedOnly() const;
    // The toggle as a user sets it; the bar tells its owner.
    void SetEditedOnly(bool editedOnly);
    void FocusEntry();

    // The lines as Pango markup, at most MOST_LINES of them, and how many
    // more there are. The first line becomes the chosen one.
    void ShowLines(std::vector<wxString> lines, size_t more);
    size_t LineCount() const;
    // The line chosen in the list (-1: none), as the arrow keys move it.
    int ChosenLine() const;
    void ChooseLine(int line);
    // The line that was gone to last, -1 when none since the lines changed.
    int LastLine() const { return m_lastLine; }
    void SetLastLine(int line) { m_lastLine = line; }

    // Whether a window is the entry, where Enter goes to the chosen line.
    bool IsEntry(const wxWindow *window) const;

    // What a key in the bar does: Escape closes it, the arrows choose a line
    // from the entry, Enter goes there (Shift+Enter: back). False when the key
    // is none of the bar's.
    bool HandleKey(int keyCode, bool shiftDown, const wxWindow *focus);

    wxTextCtrl *Entry() const { return m_entry; }
    wxDataViewCtrl *List() const { return m_list; }

  private:
    void onCharHook(wxKeyEvent &event);
    void onActivated(wxDataViewEvent &event);
    void EnterPressed(bool shiftDown);

    Owner m_owner;
    wxTextCtrl *m_entry;
    wxCheckBox *m_editedOnly;
    wxDataViewCtrl *m_list;
    FindLines *m_lines; // the list's model; the list holds a reference
    int m_lastLine = -1;
};

#endif
