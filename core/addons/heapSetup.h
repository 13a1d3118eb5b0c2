// The heap of our programs. A parsed tree takes many small blocks: with the
// C library's malloc, allocating and releasing them was half of a parse's
// instructions, and a first parse spent most of its time faulting in fresh
// pages one small page at a time. The programs therefore link mimalloc,
// which replaces malloc and free for the whole process, and have it ask for
// transparent huge pages, which fault in 512 small pages at once. No
// toolkit, no exceptions, as the library.
#ifndef QUORVEX_HEAPSETUP_H
#define QUORVEX_HEAPSETUP_H

// Called first thing in main, with main's own argument vector. Where the
// kernel gives transparent huge pages only to memory that asks for them, the
// program starts itself once more (same process, same arguments) with
// mimalloc set to ask for them: it reads that setting when it starts, and
// the blocks allocated before main already decide where the program's
// first 32 MiB go. Programs the process starts later do not inherit it.
// Nothing changes when the caller set MIMALLOC_LARGE_OS_PAGES, preloads a
// library (valgrind, another allocator) or started the program through the
// dynamic loader. Answers whether the heap asks for
// huge pages; always false in a build without mimalloc (the sanitizer build).
bool setUpHeap(char **argv);

#endif
