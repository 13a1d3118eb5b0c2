// Sets up the heap as our programs do, then prints what the tests check:
// the answer, whether blocks from malloc, from operator new and from inside
// the C library (strdup) come from mimalloc, whether the memory of the
// first block asks the kernel for huge pages, the process id, the
// environment that a program started from here would get, and the
// arguments.
#include "heapSetup.h"

#include <mimalloc.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char **environ;

namespace
{
// Whether the mapping that holds `address` was advised to use huge pages
// ("hg" among its VmFlags in /proc/self/smaps).
bool asksForHugePages(const void *address)
{
    FILE *smaps = fopen("/proc/self/smaps", "r");
    if (!smaps)
        return false;
    const unsigned long target = (unsigned long)address;
    bool inside = false, advised = false;
    char line[512];
    while (fgets(line, sizeof line, smaps))
    {
        unsigned long start, end;
        if (sscanf(line, "%lx-%lx ", &start, &end) == 2)
            inside = start <= target && target < end;
        else if (inside && strncmp(line, "VmFlags:", 8) == 0)
        {
            advised = strstr(line, " hg") != nullptr;
            break;
        }
    }
    fclose(smaps);
    return advised;
}
} // namespace

int main(int argc, char **argv)
{
    const bool hugePages = setUpHeap(argv);
    void *block = malloc(40);
    int *object = new int(7);
    char *copy = strdup("copy");
    printf("hugePages %d\nmalloc %d\nnew %d\nstrdup %d\nadvised %d\npid %ld\n", hugePages ? 1 : 0,
           mi_is_in_heap_region(block) ? 1 : 0, mi_is_in_heap_region(object) ? 1 : 0,
           mi_is_in_heap_region(copy) ? 1 : 0, asksForHugePages(block) ? 1 : 0, (long)getpid());
    free(copy);
    delete object;
    free(block);
    for (char **variable = environ; *variable; variable++)
        printf("env %s\n", *variable);
    for (int i = 1; i < argc; i++)
        printf("arg [%s]\n", argv[i]);
    return 0;
}
