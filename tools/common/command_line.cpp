/*
 * Prepares a CLI11 app with the shared conventions, runs the parse, and turns a failure into one
 * line on the error stream plus an exit code. applyToolConventions has to run before
 * parseToolCommandLine, since its allow_extras keeps stray arguments for the later look through
 * them. Library messages pass through problemText, which matches CLI11's English wording and
 * otherwise returns the text unchanged. The two validators check number texts by scanning runs of
 * digits, and the integer one also rewrites its text.
 */
#include "common/command_line.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>
#include <ostream>

#include "common/exit_codes.h"
#include "common/project_version.h"

namespace velkor {

namespace {

bool isDigit(char c) {
    // isdigit is undefined for negative values other than EOF, which a plain char can hold for
    // non-ASCII bytes, hence the cast.
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The length of the run of digits at position i.
std::size_t digitsAt(const std::string& text, std::size_t i) {
    std::size_t n = 0;
    // A position at or past the end gives 0, so callers may pass the index just after a sign or a
    // point unchecked.
    while (i + n < text.size() && isDigit(text[i + n])) {
        ++n;
    }
    return n;
}

// A stray argument, as the message names it.
std::string strayArgument(const std::string& argument) {
    // "-x" counts as an option, while "-5", "-.5" and a lone "-" count as plain arguments.
    const bool looksLikeOption =
        argument.size() > 1 && argument[0] == '-' && !isDigit(argument[1]) && argument[1] != '.';
    return (looksLikeOption ? "unknown option " : "unexpected argument ") + argument;
}

// The subcommand the command line reached: the deepest one parsed.
const CLI::App& reachedCommand(const CLI::App& app) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? app : reachedCommand(*parsed.front());
}

}  // namespace

std::string reachedCommandName(const CLI::App& app) {
    const std::vector<CLI::App*> parsed = app.get_subcommands();
    return parsed.empty() ? app.get_name()
                          : app.get_name() + " " + reachedCommandName(*parsed.front());
}

namespace {

// CLI11's message in the tools' words where its own is unclear.
std::string problemText(const CLI::App& app, const CLI::ParseError& error) {
    const std::string what = error.what();
    if (what == "A subcommand is required") {
        std::string names;
        // The empty filter lists every declared subcommand; the call without arguments used above
        // gives only the parsed ones. Three names come out as "a, b or c".
        const auto subcommands = reachedCommand(app).get_subcommands({});
        for (std::size_t i = 0; i < subcommands.size(); ++i) {
            names += (i == 0 ? "" : i + 1 == subcommands.size() ? " or " : ", ");
            names += subcommands[i]->get_name();
        }
        return "say what to do: " + names;
    }
    const std::size_t oneRequired = what.find(": 1 required ");
    const std::string missing = " missing";
    // Both the marker and the ending must match: "--out: 1 required TEXT missing" becomes "--out
    // needs its value: TEXT".
    if (oneRequired != std::string::npos && what.size() > missing.size() &&
        what.compare(what.size() - missing.size(), missing.size(), missing) == 0) {
        const std::size_t kind = oneRequired + std::string(": 1 required ").size();
        return what.substr(0, oneRequired) +
               " needs its value: " + what.substr(kind, what.size() - missing.size() - kind);
    }
    const std::size_t atMostOne = what.find(": At Most 1 required but received ");
    if (atMostOne != std::string::npos) {
        return what.substr(0, atMostOne) + " is given more than once";
    }
    return what;
}

}  // namespace

void applyToolConventions(CLI::App& app, const std::string& tool, const std::string& exitCodes) {
    app.name(tool);
    app.footer(exitCodes);
    app.set_version_flag("--version", tool + " " + kProjectVersion,
                         "Print the tool's name and version and exit");
    // Stray arguments are kept so that they can be named before any other problem.
    app.allow_extras();
    // The same command line on every system: on Windows too, "/name" is a path, not an option.
    app.allow_windows_style_options(false);
    app.get_formatter()->column_width(34);
}

std::optional<int> parseToolCommandLine(CLI::App& app, int argc, const char* const* argv,
                                        std::ostream& out, std::ostream& err) {
    std::string problem;
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        // Success derives from ParseError, so this clause must stand first, or a request for help
        // would be reported as a problem.
        return app.exit(done, out, err);  // --help, --version
    } catch (const CLI::ParseError& error) {
        problem = problemText(app, error);
    }
    // Searches the subcommands too. A stray argument replaces the parse error, because a mistyped
    // option can itself cause an error such as a missing required one.
    const std::vector<std::string> stray = app.remaining(true);
    if (!stray.empty()) {
        problem = strayArgument(stray.front());
    }
    if (problem.empty()) {
        return std::nullopt;
    }
    const std::string command = reachedCommandName(app);
    err << command << ": " << problem << "; " << command << " --help lists the options\n";
    return kExitBadInput;
}

CLI::Validator decimalInteger() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
            const std::size_t digits = digitsAt(text, i);
            // Refuses an empty text, a lone sign, and anything after the digits, such as "12a" or
            // "0x10".
            if (digits == 0 || i + digits != text.size()) {
                return "'" + text + "' is not a whole number in decimal digits";
            }
            // Leading zeros go, so that the number is never read as octal.
            const bool negative = text[0] == '-';
            // Stops before the last digit, so "000" keeps one zero. "-007" becomes "-7" and "+5"
            // becomes "5", as from_chars accepts no plus sign.
            while (i + 1 < text.size() && text[i] == '0') {
                ++i;
            }
            std::string canonical = negative ? "-" : "";
            canonical += text.substr(i);
            int64_t value = 0;
            const auto read =
                std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
            // Reading into 64 bits lets 2147483648 be read and then refused by the range; a number
            // too long even for that sets ec and leaves value at 0, so ec must be tested as well.
            if (read.ec != std::errc() || value < std::numeric_limits<int32_t>::min() ||
                value > std::numeric_limits<int32_t>::max()) {
                return text + " lies outside the 32-bit range -2147483648 to 2147483647";
            }
            // The rewritten text is what CLI11 converts afterwards, and an empty return means
            // accepted. The refusals above leave the text as typed.
            text = canonical;
            return {};
        },
        "");
}

CLI::Validator decimalReal() {
    return CLI::Validator(
        [](std::string& text) -> std::string {
            std::size_t i = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
            const std::size_t whole = digitsAt(text, i);
            i += whole;
            std::size_t fraction = 0;
            if (i < text.size() && text[i] == '.') {
                fraction = digitsAt(text, i + 1);
                i += 1 + fraction;
            }
            // One digit on either side of the point is enough: "5." and ".5" pass, "." does not.
            bool good = whole + fraction > 0;
            if (good && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
                    ++j;
                }
                const std::size_t exponent = digitsAt(text, j);
                // An exponent mark needs digits after it, so "1e" and "1e+" are refused and "1e+5"
                // passes.
                good = exponent > 0;
                i = j + exponent;
            }
            if (!good || i != text.size()) {
                return "'" + text + "' is not a number in decimal digits, such as 430.5";
            }
            // Only the form is checked here, not the size: "1e999" passes, and the text stays as
            // typed.
            return {};
        },
        "");
}

}  // namespace velkor
