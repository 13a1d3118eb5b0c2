/*
 * Lays out a generated document as a flat list of window descriptions per page, then creates those
 * windows in a frame's page book. `planPages` does all placing and text conversion up front;
 * `BuildPages` adds a scrolled panel per page, and `FillPage` creates the windows on it, called
 * either from the build loop or from the page-changed event. Both callers consult `m_filled`, so a
 * page is filled once per build. Building only reads the plan, so `BuildPages` can run repeatedly.
 */
#include "toolkitBaseline.h"

#include "MyFrame.h"
#include "frameLayout.h"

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

using namespace frameLayout;

namespace
{

wxString shown(const std::string &utf8)
{
    // Bytes that are not valid UTF-8 make the whole result empty.
    return wxString::FromUTF8(utf8.c_str());
}

// Labels show an "&" as it is, as the editor's do.
wxString shownLabel(const std::string &utf8)
{
    // "A&B" becomes "A&&B", which the toolkit draws as "A&B". Field values skip this, since a text
    // field gives "&" no special meaning.
    return wxControl::EscapeMnemonics(shown(utf8));
}

// Appends three windows per parameter, in the order label, field, units. `x` and `y` are the row's
// top left corner; the two labels sit LABEL_DROP lower than the field.
void planRow(PlannedPage &page, const GeneratedParameter &parameter, int x, int y)
{
    page.windows.push_back({PlannedWindow::LABEL, wxPoint(x, y + LABEL_DROP), wxSize(LABEL_WIDTH, ROW_HEIGHT),
                            shownLabel(parameter.name), {}});
    PlannedWindow field{PlannedWindow::TEXT_FIELD, wxPoint(x + FIELD_OFFSET, y), wxSize(FIELD_WIDTH, ROW_HEIGHT),
                        shown(parameter.value), {}};
    // Options are tested first, so a parameter with options stays a choice field even when its
    // value is blank.
    if (!parameter.options.empty())
    {
        field.kind = PlannedWindow::CHOICE_FIELD;
        for (const std::string &option : parameter.options)
            field.choices.Add(shown(option));
    }
    else if (parameter.value == " " || parameter.value.empty())
    {
        // A single space counts as no value, and is cleared so that the field really is empty.
        field.kind = PlannedWindow::RED_TEXT_FIELD;
        field.text.clear();
    }
    page.windows.push_back(field);
    page.windows.push_back({PlannedWindow::LABEL, wxPoint(x + UNITS_OFFSET, y + LABEL_DROP),
                            wxSize(UNITS_WIDTH, ROW_HEIGHT), shownLabel(parameter.units), {}});
}

// The panel owns each new window and destroys it with the page, so no pointer is kept.
void createWindow(wxWindow *panel, const PlannedWindow &window)
{
    switch (window.kind)
    {
    case PlannedWindow::LABEL:
        new wxStaticText(panel, wxID_ANY, window.text, window.position, window.size, ROW_LABEL_STYLE);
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
        new wxStaticBox(panel, wxID_ANY, window.text, window.position, window.size, GROUP_BOX_STYLE);
        break;
    }
}

} // namespace

std::vector<PlannedPage> planPages(const GeneratedDocument &document)
{
    std::vector<PlannedPage> pages;
    for (const GeneratedPage &generatedPage : document.pages)
    {
        PlannedPage page;
        page.title = shownLabel(generatedPage.name);
        int y = PAGE_MARGIN;
        for (const GeneratedGroup &group : generatedPage.groups)
        {
            const int rows = (int)group.parameters.size();
            for (int row = 0; row < rows; row++)
                planRow(page, group.parameters[(size_t)row], PAGE_MARGIN + LABEL_INDENT,
                        y + GROUP_ROWS_TOP + ROW_HEIGHT * row);
            // The box follows its rows in the plan, and so is created after them.
            page.windows.push_back({PlannedWindow::GROUP_BOX, wxPoint(PAGE_MARGIN, y),
                                    wxSize(GROUP_BOX_WIDTH, GroupBoxHeight(rows)), shownLabel(group.name), {}});
            y = NextGroupTop(y, rows);
        }
        // `y` has already moved past the last group; a page without groups gets just PAGE_MARGIN.
        page.height = y;
        pages.push_back(std::move(page));
    }
    return pages;
}

// The editor's shell: the same menus, status line, page icons, panel, sizer
// and book, the same sizing.
ToolkitFrame::ToolkitFrame(std::vector<PlannedPage> pages, bool buildWhenShown)
    : wxFrame(nullptr, wxID_ANY, "Toolkit baseline", wxPoint(100, 100), wxSize(10, 10)),
      m_pages(std::move(pages)), m_buildWhenShown(buildWhenShown)
{
    SetMenuBar(CreateMainMenuBar());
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
    m_book->Bind(wxEVT_NOTEBOOK_PAGE_CHANGED, &ToolkitFrame::onPageChanged, this);
    sizer->Add(m_book, 5, wxEXPAND | wxALL, BOOK_BORDER);
    panel->SetSizer(sizer);
    sizer->Fit(this);
    sizer->SetSizeHints(this);
    SetClientSize(CLIENT_WIDTH, FIRST_CLIENT_HEIGHT);
    Centre(wxBOTH);
}

ToolkitFrame::~ToolkitFrame()
{
    // `SetImageList` leaves ownership with the caller, so the frame must delete the list itself.
    delete m_pageIcons;
}

void ToolkitFrame::BuildPages()
{
    int tallest = 0;
    m_book->Freeze();
    m_book->DeleteAllPages();
    // Reset before any page is added, because adding the first page can already send the event
    // that fills it. The loop's `m_filled` test then keeps that page from getting its windows
    // twice.
    m_filled.assign(m_pages.size(), false);
    for (size_t p = 0; p < m_pages.size(); p++)
    {
        wxScrolledWindow *panel = new wxScrolledWindow(m_book, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                       wxTAB_TRAVERSAL | wxNO_BORDER);
        m_book->AddPage(panel, m_pages[p].title, false, -1);
        if ((!m_buildWhenShown || p == 0) && !m_filled[p])
            FillPage(p);
        tallest = std::max(tallest, m_pages[p].height);
    }
    m_book->Thaw();
    SetStatusText("loaded.", 0);
    // Title bar, menus and status line take this height from the screen. With 1040 pixels
    // available and 60 of decorations, the client area is capped at 980, and taller pages scroll.
    const int decorations = GetSize().y - GetClientSize().y;
    SetClientSize(CLIENT_WIDTH,
                  std::min(ClientHeightForPage(tallest), wxDisplay(this).GetClientArea().height - decorations));
    Centre(wxBOTH);
}

void ToolkitFrame::onPageChanged(wxBookCtrlEvent &event)
{
    event.Skip();
    // The book selects its first page as it is added, before BuildPages would.
    const int selection = event.GetSelection();
    // The event can arrive while the book is being emptied or filled, so the index is checked
    // against both the flags and the pages present.
    if (selection >= 0 && (size_t)selection < m_filled.size() && (size_t)selection < m_book->GetPageCount() &&
        !m_filled[(size_t)selection])
        FillPage((size_t)selection);
}

void ToolkitFrame::FillPage(size_t index)
{
    const PlannedPage &page = m_pages[index];
    wxScrolledWindow *panel = static_cast<wxScrolledWindow *>(m_book->GetPage(index));
    // Set before the windows are created, so that a page-changed event arriving meanwhile cannot
    // fill the page again.
    m_filled[index] = true;
    for (const PlannedWindow &window : page.windows)
        createWindow(panel, window);
    panel->SetVirtualSize(PAGE_MARGIN + GROUP_BOX_WIDTH + PAGE_MARGIN, page.height);
    panel->SetScrollRate(10, 20);
}

// Text fields and combo boxes both derive from `wxTextEntry`, so the cast picks them and passes
// over labels and boxes. Pages not yet filled add nothing.
size_t ToolkitFrame::ReadFields()
{
    size_t characters = 0;
    for (wxWindow *page : m_book->GetChildren())
        for (wxWindow *window : page->GetChildren())
            if (wxTextEntry *field = dynamic_cast<wxTextEntry *>(window))
                characters += field->GetValue().length();
    return characters;
}
