// Calls setUpHeap as our programs do, then prints what a program started
// from here would see: the result, the process id, the two variables the
// restart uses, and the arguments.
#include "heapSetup.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

namespace
{
void printVariable(const char *name)
{
    const char *value = getenv(name);
    printf("%s %s\n", name, value ? value : "(unset)");
}
} // namespace

int main(int argc, char **argv)
{
    const bool hugePages = setUpHeap(argv);
    printf("hugePages %d\npid %ld\n", hugePages ? 1 : 0, (long)getpid());
    printVariable("GLIBC_TUNABLES");
    printVariable("QUORVEX_HEAP_RESTARTED");
    for (int i = 1; i < argc; i++)
        printf("arg [%s]\n", argv[i]);
    return 0;
}
