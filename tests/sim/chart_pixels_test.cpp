// A chart keeps at most a few points of each line per pixel column, yet draws the picture
// the line through every frame draws: both charts, rasterised at their own size by a
// packaged SVG renderer (rsvg-convert), show no visible difference; a run's chart is a
// fraction of the size.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#ifdef VELKOR_HAVE_PNG
#include <png.h>
#endif

#include "example_support.h"
#include "sim/check/check_pipeline.h"
#include "sim/check/check_report.h"
#include "sim/check/envelope_chart.h"
#include "sim/check/placement.h"
#include "sim/check/sweep.h"
#include "sim/run/simulation.h"
#include "sim/show/svg_chart.h"
#include "support/shell_command.h"
#include "support/temp_folder.h"

namespace velkor::sim {
namespace {

using svg::LineDetail;

struct Picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgb;
    std::string error;
};

class ChartPixels : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::string(VELKOR_RSVG_CONVERT).empty()) {
            GTEST_SKIP() << "rsvg-convert (Debian's librsvg2-bin) is not installed, so the "
                            "charts cannot be rasterised";
        }
#ifndef VELKOR_HAVE_PNG
        GTEST_SKIP() << "libpng (Debian's libpng-dev) was not found at configure time, so the "
                        "rasterised charts cannot be read";
#endif
    }

    Picture rasterise(const std::string& svg, const std::string& name) {
        Picture picture;
        const std::filesystem::path svgPath = folder_ / (name + ".svg");
        const std::filesystem::path pngPath = folder_ / (name + ".png");
        velkor::testing::writeFile(svgPath, svg);
        int status = 0;
        velkor::testing::runCommand(std::string(VELKOR_RSVG_CONVERT) + " " +
                                        velkor::testing::shellQuoted(svgPath.string()) + " -o " +
                                        velkor::testing::shellQuoted(pngPath.string()) + " 2>&1",
                                    status);
        if (status != 0) {
            picture.error = "rsvg-convert failed on " + name;
            return picture;
        }
#ifdef VELKOR_HAVE_PNG
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        if (png_image_begin_read_from_file(&image, pngPath.string().c_str()) == 0) {
            picture.error = "cannot read " + pngPath.string();
            return picture;
        }
        image.format = PNG_FORMAT_RGB;
        picture.rgb.resize(PNG_IMAGE_SIZE(image));
        png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr);
        picture.width = image.width;
        picture.height = image.height;
#endif
        return picture;
    }

    // Both charts rasterised: no pixel whose neighbourhood of 3 × 3 pixels (about what the
    // eye resolves of a picture at its own size) changes its mean colour by a quarter of
    // the full range in any channel, and hardly any (one in 10,000) by a sixteenth: the
    // lines come out at the same places and strengths, and only the anti-aliased edges of a
    // few pixels change a little. (Thinned to the lowest and highest value of each column
    // alone, charts differ by up to a third, and by a sixteenth in thousands of places.)
    void expectSamePicture(const std::string& thinned, const std::string& full,
                           const std::string& name) {
        const Picture a = rasterise(full, name + "-full");
        const Picture b = rasterise(thinned, name + "-thinned");
        ASSERT_EQ(a.error, "");
        ASSERT_EQ(b.error, "");
        ASSERT_EQ(a.width, b.width) << name;
        ASSERT_EQ(a.height, b.height) << name;
        const unsigned w = a.width;
        std::size_t inked = 0;
        for (const unsigned char value : a.rgb) {
            inked += value < 128 ? 1 : 0;
        }
        EXPECT_GT(inked, 10000u) << name << ": the full chart draws lines";
        int largest = 0;
        unsigned atX = 0, atY = 0;
        std::size_t noticeable = 0;
        for (unsigned y = 1; y + 1 < a.height; ++y) {
            for (unsigned x = 1; x + 1 < w; ++x) {
                for (unsigned channel = 0; channel < 3; ++channel) {
                    int sumA = 0, sumB = 0;
                    for (unsigned dy = y - 1; dy <= y + 1; ++dy) {
                        for (unsigned dx = x - 1; dx <= x + 1; ++dx) {
                            const std::size_t at = (dy * w + dx) * 3 + channel;
                            sumA += a.rgb[at];
                            sumB += b.rgb[at];
                        }
                    }
                    const int difference = std::abs(sumA - sumB) / 9;
                    noticeable += difference > 16 ? 1 : 0;
                    if (difference > largest) {
                        largest = difference;
                        atX = x;
                        atY = y;
                    }
                }
            }
        }
        EXPECT_LE(largest, 64) << name << ": the pictures differ visibly at x " << atX << ", y "
                               << atY;
        EXPECT_LE(noticeable * 10000, static_cast<std::size_t>(w) * a.height)
            << name << ": " << noticeable << " neighbourhoods differ by a sixteenth";
    }

    velkor::testing::TempFolder folder_;
};

TEST_F(ChartPixels, RunChartOnEitherAxis) {
    const Scenario scenario = testing::readExample("demo.toml");
    const RunRecord record = runScenario(scenario);
    for (const ChartAxis axis : {ChartAxis::Position, ChartAxis::Time}) {
        const std::string name = axis == ChartAxis::Time ? "time" : "position";
        const std::string thinned = drawChart(scenario, record, "demo", axis, {}, nullptr,
                                              kDefaultChartWidth, LineDetail::PixelColumns);
        const std::string full = drawChart(scenario, record, "demo", axis, {}, nullptr,
                                           kDefaultChartWidth, LineDetail::EveryPoint);
        EXPECT_LT(thinned.size() * 4, full.size()) << name;
        expectSamePicture(thinned, full, name);
    }
}

// A run of several times more frames than a line keeps columns (the demo at 8 ms frames): the
// chart gathered as the run goes, its columns widened again and again, draws the picture of
// the chart of every frame, on either axis and over a window given before the run.
TEST_F(ChartPixels, ChartGatheredAsTheRunGoes) {
    Scenario scenario = testing::readExample("demo.toml");
    scenario.run.frameStep = 8;
    struct Case {
        const char* name;
        ChartAxis axis;
        ChartWindow window;
    };
    const Case cases[] = {
        {"gathered-position", ChartAxis::Position, {}},
        {"gathered-time", ChartAxis::Time, {}},
        {"gathered-window", ChartAxis::Position, {2500.0, 4000.0}},
        {"gathered-time-from", ChartAxis::Time, {120.0, {}}},
    };
    for (const Case& c : cases) {
        ChartStore gathered(scenario, c.axis, c.window);
        RunOptions options;
        options.onSample = [&gathered](const FrameSample& sample, const RunRecord& soFar) {
            gathered.add(sample, soFar);
        };
        const RunRecord record = runScenario(scenario, options);
        ASSERT_GT(record.samples.size(), 2 * ColumnLine::kMostColumns);
        EXPECT_LE(gathered.line(ChartStore::kTrainSpeed).columns(), ColumnLine::kMostColumns);
        const std::string streamed = drawChart(scenario, record, gathered, "demo");
        const std::string full = drawChart(scenario, record, "demo", c.axis, c.window, nullptr,
                                           kDefaultChartWidth, LineDetail::EveryPoint);
        EXPECT_LT(streamed.size() * 20, full.size()) << c.name;
        expectSamePicture(streamed, full, c.name);
    }
}

TEST_F(ChartPixels, EnvelopeChartOfACheck) {
    const Scenario scenario = testing::readExample("careless-approach.toml");
    const CheckPlan plan = makeCheckPlan(scenario);
    const SweepOutcome sweep = runSweepInProcess(plan);
    ASSERT_FALSE(sweep.failure);
    const CheckReport report =
        assembleReport(plan, placementFindings(scenario, plan.route), sweep.results);
    const WorstRunsAgain worst = runWorstAgain(plan, report, sweep.results);
    const WorstRunsAgain everyFrame =
        runWorstAgain(plan, report, sweep.results, nullptr, LineDetail::EveryPoint);
    ASSERT_EQ(worst.failure, "");
    ASSERT_EQ(everyFrame.failure, "");
    expectSamePicture(
        drawEnvelopeChart(plan, report, sweep.results, worst.lines, LineDetail::PixelColumns),
        drawEnvelopeChart(plan, report, sweep.results, everyFrame.lines, LineDetail::EveryPoint),
        "envelope");
}

}  // namespace
}  // namespace velkor::sim
