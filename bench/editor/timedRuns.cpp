#include "timedRuns.h"

#include "MyApp.h"
#include "MyFrame.h"
#include "sampleDocument.h"
#include "toolkitBaseline.h"

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <stdio.h>
#include <time.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
long long nanosecondsOf(clockid_t clock)
{
    timespec now;
    clock_gettime(clock, &now);
    return (long long)now.tv_sec * 1000000000LL + now.tv_nsec;
}
} // namespace

long long monotonicNanoseconds()
{
    return nanosecondsOf(CLOCK_MONOTONIC);
}

long long processCpuNanoseconds()
{
    return nanosecondsOf(CLOCK_PROCESS_CPUTIME_ID);
}

namespace
{

// FNV-1a over a description of every page and window: class, place, size,
// text and whether the background is red. Equal for the editor and the
// baseline when they show the same thing.
class WindowTreeHash
{
  public:
    unsigned long long Of(wxNotebook *book)
    {
        for (size_t p = 0; p < book->GetPageCount(); p++)
        {
            Add(book->GetPageText(p));
            for (wxWindow *window : book->GetPage(p)->GetChildren())
                Add(Describe(window));
        }
        return m_hash;
    }

  private:
    static wxString Describe(wxWindow *window)
    {
        wxString content;
        if (auto *entry = dynamic_cast<wxTextEntry *>(window))
            content = entry->GetValue();
        else if (auto *control = dynamic_cast<wxControl *>(window))
            content = control->GetLabel();
        const wxRect place = window->GetRect();
        return wxString::Format("%s %d %d %d %d %d %s", window->GetClassInfo()->GetClassName(), place.x,
                                place.y, place.width, place.height, window->GetBackgroundColour() == *wxRED,
                                content);
    }

    void Add(const wxString &text)
    {
        for (unsigned char byte : text.utf8_string())
            m_hash = (m_hash ^ byte) * 0x100000001B3ULL;
        m_hash = (m_hash ^ 0xFF) * 0x100000001B3ULL; // separator
    }

    unsigned long long m_hash = 0xCBF29CE484222325ULL;
};

struct Step
{
    const char *name;
    std::function<void()> action;
};

// Times the start-up from OnInit to the first idle event, then each step
// from its start to the first idle event after it. Between steps it lets the
// display settle, so that no step pays for drawing left over from the one
// before.
class SessionClock : public wxEvtHandler
{
  public:
    void Start(wxApp &app)
    {
        m_init = Now();
        app.Bind(wxEVT_IDLE, &SessionClock::onIdle, this);
        m_settle.SetOwner(this);
        Bind(wxEVT_TIMER, &SessionClock::onTimer, this);
    }

    void Follow(std::function<wxNotebook *()> book, std::vector<Step> steps)
    {
        m_book = std::move(book);
        m_steps = std::move(steps);
    }

  private:
    static const int SETTLE_MS = 200;

    // Wall-clock and CPU time of this process, both in nanoseconds.
    struct Instant
    {
        long long wall, cpu;
    };

    static Instant Now() { return {monotonicNanoseconds(), processCpuNanoseconds()}; }

    void onIdle(wxIdleEvent &event)
    {
        event.Skip();
        const Instant now = Now();
        if (m_phase == STARTING)
        {
            printf("init %lld %lld\nidle %lld %lld\nshown %016llx\n", m_init.wall, m_init.cpu, now.wall,
                   now.cpu, WindowTreeHash().Of(m_book()));
            Settle();
        }
        else if (m_phase == STEPPING)
        {
            printf("%s %.3f %.3f\n", m_steps[m_next].name, (double)(now.wall - m_started.wall) / 1e6,
                   (double)(now.cpu - m_started.cpu) / 1e6);
            m_next++;
            Settle();
        }
    }

    void onTimer(wxTimerEvent &)
    {
        if (m_next == m_steps.size())
        {
            printf("saved %016llx\n", WindowTreeHash().Of(m_book()));
            fflush(stdout);
            m_phase = DONE;
            for (wxWindow *window : wxTopLevelWindows)
                window->Destroy();
            return;
        }
        m_phase = STEPPING;
        m_started = Now();
        m_steps[m_next].action();
        wxWakeUpIdle();
    }

    void Settle()
    {
        m_phase = SETTLING;
        m_settle.StartOnce(SETTLE_MS);
    }

    enum Phase
    {
        STARTING,
        SETTLING,
        STEPPING,
        DONE
    };
    Phase m_phase = STARTING;
    Instant m_init = {0, 0};
    Instant m_started = {0, 0};
    std::function<wxNotebook *()> m_book;
    std::vector<Step> m_steps;
    size_t m_next = 0;
    wxTimer m_settle;
};

// The application's own start: MyApp::OnInit with the document's path as
// the first argument.
class TimedEditorApp : public MyApp
{
  public:
    bool OnInit() override
    {
        m_clock.Start(*this);
        if (!MyApp::OnInit())
            return false;
        MyFrame *frame = dynamic_cast<MyFrame *>(GetTopWindow());
        if (!frame)
            return false;
        m_clock.Follow([frame] { return frame->CurrentBook(); },
                       {{"build", [frame] { frame->BuildPages(); }},
                        {"save", [frame] { frame->SaveDocumentTo(frame->ParametersPath()); }}});
        return true;
    }

  private:
    SessionClock m_clock;
};

class TimedToolkitApp : public wxApp
{
  public:
    explicit TimedToolkitApp(std::vector<PlannedPage> pages) : m_pages(std::move(pages)) {}

    bool OnInit() override
    {
        m_clock.Start(*this);
        ToolkitFrame *frame = new ToolkitFrame(std::move(m_pages));
        frame->Show(true);
        frame->BuildPages();
        m_clock.Follow([frame] { return frame->Book(); }, {{"build", [frame] { frame->BuildPages(); }},
                                                           {"save", [frame]
                                                            {
                                                                frame->ReadFields();
                                                                frame->BuildPages();
                                                            }}});
        return true;
    }

  private:
    std::vector<PlannedPage> m_pages;
    SessionClock m_clock;
};

} // namespace

int runTimedSession(bool editor, int parameters, const char *path, char *program)
{
    // The application sees its own name and the document, as on a command line.
    char *arguments[] = {program, const_cast<char *>(path), nullptr};
    int count = 2;
    // The baseline's plan is made before the application starts: it is no
    // part of the toolkit's cost.
    wxApp::SetInstance(editor
                           ? static_cast<wxApp *>(new TimedEditorApp)
                           : new TimedToolkitApp(planPages(generateSampleDocument(SAMPLE_SEED, parameters))));
    return wxEntry(count, arguments);
}
