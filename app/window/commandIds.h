// The toolkit's identifiers of the menu commands and of the page book, as
// the menus, the frame's event table and the parts that handle a command
// name them.
#ifndef QUORVEX_COMMANDIDS_H
#define QUORVEX_COMMANDIDS_H

#include <wx/defs.h>

enum : wxWindowID
{
    CMD_OPEN_FILE = 6010,
    CMD_SELECT_EXECUTABLE = 6011,
    CMD_RUN = 6012,
    CMD_SAVE = 6013,
    CMD_SAVE_AS = 6014,
    CMD_ABOUT = 6015,
    WIN_TAB_BOOK = 6021,
    CMD_FIND = 6030,
    CMD_FIND_NEXT = 6031,
    CMD_FIND_PREVIOUS = 6032,
    CMD_SHOW_EDITED = 6033,
    CMD_REVERT_ALL = 6034,
    CMD_UNDO = 6035,
    CMD_REDO = 6036,
    CMD_STOP = 6040,
    CMD_SHOW_RUNS = 6041
};

#endif
