// Our XML library beside its peers: parse + free from memory, the first
// parse in a fresh process, formatted writing, and the resident memory of the
// parsed tree, on generated documents. Prints one table of medians, every
// figure also as a ratio to ours measured in the same run.
//
//   quorvex-xmlbench [--quick] [--runs N]
// then, on the large parameters document, the whole process of loading it and
// writing it formatted: our quorvex-xmlcheck beside quorvex-pugixmlcheck;
// then a million repairs inside System at depth 3 and at depth 990.
//
//   quorvex-xmlbench --generate params|text|deep [BYTES]   document to stdout
//   quorvex-xmlbench --run LIBRARY FILE [COUNT]            parse + free, for profilers
//   quorvex-xmlbench --run-write LIBRARY FILE [COUNT]      parse once, then write
//
// Before timing anything it checks that each document reads back through
// ours byte for byte, that every peer that accepts a document finds the
// same elements in it, and that the deep document sits exactly at our
// nesting limit; a failed check ends it with status 1.
#include "commandLine.h"
#include "generate.h"
#include "libraries.h"
#include "measure.h"

#include "heapSetup.h"
#include "xmlParser.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

struct Settings
{
    bool quick = false;
    int runs = 7;
    double minimumSample = 0.1; // seconds per timing sample
    bool hugePages = false;     // the heap setting, the same for every library
};

struct Cell
{
    double value = NOT_MEASURED; // MB/s for speeds, MB for memory
    bool measured() const { return value >= 0; }
};

struct Row
{
    const Library *library;
    std::string refusal; // why the library refused the document, if it did
    Cell parse;
    Cell fresh; // the first parse in a fresh process, without the free
    Cell write;
    Cell memory;
};

struct Bench
{
    GeneratedDocument doc;
    std::string path;          // the document on disk, for the fresh processes
    size_t formattedBytes = 0; // our formatted output: the writing yardstick
    std::vector<Row> rows;
};

const unsigned long long seed = 20240601ULL;

// The documents, in the order the table shows them. The targets compare the
// two parameters documents; the whole processes load the large one.
enum DocumentKind
{
    SMALL_PARAMETERS,
    LARGE_PARAMETERS,
    TEXT_HEAVY,
    DEEP,
    DOCUMENT_KIND_COUNT
};

GeneratedDocument makeDocument(DocumentKind kind, const Settings &settings)
{
    const bool quick = settings.quick;
    switch (kind)
    {
    case SMALL_PARAMETERS:
        return generateParameters(seed, quick ? 20000 : 1000000);
    case LARGE_PARAMETERS:
        return generateParameters(seed + 1, quick ? 200000 : 50000000);
    case TEXT_HEAVY:
        return generateTextHeavy(seed + 2, quick ? 50000 : 20000000);
    case DEEP:
        return generateDeep(seed + 3, MAX_NESTING_DEPTH, quick ? 1 : 40);
    case DOCUMENT_KIND_COUNT:
        break;
    }
    return GeneratedDocument();
}

bool isOurs(const Library *library)
{
    return strcmp(library->name, OUR_LIBRARY) == 0;
}

// The row of the library called `name`; null when it is not in the run.
const Row *rowOf(const Bench &bench, const char *name)
{
    for (const Row &row : bench.rows)
        if (strcmp(row.library->name, name) == 0)
            return &row;
    return nullptr;
}

// One figure of the library called `name`: not measured when the library
// is not in the run.
Cell cellOf(const Bench &bench, const char *name, Cell Row::*measure)
{
    const Row *row = rowOf(bench, name);
    return row ? row->*measure : Cell();
}

// ------------------------------------------------------------ checks

// The documents are generated in our writer's own form, so ours must give
// back every byte, and the deep one must sit at the nesting limit: one
// level more is refused.
bool checkOurRoundTrip(const GeneratedDocument &doc, size_t *formattedBytes)
{
    ParseReport report = PARSE_REPORT_NONE;
    ElementHandle root = parseDocumentText(doc.text.c_str(), nullptr, &report);
    if (report.error != PARSE_ERR_NONE)
        return fail("ours refused " + doc.label + ": " + parseErrorMessage(report.error));
    size_t length = 0;
    char *text = root.serializeTree(doc.formatted ? 1 : 0, &length);
    bool same = text && doc.text == std::string(text, length);
    free(text);
    if (!same)
        return fail(doc.label + " does not read back byte for byte through ours");
    text = root.serializeTree(1, &length);
    free(text);
    *formattedBytes = length;
    return true;
}

bool checkDepthLimit(const GeneratedDocument &doc)
{
    if (doc.depth != MAX_NESTING_DEPTH)
        return true;
    GeneratedDocument deeper = generateDeep(seed, MAX_NESTING_DEPTH + 1, 1);
    ParseReport report = PARSE_REPORT_NONE;
    ElementHandle root = parseDocumentText(deeper.text.c_str(), nullptr, &report);
    if (report.error != PARSE_ERR_TOO_DEEP)
        return fail("one level beyond " + doc.label + " is not refused as too deep (" +
                    parseErrorMessage(report.error) + ")");
    return true;
}

// A peer may refuse a document (the table says so); one that accepts it
// must find the same elements, or the harness is measuring something else.
bool checkElements(const GeneratedDocument &doc, Row &row)
{
    std::string error;
    void *tree = row.library->parse(doc.text.c_str(), doc.text.size(), &error);
    if (!tree)
    {
        if (isOurs(row.library))
            return fail("ours refused " + doc.label + ": " + error);
        row.refusal = error;
        return true;
    }
    long found = row.library->countElements(tree);
    row.library->release(tree);
    if (found != doc.elements)
        return fail(std::string(row.library->name) + " finds a different number of elements in " + doc.label);
    return true;
}

bool prepare(Bench &bench, const std::string &folder, int index)
{
    const GeneratedDocument &doc = bench.doc;
    if (!checkOurRoundTrip(doc, &bench.formattedBytes) || !checkDepthLimit(doc))
        return false;
    for (int i = 0; i < libraryCount; i++)
    {
        Row row;
        row.library = &libraries[i];
        if (row.library->parse && !checkElements(doc, row))
            return false;
        bench.rows.push_back(row);
    }
    bench.path = folder + "/document" + std::to_string(index) + ".xml";
    if (!writeFile(bench.path, doc.text))
        return fail("cannot write " + bench.path);
    return true;
}

// ------------------------------------------------------------ measuring

// Takes `runs` samples of each operation, the operations interleaved and
// their order rotated each round, so that a slow spell of the shared
// machine falls on all of them alike. Answers the median seconds per call.
std::vector<double> medianSeconds(const std::vector<std::function<void()>> &operations, const Settings &settings)
{
    size_t count = operations.size();
    std::vector<int> calls(count);
    for (size_t i = 0; i < count; i++)
        calls[i] = callsPerSample(timeCalls(operations[i], 1), settings.minimumSample);
    std::vector<std::vector<double>> samples(count);
    for (int run = 0; run < settings.runs; run++)
    {
        for (size_t k = 0; k < count; k++)
        {
            size_t i = (k + (size_t)run) % count;
            samples[i].push_back(timeCalls(operations[i], calls[i]));
        }
    }
    std::vector<double> medians;
    for (const std::vector<double> &s : samples)
        medians.push_back(median(s));
    return medians;
}

bool measureParsing(Bench &bench, const Settings &settings)
{
    const char *text = bench.doc.text.c_str();
    size_t size = bench.doc.text.size();
    std::vector<std::function<void()>> operations;
    std::vector<Row *> measured;
    bool refusedWhileTimed = false;
    for (Row &row : bench.rows)
    {
        if (!row.refusal.empty())
            continue;
        const Library *library = row.library;
        operations.push_back([library, text, size, &refusedWhileTimed] {
            if (!library->parseAndFree(text, size))
                refusedWhileTimed = true;
        });
        measured.push_back(&row);
    }
    std::vector<double> seconds = medianSeconds(operations, settings);
    for (size_t i = 0; i < measured.size(); i++)
        measured[i]->parse = Cell{(double)size / 1e6 / seconds[i]};
    if (refusedWhileTimed)
        return fail("a library refused " + bench.doc.label + " while timed after accepting it");
    return true;
}

void measureWriting(Bench &bench, const Settings &settings)
{
    std::vector<std::function<void()>> operations;
    std::vector<Row *> measured;
    std::vector<void *> trees;
    for (Row &row : bench.rows)
    {
        if (!row.library->writeFormatted || !row.refusal.empty())
            continue;
        std::string error;
        void *tree = row.library->parse(bench.doc.text.c_str(), bench.doc.text.size(), &error);
        const Library *library = row.library;
        operations.push_back([library, tree] { library->writeFormatted(tree); });
        measured.push_back(&row);
        trees.push_back(tree);
    }
    std::vector<double> seconds = medianSeconds(operations, settings);
    for (size_t i = 0; i < measured.size(); i++)
    {
        measured[i]->write = Cell{(double)bench.formattedBytes / 1e6 / seconds[i]};
        measured[i]->library->release(trees[i]);
    }
}

// Each library parses in a fresh process of its own, `runs` times: no heap
// left over from the timing is reused there, so the first parse pays for
// every page its tree takes, as in an editor that opens a document, and the
// resident growth shows what the tree costs.
bool measureFreshProcesses(Bench &bench, const Settings &settings)
{
    for (Row &row : bench.rows)
    {
        if (!row.library->parse || !row.refusal.empty())
            continue;
        std::vector<double> seconds;
        std::vector<double> bytes;
        for (int run = 0; run < settings.runs; run++)
        {
            std::string output;
            if (!runSelf({"--fresh-child", row.library->name, bench.path}, &output))
                return fail(std::string("the fresh process of ") + row.library->name + " on " + bench.doc.label + " failed");
            char *rest = nullptr;
            bytes.push_back(strtod(output.c_str(), &rest));
            seconds.push_back(strtod(rest, nullptr));
        }
        row.fresh = Cell{(double)bench.doc.text.size() / 1e6 / median(seconds)};
        row.memory = Cell{median(bytes) / 1e6};
    }
    return true;
}

// Load and formatted write as whole processes, ours and pugixml's, taking
// turns: wall and CPU seconds, medians.
struct WholeProcess
{
    bool measured = false;
    std::string label;
    double oursWall = 0, oursCpu = 0, pugixmlWall = 0, pugixmlCpu = 0;
};

bool measureWholeProcesses(const Bench &bench, const Settings &settings, WholeProcess &result)
{
    std::vector<double> oursWall, oursCpu, pugixmlWall, pugixmlCpu;
    for (int run = 0; run < settings.runs; run++)
    {
        double wall, cpu;
        for (int turn = 0; turn < 2; turn++)
        {
            const bool ours = (turn + run) % 2 == 0;
            const std::vector<std::string> argv =
                ours ? std::vector<std::string>{XMLCHECK_PROGRAM, bench.path, "System"}
                     : std::vector<std::string>{PUGIXMLCHECK_PROGRAM, bench.path};
            if (!timeProgram(argv, &wall, &cpu))
                return fail(argv[0] + " failed on " + bench.doc.label);
            (ours ? oursWall : pugixmlWall).push_back(wall);
            (ours ? oursCpu : pugixmlCpu).push_back(cpu);
        }
    }
    result = {true, bench.doc.label, median(oursWall), median(oursCpu), median(pugixmlWall), median(pugixmlCpu)};
    return true;
}

// ------------------------------------------------------------ repairs

// A repair deep inside System must cost what one near the top costs: the
// parse knows which repairs lie inside the required element without a walk
// up from each. The two documents hold the same repairs at two depths.
struct RepairFigures
{
    bool measured = false;
    long repairs = 0;
    double shallowSeconds = 0, deepSeconds = 0;
};

const int SHALLOW_REPAIR_DEPTH = 3, DEEP_REPAIR_DEPTH = 990;

bool measureRepairs(const Settings &settings, RepairFigures *figures)
{
    const long repairs = settings.quick ? 20000 : 1000000;
    const GeneratedDocument shallow = generateRepairs(SHALLOW_REPAIR_DEPTH, repairs);
    const GeneratedDocument deep = generateRepairs(DEEP_REPAIR_DEPTH, repairs);
    std::vector<std::function<void()>> operations;
    for (const GeneratedDocument *doc : {&shallow, &deep})
    {
        // Every repair must be reported, or the figure times something else.
        ParseReport report = PARSE_REPORT_NONE;
        if (parseDocumentText(doc->text.c_str(), "System", &report).isNull() || report.repairCount != repairs)
            return fail(doc->label + " does not report its " + std::to_string(repairs) + " repairs");
        operations.push_back([doc] {
            ParseReport timed = PARSE_REPORT_NONE;
            parseDocumentText(doc->text.c_str(), "System", &timed);
        });
    }
    const std::vector<double> seconds = medianSeconds(operations, settings);
    *figures = {true, repairs, seconds[0], seconds[1]};
    return true;
}

// ------------------------------------------------------------ the table

void printDocuments(const std::vector<Bench> &benches)
{
    printf("%-14s %12s %10s %10s %6s  %s\n", "document", "bytes", "elements", "params", "depth", "form");
    for (const Bench &bench : benches)
        printf("%-14s %12zu %10ld %10ld %6d  %s\n", bench.doc.label.c_str(), bench.doc.text.size(), bench.doc.elements,
               bench.doc.parameters, bench.doc.depth, bench.doc.formatted ? "tab-indented" : "one line");
    printf("\n");
}

void printTable(const std::vector<Bench> &benches, std::vector<std::string> &notes)
{
    printf("%-14s %-9s %11s %7s %11s %7s %11s %7s %9s %7s\n", "document", "library", "parse MB/s", "x ours",
           "first MB/s", "x ours", "write MB/s", "x ours", "peak MB", "x ours");
    for (const Bench &bench : benches)
    {
        const Cell oursParse = cellOf(bench, OUR_LIBRARY, &Row::parse);
        const Cell oursFresh = cellOf(bench, OUR_LIBRARY, &Row::fresh);
        const Cell oursWrite = cellOf(bench, OUR_LIBRARY, &Row::write);
        const Cell oursMemory = cellOf(bench, OUR_LIBRARY, &Row::memory);
        bool first = true;
        for (const Row &row : bench.rows)
        {
            const char *label = first ? bench.doc.label.c_str() : "";
            first = false;
            if (!row.refusal.empty())
            {
                notes.push_back(std::string(row.library->name) + " refused " + bench.doc.label + ": " + row.refusal);
                printf("%-14s %-9s %11s  (refused, note %zu)\n", label, row.library->name, "-", notes.size());
                continue;
            }
            printf("%-14s %-9s %11s %7s %11s %7s %11s %7s %9s %7s\n", label, row.library->name,
                   figure(row.parse.value, "%.1f").c_str(), ratio(row.parse.value, oursParse.value).c_str(),
                   figure(row.fresh.value, "%.1f").c_str(), ratio(row.fresh.value, oursFresh.value).c_str(),
                   figure(row.write.value, "%.1f").c_str(), ratio(row.write.value, oursWrite.value).c_str(),
                   figure(row.memory.value, "%.2f").c_str(), ratio(row.memory.value, oursMemory.value).c_str());
        }
    }
}

// Ours divided by the other, as the targets are stated.
void printTarget(const char *what, const Cell &ours, const Cell &other, double target)
{
    if (!ours.measured() || !other.measured() || other.value <= 0.0)
    {
        printf("  %-44s not measured\n", what);
        return;
    }
    double value = ours.value / other.value;
    printf("  %-44s %6.2f   (target >= %.2f: %s)\n", what, value, target, value >= target ? "met" : "missed");
}

void printTargets(const std::vector<Bench> &benches)
{
    const Bench &small = benches[SMALL_PARAMETERS];
    const Bench &large = benches[LARGE_PARAMETERS];
    const Cell oursParse = cellOf(large, OUR_LIBRARY, &Row::parse);
    std::string on = " (" + large.doc.label + ")";
    printf("\nTargets, ours / peer in this run%s:\n",
           large.doc.text.size() < 10000000 ? " (small documents: not the ones the targets name)" : "");
    printTarget(("parse, ours / pugixml" + on).c_str(), oursParse, cellOf(large, "pugixml", &Row::parse), 0.5);
    printTarget(("parse, ours / tinyxml2" + on).c_str(), oursParse, cellOf(large, "tinyxml2", &Row::parse), 1.5);
    printTarget(("write, ours / pugixml" + on).c_str(), cellOf(large, OUR_LIBRARY, &Row::write),
                cellOf(large, "pugixml", &Row::write), 1.0);
    printTarget(("parse growth, " + large.doc.label + " / " + small.doc.label).c_str(), oursParse,
                cellOf(small, OUR_LIBRARY, &Row::parse), 0.7);
    // The first parse is what opening a document costs.
    for (const Bench *bench : {&small, &large})
        printTarget(("first parse, ours / pugixml (" + bench->doc.label + ")").c_str(),
                    cellOf(*bench, OUR_LIBRARY, &Row::fresh), cellOf(*bench, "pugixml", &Row::fresh), 0.25);
}

void printWholeProcess(const WholeProcess &whole)
{
    if (!whole.measured)
        return;
    printf("\nWhole process, load and formatted write to /dev/null (%s), medians:\n", whole.label.c_str());
    printf("  %-44s %9s %9s\n", "", "wall s", "CPU s");
    printf("  %-44s %9.3f %9.3f\n", "quorvex-xmlcheck FILE System", whole.oursWall, whole.oursCpu);
    printf("  %-44s %9.3f %9.3f\n", "pugixml: load_file, save with tabs", whole.pugixmlWall, whole.pugixmlCpu);
    const double wall = whole.oursWall / whole.pugixmlWall, cpu = whole.oursCpu / whole.pugixmlCpu;
    printf("  %-44s %9.2f %9.2f   (target at most 4.00 on the wall clock: %s)\n", "ours / pugixml", wall, cpu,
           wall <= 4.0 ? "met" : "missed");
}

void printRepairs(const RepairFigures &figures)
{
    if (!figures.measured)
        return;
    printf("\nRepairs inside System, %ld elements without end tag, parse + free with the report, medians:\n",
           figures.repairs);
    printf("  %-44s %9.3f s\n", ("at depth " + std::to_string(SHALLOW_REPAIR_DEPTH)).c_str(),
           figures.shallowSeconds);
    printf("  %-44s %9.3f s\n", ("at depth " + std::to_string(DEEP_REPAIR_DEPTH)).c_str(), figures.deepSeconds);
    const double ratio = figures.deepSeconds / figures.shallowSeconds;
    printf("  %-44s %9.2f     (target at most 1.10: %s)\n",
           ("depth " + std::to_string(DEEP_REPAIR_DEPTH) + " / depth " + std::to_string(SHALLOW_REPAIR_DEPTH)).c_str(),
           ratio, ratio <= 1.10 ? "met" : "missed");
}

void printReport(const std::vector<Bench> &benches, const Settings &settings, const std::string &loadBefore,
                 bool peakReset, const WholeProcess &whole)
{
    printf("\n");
    printDocuments(benches);
    std::vector<std::string> notes;
    printTable(benches, notes);
    printf("\nMedians of %d runs. Speeds are CPU time of the benchmark thread, page faults included.\n"
           "parse: parse + free, repeated in one process. first: the parse alone, the first one in a fresh\n"
           "process (a new process for each run).\n"
           "write: formatted with tabs from the parsed tree, text freed. Parse speeds count the document's\n"
           "bytes, write speeds the bytes of our formatted output, so each ratio is a ratio of times.\n"
           "peak MB: resident growth during the first parse, the text itself not counted%s.\n"
           "rapidxml parses in place: its copy of the text is made inside the timed region and counted in\n"
           "its memory. expat builds no tree: its handlers only count elements.\n"
           "Heap: %s, the same for every library and program.\n",
           settings.runs, peakReset ? "" : " (the peak could not be reset)",
           settings.hugePages ? "mimalloc with huge pages, as our programs set it up"
                              : "mimalloc without huge pages (the caller's MIMALLOC_LARGE_OS_PAGES)");
    for (size_t i = 0; i < notes.size(); i++)
        printf("Note %zu: %s\n", i + 1, notes[i].c_str());
    printTargets(benches);
    printWholeProcess(whole);
    printf("\nLoad average (1, 5, 15 min): %s before, %s after.\n", loadBefore.c_str(), loadAverage().c_str());
}

// ------------------------------------------------------------ modes

// The first parse of the file by `library` in this process: prints the
// peak resident growth in bytes and the CPU seconds it took.
int freshChild(const char *name, const char *path)
{
    const Library *library = findLibrary(name);
    std::string text;
    if (!library || !library->parse || !readFile(path, &text))
        return 2;
    text.shrink_to_fit();
    resetPeakResident();
    long before = residentBytes();
    std::string error;
    double start = threadSeconds();
    void *tree = library->parse(text.c_str(), text.size(), &error);
    double seconds = threadSeconds() - start;
    long peak = peakResidentBytes();
    if (!tree || before < 0 || peak < 0)
        return 1;
    printf("%ld %.9f\n", peak - before, seconds);
    return 0; // the tree is left to the end of the process
}

int runForProfiler(const char *name, const char *path, int count)
{
    const Library *library = findLibrary(name);
    std::string text;
    if (!library || !readFile(path, &text))
    {
        fprintf(stderr, "usage: --run LIBRARY FILE [COUNT]; unknown library or unreadable file\n");
        return 2;
    }
    reserveFloorBuffer(text.size());
    for (int i = 0; i < count; i++)
        if (!library->parseAndFree(text.c_str(), text.size()))
            return 1;
    return 0;
}

int writeForProfiler(const char *name, const char *path, int count)
{
    const Library *library = findLibrary(name);
    std::string text;
    if (!library || !library->writeFormatted || !readFile(path, &text))
    {
        fprintf(stderr, "usage: --run-write LIBRARY FILE [COUNT]; no writer for it, or unreadable file\n");
        return 2;
    }
    std::string error;
    void *tree = library->parse(text.c_str(), text.size(), &error);
    if (!tree)
    {
        fprintf(stderr, "%s refused %s: %s\n", name, path, error.c_str());
        return 1;
    }
    for (int i = 0; i < count; i++)
        library->writeFormatted(tree);
    library->release(tree);
    return 0;
}

int generateToStdout(const char *kind, const char *amount)
{
    GeneratedDocument doc;
    if (strcmp(kind, "params") == 0)
        doc = generateParameters(seed, amount ? strtoul(amount, nullptr, 10) : 1000000);
    else if (strcmp(kind, "text") == 0)
        doc = generateTextHeavy(seed, amount ? strtoul(amount, nullptr, 10) : 1000000);
    else if (strcmp(kind, "deep") == 0)
        doc = generateDeep(seed, MAX_NESTING_DEPTH, amount ? atoi(amount) : 1);
    else
    {
        fprintf(stderr, "usage: --generate params|text|deep [BYTES, or chains for deep]\n");
        return 2;
    }
    fwrite(doc.text.data(), 1, doc.text.size(), stdout);
    return 0;
}

int runBenchmark(const Settings &settings)
{
    std::string loadBefore = loadAverage();
    printf("Machine: %s\n", machineLine().c_str());
    printf("Mode: %s, %d runs\n", settings.quick ? "quick" : "full", settings.runs);
    char folderTemplate[] = "/tmp/quorvex-xmlbench.XXXXXX";
    if (!mkdtemp(folderTemplate))
    {
        perror("mkdtemp");
        return 1;
    }
    std::string folder = folderTemplate;
    std::vector<Bench> benches;
    WholeProcess whole;
    size_t largest = 0;
    bool ok = true;
    for (int kind = 0; kind < DOCUMENT_KIND_COUNT; kind++)
    {
        Bench bench;
        bench.doc = makeDocument((DocumentKind)kind, settings);
        ok = ok && prepare(bench, folder, kind);
        largest = std::max(largest, bench.doc.text.size());
        benches.push_back(std::move(bench));
    }
    reserveFloorBuffer(largest);
    for (Bench &bench : benches)
    {
        if (!ok)
            break;
        printf("Measuring %s ...\n", bench.doc.label.c_str());
        fflush(stdout);
        ok = measureParsing(bench, settings);
        measureWriting(bench, settings);
        ok = ok && measureFreshProcesses(bench, settings);
    }
    if (ok)
    {
        const Bench &large = benches[LARGE_PARAMETERS];
        printf("Measuring whole processes on %s ...\n", large.doc.label.c_str());
        fflush(stdout);
        ok = measureWholeProcesses(large, settings, whole);
    }
    RepairFigures repairs;
    if (ok)
    {
        printf("Measuring repairs ...\n");
        fflush(stdout);
        ok = measureRepairs(settings, &repairs);
    }
    CommandLineFigures commandLine;
    if (ok)
    {
        printf("Measuring quorvex-params ...\n");
        fflush(stdout);
        ok = measureCommandLine(settings.runs, settings.quick, &commandLine);
    }
    bool peakReset = resetPeakResident();
    for (const Bench &bench : benches)
        if (!bench.path.empty())
            unlink(bench.path.c_str());
    rmdir(folder.c_str());
    if (!ok)
        return 1;
    printReport(benches, settings, loadBefore, peakReset, whole);
    printRepairs(repairs);
    printCommandLine(commandLine);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything is allocated: every library and every fresh process
    // gets the heap setting that our programs give themselves.
    const bool hugePages = setUpHeap(argv);
    if (argc >= 4 && strcmp(argv[1], "--fresh-child") == 0)
        return freshChild(argv[2], argv[3]);
    if (argc >= 4 && strcmp(argv[1], "--run") == 0)
        return runForProfiler(argv[2], argv[3], argc >= 5 ? atoi(argv[4]) : 1);
    if (argc >= 4 && strcmp(argv[1], "--run-write") == 0)
        return writeForProfiler(argv[2], argv[3], argc >= 5 ? atoi(argv[4]) : 1);
    if (argc >= 3 && strcmp(argv[1], "--generate") == 0)
        return generateToStdout(argv[2], argc >= 4 ? argv[3] : nullptr);

    // --params: only quorvex-params beside the checker; --repairs: only the
    // repairs at two depths. The other options are the ones every benchmark
    // takes.
    bool commandLineOnly = false, repairsOnly = false;
    std::vector<char *> shared(argv, argv + argc);
    for (auto it = shared.begin() + 1; it != shared.end();)
        if (strcmp(*it, "--params") == 0 || strcmp(*it, "--repairs") == 0)
        {
            (strcmp(*it, "--params") == 0 ? commandLineOnly : repairsOnly) = true;
            it = shared.erase(it);
        }
        else
            ++it;
    RunOptions options;
    if (!parseRunOptions(static_cast<int>(shared.size()), shared.data(), &options))
    {
        fprintf(stderr,
                "usage: %s [--quick] [--runs N] [--params | --repairs] | --generate KIND [N] | "
                "--run[-write] LIBRARY FILE [COUNT]\n",
                argv[0]);
        return 2;
    }
    Settings settings;
    settings.hugePages = hugePages;
    if (options.quick)
    {
        settings.quick = true;
        settings.runs = 3;
        settings.minimumSample = 0.005;
    }
    if (options.runs > 0)
        settings.runs = options.runs;
    if (repairsOnly)
    {
        RepairFigures figures;
        printf("Machine: %s\nLoad average (1, 5, 15 min): %s\n", machineLine().c_str(), loadAverage().c_str());
        if (!measureRepairs(settings, &figures))
            return 1;
        printRepairs(figures);
        return 0;
    }
    if (commandLineOnly)
    {
        CommandLineFigures figures;
        printf("Machine: %s\nLoad average (1, 5, 15 min): %s\n", machineLine().c_str(), loadAverage().c_str());
        if (!measureCommandLine(settings.runs, settings.quick, &figures))
            return 1;
        printCommandLine(figures);
        return 0;
    }
    return runBenchmark(settings);
}
