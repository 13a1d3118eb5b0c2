// The editor on generated parameters documents of growing size, beside a
// toolkit baseline that creates the same windows with no document and no
// logic. Each run is a fresh process for each of the two, started as the
// application starts; for each size it prints medians of:
//   start-up   frame built and shown, the document loaded and its pages
//              built, until the first idle event; from entering OnInit and
//              from the exec;
//   BuildPages then, on the loaded document, until the next idle event;
//   Save       then SaveDocumentTo of the current path (write-back,
//              serialize, atomic write, reload, rebuild), until the next
//              idle event;
// each as CPU time of the process and on the wall clock, with the ratio of
// each to the baseline, then how each grows with the size.
//
//   quorvex-editorbench [--quick] [--runs N]     needs a display (Xvfb)
//   quorvex-editorbench --generate PARAMETERS    the sample document to stdout
//   quorvex-editorbench --session editor|toolkit PARAMETERS FILE
//                                  one timed session, also for profilers
//
// Each run checks that the editor and the baseline show the same pages with
// the same windows, places and texts, and that a save gives back what was
// shown; a failed check ends the benchmark with status 1.
#include "measure.h"
#include "sampleDocument.h"
#include "timedRuns.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace
{

struct Settings
{
    std::vector<int> sizes = {100, 1000, 5000};
    int runs = 7;
};

// The measures, in the order the table shows them.
enum Measure
{
    START_FROM_INIT,
    START_FROM_EXEC,
    BUILD_PAGES,
    SAVE,
    MEASURE_COUNT
};

const char *const measureNames[MEASURE_COUNT] = {"start-up, OnInit to idle", "start-up, exec to idle",
                                                 "BuildPages", "Save"};

// Milliseconds of one measure.
struct Times
{
    double cpu = 0, wall = 0;
};

// One session's figures.
struct Session
{
    Times times[MEASURE_COUNT];
    std::string shown, saved; // hashes of the pages' windows
};

// Medians over the runs of one size.
struct SizeResult
{
    int parameters = 0;
    size_t pages = 0;
    int groups = 0;
    int choices = 0;
    int blankValues = 0;
    int windows = 0;
    size_t bytes = 0;
    Times editor[MEASURE_COUNT];
    Times toolkit[MEASURE_COUNT];
};

bool fail(const std::string &message)
{
    fprintf(stderr, "check failed: %s\n", message.c_str());
    return false;
}

bool writeFile(const std::string &path, const std::string &text)
{
    FILE *file = fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
    return fclose(file) == 0 && written;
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

// One session in a fresh process: start-up, one BuildPages, one Save.
bool runSession(bool editor, int parameters, const std::string &path, Session &session)
{
    const char *who = editor ? "the editor" : "the baseline";
    std::string output;
    const long long launched = monotonicNanoseconds();
    if (!runSelf({"--session", editor ? "editor" : "toolkit", std::to_string(parameters), path}, &output))
        return fail(std::string(who) + " did not run to its end");
    double initWall, initCpu, idleWall, idleCpu;
    Times build, save;
    if (!findPair(output, "init", &initWall, &initCpu) || !findPair(output, "idle", &idleWall, &idleCpu) ||
        !findPair(output, "build", &build.wall, &build.cpu) ||
        !findPair(output, "save", &save.wall, &save.cpu) || !findLine(output, "shown", &session.shown) ||
        !findLine(output, "saved", &session.saved))
        return fail(std::string(who) + " printed no times");
    session.times[START_FROM_INIT] = {(idleCpu - initCpu) / 1e6, (idleWall - initWall) / 1e6};
    // The process's CPU clock starts at the exec.
    session.times[START_FROM_EXEC] = {idleCpu / 1e6, (idleWall - (double)launched) / 1e6};
    session.times[BUILD_PAGES] = build;
    session.times[SAVE] = save;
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

bool measureSize(const Settings &settings, const std::string &folder, SizeResult &result)
{
    const SampleDocument document = generateSampleDocument(SAMPLE_SEED, result.parameters);
    const std::string xml = sampleDocumentXml(document);
    result.pages = document.pages.size();
    result.groups = document.groups;
    result.choices = document.choices;
    result.blankValues = document.blankValues;
    result.windows = document.pageWindows();
    result.bytes = xml.size();
    const std::string path = folder + "/parameters-" + std::to_string(result.parameters) + ".xml";
    if (!writeFile(path, xml))
        return fail("cannot write " + path);

    std::vector<Session> editorSessions, toolkitSessions;
    bool ok = true;
    // Editor and baseline take turns, the one that goes first changing each
    // run, so that a busy spell of the machine falls on both.
    for (int run = 0; ok && run < settings.runs; run++)
    {
        Session editor, toolkit;
        const bool editorFirst = run % 2 == 0;
        ok = runSession(editorFirst, result.parameters, path, editorFirst ? editor : toolkit) &&
             runSession(!editorFirst, result.parameters, path, editorFirst ? toolkit : editor) &&
             checkSessions(editor, toolkit);
        editorSessions.push_back(editor);
        toolkitSessions.push_back(toolkit);
    }
    unlink(path.c_str());
    for (int m = 0; ok && m < MEASURE_COUNT; m++)
    {
        result.editor[m] = medianTimes(editorSessions, m);
        result.toolkit[m] = medianTimes(toolkitSessions, m);
    }
    return ok;
}

void printTable(const std::vector<SizeResult> &results, const Settings &settings)
{
    printf("\n%8s %6s %7s %8s %6s %8s %10s\n", "params", "pages", "groups", "choices", "blank", "windows",
           "bytes");
    for (const SizeResult &r : results)
        printf("%8d %6zu %7d %8d %6d %8d %10zu\n", r.parameters, r.pages, r.groups, r.choices, r.blankValues,
               r.windows, r.bytes);

    printf("\n%8s  %-26s %9s %9s %6s   %9s %9s %6s\n", "", "", "CPU ms", "", "", "wall ms", "", "");
    printf("%8s  %-26s %9s %9s %6s   %9s %9s %6s\n", "params", "measure", "editor", "toolkit", "ratio",
           "editor", "toolkit", "ratio");
    for (const SizeResult &r : results)
        for (int m = 0; m < MEASURE_COUNT; m++)
        {
            const Times &e = r.editor[m], &t = r.toolkit[m];
            printf("%8s  %-26s %9.1f %9.1f %6.2f   %9.1f %9.1f %6.2f\n",
                   m == 0 ? std::to_string(r.parameters).c_str() : "", measureNames[m], e.cpu, t.cpu,
                   e.cpu / t.cpu, e.wall, t.wall, e.wall / t.wall);
        }

    const SizeResult &middle = results[results.size() - 2];
    const SizeResult &largest = results.back();
    printf("\nGrowth from %d to %d parameters (%.2f is linear):\n", middle.parameters, largest.parameters,
           (double)largest.parameters / middle.parameters);
    printf("%-26s %9s %9s   %9s %9s\n", "", "CPU", "", "wall", "");
    printf("%-26s %9s %9s   %9s %9s\n", "measure", "editor", "toolkit", "editor", "toolkit");
    for (int m = 0; m < MEASURE_COUNT; m++)
        printf("%-26s %9.2f %9.2f   %9.2f %9.2f\n", measureNames[m],
               largest.editor[m].cpu / middle.editor[m].cpu, largest.toolkit[m].cpu / middle.toolkit[m].cpu,
               largest.editor[m].wall / middle.editor[m].wall,
               largest.toolkit[m].wall / middle.toolkit[m].wall);

    printf("\nMedians of %d runs, each a fresh process for each side, under the X server. CPU: time\n"
           "of the process, all threads (the display server's share is not in it); wall: elapsed.\n"
           "ratio: editor / toolkit. toolkit: the same frame, pages and windows created from a\n"
           "plan made beforehand, without document or logic; its Save reads every field and\n"
           "rebuilds. BuildPages and Save are timed to the first idle event after them.\n",
           settings.runs);
}

void printTargets(const std::vector<SizeResult> &results)
{
    printf("\nTargets, editor / toolkit in this run (at most 1.25), CPU and wall:\n");
    for (const SizeResult &r : results)
    {
        if (r.parameters < 1000)
            continue;
        for (int m : {START_FROM_INIT, BUILD_PAGES})
        {
            const double cpu = r.editor[m].cpu / r.toolkit[m].cpu;
            const double wall = r.editor[m].wall / r.toolkit[m].wall;
            printf("  %-26s at %5d parameters %6.2f %6.2f   (%s)\n", measureNames[m], r.parameters, cpu, wall,
                   cpu <= 1.25 && wall <= 1.25 ? "met" : "missed");
        }
    }
}

int runBenchmark(const Settings &settings)
{
    const std::string loadBefore = loadAverage();
    char folder[] = "/tmp/quorvex-editorbench-XXXXXX";
    if (!mkdtemp(folder))
    {
        perror("mkdtemp");
        return 1;
    }
    printf("Editor benchmark on %s\n", machineLine().c_str());
    std::vector<SizeResult> results;
    bool ok = true;
    for (int parameters : settings.sizes)
    {
        SizeResult result;
        result.parameters = parameters;
        ok = measureSize(settings, folder, result);
        if (!ok)
            break;
        results.push_back(result);
        printf("measured %d parameters\n", parameters);
        fflush(stdout);
    }
    rmdir(folder);
    if (!ok)
        return 1;
    printTable(results, settings);
    printTargets(results);
    printf("\nLoad average (1, 5, 15 min): %s before, %s after.\n", loadBefore.c_str(),
           loadAverage().c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && strcmp(argv[1], "--generate") == 0)
    {
        const std::string xml = sampleDocumentXml(generateSampleDocument(SAMPLE_SEED, atoi(argv[2])));
        return fwrite(xml.data(), 1, xml.size(), stdout) == xml.size() ? 0 : 1;
    }
    if (argc == 5 && strcmp(argv[1], "--session") == 0)
        return runTimedSession(strcmp(argv[2], "editor") == 0, atoi(argv[3]), argv[4], argv[0]);

    Settings settings;
    int runs = 0;
    for (int i = 1; i < argc; i++)
    {
        if (strcmp(argv[i], "--quick") == 0)
        {
            settings.sizes = {20, 100, 500};
            settings.runs = 3;
        }
        else if (strcmp(argv[i], "--runs") == 0 && i + 1 < argc && atoi(argv[i + 1]) > 0)
            runs = atoi(argv[++i]);
        else
        {
            fprintf(stderr,
                    "usage: %s [--quick] [--runs N] | --generate PARAMETERS |\n"
                    "       --session editor|toolkit PARAMETERS FILE\n",
                    argv[0]);
            return 2;
        }
    }
    if (runs > 0)
        settings.runs = runs;
    return runBenchmark(settings);
}
