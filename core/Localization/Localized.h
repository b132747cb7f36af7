#pragma once

// Texts shown to a person are keys of the catalog library's string table ("en.strings.json" in the
// resource folder). A key without an entry shows as the key itself (or as the fallback given), so a
// missing translation never hides a message.

#include <filesystem>
#include <string>
#include <string_view>

namespace quor {

// The text of `key`; `comment` is the translator's note and only documents the key.
std::string localized(std::string_view key, std::string_view comment = {});

// As above, but a key without an entry shows `fallback` instead of the key.
std::string localized(std::string_view key, std::string_view comment, std::string_view fallback);

// Replaces the string table (tests, and the application when the interface language changes). An
// empty path goes back to the table of the resource folder, read again on the next look-up.
void setLocalizationTable(const std::filesystem::path& tableFile);

} // namespace quor
