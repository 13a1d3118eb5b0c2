#include "atomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace
{

int SystemCreate(void *, const char *path, mode_t mode)
{
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
}

int SystemOpen(void *, const char *path, int flags)
{
    return ::open(path, flags);
}

ssize_t SystemRead(void *, int fd, void *buffer, size_t size)
{
    return ::read(fd, buffer, size);
}

ssize_t SystemWrite(void *, int fd, const void *buffer, size_t size)
{
    return ::write(fd, buffer, size);
}

int SystemTruncate(void *, int fd, off_t length)
{
    return ::ftruncate(fd, length);
}

int SystemFsync(void *, int fd)
{
    return ::fsync(fd);
}

int SystemRename(void *, const char *from, const char *to)
{
    return ::rename(from, to);
}

int SystemExchange(void *, const char *first, const char *second)
{
    return ::renameat2(AT_FDCWD, first, AT_FDCWD, second, RENAME_EXCHANGE);
}

} // namespace

const FileOperations systemFileOperations = {SystemCreate, SystemOpen,   SystemRead,     SystemWrite, SystemTruncate,
                                             SystemFsync,  SystemRename, SystemExchange, nullptr};

namespace
{

// Linux gives up on a path after 40 links; so do we.
const int MAX_LINK_HOPS = 40;
// Keeps the temporary name inside the 255-byte limit of a file name.
const size_t MAX_NAME_IN_TEMPORARY = 200;
// Names are random, so a clash is rare; a few retries make it harmless.
const int TEMPORARY_NAME_ATTEMPTS = 100;

// Everything up to and including the last '/', or "" for a bare file name:
// what a name in the same folder is appended to.
std::string FolderPrefixOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string BaseNameOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a symbolic link, or "" when it cannot be read.
std::string ReadLinkText(const std::string &link, off_t sizeHint)
{
    std::vector<char> buffer(sizeHint > 0 ? static_cast<size_t>(sizeHint) + 1 : 256);
    for (;;)
    {
        ssize_t length = readlink(link.c_str(), buffer.data(), buffer.size());
        if (length < 0)
            return std::string();
        if (static_cast<size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<size_t>(length));
        // The link grew since lstat: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

// The kernel's rule for links in shared folders (protected_symlinks): in a
// sticky folder that anyone may write, such as /tmp, a link is followed only
// when it is ours or the folder owner's, so that another user's link cannot
// send a save to a file of ours.
bool MayFollowLink(const std::string &link, const struct stat &linkStatus)
{
    struct stat folder;
    const std::string folderPath = FolderPrefixOf(link);
    if (stat(folderPath.empty() ? "." : folderPath.c_str(), &folder) != 0)
        return false;
    const bool sharedSticky = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
    return !sharedSticky || linkStatus.st_uid == geteuid() || linkStatus.st_uid == folder.st_uid;
}

// Six letters or digits. The file is created exclusively, so any name is
// safe; randomness only keeps two saves from trying the same names.
std::string RandomSuffix()
{
    static const char SYMBOLS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned counter = 0;
    unsigned char bytes[6];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes))
        for (unsigned char &byte : bytes)
            byte = static_cast<unsigned char>(getpid() + 31 * ++counter);
    std::string suffix;
    for (unsigned char byte : bytes)
        suffix += SYMBOLS[byte % (sizeof SYMBOLS - 1)];
    return suffix;
}

// Creates the temporary file beside `target`; sets `name` to its path.
// The system applies the umask (and a folder's default ACL) to `mode`, as
// it does for any new file, so the process-wide umask is never touched.
int CreateTemporary(const std::string &target, mode_t mode, const FileOperations &operations,
                    std::string *name)
{
    const std::string prefix =
        FolderPrefixOf(target) + "." + BaseNameOf(target).substr(0, MAX_NAME_IN_TEMPORARY) + ".saving-";
    for (int attempt = 0; attempt < TEMPORARY_NAME_ATTEMPTS; ++attempt)
    {
        *name = prefix + RandomSuffix();
        int fd = operations.create(operations.context, name->c_str(), mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Hands the replacement the owner and group of the file it replaces. Only
// root may give a file away, and others only to a group they belong to.
bool KeepOwnerAndGroup(int fd, const struct stat &existing)
{
    return fchown(fd, existing.st_uid, existing.st_gid) == 0;
}

const char ACCESS_LIST_ATTRIBUTE[] = "system.posix_acl_access";

// Copies every extended attribute that the system lets us read and set;
// access-control lists are among them (system.posix_acl_access). A missing
// one costs the user a label, not the save, so failures are passed over.
void CopyExtendedAttributes(const std::string &from, int to)
{
    // The temporary file got the folder's default access list when it was
    // made; the file it replaces may have none.
    if (getxattr(from.c_str(), ACCESS_LIST_ATTRIBUTE, nullptr, 0) < 0 && errno == ENODATA)
        fremovexattr(to, ACCESS_LIST_ATTRIBUTE);
    ssize_t length = listxattr(from.c_str(), nullptr, 0);
    if (length <= 0)
        return;
    std::vector<char> names(static_cast<size_t>(length));
    length = listxattr(from.c_str(), names.data(), names.size());
    if (length <= 0)
        return;
    std::vector<char> value;
    for (const char *name = names.data(); name < names.data() + length; name += strlen(name) + 1)
    {
        ssize_t size = getxattr(from.c_str(), name, nullptr, 0);
        if (size < 0)
            continue;
        value.resize(static_cast<size_t>(size));
        size = getxattr(from.c_str(), name, value.data(), value.size());
        if (size >= 0)
            fsetxattr(to, name, value.data(), static_cast<size_t>(size), 0);
    }
}

// Gives the replacement what the file it replaces carries besides its bytes.
bool TakeOverAttributes(int fd, const std::string &target, const struct stat &existing)
{
    // Ownership is already taken (changing it clears set-user and set-group
    // bits). The mode last: it must win over the mode bits that an ACL carries.
    CopyExtendedAttributes(target, fd);
    return fchmod(fd, existing.st_mode & 07777) == 0;
}

bool WriteAll(int fd, const char *data, size_t size, const FileOperations &operations)
{
    while (size > 0)
    {
        ssize_t written = operations.write(operations.context, fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0)
        {
            // No progress and no error: the device takes nothing more.
            errno = ENOSPC;
            return false;
        }
        data += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

// Makes the rename itself durable. The new content is already in place when
// this runs, so a folder that cannot be synced does not undo the save.
void SyncFolder(const std::string &folder, const FileOperations &operations)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    operations.fsync(operations.context, fd);
    close(fd);
}

// Refuses what a plain write could not have replaced either: a folder or a
// device, and a file that the user may not write. The effective user counts,
// as it does for the write itself.
bool TargetMayBeReplaced(const std::string &target, const struct stat &existing)
{
    if (!S_ISREG(existing.st_mode))
    {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// The whole content of an open file, read from where it stands.
class FileBytes
{
  public:
    FileBytes() = default;
    ~FileBytes() { free(m_bytes); }
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    // False when a read fails or memory runs out; errno tells which.
    bool ReadFrom(int fd, size_t sizeHint, const FileOperations &operations)
    {
        size_t capacity = sizeHint + 1; // room to see the end without growing
        for (;;)
        {
            if (!Reserve(capacity))
                return false;
            ssize_t got = operations.read(operations.context, fd, m_bytes + m_size, capacity - m_size);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return false;
            if (got == 0)
                return true;
            m_size += static_cast<size_t>(got);
            if (m_size == capacity)
                capacity *= 2;
        }
    }

    const char *Data() const { return m_bytes; }
    size_t Size() const { return m_size; }

  private:
    bool Reserve(size_t capacity)
    {
        char *grown = static_cast<char *>(realloc(m_bytes, capacity));
        if (grown == nullptr)
        {
            errno = ENOMEM;
            return false;
        }
        m_bytes = grown;
        return true;
    }

    char *m_bytes = nullptr;
    size_t m_size = 0;
};

// Makes `data` the whole content of the open file: written from the start,
// cut to its length only once every byte is written, then flushed to disk.
bool Overwrite(int fd, const char *data, size_t size, const FileOperations &operations)
{
    return lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, data, size, operations) &&
           operations.truncate(operations.context, fd, static_cast<off_t>(size)) == 0 &&
           operations.fsync(operations.context, fd) == 0;
}

// Whether the file at `path`, whose stamp is `stamp`, is the version that
// may be replaced: the same stamp, or another with the same bytes.
bool IsExpectedVersion(const std::string &path, const FileStamp &stamp, const ExpectedVersion &expected)
{
    return expected.anyVersion || SameStamp(stamp, expected.stamp) ||
           (expected.bytes && FileHoldsExactly(path, expected.bytes, expected.size));
}

// Writes the new content into the file itself. The file keeps everything
// that is not its bytes: its other names, owner, attributes, and the folder
// is not written at all. Its old bytes are read first, and a file that
// cannot be read in full, or that is not the expected version, is not
// touched; after a failed write they are put back.
ReplaceOutcome WriteInPlace(const std::string &target, const char *data, size_t size,
                            const ExpectedVersion &expected, const FileOperations &operations,
                            bool *oldContentLost)
{
    int fd = operations.open(operations.context, target.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return ReplaceOutcome::Failed;
    struct stat status;
    FileBytes old;
    if (fstat(fd, &status) != 0 || !old.ReadFrom(fd, static_cast<size_t>(status.st_size), operations))
    {
        int failure = errno;
        close(fd);
        errno = failure;
        return ReplaceOutcome::Failed;
    }
    if (!IsExpectedVersion(target, StampOfStatus(status), expected))
    {
        close(fd);
        return ReplaceOutcome::ChangedMeanwhile;
    }
    if (Overwrite(fd, data, size, operations))
    {
        // The data is on disk: fsync has reported any error that close could.
        close(fd);
        return ReplaceOutcome::Replaced;
    }
    int failure = errno;
    if (!Overwrite(fd, old.Data(), old.Size(), operations) && oldContentLost)
        *oldContentLost = true;
    close(fd);
    errno = failure;
    return ReplaceOutcome::Failed;
}

// The file a save writes, as it stood when the save chose its way.
struct SaveTarget
{
    std::string path; // links followed
    bool exists = false;
    struct stat status = {}; // when it exists
};

// The ways a save can go.
enum class SaveWay
{
    Refuse,          // nothing may be written; errno tells why
    ReplaceByRename, // a new file beside the target, renamed over it
    WriteInPlace     // the target's own bytes are written over
};

// Chooses a save's way from what is at `path`, and where the save writes.
SaveWay ChooseSaveWay(const std::string &path, SaveTarget *target)
{
    if (path.empty())
    {
        errno = ENOENT;
        return SaveWay::Refuse;
    }
    target->path = ResolveSaveTarget(path);
    if (target->path.empty())
        return SaveWay::Refuse;
    target->exists = stat(target->path.c_str(), &target->status) == 0;
    if (!target->exists)
        return errno == ENOENT ? SaveWay::ReplaceByRename : SaveWay::Refuse;
    if (!TargetMayBeReplaced(target->path, target->status))
        return SaveWay::Refuse;
    // A rename would leave the other names of the file with the old content.
    return target->status.st_nlink > 1 ? SaveWay::WriteInPlace : SaveWay::ReplaceByRename;
}

// How a replacement by rename ended. The system may refuse it where a plain
// write is allowed, by rules that only the attempt tells (a folder's rights,
// who may give a file away, a sticky folder's), before the target is touched.
enum class RenameOutcome
{
    Replaced,
    Failed,          // errno tells why; the target is as it was
    Refused,         // the target is as it was, and may be written in place
    ChangedMeanwhile // the target is another version than expected, and as it was
};

// Removes a temporary file that will not become the target; keeps errno.
void DiscardTemporary(const std::string &temporary)
{
    const int failure = errno;
    unlink(temporary.c_str());
    errno = failure;
}

// Gives the new temporary file its attributes and `data`, on disk, and
// closes it. On false, errno tells why.
bool FillTemporary(int fd, const SaveTarget &target, const char *data, size_t size,
                   const FileOperations &operations)
{
    const bool written = (!target.exists || TakeOverAttributes(fd, target.path, target.status)) &&
                         WriteAll(fd, data, size, operations) && operations.fsync(operations.context, fd) == 0;
    const int failure = errno;
    // When all else went well, close's error is the reason.
    const bool closed = close(fd) == 0;
    if (!written)
        errno = failure;
    return written && closed;
}

// Renames the filled temporary file over the target.
RenameOutcome RenameOver(const std::string &temporary, const SaveTarget &target,
                         const FileOperations &operations)
{
    if (operations.rename(operations.context, temporary.c_str(), target.path.c_str()) != 0)
    {
        DiscardTemporary(temporary);
        // A sticky folder does not let us replace another user's file, but
        // the file itself may still be ours to write.
        return target.exists && errno == EPERM ? RenameOutcome::Refused : RenameOutcome::Failed;
    }
    SyncFolder(FolderPrefixOf(target.path), operations);
    return RenameOutcome::Replaced;
}

// Puts back what an exchange took out of the target's place, and removes
// ours (the file `ours`). Should another program have replaced the target
// in between, ours went with it and the exchange back brought out its newer
// version: that goes back in place, and the older one is removed, as that
// program's own rename would have removed it.
void ExchangeBack(const std::string &temporary, const std::string &target, ino_t ours,
                  const FileOperations &operations)
{
    if (operations.exchange(operations.context, temporary.c_str(), target.c_str()) != 0)
    {
        // Should this fail too, theirs stays under the temporary name rather than be lost.
        operations.rename(operations.context, temporary.c_str(), target.c_str());
        return;
    }
    const bool replacedMeanwhile = StampOfFile(temporary).inode != ours;
    if (replacedMeanwhile && operations.exchange(operations.context, temporary.c_str(), target.c_str()) != 0)
        return; // their newer version stays under the temporary name rather than be lost
    unlink(temporary.c_str());
}

// After an exchange of the temporary file's name with the target's: keeps
// ours in place when what came out (now under the temporary name) is the
// expected version, and exchanges back when it is not. `before` is the
// target's stamp just before the exchange, which moved the change time of
// what came out.
RenameOutcome KeepExchanged(const std::string &temporary, const SaveTarget &target, const FileStamp &before,
                            ino_t ours, const ExpectedVersion &expected, const FileOperations &operations)
{
    const FileStamp out = StampOfFile(temporary);
    FileStamp outBeforeExchange = out;
    outBeforeExchange.changed = before.changed;
    const bool outWasLookedAt = SameStamp(outBeforeExchange, before);
    if (!IsExpectedVersion(temporary, outWasLookedAt ? before : out, expected))
    {
        ExchangeBack(temporary, target.path, ours, operations);
        return RenameOutcome::ChangedMeanwhile;
    }
    unlink(temporary.c_str());
    SyncFolder(FolderPrefixOf(target.path), operations);
    return RenameOutcome::Replaced;
}

// Puts the filled temporary file in the target's place, over the expected
// version only. The two names are exchanged in one step, so that the version
// looked at is exactly the one that left the target's place; a file system
// that cannot exchange gets a look and then a rename. Where any version may
// go, or none is there, a rename does it.
RenameOutcome PutInPlace(const std::string &temporary, const SaveTarget &target, const ExpectedVersion &expected,
                         const FileOperations &operations)
{
    if (expected.anyVersion)
        return RenameOver(temporary, target, operations);
    const ino_t ours = StampOfFile(temporary).inode;
    const FileStamp before = StampOfFile(target.path);
    if (before.presence == FileStamp::Absent)
        return RenameOver(temporary, target, operations);
    if (operations.exchange(operations.context, temporary.c_str(), target.path.c_str()) == 0)
        return KeepExchanged(temporary, target, before, ours, expected, operations);
    // Removed since the look: nothing there to lose.
    if (errno == ENOENT)
        return RenameOver(temporary, target, operations);
    if (errno != EINVAL && errno != ENOSYS)
    {
        DiscardTemporary(temporary);
        return target.exists && errno == EPERM ? RenameOutcome::Refused : RenameOutcome::Failed;
    }
    if (!IsExpectedVersion(target.path, before, expected))
    {
        unlink(temporary.c_str());
        return RenameOutcome::ChangedMeanwhile;
    }
    return RenameOver(temporary, target, operations);
}

// Writes `data` to a temporary file beside the target and puts it in the
// target's place, so that the file holds the old or the new content
// throughout.
RenameOutcome ReplaceByRename(const SaveTarget &target, const char *data, size_t size,
                              const ExpectedVersion &expected, const FileOperations &operations)
{
    std::string temporary;
    // Private until it has taken over the attributes of the file it replaces.
    int fd = CreateTemporary(target.path, target.exists ? 0600 : 0666, operations, &temporary);
    if (fd < 0)
    {
        // A folder that the user may not write, holding a file that the user
        // may: a plain write would have saved it, so this save does too.
        return target.exists && (errno == EACCES || errno == EPERM) ? RenameOutcome::Refused
                                                                     : RenameOutcome::Failed;
    }
    // Another user's file that its mode or an access list lets us write: a
    // replacement of ours would take it from its owner, who might then no
    // longer read it. Written in place, as in a sticky folder.
    if (target.exists && !KeepOwnerAndGroup(fd, target.status))
    {
        close(fd);
        unlink(temporary.c_str());
        return RenameOutcome::Refused;
    }
    if (!FillTemporary(fd, target, data, size, operations))
    {
        DiscardTemporary(temporary);
        return RenameOutcome::Failed;
    }
    return PutInPlace(temporary, target, expected, operations);
}

} // namespace

bool FileHoldsExactly(const std::string &path, const char *data, size_t size)
{
    // Not blocking: opening a pipe for reading would wait for a writer.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool same =
        fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<size_t>(status.st_size) == size;
    // Compared a piece at a time: a buffer of the file's size would be fresh
    // memory, which the system is slow to provide.
    char piece[64 * 1024];
    size_t compared = 0;
    while (same)
    {
        ssize_t got = read(fd, piece, sizeof piece);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
        {
            same = got == 0 && compared == size;
            break;
        }
        const size_t length = static_cast<size_t>(got);
        same = length <= size - compared && memcmp(piece, data + compared, length) == 0;
        compared += length;
    }
    close(fd);
    return same;
}

std::string ResolveSaveTarget(const std::string &path)
{
    std::string current = path;
    for (int hop = 0; hop <= MAX_LINK_HOPS; ++hop)
    {
        struct stat status;
        if (lstat(current.c_str(), &status) != 0)
            return errno == ENOENT ? current : std::string();
        if (!S_ISLNK(status.st_mode))
            return current;
        if (hop == MAX_LINK_HOPS)
            break;
        if (!MayFollowLink(current, status))
        {
            errno = EACCES;
            return std::string();
        }
        std::string linkText = ReadLinkText(current, status.st_size);
        if (linkText.empty())
            return std::string();
        current = linkText[0] == '/' ? linkText : FolderPrefixOf(current) + linkText;
    }
    errno = ELOOP;
    return std::string();
}

ReplaceOutcome ReplaceFileVersion(const std::string &path, const char *data, size_t size,
                                  const ExpectedVersion &expected, const FileOperations &operations,
                                  bool *oldContentLost)
{
    if (oldContentLost)
        *oldContentLost = false;
    SaveTarget target;
    switch (ChooseSaveWay(path, &target))
    {
    case SaveWay::Refuse:
        return ReplaceOutcome::Failed;
    case SaveWay::WriteInPlace:
        return WriteInPlace(target.path, data, size, expected, operations, oldContentLost);
    case SaveWay::ReplaceByRename:
        break;
    }
    switch (ReplaceByRename(target, data, size, expected, operations))
    {
    case RenameOutcome::Replaced:
        return ReplaceOutcome::Replaced;
    case RenameOutcome::Failed:
        return ReplaceOutcome::Failed;
    case RenameOutcome::ChangedMeanwhile:
        return ReplaceOutcome::ChangedMeanwhile;
    case RenameOutcome::Refused:
        break;
    }
    return WriteInPlace(target.path, data, size, expected, operations, oldContentLost);
}

bool ReplaceFileContent(const std::string &path, const char *data, size_t size,
                        const FileOperations &operations, bool *oldContentLost)
{
    return ReplaceFileVersion(path, data, size, ExpectedVersion(), operations, oldContentLost) ==
           ReplaceOutcome::Replaced;
}
