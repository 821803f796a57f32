// A strict reader of TOML tables: each table knows its key path, refuses keys it does not
// know (with a "did you mean" for a near miss), and reads typed values with their limits.
// Every problem is thrown as "FILE:LINE:COLUMN: KEY: what is wrong", at the first one.
#pragma once

#include <toml++/toml.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/scenario/source_place.h"

namespace velkor::sim {

// Where a node of the document starts.
inline SourcePlace placeOf(const toml::node& node) {
    return {static_cast<int>(node.source().begin.line),
            static_cast<int>(node.source().begin.column)};
}

// Thrown at the first problem; carries the finished message. A problem with no place in
// the file (a table the file lacks) is "FILE: KEY: what is wrong".
struct FieldProblem {
    std::string message;
};

// The source a document came from, for the messages.
class FieldSource {
public:
    explicit FieldSource(std::string sourceName) : sourceName_(std::move(sourceName)) {}

    [[noreturn]] void fail(const toml::source_region& where, const std::string& key,
                           const std::string& what) const;

private:
    std::string sourceName_;
};

// One TOML table being read.
class Fields {
public:
    // Refuses the table at once when it holds a key that is not known.
    Fields(const FieldSource& source, const toml::table& table, std::string path,
           const std::vector<std::string_view>& known);

    std::string keyPath(std::string_view key) const;
    // The key path of item index (from 0) of the list under key, counted from 1.
    std::string itemPath(std::string_view key, std::size_t index) const;
    const std::string& path() const { return path_; }
    const toml::node* find(std::string_view key) const { return table_.get(key); }
    bool has(std::string_view key) const { return find(key) != nullptr; }
    const FieldSource& source() const { return source_; }
    const toml::table& node() const { return table_; }

    // Fails at the key's value, or at the table when the key is missing.
    [[noreturn]] void fail(std::string_view key, const std::string& what) const;

    const toml::node& required(std::string_view key) const;

    // Numbers: a real accepts whole numbers too and must be finite; an integer must fit
    // 32 bits. The forms with a fallback give it when the key is missing.
    double real(std::string_view key, double fallback) const;
    double real(std::string_view key) const;
    double realOf(std::string_view key, const toml::node& node) const;
    int32_t integer(std::string_view key, int32_t fallback) const;
    int32_t integer(std::string_view key) const;
    int32_t integerOf(std::string_view key, const toml::node& node) const;
    bool boolean(std::string_view key, bool fallback) const;
    std::string text(std::string_view key, const std::string& fallback) const;

    // Limits: each returns the value when it holds and fails at the key when not.
    double positive(std::string_view key, double value) const;
    double notNegative(std::string_view key, double value) const;
    int32_t inRange(std::string_view key, int32_t value, int32_t lowest, int32_t highest,
                    const std::string& meaning) const;
    // Fails with the value and meaning ("is faster than any train: ...") beyond the limits.
    double within(std::string_view key, double value, double lowest, double highest,
                  const std::string& meaning) const;

    // Positive reals, one per notch.
    std::vector<double> notchList(std::string_view key) const;

    // A sub-table; an absent key gives an empty table.
    const toml::table& table(std::string_view key) const;
    // A sub-table the file must have; when it lacks it, the problem says what it is for.
    const toml::table& requiredTable(std::string_view key, const std::string& purpose) const;

    // An array of tables ([[key]] or key = [{...}, ...]); an absent key gives none.
    std::vector<const toml::table*> tables(std::string_view key) const;

private:
    const FieldSource& source_;
    const toml::table& table_;
    std::string path_;
};

}  // namespace velkor::sim
