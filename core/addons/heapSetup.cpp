#include "heapSetup.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace
{

const char TUNABLES[] = "GLIBC_TUNABLES";
const char HUGE_PAGES_TUNABLE[] = "glibc.malloc.hugetlb=1";
// Set across the restart: "-" when the caller had no GLIBC_TUNABLES, else
// "=" followed by the caller's value, which is put back once the setting
// has been read, so that it does not reach the programs we start.
const char RESTARTED[] = "QUORVEX_HEAP_RESTARTED";

// True when /sys/.../enabled reads "always [madvise] never": huge pages
// only for memory that asks. Under "[always]" malloc's heap gets them
// anyway, and under "[never]" asking is useless.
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

void restoreTunables(const char *saved)
{
    if (saved[0] == '=')
        setenv(TUNABLES, saved + 1, 1);
    else
        unsetenv(TUNABLES);
}

} // namespace

bool setUpHeap(char **argv)
{
    const char *restarted = getenv(RESTARTED);
    if (restarted)
    {
        restoreTunables(restarted);
        unsetenv(RESTARTED);
        return true;
    }
    const char *tunables = getenv(TUNABLES);
    // The caller's own malloc setting wins. With anything preloaded, malloc
    // may well not be the C library's (valgrind, another allocator), and
    // under valgrind /proc/self/exe is valgrind itself: left alone.
    const char *preloaded = getenv("LD_PRELOAD");
    if ((tunables && strstr(tunables, "glibc.malloc.hugetlb")) || (preloaded && *preloaded) ||
        !hugePagesOnRequestOnly())
        return false;

    char *saved = (char *)malloc((tunables ? strlen(tunables) : 0) + 2);
    char *combined = (char *)malloc((tunables ? strlen(tunables) + 1 : 0) + sizeof HUGE_PAGES_TUNABLE);
    if (!saved || !combined)
    {
        free(saved);
        free(combined);
        return false;
    }
    if (tunables)
    {
        sprintf(saved, "=%s", tunables);
        sprintf(combined, "%s:%s", tunables, HUGE_PAGES_TUNABLE);
    }
    else
    {
        strcpy(saved, "-");
        strcpy(combined, HUGE_PAGES_TUNABLE);
    }
    setenv(RESTARTED, saved, 1);
    setenv(TUNABLES, combined, 1);
    execv("/proc/self/exe", argv);

    // Not restarted (no /proc, say): go on with the heap as it is.
    restoreTunables(saved);
    unsetenv(RESTARTED);
    free(saved);
    free(combined);
    return false;
}
