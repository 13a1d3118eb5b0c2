// Seeded, reproducible documents for the benchmark. Each is written exactly in
// the form our serializer produces, so that parsing and writing it back must
// give the same bytes: the harness checks that before it times anything.
#ifndef QUORVEX_BENCH_GENERATE_H
#define QUORVEX_BENCH_GENERATE_H

#include <stddef.h>

#include <string>

struct GeneratedDocument
{
    std::string label;
    std::string text;
    long elements = 0;      // elements in the text, for checking every parser
    long parameters = 0;    // param elements
    int depth = 0;          // deepest nesting, the outermost element being 1
    bool formatted = true;  // tabs and line feeds; otherwise the one-line form
};

// System, pages, groups, param elements with name, value and units, some
// option children, some values with entities; grows until `targetBytes`.
GeneratedDocument generateParameters(unsigned long long seed, size_t targetBytes);

// Long paragraphs of running text with entities, some comments and CDATA.
GeneratedDocument generateTextHeavy(unsigned long long seed, size_t targetBytes);

// `chains` chains of elements nested down to `depth` levels below (and
// counting) System, in the one-line form: indentation at that depth would make
// the document mostly tabs and measure blank skipping instead of nesting.
GeneratedDocument generateDeep(unsigned long long seed, int depth, int chains);

#endif
