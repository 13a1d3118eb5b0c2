/*
 * Times two programs as whole processes on the same generated files and compares their median wall
 * times. measureCommandLine writes a small document for the set pair and a large one for the list
 * pair into a temporary folder, and timeTurns runs each pair alternately. The figures count as
 * measured only when both pairs succeeded, and printCommandLine prints nothing otherwise.
 */
#include "commandLine.h"

#include "generate.h"
#include "measure.h"

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace
{

const unsigned long long seed = 20240611ULL;

// The path of the first parameter that is no choice, as set names it.
std::string firstFreeParameter(const GeneratedDocument &doc)
{
    for (const GeneratedPage &page : doc.pages)
        for (const GeneratedGroup &group : page.groups)
            for (const GeneratedParameter &parameter : group.parameters)
                if (parameter.options.empty())
                    return page.name + "/" + group.name + "/" + parameter.name;
    return std::string();
}

// The two programs take turns, so that a change in the machine's load
// reaches both.
bool timeTurns(const std::vector<std::string> &params, const std::vector<std::string> &checker, int runs,
               ProcessPair *pair)
{
    std::vector<double> paramsWall, checkerWall;
    for (int run = 0; run < runs; run++)
        for (int turn = 0; turn < 2; turn++)
        {
            // The program that starts changes with each run: runs 0 and 1 go params, checker,
            // checker, params.
            const bool ours = (turn + run) % 2 == 0;
            double wall, cpu;
            if (!timeProgram(ours ? params : checker, &wall, &cpu))
                return fail((ours ? params : checker)[0] + " failed for " + pair->label);
            (ours ? paramsWall : checkerWall).push_back(wall);
        }
    pair->params = median(paramsWall);
    pair->checker = median(checkerWall);
    return true;
}

void printPair(const ProcessPair &pair, const char *command, double target)
{
    // A params median of 0.50 s beside 0.25 s gives 2.00, which still meets a target of 2.0
    // because the bound is inclusive.
    const double ratio = pair.params / pair.checker;
    printf("  %s\n", pair.label.c_str());
    printf("    %-40s %9.4f\n", command, pair.params);
    printf("    %-40s %9.4f\n", "quorvex-xmlcheck FILE System > /dev/null", pair.checker);
    printf("    %-40s %9.2f   (target at most %.2f: %s)\n", "ratio", ratio, target,
           ratio <= target ? "met" : "missed");
}

} // namespace

bool measureCommandLine(int runs, bool quick, CommandLineFigures *figures)
{
    // mkdtemp writes the folder's real name over the X's, so this must be a writable array.
    char folderTemplate[] = "/dev/shm/quorvex-paramsbench.XXXXXX";
    if (!mkdtemp(folderTemplate))
        return fail("no folder on /dev/shm");
    const std::string folder = folderTemplate;
    const std::string small = folder + "/parameters.xml", large = folder + "/large.xml";

    const GeneratedDocument smallDoc = generateParameterCount(seed, quick ? 500 : 5000);
    figures->set.label = "set of one value, " + smallDoc.label + " on tmpfs";
    const std::string assignment = firstFreeParameter(smallDoc) + "=42";
    bool ok = writeFile(small, smallDoc.text) &&
              timeTurns({PARAMS_PROGRAM, "set", small, assignment}, {XMLCHECK_PROGRAM, small, "System"}, runs,
                        &figures->set);

    // The large text is freed at the end of this block, so this process no longer holds it while
    // list is timed.
    if (ok)
    {
        const GeneratedDocument largeDoc = generateParameters(seed + 1, quick ? 200000 : 50000000);
        figures->list.label = "list, " + largeDoc.label;
        ok = writeFile(large, largeDoc.text);
    }
    ok = ok && timeTurns({PARAMS_PROGRAM, "list", large}, {XMLCHECK_PROGRAM, large, "System"}, runs,
                         &figures->list);
    // Reached after a failed step too, when unlinking a file that was never written does no harm.
    // The files go first because rmdir removes only an empty folder.
    unlink(small.c_str());
    unlink(large.c_str());
    rmdir(folder.c_str());
    figures->measured = ok;
    figures->runs = runs;
    return ok;
}

void printCommandLine(const CommandLineFigures &figures)
{
    if (!figures.measured)
        return;
    printf("\nquorvex-params as a whole process beside the checker, wall seconds, medians of %d runs:\n",
           figures.runs);
    printPair(figures.set, "quorvex-params set FILE PARAM=42", 1.5);
    printPair(figures.list, "quorvex-params list FILE > /dev/null", 2.0);
}
