// Running out of memory: every allocation the library makes is checked. A
// parse that meets a failed one stops with "Out of memory" and leaves
// nothing behind; an append leaves its element as it was; the loader
// refuses a file whose tree would not fit.
#include "allocationRecorder.h"
#include "scratchFolder.h"
#include "xmlParser.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <thread>

using xmltest::dumpTree;
using xmltest::ownedCopy;

namespace
{

// Small, but it takes every path that allocates: a declaration, attributes
// with and without values and entities, text runs, a verbatim section,
// nesting, and an element left open at the end.
const char smallDocument[] = "<?xml version=\"1.0\"?>\n"
                             "<System>\n"
                             "\t<page name=\"Engine &amp; gear\" flag>\n"
                             "\t\t<!-- limits -->\n"
                             "\t\t<param name=\"speed\" value=\"3\" units=\"m/s\"/>\n"
                             "\t\tT &lt; 300\n"
                             "\t</page>\n"
                             "\t<page name=\"open\">";

TEST(OutOfMemory, EveryFailedAllocationStopsTheParseAndReleasesTheTree)
{
    const char *tags[] = {nullptr, "System"};
    for (const char *tag : tags)
    {
        SCOPED_TRACE(tag ? tag : "(no tag)");
        ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
        std::vector<AllocationEvent> requests;
        {
            ElementHandle tree;
            requests = allocationsDuring([&] { tree = parseDocumentText(smallDocument, tag, &report); });
            ASSERT_EQ(PARSE_ERR_NONE, report.error);
        }
        ASSERT_GT(requests.size(), 20u);
        for (size_t failing = 1; failing <= requests.size(); ++failing)
        {
            SCOPED_TRACE(testing::Message() << "request " << failing << " of " << requests.size() << " fails");
            report = ParseReport{PARSE_ERR_NONE, -1, -1, 0};
            std::string tree;
            allocationsDuring([&] { tree = dumpTree(parseDocumentText(smallDocument, tag, &report)); },
                              static_cast<int>(failing));
            EXPECT_EQ("(null)", tree);
            EXPECT_EQ(PARSE_ERR_OUT_OF_MEMORY, report.error);
            EXPECT_EQ(0, report.line);
            EXPECT_EQ(0, report.column);
            EXPECT_EQ(0, blocksLeftByLastRecording()) << "the partial tree is released";
        }
    }
}

TEST(OutOfMemory, EveryFailedAllocationOfTheLoaderIsReported)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string files[] = {folder / "plain.xml", folder / "wide.xml"};
    scratch::writeFile(files[0], smallDocument);
    std::string wide = "\xff\xfe";
    for (const char *p = smallDocument; *p; ++p)
        wide += std::string(1, *p) + '\0';
    scratch::writeFile(files[1], wide);
    for (const std::string &path : files)
    {
        SCOPED_TRACE(path);
        ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
        std::vector<AllocationEvent> requests =
            allocationsDuring([&] { ElementHandle tree = loadDocumentFile(path.c_str(), nullptr, &report); });
        ASSERT_EQ(PARSE_ERR_NONE, report.error);
        for (size_t failing = 1; failing <= requests.size(); ++failing)
        {
            SCOPED_TRACE(testing::Message() << "request " << failing << " of " << requests.size() << " fails");
            allocationsDuring(
                [&] {
                    ElementHandle tree = loadDocumentFile(path.c_str(), nullptr, &report);
                    EXPECT_TRUE(tree.isNull());
                },
                static_cast<int>(failing));
            EXPECT_EQ(PARSE_ERR_OUT_OF_MEMORY, report.error);
            EXPECT_FALSE(parseReportHasPosition(&report));
            EXPECT_EQ(0, blocksLeftByLastRecording());
        }
    }
}

struct AppendCase
{
    const char *what;
    int strings; // how many of the two strings given the append takes
    bool (*appendFails)(ElementHandle &, char **); // appends once; true when it reported failure
};

const AppendCase appendCases[] = {
    {"child", 1, [](ElementHandle &e, char **s) { return e.appendChild(s[0], 0).isNull(); }},
    {"attribute", 2, [](ElementHandle &e, char **s) { return e.appendAttribute(s[0], s[1]) == &emptyAttributeEntry; }},
    {"text", 1, [](ElementHandle &e, char **s) { return e.appendText(s[0]) == nullptr; }},
    {"clear", 1, [](ElementHandle &e, char **s) { return e.appendClear(s[0], "<!--", "-->") == &emptyClearEntry; }},
};

bool appendFresh(ElementHandle &element, const AppendCase &c)
{
    char *strings[2] = {ownedCopy("x"), ownedCopy("y")};
    bool failed = c.appendFails(element, strings);
    if (c.strings < 2)
        free(strings[1]);
    return failed;
}

// 49 entries of each kind: the next append of a kind grows its array.
ElementHandle elementAboutToGrow()
{
    ElementHandle element = ElementHandle::adopt(createElement(nullptr, ownedCopy("e"), 0));
    for (const AppendCase &c : appendCases)
        for (int i = 0; i < 49; ++i)
            appendFresh(element, c);
    return element;
}

// Trimmed by the parser (its last child is left open): the next append
// first gives all five arrays their room back.
ElementHandle trimmedElement()
{
    return parseDocumentText("<e a=\"1\">t<!--c--><c/><c>", "e", nullptr);
}

// Each append, on each of the requests it makes, fails cleanly: the empty
// result, the element unchanged, the strings it was given released.
TEST(OutOfMemory, FailedAppendsLeaveTheElementAsItWas)
{
    ElementHandle (*const setups[])() = {elementAboutToGrow, trimmedElement};
    for (ElementHandle (*setup)() : setups)
    {
        for (const AppendCase &c : appendCases)
        {
            SCOPED_TRACE(std::string(c.what) + (setup == trimmedElement ? ", trimmed" : ", about to grow"));
            ElementHandle element = setup();
            ASSERT_FALSE(element.isNull());
            const std::string before = dumpTree(element);
            int failing = 1;
            for (; failing < 20; ++failing)
            {
                SCOPED_TRACE(testing::Message() << "request " << failing << " fails");
                char *strings[2] = {ownedCopy("x"), ownedCopy("y")};
                bool failed = false;
                allocationsDuring([&] { failed = c.appendFails(element, strings); }, failing);
                if (c.strings < 2)
                    free(strings[1]);
                if (!failed)
                    break; // past the append's last request
                EXPECT_EQ(before, dumpTree(element));
                EXPECT_EQ(-c.strings, blocksLeftByLastRecording()) << "the strings given are released";
            }
            EXPECT_GT(failing, 1) << "the append allocates";
            EXPECT_NE(before, dumpTree(element)) << "with memory back the append works";
        }
    }
}

TEST(OutOfMemory, ReplaceAttributeValueKeepsTheOldValueWhenTheCopyFails)
{
    ElementHandle element = parseDocumentText("<e v=\"old\"/>", "e", nullptr);
    const char *result = "";
    allocationsDuring([&] { result = element.replaceAttributeValue("v", "new"); }, 1);
    EXPECT_EQ(nullptr, result);
    EXPECT_STREQ("old", element.attributeNamed("v"));
}

TEST(OutOfMemory, SerializeTreeAnswersNull)
{
    ElementHandle element = parseDocumentText(smallDocument, "System", nullptr);
    char *text = element.serializeTree(1);
    ASSERT_NE(nullptr, text);
    free(text);
    size_t length = 1;
    allocationsDuring([&] { text = element.serializeTree(1, &length); }, 1);
    EXPECT_EQ(nullptr, text);
}

// ---------------------------------------------------------------- the loader's estimate

size_t availableForTest = SIZE_MAX;
size_t addressSpaceForTest = SIZE_MAX;

class LoaderMemory : public testing::Test
{
  protected:
    void SetUp() override
    {
        static const LoaderMemoryProbes probes = {[] { return availableForTest; }, [] { return addressSpaceForTest; }};
        setLoaderMemoryProbes(&probes);
    }
    void TearDown() override
    {
        setLoaderMemoryProbes(nullptr);
        availableForTest = addressSpaceForTest = SIZE_MAX;
    }
};

TEST_F(LoaderMemory, RefusesAFileWhoseTreeWouldNotFit)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "parameters.xml";
    scratch::writeFile(path, smallDocument);
    const size_t fits = sizeof smallDocument - 1;
    const size_t estimate = fits * LOADED_TREE_BYTES_PER_FILE_BYTE;
    struct LimitCase
    {
        size_t available;
        size_t addressSpace;
        ParseError error;
    };
    const LimitCase cases[] = {
        {estimate, estimate, PARSE_ERR_NONE},
        {estimate - 1, SIZE_MAX, PARSE_ERR_OUT_OF_MEMORY},
        {SIZE_MAX, estimate - 1, PARSE_ERR_OUT_OF_MEMORY},
        {0, SIZE_MAX, PARSE_ERR_OUT_OF_MEMORY},
    };
    for (const LimitCase &c : cases)
    {
        SCOPED_TRACE(testing::Message() << "available " << c.available << ", address space " << c.addressSpace);
        availableForTest = c.available;
        addressSpaceForTest = c.addressSpace;
        ParseReport report{PARSE_ERR_NONE, -1, -1, -1};
        ElementHandle tree = loadDocumentFile(path.c_str(), nullptr, &report);
        EXPECT_EQ(c.error, report.error);
        EXPECT_EQ(c.error == PARSE_ERR_NONE, !tree.isNull());
        EXPECT_EQ(0, report.systemError);
        // The same bytes already in memory get the same answer.
        ParseReport textReport{PARSE_ERR_NONE, -1, -1, -1};
        EXPECT_EQ(c.error == PARSE_ERR_NONE,
                  !loadDocumentText(smallDocument, fits, nullptr, &textReport).isNull());
        EXPECT_EQ(c.error, textReport.error);
    }
}

// A pipe says nothing of its size: the estimate is checked as the text grows.
TEST_F(LoaderMemory, RefusesAPipeThatOutgrowsTheMemory)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string fifo = folder / "pipe.xml";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    const std::string text = "<System>" + std::string(300000, ' ') + "</System>";
    availableForTest = 100000 * LOADED_TREE_BYTES_PER_FILE_BYTE;
    // The loader closes the pipe before the writer is done: a write error, not a signal.
    void (*previous)(int) = signal(SIGPIPE, SIG_IGN);
    std::thread writer([&] { scratch::writeFile(fifo, text); });
    ParseReport report{PARSE_ERR_NONE, -1, -1, -1};
    EXPECT_TRUE(loadDocumentFile(fifo.c_str(), "System", &report).isNull());
    writer.join();
    signal(SIGPIPE, previous);
    EXPECT_EQ(PARSE_ERR_OUT_OF_MEMORY, report.error);
}

// A deep tree's text can be far larger than its file (tabs grow with the
// depth), so the text is measured before it is made, and one that would not
// fit is refused: by the limit set, or else by what the probes say is left.
TEST_F(LoaderMemory, SerializeTreeRefusesATextLongerThanTheLimit)
{
    ElementHandle element = parseDocumentText(smallDocument, "System", nullptr);
    const size_t length = serializeElement(element.record(), nullptr, 0);
    struct LimitCase
    {
        const char *what;
        size_t limit;
        size_t available;
        bool made;
    };
    const LimitCase cases[] = {
        {"the text and its terminator fit the limit", length + 1, SIZE_MAX, true},
        {"the terminator does not", length, SIZE_MAX, false},
        {"a small limit", 10, SIZE_MAX, false},
        {"no limit set: the memory left decides", 0, length / 2, false},
        {"no limit set: the memory left suffices", 0, length + 1, true},
    };
    for (const LimitCase &c : cases)
    {
        SCOPED_TRACE(c.what);
        setSerializedTextLimit(c.limit);
        availableForTest = c.available;
        size_t written = 1;
        char *text = element.serializeTree(1, &written);
        EXPECT_EQ(c.made, text != nullptr);
        EXPECT_EQ(c.made ? length : 0u, written);
        free(text);
    }
    setSerializedTextLimit(0);
}

TEST(LoaderMemoryProbes, TheSystemsOwnAllowAnOrdinaryFile)
{
    ParseReport report{PARSE_ERR_NONE, -1, -1, 0};
    EXPECT_FALSE(loadDocumentFile(xmltest::dataPath("ascii.xml").c_str(), "System", &report).isNull());
    EXPECT_EQ(PARSE_ERR_NONE, report.error);
}

} // namespace
