// Copying the edited values back into the document and writing it to disk.
// Fields and param elements are paired by position: the pages were built
// from the same tree, in the order of pageRows.h, which the walk follows.
#include "MyFrame.h"

#include "atomicFile.h"
#include "documentLoad.h"
#include "fileChooser.h"
#include "fileNames.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "parameterFields.h"

#include <wx/log.h>
#include <wx/notebook.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// What Save and Save As say without a document, whatever kept it from loading.
const char *const NO_DOCUMENT = "ERROR: No XML file loaded!";

// Reads a built page's fields once, in the order of WalkPage, so that the
// i-th value belongs to the page's i-th param. Stops reading at the first
// value that cannot be saved: a character that the document's encoding
// cannot hold, or a typed one that XML does not allow.
class PageFieldsReader
{
  public:
    PageFieldsReader(wxWindow *content, DocumentEncoding encoding) : m_windows(content), m_encoding(encoding)
    {
    }

    void Row(ElementHandle &param, int)
    {
        std::string bytes;
        wxWindow *field = m_windows.TakeRow().field;
        if (m_refusal.empty())
            m_refusal = Refusal(field, param, &bytes);
        m_values.push_back(std::move(bytes));
    }
    void GroupEnd(const ElementHandle &, int) { m_windows.TakeGroupBox(); }

    // Why the first value that cannot be saved cannot; empty when all can.
    const wxString &Refusal() const { return m_refusal; }
    std::vector<std::string> TakeValues() { return std::move(m_values); }

  private:
    wxString Refusal(wxWindow *field, const ElementHandle &param, std::string *bytes) const
    {
        wxUniChar unwritable;
        if (!FieldValueBytes(field, m_encoding, bytes, &unwritable))
            return wxString::FromUTF8(UnwritableReason(unwritable.GetValue(), m_encoding));
        if (const char32_t disallowed = DisallowedInNewValue(param, *bytes, m_encoding))
            return TextFromBytes(param.attributeNamed("name"), m_encoding) + " " +
                   wxString::FromUTF8(DisallowedReason(disallowed));
        return wxString();
    }

    PageWindowWalk m_windows;
    DocumentEncoding m_encoding;
    std::vector<std::string> m_values;
    wxString m_refusal;
};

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

// Until the page book gives them: what a save writes into each page
// element, read from the built pages' fields; a page never shown has none,
// and its values go back untouched. Every built page's fields are read, once,
// before anything reaches the tree: a value that would have to change to fit
// the file, or that would make other readers refuse it, must not be saved in
// silence. Answers why the first value that cannot be saved cannot; empty
// when all can. The i-th page shows the i-th page element.
wxString ReadPageValues(wxNotebook *book, const ElementHandle &document, DocumentEncoding encoding,
                        std::vector<PageValues> *pages)
{
    pages->assign(book->GetPageCount(), PageValues());
    for (size_t i = 0; i < book->GetPageCount(); ++i)
    {
        wxWindow *content = PageContent(book->GetPage(i));
        const ElementHandle pageElement = document.childAt(static_cast<int>(i));
        if (!content || pageElement.isNull())
            continue;
        PageFieldsReader fields(content, encoding);
        WalkPage(pageElement, fields);
        if (!fields.Refusal().empty())
            return fields.Refusal();
        (*pages)[i] = {true, fields.TakeValues()};
    }
    return wxString();
}

} // namespace

bool MyFrame::SaveDocumentTo(wxString path)
{
    if (Document().isNull())
    {
        SetStatusText(NO_DOCUMENT, 0);
        return false;
    }
    std::vector<PageValues> pages;
    const wxString refusal = ReadPageValues(CurrentBook(), Document(), m_openDocument.Encoding(), &pages);
    if (!refusal.empty())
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
    // Only a load that succeeds sets the encoding: until the reload, it is
    // the one the pages were built in.
    const DocumentEncoding pagesEncoding = m_openDocument.Encoding();
    const ShownPages shown = CurrentPages();
    // The saved tree goes, so that the tree read back takes its memory;
    // until the write has ended, none stands behind the pages.
    m_pagesDocument = ElementHandle();
    const WrittenDocument written = m_openDocument.WriteAndReadBack(FileNameBytes(path), save, expected);
    // Without a tree read back, the pages, as they are, stand on the text's.
    if (!written.readBack)
        m_pagesDocument = Document();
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
    ReloadPages(shown, pagesEncoding);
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
    const DocumentEncoding pagesEncoding = m_openDocument.Encoding();
    const ShownPages shown = CurrentPages();
    LoadDocument(path);
    ReloadPages(shown, pagesEncoding);
}
