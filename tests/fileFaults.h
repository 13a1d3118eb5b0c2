// File operations for the tests of saving: every call goes to the system,
// except the planned calls of one step, which fail the way a disk fails, or
// where another program changes the file in the middle of the save. Each
// object counts its own calls, so tests share no state.
#ifndef QUORVEX_TESTS_FILEFAULTS_H
#define QUORVEX_TESTS_FILEFAULTS_H

#include "atomicFile.h"
#include "scratchFolder.h"

#include <errno.h>
#include <stdio.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace fileFaults
{

enum Step
{
    CREATE,
    OPEN,
    READ,
    WRITE,
    TRUNCATE,
    FSYNC,
    RENAME,
    EXCHANGE,
    STEP_COUNT
};

struct Fault
{
    Step step;
    int firstCall; // counted from 1; 0 plans no failure
    int lastCall;  // the last call that fails; 0: every call from firstCall on
    int error;     // errno of a failing call; 0: it answers 0 (no progress)
};

const Fault NO_FAULT = {WRITE, 0, 0, 0};

class FaultyFileSystem
{
  public:
    // `halfWrites`: each write that goes through hands the system only half
    // of its bytes, so that the loop over partial writes runs.
    explicit FaultyFileSystem(Fault fault = NO_FAULT, bool halfWrites = false)
        : m_fault(fault),
          m_halfWrites(halfWrites), m_operations{create, open, read, write, truncate, fsync, rename, exchange, this}
    {
    }
    FaultyFileSystem(const FaultyFileSystem &) = delete;
    FaultyFileSystem &operator=(const FaultyFileSystem &) = delete;

    const FileOperations &operations() const { return m_operations; }
    int calls(Step step) const { return m_calls[step]; }

  private:
    static FaultyFileSystem &of(void *context) { return *static_cast<FaultyFileSystem *>(context); }

    // Counts the call; true (with errno set) when it is planned to fail.
    bool fails(Step step)
    {
        const int call = ++m_calls[step];
        if (step != m_fault.step || m_fault.firstCall == 0 || call < m_fault.firstCall ||
            (m_fault.lastCall != 0 && call > m_fault.lastCall))
            return false;
        errno = m_fault.error;
        return true;
    }
    long failure() const { return m_fault.error == 0 ? 0 : -1; }

    static int create(void *context, const char *path, mode_t mode)
    {
        return of(context).fails(CREATE) ? -1 : systemFileOperations.create(nullptr, path, mode);
    }
    static int open(void *context, const char *path, int flags)
    {
        return of(context).fails(OPEN) ? -1 : systemFileOperations.open(nullptr, path, flags);
    }
    static ssize_t read(void *context, int fd, void *buffer, size_t size)
    {
        return of(context).fails(READ) ? of(context).failure() : ::read(fd, buffer, size);
    }
    static ssize_t write(void *context, int fd, const void *buffer, size_t size)
    {
        FaultyFileSystem &self = of(context);
        if (self.fails(WRITE))
            return self.failure();
        return ::write(fd, buffer, self.m_halfWrites && size > 1 ? size / 2 : size);
    }
    static int truncate(void *context, int fd, off_t length)
    {
        return of(context).fails(TRUNCATE) ? -1 : ::ftruncate(fd, length);
    }
    static int fsync(void *context, int fd) { return of(context).fails(FSYNC) ? -1 : ::fsync(fd); }
    static int rename(void *context, const char *from, const char *to)
    {
        return of(context).fails(RENAME) ? -1 : ::rename(from, to);
    }
    static int exchange(void *context, const char *first, const char *second)
    {
        return of(context).fails(EXCHANGE) ? -1 : systemFileOperations.exchange(nullptr, first, second);
    }

    Fault m_fault;
    bool m_halfWrites;
    int m_calls[STEP_COUNT] = {};
    FileOperations m_operations;
};

// Another program that writes its version of the document in the middle of
// our save: as our new file is flushed to disk (the long part of a save by
// rename) by renaming its own over the document, or, for a save in place,
// into the file itself just before the writer opens it.
class WriterMeanwhile
{
  public:
    WriterMeanwhile(std::string path, std::string theirs)
        : m_path(std::move(path)), m_theirs(std::move(theirs))
    {
        m_operations = systemFileOperations;
        m_operations.context = this;
        m_operations.fsync = [](void *context, int fd) {
            WriterMeanwhile &self = *static_cast<WriterMeanwhile *>(context);
            if (self.m_writes++ == 0)
            {
                scratch::writeFile(self.m_path + ".theirs", self.m_theirs);
                ::rename((self.m_path + ".theirs").c_str(), self.m_path.c_str());
            }
            return ::fsync(fd);
        };
        m_operations.open = [](void *context, const char *path, int flags) {
            WriterMeanwhile &self = *static_cast<WriterMeanwhile *>(context);
            if (self.m_writes++ == 0)
                scratch::writeFile(self.m_path, self.m_theirs);
            return systemFileOperations.open(nullptr, path, flags);
        };
    }
    WriterMeanwhile(const WriterMeanwhile &) = delete;
    WriterMeanwhile &operator=(const WriterMeanwhile &) = delete;

    const FileOperations &operations() const { return m_operations; }

  private:
    std::string m_path;
    std::string m_theirs;
    int m_writes = 0;
    FileOperations m_operations;
};

// Another program that cuts the file off right after a save has put it in
// place: the rename (or the exchange of names) goes through, then the file
// loses its end. What the save wrote is kept aside, at `written`.
struct CutOffAfterPutInPlace
{
    std::string written;

    static int cutOff(void *context, int result, const char *target)
    {
        if (result == 0)
        {
            CutOffAfterPutInPlace &self = *static_cast<CutOffAfterPutInPlace *>(context);
            scratch::writeFile(self.written, scratch::readFile(target));
            scratch::writeFile(target, "<System><Page0>");
        }
        return result;
    }
    static int rename(void *context, const char *from, const char *to)
    {
        return cutOff(context, ::rename(from, to), to);
    }
    static int exchange(void *context, const char *first, const char *second)
    {
        return cutOff(context, systemFileOperations.exchange(nullptr, first, second), second);
    }

    FileOperations operations()
    {
        FileOperations operations = systemFileOperations;
        operations.rename = rename;
        operations.exchange = exchange;
        operations.context = this;
        return operations;
    }
};

} // namespace fileFaults

#endif
