// The settings file on Windows, through the DLL as a host loads it: found beside the
// library from the path the loader reports for the library, read at process attach, and
// read again (or created again) whenever the host process starts a thread.
//
//   velkor_windows_tests --plugin=Velkor.dll [--only=PART-OF-A-TEST-NAME]
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "check.h"
#include "common/host_arrays.h"
#include "common/plugin_library.h"
#include "file_tree.h"

namespace fs = std::filesystem;
using namespace velkor;

namespace {

fs::path builtPlugin;

constexpr int kSpeedBarPanel = 77;
constexpr int kPatternBarPanel = 78;
constexpr int32_t kUntouched = script::kArraySentinel;

// The file the plug-in creates from its defaults.
const std::vector<std::string> kDefaultFileLines = {"[DATA]",
                                                    "PEnabled=1",
                                                    "EBEnabled=0",
                                                    "PMaxspeed=120",
                                                    "Pdecelerate=2.400000",
                                                    "Margin=10",
                                                    "BarFullGauge=140.000000",
                                                    "BarFullNumber=60",
                                                    "DIR=0",
                                                    "WarningPattern=0",
                                                    "Version=ver.3.10"};

// The lines of a text file without their line ends; nothing when it does not exist.
std::optional<std::vector<std::string>> fileLines(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

void writeFile(const fs::path& path, const std::vector<std::string>& lines) {
    std::ofstream file(path, std::ios::binary);
    for (const std::string& line : lines) {
        file << line << "\r\n";
    }
    file.close();
    REQUIRE(!file.fail(), "cannot write " << path.string());
}

// Every file anywhere below the folder, in order.
std::set<fs::path> filesBelow(const fs::path& folder) {
    const std::vector<fs::path> found = windows_test::filesBelow(folder);
    return std::set<fs::path>(found.begin(), found.end());
}

DWORD WINAPI threadDoingNothing(LPVOID) {
    return 0;
}

// What a host does when it starts a thread: every loaded library gets its thread-attach
// notification on the new thread before the thread runs. Returns when the thread has ended.
void startHostThread() {
    const HANDLE thread = CreateThread(nullptr, 0, threadDoingNothing, nullptr, 0, nullptr);
    REQUIRE(thread != nullptr, "CreateThread failed: " << GetLastError());
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
}

// A copy of the DLL at a path of the test's choice, loaded and started as a host does,
// with the settings it works with read back from what Elapse writes.
class LoadedPlugin {
public:
    explicit LoadedPlugin(const fs::path& library) {
        windows_test::makeFolders(library.parent_path());
        windows_test::copyFile(builtPlugin, library);
        loaded_ = library_.open(library.string());
        if (loaded_) {
            const EntryPoints& e = library_.entryPoints();
            e.Load();
            VehicleSpec spec{};
            spec.brakeNotches = 8;
            e.SetVehicleSpec(spec);
            e.Initialize(0);
        }
    }

    bool loaded() const { return loaded_; }
    const std::string& error() const { return library_.error(); }

    // BarFullNumber: the pattern bar is full while the pattern protection is off.
    int32_t barFullNumber() { return frame(0.0f)[kPatternBarPanel]; }

    // The speed bar at 70 km/h with the pattern protection switched on: it shows
    // BarFullNumber * 70 / BarFullGauge, truncated.
    int32_t speedBarAt70() {
        BeaconData aspectSpeed{};
        aspectSpeed.type = 27;
        aspectSpeed.optional = 2120;  // aspect 2 allows 120 km/h: protection on
        library_.entryPoints().SetSignal(2);
        library_.entryPoints().SetBeaconData(aspectSpeed);
        return frame(70.0f)[kSpeedBarPanel];
    }

private:
    std::vector<int32_t> frame(float speed) {
        std::vector<int32_t> panel(script::kArrayEntries, kUntouched);
        std::vector<int32_t> sound(script::kArrayEntries, kUntouched);
        VehicleState state{};
        state.speed = speed;
        state.time = time_ += 100;
        library_.entryPoints().Elapse(state, panel.data(), sound.data());
        return panel;
    }

    host::PluginLibrary library_;
    bool loaded_ = false;
    int32_t time_ = 0;
};

// A fresh folder of the test's own, the process's working folder until it is removed
// again, so that a file the plug-in writes in the working folder shows there too.
class Workspace {
public:
    explicit Workspace(const std::string& name)
        : root_(fs::temp_directory_path() /
                ("velkor-" + std::to_string(GetCurrentProcessId()) + "-" + name)),
          previous_(fs::current_path()) {
        windows_test::removeTree(root_);
        windows_test::makeFolders(root_);
        fs::current_path(root_);
    }
    ~Workspace() {
        try {
            fs::current_path(previous_);
            windows_test::removeTree(root_);
        } catch (const std::exception& error) {
            std::printf("cannot clean up: %s\n", error.what());
        }
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const fs::path& root() const { return root_; }

    // A path below the root whose text is `length` characters long (or one more), made
    // of folders of at most 200 characters and ending in `lastName`.
    fs::path pathOfLength(std::size_t length, const std::string& lastName) const {
        fs::path path = root_;
        for (;;) {
            const std::size_t total = path.string().size() + 1 + lastName.size();
            if (total >= length) {
                break;
            }
            const std::size_t folder = std::max<std::size_t>(length - total - 1, 1);
            path /= std::string(std::min<std::size_t>(folder, 200), 'f');
        }
        return path / lastName;
    }

private:
    fs::path root_;
    fs::path previous_;
};

#define REQUIRE_LOADED(plugin) REQUIRE((plugin).loaded(), (plugin).error())

struct NamingCase {
    const char* folder;   // below the test's root; may hold ".dll" itself
    const char* library;  // the name the DLL is loaded under
    const char* settings;
};

// The extension of the library's file name, whatever its letters, becomes ".ini"; the
// folder names never change.
const NamingCase kNamingCases[] = {
    {"plain", "Velkor.dll", "Velkor.ini"},
    {"upper", "VELKOR.DLL", "VELKOR.ini"},
    {"train.dll", "Velkor.dll", "Velkor.ini"},
    {"train.dll\\more.dll", "VELKOR.DLL", "VELKOR.ini"},
    {"dotted", "Velkor.x64.dll", "Velkor.x64.ini"},
};

void settingsFileBesideTheLibraryIsReadOrCreated() {
    const Workspace workspace("naming");
    for (const NamingCase& naming : kNamingCases) {
        const check::Context context(std::string(naming.folder) + "\\" + naming.library);
        const fs::path folder = workspace.root() / naming.folder;
        const fs::path settingsFile = folder / naming.settings;
        windows_test::makeFolders(folder);
        {
            writeFile(settingsFile, {"[DATA]", "BarFullNumber=47"});
            LoadedPlugin plugin(folder / naming.library);
            REQUIRE_LOADED(plugin);
            CHECK_EQ(plugin.barFullNumber(), 47, "the file beside the library was not read");
        }
        fs::remove(settingsFile);
        {
            LoadedPlugin plugin(folder / naming.library);
            REQUIRE_LOADED(plugin);
            CHECK_EQ(plugin.barFullNumber(), 60);
        }
        CHECK_EQ(fileLines(settingsFile), kDefaultFileLines, "not created where it belongs");
        CHECK_EQ(filesBelow(workspace.root()),
                 (std::set<fs::path>{folder / naming.library, settingsFile}));
        windows_test::removeTree(workspace.root() / naming.folder);
    }
}

void editedFileIsReadWhenTheHostStartsAThread() {
    const Workspace workspace("edited");
    const fs::path settingsFile = workspace.root() / "Velkor.ini";
    writeFile(settingsFile, {"[DATA]", "BarFullNumber=50"});
    LoadedPlugin plugin(workspace.root() / "Velkor.dll");
    REQUIRE_LOADED(plugin);
    REQUIRE(plugin.barFullNumber() == 50);

    writeFile(settingsFile, {"[DATA]", "BarFullNumber=70", "BarFullGauge=112.5"});
    CHECK_EQ(plugin.barFullNumber(), 50, "read again before any thread started");
    startHostThread();
    CHECK_EQ(plugin.barFullNumber(), 70);
    CHECK_EQ(plugin.speedBarAt70(), static_cast<int32_t>(70 * 70.0 / 112.5));
}

void deletedFileIsCreatedAgainFromTheValuesInMemory() {
    const Workspace workspace("deleted");
    const fs::path settingsFile = workspace.root() / "Velkor.ini";
    const std::vector<std::string> edited = {"[DATA]", "BarFullNumber=55", "Pdecelerate=3.5"};
    writeFile(settingsFile, edited);
    LoadedPlugin plugin(workspace.root() / "Velkor.dll");
    REQUIRE_LOADED(plugin);
    CHECK_EQ(fileLines(settingsFile), edited, "an existing file is never written");

    fs::remove(settingsFile);
    startHostThread();
    std::vector<std::string> expected = kDefaultFileLines;
    expected[4] = "Pdecelerate=3.500000";
    expected[7] = "BarFullNumber=55";
    CHECK_EQ(fileLines(settingsFile), expected);
    CHECK_EQ(plugin.barFullNumber(), 55);
}

void realValuesReadTheSameWhateverTheHostsLocale() {
    // The host process may run in a locale whose decimal separator is a comma.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    REQUIRE(std::setlocale(LC_ALL, "German_Germany.1252") != nullptr);
    struct RestoreLocale {
        std::string name;
        ~RestoreLocale() { std::setlocale(LC_ALL, name.c_str()); }
    } restore{before};
    REQUIRE(std::strtod("2,5", nullptr) == 2.5, "the locale does not use a comma");

    const Workspace workspace("locale");
    const fs::path settingsFile = workspace.root() / "Velkor.ini";
    writeFile(settingsFile, {"[DATA]"});
    LoadedPlugin plugin(workspace.root() / "Velkor.dll");
    REQUIRE_LOADED(plugin);
    writeFile(settingsFile, {"[DATA]", "BarFullGauge=112.5"});
    startHostThread();
    CHECK_EQ(plugin.speedBarAt70(), static_cast<int32_t>(60 * 70.0 / 112.5));
}

void libraryPathLongerThan259CharactersIsUsedWhole() {
    // A long extension keeps the settings file's own path short enough for the profile
    // calls, which take no more than 259 characters.
    const Workspace workspace("long");
    const std::string library = "Velkor.library-file-with-a-long-extension";
    const fs::path libraryPath = workspace.pathOfLength(280, library);
    const fs::path settingsFile = libraryPath.parent_path() / "Velkor.ini";
    REQUIRE(libraryPath.string().size() > 259);
    REQUIRE(settingsFile.string().size() < 260);

    LoadedPlugin plugin(libraryPath);
    REQUIRE_LOADED(plugin);
    CHECK_EQ(fileLines(settingsFile), kDefaultFileLines);
    writeFile(settingsFile, {"[DATA]", "BarFullNumber=65"});
    startHostThread();
    CHECK_EQ(plugin.barFullNumber(), 65);
}

void libraryPathIsNeverCutShort() {
    // The library's folder name holds a dot and runs past character 259: the first 259
    // characters of the path would name a file "settings.ini" in the folder above it.
    const Workspace workspace("cut");
    const fs::path parent = workspace.pathOfLength(150, "parent");
    const fs::path folder = parent / ("settings." + std::string(140, 's'));
    REQUIRE(folder.string().size() > 259);
    REQUIRE((parent / "settings.ini").string().size() < 260);
    {
        LoadedPlugin plugin(folder / "Velkor.dll");
        REQUIRE_LOADED(plugin);
        startHostThread();
        CHECK_EQ(plugin.barFullNumber(), 60);
    }
    // The file beside the library has a path too long for the profile calls: it is taken
    // as missing and cannot be written, and no file of another name takes its place.
    CHECK_EQ(filesBelow(workspace.root()), std::set<fs::path>{folder / "Velkor.dll"});
}

}  // namespace

int main(int argc, char** argv) {
    std::string only;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.rfind("--plugin=", 0) == 0) {
            builtPlugin = fs::absolute(argument.substr(9));
        } else if (argument.rfind("--only=", 0) == 0) {
            only = argument.substr(7);
        }
    }
    if (builtPlugin.empty() || !fs::is_regular_file(builtPlugin)) {
        std::fprintf(stderr, "usage: %s --plugin=Velkor.dll [--only=PART-OF-A-TEST-NAME]\n",
                     argv[0]);
        return 2;
    }
    return check::runTests(
        {
            {"SettingsFileBesideTheLibraryIsReadOrCreated",
             settingsFileBesideTheLibraryIsReadOrCreated},
            {"EditedFileIsReadWhenTheHostStartsAThread", editedFileIsReadWhenTheHostStartsAThread},
            {"DeletedFileIsCreatedAgainFromTheValuesInMemory",
             deletedFileIsCreatedAgainFromTheValuesInMemory},
            {"RealValuesReadTheSameWhateverTheHostsLocale",
             realValuesReadTheSameWhateverTheHostsLocale},
            {"LibraryPathLongerThan259CharactersIsUsedWhole",
             libraryPathLongerThan259CharactersIsUsedWhole},
            {"LibraryPathIsNeverCutShort", libraryPathIsNeverCutShort},
        },
        only);
}
