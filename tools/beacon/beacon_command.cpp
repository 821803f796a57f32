/*
 * Turns a velkor-beacon command line into one answer on the output stream or one refusal on the
 * error stream. The parser is built once, with its options bound to fields that are reset before
 * each parse, and the subcommand that was parsed then selects the work. A decode request goes
 * straight to the explaining text, a place request goes to the placement calculation, and an
 * encode request forms a code, checks any beacon fields given with it and explains the code
 * through the same text as decode. Refusals are gathered before anything is printed, so a refused
 * request leaves the output stream untouched.
 */
#include "beacon/beacon_command.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "beacon/beacon_place.h"
#include "beacon/beacon_text.h"
#include "common/command_line.h"
#include "pattern/beacon_codes.h"
#include "plugin/train_state.h"
#include "settings/settings.h"

namespace velkor::beacon_tool {

namespace {

// The limits follow from the formula: aspect 255 at 999 km/h gives 255999, the highest entry, and
// aspect 1 at speed 0 would give 1000, which is ignored. That is why stop-aspect starts at 2.
constexpr const char* kFooter =
    "Codes: 1000 x ASPECT + SPEED an aspect entry (SPEED 0: a stop aspect), 1 a stop target,\n"
    "2 an immediate zone, -(1000 x METRES + SPEED) a restriction, -1 clears it, 0 switches\n"
    "the protection off. 3 to 1000 and 256000 and above are ignored. Every number is read\n"
    "as decimal: 045 is 45.\n"
    "\n"
    "Exit codes:\n"
    "  0  the value is explained, or the code formed and explained\n"
    "  1  the answer could not be written to the standard output\n"
    "  2  the value cannot be coded, or the command line cannot be read";

// What an encode command line asks for.
struct EncodeRequest {
    int32_t aspect = 0;
    int32_t speed = 0;
    int32_t metres = 0;
    int32_t signal = 0;
    double distance = 0.0;
};

// The beacon's signal and distance fields for the kinds that read them; null or a reason.
const char* refuseSignal(const CLI::Option* option, int32_t signal) {
    // An omitted option passes, because the field is then left out of the printed record and its
    // default of 0 says nothing about the user's wish.
    if (option->count() > 0 && !isAspectIndex(signal)) {
        return "the signal field must hold an aspect from 0 to 255: the plug-in ignores a stop "
               "target for any other";
    }
    return nullptr;
}

const char* refuseDistance(const CLI::Option* option, double distance) {
    if (option->count() == 0) {
        return nullptr;
    }
    // NaN needs its own test because it compares false with everything and would slip past the
    // check for negatives.
    if (std::isnan(distance) || distance < 0.0) {
        return "negative values cannot be coded";
    }
    // The option is parsed as a double but the beacon holds a float: 1e39 is finite as a double,
    // yet becomes infinity as a float, whose largest value is about 3.4e38.
    if (!std::isfinite(static_cast<float>(distance))) {
        return "the distance field holds a finite single-precision number";
    }
    return nullptr;
}

// The whole beacon record, for the kinds whose fields the author must fill in.
std::string beaconFields(int32_t code, const CLI::Option* signal, int32_t signalValue,
                         const CLI::Option* distance, double distanceValue) {
    std::string line = "beacon: type " + std::to_string(kPatternBeaconType);
    // A null signal option marks a kind that has no signal field. Options that were not given are
    // left out, so a stop target with only a distance of 250.5 ends in ", distance 250.5, optional
    // 1".
    if (signal != nullptr && signal->count() > 0) {
        line += ", signal " + std::to_string(signalValue);
    }
    if (distance->count() > 0) {
        line += ", distance " + formatBeaconDistance(static_cast<float>(distanceValue));
    }
    return line + ", optional " + std::to_string(code);
}

}  // namespace

// The parser with its subcommands and options, and the values they fill in.
struct BeaconCommand::Parts {
    CLI::App app{"velkor-beacon: explains and forms the optional values of type-27 beacons."};
    int32_t decodeValue = 0;
    // The encode subcommands share these fields: aspect and stop-aspect both write r.aspect, and
    // both --distance options write r.distance. This works because only one of those subcommands
    // can be parsed per run.
    EncodeRequest r;
    CLI::App* decode = nullptr;
    CLI::App* aspect = nullptr;
    CLI::App* stopAspect = nullptr;
    CLI::App* restriction = nullptr;
    CLI::App* clear = nullptr;
    CLI::App* switchOff = nullptr;
    CLI::App* stopTarget = nullptr;
    CLI::Option* signalOption = nullptr;
    CLI::Option* stopDistance = nullptr;
    CLI::App* immediateZone = nullptr;
    CLI::Option* zoneDistance = nullptr;
    PlaceRequest place;
    std::string placeSignal;
    CLI::App* placeStop = nullptr;
    CLI::App* placeRestriction = nullptr;
    CLI::Option* placeSignalOption = nullptr;

    void addPlace();

    Parts();
    int execute(std::ostream& out, std::ostream& err);
};

BeaconCommand::Parts::Parts() {
    applyToolConventions(app, "velkor-beacon", kFooter);
    // Exactly one subcommand must be given; encode and place repeat the rule for their own kinds.
    // The chain of parsed() tests in execute() relies on it.
    app.require_subcommand(1);

    decode = app.add_subcommand("decode", "Explain an optional value in one line");
    decode->add_option("N", decodeValue, "the beacon's optional value")
        ->required()
        ->transform(decimalInteger());

    CLI::App* encode = app.add_subcommand(
        "encode", "Form the optional value for a kind of beacon and explain it in one line");
    encode->require_subcommand(1);

    aspect = encode->add_subcommand(
        "aspect", "Speed limit of a signal aspect, 1000 x ASPECT + SPEED; protection on");
    aspect->add_option("ASPECT", r.aspect, "aspect index, 1 to 255")
        ->required()
        ->transform(decimalInteger());
    aspect->add_option("SPEED", r.speed, "km/h, 0 to 999; 0 makes a stop aspect")
        ->required()
        ->transform(decimalInteger());

    stopAspect = encode->add_subcommand(
        "stop-aspect", "Make an aspect a stop aspect, 1000 x ASPECT; protection on");
    // Only the aspect is asked for; execute() supplies speed 0, so aspect 4 becomes 4000.
    stopAspect->add_option("ASPECT", r.aspect, "aspect index, 2 to 255")
        ->required()
        ->transform(decimalInteger());

    restriction = encode->add_subcommand(
        "restriction", "Speed restriction METRES beyond the beacon, -(1000 x METRES + SPEED)");
    // With 300 m and 45 km/h the formula gives -(300000 + 45), that is -300045.
    restriction->add_option("METRES", r.metres, "whole metres from the beacon to its point")
        ->required()
        ->transform(decimalInteger());
    restriction->add_option("SPEED", r.speed, "km/h, 0 to 999")
        ->required()
        ->transform(decimalInteger());

    clear = encode->add_subcommand("clear", "End the speed restriction, -1");
    switchOff = encode->add_subcommand("switch-off", "Switch the protection off and reset it, 0");

    stopTarget = encode->add_subcommand(
        "stop-target", "Stop target, 1; the beacon's fields name the target's aspect and distance");
    signalOption = stopTarget
                       ->add_option("--signal", r.signal,
                                    "signal field: aspect index of the signal at the stop point")
                       ->transform(decimalInteger());
    stopDistance = stopTarget
                       ->add_option("--distance", r.distance,
                                    "distance field: metres from the beacon to the stop point")
                       ->transform(decimalReal());

    immediateZone = encode->add_subcommand(
        "immediate-zone", "Immediate zone, 2; it runs for the distance field plus 5 m");
    // The value goes into the record as typed, with no 5 m taken off here: for a zone of 100 m the
    // user enters 95.
    zoneDistance =
        immediateZone
            ->add_option("--distance", r.distance, "distance field: the zone's length less 5 m")
            ->transform(decimalReal());

    addPlace();
}

void BeaconCommand::Parts::addPlace() {
    CLI::App* placeApp = app.add_subcommand(
        "place", "Where a stop-target or restriction beacon must lie, and its scenario lines");
    placeApp->require_subcommand(1);
    // Adds the options both kinds share, bound to the same PlaceRequest. Only the help texts for
    // --to and --at differ, as these mean different things for each kind.
    const auto common = [this](CLI::App* kind, const char* to, const char* at) {
        kind->add_option("--from", place.approach,
                         "km/h the train may run at as it reaches the beacon")
            ->required()
            ->transform(decimalReal());
        kind->add_option("--to", place.target, to)->transform(decimalReal());
        kind->add_option("--at", place.point, at)->required()->transform(decimalReal());
        // The defaults named in this help and in that of --margin are plain text; the values used
        // come from Settings in run(), so a change there must be repeated here.
        kind->add_option("--pdecelerate", place.pdecelerate,
                         "the setting Pdecelerate, km/h per s (default 2.4)")
            ->transform(decimalReal());
        kind->add_option("--brake-build-up", place.brakeBuildUp,
                         "the train's brake build-up, 0 to 60 s (default 0: at once)")
            ->transform(decimalReal());
    };
    placeStop = placeApp->add_subcommand("stop-target", "A stop-target beacon (1)");
    common(placeStop, "km/h of the slowest aspect the target reports (default 0, a stop)",
           "m: the stop point's position on the line");
    placeStop->add_option("--margin", place.margin, "the setting Margin, m (default 10)")
        ->transform(decimalReal());
    placeSignalOption = placeStop->add_option(
        "--signal", placeSignal, "the signal at the stop point, by its name in the scenario");
    placeRestriction =
        placeApp->add_subcommand("restriction", "A restriction beacon, -(1000 x METRES + SPEED)");
    common(placeRestriction, "km/h: the restriction's speed",
           "m: where the restriction starts on the line");
    // A stop target may leave --to at 0, but a restriction has no natural default speed. The name
    // must match the one added by the shared lambda, or the lookup throws.
    placeRestriction->get_option("--to")->required();
}

int BeaconCommand::Parts::execute(std::ostream& out, std::ostream& err) {
    if (decode->parsed()) {
        out << explainBeaconCode(decodeValue) << '\n';
        return 0;
    }
    if (placeStop->parsed() || placeRestriction->parsed()) {
        place.kind = placeStop->parsed() ? PlacedKind::StopTarget : PlacedKind::Restriction;
        // The count decides, not the string: run() does not reset placeSignal, so it may still
        // hold a name from an earlier argument list.
        if (placeSignalOption->count() > 0) {
            place.signal = placeSignal;
        }
        const PlaceAnswer answer = placeBeacon(place);
        if (!answer.refusal.empty()) {
            err << reachedCommandName(app) << ": cannot be placed: " << answer.refusal << '\n';
            return kExitRefused;
        }
        // The placement text already ends in a newline, so none is added.
        out << answer.text;
        return 0;
    }
    // Starts out as a refusal, so a kind added to the parser but not to this chain ends in an
    // error instead of being reported as code 0.
    BeaconEncoding encoding{0, "no kind of beacon given"};
    const char* fieldRefusal = nullptr;
    std::string fields;
    if (aspect->parsed()) {
        encoding = encodeAspectEntry(r.aspect, r.speed);
    } else if (stopAspect->parsed()) {
        encoding = encodeAspectEntry(r.aspect, 0);
    } else if (restriction->parsed()) {
        encoding = encodeRestriction(r.metres, r.speed);
    } else if (clear->parsed()) {
        encoding = {kClearRestrictionCode, nullptr};
    } else if (switchOff->parsed()) {
        encoding = {kSwitchOffCode, nullptr};
    } else if (stopTarget->parsed()) {
        encoding = {kStopTargetCode, nullptr};
        fieldRefusal = refuseSignal(signalOption, r.signal);
        if (fieldRefusal == nullptr) {
            fieldRefusal = refuseDistance(stopDistance, r.distance);
        }
        // The record may be built even when a field was refused; it is not printed then, because
        // the refusal returns first.
        if (signalOption->count() > 0 || stopDistance->count() > 0) {
            fields = beaconFields(encoding.code, signalOption, r.signal, stopDistance, r.distance);
        }
    } else if (immediateZone->parsed()) {
        encoding = {kImmediateZoneCode, nullptr};
        fieldRefusal = refuseDistance(zoneDistance, r.distance);
        if (zoneDistance->count() > 0) {
            fields = beaconFields(encoding.code, nullptr, 0, zoneDistance, r.distance);
        }
    }
    // A code that could not be formed takes precedence; the field refusal counts only once there
    // is a code to go with it.
    const char* refusal = encoding.formed() ? fieldRefusal : encoding.refusal;
    if (refusal != nullptr) {
        err << reachedCommandName(app) << ": cannot be coded: " << refusal << '\n';
        return kExitRefused;
    }
    out << explainBeaconCode(encoding.code) << '\n';
    if (!fields.empty()) {
        out << fields << '\n';
    }
    return 0;
}

BeaconCommand::BeaconCommand() : parts_(std::make_unique<Parts>()) {}

// Defined here because unique_ptr can only delete Parts where its full definition is known.
BeaconCommand::~BeaconCommand() = default;

int BeaconCommand::run(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    // Clearing the parser forgets which options and subcommands were seen, but not the values
    // already written to the bound fields. These are reset by assignment in place, so the
    // addresses the options hold stay valid and an omitted option falls back to its default.
    parts_->app.clear();
    parts_->decodeValue = 0;
    parts_->r = EncodeRequest{};
    const Settings defaults;
    parts_->place = PlaceRequest{};
    parts_->place.pdecelerate = defaults.Pdecelerate;
    parts_->place.margin = defaults.Margin;
    // A value here means the run ends now with that exit code, as the parsing has already dealt
    // with the command line; execute() needs a completed parse.
    if (const std::optional<int> stop = parseToolCommandLine(parts_->app, argc, argv, out, err)) {
        return *stop;
    }
    return parts_->execute(out, err);
}

}  // namespace velkor::beacon_tool
