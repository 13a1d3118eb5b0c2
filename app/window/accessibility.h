// What a screen reader says of a window beside what the toolkit tells it.
// The toolkit has no call for these, so they go on the GTK widget's
// accessible object; a combo box's entry and arrow button, which take the
// focus, get the same as the box.
#ifndef QUORVEX_ACCESSIBILITY_H
#define QUORVEX_ACCESSIBILITY_H

#include <wx/string.h>

#include <cstddef>

class wxWindow;

// What the window is announced by.
void SetAccessibleName(wxWindow *window, const wxString &name);

// What is read after the name and the value: what a sighted user sees
// beside the window or from its colour. Set only when it changes.
void SetAccessibleDescription(wxWindow *window, const wxString &description);

// Tells that the window belongs to `group`, whose name a screen reader then
// gives when the user enters it.
void SetAccessibleGroup(wxWindow *window, wxWindow *group);

// A window that draws lines of text itself, seen as ATK's Text interface:
// the text is its lines, each ended by "\n" but the last; the caret stands
// at the start of a line, and a selection is of whole lines.
class AccessibleLines
{
  public:
    virtual size_t LineCount() const = 0;
    virtual wxString LineText(size_t line) const = 0;
    virtual size_t CaretLine() const = 0;
    // The lines selected, [first, end); first == end when none are.
    virtual void SelectedLines(size_t *first, size_t *end) const = 0;
    virtual void SelectLines(size_t first, size_t end) = 0;

  protected:
    ~AccessibleLines() = default;
};

// From now on, the widget of `window` that takes the focus tells `lines`
// through ATK's Text interface. Call it before anything else asks for the
// widget's accessible object. Call it again with null before `lines` goes.
void ExposeLinesAsText(wxWindow *window, AccessibleLines *lines);

// After the lines changed: the first `dropped` of the old lines went, and
// the rest are the start of the new text (the last of them perhaps longer).
// Tells a screen reader what went and what came, and announces
// `announcement` unless it is empty. Costs nothing more while no screen
// reader has read the text.
void LinesChanged(wxWindow *window, size_t dropped, const wxString &announcement);
// After the caret or the selection moved.
void LinesCaretMoved(wxWindow *window);
void LinesSelectionChanged(wxWindow *window);

#endif
