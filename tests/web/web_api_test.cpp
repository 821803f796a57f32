// The web page's interface to velkor-sim's code, natively: refusals come with the line and
// column of the problem, the places of the signals and beacons point at their position
// values in the text, and a chart of a stretch is scaled to that stretch.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/run/simulation.h"
#include "sim/scenario/scenario_reader.h"
#include "sim/show/svg_chart.h"
#include "web/hover_frames.h"
#include "web/scenario_places.h"
#include "web/web_api.h"

namespace velkor::web {
namespace {

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    EXPECT_TRUE(file) << path;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::string example(const std::string& name) {
    return fileText(std::string(VELKOR_EXAMPLES_DIR) + "/" + name);
}

std::string part(int32_t which) {
    return {velkor_part(which), velkor_part_size(which)};
}

int32_t run(const std::string& text, int32_t flags = kVelkorChart) {
    return velkor_run(text.data(), text.size(), "route.toml", flags);
}

// The text of lines line..endLine from column to endColumn (columns counted in characters
// of ASCII lines).
std::string textAt(const std::string& text, const TrackItemPlace& place) {
    std::vector<std::string> lines{""};
    for (char c : text) {
        c == '\n' ? lines.push_back("") : lines.back().push_back(c);
    }
    EXPECT_EQ(place.line, place.endLine);
    const std::string& line = lines.at(static_cast<std::size_t>(place.line - 1));
    return line.substr(static_cast<std::size_t>(place.column - 1),
                       static_cast<std::size_t>(place.endColumn - place.column));
}

TEST(WebApi, ARefusedScenarioGivesItsProblemWithLineAndColumn) {
    std::string text = example("careless-approach.toml");
    text.replace(text.find("until_time = 10:02:30"), 21, "until_time = 10:02:30\nframe_step = 0");
    EXPECT_EQ(run(text), 2);
    const std::string result = part(kVelkorResult);
    EXPECT_NE(result.find("\"status\":2"), std::string::npos) << result;
    EXPECT_NE(result.find("\"severity\":\"error\",\"line\":19,\"column\":14,\"message\":"
                          "\"route.toml:19:14: run.frame_step: 0 is no frame step"),
              std::string::npos)
        << result;
    EXPECT_EQ(part(kVelkorChartSvg), "");
    EXPECT_EQ(velkor_redraw(0, 0, 0, 0), 2);

    // A problem without a place (not TOML at all gives one; a missing table may not).
    EXPECT_EQ(run("title = \"quote\n"), 2);
    EXPECT_NE(part(kVelkorResult).find("\"line\":1,"), std::string::npos) << part(kVelkorResult);
}

TEST(WebApi, PlacesPointAtThePositionValues) {
    const std::string text =
        "[[route.signal]]\nname = \"A\"\nposition = 0\naspect = 5\n"
        "[[route.signal]]\nname = \"B\"   # comment\nposition =   1200.5  # far\naspect = 0\n"
        "[[route.beacon]]\nposition = -30\noptional = 5110\n"
        "[[route.beacon]]\noptional = 1\n"  // no position: no place
        "= no key\n";                       // not TOML beyond this: no places at all
    EXPECT_TRUE(trackItemPlaces(text).empty());
    const std::string good = text.substr(0, text.find("= no key"));
    const std::vector<TrackItemPlace> places = trackItemPlaces(good);
    ASSERT_EQ(places.size(), 3u);
    EXPECT_EQ(places[0].name, "A");
    EXPECT_EQ(textAt(good, places[0]), "0");
    EXPECT_EQ(places[1].name, "B");
    EXPECT_EQ(places[1].position, 1200.5);
    EXPECT_EQ(textAt(good, places[1]), "1200.5");
    EXPECT_EQ(places[2].kind, TrackItemPlace::Kind::Beacon);
    EXPECT_EQ(places[2].index, 0);
    EXPECT_EQ(textAt(good, places[2]), "-30");
}

// A run's warnings come with the line of the key each is about: the key itself, the first
// table of an array of tables, or the nearest table the text has.
TEST(WebApi, WarningsStandAtTheLinesOfTheirKeys) {
    struct Case {
        const char* name;
        const char* text;
        int line;
        const char* message;
    };
    const char* const train =
        "[train]\npower_acceleration = [1.0]\nfull_acceleration_up_to = 40\n"
        "brake_deceleration = [1.0]\nemergency_deceleration = 4.0\nstart_position = 100\n";
    const Case cases[] = {
        {"switched off", "[run]\nuntil_time = 60\n[settings]\nPEnabled = 0\n", 10,
         "PEnabled is 0 in [settings]"},
        {"no aspect entry",
         "[run]\nuntil_time = 60\n[[route.beacon]]\nposition = 150\noptional = 1\n", 9,
         "no beacon of the route is an aspect entry"},
        {"no beacons at all", "[run]\nuntil_time = 60\n", 0, "no beacon of the route"},
        {"no speeds", "[run]\nuntil_time = 60\n[driver]\n", 9, "no [[driver.speed]] entries"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(run(train + std::string(c.text)), 0) << part(kVelkorResult);
        const std::string result = part(kVelkorResult);
        const std::string marked =
            "\"severity\":\"warning\",\"line\":" + std::to_string(c.line) + ",";
        const std::size_t at = result.find(c.message);
        ASSERT_NE(at, std::string::npos) << result;
        const std::size_t start = result.rfind('{', at);
        EXPECT_EQ(result.compare(start + 1, marked.size(), marked), 0) << result;
    }
    ASSERT_EQ(run(example("demo.toml")), 0);
    EXPECT_NE(part(kVelkorResult).find("\"diagnostics\":[],"), std::string::npos);
}

TEST(WebApi, AChartOfAStretchIsScaledToIt) {
    ASSERT_EQ(run(example("demo.toml")), 0);
    const std::string whole = part(kVelkorResult);
    EXPECT_EQ(std::stod(whole.substr(whole.find("\"xMin\":") + 7)), 0.0) << whole;
    EXPECT_NEAR(std::stod(whole.substr(whole.find("\"xMax\":") + 7)), 7000.0, 0.5) << whole;
    EXPECT_EQ(velkor_part_size(kVelkorSamples) % (4 * sizeof(double)), 0u);
    ASSERT_EQ(velkor_redraw(0, 1000, 2500, 0), 0);
    const std::string result = part(kVelkorResult);
    const auto xMin = std::stod(result.substr(result.find("\"xMin\":") + 7));
    const auto xMax = std::stod(result.substr(result.find("\"xMax\":") + 7));
    EXPECT_GE(xMin, 1000);
    EXPECT_LT(xMin, 1010);
    EXPECT_LE(xMax, 2500);
    EXPECT_GT(xMax, 2490);
    EXPECT_NE(part(kVelkorChartSvg).find(">1600</text>"), std::string::npos);
}

// A run of many frames (the demo at 2 ms) keeps none of them: the page's charts of the whole
// run on either axis, and of a stretch, are those velkor-sim draws from every frame, and the
// frames the pointer tells of are a bounded few, no farther apart than a fraction of a pixel
// of the whole run's chart on either axis, from the first frame to the last.
TEST(WebApi, ALongRunKeepsItsChartsAndPointerFramesBounded) {
    std::string text = example("demo.toml");
    text.replace(text.find("frame_step = 16"), 15, "frame_step = 2");
    ASSERT_EQ(run(text), 0) << part(kVelkorResult);
    const sim::ReadResult read = sim::readScenarioText(text, "route.toml");
    ASSERT_TRUE(read.scenario);
    const sim::Scenario& scenario = *read.scenario;
    const sim::RunRecord record = sim::runScenario(scenario);
    ASSERT_GT(record.samples.size(), 8 * HoverFrames::kMostFrames);
    const std::string title = scenario.title;
    const double start = record.samples.front().time;
    struct Case {
        int32_t axis;
        double from, to;  // as the page gives them: m, or ms of the day
        sim::ChartWindow window;
    };
    const Case cases[] = {
        {0, 0, 0, {}},
        {1, 0, 0, {}},
        {0, 2500, 4000, {2500.0, 4000.0}},
        {1, start + 100000, start + 250000, {100.0, 250.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.axis == 1 ? "time" : "position");
        ASSERT_EQ(velkor_redraw(c.axis, c.from, c.to, 0), 0);
        EXPECT_EQ(part(kVelkorChartSvg),
                  sim::drawChart(scenario, record, title,
                                 c.axis == 1 ? sim::ChartAxis::Time : sim::ChartAxis::Position,
                                 c.window));
    }

    const std::size_t doubles = velkor_part_size(kVelkorSamples) / sizeof(double);
    ASSERT_EQ(doubles % 4, 0u);
    ASSERT_LE(doubles / 4, HoverFrames::kMostFrames);
    const auto* frames = reinterpret_cast<const double*>(velkor_part(kVelkorSamples));
    EXPECT_EQ(frames[1], start);
    EXPECT_EQ(frames[doubles - 3], record.samples.back().time);
    EXPECT_EQ(frames[doubles - 4], record.samples.back().position);
    const double length = record.samples.back().position - record.samples.front().position;
    const double duration = record.samples.back().time - start;
    double widestStep = 0.0, longestWait = 0.0;
    for (std::size_t i = 4; i < doubles; i += 4) {
        widestStep = std::max(widestStep, std::fabs(frames[i] - frames[i - 4]));
        longestWait = std::max(longestWait, frames[i + 1] - frames[i - 3]);
    }
    const double pixels = 1090;  // the plot of velkor-sim's chart
    EXPECT_LT(widestStep, length / pixels / 2);
    EXPECT_LT(longestWait, duration / pixels / 2);
}

// The check with its runs spread as a page spreads them, in chunks given out of order,
// gathered in run order: the report is velkor-sim check's, as the manual's worked example
// holds it, and its findings stand at their lines.
TEST(WebApi, TheCheckSpreadInChunksGivesVelkorSimChecksReport) {
    const std::string name = "docs/examples/route-check.toml";
    const std::string text = fileText(std::string(VELKOR_SOURCE_DIR) + "/" + name);
    ASSERT_EQ(velkor_check_plan(text.data(), text.size(), name.c_str()), 0);
    EXPECT_NE(part(kVelkorResult).find("\"runs\":162,\"grid\":\"162 runs: 9 drivers"),
              std::string::npos)
        << part(kVelkorResult);
    // A run of the page in between leaves the plan as it was.
    ASSERT_EQ(run(example("careless-approach.toml")), 0);

    std::vector<std::string> chunks;
    for (uint32_t first : {120u, 0u, 14u, 60u}) {
        const uint32_t count = first == 120 ? 42 : first == 0 ? 14 : first == 14 ? 46 : 60;
        ASSERT_EQ(velkor_check_runs(first, count), 0);
        chunks.push_back(part(kVelkorCheckResults));
    }
    const std::string joined = chunks[1] + chunks[2] + chunks[3] + chunks[0];
    ASSERT_EQ(velkor_check_report(joined.data(), joined.size()), 0) << part(kVelkorResult);
    EXPECT_EQ(part(kVelkorReportMarkdown),
              fileText(std::string(VELKOR_SOURCE_DIR) + "/docs/examples/route-check-report.md"));
    EXPECT_EQ(part(kVelkorReportText).rfind("velkor-sim check: " + name, 0), 0u);
    EXPECT_EQ(part(kVelkorReportJson).front(), '{');
    EXPECT_NE(part(kVelkorEnvelopeSvg).find("<svg"), std::string::npos);
    const std::string result = part(kVelkorResult);
    for (const char* finding :
         {"{\"severity\":\"error\",\"line\":53,\"column\":1,\"message\":\"check: "
          "train-against-pattern: stop-target beacon at 1700 m",
          "{\"severity\":\"error\",\"line\":59,\"column\":1,\"message\":\"check: "
          "restriction-too-close:",
          "{\"severity\":\"error\",\"line\":80,\"column\":1,\"message\":\"check: "
          "line-limit-exceeded: the line's limit of 40 km/h from 4300 m to 4360 m exceeded",
          "{\"severity\":\"warning\",\"line\":53,\"column\":1,",
          "{\"severity\":\"note\",\"line\":38,\"column\":1,"}) {
        EXPECT_NE(result.find(finding), std::string::npos) << finding << "\n" << result;
    }
    EXPECT_NE(result.find("\"errors\":4,\"warnings\":1,\"notes\":4,\"exitCode\":1"),
              std::string::npos)
        << result;
    // Every worst run is named, and each opens as a run: its account and its chart.
    EXPECT_NE(result.find("\"worstRuns\":[{\"run\":52,\"description\":\"run 52: careless driver"),
              std::string::npos)
        << result;
    ASSERT_EQ(velkor_check_show(51), 0);
    EXPECT_EQ(part(kVelkorAccount).rfind("velkor-sim check: run 52: careless driver", 0), 0u);
    EXPECT_NE(part(kVelkorAccount).find("signal B"), std::string::npos);
    EXPECT_NE(part(kVelkorChartSvg).find("<svg"), std::string::npos);
    EXPECT_EQ(velkor_check_show(162), 2);
    EXPECT_EQ(part(kVelkorAccount), "");

    // Each finding that advises a move names where to ("moveTo"), and its move alone is made
    // in the planned text; a finding without one, or beyond the report, is refused.
    const nlohmann::json told = nlohmann::json::parse(result);
    int moves = 0;
    for (uint32_t finding = 0; finding <= told["diagnostics"].size(); ++finding) {
        const bool offered =
            finding < told["diagnostics"].size() && told["diagnostics"][finding].contains("moveTo");
        if (!offered) {
            EXPECT_EQ(velkor_check_fix(finding), 2) << finding;
            continue;
        }
        ++moves;
        ASSERT_EQ(velkor_check_fix(finding), 0) << part(kVelkorResult);
        const nlohmann::json fixed = nlohmann::json::parse(part(kVelkorResult));
        const std::string to = told["diagnostics"][finding]["moveTo"];
        const int line = told["diagnostics"][finding]["line"];
        ASSERT_EQ(fixed["moved"].size(), 1u);
        EXPECT_EQ(fixed["moved"][0].get<std::string>().rfind("line " + std::to_string(line), 0),
                  0u);
        EXPECT_NE(fixed["moved"][0].get<std::string>().find(" to " + to), std::string::npos);
        // The position's value is the first edit, on the beacon's next line.
        const nlohmann::json& position = fixed["edits"][0];
        std::size_t lineStart = 0;
        for (int l = 1; l <= line; ++l) {
            lineStart = text.find('\n', lineStart) + 1;
        }
        EXPECT_EQ(text.substr(lineStart, 11), "position = ");
        EXPECT_EQ(position["from"].get<std::size_t>(), lineStart + 11);
        EXPECT_EQ(position["insert"].get<std::string>() + " m", to);
    }
    EXPECT_EQ(moves, 2);

    // Results that are not every run of the plan once, in order, make no report.
    const std::string missing = chunks[1] + chunks[3] + chunks[0];
    const std::string twice = joined + chunks[0];
    const std::string unordered = chunks[2] + chunks[1] + chunks[3] + chunks[0];
    const std::string cut = joined.substr(0, joined.size() - 1);
    for (const std::string* bad : {&missing, &twice, &unordered, &cut}) {
        EXPECT_EQ(velkor_check_report(bad->data(), bad->size()), 2);
        EXPECT_EQ(part(kVelkorReportMarkdown), "");
    }
    // A report not made has no move to make.
    EXPECT_EQ(velkor_check_fix(0), 2);
    EXPECT_EQ(velkor_check_runs(161, 2), 2);
    EXPECT_EQ(velkor_check_runs(162, 0), 0);

    // A refused scenario leaves no plan: its problem, and no runs.
    const std::string bad = "[run]\nframe_step = 0\n";
    ASSERT_EQ(velkor_check_plan(bad.data(), bad.size(), "bad.toml"), 2);
    EXPECT_NE(part(kVelkorResult).find("\"message\":\"bad.toml: train: missing"), std::string::npos)
        << part(kVelkorResult);
    EXPECT_EQ(velkor_check_runs(0, 1), 2);
}

}  // namespace
}  // namespace velkor::web
