// What a screen reader says of a window beside what the toolkit tells it.
// The toolkit has no call for these, so they go on the GTK widget's
// accessible object; a combo box's entry and arrow button, which take the
// focus, get the same as the box.
#ifndef QUORVEX_ACCESSIBILITY_H
#define QUORVEX_ACCESSIBILITY_H

#include <wx/string.h>

class wxWindow;

// What the window is announced by.
void SetAccessibleName(wxWindow *window, const wxString &name);

// What is read after the name and the value: what a sighted user sees
// beside the window or from its colour. Set only when it changes.
void SetAccessibleDescription(wxWindow *window, const wxString &description);

// Tells that the window belongs to `group`, whose name a screen reader then
// gives when the user enters it.
void SetAccessibleGroup(wxWindow *window, wxWindow *group);

#endif
