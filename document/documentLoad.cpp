/*
 * Wraps the loader for programs that report on a load: its report becomes one message, its prints
 * are kept off standard output, and a load that succeeded is checked for things worth a warning.
 * Both warning functions return a LoadWarning whose null message means there is nothing to tell.
 * FirstInText relies on that to merge two of them into the one to show.
 */
#include "documentLoad.h"

#include "parameterDocument.h"

#include <stdio.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

std::string LoadFailureReason(const ParseReport &report)
{
    std::string reason = parseReportMessage(&report);
    if (parseReportHasPosition(&report))
        reason += " at line " + std::to_string(report.line) + ", column " + std::to_string(report.column);
    if (report.error == PARSE_ERR_UNEXPECTED_END)
        reason += ": the file may be cut off";
    // The loader's message does not say which element it looked for.
    if (report.error == PARSE_ERR_TAG_NOT_FOUND)
        reason += std::string(": no <") + DOCUMENT_TAG + "> element";
    return reason;
}

ElementHandle LoadDocumentQuietly(const char *path, const char *requiredTag, ParseReport *report, int *textIsUtf8,
                                  FileBytesRead *kept)
{
    // Text the program has already buffered must leave before the descriptor is switched, or it
    // would come out on standard error.
    fflush(stdout);
    const int savedOutput = dup(STDOUT_FILENO);
    // The switch holds for the whole process, so other threads' output is diverted too until the
    // load ends. If dup failed, the document is loaded without the diversion.
    if (savedOutput >= 0)
        dup2(STDERR_FILENO, STDOUT_FILENO);
    ElementHandle document = loadDocumentFile(path, requiredTag, report, textIsUtf8, kept);
    // Flushed while descriptor 1 still points to standard error; after the restore, the library's
    // buffered text would land in standard output.
    fflush(stdout);
    if (savedOutput >= 0)
    {
        dup2(savedOutput, STDOUT_FILENO);
        close(savedOutput);
    }
    return document;
}

namespace
{

struct ElementPlace
{
    // Compared by address only, so it has meaning just while the tree of that same reading exists.
    const ElementData *element;
    int line;
    int column;
};

void RememberParamPlace(void *context, const ElementData *element, int line, int column)
{
    if (element->name && strcasecmp(element->name, "param") == 0)
        static_cast<std::vector<ElementPlace> *>(context)->push_back({element, line, column});
}

const char *HiddenParameterMessage(HiddenParameterPlace place)
{
    switch (place)
    {
    case HiddenParameterPlace::None: return nullptr;
    case HiddenParameterPlace::DeeperThanGroup: return "Parameter not shown: nested deeper than a group";
    case HiddenParameterPlace::OutsideGroup: return "Parameter not shown: outside any group";
    }
    return nullptr;
}

} // namespace

LoadWarning HiddenParameterWarning(const ElementHandle &document, const char *bytes, size_t size)
{
    HiddenParameterPlace place;
    if (FirstHiddenParameter(document, &place).isNull())
        return LoadWarning();
    LoadWarning warning;
    warning.message = HiddenParameterMessage(place);
    // The tree keeps no places: the text is read again, hearing where each
    // param starts, and the same param is looked for in the new tree.
    std::vector<ElementPlace> places;
    const ParseElementListener listener = {RememberParamPlace, &places};
    ParseReport report = PARSE_REPORT_NONE;
    report.elementListener = &listener;
    const ElementHandle again = loadDocumentText(bytes, size, DOCUMENT_TAG, &report);
    const ElementHandle hidden = FirstHiddenParameter(again, &place);
    // Elements are matched by address within the second tree, which `again` keeps alive. Without a
    // match the message stands and the line stays 0.
    const auto found = std::find_if(places.begin(), places.end(), [&](const ElementPlace &seen) {
        return !hidden.isNull() && seen.element == hidden.record();
    });
    if (found != places.end())
    {
        warning.line = found->line;
        warning.column = found->column;
    }
    return warning;
}

LoadWarning RepairWarning(const ParseReport &report)
{
    LoadWarning warning;
    if (report.repairCount == 0)
        return warning;
    warning.message = parseRepairMessage(report.firstRepair.kind);
    warning.line = report.firstRepair.line;
    warning.column = report.firstRepair.column;
    return warning;
}

LoadWarning FirstInText(const LoadWarning &a, const LoadWarning &b)
{
    if (!a.message || !b.message)
        return a.message ? a : b;
    return std::make_pair(b.line, b.column) < std::make_pair(a.line, a.column) ? b : a;
}
