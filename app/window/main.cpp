// The program's entry point, kept apart so that the tests can link the rest.
#include "MyApp.h"
#include "heapSetup.h"

int main(int argc, char **argv)
{
    setUpHeap(argv);
    return MyApp::Run(new MyApp, argc, argv);
}
