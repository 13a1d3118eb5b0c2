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

// A change to a child's environment: `value` null removes the variable.
struct EnvironmentChange
{
    const char *name;
    const char *value;
};

// Runs this same program with `arguments`, its environment changed by
// `changes`, and answers what it printed on standard output; false when it
// could not start or did not exit with 0.
bool runSelf(const std::vector<std::string> &arguments, std::string *output,
             const std::vector<EnvironmentChange> &changes = {});
// The same for any program, `argv[0]` found on the PATH.
bool runProgram(const std::vector<std::string> &argv, std::string *output,
                const std::vector<EnvironmentChange> &changes = {});

// Prints "check failed: MESSAGE" on standard error; answers false, so that a
// check can end with `return fail(...)`.
bool fail(const std::string &message);

bool writeFile(const std::string &path, const std::string &text);
bool readFile(const std::string &path, std::string *text);

// Runs `argv` (the program's path first) with standard output to /dev/null
// and answers its elapsed time and the CPU time it used (user and system),
// in seconds; false when it could not start or did not exit with 0.
bool timeProgram(const std::vector<std::string> &argv, double *wallSeconds, double *cpuSeconds);

// The table's mark for a figure that was not measured: `figure` and `ratio`
// print "-" for it, as for any negative value.
const double NOT_MEASURED = -1.0;

// `value` printed with `format`, or "-" when it was not measured.
std::string figure(double value, const char *format);
// value / base to two decimals, or "-" when either was not measured or the
// base is zero.
std::string ratio(double value, double base);

// The options that every benchmark takes: --quick, a small and short run,
// and --runs N.
struct RunOptions
{
    bool quick = false;
    int runs = 0; // 0: the benchmark's own number
};

// Reads argv[1] onwards; false on anything else, for which the caller prints
// its usage.
bool parseRunOptions(int argc, char **argv, RunOptions *options);

std::string machineLine();
std::string loadAverage();

#endif
