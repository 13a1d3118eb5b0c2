// The questions the window asks before typed values, a file or a run are
// lost, each answering what the user chose. They are shown through a runner
// that tests replace, so that no test waits in a modal loop.
#ifndef QUORVEX_QUESTIONS_H
#define QUORVEX_QUESTIONS_H

#include <wx/string.h>

#include <stddef.h>

#include <functional>

class wxMessageDialog;
class wxWindow;

class Questions
{
  public:
    // Shows a question and answers the identifier of the button chosen;
    // Escape answers wxID_CANCEL.
    using Runner = std::function<int(wxMessageDialog &)>;

    explicit Questions(wxWindow *parent);
    void SetRunner(Runner runner) { m_run = std::move(runner); }

    enum class UnsavedEditsAnswer
    {
        Save,
        Discard,
        Cancel
    };
    // `summary`: what changed, the question's detail.
    UnsavedEditsAnswer AskAboutUnsavedEdits(const wxString &fileName, const wxString &summary);

    // Before Save As writes over another file.
    bool MayReplaceExistingFile(const wxString &fileName);

    enum class ChangedFileAnswer
    {
        LoadKeepingEdits,
        LoadDiscardingEdits,
        KeepMyVersion
    };
    // `offerKeepingEdits`: the edits fit the new version; `bothChanged`, the
    // fields that it and the user changed, is then the question's detail.
    ChangedFileAnswer AskAboutChangedFile(const wxString &fileName, bool offerKeepingEdits,
                                          const wxString &bothChanged);

    // Before a write over a version that another program wrote.
    bool MayReplaceChangedFile(const wxString &fileName);

    // Before Revert All Edits puts back `count` values.
    bool MayRevertEdits(size_t count);

    enum class RunningAnswer
    {
        Stop,
        LeaveRunning,
        Cancel
    };
    // Before the window closes while the simulator runs.
    RunningAnswer AskAboutRunningSimulator();

  private:
    // Borrowed: the window the questions belong to.
    wxWindow *m_parent;
    Runner m_run;
};

#endif
