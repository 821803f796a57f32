// The driver: actions at times and positions, stops, and a simple speed keeper that
// drives to the scenario's speeds, brakes ahead of lower speeds and stops with the
// deceleration it plans with. A keeper that plans with more than the protection's
// deceleration brakes late: the careless approach.
#pragma once

#include <cstdint>
#include <vector>

#include "plugin/host_interface.h"
#include "sim/run/line_keeper.h"
#include "sim/run/train_model.h"
#include "sim/scenario/scenario.h"

namespace velkor::sim {

// What the driver sees and hears in the cab: the train as the last frame left it, and the
// panel and sounds that frame gave.
struct CabView {
    int32_t time = 0;
    double position = 0.0;
    double speed = 0.0;  // km/h, as the speedometer shows it: never negative
    HandleCommand command{};
    bool alarmLamp = false;        // the vigilance alarm (panel 10)
    bool protectionBrake = false;  // the pattern protection brakes (panel 75 or 76)
    bool chime = false;            // the acknowledgement chime started (sound 38 or 39)
    const std::vector<int32_t>* aspects = nullptr;  // each signal's aspect now
    double gradient = 0.0;  // ‰ under the train, as the route book gives it
};

// The driver's hands: each call moves a handle, presses a key or works the doors, and is
// reported to the plug-in by the host.
class DriverControls {
public:
    virtual ~DriverControls() = default;
    virtual void moveReverser(int32_t position) = 0;
    virtual void movePower(int32_t notch) = 0;
    virtual void moveBrake(int32_t notch) = 0;
    virtual void pressKey(int32_t key) = 0;
    virtual void blowHorn(int32_t horn) = 0;
    virtual void openDoors() = 0;
    virtual void closeDoors() = 0;
};

class Driver {
public:
    // line: what he knows of the line, for a driver who keeps it (keeper = "line").
    Driver(const DriverSpec& spec, const TrainSpec& train, const LineKnowledge* line = nullptr);

    // The handles and doors as the train starts, reported before the first frame.
    void start(DriverControls& controls);
    // Before each frame: the actions that fall due, and the keeper's decision.
    void step(const CabView& cab, DriverControls& controls) {
        chimeHeard_ = chimeHeard_ || cab.chime;
        if (cab.time >= timeQueueAt_ || cab.position >= positionQueueAt_ || standing_) {
            runDueActions(cab, controls);
        }
        if (keeper_ == DriverAction::Keeper::Asleep && cab.speed == 0.0) {
            keeper_ = DriverAction::Keeper::On;  // the train has come to a stand: he is awake again
        }
        if (keeper_ == DriverAction::Keeper::On && cab.time >= nextDecision_) {
            nextDecision_ = cab.time + reactionTime_;
            keep(cab, controls);
        }
    }

    int32_t power() const { return power_; }
    int32_t brake() const { return brake_; }
    int32_t reverser() const { return reverser_; }
    bool doorsOpen() const { return doorsOpen_; }

private:
    struct Goal {
        double speed = 0.0;
        bool fromCurve = false;  // a lower speed or a stop ahead calls for braking now
    };

    void perform(const DriverAction& action, DriverControls& controls);
    void setPower(int32_t notch, DriverControls& controls);
    void setBrake(int32_t notch, DriverControls& controls);
    void setDoors(bool open, DriverControls& controls);
    void aimQueues();
    void runDueActions(const CabView& cab, DriverControls& controls);
    void keep(const CabView& cab, DriverControls& controls);
    bool serveStop(const CabView& cab, DriverControls& controls);
    Goal goalAt(const CabView& cab) const;
    int32_t brakeNotchFor(double deceleration) const;

    const DriverSpec& spec_;
    const TrainSpec& train_;
    TrainModel model_;
    const LineKnowledge* line_;
    int32_t power_ = 0;
    int32_t brake_ = 0;
    int32_t reverser_ = 0;
    bool doorsOpen_ = false;
    DriverAction::Keeper keeper_ = DriverAction::Keeper::On;  // never Unchanged
    double braking_ = 2.0;
    int32_t reactionTime_ = 0;  // ms between two of the keeper's decisions
    int32_t nextDecision_ = 0;
    bool chimeHeard_ = false;
    bool brakingForCurve_ = false;  // no power until the lower speed or the stop is reached
    static constexpr int32_t kNotSeen = INT32_MIN;
    int32_t brakingSeen_ = kNotSeen;       // when a late driver saw that braking was due
    std::vector<std::size_t> byTime_;      // the actions triggered by time, by their time
    std::vector<std::size_t> byPosition_;  // and by position, by their position
    std::size_t timeQueue_ = 0;            // the first of each not yet done
    std::size_t positionQueue_ = 0;
    // When the first of each queue falls due, at the earliest: its trigger, or never.
    int32_t timeQueueAt_ = 0;
    double positionQueueAt_ = 0.0;
    std::vector<std::size_t> due_;
    std::size_t nextStop_ = 0;
    bool standing_ = false;  // at the next stop, doing its dwell
    int32_t arrival_ = 0;
    std::vector<bool> stopActionDone_;
};

}  // namespace velkor::sim
