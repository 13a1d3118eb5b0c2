// The real start-up: the program's own main and OnInit, run in a child
// process per case (the toolkit starts only once in a process), reporting
// what its window shows. See startupProbe.cpp.
#include "guiTestSupport.h"
#include "runsTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

extern char **environ;

using namespace guitest;

namespace
{

// What the probe reported, by the name of its line ("status", "path", ...),
// and how it ended.
struct ProbeReport
{
    std::map<std::string, std::string> lines;
    int exitStatus = -1; // -1: killed, crashed or never started
    std::string output;

    std::string line(const std::string &name) const
    {
        const auto found = lines.find(name);
        return found == lines.end() ? "(no " + name + " line)" : found->second;
    }
};

ProbeReport parseProbeOutput(const std::string &output)
{
    ProbeReport report;
    report.output = output;
    size_t start = 0;
    while (start < output.size())
    {
        size_t end = output.find('\n', start);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(start, end - start);
        const size_t colon = line.find(": ");
        if (line.compare(0, 6, "probe-") == 0 && colon != std::string::npos)
            report.lines[line.substr(6, colon - 6)] = line.substr(colon + 2);
        else if (line.compare(0, 6, "probe-") == 0 && line.back() == ':')
            report.lines[line.substr(6, line.size() - 7)] = "";
        start = end + 1;
    }
    return report;
}

// Runs the probe with `arguments` after its name, in `locale`, from
// `workingDirectory`, with `extraEnvironment` added; a minute at most. It
// gets this process's environment as a user's shell would give it: without
// what the toolkit set here for itself as it started. With `ignoringSigchld`
// it starts as some shells and job launchers start programs.
ProbeReport runProbe(const std::vector<std::string> &arguments, const std::string &locale,
                     const std::string &workingDirectory,
                     const std::vector<std::string> &extraEnvironment = {}, bool ignoringSigchld = false)
{
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry)
    {
        const std::string variable = *entry;
        if (variable.compare(0, 4, "LC_") != 0 && variable.compare(0, 5, "LANG=") != 0 &&
            variable.compare(0, 9, "LANGUAGE=") != 0 && variable.compare(0, 14, "QUORVEX_PROBE_") != 0 &&
            variable.compare(0, 20, "G_FILENAME_ENCODING=") != 0)
            environment.push_back(variable);
    }
    environment.push_back("LC_ALL=" + locale);
    environment.insert(environment.end(), extraEnvironment.begin(), extraEnvironment.end());

    std::vector<std::string> argumentStrings = {STARTUP_PROBE};
    argumentStrings.insert(argumentStrings.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv, envp;
    for (std::string &argument : argumentStrings)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    for (std::string &variable : environment)
        envp.push_back(variable.data());
    envp.push_back(nullptr);

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return ProbeReport();
    const pid_t child = fork();
    if (child == 0)
    {
        dup2(out[1], STDOUT_FILENO);
        if (chdir(workingDirectory.c_str()) != 0)
            _exit(126);
        if (ignoringSigchld)
            signal(SIGCHLD, SIG_IGN); // kept across exec
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    // Read until the child has ended, not until the pipe's end: a helper
    // that the toolkit starts may inherit the pipe and outlive the child.
    fcntl(out[0], F_SETFL, O_NONBLOCK);
    std::string output;
    char buffer[4096];
    int status = 0;
    bool ended = child <= 0;
    for (int round = 0; !ended && round < 600; ++round)
    {
        pollfd readable = {out[0], POLLIN, 0};
        poll(&readable, 1, 100);
        ended = waitpid(child, &status, WNOHANG) == child;
        for (ssize_t got; (got = read(out[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, static_cast<size_t>(got));
    }
    close(out[0]);
    if (!ended)
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ProbeReport report = parseProbeOutput(output);
    report.exitStatus = child > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return report;
}

std::string hexOf(const std::string &bytes)
{
    std::string hex;
    char digits[8];
    for (unsigned char byte : bytes)
    {
        snprintf(digits, sizeof digits, hex.empty() ? "%02x" : " %02x", byte);
        hex += digits;
    }
    return hex;
}

const char *const LOCALES[] = {"C", "C.UTF-8"};

// The first argument is the document's path byte for byte, whatever the
// locale: a name that is not valid in it is neither dropped (which would open
// the second argument) nor misread.
TEST(StartUp, TheFirstArgumentIsTheDocumentByteForByte)
{
    scratch::Folder folder;
    const std::string latin1 = "r\xE9glage.xml", utf8 = "r\xC3\xA9glage.xml", spaced = "my %s 100% doc.xml";
    writeDocument(folder, "doc.xml", documentOf({{1}}));
    writeDocument(folder, "--display", documentOf({{1}}));
    writeDocument(folder, "other.xml", documentOf({{1}, {1}}));
    writeDocument(folder, latin1, documentOf({{1}, {1}, {1}}));
    writeDocument(folder, utf8, documentOf({{1}, {1}, {1}, {1}}));
    writeDocument(folder, spaced, documentOf({{1}, {1}, {1}, {1}, {1}}));
    const char *display = getenv("DISPLAY");
    ASSERT_NE(display, nullptr);

    struct Case
    {
        const char *what;
        std::vector<std::string> arguments; // "@" stands for the folder
        std::string opened;                 // name in the folder; empty: none
        const char *shownName;              // the name in the status line, UTF-8
        const char *pages;
    };
    const Case cases[] = {
        {"none", {}, "", "", "0"},
        {"one", {"@/doc.xml"}, "doc.xml", "doc.xml", "1"},
        {"two", {"@/doc.xml", "@/other.xml"}, "doc.xml", "doc.xml", "1"},
        {"relative", {"doc.xml", "other.xml"}, "doc.xml", "doc.xml", "1"},
        {"UTF-8 name", {"@/" + utf8, "@/other.xml"}, utf8, "r\xC3\xA9glage.xml", "4"},
        {"name not valid UTF-8", {"@/" + latin1, "@/other.xml"}, latin1, "r\xEF\xBF\xBDglage.xml", "3"},
        {"spaces and percent signs", {spaced}, spaced, "my %s 100% doc.xml", "5"},
        {"after a toolkit option",
         {"--display", display, latin1, "doc.xml"},
         latin1,
         "r\xEF\xBF\xBDglage.xml",
         "3"},
        {"a name like a toolkit option, after the end of options",
         {"--", "--display"},
         "--display",
         "--display",
         "1"},
        {"first missing, second there", {"@/missing.xml", "@/doc.xml"}, "missing.xml", nullptr, "0"},
    };
    for (const char *locale : LOCALES)
        for (const Case &c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << " in the " << locale << " locale");
            std::vector<std::string> arguments;
            for (const std::string &argument : c.arguments)
                arguments.push_back(argument[0] == '@' ? folder.path() + argument.substr(1) : argument);

            const ProbeReport report = runProbe(arguments, locale, folder.path());

            EXPECT_EQ(report.exitStatus, 0) << report.output;
            const std::string path = c.opened.empty() ? "" : folder / c.opened;
            EXPECT_EQ(report.line("path"), hexOf(path));
            if (c.opened.empty())
                EXPECT_EQ(report.line("status"), "ERROR: No XML file loaded!");
            else if (c.shownName)
                EXPECT_EQ(report.line("status"), folder.path() + "/" + c.shownName + " loaded.");
            else
                EXPECT_EQ(report.line("status"), "ERROR: No XML file loaded! (File not found)");
            EXPECT_EQ(report.line("pages"), c.pages);
        }
}

// A wrong, huge file opened by mistake: far larger than any tree that fits
// in memory. That is a failed load like any other, and what was on screen
// stays. The file is sparse (its size costs no disk), and the probe's address
// space is limited while it opens it, so that a load that tried to hold it all
// would fail an allocation instead of taking the machine's memory; the limit
// leaves the toolkit room for its own allocations, which it cannot survive
// failing.
TEST(StartUp, OutOfMemoryIsAFailedLoadThatKeepsPagesAndTyping)
{
    scratch::Folder folder;
    const std::string document = writeDocument(folder, "doc.xml", REALISTIC);
    const std::string huge =
        writeDocument(folder, "huge.xml", "<System><Page><Group><param name=\"n\" value=\"v\"/>");
    ASSERT_EQ(truncate(huge.c_str(), 4LL << 30), 0);

    const ProbeReport report = runProbe({document}, "C.UTF-8", folder.path(),
                                        {"QUORVEX_PROBE_TYPE=typed", "QUORVEX_PROBE_OPEN=" + huge,
                                         "QUORVEX_PROBE_SPARE_MEMORY=" + std::to_string(1LL << 30)});

    EXPECT_EQ(report.exitStatus, 0) << report.output;
    EXPECT_EQ(report.line("status"), "ERROR: No XML file loaded! (Out of memory)");
    EXPECT_EQ(report.line("path"), hexOf(huge));
    EXPECT_EQ(report.line("pages"), "2");
    EXPECT_EQ(report.line("first-field"), "typed");
}

// The simulator gets the environment that the editor was started with, not
// the variables that the toolkit sets for itself as it starts.
TEST(StartUp, TheSimulatorGetsTheEnvironmentTheEditorWasStartedWith)
{
    scratch::Folder folder;
    const std::string document = writeDocument(folder, "doc.xml", REALISTIC);
    const std::string simulator = folder / "simulator";
    scratch::writeFile(simulator, "#!/bin/sh\nenv >\"$1.part\" && mv \"$1.part\" \"$1.environment\"\n");
    ASSERT_EQ(chmod(simulator.c_str(), 0755), 0);

    const ProbeReport report =
        runProbe({document}, "C.UTF-8", folder.path(),
                 {"QUORVEX_PROBE_RUN=" + simulator, "XDG_STATE_HOME=" + folder / "state", "GIVEN_TO_THE_EDITOR=yes"});

    EXPECT_EQ(report.exitStatus, 0) << report.output;
    EXPECT_EQ(report.line("status"), simulator + " finished (exit status 0)");
    // Looked up, never printed: the environment is the user's.
    const std::string environment = "\n" + waitForFile(document + ".environment", 30);
    EXPECT_NE(environment.find("\nGIVEN_TO_THE_EDITOR=yes\n"), std::string::npos);
    EXPECT_NE(environment.find("\nLC_ALL=C.UTF-8\n"), std::string::npos);
    EXPECT_EQ(environment.find("\nG_FILENAME_ENCODING="), std::string::npos);
}

// Started by a parent that ignores SIGCHLD, the program would have the kernel
// collect each simulator, exit status and all, before it could: start-up
// gives SIGCHLD its default back, and a run says how it ended.
TEST(StartUp, ARunTellsItsExitStatusAlsoWhenTheParentIgnoredSigchld)
{
    scratch::Folder folder;
    StateHome stateHome(folder / "state");
    const std::string document = writeDocument(folder, "doc.xml", documentOf({{1}}));
    const std::string simulator = writeScript(folder / "sim", "exit 3\n");

    const ProbeReport report =
        runProbe({document}, "C.UTF-8", folder.path(), {"QUORVEX_PROBE_RUN=" + simulator}, true);

    EXPECT_EQ(report.exitStatus, 0) << report.output;
    EXPECT_EQ(report.line("status"), "ERROR: " + simulator + " ended with exit status 3");
}

} // namespace
