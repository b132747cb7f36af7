// expect: accepted
// The lawful forms: every override marked, an overload brought back with a using-declaration, a
// final class, and members of other names.

#include <optional>
#include <string>
#include <string_view>

struct ReaderInterface {
    virtual ~ReaderInterface() = default;
    virtual std::optional<std::string> masterPath(const std::string& uuid) const = 0;
    virtual std::optional<std::string> masterPath(const std::string& uuid, bool resolved) const {
        return resolved ? masterPath(uuid) : std::nullopt;
    }
    virtual bool isLoaded() const { return false; }
};

struct PlantedReader final : ReaderInterface {
    using ReaderInterface::masterPath;

    std::optional<std::string> masterPath(const std::string& uuid) const override { return "/" + uuid; }
    bool isLoaded() const override { return _isLoaded; }
    std::string_view name() const { return "planted"; }

    bool _isLoaded = true;
};

std::optional<std::string> pathOf(const PlantedReader& reader) {
    return reader.masterPath("A", true);
}
