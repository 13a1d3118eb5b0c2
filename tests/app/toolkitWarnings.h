// The toolkit's criticals and warnings, heard by the window tests and the
// leak-check cycle: each one is a fault of the test it was raised in, but for
// a few that the toolkit raises of its own accord, listed with their reasons.
#ifndef QUORVEX_TOOLKIT_WARNINGS_H
#define QUORVEX_TOOLKIT_WARNINGS_H

#include <glib.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace toolkitWarnings
{

struct Allowed
{
    const char *domain;
    GLogLevelFlags level;
    const char *message; // whole, as the toolkit words it
};

inline const Allowed ALLOWED[] = {
    // A window just added to a notebook or shown in a splitter is given its
    // size of creation, a few pixels, for one allocation before the sizers
    // give it its own; GTK then finds less room than a scroll bar needs. The
    // next allocation is right, and nothing is drawn at the wrong size.
    {"Gtk", G_LOG_LEVEL_CRITICAL, "gtk_box_gadget_distribute: assertion 'size >= 0' failed in GtkScrollbar"},
    // The same first allocation of a notebook that has just been shown.
    {"Gtk", G_LOG_LEVEL_WARNING,
     "Drawing a gadget with negative dimensions. Did you forget to allocate a size? (node tab owner "
     "GtkNotebook)"},
};

inline bool IsAllowed(const char *domain, GLogLevelFlags level, const char *message)
{
    for (const Allowed &allowed : ALLOWED)
        if ((level & allowed.level) && std::strcmp(domain, allowed.domain) == 0 &&
            std::strcmp(message, allowed.message) == 0)
            return true;
    return false;
}

inline const char *LevelName(GLogLevelFlags level)
{
    return (level & G_LOG_LEVEL_CRITICAL) ? "CRITICAL" : "WARNING";
}

// Whoever hears what is not allowed; set once, by Install.
inline std::function<void(const std::string &)> &Listener()
{
    static std::function<void(const std::string &)> listener;
    return listener;
}

// Keeps every critical and warning raised while it lives, the allowed ones
// too, instead of printing them or handing them to the listener: for a test
// that wants the toolkit entirely quiet.
class Capture
{
  public:
    Capture() { Active() = this; }
    ~Capture() { Active() = nullptr; }
    Capture(const Capture &) = delete;
    Capture &operator=(const Capture &) = delete;

    std::vector<std::string> messages;

    static Capture *&Active()
    {
        static Capture *active = nullptr;
        return active;
    }
};

inline GLogWriterOutput Write(GLogLevelFlags level, const GLogField *fields, gsize count, gpointer data)
{
    if (!(level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING)))
        return g_log_writer_default(level, fields, count, data);
    const char *domain = "";
    const char *message = "";
    for (gsize i = 0; i < count; ++i)
    {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0)
            domain = static_cast<const char *>(fields[i].value);
        else if (std::strcmp(fields[i].key, "MESSAGE") == 0)
            message = static_cast<const char *>(fields[i].value);
    }
    const std::string warning = std::string(domain) + "-" + LevelName(level) + ": " + message;
    if (Capture *capture = Capture::Active())
    {
        capture->messages.push_back(warning);
        return G_LOG_WRITER_HANDLED;
    }
    // Printed as ever, so that the log shows it where it was raised.
    const GLogWriterOutput output = g_log_writer_default(level, fields, count, data);
    if (!IsAllowed(domain, level, message) && Listener())
        Listener()(warning);
    return output;
}

// From now on, `listener` hears each critical and warning that is not on
// the allowed list, as "Domain-LEVEL: message". GLib takes one writer per
// process: call it once, before the toolkit starts.
inline void Install(std::function<void(const std::string &)> listener)
{
    Listener() = std::move(listener);
    g_log_set_writer_func(Write, nullptr, nullptr);
}

} // namespace toolkitWarnings

#endif
