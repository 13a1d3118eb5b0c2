// Atomic replacement of a file: permissions of new and existing files, saving
// through symbolic links, the order write, fsync, rename, and every failure
// leaving the old file intact with no temporary file behind.
#include "atomicFile.h"
#include "scratchFolder.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace
{

using scratch::readFile;
using scratch::writeFile;

const std::string OLD_CONTENT = "<System>\n\t<old/>\n</System>\n";
// 45 bytes long; the write counts expected further down are derived from this size.
const std::string NEW_CONTENT = "<System>\n\t<Page>\n\t\t<new/>\n\t</Page>\n</System>\n";

// Tests that need a step to be recorded or to fail pass their own operations; the others run on
// the real system calls.
bool replace(const std::string &path, const std::string &content,
             const FileOperations &operations = systemFileOperations)
{
    return replaceFileContent(path, content.data(), content.size(), operations);
}

// GoogleTest builds a new fixture for each test, so a test can compare the folder's complete
// listing and notice any leftover file.
class AtomicFileTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()) << "no scratch folder"; }

    scratch::Folder folder;
};

// ---------------------------------------------------------------- permissions

class UmaskGuard
{
  public:
    // umask() sets the new mask and returns the old one. The mask belongs to the whole process, so
    // the destructor has to put it back, even when an ASSERT leaves the test early.
    explicit UmaskGuard(mode_t mask) : m_previous(umask(mask)) {}
    ~UmaskGuard() { umask(m_previous); }

  private:
    mode_t m_previous;
};

TEST_F(AtomicFileTest, NewFileGetsAllReadWriteBitsLessTheUmask)
{
    // Each expected mode is 0666 with the mask's bits cleared: 0666 less 022 is 0644.
    const struct
    {
        mode_t umask;
        mode_t expected;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
        // The number comes out in decimal (022 gives "new-18.xml"). It only has to differ between
        // cases, so that each save creates a file instead of replacing one.
        std::string path = folder / ("new-" + std::to_string(c.umask) + ".xml");
        {
            UmaskGuard guard(c.umask);
            ASSERT_TRUE(replace(path, NEW_CONTENT));
        }
        EXPECT_EQ(readFile(path), NEW_CONTENT);
        EXPECT_EQ(scratch::permissionsOf(path), c.expected);
    }
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsPermissionBits)
{
    // Most of these modes have group or other bits that the mask 077 below would clear: 0755 would
    // come out as 0700.
    for (mode_t mode : {0600, 0640, 0664, 0755, 0604})
    {
        SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << mode);
        std::string path = folder / "kept.xml";
        writeFile(path, OLD_CONTENT);
        // Set explicitly, since the mode writeFile leaves may depend on the umask and on the round
        // before.
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        UmaskGuard guard(077); // must not be applied to an existing file
        ASSERT_TRUE(replace(path, NEW_CONTENT));
        EXPECT_EQ(readFile(path), NEW_CONTENT);
        EXPECT_EQ(scratch::permissionsOf(path), mode);
    }
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsOwnerWhenSavedByRoot)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can save a file owned by someone else";
    std::string path = folder / "owned.xml";
    writeFile(path, OLD_CONTENT);
    // A file newly created by root would not carry these ids, so finding them afterwards shows
    // that the save passed the owner on. The numbers need no matching account.
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    ASSERT_TRUE(replace(path, NEW_CONTENT));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(readFile(path), NEW_CONTENT);
}

// ---------------------------------------------------------------- symbolic links

struct LinkCase
{
    const char *what;
    // Creates the document and the link(s) in `folder`; returns the path
    // the user saves to, and sets `document` to the file that must change.
    std::string (*arrange)(const scratch::Folder &folder, std::string &document);
};

std::string makeFolder(const scratch::Folder &folder, const char *name)
{
    std::string path = folder / name;
    mkdir(path.c_str(), 0700);
    return path;
}

// Compares device and inode, since an inode number is unique only within one device. stat follows
// links, and a path that does not exist makes the result false.
bool sameFile(const std::string &a, const std::string &b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The cases reuse names such as "real" and "link.xml", so each one needs a folder of its own.
const LinkCase LINK_CASES[] = {
    {"absolute link",
     [](const scratch::Folder &f, std::string &document)
     {
         document = makeFolder(f, "real") + "/doc.xml";
         writeFile(document, OLD_CONTENT);
         symlink(document.c_str(), (f / "link.xml").c_str());
         return f / "link.xml";
     }},
    {"relative link into another folder",
     [](const scratch::Folder &f, std::string &document)
     {
         document = makeFolder(f, "real") + "/doc.xml";
         writeFile(document, OLD_CONTENT);
         std::string links = makeFolder(f, "links");
         // The system resolves a relative target from the folder that holds the link, not from the
         // working directory, so this leads from links/ to real/doc.xml.
         symlink("../real/doc.xml", (links + "/link.xml").c_str());
         return links + "/link.xml";
     }},
    {"chain of a relative and an absolute link",
     [](const scratch::Folder &f, std::string &document)
     {
         document = makeFolder(f, "real") + "/doc.xml";
         writeFile(document, OLD_CONTENT);
         std::string middle = makeFolder(f, "middle") + "/step.xml";
         symlink(document.c_str(), middle.c_str());
         std::string links = makeFolder(f, "links");
         // Two steps in a row: this link leads to middle/step.xml, which is itself a link to the
         // document.
         symlink("../middle/step.xml", (links + "/link.xml").c_str());
         return links + "/link.xml";
     }},
    {"dangling link creates its target",
     [](const scratch::Folder &f, std::string &document)
     {
         // Only the folder is made here. The file must be created by the save, where the link
         // points.
         document = makeFolder(f, "real") + "/not-yet.xml";
         symlink("real/not-yet.xml", (f / "link.xml").c_str());
         return f / "link.xml";
     }},
};

TEST_F(AtomicFileTest, SavingThroughSymbolicLinkKeepsTheLinkAndChangesItsTarget)
{
    for (const LinkCase &c : LINK_CASES)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder caseFolder;
        ASSERT_TRUE(caseFolder.ok());
        std::string document;
        std::string savedPath = c.arrange(caseFolder, document);
        std::vector<char> before(4096);
        // readlink adds no terminator, so the returned length is needed to build the string for
        // the comparison.
        ssize_t beforeLength = readlink(savedPath.c_str(), before.data(), before.size());
        ASSERT_GT(beforeLength, 0);

        ASSERT_TRUE(replace(savedPath, NEW_CONTENT));

        // Renaming onto the link's own path would replace the link with a regular file; this check
        // and the next catch that.
        EXPECT_TRUE(scratch::isSymbolicLink(savedPath));
        std::vector<char> after(4096);
        ssize_t afterLength = readlink(savedPath.c_str(), after.data(), after.size());
        EXPECT_EQ(std::string(after.data(), afterLength), std::string(before.data(), beforeLength));
        EXPECT_FALSE(scratch::isSymbolicLink(document));
        EXPECT_EQ(readFile(document), NEW_CONTENT);
        // Compared as files rather than as strings, because the resolved path may be spelled
        // differently.
        EXPECT_TRUE(sameFile(resolveSaveTarget(savedPath), document));
    }
}

TEST_F(AtomicFileTest, LinkLoopAndFolderTargetFailWithoutTouchingAnything)
{
    // The two links point at each other, so following them never ends at a file.
    std::string a = folder / "a.xml";
    std::string b = folder / "b.xml";
    ASSERT_EQ(symlink("b.xml", a.c_str()), 0);
    ASSERT_EQ(symlink("a.xml", b.c_str()), 0);
    EXPECT_EQ(resolveSaveTarget(a), "");
    // Cleared first, so that a value left by an earlier call cannot satisfy the check.
    errno = 0;
    EXPECT_FALSE(replace(a, NEW_CONTENT));
    EXPECT_EQ(errno, ELOOP);

    std::string sub = folder / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    errno = 0;
    EXPECT_FALSE(replace(sub, NEW_CONTENT));
    EXPECT_EQ(errno, EISDIR);

    EXPECT_FALSE(replace("", NEW_CONTENT));
    // Exactly the three entries made above: none of the failed saves left a temporary file.
    EXPECT_EQ(scratch::namesIn(folder.path()), (std::set<std::string>{"a.xml", "b.xml", "sub"}));
}

// ---------------------------------------------------------------- order of the system calls

std::vector<std::string> recordedCalls;

// The operations stand in the order write, fsync, rename. Each one logs its name in
// `recordedCalls` and then does the real work, so the save itself succeeds.
const FileOperations recordingOperations = {
    [](int fd, const void *buffer, size_t size) -> ssize_t
    {
        recordedCalls.push_back("write");
        // A few bytes at a time, so that the loop over partial writes runs.
        return ::write(fd, buffer, size < 7 ? size : 7);
    },
    [](int fd)
    {
        // fsync is given only a descriptor, so the file type tells the document's sync from the
        // folder's.
        struct stat status;
        fstat(fd, &status);
        recordedCalls.push_back(S_ISDIR(status.st_mode) ? "fsync folder" : "fsync file");
        return ::fsync(fd);
    },
    [](const char *from, const char *to)
    {
        recordedCalls.push_back("rename");
        return ::rename(from, to);
    },
};

// Without the first sync, a crash after the rename could leave the document's name on incomplete
// data. The folder's sync makes the rename itself durable.
TEST_F(AtomicFileTest, DataIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    std::string path = folder / "doc.xml";
    writeFile(path, OLD_CONTENT);
    recordedCalls.clear();
    ASSERT_TRUE(replace(path, NEW_CONTENT, recordingOperations));

    // Runs of the same call are folded into one entry, so the order can be compared whatever the
    // number of partial writes.
    std::vector<std::string> collapsed;
    for (const std::string &call : recordedCalls)
        if (collapsed.empty() || collapsed.back() != call)
            collapsed.push_back(call);
    EXPECT_EQ(collapsed, (std::vector<std::string>{"write", "fsync file", "rename", "fsync folder"}));
    // The size divided by 7, rounded up: 45 bytes take six writes of 7 and one of 3, seven in all.
    EXPECT_EQ(std::count(recordedCalls.begin(), recordedCalls.end(), "write"),
              static_cast<long>((NEW_CONTENT.size() + 6) / 7));
    EXPECT_EQ(readFile(path), NEW_CONTENT);
    EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"doc.xml"});
}

// ---------------------------------------------------------------- failures

int writeCalls = 0;

// Calls before `failAtCall` write half of what is asked, or the single byte when only one is left;
// that call and all later ones write nothing and return `result`. With `failAtCall` 2, a request
// for 45 bytes first writes 22. `writeCalls` must be 0 at the start.
ssize_t writeThenFail(int fd, const void *buffer, size_t size, int failAtCall, ssize_t result, int error)
{
    if (++writeCalls < failAtCall)
        return ::write(fd, buffer, size / 2 > 0 ? size / 2 : size);
    errno = error;
    return result;
}

struct FaultCase
{
    const char *what;
    FileOperations operations;
    // What the save must leave in errno, which is not always what the operation set: the write
    // that returns 0 sets errno to 0, yet ENOSPC is expected.
    int expectedErrno;
};

const FaultCase FAULT_CASES[] = {
    {"first write fails",
     {[](int fd, const void *b, size_t n) { return writeThenFail(fd, b, n, 1, -1, EIO); }, ::fsync, ::rename},
     EIO},
    {"short write, then the disk is full",
     {[](int fd, const void *b, size_t n) { return writeThenFail(fd, b, n, 2, -1, ENOSPC); }, ::fsync,
      ::rename},
     ENOSPC},
    {"write makes no progress",
     {[](int fd, const void *b, size_t n) { return writeThenFail(fd, b, n, 2, 0, 0); }, ::fsync, ::rename},
     ENOSPC},
    {"fsync fails",
     {::write,
      [](int)
      {
          errno = EIO;
          return -1;
      },
      ::rename},
     EIO},
    {"rename fails",
     {::write, ::fsync,
      [](const char *, const char *)
      {
          // By this point the new content has been written and synced in full, so this case checks
          // that even a finished temporary file is removed.
          errno = EXDEV;
          return -1;
      }},
     EXDEV},
};

TEST_F(AtomicFileTest, FailedStepLeavesOriginalIntactAndNoTemporaryFile)
{
    for (const FaultCase &c : FAULT_CASES)
    {
        SCOPED_TRACE(c.what);
        std::string path = folder / "doc.xml";
        writeFile(path, OLD_CONTENT);
        // The counter is shared by all cases; a leftover count would make a later case fail at the
        // wrong call.
        writeCalls = 0;
        errno = 0;
        EXPECT_FALSE(replace(path, NEW_CONTENT, c.operations));
        // Read straight after the save, before another call can change errno. It also shows that
        // removing the temporary file did not hide the first error.
        EXPECT_EQ(errno, c.expectedErrno);
        EXPECT_EQ(readFile(path), OLD_CONTENT);
        EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"doc.xml"});
    }
}

// Every other call is interrupted by a signal; the others write 5 bytes.
ssize_t interruptedEveryOtherCall(int fd, const void *buffer, size_t size)
{
    // Odd calls fail and even calls write, so every piece of data has to be asked for twice.
    if (++writeCalls % 2 == 1)
    {
        errno = EINTR;
        return -1;
    }
    return ::write(fd, buffer, size < 5 ? size : 5);
}

TEST_F(AtomicFileTest, InterruptedWritesAreRetried)
{
    std::string path = folder / "doc.xml";
    writeFile(path, OLD_CONTENT);
    writeCalls = 0;
    ASSERT_TRUE(replace(path, NEW_CONTENT, {interruptedEveryOtherCall, ::fsync, ::rename}));
    EXPECT_EQ(readFile(path), NEW_CONTENT);
    // 45 bytes in pieces of 5 take nine writes, each after one interruption: 18 calls.
    EXPECT_EQ(writeCalls, static_cast<int>(2 * ((NEW_CONTENT.size() + 4) / 5)));
}

TEST_F(AtomicFileTest, FolderWithoutWritePermissionFails)
{
    std::string locked = folder / "locked";
    ASSERT_EQ(mkdir(locked.c_str(), 0700), 0);
    std::string path = locked + "/doc.xml";
    writeFile(path, OLD_CONTENT);
    // Done after the document is in place, since nothing can be created in the folder from here
    // on. The file keeps its own permissions; what is denied is adding or renaming entries.
    ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    if (!scratch::permissionBitsBind(locked))
        GTEST_SKIP() << "permission bits do not bind this user (root); the read-only tmpfs test covers it";

    errno = 0;
    EXPECT_FALSE(replace(path, NEW_CONTENT));
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(scratch::namesIn(locked), std::set<std::string>{"doc.xml"});
}

TEST_F(AtomicFileTest, MissingFolderFails)
{
    errno = 0;
    EXPECT_FALSE(replace(folder / "no-such-folder/doc.xml", NEW_CONTENT));
    EXPECT_EQ(errno, ENOENT);
    // The save must not create the missing folder either.
    EXPECT_TRUE(scratch::namesIn(folder.path()).empty());
}

// rename needs write permission on the folder only, so it would replace a read-only file without
// complaint. The file's own permission has to be respected by the save itself.
TEST_F(AtomicFileTest, ReadOnlyFileIsNotReplacedByAUserWhoMayNotWriteIt)
{
    std::string path = folder / "doc.xml";
    writeFile(path, OLD_CONTENT);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    if (access(path.c_str(), W_OK) == 0)
        GTEST_SKIP() << "root may write any file";
    EXPECT_FALSE(replace(path, NEW_CONTENT));
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"doc.xml"});
}

// ---------------------------------------------------------------- a real file system saying no

TEST(AtomicFileOnTmpfs, FullDiskLeavesOriginalIntactAndNoTemporaryFile)
{
    scratch::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "full-disk test skipped: " << disk.whyNot();
    std::string path = disk / "doc.xml";
    writeFile(path, OLD_CONTENT);
    // Filled only after the original is written, and listed afterwards, so that whatever takes up
    // the space belongs to the expected names.
    disk.fillUp();
    std::set<std::string> before = scratch::namesIn(disk.path());

    // Fits into the 64 KiB of an empty disk, so the failure comes from the disk being full and not
    // from the size of the text.
    std::string bigger(32 * 1024, 'x');
    errno = 0;
    EXPECT_FALSE(replace(path, bigger));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(scratch::namesIn(disk.path()), before);
}

TEST(AtomicFileOnTmpfs, ReadOnlyFileSystemFails)
{
    scratch::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "read-only file system test skipped: " << disk.whyNot();
    std::string path = disk / "doc.xml";
    writeFile(path, OLD_CONTENT);
    // The original has to be written before this, as nothing can be written afterwards. Where the
    // remount is refused, the test is skipped rather than failed.
    if (!disk.makeReadOnly())
        GTEST_SKIP() << "remounting the tmpfs read-only failed: " << strerror(errno);

    errno = 0;
    EXPECT_FALSE(replace(path, NEW_CONTENT));
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(scratch::namesIn(disk.path()), std::set<std::string>{"doc.xml"});
}

} // namespace
