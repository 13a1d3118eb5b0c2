// Records the heap requests made while a recording is running. The test
// binary is linked with --wrap for malloc, calloc and realloc, so every such
// call that the library makes passes through this recorder first.
#ifndef QUORVEX_TESTS_ALLOCATIONRECORDER_H
#define QUORVEX_TESTS_ALLOCATIONRECORDER_H

#include <stddef.h>
#include <vector>

struct AllocationEvent
{
    const void *previous; // null for malloc and calloc (and for realloc of null)
    size_t size;          // bytes requested
    const void *result;
};

void startRecordingAllocations();
std::vector<AllocationEvent> stopRecordingAllocations();

template <typename Action> std::vector<AllocationEvent> allocationsDuring(Action action)
{
    startRecordingAllocations();
    action();
    return stopRecordingAllocations();
}

#endif
