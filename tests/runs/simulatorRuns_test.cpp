// Simulator runs without the window: the tail of the output the pane keeps,
// the run logs and their locks, the start in a process group of its own with
// the shell's rule for files that are no program, Stop, and the outcome texts.
#include "outputTail.h"
#include "runLogs.h"
#include "runWatcher.h"
#include "scratchFolder.h"
#include "sigchldDisposition.h"
#include "simulatorProcess.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

using Lines = std::vector<std::string>;

// ---------------------------------------------------------------- the tail

// What the tail must hold, computed the plain way: all lines, the last ones
// kept, then the oldest dropped and the first cut to the byte budget.
Lines expectedTail(const std::string &output, size_t maxLines, size_t maxBytes)
{
    Lines lines;
    size_t start = 0;
    while (start < output.size())
    {
        const size_t newline = output.find('\n', start);
        const size_t end = newline == std::string::npos ? output.size() : newline;
        lines.push_back(output.substr(start, end - start));
        start = end + 1;
    }
    if (lines.size() > maxLines)
        lines.erase(lines.begin(), lines.end() - static_cast<long>(maxLines));
    size_t bytes = 0;
    for (const std::string &line : lines)
        bytes += line.size();
    while (bytes > maxBytes && lines.size() > 1)
    {
        bytes -= lines.front().size();
        lines.erase(lines.begin());
    }
    if (bytes > maxBytes)
        lines.front().erase(0, bytes - maxBytes);
    return lines;
}

Lines tailOf(const std::string &output, size_t pieceSize, size_t maxLines, size_t maxBytes)
{
    OutputTail tail(maxLines, maxBytes);
    for (size_t at = 0; at < output.size(); at += pieceSize)
        tail.Append(output.data() + at, std::min(pieceSize, output.size() - at));
    return tail.Lines();
}

TEST(OutputTail, KeepsTheLastLinesWithinTheBudgetHoweverTheOutputIsCut)
{
    const struct
    {
        const char *name;
        std::string output;
        size_t maxLines, maxBytes;
    } cases[] = {
        {"a few lines", "one\ntwo\nthree\n", 10, 100},
        {"an unfinished last line", "one\ntwo\nthr", 10, 100},
        {"more lines than kept", "1\n2\n3\n4\n5\n6\n7", 3, 100},
        {"more bytes than kept", "aaaa\nbbbb\ncccc\ndd", 10, 7},
        {"one endless line of carriage returns", "12345\r67890\r12345\r67890\r", 10, 8},
        {"empty lines", "\n\n\nx\n\n", 3, 100},
    };
    for (const auto &c : cases)
        for (size_t piece : {size_t(1), size_t(3), c.output.size()})
        {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            EXPECT_EQ(tailOf(c.output, piece, c.maxLines, c.maxBytes),
                      expectedTail(c.output, c.maxLines, c.maxBytes));
        }
}

TEST(OutputTail, AFloodInLargePiecesEndsAsTheSameTail)
{
    std::mt19937 random(27);
    std::string output;
    while (output.size() < 300000)
    {
        output.append(random() % 40, 'a' + static_cast<char>(random() % 26));
        output += "\n\n\r"[random() % 3];
    }
    for (size_t piece : {size_t(4096), size_t(65536), output.size()})
    {
        SCOPED_TRACE(piece);
        EXPECT_EQ(tailOf(output, piece, 1000, 20000), expectedTail(output, 1000, 20000));
    }
    OutputTail tail;
    tail.Append(output.data(), output.size());
    EXPECT_LE(tail.LineCount(), OutputTail::MAX_LINES);
    EXPECT_LE(tail.ByteCount(), OutputTail::MAX_BYTES);
}

// What the view is told between two looks: of the lines of the first look,
// the dropped ones went from the front, and the rest start the second look
// (its last line of them perhaps grown), in pieces of any size, also a piece
// that holds more than the whole tail.
TEST(OutputTail, TheDroppedCountTellsWhichLinesOfTheLastLookStayed)
{
    std::mt19937 random(31);
    std::string output;
    while (output.size() < 20000)
    {
        output.append(random() % 12, 'a' + static_cast<char>(random() % 26));
        output += '\n';
    }
    for (size_t largest : {size_t(7), size_t(300), size_t(5000)})
    {
        SCOPED_TRACE("pieces of at most " + std::to_string(largest));
        OutputTail tail(50, 100000);
        Lines before;
        bool someStayed = false; // a look that kept lines of the last one
        for (size_t at = 0; at < output.size();)
        {
            const size_t piece = std::min<size_t>(1 + random() % largest, output.size() - at);
            tail.Append(output.data() + at, piece);
            at += piece;
            const Lines after = tail.Lines();
            const size_t dropped = tail.TakeDropped();
            if (dropped >= before.size())
            {
                before = after;
                continue;
            }
            const size_t kept = before.size() - dropped;
            ASSERT_LE(kept, after.size());
            ASSERT_TRUE(std::equal(before.begin() + static_cast<long>(dropped), before.end() - 1, after.begin()));
            ASSERT_EQ(after[kept - 1].compare(0, before.back().size(), before.back()), 0);
            someStayed = someStayed || dropped > 0;
            before = after;
        }
        EXPECT_TRUE(someStayed || largest == 5000);
    }
}

// ---------------------------------------------------------------- the logs

TEST(RunLogs, FolderFollowsTheXdgRules)
{
    const struct
    {
        const char *stateHome, *home, *folder;
    } cases[] = {
        {"/state", "/home/u", "/state/quorvex-settings/runs"},
        {nullptr, "/home/u", "/home/u/.local/state/quorvex-settings/runs"},
        {"", "/home/u", "/home/u/.local/state/quorvex-settings/runs"},
        {"relative/state", "/home/u", "/home/u/.local/state/quorvex-settings/runs"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(std::string(c.stateHome ? c.stateHome : "(unset)") + " " +
                     (c.home ? c.home : "(unset)"));
        EXPECT_EQ(runLogs::LogFolder(c.stateHome, c.home), c.folder);
    }
}

class RunsTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    std::string script(const std::string &name, const std::string &body)
    {
        const std::string path = folder / name;
        scratch::writeFile(path, "#!/bin/sh\n" + body);
        chmod(path.c_str(), 0755);
        return path;
    }

    scratch::Folder folder;
};

int waitFor(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return status;
}

// Waits, at most 10 s, for a condition that a process brings about.
bool eventually(const std::function<bool()> &condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether the process has ended: gone, or a zombie that its parent (init,
// for an orphan) has yet to collect.
bool processGone(pid_t pid)
{
    if (kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::string stat = scratch::readFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    return close != std::string::npos && stat.compare(close, 4, ") Z ") == 0;
}

TEST_F(RunsTest, LogsArePrivateNewestKeptAndLockedOnesNeverDeleted)
{
    const std::string logs = folder / "state/quorvex-settings/runs";
    std::vector<runLogs::RunLog> created(25);
    for (runLogs::RunLog &log : created)
        ASSERT_EQ(runLogs::Folder(logs).CreateLog(&log), 0);
    for (const char *level : {"state", "state/quorvex-settings", "state/quorvex-settings/runs"})
        EXPECT_EQ(scratch::permissionsOf(folder / level), 0700u) << level;
    EXPECT_EQ(scratch::permissionsOf(created[0].path), 0600u);
    // Runs 0 and 1 still hold their logs; the others have ended.
    for (size_t i = 2; i < created.size(); ++i)
        close(created[i].descriptor);

    runLogs::Folder(logs).PruneLogs(20);

    for (size_t i = 0; i < created.size(); ++i)
    {
        SCOPED_TRACE(i);
        const bool kept = i < 2 || i >= 5;
        EXPECT_EQ(access(created[i].path.c_str(), F_OK) == 0, kept);
    }
    close(created[0].descriptor);
    close(created[1].descriptor);
}

std::vector<std::string> createLogs(const std::string &folder, size_t count)
{
    std::vector<std::string> paths;
    for (size_t i = 0; i < count; ++i)
    {
        runLogs::RunLog log;
        EXPECT_EQ(runLogs::Folder(folder).CreateLog(&log), 0);
        close(log.descriptor);
        paths.push_back(log.path);
    }
    return paths;
}

bool exists(const std::string &path)
{
    return access(path.c_str(), F_OK) == 0;
}

// A folder of the user's own with logs of theirs ("run-*.log", as another
// program's runs may be named) and a "runs" folder, which must never be
// touched.
std::set<std::string> makeOwnLogs(const std::string &path)
{
    mkdir(path.c_str(), 0700);
    mkdir((path + "/runs").c_str(), 0700);
    for (int i = 0; i < 5; ++i)
        scratch::writeFile(path + "/run-" + std::to_string(i) + ".log", "the user's own\n");
    return scratch::namesIn(path);
}

// How the runs folder, `shared`/state/quorvex-settings/runs, came to be.
// `shared` is open to all, as /tmp is; `own` holds the user's own logs.
using Arrangement = void (*)(const std::string &shared, const std::string &own);

// As another user, who got there first: makes the levels above `runs`,
// then `runs` itself as `make` does.
void madeByAnotherUser(const std::string &shared, const std::function<void(const std::string &)> &make)
{
    unprivileged::Unprivileged other;
    EXPECT_TRUE(other.ok());
    mkdir((shared + "/state").c_str(), 0755);
    mkdir((shared + "/state/quorvex-settings").c_str(), 0755);
    make(shared + "/state/quorvex-settings/runs");
}

void nothingThere(const std::string &, const std::string &) {}

void theUsersOwnOpenToRead(const std::string &shared, const std::string &)
{
    mkdir((shared + "/state").c_str(), 0755);
    mkdir((shared + "/state/quorvex-settings").c_str(), 0755);
    mkdir((shared + "/state/quorvex-settings/runs").c_str(), 0755);
}

void linkToTheUsersFolder(const std::string &shared, const std::string &own)
{
    madeByAnotherUser(shared,
                      [&](const std::string &runs) { EXPECT_EQ(symlink(own.c_str(), runs.c_str()), 0); });
}

// The level above as a link to a folder of the user's with a "runs" inside.
void parentLinkToTheUsersFolder(const std::string &shared, const std::string &own)
{
    unprivileged::Unprivileged other;
    EXPECT_TRUE(other.ok());
    mkdir((shared + "/state").c_str(), 0755);
    EXPECT_EQ(symlink(own.c_str(), (shared + "/state/quorvex-settings").c_str()), 0);
}

void aFile(const std::string &shared, const std::string &)
{
    madeByAnotherUser(shared, [](const std::string &runs) { scratch::writeFile(runs, ""); });
}

void anotherUsersFolder(const std::string &shared, const std::string &)
{
    madeByAnotherUser(shared, [](const std::string &runs) { mkdir(runs.c_str(), 0700); });
}

void writableBy(mode_t mode, const std::string &shared)
{
    theUsersOwnOpenToRead(shared, "");
    chmod((shared + "/state/quorvex-settings/runs").c_str(), mode);
}

void writableByTheGroup(const std::string &shared, const std::string &)
{
    writableBy(0770, shared);
}

void stickyAndWritableByAll(const std::string &shared, const std::string &)
{
    writableBy(01777, shared);
}

TEST_F(RunsTest, OnlyARealFolderOfTheUsersThatNobodyElseMayWriteTakesTheLogs)
{
    const struct
    {
        const char *name;
        Arrangement arrange;
        const char *level; // below `shared`
        const char *refusal;
    } cases[] = {
        {"missing", nothingThere, "", ""},
        {"the user's own, open to read", theUsersOwnOpenToRead, "", ""},
        {"a link to the user's folder", linkToTheUsersFolder, "/state/quorvex-settings/runs",
         " is a symbolic link"},
        {"below a link to the user's folder", parentLinkToTheUsersFolder, "/state/quorvex-settings",
         " is a symbolic link"},
        {"a file", aFile, "/state/quorvex-settings/runs", " is not a folder"},
        {"another user's folder", anotherUsersFolder, "/state/quorvex-settings/runs",
         " belongs to another user"},
        {"writable by the group", writableByTheGroup, "/state/quorvex-settings/runs",
         " may be written by other users"},
        {"sticky and writable by all", stickyAndWritableByAll, "/state/quorvex-settings/runs",
         " may be written by other users"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        scratch::Folder shared("quorvex-shared");
        ASSERT_EQ(chmod(shared.path().c_str(), 01777), 0);
        const std::string own = folder / "own";
        std::filesystem::remove_all(own);
        const std::set<std::string> ownLogs = makeOwnLogs(own);
        c.arrange(shared.path(), own);

        const runLogs::Folder logs(shared / "state/quorvex-settings/runs");
        runLogs::RunLog log;
        const int error = logs.CreateLog(&log);
        logs.PruneLogs(0);

        if (*c.refusal)
        {
            EXPECT_EQ(logs.Refusal(), "the run logs folder " + shared.path() + c.level + c.refusal);
            EXPECT_EQ(error, EPERM);
        }
        else
        {
            EXPECT_EQ(logs.Refusal(), "");
            EXPECT_EQ(error, 0) << strerror(error);
            EXPECT_EQ(scratch::namesIn(logs.Path()).size(), 1u) << "the new log, locked";
            close(log.descriptor);
        }
        EXPECT_EQ(scratch::namesIn(own), ownLogs);
        EXPECT_EQ(scratch::namesIn(own + "/runs"), std::set<std::string>());
    }
}

// The folder is used as it was when opened: a link put in its place later
// sends neither a new log nor the pruning elsewhere.
TEST_F(RunsTest, ALinkSwappedInAfterTheFolderWasOpenedRedirectsNothing)
{
    const std::string runs = folder / "runs";
    const std::string own = folder / "own";
    const std::set<std::string> ownLogs = makeOwnLogs(own);
    createLogs(runs, 3);
    const runLogs::Folder logs(runs);
    ASSERT_EQ(logs.Refusal(), "");
    ASSERT_EQ(rename(runs.c_str(), (runs + ".moved").c_str()), 0);
    ASSERT_EQ(symlink(own.c_str(), runs.c_str()), 0);

    runLogs::RunLog log;
    ASSERT_EQ(logs.CreateLog(&log), 0);
    close(log.descriptor);
    logs.PruneLogs(1);

    EXPECT_EQ(scratch::namesIn(own), ownLogs);
    EXPECT_EQ(scratch::namesIn(runs + ".moved"), std::set<std::string>{log.path.substr(runs.size() + 1)});
}

// The local zone for a while, as a POSIX rule, so that no zone data is needed.
class LocalZone
{
  public:
    explicit LocalZone(const char *rule)
    {
        const char *old = getenv("TZ");
        m_had = old != nullptr;
        m_old = old ? old : "";
        Set(rule);
    }
    ~LocalZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void Set(const char *rule)
    {
        setenv("TZ", rule, 1);
        tzset();
    }

  private:
    bool m_had;
    std::string m_old;
};

// Travel west, or the hour that daylight saving time repeats: the runs
// after the change are the newest, whatever their local time says.
TEST_F(RunsTest, PruningKeepsTheNewestLogsAcrossAChangeOfTimeZone)
{
    const std::string logs = folder / "runs";
    LocalZone zone("EAST-10");
    const std::vector<std::string> before = createLogs(logs, 3);
    zone.Set("WEST+2");
    const std::vector<std::string> after = createLogs(logs, 2);

    runLogs::Folder(logs).PruneLogs(2);

    for (const std::string &log : after)
        EXPECT_TRUE(exists(log)) << "the newest log " << log << " was deleted";
    for (const std::string &log : before)
        EXPECT_FALSE(exists(log)) << "the older log " << log << " was kept";
}

// Logs named by an earlier version, in local time, go by when they were
// last written, among the others by their start.
TEST_F(RunsTest, LogsUnderTheOldNamesAreOrderedByTheirModificationTime)
{
    const std::string logs = folder / "runs";
    const std::vector<std::string> now = createLogs(logs, 1);
    const struct
    {
        const char *name;
        time_t modified;
        bool kept;
    } oldLogs[] = {
        // Names that say the opposite of when they were written.
        {"run-20301231-235959.000000000-7.log", 1577836800 /* 2020-01-01 */, false},
        {"run-19991231-120000.000000000-7.log", time(nullptr) - 60, true},
        {"run-20200101-000000.000000000-7.log", 1717200000 /* 2024-06-01 */, false},
        {"run-20240101-000000.000000000-7.log", time(nullptr) - 120, true},
    };
    for (const auto &log : oldLogs)
    {
        const std::string path = logs + "/" + log.name;
        scratch::writeFile(path, "old\n");
        const timespec times[2] = {{log.modified, 0}, {log.modified, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }

    runLogs::Folder(logs).PruneLogs(3);

    EXPECT_TRUE(exists(now[0]));
    for (const auto &log : oldLogs)
    {
        SCOPED_TRACE(log.name);
        EXPECT_EQ(exists(logs + "/" + log.name), log.kept);
    }
}

// The lock lives on in the simulator, which inherits the log as its output,
// and in its children, after the editor has closed its own descriptor.
TEST_F(RunsTest, ALogStaysLockedWhileItsRunGoes)
{
    const std::string logs = folder / "runs";
    const std::string trigger = folder / "go";
    const std::string sim =
        script("sim", "sleep 100 & echo $! >\"$1.child\"\nwhile [ ! -e \"$1\" ]; do sleep 0.02; done\n");
    runLogs::RunLog log;
    ASSERT_EQ(runLogs::Folder(logs).CreateLog(&log), 0);
    pid_t pid = 0;
    ASSERT_EQ(simulatorProcess::Start(sim, trigger, log.descriptor, &pid), 0);
    close(log.descriptor);

    runLogs::Folder(logs).PruneLogs(0);
    EXPECT_EQ(access(log.path.c_str(), F_OK), 0) << "the log of a running simulator was deleted";

    scratch::writeFile(trigger, "");
    EXPECT_TRUE(WIFEXITED(waitFor(pid)));
    // Its child still holds the log.
    runLogs::Folder(logs).PruneLogs(0);
    EXPECT_EQ(access(log.path.c_str(), F_OK), 0) << "the log of a run's child was deleted";

    const pid_t child = std::stoi(scratch::readFile(trigger + ".child"));
    kill(child, SIGKILL);
    EXPECT_TRUE(eventually([&] { return processGone(child); }));
    runLogs::Folder(logs).PruneLogs(0);
    EXPECT_NE(access(log.path.c_str(), F_OK), 0);
}

// ---------------------------------------------------------------- starting

TEST_F(RunsTest, BothStreamsGoToTheLogInOrderFromAGroupOfItsOwnWithNoInput)
{
    const std::string sim = script("sim", "echo out1; echo err1 >&2; echo out2; echo err2 >&2\n"
                                          "readlink /proc/$$/fd/0\n"
                                          "ps -o pgid= -p $$ | tr -d ' '\n"
                                          "exit 3\n");
    runLogs::RunLog log;
    ASSERT_EQ(runLogs::Folder(folder / "runs").CreateLog(&log), 0);
    pid_t pid = 0;
    ASSERT_EQ(simulatorProcess::Start(sim, "doc", log.descriptor, &pid), 0);
    close(log.descriptor);
    const int status = waitFor(pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_EQ(scratch::readFile(log.path),
              "out1\nerr1\nout2\nerr2\n/dev/null\n" + std::to_string(pid) + "\n");
}

// An ELF header for a machine that does not exist: exec refuses it.
std::string programForAnotherMachine()
{
    std::string program = scratch::readFile("/bin/true");
    program[18] = '\x34';
    program[19] = '\x12';
    return program;
}

// Only what exec runs is started: nothing is handed to /bin/sh, which would
// read a script in another language as commands. A script without "#!" is
// told apart from a program that exec refuses by why it did not start.
TEST_F(RunsTest, OnlyWhatNamesItsInterpreterRuns)
{
    const char *const noInterpreter = "it has no \"#!\" line that names its interpreter";
    const struct
    {
        const char *name;
        std::string content;
        int error; // what Start answers
        const char *reason;
    } cases[] = {
        {"shell script with \"#!\"", "#!/bin/sh\necho ran >\"$1\"\n", 0, nullptr},
        {"script without \"#!\"", "echo ran >\"$1\"\n", ENOEXEC, noInterpreter},
        {"script whose \"#!\" comes after a blank", " #!/bin/sh\necho ran >\"$1\"\n", ENOEXEC, noInterpreter},
        {"empty file", "", ENOEXEC, noInterpreter},
        {"program for another machine", programForAnotherMachine(), ENOEXEC, "Exec format error"},
        {"Windows program",
         std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0\n", 18) + "echo ran >\"$1\"\n", ENOEXEC,
         "Exec format error"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = folder / "program";
        const std::string ran = folder / "ran";
        scratch::writeFile(path, c.content);
        chmod(path.c_str(), 0755);
        unlink(ran.c_str());
        pid_t pid = 0;
        const int error = simulatorProcess::Start(path, ran, -1, &pid);
        EXPECT_EQ(error, c.error) << strerror(error);
        if (error == 0)
            waitFor(pid);
        else
            EXPECT_EQ(simulatorProcess::StartFailureReason(error, path), c.reason);
        EXPECT_EQ(access(ran.c_str(), F_OK) == 0, c.error == 0);
    }
    EXPECT_EQ(simulatorProcess::StartFailureReason(ENOENT, folder / "missing"), "No such file or directory");
}

// ---------------------------------------------------------------- stopping

TEST_F(RunsTest, StopEndsTheWholeGroupAlsoWhatIgnoresSigterm)
{
    const struct
    {
        const char *name;
        const char *body;
        int signal; // what ends the simulator
    } cases[] = {
        {"obeys SIGTERM", "sleep 100 & echo $! >\"$1\"\nwait\n", SIGTERM},
        {"ignores SIGTERM", "trap '' TERM\nsleep 100 & echo $! >\"$1\"\nwhile :; do sleep 0.02; done\n",
         SIGKILL},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string childFile = folder / "child";
        unlink(childFile.c_str());
        pid_t pid = 0;
        ASSERT_EQ(simulatorProcess::Start(script("sim", c.body), childFile, -1, &pid), 0);
        ASSERT_TRUE(eventually([&] { return scratch::readFile(childFile).find('\n') != std::string::npos; }));
        const pid_t child = std::stoi(scratch::readFile(childFile));

        simulatorProcess::StopGroup(pid, std::chrono::milliseconds(200));

        const int status = waitFor(pid);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
        EXPECT_TRUE(eventually([&] { return processGone(child); })) << "the simulator's child outlived Stop";
    }
}

// ----------------------------------------------------------------- watching

TEST_F(RunsTest, WatcherGivesTheOutputAndThenTheEnd)
{
    runLogs::RunLog log;
    ASSERT_EQ(runLogs::Folder(folder / "runs").CreateLog(&log), 0);
    pid_t pid = 0;
    ASSERT_EQ(simulatorProcess::Start(script("sim", "echo one; echo two >&2; printf three; kill -SEGV $$\n"),
                                      "d", log.descriptor, &pid),
              0);
    close(log.descriptor);
    RunWatcher watcher(pid, log.path);
    RunWatcher::End end;
    ASSERT_TRUE(eventually([&] { return watcher.Ended(&end); }));
    EXPECT_LE(end.at, std::chrono::steady_clock::now());
    EXPECT_TRUE(end.statusKnown);
    EXPECT_TRUE(WIFSIGNALED(end.waitStatus) && WTERMSIG(end.waitStatus) == SIGSEGV);
    EXPECT_FALSE(end.helpersRunning);
    Lines lines;
    EXPECT_TRUE(watcher.TakeNewLines(&lines));
    EXPECT_EQ(lines, (Lines{"one", "two", "three"}));
    EXPECT_FALSE(watcher.TakeNewLines(&lines));
}

// With SIGCHLD ignored the kernel collects the process: it has ended, and
// nothing is known of how.
TEST_F(RunsTest, WatcherNeverTellsAStatusItDidNotCollect)
{
    IgnoringSigchld ignoring;
    pid_t pid = 0;
    ASSERT_EQ(simulatorProcess::Start(script("sim", "exit 3\n"), "d", -1, &pid), 0);
    RunWatcher watcher(pid, "");
    RunWatcher::End end;
    ASSERT_TRUE(eventually([&] { return watcher.Ended(&end); }));
    EXPECT_FALSE(end.statusKnown);
    EXPECT_FALSE(end.helpersRunning);
}

// What is left of a run after its process ended: a helper of its group, one
// that left the group but holds the log, and one of the group writing
// elsewhere. The watcher follows the log until the last has ended.
TEST_F(RunsTest, WatcherFollowsHelpersUntilTheLastHasEnded)
{
    const char *const waitForGo = "while [ ! -e \"$1\" ]; do sleep 0.02; done; echo helper";
    const struct
    {
        const char *name;
        std::string helper; // started in the background
        Lines output;       // in the end
    } cases[] = {
        {"of the group", std::string("sh -c '") + waitForGo + "' sh \"$1\"", {"main", "helper"}},
        {"out of the group, holding the log",
         std::string("setsid sh -c '") + waitForGo + "' sh \"$1\"",
         {"main", "helper"}},
        {"of the group, writing elsewhere",
         std::string("sh -c '") + waitForGo + "' sh \"$1\" >/dev/null",
         {"main"}},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string trigger = folder / "go";
        unlink(trigger.c_str());
        runLogs::RunLog log;
        ASSERT_EQ(runLogs::Folder(folder / "runs").CreateLog(&log), 0);
        pid_t pid = 0;
        ASSERT_EQ(simulatorProcess::Start(script("sim", c.helper + " &\necho main\n"), trigger,
                                          log.descriptor, &pid),
                  0);
        close(log.descriptor);
        RunWatcher watcher(pid, log.path);
        RunWatcher::End end;
        ASSERT_TRUE(eventually([&] { return watcher.Ended(&end); }));
        EXPECT_TRUE(end.statusKnown && WIFEXITED(end.waitStatus) && WEXITSTATUS(end.waitStatus) == 0);
        EXPECT_TRUE(end.helpersRunning);

        scratch::writeFile(trigger, "");
        EXPECT_TRUE(eventually([&] { return watcher.Ended(&end) && !end.helpersRunning; }));
        Lines lines;
        watcher.TakeNewLines(&lines);
        EXPECT_EQ(lines, c.output);
    }
}

// An orphan that has ended stays in its group until its new parent collects
// it, which some inits never do. Here the test is that parent, and does not.
TEST_F(RunsTest, AGroupOfZombiesHasEnded)
{
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const std::string childFile = folder / "child";
    pid_t pid = 0;
    ASSERT_EQ(simulatorProcess::Start(script("sim", "sleep 0.2 >/dev/null & echo $! >\"$1\"\n"), childFile,
                                      -1, &pid),
              0);
    RunWatcher watcher(pid, "");
    RunWatcher::End end;
    ASSERT_TRUE(eventually([&] { return watcher.Ended(&end); }));
    ASSERT_TRUE(eventually([&] { return scratch::readFile(childFile).find('\n') != std::string::npos; }));
    const pid_t child = std::stoi(scratch::readFile(childFile));

    EXPECT_TRUE(eventually([&] { return watcher.Ended(&end) && !end.helpersRunning; }));
    EXPECT_EQ(kill(-pid, 0), 0) << "the helper was collected: nothing shown";
    prctl(PR_SET_CHILD_SUBREAPER, 0);
    waitFor(child);
}

// ------------------------------------------------------------------- texts

TEST(RunTexts, OutcomesAndStatusTexts)
{
    const bool KNOWN = true, UNKNOWN = false, HELPERS = true, NO_HELPERS = false;
    const struct
    {
        int waitStatus;
        bool stopped;
        long seconds;
        bool statusKnown, helpersRunning;
        const char *outcome, *status;
        bool failed;
    } cases[] = {
        {0, false, 12, KNOWN, NO_HELPERS, "Finished: exit status 0 after 12 s", "finished (exit status 0)",
         false},
        {3 << 8, false, 12, KNOWN, NO_HELPERS, "Ended with exit status 3 after 12 s",
         "ended with exit status 3", true},
        {SIGSEGV, false, 12, KNOWN, NO_HELPERS, "Killed by signal 11 (Segmentation fault) after 12 s",
         "was killed by signal 11 (Segmentation fault)", true},
        {SIGTERM, true, 12, KNOWN, NO_HELPERS, "Stopped after 12 s", "was stopped", false},
        {0, false, 3 * 60 + 4, KNOWN, NO_HELPERS, "Finished: exit status 0 after 3 min 4 s",
         "finished (exit status 0)", false},
        {0, false, 2 * 3600 + 4, KNOWN, NO_HELPERS, "Finished: exit status 0 after 2 h 0 min 4 s",
         "finished (exit status 0)", false},
        {0, false, 12, UNKNOWN, NO_HELPERS, "Ended after 12 s; its exit status is unknown",
         "ended; its exit status is unknown", false},
        {0, true, 12, UNKNOWN, NO_HELPERS, "Stopped after 12 s", "was stopped", false},
        {0, false, 3, KNOWN, HELPERS, "Finished: exit status 0 after 3 s; helper processes still running",
         "finished (exit status 0)", false},
        {3 << 8, false, 3, KNOWN, HELPERS,
         "Ended with exit status 3 after 3 s; helper processes still running", "ended with exit status 3",
         true},
        {0, false, 3, UNKNOWN, HELPERS,
         "Ended after 3 s; its exit status is unknown; helper processes still running",
         "ended; its exit status is unknown", false},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.outcome);
        simulatorProcess::Ending ending;
        ending.waitStatus = c.waitStatus;
        ending.stopped = c.stopped;
        ending.seconds = c.seconds;
        ending.statusKnown = c.statusKnown;
        ending.helpersRunning = c.helpersRunning;
        EXPECT_EQ(simulatorProcess::OutcomeText(ending), c.outcome);
        bool failed = !c.failed;
        EXPECT_EQ(simulatorProcess::StatusText(ending, &failed), c.status);
        EXPECT_EQ(failed, c.failed);
    }
}

TEST(RunTexts, CommandIsQuotedAsAShellWouldTakeIt)
{
    EXPECT_EQ(simulatorProcess::ShellCommand("/opt/sim/run", "/home/u/p.xml"), "/opt/sim/run /home/u/p.xml");
    EXPECT_EQ(simulatorProcess::ShellCommand("/opt/my sim/run", "it's $HOME.xml"),
              "'/opt/my sim/run' 'it'\\''s $HOME.xml'");
    EXPECT_EQ(simulatorProcess::ShellCommand("run", ""), "run ''");
}

} // namespace
