/*
 * Puts names into SQL text, where placeholders cannot stand for identifiers. A name must equal a
 * listed one before quoted() passes it to quoteIdentifier, and a refused name appears in the error
 * only in shortened form.
 */
#include "database/IdentifierAllowList.h"

#include "database/DatabaseError.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>

namespace quor {

namespace {

// A refused name may be anything; the message shows only a short, printable form of it.
std::string printable(std::string_view name) {
    std::string shown;
    for (const char c : name.substr(0, 64))
        shown += (c >= 0x20 && c < 0x7f) ? c : '?';
    if (name.size() > 64)
        shown += "…";
    return shown;
}

} // namespace

std::string quoteIdentifier(std::string_view name) {
    // SQL text handled as a C string would end at the NUL and cut the statement short.
    if (name.find('\0') != std::string_view::npos)
        throw DatabaseError::misuse("an SQL identifier cannot contain a NUL character");
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted += '"';
    for (const char c : name) {
        // A quote inside the name is doubled, so it does not end the identifier: a"b becomes
        // "a""b".
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

IdentifierAllowList::IdentifierAllowList(std::initializer_list<std::string_view> names) {
    for (const auto name : names)
        _names.emplace_back(name);
}

IdentifierAllowList::IdentifierAllowList(std::vector<std::string> names) : _names(std::move(names)) {}

bool IdentifierAllowList::contains(std::string_view name) const {
    // The comparison is exact, so "Title" does not match a listed "title", although SQLite itself
    // ignores ASCII case in names.
    return std::find(_names.begin(), _names.end(), name) != _names.end();
}

std::string IdentifierAllowList::quoted(std::string_view name) const {
    if (!contains(name))
        throw DatabaseError(SQLITE_AUTH,
                            fmt::format("identifier \"{}\" is not in the allowed list", printable(name)));
    return quoteIdentifier(name);
}

} // namespace quor
