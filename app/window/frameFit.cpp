#include "frameFit.h"

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <algorithm>

namespace
{
// The height the book's side of the splitter needs: one row of a page, and
// the smallest runs pane below it with its sash. The splitter's minimum
// holds for the book's side too. A pane first opening, which needs
// `firstPaneNeeds` for its entry, is to hold that in a third at most.
int BookSideNeeds(bool withRunsPane, int firstPaneNeeds, int sashSize, const frameLayout::Scale &scale)
{
    const int smallestBook = frameLayout::SmallestBook(scale);
    if (!withRunsPane)
        return smallestBook;
    const int smallestPane = scale(frameLayout::SMALLEST_RUNS_PANE);
    const int pane = std::max(smallestPane, firstPaneNeeds);
    return std::max({std::max(smallestBook, smallestPane) + pane, 3 * firstPaneNeeds}) + sashSize;
}
} // namespace

FrameFit::FrameFit(wxFrame *frame, wxWindow *panel, wxSizer *sizer, wxSplitterWindow *splitter,
                   const frameLayout::Scale &scale)
    : m_frame(frame), m_panel(panel), m_sizer(sizer), m_splitter(splitter), m_scale(scale)
{
    m_frame->Bind(wxEVT_SIZE, &FrameFit::onSize, this);
}

FrameFit::~FrameFit()
{
    m_frame->Unbind(wxEVT_SIZE, &FrameFit::onSize, this);
}

void FrameFit::FitToPage(int pageBottom)
{
    const int wanted = frameLayout::ClientHeightForPage(pageBottom, m_scale);
    m_wantedClientHeight = 0; // this resize is none of the user's
    m_frame->SetClientSize(m_scale(frameLayout::CLIENT_WIDTH), ClientHeightFor(wanted));
    m_frame->Centre(wxBOTH);
    m_wantedClientHeight = wanted;
    m_fittedClientHeight = m_frame->GetClientSize().y;
    m_fittedDecorations = DecorationHeight();
}

// The wanted height, limited to what the screen's work area leaves below the
// title bar, menus and status line. Without a work area (a compositor that
// places windows itself) there is nothing to limit to.
int FrameFit::ClientHeightFor(int wanted) const
{
    const int available = wxDisplay(m_frame).GetClientArea().height - DecorationHeight();
    return available > 0 ? std::min(wanted, available) : wanted;
}

// Everything of the frame's height that is not client area: the window
// manager's frame, once it is known, the menu bar and the status line.
int FrameFit::DecorationHeight() const
{
    return std::max(m_frame->GetSize().y - m_frame->GetClientSize().y, 0);
}

void FrameFit::MakeRoomForBookSide(bool openingRunsPane, int firstPaneNeeds)
{
    // What the sizer holds beside the book takes its smallest height, however
    // little room the sizer could give it; the book's side keeps its border.
    int room = m_panel->GetClientSize().y;
    for (wxSizerItem *item : m_sizer->GetChildren())
    {
        if (!item->IsShown())
            continue;
        const int withBorder = item->GetMinSizeWithBorder().y;
        room -= item->GetWindow() == m_splitter ? withBorder - item->GetMinSize().y : withBorder;
    }
    const bool withRunsPane = openingRunsPane || m_splitter->IsSplit();
    const int missing =
        BookSideNeeds(withRunsPane, firstPaneNeeds, m_splitter->GetSashSize(), m_scale) - room;
    if (missing <= 0)
        return;
    const wxSize client = m_frame->GetClientSize();
    m_frame->SetClientSize(client.x, ClientHeightFor(client.y + missing));
    KeepOnScreen();
    m_panel->Layout();
}

// A window grown downwards moves up so that its bottom stays on the screen.
void FrameFit::KeepOnScreen()
{
    const wxRect area = wxDisplay(m_frame).GetClientArea();
    const wxRect frame = m_frame->GetRect();
    if (area.IsEmpty() || frame.GetBottom() <= area.GetBottom())
        return;
    m_frame->Move(frame.x, std::max(area.y, area.GetBottom() + 1 - frame.height));
}

// A window manager tells the extents of its frame only after the window is
// mapped; the frame then grows by them and may reach below the screen's edge.
// Each time they change, the height the document asked for is limited again,
// until the user sizes the window: from then on its height is theirs.
void FrameFit::onSize(wxSizeEvent &event)
{
    event.Skip();
    const int decorations = DecorationHeight();
    if (m_wantedClientHeight == 0 || decorations == m_fittedDecorations)
        return;
    if (m_frame->GetClientSize().y != m_fittedClientHeight)
    {
        m_wantedClientHeight = 0;
        return;
    }
    m_fittedDecorations = decorations;
    const int limited = ClientHeightFor(m_wantedClientHeight);
    if (limited == m_fittedClientHeight)
        return;
    m_frame->SetClientSize(m_frame->GetClientSize().x, limited);
    m_fittedClientHeight = m_frame->GetClientSize().y;
    m_frame->Centre(wxBOTH);
}

