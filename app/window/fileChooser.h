// The file dialogs of the window: a parameters document to open or to save
// as, and the simulator's executable. Shown through a runner that tests
// replace, so that no test waits in a modal loop.
#ifndef QUORVEX_FILECHOOSER_H
#define QUORVEX_FILECHOOSER_H

#include <wx/string.h>

#include <functional>

class wxWindow;

class FileChooser
{
  public:
    // A file dialog to show, and what the user answered: the chosen path
    // (empty: Cancel) and the filter left chosen, by its place.
    struct Request
    {
        wxWindow *parent;
        wxString message, directory, filename, wildcard;
        long style; // wxFD_OPEN, wxFD_SAVE or 0, as wxFileDialog takes it
    };
    struct Answer
    {
        wxString path;
        int filter = 0;
    };
    // Shows the file dialog a request describes and answers what was chosen.
    using Runner = std::function<Answer(const Request &)>;

    explicit FileChooser(wxWindow *parent);
    void SetRunner(Runner runner) { m_run = std::move(runner); }

    // In the folder of `proposed`, with it selected. Empty: Cancel.
    wxString DocumentToOpen(const wxString &proposed);
    // The same, as a save dialog. The question before an existing file is
    // replaced is ours (`mayReplace`), not the dialog's; Cancel in it goes
    // back to the dialog with the chosen name kept.
    wxString DocumentToSaveAs(const wxString &proposed, const std::function<bool(const wxString &)> &mayReplace);
    // In the folder of `current`, with it selected when `selected`.
    wxString Executable(const wxString &current, bool selected);

  private:
    wxString Document(long style, const wxString &proposed);

    // Borrowed: the window the dialogs belong to.
    wxWindow *m_parent;
    Runner m_run;
};

#endif
