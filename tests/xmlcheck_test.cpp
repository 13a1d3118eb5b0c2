// The command-line checker, run as a separate process: exit status, standard
// output and standard error for documents, failures and usage errors.
#include "xmlParser.h"
#include "scratchFolder.h"
#include "xmlTestSupport.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <string>
#include <vector>

using xmltest::dataPath;

namespace
{

// Status is the checker's own exit code, or -1 when the shell run did not end in a normal exit.
struct RunResult
{
    int status;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes so the shell passes it on unchanged. A quote inside closes
// the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'. An empty argument
// becomes '', which still counts as an argument; the cases with an empty TAG depend on that.
std::string shellQuoted(const std::string &arg)
{
    std::string quoted = "'";
    for (char ch : arg)
        quoted += ch == '\'' ? std::string("'\\''") : std::string(1, ch);
    return quoted + "'";
}

// Runs the checker with its output in files; `outputTarget` may send standard
// output elsewhere (such as /dev/full), and `out` then stays empty.
RunResult runChecker(const std::vector<std::string> &args, const char *outputTarget = nullptr)
{
    scratch::Folder folder("quorvex-xmlcheck");
    std::string outPath = outputTarget ? std::string(outputTarget) : folder / "out";
    std::string errPath = folder / "err";
    std::string command = shellQuoted(XMLCHECK_PATH);
    for (const std::string &arg : args)
        command += " " + shellQuoted(arg);
    // Separate files let a test prove that text went to one stream and that the other stayed
    // empty.
    command += " >" + shellQuoted(outPath) + " 2>" + shellQuoted(errPath);

    RunResult result;
    int raw = system(command.c_str());
    // system() returns a wait status, not an exit code: on Linux an exit with 2 arrives as 512,
    // and WEXITSTATUS turns it back into 2. If system() itself fails, the result is -1, which
    // matches no expected status. A program the shell cannot find gives 127.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    // Reading /dev/full back would yield zero bytes without end, so a redirected run skips this
    // step.
    if (!outputTarget)
        result.out = scratch::readFile(outPath);
    result.err = scratch::readFile(errPath);
    return result;
}

const char savedDocument[] = "<System>\n"
                             "\t<page name=\"Engine\">\n"
                             "\t\t<param name=\"speed\" value=\"3\" units=\"m/s\"/>\n"
                             "\t</page>\n"
                             "</System>\n";

// Builds the expected failure text around the path exactly as it was passed to the checker. The
// caller's lines must carry their own newlines, including the last.
std::string report(const std::string &path, const char *lines)
{
    return "XML Parsing error inside file '" + path + "'.\n" + lines;
}

} // namespace

TEST(XmlCheck, DocumentsAreWrittenAsTheEditorSavesThem)
{
    const std::string ascii = dataPath("ascii.xml");
    // With no TAG the output starts at System. An empty TAG selects the whole document instead, so
    // the declaration appears and System moves one tab deeper. The lower-case "system" case shows
    // that tag matching ignores case, and "--" that options may be ended explicitly.
    const struct
    {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{ascii}, savedDocument},
        {{dataPath("utf16be_bom.xml")}, savedDocument},
        {{dataPath("utf16le_nobom.xml"), "System"}, savedDocument},
        {{"-u", ascii},
         "<System><page name=\"Engine\"><param name=\"speed\" value=\"3\" units=\"m/s\"/></page></System>"},
        {{ascii, ""},
         "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
         "\t<System>\n"
         "\t\t<page name=\"Engine\">\n"
         "\t\t\t<param name=\"speed\" value=\"3\" units=\"m/s\"/>\n"
         "\t\t</page>\n"
         "\t</System>\n"},
        {{"-u", "--", ascii, "system"},
         "<System><page name=\"Engine\"><param name=\"speed\" value=\"3\" units=\"m/s\"/></page></System>"},
        // A document with no content at all writes nothing.
        {{dataPath("empty.xml"), ""}, ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult run = runChecker(c.args);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ("", run.err);
    }
}

TEST(XmlCheck, FailuresPrintTheLoaderReport)
{
    const std::string missing = dataPath("no-such-file.xml");
    const std::string empty = dataPath("empty.xml");
    const std::string ascii = dataPath("ascii.xml");
    const std::string oneByte = dataPath("one_byte.xml");
    // The same empty.xml succeeds with an empty TAG but fails here, because the default tag System
    // is then required. "page" fails although the element exists, since it sits below System and
    // not at the top level.
    const struct
    {
        std::vector<std::string> args;
        std::string out;
    } cases[] = {
        {{missing}, report(missing, "Error: File not found\nAt line 0, column 0.\n")},
        {{"-u", missing, ""}, report(missing, "Error: File not found\nAt line 0, column 0.\n")},
        {{empty}, report(empty, "Error: First Tag not found\nAt line 0, column 0.\nTag is 'System'.\n")},
        {{ascii, "page"}, report(ascii, "Error: First Tag not found\nAt line 0, column 0.\nTag is 'page'.\n")},
        {{oneByte}, report(oneByte, "Error: Missing start tag name\nAt line 1, column 2.\n")},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(c.args));
        RunResult run = runChecker(c.args);
        EXPECT_EQ(1, run.status);
        EXPECT_EQ(c.out, run.out);
        EXPECT_EQ("", run.err);
    }
}

// Bad command lines exit with 2, which keeps them distinct from the 1 used for load and write
// failures.
TEST(XmlCheck, UsageErrors)
{
    const std::string ascii = dataPath("ascii.xml");
    const std::vector<std::string> cases[] = {
        {},
        {"-u"},
        {"-x", ascii},
        {"--unformatted", ascii},
        {ascii, "System", "extra"},
        {"--"},
    };
    for (const auto &args : cases)
    {
        SCOPED_TRACE(testing::PrintToString(args));
        RunResult run = runChecker(args);
        EXPECT_EQ(2, run.status);
        EXPECT_EQ("", run.out);
        // Position 0 means the usage line must come first, while further text may follow it.
        EXPECT_EQ(0u, run.err.find("usage: quorvex-xmlcheck [-u] FILE [TAG]\n"));
    }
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
    // Writes to /dev/full fail with "no space left on device". The document itself loads, so
    // status 1 here comes from the output side; with buffered output such an error may surface
    // only at the flush.
    RunResult run = runChecker({dataPath("ascii.xml")}, "/dev/full");
    EXPECT_EQ(1, run.status);
    EXPECT_EQ("quorvex-xmlcheck: cannot write to standard output\n", run.err);
}
