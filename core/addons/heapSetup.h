// The heap settings of our programs. A parsed tree takes many small blocks,
// and a first parse in a fresh process spends most of its time faulting in
// the heap's fresh pages one small page at a time; transparent huge pages
// fault in 512 of them at once. No toolkit, no exceptions, as the library.
#ifndef QUORVEX_HEAPSETUP_H
#define QUORVEX_HEAPSETUP_H

// Called first thing in main, with main's own argument vector. Where the
// kernel gives transparent huge pages only to memory that asks for them,
// the program starts itself once more (same process, same arguments) with
// the C library's malloc set to ask for them on every heap extension; that
// setting is read only at process start. Programs the process starts later
// do not inherit it. Nothing changes when the caller set that malloc setting
// or preloads a library (valgrind, another allocator). Answers whether the
// heap asks for huge pages.
bool setUpHeap(char **argv);

#endif
