/*
 * Makes one file write at a time on a worker thread, so that the caller can go on and collect the
 * result later. Start fills m_write and wakes WaitForWrites, which calls Perform and sets
 * m_writeDone; Finish waits for that flag and hands back the outcome. The write itself runs
 * without m_mutex, so a Start needs its Finish before the next Start or the destructor.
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

// Only the address of `operations` is kept, so the object must outlive the write.
void FileWriterThread::Start(const std::string &path, const char *data, size_t size,
                             const FileOperations &operations)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_write = Write();
    m_write.path = path;
    m_write.data = data;
    m_write.size = size;
    m_write.operations = &operations;
    // Cleared before the hand-over, or Finish would return at once with the previous write's
    // result.
    m_writeDone = false;
    if (!m_thread.joinable())
    {
        Perform(m_write);
        m_writeDone = true;
        return;
    }
    m_writeWaiting = true;
    lock.unlock();
    m_changed.notify_all();
}

bool FileWriterThread::Finish(int *error, bool *oldContentLost)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [this] { return m_writeDone; });
    *error = m_write.error;
    *oldContentLost = m_write.oldContentLost;
    return m_write.written;
}

void FileWriterThread::Perform(Write &write)
{
    write.written =
        replaceFileContent(write.path, write.data, write.size, *write.operations, &write.oldContentLost);
    // errno belongs to the thread that made the call, so it is saved here for Finish to pass on.
    write.error = write.written ? 0 : errno;
}

void FileWriterThread::WaitForWrites()
{
    // The thread's own heap is set up now, not during the first save.
    void *volatile block = malloc(1);
    free(block);
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;)
    {
        m_changed.wait(lock, [this] { return m_writeWaiting || m_stopping; });
        if (m_stopping)
            return;
        m_writeWaiting = false;
        // The caller touches the write only after it is done.
        lock.unlock();
        Perform(m_write);
        lock.lock();
        m_writeDone = true;
        m_changed.notify_all();
    }
}
