// MyFrame, saving: the page book's values written back into the document and
// onto disk through the open document, and the pages reloaded from the file.
#include "MyFrame.h"

#include "atomicFile.h"
#include "documentLoad.h"
#include "fileChooser.h"
#include "fileNames.h"
#include "pageBook.h"
#include "parameterDocument.h"

#include <wx/log.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// What Save and Save As say without a document, whatever kept it from loading.
const char *const NO_DOCUMENT = "ERROR: No XML file loaded!";

// The status text of a save that wrote nothing, and why.
wxString NotCreatedMessage(const wxString &reason)
{
    return "ERROR: No XML file created! (" + reason + ")";
}

// The system's reason of a failed write. A failed in-place write whose old
// bytes could not be put back has damaged the file: the user must hear it.
wxString WriteFailureReason(int error, bool oldContentLost)
{
    return wxSysErrorMsgStr(error) + (oldContentLost ? "; the old content could not be put back" : "");
}

} // namespace

bool MyFrame::SaveDocumentTo(wxString path)
{
    if (Document().isNull())
    {
        SetStatusText(NO_DOCUMENT, 0);
        return false;
    }
    // Every page's values are read, once, before anything reaches the tree:
    // a value that would have to change to fit the file, or that would make
    // other readers refuse it, must not be saved in silence.
    std::vector<PageValues> pages;
    wxString refusal;
    if (!m_pageBook->ValuesToSave(&pages, &refusal))
    {
        SetStatusText(NotCreatedMessage(refusal), 0);
        return false;
    }
    // The fields keep what was typed when the save stops here.
    const DocumentSave save(Document(), m_openDocument.Encoding(), pages);
    if (!save.HasText())
    {
        SetStatusText(NotCreatedMessage(parseErrorMessage(PARSE_ERR_OUT_OF_MEMORY)), 0);
        return false;
    }
    // As late as can be: a change that another program made since the last
    // look is not written over unasked.
    ExpectedVersion expected;
    if (!MayWriteOverFile(path, &expected))
        return false;
    return WriteAndReload(path, save, expected);
}

// The document writes and reads back (OpenDocument::WriteAndReadBack); the
// pages go with what it found. Only the built pages' elements stay meanwhile,
// for the comparison of their rows. Should the file not read back (changed
// since it was written), the pages stay as they were, edits included, on the
// text's tree, so that the edits can be saved again. A version that another
// program wrote while ours went to disk is asked about as any change nobody
// has seen, and replaced only when the user says so.
bool MyFrame::WriteAndReload(const wxString &path, const DocumentSave &save, const ExpectedVersion &expected)
{
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    // The saved tree goes, so that the tree read back takes its memory;
    // until the write has ended, none stands behind the pages.
    m_pageBook->StandOn(ElementHandle());
    const WrittenDocument written = m_openDocument.WriteAndReadBack(FileNameBytes(path), save, expected);
    // Without a tree read back, the pages, as they are, stand on the text's.
    if (!written.readBack)
        m_pageBook->StandOn(Document());
    switch (written.write.outcome)
    {
    case ReplaceOutcome::Failed:
        SetStatusText(
            NotCreatedMessage(WriteFailureReason(written.write.error, written.write.oldContentLost)), 0);
        return false;
    case ReplaceOutcome::ChangedMeanwhile:
        if (m_questions->MayReplaceChangedFile(ShownFileName(path)))
            return WriteAndReload(path, save, VersionWithStamp(written.found));
        // Declined: the watcher's look that follows need not ask again.
        m_openDocument.Notice(written.found);
        SetStatusText(NotCreatedMessage(ShownFileName(path) + " changed on disk while it was being saved"), 0);
        return false;
    case ReplaceOutcome::Replaced:
        break;
    }
    // What was written is the document's file from now on.
    WatchCurrentFile();
    if (!written.readBack)
    {
        SetStatusText(LoadStatusText(), 0);
        return true;
    }
    // The tree read back, the text's or the file's, gets the pages.
    SetStatusText(LoadStatusText(), 0);
    m_pageBook->Reload(shown, Document(), m_openDocument.Encoding(), PageBook::Edits::Discard);
    return true;
}

void MyFrame::onSave(wxCommandEvent &)
{
    SaveDocumentTo(ParametersPath());
}

void MyFrame::onSaveAs(wxCommandEvent &)
{
    const wxString path =
        m_fileChooser->DocumentToSaveAs(ParametersPath(), [this](const wxString &path) { return MayReplaceFile(path); });
    if (path.empty())
        return;
    if (Document().isNull())
    {
        OpenInsteadOfSaving(path);
        return;
    }
    // The save makes the chosen file current. A failed write keeps the
    // edited document and its path: loading the chosen file over it would
    // lose the typed values and hide the error.
    SaveDocumentTo(path);
}

// With no document there is nothing to save and nothing to lose: a chosen
// file that is there is opened. A new name is no file to open, and no load
// failed on it: the status says the text alone, and the path stays.
void MyFrame::OpenInsteadOfSaving(const wxString &path)
{
    if (access(FileNameBytes(path).c_str(), F_OK) != 0)
    {
        SetStatusText(NO_DOCUMENT, 0);
        return;
    }
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    LoadDocument(path);
    SetStatusText(LoadStatusText(), 0);
    m_pageBook->Reload(shown, Document(), m_openDocument.Encoding(), PageBook::Edits::Discard);
}
