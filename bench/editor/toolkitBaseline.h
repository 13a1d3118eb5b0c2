// The toolkit's own cost of what the editor shows: a frame with the same
// menus, status line, panel, sizer and page book, and on the same pages the
// same windows (scrolled page panels, labels, text fields, read-only combo
// boxes, group boxes) at the same places with the same texts, created from a
// plan made beforehand. No document, none of the editor's logic.
#ifndef QUORVEX_BENCH_TOOLKITBASELINE_H
#define QUORVEX_BENCH_TOOLKITBASELINE_H

#include "generate.h"

#include <wx/arrstr.h>
#include <wx/frame.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

class wxBookCtrlEvent;
class wxImageList;
class wxNotebook;

struct PlannedWindow
{
    enum Kind
    {
        LABEL,
        TEXT_FIELD,
        RED_TEXT_FIELD, // a parameter without a value
        CHOICE_FIELD,
        GROUP_BOX
    };
    Kind kind;
    wxPoint position;
    wxSize size;
    wxString text;
    wxArrayString choices;
};

struct PlannedPage
{
    wxString title;
    std::vector<PlannedWindow> windows; // in creation order
    int height = 0;                     // the bottom of the last box
};

// Where the editor puts each window of `document`, with every text already
// converted, so that building from the plan costs only the toolkit's work.
std::vector<PlannedPage> planPages(const GeneratedDocument &document);

class ToolkitFrame : public wxFrame
{
  public:
    // With `buildWhenShown`, a page's windows are created when it is first
    // shown, as the editor creates them; otherwise every page's at once.
    ToolkitFrame(std::vector<PlannedPage> pages, bool buildWhenShown);
    ~ToolkitFrame() override;

    // Empties the book, creates every planned page and its windows (the
    // first page's only, when they are built as shown), and sizes the frame
    // to the tallest page.
    void BuildPages();
    // Reads every field's text, as a save does before it writes; answers
    // the number of characters read.
    size_t ReadFields();

    wxNotebook *Book() { return m_book; }

  private:
    void onPageChanged(wxBookCtrlEvent &event);
    void FillPage(size_t index);

    std::vector<PlannedPage> m_pages;
    bool m_buildWhenShown;
    std::vector<bool> m_filled; // by page: its windows created
    wxImageList *m_pageIcons = nullptr;
    wxNotebook *m_book = nullptr;
};

#endif
