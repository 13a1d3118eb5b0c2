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
//
// A write told which version of the file it may replace looks at the file
// again at the last moment, so that another program's version written while
// ours went to disk is not lost: where the file system can, the new file's
// name and the target's are exchanged in one step, what came out of the
// target's place is looked at, and exchanged back when it is another version.
#ifndef QUORVEX_ATOMICFILE_H
#define QUORVEX_ATOMICFILE_H

#include <stddef.h>
#include <string>
#include <sys/types.h>

#include "fileVersion.h"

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
    // Exchanges two existing names in one step. Fails with EINVAL where the
    // file system cannot (ENOSYS where the system cannot).
    int (*exchange)(void *context, const char *first, const char *second);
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

enum class ReplaceOutcome
{
    Replaced,        // the new content is in place
    Failed,          // as a false of ReplaceFileContent; errno tells why
    ChangedMeanwhile // the file was another version than `expected`: nothing was written
};

// As ReplaceFileContent, over the `expected` version of `path` only. The file
// is looked at again immediately before its content is replaced: a file with
// another stamp and other bytes (or another stamp, where the bytes are not
// known) is left as it is, and no temporary file stays. A file that is no
// longer there is written.
ReplaceOutcome ReplaceFileVersion(const std::string &path, const char *data, size_t size,
                                  const ExpectedVersion &expected,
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
