// The benchmarks' seeded random numbers: SplitMix64, small, fast, and the
// same sequence on every machine, so that every generated document is too.
#ifndef QUORVEX_BENCH_RANDOM_H
#define QUORVEX_BENCH_RANDOM_H

#include <stddef.h>

class Random
{
  public:
    explicit Random(unsigned long long seed) : m_state(seed) {}

    unsigned long long next()
    {
        unsigned long long z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform in [low, high].
    int between(int low, int high) { return low + (int)(next() % (unsigned long long)(high - low + 1)); }
    bool percent(int p) { return between(1, 100) <= p; }
    double unit() { return (double)(next() >> 11) * (1.0 / 9007199254740992.0); }
    template <size_t N> const char *pick(const char *const (&items)[N]) { return items[next() % N]; }

  private:
    unsigned long long m_state;
};

#endif
