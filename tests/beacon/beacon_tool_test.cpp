// velkor-beacon's command line, run in-process: every code it can form explains itself as
// decode does, the lines say what the plug-in does, and refusals exit with 2 and a reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "beacon_command.h"
#include "beacon_text.h"
#include "pattern/beacon_codes.h"

namespace velkor::beacon_tool {
namespace {

// What one in-process call left behind: its return value and the text of the two string streams
// that stood in for the process's own.
struct ToolRun {
    int exitCode;
    std::string out;
    std::string err;
};

// One command line for the whole test program, as the tool's main has one per run.
BeaconCommand& command() {
    // Built on first use and then shared by every test, so nothing parsed in one run may carry
    // over to the next: a --signal or --brake-build-up given once must be gone in the following
    // call.
    static BeaconCommand instance;
    return instance;
}

// Takes the arguments without the program's name, which is put in front as argv[0]. The pointers
// borrow the strings of args and hold only during this call; no null pointer closes the array, so
// the count alone marks its end.
ToolRun run(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"velkor-beacon"};
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    std::ostringstream out;
    std::ostringstream err;
    const int exitCode = command().run(static_cast<int>(argv.size()), argv.data(), out, err);
    return {exitCode, out.str(), err.str()};
}

// The code at the start of a line "CODE: explanation".
int32_t codeOf(const std::string& line) {
    // From "-45060: restriction to 60 km/h" the text before the first colon is converted, which
    // gives -45060. Output without a leading number makes stol throw, so callers normally check
    // the exit code first.
    return static_cast<int32_t>(std::stol(line.substr(0, line.find(':'))));
}

// Goes through the whole range, nearly 255,000 codes, which is practical only because no process
// is started per code. ASSERT ends the test at the first mismatch instead of reporting thousands.
TEST(BeaconTool, EncodesEveryAspectEntryAndDecodesItBack) {
    for (int32_t aspect = 1; aspect <= 255; ++aspect) {
        // The code is aspect x 1000 + speed, so 3 and 45 give 3045 and the last pair gives 255999.
        // Aspect 1 starts at speed 1 because its speed 0 would be code 1000, which is refused:
        // aspect 1 cannot be made a stop aspect.
        for (int32_t speed = aspect == 1 ? 1 : 0; speed <= 999; ++speed) {
            const ToolRun encoded =
                run({"encode", "aspect", std::to_string(aspect), std::to_string(speed)});
            ASSERT_EQ(encoded.exitCode, 0) << aspect << " " << speed << ": " << encoded.err;
            const int32_t code = codeOf(encoded.out);
            // The plug-in's own decoder reads the code back, so the numbers are compared without
            // relying on the tool's wording; the last check then ties that wording to
            // explainBeaconCode.
            const BeaconCode decoded = decodeBeaconCode(code);
            ASSERT_EQ(decoded.range->kind, BeaconKind::AspectEntry) << encoded.out;
            ASSERT_EQ(decoded.aspect, aspect) << encoded.out;
            ASSERT_EQ(decoded.speed, speed) << encoded.out;
            ASSERT_EQ(encoded.out, explainBeaconCode(code) + "\n");
        }
    }
}

TEST(BeaconTool, EncodesRestrictionsAndDecodesThemBack) {
    // Steps of 7 m and 3 km/h thin out the grid, since each pair costs two runs of the command.
    for (int32_t metres = 0; metres <= 2000; metres += 7) {
        // At 0 m the speeds 0 and 1 would give the codes 0 and -1, which mean switch-off and clear
        // restriction. The first code at 0 m that is a restriction is therefore -2.
        for (int32_t speed = metres == 0 ? 2 : 0; speed <= 999; speed += 3) {
            const ToolRun encoded =
                run({"encode", "restriction", std::to_string(metres), std::to_string(speed)});
            ASSERT_EQ(encoded.exitCode, 0) << metres << " " << speed << ": " << encoded.err;
            // The code goes back in as a negative number, so this also requires that an argument
            // such as -45060 is taken as a value and not as an unknown option.
            const ToolRun decoded = run({"decode", std::to_string(codeOf(encoded.out))});
            ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
            // The whole output is compared, so encoding a restriction must print the explanation
            // line and nothing after it.
            ASSERT_EQ(decoded.out, encoded.out);
            const BeaconCode code = decodeBeaconCode(codeOf(encoded.out));
            ASSERT_EQ(code.range->kind, BeaconKind::RestrictionTarget) << encoded.out;
            ASSERT_EQ(code.metresAhead, metres) << encoded.out;
            ASSERT_EQ(code.speed, speed) << encoded.out;
        }
    }
}

// A command line and the kind its code must decode to. Every row needs at least two arguments,
// because the failure message names args[1].
struct FixedCase {
    std::vector<std::string> args;
    BeaconKind kind;
};

TEST(BeaconTool, EncodesTheFixedCodesAsTheirKinds) {
    const FixedCase cases[] = {
        {{"encode", "clear"}, BeaconKind::ClearRestriction},
        {{"encode", "switch-off"}, BeaconKind::SwitchOff},
        {{"encode", "stop-target"}, BeaconKind::StopTarget},
        {{"encode", "immediate-zone"}, BeaconKind::ImmediateZone},
        {{"encode", "stop-aspect", "5"}, BeaconKind::AspectEntry},
    };
    for (const FixedCase& c : cases) {
        const ToolRun encoded = run(c.args);
        ASSERT_EQ(encoded.exitCode, 0) << c.args[1] << ": " << encoded.err;
        const int32_t code = codeOf(encoded.out);
        EXPECT_EQ(decodeBeaconCode(code).range->kind, c.kind) << encoded.out;
        // Only the first line is compared: stop-target and immediate-zone add a second line with
        // the beacon's fields.
        EXPECT_EQ(encoded.out.substr(0, encoded.out.find('\n')), explainBeaconCode(code));
    }
    // A stop aspect is an aspect entry with speed 0, so aspect 5 gives 5 x 1000 + 0 = 5000.
    EXPECT_EQ(codeOf(run({"encode", "stop-aspect", "5"}).out), 5000);
}

// saysMoving is checked both ways: the words "only while the train moves" must appear when it is
// true and must be absent when it is false.
struct LineCase {
    int32_t optional;
    std::vector<std::string> parts;  // each must appear in the line
    bool saysMoving;
};

TEST(BeaconTool, DecodeSaysWhatThePlugInDoes) {
    // Many of the values sit at the edges of the code ranges: 3 and 999 enclose the ignored codes,
    // 1000 is aspect 1 with speed 0, 255999 is the last aspect entry, and 256000 would be aspect
    // 256. For negative codes, -60 splits into 0 m and 60 km/h.
    const LineCase cases[] = {
        {3045, {"3045: ", "aspect 3 limited to 45 km/h", "switches the protection on"}, false},
        {5000, {"aspect 5 becomes a stop aspect", "switches the protection on"}, false},
        {255999, {"aspect 255 limited to 999 km/h"}, false},
        {-45060, {"restriction to 60 km/h, 45 m beyond the beacon"}, true},
        {-60, {"restriction to 60 km/h, 0 m beyond the beacon"}, true},
        {-1, {"clear restriction"}, false},
        {0, {"switch-off", "learned aspect speeds are kept"}, false},
        {1, {"stop target", "signal field", "distance field"}, true},
        {2, {"immediate zone", "plus 5 m"}, true},
        {3, {"ignored", "3 to 999"}, false},
        {999, {"ignored", "3 to 999"}, false},
        {1000, {"ignored", "aspect 1 cannot be made a stop aspect"}, false},
        {256000, {"ignored", "0 to 255"}, false},
        {2147483647, {"ignored", "0 to 255"}, false},
    };
    for (const LineCase& c : cases) {
        const ToolRun decoded = run({"decode", std::to_string(c.optional)});
        ASSERT_EQ(decoded.exitCode, 0) << c.optional << ": " << decoded.err;
        // rfind with start 0 can match only at the beginning, so the line must open with the very
        // number that was passed.
        EXPECT_EQ(decoded.out.rfind(std::to_string(c.optional) + ": ", 0), 0u) << decoded.out;
        // The first line end must also be the last character, which means exactly one line. Empty
        // output would pass here, as both sides would be npos, but the check above already rejects
        // it.
        EXPECT_EQ(decoded.out.find('\n'), decoded.out.size() - 1) << "one line: " << decoded.out;
        for (const std::string& part : c.parts) {
            EXPECT_NE(decoded.out.find(part), std::string::npos) << decoded.out << part;
        }
        EXPECT_EQ(decoded.out.find("only while the train moves") != std::string::npos, c.saysMoving)
            << decoded.out;
    }
}

// The line ends on both sides of the searched text require a complete line of its own. A field
// appears only if its option was given: the stop target shows signal 0, while the immediate zone
// has no signal field at all.
TEST(BeaconTool, StopTargetAndImmediateZoneShowTheBeaconFields) {
    const ToolRun stop = run({"encode", "stop-target", "--signal", "0", "--distance", "430.5"});
    ASSERT_EQ(stop.exitCode, 0) << stop.err;
    EXPECT_NE(stop.out.find("\nbeacon: type 27, signal 0, distance 430.5, optional 1\n"),
              std::string::npos)
        << stop.out;
    const ToolRun zone = run({"encode", "immediate-zone", "--distance", "20"});
    ASSERT_EQ(zone.exitCode, 0) << zone.err;
    EXPECT_NE(zone.out.find("\nbeacon: type 27, distance 20, optional 2\n"), std::string::npos)
        << zone.out;
}

// The reason is only a part of the message, chosen to tell one refusal from another, so that a
// command line refused for the wrong cause fails the test.
struct RefusalCase {
    std::vector<std::string> args;
    const char* reasonPart;
};

TEST(BeaconTool, RefusesWhatCannotBeCodedWithExitCodeTwoAndTheReason) {
    // Two rows depend on number ranges: -(2147483 x 1000 + 649) is -2147483649 and just misses 32
    // bits, and 1e40 fits a double but exceeds the largest float, about 3.4e38. "restriction 0 0"
    // would produce code 0, the switch-off.
    const RefusalCase cases[] = {
        {{"encode", "stop-aspect", "1"}, "aspect 1 cannot be made a stop aspect"},
        {{"encode", "aspect", "1", "0"}, "aspect 1 cannot be made a stop aspect"},
        {{"encode", "aspect", "256", "40"}, "0 to 255"},
        {{"encode", "aspect", "3", "1000"}, "999 km/h"},
        {{"encode", "aspect", "-3", "40"}, "negative"},
        {{"encode", "restriction", "45", "1000"}, "999 km/h"},
        {{"encode", "restriction", "2147483", "649"}, "-2147483648"},
        {{"encode", "restriction", "-45", "60"}, "negative"},
        {{"encode", "restriction", "0", "0"}, "switch-off"},
        {{"encode", "stop-target", "--signal", "256"}, "0 to 255"},
        {{"encode", "stop-target", "--signal", "-1"}, "0 to 255"},
        {{"encode", "stop-target", "--distance", "-4"}, "negative"},
        {{"encode", "immediate-zone", "--distance", "1e40"}, "finite"},
        {{"decode", "2147483648"}, "2147483648"},
        {{"decode", "twelve"}, "twelve"},
        {{"encode"}, "say what to do: aspect, stop-aspect"},
        {{"place", "stop-target", "--from", "90", "--at", "2200", "--pdecelerate", "0"},
         "Pdecelerate must be above 0"},
        {{"place", "restriction", "--from", "90", "--to", "45.5", "--at", "3200"}, "whole km/h"},
        {{"place", "restriction", "--from", "90", "--to", "50", "--at", "3200", "--margin", "5"},
         "--margin"},
        // Values no train or route has, each under the command's name.
        {{"place", "stop-target", "--from", "2000", "--at", "2200"},
         "velkor-beacon place stop-target: cannot be placed: a speed above 1000 km/h"},
        {{"place", "restriction", "--from", "-5", "--to", "40", "--at", "3200"},
         "velkor-beacon place restriction: cannot be placed: speeds and the margin cannot be"},
        {{"place", "stop-target", "--from", "90", "--at", "1e12"}, "beyond 10000 km"},
        {{"place", "stop-target", "--from", "90", "--at", "2200", "--brake-build-up", "60.5"},
         "a brake build-up outside 0 to 60 s is no train's brake"},
        {{"place", "restriction", "--from", "90", "--to", "50", "--at", "3200", "--brake-build-up",
          "-1"},
         "a brake build-up outside 0 to 60 s"},
    };
    for (const RefusalCase& c : cases) {
        const ToolRun refused = run(c.args);
        // The last argument labels the row in every message, so no row may have an empty argument
        // list.
        EXPECT_EQ(refused.exitCode, kExitRefused) << c.args.back();
        EXPECT_EQ(refused.out, "") << c.args.back();
        EXPECT_NE(refused.err.find(c.reasonPart), std::string::npos)
            << c.args.back() << ": " << refused.err;
    }
}

// place: the beacon's position and code, which the placement advice then holds to the metre:
// no closer than the curve and the approach warning need, and less than a metre further.
struct PlaceCase {
    std::vector<std::string> args;
    const char* lines;  // the scenario lines to paste, after the [[route.beacon]] line
    // Metres along the route of the stop or restriction, the same number as the row's --at.
    double point;
    double needed;  // m before the point, by the manual's formulas
};

TEST(BeaconTool, PlaceGivesTheLinesOfABeaconWhereTheAdviceHolds) {
    // With speeds in km/h and deceleration in km/h per second, braking takes (from² - to²) / (7.2
    // x deceleration) metres. First row: 8100 / 17.28 = 468.75 m, plus 10 m margin, plus 125 m for
    // 5 s at 90 km/h, is 603.75 m; rounded up to 604 m, the beacon lies at 1596. The third row has
    // no margin: 449.07 m becomes 450 m, hence position 2750 and code -450050.
    const PlaceCase cases[] = {
        {{"place", "stop-target", "--from", "90", "--at", "2200", "--signal", "B"},
         "position = 1596\noptional = 1\nsignal = \"B\"\ntarget = \"B\"\n",
         2200,
         90.0 * 90.0 / (7.2 * 2.4) + 10 + 90 * 5 / 3.6},
        {{"place", "stop-target", "--from", "80", "--to", "30", "--at", "1000", "--margin", "0",
          "--pdecelerate", "3"},
         "position = 634\noptional = 1\nsignal = 0\ndistance = 366\n",
         1000,
         (80.0 * 80 - 30 * 30) / (7.2 * 3) + 80 * 5 / 3.6},
        {{"place", "restriction", "--from", "90", "--to", "50", "--at", "3200"},
         "position = 2750\noptional = -450050\n",
         3200,
         (90.0 * 90 - 50 * 50) / (7.2 * 2.4) + 90 * 5 / 3.6},
        // A brake that builds up over 1.5 s: the train runs v x 1.5 / 7.2 m more.
        {{"place", "stop-target", "--from", "90", "--at", "2200", "--signal", "B",
          "--brake-build-up", "1.5"},
         "position = 1577\noptional = 1\nsignal = \"B\"\ntarget = \"B\"\n",
         2200,
         90.0 * 90.0 / (7.2 * 2.4) + 10 + 90 * 1.5 / 7.2 + 90 * 5 / 3.6},
        {{"place", "restriction", "--from", "90", "--to", "50", "--at", "3200", "--brake-build-up",
          "1.5"},
         "position = 2732\noptional = -468050\n",
         3200,
         (90.0 * 90 - 50 * 50) / (7.2 * 2.4) + 90 * 1.5 / 7.2 + 90 * 5 / 3.6},
        // Already at the restriction's speed: the beacon may lie at its point.
        {{"place", "restriction", "--from", "40", "--to", "40", "--at", "500"},
         "position = 500\noptional = -40\n",
         500,
         0},
    };
    for (const PlaceCase& c : cases) {
        const ToolRun placed = run(c.args);
        ASSERT_EQ(placed.exitCode, 0) << placed.err;
        // Other text may stand before the lines to paste, so the comparison starts at "position =
        // " and runs to the end of the output.
        const std::size_t lines = placed.out.find("position = ");
        ASSERT_NE(lines, std::string::npos) << placed.out;
        EXPECT_EQ(placed.out.substr(lines), c.lines) << placed.out;
        // The offset 11 is the length of "position = "; stod then stops at the line end.
        const double position = std::stod(placed.out.substr(lines + 11));
        // Together the two bounds allow just one whole metre: for 603.75 m needed, a distance of
        // 604 m passes, while 603 is too close and 605 too far. Changing a default such as the
        // margin moves the position and breaks both these bounds and the exact text above.
        EXPECT_GE(c.point - position, c.needed) << placed.out;
        EXPECT_LT(c.point - position, c.needed + 1.0) << placed.out;
    }
}

TEST(BeaconTool, HelpListsEveryKindAndExitsWithZero) {
    const ToolRun help = run({"encode", "--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* kind : {"aspect", "stop-aspect", "restriction", "clear", "switch-off",
                             "stop-target", "immediate-zone"}) {
        // The two spaces in front and the one behind match an entry of the list, not a word in
        // running text; they also keep "aspect" from being found inside "stop-aspect".
        EXPECT_NE(help.out.find(std::string("  ") + kind + " "), std::string::npos) << kind;
    }
}

}  // namespace
}  // namespace velkor::beacon_tool
