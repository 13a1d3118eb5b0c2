// A plain description of a page's child windows as a user sees them: what
// the window tests compare, and what the editor benchmark checks the editor
// and its toolkit baseline against.
#ifndef QUORVEX_WINDOW_DESCRIBER_H
#define QUORVEX_WINDOW_DESCRIBER_H

#include <wx/control.h>
#include <wx/textentry.h>
#include <wx/window.h>

#include <ostream>
#include <vector>

namespace guitest
{

// One child window of a page, as a user sees it.
struct Shown
{
    wxString kind; // the toolkit's class name
    wxPoint position;
    wxSize size;
    wxString content; // label or value

    bool operator==(const Shown &other) const
    {
        return kind == other.kind && position == other.position && size == other.size &&
               content == other.content;
    }
};

inline std::ostream &operator<<(std::ostream &out, const Shown &shown)
{
    return out << shown.kind.utf8_string() << " at (" << shown.position.x << ", " << shown.position.y << ") "
               << shown.size.x << "x" << shown.size.y << " \"" << shown.content.utf8_string() << "\"";
}

inline Shown describe(wxWindow *window)
{
    wxString content;
    if (auto *entry = dynamic_cast<wxTextEntry *>(window))
        content = entry->GetValue();
    else if (auto *control = dynamic_cast<wxControl *>(window))
        content = control->GetLabelText();
    return {window->GetClassInfo()->GetClassName(), window->GetPosition(), window->GetSize(), content};
}

inline std::vector<Shown> describeChildren(wxWindow *page)
{
    std::vector<Shown> shown;
    for (wxWindow *child : page->GetChildren())
        shown.push_back(describe(child));
    return shown;
}

} // namespace guitest

#endif
