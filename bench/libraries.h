// The libraries under test, each behind the same small set of operations.
#ifndef QUORVEX_BENCH_LIBRARIES_H
#define QUORVEX_BENCH_LIBRARIES_H

#include <stddef.h>

#include <string>

struct Library
{
    const char *name;
    // Parses the NUL-terminated text of `size` bytes and frees what was
    // built; false when the library refused the text. This is what is timed.
    bool (*parseAndFree)(const char *text, size_t size);
    // Parses and keeps the result; null when refused, with the reason in
    // *error. Null for the floors, which build nothing.
    void *(*parse)(const char *text, size_t size, std::string *error);
    long (*countElements)(const void *tree);
    void (*release)(void *tree);
    // Writes the tree formatted with tab indentation and frees the text;
    // answers its length. Null where the writer is not measured.
    size_t (*writeFormatted)(const void *tree);
};

// The name of our own library: the row every ratio is taken against.
const char OUR_LIBRARY[] = "ours";

extern const Library libraries[];
extern const int libraryCount;
const Library *findLibrary(const char *name);

// The memcpy floor copies into this; it must hold the largest document.
void reserveFloorBuffer(size_t size);

#endif
