// A settings reload on another thread, as a thread-attach notification runs it, while the
// host's thread runs frames: every setting that a frame reads is either its old or its new
// value, never anything in between. Run under ThreadSanitizer too.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/plugin_fixture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

struct Values {
    int32_t pEnabled, ebEnabled, maxSpeed;
    double deceleration;
    int32_t margin;
    double fullGauge;
    int32_t fullNumber, dir, warningPattern;

    std::string file() const {
        return "[DATA]\r\nPEnabled=" + std::to_string(pEnabled) +
               "\r\nEBEnabled=" + std::to_string(ebEnabled) +
               "\r\nPMaxspeed=" + std::to_string(maxSpeed) +
               "\r\nPdecelerate=" + formatFixedReal(deceleration) +
               "\r\nMargin=" + std::to_string(margin) +
               "\r\nBarFullGauge=" + formatFixedReal(fullGauge) +
               "\r\nBarFullNumber=" + std::to_string(fullNumber) +
               "\r\nDIR=" + std::to_string(dir) +
               "\r\nWarningPattern=" + std::to_string(warningPattern) + "\r\n";
    }
};

// Every value differs between the two and reads back from its text exactly.
constexpr Values kOld{1, 1, 120, 2.5, 10, 140.0, 60, 0, 0};
constexpr Values kNew{2, -3, 90, -3.125, -20, 160.5, 1000000, 7, -1};

template <typename T>
bool oneOf(T value, T a, T b) {
    return value == a || value == b;
}

// Names the first setting that holds neither value; empty when all are good.
std::string settingOutsideBoth() {
    const Settings& s = settings;
    if (!oneOf<int32_t>(s.PEnabled, kOld.pEnabled, kNew.pEnabled))
        return "PEnabled";
    if (!oneOf<int32_t>(s.EBEnabled, kOld.ebEnabled, kNew.ebEnabled))
        return "EBEnabled";
    if (!oneOf<int32_t>(s.PMaxspeed, kOld.maxSpeed, kNew.maxSpeed))
        return "PMaxspeed";
    if (!oneOf<double>(s.Pdecelerate, kOld.deceleration, kNew.deceleration))
        return "Pdecelerate";
    if (!oneOf<int32_t>(s.Margin, kOld.margin, kNew.margin))
        return "Margin";
    if (!oneOf<double>(s.BarFullGauge, kOld.fullGauge, kNew.fullGauge))
        return "BarFullGauge";
    if (!oneOf<int32_t>(s.BarFullNumber, kOld.fullNumber, kNew.fullNumber))
        return "BarFullNumber";
    if (!oneOf<int32_t>(s.DIR, kOld.dir, kNew.dir))
        return "DIR";
    if (!oneOf<int32_t>(s.WarningPattern, kOld.warningPattern, kNew.warningPattern)) {
        return "WarningPattern";
    }
    return {};
}

// Replaces the file in one step, so that the reload never reads a half-written file.
void replaceFile(const fs::path& path, const std::string& text) {
    const fs::path next = path.string() + ".next";
    writeFile(next, text);
    fs::rename(next, path);
}

using SettingsReload = PluginTest;

TEST_F(SettingsReload, FramesSeeEachSettingOldOrNewNeverInBetween) {
    constexpr int kReloads = 199;  // the last one reads the new values
    constexpr int kMaxFrames = 200000;
    TempFolder folder;
    const fs::path library = folder / "Velkor.so";
    const fs::path moduleFile = folder / "Velkor.ini";
    replaceFile(moduleFile, kOld.file());
    runModuleFileStep(library.string());
    ASSERT_EQ(settingOutsideBoth(), "");

    startTrain();
    beacon(3045);
    std::atomic<bool> reloading{true};
    std::thread reload([&] {
        for (int i = 1; i <= kReloads; ++i) {
            if (i % 40 == 0) {
                fs::remove(moduleFile);  // the attach notification writes it back from memory
            } else {
                replaceFile(moduleFile, (i % 2 == 0 ? kOld : kNew).file());
            }
            runModuleFileStep(library.string());
        }
        reloading = false;
    });

    std::string outside;
    int frames = 0;
    while ((reloading || frames < 1000) && frames < kMaxFrames && outside.empty()) {
        ++frames;
        SetPower(frames % 5);
        SetBrake(frames % 9);
        KeyDown(frames % 3);
        if (frames % 1000 == 0) {
            Initialize(0);
            beacon(3045);
        }
        const Frame frame = elapse(static_cast<float>(frames % 130), 100 * frames);
        EXPECT_TRUE(frame.panelWritten(72) && frame.panelWritten(10)) << "frame " << frames;
        outside = settingOutsideBoth();
    }
    reload.join();
    EXPECT_EQ(outside, "") << "read in frame " << frames;
    EXPECT_EQ(settings.PMaxspeed, kNew.maxSpeed);
    EXPECT_EQ(settings.Pdecelerate, kNew.deceleration);
    EXPECT_EQ(readFile(moduleFile), kNew.file());
}

}  // namespace
}  // namespace velkor::testing
