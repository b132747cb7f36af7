#pragma once

// The values bound to a statement's parameters: either positional (`?`), in order, or named
// (`:name`, `@name`, `$name`). SQL is always a constant text with placeholders; every value that
// varies travels here and is bound, never written into the SQL.

#include "database/DatabaseValue.h"

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace quor {

class StatementArguments {
public:
    StatementArguments() = default;
    StatementArguments(std::initializer_list<DatabaseValue> values) : _positional(values) {}
    explicit StatementArguments(std::vector<DatabaseValue> values) : _positional(std::move(values)) {}

    // Positional values, each moved or made in place (a list in braces copies every text and blob it
    // holds once more): for the inserts a writer runs row after row.
    template <typename... Values>
    static StatementArguments of(Values&&... values) {
        std::vector<DatabaseValue> list;
        list.reserve(sizeof...(values));
        (list.emplace_back(std::forward<Values>(values)), ...);
        return StatementArguments(std::move(list));
    }

    // Named arguments; a name may be written with or without its prefix (":id" or "id").
    static StatementArguments named(std::initializer_list<std::pair<std::string, DatabaseValue>> values);

    void append(DatabaseValue value) { _positional.push_back(std::move(value)); }
    void set(std::string name, DatabaseValue value) {
        _named.emplace_back(std::move(name), std::move(value));
    }

    const std::vector<DatabaseValue>& positional() const { return _positional; }
    const std::vector<std::pair<std::string, DatabaseValue>>& namedValues() const { return _named; }
    bool isEmpty() const { return _positional.empty() && _named.empty(); }

private:
    std::vector<DatabaseValue> _positional;
    std::vector<std::pair<std::string, DatabaseValue>> _named;
};

inline StatementArguments
StatementArguments::named(std::initializer_list<std::pair<std::string, DatabaseValue>> values) {
    StatementArguments arguments;
    arguments._named.assign(values.begin(), values.end());
    return arguments;
}

} // namespace quor
