// What reading a real value text costs while a settings file loads: short everyday texts,
// and texts as long as the 255 characters a value can hold, the slowest being long digit
// strings whose value needs a large power of ten (subnormal and halfway cases).
#include <benchmark/benchmark.h>

#include <string>

#include "settings/real_text.h"

using namespace velkor;

namespace {

void readText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        double value = 0.0;
        benchmark::DoNotOptimize(textToReal(text, value));
        benchmark::DoNotOptimize(value);
    }
}

const std::string kShort = "2.4";
const std::string kHexadecimal = "0x1.8p1";
const std::string kDigits255 = std::string(255, '7');
const std::string kSubnormal255 = "4." + std::string(248, '9') + "e-324";
const std::string kHalfway255 = "9007199254740993." + std::string(238, '0');

}  // namespace

BENCHMARK_CAPTURE(readText, short_decimal, kShort);
BENCHMARK_CAPTURE(readText, hexadecimal, kHexadecimal);
BENCHMARK_CAPTURE(readText, digits_255, kDigits255);
BENCHMARK_CAPTURE(readText, subnormal_255, kSubnormal255);
BENCHMARK_CAPTURE(readText, halfway_255, kHalfway255);

BENCHMARK_MAIN();
