// Selecting the simulator and running it: what is refused, what is saved
// first, and what a real stand-in receives as arguments and folder.
#include "runsTestSupport.h"

#include "atomicFile.h"
#include "fileFaults.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <wx/filefn.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

using namespace guitest;

namespace
{

const char DOCUMENT[] =
    "<System><Page><Group>"
    "<param name=\"Steps\" value=\"10\" units=\"1\"/>"
    "<param name=\"Mode\" value=\"fast\"><option value=\"fast\"/><option value=\"slow\"/></param>"
    "</Group></Page></System>";

wxTextCtrl *firstTextField(MyFrame &frame)
{
    for (wxWindow *child : page(frame, 0)->GetChildren())
        if (auto *field = dynamic_cast<wxTextCtrl *>(child))
            return field;
    return nullptr;
}

// The processes whose parent is this one, exited ones included until they
// are reaped (or only those, the zombies).
std::set<pid_t> childProcesses(bool zombiesOnly = false)
{
    std::set<pid_t> children;
    DIR *proc = opendir("/proc");
    if (!proc)
        return children;
    while (dirent *entry = readdir(proc))
    {
        const pid_t pid = static_cast<pid_t>(atoi(entry->d_name));
        if (pid <= 0)
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int parent = 0;
        if (sscanf(line.c_str() + close + 1, " %c %d", &state, &parent) == 2 && parent == getpid() &&
            (!zombiesOnly || state == 'Z'))
            children.insert(pid);
    }
    closedir(proc);
    return children;
}

// Runs the command and answers the processes that it started.
std::set<pid_t> startedBy(MyFrame &frame, int command)
{
    const std::set<pid_t> before = childProcesses();
    sendMenuCommand(frame, command);
    std::set<pid_t> started;
    for (pid_t pid : childProcesses())
        if (!before.count(pid))
            started.insert(pid);
    return started;
}

class LauncherTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    // The stand-in simulator of the examples, copied to `path`.
    static void installStandIn(const std::string &path)
    {
        scratch::writeFile(path, scratch::readFile(STAND_IN_SIMULATOR));
        ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }

    scratch::Folder folder;
    // Declared last, so that they go back before the folder is removed.
    WorkingDirectoryGuard workingDirectory;
    StateHome stateHome{folder / "state"};
};

TEST_F(LauncherTest, RunWithoutExecutableSavesAndStartsNothing)
{
    FramePtr frame = frameWithDocument(folder, DOCUMENT);
    firstTextField(*frame)->ChangeValue("99");
    const wxString workingDirectoryBefore = wxGetCwd();

    EXPECT_TRUE(startedBy(*frame, CMD_RUN).empty());

    EXPECT_EQ(statusText(*frame), "ERROR: No executable selected");
    EXPECT_EQ(scratch::readFile(folder / "parameters.xml"), DOCUMENT);
    EXPECT_EQ(wxGetCwd(), workingDirectoryBefore);
}

TEST_F(LauncherTest, SelectionShowsThePathAndACancelForgetsIt)
{
    FramePtr frame = frameWithDocument(folder, DOCUMENT);
    const std::string executable = folder / "sim 100%s";
    std::vector<DialogRecord> dialogs;
    answerFileDialogs(*frame, wxString::FromUTF8(executable), &dialogs);

    sendMenuCommand(*frame, CMD_SELECT_EXECUTABLE);

    // Without an executable, the dialog starts in the document's folder;
    // with one, in its folder with it selected.
    const wxString documentFolder = wxString::FromUTF8(folder.path());
    EXPECT_EQ(dialogs, (std::vector<DialogRecord>{{frame.get(), "Select a file", documentFolder, "", "*", 0}}));
    EXPECT_EQ(statusText(*frame), wxString::FromUTF8(executable) + " selected");

    dialogs.clear();
    answerFileDialogs(*frame, wxEmptyString, &dialogs);
    sendMenuCommand(*frame, CMD_SELECT_EXECUTABLE);
    EXPECT_EQ(dialogs,
              (std::vector<DialogRecord>{{frame.get(), "Select a file", documentFolder, "sim 100%s", "*", 0}}));
    EXPECT_EQ(statusText(*frame), "ERROR: Error while selecting executable file!");

    firstTextField(*frame)->ChangeValue("99");
    EXPECT_TRUE(startedBy(*frame, CMD_RUN).empty());
    EXPECT_EQ(statusText(*frame), "ERROR: No executable selected");
    EXPECT_EQ(scratch::readFile(folder / "parameters.xml"), DOCUMENT);
}

TEST_F(LauncherTest, FailedSaveStartsNothingAndKeepsItsError)
{
    const std::string executable = folder / "simulator";
    installStandIn(executable);
    const struct
    {
        const char *what;
        bool withDocument;
        const char *status;
    } cases[] = {
        {"write fails", true, "ERROR: No XML file created! (Input/output error)"},
        {"no document loaded", false, "ERROR: No XML file loaded!"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        fileFaults::FaultyFileSystem failingWrite({fileFaults::WRITE, 1, 0, EIO});
        FramePtr frame = c.withDocument ? frameWithDocument(folder, DOCUMENT) : newFrame();
        if (c.withDocument)
            firstTextField(*frame)->ChangeValue("99"); // without edits, Run would not save
        frame->SetFileOperations(failingWrite.operations());
        answerFileDialogs(*frame, wxString::FromUTF8(executable));
        sendMenuCommand(*frame, CMD_SELECT_EXECUTABLE);

        EXPECT_TRUE(startedBy(*frame, CMD_RUN).empty());

        EXPECT_EQ(statusText(*frame), c.status);
    }
    EXPECT_EQ(scratch::namesIn(folder.path()), (std::set<std::string>{"parameters.xml", "simulator"}));
}

// A reference document that the user may not write can be run as it is, as
// long as nothing was edited; with edits, Run saves first, and the refused
// save starts nothing.
TEST_F(LauncherTest, RunWithoutEditsStartsTheFileAsItIsWithoutSaving)
{
    const std::string executable = folder / "simulator";
    installStandIn(executable);
    ASSERT_TRUE(unprivileged::letIn(folder));
    FramePtr frame = frameWithDocument(folder, DOCUMENT);
    const std::string document = folder / "parameters.xml";
    ASSERT_EQ(chmod(document.c_str(), 0444), 0);
    answerFileDialogs(*frame, wxString::FromUTF8(executable));
    sendMenuCommand(*frame, CMD_SELECT_EXECUTABLE);
    struct stat before;
    ASSERT_EQ(stat(document.c_str(), &before), 0);

    {
        unprivileged::Unprivileged user;
        ASSERT_TRUE(user.ok());
        sendMenuCommand(*frame, CMD_RUN);
    }
    EXPECT_EQ(statusText(*frame), "Executing " + wxString::FromUTF8(executable));
    struct stat after;
    ASSERT_EQ(stat(document.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "not replaced";
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << "not written";
    EXPECT_EQ(scratch::readFile(document), DOCUMENT);

    firstTextField(*frame)->ChangeValue("99");
    std::set<pid_t> started;
    {
        unprivileged::Unprivileged user;
        ASSERT_TRUE(user.ok());
        started = startedBy(*frame, CMD_RUN);
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(statusText(*frame), "ERROR: No XML file created! (Permission denied)");
    EXPECT_EQ(scratch::readFile(document), DOCUMENT);
}

// Reads "key: value" lines of the stand-in's record.
std::map<std::string, std::string> recordFields(const std::string &record)
{
    std::map<std::string, std::string> fields;
    std::istringstream lines(record);
    std::string line;
    while (std::getline(lines, line))
    {
        const size_t colon = line.find(": ");
        if (colon != std::string::npos)
            fields.emplace(line.substr(0, colon), line.substr(colon + 2));
    }
    return fields;
}

TEST_F(LauncherTest, RealRunHandsOverBothPathsAsTheyAreInTheExecutablesFolder)
{
    const std::string programFolder = folder / "run dir \"q\" 100%";
    const std::string documentFolder = folder / "doc's dir %d";
    ASSERT_EQ(mkdir(programFolder.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(documentFolder.c_str(), 0755), 0);
    const std::string executable = programFolder + "/sim \"x\" %s";
    installStandIn(executable);
    const std::string document = documentFolder + "/params \"p\" %n.xml";
    scratch::writeFile(document, DOCUMENT);

    FramePtr frame = newFrame();
    frame->LoadFromPath(wxString::FromUTF8(document));
    answerFileDialogs(*frame, wxString::FromUTF8(executable));
    sendMenuCommand(*frame, CMD_SELECT_EXECUTABLE);
    firstTextField(*frame)->ChangeValue("99  ");

    sendMenuCommand(*frame, CMD_RUN);

    EXPECT_EQ(statusText(*frame), "Executing " + wxString::FromUTF8(executable));
    EXPECT_EQ(wxGetCwd(), wxString::FromUTF8(programFolder));
    const std::string record = waitForFile(document + ".result.txt", 30);
    ASSERT_FALSE(record.empty()) << "the stand-in left no record within 30 seconds";
    std::map<std::string, std::string> fields = recordFields(record);
    EXPECT_EQ(fields["argument count"], "1");
    EXPECT_EQ(fields["argv[0]"], executable);
    EXPECT_EQ(fields["argv[1]"], document);
    EXPECT_EQ(fields["working directory"], programFolder);
    // Saved before the start: the stand-in read the typed value.
    EXPECT_NE(record.find("\nSteps = 99 1\n"), std::string::npos) << record;
    EXPECT_NE(record.find("\nMode = fast\n"), std::string::npos) << record;
}

// A shell script's body without its "#!" line that leaves the same record as
// the stand-in, and the files that it holds open.
const char SCRIPT_WITHOUT_INTERPRETER_LINE[] =
    "printf 'argument count: %s\\nargv[0]: %s\\nargv[1]: %s\\nworking directory: %s\\nopen files: %s\\n' \\\n"
    "    \"$#\" \"$0\" \"$1\" \"$(pwd -P)\" \"$(readlink /proc/$$/fd/* | tr '\\n' ' ')\" "
    ">\"$1.result.txt\"\n";

struct StartCase
{
    const char *what;
    void (*install)(const std::string &path); // puts the "executable" there
    const char *reason;                       // why it cannot start; nullptr: it starts
    bool listsOpenFiles;                      // its record lists the files it holds open
};

const StartCase START_CASES[] = {
    {"missing file", [](const std::string &) {}, "No such file or directory", false},
    {"file without the run bit",
     [](const std::string &path)
     {
         scratch::writeFile(path, scratch::readFile(STAND_IN_SIMULATOR));
         chmod(path.c_str(), 0644);
     },
     "Permission denied", false},
    {"a folder", [](const std::string &path) { mkdir(path.c_str(), 0755); }, "Permission denied", false},
    // The shell would not read these as scripts: reported, not handed to it.
    {"a program for another machine",
     [](const std::string &path)
     {
         std::string program = scratch::readFile("/bin/true");
         program[18] = '\x34'; // e_machine: none that exists
         program[19] = '\x12';
         scratch::writeFile(path, program);
         chmod(path.c_str(), 0755);
     },
     "Exec format error", false},
    {"a Windows program",
     [](const std::string &path)
     {
         scratch::writeFile(path, std::string("MZ\x90\0\x03\0\0\0\x04\0\0\0\xff\xff\0\0\n", 18));
         chmod(path.c_str(), 0755);
     },
     "Exec format error", false},
    // Not handed to /bin/sh: a script in another language would be read as
    // commands, and one of its words might start some program of the system.
    {"script without \"#!\"",
     [](const std::string &path)
     {
         scratch::writeFile(path, SCRIPT_WITHOUT_INTERPRETER_LINE);
         chmod(path.c_str(), 0755);
     },
     "it has no \"#!\" line that names its interpreter", false},
    {"shell script",
     [](const std::string &path)
     {
         scratch::writeFile(path, std::string("#!/bin/sh\n") + SCRIPT_WITHOUT_INTERPRETER_LINE);
         chmod(path.c_str(), 0755);
     },
     nullptr, true},
    {"the stand-in simulator",
     [](const std::string &path)
     {
         scratch::writeFile(path, scratch::readFile(STAND_IN_SIMULATOR));
         chmod(path.c_str(), 0755);
     },
     nullptr, false},
};

// Waits, at most `seconds`, until no child of this process is a zombie.
bool zombiesGone(int seconds)
{
    for (int waited = 0; waited < seconds * 20; ++waited)
    {
        if (childProcesses(true).empty())
            return true;
        wxMilliSleep(50);
    }
    return false;
}

// "Executing ..." only for a process that really started; otherwise the
// system's reason. A started simulator is reaped when it ends.
TEST_F(LauncherTest, RunSaysWhetherTheSimulatorStartedAndLeavesNoZombie)
{
    for (const StartCase &c : START_CASES)
    {
        SCOPED_TRACE(c.what);
        scratch::Folder caseFolder;
        ASSERT_TRUE(caseFolder.ok());
        // Run goes into the row's folder; out again before it is removed.
        WorkingDirectoryGuard rowWorkingDirectory;
        const std::string executable = caseFolder / "simulator";
        c.install(executable);
        FramePtr frame = frameWithDocument(caseFolder, DOCUMENT);
        const std::string document = caseFolder / "parameters.xml";
        answerFileDialogs(*frame, wxString::FromUTF8(executable));
        sendMenuCommand(*frame, CMD_SELECT_EXECUTABLE);

        // A descriptor that the editor holds open and does not mark to be
        // closed: the simulator must not get it.
        const std::string heldOpen = caseFolder / "held-open-by-the-editor";
        scratch::writeFile(heldOpen, "");
        const int descriptor = open(heldOpen.c_str(), O_RDONLY);
        ASSERT_GE(descriptor, 0);

        const std::set<pid_t> started = startedBy(*frame, CMD_RUN);
        close(descriptor);

        if (c.reason)
        {
            EXPECT_EQ(statusText(*frame),
                      "ERROR: Could not start " + wxString::FromUTF8(executable) + ": " + c.reason);
            EXPECT_TRUE(started.empty());
            EXPECT_FALSE(scratch::namesIn(caseFolder.path()).count("parameters.xml.result.txt"));
            continue;
        }
        EXPECT_EQ(statusText(*frame), "Executing " + wxString::FromUTF8(executable));
        const std::string record = waitForFile(document + ".result.txt", 30);
        ASSERT_FALSE(record.empty()) << "the program left no record within 30 seconds";
        std::map<std::string, std::string> fields = recordFields(record);
        EXPECT_EQ(fields["argument count"], "1");
        EXPECT_EQ(fields["argv[0]"], executable);
        EXPECT_EQ(fields["argv[1]"], document);
        EXPECT_EQ(fields["working directory"], caseFolder.path());
        if (c.listsOpenFiles)
        {
            EXPECT_NE(fields["open files"], "");
            EXPECT_EQ(fields["open files"].find(heldOpen), std::string::npos) << fields["open files"];
        }
        EXPECT_TRUE(zombiesGone(10)) << "the ended simulator was not reaped";
    }
}

} // namespace
