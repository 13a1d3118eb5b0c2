// Puts a file's new content in place (ReplaceFileVersion) on a thread of its
// own. Most of a save's time goes to the system flushing the file to disk, and
// the caller can work meanwhile.
#ifndef QUORVEX_FILEWRITERTHREAD_H
#define QUORVEX_FILEWRITERTHREAD_H

#include <stddef.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "atomicFile.h"

class FileWriterThread
{
  public:
    // Starts the thread. Where the system cannot start one (memory or
    // process limits), each write is made at once, in Start.
    FileWriterThread();
    ~FileWriterThread();
    FileWriterThread(const FileWriterThread &) = delete;
    FileWriterThread &operator=(const FileWriterThread &) = delete;

    // Begins writing `size` bytes of `data` as the new content of `path`,
    // over the `expected` version only. The data, the expected version's
    // bytes and the operations must stay as they are until Finish.
    void Start(const std::string &path, const char *data, size_t size, const ExpectedVersion &expected,
               const FileOperations &operations);
    // Waits until the write has ended, and answers as ReplaceFileVersion
    // does; after a failure `*error` is its errno and `*oldContentLost`
    // tells whether the file was left damaged.
    ReplaceOutcome Finish(int *error, bool *oldContentLost);

  private:
    struct Job
    {
        std::string path;
        const char *data = nullptr;
        size_t size = 0;
        ExpectedVersion expected;
        const FileOperations *operations = nullptr;
        ReplaceOutcome outcome = ReplaceOutcome::Failed;
        int error = 0;
        bool oldContentLost = false;
    };

    static void Perform(Job &job);
    void WaitForWrites();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    Job m_job;
    bool m_jobWaiting = false;
    bool m_jobDone = false;
    bool m_stopping = false;
    // Not joinable when the thread could not be started.
    std::thread m_thread;
};

#endif
