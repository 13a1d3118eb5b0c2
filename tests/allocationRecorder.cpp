#include "allocationRecorder.h"

#include <stdlib.h>

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_realloc(void *block, size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);

namespace
{
// A fixed table, so that recording itself never allocates.
const int MAX_EVENTS = 256;
AllocationEvent recorded[MAX_EVENTS];
int recordedCount = 0;
bool recording = false;

void record(const void *previous, size_t size, const void *result)
{
    if (!recording)
        return;
    if (recordedCount < MAX_EVENTS)
        recorded[recordedCount] = {previous, size, result};
    // Counted even past the table so that an overflow shows in the result.
    ++recordedCount;
}
} // namespace

extern "C" void *__wrap_malloc(size_t size)
{
    void *result = __real_malloc(size);
    record(nullptr, size, result);
    return result;
}

extern "C" void *__wrap_realloc(void *block, size_t size)
{
    void *result = __real_realloc(block, size);
    record(block, size, result);
    return result;
}

extern "C" void *__wrap_calloc(size_t count, size_t size)
{
    void *result = __real_calloc(count, size);
    record(nullptr, count * size, result);
    return result;
}

void startRecordingAllocations()
{
    recordedCount = 0;
    recording = true;
}

std::vector<AllocationEvent> stopRecordingAllocations()
{
    recording = false;
    if (recordedCount > MAX_EVENTS)
        abort(); // a recording this large means a test is misusing the hook
    return std::vector<AllocationEvent>(recorded, recorded + recordedCount);
}
