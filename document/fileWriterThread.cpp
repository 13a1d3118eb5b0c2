/*
 * Hands one job at a time from the caller to a worker thread, through a single slot guarded by a
 * mutex. Start fills the slot and raises m_jobWaiting; the worker lowers it, writes with the mutex
 * released, and raises m_jobDone, which Finish waits for. Each Start therefore needs its Finish
 * before the next Start or the destructor.
 */
#include "fileWriterThread.h"

#include <errno.h>
#include <stdlib.h>

#include <system_error>

FileWriterThread::FileWriterThread()
{
    try
    {
        m_thread = std::thread(&FileWriterThread::WaitForWrites, this);
    }
    catch (const std::system_error &)
    {
        // Writes are made in Start: slower, never lost.
    }
}

FileWriterThread::~FileWriterThread()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void FileWriterThread::Start(const std::string &path, const char *data, size_t size,
                             const ExpectedVersion &expected, const FileOperations &operations)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_job = Job();
    m_job.path = path;
    m_job.data = data;
    m_job.size = size;
    m_job.expected = expected;
    m_job.operations = &operations;
    m_jobDone = false;
    if (!m_thread.joinable())
    {
        // Without a worker the write ends here, and Finish finds m_jobDone already set.
        Perform(m_job);
        m_jobDone = true;
        return;
    }
    m_jobWaiting = true;
    lock.unlock();
    m_changed.notify_all();
}

ReplaceOutcome FileWriterThread::Finish(int *error, bool *oldContentLost)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_jobDone; });
    *error = m_job.error;
    *oldContentLost = m_job.oldContentLost;
    return m_job.outcome;
}

void FileWriterThread::Perform(Job &job)
{
    job.outcome =
        ReplaceFileVersion(job.path, job.data, job.size, job.expected, *job.operations, &job.oldContentLost);
    // errno belongs to the thread that made the write, so it is copied into the job for Finish to
    // hand over.
    job.error = job.outcome == ReplaceOutcome::Failed ? errno : 0;
}

void FileWriterThread::WaitForWrites()
{
    // The thread's own heap is set up now, not during the first save.
    void *volatile block = malloc(1);
    free(block);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        // The flags are tested before sleeping, so a Start that notified before this thread got
        // here is not missed.
        m_changed.wait(lock, [this] { return m_jobWaiting || m_stopping; });
        if (m_stopping)
            return;
        m_jobWaiting = false;
        // The caller touches the job only after it is done.
        lock.unlock();
        Perform(m_job);
        lock.lock();
        m_jobDone = true;
        m_changed.notify_all();
    }
}
