// The settings files: "./ATS.ini" read while the library loads, the file beside the library
// read or created at the attach notification, and the conversion of their value texts.
#include "settings/settings_file.h"

#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/profile.h"
#include "settings/real_text.h"
#include "settings/settings.h"
#include "support/plugin_fixture.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

// The file the module-file step creates with the default settings.
constexpr const char* kDefaultFile =
    "[DATA]\r\nPEnabled=1\r\nEBEnabled=0\r\nPMaxspeed=120\r\nPdecelerate=2.400000\r\n"
    "Margin=10\r\nBarFullGauge=140.000000\r\nBarFullNumber=60\r\nDIR=0\r\n"
    "WarningPattern=0\r\nVersion=ver.3.10\r\n";

// Only the folder exists when a test begins. library() is just a path, no library file is ever
// written there, so the steps under test have nothing but its text to work from.
class SettingsFile : public PluginTest {
protected:
    TempFolder folder;
    fs::path library() const { return folder / "Velkor.so"; }
    fs::path moduleFile() const { return folder / "Velkor.ini"; }
};

TEST_F(SettingsFile, ModuleFileStepCreatesAMissingFileWithTheTenKeysInOrder) {
    runModuleFileStep(library().string());
    EXPECT_EQ(readFile(moduleFile()), kDefaultFile);
    // The complete listing also shows that no helper file stays behind and that the library itself
    // need not exist.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Velkor.ini"});
    EXPECT_EQ(settings.PMaxspeed, 120);
}

TEST_F(SettingsFile, ModuleFileStepReadsAnExistingFileAndLeavesItAsItIs) {
    // Each value differs from its default, so a key that was passed over would show. 3.125 and
    // 160.5 are exact in binary, which allows the comparisons with EXPECT_EQ.
    const std::string text =
        "[DATA]\r\nPEnabled=2\r\nEBEnabled=1\r\nPMaxspeed=95\r\nPdecelerate=3.125\r\n"
        "Margin=-5\r\nBarFullGauge=160.5\r\nBarFullNumber=100\r\nDIR=1\r\nWarningPattern=1\r\n"
        "Version=other\r\n";
    writeFile(moduleFile(), text);
    runModuleFileStep(library().string());
    EXPECT_EQ(settings.PEnabled, 2);
    EXPECT_EQ(settings.EBEnabled, 1);
    EXPECT_EQ(settings.PMaxspeed, 95);
    EXPECT_EQ(settings.Pdecelerate, 3.125);
    EXPECT_EQ(settings.Margin, -5);
    EXPECT_EQ(settings.BarFullGauge, 160.5);
    EXPECT_EQ(settings.BarFullNumber, 100);
    EXPECT_EQ(settings.DIR, 1);
    EXPECT_EQ(settings.WarningPattern, 1);
    // A rewrite would show here: 160.5 would come back with six decimals and Version would no
    // longer be "other".
    EXPECT_EQ(readFile(moduleFile()), text);
}

TEST_F(SettingsFile, KeysTheFileLacksKeepTheirValues) {
    // 77 and 7.75 are neither defaults nor in the file, so a load that first reset every setting
    // would fail here as surely as one that zeroed the missing keys.
    settings.PMaxspeed.publish(77);
    settings.Pdecelerate.publish(7.75);
    writeFile(moduleFile(), "[DATA]\r\nPEnabled=2\r\n");
    EXPECT_TRUE(loadSettingsFile(moduleFile().string()));
    EXPECT_EQ(settings.PEnabled, 2);
    EXPECT_EQ(settings.PMaxspeed, 77);
    EXPECT_EQ(settings.Pdecelerate, 7.75);
    EXPECT_EQ(readFile(moduleFile()), "[DATA]\r\nPEnabled=2\r\n") << "nothing is added";
}

TEST_F(SettingsFile, VersionIsNeverReadAndACreatedFileGetsItsOwn) {
    // Margin travels along as the control: it must reach the created file through memory, which
    // proves that this file was read although its Version was not taken over.
    writeFile(folder / "first.ini", "[DATA]\r\nVersion=9.99\r\nMargin=3\r\n");
    EXPECT_TRUE(loadSettingsFile((folder / "first.ini").string()));
    runModuleFileStep(library().string());
    const std::string created = readFile(moduleFile());
    // The line ends on both sides pin the whole line, so that Margin=30 or a longer key ending in
    // Margin would not match.
    EXPECT_NE(created.find("\r\nMargin=3\r\n"), std::string::npos);
    EXPECT_NE(created.find("\r\nVersion=ver.3.10\r\n"), std::string::npos);
}

TEST_F(SettingsFile, FileRemovedMeanwhileIsCreatedAgainFromTheValuesInMemory) {
    writeFile(moduleFile(), "[DATA]\r\nPdecelerate=3.5\r\nDIR=1\r\n");
    runModuleFileStep(library().string());
    // With the file gone, the second step takes the creating path. The 3.5 read by the first step
    // is still in memory and comes out as 3.500000, the fixed form with six decimals.
    fs::remove(moduleFile());
    runModuleFileStep(library().string());
    const std::string created = readFile(moduleFile());
    EXPECT_NE(created.find("\r\nPdecelerate=3.500000\r\n"), std::string::npos) << created;
    EXPECT_NE(created.find("\r\nDIR=1\r\n"), std::string::npos) << created;
}

TEST_F(SettingsFile, EmptyLibraryPathSkipsTheStep) {
    // A file that would change PMaxspeed to 90 if the step fell back to the current directory,
    // which is this folder while the step runs.
    writeFile(folder / "ATS.ini", "[DATA]\r\nPMaxspeed=90\r\n");
    const WorkingDirectory inFolder(folder.path());
    runModuleFileStep("");
    EXPECT_EQ(settings.PMaxspeed, 120) << "the default file is not read in its place";
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"ATS.ini"});
}

// A library in a folder named like a library: only the file name changes, so the settings
// file lies in a folder that does not exist; the write fails without a trace.
TEST_F(SettingsFile, SettingsFileInAMissingFolderIsNeitherReadNorCreated) {
    // The folder x.dll is never made. Replacing the extension at the first ".dll" would aim at
    // x.ini in the existing folder, and the empty listing below would catch that.
    runModuleFileStep((folder / "x.dll" / "Velkor.dll").string());
    EXPECT_TRUE(folder.entries().empty());
    EXPECT_EQ(settings.PMaxspeed, 120);
}

// Something is there, so it counts as the settings file: nothing can be read from it and
// nothing is written in its place.
TEST_F(SettingsFile, SettingsFileThatCannotBeReadChangesNothing) {
    settings.Pdecelerate.publish(7.75);
    // A directory takes the settings file's name: the path exists, so the creating path is not
    // taken, yet no text can be read from it.
    fs::create_directory(moduleFile());
    runModuleFileStep(library().string());
    EXPECT_EQ(settings.PMaxspeed, 120);
    EXPECT_EQ(settings.Pdecelerate, 7.75);
    EXPECT_TRUE(fs::is_directory(moduleFile()));
    EXPECT_TRUE(fs::is_empty(moduleFile()));
}

// The two ways of having no value differ: without text the key's line is left out, while an empty
// text writes "Pdecelerate=" with nothing behind it. The name becomes part of the test's name, so
// it must be unique and made of letters and digits.
struct RealCase {
    const char* name;
    std::optional<std::string> text;  // the value text; none: no such key
    std::optional<double> value;      // none: the setting keeps its value
};

// GoogleTest finds this by the argument's namespace. Without it a failing case would be shown as
// the bytes of the struct.
void PrintTo(const RealCase& c, std::ostream* os) {
    *os << c.name;
}

// The fixture already brings the test base class, so only the parameter interface is added.
// TestWithParam would bring in a second one.
class RealValueText : public SettingsFile, public ::testing::WithParamInterface<RealCase> {};

TEST_P(RealValueText, SetsTheSettingOnlyWhenItIsWhollyANumber) {
    const RealCase& c = GetParam();
    // No case expects 7.75 as a value read, so a kept setting can be told from a newly set one.
    settings.Pdecelerate.publish(7.75);
    std::string text = "[DATA]\r\nMargin=3\r\n";
    if (c.text) {
        text += "Pdecelerate=" + *c.text + "\r\n";
    }
    writeFile(moduleFile(), text);
    // A text that is refused is no failure of the load: it returns true and only this one setting
    // keeps its value.
    ASSERT_TRUE(loadSettingsFile(moduleFile().string()));
    const double expected = c.value.value_or(7.75);
    // NaN is unequal to itself, so EXPECT_EQ could not succeed for it.
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(settings.Pdecelerate));
    } else {
        EXPECT_EQ(settings.Pdecelerate, expected);
    }
}

// A text is taken whole or not at all: "2.4x" does not give 2.4. A number beyond the range of
// double still counts and gives infinity. In the last case "1" and 254 zeros fill the 255
// characters that are kept, so the "x" in place 256 is cut off before the text is judged and 1e254
// remains.
INSTANTIATE_TEST_SUITE_P(
    Texts, RealValueText,
    ::testing::Values(RealCase{"Missing", std::nullopt, std::nullopt},
                      RealCase{"Empty", "", std::nullopt},
                      RealCase{"TrailingUnit", "2.4x", std::nullopt},
                      RealCase{"Word", "fast", std::nullopt},
                      RealCase{"DecimalComma", "2,5", std::nullopt}, RealCase{"Whole", "3", 3.0},
                      RealCase{"Exponent", "1e1", 10.0}, RealCase{"Negative", "-0.5", -0.5},
                      RealCase{"BlanksAround", "  2.5  ", 2.5},
                      RealCase{"Infinite", "inf", std::numeric_limits<double>::infinity()},
                      RealCase{"BeyondRange", "1e999", std::numeric_limits<double>::infinity()},
                      RealCase{"NotANumber", "nan", std::numeric_limits<double>::quiet_NaN()},
                      RealCase{"CutTo255Characters", "1" + std::string(254, '0') + "x", 1e254}),
    [](const ::testing::TestParamInfo<RealCase>& info) { return std::string(info.param.name); });

struct IntegerCase {
    const char* text;
    int32_t value;
};

// The quotes make blanks and the empty text visible in a failure message.
void PrintTo(const IntegerCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class IntegerValueText : public ::testing::TestWithParam<IntegerCase> {};

// Sign, leading decimal digits, the rest passed over, no digits giving 0, 32-bit wrap.
TEST_P(IntegerValueText, ReadsLikeTheProfileCall) {
    TempFolder folder;
    const fs::path file = folder / "Velkor.ini";
    writeFile(file, std::string("[DATA]\r\nValue=") + GetParam().text + "\r\n");
    // No case expects the fallback 4321. A key that is present but empty or without digits must
    // therefore give 0, which differs from a missing key.
    EXPECT_EQ(platform::readProfileInt("DATA", "Value", 4321, file.c_str()), GetParam().value);
}

// Values wrap modulo 2^32: 4294967297 is 2^32 + 1 and gives 1; 99999999999 less 23 times 2^32
// leaves 1215752191. The lowest value is written as -2147483647 - 1 because 2147483648 does not
// fit an int literal. Only one sign is taken, so "--5" has no digits after it, and "0x10" stops at
// the x.
INSTANTIATE_TEST_SUITE_P(
    Texts, IntegerValueText,
    ::testing::Values(IntegerCase{"42", 42}, IntegerCase{"-5", -5}, IntegerCase{"+7", 7},
                      IntegerCase{"  13 ", 13}, IntegerCase{"12abc", 12}, IntegerCase{"3.9", 3},
                      IntegerCase{"abc", 0}, IntegerCase{"", 0}, IntegerCase{"-", 0},
                      IntegerCase{"--5", 0}, IntegerCase{"0x10", 0}, IntegerCase{"007", 7},
                      IntegerCase{"2147483647", 2147483647},
                      IntegerCase{"2147483648", -2147483647 - 1},
                      IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"4294967297", 1},
                      IntegerCase{"99999999999", 1215752191}));

TEST(IntegerValueTextMissing, GivesTheFallback) {
    TempFolder folder;
    const fs::path file = folder / "Velkor.ini";
    // First without a file at all, then with the file and section there but the key missing: both
    // give the fallback.
    EXPECT_EQ(platform::readProfileInt("DATA", "Value", 4321, file.c_str()), 4321);
    writeFile(file, "[DATA]\r\nOther=1\r\n");
    EXPECT_EQ(platform::readProfileInt("DATA", "Value", 4321, file.c_str()), 4321);
}

// The two flags choose which files exist before the start. The rest is what must hold afterwards,
// with moduleFileAfter as the complete text of the file beside the library.
struct StartCase {
    const char* name;
    bool cwdFile;
    bool moduleFile;
    int32_t maxSpeed;
    int32_t margin;
    double deceleration;
    const char* moduleFileAfter;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

// Both files set Margin, which shows which one is read last. Each also has a key that the other
// lacks, which shows that the second read leaves the first one's other values alone.
constexpr const char* kCwdFile = "[DATA]\r\nPMaxspeed=90\r\nMargin=5\r\n";
constexpr const char* kModuleFile = "[DATA]\r\nMargin=20\r\nPdecelerate=3.5\r\n";

class StartUp : public SettingsFile, public ::testing::WithParamInterface<StartCase> {};

// The library-load step reads "./ATS.ini", then the module-file step reads the file beside
// the library over it, or creates that file from what the first gave.
TEST_P(StartUp, ReadsTheCurrentDirectorysFileThenTheOneBesideTheLibrary) {
    const StartCase& c = GetParam();
    // A folder apart from the library's, so that the two files cannot be mistaken for each other.
    TempFolder work;
    if (c.cwdFile) {
        writeFile(work / "ATS.ini", kCwdFile);
    }
    if (c.moduleFile) {
        writeFile(moduleFile(), kModuleFile);
    }
    {
        // Both steps run inside this scope because "./ATS.ini" is looked up relative to the
        // current directory.
        const WorkingDirectory inWork(work.path());
        runLibraryLoadStep();
        runModuleFileStep(library().string());
    }
    EXPECT_EQ(settings.PMaxspeed, c.maxSpeed);
    EXPECT_EQ(settings.Margin, c.margin);
    EXPECT_EQ(settings.Pdecelerate, c.deceleration);
    // Neither file names this key, so the default must survive in each case.
    EXPECT_EQ(settings.BarFullGauge, 140.0);
    EXPECT_EQ(readFile(moduleFile()), c.moduleFileAfter);
    if (c.cwdFile) {
        EXPECT_EQ(readFile(work / "ATS.ini"), kCwdFile) << "never written";
    }
    EXPECT_EQ(work.entries().size(), c.cwdFile ? 1u : 0u);
}

// With both files, Margin goes from 10 to 5 and then to 20, while the 90 of the first file stays.
// The existing module file does not receive that 90; only a file created by the step, as in
// CurrentDirectory, carries over what was read before.
INSTANTIATE_TEST_SUITE_P(
    Files, StartUp,
    ::testing::Values(StartCase{"Neither", false, false, 120, 10, 2.4, kDefaultFile},
                      StartCase{"BesideTheLibrary", false, true, 120, 20, 3.5, kModuleFile},
                      StartCase{
                          "CurrentDirectory", true, false, 90, 5, 2.4,
                          "[DATA]\r\nPEnabled=1\r\nEBEnabled=0\r\nPMaxspeed=90\r\n"
                          "Pdecelerate=2.400000\r\nMargin=5\r\nBarFullGauge=140.000000\r\n"
                          "BarFullNumber=60\r\nDIR=0\r\nWarningPattern=0\r\nVersion=ver.3.10\r\n"},
                      StartCase{"Both", true, true, 90, 20, 3.5, kModuleFile}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });

// The flag decides whether a backslash ends a folder name or is an ordinary character of the file
// name.
struct PathCase {
    const char* library;
    bool backslashSeparates;
    const char* settingsFile;
};

void PrintTo(const PathCase& c, std::ostream* os) {
    *os << c.library << (c.backslashSeparates ? " (\\ separates)" : "");
}

class SettingsPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPath, ReplacesOnlyTheFileNamesExtension) {
    EXPECT_EQ(settingsPathForLibrary(GetParam().library, GetParam().backslashSeparates),
              GetParam().settingsFile);
}

// The extension begins at the last dot of the file name; without one, ".ini" is appended. In
// "x.dll\\Velkor" with the flag off the whole text is one file name, so everything from its only
// dot is replaced and x.ini remains. With the flag on, a slash still separates too.
INSTANTIATE_TEST_SUITE_P(
    Paths, SettingsPath,
    ::testing::Values(PathCase{"Velkor.so", false, "Velkor.ini"},
                      PathCase{"/opt/train/Velkor.so", false, "/opt/train/Velkor.ini"},
                      PathCase{"x.dll/Velkor.dll", false, "x.dll/Velkor.ini"},
                      PathCase{"/a.b/Velkor", false, "/a.b/Velkor.ini"},
                      PathCase{"Velkor.DLL", true, "Velkor.ini"},
                      PathCase{"Velkor.tar.so", false, "Velkor.tar.ini"},
                      PathCase{"Velkor", false, "Velkor.ini"},
                      PathCase{"C:\\x.dll\\Velkor.dll", true, "C:\\x.dll\\Velkor.ini"},
                      PathCase{"C:\\x.dll\\Velkor", true, "C:\\x.dll\\Velkor.ini"},
                      PathCase{"x.dll\\Velkor", false, "x.ini"},
                      PathCase{"a.b/c\\Velkor", true, "a.b/c\\Velkor.ini"}));

// A locale whose decimal separator is a comma, compiled for the test into folder from a
// definition of its numbers alone. Null when the machine cannot compile locales.
locale_t commaDecimalLocale(const TempFolder& folder) {
    writeFile(folder / "comma.def",
              "LC_NUMERIC\ndecimal_point \"<U002C>\"\nthousands_sep \"\"\ngrouping -1\n"
              "END LC_NUMERIC\n");
    // With -c the locale is written even when the definition draws warnings, as one with a single
    // category may.
    const std::string compile = "localedef -c -f ANSI_X3.4-1968 -i '" +
                                (folder / "comma.def").string() + "' '" +
                                (folder / "comma").string() + "' >/dev/null 2>&1";
    // The exit status is not used, since warnings alone can make it nonzero. What counts is that
    // the LC_NUMERIC file is there.
    if (std::system(compile.c_str()) == -1 || !fs::exists(folder / "comma" / "LC_NUMERIC")) {
        return locale_t{};
    }
    ::setenv("LOCPATH", folder.path().c_str(), 1);
    locale_t compiled;
    {
#if defined(__SANITIZE_ADDRESS__)
        // The C library keeps the search path of such a locale for the rest of the process.
        __lsan::ScopedDisabler keptForTheProcess;
#endif
        // LOCPATH must be set for this call, as the name "comma" is looked up there. Categories
        // outside the mask come from the C locale, and a failure gives null, which the caller
        // treats like a missing compiler.
        compiled = ::newlocale(LC_NUMERIC_MASK, "comma", locale_t{});
    }
    ::unsetenv("LOCPATH");
    return compiled;
}

// The host process may run in any locale: value texts keep a point as decimal separator.
TEST_F(SettingsFile, RealValuesIgnoreTheLocale) {
    const TempFolder localeFolder;
    const locale_t comma = commaDecimalLocale(localeFolder);
    if (comma == locale_t{}) {
        GTEST_SKIP() << "localedef cannot make a locale with a decimal comma here";
    }
    // Changes the locale of this thread only. Until the previous one is back, results are only
    // collected: a failing ASSERT would return from here and leave the thread in the comma locale.
    const locale_t previous = ::uselocale(comma);
    // Copied into a string because the memory behind localeconv may change with later calls or go
    // with the locale.
    const std::string separator = std::localeconv()->decimal_point;
    double value = 0.0;
    const bool pointRead = textToReal("2.5", value);
    // Saved before the next call gets the same variable.
    const double pointValue = value;
    const bool commaRead = textToReal("2,5", value);
    const std::string formatted = formatFixedReal(2.4);
    runModuleFileStep(library().string());
    ::uselocale(previous);
    ::freelocale(comma);

    // Without this, the checks below would also pass in a locale that uses a point and would prove
    // nothing.
    ASSERT_EQ(separator, ",") << "the locale in use has a decimal comma";
    EXPECT_TRUE(pointRead);
    EXPECT_EQ(pointValue, 2.5);
    EXPECT_FALSE(commaRead);
    EXPECT_EQ(formatted, "2.400000");
    EXPECT_EQ(readFile(moduleFile()), kDefaultFile);
}

}  // namespace
}  // namespace velkor::testing
