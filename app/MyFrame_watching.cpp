// MyFrame, watching the file: when another program changes, replaces or
// removes the current file while it is open, the editor notices, and loads
// the new version, merges the user's edits into it, or keeps the user's
// version and asks before a write replaces the other one.
#include "MyFrame.h"

#include "atomicFile.h"
#include "documentLoad.h"
#include "fileNames.h"
#include "parameterDocument.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <string.h>

#include <algorithm>

namespace
{
// How long the file's folder must stay quiet before the file is looked at:
// a program that writes the file in pieces is not read half way, and the
// many events of one save make one look.
const int SETTLE_MILLISECONDS = 200;

// The events that can leave other bytes under the file's name.
const int WATCHED_EVENTS = wxFSW_EVENT_CREATE | wxFSW_EVENT_DELETE | wxFSW_EVENT_RENAME | wxFSW_EVENT_MODIFY |
                           wxFSW_EVENT_WARNING | wxFSW_EVENT_ERROR;

std::string FolderOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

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
} // namespace

int MyFrame::ModalDialogs::Enter(wxDialog *)
{
    ++m_open;
    return wxID_NONE;
}

void MyFrame::ModalDialogs::Exit(wxDialog *)
{
    if (--m_open == 0 && m_frame->m_diskLookWaiting)
        m_frame->CallAfter(&MyFrame::CheckFileOnDisk, DiskLook::Contents);
}

void MyFrame::StartWatching()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<wxFileSystemWatcher>();
    m_watcher->SetOwner(this);
    WatchCurrentFolder();
}

// The file's folder, not the file: most programs replace a file by renaming
// another over it, our own save included, which ends a watch on the file
// itself. Through a symbolic link, the folder of the file it leads to too.
void MyFrame::WatchCurrentFolder()
{
    std::vector<std::string> paths;
    if (m_fileVersion.Known())
    {
        const std::string path = FileNameBytes(m_parametersPath);
        paths.push_back(path);
        const std::string target = ResolveSaveTarget(path);
        if (!target.empty() && target != path)
            paths.push_back(target);
    }
    std::vector<std::string> folders, names;
    for (const std::string &path : paths)
    {
        if (std::find(folders.begin(), folders.end(), FolderOf(path)) == folders.end())
            folders.push_back(FolderOf(path));
        names.push_back(NameOf(path));
    }
    m_watchedNames = names;
    if (!m_watcher || folders == m_watchedFolders)
        return;
    // A folder that cannot be watched (the system's limit of watches is
    // reached) is still looked at when the window becomes active and before
    // every write; the toolkit must not show its error as a dialog.
    wxLogNull quiet;
    m_watcher->RemoveAll();
    for (const std::string &folder : folders)
        m_watcher->Add(wxFileName::DirName(FileNameFromBytes(folder)), WATCHED_EVENTS);
    m_watchedFolders = folders;
}

// Events of other files in the folder, our own temporary files among them,
// do not count. A name that could not be told counts, and so do events of
// the folder itself and lost events.
bool MyFrame::IsAboutWatchedFile(const wxFileName &path) const
{
    const std::string name = FileNameBytes(path.GetFullName());
    return name.empty() || std::find(m_watchedNames.begin(), m_watchedNames.end(), name) != m_watchedNames.end();
}

void MyFrame::onFileSystemEvent(wxFileSystemWatcherEvent &event)
{
    const int type = event.GetChangeType();
    const bool counts = (type & (wxFSW_EVENT_WARNING | wxFSW_EVENT_ERROR)) != 0 ||
                        IsAboutWatchedFile(event.GetPath()) ||
                        (type == wxFSW_EVENT_RENAME && IsAboutWatchedFile(event.GetNewPath()));
    if (counts)
        m_diskSettled.StartOnce(SETTLE_MILLISECONDS);
}

void MyFrame::onDiskSettled(wxTimerEvent &)
{
    CheckFileOnDisk(DiskLook::Stamp);
}

// The file is looked at after the activation has been handled: a question
// asked from inside it would take the focus away again in the middle.
void MyFrame::onActivate(wxActivateEvent &event)
{
    event.Skip();
    if (!event.GetActive())
        return;
    AnnounceStatusOnFirstActivation();
    CallAfter(&MyFrame::CheckFileOnDisk, DiskLook::Contents);
}

void MyFrame::CheckFileOnDisk(DiskLook look)
{
    if (m_document.isNull() || !m_fileVersion.Known())
        return;
    if (m_modalDialogs.AnyOpen())
    {
        m_diskLookWaiting = true;
        return;
    }
    m_diskLookWaiting = false;
    FileStamp now;
    const DiskChange change = m_fileVersion.Compare(look == DiskLook::Contents, &now);
    if (change == DiskChange::None || m_fileVersion.Noticed(now))
        return;
    if (change == DiskChange::Removed)
    {
        m_fileVersion.Notice(now);
        SetStatusText(DisplayedFileName(m_parametersPath) + " was removed from disk.", 0);
        return;
    }
    TakeChangedFile();
}

// The file holds another version than the one last read or written. A
// version that does not load (a file still being written, a syntax error)
// leaves the document, its pages and the edits as they are.
void MyFrame::TakeChangedFile()
{
    DocumentRead read = ReadDocumentFile(m_parametersPath);
    m_fileVersion.Notice(read.stamp);
    const wxString shownPath = DisplayedFileName(m_parametersPath);
    if (read.document.isNull())
    {
        SetStatusText(shownPath + " changed on disk but cannot be loaded: " + wxString::FromUTF8(LoadFailureReason(read.report)), 0);
        return;
    }
    bool keepEdits = false;
    if (HasUnsavedEdits())
    {
        switch (AskAboutChangedFile(EditsFit(read)))
        {
        case ChangedFileAnswer::KeepMyVersion:
            return;
        case ChangedFileAnswer::LoadKeepingEdits:
            keepEdits = true;
            break;
        case ChangedFileAnswer::LoadDiscardingEdits:
            break;
        }
    }
    // As the reload after a save: the window keeps its page, focus and
    // scroll position.
    const DocumentEncoding pagesEncoding = m_documentEncoding;
    const ShownPages shown = CurrentPages();
    TakeDocumentRead(read);
    ReloadPages(shown, pagesEncoding, keepEdits);
    SetStatusText(shownPath + " changed on disk and was loaded again.", 0);
}

// Whether the edits can stay over the new document: its text reads in the
// same encoding, it has the same pages, and every page that has fields has
// the same rows. A page never shown has no edits, and is built from the new
// document when it is first shown.
bool MyFrame::EditsFit(const DocumentRead &read)
{
    if (DetectDocumentEncoding(read.document, read.textIsUtf8) != m_documentEncoding)
        return false;
    const ShownPages shown = CurrentPages();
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
    *expected = ExpectedVersion();
    if (!m_fileVersion.Names(FileNameBytes(path)))
        return true;
    FileStamp now;
    switch (m_fileVersion.Compare(true, &now))
    {
    case DiskChange::None:
        *expected = m_fileVersion.Expected();
        return true;
    case DiskChange::Removed:
        *expected = VersionWithStamp(now);
        return true;
    case DiskChange::Changed:
        *expected = VersionWithStamp(now);
        return MayReplaceChangedFile(path);
    }
    return false;
}

void MyFrame::RememberReadFile(DocumentRead &read)
{
    if (read.document.isNull())
        m_fileVersion.Forget();
    else
        m_fileVersion.Remember(read.path, read.stamp, std::move(read.bytes), read.size);
    WatchCurrentFolder();
}

void MyFrame::RememberWrittenFile(const wxString &path, const FileStamp &stamp, const char *text, size_t size)
{
    m_fileVersion.Remember(FileNameBytes(path), stamp, CopyOf(text, size), size);
    WatchCurrentFolder();
}
