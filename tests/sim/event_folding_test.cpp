// The account folds repetitions: brakes applied and released again within seconds, a
// flickering warning, a permitted speed that alternates; single events stand as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/show/event_folding.h"

namespace velkor::sim {
namespace {

// An event with the line the account words it in.
struct Worded {
    RunEvent event;
    std::string text;
};

// Every event gets the kind Protection, even the driver's key line below, so the cases differ only
// in time, repeat, on and text.
Worded event(int32_t seconds, RunEvent::Repeat repeat, bool on, std::string text) {
    RunEvent e;
    e.kind = RunEvent::Kind::Protection;
    // Times are milliseconds of the day counted from 08:00:00, so seconds = 19 gives 28819000,
    // which the expected lines show as 08:00:19.0.
    e.time = 8 * 3600000 + seconds * 1000;
    e.repeat = repeat;
    e.on = on;
    return {e, std::move(text)};
}

// The lines the account shows: a fold's line, or the event's own.
std::vector<std::string> shown(const std::vector<Worded>& worded) {
    // Events and texts are filled in step, because the fold's results are read back below by the
    // same index.
    std::vector<RunEvent> events;
    std::vector<std::string> texts;
    for (const Worded& w : worded) {
        events.push_back(w.event);
        texts.push_back(w.text);
    }
    const FoldedEvents folded = foldRepeats(events, texts);
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (!folded.hidden[i]) {
            // An empty summary marks a visible event that heads no fold, so its own text stands.
            lines.push_back(folded.summary[i].empty() ? texts[i] : folded.summary[i]);
        }
    }
    return lines;
}

constexpr auto kService = RunEvent::Repeat::ServiceBrake;

TEST(EventFolding, BrakesAppliedAndReleasedWithinSecondsFoldIntoOneLine) {
    std::vector<Worded> events;
    // Applications fall at 10, 12, 14, 16 and 18 s, each released a second later: the first gives
    // the line its text, the other four are the "4 times more", and the last release at 19 s gives
    // the end time.
    for (int i = 0; i < 5; ++i) {
        events.push_back(event(10 + 2 * i, kService, true, "SERVICE BRAKE applied"));
        events.push_back(event(11 + 2 * i, kService, false, "service brake released"));
    }
    // Repeat::None keeps this event out of the fold although it shares its time with the last
    // release.
    events.push_back(event(19, RunEvent::Repeat::None, false, "driver: key 1"));
    // A release that comes long after the last application stands alone.
    events.push_back(event(30, kService, true, "SERVICE BRAKE applied"));
    events.push_back(event(40, kService, false, "service brake released"));
    EXPECT_EQ(shown(events),
              (std::vector<std::string>{
                  "SERVICE BRAKE applied (then 4 times more, on and off, to 08:00:19.0; "
                  "--every-event shows each)",
                  "driver: key 1", "SERVICE BRAKE applied", "service brake released"}));
}

TEST(EventFolding, ARepetitionStartsWithSomethingComingOn) {
    // The release at 10 s is only a second before the next application, yet it must not head a
    // fold; the fold starts with the application at 11 s and takes in the three events after it.
    const std::vector<Worded> events{
        event(0, kService, true, "applied"),  event(10, kService, false, "released"),
        event(11, kService, true, "applied"), event(12, kService, false, "released"),
        event(13, kService, true, "applied"), event(14, kService, false, "released")};
    EXPECT_EQ(shown(events),
              (std::vector<std::string>{"applied", "released",
                                        "applied (then 1 time more, on and off, to 08:00:14.0; "
                                        "--every-event shows each)"}));
}

TEST(EventFolding, OneApplicationAndReleaseStayTwoLines) {
    const std::vector<Worded> events{event(10, kService, true, "applied"),
                                     event(11, kService, false, "released")};
    EXPECT_EQ(shown(events), (std::vector<std::string>{"applied", "released"}));
}

TEST(EventFolding, EachKindFoldsOnItsOwn) {
    std::vector<Worded> events;
    for (int i = 0; i < 3; ++i) {
        // The two kinds interleave at equal times, so a fold has to reach across the other kind's
        // events; each line stands where its kind first came on.
        events.push_back(event(i, RunEvent::Repeat::ApproachWarning, true, "WARNING"));
        events.push_back(event(i, kService, true, "applied"));
        events.push_back(event(i, RunEvent::Repeat::ApproachWarning, false, "warning off"));
        events.push_back(event(i, kService, false, "released"));
    }
    EXPECT_EQ(shown(events),
              (std::vector<std::string>{
                  "WARNING (then 2 times more, on and off, to 08:00:02.0; --every-event shows "
                  "each)",
                  "applied (then 2 times more, on and off, to 08:00:02.0; --every-event shows "
                  "each)"}));
}

TEST(EventFolding, AnAlternatingPermittedSpeedFoldsAfterFourChanges) {
    std::vector<Worded> events;
    for (int i = 0; i < 4; ++i) {
        // Each change has on set, unlike the brake's pairs, so the summary counts changes: four
        // events give the first text and "3 changes more".
        events.push_back(event(i, RunEvent::Repeat::Permitted, true,
                               i % 2 == 0 ? "permitted: the stop curve" : "permitted: PMaxspeed"));
    }
    EXPECT_EQ(shown(events),
              (std::vector<std::string>{"permitted: the stop curve (then 3 changes more, to "
                                        "08:00:03.0; --every-event shows each)"}));
    // Without the fourth change the remaining three stay below the threshold and keep a line each.
    events.pop_back();
    EXPECT_EQ(shown(events).size(), 3u);
}

}  // namespace
}  // namespace velkor::sim
