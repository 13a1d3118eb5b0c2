// Linked into a copy of quorvex-params with --wrap=fsync: another program
// saves its version of a file while set's new file goes to disk. At the first
// fsync (that of set's new file, before it takes the document's place), the
// file named by QUORVEX_MEANWHILE_FROM is renamed over QUORVEX_MEANWHILE_TO,
// as a program that saves by rename does.
#include <stdio.h>
#include <stdlib.h>

extern "C" int __real_fsync(int fd);

extern "C" int __wrap_fsync(int fd)
{
    static bool saved = false;
    const char *from = getenv("QUORVEX_MEANWHILE_FROM");
    const char *to = getenv("QUORVEX_MEANWHILE_TO");
    if (!saved && from && to)
    {
        saved = true;
        if (rename(from, to) != 0)
            perror("another program's save");
    }
    return __real_fsync(fd);
}
