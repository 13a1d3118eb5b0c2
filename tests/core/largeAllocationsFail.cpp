// Linked into a copy of the checker with --wrap=malloc: every request of at
// least QUORVEX_FAIL_ALLOCATIONS_FROM bytes answers null, as when memory
// runs out, so that the checker's failure path can be run as a process.
#include <stdlib.h>

extern "C" void *__real_malloc(size_t size);

extern "C" void *__wrap_malloc(size_t size)
{
    static const char *limitText = getenv("QUORVEX_FAIL_ALLOCATIONS_FROM");
    static const size_t limit = limitText ? strtoull(limitText, nullptr, 10) : 0;
    if (limit > 0 && size >= limit)
        return nullptr;
    return __real_malloc(size);
}
