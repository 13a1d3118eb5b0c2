// Copying the edited values back into the document and writing it to disk.
// Fields and param elements are paired by position: the pages were built
// from the same tree, in the same order that the walk below follows.
#include "MyFrame.h"

#include "atomicFile.h"
#include "fileNames.h"
#include "parameterFields.h"

#include <wx/filedlg.h>
#include <wx/notebook.h>

#include <stdlib.h>

#include <string>
#include <vector>

namespace
{

// The bytes that count as white space at the end of a value. Bytes of 0x7F
// and above never do, so no byte of a longer UTF-8 character is cut.
const char TRAILING_WHITE_SPACE[] = " \t\n\v\f\r";

// A parameter never gets the empty string: nothing left means the blank value.
std::string StoredValue(std::string bytes)
{
    bytes.erase(bytes.find_last_not_of(TRAILING_WHITE_SPACE) + 1);
    return bytes.empty() ? std::string(" ") : bytes;
}

// Why the typed text cannot be saved: the first character, in page order,
// that the document's encoding cannot hold. Empty when everything fits.
wxString UnwritableTextReason(wxNotebook *book, DocumentEncoding encoding)
{
    for (size_t i = 0; i < book->GetPageCount(); ++i)
        for (wxWindow *field : book->GetPage(i)->GetChildren())
        {
            wxUniChar character;
            if (!FieldValueWritable(field, encoding, &character))
                return wxString::Format("cannot write \"%s\" (U+%04X) in %s", wxString(character),
                                        static_cast<unsigned>(character.GetValue()), EncodingName(encoding));
        }
    return wxString();
}

// Walks a copy of a window's children one at a time; past the end it
// answers null, which reads as no field.
class WindowWalk
{
  public:
    explicit WindowWalk(const wxWindowList &windows) : m_windows(windows.begin(), windows.end()) {}

    wxWindow *Take() { return m_next < m_windows.size() ? m_windows[m_next++] : nullptr; }
    void Pass() { Take(); }

  private:
    std::vector<wxWindow *> m_windows;
    size_t m_next = 0;
};

} // namespace

void MyFrame::StoreParameterValues(wxWindow *page, const ElementHandle &pageElement)
{
    WindowWalk windows(page->GetChildren());
    for (int j = 0;; ++j)
    {
        const ElementHandle group = pageElement.childAt(j);
        if (group.isNull())
            break;
        int cursor = 0;
        for (ElementHandle param = group.childNamed("param", &cursor); !param.isNull();
             param = group.childNamed("param", &cursor))
        {
            windows.Pass(); // the row label
            const std::string value = StoredValue(FieldValueBytes(windows.Take(), m_documentEncoding));
            windows.Pass(); // the units label
            // Changes an existing value only: a param without one stays without.
            param.replaceAttributeValue("value", value.c_str());
        }
        windows.Pass(); // the group's box
    }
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
        SetStatusText("ERROR: No XML file created! (" + unwritable + ")", 0);
        return false;
    }

    WindowWalk pages(CurrentBook()->GetChildren());
    for (int i = 0;; ++i)
    {
        const ElementHandle pageElement = m_document.childAt(i);
        wxWindow *page = pages.Take();
        if (pageElement.isNull() || page == nullptr)
            break;
        StoreParameterValues(page, pageElement);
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
    const wxString path = ChooseDocumentFile(wxFD_SAVE);
    if (path.empty() || !MayReplaceFile(path))
        return;
    // A failed write keeps the edited document on screen: loading the chosen
    // file over it would lose the typed values and hide the error. With no
    // document there is nothing to lose, and the chosen file is opened.
    if (!SaveDocumentTo(path) && !m_document.isNull())
        return;
    m_parametersPath = path;
    ReloadDocument();
}
