// Numbers as the messages, the account and the reports show them.
#pragma once

#include <string>

namespace velkor::sim {

// A number without trailing zeros, and huge ones with an exponent.
std::string numberText(double value);

}  // namespace velkor::sim
