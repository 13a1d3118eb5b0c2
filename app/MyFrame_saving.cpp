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
#include <wx/notebook.h>

#include <stdlib.h>

#include <string>

namespace
{

// Reads a built page's fields into their params, in the order of WalkPage.
class PageFieldsWriter
{
  public:
    explicit PageFieldsWriter(wxWindow *content) : m_windows(content) {}

    void Row(ElementHandle &param, int)
    {
        StoreValue(param, FieldValueBytes(m_windows.TakeRow().field));
    }
    void GroupEnd(const ElementHandle &, int) { m_windows.TakeGroupBox(); }

  private:
    PageWindowWalk m_windows;
};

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
    PageFieldsWriter fields(content);
    WalkPage(pageElement, fields);
}

bool MyFrame::SaveDocumentTo(wxString path)
{
    if (m_document.isNull())
    {
        SetStatusText("ERROR: No XML file loaded!", 0);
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
    const bool written =
        text && replaceFileContent(FileNameBytes(path), text, static_cast<size_t>(length), *m_fileOperations);
    free(text);
    if (!written)
    {
        // The tree keeps the new values and the fields keep what was typed,
        // so a later save to a writable place still has them.
        SetStatusText("ERROR: No XML file created!", 0);
        return false;
    }
    ReloadDocument();
    return true;
}

void MyFrame::onSave(wxCommandEvent &)
{
    SaveDocumentTo(m_parametersPath);
}

void MyFrame::onSaveAs(wxCommandEvent &)
{
    const wxString path = ChooseDocumentFile();
    if (path.empty())
        return;
    // A failed write keeps the edited document on screen: loading the chosen
    // file over it would lose the typed values and hide the error. With no
    // document there is nothing to lose, and the chosen file is opened.
    if (!SaveDocumentTo(path) && !m_document.isNull())
        return;
    m_parametersPath = path;
    ReloadDocument();
}
