// MyFrame, loading: choosing a document, reading it into the tree and
// building its pages.
#include "MyFrame.h"

#include "fileNames.h"

#include <wx/dnd.h>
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

// Parameters documents first, then anything, for a document named otherwise.
const char *const DOCUMENT_WILDCARD = "*.xml|*.xml|All files (*)|*";

// A file dropped on the window is opened as Open File opens it.
class DocumentDropTarget : public wxFileDropTarget
{
  public:
    explicit DocumentDropTarget(MyFrame *frame) : m_frame(frame) {}

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString &paths) override
    {
        // One document at a time: several files name no one to open.
        if (paths.size() != 1)
            return false;
        m_frame->OpenDocumentFile(paths[0]);
        return true;
    }

  private:
    MyFrame *m_frame;
};
} // namespace

// Open File and Save As ask for a document through the same dialog: an
// open or a save dialog (wxFD_OPEN, wxFD_SAVE), in the current document's
// folder. Save As also offers the current name; the question before an
// existing file is replaced is our own (MayReplaceFile), not the dialog's.
wxString MyFrame::ChooseDocumentFile(long style)
{
    const bool saving = (style & wxFD_SAVE) != 0;
    const wxString folder = wxPathOnly(m_parametersPath);
    const wxString name = saving ? wxFileNameFromPath(m_parametersPath) : wxString();
    wxFileDialog dialog(this, saving ? "Save As" : "Select a file", folder, name, DOCUMENT_WILDCARD, style,
                        wxDefaultPosition);
    return m_runFileDialog(dialog);
}

void MyFrame::AcceptDroppedDocuments()
{
    SetDropTarget(new DocumentDropTarget(this));
}

void MyFrame::onOpenFile(wxCommandEvent &)
{
    if (!SettleUnsavedEdits())
        return;
    const wxString path = ChooseDocumentFile(wxFD_OPEN);
    // Cancel keeps everything as it was: a rebuild would throw away what was
    // typed since the last save.
    if (!path.empty())
        LoadFromPath(path);
}

void MyFrame::OpenDocumentFile(const wxString &path)
{
    if (SettleUnsavedEdits())
        LoadFromPath(path);
}

void MyFrame::LoadFromPath(const wxString &path)
{
    m_parametersPath = AbsolutePath(path);
    LoadDocument(m_parametersPath);
    BuildPages();
}

void MyFrame::ReloadDocument()
{
    LoadDocument(m_parametersPath);
    BuildPages();
}

void MyFrame::LoadDocument(const wxString &path)
{
    m_document = openDocumentReporting(FileNameBytes(path).c_str(), "System");
}
