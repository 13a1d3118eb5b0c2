// The watch of the current file: tells when the folders of the paths it is
// given have been quiet for a moment after an event that may concern the
// file, and holds a look at the file back while a modal dialog is open. It
// looks at no file itself: its owner decides what a change is.
#ifndef QUORVEX_FILEWATCH_H
#define QUORVEX_FILEWATCH_H

#include <wx/fswatcher.h>
#include <wx/modalhook.h>
#include <wx/timer.h>

#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class FileWatch
{
  public:
    // What the watch tells its owner.
    struct Owner
    {
        // The folders were quiet for a moment after an event that may
        // concern the file: a look by its stamp is due. The paths are to be
        // told again before it: the event may have ended a watch, and a link
        // may lead elsewhere now.
        std::function<void()> settled;
        // The last modal dialog is closing after a look was held back: a look
        // by its bytes is due. Told from inside the closing, so the look is
        // to come after it.
        std::function<void()> dialogsClosed;
    };

    // The watcher's events go to `window`, which tests send events to too.
    FileWatch(wxEvtHandler *window, Owner owner);
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    // Watches from now on; the event loop must run. Before, only the paths
    // are kept.
    void Start();
    // The paths whose changes count: the file, and the file its symbolic
    // link leads to; none while no file is known.
    void Watch(const std::vector<std::string> &paths);
    // Whether a look at the file must wait, a modal dialog being open; the
    // watch then tells dialogsClosed when the last one closes.
    bool LookMustWait();

  private:
    // A folder as it was when its watch was made: one made again under its
    // name is another.
    struct WatchedFolder
    {
        std::string path;
        dev_t device;
        ino_t inode;
        bool operator==(const WatchedFolder &other) const
        {
            return path == other.path && device == other.device && inode == other.inode;
        }
    };
    // Counts the program's open modal dialogs.
    class ModalDialogs : public wxModalDialogHook
    {
      public:
        explicit ModalDialogs(FileWatch *watch) : m_watch(watch) { Register(); }
        bool AnyOpen() const { return m_open > 0; }

      protected:
        int Enter(wxDialog *dialog) override;
        void Exit(wxDialog *dialog) override;

      private:
        FileWatch *m_watch;
        int m_open = 0;
    };

    void onFileSystemEvent(wxFileSystemWatcherEvent &event);
    void onSettled(wxTimerEvent &event);
    void LastDialogClosed();
    bool IsAboutWatchedFolder(const wxFileName &path) const;
    bool IsAboutWatchedFile(const wxFileName &path) const;

    // Borrowed.
    wxEvtHandler *m_window;
    // Owned.
    Owner m_owner;
    std::vector<std::string> m_paths;
    // Made by Start; tests mostly look directly.
    std::unique_ptr<wxFileSystemWatcher> m_watcher;
    std::vector<WatchedFolder> m_watchedFolders;
    // The file's names, and that of a folder on its way which is gone.
    std::vector<std::string> m_watchedNames;
    // An event said that a watch may have ended.
    bool m_watchesStale = false;
    // Runs once the file's events have stopped for a moment.
    wxTimer m_settled;
    ModalDialogs m_modalDialogs;
    // A look came while a modal dialog was open.
    bool m_lookWaiting = false;
};

#endif
