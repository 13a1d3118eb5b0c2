// The version of the document's file that the editor last read or wrote,
// kept to tell another program's change from the editor's own: the file's
// bytes and its stamp at that moment. Plain POSIX; no toolkit here.
#ifndef QUORVEX_FILEVERSION_H
#define QUORVEX_FILEVERSION_H

#include <stddef.h>
#include <sys/stat.h>

#include <string>

#include "heapText.h"

// Where a file stands at one moment. Stamps that differ mean that the file
// was written, replaced or removed in between; stamps that agree can still
// hide a rewrite of the same size within one tick of the file system's clock.
struct FileStamp
{
    enum Presence
    {
        Unknown, // cannot be looked at, such as behind a folder we may not enter
        Absent,  // no file of that name
        Present
    };
    Presence presence = Unknown;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    struct timespec modified = {0, 0};
    // Also moves when a program sets the modification time back, as copies
    // that keep times do.
    struct timespec changed = {0, 0};
};

FileStamp StampOfStatus(const struct stat &status);
FileStamp StampOfFile(const std::string &path);
bool SameStamp(const FileStamp &first, const FileStamp &second);

// Whether two paths name the same existing file, also through another
// spelling or a link.
bool SameFile(const std::string &path, const std::string &other);

// The version of a file that a write may replace (ReplaceFileVersion): the
// writer looks at the file again just before it replaces it, and writes
// nothing over another version.
struct ExpectedVersion
{
    // Whatever the file holds may be replaced; the rest is not looked at.
    bool anyVersion = true;
    // The file as it was last seen; Absent: there was none.
    FileStamp stamp;
    // Its bytes, borrowed, when known; null: the stamp alone tells.
    const char *bytes = nullptr;
    size_t size = 0;
};

// A version known by its stamp alone, such as one the user agreed to replace
// without it being read.
ExpectedVersion VersionWithStamp(const FileStamp &stamp);

// How a look at the file tells a change: by its stamp (a change of device,
// inode, size or times), or by its bytes, which a rewrite of the same size
// within one tick of the clock cannot fool.
enum class DiskLook
{
    Stamp,
    Contents
};

enum class DiskChange
{
    None,    // the file holds what the editor last read or wrote
    Changed, // another program wrote or replaced it
    Removed  // no file has its name any more
};

class FileVersion
{
  public:
    // What a load read or a save wrote at `path`, when the file had `stamp`.
    // `bytes` may be null (no memory to keep them): the stamp alone tells.
    void Remember(const std::string &path, const FileStamp &stamp, HeapText bytes, size_t size);
    void Forget();
    bool Known() const { return !m_path.empty(); }
    // Whether `path` names the remembered file: the same path, or another
    // one to the same file.
    bool Names(const std::string &path) const;

    // What has become of the file since, `now` receiving its stamp. By its
    // contents the bytes decide, also where the stamp is the same. By its
    // stamp, a different stamp is needed before the bytes are read, and they
    // only confirm it: a file touched or written again with the same bytes
    // is the same version, whose new stamp is taken. Only where both
    // modification times are whole seconds, as a coarse file system keeps
    // them, are the bytes read whatever the stamp.
    DiskChange Compare(DiskLook look, FileStamp *now);
    // The remembered version, for a write that may replace only it. Its bytes
    // stay the version's own: nothing may be remembered until the write ends.
    ExpectedVersion Expected() const;

    // The version on disk the user has heard about: a change declined, a file
    // that does not load, a removal. Telling it again would only nag.
    void Notice(const FileStamp &stamp) { m_noticed = stamp; }
    bool Noticed(const FileStamp &stamp) const { return SameStamp(stamp, m_noticed); }

  private:
    std::string m_path;
    FileStamp m_stamp;
    HeapText m_bytes;
    size_t m_size = 0;
    FileStamp m_noticed;
};

#endif
