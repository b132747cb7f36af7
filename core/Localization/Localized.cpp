/*
 * Looks up interface texts by key in a JSON string table that is read on the first look-up and
 * then kept in memory. One process-wide table holds the parsed entries, the override path and the
 * mutex that guards both. The look-ups lock it, load the entries if there are none, and return
 * copies. Setting another table only drops the entries, so the next look-up does the reading.
 */
#include "core/Localization/Localized.h"

#include "core/Base/Logger.h"
#include "core/Module/QuorCoreModule.h"
#include "platform/Bundle/Bundle.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <mutex>
#include <optional>
#include <unordered_map>

namespace quor {
namespace {

constexpr std::string_view kTableName = "en.strings.json";

// A counted key's forms by plural category ("one", "other").
using PluralForms = std::unordered_map<std::string, std::string>;

struct Entries {
    std::unordered_map<std::string, std::string> texts;
    std::unordered_map<std::string, PluralForms> plurals;
};

struct Table {
    std::mutex mutex;
    // Empty means not read yet. A table that failed to load is present but has no entries, so the
    // file is not tried, nor the error logged, at each look-up.
    std::optional<Entries> entries;
    std::filesystem::path overridePath;
};

Table& table() {
    static Table instance;
    return instance;
}

Entries load(const std::filesystem::path& path) {
    Entries entries;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(),
                       "The string table {} cannot be read: texts show as their keys", path.string());
        return entries;
    }
    auto json = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a syntax error yields a discarded value, which is not an object either,
    // so this test catches both malformed and wrongly shaped files.
    if (!json.is_object()) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(),
                       "The string table {} is not a JSON object: texts show as their keys", path.string());
        return entries;
    }
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) {
            entries.texts.emplace(key, value.get<std::string>());
        } else if (value.is_object()) {
            PluralForms forms;
            for (const auto& [category, text] : value.items()) {
                if (text.is_string())
                    forms.emplace(category, text.get<std::string>());
            }
            // An object without a single text form is dropped, so its key behaves like one without
            // an entry.
            if (!forms.empty())
                entries.plurals.emplace(key, std::move(forms));
        }
    }
    return entries;
}

// Callers hold the table's mutex.
Entries& loadedEntries(Table& t) {
    if (!t.entries) {
        t.entries = load(t.overridePath.empty() ? Bundle::main().resourceURL() / kTableName : t.overridePath);
    }
    return *t.entries;
}

std::optional<std::string> lookUp(std::string_view key) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    const auto& texts = loadedEntries(t).texts;
    if (auto it = texts.find(std::string(key)); it != texts.end()) {
        // Copied while the lock is held: a reference into the table would dangle once
        // setLocalizationTable() resets the entries.
        return it->second;
    }
    return std::nullopt;
}

// The English plural rule: "one" for exactly one thing, "other" for any other count.
std::string_view pluralCategory(std::int64_t count) {
    return count == 1 ? "one" : "other";
}

} // namespace

std::string localized(std::string_view key, std::string_view /*comment*/) {
    return lookUp(key).value_or(std::string(key));
}

std::string localized(std::string_view key, std::string_view /*comment*/, std::string_view fallback) {
    return lookUp(key).value_or(std::string(fallback));
}

std::string localizedPlural(std::string_view key, std::int64_t count, std::string_view /*comment*/) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    auto& entries = loadedEntries(t);
    if (auto it = entries.plurals.find(std::string(key)); it != entries.plurals.end()) {
        const auto& forms = it->second;
        // With only an "other" form, a count of 1 misses "one" and takes "other" below. With only
        // a "one" form, a count of 5 finds neither and the key is shown.
        if (auto form = forms.find(std::string(pluralCategory(count))); form != forms.end())
            return form->second;
        if (auto other = forms.find("other"); other != forms.end())
            return other->second;
        return std::string(key);
    }
    if (auto it = entries.texts.find(std::string(key)); it != entries.texts.end())
        return it->second;
    return std::string(key);
}

void setLocalizationTable(const std::filesystem::path& tableFile) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.overridePath = tableFile;
    t.entries.reset();
}

} // namespace quor
