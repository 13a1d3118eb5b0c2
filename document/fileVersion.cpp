#include "fileVersion.h"

#include "atomicFile.h"

#include <errno.h>

FileStamp StampOfStatus(const struct stat &status)
{
    FileStamp stamp;
    stamp.presence = FileStamp::Present;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    return stamp;
}

FileStamp StampOfFile(const std::string &path)
{
    struct stat status;
    if (stat(path.c_str(), &status) == 0)
        return StampOfStatus(status);
    FileStamp stamp;
    // A folder on the way that was removed or replaced by a file removes the
    // file too; any other failure says nothing about it.
    if (errno == ENOENT || errno == ENOTDIR)
        stamp.presence = FileStamp::Absent;
    return stamp;
}

namespace
{
bool SameTime(const struct timespec &first, const struct timespec &second)
{
    return first.tv_sec == second.tv_sec && first.tv_nsec == second.tv_nsec;
}

// Whether the stamp can tell a same-size rewrite from none. A file system that
// keeps whole seconds (FAT, exFAT, many network shares) cannot within one
// second; when neither time has a fraction of a second, it may be one.
bool StampTellsRewrites(const FileStamp &first, const FileStamp &second)
{
    return first.modified.tv_nsec != 0 || second.modified.tv_nsec != 0;
}
} // namespace

bool SameStamp(const FileStamp &first, const FileStamp &second)
{
    if (first.presence != second.presence)
        return false;
    // Two absent files are alike, and so are two unknown ones; their other fields carry nothing.
    if (first.presence != FileStamp::Present)
        return true;
    return first.device == second.device && first.inode == second.inode && first.size == second.size &&
           SameTime(first.modified, second.modified) && SameTime(first.changed, second.changed);
}

bool SameFile(const std::string &path, const std::string &other)
{
    const FileStamp first = StampOfFile(path);
    const FileStamp second = StampOfFile(other);
    return first.presence == FileStamp::Present && second.presence == FileStamp::Present &&
           first.device == second.device && first.inode == second.inode;
}

ExpectedVersion VersionWithStamp(const FileStamp &stamp)
{
    ExpectedVersion version;
    version.anyVersion = false;
    version.stamp = stamp;
    return version;
}

void FileVersion::Remember(const std::string &path, const FileStamp &stamp, HeapText bytes, size_t size)
{
    m_path = path;
    m_stamp = stamp;
    m_bytes = std::move(bytes);
    m_size = m_bytes ? size : 0;
    // A notice belongs to the former version. The default stamp is Unknown, so no present or
    // absent file counts as noticed.
    m_noticed = FileStamp();
}

void FileVersion::Forget()
{
    Remember(std::string(), FileStamp(), nullptr, 0);
}

bool FileVersion::Names(const std::string &path) const
{
    return Known() && (path == m_path || SameFile(path, m_path));
}

DiskChange FileVersion::Compare(DiskLook look, FileStamp *now)
{
    *now = StampOfFile(m_path);
    if (now->presence == FileStamp::Absent)
        return DiskChange::Removed;
    if (now->presence == FileStamp::Unknown)
        return DiskChange::None;
    const bool sameStamp = SameStamp(*now, m_stamp);
    if (sameStamp && look == DiskLook::Stamp && StampTellsRewrites(*now, m_stamp))
        return DiskChange::None;
    if (!m_bytes)
        return sameStamp ? DiskChange::None : DiskChange::Changed;
    if (!FileHoldsExactly(m_path, m_bytes.get(), m_size))
        return DiskChange::Changed;
    m_stamp = *now;
    return DiskChange::None;
}

ExpectedVersion FileVersion::Expected() const
{
    ExpectedVersion version = VersionWithStamp(m_stamp);
    version.bytes = m_bytes.get();
    version.size = m_size;
    return version;
}
