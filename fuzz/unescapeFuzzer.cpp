// Fuzz target: unescapeEntities over a buffer that ends in its terminator,
// with lengths from negative to the whole buffer. The first two bytes choose
// the length; the rest, NULs included, is the source. What decodes must
// escape and decode back to itself.
#include "fuzzChecks.h"
#include "xmlParser.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

namespace
{

void requireEscapeRoundTrip(const char *decoded)
{
    size_t size = (size_t)escapedLength(decoded);
    char *escaped = static_cast<char *>(malloc(size + 1));
    escapeEntities(escaped, decoded);
    if (strlen(escaped) != size)
        fuzzcheck::fail("escapedLength disagrees with escapeEntities", decoded, escaped);
    char *again = unescapeEntities(escaped, (int)size);
    if (again == UNESCAPE_UNKNOWN_ENTITY || !again || strcmp(again, decoded) != 0)
        fuzzcheck::fail("escaped text does not decode to itself", decoded,
                        again == UNESCAPE_UNKNOWN_ENTITY || !again ? "(no result)" : again);
    free(again);
    free(escaped);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    int choice = (int16_t)(data[0] | data[1] << 8);
    size_t sourceSize = size - 2;
    int length = choice < 0 ? choice : choice % (int)(sourceSize + 1);

    // Exactly the source and its terminator, so that any read past it is caught.
    char *source = static_cast<char *>(malloc(sourceSize + 1));
    memcpy(source, data + 2, sourceSize);
    source[sourceSize] = 0;

    char *decoded = unescapeEntities(source, length);
    if (!decoded)
        fuzzcheck::fail("null result for a source that is not null", std::string(source, sourceSize), "");
    if (decoded != UNESCAPE_UNKNOWN_ENTITY)
    {
        if (length <= 0 && *decoded)
            fuzzcheck::fail("a length of 0 or less must give the empty string", source, decoded);
        if (strlen(decoded) > (size_t)(length > 0 ? length : 0))
            fuzzcheck::fail("decoding made the text longer", source, decoded);
        requireEscapeRoundTrip(decoded);
        free(decoded);
    }
    free(source);
    return 0;
}
