// Documents with the shapes that make writing back awkward, shared by the
// tests of the editor's Save and of quorvex-params set.
#ifndef QUORVEX_TESTS_AWKWARDSHAPES_H
#define QUORVEX_TESTS_AWKWARDSHAPES_H

#include "guiTestSupport.h"

#include <string>

namespace guitest
{

struct ShapeCase
{
    const char *what;
    std::string xml;
};

// Documents with the shapes that make writing back awkward, their first
// page the only one built as loaded.
inline const ShapeCase AWKWARD_SHAPES[] = {
    {"a realistic document", REALISTIC},
    {"values to trim on a later page",
     "<System><First><G><param name='a' value='1'/></G></First>"
     "<Second><G><param name='b' value='x  \t'/><param name='c' value=''/><param name='d' value=' '/>"
     "<param name='e' value='   '/><param name='f' value='  lead'/></G></Second></System>"},
    {"another element between two params", "<System><P/><Q><G><param name='a' value='1 '/><note "
                                           "text='t'/><param name='b' value='2 '/></G></Q></System>"},
    {"an empty first group and a page without groups",
     "<System><P/><Q><Empty/><G><param name='a' value='v '/></G></Q><Bare/></System>"},
    {"a param without value, and one with a bare value",
     "<System><P/><Q><G><param name='a' units='m'/><param name='b' value=' b '/>"
     "<param name='c' value units='m'/></G></Q></System>"},
    {"choices, one outside its list",
     "<System><P/><Q><G><param name='a' value='medium '><option value='fast'/><option value='slow'/></param>"
     "<param name='b' value='slow'><option value='fast'/><option value='slow'/></param></G></Q></System>"},
    {"names in other letter cases",
     "<System><P/><Q><G><PARAM NAME='a' VALUE='up  '/><Param name='b' Value=''/></G></Q></System>"},
    {"entities and 8-bit bytes", "<System><P/><Q><G><param name='a' value='a &lt; b &amp; &quot;c&quot; '/>"
                                 "<param name='b' value='Caf\xE9 \xB5s '/></G></Q></System>"},
};

} // namespace guitest

#endif
