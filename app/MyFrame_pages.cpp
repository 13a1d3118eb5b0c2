// MyFrame, building the pages: one page per page element, one framed box per
// group element, one row per param element.
#include "MyFrame.h"

#include "parameterFields.h"
#include "textEncoding.h"

#include <wx/display.h>
#include <wx/notebook.h>
#include <wx/scrolwin.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{
const int FRAME_CLIENT_WIDTH = 480;
const int GROUP_BOX_WIDTH = 350;
const int ROW_HEIGHT = 20;
// The group box's style value of the fixed layout; this toolkit's static box
// reads nothing from it.
const long GROUP_BOX_STYLE = 2;

// Titles and labels are shown literally: an "&" is no mnemonic marker.
wxString LiteralLabel(const char *bytes, DocumentEncoding encoding)
{
    return wxControl::EscapeMnemonics(TextFromBytes(bytes, encoding));
}

std::string BytesOf(const char *value)
{
    return value ? std::string(value) : std::string();
}

// " ", "" and a missing value all stand for a parameter without a value.
bool IsBlankValue(const char *value)
{
    return !value || value[0] == '\0' || (value[0] == ' ' && value[1] == '\0');
}

void AddValueField(wxPanel *panel, const wxPoint &pos, const ElementHandle &param, DocumentEncoding encoding)
{
    const wxSize size(130, ROW_HEIGHT);
    const char *value = param.attributeNamed("value");
    int cursor = 0;
    ElementHandle option = param.childNamed("option", &cursor);
    if (option.isNull())
    {
        if (IsBlankValue(value))
        {
            ParameterTextField *field = new ParameterTextField(panel, pos, size, wxString(), BytesOf(value));
            field->SetBackgroundColour(*wxRED);
            if (!value)
                field->ShowParamWithoutValue();
        }
        else
            new ParameterTextField(panel, pos, size, TextFromBytes(value, encoding), BytesOf(value));
        return;
    }

    wxArrayString choices;
    std::vector<std::string> choiceBytes;
    for (; !option.isNull(); option = param.childNamed("option", &cursor))
    {
        const char *choice = option.attributeNamed("value");
        choices.Add(TextFromBytes(choice, encoding));
        choiceBytes.push_back(BytesOf(choice));
    }
    new ParameterChoiceField(panel, pos, size, BytesOf(value), choices, std::move(choiceBytes));
}

} // namespace

void MyFrame::BuildPages()
{
    int tallest = 100;
    if (m_document.isNull())
        SetStatusText(LoadStatusText(), 0);
    else
    {
        wxNotebook *book = CurrentBook();
        book->Freeze();
        book->DeleteAllPages();
        for (int i = 0;; ++i)
        {
            const ElementHandle pageElement = m_document.childAt(i);
            if (pageElement.isNull())
                break;
            tallest = std::max(tallest, BuildPage(book, pageElement));
        }
        book->Thaw();
        SetStatusText(LoadStatusText(), 0);
    }
    SetClientSize(FRAME_CLIENT_WIDTH, ClientHeightFor(tallest));
    Centre(wxBOTH);
}

// Builds one page and answers its height: the bottom of its last box plus a margin.
int MyFrame::BuildPage(wxNotebook *book, const ElementHandle &pageElement)
{
    // A scrolled panel, so that a page taller than the screen stays reachable.
    wxScrolledWindow *panel =
        new wxScrolledWindow(book, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    book->AddPage(panel, LiteralLabel(pageElement.elementName(), m_documentEncoding), false, -1);

    const int x = 10;
    int y = 10;
    for (int j = 0;; ++j)
    {
        const ElementHandle group = pageElement.childAt(j);
        if (group.isNull())
            break;
        const int rows = AddParameterRows(panel, x + 10, y + 20, group);
        const int height = ROW_HEIGHT * rows + 30;
        new wxStaticBox(panel, wxID_ANY, LiteralLabel(group.elementName(), m_documentEncoding), wxPoint(x, y),
                        wxSize(GROUP_BOX_WIDTH, height), GROUP_BOX_STYLE);
        y += height + 10;
    }
    panel->SetVirtualSize(x + GROUP_BOX_WIDTH + x, y);
    panel->SetScrollRate(10, ROW_HEIGHT);
    return y;
}

int MyFrame::AddParameterRows(wxPanel *panel, int x, int y, const ElementHandle &group)
{
    int count = 0;
    int cursor = 0;
    for (ElementHandle param = group.childNamed("param", &cursor); !param.isNull();
         param = group.childNamed("param", &cursor))
    {
        ++count;
        new wxStaticText(panel, wxID_ANY, LiteralLabel(param.attributeNamed("name"), m_documentEncoding),
                         wxPoint(x, y + 3), wxSize(120, ROW_HEIGHT), 0);
        AddValueField(panel, wxPoint(x + 120, y), param, m_documentEncoding);
        new wxStaticText(panel, wxID_ANY, LiteralLabel(param.attributeNamed("units"), m_documentEncoding),
                         wxPoint(x + 260, y + 3), wxSize(80, ROW_HEIGHT), 0);
        y += ROW_HEIGHT;
    }
    return count;
}

// The tallest page plus room for the tabs, but never taller than the screen
// can show; a taller page scrolls instead.
int MyFrame::ClientHeightFor(int tallestPage)
{
    const wxRect workArea = wxDisplay(this).GetClientArea();
    const int decorations = GetSize().y - GetClientSize().y;
    return std::min(tallestPage + 50, workArea.height - decorations);
}
