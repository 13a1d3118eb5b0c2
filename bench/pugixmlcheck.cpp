// The peer of quorvex-xmlcheck in the benchmark's whole-process comparison:
// loads FILE with pugixml and writes it to standard output formatted with
// tabs, without a declaration, as ours writes it. Same heap setting as ours.
//
//   quorvex-pugixmlcheck FILE
#include "heapSetup.h"

#include <pugixml.hpp>

#include <stdio.h>

int main(int argc, char **argv)
{
    setUpHeap(argv);
    if (argc != 2)
    {
        fputs("usage: quorvex-pugixmlcheck FILE\n", stderr);
        return 2;
    }
    pugi::xml_document document;
    pugi::xml_parse_result result = document.load_file(argv[1]);
    if (!result)
    {
        printf("%s\n", result.description());
        return 1;
    }
    pugi::xml_writer_file writer(stdout);
    document.save(writer, "\t", pugi::format_indent | pugi::format_no_declaration);
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : 1;
}
