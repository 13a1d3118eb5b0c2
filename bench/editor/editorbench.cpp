// The editor on generated parameters documents of growing size, beside a
// toolkit baseline that creates every page's windows at once, with no
// document and no logic. Each run is a fresh process for each of the two,
// started as the application starts; for each size it prints medians of:
//   open       from the exec to the first idle event (frame built and shown,
//              the document loaded, its first page built); also from
//              entering OnInit; and from the exec until the status line is
//              first drawn on the screen, as the user sees the window come
//              (the display server done with the toolkit's frame that held
//              it, the tab row and the first page in the same frame);
//   select     making a page that was never shown the selection, until the
//              first idle event;
//   Save       the File menu's Save, as Alt-S sends it (write-back,
//              serialize, atomic write, reload), until the first idle event
//              after the reload;
//   BuildPages then, on the loaded document, until the next idle event;
//   find       on the editor only: Ctrl+F, which indexes the tree; a
//              keystroke in the find entry that finds thousands of
//              parameters, until the list is drawn; Enter on the match of
//              the first text field of the select step's page, never shown
//              since BuildPages, until its field has the focus;
//   field key  a keystroke in that field, which makes it edited (the editor
//              marks it), and a second one, which changes no mark; and the
//              first keystroke again in a session of the editor whose marks
//              are kept from showing: the same keystroke without marks; and
//              once more in a session whose undo history hears no typing:
//              the same keystroke without recording;
//   Ctrl+Z     on the editor only: with the first page shown, Edit › Undo
//              of the last step in that field, until its page is shown and
//              the field has the focus (then Redo takes it out again);
// on the wall clock and as CPU time of the process, with the accessibility
// bus up (when the session has one) and without it, then the targets: open
// at 20 parameters beside the baseline, how open (both ends) and Save at
// 1,000 and 5,000 parameters compare with 20, the find
// keystroke, Enter on a match beside selecting the page by its tab, and the
// marking keystroke beside the same keystroke without marks; and how open
// and selecting a page grow with the page count, 50,000 parameters beside
// 5,000 (a book that restyled every tab per tab added grew with the square
// of the pages). The largest documents (50,000 and 200,000 parameters) are
// measured on the editor alone: the baseline would create every window of
// their 1,000 and 4,000 pages at once. Then documents of one typical page and
// one large page (1,000 rows in 10 groups; 100 in a quick run), whose first
// showing is the select step, beside a baseline that creates a page's
// windows when it is first shown: the editor's cost of a row over the
// toolkit's. Last, in instructions (callgrind, one session in each
// environment), a run's output view holding 10,000 lines: an update of 100
// new lines, the oldest going off the front, as the output's end takes them,
// as the view shows them, and as it is drawn after.
//
//   DOCUMENT: N, the sample document of N parameters; pageN, that of the
//   large page of N rows (sampleDocument)
//
//   quorvex-editorbench [--quick] [--runs N]     needs a display (Xvfb)
//   quorvex-editorbench --generate DOCUMENT    the sample document to stdout
//   quorvex-editorbench --session editor|unmarked|unrecorded|toolkit DOCUMENT PAGE FILE [check]
//                                  one timed session, also for profilers
//   quorvex-editorbench --output-view-session   the output view's session,
//                                  for callgrind with --collect-atstart=no
//
// The first run of each size checks, after every page has been shown and
// outside the timed part, that the editor and the baseline show the same
// pages with the same windows, places and texts, and that a save gives back
// what was shown; a failed check ends the benchmark with status 1. (Showing
// every page of the large document twice takes longer than the timed steps,
// so the other runs leave it out.) Before the first size, one untimed session
// of each side in each environment takes the costs of a fresh display and
// session, which no timed run should pay.
#include "generate.h"
#include "heapSetup.h"
#include "measure.h"
#include "outputViewBench.h"
#include "timedRuns.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

struct Settings
{
    std::vector<int> sizes = {20, 1000, 5000, 50000, 200000};
    int baselineUpTo = 5000; // larger documents: the editor alone
    std::vector<int> largePages = {1000}; // rows of the large page's documents
    int runs = 7;
};

// The measures, in the order the table shows them.
enum Measure
{
    OPEN,
    OPEN_FROM_INIT,
    STATUS_DRAWN,
    SELECT,
    SAVE,
    BUILD_PAGES,
    FIND_OPEN,
    FIND_KEY,
    GO_TO,
    UNDO_HIDDEN,
    FIELD_KEY,
    FIELD_KEY_AGAIN,
    FIELD_KEY_WITHOUT_MARKS,
    FIELD_KEY_WITHOUT_HISTORY,
    MEASURE_COUNT
};

const char *const measureNames[MEASURE_COUNT] = {"open, exec to idle",
                                                 "open, OnInit to idle",
                                                 "open, exec to status drawn",
                                                 "select a page never shown",
                                                 "Save, Alt-S to idle",
                                                 "BuildPages",
                                                 "Ctrl+F, index the tree",
                                                 "keystroke in find entry",
                                                 "Enter on a match, unbuilt",
                                                 "Ctrl+Z, its page hidden",
                                                 "field key, marks it",
                                                 "field key, no mark change",
                                                 "field key, marks kept off",
                                                 "field key, no history"};

// The lines of a session's output that hold the steps' times, by measure;
// null for the measures taken otherwise.
const char *const stepKeys[MEASURE_COUNT] = {nullptr,    nullptr,   nullptr, "select", "save",     "build",
                                             "findopen", "findkey", "goto",  "undo",   "fieldkey", "fieldkey2",
                                             nullptr,    nullptr};

// Where a session runs: with the session's accessibility bus, as on a
// desktop, or with none (no session bus, the toolkit's bridge off).
enum Environment
{
    BUS_UP,
    NO_BUS,
    ENVIRONMENT_COUNT
};

const char *const environmentNames[ENVIRONMENT_COUNT] = {"accessibility bus up", "no accessibility bus"};

const std::vector<EnvironmentChange> &changesFor(Environment environment)
{
    static const std::vector<EnvironmentChange> none;
    static const std::vector<EnvironmentChange> withoutBus = {
        {"DBUS_SESSION_BUS_ADDRESS", nullptr}, {"AT_SPI_BUS_ADDRESS", nullptr}, {"NO_AT_BRIDGE", "1"}};
    return environment == BUS_UP ? none : withoutBus;
}

// Milliseconds of one measure; not measured when negative.
struct Times
{
    double cpu = NOT_MEASURED, wall = NOT_MEASURED;
};

// One session's figures.
struct Session
{
    Times times[MEASURE_COUNT];
    std::string shown, saved; // hashes of every page's windows
};

// Medians over the runs of one size, for each side in each environment.
struct SizeResult
{
    std::string document; // its name for the sessions (sampleDocument)
    int parameters = 0;
    int pageRows = 0; // a large page's document: the rows of its large page
    long pages = 0;
    long groups = 0;
    long choices = 0;
    long blankValues = 0;
    long windows = 0;
    int selectedPage = 0;
    long selectedWindows = 0;
    size_t bytes = 0;
    Times editor[ENVIRONMENT_COUNT][MEASURE_COUNT];
    Times toolkit[ENVIRONMENT_COUNT][MEASURE_COUNT];
};

// The page that the select step shows: of the pages after the first, the one
// whose windows are nearest the document's mean, so that it stands for a
// typical page. 0 when the document has one page.
int typicalPage(const GeneratedDocument &document, long *windows)
{
    const double mean = (double)document.pageWindows() / (double)document.pages.size();
    int best = 0;
    *windows = 0;
    for (size_t p = 1; p < document.pages.size(); p++)
    {
        long count = 0;
        for (const GeneratedGroup &group : document.pages[p].groups)
            count += 1 + 3 * (long)group.parameters.size();
        if (best == 0 || std::fabs((double)count - mean) < std::fabs((double)*windows - mean))
        {
            best = (int)p;
            *windows = count;
        }
    }
    return best;
}

// The rest of the line of `output` that starts with "KEY ".
bool findLine(const std::string &output, const std::string &key, std::string *rest)
{
    const std::string prefix = key + " ";
    for (size_t start = 0; start < output.size();)
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        if (output.compare(start, prefix.size(), prefix) == 0)
        {
            *rest = output.substr(start + prefix.size(), end - start - prefix.size());
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool findPair(const std::string &output, const std::string &key, double *first, double *second)
{
    std::string rest;
    return findLine(output, key, &rest) && sscanf(rest.c_str(), "%lf %lf", first, second) == 2;
}

// The name of a side on the session's command line, and in messages.
const char *sideArgument(Side side)
{
    return side == Side::EDITOR                   ? "editor"
           : side == Side::TOOLKIT                ? "toolkit"
           : side == Side::EDITOR_WITHOUT_HISTORY ? "unrecorded"
                                                  : "unmarked";
}

const char *sideName(Side side)
{
    return side == Side::EDITOR                   ? "the editor"
           : side == Side::TOOLKIT                ? "the baseline"
           : side == Side::EDITOR_WITHOUT_HISTORY ? "the editor without undo history"
                                                  : "the editor without marks";
}

bool sideNamed(const char *argument, Side *named)
{
    for (Side side : {Side::EDITOR, Side::EDITOR_WITHOUT_MARKS, Side::EDITOR_WITHOUT_HISTORY, Side::TOOLKIT})
        if (strcmp(argument, sideArgument(side)) == 0)
        {
            *named = side;
            return true;
        }
    return false;
}

// One session in a fresh process: open, the steps, the checks.
bool runSession(Side side, Environment environment, const SizeResult &size, const std::string &path,
                bool check, Session &session)
{
    const std::string who = std::string(sideName(side)) + " (" + environmentNames[environment] + ")";
    const bool editor = side != Side::TOOLKIT;
    std::string output;
    const long long launched = monotonicNanoseconds();
    std::vector<std::string> arguments = {"--session", sideArgument(side), size.document,
                                          std::to_string(size.selectedPage), path};
    if (check)
        arguments.push_back("check");
    if (!runSelf(arguments, &output, changesFor(environment)))
        return fail(who + " did not run to its end");
    double initWall, initCpu, idleWall, idleCpu, drawnWall, drawnCpu;
    if (!findPair(output, "init", &initWall, &initCpu) || !findPair(output, "idle", &idleWall, &idleCpu) ||
        !findPair(output, "drawn", &drawnWall, &drawnCpu))
        return fail(who + " printed no times");
    if (check && (!findLine(output, "shown", &session.shown) || !findLine(output, "saved", &session.saved)))
        return fail(who + " printed no description of its pages");
    // The reference of the marking keystroke is worth only as much as the
    // marks it kept off.
    std::string marked;
    const bool marks = side == Side::EDITOR || side == Side::EDITOR_WITHOUT_HISTORY;
    if (size.selectedPage > 0 &&
        (!findLine(output, "marked", &marked) || (marked == "1") != marks))
        return fail(who + (marks ? " did not mark the edited field" : " marked the edited field"));
    // The steps after a selection need a page to select; the find steps are
    // the editor's own.
    for (int m = 0; m < MEASURE_COUNT; m++)
    {
        const bool afterSelection = m == SELECT || m >= FIND_OPEN;
        const bool editorOnly = m >= FIND_OPEN && m <= UNDO_HIDDEN;
        if (!stepKeys[m] || (afterSelection && size.selectedPage == 0) || (editorOnly && !editor))
            continue;
        Times &times = session.times[m];
        if (!findPair(output, stepKeys[m], &times.wall, &times.cpu))
            return fail(who + " printed no time for " + stepKeys[m]);
    }
    session.times[OPEN_FROM_INIT] = {(idleCpu - initCpu) / 1e6, (idleWall - initWall) / 1e6};
    // The process's CPU clock starts at the exec.
    session.times[OPEN] = {idleCpu / 1e6, (idleWall - (double)launched) / 1e6};
    session.times[STATUS_DRAWN] = {drawnCpu / 1e6, (drawnWall - (double)launched) / 1e6};
    return true;
}

// Both must show the same windows, and a save must give back what was shown.
bool checkSessions(const Session &editor, const Session &toolkit)
{
    if (editor.shown != toolkit.shown)
        return fail("the editor and the baseline show different windows");
    if (editor.saved != editor.shown)
        return fail("the editor shows other windows after saving");
    if (toolkit.saved != toolkit.shown)
        return fail("the baseline shows other windows after its rebuild");
    return true;
}

// The first programs started in a fresh display and session pay for what a
// desktop did long before the editor starts: the accessibility registry is
// started on the bus for the first program that asks for it, and the toolkit
// probes the display's GL visuals once and leaves the answer on the root
// window. One untimed session of each side in each environment takes those
// costs; they fell on the first timed run, the editor's with the bus.
bool warmUp(const std::vector<Environment> &environments, const SizeResult &size, const std::string &path)
{
    for (Environment environment : environments)
        for (Side side : {Side::EDITOR, Side::TOOLKIT})
        {
            Session ignored;
            if (!runSession(side, environment, size, path, false, ignored))
                return false;
        }
    return true;
}

Times medianTimes(const std::vector<Session> &sessions, int measure)
{
    std::vector<double> cpu, wall;
    for (const Session &session : sessions)
    {
        cpu.push_back(session.times[measure].cpu);
        wall.push_back(session.times[measure].wall);
    }
    return {median(cpu), median(wall)};
}

bool measureSize(const Settings &settings, const std::vector<Environment> &environments, const std::string &folder,
                 bool first, SizeResult &result)
{
    const GeneratedDocument document = sampleDocument(result.document);
    result.parameters = (int)document.parameters;
    result.pages = document.pageCount;
    result.groups = document.groups;
    result.choices = document.choices;
    result.blankValues = document.blankValues;
    result.windows = document.pageWindows();
    result.selectedPage = typicalPage(document, &result.selectedWindows);
    result.bytes = document.text.size();
    const std::string path = folder + "/parameters-" + result.document + ".xml";
    if (!writeFile(path, document.text))
        return fail("cannot write " + path);

    std::vector<Session> editorSessions[ENVIRONMENT_COUNT], toolkitSessions[ENVIRONMENT_COUNT];
    const bool baseline = result.pageRows > 0 || result.parameters <= settings.baselineUpTo;
    bool ok = !first || warmUp(environments, result, path);
    // The sides take turns, and so do the environments, the one that goes
    // first changing each run, so that a busy spell of the machine falls on
    // all of them. The editor without marks is run where there is a field to
    // type in, for its keystroke alone, and checks nothing.
    std::vector<Side> sides = {Side::EDITOR};
    if (baseline)
        sides.push_back(Side::TOOLKIT);
    if (result.selectedPage > 0)
    {
        sides.push_back(Side::EDITOR_WITHOUT_MARKS);
        sides.push_back(Side::EDITOR_WITHOUT_HISTORY);
    }
    for (int run = 0; ok && run < settings.runs; run++)
    {
        for (size_t e = 0; ok && e < environments.size(); e++)
        {
            const Environment environment = environments[(e + (size_t)run) % environments.size()];
            Session editor, toolkit, unmarked, unrecorded;
            const bool check = run == 0 && baseline;
            for (size_t s = 0; ok && s < sides.size(); s++)
            {
                const Side side = sides[(s + (size_t)run) % sides.size()];
                Session &session = side == Side::EDITOR                   ? editor
                                   : side == Side::TOOLKIT                ? toolkit
                                   : side == Side::EDITOR_WITHOUT_HISTORY ? unrecorded
                                                                          : unmarked;
                ok = runSession(side, environment, result, path,
                                check && (side == Side::EDITOR || side == Side::TOOLKIT), session);
            }
            ok = ok && (!check || checkSessions(editor, toolkit));
            editor.times[FIELD_KEY_WITHOUT_MARKS] = unmarked.times[FIELD_KEY];
            editor.times[FIELD_KEY_WITHOUT_HISTORY] = unrecorded.times[FIELD_KEY];
            editorSessions[environment].push_back(editor);
            toolkitSessions[environment].push_back(toolkit);
        }
    }
    unlink(path.c_str());
    for (Environment environment : environments)
        for (int m = 0; ok && m < MEASURE_COUNT; m++)
        {
            result.editor[environment][m] = medianTimes(editorSessions[environment], m);
            result.toolkit[environment][m] = medianTimes(toolkitSessions[environment], m);
        }
    return ok;
}

// How the tables name a document: by its parameters, or by its large page.
std::string label(const SizeResult &r)
{
    return r.pageRows > 0 ? "page" + std::to_string(r.pageRows) : std::to_string(r.parameters);
}

void printDocuments(const std::vector<SizeResult> &results)
{
    printf("\n%8s %6s %7s %8s %6s %8s %10s %13s\n", "params", "pages", "groups", "choices", "blank", "windows",
           "bytes", "selected page");
    for (const SizeResult &r : results)
        printf("%8s %6ld %7ld %8ld %6ld %8ld %10zu %13s\n", label(r).c_str(), r.pages, r.groups, r.choices,
               r.blankValues, r.windows, r.bytes,
               r.selectedPage > 0
                   ? (std::to_string(r.selectedPage + 1) + ": " + std::to_string(r.selectedWindows) + " w").c_str()
                   : "-");
}

// One table for one clock: editor, toolkit and their ratio in each environment.
void printTimes(const std::vector<SizeResult> &results, const std::vector<Environment> &environments, bool wall)
{
    printf("\n%s, ms\n%8s  %-26s", wall ? "Wall clock" : "CPU time of the process", "params", "measure");
    for (Environment environment : environments)
        printf("   %-26s", environmentNames[environment]);
    printf("\n%8s  %-26s", "", "");
    for (size_t e = 0; e < environments.size(); e++)
        printf("   %8s %8s %8s", "editor", "toolkit", "ratio");
    printf("\n");
    for (const SizeResult &r : results)
        for (int m = 0; m < MEASURE_COUNT; m++)
        {
            printf("%8s  %-26s", m == 0 ? label(r).c_str() : "", measureNames[m]);
            for (Environment environment : environments)
            {
                const Times &e = r.editor[environment][m], &t = r.toolkit[environment][m];
                const double editor = wall ? e.wall : e.cpu, toolkit = wall ? t.wall : t.cpu;
                printf("   %8s %8s %8s", figure(editor, "%.1f").c_str(), figure(toolkit, "%.1f").c_str(),
                       ratio(editor, toolkit).c_str());
            }
            printf("\n");
        }
}

// The editor's time at one size over its time at the smallest, on the wall
// clock, against the most it may be.
void printGrowthTarget(const SizeResult &small, const SizeResult &large, Environment environment, int measure,
                       double most)
{
    const double value = large.editor[environment][measure].wall / small.editor[environment][measure].wall;
    printf("  %-26s %5d / %-5d %-22s %6.2f   (at most %.1f: %s)\n", measureNames[measure], large.parameters,
           small.parameters, environmentNames[environment], value, most, value <= most ? "met" : "missed");
}

// The editor's open beside the baseline's at the smallest size, on the wall
// clock, against the most it may be; the CPU time's ratio beside it.
void printBaselineTarget(const SizeResult &r, Environment environment, double most)
{
    const Times &editor = r.editor[environment][OPEN], &toolkit = r.toolkit[environment][OPEN];
    const double value = editor.wall / toolkit.wall;
    printf("  %-26s at %5d / toolkit %-22s %6.2f   (at most %.2f: %s; CPU time %s)\n", measureNames[OPEN],
           r.parameters, environmentNames[environment], value, most, value <= most ? "met" : "missed",
           ratio(editor.cpu, toolkit.cpu).c_str());
}

// The find bar's and the marks' targets at one size: the find keystroke in
// milliseconds, the others as ratios of two steps of the same runs.
void printFindTargets(const SizeResult &r, Environment environment)
{
    const Times *times = r.editor[environment];
    const char *where = environmentNames[environment];
    const double key = times[FIND_KEY].wall;
    printf("  %-34s at %5d %-22s %6.1f ms (at most 30 ms: %s)\n", measureNames[FIND_KEY], r.parameters, where, key,
           key >= 0 && key <= 30 ? "met" : "missed");
    const double goTo = times[GO_TO].wall / times[SELECT].wall;
    printf("  %-34s at %5d %-22s %6.2f   (at most 1.2: %s)\n", "Enter on a match / select by tab", r.parameters,
           where, goTo, goTo <= 1.2 ? "met" : "missed");
    const double mark = times[FIELD_KEY].wall / times[FIELD_KEY_WITHOUT_MARKS].wall;
    printf("  %-34s at %5d %-22s %6.2f   (at most 1.1: %s)\n", "field key marking / marks kept off",
           r.parameters, where, mark, mark <= 1.1 ? "met" : "missed");
    printf("  %-34s at %5d %-22s %6.2f   (for reference; no target)\n", "field key marking / not marking",
           r.parameters, where, times[FIELD_KEY].wall / times[FIELD_KEY_AGAIN].wall);
    const double recording = times[FIELD_KEY].cpu / times[FIELD_KEY_WITHOUT_HISTORY].cpu;
    printf("  %-34s at %5d %-22s %6.2f   (CPU time; at most 1.05: %s; wall clock %.2f)\n",
           "field key recording / no history", r.parameters, where, recording, recording <= 1.05 ? "met" : "missed",
           times[FIELD_KEY].wall / times[FIELD_KEY_WITHOUT_HISTORY].wall);
    const double undo = times[UNDO_HIDDEN].wall / times[SELECT].wall;
    printf("  %-34s at %5d %-22s %6.2f   (at most 1.2: %s)\n", "Ctrl+Z, page hidden / select by tab",
           r.parameters, where, undo, undo <= 1.2 ? "met" : "missed");
}

// How the editor's open and select grow from 5,000 parameters (98 pages) to
// 50,000 (999), on the wall clock: in proportion to the pages they would be
// 10 times; the page book's own cost grows so, the rest does not grow.
// 200,000 is printed beside them for reference. In a quick run, the two
// largest sizes stand in.
void printPageCountTargets(const std::vector<SizeResult> &results, Environment environment)
{
    const SizeResult *small = nullptr, *large = nullptr, *largest = &results.back();
    for (const SizeResult &r : results)
    {
        if (r.parameters == 5000)
            small = &r;
        if (r.parameters == 50000)
            large = &r;
    }
    if (!small || !large)
    {
        if (results.size() < 2)
            return;
        small = &results[results.size() - 2];
        large = largest;
    }
    const struct
    {
        int measure;
        double most;
    } targets[] = {{OPEN, 2.5}, {STATUS_DRAWN, 2.5}, {SELECT, 1.5}};
    for (const auto &target : targets)
    {
        printGrowthTarget(*small, *large, environment, target.measure, target.most);
        if (largest != large)
            printf("  %-26s %5d / %-5d %-22s %6.2f   (for reference; no target)\n",
                   measureNames[target.measure], largest->parameters, small->parameters,
                   environmentNames[environment],
                   largest->editor[environment][target.measure].wall /
                       small->editor[environment][target.measure].wall);
    }
}

void printTargets(const Settings &settings, const std::vector<SizeResult> &results,
                  const std::vector<Environment> &environments)
{
    printf("\nTargets, the editor on the wall clock%s:\n",
           results.back().parameters < 5000 ? " (small documents: not the sizes the targets name)" : "");
    const SizeResult &smallest = results.front();
    // Open, Save and select are measured up to the largest size with a baseline.
    const SizeResult *largest = &smallest;
    for (const SizeResult &r : results)
        if (r.parameters <= settings.baselineUpTo)
            largest = &r;
    for (Environment environment : environments)
    {
        printBaselineTarget(smallest, environment, 1.15);
        for (const SizeResult &r : results)
        {
            if (&r == &smallest || r.parameters > settings.baselineUpTo)
                continue;
            printGrowthTarget(smallest, r, environment, OPEN, &r == largest ? 1.5 : 1.2);
            if (&r == largest)
                printGrowthTarget(smallest, r, environment, STATUS_DRAWN, 1.5);
            printGrowthTarget(smallest, r, environment, SAVE, &r == largest ? 3.0 : 2.0);
        }
        const double select = largest->editor[environment][SELECT].wall;
        printf("  %-34s at %5d %-22s %6.1f ms (%ld windows; under 100 ms: %s)\n", measureNames[SELECT],
               largest->parameters, environmentNames[environment], select, largest->selectedWindows,
               select >= 0 && select < 100 ? "met" : "missed");
        for (const SizeResult &r : results)
            if (r.parameters >= largest->parameters && r.selectedPage > 0 && r.parameters <= 50000)
                printFindTargets(r, environment);
        printPageCountTargets(results, environment);
    }
}

// The first showing of a large page beside the baseline's, which creates
// the same windows when the page is first shown: the editor's cost over the
// toolkit's own, on the wall clock, with the CPU time's ratio beside it.
void printLargePageTargets(const std::vector<SizeResult> &results, const std::vector<Environment> &environments)
{
    if (results.empty())
        return;
    printf("\nTargets, a large page's first showing, editor / toolkit on the wall clock:\n");
    for (const SizeResult &r : results)
        for (Environment environment : environments)
        {
            const Times &editor = r.editor[environment][SELECT], &toolkit = r.toolkit[environment][SELECT];
            const double value = editor.wall / toolkit.wall;
            printf("  %-26s %5d rows %-22s %6.2f   (at most 1.1: %s; CPU time %s; %.1f / %.1f ms)\n",
                   measureNames[SELECT], r.pageRows, environmentNames[environment], value,
                   value <= 1.1 ? "met" : "missed", ratio(editor.cpu, toolkit.cpu).c_str(), editor.wall,
                   toolkit.wall);
        }
}

void printNotes(const Settings &settings, const std::vector<Environment> &environments)
{
    printf("\nMedians of %d runs, each a fresh process for each side, under the X server. Wall: elapsed;\n"
           "CPU: time of the process, all threads (the display server's share is not in it).\n"
           "ratio: editor / toolkit. toolkit: the same frame and windows created from a plan made\n"
           "beforehand, every page at once, without document or logic; its Save reads every field and\n"
           "rebuilds. pageN: a typical page, then one of N rows in 10 groups, which the select step\n"
           "shows first; there the toolkit creates a page's windows when it is first shown. Each step is timed to the first idle event after it; \"exec to status drawn\"\n"
           "ends when the display server has drawn the first frame that holds the status line.\n"
           "An untimed session of each side in each environment comes first.\n",
           settings.runs);
    if (environments.size() == 1)
        printf("The session has no D-Bus session bus: measured without the accessibility bus only\n"
               "(scripts/bench-editor starts one).\n");
}

// Thousands of instructions of one update of the output view, in each environment.
void printOutputView(const OutputViewCost costs[], const std::vector<Environment> &environments)
{
    printf("\nRun output view holding 10,000 lines, one update of 100 new lines (the oldest off the\n"
           "front), thousands of instructions (callgrind, mean of 100 updates, 10 drawn):\n  %-22s %10s %10s %10s\n",
           "", "tail", "view", "draw");
    for (Environment environment : environments)
    {
        const OutputViewCost &cost = costs[environment];
        printf("  %-22s %10s %10s %10s\n", environmentNames[environment], figure(cost.tail / 1e3, "%.1f").c_str(),
               figure(cost.show / 1e3, "%.1f").c_str(), figure(cost.draw / 1e3, "%.1f").c_str());
    }
    printf("tail: the output's end takes the lines and gives them to the view; view: the view shows\n"
           "them (selection, caret, accessible text kept); draw: the rows in view drawn after it.\n");
}

int runBenchmark(const Settings &settings)
{
    const std::string loadBefore = loadAverage();
    std::vector<Environment> environments = {NO_BUS};
    if (getenv("DBUS_SESSION_BUS_ADDRESS"))
        environments.insert(environments.begin(), BUS_UP);
    char folder[] = "/tmp/quorvex-editorbench-XXXXXX";
    if (!mkdtemp(folder))
    {
        perror("mkdtemp");
        return 1;
    }
    printf("Editor benchmark on %s\n", machineLine().c_str());
    std::vector<SizeResult> documents;
    for (int parameters : settings.sizes)
    {
        documents.emplace_back();
        documents.back().document = std::to_string(parameters);
    }
    for (int rows : settings.largePages)
    {
        documents.emplace_back();
        documents.back().document = "page" + std::to_string(rows);
        documents.back().pageRows = rows;
    }
    std::vector<SizeResult> results, largePages, all;
    bool ok = true;
    for (SizeResult &result : documents)
    {
        ok = measureSize(settings, environments, folder, all.empty(), result);
        if (!ok)
            break;
        (result.pageRows > 0 ? largePages : results).push_back(result);
        all.push_back(result);
        printf("measured %s\n", label(result).c_str());
        printTimes({result}, environments, true);
        fflush(stdout);
    }
    OutputViewCost outputView[ENVIRONMENT_COUNT];
    for (size_t e = 0; ok && e < environments.size(); e++)
        ok = measureOutputView(folder, changesFor(environments[e]), &outputView[environments[e]]);
    rmdir(folder);
    if (!ok)
        return 1;
    printDocuments(all);
    printTimes(all, environments, true);
    printTimes(all, environments, false);
    printNotes(settings, environments);
    printTargets(settings, results, environments);
    printLargePageTargets(largePages, environments);
    printOutputView(outputView, environments);
    printf("\nLoad average (1, 5, 15 min): %s before, %s after.\n", loadBefore.c_str(),
           loadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As quorvex-settings does: the editor's sessions start as it starts,
    // and the baseline's get the same heap.
    setUpHeap(argv);
    if (argc == 3 && strcmp(argv[1], "--generate") == 0)
    {
        const std::string xml = sampleDocument(argv[2]).text;
        return fwrite(xml.data(), 1, xml.size(), stdout) == xml.size() ? 0 : 1;
    }
    if (argc == 2 && strcmp(argv[1], OUTPUT_VIEW_SESSION) == 0)
        return runOutputViewSession(argv[0]);
    Side side;
    if ((argc == 6 || argc == 7) && strcmp(argv[1], "--session") == 0 && sideNamed(argv[2], &side))
        return runTimedSession(side, argv[3], atoi(argv[4]), argc == 7 && strcmp(argv[6], "check") == 0,
                               argv[5], argv[0]);

    RunOptions options;
    if (!parseRunOptions(argc, argv, &options))
    {
        fprintf(stderr,
                "usage: %s [--quick] [--runs N] | --generate DOCUMENT |\n"
                "       --session editor|unmarked|unrecorded|toolkit DOCUMENT PAGE FILE [check]\n",
                argv[0]);
        return 2;
    }
    Settings settings;
    if (options.quick)
    {
        settings.sizes = {20, 100, 300, 600};
        settings.baselineUpTo = 300;
        settings.largePages = {100};
        settings.runs = 3;
    }
    if (options.runs > 0)
        settings.runs = options.runs;
    return runBenchmark(settings);
}
