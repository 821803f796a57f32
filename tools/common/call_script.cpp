#include "common/call_script.h"

#include <dragonbox/dragonbox.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "settings/real_text.h"

namespace velkor::script {

namespace {

struct CallShape {
    CallName name;
    const char* text;
    ArgumentShape arguments;
};

constexpr CallShape kCallShapes[] = {
#define VELKOR_CALL_SHAPE(name) \
    {CallName::name, #name, argumentShapeOf<decltype(EntryPoints::name)>()},
    VELKOR_FOR_EACH_ENTRY_POINT(VELKOR_CALL_SHAPE)
#undef VELKOR_CALL_SHAPE
};

const CallShape* findShape(std::string_view word) {
    for (const CallShape& shape : kCallShapes) {
        if (word == shape.text) {
            return &shape;
        }
    }
    return nullptr;
}

const CallShape& shapeOf(CallName name) {
    return kCallShapes[static_cast<std::size_t>(name)];
}

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

std::vector<std::string_view> splitTokens(std::string_view line) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) {
            ++i;
        }
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i])) {
            ++i;
        }
        if (i > start) {
            tokens.push_back(line.substr(start, i - start));
        }
    }
    return tokens;
}

bool parseInt(std::string_view token, int32_t& value) {
    const char* end = token.data() + token.size();
    const auto result = std::from_chars(token.data(), end, value);
    return result.ec == std::errc() && result.ptr == end;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A real as std::from_chars reads a float in its general format, with a '+' allowed before
// the number: an optional '-', then decimal digits with an optional point and exponent,
// "inf", "infinity" or "nan" with an optional "(...)". No hexadecimal, no white space, and
// nothing beyond the float's range: a number that would round to infinity or, from digits
// that are not all zero, to zero, is refused. Read by the project's own conversion, so
// every build takes the same texts to the same floats.
bool parseReal(std::string_view token, float& value) {
    if (!token.empty() && token.front() == '+') {
        token.remove_prefix(1);
        if (!token.empty() && token.front() == '-') {
            return false;
        }
    }
    const std::string_view body = token.substr(!token.empty() && token.front() == '-' ? 1 : 0);
    if (body.empty() || !(isDigit(body[0]) || body[0] == '.' || body[0] == 'i' || body[0] == 'I' ||
                          body[0] == 'n' || body[0] == 'N')) {
        return false;  // a second sign, white space, or no number
    }
    if (body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        return false;
    }
    float read = 0.0f;
    if (readFloatPrefix(token, read) != token.size()) {
        return false;
    }
    if (std::isinf(read) && body[0] != 'i' && body[0] != 'I') {
        return false;  // a number beyond the largest float
    }
    if (read == 0.0f) {
        const std::size_t mantissaEnd = body.find_first_of("eE");
        const std::string_view mantissa = body.substr(0, mantissaEnd);
        if (mantissa.find_first_of("123456789") != std::string_view::npos) {
            return false;  // a number below half the smallest float
        }
    }
    value = std::isnan(read) ? std::copysign(std::numeric_limits<float>::quiet_NaN(), read) : read;
    return true;
}

// A script word in single quotes, for the messages. Built by appending: GCC 12 at -O3 warns
// that `"'" + std::string(word)` may copy overlapping memory (-Wrestrict), a false
// positive of that compiler in the string's insert at the front, which -Werror would turn
// into a failed Release build.
std::string quoted(std::string_view word) {
    std::string text;
    text.reserve(word.size() + 2);
    text += '\'';
    text.append(word);
    text += '\'';
    return text;
}

std::string lineError(int lineNumber, const std::string& what) {
    return "line " + std::to_string(lineNumber) + ": " + what;
}

}  // namespace

const char* callNameText(CallName name) {
    return shapeOf(name).text;
}

ArgumentShape argumentShape(CallName name) {
    return shapeOf(name).arguments;
}

Call elapseCall(float speed, int32_t time) {
    Call call{CallName::Elapse};
    call.real = speed;
    call.number = time;
    return call;
}

Call beaconCall(const BeaconData& beacon) {
    Call call{CallName::SetBeaconData};
    call.number = beacon.type;
    call.signal = beacon.signal;
    call.real = beacon.distance;
    call.optional = beacon.optional;
    return call;
}

ParseResult parseCallScript(std::string_view text) {
    ParseResult result;
    CallScript& script = result.script;
    int lineNumber = 0;
    std::size_t position = 0;
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(position, end - position);
        position = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const std::vector<std::string_view> tokens = splitTokens(line);
        if (tokens.empty() || tokens[0][0] == '#') {
            continue;
        }
        const std::string_view word = tokens[0];
        if (word == "module-ini" || word == "cwd-ini") {
            if (!script.calls.empty()) {
                result.error = lineError(lineNumber, std::string(word) +
                                                         " after the first call: settings "
                                                         "files come before the calls");
                return result;
            }
            // The file's line is everything after the blank that ends the keyword.
            const std::size_t wordEnd =
                static_cast<std::size_t>(word.data() - line.data()) + word.size();
            const std::string fileLine(wordEnd < line.size() ? line.substr(wordEnd + 1)
                                                             : std::string_view());
            auto& lines = word == "module-ini" ? script.moduleIni : script.cwdIni;
            if (!lines) {
                lines.emplace();
            }
            lines->push_back(fileLine);
            continue;
        }
        const CallShape* shape = findShape(word);
        if (shape == nullptr) {
            result.error = lineError(lineNumber, "unknown call " + quoted(word));
            return result;
        }
        static constexpr std::size_t kArgumentCount[] = {0, 1, 2, 4};
        const std::size_t wanted = kArgumentCount[static_cast<std::size_t>(shape->arguments)];
        if (tokens.size() - 1 != wanted) {
            result.error = lineError(lineNumber, std::string(shape->text) + " takes " +
                                                     std::to_string(wanted) + " argument" +
                                                     (wanted == 1 ? "" : "s") + ", not " +
                                                     std::to_string(tokens.size() - 1));
            return result;
        }
        Call call{shape->name};
        call.lineNumber = lineNumber;
        auto badInteger = [&](std::string_view token) {
            result.error = lineError(lineNumber, quoted(token) + " is not a 32-bit integer");
        };
        auto badReal = [&](std::string_view token) {
            result.error = lineError(lineNumber, quoted(token) + " is not a real number");
        };
        switch (shape->arguments) {
            case ArgumentShape::None:
                break;
            case ArgumentShape::OneInt:
                if (!parseInt(tokens[1], call.number)) {
                    badInteger(tokens[1]);
                    return result;
                }
                break;
            case ArgumentShape::SpeedAndTime:
                if (!parseReal(tokens[1], call.real)) {
                    badReal(tokens[1]);
                    return result;
                }
                if (!parseInt(tokens[2], call.number)) {
                    badInteger(tokens[2]);
                    return result;
                }
                break;
            case ArgumentShape::Beacon:
                if (!parseInt(tokens[1], call.number)) {
                    badInteger(tokens[1]);
                    return result;
                }
                if (!parseInt(tokens[2], call.signal)) {
                    badInteger(tokens[2]);
                    return result;
                }
                if (!parseReal(tokens[3], call.real)) {
                    badReal(tokens[3]);
                    return result;
                }
                if (!parseInt(tokens[4], call.optional)) {
                    badInteger(tokens[4]);
                    return result;
                }
                break;
        }
        script.calls.push_back(call);
    }
    return result;
}

namespace {

template <typename Real>
std::string shortestRealText(Real value) {
    if (std::isnan(value)) {
        return "nan";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    std::string text = std::signbit(value) ? "-" : "";
    if (value == Real(0)) {
        return text + "0";
    }
    // The fewest decimal digits that read back to the value: value = digits * 10^exponent.
    const auto shortest = jkj::dragonbox::to_decimal(value);
    const std::string digits = std::to_string(shortest.significand);
    const int count = static_cast<int>(digits.size());
    const int exponent = shortest.exponent;
    // Plain notation or scientific, whichever is shorter; plain on a tie.
    const int scientificExponent = exponent + count - 1;
    const int scientificLength =
        count + (count > 1 ? 1 : 0) + 2 + (std::abs(scientificExponent) >= 100 ? 3 : 2);
    const int plainLength = exponent >= 0        ? count + exponent
                            : -exponent >= count ? 2 - exponent
                                                 : count + 1;
    if (plainLength <= scientificLength) {
        if (exponent >= 0) {
            // A whole number: its exact digits, which the shortest ones only round (beyond
            // 64 bits, the shortest ones and their zeros, which read back alike).
            if (std::fabs(value) < Real(1e19)) {
                return text + std::to_string(static_cast<uint64_t>(std::fabs(value)));
            }
            return text.append(digits).append(static_cast<std::size_t>(exponent), '0');
        }
        // Appended piece by piece, not as `"." + text`: GCC 12 at -O3 warns falsely of
        // overlapping copies in a literal plus a string.
        if (-exponent >= count) {
            text += "0.";
            text.append(static_cast<std::size_t>(-exponent - count), '0');
            return text += digits;
        }
        // exponent < 0 here, and -exponent < count.
        const auto point = static_cast<std::size_t>(count) - static_cast<std::size_t>(-exponent);
        text.append(digits, 0, point);
        text += '.';
        return text.append(digits, point);
    }
    text += digits[0];
    if (count > 1) {
        text += '.';
        text.append(digits, 1);
    }
    text += scientificExponent < 0 ? "e-" : "e+";
    const int magnitude = std::abs(scientificExponent);
    if (magnitude < 10) {
        text += '0';
    }
    text += std::to_string(magnitude);
    return text;
}

}  // namespace

std::string formatShortestReal(float value) {
    return shortestRealText(value);
}

std::string formatShortestReal(double value) {
    return shortestRealText(value);
}

std::string formatCall(const Call& call) {
    const CallShape& shape = shapeOf(call.name);
    std::string line = shape.text;
    // Each argument is appended after its blank rather than joined as `" " + text`: see
    // quoted() for the compiler warning that form raises.
    auto argument = [&line](const std::string& text) {
        line += ' ';
        line += text;
    };
    switch (shape.arguments) {
        case ArgumentShape::None:
            break;
        case ArgumentShape::OneInt:
            argument(std::to_string(call.number));
            break;
        case ArgumentShape::SpeedAndTime:
            argument(formatShortestReal(call.real));
            argument(std::to_string(call.number));
            break;
        case ArgumentShape::Beacon:
            argument(std::to_string(call.number));
            argument(std::to_string(call.signal));
            argument(formatShortestReal(call.real));
            argument(std::to_string(call.optional));
            break;
    }
    return line;
}

std::string callScriptText(const CallScript& script) {
    std::string text = callScriptHead(script);
    for (const Call& call : script.calls) {
        text += formatCall(call);
        text += '\n';
    }
    return text;
}

std::string callScriptHead(const CallScript& script) {
    std::string text = "# Recorded by velkor-sim: the host calls of one run, for velkor-replay.\n";
    const auto addFile = [&text](const char* word,
                                 const std::optional<std::vector<std::string>>& lines) {
        if (!lines) {
            return;
        }
        for (const std::string& line : *lines) {
            text += std::string(word) + " " + line + "\n";
        }
    };
    addFile("module-ini", script.moduleIni);
    addFile("cwd-ini", script.cwdIni);
    return text;
}

}  // namespace velkor::script
