// quorvex-params as a whole process, beside quorvex-xmlcheck on the same
// file in the same run: set of one value in the 5,000-parameter document on
// tmpfs, and list of the large parameters document.
#ifndef QUORVEX_BENCH_COMMANDLINE_H
#define QUORVEX_BENCH_COMMANDLINE_H

#include <string>

// Wall-clock medians, in seconds, of one command and of the checker.
struct ProcessPair
{
    std::string label;
    double params = 0;
    double checker = 0;
};

struct CommandLineFigures
{
    bool measured = false;
    int runs = 0;
    ProcessPair set, list;
};

// `quick`: small documents, to check the harness.
bool measureCommandLine(int runs, bool quick, CommandLineFigures *figures);
void printCommandLine(const CommandLineFigures &figures);

#endif
