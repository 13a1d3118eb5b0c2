// The editor's real start-up, made to report and end: main is MyApp::Run and
// OnInit is MyApp::OnInit, exactly as in the program. Afterwards it writes
// what the window shows to standard output, one "probe-<what>: " line each,
// destroys the frame and lets the main loop end. The start-up tests run it
// as a child process, since the toolkit starts only once in a process.
//
// Optional steps between start-up and the report, set by the environment:
//   QUORVEX_PROBE_TYPE           text typed into the first text field
//   QUORVEX_PROBE_OPEN           a path opened through Open File
//   QUORVEX_PROBE_SPARE_MEMORY   bytes of address space allowed beyond what the
//                                process holds, while that file is opened
//   QUORVEX_PROBE_RUN            an executable run on the document; the report
//                                waits until the run has ended (a minute at most)
#include "MyApp.h"
#include "MyFrame.h"
#include "fileNames.h"
#include "pageRows.h"
#include "runPanel.h"

#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>

namespace
{

wxTextCtrl *firstTextField(MyFrame &frame)
{
    wxNotebook *book = frame.CurrentBook();
    // The first page is the one shown at start-up, so it has its windows.
    wxWindow *rows = book->GetPageCount() == 0 ? nullptr : PageContent(book->GetPage(0));
    if (!rows)
        return nullptr;
    for (wxWindow *child : rows->GetChildren())
        if (auto *field = dynamic_cast<wxTextCtrl *>(child))
            return field;
    return nullptr;
}

// The process's address space in bytes, from the kernel's account of it.
rlim_t addressSpaceInUse()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key)
    {
        if (key == "VmSize:")
        {
            rlim_t kilobytes = 0;
            status >> kilobytes;
            return kilobytes * 1024;
        }
        status.ignore(4096, '\n');
    }
    return 0;
}

void openFile(MyFrame &frame, const char *path, const char *spareMemory)
{
    frame.SetFileDialogRunner([path](const MyFrame::FileDialogRequest &)
                              { return MyFrame::FileDialogAnswer{FileNameFromBytes(path)}; });
    // Asked about what was typed, the user goes on to the other file; a load
    // that fails must keep the typed values all the same.
    frame.SetQuestionRunner([](wxMessageDialog &) { return int(wxID_NO); });
    rlimit previous;
    getrlimit(RLIMIT_AS, &previous);
    if (spareMemory)
    {
        const rlimit lowered = {addressSpaceInUse() + strtoull(spareMemory, nullptr, 10), previous.rlim_max};
        setrlimit(RLIMIT_AS, &lowered);
    }
    wxCommandEvent event(wxEVT_MENU, CMD_OPEN_FILE);
    frame.ProcessWindowEvent(event);
    setrlimit(RLIMIT_AS, &previous);
}

bool anyRunGoing(MyFrame &frame)
{
    auto *runs = dynamic_cast<wxNotebook *>(wxWindow::FindWindowByName("runs", &frame));
    for (size_t page = 0; runs && page < runs->GetPageCount(); ++page)
        if (static_cast<RunPanel *>(runs->GetPage(page))->IsGoing())
            return true;
    return false;
}

void runSimulator(MyFrame &frame, const char *executable)
{
    frame.SetFileDialogRunner([executable](const MyFrame::FileDialogRequest &)
                              { return MyFrame::FileDialogAnswer{FileNameFromBytes(executable)}; });
    for (int command : {CMD_SELECT_EXECUTABLE, CMD_RUN})
    {
        wxCommandEvent event(wxEVT_MENU, command);
        frame.ProcessWindowEvent(event);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (anyRunGoing(frame) && std::chrono::steady_clock::now() < deadline)
    {
        wxYield();
        wxMilliSleep(10);
    }
}

void report(MyFrame &frame)
{
    printf("probe-status: %s\n", frame.GetStatusBar()->GetStatusText(0).utf8_str().data());
    printf("probe-path:");
    for (unsigned char byte : FileNameBytes(frame.ParametersPath()))
        printf(" %02x", byte);
    printf("\nprobe-pages: %zu\n", frame.CurrentBook()->GetPageCount());
    wxTextCtrl *field = firstTextField(frame);
    printf("probe-first-field: %s\n", field ? field->GetValue().utf8_str().data() : "(none)");
    fflush(stdout);
}

class ProbeApp : public MyApp
{
  public:
    bool OnInit() override
    {
        if (!MyApp::OnInit())
            return false;
        MyFrame *frame = dynamic_cast<MyFrame *>(GetTopWindow());
        if (!frame)
            return false;
        if (const char *typed = getenv("QUORVEX_PROBE_TYPE"))
            if (wxTextCtrl *field = firstTextField(*frame))
                field->ChangeValue(wxString::FromUTF8(typed));
        if (const char *path = getenv("QUORVEX_PROBE_OPEN"))
            openFile(*frame, path, getenv("QUORVEX_PROBE_SPARE_MEMORY"));
        if (const char *executable = getenv("QUORVEX_PROBE_RUN"))
            runSimulator(*frame, executable);
        report(*frame);
        frame->Destroy();
        return true;
    }
};

} // namespace

int main(int argc, char **argv)
{
    return MyApp::Run(new ProbeApp, argc, argv);
}
