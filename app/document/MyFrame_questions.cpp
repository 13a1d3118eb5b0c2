// MyFrame, the questions asked before typed values or a file are lost:
// unsaved edits before the window closes or another document replaces
// them, an existing file before Save As writes over it, and a file that
// another program changed, before it is loaded or written over; and what
// becomes of a running simulator when the window closes.
#include "MyFrame.h"

#include "fileNames.h"
#include "pageBook.h"

#include <wx/msgdlg.h>

#include <sys/stat.h>

namespace
{
const char *const QUESTION_CAPTION = "QUORVEX Settings";

// Whether two paths name the same file, also through another spelling or link.
bool SameFile(const wxString &path, const wxString &other)
{
    struct stat first, second;
    return stat(FileNameBytes(path).c_str(), &first) == 0 &&
           stat(FileNameBytes(other).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

bool Exists(const wxString &path)
{
    struct stat status;
    return stat(FileNameBytes(path).c_str(), &status) == 0;
}
} // namespace

bool MyFrame::HasUnsavedEdits()
{
    return !m_document.isNull() && m_pageBook->HasEdits();
}

// Answers whether the caller may go on and drop what the fields hold: there
// were no edits, the user saved them, or chose to discard them. Cancel, and a
// save that failed, keep the window as it is.
bool MyFrame::SettleUnsavedEdits()
{
    if (!HasUnsavedEdits())
        return true;
    wxMessageDialog question(this, "Save changes to " + ShownFileName(m_parametersPath) + "?", QUESTION_CAPTION,
                             wxYES_NO | wxCANCEL | wxICON_QUESTION);
    question.SetYesNoCancelLabels("Save", "Discard", "Cancel");
    question.SetExtendedMessage(m_pageBook->EditedSummary());
    switch (m_runQuestion(question))
    {
    case wxID_YES:
        return SaveDocumentTo(m_parametersPath);
    case wxID_NO:
        return true;
    default:
        return false;
    }
}

// Without a document Save As writes nothing and opens the chosen file, so
// there is nothing to ask.
bool MyFrame::MayReplaceFile(const wxString &path)
{
    if (m_document.isNull() || !Exists(path) || SameFile(path, m_parametersPath))
        return true;
    wxMessageDialog question(this, ShownFileName(path) + " already exists. Replace it?", QUESTION_CAPTION,
                             wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
    question.SetOKCancelLabels("Replace", "Cancel");
    return m_runQuestion(question) == wxID_OK;
}

// Escape keeps the user's version. The default loads the file only where
// the edits stay: a user typing Enter into a field when the question comes
// must not lose them.
MyFrame::ChangedFileAnswer MyFrame::AskAboutChangedFile(bool offerKeepingEdits, const wxString &bothChanged)
{
    const wxString message = ShownFileName(m_parametersPath) + " changed on disk.";
    if (offerKeepingEdits)
    {
        wxMessageDialog question(this, message, QUESTION_CAPTION, wxYES_NO | wxCANCEL | wxICON_QUESTION);
        question.SetYesNoCancelLabels("Load It, Keep My Edits", "Load It, Discard My Edits", "Keep My Version");
        // Keeping the edits keeps these typed values over the new ones.
        if (!bothChanged.empty())
            question.SetExtendedMessage(bothChanged);
        switch (m_runQuestion(question))
        {
        case wxID_YES:
            return ChangedFileAnswer::LoadKeepingEdits;
        case wxID_NO:
            return ChangedFileAnswer::LoadDiscardingEdits;
        default:
            return ChangedFileAnswer::KeepMyVersion;
        }
    }
    wxMessageDialog question(this, message, QUESTION_CAPTION,
                             wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    question.SetOKCancelLabels("Load It, Discard My Edits", "Keep My Version");
    return m_runQuestion(question) == wxID_OK ? ChangedFileAnswer::LoadDiscardingEdits
                                              : ChangedFileAnswer::KeepMyVersion;
}

bool MyFrame::MayReplaceChangedFile(const wxString &path)
{
    wxMessageDialog question(this, ShownFileName(path) + " changed on disk since it was loaded. Replace it?",
                             QUESTION_CAPTION, wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
    question.SetOKCancelLabels("Replace", "Cancel");
    return m_runQuestion(question) == wxID_OK;
}

// One value is put back as easily as it was typed; more are asked about.
bool MyFrame::MayRevertEdits(size_t count)
{
    if (count < 2)
        return true;
    wxMessageDialog question(this, wxString::Format("Revert %zu edited parameters to their saved values?", count),
                             QUESTION_CAPTION, wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    question.SetOKCancelLabels("Revert", "Cancel");
    return m_runQuestion(question) == wxID_OK;
}

// Answers whether the window may close: no run is going, or the user chose to
// stop the runs or to leave them running. Either way they end on their own
// terms: a stopped run still gets its SIGKILL, and a run left running keeps
// writing to its log.
bool MyFrame::SettleRunningSimulators()
{
    if (!AnyRunGoing())
        return true;
    wxMessageDialog question(this, "The simulator is still running.", QUESTION_CAPTION,
                             wxYES_NO | wxCANCEL | wxICON_WARNING);
    question.SetYesNoCancelLabels("Stop It", "Leave It Running", "Cancel");
    switch (m_runQuestion(question))
    {
    case wxID_YES:
        StopAllRuns();
        return true;
    case wxID_NO:
        return true;
    default:
        return false;
    }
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
