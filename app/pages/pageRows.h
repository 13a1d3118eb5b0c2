// A page's windows and how they pair with the page's elements. The page
// builder creates them and the write-back reads them in one order, so that
// neither can change it alone:
//
// - A page that was never shown holds no window. A built page holds one, its
//   content, a scrolled window with the rows and boxes as its children.
// - The content's children follow WalkPage (parameterDocument.h): for each
//   group element, one row per param child, then the group's box.
// - A row is three windows, created in the order of RowWindows' members.
#ifndef QUORVEX_PAGEROWS_H
#define QUORVEX_PAGEROWS_H

#include "parameterDocument.h"

#include <wx/window.h>

#include <vector>

struct RowWindows
{
    wxWindow *label;
    wxWindow *field;
    wxWindow *units;
};

// The content of a built page, or null for a page that was never shown.
inline wxWindow *PageContent(wxWindow *page)
{
    const wxWindowList &children = page->GetChildren();
    return children.empty() ? nullptr : children.front();
}

// Reads a copy of the content's children in creation order, so that nothing
// done meanwhile can change the list. Past the end it answers null windows,
// which read as no field.
class PageWindowWalk
{
  public:
    explicit PageWindowWalk(wxWindow *content)
        : m_windows(content->GetChildren().begin(), content->GetChildren().end())
    {
    }

    RowWindows TakeRow()
    {
        RowWindows row;
        row.label = Take();
        row.field = Take();
        row.units = Take();
        return row;
    }

    wxWindow *TakeGroupBox() { return Take(); }

  private:
    wxWindow *Take() { return m_next < m_windows.size() ? m_windows[m_next++] : nullptr; }

    std::vector<wxWindow *> m_windows;
    size_t m_next = 0;
};

// The fields of a built page's rows, in the order of WalkPage, one per row;
// null past the windows that the content holds.
inline std::vector<wxWindow *> FieldsOn(wxWindow *content, const ElementHandle &pageElement)
{
    struct Collector
    {
        PageWindowWalk windows;
        std::vector<wxWindow *> fields;
        void Row(const ElementHandle &, int) { fields.push_back(windows.TakeRow().field); }
        void GroupEnd(const ElementHandle &, int) { windows.TakeGroupBox(); }
    } collector{PageWindowWalk(content), {}};
    WalkPage(pageElement, collector);
    return std::move(collector.fields);
}

#endif
