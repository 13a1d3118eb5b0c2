// Runs the window tests inside a live toolkit application. Listing the tests
// needs no display, so that the build can discover them without one. A
// critical or warning of the toolkit fails the test it was raised in.
#include "toolkitWarnings.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    toolkitWarnings::Install([](const std::string &warning) { ADD_FAILURE() << warning; });
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
    {
        std::fprintf(stderr, "The window tests need a display: run them under xvfb-run.\n");
        return 1;
    }
    if (!wxTheApp->OnInit())
    {
        std::fprintf(stderr, "The toolkit application did not start.\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
