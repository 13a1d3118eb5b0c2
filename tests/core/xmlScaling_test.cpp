// Growth of parsing cost: each document shape is parsed (and released) at
// size n and 4n, and the growth of its time is compared with the growth of a
// linear baseline over the same texts, measured in the same run: a copy of
// the text and one pass over its bytes. Only clearly quadratic growth fails;
// no absolute time is checked. The ratios are printed.
#include "xmlParser.h"

#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <string>

namespace
{

#if defined(__SANITIZE_ADDRESS__)
const bool underSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
const bool underSanitizer = true;
#else
const bool underSanitizer = false;
#endif
#else
const bool underSanitizer = false;
#endif

// Linear growth gives about 4 and quadratic growth about 16. A slow baseline
// (cache effects) may raise the bound a little, but never up to 16.
const double quadraticBound = 10.0;
const double baselineAllowance = 5.0;
const int repetitions = 5;
const int attempts = 3;
const int baselinePasses = 16;

using Clock = std::chrono::steady_clock;

double secondsFor(const std::function<void()> &work)
{
    Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void parseAndRelease(const std::string &text)
{
    ParseReport report = PARSE_REPORT_NONE;
    ElementHandle tree = parseDocumentText(text.c_str(), nullptr, &report);
    if (report.error != PARSE_ERR_NONE || tree.isNull())
        ADD_FAILURE() << "the document does not parse: " << parseErrorMessage(report.error);
}

volatile unsigned baselineSink;

// Work that is linear by construction: copy the text into a buffer made
// beforehand and read every byte of the copy, a few times over so that it
// lasts long enough to measure.
void linearBaseline(const std::string &text, std::string &buffer)
{
    for (int pass = 0; pass < baselinePasses; ++pass)
    {
        memcpy(&buffer[0], text.c_str(), text.size() + 1);
        unsigned sum = 0;
        for (const char *p = buffer.c_str(); *p; ++p)
            sum += static_cast<unsigned char>(*p);
        baselineSink = sum;
    }
}

struct Growth
{
    double parser;
    double baseline;
};

// Minimum of several runs of each measurement, the two sizes interleaved so
// that both see the same load, after one untimed parse of the larger text so
// that the heap has grown to its size before either size is timed.
Growth measureGrowth(const std::string &small, const std::string &large)
{
    std::string buffer(large.size() + 1, ' ');
    parseAndRelease(large);
    double parseSmall = 1e9, parseLarge = 1e9, baseSmall = 1e9, baseLarge = 1e9;
    for (int i = 0; i < repetitions; ++i)
    {
        parseSmall = std::min(parseSmall, secondsFor([&] { parseAndRelease(small); }));
        parseLarge = std::min(parseLarge, secondsFor([&] { parseAndRelease(large); }));
        baseSmall = std::min(baseSmall, secondsFor([&] { linearBaseline(small, buffer); }));
        baseLarge = std::min(baseLarge, secondsFor([&] { linearBaseline(large, buffer); }));
    }
    return Growth{parseLarge / parseSmall, baseLarge / baseSmall};
}

std::string repeatedPiece(const std::function<std::string(int)> &piece, int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += piece(i);
    return text;
}

struct Shape
{
    const char *name;
    int n;
    std::function<std::string(int)> document; // the document at size n
};

void PrintTo(const Shape &shape, std::ostream *out)
{
    *out << shape.name;
}

std::string siblings(int n)
{
    return "<r>" + repeatedPiece([](int) { return std::string("<a/>"); }, n) + "</r>";
}

std::string attributes(int n)
{
    return "<a" + repeatedPiece([](int i) { return " a" + std::to_string(i) + "=\"v\""; }, n) + "/>";
}

std::string longText(int n)
{
    return "<a>" + repeatedPiece([](int) { return std::string("word &amp; "); }, n) + "end</a>";
}

// A few elements whose names, attribute names and end tags are n characters long.
std::string longNames(int n)
{
    const std::string name(static_cast<size_t>(n), 'n');
    return "<r>" + repeatedPiece([&](int) { return "<" + name + " " + name + "=\"v\">t</" + name + ">"; }, 8) +
           "</r>";
}

std::string verbatimSections(int n)
{
    return "<a>" + repeatedPiece([](int) { return std::string("<!-- c --><![CDATA[d<>]]>"); }, n) + "</a>";
}

// Many trees n levels deep, side by side at the top: the larger size reaches
// the parser's nesting limit exactly, and the work grows with the depth.
std::string deepNesting(int n)
{
    const std::string tree = repeatedPiece([](int) { return std::string("<a>"); }, n) + "t" +
                             repeatedPiece([](int) { return std::string("</a>"); }, n);
    return repeatedPiece([&](int) { return tree; }, 50);
}

class ParsingCost : public testing::TestWithParam<Shape>
{
};

TEST_P(ParsingCost, GrowsLinearly)
{
    if (underSanitizer)
        GTEST_SKIP() << "Timing under AddressSanitizer measures its allocator (every realloc copies), "
                        "not the parser; this runs in the plain build.";
    const Shape &shape = GetParam();
    const std::string small = shape.document(shape.n);
    const std::string large = shape.document(4 * shape.n);

    // A busy machine can spoil one measurement; quadratic growth shows in every one.
    Growth growth{0, 0};
    for (int attempt = 1; attempt <= attempts; ++attempt)
    {
        growth = measureGrowth(small, large);
        std::cout << shape.name << ": " << small.size() << " -> " << large.size() << " bytes, parser x"
                  << growth.parser << ", baseline x" << growth.baseline << std::endl;
        const double bound = quadraticBound * std::max(1.0, std::min(growth.baseline, baselineAllowance) / 4);
        if (growth.parser <= bound)
            return;
    }
    ADD_FAILURE() << shape.name << ": parsing time grew x" << growth.parser << " for 4 times the input, "
                  << "the linear baseline x" << growth.baseline;
}

INSTANTIATE_TEST_SUITE_P(Shapes, ParsingCost,
                         testing::Values(Shape{"ManySiblings", 100000, siblings},
                                         Shape{"ManyAttributes", 40000, attributes},
                                         Shape{"OneLongTextRun", 100000, longText},
                                         Shape{"LongNames", 40000, longNames},
                                         Shape{"ManyVerbatimSections", 20000, verbatimSections},
                                         Shape{"DeepNestingToTheLimit", MAX_NESTING_DEPTH / 4, deepNesting}),
                         [](const testing::TestParamInfo<Shape> &info) { return std::string(info.param.name); });

} // namespace
