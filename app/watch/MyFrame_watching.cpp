// MyFrame, watching the file: when another program changes, replaces or
// removes the current file while it is open, the editor notices, and loads
// the new version, merges the user's edits into it, or keeps the user's
// version and asks before a write replaces the other one.
#include "MyFrame.h"

#include "atomicFile.h"
#include "documentLoad.h"
#include "editHistory.h"
#include "fileNames.h"
#include "fileWatch.h"
#include "pageBook.h"
#include "parameterDocument.h"
#include "statusLine.h"

#include <string.h>

namespace
{
// After the file's path, when another program's version is shown.
const char LOADED_AGAIN[] = " changed on disk and was loaded again.";

} // namespace

void MyFrame::StartWatching()
{
    m_fileWatch->Start();
}

// Through a symbolic link, the file it leads to counts too.
void MyFrame::WatchCurrentFile()
{
    std::vector<std::string> paths;
    if (m_openDocument.FileKnown())
    {
        const std::string &path = m_openDocument.Path();
        paths.push_back(path);
        const std::string target = ResolveSaveTarget(path);
        if (!target.empty() && target != path)
            paths.push_back(target);
    }
    m_fileWatch->Watch(paths);
}

// The file is looked at after the activation has been handled: a question
// asked from inside it would take the focus away again in the middle.
void MyFrame::onActivate(wxActivateEvent &event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    if (auto *statusLine = static_cast<StatusLine *>(GetStatusBar()))
        statusLine->AnnounceOnFirstActivation();
    CallAfter(&MyFrame::CheckFileOnDisk, DiskLook::Contents);
}

void MyFrame::CheckFileOnDisk(DiskLook look)
{
    if (Document().isNull() || !m_openDocument.FileKnown())
        return;
    if (m_fileWatch->LookMustWait())
        return;
    switch (m_openDocument.LookAtFile(look))
    {
    case FileNews::None:
        return;
    case FileNews::Removed:
        SetStatusText(DisplayedFileName(ParametersPath()) + " was removed from disk.", 0);
        return;
    case FileNews::Changed:
        TakeChangedFile();
        return;
    }
}

// The file holds another version than the one last read or written. A
// version that does not load (a file still being written, a syntax error)
// leaves the document, its pages and the edits as they are. Answers whether
// the window now shows the file's version.
bool MyFrame::TakeChangedFile()
{
    DocumentRead read = m_openDocument.ReadChangedVersion();
    const wxString shownPath = DisplayedFileName(ParametersPath());
    if (read.document.isNull())
    {
        SetStatusText(shownPath + " changed on disk but cannot be loaded: " + wxString::FromUTF8(LoadFailureReason(read.report)), 0);
        return false;
    }
    PageBook::Edits edits = PageBook::Edits::Discard;
    if (HasUnsavedEdits())
    {
        const bool editsFit = EditsFit(read);
        switch (m_questions->AskAboutChangedFile(
            ShownFileName(ParametersPath()), editsFit,
            editsFit ? m_pageBook->BothChangedSummary(read.document, read.encoding) : wxString()))
        {
        case Questions::ChangedFileAnswer::KeepMyVersion:
            return false;
        case Questions::ChangedFileAnswer::LoadKeepingEdits:
            edits = PageBook::Edits::Keep;
            break;
        case Questions::ChangedFileAnswer::LoadDiscardingEdits:
            break;
        }
    }
    // As the reload after a save: the window keeps its page, focus and
    // scroll position.
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    m_openDocument.Take(read);
    WatchCurrentFile();
    SetStatusText(LoadStatusText(), 0);
    // Discarded edits take what undo could take back with them.
    if (edits == PageBook::Edits::Discard)
        m_pageBook->History().Restart();
    m_pageBook->Reload(shown, Document(), m_openDocument.Encoding(), edits);
    SetStatusText(shownPath + LOADED_AGAIN, 0);
    return true;
}

// Run starts an unedited document as the file holds it, so the file's bytes
// are compared first, as a save compares them: a change that no look has
// told (a same-size rewrite within a whole second, a write through a hard
// link in another folder, which gives the folder no event) is loaded, so
// that the simulator reads what the window shows. Also a version told
// before and not loaded then is read again. Answers whether the window shows
// the file's version; when not, the status line says why. `done` receives
// what the status line should still say when the run starts.
bool MyFrame::TakeUnseenChangeBeforeRun(wxString *done)
{
    done->clear();
    if (!m_openDocument.HoldsAnotherVersion())
        return true;
    if (!TakeChangedFile())
        return false;
    *done = DisplayedFileName(ParametersPath()) + LOADED_AGAIN;
    return true;
}

// Whether the edits can stay over the new document: it has the same pages,
// and every page that has fields has the same rows. Its encoding may be
// another one: what was typed is text, and stays the same text. A page never
// shown and holding no values has no edits, and is built from the new
// document when it is first shown.
bool MyFrame::EditsFit(const DocumentRead &read)
{
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    if (PageNames(read.document) != shown.names)
        return false;
    for (size_t i = 0; i < shown.built.size(); ++i)
        if (!shown.built[i].isNull() && !SameRows(shown.built[i], read.document.childAt(static_cast<int>(i))))
            return false;
    return true;
}

// Just before a write over the current file. A version that another program
// wrote since the last read or write is replaced only when the user says so,
// whether they heard of it or not. A removed file is written again unasked.
// The writer looks again, and replaces only the version settled here.
bool MyFrame::MayWriteOverFile(const wxString &path, ExpectedVersion *expected)
{
    bool changed = false;
    *expected = m_openDocument.VersionToReplace(FileNameBytes(path), &changed);
    return !changed || m_questions->MayReplaceChangedFile(ShownFileName(path));
}
