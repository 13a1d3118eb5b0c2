// The W3C XML conformance suite as a real-world corpus: every .xml file in it
// goes through the file loader. None may crash, hang or leak (the sanitizer
// build runs this too); an entity the library does not know must fail the
// parse with error 12 and its printed message, and the process goes on; and
// every document without a DOCTYPE must survive the round trip.
//
// The suite is fetched into the build tree by scripts/fetch-xmlconf; the
// folder can be overridden with QUORVEX_XMLCONF_DIR.
#include "xmlParser.h"
#include "xmlRoundTrip.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace
{

std::string corpusFolder()
{
    const char *overridden = getenv("QUORVEX_XMLCONF_DIR");
    return overridden && *overridden ? overridden : XMLCONF_DIR;
}

std::vector<std::string> xmlFilesUnder(const std::string &folder)
{
    std::vector<std::string> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file() && entry.path().extension() == ".xml")
            files.push_back(entry.path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// A DOCTYPE's internal subset is cut at its first ">", so what follows it is
// read as ordinary markup; such documents are left out of the round trip.
bool hasDoctype(const ElementData *element)
{
    for (int i = 0; i < element->clearCount; ++i)
        if (element->clears[i].openTag && strcmp(element->clears[i].openTag, "<!DOCTYPE") == 0)
            return true;
    for (int i = 0; i < element->childCount; ++i)
        if (hasDoctype(element->children[i]))
            return true;
    return false;
}

struct Counts
{
    int files = 0;
    int parsed = 0;
    int unknownEntity = 0;
    std::map<int, int> otherErrors; // by error code
    int roundTrips = 0;
    std::vector<std::string> failures;
};

void loadOne(const std::string &path, Counts &counts)
{
    ParseReport report = PARSE_REPORT_NONE;
    testing::internal::CaptureStdout();
    ElementHandle document = loadDocumentFile(path.c_str(), nullptr, &report);
    fflush(stdout);
    const std::string printed = testing::internal::GetCapturedStdout();
    ++counts.files;

    const bool reportedUnknown = printed.rfind("unknown escape character: '&", 0) == 0;
    if (report.error == PARSE_ERR_UNKNOWN_ENTITY)
    {
        ++counts.unknownEntity;
        if (!reportedUnknown)
            counts.failures.push_back(path + ": error 12 without its message");
    }
    else if (!printed.empty())
        counts.failures.push_back(path + ": printed \"" + printed + "\" with error " + std::to_string(report.error));
    if (report.error != PARSE_ERR_NONE && report.error != PARSE_ERR_UNKNOWN_ENTITY)
        ++counts.otherErrors[report.error];
    if ((report.error == PARSE_ERR_NONE) == document.isNull())
        counts.failures.push_back(path + ": the report and the result disagree");
    if (document.isNull())
        return;

    ++counts.parsed;
    if (hasDoctype(document.record()))
        return;
    ++counts.roundTrips;
    for (int formatted = 0; formatted <= 1; ++formatted)
    {
        xmltest::RoundTripResult result = xmltest::checkRoundTrip(document, formatted);
        if (result.outcome == xmltest::ROUND_TRIP_REPARSE_FAILED)
            counts.failures.push_back(path + (formatted ? " (formatted)" : " (one line)") +
                                      ": written text does not parse again, " +
                                      parseErrorMessage(result.reparseError));
        else if (result.outcome == xmltest::ROUND_TRIP_DIFFERENT)
            counts.failures.push_back(path + (formatted ? " (formatted)" : " (one line)") +
                                      ": round trip changed the tree");
    }
}

TEST(ConformanceSuite, EveryFileLoadsOrFailsCleanlyAndRoundTrips)
{
    const std::string folder = corpusFolder();
    if (!std::filesystem::is_directory(folder))
    {
        // Said on standard error too, so that a run that checked nothing is not taken for a pass.
        std::cerr << "\n*** SKIPPED: the conformance suite is not at " << folder
                  << ": nothing was checked. Run scripts/fetch-xmlconf BUILD_DIR, or set QUORVEX_XMLCONF_DIR. ***\n\n";
        GTEST_SKIP() << "The conformance suite is not at " << folder;
    }

    const std::vector<std::string> files = xmlFilesUnder(folder);
    ASSERT_GT(files.size(), 2000u) << "the suite at " << folder << " looks incomplete";

    Counts counts;
    for (const std::string &path : files)
        loadOne(path, counts);

    int otherErrors = 0;
    std::string byCode;
    for (const auto &entry : counts.otherErrors)
    {
        otherErrors += entry.second;
        byCode += " " + std::to_string(entry.second) + " x error " + std::to_string(entry.first) + " (" +
                  parseErrorMessage(entry.first) + ");";
    }
    std::cout << "Conformance suite: " << counts.files << " files, " << counts.parsed << " parsed, "
              << counts.unknownEntity << " failed with error 12 (unknown entity), " << otherErrors
              << " failed with other errors," << byCode << " " << counts.roundTrips
              << " round trips checked (documents without DOCTYPE), " << counts.failures.size() << " failures"
              << std::endl;

    const size_t shown = std::min<size_t>(counts.failures.size(), 40);
    std::string listing;
    for (size_t i = 0; i < shown; ++i)
        listing += "  " + counts.failures[i] + "\n";
    EXPECT_TRUE(counts.failures.empty()) << counts.failures.size() << " failures, the first " << shown << ":\n"
                                         << listing;
}

} // namespace
