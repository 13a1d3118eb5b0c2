#include "fileChooser.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>

namespace
{
// Parameters documents first, then anything, for a document named otherwise.
const char *const DOCUMENT_WILDCARD = "*.xml|*.xml|All files (*)|*";
const int DOCUMENT_FILTER = 0;
const char *const DOCUMENT_EXTENSION = ".xml";

// Programs here carry no suffix, so the only useful filter shows every file.
#ifdef __WINDOWS__
const char EXECUTABLE_WILDCARD[] = "*.exe";
#else
const char EXECUTABLE_WILDCARD[] = "*";
#endif

// The dialog is made only where it is shown. GTK's chooser checks a name
// set in it a moment later; destroyed before that while the toolkit still
// holds it, as a dialog that is never shown may be, the check runs on the
// destroyed chooser and raises a critical for each call.
FileChooser::Answer ShowFileDialog(const FileChooser::Request &request)
{
    wxFileDialog dialog(request.parent, request.message, request.directory, request.filename,
                        request.wildcard, request.style);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    return {dialog.GetPath(), dialog.GetFilterIndex()};
}
} // namespace

FileChooser::FileChooser(wxWindow *parent) : m_parent(parent), m_run(ShowFileDialog)
{
}

wxString FileChooser::DocumentToOpen(const wxString &proposed)
{
    return Document(wxFD_OPEN, proposed);
}

wxString FileChooser::DocumentToSaveAs(const wxString &proposed,
                                       const std::function<bool(const wxString &)> &mayReplace)
{
    wxString chosen = proposed;
    for (;;)
    {
        const wxString path = Document(wxFD_SAVE, chosen);
        if (path.empty() || mayReplace(path))
            return path;
        chosen = path;
    }
}

wxString FileChooser::Executable(const wxString &current, bool selected)
{
    const wxString name = selected ? wxFileNameFromPath(current) : wxString();
    return m_run({m_parent, "Select a file", wxPathOnly(current), name, EXECUTABLE_WILDCARD, 0}).path;
}

// Open File and Save As ask for a document through the same dialog. A name
// typed without an extension while the parameters filter is chosen is given
// the filter's.
wxString FileChooser::Document(long style, const wxString &proposed)
{
    const bool saving = (style & wxFD_SAVE) != 0;
    const Answer answer = m_run({m_parent, saving ? "Save As" : "Select a file", wxPathOnly(proposed),
                                 wxFileNameFromPath(proposed), DOCUMENT_WILDCARD, style});
    if (saving && !answer.path.empty() && answer.filter == DOCUMENT_FILTER &&
        wxFileName(answer.path).GetExt().empty())
        return answer.path + DOCUMENT_EXTENSION;
    return answer.path;
}
