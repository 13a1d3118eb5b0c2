#include "heapSetup.h"

#ifdef QUORVEX_HEAP_MIMALLOC
#include <mimalloc.h>

#include <limits.h>
#include <stdint.h>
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

// The path of the file mapped at `address`, from /proc/self/maps; false
// when it cannot be told.
bool mappedFileOf(uintptr_t address, char *path, size_t size)
{
    FILE *maps = fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[PATH_MAX + 128];
    bool found = false;
    while (!found && fgets(line, sizeof line, maps))
    {
        unsigned long start = 0, end = 0;
        int pathStart = 0;
        if (sscanf(line, "%lx-%lx %*s %*s %*s %*s %n", &start, &end, &pathStart) < 2 || address < start ||
            address >= end || pathStart == 0)
            continue;
        line[strcspn(line, "\n")] = '\0';
        snprintf(path, size, "%s", line + pathStart);
        found = path[0] != '\0';
    }
    fclose(maps);
    return found;
}

// Started as "ld-linux.so PROGRAM ARGS", /proc/self/exe is the loader,
// which a restart would hand the first argument as its program. The code
// running here is the program's own, so the file that maps it tells.
bool startedThroughLoader()
{
    char executable[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof executable - 1);
    char program[PATH_MAX];
    if (length < 0 || !mappedFileOf(reinterpret_cast<uintptr_t>(&setUpHeap), program, sizeof program))
        return false;
    executable[length] = '\0';
    return strcmp(executable, program) != 0;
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
    if (getenv(LARGE_PAGES) || (preloaded && *preloaded) || !hugePagesOnRequestOnly() ||
        startedThroughLoader())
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
