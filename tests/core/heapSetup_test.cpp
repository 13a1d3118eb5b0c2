// The programs' heap: mimalloc's malloc for the whole process; where the
// kernel gives huge pages on request, the program restarts itself with
// mimalloc asking for them from its first block on, unless the caller
// chose; and nothing of that reaches the programs it starts later (the
// simulator).
#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

namespace
{

// The dynamic loader that started this test program (its PT_INTERP), which
// the probe has too.
std::string dynamicLoader()
{
    std::string loader;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *found) -> int
        {
            for (int i = 0; i < info->dlpi_phnum; i++)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<std::string *>(found) =
                        reinterpret_cast<const char *>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            return 1; // the program comes first; the libraries have no loader
        },
        &loader);
    return loader;
}

// Runs the probe with exactly `environment` and the arguments "two words"
// and "", through the dynamic loader when `throughLoader`; answers what it
// printed, and its process id.
std::string runProbe(const std::vector<std::string> &environment, bool throughLoader, pid_t *child)
{
    const std::string loader = dynamicLoader();
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return std::string();
    *child = fork();
    if (*child == 0)
    {
        dup2(pipeEnds[1], STDOUT_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char *> envp;
        for (const std::string &variable : environment)
            envp.push_back(const_cast<char *>(variable.c_str()));
        envp.push_back(nullptr);
        char program[] = HEAP_SETUP_PROBE, first[] = "two words", second[] = "";
        std::vector<char *> argv = {program, first, second, nullptr};
        if (throughLoader)
            argv.insert(argv.begin(), const_cast<char *>(loader.c_str()));
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
        output.append(buffer, (size_t)n);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(*child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return output;
}

bool kernelGivesHugePagesOnRequest()
{
    FILE *file = fopen("/sys/kernel/mm/transparent_hugepage/enabled", "r");
    char mode[128] = "";
    if (file)
    {
        if (!fgets(mode, sizeof mode, file))
            mode[0] = 0;
        fclose(file);
    }
    return strstr(mode, "[madvise]") != nullptr;
}

struct HeapCase
{
    const char *name;
    const char *callerSetting; // MIMALLOC_LARGE_OS_PAGES; null: not set
    const char *preload;       // LD_PRELOAD; null: not set
    bool hugePagesWhereOffered;
    bool throughLoader = false; // started as "ld-linux.so PROBE ARGS"
};

const HeapCase HEAP_CASES[] = {
    {"no setting of the caller", nullptr, nullptr, true},
    {"the caller turns huge pages off", "0", nullptr, false},
    {"the caller turns them on", "1", nullptr, true},
    // As under valgrind or with another malloc preloaded.
    {"a preloaded library", nullptr, "libm.so.6", false},
    // /proc/self/exe is then the loader, which a restart would misread.
    {"started through the dynamic loader", nullptr, nullptr, false, true},
};

TEST(HeapSetup, EveryBlockComesFromMimallocAskingForHugePagesAndTheEnvironmentStaysAsItWas)
{
    for (const HeapCase &row : HEAP_CASES)
    {
        SCOPED_TRACE(row.name);
        std::vector<std::string> environment = {"PATH=/usr/bin:/bin"};
        if (row.callerSetting)
            environment.push_back(std::string("MIMALLOC_LARGE_OS_PAGES=") + row.callerSetting);
        if (row.preload)
            environment.push_back(std::string("LD_PRELOAD=") + row.preload);
        pid_t child = 0;
        const std::string output = runProbe(environment, row.throughLoader, &child);

        const bool hugePages =
            row.hugePagesWhereOffered && (kernelGivesHugePagesOnRequest() || row.callerSetting != nullptr);
        // The first blocks, allocated before main, must be in memory that
        // asks for huge pages too: a setting made in main would miss them.
        const char *onOff = hugePages ? "1" : "0";
        std::string expected = std::string("hugePages ") + onOff + "\nmalloc 1\nnew 1\nstrdup 1\nadvised " +
                               onOff + "\npid " + std::to_string(child) + "\n";
        for (const std::string &variable : environment)
            expected += "env " + variable + "\n";
        expected += "arg [two words]\narg []\n";
        EXPECT_EQ(expected, output);
    }
}

} // namespace
