// Scratch folders for tests that write files: a fresh folder per test,
// removed afterwards, and a small tmpfs that can be filled up or made
// read-only, for the tests of what a save does when the disk says no.
#ifndef QUORVEX_TESTS_SCRATCHFOLDER_H
#define QUORVEX_TESTS_SCRATCHFOLDER_H

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace scratch
{

inline std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const std::string &content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
}

// The names in a folder, "." and ".." left out.
inline std::set<std::string> namesIn(const std::string &folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

inline mode_t permissionsOf(const std::string &path)
{
    struct stat status;
    return stat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : static_cast<mode_t>(-1);
}

inline bool isSymbolicLink(const std::string &path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// Whether the permission bits of a folder bind this process (they do not
// bind root): probes by creating a file in a folder without write permission.
inline bool permissionBitsBind(const std::string &readOnlyFolder)
{
    std::string probe = readOnlyFolder + "/.probe";
    int fd = open(probe.c_str(), O_CREAT | O_WRONLY, 0600);
    if (fd < 0)
        return true;
    close(fd);
    unlink(probe.c_str());
    return false;
}

// A fresh folder under the system's temporary folder, removed with all its
// content (write permission given back first) when the object goes.
class Folder
{
  public:
    explicit Folder(const char *prefix = "quorvex-test")
    {
        const char *base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            m_path = name.data();
    }
    ~Folder()
    {
        if (m_path.empty())
            return;
        std::error_code error;
        for (const auto &entry : std::filesystem::recursive_directory_iterator(m_path, error))
            if (entry.is_directory(error) && !entry.is_symlink(error))
                chmod(entry.path().c_str(), 0700);
        chmod(m_path.c_str(), 0700);
        std::filesystem::remove_all(m_path, error);
    }
    Folder(const Folder &) = delete;
    Folder &operator=(const Folder &) = delete;

    bool ok() const { return !m_path.empty(); }
    const std::string &path() const { return m_path; }
    std::string operator/(const std::string &name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

// A tmpfs of `bytes` mounted on a fresh folder, unmounted when the object
// goes. Mounting needs root; mounted() says whether it worked, and why not.
class SmallTmpfs
{
  public:
    explicit SmallTmpfs(size_t bytes) : m_folder("quorvex-tmpfs")
    {
        if (geteuid() != 0)
        {
            m_whyNot = "needs root to mount a tmpfs";
            return;
        }
        std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (!m_folder.ok() || mount("tmpfs", m_folder.path().c_str(), "tmpfs", 0, options.c_str()) != 0)
        {
            m_whyNot = std::string("mounting a tmpfs failed: ") + strerror(errno);
            return;
        }
        m_mounted = true;
    }
    ~SmallTmpfs()
    {
        if (m_mounted)
            umount2(m_folder.path().c_str(), MNT_DETACH);
    }
    SmallTmpfs(const SmallTmpfs &) = delete;
    SmallTmpfs &operator=(const SmallTmpfs &) = delete;

    bool mounted() const { return m_mounted; }
    const std::string &whyNot() const { return m_whyNot; }
    const std::string &path() const { return m_folder.path(); }
    std::string operator/(const std::string &name) const { return m_folder / name; }

    // Makes the mounted file system read-only; false when that fails.
    bool makeReadOnly()
    {
        return mount("tmpfs", path().c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    // Writes a filler file until the file system has no space left.
    void fillUp(const std::string &fillerName = "filler")
    {
        std::string filler = *this / fillerName;
        int fd = open(filler.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        if (fd < 0)
            return;
        std::vector<char> block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0)
        {
        }
        // Whatever is left is smaller than a block: fill it byte by byte.
        while (::write(fd, block.data(), 1) > 0)
        {
        }
        close(fd);
    }

  private:
    Folder m_folder;
    bool m_mounted = false;
    std::string m_whyNot;
};

// Opens a named pipe for writing, and closes it again, after a few seconds
// unless it has gone first: a reader that waits for a writer gets one, so
// that a test of a read that must not wait fails instead of hanging.
class LatePipeWriter
{
  public:
    explicit LatePipeWriter(const std::string &pipe)
        : m_thread(
              [this, pipe]
              {
                  std::unique_lock<std::mutex> lock(m_mutex);
                  if (m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_gone; }))
                      return;
                  const int fd = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
                  if (fd >= 0)
                      close(fd);
              })
    {
    }
    ~LatePipeWriter()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_gone = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    LatePipeWriter(const LatePipeWriter &) = delete;
    LatePipeWriter &operator=(const LatePipeWriter &) = delete;

  private:
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_gone = false;
    std::thread m_thread; // last: it starts once the others are made
};

} // namespace scratch

#endif
