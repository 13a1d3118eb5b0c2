#include "atomicFile.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

const FileOperations systemFileOperations = {::write, ::fsync, ::rename};

namespace
{

// Linux gives up on a path after 40 links; so do we.
const int MAX_LINK_HOPS = 40;
// Keeps the temporary name inside the 255-byte limit of a file name.
const size_t MAX_NAME_IN_TEMPORARY = 200;

// Everything up to and including the last '/', or "" for a bare file name.
std::string folderOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseNameOf(const std::string &path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The text of a symbolic link, or "" when it cannot be read.
std::string readLinkText(const std::string &link, off_t sizeHint)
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

mode_t currentUmask()
{
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}

// Hands the replacement the owner and group of the file it replaces. Only
// root may give a file away, and others only to a group they belong to; a
// replacement that cannot get them stays ours, which is still a sound save.
void keepOwnerWherePermitted(int fd, const struct stat &existing)
{
    bool ownerAndGroupKept = fchown(fd, existing.st_uid, existing.st_gid) == 0;
    if (!ownerAndGroupKept && fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0)
        return; // neither: the replacement stays ours
}

bool applyPermissions(int fd, const struct stat *existing)
{
    if (existing == nullptr)
        return fchmod(fd, 0666 & ~currentUmask()) == 0;
    // Ownership first: changing it clears set-user and set-group bits.
    keepOwnerWherePermitted(fd, *existing);
    return fchmod(fd, existing->st_mode & 07777) == 0;
}

bool writeAll(int fd, const char *data, size_t size, const FileOperations &operations)
{
    while (size > 0)
    {
        ssize_t written = operations.write(fd, data, size);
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
void syncFolder(const std::string &folder, const FileOperations &operations)
{
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    operations.fsync(fd);
    close(fd);
}

// Refuses what a plain write could not have replaced either: a folder or a
// device, and a file that the user may not write.
bool targetMayBeReplaced(const std::string &target, const struct stat &existing)
{
    if (!S_ISREG(existing.st_mode))
    {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return access(target.c_str(), W_OK) == 0;
}

} // namespace

std::string resolveSaveTarget(const std::string &path)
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
        std::string linkText = readLinkText(current, status.st_size);
        if (linkText.empty())
            return std::string();
        current = linkText[0] == '/' ? linkText : folderOf(current) + linkText;
    }
    errno = ELOOP;
    return std::string();
}

bool replaceFileContent(const std::string &path, const char *data, size_t size,
                        const FileOperations &operations)
{
    if (path.empty())
    {
        errno = ENOENT;
        return false;
    }
    std::string target = resolveSaveTarget(path);
    if (target.empty())
        return false;

    struct stat existing;
    bool exists = stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        return false;
    if (exists && !targetMayBeReplaced(target, existing))
        return false;

    std::string folder = folderOf(target);
    std::string nameTemplate =
        folder + "." + baseNameOf(target).substr(0, MAX_NAME_IN_TEMPORARY) + ".saving-XXXXXX";
    std::vector<char> temporary(nameTemplate.begin(), nameTemplate.end());
    temporary.push_back('\0');
    int fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;

    bool written = applyPermissions(fd, exists ? &existing : nullptr) &&
                   writeAll(fd, data, size, operations) && operations.fsync(fd) == 0;
    int failure = errno;
    if (close(fd) != 0 && written)
    {
        written = false;
        failure = errno;
    }
    if (written && operations.rename(temporary.data(), target.c_str()) != 0)
    {
        written = false;
        failure = errno;
    }
    if (!written)
    {
        unlink(temporary.data());
        errno = failure;
        return false;
    }
    syncFolder(folder, operations);
    return true;
}
