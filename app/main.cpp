// The program's entry point, kept apart so that the tests can link the rest.
#include "MyApp.h"
#include "heapSetup.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char **argv)
{
    setUpHeap(argv);
    wxDISABLE_DEBUG_SUPPORT();
    return wxEntry(argc, argv);
}
