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

struct Table {
    std::mutex mutex;
    std::optional<std::unordered_map<std::string, std::string>> entries;
    std::filesystem::path overridePath;
};

Table& table() {
    static Table instance;
    return instance;
}

std::unordered_map<std::string, std::string> load(const std::filesystem::path& path) {
    std::unordered_map<std::string, std::string> entries;
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(),
                       "The string table {} cannot be read: texts show as their keys", path.string());
        return entries;
    }
    auto json = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
    if (!json.is_object()) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(),
                       "The string table {} is not a JSON object: texts show as their keys", path.string());
        return entries;
    }
    for (const auto& [key, value] : json.items()) {
        if (value.is_string()) {
            entries.emplace(key, value.get<std::string>());
        }
    }
    return entries;
}

std::optional<std::string> lookUp(std::string_view key) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    if (!t.entries) {
        t.entries = load(t.overridePath.empty() ? Bundle::main().resourceURL() / kTableName : t.overridePath);
    }
    if (auto it = t.entries->find(std::string(key)); it != t.entries->end()) {
        return it->second;
    }
    return std::nullopt;
}

} // namespace

std::string localized(std::string_view key, std::string_view /*comment*/) {
    return lookUp(key).value_or(std::string(key));
}

std::string localized(std::string_view key, std::string_view /*comment*/, std::string_view fallback) {
    return lookUp(key).value_or(std::string(fallback));
}

void setLocalizationTable(const std::filesystem::path& tableFile) {
    auto& t = table();
    std::lock_guard lock(t.mutex);
    t.overridePath = tableFile;
    t.entries.reset();
}

} // namespace quor
