// One load, edit, save and reload cycle of the real frame, for the leak
// check (scripts/leakcheck-editor runs it under valgrind). It builds the
// frame as the application does, types into fields, picks a choice, saves,
// saves under another name, opens the first file again and closes the
// frame, then shuts the toolkit down, so that whatever our code allocated
// has been released by the end. Exits 1 when the cycle itself goes wrong,
// since a cycle that did not run proves nothing about leaks, and when a
// window is left over after the frame, which the toolkit's clean-up would
// free unseen, and when the toolkit raises a critical or warning that the
// window tests do not allow either.
#include "guiTestSupport.h"
#include "toolkitWarnings.h"

#include <wx/app.h>
#include <wx/init.h>
#include <wx/statusbr.h>

#include <stdio.h>

#include <string>
#include <vector>

using namespace guitest;

namespace
{

// Every kind of row: a plain value, a blank one (red field), a choice whose
// value is none of its options, entities, non-ASCII text, a param without a
// value, an element that is no param, and an empty group.
const char *const CYCLE_DOCUMENT = "<System>\n"
                                   "\t<Simulation>\n"
                                   "\t\t<Run>\n"
                                   "\t\t\t<param name=\"Case &amp; name\" value=\"loop &lt;A&gt;\"/>\n"
                                   "\t\t\t<param name=\"Time step\" value=\"50\" units=\"\xC2\xB5s\"/>\n"
                                   "\t\t\t<param name=\"Checkpoint file\" value=\" \"/>\n"
                                   "\t\t\t<note text=\"not a row\"/>\n"
                                   "\t\t\t<param name=\"Mode\" value=\"cold\">\n"
                                   "\t\t\t\t<option value=\"cold\"/>\n"
                                   "\t\t\t\t<option value=\"warm\"/>\n"
                                   "\t\t\t</param>\n"
                                   "\t\t</Run>\n"
                                   "\t\t<Empty/>\n"
                                   "\t</Simulation>\n"
                                   "\t<Physics>\n"
                                   "\t\t<Fluid>\n"
                                   "\t\t\t<param name=\"Medium\" value=\"oil\">\n"
                                   "\t\t\t\t<option value=\"water\"/>\n"
                                   "\t\t\t\t<option value=\"air\"/>\n"
                                   "\t\t\t</param>\n"
                                   "\t\t\t<param name=\"No value\"/>\n"
                                   "\t\t</Fluid>\n"
                                   "\t</Physics>\n"
                                   "</System>\n";

int failures = 0;

void check(bool condition, const char *what)
{
    if (!condition)
    {
        fprintf(stderr, "cycle failed: %s\n", what);
        failures++;
    }
}

template <class Field> Field *fieldOnPage(MyFrame &frame, size_t index, size_t child)
{
    if (index >= frame.CurrentBook()->GetPageCount())
        return nullptr;
    wxWindow *rows = page(frame, index);
    if (child >= rows->GetChildren().size())
        return nullptr;
    return dynamic_cast<Field *>(childAt(rows, child));
}

bool fileHolds(const std::string &path, const char *text)
{
    return scratch::readFile(path).find(text) != std::string::npos;
}

void runCycle()
{
    scratch::Folder folder("quorvex-leakcheck");
    check(folder.ok(), "no scratch folder");
    const std::string path = writeDocument(folder, "parameters.xml", CYCLE_DOCUMENT);
    const std::string copy = folder / "copy.xml";

    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(path));
    check(frame->CurrentBook()->GetPageCount() == 2, "the document did not load");

    // Rows are label, field, units: the fields are children 1, 4, 7, ...
    wxTextCtrl *caseName = fieldOnPage<wxTextCtrl>(*frame, 0, 1);
    wxTextCtrl *checkpoint = fieldOnPage<wxTextCtrl>(*frame, 0, 7);
    wxComboBox *mode = fieldOnPage<wxComboBox>(*frame, 0, 10);
    check(caseName && checkpoint && mode, "the first page lacks its fields");
    if (caseName && checkpoint && mode)
    {
        caseName->ChangeValue(wxString::FromUTF8("edited \xC3\xA9 case  "));
        checkpoint->ChangeValue("run.chk");
        pick(mode, 1);
    }

    sendMenuCommand(*frame, CMD_SAVE);
    check(fileHolds(path, "value=\"edited \xC3\xA9 case\""), "the typed value was not saved");
    check(fileHolds(path, "value=\"run.chk\""), "the blank field's new value was not saved");
    check(fileHolds(path, "value=\"warm\""), "the picked choice was not saved");

    answerFileDialogs(*frame, wxString::FromUTF8(copy));
    sendMenuCommand(*frame, CMD_SAVE_AS);
    check(fileHolds(copy, "value=\"warm\""), "Save As wrote nothing");

    answerFileDialogs(*frame, wxString::FromUTF8(path));
    sendMenuCommand(*frame, CMD_OPEN_FILE);
    check(frame->GetStatusBar()->GetStatusText(0) == wxString::FromUTF8(path) + " loaded.",
          "opening the file again failed");

    // Idle time, as the running application has between commands.
    for (int round = 0; round < 5; round++)
        wxYield();
}

} // namespace

int main(int argc, char **argv)
{
    toolkitWarnings::Install([](const std::string &warning) { check(false, warning.c_str()); });
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->OnInit())
    {
        fprintf(stderr, "The cycle needs a display: run it under xvfb-run.\n");
        return 2;
    }
    runCycle();
    // A window of ours that nobody destroyed would be freed by the toolkit's
    // own clean-up below, out of the leak check's sight: none may be left.
    wxTheApp->ProcessPendingEvents();
    check(wxTopLevelWindows.empty(), "a window outlived the frame");
    wxTheApp->OnExit();
    wxEntryCleanup();
    if (failures == 0)
        printf("The load, edit, save and reload cycle ran.\n");
    return failures == 0 ? 0 : 1;
}
