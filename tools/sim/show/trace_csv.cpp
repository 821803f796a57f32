/*
 * Turns frame samples into CSV text, one row per sample, and hands it to a sink in large blocks.
 * Opening puts the header in a buffer, each write appends a row behind it, and a flush passes the
 * buffer on and empties it. Rows short of the threshold wait there until a flush.
 */
#include "sim/show/trace_csv.h"

#include <charconv>
#include <cmath>

#include "settings/real_text.h"

namespace velkor::sim {

namespace {

constexpr std::size_t kFlushAt = 1 << 16;

void appendInteger(std::string& out, long value) {
    // A 64-bit value needs at most 20 characters, sign included, so the conversion always fits; it
    // writes no terminating zero, hence the append up to its end pointer.
    char text[24];
    const auto result = std::to_chars(text, text + sizeof text, value);
    out.append(text, result.ptr);
}

// Fixed with three decimals; an empty cell where there is no value.
void appendReal(std::string& out, double value) {
    if (!std::isnan(value)) {
        appendFixedReal(out, value, 3);
    }
}

// Holds only for 0 to 99; beyond that the characters are no longer digits.
void appendTwoDigits(std::string& out, int value) {
    out.push_back(static_cast<char>('0' + value / 10));
    out.push_back(static_cast<char>('0' + value % 10));
}

void appendFlag(std::string& out, const FrameSample& sample, SampleFlag flag) {
    out.push_back(',');
    out.push_back(sample.has(flag) ? '1' : '0');
}

}  // namespace

std::string traceHeader() {
    return "time_ms,clock,position_m,speed_kmh,permitted_kmh,stop_curve_kmh,"
           "restriction_curve_kmh,protection_on,pattern_lamp,approach_warning,service_brake,"
           "emergency_brake,released,immediate_zone,vigilance_alarm,vigilance_trip,doors_open,"
           "door_interlock,aspect,driver_reverser,driver_power,driver_brake,command_reverser,"
           "command_power,command_brake\n";
}

void appendTraceRow(std::string& out, const FrameSample& s) {
    appendInteger(out, s.time);
    out.push_back(',');
    const int32_t ms = s.time;
    // Hours run past 24 and wrap only at 100: 45296789 ms gives 12:34:56.789.
    appendTwoDigits(out, ms / 3600000 % 100);
    out.push_back(':');
    appendTwoDigits(out, ms / 60000 % 60);
    out.push_back(':');
    appendTwoDigits(out, ms / 1000 % 60);
    out.push_back('.');
    appendInteger(out, ms % 1000 / 100);
    appendTwoDigits(out, ms % 100);
    out.push_back(',');
    appendReal(out, s.position);
    out.push_back(',');
    appendReal(out, s.speed);
    out.push_back(',');
    appendReal(out, s.permitted);
    out.push_back(',');
    appendReal(out, s.stopCurve);
    out.push_back(',');
    appendReal(out, s.restrictionCurve);
    // The order here and in the number list below must match the header's columns, as nothing else
    // ties a value to its name.
    for (SampleFlag flag :
         {kProtectionActive, kPatternLamp, kApproachWarning, kServiceBrake, kEmergencyBrake,
          kReleased, kImmediateZone, kVigilanceAlarm, kVigilanceTrip, kDoorsOpen, kDoorInterlock}) {
        appendFlag(out, s, flag);
    }
    for (int16_t value : {s.aspect, s.driverReverser, s.driverPower, s.driverBrake,
                          s.commandReverser, s.commandPower, s.commandBrake}) {
        out.push_back(',');
        appendInteger(out, value);
    }
    out.push_back('\n');
}

// Replaces whatever the buffer held, so it must come before the first write.
void TraceWriter::open() {
    buffer_ = traceHeader();
}

void TraceWriter::flush() {
    // The text is cleared right after this call, so the sink must have used or copied it by then.
    sink_(buffer_);
    buffer_.clear();
}

void TraceWriter::write(const FrameSample& sample) {
    appendTraceRow(buffer_, sample);
    // Checked after a whole row, so this flush never splits one, and a block may run slightly over
    // the threshold.
    if (buffer_.size() >= kFlushAt) {
        flush();
    }
}

}  // namespace velkor::sim
