#include "toolkitBaseline.h"

#include <wx/artprov.h>
#include <wx/combobox.h>
#include <wx/display.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace
{

wxString shown(const std::string &utf8)
{
    return wxString::FromUTF8(utf8.c_str());
}

// Labels show an "&" as it is, as the editor's do.
wxString shownLabel(const std::string &utf8)
{
    return wxControl::EscapeMnemonics(shown(utf8));
}

void planRow(PlannedPage &page, const GeneratedParameter &parameter, int x, int y)
{
    page.windows.push_back(
        {PlannedWindow::LABEL, wxPoint(x, y + 3), wxSize(120, 20), shownLabel(parameter.name), {}});
    PlannedWindow field{
        PlannedWindow::TEXT_FIELD, wxPoint(x + 120, y), wxSize(130, 20), shown(parameter.value), {}};
    if (!parameter.options.empty())
    {
        field.kind = PlannedWindow::CHOICE_FIELD;
        for (const std::string &option : parameter.options)
            field.choices.Add(shown(option));
    }
    else if (parameter.value == " " || parameter.value.empty())
    {
        field.kind = PlannedWindow::RED_TEXT_FIELD;
        field.text.clear();
    }
    page.windows.push_back(field);
    page.windows.push_back(
        {PlannedWindow::LABEL, wxPoint(x + 260, y + 3), wxSize(80, 20), shownLabel(parameter.units), {}});
}

void createWindow(wxWindow *panel, const PlannedWindow &window)
{
    switch (window.kind)
    {
    case PlannedWindow::LABEL:
        new wxStaticText(panel, wxID_ANY, window.text, window.position, window.size, 0);
        break;
    case PlannedWindow::TEXT_FIELD:
        new wxTextCtrl(panel, wxID_ANY, window.text, window.position, window.size, 0);
        break;
    case PlannedWindow::RED_TEXT_FIELD:
        (new wxTextCtrl(panel, wxID_ANY, wxString(), window.position, window.size, 0))
            ->SetBackgroundColour(*wxRED);
        break;
    case PlannedWindow::CHOICE_FIELD:
        new wxComboBox(panel, wxID_ANY, window.text, window.position, window.size, window.choices,
                       wxCB_READONLY);
        break;
    case PlannedWindow::GROUP_BOX:
        new wxStaticBox(panel, wxID_ANY, window.text, window.position, window.size, 2);
        break;
    }
}

} // namespace

std::vector<PlannedPage> planPages(const GeneratedDocument &document)
{
    std::vector<PlannedPage> pages;
    for (const GeneratedPage &samplePage : document.pages)
    {
        PlannedPage page;
        page.title = shownLabel(samplePage.name);
        int y = 10;
        for (const GeneratedGroup &group : samplePage.groups)
        {
            for (size_t row = 0; row < group.parameters.size(); row++)
                planRow(page, group.parameters[row], 20, y + 20 + 20 * (int)row);
            const int height = 20 * (int)group.parameters.size() + 30;
            page.windows.push_back(
                {PlannedWindow::GROUP_BOX, wxPoint(10, y), wxSize(350, height), shownLabel(group.name), {}});
            y += height + 10;
        }
        page.height = y;
        pages.push_back(std::move(page));
    }
    return pages;
}

// The editor's shell: the same menus, status line, page icons, panel, sizer
// and book, the same sizing.
ToolkitFrame::ToolkitFrame(std::vector<PlannedPage> pages)
    : wxFrame(nullptr, wxID_ANY, "Toolkit baseline", wxPoint(100, 100), wxSize(10, 10)),
      m_pages(std::move(pages))
{
    wxMenu *fileMenu = new wxMenu;
    fileMenu->Append(wxID_ANY, "&Open File\tAlt-O");
    fileMenu->Append(wxID_ANY, "&Save\tAlt-S");
    fileMenu->Append(wxID_ANY, "Save &As\tAlt-A");
    fileMenu->AppendSeparator();
    fileMenu->Append(wxID_EXIT, "E&xit\tAlt-X", "Quits the application");
    wxMenu *executeMenu = new wxMenu;
    executeMenu->Append(wxID_ANY, "Select &Executable\tAlt-E");
    executeMenu->Append(wxID_ANY, "&Run\tAlt-R");
    wxMenu *helpMenu = new wxMenu;
    helpMenu->Append(wxID_ANY, "A&bout\tAlt-B");
    wxMenuBar *menuBar = new wxMenuBar;
    menuBar->Append(fileMenu, "&File");
    menuBar->Append(executeMenu, "Execute");
    menuBar->Append(helpMenu, "Help");
    SetMenuBar(menuBar);
    CreateStatusBar(1);

    m_pageIcons = new wxImageList(32, 32, true, 1);
    const wxArtID icons[] = {wxART_INFORMATION, wxART_QUESTION, wxART_WARNING, wxART_ERROR};
    for (const wxArtID &icon : icons)
        m_pageIcons->Add(wxArtProvider::GetIcon(icon, wxART_OTHER, wxSize(32, 32)));

    wxPanel *panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(700, 100),
                                 wxTAB_TRAVERSAL | wxNO_BORDER | wxCLIP_CHILDREN);
    wxBoxSizer *sizer = new wxBoxSizer(wxVERTICAL);
    m_book = new wxNotebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0);
    m_book->SetImageList(m_pageIcons);
    sizer->Add(m_book, 5, wxEXPAND | wxALL, 4);
    panel->SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);
    SetClientSize(480, 200);
    Centre(wxBOTH);
}

ToolkitFrame::~ToolkitFrame()
{
    delete m_pageIcons;
}

void ToolkitFrame::BuildPages()
{
    int tallest = 100;
    m_book->Freeze();
    m_book->DeleteAllPages();
    for (const PlannedPage &page : m_pages)
    {
        BuildPage(page);
        tallest = std::max(tallest, page.height);
    }
    m_book->Thaw();
    SetStatusText("loaded.", 0);
    const int decorations = GetSize().y - GetClientSize().y;
    SetClientSize(480, std::min(tallest + 50, wxDisplay(this).GetClientArea().height - decorations));
    Centre(wxBOTH);
}

void ToolkitFrame::BuildPage(const PlannedPage &page)
{
    wxScrolledWindow *panel = new wxScrolledWindow(m_book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                   wxTAB_TRAVERSAL | wxNO_BORDER);
    m_book->AddPage(panel, page.title, false, -1);
    for (const PlannedWindow &window : page.windows)
        createWindow(panel, window);
    panel->SetVirtualSize(370, page.height);
    panel->SetScrollRate(10, 20);
}

size_t ToolkitFrame::ReadFields()
{
    size_t characters = 0;
    for (wxWindow *page : m_book->GetChildren())
        for (wxWindow *window : page->GetChildren())
            if (wxTextEntry *field = dynamic_cast<wxTextEntry *>(window))
                characters += field->GetValue().length();
    return characters;
}
