// What a run's chart needs of its frames, gathered as the run goes, in memory that does not
// grow with the run: the stretch of the run, the top of the speed axis, each line by narrow
// columns (chart_columns.h), the spells of each lane, the gradient along a time axis and
// where key 0 cancelled the stop target. A chart of a window gathers the window alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/run/gradient_profile.h"
#include "sim/run/run_record.h"
#include "sim/scenario/scenario.h"
#include "sim/show/chart_columns.h"
#include "sim/show/line_lanes.h"

namespace velkor::sim {

enum class ChartAxis { Position, Time };

// The stretch drawn: metres on a position axis, seconds after the start on a time axis.
struct ChartWindow {
    std::optional<double> from;
    std::optional<double> to;
};

// A lane of the chart: the flag it shows, and flags whose spells it shows too (the same
// brake).
struct ChartLane {
    SampleFlag flag;
    const char* name;
    const char* colour;
    uint16_t also = 0;
};

inline constexpr ChartLane kChartLanes[] = {
    {kPatternLamp, "Pattern lamp", "#f59f00"},
    {kApproachWarning, "Approach warning", "#e6a100"},
    {kServiceBrake, "Service brake", "#e8590c"},
    // The vigilance device applies the same emergency brake.
    {kEmergencyBrake, "Emergency brake", "#c92a2a", kVigilanceTrip},
    {kReleased, "Release (key 0)", "#1098ad"},
    {kImmediateZone, "Immediate zone", "#5f3dc4"},
    {kVigilanceAlarm, "Vigilance alarm", "#862e9c"},
    {kVigilanceTrip, "Vigilance trip", "#a61e4d"},
    {kDoorsOpen, "Doors open", "#2b8a3e"},
    {kDoorInterlock, "Door interlock", "#5c940d"},
};
inline constexpr std::size_t kChartLaneCount = std::size(kChartLanes);

// The narrowest window drawn, 10 m or 10 s, so that every tick has a label of its own.
inline constexpr double kNarrowestWindow = 10.0;

class ChartStore {
public:
    ChartStore(const Scenario& scenario, ChartAxis axis, const ChartWindow& window = {},
               svg::LineDetail detail = svg::LineDetail::PixelColumns);

    // A frame as it is taken, with the record so far (its events up to this frame).
    void add(const FrameSample& sample, const RunRecord& soFar);

    // A spell of a lane's flag within the window: along the axis, and its clock times.
    struct Spell {
        double from = 0.0, to = 0.0;
        int32_t start = 0, end = 0;
        bool byAlso = false;  // it began with one of the lane's other flags
    };
    // Key 0 pressed, and whether it cancelled the stop target and the hold after a stop (the
    // frame it was pressed in had the protection on and no release).
    struct KeyZero {
        int32_t time = 0;
        double position = 0.0;
        bool cancels = false;
    };

    ChartAxis axis() const { return axis_; }
    svg::LineDetail detail() const { return detail_; }
    const ChartWindow& window() const { return window_; }
    bool empty() const { return !any_; }
    int32_t startTime() const { return startTime_; }
    int32_t endTime() const { return endTime_; }
    double lowestPosition() const { return lowest_; }
    double highestPosition() const { return highest_; }
    // The highest speed the chart shows in its window (at least 10 km/h).
    double top() const { return top_; }

    enum LineKind { kPermitted, kStopCurve, kRestrictionCurve, kLineLimit, kTrainSpeed };
    const ColumnLine& line(LineKind kind) const { return lines_[kind]; }
    const std::vector<Spell>& spells(std::size_t lane) const { return spells_[lane]; }
    const std::vector<GradientPiece>& gradientAlongTime() const { return gradients_; }
    const std::vector<KeyZero>& keyZeros() const { return keyZeros_; }

private:
    double xOf(const FrameSample& s) const {
        return axis_ == ChartAxis::Position ? s.position : static_cast<double>(s.time);
    }
    void keys(const FrameSample& sample, const RunRecord& soFar);
    void lanes(const FrameSample& sample, bool inWindow);

    ChartAxis axis_;
    ChartWindow window_;
    svg::LineDetail detail_;
    std::vector<LineLimit> lineLimits_;
    double trainLength_ = 0.0;
    double curveTop_ = 0.0;
    bool gradientsAlongTime_ = false;
    GradientProfile profile_;

    bool any_ = false;
    int32_t startTime_ = 0, endTime_ = 0;
    double lowest_ = 0.0, highest_ = 0.0;
    double from_ = 0.0, to_ = 0.0;  // the window along the axis, in its units
    double top_ = 10.0;
    std::array<ColumnLine, 5> lines_;
    std::array<std::vector<Spell>, kChartLaneCount> spells_;
    std::array<bool, kChartLaneCount> inSpell_{};
    std::vector<GradientPiece> gradients_;
    std::size_t eventsSeen_ = 0;
    std::vector<KeyZero> keyZeros_;
};

}  // namespace velkor::sim
