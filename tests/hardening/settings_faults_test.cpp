// Faults around the settings file that must lose nothing: the folder read-only, full, or
// removed between load and a later write; the file replaced by a folder, holding a 100 MB
// line, or unreadable. In each the plug-in keeps the settings it had and keeps working,
// no temporary file stays behind and an old file keeps its content.
//
// Root passes permission checks, so the cases that need a permission failure run in a
// child process that has become the user nobody; a full disk is a child's file size limit.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "child_process.h"
#include "platform/ini_file.h"
#include "plugin/host_interface.h"
#include "plugin/load_state.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

// Settings that differ from every default, so "kept" and "reset" look different.
const std::string kValuesText =
    "[DATA]\r\nPEnabled=2\r\nPdecelerate=3.5\r\nMargin=-5\r\nBarFullNumber=45\r\n";

// Every loadable setting, exactly, one per line.
std::string settingsNow() {
    std::string text;
    for (const SettingKey& row : kSettingKeys) {
        char value[64] = "";
        if (row.kind == SettingKind::Integer) {
            std::snprintf(value, sizeof value, "%d", static_cast<int>(settings.*row.integer));
        } else if (row.kind == SettingKind::Real) {
            std::snprintf(value, sizeof value, "%.17g", static_cast<double>(settings.*row.real));
        } else {
            continue;
        }
        text += std::string(row.key) + "=" + value + "\n";
    }
    return text;
}

// One frame through the entry points with the settings in memory: the pattern bar of an
// inactive protection shows BarFullNumber, and the driver's notches pass.
std::string frameProblems() {
    resetRecordsToLoadState();
    VehicleSpec spec{};
    spec.brakeNotches = 8;
    SetVehicleSpec(spec);
    Initialize(0);
    DoorClose();
    SetBrake(2);
    SetPower(3);
    int32_t panel[256] = {};
    int32_t sound[256] = {};
    VehicleState state{};
    state.time = 1000;
    const HandleCommand command = Elapse(state, panel, sound);
    std::string problems;
    if (command.brake != 2 || command.power != 3) {
        problems += "the frame did not pass the driver's notches\n";
    }
    if (settings.PEnabled != 0 && panel[78] != settings.BarFullNumber) {
        problems += "the pattern bar does not show BarFullNumber\n";
    }
    return problems;
}

// What must hold after a fault: the settings as before, a working frame, and the folder
// holding exactly the files it held, no temporary file among them.
std::string afterFault(const std::string& settingsBefore, const TempFolder& folder,
                       const std::vector<std::string>& filesBefore) {
    std::string problems;
    if (settingsNow() != settingsBefore) {
        problems += "settings changed:\n" + settingsNow() + "instead of\n" + settingsBefore;
    }
    problems += frameProblems();
    if (folder.entries() != filesBefore) {
        problems += "the folder's files changed\n";
    }
    return problems;
}

// Open to every user, so a child that has become nobody can reach the folder's files.
void openToEveryone(const TempFolder& folder) {
    fs::permissions(folder.path(), fs::perms::all);
}

class SettingsFaults : public ::testing::Test {
protected:
    void SetUp() override {
        restoreDefaultSettings();
        const std::string defaults = settingsNow();
        writeFile(values / "values.ini", kValuesText);
        ASSERT_TRUE(loadSettingsFile((values / "values.ini").string()));
        loaded = settingsNow();
        ASSERT_NE(loaded, defaults);
    }
    void TearDown() override { restoreDefaultSettings(); }

    // Runs body in a child; skips the test when the child cannot be set up as asked.
    void expectInChild(const ChildSetup& setup, const std::function<std::string()>& body) {
        const ChildResult result = runInChild(setup, body);
        if (!result.setupError.empty()) {
            GTEST_SKIP() << result.setupError;
        }
        EXPECT_TRUE(result.ran);
        EXPECT_EQ(result.failures, "");
    }

    TempFolder values;  // where the settings in memory came from
    TempFolder folder;  // the library's folder, where the faults happen
    std::string loaded;
    fs::path library = folder / "Velkor.so";
    fs::path moduleFile = folder / "Velkor.ini";
};

TEST_F(SettingsFaults, ReadOnlyFolderGetsNoFileAndKeepsAnOldOne) {
    writeFile(folder / "Other.ini", kValuesText);
    const auto readOnly = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                          fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(folder.path(), readOnly);
    const std::vector<std::string> files = folder.entries();
    expectInChild({.unprivileged = true}, [&] {
        if (std::FILE* probe = std::fopen((folder / "probe").c_str(), "wb")) {
            std::fclose(probe);
            return std::string("a read-only folder took a new file: the test cannot work here");
        }
        std::string problems;
        runModuleFileStep(library.string());  // the file is missing: it cannot be made
        if (ini::writeValue((folder / "Other.ini").c_str(), "DATA", "Margin", "7")) {
            problems += "a write into a read-only folder reported success\n";
        }
        if (readFile(folder / "Other.ini") != kValuesText) {
            problems += "the old file changed\n";
        }
        return problems + afterFault(loaded, folder, files);
    });
    fs::permissions(folder.path(), fs::perms::owner_all);
}

TEST_F(SettingsFaults, FullDiskMakesNoFile) {
    expectInChild({.fileSizeLimit = 0}, [&] {
        runModuleFileStep(library.string());
        return afterFault(loaded, folder, {});
    });
}

TEST_F(SettingsFaults, FullDiskKeepsAnOldFileWhole) {
    const std::string old = kValuesText + "; " + std::string(200, 'c') + "\r\n";
    writeFile(moduleFile, old);
    expectInChild({.fileSizeLimit = static_cast<long>(old.size())}, [&] {
        std::string problems;
        if (ini::writeValue(moduleFile.c_str(), "DATA", "Margin", "123")) {
            problems += "a write past the file size limit reported success\n";
        }
        if (readFile(moduleFile) != old) {
            problems += "the old file changed\n";
        }
        return problems + afterFault(loaded, folder, {"Velkor.ini"});
    });
}

// A new file appears whole or not at all: a disk that fills part-way through its keys
// leaves neither the file nor its draft, and the next attach tries again.
TEST_F(SettingsFaults, DiskFullPartWayMakesNoFile) {
    TempFolder reference;
    runModuleFileStep((reference / "Velkor.so").string());
    const std::string complete = readFile(reference / "Velkor.ini");
    const long limit = static_cast<long>(complete.size() / 2);
    expectInChild({.fileSizeLimit = limit}, [&] {
        runModuleFileStep(library.string());
        return afterFault(loaded, folder, {});
    });
    runModuleFileStep(library.string());
    EXPECT_EQ(readFile(moduleFile), complete);
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Velkor.ini"});
}

TEST_F(SettingsFaults, FolderRemovedBetweenLoadAndALaterWrite) {
    writeFile(moduleFile, kValuesText);
    runModuleFileStep(library.string());
    ASSERT_EQ(settingsNow(), loaded);
    fs::remove_all(folder.path());
    runModuleFileStep(library.string());  // a later attach: the file is gone, and its folder
    EXPECT_FALSE(fs::exists(folder.path()));
    EXPECT_FALSE(ini::writeValue(moduleFile.c_str(), "DATA", "Margin", "7"));
    EXPECT_EQ(settingsNow(), loaded);
    EXPECT_EQ(frameProblems(), "");
}

TEST_F(SettingsFaults, FileReplacedByAFolder) {
    fs::create_directory(moduleFile);
    writeFile(moduleFile / "inside", "x");
    runModuleFileStep(library.string());  // something is there: it is read, never written
    EXPECT_FALSE(ini::writeValue(moduleFile.c_str(), "DATA", "Margin", "7"));
    EXPECT_TRUE(fs::is_directory(moduleFile));
    EXPECT_EQ(readFile(moduleFile / "inside"), "x");
    EXPECT_EQ(afterFault(loaded, folder, {"Velkor.ini"}), "");
}

TEST_F(SettingsFaults, FileWithAHundredMegabyteLine) {
    const std::string longLine(100u << 20, 'x');
    const std::string text = "[DATA]\r\n" + longLine + "\r\nPEnabled=3\r\nBarFullNumber=51\r\n";
    writeFile(moduleFile, text);
    runModuleFileStep(library.string());
    EXPECT_EQ(settings.PEnabled, 3);  // the keys after the long line are found
    EXPECT_EQ(settings.BarFullNumber, 51);
    EXPECT_EQ(settings.Margin, -5);  // and the file lacks the rest: they stay

    ASSERT_TRUE(ini::writeValue(moduleFile.c_str(), "DATA", "Margin", "7"));
    EXPECT_TRUE(readFile(moduleFile) == text + "Margin=7\r\n")
        << "the long line did not come through a write whole";
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Velkor.ini"});
    EXPECT_EQ(frameProblems(), "");
}

TEST_F(SettingsFaults, UnreadableFileIsNeitherReadNorReplaced) {
    const std::string other = "[DATA]\r\nPEnabled=0\r\nMargin=99\r\n";
    writeFile(moduleFile, other);
    fs::permissions(moduleFile, fs::perms::none);
    openToEveryone(folder);
    expectInChild({.unprivileged = true}, [&] {
        if (std::FILE* probe = std::fopen(moduleFile.c_str(), "rb")) {
            std::fclose(probe);
            return std::string("an unreadable file could be read: the test cannot work here");
        }
        runModuleFileStep(library.string());
        return afterFault(loaded, folder, {"Velkor.ini"});
    });
    fs::permissions(moduleFile, fs::perms::owner_read);
    EXPECT_EQ(readFile(moduleFile), other);
}

}  // namespace
}  // namespace velkor::testing
