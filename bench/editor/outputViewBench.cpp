#include "outputViewBench.h"

#include "outputTail.h"
#include "runPanel.h"

#include <wx/app.h>
#include <wx/frame.h>

#include <valgrind/callgrind.h>

#include <dirent.h>
#include <sys/stat.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <functional>
#include <string>

const char *const OUTPUT_VIEW_SESSION = "--output-view-session";

namespace
{
constexpr size_t LINES_PER_UPDATE = 100;
// Updates of each pass. A draw costs some 300 times what the view's own work
// does, mostly the toolkit's text drawn into the frame (and callgrind runs it
// 50 times slower); fewer draws give the same figure per draw.
constexpr size_t UPDATES[] = {100, 100, 10};

// The names of an update's parts in the session's dumps, as the driver reads them.
const char *const PART_DUMPS[] = {"tail", "show", "draw"};

// Lines of the kind a simulator logs, each other than the one before it.
std::string OutputLines(size_t first, size_t count)
{
    std::string text;
    char line[96];
    for (size_t i = first; i < first + count; ++i)
    {
        snprintf(line, sizeof line, "step %7zu  t=%9.4f s  residual %.3e  accepted\n", i, (double)i * 0.002,
                 1.0 / (double)(i + 1));
        text += line;
    }
    return text;
}

class OutputViewApp : public wxApp
{
  public:
    bool OnInit() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Output", wxDefaultPosition, wxSize(800, 600));
        m_view = new RunOutputView(m_frame, "/tmp/");
        m_view->Bind(wxEVT_PAINT, &OutputViewApp::onPaint, this);
        Bind(wxEVT_IDLE, &OutputViewApp::onIdle, this);
        m_frame->Show();
        return true;
    }

    int OnRun() override
    {
        const int status = wxApp::OnRun();
        return m_failed ? 1 : status;
    }

  private:
    void onPaint(wxPaintEvent &event)
    {
        event.Skip();
        m_paints++;
    }

    // Measures once the frame is on the screen and the view has been drawn.
    void onIdle(wxIdleEvent &event)
    {
        event.Skip();
        if (m_measured || m_paints == 0)
            return;
        m_measured = true;
        Measure();
        m_frame->Destroy();
    }

    // The parts of an update, one of which a pass counts.
    enum Part
    {
        TAIL,
        SHOW,
        DRAW,
        PART_COUNT
    };

    void Measure()
    {
        Update(PART_COUNT);
        for (int part = 0; part < PART_COUNT; part++)
            Pass(static_cast<Part>(part));
        if (m_view->LineCount() != OutputTail::MAX_LINES)
            Fail("the view holds " + std::to_string(m_view->LineCount()) + " lines");
    }

    // UPDATES[part] updates, counting `part` only, then a dump of it by its
    // name; only the draw's pass draws.
    void Pass(Part part)
    {
        const long paintsBefore = m_paints;
        CALLGRIND_ZERO_STATS;
        for (size_t u = 0; u < UPDATES[part]; ++u)
            Update(part);
        CALLGRIND_DUMP_STATS_AT(PART_DUMPS[part]);
        if (part == DRAW && m_paints - paintsBefore < (long)UPDATES[part])
            Fail("the view was drawn " + std::to_string(m_paints - paintsBefore) + " times in " +
                 std::to_string(UPDATES[part]) + " updates");
    }

    // As a run does: the tail takes the next lines of output (the first
    // update fills it), the view shows what it keeps, and the screen's next
    // frame draws the rows that changed. `counted` is counted; the first
    // update draws the full view.
    void Update(Part counted)
    {
        const size_t count = m_written == 0 ? OutputTail::MAX_LINES : LINES_PER_UPDATE;
        const std::string text = OutputLines(m_written, count);
        m_written += count;
        std::vector<std::string> lines;
        size_t dropped = 0;
        Run(counted == TAIL,
            [&]
            {
                m_tail.Append(text.data(), text.size());
                lines = m_tail.Lines();
                dropped = m_tail.TakeDropped();
            });
        Run(counted == SHOW, [&] { m_view->ShowLines(std::move(lines), dropped); });
        if (counted == DRAW || counted == PART_COUNT)
            Run(counted == DRAW, [&] { m_view->Update(); });
    }

    static void Run(bool counted, const std::function<void()> &work)
    {
        if (counted)
            CALLGRIND_TOGGLE_COLLECT;
        work();
        if (counted)
            CALLGRIND_TOGGLE_COLLECT;
    }

    void Fail(const std::string &why)
    {
        fprintf(stderr, "check failed: %s\n", why.c_str());
        m_failed = true;
    }

    wxFrame *m_frame = nullptr;
    RunOutputView *m_view = nullptr;
    OutputTail m_tail;
    size_t m_written = 0;
    long m_paints = 0;
    bool m_measured = false;
    bool m_failed = false;
};

// This program's own path: valgrind, not this program, runs it.
std::string OwnPath()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    return length > 0 ? std::string(path, (size_t)length) : std::string();
}

// The instructions of the dump `name` among callgrind's files in `folder`.
bool DumpedInstructions(const std::string &folder, const char *name, double *instructions)
{
    DIR *directory = opendir(folder.c_str());
    if (!directory)
        return false;
    bool found = false;
    const std::string trigger = std::string("desc: Trigger: Client Request: ") + name + "\n";
    while (dirent *entry = readdir(directory))
    {
        std::string text;
        if (strncmp(entry->d_name, "callgrind.", 10) != 0 || !readFile(folder + "/" + entry->d_name, &text) ||
            text.find(trigger) == std::string::npos)
            continue;
        const size_t summary = text.find("\nsummary: ");
        found = summary != std::string::npos && sscanf(text.c_str() + summary, "\nsummary: %lf", instructions) == 1;
        break;
    }
    closedir(directory);
    return found;
}
// `folder` and the files in it.
void RemoveFiles(const std::string &folder)
{
    if (DIR *directory = opendir(folder.c_str()))
    {
        while (dirent *entry = readdir(directory))
            if (entry->d_name[0] != '.')
                unlink((folder + "/" + entry->d_name).c_str());
        closedir(directory);
    }
    rmdir(folder.c_str());
}
} // namespace

int runOutputViewSession(char *program)
{
    char *arguments[] = {program, nullptr};
    int count = 1;
    wxApp::SetInstance(new OutputViewApp);
    return wxEntry(count, arguments);
}

bool measureOutputView(const std::string &folder, const std::vector<EnvironmentChange> &changes,
                       OutputViewCost *cost)
{
    const std::string files = folder + "/output-view";
    std::string ignored;
    if (mkdir(files.c_str(), 0700) != 0)
        return fail("cannot make " + files);
    const bool ran = runProgram({"valgrind", "--tool=callgrind", "--collect-atstart=no", "--quiet",
                                 "--callgrind-out-file=" + files + "/callgrind.out", OwnPath(), OUTPUT_VIEW_SESSION},
                                &ignored, changes);
    double *parts[] = {&cost->tail, &cost->show, &cost->draw};
    bool ok = ran;
    for (size_t part = 0; ok && part < 3; part++)
    {
        ok = DumpedInstructions(files, PART_DUMPS[part], parts[part]);
        *parts[part] /= (double)UPDATES[part];
    }
    RemoveFiles(files);
    if (!ran)
        return fail("the output view's session did not run under callgrind to its end");
    return ok || fail("callgrind left no count of the output view's updates");
}
