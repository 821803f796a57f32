// The frames the page's chart tells of under the pointer (position, time, speed and permitted
// speed of the frame nearest to it), gathered as the run goes in memory that does not grow
// with the run: a frame wherever the run has come into another narrow column of position or
// of time since the last one kept, the columns made twice as wide, and the frames kept
// thinned to match, whenever there are too many. However long the run, several frames per
// pixel column of a chart of the whole run on either axis; the last frame always.
#pragma once

#include <cstddef>
#include <vector>

#include "sim/run/run_record.h"

namespace velkor::web {

class HoverFrames {
public:
    void add(const sim::FrameSample& sample);
    // Per frame four doubles: position m, time ms, speed km/h, permitted km/h.
    const std::vector<double>& doubles() const { return doubles_; }

    static constexpr std::size_t kMostFrames = std::size_t{1} << 14;

private:
    static constexpr std::size_t kValues = 4;  // per frame
    bool apart(const double* kept, const double* frame) const;
    void widen();

    double positionWidth_ = 1.0 / 64;  // m
    double timeWidth_ = 1.0 / 64;      // ms
    bool lastKept_ = true;             // the last frame given is the last one kept
    std::vector<double> doubles_;
};

}  // namespace velkor::web
