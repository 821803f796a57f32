// The built-in demo: the text of examples/demo.toml, built into velkor-sim.
#pragma once

namespace velkor::sim {

extern const char* const kDemoScenarioText;
inline constexpr const char* kDemoScenarioName = "demo.toml";

}  // namespace velkor::sim
