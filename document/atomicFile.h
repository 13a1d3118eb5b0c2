// Replaces the content of a file so that, at every moment, the file holds
// either its old content or the complete new one: the text goes to a
// temporary file in the same folder, is flushed to disk, and is renamed over
// the target. A path that is a symbolic link (or a chain of them) is saved
// through the link: the link stays, its final target gets the new content.
//
// Where a rename would lose what a plain write keeps, the file is written in
// place instead, with its old bytes kept in memory to be put back if a write
// fails: a file with other hard links (they would keep the old content), a
// writable file in a folder where no temporary file can be made, and a file
// that a sticky folder does not let us replace.
#ifndef QUORVEX_ATOMICFILE_H
#define QUORVEX_ATOMICFILE_H

#include <stddef.h>
#include <string>
#include <sys/types.h>

// The system calls that decide whether a replacement succeeds. Production
// code uses systemFileOperations; tests substitute calls that fail or count,
// and keep what they need in `context`, which every call receives.
struct FileOperations
{
    // Creates a file that must not exist yet, open for writing, with the
    // permission bits `mode` less the umask (as a plain new file gets them).
    int (*create)(void *context, const char *path, mode_t mode);
    // Opens an existing file for writing it in place.
    int (*open)(void *context, const char *path, int flags);
    ssize_t (*read)(void *context, int fd, void *buffer, size_t size);
    ssize_t (*write)(void *context, int fd, const void *buffer, size_t size);
    int (*truncate)(void *context, int fd, off_t length);
    int (*fsync)(void *context, int fd);
    int (*rename)(void *context, const char *from, const char *to);
    void *context;
};

extern const FileOperations systemFileOperations;

// Writes `size` bytes of `data` as the new content of `path`. An existing
// target keeps its permission bits and, where allowed, its owner, group,
// extended attributes and access-control lists; a new file gets 0666 less
// the umask. Returns true when the new content is in place. On false, errno
// tells why, no temporary file is left behind, and the target is as it was,
// unless an in-place write failed and its old bytes could not be put back
// either: then `*oldContentLost` (when given) is set.
bool ReplaceFileContent(const std::string &path, const char *data, size_t size,
                        const FileOperations &operations = systemFileOperations,
                        bool *oldContentLost = nullptr);

// Whether the regular file at `path` holds exactly `size` bytes, those of
// `data`. Anything else that is there (a pipe, a folder) holds nothing.
bool FileHoldsExactly(const std::string &path, const char *data, size_t size);

// The path that a save of `path` finally writes: `path` with every symbolic
// link of its last component followed, relative link targets taken from the
// link's own folder. A dangling link gives the path it points to. Returns an
// empty string when the chain is too long or cannot be read.
std::string ResolveSaveTarget(const std::string &path);

#endif
