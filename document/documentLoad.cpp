/*
 * Builds the one-line reason for a failed load, and runs the loader with descriptor 1 pointed at
 * standard error for that call alone.
 */
#include "documentLoad.h"

#include <stdio.h>
#include <unistd.h>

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

ElementHandle LoadDocumentQuietly(const char *path, const char *requiredTag, ParseReport *report, int *textIsUtf8)
{
    // Text the program has already buffered must leave first, or it would come out on standard
    // error.
    fflush(stdout);
    const int savedOutput = dup(STDOUT_FILENO);
    if (savedOutput >= 0)
        dup2(STDERR_FILENO, STDOUT_FILENO);
    ElementHandle document = loadDocumentFile(path, requiredTag, report, textIsUtf8);
    // The loader's buffered output must go out before descriptor 1 is restored, or it would reach
    // standard output.
    fflush(stdout);
    if (savedOutput >= 0)
    {
        dup2(savedOutput, STDOUT_FILENO);
        close(savedOutput);
    }
    return document;
}
