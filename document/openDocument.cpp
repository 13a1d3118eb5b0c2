#include "openDocument.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace
{

// Heap bytes of the text, for the file version to own; null when there is no
// memory for them, and then the file's stamp alone tells a change.
HeapText CopyOf(const char *text, size_t size)
{
    HeapText copy(static_cast<char *>(malloc(size + 1)));
    if (copy)
    {
        memcpy(copy.get(), text, size);
        copy.get()[size] = 0;
    }
    return copy;
}

// The tree of a saved text, made as the loader makes it from a file with
// those bytes, with what the load reports.
struct TreeOfText
{
    ElementHandle document;
    ParseReport report = PARSE_REPORT_NONE;
    bool textIsUtf8 = false;
};

// The loader's memory estimate may refuse the text although a tree of it
// existed a moment ago: then the tree is made without the estimate.
TreeOfText ReadTreeOfText(const char *text, size_t size)
{
    TreeOfText tree;
    int textIsUtf8 = 0;
    tree.document = loadDocumentText(text, size, DOCUMENT_TAG, &tree.report, &textIsUtf8);
    tree.textIsUtf8 = textIsUtf8 != 0;
    if (tree.document.isNull())
    {
        tree.report = PARSE_REPORT_NONE;
        tree.textIsUtf8 = false;
        tree.document = parseDocumentText(text, DOCUMENT_TAG, &tree.report);
    }
    return tree;
}

} // namespace

DocumentRead ReadDocumentFile(const std::string &path)
{
    DocumentRead read;
    read.path = path;
    FileBytesRead kept;
    int textIsUtf8 = 0;
    read.document = openDocumentReporting(read.path.c_str(), DOCUMENT_TAG, &read.report, &textIsUtf8, &kept,
                                          LOAD_REGULAR_FILES);
    read.encoding = DetectDocumentEncoding(read.document, textIsUtf8 != 0, read.report.declaredEncoding);
    read.bytes.reset(kept.bytes);
    read.size = kept.size;
    read.stamp = kept.bytes ? StampOfStatus(kept.status) : StampOfFile(read.path);
    return read;
}

std::string AbsolutePath(const std::string &path)
{
    if (path.empty() || path[0] == '/')
        return path;
    size_t start = 0;
    while (path.compare(start, 2, "./") == 0)
        start += 2;
    char *cwd = getcwd(nullptr, 0);
    if (!cwd)
        return path;
    std::string absolute = cwd;
    free(cwd);
    if (absolute.back() != '/')
        absolute += '/';
    return absolute + path.substr(start);
}

void OpenDocument::Load(const std::string &path)
{
    DocumentRead read = ReadDocumentFile(path);
    Take(read);
}

void OpenDocument::Take(DocumentRead &read)
{
    m_parametersPath = read.path;
    TakeDocument(read.document, read.report, read.encoding, read.bytes.get(), read.size);
    if (read.document.isNull())
        m_fileVersion.Forget();
    else
        m_fileVersion.Remember(read.path, read.stamp, std::move(read.bytes), read.size);
}

void OpenDocument::TakeDocument(const ElementHandle &document, const ParseReport &report,
                                DocumentEncoding encoding, const char *text, size_t size)
{
    m_document = document;
    m_loadReport = report;
    m_loadWarning = LoadWarning();
    if (m_document.isNull())
        return;
    m_loadWarning = FirstInText(RepairWarning(report), HiddenParameterWarning(m_document, text, size));
    m_documentEncoding = encoding;
}

FileNews OpenDocument::LookAtFile(DiskLook look)
{
    if (m_document.isNull() || !m_fileVersion.Known())
        return FileNews::None;
    FileStamp now;
    const DiskChange change = m_fileVersion.Compare(look, &now);
    if (change == DiskChange::None || m_fileVersion.Noticed(now))
        return FileNews::None;
    if (change == DiskChange::Changed)
        return FileNews::Changed;
    m_fileVersion.Notice(now);
    return FileNews::Removed;
}

DocumentRead OpenDocument::ReadChangedVersion()
{
    DocumentRead read = ReadDocumentFile(m_parametersPath);
    m_fileVersion.Notice(read.stamp);
    return read;
}

bool OpenDocument::HoldsAnotherVersion()
{
    FileStamp now;
    return m_fileVersion.Compare(DiskLook::Contents, &now) == DiskChange::Changed;
}

ExpectedVersion OpenDocument::VersionToReplace(const std::string &path, bool *changed)
{
    *changed = false;
    if (!m_fileVersion.Names(path))
        return ExpectedVersion();
    FileStamp now;
    const DiskChange change = m_fileVersion.Compare(DiskLook::Contents, &now);
    *changed = change == DiskChange::Changed;
    return change == DiskChange::None ? m_fileVersion.Expected() : VersionWithStamp(now);
}

// Most of a save's time goes to the system putting the file on disk. Meanwhile
// the tree that the read-back would read is made from the same bytes, and it
// is taken once the file is found to hold exactly them. The tree that was
// written goes first, so that the new one takes its memory instead of memory
// the process has never touched, which the system must first provide (a large
// document's save took half as long again for it).
WrittenDocument OpenDocument::WriteAndReadBack(const std::string &path, const DocumentSave &save,
                                               const ExpectedVersion &expected)
{
    TreeOfText textTree;
    const auto readTextMeanwhile = [&] {
        m_document = ElementHandle();
        textTree = ReadTreeOfText(save.Text(), save.Size());
    };
    WrittenDocument written;
    written.write = save.Write(m_fileWriter, path, expected, *m_fileOperations, readTextMeanwhile);
    if (written.write.outcome != ReplaceOutcome::Replaced)
    {
        m_document = textTree.document;
        if (written.write.outcome == ReplaceOutcome::ChangedMeanwhile)
            written.found = StampOfFile(path);
        return written;
    }
    // The stamp before the comparison: a change after it shows as another stamp.
    const FileStamp writtenStamp = StampOfFile(path);
    if (FileHoldsExactly(path, save.Text(), save.Size()))
    {
        // The file holds the text: the text's tree is the document read back.
        m_parametersPath = path;
        TakeDocument(
            textTree.document, textTree.report,
            DetectDocumentEncoding(textTree.document, textTree.textIsUtf8, textTree.report.declaredEncoding),
            save.Text(), save.Size());
        m_fileVersion.Remember(path, writtenStamp, CopyOf(save.Text(), save.Size()), save.Size());
    }
    else
        Load(path); // changed since it was written: the file's tree, as it is now
    written.readBack = !m_document.isNull();
    if (!written.readBack)
        m_document = textTree.document;
    return written;
}
