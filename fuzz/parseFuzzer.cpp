// Fuzz target: parseDocumentText on arbitrary bytes, once without and once
// with a required tag chosen by the first byte. Whatever parses must survive
// the round trip (write, parse, write: the same text).
#include "fuzzChecks.h"
#include "xmlParser.h"

#include <stdint.h>
#include <string.h>

#include <string>

namespace
{

void parseAndCheck(const std::string &text, const char *requiredTag)
{
    ParseReport report = PARSE_REPORT_NONE;
    ElementHandle tree = parseDocumentText(text.c_str(), requiredTag, &report);
    if ((report.error == PARSE_ERR_NONE) == tree.isNull())
        fuzzcheck::fail("the report and the result disagree", text, parseErrorMessage(report.error));
    if (!tree.isNull())
        fuzzcheck::requireStableRoundTrip(tree);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The parser reads up to the terminator, so a NUL in the input ends the text there.
    std::string text(reinterpret_cast<const char *>(data), size);
    parseAndCheck(text, nullptr);
    if (size > 0)
        parseAndCheck(text, xmltest::fuzzRequiredTag(data[0]));
    return 0;
}
