#pragma once

// Texts shown to a person are keys of the catalog library's string table ("en.strings.json" in the
// resource folder). A key without an entry shows as the key itself (or as the fallback given), so a
// missing translation never hides a message.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quor {

// The text of `key`; `comment` is the translator's note and only documents the key.
std::string localized(std::string_view key, std::string_view comment = {});

// As above, but a key without an entry shows `fallback` instead of the key.
std::string localized(std::string_view key, std::string_view comment, std::string_view fallback);

// The text of `key` for `count` things. A counted key's entry is an object of plural forms,
// {"one": "%d catalog found", "other": "%d catalogs found"}: English takes "one" for exactly 1 and
// "other" for every other count (0 included); a missing form falls back to "other". A plain text entry
// serves every count, and a key without an entry shows as the key. The count is not filled in: the
// caller formats the text it gets.
std::string localizedPlural(std::string_view key, std::int64_t count, std::string_view comment = {});

// Replaces the string table (tests, and the application when the interface language changes). An
// empty path goes back to the table of the resource folder, read again on the next look-up.
void setLocalizationTable(const std::filesystem::path& tableFile);

} // namespace quor
