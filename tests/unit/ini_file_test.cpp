// The project's own INI reader and writer, on odd files: read cases from one file full of
// oddities, and write cases as a file before and the expected file after, byte for byte.
#include "platform/ini_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>

#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace velkor::testing {
namespace {

// Drives ini::readValue and ini::writeValue on real files. Reads go through the local read(),
// which turns the reader's success flag and buffer into an optional, so that a missing key and an
// empty value are different results. The write tests work in a fresh TempFolder, the table-driven
// ones on a copy of the before file, so the data folder is only read from. A write case's name
// ties its table row to its data files: a new row needs an after file, and a before file unless it
// starts from no file.
const fs::path kIniData = fs::path(VELKOR_TEST_DATA) / "ini";

std::optional<std::string> read(const fs::path& file, const char* section, const char* key) {
    // Room for 255 characters and the terminating NUL. The over-long cases below expect exactly
    // 255 characters, so another size here changes their results.
    char value[256];
    if (!ini::readValue(file.c_str(), section, key, value, sizeof value)) {
        return std::nullopt;
    }
    return std::string(value);
}

struct ReadCase {
    const char* name;
    const char* section;
    const char* key;
    // nullopt means readValue must return false; "" means it must succeed with an empty value.
    std::optional<std::string> value;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ReadCase; without it a failure would show the struct's raw bytes.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.name;
}

class IniRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(IniRead, FindsTheValueOfItsKeyInItsSection) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(read(kIniData / "odd.ini", c.section, c.key), c.value);
}

// Letters that depend on their position, so that a shifted or shortened value shows: index 25
// gives 'z', 26 gives 'a' again, and a text of 255 ends at index 254 = 9 * 26 + 20 with 'u'.
std::string alphabet(std::size_t length) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        text += static_cast<char>('a' + i % 26);
    }
    return text;
}

// The name of each case becomes part of its test's name, so it must be unique and hold no blanks
// or hyphens.
INSTANTIATE_TEST_SUITE_P(
    OddFile, IniRead,
    ::testing::Values(ReadCase{"NamesInAnyLetterCaseWithBlanks", "DATA", "PMaxspeed", "95"},
                      ReadCase{"SectionAndKeyAskedInOtherCase", "data", "PMAXSPEED", "95"},
                      ReadCase{"SameKeyInAnotherSection", "Other", "PMaxspeed", "1"},
                      ReadCase{"CommentIsNoKey", "DATA", ";PMaxspeed", std::nullopt},
                      ReadCase{"EmptyValue", "DATA", "Margin", ""},
                      ReadCase{"InnerBlanksKeptLineEndDropped", "DATA", "Pdecelerate", "2.5 km/h"},
                      ReadCase{"ValueCutTo255Characters", "DATA", "LongValue", alphabet(255)},
                      ReadCase{"LineAfterAVeryLongLine", "DATA", "AfterLong", "yes"},
                      ReadCase{"VeryLongKeyLine", "DATA", "VeryLongLine", std::string(255, 'x')},
                      ReadCase{"FirstOfTwoEqualKeys", "DATA", "Duplicate", "first"},
                      ReadCase{"KeyAfterTheSection", "Third", "Margin", "7"},
                      ReadCase{"RepeatedSection", "DATA", "SecondSection", "found"},
                      ReadCase{"LastLineWithoutLineEnd", "DATA", "DIR", "1"},
                      ReadCase{"KeyBeforeAnySection", "DATA", "Stray", std::nullopt},
                      ReadCase{"LineWithoutEquals", "DATA", "NoEquals line", std::nullopt},
                      ReadCase{"MissingKey", "DATA", "EBEnabled", std::nullopt},
                      ReadCase{"MissingSection", "Nowhere", "PMaxspeed", std::nullopt}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

TEST(IniReadFile, MissingFileHasNoValues) {
    TempFolder folder;
    EXPECT_EQ(read(folder / "absent.ini", "DATA", "PEnabled"), std::nullopt);
}

// Equal bytes; otherwise says where they first differ, without printing whole long files.
::testing::AssertionResult sameBytes(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return ::testing::AssertionSuccess();
    }
    // When one text is the beginning of the other, the loop stops at the shorter one's size, where
    // substr still works and gives "". For "ab" against "abc" it reports offset 2, "" instead of
    // "c", sizes 2 and 3.
    std::size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        ++at;
    }
    return ::testing::AssertionFailure()
           << "bytes differ from offset " << at << ": \"" << actual.substr(at, 40)
           << "\" instead of \"" << expected.substr(at, 40) << "\" (sizes " << actual.size()
           << " and " << expected.size() << ")";
}

struct WriteCase {
    const char* name;  // NAME.before.ini (absent: no file) and NAME.after.ini
    const char* key;
    const char* value;
};

void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

class IniWrite : public ::testing::TestWithParam<WriteCase> {};

TEST_P(IniWrite, ChangesOnlyItsKeysLine) {
    const WriteCase& c = GetParam();
    TempFolder folder;
    const fs::path file = folder / "Velkor.ini";
    const fs::path before = kIniData / (std::string(c.name) + ".before.ini");
    // Without a before file the target does not exist yet, and writeValue has to create it.
    if (fs::exists(before)) {
        fs::copy_file(before, file);
    }
    ASSERT_TRUE(ini::writeValue(file.c_str(), "DATA", c.key, c.value));
    EXPECT_TRUE(
        sameBytes(readFile(file), readFile(kIniData / (std::string(c.name) + ".after.ini"))));
    EXPECT_EQ(read(file, "DATA", c.key), c.value) << "reads back";
    if (fs::exists(before)) {
        // A section or key that the before file lacks gives nullopt on both sides, so the same
        // check fits every case.
        for (const char* section : {"DATA", "Other"}) {
            EXPECT_EQ(read(file, section, "PMaxspeed"), read(before, section, "PMaxspeed"))
                << "another key of " << section << " reads as it did";
        }
    }
    // The exact listing also catches a file that the writer made beside the target and left there.
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Velkor.ini"}) << "no temporary file";
}

INSTANTIATE_TEST_SUITE_P(GoldenFiles, IniWrite,
                         ::testing::Values(WriteCase{"replace-value", "Margin", "25"},
                                           WriteCase{"add-key", "Margin", "10"},
                                           WriteCase{"add-key-no-final-line-end", "Margin", "10"},
                                           // A last line that ends in a lone carriage return
                                           // keeps its value: only the line feed is added.
                                           WriteCase{"add-key-after-a-lone-return", "Margin", "10"},
                                           WriteCase{"append-section-after-a-lone-return", "Margin",
                                                     "10"},
                                           WriteCase{"append-section", "Margin", "10"},
                                           WriteCase{"create", "Margin", "10"},
                                           WriteCase{"case-insensitive", "Margin", "10"},
                                           WriteCase{"long-lines", "Margin", "10"},
                                           WriteCase{"replace-long-line", "Long", "10"}),
                         [](const ::testing::TestParamInfo<WriteCase>& info) {
                             std::string name = info.param.name;
                             // GoogleTest takes no hyphens in test names: "add-key" becomes
                             // "addkey". Names must still differ once their hyphens are gone.
                             std::erase(name, '-');
                             return name;
                         });

// The old file is replaced as a whole: a second name of the old file still shows the old
// bytes, and the new file keeps the old one's permissions.
TEST(IniWriteFile, ReplacesTheFileInOneStep) {
    TempFolder folder;
    const fs::path file = folder / "Velkor.ini";
    writeFile(file, "[DATA]\r\nMargin=1\r\n");
    ::chmod(file.c_str(), 0640);
    // The link has to be made before the write. Both names then share one file, so writing in
    // place would change old.ini too, while putting a new file under the first name leaves it as
    // it was.
    fs::create_hard_link(file, folder / "old.ini");
    ASSERT_TRUE(ini::writeValue(file.c_str(), "DATA", "Margin", "2"));
    EXPECT_EQ(readFile(folder / "old.ini"), "[DATA]\r\nMargin=1\r\n");
    EXPECT_EQ(readFile(file), "[DATA]\r\nMargin=2\r\n");
    struct stat written {};
    ASSERT_EQ(::stat(file.c_str(), &written), 0);
    // st_mode also holds the file type, 0100640 for a regular file with these permissions; the
    // mask leaves 0640.
    EXPECT_EQ(written.st_mode & 07777, 0640u);
    // The names come sorted, with 'V' before 'o' in byte order.
    EXPECT_EQ(folder.entries(), (std::vector<std::string>{"Velkor.ini", "old.ini"}));
}

// The writer must report the failure and not create the missing folder itself.
TEST(IniWriteFile, FailsIntoAMissingFolderAndLeavesNothing) {
    TempFolder folder;
    EXPECT_FALSE(ini::writeValue((folder / "missing" / "Velkor.ini").c_str(), "DATA", "A", "1"));
    EXPECT_TRUE(folder.entries().empty());
}

// A directory under the target's name must make the write fail, with the directory kept and
// nothing new beside it.
TEST(IniWriteFile, LeavesAFolderInThePlaceOfTheFileAlone) {
    TempFolder folder;
    fs::create_directory(folder / "Velkor.ini");
    EXPECT_FALSE(ini::writeValue((folder / "Velkor.ini").c_str(), "DATA", "A", "1"));
    EXPECT_TRUE(fs::is_directory(folder / "Velkor.ini"));
    EXPECT_EQ(folder.entries(), std::vector<std::string>{"Velkor.ini"});
}

}  // namespace
}  // namespace velkor::testing
