// A window that draws its lines itself, seen by screen readers as text
// (ATK's Text interface).
#include "accessibility.h"

#include <wx/window.h>

#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>

#include <string.h>

#include <algorithm>
#include <vector>

// GTK makes a widget's accessible object from its class, and the toolkit's
// drawing widget is one class for every window. So that one window's object
// can have the Text interface, the class's maker is wrapped: a widget that
// speaks for lines gets an object of our own type, every other widget what
// it always got.

namespace
{

struct LinesText
{
    AccessibleLines *lines = nullptr;
    AtkObject *accessible = nullptr; // made when first asked for
    // Where each line starts in the text, in characters, and where it ends
    // last; computed when a screen reader first reads the text.
    std::vector<glong> starts;
    bool startsKnown = false;
};

const char LINES_KEY[] = "quorvex-accessible-lines";

LinesText *LinesOfWidget(GtkWidget *widget)
{
    return static_cast<LinesText *>(g_object_get_data(G_OBJECT(widget), LINES_KEY));
}

LinesText *LinesOfAccessible(AtkText *text)
{
    GtkWidget *widget = gtk_accessible_get_widget(GTK_ACCESSIBLE(text));
    LinesText *state = widget ? LinesOfWidget(widget) : nullptr;
    return state && state->lines ? state : nullptr;
}

void KnowStarts(LinesText &state)
{
    if (state.startsKnown)
        return;
    const size_t count = state.lines->LineCount();
    state.starts.resize(count + 1);
    glong offset = 0;
    for (size_t line = 0; line < count; ++line)
    {
        state.starts[line] = offset;
        offset += static_cast<glong>(state.lines->LineText(line).length()) + (line + 1 < count ? 1 : 0);
    }
    state.starts[count] = offset;
    state.startsKnown = true;
}

glong CharacterCount(LinesText &state)
{
    KnowStarts(state);
    return state.starts.back();
}

// The line that holds the character at `offset` (the "\n" ending a line
// belongs to it).
size_t LineAt(LinesText &state, glong offset)
{
    KnowStarts(state);
    const size_t count = state.lines->LineCount();
    if (count == 0)
        return 0;
    const auto after =
        std::upper_bound(state.starts.begin(), state.starts.begin() + static_cast<long>(count), offset);
    return after == state.starts.begin() ? 0 : static_cast<size_t>(after - state.starts.begin()) - 1;
}

glong LineStart(LinesText &state, size_t line)
{
    KnowStarts(state);
    return state.starts[std::min(line, state.starts.size() - 1)];
}

wxString TextBetween(LinesText &state, glong start, glong end)
{
    const glong count = CharacterCount(state);
    end = end < 0 ? count : std::min(end, count);
    start = std::max<glong>(0, std::min(start, end));
    wxString text;
    for (size_t line = LineAt(state, start); line < state.lines->LineCount() && LineStart(state, line) < end;
         ++line)
    {
        const glong lineStart = LineStart(state, line);
        const wxString whole =
            state.lines->LineText(line) + (line + 1 < state.lines->LineCount() ? "\n" : "");
        const glong from = std::max<glong>(0, start - lineStart);
        text += whole.Mid(static_cast<size_t>(from), static_cast<size_t>(end - lineStart - from));
    }
    return text;
}

gchar *Copied(const wxString &text)
{
    return g_strdup(text.utf8_str().data());
}

// The span of the unit of text at `offset`: a character, a word (a run of
// what is not white space, or of white space), or a line with its "\n".
void SpanAt(LinesText &state, glong offset, AtkTextGranularity granularity, glong *start, glong *end)
{
    const glong count = CharacterCount(state);
    offset = std::max<glong>(0, std::min(offset, count));
    const size_t line = LineAt(state, offset);
    *start = LineStart(state, line);
    *end = LineStart(state, line + 1);
    if (granularity == ATK_TEXT_GRANULARITY_CHAR)
    {
        *start = offset;
        *end = std::min(offset + 1, count);
    }
    else if (granularity == ATK_TEXT_GRANULARITY_WORD)
    {
        const wxString text = TextBetween(state, *start, *end);
        const size_t at = static_cast<size_t>(offset - *start);
        if (at >= text.length())
            return;
        const bool space = wxIsspace(text[at]);
        size_t from = at, to = at;
        while (from > 0 && static_cast<bool>(wxIsspace(text[from - 1])) == space)
            --from;
        while (to < text.length() && static_cast<bool>(wxIsspace(text[to])) == space)
            ++to;
        *end = *start + static_cast<glong>(to);
        *start += static_cast<glong>(from);
    }
}

gchar *StringAtOffset(AtkText *text, gint offset, AtkTextGranularity granularity, gint *start, gint *end)
{
    *start = *end = 0;
    LinesText *state = LinesOfAccessible(text);
    if (!state)
        return g_strdup("");
    glong from = 0, to = 0;
    SpanAt(*state, offset, granularity, &from, &to);
    *start = static_cast<gint>(from);
    *end = static_cast<gint>(to);
    return Copied(TextBetween(*state, from, to));
}

gchar *TextAtOffset(AtkText *text, gint offset, AtkTextBoundary boundary, gint *start, gint *end)
{
    switch (boundary)
    {
    case ATK_TEXT_BOUNDARY_CHAR:
        return StringAtOffset(text, offset, ATK_TEXT_GRANULARITY_CHAR, start, end);
    case ATK_TEXT_BOUNDARY_WORD_START:
    case ATK_TEXT_BOUNDARY_WORD_END:
        return StringAtOffset(text, offset, ATK_TEXT_GRANULARITY_WORD, start, end);
    case ATK_TEXT_BOUNDARY_SENTENCE_START:
    case ATK_TEXT_BOUNDARY_SENTENCE_END:
    case ATK_TEXT_BOUNDARY_LINE_START:
    case ATK_TEXT_BOUNDARY_LINE_END:
        return StringAtOffset(text, offset, ATK_TEXT_GRANULARITY_LINE, start, end);
    }
    return StringAtOffset(text, offset, ATK_TEXT_GRANULARITY_LINE, start, end);
}

gchar *GetText(AtkText *text, gint start, gint end)
{
    LinesText *state = LinesOfAccessible(text);
    return state ? Copied(TextBetween(*state, start, end)) : g_strdup("");
}

gunichar CharacterAtOffset(AtkText *text, gint offset)
{
    LinesText *state = LinesOfAccessible(text);
    const wxString character = state ? TextBetween(*state, offset, offset + 1) : wxString();
    return character.empty() ? 0 : static_cast<gunichar>(character[0].GetValue());
}

gint CharacterCountOf(AtkText *text)
{
    LinesText *state = LinesOfAccessible(text);
    return state ? static_cast<gint>(CharacterCount(*state)) : 0;
}

gint CaretOffset(AtkText *text)
{
    LinesText *state = LinesOfAccessible(text);
    return state ? static_cast<gint>(LineStart(*state, state->lines->CaretLine())) : 0;
}

// A selection is of the lines it touches, without the "\n" of the last.
bool SelectedSpan(LinesText &state, glong *start, glong *end)
{
    size_t first = 0, last = 0;
    state.lines->SelectedLines(&first, &last);
    if (first >= last)
        return false;
    *start = LineStart(state, first);
    *end = last < state.lines->LineCount() ? LineStart(state, last) - 1 : CharacterCount(state);
    return true;
}

gint SelectionCount(AtkText *text)
{
    LinesText *state = LinesOfAccessible(text);
    glong start = 0, end = 0;
    return state && SelectedSpan(*state, &start, &end) ? 1 : 0;
}

gchar *Selection(AtkText *text, gint number, gint *start, gint *end)
{
    *start = *end = 0;
    LinesText *state = LinesOfAccessible(text);
    glong from = 0, to = 0;
    if (!state || number != 0 || !SelectedSpan(*state, &from, &to))
        return nullptr;
    *start = static_cast<gint>(from);
    *end = static_cast<gint>(to);
    return Copied(TextBetween(*state, from, to));
}

gboolean SetSelection(AtkText *text, gint number, gint start, gint end)
{
    LinesText *state = LinesOfAccessible(text);
    if (!state || number != 0 || start >= end)
        return FALSE;
    state->lines->SelectLines(LineAt(*state, start), LineAt(*state, end - 1) + 1);
    return TRUE;
}

gboolean AddSelection(AtkText *text, gint start, gint end)
{
    return SetSelection(text, 0, start, end);
}

gboolean RemoveSelection(AtkText *text, gint number)
{
    LinesText *state = LinesOfAccessible(text);
    if (!state || number != 0)
        return FALSE;
    state->lines->SelectLines(0, 0);
    return TRUE;
}

void InitTextInterface(AtkTextIface *iface)
{
    iface->get_text = GetText;
    iface->get_text_at_offset = TextAtOffset;
    iface->get_string_at_offset = StringAtOffset;
    iface->get_character_at_offset = CharacterAtOffset;
    iface->get_character_count = CharacterCountOf;
    iface->get_caret_offset = CaretOffset;
    iface->get_n_selections = SelectionCount;
    iface->get_selection = Selection;
    iface->set_selection = SetSelection;
    iface->add_selection = AddSelection;
    iface->remove_selection = RemoveSelection;
}

} // namespace

struct QuorvexLinesAccessible
{
    GtkWidgetAccessible parent;
};

struct QuorvexLinesAccessibleClass
{
    GtkWidgetAccessibleClass parent_class;
};

G_DEFINE_TYPE_WITH_CODE(QuorvexLinesAccessible, quorvex_lines_accessible, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, InitTextInterface))

namespace
{

// Read-only text of many lines, as a terminal's is.
void InitializeLinesAccessible(AtkObject *accessible, gpointer widget)
{
    ATK_OBJECT_CLASS(quorvex_lines_accessible_parent_class)->initialize(accessible, widget);
    accessible->role = ATK_ROLE_TEXT;
}

AtkStateSet *LinesStates(AtkObject *accessible)
{
    AtkStateSet *states = ATK_OBJECT_CLASS(quorvex_lines_accessible_parent_class)->ref_state_set(accessible);
    atk_state_set_add_state(states, ATK_STATE_MULTI_LINE);
    atk_state_set_add_state(states, ATK_STATE_SELECTABLE_TEXT);
    return states;
}

} // namespace

static void quorvex_lines_accessible_class_init(QuorvexLinesAccessibleClass *klass)
{
    ATK_OBJECT_CLASS(klass)->initialize = InitializeLinesAccessible;
    ATK_OBJECT_CLASS(klass)->ref_state_set = LinesStates;
}

static void quorvex_lines_accessible_init(QuorvexLinesAccessible *) {}

namespace
{

using MakeAccessible = AtkObject *(*)(GtkWidget *);

// The maker a wrapped class had, kept on its type.
GQuark ToolkitMakerKey()
{
    static const GQuark key = g_quark_from_static_string("quorvex-toolkit-get-accessible");
    return key;
}

AtkObject *AccessibleOfWidget(GtkWidget *widget)
{
    if (LinesText *state = LinesOfWidget(widget))
    {
        if (!state->accessible)
        {
            state->accessible =
                ATK_OBJECT(g_object_new(quorvex_lines_accessible_get_type(), "widget", widget, nullptr));
            atk_object_initialize(state->accessible, widget);
        }
        return state->accessible;
    }
    for (GType type = G_OBJECT_TYPE(widget); type != 0; type = g_type_parent(type))
        if (gpointer maker = g_type_get_qdata(type, ToolkitMakerKey()))
            return reinterpret_cast<MakeAccessible>(maker)(widget);
    return nullptr;
}

void WrapAccessibleMaker(GtkWidget *widget)
{
    GtkWidgetClass *klass = GTK_WIDGET_GET_CLASS(widget);
    if (klass->get_accessible == AccessibleOfWidget)
        return;
    g_type_set_qdata(G_OBJECT_TYPE(widget), ToolkitMakerKey(),
                     reinterpret_cast<gpointer>(klass->get_accessible));
    klass->get_accessible = AccessibleOfWidget;
}

void ForgetLines(gpointer data)
{
    LinesText *state = static_cast<LinesText *>(data);
    if (state->accessible)
        g_object_unref(state->accessible);
    delete state;
}

LinesText *ReadLines(wxWindow *window)
{
    LinesText *state = LinesOfWidget(window->GetConnectWidget());
    return state && state->lines && state->accessible ? state : nullptr;
}

} // namespace

void ExposeLinesAsText(wxWindow *window, AccessibleLines *lines)
{
    GtkWidget *widget = window->GetConnectWidget();
    if (LinesText *state = LinesOfWidget(widget))
    {
        state->lines = lines;
        state->startsKnown = false;
        return;
    }
    WrapAccessibleMaker(widget);
    LinesText *state = new LinesText;
    state->lines = lines;
    g_object_set_data_full(G_OBJECT(widget), LINES_KEY, state, ForgetLines);
}

void LinesChanged(wxWindow *window, size_t dropped, const wxString &announcement)
{
    LinesText *state = ReadLines(window);
    if (!state)
        return;
    if (state->startsKnown)
    {
        const glong oldCount = state->starts.back();
        const glong gone = dropped + 1 < state->starts.size() ? state->starts[dropped] : oldCount;
        state->startsKnown = false;
        const glong added = CharacterCount(*state) - (oldCount - gone);
        if (gone > 0)
            g_signal_emit_by_name(state->accessible, "text-changed::delete", 0, static_cast<gint>(gone));
        if (added > 0)
            g_signal_emit_by_name(state->accessible, "text-changed::insert",
                                  static_cast<gint>(oldCount - gone), static_cast<gint>(added));
    }
    if (announcement.empty())
        return;
    const wxScopedCharBuffer utf8 = announcement.utf8_str();
    if (g_signal_lookup("announcement", G_OBJECT_TYPE(state->accessible)) != 0)
        g_signal_emit_by_name(state->accessible, "announcement", utf8.data());
}

void LinesCaretMoved(wxWindow *window)
{
    if (LinesText *state = ReadLines(window))
        g_signal_emit_by_name(state->accessible, "text-caret-moved",
                              static_cast<gint>(LineStart(*state, state->lines->CaretLine())));
}

void LinesSelectionChanged(wxWindow *window)
{
    if (LinesText *state = ReadLines(window))
        g_signal_emit_by_name(state->accessible, "text-selection-changed");
}
