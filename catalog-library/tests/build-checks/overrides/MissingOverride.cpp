// expect: refused suggest-override
// A reader's record that overrides an interface's operation without saying so.

#include <optional>
#include <string>

struct VersionInterface {
    virtual ~VersionInterface() = default;
    virtual std::optional<std::string> versionName() const { return std::nullopt; }
};

struct PlantedVersion : VersionInterface {
    std::optional<std::string> versionName() const { return "Edit"; }
};

std::optional<std::string> nameOf(const PlantedVersion& version) {
    return version.versionName();
}
