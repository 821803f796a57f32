// Output files are written completely or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "sim/output_file.h"

namespace velkor::sim {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() /
            ("velkor-output-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    static std::string contents(const fs::path& path) {
        std::ifstream file(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    }
    std::size_t filesInFolder() const {
        return static_cast<std::size_t>(
            std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

    fs::path folder_;
};

TEST_F(OutputFileTest, CommitPutsTheWholeTextInPlaceOfTheOldFile) {
    const fs::path target = folder_ / "chart.svg";
    std::ofstream(target) << "old";
    {
        OutputFile file(target.string());
        ASSERT_TRUE(file.open());
        file.write("new ");
        EXPECT_EQ(contents(target), "old");  // nothing shows before the commit
        file.write("text");
        ASSERT_TRUE(file.commit()) << file.error();
    }
    EXPECT_EQ(contents(target), "new text");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(OutputFileTest, AnOutputNeverCommittedLeavesTheOldFileAndNoTrace) {
    const fs::path target = folder_ / "trace.csv";
    std::ofstream(target) << "old";
    {
        OutputFile file(target.string());
        ASSERT_TRUE(file.open());
        file.write("half a trace");
    }
    EXPECT_EQ(contents(target), "old");
    EXPECT_EQ(filesInFolder(), 1u);
}

TEST_F(OutputFileTest, AFileThatCannotBeWrittenIsReportedAndLeavesNothing) {
    const fs::path target = folder_ / "missing" / "run.calls";
    std::string error;
    EXPECT_FALSE(writeOutputFile(target.string(), "text", error));
    EXPECT_NE(error.find(target.string()), std::string::npos) << error;
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(filesInFolder(), 0u);
}

}  // namespace
}  // namespace velkor::sim
