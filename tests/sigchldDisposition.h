// SIGCHLD as some shells, job launchers and desktop services leave it to the
// programs they start: ignored, so that the kernel collects every child the
// moment it ends, and its exit status with it.
#ifndef QUORVEX_TESTS_SIGCHLDDISPOSITION_H
#define QUORVEX_TESTS_SIGCHLDDISPOSITION_H

#include <signal.h>

// Ignores SIGCHLD for as long as it lives; the disposition before it comes back.
class IgnoringSigchld
{
  public:
    IgnoringSigchld()
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGCHLD, &ignore, &m_before);
    }
    ~IgnoringSigchld() { sigaction(SIGCHLD, &m_before, nullptr); }
    IgnoringSigchld(const IgnoringSigchld &) = delete;
    IgnoringSigchld &operator=(const IgnoringSigchld &) = delete;

  private:
    struct sigaction m_before;
};

#endif
