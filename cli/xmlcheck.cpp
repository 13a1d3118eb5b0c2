// quorvex-xmlcheck: loads a parameters document the way the editor does and
// prints what the editor would save, so that scripts can check or normalise
// a document without starting the GUI.
//
//   quorvex-xmlcheck [-u] FILE [TAG]      FILE "-": standard input
//   quorvex-xmlcheck --version | --help
//
// Standard output holds the document or nothing, so that
// `quorvex-xmlcheck FILE > normalised.xml` never saves a report; reports go
// to standard error. Exit status: 0 when the document loads (its text is on
// standard output), 1 when it does not or the output cannot be made or
// written, 2 on a usage error.
#include "documentLoad.h"
#include "heapSetup.h"
#include "heapText.h"
#include "xmlParser.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace
{

enum ExitStatus
{
    EXIT_LOADED = 0,
    EXIT_NOT_LOADED = 1,
    EXIT_USAGE = 2
};

const char usageText[] = "usage: quorvex-xmlcheck [-u] FILE [TAG]\n"
                         "  Loads FILE and writes it to standard output as the editor would save it.\n"
                         "  FILE   the document; \"-\" reads standard input\n"
                         "  TAG    element to load (default System; \"\" loads the whole document)\n"
                         "  -u     write the unformatted, one-line form\n"
                         "  --version  print the version\n";

struct Options
{
    int formatted = 1;
    const char *path = nullptr; // as given, for the report
    const char *tag = "System";
};

// "-" names standard input, as it does for other command-line tools.
const char *PathToRead(const char *path)
{
    return strcmp(path, "-") == 0 ? "/dev/stdin" : path;
}

bool LooksLikeOption(const char *argument)
{
    return argument[0] == '-' && argument[1] != '\0';
}

// An option the checker does not know names itself before the usage, so
// that a typo is seen at once.
bool UnknownOption(const char *option)
{
    fprintf(stderr, "unknown option: %s\n", option);
    return false;
}

// Fills `options` from the command line; false on a usage error.
bool ParseArguments(int argc, char **argv, Options *options)
{
    int i = 1;
    bool optionsEnded = false;
    for (; i < argc && LooksLikeOption(argv[i]); ++i)
    {
        if (strcmp(argv[i], "--") == 0)
        {
            ++i;
            optionsEnded = true;
            break;
        }
        if (strcmp(argv[i], "-u") != 0)
            return UnknownOption(argv[i]);
        options->formatted = 0;
    }
    // Options come first: "FILE -u" would otherwise look for a tag "-u".
    for (int k = i; k < argc && !optionsEnded; ++k)
        if (LooksLikeOption(argv[k]))
        {
            fprintf(stderr, "options come before FILE: %s\n", argv[k]);
            return false;
        }
    int operands = argc - i;
    if (operands < 1 || operands > 2)
        return false;
    options->path = argv[i];
    if (operands == 2)
        options->tag = argv[i + 1];
    return true;
}

bool IsHelpRequest(int argc, char **argv)
{
    return argc == 2 && (strcmp(argv[1], "-h") == 0 || strcmp(argv[1], "--help") == 0);
}

bool IsVersionRequest(int argc, char **argv)
{
    return argc == 2 && strcmp(argv[1], "--version") == 0;
}

// The unnamed document root with nothing in it serializes to no text at all.
bool HasNoText(const ElementHandle &document)
{
    return document.elementName() == nullptr && document.contentCount() == 0;
}

// A failed write must not look like a normalised document to a script.
int WriteDocument(const ElementHandle &document, int formatted)
{
    size_t length = 0;
    const HeapText text(document.serializeTree(formatted, &length));
    if (!text)
    {
        fprintf(stderr, "quorvex-xmlcheck: %s: the document cannot be written\n",
                parseErrorMessage(PARSE_ERR_OUT_OF_MEMORY));
        return EXIT_NOT_LOADED;
    }
    size_t written = fwrite(text.get(), 1, length, stdout);
    if (written != length || fflush(stdout) != 0)
    {
        fprintf(stderr, "quorvex-xmlcheck: cannot write to standard output\n");
        return EXIT_NOT_LOADED;
    }
    return EXIT_LOADED;
}

void PrintWarning(const char *path, const LoadWarning &warning)
{
    fprintf(stderr, "quorvex-xmlcheck: %s: Warning: %s at line %d, column %d.\n", path, warning.message,
            warning.line, warning.column);
}

void RememberRepair(void *context, const ParseRepairPlace *repair)
{
    LoadWarning warning;
    warning.message = parseRepairMessage(repair->kind);
    warning.line = repair->line;
    warning.column = repair->column;
    static_cast<std::vector<LoadWarning> *>(context)->push_back(warning);
}

// Loads the document; its report goes to standard error, and so does every
// repair the loader made inside the element, and the first param that the
// editor's pages would not show, in the order of the text: the document
// loads, but may not hold what its author meant.
ElementHandle LoadReporting(const Options &options)
{
    std::vector<LoadWarning> warnings;
    const ParseRepairListener repairs = {RememberRepair, &warnings};
    ParseReport report = PARSE_REPORT_NONE;
    report.repairListener = &repairs;
    FileBytesRead kept;
    ElementHandle document = LoadDocumentQuietly(PathToRead(options.path), options.tag, &report, nullptr, &kept);
    const HeapText bytes(kept.bytes);
    if (report.error != PARSE_ERR_NONE)
        printParseReport(stderr, options.path, options.tag, &report, 0);
    // Pages are made only of a parameters document.
    if (!document.isNull() && strcasecmp(options.tag, DOCUMENT_TAG) == 0)
    {
        const LoadWarning hidden = HiddenParameterWarning(document, bytes.get(), kept.size);
        if (hidden.message)
            warnings.insert(std::upper_bound(warnings.begin(), warnings.end(), hidden,
                                             [](const LoadWarning &a, const LoadWarning &b) {
                                                 return std::make_pair(a.line, a.column) <
                                                        std::make_pair(b.line, b.column);
                                             }),
                            hidden);
    }
    for (const LoadWarning &warning : warnings)
        PrintWarning(options.path, warning);
    return document;
}

} // namespace

int main(int argc, char **argv)
{
    setUpHeap(argv);
    if (IsHelpRequest(argc, argv))
    {
        fputs(usageText, stdout);
        return EXIT_LOADED;
    }
    if (IsVersionRequest(argc, argv))
    {
        printf("quorvex-xmlcheck %s\n", QUORVEX_VERSION);
        return EXIT_LOADED;
    }
    Options options;
    if (!ParseArguments(argc, argv, &options))
    {
        fputs(usageText, stderr);
        return EXIT_USAGE;
    }

    ElementHandle document = LoadReporting(options);
    if (document.isNull())
        return EXIT_NOT_LOADED;
    if (HasNoText(document))
        return EXIT_LOADED;
    return WriteDocument(document, options.formatted);
}
