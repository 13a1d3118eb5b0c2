// What a save writes into the document's page elements.
#ifndef QUORVEX_DOCUMENTSAVE_H
#define QUORVEX_DOCUMENTSAVE_H

#include <string>
#include <vector>

// What a save writes into one page element.
struct PageValues
{
    // False: the page's values go back untouched, as a page never shown.
    bool given = false;
    // With `given`: one value per param of the page, in WalkPage's order.
    std::vector<std::string> values;
};

#endif
