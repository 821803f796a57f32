// velkor-web-timing [--runs N] [--flags F] SCENARIO...
//
// Times the web page's run natively: the same function the page calls in its WebAssembly
// module, called in-process N times for each scenario. Prints one JSON line per scenario
// with the milliseconds of each run, for the page's benchmark to set beside the browser's.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "web/web_api.h"
#include "web/web_parts.h"

int main(int argc, char** argv) {
    int runs = 10;
    int flags = kVelkorChart;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--runs" || argument == "--flags") && i + 1 < argc) {
            (argument == "--runs" ? runs : flags) = std::atoi(argv[++i]);
        } else {
            paths.push_back(argument);
        }
    }
    if (paths.empty() || runs < 1) {
        std::fprintf(stderr, "usage: velkor-web-timing [--runs N] [--flags F] SCENARIO...\n");
        return 2;
    }
    for (const std::string& path : paths) {
        std::ifstream file(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(file)),
                               std::istreambuf_iterator<char>());
        if (!file.good() && !file.eof()) {
            std::fprintf(stderr, "velkor-web-timing: cannot read %s\n", path.c_str());
            return 2;
        }
        velkor::web::Json line{{"scenario", path}, {"ms", velkor::web::Json::array()}};
        for (int run = 0; run < runs; ++run) {
            const auto start = std::chrono::steady_clock::now();
            const int status = velkor_run(text.data(), text.size(), "scenario.toml", flags);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            if (status != 0) {
                std::fprintf(stderr, "velkor-web-timing: %s was refused\n", path.c_str());
                return 2;
            }
            line["ms"].push_back(took.count());
        }
        std::fputs((velkor::web::resultText(line) + "\n").c_str(), stdout);
    }
    return 0;
}
