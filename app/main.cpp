// The program's entry point, kept apart so that the tests can link the rest.
#include "MyApp.h"

wxIMPLEMENT_APP(MyApp);
