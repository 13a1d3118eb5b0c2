#include "MyApp.h"

#include "MyFrame.h"
#include "fileNames.h"
#include "simulatorProcess.h"

#include <wx/evtloop.h>
#include <wx/strconv.h>

#include <signal.h>

std::vector<MyApp::Argument> MyApp::s_arguments;

// The toolkit converts each argument with the locale's conversion and drops,
// with a warning, one that does not convert. Such an argument is handed to it
// as a stand-in that converts, so that nothing is dropped and nobody is told
// that an argument will be ignored; the stand-in names the argument's place,
// so it matches no other argument.
int MyApp::Run(MyApp *app, int argc, char **argv)
{
    // Some shells, job launchers and desktop services start programs with
    // SIGCHLD ignored, which survives exec: the kernel would then collect
    // every simulator, and its exit status with it, before the runs pane could.
    signal(SIGCHLD, SIG_DFL);
    s_arguments.clear();
    std::vector<std::string> toolkitArguments;
    for (int i = 0; i < argc; ++i)
    {
        const wxWCharBuffer converted = wxConvLocal.cMB2WX(argv[i]);
        const std::string standIn = "\001argument " + std::to_string(i);
        s_arguments.push_back({argv[i], converted ? wxString(converted) : wxString(standIn)});
        toolkitArguments.push_back(converted ? std::string(argv[i]) : standIn);
    }
    std::vector<char *> toolkitArgv;
    for (std::string &argument : toolkitArguments)
        toolkitArgv.push_back(argument.data());
    toolkitArgv.push_back(nullptr);
    int toolkitArgc = argc;
    // The toolkit sets variables of its own (G_FILENAME_ENCODING) as it
    // starts: the simulator gets the environment the editor was given.
    simulatorProcess::KeepStartEnvironment();
    wxApp::SetInstance(app);
    return wxEntry(toolkitArgc, toolkitArgv.data());
}

bool MyApp::OnInit()
{
    // The base class is not asked to parse the command line: the program has
    // no options, and its first argument is a path whatever it looks like.
    MyFrame *frame = CreateMainFrame();
    frame->Show(true);
    frame->LoadFromPath(FileNameFromBytes(DocumentArgument()));
    return true;
}

void MyApp::OnEventLoopEnter(wxEventLoopBase *loop)
{
    wxApp::OnEventLoopEnter(loop);
    // A loop that ends enters the one it restores, which is none when the
    // main loop ends.
    if (!loop || !loop->IsMain())
        return;
    if (MyFrame *frame = dynamic_cast<MyFrame *>(GetTopWindow()))
        frame->StartWatching();
}

// The toolkit has removed its own options from the arguments it was given:
// the first one it left is found among them again, and its system bytes are
// the document's path.
std::string MyApp::DocumentArgument() const
{
    if (argc < 2)
        return std::string();
    const wxString firstLeft = argv[1];
    // Started without Run, by a harness with a main of its own: the
    // toolkit's text of the argument is all there is.
    if (s_arguments.empty())
        return FileNameBytes(firstLeft);
    for (size_t i = 1; i < s_arguments.size(); ++i)
        if (s_arguments[i].toolkitText == firstLeft)
        {
            // "--" ends the toolkit's options and is left in place: the
            // argument after it is the document, whatever it looks like.
            if (s_arguments[i].systemBytes == "--" && i + 1 < s_arguments.size())
                return s_arguments[i + 1].systemBytes;
            return s_arguments[i].systemBytes;
        }
    return std::string();
}
