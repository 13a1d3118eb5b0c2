#include "heapSetup.h"

#ifdef QUORVEX_HEAP_MIMALLOC
#include <mimalloc.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace
{

const char LARGE_PAGES[] = "MIMALLOC_LARGE_OS_PAGES";
// Set across the restart, so that the restarted program knows to take the
// setting back out of the environment once mimalloc has read it.
const char RESTARTED[] = "QUORVEX_HEAP_RESTARTED";

// True when /sys/.../enabled reads "always [madvise] never": huge pages
// only for memory that asks. Under "[always]" the heap gets them anyway,
// and under "[never]" asking is useless.
bool hugePagesOnRequestOnly()
{
    FILE *file = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    if (!file)
        return false;
    char mode[128] = "";
    const bool read = fgets(mode, sizeof mode, file) != nullptr;
    fclose(file);
    return read && strstr(mode, "[madvise]") != nullptr;
}

bool hugePagesAsked()
{
    return mi_option_is_enabled(mi_option_large_os_pages);
}

} // namespace

bool setUpHeap(char **argv)
{
    if (getenv(RESTARTED))
    {
        unsetenv(LARGE_PAGES);
        unsetenv(RESTARTED);
        return hugePagesAsked();
    }
    // The caller's own setting wins. With anything preloaded, malloc may
    // well not be mimalloc's (valgrind, another allocator), and under
    // valgrind /proc/self/exe is valgrind itself: left alone.
    const char *preloaded = getenv("LD_PRELOAD");
    if (getenv(LARGE_PAGES) || (preloaded && *preloaded) || !hugePagesOnRequestOnly())
        return hugePagesAsked();

    setenv(RESTARTED, "1", 1);
    setenv(LARGE_PAGES, "1", 1);
    execv("/proc/self/exe", argv);

    // Not restarted (no /proc, say): go on with the heap as it is.
    unsetenv(LARGE_PAGES);
    unsetenv(RESTARTED);
    return hugePagesAsked();
}
#else
bool setUpHeap(char **)
{
    return false;
}
#endif
