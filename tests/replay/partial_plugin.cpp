// A plug-in library that lacks one of the sixteen entry points, for testing how a host
// stand-in reports it: the build renames the one it leaves out (-DName=Name_left_out), so
// the library exports every other name of the entry-point list. Only the names matter:
// a host stand-in stops at the missing one and calls none of them.
#include "plugin/entry_point_list.h"

#define VELKOR_STAND_IN(name) \
    extern "C" __attribute__((visibility("default"))) void name() {}
VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_STAND_IN)
