// MyFrame, watching the file: when another program changes, replaces or
// removes the current file while it is open, the editor notices, and loads
// the new version, merges the user's edits into it, or keeps the user's
// version and asks before a write replaces the other one.
#include "MyFrame.h"

#include "atomicFile.h"
#include "documentLoad.h"
#include "fileNames.h"
#include "pageBook.h"
#include "parameterDocument.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <string.h>
#include <sys/stat.h>

#include <algorithm>

namespace
{
// How long the file's folder must stay quiet before the file is looked at:
// a program that writes the file in pieces is not read half way, and the
// many events of one save make one look.
const int SETTLE_MILLISECONDS = 200;

// After the file's path, when another program's version is shown.
const char LOADED_AGAIN[] = " changed on disk and was loaded again.";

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

bool IsFolder(const std::string &path, struct stat *status)
{
    return stat(path.c_str(), status) == 0 && S_ISDIR(status->st_mode);
}

// The folder that holds `path`, or, while that folder is gone, the nearest
// one above it that exists, with the name in it that leads back down: its
// making again is seen there. `name` is empty when the folder exists.
std::string NearestFolderOf(const std::string &path, std::string *name)
{
    name->clear();
    std::string folder = FolderOf(path);
    struct stat status;
    while (!IsFolder(folder, &status) && folder != "/" && folder != ".")
    {
        *name = NameOf(folder);
        folder = FolderOf(folder);
    }
    return folder;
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
// A folder removed (rm -rf run; mkdir run, as a script or a checkout does)
// takes its watch with it, and one made again under the same name is another
// folder, maybe with the same inode number: while it is gone its parent is
// watched for its name, and after an event of the folder itself it is
// watched anew.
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
    std::vector<WatchedFolder> folders;
    std::vector<std::string> names;
    for (const std::string &path : paths)
    {
        std::string folderName;
        WatchedFolder folder{NearestFolderOf(path, &folderName), 0, 0};
        struct stat status;
        if (IsFolder(folder.path, &status))
        {
            folder.device = status.st_dev;
            folder.inode = status.st_ino;
        }
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
        names.push_back(folderName.empty() ? NameOf(path) : folderName);
    }
    m_watchedNames = names;
    if (!m_watcher || (folders == m_watchedFolders && !m_watchesStale))
        return;
    // A folder that cannot be watched (the system's limit of watches is
    // reached) is still looked at when the window becomes active and before
    // every write; the toolkit must not show its error as a dialog.
    wxLogNull quiet;
    m_watcher->RemoveAll();
    for (const WatchedFolder &folder : folders)
        m_watcher->Add(wxFileName::DirName(FileNameFromBytes(folder.path)), WATCHED_EVENTS);
    m_watchedFolders = folders;
    m_watchesStale = false;
}

bool MyFrame::IsAboutWatchedFolder(const wxFileName &path) const
{
    std::string bytes = FileNameBytes(path.GetFullPath());
    while (bytes.size() > 1 && bytes.back() == '/')
        bytes.pop_back();
    return std::any_of(m_watchedFolders.begin(), m_watchedFolders.end(),
                       [&](const WatchedFolder &folder) { return folder.path == bytes; });
}

// Events of other files in the folder, our own temporary files among them,
// do not count. A name that could not be told counts, and so do events of
// the folder itself and lost events.
bool MyFrame::IsAboutWatchedFile(const wxFileName &path) const
{
    const std::string name = FileNameBytes(path.GetFullName());
    return name.empty() || std::find(m_watchedNames.begin(), m_watchedNames.end(), name) != m_watchedNames.end();
}

// An event of a watched folder itself (removed, moved) and a lost event may
// each have ended a watch: the folders are watched anew before the look.
void MyFrame::onFileSystemEvent(wxFileSystemWatcherEvent &event)
{
    const int type = event.GetChangeType();
    const bool renamed = type == wxFSW_EVENT_RENAME;
    const bool watchesStale = (type & (wxFSW_EVENT_WARNING | wxFSW_EVENT_ERROR)) != 0 ||
                              IsAboutWatchedFolder(event.GetPath()) ||
                              (renamed && IsAboutWatchedFolder(event.GetNewPath()));
    const bool counts = watchesStale || IsAboutWatchedFile(event.GetPath()) ||
                        (renamed && IsAboutWatchedFile(event.GetNewPath()));
    m_watchesStale = m_watchesStale || watchesStale;
    if (counts)
        m_diskSettled.StartOnce(SETTLE_MILLISECONDS);
}

void MyFrame::onDiskSettled(wxTimerEvent &)
{
    WatchCurrentFolder();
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
// leaves the document, its pages and the edits as they are. Answers whether
// the window now shows the file's version.
bool MyFrame::TakeChangedFile()
{
    DocumentRead read = ReadDocumentFile(m_parametersPath);
    m_fileVersion.Notice(read.stamp);
    const wxString shownPath = DisplayedFileName(m_parametersPath);
    if (read.document.isNull())
    {
        SetStatusText(shownPath + " changed on disk but cannot be loaded: " + wxString::FromUTF8(LoadFailureReason(read.report)), 0);
        return false;
    }
    PageBook::Edits edits = PageBook::Edits::Discard;
    if (HasUnsavedEdits())
    {
        const bool editsFit = EditsFit(read);
        switch (AskAboutChangedFile(
            editsFit, editsFit ? m_pageBook->BothChangedSummary(read.document, read.encoding) : wxString()))
        {
        case ChangedFileAnswer::KeepMyVersion:
            return false;
        case ChangedFileAnswer::LoadKeepingEdits:
            edits = PageBook::Edits::Keep;
            break;
        case ChangedFileAnswer::LoadDiscardingEdits:
            break;
        }
    }
    // As the reload after a save: the window keeps its page, focus and
    // scroll position.
    const PageBook::ShownPages shown = m_pageBook->CurrentPages();
    TakeDocumentRead(read);
    SetStatusText(LoadStatusText(), 0);
    m_pageBook->Reload(shown, m_document, m_documentEncoding, edits);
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
    FileStamp now;
    if (m_fileVersion.Compare(true, &now) != DiskChange::Changed)
        return true;
    if (!TakeChangedFile())
        return false;
    *done = DisplayedFileName(m_parametersPath) + LOADED_AGAIN;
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
