// Records the heap requests made while a recording is running, and can make
// one of them fail. The test binary is linked with --wrap for malloc, calloc,
// realloc and free, so every such call that the library makes passes
// through this recorder first.
#ifndef QUORVEX_TESTS_ALLOCATIONRECORDER_H
#define QUORVEX_TESTS_ALLOCATIONRECORDER_H

#include <stddef.h>
#include <vector>

struct AllocationEvent
{
    const void *previous; // null for malloc and calloc (and for realloc of null)
    size_t size;          // bytes requested
    const void *result;
    size_t previousUsable; // usable size of `previous` before the request; 0 without one
};

// `failingRequest` > 0: that request of the recording (counted from 1)
// answers null without allocating, as when memory runs out.
void startRecordingAllocations(int failingRequest = 0);
std::vector<AllocationEvent> stopRecordingAllocations();
// Blocks allocated during the last recording and not freed during it.
int blocksLeftByLastRecording();

template <typename Action> std::vector<AllocationEvent> allocationsDuring(Action action, int failingRequest = 0)
{
    startRecordingAllocations(failingRequest);
    action();
    return stopRecordingAllocations();
}

#endif
