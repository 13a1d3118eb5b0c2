// An edited parameter as the page book reports it to the review, the
// questions and the find bar, and the path by which they name it.
#ifndef QUORVEX_EDITEDPARAMETER_H
#define QUORVEX_EDITEDPARAMETER_H

#include "parameterList.h"

#include <wx/string.h>

class wxWindow;

// An edited parameter: where it stands, its field (null while its page was
// never built), the names that the review shows, and its saved and shown
// texts.
struct EditedParameter
{
    ParameterPlace place;
    wxWindow *field;
    wxString page, group, name;
    wxString saved, shown;
};

// `Page › Group › Name`: a parameter as the find bar's lines and the
// questions name it in full.
wxString ParameterPath(const wxString &page, const wxString &group, const wxString &name);

#endif
