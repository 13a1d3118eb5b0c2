#include "allocationRecorder.h"

#include <malloc.h>
#include <stdlib.h>

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_realloc(void *block, size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void __real_free(void *block);

namespace
{
// A fixed table, so that recording itself never allocates.
const int MAX_EVENTS = 4096;
AllocationEvent recorded[MAX_EVENTS];
int recordedCount = 0;
bool recording = false;
int failing = 0;
int blocksLeft = 0;

// Whether this request is the one chosen to fail; counts it.
bool requestFails()
{
    return recording && recordedCount + 1 == failing;
}

void record(const void *previous, size_t size, const void *result, size_t previousUsable = 0)
{
    if (!recording)
        return;
    if (recordedCount < MAX_EVENTS)
        recorded[recordedCount] = {previous, size, result, previousUsable};
    // Counted even past the table so that an overflow shows in the result.
    ++recordedCount;
    if (result && !previous)
        ++blocksLeft;
}
} // namespace

extern "C" void *__wrap_malloc(size_t size)
{
    void *result = requestFails() ? nullptr : __real_malloc(size);
    record(nullptr, size, result);
    return result;
}

extern "C" void *__wrap_realloc(void *block, size_t size)
{
    size_t usable = recording && block ? malloc_usable_size(block) : 0;
    void *result = requestFails() ? nullptr : __real_realloc(block, size);
    record(block, size, result, usable);
    return result;
}

extern "C" void *__wrap_calloc(size_t count, size_t size)
{
    void *result = requestFails() ? nullptr : __real_calloc(count, size);
    record(nullptr, count * size, result);
    return result;
}

extern "C" void __wrap_free(void *block)
{
    if (recording && block)
        --blocksLeft;
    __real_free(block);
}

void startRecordingAllocations(int failingRequest)
{
    recordedCount = 0;
    blocksLeft = 0;
    failing = failingRequest;
    recording = true;
}

std::vector<AllocationEvent> stopRecordingAllocations()
{
    recording = false;
    failing = 0;
    if (recordedCount > MAX_EVENTS)
        abort(); // a recording this large means a test is misusing the hook
    return std::vector<AllocationEvent>(recorded, recorded + recordedCount);
}

int blocksLeftByLastRecording()
{
    return blocksLeft;
}
