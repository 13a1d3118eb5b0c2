// Copying the edited values back into the document and writing it to disk.
// Fields and param elements are paired by position: the pages were built
// from the same tree, in the order of pageRows.h, which the walk follows.
#include "MyFrame.h"

#include "atomicFile.h"
#include "documentLoad.h"
#include "documentSave.h"
#include "fileNames.h"
#include "heapText.h"
#include "pageBook.h"
#include "parameterDocument.h"

#include <wx/filedlg.h>
#include <wx/log.h>

#include <errno.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{

// What Save and Save As say without a document, whatever kept it from loading.
const char *const NO_DOCUMENT = "ERROR: No XML file loaded!";

// Stores a page's values into its params, in the same order.
class PageValuesWriter
{
  public:
    explicit PageValuesWriter(const std::vector<std::string> &values) : m_values(values) {}

    // The same walk as the reader's, over the same element: one value a row.
    void Row(ElementHandle &param, int) { m_stored = StoreValue(param, m_values[m_next++]) && m_stored; }
    void GroupEnd(const ElementHandle &, int) {}

    // False when a value could not be stored.
    bool Stored() const { return m_stored; }

  private:
    const std::vector<std::string> &m_values;
    size_t m_next = 0;
    bool m_stored = true;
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

// The tree of a saved text, made as the loader makes it from a file with
// those bytes, with what the load reports.
struct TreeOfText
{
    ElementHandle document;
    ParseReport report = PARSE_REPORT_NONE;
    bool textIsUtf8 = false;
};

// The loader's memory estimate may refuse the text although a tree of it
// existed a moment ago: then the tree is made without the estimate.
TreeOfText ReadTreeOfText(const char *text, size_t size)
{
    TreeOfText tree;
    int textIsUtf8 = 0;
    tree.document = loadDocumentText(text, size, DOCUMENT_TAG, &tree.report, &textIsUtf8);
    tree.textIsUtf8 = textIsUtf8 != 0;
    if (tree.document.isNull())
    {
        tree.report = PARSE_REPORT_NONE;
        tree.textIsUtf8 = false;
        tree.document = parseDocumentText(text, DOCUMENT_TAG, &tree.report);
    }
    return tree;
}

} // namespace

bool MyFrame::SaveDocumentTo(wxString path)
{
    if (m_document.isNull())
    {
        SetStatusText(NO_DOCUMENT, 0);
        return false;
    }

    // Every page's values are read, once, before anything reaches the tree:
    // a value that would have to change to fit the file, or that would make
    // other readers refuse it, must not be saved in silence. The i-th page
    // shows the i-th page element.
    std::vector<PageValues> pageValues;
    wxString refusal;
    if (!m_pageBook->ValuesToSave(&pageValues, &refusal))
    {
        SetStatusText(NotCreatedMessage(refusal), 0);
        return false;
    }

    // A page that was shown, or holds values, is written back from them. A
    // page that never was goes back as if it had been shown and left
    // untouched. A value that cannot be stored fails the save, which would
    // otherwise write the old one; the fields keep what was typed.
    bool stored = true;
    for (size_t i = 0; i < pageValues.size(); ++i)
    {
        const ElementHandle pageElement = m_document.childAt(static_cast<int>(i));
        if (pageElement.isNull())
            break;
        if (pageValues[i].given)
        {
            PageValuesWriter values(pageValues[i].values);
            WalkPage(pageElement, values);
            stored = values.Stored() && stored;
        }
        else
            stored = StoreUntouchedValues(pageElement) && stored;
    }
    if (!stored)
    {
        SetStatusText(NotCreatedMessage(parseErrorMessage(PARSE_ERR_OUT_OF_MEMORY)), 0);
        return false;
    }

    size_t length = 0;
    const HeapText text(SavedDocumentText(m_document, m_documentEncoding, &length));
    if (!text)
    {
        SetStatusText(NotCreatedMessage(parseErrorMessage(PARSE_ERR_OUT_OF_MEMORY)), 0);
        return false;
    }
    // As late as can be: a change that another program made since the last
    // look is not written over unasked.
    ExpectedVersion expected;
    if (!MayWriteOverFile(path, &expected))
        return false;
    return WriteAndReload(path, text.get(), length, expected);
}

// Most of a save's time goes to the system putting the file on disk. Meanwhile
// the tree that the reload would read is made from the same bytes, as the
// loader makes it from a file, and it is taken once the file is found to hold
// exactly them. The tree that was written is released first, so that the new
// one takes its memory instead of memory the process has never touched, which
// the system must first provide (a large document's save took half as long
// again for it); only the built pages' elements stay, for the comparison of
// their rows. Should the file not read back (changed since it was written),
// the document stays the text's tree, so that the edits can be saved again,
// and the pages stay as they were, edits included. A version that another
// program wrote while ours went to disk is asked about as any change nobody
// has seen, and replaced only when the user says so.
bool MyFrame::WriteAndReload(const wxString &path, const char *text, size_t size, const ExpectedVersion &expected)
{
    m_fileWriter.Start(FileNameBytes(path), text, size, expected, *m_fileOperations);
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    // The pages, as they are, stand on `tree` from here on.
    const auto standPagesOn = [this](const ElementHandle &tree) {
        m_document = tree;
        m_pageBook->StandOn(tree);
    };
    // The saved tree goes first; until one of the two trees below is taken,
    // none stands behind the pages.
    standPagesOn(ElementHandle());
    const TreeOfText textTree = ReadTreeOfText(text, size);

    int error = 0;
    bool oldContentLost = false;
    const ReplaceOutcome outcome = m_fileWriter.Finish(&error, &oldContentLost);
    if (outcome != ReplaceOutcome::Replaced)
    {
        // The text's tree holds what the saved one held, typed values
        // included, so a later save to a writable place still has them; the
        // fields keep what was typed.
        standPagesOn(textTree.document);
        if (outcome == ReplaceOutcome::Failed)
        {
            SetStatusText(NotCreatedMessage(WriteFailureReason(error, oldContentLost)), 0);
            return false;
        }
        const FileStamp found = StampOfFile(FileNameBytes(path));
        if (MayReplaceChangedFile(path))
            return WriteAndReload(path, text, size, VersionWithStamp(found));
        // Declined: the watcher's look that follows need not ask again.
        m_fileVersion.Notice(found);
        SetStatusText(NotCreatedMessage(ShownFileName(path) + " changed on disk while it was being saved"), 0);
        return false;
    }
    // What was written is the document's file from now on, and is read back.
    m_parametersPath = path;
    // The stamp before the comparison: a change after it shows as another stamp.
    const FileStamp writtenStamp = StampOfFile(FileNameBytes(path));
    if (FileHoldsExactly(FileNameBytes(path), text, size))
    {
        // The file holds the text: the text's tree is the document read back.
        TakeLoadedDocument(textTree.document, textTree.report, textTree.textIsUtf8, text, size);
        RememberWrittenFile(path, writtenStamp, text, size);
    }
    else
        LoadDocument(path); // changed since it was written: the file's tree, as it is now
    if (m_document.isNull())
    {
        // Nothing was read back: the pages stay on the text's tree.
        SetStatusText(LoadStatusText(), 0);
        standPagesOn(textTree.document);
        return true;
    }
    // The tree read back, the text's or the file's, gets the pages.
    SetStatusText(LoadStatusText(), 0);
    m_pageBook->Reload(shown, m_document, m_documentEncoding, PageBook::Edits::Discard);
    return true;
}

void MyFrame::onSave(wxCommandEvent &)
{
    SaveDocumentTo(m_parametersPath);
}

// Cancel in the question before a file is replaced goes back to the dialog,
// with the chosen name kept, until a file is chosen that may be written or
// the dialog is cancelled.
wxString MyFrame::ChooseSaveAsPath()
{
    wxString proposed = m_parametersPath;
    for (;;)
    {
        const wxString path = ChooseDocumentFile(wxFD_SAVE, proposed);
        if (path.empty() || MayReplaceFile(path))
            return path;
        proposed = path;
    }
}

void MyFrame::onSaveAs(wxCommandEvent &)
{
    const wxString path = ChooseSaveAsPath();
    if (path.empty())
        return;
    if (m_document.isNull())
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
    m_parametersPath = path;
    ReloadDocument();
}
