#include "MyApp.h"

#include "MyFrame.h"

bool MyApp::OnInit()
{
    // The base class is not asked to parse the command line: the program has
    // no options, and its first argument is a path whatever it looks like.
    MyFrame *frame =
        new MyFrame("QUORVEX Settings", wxPoint(100, 100), wxSize(10, 10), wxDEFAULT_FRAME_STYLE);
    frame->Show(true);
    frame->LoadFromPath(argc > 1 ? argv[1] : wxString());
    return true;
}
