#include "timedRuns.h"

#include "MyApp.h"
#include "MyFrame.h"
#include "findBar.h"
#include "generate.h"
#include "parameterFields.h"
#include "toolkitBaseline.h"
#include "windowDescriber.h"

#include <wx/app.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <gtk/gtk.h>

#include <stdio.h>
#include <stdlib.h>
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

// FNV-1a over a description of every page and of every control on it, at
// any depth (the editor's page holds its controls in a content window, the
// baseline's page holds them itself): class, place, size, text and whether
// the background is red. Equal for the editor and the baseline when they
// show the same thing.
class WindowTreeHash
{
  public:
    unsigned long long Of(wxNotebook *book)
    {
        for (size_t p = 0; p < book->GetPageCount(); p++)
        {
            Add(book->GetPageText(p));
            AddControls(book->GetPage(p));
        }
        return m_hash;
    }

  private:
    void AddControls(wxWindow *parent)
    {
        for (wxWindow *window : parent->GetChildren())
        {
            if (dynamic_cast<wxControl *>(window))
                Add(Describe(window));
            else
                AddControls(window);
        }
    }

    static wxString Describe(wxWindow *window)
    {
        const guitest::Shown shown = guitest::describe(window);
        return wxString::Format("%s %d %d %d %d %d %s", shown.kind, shown.position.x, shown.position.y,
                                shown.size.x, shown.size.y, window->GetBackgroundColour() == *wxRED, shown.content);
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

// Makes every page the selection in turn, as a user who looks at each does.
void showEveryPage(wxNotebook *book)
{
    for (size_t p = 0; p < book->GetPageCount(); p++)
        book->SetSelection(p);
}

// Times the start-up from OnInit to the first idle event, then each step
// from its start to the first idle event after it. Between steps it lets the
// display settle, so that no step pays for drawing left over from the one
// before. After the last step, untimed: every page shown and described,
// `save` once more, every page shown and described again.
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

    // Times the first drawing of the status line that reaches the screen:
    // its paint, then the end of the toolkit's frame that held it, then a
    // round trip, after which the display server has drawn that frame.
    void WatchFirstDraw(wxWindow *statusLine)
    {
        m_statusLine = statusLine;
        statusLine->Bind(wxEVT_PAINT, &SessionClock::onStatusPaint, this);
    }

    // With `check` false the session quits after its last step.
    void Follow(std::function<wxNotebook *()> book, std::vector<Step> steps, std::function<void()> save, bool check)
    {
        m_book = std::move(book);
        m_steps = std::move(steps);
        m_save = std::move(save);
        m_check = check;
    }

  private:
    // The toolkit keeps drawing for about 250 ms after a page is shown (its
    // transitions, at the display's frame rate); a shorter wait lets the next
    // step pay for those frames.
    static const int SETTLE_MS = 500;
    // How many settling waits the first step gives the first drawing.
    static const int MAX_DRAW_WAITS = 20;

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
            printf("init %lld %lld\nidle %lld %lld\n", m_init.wall, m_init.cpu, now.wall, now.cpu);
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

    void onStatusPaint(wxPaintEvent &event)
    {
        event.Skip();
        if (m_afterPaint != 0 || m_drawn)
            return;
        m_frameClock = gtk_widget_get_frame_clock(m_statusLine->GetHandle());
        m_afterPaint = g_signal_connect(m_frameClock, "after-paint", G_CALLBACK(onAfterPaint), this);
    }

    static void onAfterPaint(GdkFrameClock *, gpointer data)
    {
        SessionClock *clock = static_cast<SessionClock *>(data);
        gdk_display_sync(gdk_display_get_default());
        const Instant now = Now();
        printf("drawn %lld %lld\n", now.wall, now.cpu);
        clock->m_drawn = true;
        g_signal_handler_disconnect(clock->m_frameClock, clock->m_afterPaint);
        clock->m_afterPaint = 0;
    }

    // The first step waits for the first drawing, which can come after the
    // first idle event; a window never drawn ends the wait after a while,
    // and the driver finds no figure.
    bool WaitingForFirstDraw()
    {
        return m_statusLine && !m_drawn && m_next == 0 && m_drawWaits++ < MAX_DRAW_WAITS;
    }

    void onTimer(wxTimerEvent &)
    {
        if (WaitingForFirstDraw())
        {
            m_settle.StartOnce(SETTLE_MS);
            return;
        }
        if (m_next == m_steps.size())
        {
            CheckAndQuit();
            return;
        }
        m_phase = STEPPING;
        m_started = Now();
        m_steps[m_next].action();
        wxWakeUpIdle();
    }

    void CheckAndQuit()
    {
        m_phase = DONE;
        if (m_check)
            Check();
        fflush(stdout);
        for (wxWindow *window : wxTopLevelWindows)
            window->Destroy();
    }

    void Check()
    {
        showEveryPage(m_book());
        printf("shown %016llx\n", WindowTreeHash().Of(m_book()));
        m_save();
        showEveryPage(m_book());
        printf("saved %016llx\n", WindowTreeHash().Of(m_book()));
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
    std::function<void()> m_save;
    bool m_check = true;
    size_t m_next = 0;
    wxTimer m_settle;
    wxWindow *m_statusLine = nullptr;
    GdkFrameClock *m_frameClock = nullptr;
    gulong m_afterPaint = 0;
    bool m_drawn = false;
    int m_drawWaits = 0;
};

// The first text field of a page, at any depth, or null.
wxTextCtrl *firstTextField(wxWindow *parent)
{
    for (wxWindow *window : parent->GetChildren())
    {
        if (auto *field = dynamic_cast<wxTextCtrl *>(window))
            return field;
        if (wxTextCtrl *field = firstTextField(window))
            return field;
    }
    return nullptr;
}

// A keystroke in the first text field of the page, as typing inserts it.
void typeInPage(wxNotebook *book, int page)
{
    if (wxTextCtrl *field = firstTextField(book->GetPage((size_t)page)))
    {
        field->SetInsertionPointEnd();
        field->WriteText("1");
    }
}

// The steps both sides time, in this order; `more` after the rebuild.
std::vector<Step> timedSteps(std::function<wxNotebook *()> book, int pageToSelect, std::function<void()> save,
                             std::function<void()> rebuild, std::vector<Step> more)
{
    std::vector<Step> steps;
    if (pageToSelect > 0)
        steps.push_back({"select", [book, pageToSelect] { book()->SetSelection((size_t)pageToSelect); }});
    steps.push_back({"save", save});
    steps.push_back({"build", rebuild});
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Says whether the page's tab shows the edited mark, so that the driver
// can tell that the editor without marks showed none; then takes the two
// keystrokes out again, so that both sides show what they were built with
// when the check describes them.
void untypeInPage(wxNotebook *book, int page)
{
    printf("marked %d\n", book->GetPageText((size_t)page).StartsWith("*") ? 1 : 0);
    if (wxTextCtrl *field = firstTextField(book->GetPage((size_t)page)))
        field->Remove(field->GetLastPosition() - 2, field->GetLastPosition());
}

// The keystrokes in a field of a built page: the first makes it edited,
// which the editor marks; the second changes nothing but the text.
std::vector<Step> fieldKeystrokes(std::function<wxNotebook *()> book, int page)
{
    return {{"fieldkey", [book, page] { typeInPage(book(), page); }},
            {"fieldkey2", [book, page] { typeInPage(book(), page); }},
            {"untype", [book, page] { untypeInPage(book(), page); }}};
}

void sendCommand(MyFrame *frame, int id)
{
    wxCommandEvent command(wxEVT_MENU, id);
    command.SetEventObject(frame);
    frame->ProcessWindowEvent(command);
}

// Ctrl+Z of the last step (the keystrokes taken out again, in the field of
// the page just typed in) while the first page is shown: its built page is
// shown, its field gets the focus. Ctrl+Shift+Z then takes the keystrokes
// out again, so that the check finds the page as it was built.
std::vector<Step> undoSteps(MyFrame *frame)
{
    auto showFirst = [frame] { frame->CurrentBook()->SetSelection(0); };
    return {{"showfirst", showFirst},
            {"undo", [frame] { sendCommand(frame, CMD_UNDO); }},
            {"showfirst2", showFirst},
            {"redo", [frame] { sendCommand(frame, CMD_REDO); }}};
}

// The name of the page's first param that has no options: the param of its
// first text field.
std::string firstFreeParamName(const ElementHandle &pageElement)
{
    for (int g = 0; g < pageElement.childCount(); g++)
    {
        const ElementHandle group = pageElement.childAt(g);
        int cursor = 0;
        for (ElementHandle param = group.childNamed("param", &cursor); !param.isNull();
             param = group.childNamed("param", &cursor))
            if (param.childNamed("option").isNull())
                return param.attributeNamed("name");
    }
    return std::string();
}

// The find bar, on the editor only: opening it (which indexes the tree), a
// keystroke that finds thousands of parameters, then Enter on the match of
// the selected page's first text field, a page not shown since the rebuild;
// then the keystrokes in that field.
std::vector<Step> findSteps(MyFrame *frame, int page)
{
    const std::string name = firstFreeParamName(frame->Document().childAt(page));
    auto entry = [frame] { return frame->CurrentFindBar()->Entry(); };
    std::vector<Step> steps = {
        {"findopen",
         [frame]
         {
             wxCommandEvent command(wxEVT_MENU, CMD_FIND);
             command.SetEventObject(frame);
             frame->ProcessWindowEvent(command);
         }},
        {"findkey", [entry] { entry()->WriteText("a"); }},
        {"findset", [entry, name] { entry()->SetValue(wxString::FromUTF8(name)); }},
        {"goto", [frame, entry] { frame->CurrentFindBar()->HandleKey(WXK_RETURN, false, entry()); }},
    };
    for (const Step &step : fieldKeystrokes([frame] { return frame->CurrentBook(); }, page))
        steps.push_back(step);
    for (const Step &step : undoSteps(frame))
        steps.push_back(step);
    return steps;
}

// The application's own start: MyApp::OnInit with the document's path as
// the first argument.
class TimedEditorApp : public MyApp
{
  public:
    TimedEditorApp(int pageToSelect, Side side, bool check)
        : m_pageToSelect(pageToSelect), m_side(side), m_check(check)
    {
    }

    bool OnInit() override
    {
        m_clock.Start(*this);
        if (!MyApp::OnInit())
            return false;
        MyFrame *frame = dynamic_cast<MyFrame *>(GetTopWindow());
        if (!frame)
            return false;
        // Bound after the frame's own handler, so called before it: the frame
        // never hears that a field became edited.
        if (m_side == Side::EDITOR_WITHOUT_MARKS)
            frame->Bind(EVT_FIELD_EDITED_CHANGED, [](wxCommandEvent &) {});
        // The same way, the history never hears a keystroke.
        if (m_side == Side::EDITOR_WITHOUT_HISTORY)
            frame->Bind(wxEVT_TEXT, [](wxCommandEvent &) {});
        auto book = [frame] { return frame->CurrentBook(); };
        // Alt-S: the Save command of the File menu, as its accelerator sends it.
        auto save = [frame]
        {
            wxCommandEvent command(wxEVT_MENU, CMD_SAVE);
            command.SetEventObject(frame);
            frame->ProcessWindowEvent(command);
        };
        std::vector<Step> more;
        if (m_pageToSelect > 0)
            more = findSteps(frame, m_pageToSelect);
        m_clock.Follow(book, timedSteps(book, m_pageToSelect, save, [frame] { frame->BuildPages(); }, more), save,
                       m_check);
        m_clock.WatchFirstDraw(frame->GetStatusBar());
        return true;
    }

  private:
    int m_pageToSelect;
    Side m_side;
    bool m_check;
    SessionClock m_clock;
};

class TimedToolkitApp : public wxApp
{
  public:
    TimedToolkitApp(std::vector<PlannedPage> pages, bool buildWhenShown, int pageToSelect, bool check)
        : m_pages(std::move(pages)), m_buildWhenShown(buildWhenShown), m_pageToSelect(pageToSelect),
          m_check(check)
    {
    }

    bool OnInit() override
    {
        m_clock.Start(*this);
        ToolkitFrame *frame = new ToolkitFrame(std::move(m_pages), m_buildWhenShown);
        frame->Show(true);
        frame->BuildPages();
        auto book = [frame] { return frame->Book(); };
        auto save = [frame]
        {
            frame->ReadFields();
            frame->BuildPages();
        };
        // The rebuild shows the first page: the selected one is shown again
        // before its field is typed in, as the editor's go-to shows it.
        std::vector<Step> more;
        if (m_pageToSelect > 0)
        {
            const int page = m_pageToSelect;
            more.push_back({"show", [book, page] { book()->SetSelection((size_t)page); }});
            for (const Step &step : fieldKeystrokes(book, page))
                more.push_back(step);
        }
        m_clock.Follow(book, timedSteps(book, m_pageToSelect, save, [frame] { frame->BuildPages(); }, more), save,
                       m_check);
        m_clock.WatchFirstDraw(frame->GetStatusBar());
        return true;
    }

  private:
    std::vector<PlannedPage> m_pages;
    bool m_buildWhenShown;
    int m_pageToSelect;
    bool m_check;
    SessionClock m_clock;
};

} // namespace

bool isLargePageDocument(const std::string &name)
{
    return name.compare(0, 4, "page") == 0;
}

GeneratedDocument sampleDocument(const std::string &name)
{
    if (isLargePageDocument(name))
        return generateLargePage(SAMPLE_SEED, atol(name.c_str() + 4), LARGE_PAGE_GROUPS);
    return generateParameterCount(SAMPLE_SEED, atol(name.c_str()));
}

int runTimedSession(Side side, const std::string &document, int pageToSelect, bool check, const char *path,
                    char *program)
{
    // The application sees its own name and the document, as on a command line.
    char *arguments[] = {program, const_cast<char *>(path), nullptr};
    int count = 2;
    // The baseline's plan is made before the application starts: it is no
    // part of the toolkit's cost.
    if (side == Side::TOOLKIT)
        wxApp::SetInstance(new TimedToolkitApp(planPages(sampleDocument(document)),
                                               isLargePageDocument(document), pageToSelect, check));
    else
        wxApp::SetInstance(new TimedEditorApp(pageToSelect, side, check));
    return wxEntry(count, arguments);
}
