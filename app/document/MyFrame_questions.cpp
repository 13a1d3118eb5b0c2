// MyFrame, when to ask before typed values or a file are lost (unsaved
// edits before the window closes or another document replaces them, an
// existing file before Save As writes over it) and what becomes of a running
// simulator when the window closes; questions.h asks.
#include "MyFrame.h"

#include "fileNames.h"
#include "pageBook.h"
#include "questions.h"
#include "runsPane.h"

#include <sys/stat.h>

namespace
{
bool Exists(const wxString &path)
{
    struct stat status;
    return stat(FileNameBytes(path).c_str(), &status) == 0;
}
} // namespace

bool MyFrame::HasUnsavedEdits()
{
    return !Document().isNull() && m_pageBook->HasEdits();
}

// Answers whether the caller may go on and drop what the fields hold: there
// were no edits, the user saved them, or chose to discard them. Cancel, and a
// save that failed, keep the window as it is.
bool MyFrame::SettleUnsavedEdits()
{
    if (!HasUnsavedEdits())
        return true;
    switch (m_questions->AskAboutUnsavedEdits(ShownFileName(ParametersPath()), m_pageBook->EditedSummary()))
    {
    case Questions::UnsavedEditsAnswer::Save:
        return SaveDocumentTo(ParametersPath());
    case Questions::UnsavedEditsAnswer::Discard:
        return true;
    case Questions::UnsavedEditsAnswer::Cancel:
        break;
    }
    return false;
}

// Without a document Save As writes nothing and opens the chosen file, so
// there is nothing to ask.
bool MyFrame::MayReplaceFile(const wxString &path)
{
    if (Document().isNull() || !Exists(path) || SameFile(FileNameBytes(path), m_openDocument.Path()))
        return true;
    return m_questions->MayReplaceExistingFile(ShownFileName(path));
}

// Answers whether the window may close: no run is going, or the user chose to
// stop the runs or to leave them running. Either way they end on their own
// terms: a stopped run still gets its SIGKILL, and a run left running keeps
// writing to its log.
bool MyFrame::SettleRunningSimulators()
{
    if (!m_runsPane->AnyGoing())
        return true;
    switch (m_questions->AskAboutRunningSimulator())
    {
    case Questions::RunningAnswer::Stop:
        m_runsPane->StopAll();
        return true;
    case Questions::RunningAnswer::LeaveRunning:
        return true;
    case Questions::RunningAnswer::Cancel:
        break;
    }
    return false;
}

// The window's close button, Exit and Ctrl+Q come here. A close that cannot
// be refused (the session ends) goes on without asking, and leaves runs going.
void MyFrame::onClose(wxCloseEvent &event)
{
    if (event.CanVeto() && !(SettleRunningSimulators() && SettleUnsavedEdits()))
    {
        event.Veto();
        return;
    }
    event.Skip();
}
