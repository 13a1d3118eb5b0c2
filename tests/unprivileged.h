// Permission tests need a user whom permission bits bind, and root is not
// one. When the tests run as root (as they do in CI), an Unprivileged object
// switches the effective user and group to nobody for its lifetime, around
// one file operation; the rest of the test runs as root. The whole process
// cannot switch: the display's authority file of xvfb-run is root's alone.
#ifndef QUORVEX_TESTS_UNPRIVILEGED_H
#define QUORVEX_TESTS_UNPRIVILEGED_H

#include "scratchFolder.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace unprivileged
{

const uid_t NOBODY_USER = 65534;
const gid_t NOBODY_GROUP = 65534;

inline bool runningAsRoot()
{
    return geteuid() == 0;
}

class Unprivileged
{
  public:
    Unprivileged()
    {
        if (!runningAsRoot())
            return;
        m_group = getegid();
        m_groups.resize(static_cast<size_t>(getgroups(0, nullptr)));
        if (getgroups(static_cast<int>(m_groups.size()), m_groups.data()) < 0)
            return;
        // The group first: once the user is nobody, it may no longer change it.
        m_switched =
            setgroups(1, &NOBODY_GROUP) == 0 && setegid(NOBODY_GROUP) == 0 && seteuid(NOBODY_USER) == 0;
    }
    ~Unprivileged()
    {
        // The real user stays root, so the effective one may come back.
        if (m_group == static_cast<gid_t>(-1) || seteuid(0) != 0)
            return;
        setegid(m_group);
        setgroups(m_groups.size(), m_groups.data());
    }
    Unprivileged(const Unprivileged &) = delete;
    Unprivileged &operator=(const Unprivileged &) = delete;

    // Whether permission bits now bind this process: false only when root
    // could not switch.
    bool ok() const { return m_switched || !runningAsRoot(); }

  private:
    gid_t m_group = static_cast<gid_t>(-1);
    std::vector<gid_t> m_groups;
    bool m_switched = false;
};

// Lets the unprivileged user into a scratch folder (root's are 0700) and
// answers whether it can now reach it, its parents included.
inline bool letIn(const scratch::Folder &folder)
{
    if (chmod(folder.path().c_str(), 0755) != 0)
        return false;
    Unprivileged user;
    return user.ok() && faccessat(AT_FDCWD, folder.path().c_str(), X_OK, AT_EACCESS) == 0;
}

// Makes a file or folder the unprivileged user's own (already so when the
// tests do not run as root).
inline bool giveAway(const std::string &path)
{
    return !runningAsRoot() || chown(path.c_str(), NOBODY_USER, NOBODY_GROUP) == 0;
}

} // namespace unprivileged

#endif
