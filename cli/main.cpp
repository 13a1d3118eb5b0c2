// quorvex-params: reads and writes the parameters of a parameters document
// from the command line, by the editor's own rules.
#include "heapSetup.h"
#include "parameterPaths.h"
#include "paramsCommands.h"

#include <stdio.h>
#include <string.h>

#include <string>
#include <string_view>
#include <vector>

namespace
{

// Goes to stdout when help is asked for and to stderr when the arguments do not fit, so a caller
// reading stdout never takes it for data.
const char usageText[] =
    "usage: quorvex-params list FILE [--json]\n"
    "       quorvex-params get FILE PARAM\n"
    "       quorvex-params set FILE PARAM=VALUE... [-o OUT]\n"
    "       quorvex-params diff FILE1 FILE2 [--json]\n"
    "  PARAM is Page/Group/Name, or Name alone when it is unique; Page/Group/Name[2]\n"
    "  is the second param of the same path. A backslash takes \"/\", \"[\", \"=\" or \"\\\"\n"
    "  literally; \\t and \\n stand for a tab and a line feed, in names and values.\n"
    "  -o OUT   set: write OUT and leave FILE as it is\n"
    "  --json   list, diff: print JSON\n"
    "Exit status: 0 done (diff: the same), 1 diff: they differ, 2 error.\n";

// The command line of one command: its operands, and the options it takes.
struct Arguments
{
    // Pointers into argv, in the order given; the command itself is not among them.
    std::vector<const char *> operands;
    bool json = false;
    // Null until -o is seen, which is also how a second -o is noticed.
    const char *output = nullptr;
};

// Options may stand anywhere; "--" ends them. False on an option the command
// does not take.
bool ParseArguments(int argc, char **argv, bool takesJson, bool takesOutput, Arguments *arguments)
{
    bool optionsEnded = false;
    for (int i = 2; i < argc; ++i)
    {
        const char *argument = argv[i];
        // A lone "-" and an empty argument count as operands, and so does everything after "--",
        // so a file named "--json" can still be given.
        if (optionsEnded || argument[0] != '-' || argument[1] == '\0')
            arguments->operands.push_back(argument);
        else if (strcmp(argument, "--") == 0)
            optionsEnded = true;
        else if (takesJson && strcmp(argument, "--json") == 0)
            arguments->json = true;
        else if (takesOutput && strcmp(argument, "-o") == 0 && i + 1 < argc && !arguments->output)
            arguments->output = argv[++i];
        else
            return false;
    }
    return true;
}

int Usage()
{
    fputs(usageText, stderr);
    return EXIT_FAILED;
}

// Needs argv[1], so main checks argc first. Checks the shape of the command line before any
// command runs.
int Run(int argc, char **argv)
{
    const std::string command = argv[1];
    Arguments arguments;
    // 0 stands for set, whose count varies, and for an unknown command. Since set returns earlier,
    // 0 means unknown by the time the count is compared.
    const size_t operands = command == "list" ? 1 : command == "get" || command == "diff" ? 2 : 0;
    if (!ParseArguments(argc, argv, command == "list" || command == "diff", command == "set", &arguments))
        return Usage();
    const std::vector<const char *> &given = arguments.operands;
    if (command == "set")
    {
        if (given.size() < 2)
            return Usage();
        // "N\=x" holds no "=" that splits it: it names a param but assigns nothing.
        std::string_view address, value;
        // Every assignment is split before SetCommand is called, so a malformed last one stops the
        // whole command. The parts are dropped here; SetCommand gets the raw arguments.
        for (size_t i = 1; i < given.size(); ++i)
            if (!SplitAssignment(given[i], &address, &value))
                return Usage();
        return SetCommand(given[0], std::vector<const char *>(given.begin() + 1, given.end()), arguments.output);
    }
    if (operands == 0 || given.size() != operands)
        return Usage();
    if (command == "list")
        return ListCommand(given[0], arguments.json);
    if (command == "get")
        return GetCommand(given[0], given[1]);
    return DiffCommand(given[0], given[1], arguments.json);
}

} // namespace

int main(int argc, char **argv)
{
    // Comes before the first string or vector is made.
    setUpHeap(argv);
    // Recognised only as the sole argument: "list --help" is refused as an unknown option.
    if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0))
    {
        fputs(usageText, stdout);
        return EXIT_DONE;
    }
    if (argc == 2 && strcmp(argv[1], "--version") == 0)
    {
        puts("quorvex-params " QUORVEX_VERSION);
        return EXIT_DONE;
    }
    if (argc < 2)
        return Usage();
    return Run(argc, argv);
}
