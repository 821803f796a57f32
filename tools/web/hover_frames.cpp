#include "web/hover_frames.h"

#include <cmath>

namespace velkor::web {

bool HoverFrames::apart(const double* kept, const double* frame) const {
    return std::floor(kept[0] / positionWidth_) != std::floor(frame[0] / positionWidth_) ||
           std::floor(kept[1] / timeWidth_) != std::floor(frame[1] / timeWidth_);
}

void HoverFrames::add(const sim::FrameSample& sample) {
    const double frame[kValues] = {sample.position, static_cast<double>(sample.time), sample.speed,
                                   static_cast<double>(sample.permitted)};
    // The last frame given stands at the end until another comes, kept or not.
    if (!lastKept_) {
        doubles_.resize(doubles_.size() - kValues);
    }
    const std::size_t frames = doubles_.size() / kValues;
    lastKept_ = frames == 0 || apart(&doubles_[(frames - 1) * kValues], frame);
    doubles_.insert(doubles_.end(), std::begin(frame), std::end(frame));
    if (lastKept_ && frames + 1 >= kMostFrames) {
        widen();
    }
}

// Both columns twice as wide, and of the frames kept those still apart from the one kept
// before them (the first and the last stay), until a quarter of the room is free again.
void HoverFrames::widen() {
    while (doubles_.size() / kValues > kMostFrames * 3 / 4) {
        positionWidth_ *= 2;
        timeWidth_ *= 2;
        const std::size_t frames = doubles_.size() / kValues;
        std::size_t kept = 1;
        for (std::size_t f = 1; f < frames; ++f) {
            const double* frame = &doubles_[f * kValues];
            if (f + 1 == frames || apart(&doubles_[(kept - 1) * kValues], frame)) {
                std::copy(frame, frame + kValues, &doubles_[kept * kValues]);
                ++kept;
            }
        }
        doubles_.resize(kept * kValues);
    }
}

}  // namespace velkor::web
