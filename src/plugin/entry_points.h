// The entry points of one build of the plug-in, as a host stand-in reaches them: looked up
// by name in a loaded library (tools/common/plugin_library.h), or the addresses of the
// functions linked into the same program. Each pointer has the type of the entry point's
// declaration in host_interface.h, calling convention included.
#pragma once

#include <cstddef>

#include "plugin/entry_point_list.h"
#include "plugin/host_interface.h"

namespace velkor {

struct EntryPoints {
#define VELKOR_ENTRY_POINT_FIELD(name) decltype(&::name) name = nullptr;
    VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_ENTRY_POINT_FIELD)
#undef VELKOR_ENTRY_POINT_FIELD
};

#define VELKOR_ENTRY_POINT_ONE(name) +1
inline constexpr std::size_t kEntryPointCount =
    0 VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_ENTRY_POINT_ONE);
#undef VELKOR_ENTRY_POINT_ONE
static_assert(kEntryPointCount == 16, "the host calls sixteen entry points");

// The entry points of the plug-in's code linked into this program (tests, fuzz targets and
// velkor-sim run it in-process).
inline EntryPoints linkedEntryPoints() noexcept {
    EntryPoints linked;
#define VELKOR_ENTRY_POINT_ADDRESS(name) linked.name = &::name;
    VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_ENTRY_POINT_ADDRESS)
#undef VELKOR_ENTRY_POINT_ADDRESS
    return linked;
}

}  // namespace velkor
