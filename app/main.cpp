// The program's entry point, kept apart so that the tests can link the rest.
#include "MyApp.h"

int main(int argc, char **argv)
{
    return MyApp::Run(new MyApp, argc, argv);
}
