// The command-line checker, run as a separate process: exit status, standard
// output and standard error for documents, failures and usage errors.
#include "xmlParser.h"
#include "programRun.h"
#include "scratchFolder.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using xmltest::dataPath;

namespace
{

using RunResult = programRun::Result;

struct RunOptions : programRun::Options
{
    const char *program = XMLCHECK_PATH;
};

RunResult runChecker(const std::vector<std::string> &args, const RunOptions &options = RunOptions())
{
    return programRun::run(options.program, args, options);
}

const char savedDocument[] = "<System>\n"
                             "\t<page name=\"Engine\">\n"
                             "\t\t<param name=\"speed\" value=\"3\" units=\"m/s\"/>\n"
                             "\t</page>\n"
                             "</System>\n";

std::string report(const std::string &path, const char *lines)
{
    return "XML Parsing error inside file '" + path + "'.\n" + lines;
}

// These documents hold their param directly on a page, which the editor's
// pages do not show: the checker says so for a System it writes.
std::string hiddenOnPage(const std::string &path)
{
    return "quorvex-xmlcheck: " + path + ": Warning: Parameter not shown: outside any group at line 4, column 4.\n";
}

} // namespace

TEST(XmlCheck, DocumentsAreWrittenAsTheEditorSavesThem)
{
    const std::string ascii = dataPath("ascii.xml");
    const std::string utf16be = dataPath("utf16be_bom.xml");
    const std::string utf16le = dataPath("utf16le_nobom.xml");
    const struct
    {
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {{ascii}, savedDocument, hiddenOnPage(ascii)},
        {{utf16be}, savedDocument, hiddenOnPage(utf16be)},
        {{utf16le, "System"}, savedDocument, hiddenOnPage(utf16le)},
        {{"-u", ascii},
         "<System><page name=\"Engine\"><param name=\"speed\" value=\"3\" units=\"m/s\"/></page></System>",
         hiddenOnPage(ascii)},
        {{ascii, ""},
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
         "\t<System>\n"
         "\t\t<page name=\"Engine\">\n"
         "\t\t\t<param name=\"speed\" value=\"3\" units=\"m/s\"/>\n"
         "\t\t</page>\n"
         "\t</System>\n",
         ""},
        {{"-u", "--", ascii, "system"},
         "<System><page name=\"Engine\"><param name=\"speed\" value=\"3\" units=\"m/s\"/></page></System>",
         hiddenOnPage(ascii)},
        // A document with no content at all writes nothing.
        {{dataPath("empty.xml"), ""}, "", ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult run = runChecker(c.args);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ(c.err, run.err);
    }
}

// Standard output holds the document or nothing: the report, and what the
// loader says on the way, go to standard error. A failure without a
// position in the text prints none.
TEST(XmlCheck, FailuresReportOnStandardError)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string missing = dataPath("no-such-file.xml");
    const std::string empty = dataPath("empty.xml");
    const std::string ascii = dataPath("ascii.xml");
    const std::string oneByte = dataPath("one_byte.xml");
    const std::string utf32 = dataPath("utf32le_bom.xml");
    const std::string entity = folder / "entity.xml";
    scratch::writeFile(entity, "<System a=\"&deg;\"/>");
    const std::string cutOff = folder / "cut-off.xml";
    scratch::writeFile(cutOff, "<System>\n\t<page name=\"Engine\">\n");
    const std::string nul = folder / "nul.xml";
    scratch::writeFile(nul, std::string("<System>\n\t<a/>\0<b/>\n</System>\n", 25));
    const struct
    {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{missing}, report(missing, "Error: File not found\n")},
        {{"-u", missing, ""}, report(missing, "Error: File not found\n")},
        {{folder.path()}, report(folder.path(), "Error: Is a directory\n")},
        {{empty}, report(empty, "Error: First Tag not found\nTag is 'System'.\n")},
        {{ascii, "page"}, report(ascii, "Error: First Tag not found\nTag is 'page'.\n")},
        {{oneByte}, report(oneByte, "Error: Missing start tag name\nAt line 1, column 2.\n")},
        {{entity},
         "unknown escape character: '&deg;'\n" +
             report(entity, "Error: Unknown entity\nAt line 1, column 18.\n")},
        {{cutOff}, report(cutOff, "Error: Unexpected end of text\nAt line 3, column 1.\n")},
        {{nul}, report(nul, "Error: NUL character in text\nAt line 2, column 6.\n")},
        {{utf32}, report(utf32, "Error: UTF-32 text is not supported\n")},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult run = runChecker(c.args);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ(c.err, run.err);
    }
}

// A document the parser had to mend still loads, and every repair is said;
// so is the first param that the editor's pages would not show, in its
// place in the order of the text.
TEST(XmlCheck, RepairsAndHiddenParamsAreWarnedOfOnStandardError)
{
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "mended.xml";
    scratch::writeFile(path, "<?xml version=\"1.0\"?>\n<System>\n<P>\n<G1>\n<G2><x><param/></x></G2>\n</P>\n"
                             "<Q><?pi?></Q>\n<R><param/></R>\n</System>\n");
    RunResult run = runChecker({"-u", path});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("<System><P><G1><G2><x><param/></x></G2></G1></P><Q><?pi?></Q><R><param/></R></System>", run.out);
    const std::string warning = "quorvex-xmlcheck: " + path + ": Warning: ";
    EXPECT_EQ(warning + "Element without end tag at line 4, column 2.\n" + warning +
                  "Parameter not shown: nested deeper than a group at line 5, column 9.\n" + warning +
                  "Declaration inside the document, holding what follows it at line 7, column 6.\n",
              run.err);
    // Another element than System makes no pages.
    EXPECT_EQ("", runChecker({"-u", path, ""}).err);
}

TEST(XmlCheck, ReadsFromAPipe)
{
    for (const char *name : {"/dev/stdin", "-"})
    {
        SCOPED_TRACE(name);
        RunOptions piped;
        piped.pipedFrom = dataPath("utf16le_bom.xml");
        RunResult run = runChecker({name}, piped);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(savedDocument, run.out);
        // The text read is placed, although it cannot be read twice.
        EXPECT_EQ(hiddenOnPage(name), run.err);

        piped.pipedFrom = dataPath("one_byte.xml");
        run = runChecker({"-u", name}, piped);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ(report(name, "Error: Missing start tag name\nAt line 1, column 2.\n"), run.err);
    }
}

// A usage error says what was wrong, when one argument was, before the usage.
TEST(XmlCheck, UsageErrors)
{
    const std::string ascii = dataPath("ascii.xml");
    const std::string usage = "usage: quorvex-xmlcheck [-u] FILE [TAG]\n";
    const struct
    {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{}, usage},
        {{"-u"}, usage},
        {{"-x", ascii}, "unknown option: -x\n"},
        {{"--unformatted", ascii}, "unknown option: --unformatted\n"},
        {{"-u", "--version", ascii}, "unknown option: --version\n"},
        {{ascii, "System", "extra"}, usage},
        {{"--"}, usage},
        // Options come before the file.
        {{ascii, "-u"}, "options come before FILE: -u\n"},
        {{ascii, "System", "-u"}, "options come before FILE: -u\n"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult run = runChecker(c.args);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("", run.out);
        EXPECT_EQ(0u, run.err.find(c.firstLine));
        EXPECT_NE(std::string::npos, run.err.find(usage));
    }
}

TEST(XmlCheck, VersionGoesToStandardOutput)
{
    RunResult run = runChecker({"--version"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(std::string("quorvex-xmlcheck ") + RELEASE_VERSION + "\n", run.out);
    EXPECT_EQ("", run.err);
}

TEST(XmlCheck, HelpGoesToStandardOutput)
{
    RunResult run = runChecker({"--help"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(0u, run.out.find("usage: quorvex-xmlcheck [-u] FILE [TAG]\n"));
    EXPECT_EQ("", run.err);
}

// A script must not take a document that never reached its output for a normalised one.
TEST(XmlCheck, FailedWriteIsAFailure)
{
    RunOptions full;
    full.outputTarget = "/dev/full";
    RunResult run = runChecker({dataPath("ascii.xml")}, full);
    EXPECT_EQ(1, run.status);
    EXPECT_EQ(hiddenOnPage(dataPath("ascii.xml")) + "quorvex-xmlcheck: cannot write to standard output\n", run.err);
}

// The formatted text of this one-line document is larger than the file, and
// the file larger than any block of its tree, so an allocation that fails
// from a size between the two fails only the writing of the text.
TEST(XmlCheck, TextThatCannotBeMadeIsAFailure)
{
    std::string oneLine = "<System><page name=\"Engine\"><group>";
    for (int i = 0; i < 40; ++i)
        oneLine += "<param name=\"speed\" value=\"3\"/>";
    oneLine += "</group></page></System>";
    scratch::Folder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "one-line.xml";
    scratch::writeFile(path, oneLine);
    RunOptions failing;
    failing.program = XMLCHECK_FAILING_PATH;
    failing.environment = "QUORVEX_FAIL_ALLOCATIONS_FROM=" + std::to_string(oneLine.size() + 2);

    RunResult oneLineRun = runChecker({"-u", path}, failing);
    EXPECT_EQ(0, oneLineRun.status) << "the one-line text fits: " << oneLineRun.err;
    EXPECT_EQ(oneLine, oneLineRun.out);

    RunResult formattedRun = runChecker({path}, failing);
    EXPECT_EQ(1, formattedRun.status);
    EXPECT_EQ("", formattedRun.out);
    EXPECT_EQ("quorvex-xmlcheck: Out of memory: the document cannot be written\n", formattedRun.err);
}
