// MyFrame, loading: choosing a document, reading it into the tree and
// saying how the load went; the page book builds the pages from it.
#include "MyFrame.h"

#include "documentLoad.h"
#include "editHistory.h"
#include "fileChooser.h"
#include "fileNames.h"
#include "pageBook.h"

#include <wx/dnd.h>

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

void MyFrame::AcceptDroppedDocuments()
{
    SetDropTarget(new DocumentDropTarget(this));
}

void MyFrame::onOpenFile(wxCommandEvent &)
{
    if (!SettleUnsavedEdits())
        return;
    const wxString path = m_fileChooser->DocumentToOpen(ParametersPath());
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
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    LoadDocument(ParametersPath());
    SetStatusText(LoadStatusText(), 0);
    // The edits are gone, and with them what undo could take back.
    m_pageBook->History().Restart();
    m_pageBook->Reload(shown, Document(), m_openDocument.Encoding(), PageBook::Edits::Discard);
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
