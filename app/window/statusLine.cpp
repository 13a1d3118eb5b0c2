#include "statusLine.h"

#include <wx/dcclient.h>

#include <gtk/gtk.h>

namespace
{

const wxString ELLIPSIS = wxString::FromUTF8("\xE2\x80\xA6");

// The margin the toolkit's status bar leaves on either side of a field's
// text, and the pixel it moves the text by on GTK.
const int FIELD_TEXT_MARGIN = 2;
const int GTK_TEXT_SHIFT = 1;

// The path with `dropped` of its folders left out in its middle; the file
// name always stays.
wxString PathWithoutMiddle(const wxString &path, size_t dropped)
{
    const bool rooted = path.StartsWith("/");
    const wxArrayString names = wxSplit(rooted ? path.Mid(1) : path, '/', '\0');
    const size_t kept = names.size() - dropped;
    const size_t tail = (kept + 1) / 2;
    const size_t head = kept - tail;
    wxString shortened = rooted ? "/" : "";
    for (size_t i = 0; i < head; ++i)
        shortened += names[i] + "/";
    shortened += ELLIPSIS;
    for (size_t i = names.size() - tail; i < names.size(); ++i)
        shortened += "/" + names[i];
    return shortened;
}

size_t FolderCount(const wxString &path)
{
    const wxString names = path.StartsWith("/") ? path.Mid(1) : path;
    return names.Freq('/');
}

// The longest end of `text` that fits with "…" before it.
wxString CutStart(const wxString &text, int width, const std::function<int(const wxString &)> &measure)
{
    size_t fits = 0, fails = text.length();
    while (fails - fits > 1)
    {
        const size_t middle = (fits + fails) / 2;
        if (measure(ELLIPSIS + text.Right(middle)) <= width)
            fits = middle;
        else
            fails = middle;
    }
    return ELLIPSIS + text.Right(fits);
}

} // namespace

wxString FitStatusText(const wxString &text, const wxString &path, int width,
                       const std::function<int(const wxString &)> &measure)
{
    if (measure(text) <= width)
        return text;
    const int at = path.empty() ? wxNOT_FOUND : text.Find(path);
    if (at == wxNOT_FOUND)
        return CutStart(text, width, measure);

    const wxString before = text.Left(at);
    const wxString after = text.Mid(at + path.length());
    wxString shortest = text;
    for (size_t dropped = 1; dropped <= FolderCount(path); ++dropped)
    {
        shortest = before + PathWithoutMiddle(path, dropped) + after;
        if (measure(shortest) <= width)
            return shortest;
    }
    return CutStart(shortest, width, measure);
}

// The toolkit's tooltip of a cut text (wxSTB_SHOW_TIPS) knows nothing of
// our shortening; the line sets its own.
StatusLine::StatusLine(wxWindow *parent, wxWindowID id, long style, const wxString &name)
    : wxStatusBar(parent, id, style & ~wxSTB_SHOW_TIPS, name)
{
    AtkObject *accessible = gtk_widget_get_accessible(GetHandle());
    atk_object_set_role(accessible, ATK_ROLE_STATUSBAR);
    Bind(wxEVT_SIZE, &StatusLine::onSize, this);
}

void StatusLine::ShowOutcome(const wxString &text)
{
    SetStatusText(text, 0);
    Announce(text);
}

void StatusLine::DoUpdateStatusText(int field)
{
    if (field == 0)
        atk_object_set_name(gtk_widget_get_accessible(GetHandle()), GetStatusText(0).utf8_str());
    ShowWholeTextIfShortened();
    wxStatusBar::DoUpdateStatusText(field);
}

// The width the toolkit's own drawing gives a field's text: the field less
// its margins, and less the size grip in the last field.
int StatusLine::TextWidthOf(int field) const
{
    wxRect rect;
    if (!GetFieldRect(field, rect))
        return 0;
    int width = rect.width - 2 * FIELD_TEXT_MARGIN;
    if (ShowsSizeGrip() && field == GetFieldsCount() - 1)
        width -= GetSizeGripRect().width;
    return width;
}

wxString StatusLine::DrawnText(int field) const
{
    const wxString text = GetStatusText(field);
    wxString path;
    if (m_pathsNamed)
        for (const wxString &named : m_pathsNamed())
            if (named.length() > path.length() && text.Contains(named))
                path = named;
    return FitStatusText(text, path, TextWidthOf(field),
                         [this](const wxString &candidate) { return GetTextExtent(candidate).x; });
}

// The toolkit's drawing, but with our way of making the text fit.
void StatusLine::DrawFieldText(wxDC &dc, const wxRect &rect, int field, int textHeight)
{
    const wxString text = DrawnText(field);
    if (text.empty())
        return;
    const int x = rect.x + FIELD_TEXT_MARGIN + GTK_TEXT_SHIFT;
    const int y = rect.y + (rect.height - textHeight) / 2 + GTK_TEXT_SHIFT;
    dc.DrawText(text, x, y);
}

void StatusLine::AnnounceOnFirstActivation()
{
    if (m_announcedOnScreen)
        return;
    m_announcedOnScreen = true;
    Announce(GetStatusText(0));
}

void StatusLine::onSize(wxSizeEvent &event)
{
    event.Skip();
    ShowWholeTextIfShortened();
}

// The whole text of a shortened field is the line's tooltip.
void StatusLine::ShowWholeTextIfShortened()
{
    wxString whole;
    for (int field = 0; field < GetFieldsCount(); ++field)
    {
        const bool shortened = DrawnText(field) != GetStatusText(field);
        SetEllipsizedFlag(field, shortened);
        if (shortened && whole.empty())
            whole = GetStatusText(field);
    }
    if (whole.empty())
        UnsetToolTip();
    else if (GetToolTipText() != whole)
        SetToolTip(whole);
}

// ATK's "announcement" signal is what a live region sends; an ATK without it
// gets the status bar's name set again, a change screen readers speak for a
// status bar.
void StatusLine::Announce(const wxString &text)
{
    if (text.empty())
        return;
    AtkObject *accessible = gtk_widget_get_accessible(GetHandle());
    const wxScopedCharBuffer utf8 = text.utf8_str();
    if (g_signal_lookup("announcement", G_OBJECT_TYPE(accessible)) != 0)
        g_signal_emit_by_name(accessible, "announcement", utf8.data());
    else
        atk_object_set_name(accessible, utf8.data());
}
