// expect: refused (suggest|inconsistent-missing)-override
// A class that marks one override and forgets the other: clang reports it under a warning of its own.

#include <optional>
#include <string>

struct VersionInterface {
    virtual ~VersionInterface() = default;
    virtual std::optional<std::string> versionName() const { return std::nullopt; }
    virtual bool isMasterVersion() const = 0;
};

struct PlantedVersion : VersionInterface {
    std::optional<std::string> versionName() const override { return "Edit"; }
    bool isMasterVersion() const { return true; }
};

bool isMaster(const PlantedVersion& version) {
    return version.isMasterVersion();
}
