// A seeded parameters document for the editor benchmark, spread over pages and
// groups as a real one is (about five groups to a page, about ten parameters
// to a group, one parameter in seven a choice). It is held both as a plain
// description, from which the toolkit baseline creates its windows without
// any document, and as the XML text that the editor opens.
#ifndef QUORVEX_BENCH_SAMPLEDOCUMENT_H
#define QUORVEX_BENCH_SAMPLEDOCUMENT_H

#include <string>
#include <vector>

struct SampleParameter
{
    std::string name, value, units;   // UTF-8, as shown
    std::vector<std::string> options; // empty for a free parameter
};

struct SampleGroup
{
    std::string name;
    std::vector<SampleParameter> parameters;
};

struct SamplePage
{
    std::string name;
    std::vector<SampleGroup> groups;
};

struct SampleDocument
{
    std::vector<SamplePage> pages;
    int parameters = 0;
    int groups = 0;
    int choices = 0;
    int blankValues = 0;

    // Windows on all pages: three per parameter and one per group.
    int pageWindows() const { return 3 * parameters + groups; }
};

// Exactly `parameters` parameters; the same seed gives the same document.
SampleDocument generateSampleDocument(unsigned long long seed, int parameters);

// The document as XML text, tab-indented, every special character escaped.
std::string sampleDocumentXml(const SampleDocument &document);

#endif
