// The frame's status line: the one place where outcomes reach the user.
//
// - For the eye, a text wider than the line keeps its end, where the reason
//   of an error stands: the path inside it is shortened in its middle first
//   (/home/ana/…/run 7/params.xml), and only then is the start cut, never
//   the end. Only the drawing shortens; GetStatusText and the tooltip keep
//   the whole text.
// - For a screen reader, the line is a status bar whose name is its text,
//   and each outcome is announced as it is shown, as a live region would be.
#ifndef QUORVEX_STATUSLINE_H
#define QUORVEX_STATUSLINE_H

#include <wx/statusbr.h>

#include <functional>
#include <vector>

class StatusLine : public wxStatusBar
{
  public:
    // The paths that status texts may name, as they are shown in them.
    using PathsNamed = std::function<std::vector<wxString>()>;

    StatusLine(wxWindow *parent, wxWindowID id, long style, const wxString &name);

    void SetPathsNamed(PathsNamed paths) { m_pathsNamed = std::move(paths); }

    // Shows an outcome in field 0 and announces it, also when the same text
    // is shown again: a second save must be heard as well as the first.
    void ShowOutcome(const wxString &text);
    // The load at start-up is announced before the program is on the
    // accessibility bus and its window on screen, so nobody hears it. The
    // first time the window is activated, a screen reader attends to it: the
    // shown outcome is said again then, once.
    void AnnounceOnFirstActivation();

    // The text of a field as it is drawn at the field's current width.
    wxString DrawnText(int field) const;

  protected:
    void DoUpdateStatusText(int field) override;
    void DrawFieldText(wxDC &dc, const wxRect &rect, int field, int textHeight) override;

  private:
    void onSize(wxSizeEvent &event);
    int TextWidthOf(int field) const;
    void ShowWholeTextIfShortened();
    void Announce(const wxString &text);

    PathsNamed m_pathsNamed;
    bool m_announcedOnScreen = false;
};

// `text` as it fits in `width`, `measure` giving the width of a text: whole
// when it fits; else with `path`, where the text holds it, shortened in its
// middle, a folder at a time, to the least that fits; else cut at its
// start, with the shortest path. "…" stands for what was left out.
wxString FitStatusText(const wxString &text, const wxString &path, int width,
                       const std::function<int(const wxString &)> &measure);

#endif
