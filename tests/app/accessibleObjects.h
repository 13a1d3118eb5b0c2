// What a screen reader is told of a window, read from the accessible objects
// that GTK makes for its widgets; they exist without an accessibility bus.
#ifndef QUORVEX_GUI_ACCESSIBLE_OBJECTS_H
#define QUORVEX_GUI_ACCESSIBLE_OBJECTS_H

#include <wx/window.h>

#include <gtk/gtk.h>

#include <string>
#include <vector>

namespace guitest
{

inline AtkObject *accessibleOf(GtkWidget *widget)
{
    return gtk_widget_get_accessible(widget);
}

inline AtkObject *accessibleOf(wxWindow *window)
{
    return accessibleOf(window->GetHandle());
}

inline wxString textOf(const char *utf8)
{
    return utf8 ? wxString::FromUTF8(utf8) : wxString();
}

// A text that ATK handed over, freed.
inline wxString takenText(gchar *utf8)
{
    const wxString text = textOf(utf8);
    g_free(utf8);
    return text;
}

template <typename Widget> wxString accessibleName(Widget *widget)
{
    return textOf(atk_object_get_name(accessibleOf(widget)));
}

template <typename Widget> wxString accessibleDescription(Widget *widget)
{
    return textOf(atk_object_get_description(accessibleOf(widget)));
}

inline AtkRole accessibleRole(wxWindow *window)
{
    return atk_object_get_role(accessibleOf(window));
}

// The targets of the window's relations of one type.
inline std::vector<AtkObject *> relationTargets(wxWindow *window, AtkRelationType type)
{
    std::vector<AtkObject *> targets;
    AtkRelationSet *relations = atk_object_ref_relation_set(accessibleOf(window));
    if (AtkRelation *relation = atk_relation_set_get_relation_by_type(relations, type))
    {
        GPtrArray *found = atk_relation_get_target(relation);
        for (guint i = 0; i < found->len; ++i)
            targets.push_back(ATK_OBJECT(g_ptr_array_index(found, i)));
    }
    g_object_unref(relations);
    return targets;
}

// What a screen reader hears announced by a window while the recorder
// lives: ATK's "announcement" signal, or, where ATK has none, each new name.
class AnnouncementRecorder
{
  public:
    explicit AnnouncementRecorder(wxWindow *window) : AnnouncementRecorder(accessibleOf(window)) {}
    explicit AnnouncementRecorder(AtkObject *accessible) : m_accessible(accessible)
    {
        if (g_signal_lookup("announcement", G_OBJECT_TYPE(m_accessible)) != 0)
            m_handler = g_signal_connect(m_accessible, "announcement", G_CALLBACK(onAnnouncement), this);
        else
            m_handler =
                g_signal_connect(m_accessible, "notify::accessible-name", G_CALLBACK(onNameChange), this);
    }
    ~AnnouncementRecorder() { g_signal_handler_disconnect(m_accessible, m_handler); }
    AnnouncementRecorder(const AnnouncementRecorder &) = delete;
    AnnouncementRecorder &operator=(const AnnouncementRecorder &) = delete;

    const std::vector<wxString> &heard() const { return m_heard; }

  private:
    static void onAnnouncement(AtkObject *, const char *text, AnnouncementRecorder *self)
    {
        self->m_heard.push_back(textOf(text));
    }
    static void onNameChange(AtkObject *accessible, GParamSpec *, AnnouncementRecorder *self)
    {
        self->m_heard.push_back(textOf(atk_object_get_name(accessible)));
    }

    AtkObject *m_accessible;
    gulong m_handler = 0;
    std::vector<wxString> m_heard;
};

} // namespace guitest

#endif
