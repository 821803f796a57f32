// Every example runs to the outcome it is written to show.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

#include "example_support.h"
#include "sim/run/simulation.h"
#include "sim/scenario/demo_scenario.h"
#include "sim/show/run_words.h"

namespace velkor::sim {
namespace {

using testing::examplePath;
using testing::readExample;

// An example and what it shows: the stop signal that a careless approach stops short of,
// or whether a long run without driver action trips the vigilance device.
struct Outcome {
    const char* file;
    const char* signal = nullptr;
    bool trips = false;
};

std::string testName(const char* file) {
    std::string name;
    for (const char* c = file; *c != '.'; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

// The first frame that has the flag, if any.
std::optional<FrameSample> firstWith(const RunRecord& record, SampleFlag flag) {
    for (const FrameSample& sample : record.samples) {
        if (sample.has(flag)) {
            return sample;
        }
    }
    return std::nullopt;
}

const Signal& signalNamed(const Scenario& scenario, const std::string& name) {
    for (const Signal& signal : scenario.signals) {
        if (signal.name == name) {
            return signal;
        }
    }
    ADD_FAILURE() << "no signal " << name;
    return scenario.signals.front();
}

// Runs an example, recording the host's calls.
class ExampleRun {
protected:
    void run(const char* file) {
        scenario_ = readExample(file);
        RunOptions options;
        options.recording = &recording_;
        record_ = runScenario(scenario_, options);
        ASSERT_FALSE(record_.samples.empty());
    }

    Scenario scenario_;
    script::CallScript recording_;
    RunRecord record_;
};

class CarelessApproach : public ExampleRun, public ::testing::TestWithParam<Outcome> {
protected:
    void SetUp() override { run(GetParam().file); }
};

TEST_P(CarelessApproach, WarnsThenBrakesAndStopsShortOfTheStopSignal) {
    const Signal& signal = signalNamed(scenario_, GetParam().signal);
    ASSERT_EQ(signal.aspect, 0);
    // While the signal shows stop the train stays short of it; it stands close before it.
    const int32_t clears = signal.changes.empty() ? INT32_MAX : signal.changes.front().trigger.time;
    bool stoodBeforeIt = false;
    for (const FrameSample& sample : record_.samples) {
        if (sample.time < clears) {
            ASSERT_LT(sample.position, signal.position) << "at " << sample.time;
            stoodBeforeIt =
                stoodBeforeIt || (sample.speed == 0.0 && sample.position > signal.position - 50.0);
        }
    }
    EXPECT_TRUE(stoodBeforeIt);
    // The protection first warned, then braked.
    const auto warning = firstWith(record_, kApproachWarning);
    const auto brake = firstWith(record_, kServiceBrake);
    ASSERT_TRUE(warning && brake);
    EXPECT_LT(warning->time, brake->time);
    EXPECT_LT(brake->position, signal.position);
    // The brake reached the train: the command took the highest service notch.
    EXPECT_TRUE(
        std::any_of(record_.samples.begin(), record_.samples.end(), [this](const FrameSample& s) {
            return s.has(kServiceBrake) && s.commandBrake == scenario_.train.brakeNotches &&
                   s.commandPower == 0;
        }));
    EXPECT_TRUE(signalsPassedAtStop(scenario_, record_).empty());
}

bool isDriverActivity(const script::Call& call) {
    using script::CallName;
    return call.name == CallName::SetPower || call.name == CallName::SetBrake ||
           call.name == CallName::SetReverser || call.name == CallName::HornBlow ||
           (call.name == CallName::KeyDown && call.number == 2);
}

class Vigilance : public ExampleRun, public ::testing::TestWithParam<Outcome> {
protected:
    void SetUp() override { run(GetParam().file); }
};

TEST_P(Vigilance, TripsSixtyFiveSecondsAfterTheLastDriverAction) {
    const auto trip = firstWith(record_, kVigilanceTrip);
    if (!GetParam().trips) {
        EXPECT_FALSE(trip);
        return;
    }
    ASSERT_TRUE(trip);
    // The host's calls as the plug-in saw them: the last driver action before the trip,
    // measured from the frame before it, from which the device counts.
    int32_t frameTime = scenario_.train.startTime;
    int32_t lastAction = frameTime;
    for (const script::Call& call : recording_.calls) {
        if (call.name == script::CallName::Elapse) {
            if (call.number == trip->time) {
                break;
            }
            frameTime = call.number;
        } else if (isDriverActivity(call)) {
            lastAction = frameTime;
        }
    }
    // The device trips in the first frame that begins with 65 s counted.
    const int32_t step = scenario_.run.frameStep;
    const int32_t counted = trip->time - step - lastAction;
    EXPECT_GE(counted, 65000);
    EXPECT_LT(counted, 65000 + step);
    // All that time the train ran above 10 km/h, so nothing held the timer at 0.
    for (const FrameSample& sample : record_.samples) {
        if (sample.time > lastAction && sample.time < trip->time) {
            ASSERT_GT(std::fabs(sample.speed), 10.0) << "at " << sample.time;
        }
    }
    // The next frame commands the emergency brake and no power.
    const auto after = std::find_if(record_.samples.begin(), record_.samples.end(),
                                    [&](const FrameSample& s) { return s.time > trip->time; });
    ASSERT_NE(after, record_.samples.end());
    EXPECT_EQ(after->commandBrake, scenario_.train.emergencyNotch());
    EXPECT_EQ(after->commandPower, 0);
}

class DoorInterlock : public ExampleRun, public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { run(GetParam()); }
};

TEST_P(DoorInterlock, HoldsPowerAtZeroWhileTheDoorsAreOpen) {
    int notchedWithDoorsOpen = 0;
    for (const FrameSample& sample : record_.samples) {
        if (sample.has(kDoorsOpen)) {
            ASSERT_EQ(sample.commandPower, 0) << "at " << sample.time;
            notchedWithDoorsOpen += sample.driverPower > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(notchedWithDoorsOpen, 0);
    // Once the doors have closed the notch passes.
    EXPECT_TRUE(
        std::any_of(record_.samples.begin(), record_.samples.end(), [](const FrameSample& s) {
            return !s.has(kDoorsOpen) && s.driverPower > 0 && s.commandPower == s.driverPower;
        }));
}

class SpeedRestriction : public ExampleRun, public ::testing::Test {
protected:
    void SetUp() override { run("speed-restriction.toml"); }
};

TEST_F(SpeedRestriction, IsKeptWithoutWarningOrBrake) {
    EXPECT_GT(record_.samples.back().position, scenario_.beacons.back().position);
    EXPECT_FALSE(firstWith(record_, kApproachWarning));
    EXPECT_FALSE(firstWith(record_, kServiceBrake));
    EXPECT_FALSE(firstWith(record_, kEmergencyBrake));
    // The restriction was in force, and the train kept below the pattern all the time.
    EXPECT_TRUE(firstWith(record_, kPatternLamp));
    for (const FrameSample& sample : record_.samples) {
        if (!std::isnan(sample.permitted)) {
            ASSERT_LT(sample.speed, sample.permitted) << "at " << sample.time;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Examples, CarelessApproach,
                         ::testing::Values(Outcome{"demo.toml", "S2"},
                                           Outcome{"careless-approach.toml", "B"}),
                         [](const auto& info) { return testName(info.param.file); });

INSTANTIATE_TEST_SUITE_P(Examples, Vigilance,
                         ::testing::Values(Outcome{"demo.toml", nullptr, true},
                                           Outcome{"vigilance-and-doors.toml", nullptr, true},
                                           Outcome{"careless-approach.toml", nullptr, false},
                                           Outcome{"speed-restriction.toml", nullptr, false}),
                         [](const auto& info) { return testName(info.param.file); });

INSTANTIATE_TEST_SUITE_P(Examples, DoorInterlock,
                         ::testing::Values("demo.toml", "vigilance-and-doors.toml"),
                         [](const auto& info) { return testName(info.param); });

TEST(Demo, BuiltInDemoIsTheExampleFile) {
    std::ifstream file(examplePath("demo.toml"), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text, kDemoScenarioText);
}

}  // namespace
}  // namespace velkor::sim
