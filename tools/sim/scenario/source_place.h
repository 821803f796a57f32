// Where something stands in the scenario file, for messages that point at it.
#pragma once

namespace velkor::sim {

struct SourcePlace {
    int line = 0;  // 0: not in the file (a default)
    int column = 0;

    bool known() const { return line > 0; }
};

}  // namespace velkor::sim
