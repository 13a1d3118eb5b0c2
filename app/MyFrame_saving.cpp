// Copying the edited values back into the document and writing it to disk.
// Fields and param elements are paired by position: the pages were built
// from the same tree, in the order of pageRows.h, which the walk follows.
#include "MyFrame.h"

#include "atomicFile.h"
#include "fileNames.h"
#include "pageRows.h"
#include "parameterDocument.h"
#include "parameterFields.h"

#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/notebook.h>

#include <errno.h>
#include <stdlib.h>

#include <string>

namespace
{

// Why the typed text cannot be saved: the first character, in page order,
// that the document's encoding cannot hold. Empty when everything fits.
wxString UnwritableTextReason(wxNotebook *book, DocumentEncoding encoding)
{
    for (size_t i = 0; i < book->GetPageCount(); ++i)
    {
        // A page never shown holds nothing typed.
        wxWindow *content = PageContent(book->GetPage(i));
        if (!content)
            continue;
        for (wxWindow *field : content->GetChildren())
        {
            wxUniChar character;
            if (!FieldValueWritable(field, encoding, &character))
                return wxString::Format("cannot write \"%s\" (U+%04X) in %s", wxString(character),
                                        static_cast<unsigned>(character.GetValue()), EncodingName(encoding));
        }
    }
    return wxString();
}

// Reads a built page's fields into their params, in the order of WalkPage.
class PageFieldsWriter
{
  public:
    PageFieldsWriter(wxWindow *content, DocumentEncoding encoding) : m_windows(content), m_encoding(encoding) {}

    void Row(ElementHandle &param, int)
    {
        StoreValue(param, FieldValueBytes(m_windows.TakeRow().field, m_encoding));
    }
    void GroupEnd(const ElementHandle &, int) { m_windows.TakeGroupBox(); }

  private:
    PageWindowWalk m_windows;
    DocumentEncoding m_encoding;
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

} // namespace

// A page that was shown is written back from its fields, walked in the
// order they were built in. A page that never was has no fields, and its
// values go back as if it had been shown and left untouched.
void MyFrame::StoreParameterValues(wxWindow *page, const ElementHandle &pageElement)
{
    wxWindow *content = PageContent(page);
    if (!content)
    {
        StoreUntouchedValues(pageElement);
        return;
    }
    PageFieldsWriter fields(content, m_documentEncoding);
    WalkPage(pageElement, fields);
}

bool MyFrame::SaveDocumentTo(wxString path)
{
    if (m_document.isNull())
    {
        SetStatusText("ERROR: No XML file loaded!", 0);
        return false;
    }

    // Checked before anything reaches the tree: a value that would have to
    // change to fit the file must not be saved in silence.
    const wxString unwritable = UnwritableTextReason(CurrentBook(), m_documentEncoding);
    if (!unwritable.empty())
    {
        SetStatusText(NotCreatedMessage(unwritable), 0);
        return false;
    }

    // The i-th page shows the i-th page element.
    wxNotebook *book = CurrentBook();
    for (size_t i = 0; i < book->GetPageCount(); ++i)
    {
        const ElementHandle pageElement = m_document.childAt(static_cast<int>(i));
        if (pageElement.isNull())
            break;
        StoreParameterValues(book->GetPage(i), pageElement);
    }

    int length = 0;
    char *text = m_document.serializeTree(1, &length);
    bool oldContentLost = false;
    const bool written = text && replaceFileContent(FileNameBytes(path), text, static_cast<size_t>(length),
                                                    *m_fileOperations, &oldContentLost);
    const int reason = text ? errno : ENOMEM;
    if (!written)
    {
        free(text);
        // The tree keeps the new values and the fields keep what was typed,
        // so a later save to a writable place still has them.
        SetStatusText(NotCreatedMessage(WriteFailureReason(reason, oldContentLost)), 0);
        return false;
    }
    ReloadDocument(text);
    free(text);
    return true;
}

void MyFrame::onSave(wxCommandEvent &)
{
    SaveDocumentTo(m_parametersPath);
}

void MyFrame::onSaveAs(wxCommandEvent &)
{
    const wxString path = ChooseDocumentFile(wxFD_SAVE);
    if (path.empty() || !MayReplaceFile(path))
        return;
    // The save reloads the current path, so the chosen file becomes current
    // first and is read back once. A failed write keeps the edited document
    // and its path: loading the chosen file over it would lose the typed
    // values and hide the error. With no document there is nothing to lose,
    // and the chosen file is opened.
    const wxString previousPath = m_parametersPath;
    m_parametersPath = path;
    if (SaveDocumentTo(path))
        return;
    if (!m_document.isNull())
        m_parametersPath = previousPath;
    else
        ReloadDocument();
}
