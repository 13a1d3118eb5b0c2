// The open document without a window: what a read gives and what taking it
// keeps, what a look at the file decides, and a save's write with its
// read-back, with the disk and other programs at work through the seam of
// the file operations.
#include "openDocument.h"

#include "documentSave.h"
#include "fileFaults.h"
#include "parameterDocument.h"
#include "parameterList.h"
#include "scratchFolder.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

namespace
{

using scratch::readFile;
using scratch::writeFile;

const std::string LOADED =
    "<System><Page><G><param name='a' value='1  '/><param name='b' value='x'/></G></Page>"
    "<Other><G><param name='c' value='3  '/></G></Other></System>";
const std::string THEIRS = "<System><Page><G><param name='a' value='theirs'/></G></Page></System>";
// What the save below stores: the first page's values typed, the other
// page's as left untouched.
const std::vector<std::string> SAVED_VALUES = {"2", "y", "3"};

std::vector<std::string> valuesOf(const ElementHandle &document)
{
    std::vector<std::string> values;
    for (const ParameterEntry &entry : ListParameters(document))
        values.push_back(BytesOf(entry.param.attributeNamed("value")));
    return values;
}

class OpenDocumentTest : public testing::Test
{
  protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.ok());
        writeFile(path, LOADED);
        document.Load(path);
        ASSERT_FALSE(document.Document().isNull());
    }

    // The save of the first page's fields, the other page never shown.
    std::vector<PageValues> savedPages() const { return {{true, {"2", "y"}}, {}}; }

    scratch::Folder folder;
    const std::string path = folder / "parameters.xml";
    OpenDocument document;
};

} // namespace

TEST(OpenDocument, ReadGivesTheDocumentAndTakingItMakesItTheOpenOne)
{
    const struct
    {
        const char *what;
        std::string text;
        DocumentEncoding encoding;
        int warningLine; // 0: nothing to warn of
    } cases[] = {
        {"UTF-8", LOADED, DocumentEncoding::Utf8, 0},
        {"declared Windows-1252",
         "<?xml version='1.0' encoding='windows-1252'?><System><P><G><param name='\xB5' "
         "value='1'/></G></P></System>",
         DocumentEncoding::Windows1252, 0},
        {"a param outside any group", "<System>\n<P>\n<param name='lost' value='1'/>\n<G/></P></System>",
         DocumentEncoding::Utf8, 3},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder folder;
        ASSERT_TRUE(folder.ok());
        const std::string path = folder / "parameters.xml";
        writeFile(path, c.text);

        DocumentRead read = ReadDocumentFile(path);
        ASSERT_FALSE(read.document.isNull());
        EXPECT_EQ(read.encoding, c.encoding);
        EXPECT_EQ(std::string(read.bytes.get(), read.size), c.text);
        EXPECT_TRUE(SameStamp(read.stamp, StampOfFile(path)));

        OpenDocument document;
        const ElementHandle system = read.document;
        document.Take(read);
        EXPECT_EQ(document.Document().record(), system.record());
        EXPECT_EQ(document.Path(), path);
        EXPECT_EQ(document.Encoding(), c.encoding);
        EXPECT_EQ(document.LoadReport().error, PARSE_ERR_NONE);
        EXPECT_EQ(document.Warning().line, c.warningLine);
        EXPECT_TRUE(document.FileKnown());
        EXPECT_EQ(document.LookAtFile(DiskLook::Contents), FileNews::None);
    }
}

// After a failed load there is no document, and the load's reason is kept
// for the status line; the encoding stays the one the shown pages were built
// in. Only a regular file is read: a named pipe would wait for a writer.
TEST_F(OpenDocumentTest, FailedLoadLeavesNoDocumentAndSaysWhy)
{
    ASSERT_EQ(mkfifo((folder / "pipe.xml").c_str(), 0600), 0);
    writeFile(folder / "cut.xml", "<System><Page>");
    writeFile(folder / "legacy.xml", "<?xml version='1.0' encoding='windows-1252'?><System/>");
    const struct
    {
        const char *name;
        ParseError error;
    } cases[] = {
        {"missing.xml", PARSE_ERR_FILE_NOT_FOUND},
        {"cut.xml", PARSE_ERR_UNEXPECTED_END},
        {"pipe.xml", PARSE_ERR_NOT_REGULAR_FILE},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        document.Load(folder / "legacy.xml");
        ASSERT_EQ(document.Encoding(), DocumentEncoding::Windows1252);

        document.Load(folder / c.name);

        EXPECT_TRUE(document.Document().isNull());
        EXPECT_EQ(document.Path(), folder / c.name);
        EXPECT_EQ(document.LoadReport().error, c.error);
        EXPECT_EQ(document.Encoding(), DocumentEncoding::Windows1252);
        EXPECT_FALSE(document.FileKnown());
        EXPECT_EQ(document.LookAtFile(DiskLook::Contents), FileNews::None);
    }
}

// A look answers only what the user has not heard of; the version a write
// may replace is the one last read, unless the file changed since.
TEST_F(OpenDocumentTest, LooksTellWhatBecameOfTheFile)
{
    const struct
    {
        const char *what;
        std::function<void(const std::string &)> act;
        FileNews news, newsAgain;
        bool replaceAsked;
        FileStamp::Presence replaced; // the file the write may replace
    } cases[] = {
        {"untouched", [](const std::string &) {}, FileNews::None, FileNews::None, false, FileStamp::Present},
        {"rewritten", [](const std::string &path) { writeFile(path, THEIRS); }, FileNews::Changed,
         FileNews::Changed, true, FileStamp::Present},
        {"removed", [](const std::string &path) { unlink(path.c_str()); }, FileNews::Removed, FileNews::None,
         false, FileStamp::Absent},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        writeFile(path, LOADED);
        document.Load(path);
        c.act(path);

        EXPECT_EQ(document.LookAtFile(DiskLook::Stamp), c.news);
        EXPECT_EQ(document.LookAtFile(DiskLook::Stamp), c.newsAgain) << "the second look";
        EXPECT_EQ(document.HoldsAnotherVersion(), c.news == FileNews::Changed);
        bool asked = true;
        const ExpectedVersion expected = document.VersionToReplace(path, &asked);
        EXPECT_EQ(asked, c.replaceAsked);
        EXPECT_FALSE(expected.anyVersion);
        EXPECT_EQ(expected.stamp.presence, c.replaced);
        EXPECT_TRUE(SameStamp(expected.stamp, StampOfFile(path)));
    }
    bool asked = true;
    EXPECT_TRUE(document.VersionToReplace(folder / "other.xml", &asked).anyVersion)
        << "no version of ours to keep";
    EXPECT_FALSE(asked);
}

// A changed version is read to be asked about; whatever is decided, it is
// told, and one that does not load leaves the document as it was.
TEST_F(OpenDocumentTest, ChangedVersionIsReadAndTakenOnlyWhenAsked)
{
    writeFile(path, "<System><Page>");
    ASSERT_EQ(document.LookAtFile(DiskLook::Stamp), FileNews::Changed);
    const DocumentRead broken = document.ReadChangedVersion();
    EXPECT_TRUE(broken.document.isNull());
    EXPECT_EQ(valuesOf(document.Document()), (std::vector<std::string>{"1  ", "x", "3  "}));
    EXPECT_EQ(document.LookAtFile(DiskLook::Stamp), FileNews::None) << "told already";
    EXPECT_TRUE(document.HoldsAnotherVersion()) << "Run reads a version told before again";

    writeFile(path, THEIRS);
    ASSERT_EQ(document.LookAtFile(DiskLook::Stamp), FileNews::Changed);
    DocumentRead theirs = document.ReadChangedVersion();
    document.Take(theirs);
    EXPECT_EQ(valuesOf(document.Document()), std::vector<std::string>{"theirs"});
    EXPECT_EQ(document.LookAtFile(DiskLook::Contents), FileNews::None);
    EXPECT_FALSE(document.HoldsAnotherVersion());
}

// A save that went through is read back from the text it wrote, and its
// file is the document's from then on: the one whose changes are looked for.
TEST_F(OpenDocumentTest, SaveReadsBackWhatItWroteIntoItsNewFile)
{
    for (const char *name : {"parameters.xml", "copy.xml"})
    {
        SCOPED_TRACE(name);
        writeFile(path, LOADED);
        document.Load(path);
        const std::string target = folder / name;
        const DocumentSave save(document.Document(), document.Encoding(), savedPages());
        ASSERT_TRUE(save.HasText());
        bool asked = false;
        const ExpectedVersion expected = document.VersionToReplace(target, &asked);
        ASSERT_FALSE(asked);

        const WrittenDocument written = document.WriteAndReadBack(target, save, expected);

        EXPECT_EQ(written.write.outcome, ReplaceOutcome::Replaced);
        EXPECT_TRUE(written.readBack);
        EXPECT_EQ(readFile(target), std::string(save.Text(), save.Size()));
        EXPECT_EQ(valuesOf(document.Document()), SAVED_VALUES);
        EXPECT_EQ(document.Path(), target);
        EXPECT_EQ(document.LookAtFile(DiskLook::Contents), FileNews::None);
        writeFile(target, THEIRS);
        EXPECT_EQ(document.LookAtFile(DiskLook::Contents), FileNews::Changed);
    }
    EXPECT_EQ(readFile(path), LOADED) << "the copy's save left the first file alone";
}

// A write that fails leaves the file as it was, and the document holds what
// the save stored, so that a later save to a writable place still has it.
TEST_F(OpenDocumentTest, FailedWriteKeepsTheSavedValuesAndTheFile)
{
    fileFaults::FaultyFileSystem fullDisk({fileFaults::WRITE, 1, 0, ENOSPC});
    document.SetFileOperations(fullDisk.operations());
    const DocumentSave save(document.Document(), document.Encoding(), savedPages());
    bool asked = false;

    const WrittenDocument written =
        document.WriteAndReadBack(path, save, document.VersionToReplace(path, &asked));

    EXPECT_EQ(written.write.outcome, ReplaceOutcome::Failed);
    EXPECT_EQ(written.write.error, ENOSPC);
    EXPECT_FALSE(written.write.oldContentLost);
    EXPECT_EQ(readFile(path), LOADED);
    EXPECT_EQ(valuesOf(document.Document()), SAVED_VALUES);
    EXPECT_EQ(document.Path(), path);
    EXPECT_EQ(document.LookAtFile(DiskLook::Contents), FileNews::None);
}

// Another program's version written while ours goes to disk stays, until
// the user agrees to replace it: then the same text is written over the
// version found. Until then a look tells it, unless the user heard of it.
TEST_F(OpenDocumentTest, VersionWrittenMeanwhileStaysUntilReplacedOnPurpose)
{
    fileFaults::WriterMeanwhile other(path, THEIRS);
    document.SetFileOperations(other.operations());
    const DocumentSave save(document.Document(), document.Encoding(), savedPages());
    bool asked = false;

    const WrittenDocument written =
        document.WriteAndReadBack(path, save, document.VersionToReplace(path, &asked));

    EXPECT_EQ(written.write.outcome, ReplaceOutcome::ChangedMeanwhile);
    EXPECT_EQ(readFile(path), THEIRS);
    EXPECT_TRUE(SameStamp(written.found, StampOfFile(path)));
    EXPECT_EQ(valuesOf(document.Document()), SAVED_VALUES);
    EXPECT_EQ(document.LookAtFile(DiskLook::Stamp), FileNews::Changed);
    document.Notice(written.found);
    EXPECT_EQ(document.LookAtFile(DiskLook::Stamp), FileNews::None) << "declined: told";

    document.SetFileOperations(systemFileOperations);
    const WrittenDocument replaced = document.WriteAndReadBack(path, save, VersionWithStamp(written.found));
    EXPECT_EQ(replaced.write.outcome, ReplaceOutcome::Replaced);
    EXPECT_EQ(readFile(path), std::string(save.Text(), save.Size()));
    EXPECT_EQ(valuesOf(document.Document()), SAVED_VALUES);
}

// A file changed right after the save put it in place is read as it is; one
// that then no longer loads leaves the document the tree of what was
// written, so that it can be saved again, and the load's reason to tell.
TEST_F(OpenDocumentTest, SavedFileThatNoLongerLoadsKeepsTheTreeItWrote)
{
    fileFaults::CutOffAfterPutInPlace cut{folder / "written.xml"};
    const FileOperations operations = cut.operations();
    document.SetFileOperations(operations);
    const DocumentSave save(document.Document(), document.Encoding(), savedPages());
    bool asked = false;

    const WrittenDocument written =
        document.WriteAndReadBack(path, save, document.VersionToReplace(path, &asked));

    EXPECT_EQ(written.write.outcome, ReplaceOutcome::Replaced);
    EXPECT_FALSE(written.readBack);
    EXPECT_EQ(readFile(cut.written), std::string(save.Text(), save.Size()));
    EXPECT_EQ(valuesOf(document.Document()), SAVED_VALUES);
    EXPECT_EQ(document.LoadReport().error, PARSE_ERR_UNEXPECTED_END);
    EXPECT_FALSE(document.FileKnown());

    document.SetFileOperations(systemFileOperations);
    const DocumentSave again(document.Document(), document.Encoding(), {});
    const WrittenDocument saved =
        document.WriteAndReadBack(path, again, document.VersionToReplace(path, &asked));
    EXPECT_TRUE(saved.readBack);
    EXPECT_EQ(valuesOf(ReadDocumentFile(path).document), SAVED_VALUES);
}
