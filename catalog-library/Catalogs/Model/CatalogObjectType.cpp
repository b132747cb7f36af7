#include "catalog-library/Catalogs/Model/CatalogObjectType.h"

#include "core/Localization/Localized.h"

#include <array>
#include <functional>

namespace quor {
namespace {

struct TypeEntry {
    CatalogObjectType type;
    std::string_view key;
    std::string_view comment;
};

constexpr std::array<TypeEntry, 15> kTypes{{
    {CatalogObjectType::library, "CatalogObjectType.Library", "Name of the `Library` CatalogObjectType"},
    {CatalogObjectType::master, "CatalogObjectType.Master", "Name of the `Master` CatalogObjectType"},
    {CatalogObjectType::version, "CatalogObjectType.Version", "Name of the `Version` CatalogObjectType"},
    {CatalogObjectType::videoMaster, "CatalogObjectType.VideoMaster",
     "Name of the `VideoMaster` CatalogObjectType"},
    {CatalogObjectType::videoVersion, "CatalogObjectType.VideoVersion",
     "Name of the `VideoVersion` CatalogObjectType"},
    {CatalogObjectType::importSession, "CatalogObjectType.ImportSession",
     "Name of the `ImportSession` CatalogObjectType"},
    {CatalogObjectType::album, "CatalogObjectType.Album", "Name of the `Album` CatalogObjectType"},
    {CatalogObjectType::face, "CatalogObjectType.Face", "Name of the `Face` CatalogObjectType"},
    {CatalogObjectType::project, "CatalogObjectType.Project", "Name of the `Project` CatalogObjectType"},
    {CatalogObjectType::folder, "CatalogObjectType.Folder", "Name of the `Folder` CatalogObjectType"},
    {CatalogObjectType::keyword, "CatalogObjectType.Keyword", "Name of the `Keyword` CatalogObjectType"},
    {CatalogObjectType::preset, "CatalogObjectType.Preset", "Name of the `Preset` CatalogObjectType"},
    {CatalogObjectType::adjustment, "CatalogObjectType.Adjustment",
     "Name of the `Adjustment` CatalogObjectType"},
    {CatalogObjectType::stack, "CatalogObjectType.Stack", "Name of the `Stack` CatalogObjectType"},
    {CatalogObjectType::preview, "CatalogObjectType.Preview", "Name of the `Preview` CatalogObjectType"},
}};

std::optional<CatalogObjectType> objectTypeOf(CatalogObjectProxy::Kind kind) {
    using K = CatalogObjectProxy::Kind;
    switch (kind) {
    case K::library:
        return CatalogObjectType::library;
    case K::master:
        return CatalogObjectType::master;
    case K::version:
        return CatalogObjectType::version;
    case K::videoMaster:
        return CatalogObjectType::videoMaster;
    case K::videoVersion:
        return CatalogObjectType::videoVersion;
    case K::preview:
        return CatalogObjectType::preview;
    case K::importSession:
        return CatalogObjectType::importSession;
    case K::album:
        return CatalogObjectType::album;
    case K::face:
        return CatalogObjectType::face;
    case K::project:
        return CatalogObjectType::project;
    case K::folder:
        return CatalogObjectType::folder;
    case K::keyword:
        return CatalogObjectType::keyword;
    case K::preset:
        return CatalogObjectType::preset;
    case K::adjustment:
        return CatalogObjectType::adjustment;
    case K::stack:
        return CatalogObjectType::stack;
    case K::task:
    case K::taskError:
    case K::fileOnDisk:
        return std::nullopt;
    }
    return std::nullopt;
}

void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

} // namespace

namespace catalog_object_type {

const std::vector<CatalogObjectType>& allCases() {
    static const std::vector<CatalogObjectType> cases = [] {
        std::vector<CatalogObjectType> result;
        for (const auto& e : kTypes)
            result.push_back(e.type);
        return result;
    }();
    return cases;
}

std::string_view key(CatalogObjectType type) {
    return kTypes[static_cast<std::size_t>(type)].key;
}

std::string localizedName(CatalogObjectType type) {
    const auto& e = kTypes[static_cast<std::size_t>(type)];
    return localized(e.key, e.comment);
}

} // namespace catalog_object_type

CatalogObjectProxy CatalogObjectProxy::named(Kind kind, std::string name) {
    CatalogObjectProxy proxy(kind);
    proxy._name = std::move(name);
    return proxy;
}

CatalogObjectProxy CatalogObjectProxy::importSession(Date date) {
    CatalogObjectProxy proxy(Kind::importSession);
    proxy._details = std::make_shared<const Details>(Details{date, std::nullopt, nullptr});
    return proxy;
}

CatalogObjectProxy CatalogObjectProxy::taskError(std::string name, std::string description,
                                                 std::optional<std::string> object) {
    CatalogObjectProxy proxy(Kind::taskError);
    proxy._name = std::move(name);
    proxy._description = std::move(description);
    if (object)
        proxy._details = std::make_shared<const Details>(Details{std::nullopt, std::move(object), nullptr});
    return proxy;
}

CatalogObjectProxy CatalogObjectProxy::fileOnDisk(CatalogObjectProxy reference, std::string path) {
    CatalogObjectProxy proxy(Kind::fileOnDisk);
    proxy._details = std::make_shared<const Details>(Details{
        std::nullopt, std::nullopt, std::make_shared<const CatalogObjectProxy>(std::move(reference))});
    proxy._name = std::move(path);
    return proxy;
}

const std::optional<Date>& CatalogObjectProxy::date() const {
    static const std::optional<Date> none;
    return _details ? _details->date : none;
}

const std::optional<std::string>& CatalogObjectProxy::object() const {
    static const std::optional<std::string> none;
    return _details ? _details->object : none;
}

const std::shared_ptr<const CatalogObjectProxy>& CatalogObjectProxy::reference() const {
    static const std::shared_ptr<const CatalogObjectProxy> none;
    return _details ? _details->reference : none;
}

std::string CatalogObjectProxy::objectTypeText() const {
    if (auto type = objectTypeOf(_kind))
        return catalog_object_type::localizedName(*type);
    if (_kind == Kind::fileOnDisk)
        return localized("CatalogObjectType.FileOnDisk",
                         "Name of the `FileOnDisk` CatalogObjectType -> File on disk");
    return _name; // task, taskError: the task's name
}

std::string CatalogObjectProxy::objectText() const {
    switch (_kind) {
    case Kind::importSession:
        // Date::iso8601() is UTC with milliseconds, whatever the user's time zone and locale.
        return "Import " + (date() ? date()->iso8601() : std::string());
    case Kind::taskError:
        return object().value_or(std::string());
    case Kind::fileOnDisk:
        return reference() ? reference()->objectText() : std::string();
    default:
        return _name;
    }
}

bool CatalogObjectProxy::operator==(const CatalogObjectProxy& other) const {
    if (_kind != other._kind || _name != other._name || _description != other._description ||
        object() != other.object())
        return false;
    const auto& date = this->date();
    const auto& otherDate = other.date();
    if (date.has_value() != otherDate.has_value())
        return false;
    if (date && date->timeIntervalSinceReferenceDate() != otherDate->timeIntervalSinceReferenceDate())
        return false;
    const auto& reference = this->reference();
    const auto& otherReference = other.reference();
    if (static_cast<bool>(reference) != static_cast<bool>(otherReference))
        return false;
    return !reference || *reference == *otherReference;
}

std::size_t CatalogObjectProxy::hash() const {
    std::size_t seed = static_cast<std::size_t>(_kind);
    combine(seed, std::hash<std::string>()(_name));
    combine(seed, std::hash<std::string>()(_description));
    if (const auto& object = this->object())
        combine(seed, std::hash<std::string>()(*object));
    if (const auto& date = this->date())
        combine(seed, std::hash<double>()(date->timeIntervalSinceReferenceDate()));
    if (const auto& reference = this->reference())
        combine(seed, reference->hash());
    return seed;
}

} // namespace quor
