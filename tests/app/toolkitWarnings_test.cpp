// A critical or warning that the toolkit raises during a window test fails
// that test; the few on the allowed list, and what is no warning, do not.
#include "toolkitWarnings.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

TEST(ToolkitWarnings, ACriticalOfTheToolkitFailsTheTest)
{
    // A real one: the toolkit asked about a tree view that is none.
    EXPECT_NONFATAL_FAILURE(
        gtk_tree_view_get_selection(nullptr),
        "Gtk-CRITICAL: gtk_tree_view_get_selection: assertion 'GTK_IS_TREE_VIEW (tree_view)' failed");
}

// The test's failures, as gtest would record them, while `raise` runs: each
// one's message, which holds what failed the test.
std::vector<std::string> failuresOf(const std::function<void()> &raise)
{
    testing::TestPartResultArray results;
    {
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        raise();
    }
    std::vector<std::string> failures;
    for (int i = 0; i < results.size(); ++i)
        failures.push_back(results.GetTestPartResult(i).message());
    return failures;
}

TEST(ToolkitWarnings, EachLevelAndDomainAsItCounts)
{
    const toolkitWarnings::Allowed &allowed = toolkitWarnings::ALLOWED[0];
    const struct
    {
        const char *name;
        const char *domain;
        GLogLevelFlags level;
        std::string message;
        std::string failure; // what the one failure says, empty for none
    } cases[] = {
        {"a warning", "Gdk", G_LOG_LEVEL_WARNING, "no such window", "Gdk-WARNING: no such window"},
        {"an object system's critical", "GLib-GObject", G_LOG_LEVEL_CRITICAL,
         "g_object_ref: assertion failed", "GLib-GObject-CRITICAL: g_object_ref: assertion failed"},
        {"an allowed one", allowed.domain, allowed.level, allowed.message, ""},
        {"an allowed text from another domain", "Gdk", allowed.level, allowed.message,
         std::string("Gdk-CRITICAL: ") + allowed.message},
        {"an allowed text with more after it", allowed.domain, allowed.level,
         std::string(allowed.message) + " and more",
         std::string("Gtk-CRITICAL: ") + allowed.message + " and more"},
        {"a message", "Gtk", G_LOG_LEVEL_MESSAGE, "just saying", ""},
        {"debugging", "Gtk", G_LOG_LEVEL_DEBUG, "details", ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> failures =
            failuresOf([&c] { g_log(c.domain, c.level, "%s", c.message.c_str()); });
        if (c.failure.empty())
        {
            EXPECT_EQ(failures, std::vector<std::string>{});
            continue;
        }
        ASSERT_EQ(failures.size(), 1u);
        EXPECT_NE(failures[0].find(c.failure), std::string::npos) << failures[0];
    }
}

// Inside a capture the test decides: nothing fails, everything is kept.
TEST(ToolkitWarnings, ACaptureKeepsEveryWarningTheAllowedOnesToo)
{
    std::vector<std::string> kept;
    const std::vector<std::string> failures = failuresOf(
        [&kept]
        {
            toolkitWarnings::Capture capture;
            g_log("Gdk", G_LOG_LEVEL_WARNING, "%s", "no such window");
            g_log(toolkitWarnings::ALLOWED[1].domain, toolkitWarnings::ALLOWED[1].level, "%s",
                  toolkitWarnings::ALLOWED[1].message);
            kept = capture.messages;
        });
    EXPECT_EQ(failures, std::vector<std::string>{});
    EXPECT_EQ(kept,
              (std::vector<std::string>{"Gdk-WARNING: no such window",
                                        std::string("Gtk-WARNING: ") + toolkitWarnings::ALLOWED[1].message}));
}

} // namespace
