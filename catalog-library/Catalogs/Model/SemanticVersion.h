#pragma once

// A semantic version (major.minor.patch, optional pre-release and build identifiers), parsed from
// the version texts of applications and catalogs and ordered as semantic versioning orders it.
// Applications do not always write three parts: "13" and "13.2" are read as 13.0.0 and 13.2.0 but
// keep their text form; leading zeros are accepted ("07.1" is 7.1).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

struct SemanticVersion {
    std::uint64_t major = 0;
    std::optional<std::uint64_t> minor;
    std::optional<std::uint64_t> patch;
    std::vector<std::string> prereleaseIdentifiers;
    std::vector<std::string> buildMetadataIdentifiers;

    SemanticVersion() = default;
    SemanticVersion(std::uint64_t major, std::uint64_t minor, std::uint64_t patch)
        : major(major), minor(minor), patch(patch) {}

    // Nothing for text that is not a version (blank, letters in the numbers, empty identifiers, …).
    static std::optional<SemanticVersion> parse(std::string_view text);

    // The major number; then "." minor and "." patch when present; then "-" pre-release and "+"
    // build when present.
    std::string description() const;

    // Semantic versioning precedence: build metadata plays no part; a missing minor or patch is 0.
    int compare(const SemanticVersion& other) const;
    bool operator==(const SemanticVersion& other) const { return compare(other) == 0; }
    bool operator<(const SemanticVersion& other) const { return compare(other) < 0; }
    bool operator<=(const SemanticVersion& other) const { return compare(other) <= 0; }
    bool operator>(const SemanticVersion& other) const { return compare(other) > 0; }
    bool operator>=(const SemanticVersion& other) const { return compare(other) >= 0; }
};

} // namespace quor
