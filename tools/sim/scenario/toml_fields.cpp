/*
 * Turns nodes of a parsed TOML document into checked C++ values and stops at the first one that is
 * wrong. A Fields is built over one table and refuses unknown keys in its constructor, before a
 * value can be read from it. The typed readers look up a node, check its type and return a plain
 * value; the limit checks take such a value and pass it through. Failures end in
 * FieldSource::fail, which builds the message and throws FieldProblem. A Fields holds references
 * to its source and table, so both must outlive it.
 */
#include "sim/scenario/toml_fields.h"
#include "sim/text/number_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <limits>

namespace velkor::sim {

namespace {

// Counts the single-character insertions, deletions and replacements that turn a into b, ignoring
// case, and keeps just one row of the table in memory. "brak" against "brake" gives 1, and "Brake"
// against "brake" gives 0.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Holds the previous row's value at j - 1, which the write to row[j - 1] has already
        // replaced.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) ==
                              std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Static, so the reference stays valid after the call; a Fields built on this table keeps it.
const toml::table& emptyTable() {
    static const toml::table empty;
    return empty;
}

}  // namespace

// Callers rely on this not returning: required(), for one, dereferences its pointer straight after
// the null check.
void FieldSource::fail(const toml::source_region& where, const std::string& key,
                       const std::string& what) const {
    std::string message = sourceName_;
    // Line 0: a table the file does not have, which has no place in it.
    if (where.begin.line != 0) {
        message += ':';
        message += std::to_string(where.begin.line);
        message += ':';
        message += std::to_string(where.begin.column);
    }
    message += ": ";
    message += key;
    message += ": ";
    message += what;
    throw FieldProblem{std::move(message)};
}

// known is searched here and not stored, so a temporary list will do.
Fields::Fields(const FieldSource& source, const toml::table& table, std::string path,
               const std::vector<std::string_view>& known)
    : source_(source), table_(table), path_(std::move(path)) {
    for (auto&& [key, node] : table_) {
        const std::string_view name = key.str();
        if (std::find(known.begin(), known.end(), name) != known.end()) {
            continue;
        }
        std::string what = "unknown key";
        std::string_view closest;
        // Starting at 3 with a strict comparison limits suggestions to names at most 2 edits away,
        // and the first of several equally close names wins.
        std::size_t best = 3;
        for (std::string_view candidate : known) {
            const std::size_t distance = editDistance(name, candidate);
            if (distance < best) {
                best = distance;
                closest = candidate;
            }
        }
        if (!closest.empty()) {
            what += " (did you mean " + std::string(closest) + "?)";
        }
        source_.fail(key.source(), keyPath(name), what);
    }
}

// The path "route" and the key "signal" give "route.signal"; an empty path leaves the key alone.
std::string Fields::keyPath(std::string_view key) const {
    return path_.empty() ? std::string(key) : path_ + "." + std::string(key);
}

std::string Fields::itemPath(std::string_view key, std::size_t index) const {
    return keyPath(key) + "[" + std::to_string(index + 1) + "]";
}

void Fields::fail(std::string_view key, const std::string& what) const {
    const toml::node* node = find(key);
    source_.fail(node ? node->source() : table_.source(), keyPath(key), what);
}

// The reference points into the parsed document, as do the pointers from tables(), so the document
// must stay alive while they are used.
const toml::node& Fields::required(std::string_view key) const {
    const toml::node* node = find(key);
    if (node == nullptr) {
        source_.fail(table_.source(), keyPath(key), "missing");
    }
    return *node;
}

double Fields::real(std::string_view key, double fallback) const {
    return has(key) ? realOf(key, required(key)) : fallback;
}

double Fields::real(std::string_view key) const {
    return realOf(key, required(key));
}

// The node comes in beside the key because the key may be an item name such as
// "power_acceleration[2]", which find() could not look up. Errors are therefore placed by the node
// itself.
double Fields::realOf(std::string_view key, const toml::node& node) const {
    double value = 0.0;
    if (const auto* integer = node.as_integer()) {
        value = static_cast<double>(integer->get());
    } else if (const auto* floating = node.as_floating_point()) {
        value = floating->get();
    } else {
        source_.fail(node.source(), keyPath(key), "must be a number");
    }
    // TOML can write inf and nan, so a floating-point node may still hold no usable number.
    if (!std::isfinite(value)) {
        source_.fail(node.source(), keyPath(key), "must be a finite number");
    }
    return value;
}

int32_t Fields::integer(std::string_view key, int32_t fallback) const {
    return has(key) ? integerOf(key, required(key)) : fallback;
}

int32_t Fields::integer(std::string_view key) const {
    return integerOf(key, required(key));
}

// A value written 3.0 is a TOML float and is refused, not converted.
int32_t Fields::integerOf(std::string_view key, const toml::node& node) const {
    const auto* integer = node.as_integer();
    if (integer == nullptr) {
        source_.fail(node.source(), keyPath(key), "must be a whole number");
    }
    const int64_t value = integer->get();
    // Compared in 64 bits before the cast, which would change a value that is too large:
    // 2147483648 is one too many and fails.
    if (value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max()) {
        source_.fail(node.source(), keyPath(key), "does not fit a 32-bit integer");
    }
    return static_cast<int32_t>(value);
}

// Only an absent key gives the fallback; a value of the wrong type fails. text() works the same
// way.
bool Fields::boolean(std::string_view key, bool fallback) const {
    const toml::node* node = find(key);
    if (node == nullptr) {
        return fallback;
    }
    const auto* value = node->as_boolean();
    if (value == nullptr) {
        fail(key, "must be true or false");
    }
    return value->get();
}

std::string Fields::text(std::string_view key, const std::string& fallback) const {
    const toml::node* node = find(key);
    if (node == nullptr) {
        return fallback;
    }
    const auto* value = node->as_string();
    if (value == nullptr) {
        fail(key, "must be a text in quotes");
    }
    return value->get();
}

// The negated comparison would refuse a NaN too. A fallback passed in as value is checked like one
// from the file.
double Fields::positive(std::string_view key, double value) const {
    if (!(value > 0.0)) {
        fail(key, "must be more than 0, not " + numberText(value));
    }
    return value;
}

double Fields::notNegative(std::string_view key, double value) const {
    if (value < 0.0) {
        fail(key, "must be 0 or more, not " + numberText(value));
    }
    return value;
}

// Both limits are themselves allowed. The message puts meaning right after the number, so it must
// read on from it.
int32_t Fields::inRange(std::string_view key, int32_t value, int32_t lowest, int32_t highest,
                        const std::string& meaning) const {
    if (value < lowest || value > highest) {
        fail(key, std::to_string(value) + " " + meaning);
    }
    return value;
}

double Fields::within(std::string_view key, double value, double lowest, double highest,
                      const std::string& meaning) const {
    if (value < lowest || value > highest) {
        fail(key, numberText(value) + " " + meaning);
    }
    return value;
}

// An empty list fails, so a caller can take the size as a notch count of at least 1.
std::vector<double> Fields::notchList(std::string_view key) const {
    const toml::node& node = required(key);
    const auto* array = node.as_array();
    if (array == nullptr || array->empty()) {
        source_.fail(node.source(), keyPath(key), "must be a list of numbers, one for each notch");
    }
    std::vector<double> values;
    for (std::size_t i = 0; i < array->size(); ++i) {
        // Counted from 1, so the second item is "power_acceleration[2]"; keyPath() puts the
        // table's path in front.
        const std::string itemKey = std::string(key) + "[" + std::to_string(i + 1) + "]";
        const double value = realOf(itemKey, *array->get(i));
        if (!(value > 0.0)) {
            source_.fail(array->get(i)->source(), keyPath(itemKey),
                         "must be more than 0, not " + numberText(value));
        }
        values.push_back(value);
    }
    return values;
}

const toml::table& Fields::table(std::string_view key) const {
    const toml::node* node = find(key);
    if (node == nullptr) {
        return emptyTable();
    }
    const auto* value = node->as_table();
    if (value == nullptr) {
        fail(key, "must be a table");
    }
    return *value;
}

// Asks has() first because table() would quietly give the empty table for an absent key. A key
// that holds something other than a table fails in table().
const toml::table& Fields::requiredTable(std::string_view key, const std::string& purpose) const {
    if (!has(key)) {
        // No place in the file: the table is not there at all.
        source_.fail(toml::source_region{}, keyPath(key),
                     "missing: every scenario needs a [" + keyPath(key) + "] table " + purpose);
    }
    return table(key);
}

// Tables come back in file order. A single [key] table is refused, since it is no array.
std::vector<const toml::table*> Fields::tables(std::string_view key) const {
    std::vector<const toml::table*> result;
    const toml::node* node = find(key);
    if (node == nullptr) {
        return result;
    }
    const auto* array = node->as_array();
    if (array == nullptr) {
        fail(key, "must be a list of tables, each written [[" + keyPath(key) + "]]");
    }
    for (std::size_t i = 0; i < array->size(); ++i) {
        const auto* item = array->get(i)->as_table();
        if (item == nullptr) {
            source_.fail(array->get(i)->source(), itemPath(key, i), "must be a table");
        }
        result.push_back(item);
    }
    return result;
}

}  // namespace velkor::sim
