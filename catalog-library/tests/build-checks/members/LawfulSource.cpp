// expect: accepted
// A source file: definitions outside their class, local variables and lambdas named like the
// interface's queries, and a local record with its own member names.
#include "catalog-library/Catalogs/Model/CatalogEntities.h"

#include <string>
#include <vector>

namespace quor {
namespace {

class LocalVersion : public VersionDefinition {
public:
    std::string uuid() const override;
    std::optional<std::string> masterPath() const override { return _masterPath; }
    bool isMasterVersion() const override { return true; }
    std::optional<Date> captureDate() const override;

    std::optional<std::string> _masterPath;
    std::optional<Date> _captureDate;
};

std::string LocalVersion::uuid() const {
    const auto captureDate = _captureDate;
    return captureDate ? "dated" : "undated";
}

std::optional<Date> LocalVersion::captureDate() const {
    return _captureDate;
}

} // namespace

std::vector<std::string> plantedNames(const std::vector<LocalVersion>& versions) {
    std::vector<std::string> versionName;
    struct Counter {
        int rotation = 0;
    } counter;
    for (const auto& version : versions) {
        auto masterPath = [&version] { return version.masterPath().value_or(""); };
        versionName.push_back(masterPath());
        ++counter.rotation;
    }
    return versionName;
}

} // namespace quor
