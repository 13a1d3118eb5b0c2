// The timed run of the editor benchmark, in a process of its own that the
// driver starts (see editorbench.cpp). Every time is taken twice: on the wall
// clock, which counts the display server's part of the work and also the
// time the machine gives to other processes, and as CPU time of this process.
#ifndef QUORVEX_BENCH_TIMEDRUNS_H
#define QUORVEX_BENCH_TIMEDRUNS_H

#include "generate.h"

#include <string>

// The monotonic clock in nanoseconds: comparable between processes.
long long monotonicNanoseconds();
// CPU time of this process, all its threads, since it started.
long long processCpuNanoseconds();

// Who a session runs: the editor; the editor with its edited marks kept from
// showing, the reference of the marking keystroke (the same keystroke in the
// same field, without the bold label and the "*" on the tab); the editor
// whose undo history hears no typing, the reference of the recording
// keystroke; or the toolkit baseline.
enum class Side
{
    EDITOR,
    EDITOR_WITHOUT_MARKS,
    EDITOR_WITHOUT_HISTORY,
    TOOLKIT
};

// Starts the editor as the application starts it, with the document at
// `path` as its argument, or the toolkit baseline on the sample document
// named `document` (sampleDocument); on a large page's document the baseline
// creates a page's windows when it is first shown, as the editor does. Then, each once and timed to the
// first idle event after it: selects page `pageToSelect` (never shown
// before; none when 0), saves as Alt-S does, and rebuilds the pages. Then,
// with `check`, untimed, it shows every page and describes what they hold,
// saves again, shows every page again and describes them once more. Prints
// on standard output:
//   init WALL CPU, idle WALL CPU, drawn WALL CPU   entering OnInit, the first
//                      idle event and the display server done with the first
//                      frame that drew the status line, in nanoseconds of the
//                      monotonic clock and of process CPU time
//   select WALL CPU, save WALL CPU, build WALL CPU   each step, in milliseconds
//   shown HASH, saved HASH   with `check`: every page's windows, before and
//                      after that save
// and quits.
int runTimedSession(Side side, const std::string &document, int pageToSelect, bool check, const char *path,
                    char *program);

// The sample documents' seed: the editor's file and the baseline's plan are
// made from it alike.
const unsigned long long SAMPLE_SEED = 20240611ULL;

// The groups of a large page's document.
const int LARGE_PAGE_GROUPS = 10;

// The sample documents by the names the driver gives its sessions: "N" has N
// parameters (generateParameterCount); "pageN" a typical page, then one of N
// rows in LARGE_PAGE_GROUPS groups (generateLargePage).
GeneratedDocument sampleDocument(const std::string &name);
bool isLargePageDocument(const std::string &name);

#endif
