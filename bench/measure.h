// Timing and resident-memory measurement for the benchmark.
#ifndef QUORVEX_BENCH_MEASURE_H
#define QUORVEX_BENCH_MEASURE_H

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

// CPU seconds used by this thread: time the machine gives to other
// processes is not counted, which matters on a shared machine.
double threadSeconds();

double median(std::vector<double> values);

// Seconds per call of `work`, timed over `iterations` calls.
double timeCalls(const std::function<void()> &work, int iterations);

// Enough calls per sample for a sample to last about `minimumSeconds`.
int callsPerSample(double secondsPerCall, double minimumSeconds);

// Resident set figures of this process, in bytes, from /proc/self/status.
long residentBytes();
long peakResidentBytes();
// Starts the peak over from the current resident size; false if the kernel
// refused, in which case the peak also holds what came before.
bool resetPeakResident();

// Runs this same program with `arguments` and answers what it printed on
// standard output; false when it could not start or did not exit with 0.
bool runSelf(const std::vector<std::string> &arguments, std::string *output);

std::string machineLine();
std::string loadAverage();

#endif
