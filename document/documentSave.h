// Saving a parameters document, the one way for the editor's Save and for
// quorvex-params set: the values stored into the tree, the tree's text in the
// document's encoding, and that text written over the version of the file
// that was read. No toolkit here.
#ifndef QUORVEX_DOCUMENTSAVE_H
#define QUORVEX_DOCUMENTSAVE_H

#include "atomicFile.h"
#include "fileWriterThread.h"
#include "heapText.h"
#include "textEncoding.h"
#include "xmlParser.h"

#include <stddef.h>

#include <functional>
#include <string>
#include <vector>

// What a save writes into one page element.
struct PageValues
{
    // False: the page's values go back untouched, as a page never shown.
    bool given = false;
    // With `given`: one value per param of the page, in WalkPage's order.
    std::vector<std::string> values;
};

// How the write of a save ended.
struct SaveResult
{
    ReplaceOutcome outcome = ReplaceOutcome::Failed;
    // With Failed: errno, and whether the file was left damaged.
    int error = 0;
    bool oldContentLost = false;
};

class DocumentSave
{
  public:
    // Stores `pages` into the tree of `system`, one for each page element in
    // order (a page element past their end goes back untouched), and makes
    // the text that a save writes, in `encoding` (SavedDocumentText). The
    // tree is not kept: the caller may let it go while the text is written.
    DocumentSave(const ElementHandle &system, DocumentEncoding encoding,
                 const std::vector<PageValues> &pages);
    DocumentSave(const DocumentSave &) = delete;
    DocumentSave &operator=(const DocumentSave &) = delete;

    // False when memory ran out for a value or for the text: there is nothing
    // to write, and the tree may hold some of the new values.
    bool HasText() const { return m_text != nullptr; }
    const char *Text() const { return m_text.get(); }
    size_t Size() const { return m_size; }

    // Writes the text over the `expected` version of `path` only
    // (ReplaceFileVersion) on the writer's thread, runs `meanwhile`, when
    // given, on the caller's, and answers once the write has ended. May be
    // called again, with another expected version.
    SaveResult Write(FileWriterThread &writer, const std::string &path, const ExpectedVersion &expected,
                     const FileOperations &operations = systemFileOperations,
                     const std::function<void()> &meanwhile = nullptr) const;

  private:
    HeapText m_text;
    size_t m_size = 0;
};

#endif
