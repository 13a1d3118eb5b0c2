// The watch of the current file: its folders under the toolkit's file
// system watcher, the events that count, the moment of quiet after them, and
// the count of open modal dialogs that a look waits for.
#include "fileWatch.h"

#include "fileNames.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <sys/stat.h>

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
} // namespace

int FileWatch::ModalDialogs::Enter(wxDialog *)
{
    ++m_open;
    return wxID_NONE;
}

void FileWatch::ModalDialogs::Exit(wxDialog *)
{
    if (--m_open == 0)
        m_watch->LastDialogClosed();
}

FileWatch::FileWatch(wxEvtHandler *window, Owner owner)
    : m_window(window), m_owner(std::move(owner)), m_modalDialogs(this)
{
    m_window->Bind(wxEVT_FSWATCHER, &FileWatch::onFileSystemEvent, this);
    m_settled.Bind(wxEVT_TIMER, &FileWatch::onSettled, this);
}

// The window outlives the watch, which is no event handler the toolkit
// could unbind by itself.
FileWatch::~FileWatch()
{
    m_window->Unbind(wxEVT_FSWATCHER, &FileWatch::onFileSystemEvent, this);
}

void FileWatch::Start()
{
    if (m_watcher)
        return;
    m_watcher = std::make_unique<wxFileSystemWatcher>();
    m_watcher->SetOwner(m_window);
    Watch(m_paths);
}

// The file's folder, not the file: most programs replace a file by renaming
// another over it, our own save included, which ends a watch on the file
// itself. A folder removed (rm -rf run; mkdir run, as a script or a checkout
// does) takes its watch with it, and one made again under the same name is
// another folder, maybe with the same inode number: while it is gone its
// parent is watched for its name, and after an event of the folder itself it
// is watched anew.
void FileWatch::Watch(const std::vector<std::string> &paths)
{
    m_paths = paths;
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

bool FileWatch::LookMustWait()
{
    m_lookWaiting = m_modalDialogs.AnyOpen();
    return m_lookWaiting;
}

void FileWatch::LastDialogClosed()
{
    if (m_lookWaiting)
        m_owner.dialogsClosed();
}

bool FileWatch::IsAboutWatchedFolder(const wxFileName &path) const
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
bool FileWatch::IsAboutWatchedFile(const wxFileName &path) const
{
    const std::string name = FileNameBytes(path.GetFullName());
    return name.empty() ||
           std::find(m_watchedNames.begin(), m_watchedNames.end(), name) != m_watchedNames.end();
}

// An event of a watched folder itself (removed, moved) and a lost event may
// each have ended a watch: the folders are watched anew before the look.
void FileWatch::onFileSystemEvent(wxFileSystemWatcherEvent &event)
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
        m_settled.StartOnce(SETTLE_MILLISECONDS);
}

void FileWatch::onSettled(wxTimerEvent &)
{
    m_owner.settled();
}
