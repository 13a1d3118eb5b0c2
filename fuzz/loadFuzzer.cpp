// Fuzz target: loadDocumentFile on arbitrary file contents, through the
// UTF-16 detection and conversion. What loads must survive the round trip.
#include "fuzzChecks.h"
#include "xmlParser.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace
{

// One scratch file per fuzzing process, rewritten for every input.
char scratchPath[4096];

void removeScratchFile()
{
    unlink(scratchPath);
}

void createScratchFile()
{
    const char *folder = getenv("TMPDIR");
    snprintf(scratchPath, sizeof scratchPath, "%s/quorvex-load-fuzz-XXXXXX", folder && *folder ? folder : "/tmp");
    int fd = mkstemp(scratchPath);
    if (fd < 0)
    {
        perror("mkstemp");
        abort();
    }
    close(fd);
    atexit(removeScratchFile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (!*scratchPath)
        createScratchFile();
    FILE *file = fopen(scratchPath, "wb");
    if (!file || fwrite(data, 1, size, file) != size || fclose(file) != 0)
    {
        perror(scratchPath);
        abort();
    }
    ParseReport report = PARSE_REPORT_NONE;
    ElementHandle tree = loadDocumentFile(scratchPath, nullptr, &report);
    if (report.error == PARSE_ERR_FILE_NOT_FOUND)
        fuzzcheck::fail("the scratch file did not load", scratchPath, "");
    if ((report.error == PARSE_ERR_NONE) == tree.isNull())
        fuzzcheck::fail("the report and the result disagree", scratchPath, parseErrorMessage(report.error));
    if (!tree.isNull())
        fuzzcheck::requireStableRoundTrip(tree);
    return 0;
}
