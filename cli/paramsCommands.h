// The four commands of quorvex-params. Each writes its result to standard
// output and every error to standard error, and returns the exit status.
#ifndef QUORVEX_PARAMSCOMMANDS_H
#define QUORVEX_PARAMSCOMMANDS_H

#include <string>
#include <vector>

enum ExitStatus
{
    EXIT_DONE = 0,
    // Only diff: the documents differ.
    EXIT_DIFFERENT = 1,
    // A usage error, a document that does not load, a path that names no one
    // parameter, a refused assignment, or output that could not be written.
    EXIT_FAILED = 2
};

int ListCommand(const char *path, bool json);
int GetCommand(const char *path, const char *address);
// `output`: the file to write, null to write `path` itself.
int SetCommand(const char *path, const std::vector<const char *> &assignments, const char *output);
int DiffCommand(const char *firstPath, const char *secondPath, bool json);

#endif
