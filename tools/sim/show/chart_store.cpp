#include "sim/show/chart_store.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "settings/settings.h"
#include "sim/scenario/setting_value.h"

namespace velkor::sim {

namespace {

double finiteOr(float value) {
    return std::isfinite(value) ? value : 0.0;
}

}  // namespace

ChartStore::ChartStore(const Scenario& scenario, ChartAxis axis, const ChartWindow& window,
                       svg::LineDetail detail)
    : axis_(axis),
      window_(window),
      detail_(detail),
      lineLimits_(scenario.lineLimits),
      trainLength_(scenario.train.length),
      // The curves rise far above PMaxspeed away from their targets; drawn to the top of the
      // axis there, they do not stretch it beyond PMaxspeed, the permitted speed and the
      // train's.
      curveTop_(static_cast<double>(
          integerSetting(scenario.settings, "PMaxspeed", Settings{}.PMaxspeed))),
      gradientsAlongTime_(axis == ChartAxis::Time && !scenario.gradients.empty()),
      profile_(scenario.gradients),
      lines_{ColumnLine(detail), ColumnLine(detail), ColumnLine(detail), ColumnLine(detail),
             ColumnLine(detail)} {}

void ChartStore::add(const FrameSample& s, const RunRecord& soFar) {
    if (!any_) {
        any_ = true;
        startTime_ = s.time;
        lowest_ = highest_ = s.position;
        // The window along the axis; a window narrower than the narrowest is drawn that wide
        // from its start (one open at its start takes in all of the run before its end).
        const double infinity = std::numeric_limits<double>::infinity();
        double from = window_.from.value_or(-infinity);
        double to = window_.to.value_or(infinity);
        if (window_.from && window_.to && to - from < kNarrowestWindow) {
            to = from + kNarrowestWindow;
        }
        const double start = s.time;
        from_ = axis_ == ChartAxis::Position || !window_.from ? from : start + from * 1000.0;
        to_ = axis_ == ChartAxis::Position || !window_.to ? to : start + to * 1000.0;
    }
    endTime_ = s.time;
    lowest_ = std::min(lowest_, s.position);
    highest_ = std::max(highest_, s.position);
    keys(s, soFar);

    const double x = xOf(s);
    const bool inWindow = x >= from_ && x <= to_;
    lanes(s, inWindow);
    if (!inWindow) {
        for (ColumnLine& line : lines_) {
            line.gap();
        }
        return;
    }
    const double lineLimit =
        lineLimits_.empty() ? NAN : lineLimitUnder(lineLimits_, s.position, trainLength_);
    const double speed = std::fabs(s.speed);
    top_ = std::max({top_, speed, finiteOr(s.permitted), std::min(finiteOr(s.stopCurve), curveTop_),
                     std::min(finiteOr(s.restrictionCurve), curveTop_)});
    top_ = std::isfinite(lineLimit) ? std::max(top_, lineLimit) : top_;
    lines_[kPermitted].add(x, s.permitted);
    lines_[kStopCurve].add(x, s.stopCurve);
    lines_[kRestrictionCurve].add(x, s.restrictionCurve);
    if (!lineLimits_.empty()) {
        lines_[kLineLimit].add(x, lineLimit);
    }
    lines_[kTrainSpeed].add(x, speed);
    if (gradientsAlongTime_) {
        const double g = profile_.at(s.position);
        if (gradients_.empty() || gradients_.back().perMille != g) {
            gradients_.push_back({x, x, g});
        }
        gradients_.back().to = x;
    }
}

// Key 0 pressed up to this frame: the frame it came in tells whether it released at a stop
// aspect instead (the events come in time order, each before its frame's sample).
void ChartStore::keys(const FrameSample& s, const RunRecord& soFar) {
    for (; eventsSeen_ < soFar.events.size() && soFar.events[eventsSeen_].time <= s.time;
         ++eventsSeen_) {
        const RunEvent& event = soFar.events[eventsSeen_];
        if (event.what == RunEvent::What::Key && event.value == 0) {
            keyZeros_.push_back(
                {event.time, event.position, s.has(kProtectionActive) && !s.has(kReleased)});
        }
    }
}

void ChartStore::lanes(const FrameSample& s, bool inWindow) {
    const double x = xOf(s);
    for (std::size_t l = 0; l < kChartLaneCount; ++l) {
        const ChartLane& lane = kChartLanes[l];
        const bool on = inWindow && (s.has(lane.flag) || (s.flags & lane.also) != 0);
        if (!on) {
            inSpell_[l] = false;
            continue;
        }
        if (!inSpell_[l]) {
            inSpell_[l] = true;
            spells_[l].push_back({x, x, s.time, s.time, !s.has(lane.flag)});
            continue;
        }
        Spell& spell = spells_[l].back();
        spell.from = std::min(spell.from, x);
        spell.to = std::max(spell.to, x);
        spell.end = s.time;
    }
}

}  // namespace velkor::sim
