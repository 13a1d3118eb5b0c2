// MyFrame, loading: choosing a document, reading it into the tree and
// saying how the load went; MyFrame_pages.cpp builds the pages from it.
#include "MyFrame.h"

#include "documentLoad.h"
#include "fileNames.h"

#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

namespace
{
// What the load warns of, after its text: the document loaded, but may hide
// what its author meant. Nothing for a clean one.
wxString WarningText(const LoadWarning &warning)
{
    if (!warning.message)
        return wxString();
    if (warning.line == 0)
        return wxString::Format(" Warning: %s.", warning.message);
    return wxString::Format(" Warning: %s at line %d.", warning.message, warning.line);
}

// Parameters documents first, then anything, for a document named otherwise.
const char *const DOCUMENT_WILDCARD = "*.xml|*.xml|All files (*)|*";
const int DOCUMENT_FILTER = 0;
const char *const DOCUMENT_EXTENSION = ".xml";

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
// open or a save dialog (wxFD_OPEN, wxFD_SAVE), in the folder of `proposed`,
// with it selected; the question before an existing file is replaced is our
// own (MayReplaceFile), not the dialog's. A name typed without an extension
// while the parameters filter is chosen is given the filter's.
wxString MyFrame::ChooseDocumentFile(long style, const wxString &proposed)
{
    const bool saving = (style & wxFD_SAVE) != 0;
    const wxString folder = wxPathOnly(proposed);
    const wxString name = wxFileNameFromPath(proposed);
    const FileDialogAnswer answer =
        m_runFileDialog({this, saving ? "Save As" : "Select a file", folder, name, DOCUMENT_WILDCARD, style});
    if (saving && !answer.path.empty() && answer.filter == DOCUMENT_FILTER &&
        wxFileName(answer.path).GetExt().empty())
        return answer.path + DOCUMENT_EXTENSION;
    return answer.path;
}

void MyFrame::AcceptDroppedDocuments()
{
    SetDropTarget(new DocumentDropTarget(this));
}

void MyFrame::onOpenFile(wxCommandEvent &)
{
    if (!SettleUnsavedEdits())
        return;
    const wxString path = ChooseDocumentFile(wxFD_OPEN, ParametersPath());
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

wxString MyFrame::ParametersPath() const
{
    return FileNameFromBytes(m_openDocument.Path());
}

// Run changes the working directory later, so a relative path is fixed
// against the directory the program started in.
void MyFrame::LoadFromPath(const wxString &path)
{
    LoadDocument(FileNameFromBytes(AbsolutePath(FileNameBytes(path))));
    BuildPages();
}

void MyFrame::ReloadDocument()
{
    // Only a load that succeeds sets the encoding, and it builds pages from
    // it: until this load, it is the one the pages were built in.
    const DocumentEncoding pagesEncoding = m_openDocument.Encoding();
    const ShownPages shown = CurrentPages();
    LoadDocument(ParametersPath());
    ReloadPages(shown, pagesEncoding);
}

// The watch follows what was read: the file, or none after a failure.
void MyFrame::LoadDocument(const wxString &path)
{
    m_openDocument.Load(FileNameBytes(path));
    WatchCurrentFile();
}

wxString MyFrame::LoadStatusText() const
{
    // A save whose file did not read back keeps its document: the load failed.
    const ParseReport &report = m_openDocument.LoadReport();
    if (!Document().isNull() && report.error == PARSE_ERR_NONE)
        return DisplayedFileName(ParametersPath()) + " loaded." + WarningText(m_openDocument.Warning());
    // Without a path there is no reason to give: nothing was asked for.
    if (m_openDocument.Path().empty() || report.error == PARSE_ERR_NONE)
        return "ERROR: No XML file loaded!";
    return "ERROR: No XML file loaded! (" + wxString::FromUTF8(LoadFailureReason(report)) + ")";
}
