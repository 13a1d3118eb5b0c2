// Choosing the simulator's executable and starting it on the saved document
// in the runs pane.
#include "MyFrame.h"

#include "fileChooser.h"
#include "fileNames.h"
#include "runsPane.h"

#include <wx/filefn.h>
#include <wx/log.h>

// Status texts go out as a "%s" argument, never as the format: a path with a
// percent sign is shown as it is.
void MyFrame::onSelectExecutable(wxCommandEvent &)
{
    // In the current executable's folder with it selected; without one, in
    // the document's folder.
    const bool selected = !m_executablePath.empty();
    const wxString path = m_fileChooser->Executable(selected ? m_executablePath : ParametersPath(), selected);
    if (path.empty())
    {
        // Cancel forgets an earlier choice, so Run cannot start a program the
        // user just declined to pick.
        m_executablePath.clear();
        wxLogStatus(this, "%s", "ERROR: Error while selecting executable file!");
        return;
    }
    m_executablePath = path;
    wxLogStatus(this, "%s", DisplayedFileName(m_executablePath) + " selected");
}

void MyFrame::onRun(wxCommandEvent &)
{
    if (m_executablePath.empty())
    {
        wxLogStatus(this, "%s", "ERROR: No executable selected");
        return;
    }
    // Before the save, so that a relative document path is written where the
    // simulator, started in this folder, will look for it.
    wxSetWorkingDirectory(wxPathOnly(m_executablePath));
    // Without edits the file already holds the document: it runs as it is,
    // so that a read-only reference document can be run, once another
    // program's change of it is loaded. A failed save has put its reason in
    // the status line; starting the simulator on an old or missing file would
    // hide it. Without a document the save refuses.
    const bool mustSave = Document().isNull() || HasUnsavedEdits();
    if (mustSave)
    {
        if (SaveDocumentTo(ParametersPath()))
            m_runsPane->Start(m_executablePath, ParametersPath(), wxString());
        return;
    }
    wxString loadedAgain;
    if (TakeUnseenChangeBeforeRun(&loadedAgain))
        m_runsPane->Start(m_executablePath, ParametersPath(), loadedAgain);
}

void MyFrame::SetNotifier(std::function<void(const wxString &text, bool failed)> notifier)
{
    m_runsPane->SetNotifier(std::move(notifier));
}

void MyFrame::SetStopGrace(std::chrono::milliseconds grace)
{
    m_runsPane->SetStopGrace(grace);
}
