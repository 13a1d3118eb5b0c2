// A simulator that floods its output as fast as it can, run from the editor,
// beside the same simulator writing to a file in the same folder. For each
// run it measures, while the flood lasts:
//   key        how long a key for a text field waits until the field has
//              taken it and is drawn again: the key is queued to the GUI
//              thread from another thread every 20 ms, as the display
//              connection queues a real one, and timed until the field's
//              repaint has been done (median and 95th percentile);
//   memory     the growth of the editor's resident size, at its peak;
//   time       the simulator's time run from the editor (from Run until it
//              was collected) and until the editor shows its end, against
//              the simulator's own time writing to a file;
//   idle key   the same key while nothing runs, in the same session: what
//              the machine itself gives the window's thread;
// and checks that the run's log holds every byte, in order. Prints medians.
//
//   quorvex-floodbench [--runs N] [--megabytes N]     needs a display (Xvfb)
#include "heapSetup.h"
#include "measure.h"
#include "runsTestSupport.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/timer.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

const char LINE[] = "step 000123 energy -1.2345678e+02 residual 3.1e-07\n";
const char DOCUMENT[] = "<System><Page><Group><param name=\"Steps\" value=\"10\"/></Group></Page></System>";

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// The simulator: short lines, as fast as the system takes them.
std::string floodScript(long bytes)
{
    return std::string("yes '") + std::string(LINE, sizeof LINE - 2) + "' | head -c " +
           std::to_string(bytes) + "\n";
}

std::string expectedOutput(long bytes)
{
    std::string output;
    output.reserve(static_cast<size_t>(bytes));
    while (output.size() < static_cast<size_t>(bytes))
        output += LINE;
    output.resize(static_cast<size_t>(bytes));
    return output;
}

// The simulator with its output on a file in its folder; answers seconds.
double timeWritingToFile(const std::string &simulator, const std::string &output)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    const char *argv[] = {simulator.c_str(), "document", nullptr};
    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    double seconds = -1;
    if (posix_spawn(&pid, simulator.c_str(), &actions, nullptr, const_cast<char *const *>(argv), environ) ==
        0)
    {
        waitpid(pid, nullptr, 0);
        seconds = secondsSince(start);
    }
    posix_spawn_file_actions_destroy(&actions);
    return seconds;
}

struct RunFigures
{
    double simulatorSeconds = 0;
    double floodSeconds = 0;
    std::vector<double> keyMilliseconds;
    long memoryGrowth = 0;
    bool logComplete = false;
};

// Queues a key for the field every 20 ms until stopped, and samples the
// resident size meanwhile.
class KeyTyper
{
  public:
    explicit KeyTyper(wxTextCtrl *field) : m_field(field), m_thread([this] { Type(); }) {}
    ~KeyTyper()
    {
        m_stop = true;
        m_thread.join();
        // Keys still queued refer to this typer: they are handled now.
        wxTheApp->ProcessPendingEvents();
    }
    std::vector<double> Latencies()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_latencies;
    }
    long PeakResident() const { return m_peakResident; }

  private:
    void Type()
    {
        while (!m_stop)
        {
            const Clock::time_point queued = Clock::now();
            wxTheApp->CallAfter(
                [this, queued]
                {
                    m_field->AppendText("7");
                    m_field->Update();
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_latencies.push_back(secondsSince(queued) * 1000);
                });
            m_peakResident = std::max(m_peakResident.load(), residentBytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    wxTextCtrl *m_field;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_peakResident{0};
    std::mutex m_mutex;
    std::vector<double> m_latencies;
    std::thread m_thread;
};

// Runs the event loop until the entry shows the run's end.
void RunUntilEnded(RunPanel *entry)
{
    wxGUIEventLoop loop;
    wxTimer poll;
    poll.Bind(wxEVT_TIMER,
              [&](wxTimerEvent &)
              {
                  if (!entry->IsGoing())
                      loop.Exit();
              });
    poll.Start(5);
    loop.Run();
}

// The key's delay while the window has nothing else to do, for `seconds`.
std::vector<double> IdleKeyMilliseconds(wxTextCtrl *field, int seconds)
{
    KeyTyper typer(field);
    wxGUIEventLoop loop;
    wxTimer end;
    end.Bind(wxEVT_TIMER, [&](wxTimerEvent &) { loop.Exit(); });
    end.StartOnce(seconds * 1000);
    loop.Run();
    return typer.Latencies();
}

RunFigures FloodFromTheEditor(MyFrame &frame, wxTextCtrl *field, size_t run, const std::string &expected)
{
    RunFigures figures;
    const long before = residentBytes();
    Clock::time_point start;
    RunPanel *entry = nullptr;
    {
        KeyTyper typer(field);
        start = Clock::now();
        guitest::sendMenuCommand(frame, CMD_RUN);
        entry = guitest::runEntry(frame, run);
        if (!entry)
            return figures;
        RunUntilEnded(entry);
        figures.floodSeconds = secondsSince(start);
        figures.simulatorSeconds = std::chrono::duration<double>(entry->RunTime()).count();
        figures.keyMilliseconds = typer.Latencies();
        figures.memoryGrowth = typer.PeakResident() - before;
    }
    std::string log;
    figures.logComplete =
        readFile(guitest::entryRow(entry, "Log file").utf8_string(), &log) && log == expected;
    return figures;
}

} // namespace

int main(int argc, char **argv)
{
    // The editor's own heap, so that its memory is measured as users have it.
    setUpHeap(argv);
    int runs = 5;
    long megabytes = 100;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (strcmp(argv[i], "--runs") == 0)
            runs = atoi(argv[i + 1]);
        else if (strcmp(argv[i], "--megabytes") == 0)
            megabytes = atol(argv[i + 1]);
    }
    const long bytes = megabytes * 1000 * 1000;

    wxApp::SetInstance(new wxApp);
    int toolkitArgc = 1;
    if (!wxEntryStart(toolkitArgc, argv) || !wxTheApp->OnInit())
    {
        fprintf(stderr, "The flood benchmark needs a display: run it under xvfb-run.\n");
        return 1;
    }

    scratch::Folder folder("quorvex-flood");
    guitest::StateHome stateHome(folder / "state");
    const std::string simulator = guitest::writeScript(folder / "simulator", floodScript(bytes));
    const std::string expected = expectedOutput(bytes);

    std::vector<double> fileSeconds;
    for (int run = 0; run < runs; ++run)
        fileSeconds.push_back(timeWritingToFile(simulator, folder / "output.txt"));
    unlink((folder / "output.txt").c_str());

    bool allComplete = true;
    std::vector<double> simulatorSeconds, floodSeconds, keyMedians, keyHigh, idleKeyMedians, growth;
    {
        guitest::WorkingDirectoryGuard workingDirectory;
        scratch::writeFile(folder / "parameters.xml", DOCUMENT);
        guitest::FramePtr frame = guitest::newFrame();
        frame->LoadFromPath(wxString::FromUTF8(folder / "parameters.xml"));
        guitest::selectExecutable(*frame, simulator);
        wxTextCtrl *field = dynamic_cast<wxTextCtrl *>(guitest::childAt(guitest::page(*frame, 0), 1));
        for (int run = 0; run < runs && field; ++run)
        {
            idleKeyMedians.push_back(median(IdleKeyMilliseconds(field, 1)));
            const RunFigures figures = FloodFromTheEditor(*frame, field, static_cast<size_t>(run), expected);
            simulatorSeconds.push_back(figures.simulatorSeconds);
            floodSeconds.push_back(figures.floodSeconds);
            keyMedians.push_back(median(figures.keyMilliseconds));
            keyHigh.push_back(percentile(figures.keyMilliseconds, 0.95));
            growth.push_back(static_cast<double>(figures.memoryGrowth) / 1e6);
            allComplete = allComplete && figures.logComplete;
            fprintf(stderr, "run %d: %.2f s, key median %.1f ms (%zu keys), +%.1f MB, log %s\n", run + 1,
                    figures.floodSeconds, median(figures.keyMilliseconds), figures.keyMilliseconds.size(),
                    growth.back(), figures.logComplete ? "complete" : "INCOMPLETE");
        }
        frame->SetQuestionRunner([](wxMessageDialog &) { return int(wxID_NO); });
    }

    printf("%s, load %s\n", machineLine().c_str(), loadAverage().c_str());
    printf("flood of %ld MB of %zu-byte lines, %d runs, medians\n", megabytes, sizeof LINE - 1, runs);
    printf("  simulator writing to a file     %8.3f s\n", median(fileSeconds));
    printf("  simulator run from the editor   %8.3f s   (%.2fx; target at most 1.5x)\n",
           median(simulatorSeconds), median(simulatorSeconds) / median(fileSeconds));
    printf("  until the editor shows its end  %8.3f s   (%.2fx)\n", median(floodSeconds),
           median(floodSeconds) / median(fileSeconds));
    printf("  key drawn, median               %8.1f ms  (target at most 100 ms)\n", median(keyMedians));
    printf("  key drawn, 95th percentile      %8.1f ms\n", median(keyHigh));
    printf("  key drawn, nothing running      %8.1f ms  (the same session, no run)\n",
           median(idleKeyMedians));
    printf("  resident growth at peak         %8.1f MB  (target at most 50 MB)\n", median(growth));
    printf("  log holds every byte in order   %s\n", allComplete ? "yes, every run" : "NO");

    wxTheApp->OnExit();
    wxEntryCleanup();
    return allComplete ? 0 : 1;
}
