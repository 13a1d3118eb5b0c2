// Checks shared by the fuzz targets: a failed property prints what it saw
// on standard error and aborts, which the fuzzer records as a crash.
#ifndef QUORVEX_FUZZ_CHECKS_H
#define QUORVEX_FUZZ_CHECKS_H

#include "xmlRoundTrip.h"

#include <stdio.h>
#include <stdlib.h>

namespace fuzzcheck
{

[[noreturn]] inline void fail(const char *what, const std::string &first, const std::string &second)
{
    fprintf(stderr, "%s\n--- first (%zu bytes) ---\n%s\n--- second (%zu bytes) ---\n%s\n--- end ---\n", what,
            first.size(), first.c_str(), second.size(), second.c_str());
    abort();
}

// Written out, the tree must read back to the same tree, in both layouts.
inline void requireStableRoundTrip(const ElementHandle &tree)
{
    for (int formatted = 0; formatted <= 1; ++formatted)
    {
        xmltest::RoundTripResult result = xmltest::checkRoundTrip(tree, formatted);
        if (result.outcome == xmltest::ROUND_TRIP_REPARSE_FAILED)
            fail(formatted ? "written text (formatted) does not parse again"
                           : "written text (one line) does not parse again",
                 result.first, parseErrorMessage(result.reparseError));
        if (result.outcome == xmltest::ROUND_TRIP_DIFFERENT)
            fail(formatted ? "round trip changed the tree (formatted)" : "round trip changed the tree (one line)",
                 result.first + "\n--- tree ---\n" + result.firstTree,
                 result.second + "\n--- read back ---\n" + result.secondTree);
    }
}

} // namespace fuzzcheck

#endif
