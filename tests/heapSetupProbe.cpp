// Sets up the heap as our programs do, then prints what the tests check:
// the answer, whether blocks from malloc, from operator new and from inside
// the C library (strdup) come from mimalloc, the process id, the
// environment that a program started from here would get, and the
// arguments.
#include "heapSetup.h"

#include <mimalloc.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

extern char **environ;

int main(int argc, char **argv)
{
    const bool hugePages = setUpHeap(argv);
    void *block = malloc(40);
    int *object = new int(7);
    char *copy = strdup("copy");
    printf("hugePages %d\nmalloc %d\nnew %d\nstrdup %d\npid %ld\n", hugePages ? 1 : 0,
           mi_is_in_heap_region(block) ? 1 : 0, mi_is_in_heap_region(object) ? 1 : 0,
           mi_is_in_heap_region(copy) ? 1 : 0, (long)getpid());
    free(copy);
    delete object;
    free(block);
    for (char **variable = environ; *variable; variable++)
        printf("env %s\n", *variable);
    for (int i = 1; i < argc; i++)
        printf("arg [%s]\n", argv[i]);
    return 0;
}
