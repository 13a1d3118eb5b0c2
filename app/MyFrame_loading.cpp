// MyFrame, loading: choosing a document, reading it into the tree and
// building its pages.
#include "MyFrame.h"

#include "fileNames.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>

namespace
{
// Run changes the working directory later, so a relative path is fixed
// against the directory the program started in.
wxString AbsolutePath(const wxString &path)
{
    if (path.empty() || wxIsAbsolutePath(path))
        return path;
    wxString relative = path;
    while (relative.StartsWith("./", &relative))
    {
    }
    return wxGetCwd() + wxFILE_SEP_PATH + relative;
}
} // namespace

// Open File and Save As ask for a document through the same dialog.
wxString MyFrame::ChooseDocumentFile()
{
    wxFileDialog dialog(this, "Select a file", wxEmptyString, wxEmptyString, wxFileSelectorDefaultWildcardStr,
                        0, wxDefaultPosition);
    dialog.SetWildcard("*.xml");
    return m_runFileDialog(dialog);
}

void MyFrame::onOpenFile(wxCommandEvent &)
{
    const wxString path = ChooseDocumentFile();
    // Cancel keeps everything as it was: a rebuild would throw away what was
    // typed since the last save.
    if (path.empty())
        return;
    m_parametersPath = path;
    LoadDocument(m_parametersPath);
    BuildPages();
}

void MyFrame::LoadFromPath(const wxString &path)
{
    m_parametersPath = AbsolutePath(path);
    LoadDocument(m_parametersPath);
    BuildPages();
}

// After a save: the window stays as the user left it.
void MyFrame::ReloadDocument()
{
    LoadDocument(m_parametersPath);
    ReloadPages();
}

void MyFrame::LoadDocument(const wxString &path)
{
    m_document = openDocumentReporting(FileNameBytes(path).c_str(), "System");
}
