// Text and bytes that the library hands out from the heap (the serializer's
// text, the loader's bytes), owned until the holder goes out of scope.
#ifndef QUORVEX_HEAPTEXT_H
#define QUORVEX_HEAPTEXT_H

#include <stdlib.h>

#include <memory>

struct FreeHeapText
{
    void operator()(char *text) const { free(text); }
};
using HeapText = std::unique_ptr<char, FreeHeapText>;

#endif
