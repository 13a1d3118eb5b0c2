// The application object: creates the main window and loads the document
// named by the first command-line argument.
#ifndef QUORVEX_MYAPP_H
#define QUORVEX_MYAPP_H

#include <wx/app.h>

class MyApp : public wxApp
{
  public:
    bool OnInit() override;
};

#endif
