/*
 * Measures CPU time, memory and child processes on Linux and formats the figures for printing.
 * Within the process, timeCalls reads the thread's CPU clock around a loop whose length
 * callsPerSample can choose; memory figures come from /proc. runProgram and timeProgram both fork,
 * exec and wait, the first to collect a child's output, the second to time it with its output
 * discarded. Failures are answered by return value: false, -1 or an empty string.
 */
#include "measure.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <cmath>

// Only the difference between two readings on the same thread has a meaning; sleeping and work
// done on other threads do not show in it.
double threadSeconds()
{
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// Takes a copy, so sorting leaves the caller's order alone. An even count averages the middle two:
// 4, 1, 3, 2 gives 2.5. An empty list gives 0.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The clock is read once on each side of the loop, which spreads its cost and resolution over the
// calls. The iteration count must be above zero, as it is the divisor.
double timeCalls(const std::function<void()> &work, int iterations)
{
    double start = threadSeconds();
    for (int i = 0; i < iterations; i++)
        work();
    return (threadSeconds() - start) / iterations;
}

int callsPerSample(double secondsPerCall, double minimumSeconds)
{
    // A time of zero means the call was too short for the clock to see, and there is nothing to
    // divide by.
    if (secondsPerCall <= 0.0)
        return 1000;
    // Rounded up, so 0.003 s per call and a 0.1 s minimum give 34 calls. The limits are applied
    // before the cast because converting a double too large for int is undefined.
    double calls = std::ceil(minimumSeconds / secondsPerCall);
    return calls < 1.0 ? 1 : calls > 1e6 ? 1000000 : (int)calls;
}

namespace
{

// A "Vm...:   1234 kB" line of /proc/self/status, in bytes; -1 if absent.
long statusBytes(const char *field)
{
    FILE *status = fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    size_t fieldLength = strlen(field);
    long kilobytes = -1;
    while (fgets(line, sizeof line, status))
    {
        // The colon test demands the whole field name, so a name that is merely the start of a
        // longer one does not match.
        if (strncmp(line, field, fieldLength) == 0 && line[fieldLength] == ':')
        {
            kilobytes = strtol(line + fieldLength + 1, nullptr, 10);
            break;
        }
    }
    fclose(status);
    return kilobytes < 0 ? -1 : kilobytes * 1024;
}

// A file that cannot be opened and an empty one both give an empty string.
std::string firstLineOf(const char *path)
{
    FILE *file = fopen(path, "r");
    if (!file)
        return std::string();
    char line[512] = "";
    if (!fgets(line, sizeof line, file))
        line[0] = 0;
    fclose(file);
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

} // namespace

long residentBytes()
{
    return statusBytes("VmRSS");
}

long peakResidentBytes()
{
    return statusBytes("VmHWM");
}

bool resetPeakResident()
{
    int fd = open("/proc/self/clear_refs", O_WRONLY);
    if (fd < 0)
        return false;
    // Writing 5 to clear_refs asks the kernel to reset the VmHWM peak that peakResidentBytes
    // reads.
    bool ok = write(fd, "5", 1) == 1;
    close(fd);
    return ok;
}

// Collects standard output only; the child's standard error goes where this process's does.
bool runProgram(const std::vector<std::string> &argv, std::string *output,
                const std::vector<EnvironmentChange> &changes)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return false;
    fflush(stdout);
    pid_t child = fork();
    if (child < 0)
    {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return false;
    }
    if (child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        for (const EnvironmentChange &change : changes)
        {
            // This runs after the fork, so the parent's environment stays as it was. A changed
            // PATH already counts for the execvp below.
            if (change.value)
                setenv(change.name, change.value, 1);
            else
                unsetenv(change.name);
        }
        std::vector<char *> pointers;
        for (const std::string &argument : argv)
            pointers.push_back(const_cast<char *>(argument.c_str()));
        pointers.push_back(nullptr);
        execvp(pointers[0], pointers.data());
        // Reached only when execvp failed. _exit skips the exit handlers and stdio buffers
        // inherited from the parent.
        _exit(127);
    }
    // The parent must drop its own write end: read reports end of file only once no write end is
    // open, so the loop below would otherwise never finish.
    close(pipeEnds[1]);
    output->clear();
    char buffer[4096];
    ssize_t n;
    // The pipe is drained before waitpid. Waiting first could hang, with the child blocked on a
    // full pipe.
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output->append(buffer, (size_t)n);
    close(pipeEnds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool runSelf(const std::vector<std::string> &arguments, std::string *output,
             const std::vector<EnvironmentChange> &changes)
{
    // The path contains a slash, so execvp does not search the PATH, and it leads to the running
    // executable whatever the working directory.
    std::vector<std::string> argv = {"/proc/self/exe"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(argv, output, changes);
}

bool fail(const std::string &message)
{
    fprintf(stderr, "check failed: %s\n", message.c_str());
    return false;
}

bool writeFile(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose comes first so that the file is closed even after a short write. Its result counts
    // because buffered data may fail to reach the disk only then.
    return fclose(file) == 0 && written;
}

// Appends to what the string already holds, and after a read error leaves the part that was read.
bool readFile(const std::string &path, std::string *text)
{
    FILE *file = fopen(path.c_str(), "rb");
    if (!file)
        return false;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        text->append(buffer, n);
    const bool complete = !ferror(file);
    fclose(file);
    return complete;
}

bool timeProgram(const std::vector<std::string> &argv, double *wallSeconds, double *cpuSeconds)
{
    // Built before the clock starts, so the elapsed time covers the fork, the exec and the run but
    // not this.
    std::vector<char *> arguments;
    for (const std::string &argument : argv)
        arguments.push_back(const_cast<char *>(argument.c_str()));
    arguments.push_back(nullptr);
    fflush(stdout);
    timespec start, end;
    clock_gettime(CLOCK_MONOTONIC, &start);
    pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        int null = open("/dev/null", O_WRONLY);
        if (null < 0 || dup2(null, STDOUT_FILENO) < 0)
            _exit(127);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    int status = 0;
    rusage usage;
    // wait4 gives the resource usage of this one child, where getrusage would add up all children
    // waited for so far.
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    clock_gettime(CLOCK_MONOTONIC, &end);
    *wallSeconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) * 1e-9;
    *cpuSeconds = (double)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                  (double)(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::string figure(double value, const char *format)
{
    if (value < 0)
        return "-";
    char text[32];
    snprintf(text, sizeof text, format, value);
    return text;
}

// 3 against 2 gives "1.50". The base is tested before the division.
std::string ratio(double value, double base)
{
    return value < 0 || base <= 0 ? "-" : figure(value / base, "%.2f");
}

bool parseRunOptions(int argc, char **argv, RunOptions *options)
{
    for (int i = 1; i < argc; i++)
    {
        // "--runs" with no number after it, or one that atoi reads as zero or less, falls through
        // to the failure branch. Options read before that point stay set.
        if (strcmp(argv[i], "--quick") == 0)
            options->quick = true;
        else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0)
            options->runs = atoi(argv[++i]);
        else
            return false;
    }
    return true;
}

std::string machineLine()
{
    std::string model = "unknown processor";
    FILE *cpuinfo = fopen("/proc/cpuinfo", "r");
    if (cpuinfo)
    {
        char line[512];
        while (fgets(line, sizeof line, cpuinfo))
        {
            if (strncmp(line, "model name", 10) == 0)
            {
                const char *colon = strchr(line, ':');
                if (colon)
                {
                    // Skips the colon and the space after it.
                    model = colon + 2;
                    while (!model.empty() && model.back() == '\n')
                        model.pop_back();
                }
                break;
            }
        }
        fclose(cpuinfo);
    }
    char cores[64];
    snprintf(cores, sizeof cores, ", %ld cores online", sysconf(_SC_NPROCESSORS_ONLN));
    return model + cores;
}

std::string loadAverage()
{
    std::string line = firstLineOf("/proc/loadavg");
    // The first three fields: the 1, 5 and 15 minute averages.
    size_t end = 0;
    // Each pass finds the next space, from the second on starting just past the last one. For
    // "0.50 0.40 0.30 1/234 99" end goes 4, 9, 14, and the first 14 characters are kept.
    for (int field = 0; field < 3 && end != std::string::npos; field++)
        end = line.find(' ', end + (field ? 1 : 0));
    return end == std::string::npos ? line : line.substr(0, end);
}
