// expect: refused overloaded-virtual
// A declaration of the interface's name with another signature hides the virtual: the reader meant to
// answer the query, and the interface's default answers instead.

#include <optional>
#include <string>
#include <string_view>

struct MastersInterface {
    virtual ~MastersInterface() = default;
    virtual std::optional<std::string> masterPath(const std::string& /*uuid*/) const { return std::nullopt; }
};

struct PlantedReader : MastersInterface {
    std::optional<std::string> masterPath(std::string_view uuid) const { return std::string(uuid); }
};

std::optional<std::string> pathOf(const PlantedReader& reader) {
    return reader.masterPath(std::string_view("A"));
}
