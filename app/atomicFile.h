// Replaces the content of a file so that, at every moment, the file holds
// either its old content or the complete new one: the text goes to a
// temporary file in the same folder, is flushed to disk, and is renamed over
// the target. A path that is a symbolic link (or a chain of them) is saved
// through the link: the link stays, its final target gets the new content.
#ifndef QUORVEX_ATOMICFILE_H
#define QUORVEX_ATOMICFILE_H

#include <stddef.h>
#include <string>
#include <sys/types.h>

// The system calls that decide whether a replacement succeeds. Production
// code uses systemFileOperations; tests substitute calls that fail or record.
struct FileOperations
{
    ssize_t (*write)(int fd, const void *buffer, size_t size);
    int (*fsync)(int fd);
    int (*rename)(const char *from, const char *to);
};

extern const FileOperations systemFileOperations;

// Writes `size` bytes of `data` as the new content of `path`. An existing
// target keeps its permission bits (and, where allowed, its owner and group);
// a new file gets 0666 less the umask. Returns true when the new content is
// in place. On false, errno tells why, the target is as it was, and no
// temporary file is left behind.
bool replaceFileContent(const std::string &path, const char *data, size_t size,
                        const FileOperations &operations = systemFileOperations);

// The path that a save of `path` finally writes: `path` with every symbolic
// link of its last component followed, relative link targets taken from the
// link's own folder. A dangling link gives the path it points to. Returns an
// empty string when the chain is too long or cannot be read.
std::string resolveSaveTarget(const std::string &path);

#endif
