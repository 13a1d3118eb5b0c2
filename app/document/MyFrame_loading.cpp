// MyFrame, loading: choosing a document, reading it into the tree and
// saying how the load went; the page book builds the pages from it.
#include "MyFrame.h"

#include "documentLoad.h"
#include "fileNames.h"
#include "pageBook.h"

#include <wx/dnd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <stdlib.h>
#include <unistd.h>

namespace
{
// Run changes the working directory later, so a relative path is fixed
// against the directory the program started in. Works on the bytes, so that
// a folder name in no encoding stays what it is.
std::string AbsolutePath(const std::string &path)
{
    if (path.empty() || path[0] == '/')
        return path;
    size_t start = 0;
    while (path.compare(start, 2, "./") == 0)
        start += 2;
    char *cwd = getcwd(nullptr, 0);
    if (!cwd)
        return path;
    std::string absolute = cwd;
    free(cwd);
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path.substr(start);
}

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
    const wxString path = ChooseDocumentFile(wxFD_OPEN, m_parametersPath);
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
    m_parametersPath = FileNameFromBytes(AbsolutePath(FileNameBytes(path)));
    LoadDocument(m_parametersPath);
    BuildPages();
}

void MyFrame::ReloadDocument()
{
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    LoadDocument(m_parametersPath);
    SetStatusText(LoadStatusText(), 0);
    m_pageBook->Reload(shown, m_document, m_documentEncoding, PageBook::Edits::Discard);
}

void MyFrame::LoadDocument(const wxString &path)
{
    DocumentRead read = ReadDocumentFile(path);
    TakeDocumentRead(read);
}

// Every read of the document comes here: Open, a reload, a look that found a
// change. Only a regular file is read, and opening never waits: a named pipe
// would hold the window until some other program wrote to it, and a device
// may never end. Also keeps what the file held, for a later look to tell
// whether another program changed it; the stamp is the one of the file as it
// was opened.
MyFrame::DocumentRead MyFrame::ReadDocumentFile(const wxString &path)
{
    DocumentRead read;
    read.path = FileNameBytes(path);
    FileBytesRead kept;
    int textIsUtf8 = 0;
    read.document = openDocumentReporting(read.path.c_str(), DOCUMENT_TAG, &read.report, &textIsUtf8, &kept,
                                          LOAD_REGULAR_FILES);
    read.encoding = DetectDocumentEncoding(read.document, textIsUtf8 != 0, read.report.declaredEncoding);
    read.bytes.reset(kept.bytes);
    read.size = kept.size;
    read.stamp = kept.bytes ? StampOfStatus(kept.status) : StampOfFile(read.path);
    return read;
}

void MyFrame::TakeDocumentRead(DocumentRead &read)
{
    TakeDocument(read.document, read.report, read.encoding, read.bytes.get(), read.size);
    RememberReadFile(read);
}

void MyFrame::TakeLoadedDocument(const ElementHandle &document, const ParseReport &report, bool textIsUtf8,
                                 const char *text, size_t size)
{
    TakeDocument(document, report, DetectDocumentEncoding(document, textIsUtf8, report.declaredEncoding), text,
                 size);
}

void MyFrame::TakeDocument(const ElementHandle &document, const ParseReport &report, DocumentEncoding encoding,
                           const char *text, size_t size)
{
    m_document = document;
    m_loadReport = report;
    m_loadWarning = LoadWarning();
    if (!m_document.isNull())
        m_loadWarning = FirstInText(RepairWarning(report), HiddenParameterWarning(m_document, text, size));
    // After a failed load the old pages stay on screen, read as before.
    if (!m_document.isNull())
        m_documentEncoding = encoding;
}

wxString MyFrame::LoadStatusText() const
{
    if (!m_document.isNull())
        return DisplayedFileName(m_parametersPath) + " loaded." + WarningText(m_loadWarning);
    // Without a path there is no reason to give: nothing was asked for.
    if (m_parametersPath.empty() || m_loadReport.error == PARSE_ERR_NONE)
        return "ERROR: No XML file loaded!";
    return "ERROR: No XML file loaded! (" + wxString::FromUTF8(LoadFailureReason(m_loadReport)) + ")";
}
