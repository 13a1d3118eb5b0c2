// Minimised inputs on which the fuzzers found a fault, one file each in
// data/fuzz-regressions: each must parse (or fail cleanly) and, when it
// parses, survive the round trip in both layouts, without and with the
// required tag the parse fuzzer chose for it.
#include "scratchFolder.h"
#include "xmlParser.h"
#include "xmlRoundTrip.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace
{

const std::string regressionFolder = xmltest::dataPath("fuzz-regressions");

// The folder is read when the test program runs, so a new input file becomes a test case without
// an edit here. The set hands the names over in sorted order.
std::vector<std::string> regressionFiles()
{
    const std::set<std::string> names = scratch::namesIn(regressionFolder);
    return std::vector<std::string>(names.begin(), names.end());
}

std::string describe(const xmltest::RoundTripResult &result)
{
    // Text that does not parse again has no second tree to show, so just the error and the first
    // text are given.
    if (result.outcome == xmltest::ROUND_TRIP_REPARSE_FAILED)
        return "written text does not parse again (" + std::string(parseErrorMessage(result.reparseError)) +
               "):\n" + result.first;
    return "written:\n" + result.first + "\nwritten again:\n" + result.second + "\ntree:\n" + result.firstTree +
           "\nread back:\n" + result.secondTree;
}

void expectStableRoundTrip(const std::string &text, const char *requiredTag)
{
    ParseReport report = PARSE_REPORT_NONE;
    ElementHandle tree = parseDocumentText(text.c_str(), requiredTag, &report);
    // A refused input is acceptable as long as the error and the null tree agree. ASSERT leaves
    // just this function, so the caller still goes on to its next call.
    ASSERT_EQ(report.error == PARSE_ERR_NONE, !tree.isNull()) << parseErrorMessage(report.error);
    for (int formatted = 0; formatted <= 1; ++formatted)
    {
        xmltest::RoundTripResult result = xmltest::checkRoundTrip(tree, formatted);
        EXPECT_TRUE(result.outcome == xmltest::ROUND_TRIP_SAME ||
                    result.outcome == xmltest::ROUND_TRIP_NOTHING_WRITTEN)
            << (formatted ? "formatted, " : "one line, ") << "required tag "
            << (requiredTag ? requiredTag : "(none)") << ": " << describe(result);
    }
}

class FuzzRegression : public testing::TestWithParam<std::string>
{
};

TEST_P(FuzzRegression, SurvivesTheRoundTrip)
{
    const std::string text = scratch::readFile(regressionFolder + "/" + GetParam());
    expectStableRoundTrip(text, nullptr);
    // The tag is chosen by the first byte, so an empty input has no second run. The cast keeps a
    // byte such as 0xFF at 255 where char is signed.
    if (!text.empty())
        expectStableRoundTrip(text, xmltest::fuzzRequiredTag(static_cast<unsigned char>(text[0])));
}

std::string testName(const testing::TestParamInfo<std::string> &info)
{
    // GoogleTest takes only letters, digits and underscores here, and the names must differ:
    // "a-b.xml" and "a_b.xml" would both become a_b. Without a dot rfind answers npos, and the
    // whole name is kept.
    std::string name = info.param.substr(0, info.param.rfind('.'));
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Files, FuzzRegression, testing::ValuesIn(regressionFiles()), testName);

} // namespace
