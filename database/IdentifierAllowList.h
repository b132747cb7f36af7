#pragma once

// Table and column names cannot be bound as values, so SQL that names a table or column which
// varies must write the name into its text. Such a name may only come from a fixed list written in
// our code: IdentifierAllowList checks a name against that list and gives it quoted, and refuses
// everything else (names read from a catalog, from a file, from the user).

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// `name` as an SQL identifier in double quotes, inner quotes doubled. Only for names that are
// constants of our code; a name that varies goes through IdentifierAllowList.
std::string quoteIdentifier(std::string_view name);

class IdentifierAllowList {
public:
    IdentifierAllowList(std::initializer_list<std::string_view> names);
    explicit IdentifierAllowList(std::vector<std::string> names);

    bool contains(std::string_view name) const;
    // The name quoted for SQL; throws DatabaseError when the name is not in the list (an exact,
    // case-sensitive match).
    std::string quoted(std::string_view name) const;

private:
    std::vector<std::string> _names;
};

} // namespace quor
