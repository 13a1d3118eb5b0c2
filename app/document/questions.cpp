/*
 * Each question builds a wxMessageDialog on the stack, gives its buttons their own labels and
 * hands it to m_run, whose returned identifier becomes an enum value or a bool. An identifier that
 * a method does not name, such as wxID_CANCEL from Escape, falls to the answer that gives nothing
 * up. The methods carry nothing out themselves: saving, loading, reverting or stopping is left to
 * the caller.
 */
#include "questions.h"

#include <wx/msgdlg.h>

namespace
{
const char *const QUESTION_CAPTION = "QUORVEX Settings";

int ShowModalForAnswer(wxMessageDialog &question)
{
    return question.ShowModal();
}
} // namespace

// The runner is set here so that questions work without SetRunner; calling an empty std::function
// would throw.
Questions::Questions(wxWindow *parent) : m_parent(parent), m_run(ShowModalForAnswer)
{
}

Questions::UnsavedEditsAnswer Questions::AskAboutUnsavedEdits(const wxString &fileName, const wxString &summary)
{
    wxMessageDialog question(m_parent, "Save changes to " + fileName + "?", QUESTION_CAPTION,
                             wxYES_NO | wxCANCEL | wxICON_QUESTION);
    // New labels leave the identifiers alone: Save still returns wxID_YES and Discard wxID_NO,
    // which the switch relies on.
    question.SetYesNoCancelLabels("Save", "Discard", "Cancel");
    question.SetExtendedMessage(summary);
    switch (m_run(question))
    {
    case wxID_YES:
        return UnsavedEditsAnswer::Save;
    case wxID_NO:
        return UnsavedEditsAnswer::Discard;
    default:
        return UnsavedEditsAnswer::Cancel;
    }
}

bool Questions::MayReplaceExistingFile(const wxString &fileName)
{
    // wxCANCEL_DEFAULT makes Enter choose Cancel, so replacing a file takes a deliberate choice.
    wxMessageDialog question(m_parent, fileName + " already exists. Replace it?", QUESTION_CAPTION,
                             wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
    question.SetOKCancelLabels("Replace", "Cancel");
    return m_run(question) == wxID_OK;
}

// Escape keeps the user's version. The default loads the file only where
// the edits stay: a user typing Enter into a field when the question comes
// must not lose them.
Questions::ChangedFileAnswer Questions::AskAboutChangedFile(const wxString &fileName, bool offerKeepingEdits,
                                                            const wxString &bothChanged)
{
    const wxString message = fileName + " changed on disk.";
    if (offerKeepingEdits)
    {
        wxMessageDialog question(m_parent, message, QUESTION_CAPTION, wxYES_NO | wxCANCEL | wxICON_QUESTION);
        question.SetYesNoCancelLabels("Load It, Keep My Edits", "Load It, Discard My Edits", "Keep My Version");
        // Keeping the edits keeps these typed values over the new ones.
        if (!bothChanged.empty())
            question.SetExtendedMessage(bothChanged);
        switch (m_run(question))
        {
        case wxID_YES:
            return ChangedFileAnswer::LoadKeepingEdits;
        case wxID_NO:
            return ChangedFileAnswer::LoadDiscardingEdits;
        default:
            return ChangedFileAnswer::KeepMyVersion;
        }
    }
    // Loading here drops the edits, so Cancel is the default button. bothChanged goes unused,
    // since no typed value would be kept over a new one.
    wxMessageDialog question(m_parent, message, QUESTION_CAPTION,
                             wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    question.SetOKCancelLabels("Load It, Discard My Edits", "Keep My Version");
    return m_run(question) == wxID_OK ? ChangedFileAnswer::LoadDiscardingEdits : ChangedFileAnswer::KeepMyVersion;
}

bool Questions::MayReplaceChangedFile(const wxString &fileName)
{
    // MyFrame::WriteAndReload asks this when the file changed during the write, and again for each
    // further change it meets on retrying.
    wxMessageDialog question(m_parent, fileName + " changed on disk since it was loaded. Replace it?",
                             QUESTION_CAPTION, wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_WARNING);
    question.SetOKCancelLabels("Replace", "Cancel");
    return m_run(question) == wxID_OK;
}

// One value is put back as easily as it was typed; more are asked about.
bool Questions::MayRevertEdits(size_t count)
{
    // Counts of 0 and 1 return true without a dialog, so the plural text is first shown for 2:
    // "Revert 2 edited parameters to their saved values?"
    if (count < 2)
        return true;
    wxMessageDialog question(m_parent,
                             wxString::Format("Revert %zu edited parameters to their saved values?", count),
                             QUESTION_CAPTION, wxOK | wxCANCEL | wxCANCEL_DEFAULT | wxICON_QUESTION);
    question.SetOKCancelLabels("Revert", "Cancel");
    return m_run(question) == wxID_OK;
}

// Stop and LeaveRunning both let the window go on closing; Cancel keeps it open.
Questions::RunningAnswer Questions::AskAboutRunningSimulator()
{
    wxMessageDialog question(m_parent, "The simulator is still running.", QUESTION_CAPTION,
                             wxYES_NO | wxCANCEL | wxICON_WARNING);
    question.SetYesNoCancelLabels("Stop It", "Leave It Running", "Cancel");
    switch (m_run(question))
    {
    case wxID_YES:
        return RunningAnswer::Stop;
    case wxID_NO:
        return RunningAnswer::LeaveRunning;
    default:
        return RunningAnswer::Cancel;
    }
}
