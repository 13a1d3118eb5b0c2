// Seeded, reproducible documents for the benchmarks. Each is written exactly in
// the form our serializer produces, so that parsing and writing it back must
// give the same bytes: the library benchmark checks that before it times
// anything. The parameters documents are the one kind both benchmarks use:
// the library's by size in bytes, the editor's by number of parameters.
#ifndef QUORVEX_BENCH_GENERATE_H
#define QUORVEX_BENCH_GENERATE_H

#include <stddef.h>

#include <string>
#include <vector>

// A parameters document's content as the editor shows it, before escaping.
struct GeneratedParameter
{
    std::string name, value, units;   // UTF-8
    std::vector<std::string> options; // empty for a free parameter
};

struct GeneratedGroup
{
    std::string name;
    std::vector<GeneratedParameter> parameters;
};

struct GeneratedPage
{
    std::string name;
    std::vector<GeneratedGroup> groups;
};

struct GeneratedDocument
{
    std::string label;
    std::string text;
    long elements = 0;      // elements in the text, for checking every parser
    long parameters = 0;    // param elements
    int depth = 0;          // deepest nesting, the outermost element being 1
    bool formatted = true;  // tabs and line feeds; otherwise the one-line form

    // Parameters documents only. The pages are kept only when asked for:
    // at 50 MB they would cost more memory than the text.
    std::vector<GeneratedPage> pages;
    long pageCount = 0;
    long groups = 0;
    long choices = 0;     // parameters with options
    long blankValues = 0; // value " ": the editor shows an empty red field

    // The editor's windows on all pages: three per parameter, one per group.
    long pageWindows() const { return 3 * parameters + groups; }
};

// System, pages of 3 to 7 groups of 5 to 15 param elements with name, value
// and units; one in seven has 2 to 6 option children, some values hold the
// five special characters, some units non-ASCII letters; a comment on each
// page. Grows by whole pages until the text reaches `targetBytes`.
GeneratedDocument generateParameters(unsigned long long seed, size_t targetBytes);

// The same kind of document with exactly `parameters` parameters (the last
// page and group may be short), its pages kept.
GeneratedDocument generateParameterCount(unsigned long long seed, long parameters);

// The same kind of document with two pages: a typical one, then one of
// `rows` parameters in `groups` groups of equal size, its pages kept.
GeneratedDocument generateLargePage(unsigned long long seed, long rows, int groups);

// Long paragraphs of running text with entities, some comments and CDATA.
GeneratedDocument generateTextHeavy(unsigned long long seed, size_t targetBytes);

// `chains` chains of elements nested down to `depth` levels below (and
// counting) System, in the one-line form: indentation at that depth would make
// the document mostly tabs and measure blank skipping instead of nesting.
GeneratedDocument generateDeep(unsigned long long seed, int depth, int chains);

// System holding `repairs` elements that have no end tag, each a <u> that
// the end tag of its <g> closes, at `depth` (System being 1) below a chain of
// elements: the parser mends every one and reports it as a repair inside
// System. Not in our writer's form (that would have the end tags), so it is
// not read back.
GeneratedDocument generateRepairs(int depth, long repairs);

#endif
