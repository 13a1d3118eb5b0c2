// Atomic replacement of a file: permissions, owner and attributes of new and
// existing files, saving through symbolic links, the order write, fsync,
// rename, writing in place where a rename would lose something, every
// failure leaving the old file intact with no temporary file behind, another
// program's version written meanwhile left as it is, and the same writes made
// on a thread of their own.
#include "atomicFile.h"
#include "fileWriterThread.h"
#include "fileFaults.h"
#include "scratchFolder.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <stdint.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace
{

using scratch::readFile;
using scratch::writeFile;

// OLD_CONTENT is 27 bytes and NEW_CONTENT 45. Writing the new text over the old makes a file grow,
// and the other way round makes it shrink, which is what the in-place tests need to show that a
// leftover tail is cut off.
const std::string OLD_CONTENT = "<System>\n\t<old/>\n</System>\n";
const std::string NEW_CONTENT = "<System>\n\t<Page>\n\t\t<new/>\n\t</Page>\n</System>\n";

// Leaves errno as ReplaceFileContent set it, so a test can clear errno, call this and then read
// the reason for a failure. With the default argument the real system calls run; a test passes its
// own operations to log or disturb them.
bool replace(const std::string &path, const std::string &content,
             const FileOperations &operations = systemFileOperations)
{
    return ReplaceFileContent(path, content.data(), content.size(), operations);
}

// Tells the two ways of saving apart: a rename puts another inode under the path, a write in place
// keeps the old one. It follows symbolic links and gives 0 when the path cannot be examined, so a
// missing file is not mistaken for a kept one.
ino_t inodeOf(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class AtomicFileTest : public ::testing::Test
{
  protected:
    // A fatal failure in SetUp keeps googletest from running the test body, so the tests can use
    // the folder without checking it again.
    void SetUp() override { ASSERT_TRUE(folder.ok()) << "no scratch folder"; }

    scratch::Folder folder;
};

// ---------------------------------------------------------------- permissions

class UmaskGuard
{
  public:
    // umask sets the new mask and returns the old one in a single call, so the constructor needs
    // no separate read. The mask belongs to the whole process, so the guard should span no more
    // than the code that is meant to run under it.
    explicit UmaskGuard(mode_t mask) : m_previous(umask(mask)) {}
    ~UmaskGuard() { umask(m_previous); }

  private:
    mode_t m_previous;
};

TEST_F(AtomicFileTest, NewFileGetsAllReadWriteBitsLessTheUmask)
{
    // The expected mode is 0666 with the mask's bits removed: 0666 less 022 is 0644, less 077 is
    // 0600, and less 002 is 0664.
    const struct
    {
        mode_t umask;
        mode_t expected;
    } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {0, 0666}};
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "umask 0" << std::oct << c.umask);
        // to_string prints the mask in decimal, so 022 gives new-18.xml and 077 gives new-63.xml.
        // The names differ from case to case, so each save creates a file instead of replacing the
        // one before, whose mode would be kept.
        std::string path = folder / ("new-" + std::to_string(c.umask) + ".xml");
        {
            // The inner block puts the old mask back as soon as the save is done, before the
            // checks run.
            UmaskGuard guard(c.umask);
            ASSERT_TRUE(replace(path, NEW_CONTENT));
        }
        EXPECT_EQ(readFile(path), NEW_CONTENT);
        EXPECT_EQ(scratch::permissionsOf(path), c.expected);
    }
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsPermissionBits)
{
    // Under the mask 077 set below, 0640, 0664, 0755 and 0604 would lose bits if the replacement
    // were treated as a new file; 0755, for example, would become 0700. The case 0600 has nothing
    // to lose.
    for (mode_t mode : {0600, 0640, 0664, 0755, 0604})
    {
        SCOPED_TRACE(testing::Message() << "mode 0" << std::oct << mode);
        std::string path = folder / "kept.xml";
        writeFile(path, OLD_CONTENT);
        // chmod ignores the umask, so the file gets exactly this mode, whatever mode the previous
        // round left on the same path.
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
    // The ids are plain numbers and need no matching account. A replacement created by root would
    // belong to root, so finding them again after the save shows that the owner and group were
    // carried over.
    ASSERT_EQ(chown(path.c_str(), 4321, 8765), 0);
    ASSERT_TRUE(replace(path, NEW_CONTENT));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 4321u);
    EXPECT_EQ(status.st_gid, 8765u);
    EXPECT_EQ(readFile(path), NEW_CONTENT);
}

// A POSIX access-control list as the kernel stores it in the
// system.posix_acl_access attribute: a version, then {tag, permissions, id}
// entries in tag order. This one adds read and write for user 4321.
std::string accessListGrantingUser4321()
{
    // Entries that name no particular user or group carry this all-ones id; here that is each
    // entry except the one for user 4321.
    const unsigned ANY = 0xFFFFFFFFu;
    const struct
    {
        uint16_t tag, permissions;
        uint32_t id;
    } entries[] = {{0x01, 6, ANY}, {0x02, 6, 4321}, {0x04, 4, ANY}, {0x10, 6, ANY}, {0x20, 0, ANY}};
    // The fields are appended one by one, so the value does not depend on how the compiler lays
    // out the struct. It comes to 4 bytes for the version and 8 for each of the five entries, 44
    // in all.
    std::string value;
    auto append = [&value](const void *bytes, size_t size)
    { value.append(static_cast<const char *>(bytes), size); };
    const uint32_t version = 2;
    append(&version, sizeof version);
    for (const auto &entry : entries)
    {
        append(&entry.tag, sizeof entry.tag);
        append(&entry.permissions, sizeof entry.permissions);
        append(&entry.id, sizeof entry.id);
    }
    return value;
}

// Builds the string from the returned size, so binary values with zero bytes in them, such as an
// access list, compare whole. Any failure of getxattr reads as "(none)", a missing attribute and a
// value over 4096 bytes alike.
std::string attributeOf(const std::string &path, const char *name)
{
    std::vector<char> value(4096);
    ssize_t size = getxattr(path.c_str(), name, value.data(), value.size());
    return size < 0 ? std::string("(none)") : std::string(value.data(), static_cast<size_t>(size));
}

TEST_F(AtomicFileTest, ExistingFileKeepsItsExtendedAttributesAndAccessControlList)
{
    std::string path = folder / "labelled.xml";
    writeFile(path, OLD_CONTENT);
    const std::string label = "lab 3, rig B";
    const std::string accessList = accessListGrantingUser4321();
    // The second call is skipped when the first fails, so errno still holds the reason of the call
    // that failed when the skip message is built.
    if (setxattr(path.c_str(), "user.origin", label.data(), label.size(), 0) != 0 ||
        setxattr(path.c_str(), "system.posix_acl_access", accessList.data(), accessList.size(), 0) != 0)
        GTEST_SKIP() << "this file system takes no user attributes or access lists: " << strerror(errno);
    // Read after the access list is set, because setting one also rewrites the mode bits of the
    // file. A mode taken earlier could differ from the one the save has to keep.
    const mode_t mode = scratch::permissionsOf(path);
    const ino_t inode = inodeOf(path);

    ASSERT_TRUE(replace(path, NEW_CONTENT));

    // A write in place would keep attributes and list without any copying, and the checks below
    // would then prove nothing. The changed inode shows that a new file took over the name.
    EXPECT_NE(inodeOf(path), inode) << "expected the atomic path, which must copy them";
    EXPECT_EQ(readFile(path), NEW_CONTENT);
    EXPECT_EQ(attributeOf(path, "user.origin"), label);
    EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), accessList);
    EXPECT_EQ(scratch::permissionsOf(path), mode);
}

// A new file in a folder with a default access list inherits it; the
// replacement of a file that has none must not keep it.
TEST_F(AtomicFileTest, FileWithoutAccessListGetsNoneFromItsFoldersDefault)
{
    std::string path = folder / "plain.xml";
    writeFile(path, OLD_CONTENT);
    const std::string accessList = accessListGrantingUser4321();
    // The default list goes on the folder after the document was created, so the document itself
    // has none while files created from here on inherit one.
    if (setxattr(folder.path().c_str(), "system.posix_acl_default", accessList.data(), accessList.size(),
                 0) != 0)
        GTEST_SKIP() << "this file system takes no access lists: " << strerror(errno);
    // Confirms the starting point: without it, a list already on the document would make the final
    // check meaningless.
    ASSERT_EQ(attributeOf(path, "system.posix_acl_access"), "(none)");
    const mode_t mode = scratch::permissionsOf(path);

    ASSERT_TRUE(replace(path, NEW_CONTENT));

    EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), "(none)");
    EXPECT_EQ(scratch::permissionsOf(path), mode);
}

// ---------------------------------------------------------------- symbolic links

struct LinkCase
{
    const char *what;
    // Creates the document and the link(s) in `folder`; returns the path
    // the user saves to, and sets `document` to the file that must change.
    std::string (*arrange)(const scratch::Folder &folder, std::string &document);
};

// Returns the path so that a case can build a file name in the same expression. Mode 0700 leaves
// the folder to the user who runs the tests.
std::string makeFolder(const scratch::Folder &folder, const char *name)
{
    std::string path = folder / name;
    mkdir(path.c_str(), 0700);
    return path;
}

// Compares device and inode, because an inode number is unique only within one file system. stat
// follows links, so different spellings of a path to one file match; if either path cannot be
// examined the answer is false.
bool sameFile(const std::string &a, const std::string &b)
{
    struct stat first, second;
    return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// The functions capture nothing, so they convert to the plain function pointers that LinkCase
// holds. Whatever they need comes in through the folder argument.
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
         // A relative link is resolved from the folder that holds it, here links, and not from the
         // working directory. The target is therefore links/../real/doc.xml, and a resolver that
         // started anywhere else would miss it.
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
         // Two hops of different kinds: links/link.xml leads by a relative path to
         // middle/step.xml, and that leads by an absolute path to real/doc.xml. The middle link
         // has to survive as well, since the save should change only the last file.
         symlink("../middle/step.xml", (links + "/link.xml").c_str());
         return links + "/link.xml";
     }},
    {"dangling link creates its target",
     [](const scratch::Folder &f, std::string &document)
     {
         // The folder real exists but the file is not written, so the save has to find the target
         // from the text of the link, as stat on the link would fail.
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
        // Several cases make folders called real and links, so each case works in a scratch folder
        // of its own.
        scratch::Folder caseFolder;
        ASSERT_TRUE(caseFolder.ok());
        std::string document;
        std::string savedPath = c.arrange(caseFolder, document);
        // readlink adds no terminating zero and returns the length, so the two link texts are
        // compared as strings built from buffer and length.
        std::vector<char> before(4096);
        ssize_t beforeLength = readlink(savedPath.c_str(), before.data(), before.size());
        // Makes sure that the path really is a link before the save; otherwise finding one
        // afterwards would say nothing about the save.
        ASSERT_GT(beforeLength, 0);

        ASSERT_TRUE(replace(savedPath, NEW_CONTENT));

        EXPECT_TRUE(scratch::isSymbolicLink(savedPath));
        std::vector<char> after(4096);
        ssize_t afterLength = readlink(savedPath.c_str(), after.data(), after.size());
        EXPECT_EQ(std::string(after.data(), afterLength), std::string(before.data(), beforeLength));
        EXPECT_FALSE(scratch::isSymbolicLink(document));
        EXPECT_EQ(readFile(document), NEW_CONTENT);
        // Compared as files and not as text, since a resolved path may be spelt differently from
        // the one the case built, for instance with a ".." in it.
        EXPECT_TRUE(sameFile(ResolveSaveTarget(savedPath), document));
    }
}

TEST_F(AtomicFileTest, LinkLoopAndFolderTargetFailWithoutTouchingAnything)
{
    std::string a = folder / "a.xml";
    std::string b = folder / "b.xml";
    // Each link names the other, so following them never reaches a file. ResolveSaveTarget reports
    // that as an empty string, and the save reports it as ELOOP.
    ASSERT_EQ(symlink("b.xml", a.c_str()), 0);
    ASSERT_EQ(symlink("a.xml", b.c_str()), 0);
    EXPECT_EQ(ResolveSaveTarget(a), "");
    // Cleared first, so that the value checked below comes from this save and not from the
    // ResolveSaveTarget call before it.
    errno = 0;
    EXPECT_FALSE(replace(a, NEW_CONTENT));
    EXPECT_EQ(errno, ELOOP);

    std::string sub = folder / "sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
    errno = 0;
    EXPECT_FALSE(replace(sub, NEW_CONTENT));
    EXPECT_EQ(errno, EISDIR);

    EXPECT_FALSE(replace("", NEW_CONTENT));
    // The exact set of names shows that neither link nor the folder was replaced by a removal, and
    // that none of the three failed saves left a temporary file.
    EXPECT_EQ(scratch::namesIn(folder.path()), (std::set<std::string>{"a.xml", "b.xml", "sub"}));
}

// ---------------------------------------------------------------- order of the system calls

std::string describeCall(const char *call, int fd)
{
    struct stat status;
    // With no usable descriptor the bare name of the call is logged. Otherwise the kind of the
    // open file is added, which is how the log tells the flush of the data from the flush of the
    // folder.
    if (fd < 0 || fstat(fd, &status) != 0)
        return call;
    return std::string(call) + (S_ISDIR(status.st_mode) ? " folder" : " file");
}

// The system's operations, each call noted in the log given as context.
FileOperations recordingOperations(std::vector<std::string> &log)
{
    // Starts from the system's operations and replaces four of them, so the remaining steps of a
    // save run unlogged.
    FileOperations operations = systemFileOperations;
    // Only the address of the log is kept, so the vector has to outlive the use of the returned
    // operations.
    operations.context = &log;
    operations.write = [](void *context, int fd, const void *buffer, size_t size) -> ssize_t
    {
        static_cast<std::vector<std::string> *>(context)->push_back("write");
        // A few bytes at a time, so that the loop over partial writes runs.
        return ::write(fd, buffer, size < 7 ? size : 7);
    };
    operations.truncate = [](void *context, int fd, off_t length)
    {
        static_cast<std::vector<std::string> *>(context)->push_back("truncate");
        return ::ftruncate(fd, length);
    };
    operations.fsync = [](void *context, int fd)
    {
        static_cast<std::vector<std::string> *>(context)->push_back(describeCall("fsync", fd));
        return ::fsync(fd);
    };
    operations.rename = [](void *context, const char *from, const char *to)
    {
        static_cast<std::vector<std::string> *>(context)->push_back("rename");
        return ::rename(from, to);
    };
    return operations;
}

// Only neighbouring repeats are merged: write, write, fsync file becomes write, fsync file. A
// write that came after the fsync would still stand as an entry of its own and fail the
// comparison.
std::vector<std::string> withoutRepeats(const std::vector<std::string> &calls)
{
    std::vector<std::string> collapsed;
    for (const std::string &call : calls)
        if (collapsed.empty() || collapsed.back() != call)
            collapsed.push_back(call);
    return collapsed;
}

TEST_F(AtomicFileTest, DataIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    std::string path = folder / "doc.xml";
    writeFile(path, OLD_CONTENT);
    std::vector<std::string> calls;
    ASSERT_TRUE(replace(path, NEW_CONTENT, recordingOperations(calls)));

    // If the rename could reach the disk before the data, a crash might leave the name on an
    // incomplete file. The flush of the folder afterwards makes the rename itself last.
    EXPECT_EQ(withoutRepeats(calls),
              (std::vector<std::string>{"write", "fsync file", "rename", "fsync folder"}));
    // Rounds up the number of pieces of 7 bytes: for the 45 bytes of NEW_CONTENT, (45 + 6) / 7 is
    // 7, that is six full writes and one of 3 bytes. More calls would mean that bytes were written
    // twice.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "write"),
              static_cast<long>((NEW_CONTENT.size() + 6) / 7));
    EXPECT_EQ(readFile(path), NEW_CONTENT);
    EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"doc.xml"});
}

// In place, the file is cut to its new length only after every byte is
// written, and flushed after that; the folder is not touched.
TEST_F(AtomicFileTest, InPlaceWriteTruncatesAfterWritingAndSyncsLast)
{
    std::string path = folder / "doc.xml";
    writeFile(path, NEW_CONTENT);
    // A second name forces the write in place, since a rename would move doc.xml to a new file and
    // leave other.xml on the old one.
    ASSERT_EQ(link(path.c_str(), (folder / "other.xml").c_str()), 0);
    std::vector<std::string> calls;
    // The new text is the shorter one, 27 bytes over 45, so the truncate has something to cut.
    ASSERT_TRUE(replace(path, OLD_CONTENT, recordingOperations(calls)));

    EXPECT_EQ(withoutRepeats(calls), (std::vector<std::string>{"write", "truncate", "fsync file"}));
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(readFile(folder / "other.xml"), OLD_CONTENT);
}

// ---------------------------------------------------------------- failures and in-place writes

using fileFaults::Fault;
using fileFaults::NO_FAULT;

struct FaultCase
{
    const char *what;
    // Sends the save down the in-place path, where the old content is overwritten and must be put
    // back after a failure.
    bool hardLinked; // the document has a second name, other.xml
    // The two in-place rows that fail from write 2 with EIO differ in the third number alone. With
    // 2 the old bytes come back; with 0 the writes that should restore them fail too, and the old
    // content counts as lost.
    Fault fault;
    // Not simply the error of the fault. EACCES or EPERM on creating the file, and EPERM on the
    // rename, make the save turn to writing in place and succeed, whereas ENOSPC or EXDEV ends it.
    // A write that makes no progress without giving an error is reported as ENOSPC.
    int expectedErrno;   // 0: the save succeeds
    // Compared with the inode only for saves that succeed; after a failure the content and the
    // names in the folder are what count.
    bool writtenInPlace; // the document is still the same file afterwards
    // Expected in the one case where the write in place fails and restoring the old bytes fails as
    // well.
    bool oldContentLost;
};

// Every write hands the system half of its bytes, so that a failure can
// come in the middle of the content.
const FaultCase FAULT_CASES[] = {
    {"first write fails", false, {fileFaults::WRITE, 1, 0, EIO}, EIO, false, false},
    {"short write, then the disk is full", false, {fileFaults::WRITE, 2, 0, ENOSPC}, ENOSPC, false, false},
    {"write makes no progress", false, {fileFaults::WRITE, 2, 0, 0}, ENOSPC, false, false},
    {"fsync fails", false, {fileFaults::FSYNC, 1, 0, EIO}, EIO, false, false},
    {"rename fails", false, {fileFaults::RENAME, 1, 0, EXDEV}, EXDEV, false, false},
    {"no room for the temporary file", false, {fileFaults::CREATE, 1, 0, ENOSPC}, ENOSPC, false, false},
    {"hard-linked file is written in place", true, NO_FAULT, 0, true, false},
    {"read-only folder, writable file: in place", false, {fileFaults::CREATE, 1, 0, EACCES}, 0, true, false},
    {"folder refuses any new file: in place", false, {fileFaults::CREATE, 1, 0, EPERM}, 0, true, false},
    {"sticky folder refuses the rename: in place", false, {fileFaults::RENAME, 1, 0, EPERM}, 0, true, false},
    {"old bytes cannot be read: nothing written", true, {fileFaults::READ, 1, 0, EIO}, EIO, true, false},
    {"in-place write fails midway: old bytes back", true, {fileFaults::WRITE, 2, 2, EIO}, EIO, true, false},
    {"in-place truncate fails: old bytes back", true, {fileFaults::TRUNCATE, 1, 1, EIO}, EIO, true, false},
    {"in-place fsync fails: old bytes back", true, {fileFaults::FSYNC, 1, 1, ENOSPC}, ENOSPC, true, false},
    {"putting the old bytes back fails too", true, {fileFaults::WRITE, 2, 0, EIO}, EIO, true, true},
};

TEST_F(AtomicFileTest, FailedStepLeavesOriginalIntactAndNoTemporaryFile)
{
    for (const FaultCase &c : FAULT_CASES)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder caseFolder;
        ASSERT_TRUE(caseFolder.ok());
        const std::string path = caseFolder / "doc.xml";
        const std::string other = caseFolder / "other.xml";
        writeFile(path, OLD_CONTENT);
        std::set<std::string> names = {"doc.xml"};
        if (c.hardLinked)
        {
            ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
            names.insert("other.xml");
        }
        // Taken before the save, so that the comparison below can tell a file that was written
        // from one that was replaced.
        const ino_t inode = inodeOf(path);
        fileFaults::FaultyFileSystem disk(c.fault, true);
        bool oldContentLost = false;

        errno = 0;
        const bool replaced = ReplaceFileContent(path, NEW_CONTENT.data(), NEW_CONTENT.size(),
                                                 disk.operations(), &oldContentLost);

        EXPECT_EQ(replaced, c.expectedErrno == 0);
        // errno means something only after a failure, as a successful save may leave any value in
        // it.
        if (!replaced)
        {
            EXPECT_EQ(errno, c.expectedErrno);
        }
        EXPECT_EQ(oldContentLost, c.oldContentLost);
        const std::string content = readFile(path);
        // How much was overwritten depends on where the writes stopped, so the check asks no more
        // than that the old text is gone. In the other cases the file must hold exactly one of the
        // two texts.
        if (c.oldContentLost)
        {
            EXPECT_NE(content, OLD_CONTENT);
        }
        else
        {
            EXPECT_EQ(content, replaced ? NEW_CONTENT : OLD_CONTENT);
        }
        // Both names must still lead to the same bytes. This holds after a failure too, including
        // the case where the old content is lost.
        if (c.hardLinked)
        {
            EXPECT_EQ(readFile(other), content);
        }
        if (replaced)
        {
            // Compares two truth values: the inode must be unchanged exactly when the case expects
            // a write in place.
            EXPECT_EQ(inodeOf(path) == inode, c.writtenInPlace);
        }
        EXPECT_EQ(scratch::namesIn(caseFolder.path()), names);
    }
}

// A write on the writer's thread answers as the same write made by the
// caller, the system's reason included; one writer makes write after write.
TEST_F(AtomicFileTest, WriterThreadAnswersAsTheWriteItself)
{
    // Declared outside the loop, so the cases also show that an error or a lost-content flag from
    // one write does not turn up in the answer of the next.
    FileWriterThread writer;
    for (const FaultCase &c : FAULT_CASES)
    {
        SCOPED_TRACE(c.what);
        const std::string path = folder / "doc.xml";
        const std::string other = folder / "other.xml";
        writeFile(path, OLD_CONTENT);
        // The cases share one folder here, so a second name left by the previous case has to go;
        // it would force a write in place where the case expects a rename. When there is none,
        // unlink fails and the result does not matter.
        unlink(other.c_str());
        if (c.hardLinked)
        {
            ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
        }
        fileFaults::FaultyFileSystem disk(c.fault, true);
        // Starts at a value that no case expects, so Finish has to set it on success as well, to
        // 0.
        int error = -1;
        bool oldContentLost = false;

        // The content goes over as a pointer and a size, and the operations refer to disk. Both
        // stay alive until Finish has returned, which is what a write on another thread needs.
        writer.Start(path, NEW_CONTENT.data(), NEW_CONTENT.size(), ExpectedVersion(), disk.operations());
        const bool replaced = writer.Finish(&error, &oldContentLost) == ReplaceOutcome::Replaced;

        EXPECT_EQ(replaced, c.expectedErrno == 0);
        EXPECT_EQ(error, c.expectedErrno);
        EXPECT_EQ(oldContentLost, c.oldContentLost);
        if (!c.oldContentLost)
        {
            EXPECT_EQ(readFile(path), replaced ? NEW_CONTENT : OLD_CONTENT);
        }
    }
}

// With no memory for a thread's stack, the writer writes at once in Start.
TEST_F(AtomicFileTest, WriterThatCannotStartAThreadWritesAtOnce)
{
    const std::string path = folder / "doc.xml";
    writeFile(path, OLD_CONTENT);
    // The child reports through its exit status, because an assertion that failed in it would be
    // recorded in its own copy of the test state and never reach the parent.
    enum ChildExit
    {
        WRITTEN_WITHOUT_THREAD = 0,
        THREAD_STARTED = 1,
        NOT_WRITTEN = 2
    };
    // The address-space limit is set in a child process, so that the test program itself and the
    // tests after this one are not bound by it.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        long pages = 0;
        // The first number in statm is the total size of the process in pages. The limit is that
        // size in bytes plus 2 MiB, so it follows the size of the test program instead of being a
        // fixed figure.
        std::ifstream("/proc/self/statm") >> pages;
        // Room for the write's own allocations, none for a thread's stack.
        const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(getpagesize()) + (2 << 20);
        const struct rlimit addressSpace = {limit, limit};
        // A refused limit is reported as THREAD_STARTED, so the test fails instead of passing
        // without having tried anything. _exit runs no destructors or exit handlers, which leaves
        // the fixture's folder and googletest's state to the parent.
        if (setrlimit(RLIMIT_AS, &addressSpace) != 0)
            _exit(THREAD_STARTED);
        FileWriterThread writer;
        writer.Start(path, NEW_CONTENT.data(), NEW_CONTENT.size(), ExpectedVersion(), systemFileOperations);
        // Written already: the file is read before Finish is called.
        const bool writtenInStart = readFile(path) == NEW_CONTENT;
        int error = 0;
        bool oldContentLost = false;
        if (writer.Finish(&error, &oldContentLost) != ReplaceOutcome::Replaced || !writtenInStart)
            _exit(NOT_WRITTEN);
        // The kernel lists the number of threads in a line of its own. Only a line saying exactly
        // 1 leads to the passing status; any other count falls through to THREAD_STARTED.
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line == "Threads:\t1")
                _exit(WRITTEN_WITHOUT_THREAD);
        _exit(THREAD_STARTED);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Separates a child that ended by itself from one killed by a signal, for which WEXITSTATUS
    // has no meaning.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), WRITTEN_WITHOUT_THREAD);
    // The parent reads the file for itself, so the result does not rest on the child's word alone.
    EXPECT_EQ(readFile(path), NEW_CONTENT);
}

TEST_F(AtomicFileTest, FileHoldsExactlyOnlyTheSameBytes)
{
    // Longer than the pieces the comparison reads.
    std::string large(200 * 1024, 'x');
    // The difference sits in the last of 204800 bytes, so a comparison that stopped after its
    // first piece would wrongly answer true.
    std::string largeChangedAtTheEnd = large;
    largeChangedAtTheEnd.back() = 'y';
    const std::string file = folder / "doc.xml";
    const std::string pipe = folder / "pipe.xml";
    // Opening a pipe for reading normally waits for a writer, and there is none here. A comparison
    // that opened it that way would hang the test.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    struct Case
    {
        const char *what;
        std::string path;
        std::string content; // written to `path` when it is the file
        std::string asked;
        bool holds;
    };
    // The longer file agrees on all 45 bytes asked for, so only looking past them shows the
    // difference. The missing file, the pipe and the folder are asked for zero bytes, which an
    // empty file does hold, so the answer false has to come from what the path is.
    const Case cases[] = {
        {"the same bytes", file, NEW_CONTENT, NEW_CONTENT, true},
        {"the same large text", file, large, large, true},
        {"the last byte differs", file, largeChangedAtTheEnd, large, false},
        {"the file is shorter", file, NEW_CONTENT.substr(1), NEW_CONTENT, false},
        {"the file is longer", file, NEW_CONTENT + "\n", NEW_CONTENT, false},
        {"an empty file", file, "", "", true},
        {"no file", folder / "missing.xml", "", "", false},
        {"a pipe, which must not block", pipe, "", "", false},
        {"a folder", folder.path(), "", "", false},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Only the regular file is written. Writing to the missing path would create it and spoil
        // that case, and opening the pipe for writing would wait for a reader.
        if (c.path == file)
        {
            writeFile(file, c.content);
        }
        EXPECT_EQ(FileHoldsExactly(c.path, c.asked.data(), c.asked.size()), c.holds);
    }
}

TEST_F(AtomicFileTest, InPlaceWriteOfShorterContentLeavesNoOldTail)
{
    std::string path = folder / "doc.xml";
    // 90 bytes are replaced by 27, so without a truncate the last 63 bytes of the old text would
    // still follow the new.
    writeFile(path, NEW_CONTENT + NEW_CONTENT);
    ASSERT_EQ(link(path.c_str(), (folder / "other.xml").c_str()), 0);
    ASSERT_TRUE(replace(path, OLD_CONTENT));
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(readFile(folder / "other.xml"), OLD_CONTENT);
}

// Every other call is interrupted by a signal; the others write 5 bytes.
ssize_t interruptedEveryOtherCall(void *context, int fd, const void *buffer, size_t size)
{
    // The counter lives with the test and is reached through the context. Odd calls fail before
    // touching the file, even ones write, so the very first write of a save is interrupted.
    int &calls = *static_cast<int *>(context);
    if (++calls % 2 == 1)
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
    int writeCalls = 0;
    FileOperations interrupted = systemFileOperations;
    interrupted.write = interruptedEveryOtherCall;
    interrupted.context = &writeCalls;
    ASSERT_TRUE(replace(path, NEW_CONTENT, interrupted));
    EXPECT_EQ(readFile(path), NEW_CONTENT);
    // 45 bytes in pieces of 5 take (45 + 4) / 5 = 9 writes, each preceded by one interrupted call,
    // 18 in all. Giving up on EINTR would give fewer calls, and sending bytes twice would give
    // more.
    EXPECT_EQ(writeCalls, static_cast<int>(2 * ((NEW_CONTENT.size() + 4) / 5)));
}

// ---------------------------------------------------------------- another program's version, written meanwhile

// The same size as OLD_CONTENT.
const std::string OTHER_CONTENT = "<System>\n\t<odd/>\n</System>\n";
// Differs from OTHER_CONTENT, so that a test in which the document is renamed over twice can tell
// which of the two versions stayed.
const std::string NEWEST_CONTENT = "<System>\n\t<newest/>\n</System>\n";

// How other programs write the document.
void renamedOver(const std::string &path, const std::string &content)
{
    // The rename uses up the .his file, so it never shows among the names in the folder. The
    // document becomes another file with another inode, as when a program saves atomically.
    writeFile(path + ".his", content);
    ASSERT_EQ(rename((path + ".his").c_str(), path.c_str()), 0);
}

// Fixes the content, so that the function has the one-argument form that OtherProgram calls.
void otherRenamedOver(const std::string &path)
{
    renamedOver(path, OTHER_CONTENT);
}

// As a copy that keeps times does: the same size and modification time.
void rewrittenKeepingItsTimes(const std::string &path)
{
    struct stat before;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    writeFile(path, OTHER_CONTENT);
    // UTIME_OMIT leaves the access time alone, and the saved modification time is put back. As the
    // size is 27 bytes as before, neither size nor modification time gives the change away; the
    // status change time cannot be set by this call.
    const struct timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void touched(const std::string &path)
{
    // The modification time moves to 12345 seconds after the epoch while the bytes stay the same,
    // so the stamp differs though the content does not.
    const struct timespec times[2] = {{0, UTIME_NOW}, {12345, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void removedFile(const std::string &path)
{
    ASSERT_EQ(unlink(path.c_str()), 0);
}

// Another program that writes the document in the middle of our save: just
// before the save's first call of `moment`, and, when given, right after
// the save's first exchange of names. The file system exchanges names or,
// with `exchanges` false, answers EINVAL as one that cannot.
class OtherProgram
{
  public:
    // Takes over three operations and leaves the rest to the system. In open, fsync and exchange
    // the other program gets its turn first, and then the real call runs on whatever it left
    // behind.
    OtherProgram(std::string path, fileFaults::Step moment, void (*act)(const std::string &), bool exchanges,
                 void (*afterExchange)(const std::string &) = nullptr)
        : m_path(std::move(path)), m_moment(moment), m_act(act), m_exchanges(exchanges),
          m_afterExchange(afterExchange)
    {
        m_operations = systemFileOperations;
        m_operations.context = this;
        m_operations.open = [](void *context, const char *path, int flags) {
            of(context).reach(fileFaults::OPEN);
            return systemFileOperations.open(nullptr, path, flags);
        };
        m_operations.fsync = [](void *context, int fd) {
            of(context).reach(fileFaults::FSYNC);
            return ::fsync(fd);
        };
        m_operations.exchange = [](void *context, const char *first, const char *second) {
            OtherProgram &self = of(context);
            // Comes before the check for support, so that the other program acts at this moment
            // even when the exchange is then refused.
            self.reach(fileFaults::EXCHANGE);
            if (!self.m_exchanges)
            {
                errno = EINVAL;
                return -1;
            }
            const int result = systemFileOperations.exchange(nullptr, first, second);
            // The count makes this run after the first exchange alone. A later exchange, such as
            // the one that puts another program's version back, goes undisturbed.
            if (self.m_afterExchange && self.m_exchanged++ == 0)
                self.m_afterExchange(self.m_path);
            return result;
        };
    }
    // The context of the operations is the address of this object, so a copy would carry
    // operations that still act on the original.
    OtherProgram(const OtherProgram &) = delete;
    OtherProgram &operator=(const OtherProgram &) = delete;

    // Hands out a reference to a member, so the object has to live as long as the save that uses
    // it.
    const FileOperations &operations() const { return m_operations; }

  private:
    static OtherProgram &of(void *context) { return *static_cast<OtherProgram *>(context); }

    void reach(fileFaults::Step step)
    {
        // Acts at most once, however often the save repeats the step. With no action given, as in
        // the cases where nothing happens, the save runs through unchanged.
        if (step == m_moment && !m_acted && m_act)
        {
            m_acted = true;
            m_act(m_path);
        }
    }

    std::string m_path;
    fileFaults::Step m_moment;
    void (*m_act)(const std::string &);
    bool m_exchanges;
    void (*m_afterExchange)(const std::string &);
    bool m_acted = false;
    int m_exchanged = 0;
    FileOperations m_operations;
};

// The document as loaded, OLD_CONTENT, as the version that may be replaced:
// by its stamp and bytes, or by its stamp alone.
ExpectedVersion loadedVersion(const std::string &path, bool bytesKnown)
{
    // The stamp is taken at the moment of the call, so this has to run before the other program
    // acts. The bytes are not copied: the result points into OLD_CONTENT, which lives as long as
    // the program.
    ExpectedVersion expected = VersionWithStamp(StampOfFile(path));
    if (bytesKnown)
    {
        expected.bytes = OLD_CONTENT.data();
        expected.size = OLD_CONTENT.size();
    }
    return expected;
}

struct MeanwhileCase
{
    const char *what;
    bool hardLinked; // written in place
    // FSYNC strikes when the new text is written but does not yet have the document's name,
    // EXCHANGE just before the names are swapped. The cases written in place use OPEN, which comes
    // before the document is overwritten.
    fileFaults::Step moment;
    void (*act)(const std::string &path);
    bool exchanges;
    // Decides what happens when only the stamp moved. With the bytes known, a touched file is
    // recognised as the loaded version and replaced; with the stamp alone it counts as changed and
    // keeps OLD_CONTENT.
    bool bytesKnown;
    ReplaceOutcome outcome;
    // A pointer to one of the constant texts above: NEW_CONTENT where the save goes through,
    // otherwise whatever the document held when the save looked at it.
    const std::string *left; // what the document holds afterwards
};

using fileFaults::EXCHANGE;
using fileFaults::FSYNC;
using fileFaults::OPEN;
const ReplaceOutcome REPLACED = ReplaceOutcome::Replaced;
const ReplaceOutcome CHANGED = ReplaceOutcome::ChangedMeanwhile;

const MeanwhileCase MEANWHILE_CASES[] = {
    {"nothing happens", false, FSYNC, nullptr, true, true, REPLACED, &NEW_CONTENT},
    {"nothing happens, stamp alone", false, FSYNC, nullptr, true, false, REPLACED, &NEW_CONTENT},
    {"renamed over while ours is flushed", false, FSYNC, otherRenamedOver, true, true, CHANGED, &OTHER_CONTENT},
    {"the same, stamp alone", false, FSYNC, otherRenamedOver, true, false, CHANGED, &OTHER_CONTENT},
    {"rewritten keeping its times", false, FSYNC, rewrittenKeepingItsTimes, true, true, CHANGED, &OTHER_CONTENT},
    {"touched: the same bytes", false, FSYNC, touched, true, true, REPLACED, &NEW_CONTENT},
    {"touched, stamp alone", false, FSYNC, touched, true, false, CHANGED, &OLD_CONTENT},
    {"removed: written again", false, FSYNC, removedFile, true, true, REPLACED, &NEW_CONTENT},
    {"renamed over just before the exchange", false, EXCHANGE, otherRenamedOver, true, true, CHANGED,
     &OTHER_CONTENT},
    {"no exchange: renamed over while ours is flushed", false, FSYNC, otherRenamedOver, false, true, CHANGED,
     &OTHER_CONTENT},
    {"no exchange: touched", false, FSYNC, touched, false, true, REPLACED, &NEW_CONTENT},
    {"no exchange: nothing happens, stamp alone", false, FSYNC, nullptr, false, false, REPLACED, &NEW_CONTENT},
    {"in place: rewritten before the write", true, OPEN, rewrittenKeepingItsTimes, true, true, CHANGED,
     &OTHER_CONTENT},
    {"in place: touched", true, OPEN, touched, true, true, REPLACED, &NEW_CONTENT},
    {"in place: nothing happens, stamp alone", true, OPEN, nullptr, true, false, REPLACED, &NEW_CONTENT},
};

// The writer looks at the file at the last moment: another program's
// version is left as it is, with no temporary file beside it, and so is the
// same version with a stamp that moved where only the stamp is known.
TEST_F(AtomicFileTest, VersionWrittenMeanwhileIsLeftAsItIs)
{
    for (const MeanwhileCase &c : MEANWHILE_CASES)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder caseFolder;
        ASSERT_TRUE(caseFolder.ok());
        const std::string path = caseFolder / "doc.xml";
        writeFile(path, OLD_CONTENT);
        std::set<std::string> names = {"doc.xml"};
        if (c.hardLinked)
        {
            ASSERT_EQ(link(path.c_str(), (caseFolder / "other.xml").c_str()), 0);
            names.insert("other.xml");
        }
        // Stands for the moment of loading, so it comes before the object that may change the
        // file.
        const ExpectedVersion expected = loadedVersion(path, c.bytesKnown);
        OtherProgram other(path, c.moment, c.act, c.exchanges);

        const ReplaceOutcome outcome =
            ReplaceFileVersion(path, NEW_CONTENT.data(), NEW_CONTENT.size(), expected, other.operations());

        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(readFile(path), *c.left);
        // Shows that the other program's helper file, our temporary file and a version swapped out
        // along the way are all gone.
        EXPECT_EQ(scratch::namesIn(caseFolder.path()), names);
    }
}

// A program that renames its version over the document in the moment
// between our exchange and the exchange back took ours away with it: its
// version stays in place, and the one it replaced goes.
TEST_F(AtomicFileTest, VersionRenamedOverBetweenTheExchangesStays)
{
    const std::string path = folder / "doc.xml";
    writeFile(path, OLD_CONTENT);
    const ExpectedVersion expected = loadedVersion(path, true);
    // Two interventions: OTHER_CONTENT is renamed over the document before the flush, so our
    // exchange puts NEW_CONTENT in place and takes OTHER_CONTENT out. Right after that
    // NEWEST_CONTENT is renamed over ours. Simply swapping back would bring the older
    // OTHER_CONTENT in again, and the check below rules that out.
    OtherProgram other(path, FSYNC, otherRenamedOver, true,
                       [](const std::string &path) { renamedOver(path, NEWEST_CONTENT); });

    EXPECT_EQ(ReplaceFileVersion(path, NEW_CONTENT.data(), NEW_CONTENT.size(), expected, other.operations()),
              ReplaceOutcome::ChangedMeanwhile);
    EXPECT_EQ(readFile(path), NEWEST_CONTENT);
    EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"doc.xml"});
}

// ---------------------------------------------------------------- permission bits, as a user they bind

using unprivileged::Unprivileged;

TEST_F(AtomicFileTest, FolderWithoutWritePermissionIsWrittenInPlaceWhenTheFileIsWritable)
{
    // In both cases the folder takes no new file, so what decides is whether the user may write
    // the document itself: 0644 lets its owner do so, 0444 does not.
    const struct
    {
        mode_t fileMode;
        int expectedErrno; // 0: saved
    } cases[] = {{0644, 0}, {0444, EACCES}};
    ASSERT_TRUE(unprivileged::letIn(folder));
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "file mode 0" << std::oct << c.fileMode);
        const std::string locked = folder / "locked";
        ASSERT_EQ(mkdir(locked.c_str(), 0755), 0);
        const std::string path = locked + "/doc.xml";
        writeFile(path, OLD_CONTENT);
        ASSERT_TRUE(unprivileged::giveAway(path));
        ASSERT_EQ(chmod(path.c_str(), c.fileMode), 0);
        // Comes last, once the document is in place, because a folder without write permission
        // takes no new files from an ordinary user.
        ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
        const ino_t inode = inodeOf(path);

        bool replaced = false;
        errno = 0;
        {
            // The block limits the reduced rights to the save, and the checks and the clean-up run
            // with the rights from before.
            Unprivileged user;
            ASSERT_TRUE(user.ok());
            replaced = replace(path, NEW_CONTENT);
        }
        const int error = errno;

        EXPECT_EQ(replaced, c.expectedErrno == 0);
        if (!replaced)
        {
            EXPECT_EQ(error, c.expectedErrno);
        }
        EXPECT_EQ(readFile(path), replaced ? NEW_CONTENT : OLD_CONTENT);
        // Holds for both cases: the save that succeeds writes into the file, and the one that is
        // refused never replaces it.
        EXPECT_EQ(inodeOf(path), inode);
        EXPECT_EQ(scratch::permissionsOf(path), c.fileMode);
        EXPECT_EQ(scratch::namesIn(locked), std::set<std::string>{"doc.xml"});
        // Write permission has to return first, as an ordinary user cannot remove doc.xml from the
        // folder without it. The next round needs the name locked free for its mkdir.
        chmod(locked.c_str(), 0755);
        std::filesystem::remove_all(locked);
    }
}

TEST_F(AtomicFileTest, MissingFolderFails)
{
    errno = 0;
    // The save reports the missing folder and does not create it; the empty listing below confirms
    // that.
    EXPECT_FALSE(replace(folder / "no-such-folder/doc.xml", NEW_CONTENT));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_TRUE(scratch::namesIn(folder.path()).empty());
}

TEST_F(AtomicFileTest, ReadOnlyFileIsNotReplacedByAUserWhoMayNotWriteIt)
{
    ASSERT_TRUE(unprivileged::letIn(folder));
    // The user owns the folder as well, so a rename there would be allowed. The refusal therefore
    // has to come from the mode of the file, which a rename alone would never consult.
    ASSERT_TRUE(unprivileged::giveAway(folder.path()));
    std::string path = folder / "doc.xml";
    writeFile(path, OLD_CONTENT);
    ASSERT_TRUE(unprivileged::giveAway(path));
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    bool replaced = true;
    errno = 0;
    {
        Unprivileged user;
        ASSERT_TRUE(user.ok());
        replaced = replace(path, NEW_CONTENT);
    }
    EXPECT_FALSE(replaced);
    EXPECT_EQ(errno, EACCES);
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(scratch::namesIn(folder.path()), std::set<std::string>{"doc.xml"});
}

// Another user's file that we may write (here by its mode; an access list
// grants the same), in a folder we may write: a replacement could not carry
// its owner, so it is written in place and stays its owner's. A shared
// folder (mode 1777, like /tmp) would refuse the replacement anyway.
TEST_F(AtomicFileTest, AnotherUsersWritableFileIsWrittenInPlace)
{
    if (!unprivileged::runningAsRoot())
        GTEST_SKIP() << "needs root to give the file to another user than the one who saves";
    ASSERT_TRUE(unprivileged::letIn(folder));
    const struct
    {
        const char *folderName;
        mode_t folderMode;
    } CASES[] = {{"shared", 0777}, {"sticky", 01777}};
    for (const auto &c : CASES)
    {
        SCOPED_TRACE(c.folderName);
        const std::string shared = folder / c.folderName;
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        // mkdir takes the umask off the mode it is given, so with 022 the folder would end up as
        // 0755. chmod sets the full mode, the sticky bit included.
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        const std::string path = shared + "/doc.xml";
        writeFile(path, OLD_CONTENT);
        // The file was created by root and stays root's. Mode 0666 gives the other user the right
        // to write it but not to own it.
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        const ino_t inode = inodeOf(path);

        bool replaced = false;
        {
            Unprivileged user;
            ASSERT_TRUE(user.ok());
            replaced = replace(path, NEW_CONTENT);
        }

        EXPECT_TRUE(replaced) << strerror(errno);
        EXPECT_EQ(readFile(path), NEW_CONTENT);
        struct stat status;
        ASSERT_EQ(stat(path.c_str(), &status), 0);
        EXPECT_EQ(status.st_uid, 0u) << "the owner lost the file";
        EXPECT_EQ(inodeOf(path), inode) << "the file was replaced, not written";
        EXPECT_EQ(scratch::namesIn(shared), std::set<std::string>{"doc.xml"});
    }
}

// ---------------------------------------------------------------- a real file system saying no

TEST(AtomicFileOnTmpfs, FullDiskLeavesOriginalIntactAndNoTemporaryFile)
{
    scratch::SmallTmpfs disk(64 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << "full-disk test skipped: " << disk.whyNot();
    std::string path = disk / "doc.xml";
    writeFile(path, OLD_CONTENT);
    disk.fillUp();
    // Listed after the disk is filled, so that anything the filling left behind belongs to the
    // expected names.
    std::set<std::string> before = scratch::namesIn(disk.path());

    // 32 KiB is half the size of the whole file system and cannot fit once it is full, so the save
    // has to run out of room.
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
    // The document has to be written before this, since nothing can be created on the file system
    // afterwards.
    if (!disk.makeReadOnly())
        GTEST_SKIP() << "remounting the tmpfs read-only failed: " << strerror(errno);

    errno = 0;
    EXPECT_FALSE(replace(path, NEW_CONTENT));
    EXPECT_EQ(errno, EROFS);
    EXPECT_EQ(readFile(path), OLD_CONTENT);
    EXPECT_EQ(scratch::namesIn(disk.path()), std::set<std::string>{"doc.xml"});
}

} // namespace

namespace
{

// A link in a sticky folder that anyone may write is followed only when it
// is the saver's own or the folder owner's, as the kernel follows links
// there: another user's link must not send our save to a file of ours.
TEST_F(AtomicFileTest, LinksInASharedStickyFolderAreFollowedAsTheKernelFollowsThem)
{
    if (!unprivileged::runningAsRoot())
        GTEST_SKIP() << "needs root to make links of two users";
    ASSERT_TRUE(unprivileged::letIn(folder));
    // The folder belongs to root, who made it. In the first case the link's owner is neither the
    // saver nor the folder's owner, and the sticky bit is set, so it is not followed. Each of the
    // others changes one of these conditions.
    const struct
    {
        const char *what;
        bool linkIsNobodys;
        bool savedByNobody;
        mode_t folderMode;
        bool followed;
    } cases[] = {
        {"another user's link", true, false, 01777, false},
        {"the folder owner's link", false, true, 01777, true},
        {"our own link", true, true, 01777, true},
        {"another user's link in a folder that is not sticky", true, false, 0777, true},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string shared = folder / "shared";
        ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
        ASSERT_EQ(chmod(shared.c_str(), c.folderMode), 0);
        const std::string target = folder / "target.xml";
        writeFile(target, OLD_CONTENT);
        // Any user may write the target, so a refusal cannot come from the file at the end of the
        // link.
        ASSERT_EQ(chmod(target.c_str(), 0666), 0);
        const std::string link = shared + "/doc.xml";
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        if (c.linkIsNobodys)
        {
            // lchown changes the owner of the link itself; chown would follow it and give away the
            // target.
            ASSERT_EQ(lchown(link.c_str(), unprivileged::NOBODY_USER, unprivileged::NOBODY_GROUP), 0);
        }

        bool replaced = false;
        int error = 0;
        {
            // The optional lets one block serve both savers: the user is switched only when the
            // case asks for it, and the switch ends with the block.
            std::optional<Unprivileged> user;
            if (c.savedByNobody)
                user.emplace();
            replaced = replace(link, NEW_CONTENT);
            // Taken before the block ends, because switching the user back may make system calls
            // that change errno.
            error = errno;
        }

        EXPECT_EQ(replaced, c.followed);
        if (!c.followed)
        {
            EXPECT_EQ(error, EACCES);
        }
        EXPECT_EQ(readFile(target), c.followed ? NEW_CONTENT : OLD_CONTENT);
        struct stat status;
        // lstat looks at the link and not at its target, so a link that the save had replaced by a
        // regular file would be noticed here.
        ASSERT_EQ(lstat(link.c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode)) << "the link stays";
        // Frees the name for the next case, which may need another folder mode. remove_all deletes
        // the link without following it, so the target is removed separately.
        std::filesystem::remove_all(shared);
        unlink(target.c_str());
    }
}

} // namespace
