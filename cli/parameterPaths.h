// Parameters as the command line names them (paths: parameterList.h). The n
// of a path's [n] is a decimal number from 1, without leading zeros, and no
// larger than the path's count. A name alone names the one param that has
// it; the empty path names none. A backslash before "/", "[", "=" or "\"
// takes that character literally, and \t and \n stand for a tab and a line
// feed, as they print.
#ifndef QUORVEX_PARAMETERPATHS_H
#define QUORVEX_PARAMETERPATHS_H

#include "parameterList.h"

#include <string>
#include <string_view>
#include <vector>

// Splits "PARAM=VALUE" at the first "=" that no backslash escapes; false
// when there is none.
bool SplitAssignment(std::string_view argument, std::string_view *address, std::string_view *value);

// A value as given on the command line: \t, \n and \\ read as what they
// print; any other backslash stays.
std::string UnescapedValue(std::string_view text);

enum class Resolution
{
    // `entry` is the one parameter named.
    Found,
    // No parameter has the path; `candidates` holds up to three close ones:
    // for an [n] that names none, params of the same path.
    Unknown,
    // A name alone, or a name in other letter cases, names several; they are
    // in `candidates`.
    Ambiguous,
    // The encoding of the document cannot hold a character of the path;
    // `reason` says which.
    Unwritable
};

struct ResolvedAddress
{
    Resolution outcome = Resolution::Unknown;
    const ParameterEntry *entry = nullptr;
    std::vector<const ParameterEntry *> candidates;
    std::string reason;
};

// Finds the parameter that `address` (UTF-8, escaped) names. Each part
// matches exactly; when nothing does, without regard to ASCII case.
ResolvedAddress ResolveAddress(const std::vector<ParameterEntry> &entries, std::string_view address,
                               DocumentEncoding encoding);

#endif
