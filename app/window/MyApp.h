// The application object: creates the main window and loads the document
// named by the first command-line argument.
#ifndef QUORVEX_MYAPP_H
#define QUORVEX_MYAPP_H

#include <wx/app.h>

#include <string>
#include <vector>

class MyApp : public wxApp
{
  public:
    // The program: runs `app` on the arguments exactly as the system passed
    // them, and answers the exit status. main() is this call alone.
    static int Run(MyApp *app, int argc, char **argv);

    bool OnInit() override;
    // The main window starts watching its file once the main loop runs: a
    // file system watcher needs the loop.
    void OnEventLoopEnter(wxEventLoopBase *loop) override;

  protected:
    // The first argument that the toolkit left after taking its own options
    // (such as --display), as the bytes the system passed; empty when there
    // is none.
    std::string DocumentArgument() const;

  private:
    struct Argument
    {
        std::string systemBytes; // as the system passed it
        wxString toolkitText;    // as the toolkit was given it
    };
    static std::vector<Argument> s_arguments;
};

#endif
