#include "MyApp.h"

#include "MyFrame.h"

bool MyApp::OnInit()
{
    // The base class is not asked to parse the command line: the program has
    // no options, and its first argument is a path whatever it looks like.
    MyFrame *frame = CreateMainFrame();
    frame->Show(true);
    frame->LoadFromPath(argc > 1 ? argv[1] : wxString());
    return true;
}
