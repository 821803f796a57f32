// Output files are written completely or not at all, and a run's outputs as a set.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/command/output_file.h"

namespace velkor::sim {
namespace {

namespace fs = std::filesystem;

// Runs OutputFile and OutputSet against real files and checks what is left on disk after success,
// failure and abandonment. Each test gets a folder of its own, made empty before it and deleted
// after it, so counting the folder's entries is enough to reveal a leftover temporary. The tests
// follow one order of calls: add the targets, open, write through the references that add
// returned, then commit. Targets are read before the commit to show the old text still there, and
// again afterwards.
class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name keeps the folders of different tests apart, which matters because SetUp
        // and TearDown delete the whole folder.
        folder_ =
            fs::temp_directory_path() /
            ("velkor-output-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what a run that ended before TearDown may have left, since the entry counts rely
        // on an empty start.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Reads in binary so the bytes compare exactly. A missing file also gives an empty string, so
    // absence has to be checked with fs::exists.
    static std::string contents(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }
    // Counts direct entries only: a folder counts as one whatever it holds, and a symlink counts
    // too.
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
};

TEST_F(OutputFileTest, CommitPutsTheWholeTextInPlaceOfTheOldFile) {
    const fs::path target = folder_ / "chart.svg";
    // The unnamed stream closes at the end of the statement, so the old text is on disk before the
    // set is opened.
    std::ofstream(target) << "old";
    {
        OutputSet set;
        OutputFile& file = set.add(target.string());
        ASSERT_TRUE(set.open());
        file.write("new ");
        EXPECT_EQ(contents(target), "old");  // nothing shows before the commit
        file.write("text");
        ASSERT_TRUE(set.commit()) << set.error();
    }
    EXPECT_EQ(contents(target), "new text");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(OutputFileTest, AnOutputNeverCommittedLeavesTheOldFileAndNoTrace) {
    const fs::path target = folder_ / "trace.csv";
    std::ofstream(target) << "old";
    {
        // Leaves its block without a commit, so the checks below see what destruction leaves
        // behind.
        OutputFile file(target.string());
        ASSERT_TRUE(file.open());
        file.write("half a trace");
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(OutputFileTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    // The parent folder is never created, which makes open fail; the count of 0 also shows that
    // open did not create it.
    const fs::path target = folder_ / "missing" / "run.calls";
    OutputSet set;
    set.add(target.string());
    EXPECT_FALSE(set.open());
    EXPECT_NE(set.error().find(target.string()), std::string::npos) << set.error();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(OutputFileTest, ANamePlantedWhereTheTemporaryGoesIsNeverWrittenThrough) {
    const fs::path target = folder_ / "chart.svg";
    const fs::path elsewhere = folder_ / "elsewhere";
    std::ofstream(elsewhere) << "not to be touched";
    // This name has to match the one the output tries for its temporary, or the test would pass
    // without meeting the link.
    fs::create_symlink(elsewhere,
                       target.string() + ".tmp-" + std::to_string(static_cast<long>(::getpid())));
    OutputSet set;
    OutputFile& file = set.add(target.string());
    ASSERT_TRUE(set.open()) << set.error();
    file.write("chart");
    ASSERT_TRUE(set.commit()) << set.error();
    EXPECT_EQ(contents(target), "chart");
    EXPECT_EQ(contents(elsewhere), "not to be touched");
}

TEST_F(OutputFileTest, ASetPutsEveryFileInPlaceOnlyWhenAllAreComplete) {
    std::ofstream(folder_ / "a.svg") << "old a";
    OutputSet set;
    // This reference is used after the next add, so add must keep earlier files where they are.
    OutputFile& a = set.add((folder_ / "a.svg").string());
    OutputFile& b = set.add((folder_ / "b.csv").string());
    ASSERT_TRUE(set.open()) << set.error();
    a.write("new a");
    b.write("new b");
    EXPECT_EQ(contents(folder_ / "a.svg"), "old a");
    EXPECT_FALSE(fs::exists(folder_ / "b.csv"));
    ASSERT_TRUE(set.commit()) << set.error();
    EXPECT_EQ(contents(folder_ / "a.svg"), "new a");
    EXPECT_EQ(contents(folder_ / "b.csv"), "new b");
    EXPECT_EQ(filesInFolder(), 2u);
}

TEST_F(OutputFileTest, ASetThatCannotOpenOneFileLeavesNothing) {
    std::ofstream(folder_ / "a.svg") << "old a";
    OutputSet set;
    set.add((folder_ / "a.svg").string());
    // Added second, so a.svg comes first in the set; the final count of 1 shows that no temporary
    // for it remains.
    set.add((folder_ / "missing" / "b.csv").string());
    EXPECT_FALSE(set.open());
    EXPECT_NE(set.error().find("missing/b.csv: No such file or directory"), std::string::npos)
        << set.error();
    EXPECT_EQ(contents(folder_ / "a.svg"), "old a");
    EXPECT_EQ(filesInFolder(), 1u);
}

// The second file cannot be put in place (a folder took its name during the run): the
// first, already in place, gets its old file back, and a file that was new goes again.
TEST_F(OutputFileTest, ASetGivesBackTheOldFilesWhenOneCannotBePutInPlace) {
    std::ofstream(folder_ / "a.svg") << "old a";
    OutputSet set;
    OutputFile& a = set.add((folder_ / "a.svg").string());
    OutputFile& n = set.add((folder_ / "new.calls").string());
    OutputFile& b = set.add((folder_ / "b.csv").string());
    ASSERT_TRUE(set.open()) << set.error();
    a.write("new a");
    n.write("new");
    b.write("new b");
    // Made after open, so that the failure falls in commit; a file cannot be renamed over a
    // folder.
    fs::create_directories(folder_ / "b.csv" / "inside");
    EXPECT_FALSE(set.commit());
    EXPECT_NE(set.error().find("cannot put " + (folder_ / "b.csv").string() + " in place"),
              std::string::npos)
        << set.error();
    EXPECT_NE(set.error().find("no output file was changed"), std::string::npos) << set.error();
    EXPECT_EQ(contents(folder_ / "a.svg"), "old a");
    EXPECT_FALSE(fs::exists(folder_ / "new.calls"));
    EXPECT_EQ(filesInFolder(), 2u) << "a.svg and the folder b.csv, no temporary or kept file";
}

}  // namespace
}  // namespace velkor::sim
