// The frame's size as the document and the parts ask for it: the height of
// the tallest page when a document is opened, within the screen, and the
// room that the book's side needs when the runs pane or the find bar opens.
#ifndef QUORVEX_FRAMEFIT_H
#define QUORVEX_FRAMEFIT_H

#include "frameLayout.h"

class wxFrame;
class wxSizeEvent;
class wxSizer;
class wxSplitterWindow;
class wxWindow;

class FrameFit
{
  public:
    // `panel` is the frame's one child, whose `sizer` holds the book's
    // `splitter` and what opens beside it.
    FrameFit(wxFrame *frame, wxWindow *panel, wxSizer *sizer, wxSplitterWindow *splitter,
             const frameLayout::Scale &scale);
    ~FrameFit();
    FrameFit(const FrameFit &) = delete;
    FrameFit &operator=(const FrameFit &) = delete;

    // Only when a document is opened: the frame takes the height of its
    // tallest page, within the screen, and moves to the middle.
    void FitToPage(int pageBottom);
    // What opens beside the book takes its room from the book; the window
    // grows by what the book's side is then missing, within the screen.
    // `openingRunsPane`: the room is for the runs pane, not yet open;
    // `firstPaneNeeds`: what it needs, when it opens for the first time.
    void MakeRoomForBookSide(bool openingRunsPane = false, int firstPaneNeeds = 0);

  private:
    void onSize(wxSizeEvent &event);
    int ClientHeightFor(int wanted) const;
    int DecorationHeight() const;
    void KeepOnScreen();

    // Borrowed: the frame and its windows, which outlive this.
    wxFrame *m_frame;
    wxWindow *m_panel;
    wxSizer *m_sizer;
    wxSplitterWindow *m_splitter;
    frameLayout::Scale m_scale;

    // The client height the opened document asked for (0: none, or the user
    // has sized the window since), the height it was given and the
    // decorations it was limited with; see onSize.
    int m_wantedClientHeight = 0;
    int m_fittedClientHeight = 0;
    int m_fittedDecorations = 0;
};

#endif
