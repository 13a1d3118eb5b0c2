// Runs a program of ours as a separate process, its output in files:
// exit status, standard output and standard error.
#ifndef QUORVEX_TESTS_PROGRAMRUN_H
#define QUORVEX_TESTS_PROGRAMRUN_H

#include "scratchFolder.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace programRun
{

struct Result
{
    int status;
    std::string out;
    std::string err;
};

struct Options
{
    const char *outputTarget = nullptr; // standard output elsewhere (such as /dev/full); `out` stays empty
    std::string pipedFrom;              // a file whose bytes reach standard input through a pipe
    std::string environment;            // assignments put in front of the command
};

inline std::string shellQuoted(const std::string &arg)
{
    std::string quoted = "'";
    for (char ch : arg)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

inline Result run(const std::string &program, const std::vector<std::string> &args,
                  const Options &options = Options())
{
    const char *outputTarget = options.outputTarget;
    scratch::Folder folder("quorvex-run");
    std::string outPath = outputTarget ? std::string(outputTarget) : folder / "out";
    std::string errPath = folder / "err";
    std::string command = options.environment + " " + shellQuoted(program);
    if (!options.pipedFrom.empty())
        command = "cat " + shellQuoted(options.pipedFrom) + " | " + command;
    for (const std::string &arg : args)
        command += " " + shellQuoted(arg);
    command += " >" + shellQuoted(outPath) + " 2>" + shellQuoted(errPath);

    Result result;
    int raw = system(command.c_str());
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (!outputTarget)
        result.out = scratch::readFile(outPath);
    result.err = scratch::readFile(errPath);
    return result;
}

} // namespace programRun

#endif
