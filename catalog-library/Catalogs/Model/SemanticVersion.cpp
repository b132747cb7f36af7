/*
 * Reads a version text into numbers and identifier lists, writes it back and orders two versions.
 * Parsing cuts the text at its separators first and then checks the pieces, so one bad piece
 * rejects the whole text. Missing minor and patch numbers stay absent in the parsed value, which
 * lets the text form keep its number of parts while comparison counts them as 0.
 */
#include "catalog-library/Catalogs/Model/SemanticVersion.h"

#include <charconv>

namespace quor {

namespace {

// Returns views into the given text, so they last no longer than its characters do. Empty pieces
// are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty piece, which the
// callers' checks then refuse.
std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    while (true) {
        const auto at = text.find(separator);
        parts.push_back(text.substr(0, at));
        if (at == std::string_view::npos)
            break;
        text.remove_prefix(at + 1);
    }
    return parts;
}

std::optional<std::uint64_t> number(std::string_view text) {
    // Nineteen digits at most stay below the unsigned 64-bit limit of about 1.8e19, so the
    // conversion cannot overflow; longer texts are refused.
    if (text.empty() || text.size() > 19)
        return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so the end must be checked too:
    // "13b" would otherwise read as 13.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

bool validIdentifier(std::string_view text) {
    if (text.empty())
        return false;
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-'))
            return false;
    }
    return true;
}

bool isNumeric(const std::string& text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

std::optional<SemanticVersion> SemanticVersion::parse(std::string_view text) {
    std::string_view core = text;
    std::string_view build;
    std::string_view prerelease;
    // The flags tell an absent part from an empty one: "1.2-" is refused for its empty identifier,
    // "1.2" is not.
    bool hasBuild = false;
    bool hasPrerelease = false;
    // The build is cut off before the dash is sought, as it may hold dashes itself: "1.2+a-b" has
    // the build "a-b" and no pre-release.
    if (const auto plus = core.find('+'); plus != std::string_view::npos) {
        build = core.substr(plus + 1);
        core = core.substr(0, plus);
        hasBuild = true;
    }
    if (const auto dash = core.find('-'); dash != std::string_view::npos) {
        prerelease = core.substr(dash + 1);
        core = core.substr(0, dash);
        hasPrerelease = true;
    }
    const auto numbers = split(core, '.');
    if (numbers.empty() || numbers.size() > 3)
        return std::nullopt;
    SemanticVersion version;
    auto major = number(numbers[0]);
    if (!major)
        return std::nullopt;
    version.major = *major;
    if (numbers.size() > 1) {
        version.minor = number(numbers[1]);
        if (!version.minor)
            return std::nullopt;
    }
    if (numbers.size() > 2) {
        version.patch = number(numbers[2]);
        if (!version.patch)
            return std::nullopt;
    }
    if (hasPrerelease) {
        for (auto identifier : split(prerelease, '.')) {
            if (!validIdentifier(identifier))
                return std::nullopt;
            version.prereleaseIdentifiers.emplace_back(identifier);
        }
    }
    if (hasBuild) {
        for (auto identifier : split(build, '.')) {
            if (!validIdentifier(identifier))
                return std::nullopt;
            version.buildMetadataIdentifiers.emplace_back(identifier);
        }
    }
    return version;
}

std::string SemanticVersion::description() const {
    std::string text = std::to_string(major);
    if (minor)
        text += "." + std::to_string(*minor);
    if (patch)
        text += "." + std::to_string(*patch);
    auto join = [](const std::vector<std::string>& identifiers) {
        std::string joined;
        for (std::size_t index = 0; index < identifiers.size(); ++index)
            joined += (index > 0 ? "." : "") + identifiers[index];
        return joined;
    };
    if (!prereleaseIdentifiers.empty())
        text += "-" + join(prereleaseIdentifiers);
    if (!buildMetadataIdentifiers.empty())
        text += "+" + join(buildMetadataIdentifiers);
    return text;
}

int SemanticVersion::compare(const SemanticVersion& other) const {
    auto order = [](std::uint64_t a, std::uint64_t b) { return a < b ? -1 : (a > b ? 1 : 0); };
    if (int c = order(major, other.major))
        return c;
    if (int c = order(minor.value_or(0), other.minor.value_or(0)))
        return c;
    if (int c = order(patch.value_or(0), other.patch.value_or(0)))
        return c;
    // A pre-release comes before its release.
    if (prereleaseIdentifiers.empty() || other.prereleaseIdentifiers.empty())
        return order(other.prereleaseIdentifiers.empty() ? 0 : 1, prereleaseIdentifiers.empty() ? 0 : 1);
    const std::size_t count = std::min(prereleaseIdentifiers.size(), other.prereleaseIdentifiers.size());
    for (std::size_t index = 0; index < count; ++index) {
        const auto& a = prereleaseIdentifiers[index];
        const auto& b = other.prereleaseIdentifiers[index];
        const bool aNumeric = isNumeric(a);
        const bool bNumeric = isNumeric(b);
        if (aNumeric && bNumeric) {
            // Compared as digit texts without conversion, so long identifiers cannot overflow: "9"
            // comes before "10" by length, "10" before "12" by text.
            if (a.size() != b.size())
                return a.size() < b.size() ? -1 : 1;
            if (a != b)
                return a < b ? -1 : 1;
        } else if (aNumeric != bNumeric) {
            return aNumeric ? -1 : 1; // numeric identifiers sort first
        } else if (a != b) {
            return a < b ? -1 : 1;
        }
    }
    // All shared identifiers were equal, so the shorter list comes first: "alpha" before
    // "alpha.1".
    return order(prereleaseIdentifiers.size(), other.prereleaseIdentifiers.size());
}

} // namespace quor
