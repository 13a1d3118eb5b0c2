// The document that is open: its tree, its file and encoding, what its last
// load said, and the version of its file that was last read or written. It
// reads the file, looks at it again for another program's change and tells
// what it found, and writes a save and reads it back; whoever shows the
// document asks the user and acts on the outcome. No toolkit here.
#ifndef QUORVEX_OPENDOCUMENT_H
#define QUORVEX_OPENDOCUMENT_H

#include "atomicFile.h"
#include "documentLoad.h"
#include "documentSave.h"
#include "fileVersion.h"
#include "fileWriterThread.h"
#include "heapText.h"
#include "textEncoding.h"
#include "xmlParser.h"

#include <stddef.h>

#include <string>

// A document read from its file but not taken yet, with what the file held.
struct DocumentRead
{
    std::string path;
    ElementHandle document; // empty after a failure
    ParseReport report = PARSE_REPORT_NONE;
    // Decided once, when it is read: what is asked about it before it is
    // taken reads it as the pages will.
    DocumentEncoding encoding = DocumentEncoding::Utf8;
    HeapText bytes; // null when nothing could be read
    size_t size = 0;
    FileStamp stamp;
};

// Reads the document at `path`. Only a regular file is read, and opening
// never waits: a named pipe would hold the caller until some other program
// wrote to it, and a device may never end. The failure's report also goes
// to standard output. The stamp is the one of the file as it was opened.
DocumentRead ReadDocumentFile(const std::string &path);

// `path` fixed against the working directory when it is relative, so that
// a later change of directory leaves it naming the same file. Works on the
// bytes, so that a folder name in no encoding stays what it is.
std::string AbsolutePath(const std::string &path);

// What a look at the file found that the user has not heard of yet.
enum class FileNews
{
    None,    // the version last read or written, or a change already told
    Removed, // no file has its name any more; told from now on
    Changed  // another program's version, for ReadChangedVersion
};

// How a save's write and its read-back ended. Unless a tree was read back,
// the document is the tree of the text written, which holds what the saved
// one held, so that the values can be saved again.
struct WrittenDocument
{
    SaveResult write;
    // With ChangedMeanwhile: the other program's version, as it was found.
    FileStamp found;
    // With Replaced: the file was read back. False when it no longer loads
    // (changed since it was written), and the load's report says why.
    bool readBack = false;
};

class OpenDocument
{
  public:
    // The tree (empty when no document is loaded), the file, whether it
    // loaded or not, and the encoding, which only a load that succeeds sets.
    // A save whose file does not read back keeps the tree it wrote.
    const ElementHandle &Document() const { return m_document; }
    const std::string &Path() const { return m_parametersPath; }
    DocumentEncoding Encoding() const { return m_documentEncoding; }
    // Why the last load failed; its error is PARSE_ERR_NONE after a success.
    const ParseReport &LoadReport() const { return m_loadReport; }
    // After a success: the first thing in the text the load warns of.
    const LoadWarning &Warning() const { return m_loadWarning; }
    // Whether a version of the file is known, to be looked at again.
    bool FileKnown() const { return m_fileVersion.Known(); }

    // Replaces the system calls that a save writes through, so that tests
    // can make them fail.
    void SetFileOperations(const FileOperations &operations) { m_fileOperations = &operations; }

    // Reads `path`, the document's file from now on, and takes what it read.
    void Load(const std::string &path);
    // Takes a read: its file is the document's, and its document (none after
    // a failure) is the one open, whose version (the read's bytes, taken
    // from it) is looked at from now on. After a failure the encoding stays
    // the one of the document before.
    void Take(DocumentRead &read);

    // Looks at the file for what the user has not heard of.
    FileNews LookAtFile(DiskLook look);
    // Reads the file's version that a look found; what it holds is told
    // from now on, whether it is taken or not.
    DocumentRead ReadChangedVersion();
    // Whether the file holds another version than the one last read or
    // written, by its bytes, told before or not.
    bool HoldsAnotherVersion();
    // The version of `path` that a write may replace: any, where it is not
    // the document's file; the one last read or written; the file as it is
    // now, where it was removed, or where another program changed it, which
    // `*changed` tells: then only the user may agree to replace it.
    ExpectedVersion VersionToReplace(const std::string &path, bool *changed);
    // The user has heard of this version on disk: a later look keeps quiet.
    void Notice(const FileStamp &stamp) { m_fileVersion.Notice(stamp); }

    // Writes the save's text over the `expected` version of `path`, and reads
    // back what was written, which makes `path` the document's file. The
    // tree that was saved is let go first (the caller lets go of its own
    // handles before), so that the tree read back takes its memory; that
    // tree is made from the text while the text goes to disk.
    WrittenDocument WriteAndReadBack(const std::string &path, const DocumentSave &save,
                                     const ExpectedVersion &expected);

  private:
    void TakeDocument(const ElementHandle &document, const ParseReport &report, DocumentEncoding encoding,
                      const char *text, size_t size);

    // Owned: the document and what is known of its file.
    ElementHandle m_document;
    std::string m_parametersPath;
    // Decided at load from the document's bytes; see textEncoding.h.
    DocumentEncoding m_documentEncoding = DocumentEncoding::Utf8;
    ParseReport m_loadReport = PARSE_REPORT_NONE;
    LoadWarning m_loadWarning;
    // The file as the last load read it or the last save wrote it.
    FileVersion m_fileVersion;
    FileWriterThread m_fileWriter;

    // Borrowed: the system calls of writing, which outlive the document.
    const FileOperations *m_fileOperations = &systemFileOperations;
};

#endif
