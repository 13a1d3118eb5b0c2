// Telling another program's change of a file from none: by the file's stamp
// where that suffices, by its bytes where the stamp cannot tell.
#include "fileVersion.h"
#include "scratchFolder.h"

#include <gtest/gtest.h>

#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>

namespace
{

using scratch::writeFile;

const std::string LOADED = "<System><Page><G><param name='a' value='1'/></G></Page></System>";
const std::string OTHER = "<System><Page><G><param name='a' value='2'/></G></Page></System>";

HeapText bytesOf(const std::string &text)
{
    HeapText bytes(static_cast<char *>(malloc(text.size() + 1)));
    memcpy(bytes.get(), text.c_str(), text.size() + 1);
    return bytes;
}

// The file as a load left it: LOADED on disk, its bytes and stamp remembered.
void rememberLoaded(FileVersion &version, const std::string &path)
{
    writeFile(path, LOADED);
    version.Remember(path, StampOfFile(path), bytesOf(LOADED), LOADED.size());
}

struct ChangeCase
{
    const char *name;
    // What another program does after the load; may remember otherwise.
    std::function<void(FileVersion &, const std::string &path)> after;
    DiskChange byStamp;
    DiskChange byContents;
};

void rewriteInPlace(FileVersion &, const std::string &path)
{
    writeFile(path, OTHER);
}

void replaceByRename(FileVersion &, const std::string &path)
{
    writeFile(path + ".new", OTHER);
    ASSERT_EQ(0, rename((path + ".new").c_str(), path.c_str()));
}

// The same bytes again, and a stamp that moved.
void touch(FileVersion &, const std::string &path)
{
    const struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
}

// Other bytes of the same size within one tick of the clock: the stamp the
// load saw is the one the file has now.
void rewriteWithinOneTick(FileVersion &version, const std::string &path)
{
    writeFile(path, OTHER);
    version.Remember(path, StampOfFile(path), bytesOf(LOADED), LOADED.size());
}

// The same on a file system that keeps whole seconds: the load saw a time
// without fraction, and the rewrite within that second left it so.
void rewriteWithinOneWholeSecond(FileVersion &version, const std::string &path)
{
    writeFile(path, OTHER);
    const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    version.Remember(path, StampOfFile(path), bytesOf(LOADED), LOADED.size());
}

// Whole seconds, and no change: the bytes read say so.
void untouchedWithWholeSeconds(FileVersion &version, const std::string &path)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {12345, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    version.Remember(path, StampOfFile(path), bytesOf(LOADED), LOADED.size());
}

void removeIt(FileVersion &, const std::string &path)
{
    ASSERT_EQ(0, unlink(path.c_str()));
}

// No memory was left to keep the bytes: the stamp alone tells.
void rewriteWithoutKeptBytes(FileVersion &version, const std::string &path)
{
    version.Remember(path, StampOfFile(path), nullptr, 0);
    rewriteInPlace(version, path);
    touch(version, path);
}

TEST(FileVersion, TellsAChangeFromNone)
{
    const ChangeCase cases[] = {
        {"untouched", [](FileVersion &, const std::string &) {}, DiskChange::None, DiskChange::None},
        {"rewritten in place", rewriteInPlace, DiskChange::Changed, DiskChange::Changed},
        {"replaced by a rename", replaceByRename, DiskChange::Changed, DiskChange::Changed},
        {"touched", touch, DiskChange::None, DiskChange::None},
        {"rewritten within one tick", rewriteWithinOneTick, DiskChange::None, DiskChange::Changed},
        {"rewritten within one whole second", rewriteWithinOneWholeSecond, DiskChange::Changed,
         DiskChange::Changed},
        {"untouched, whole seconds", untouchedWithWholeSeconds, DiskChange::None, DiskChange::None},
        {"removed", removeIt, DiskChange::Removed, DiskChange::Removed},
        {"rewritten, bytes not kept", rewriteWithoutKeptBytes, DiskChange::Changed, DiskChange::Changed},
    };
    for (const ChangeCase &c : cases)
    {
        SCOPED_TRACE(c.name);
        for (DiskLook look : {DiskLook::Stamp, DiskLook::Contents})
        {
            scratch::Folder folder;
            ASSERT_TRUE(folder.ok());
            const std::string path = folder / "parameters.xml";
            FileVersion version;
            rememberLoaded(version, path);
            c.after(version, path);
            FileStamp now;
            EXPECT_EQ(look == DiskLook::Contents ? c.byContents : c.byStamp, version.Compare(look, &now))
                << (look == DiskLook::Contents ? "by contents" : "by stamp");
            EXPECT_TRUE(SameStamp(StampOfFile(path), now));
        }
    }
}

// A file touched is the same version: its new stamp is taken, so that it
// still counts as the same when other bytes of the same size arrive later
// within the same tick (which only its bytes tell).
TEST(FileVersion, TakesTheStampOfTheSameBytes)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "parameters.xml";
    FileVersion version;
    rememberLoaded(version, path);
    touch(version, path);
    FileStamp now;
    ASSERT_EQ(DiskChange::None, version.Compare(DiskLook::Stamp, &now));

    // Back to the stamp just taken, with other bytes.
    writeFile(path, OTHER);
    const struct timespec times[2] = {{0, UTIME_OMIT}, now.modified};
    ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));
    EXPECT_EQ(DiskChange::Changed, version.Compare(DiskLook::Contents, &now));
}

TEST(FileVersion, NamesItsFileByAnyPath)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "parameters.xml";
    FileVersion version;
    EXPECT_FALSE(version.Names(path));
    rememberLoaded(version, path);
    ASSERT_EQ(0, link(path.c_str(), (folder / "hard.xml").c_str()));
    ASSERT_EQ(0, symlink("parameters.xml", (folder / "soft.xml").c_str()));
    writeFile(folder / "other.xml", LOADED);

    EXPECT_TRUE(version.Names(path));
    EXPECT_TRUE(version.Names(folder / "hard.xml"));
    EXPECT_TRUE(version.Names(folder / "soft.xml"));
    EXPECT_TRUE(version.Names(folder.path() + "/./parameters.xml"));
    EXPECT_FALSE(version.Names(folder / "other.xml"));
    EXPECT_FALSE(version.Names(folder / "missing.xml"));
    version.Forget();
    EXPECT_FALSE(version.Names(path));
}

// What the user heard about stays told until the file changes again or
// another version is remembered.
TEST(FileVersion, RemembersWhatWasNoticed)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "parameters.xml";
    FileVersion version;
    rememberLoaded(version, path);
    rewriteInPlace(version, path);
    FileStamp now;
    ASSERT_EQ(DiskChange::Changed, version.Compare(DiskLook::Stamp, &now));
    EXPECT_FALSE(version.Noticed(now));
    version.Notice(now);
    EXPECT_TRUE(version.Noticed(StampOfFile(path)));

    removeIt(version, path);
    EXPECT_FALSE(version.Noticed(StampOfFile(path)));
    rememberLoaded(version, path);
    EXPECT_FALSE(version.Noticed(StampOfFile(path)));
}

} // namespace
