#include "catalog-library/Catalogs/Families/Photos/Reader/NewApplePhotosCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "database/Database.h"
#include "platform/PathMapping/PathMapping.h"

// The volumes of a library's referenced files, read by the load, and the number of masters on each,
// counted on every call.

namespace quor {

namespace {

std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (auto& c : result)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return result;
}

// Whether a volume name can stand as one path component under "/Volumes".
bool isOneComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

} // namespace

NewApplePhotosFileVolume::NewApplePhotosFileVolume(std::int64_t zpk, std::string uuid, std::string name,
                                                   std::string volumeUuid, const VolumeProvider& provider)
    : _zpk(zpk), _uuid(std::move(uuid)), _name(std::move(name)), _volumeUuid(std::move(volumeUuid)),
      _hasUsableName(isOneComponent(_name)) {
    // The mounted volumes are asked anew for every volume made; the first whose file-system UUID
    // matches wins.
    const std::string wanted = asciiLowercased(_volumeUuid);
    for (const auto& mounted : provider.mountedVolumes()) {
        if (mounted.volumeUUIDString && asciiLowercased(*mounted.volumeUUIDString) == wanted) {
            _url = mounted.mountPoint;
            _isOnline = true;
            return;
        }
    }
    // Offline: where a Mac would mount it, as this machine maps that place.
    if (_hasUsableName)
        _url = PathMapping(provider).resolve("/Volumes/" + _name);
}

std::optional<std::string> NewApplePhotosFileVolume::fileUrl() const {
    if (!_url)
        return std::nullopt;
    return _url->string();
}

std::string NewApplePhotosFileVolume::description() const {
    return "New Apple Photos File Volume '" + _name + "'";
}

std::string NewApplePhotosFileVolume::debugDescription() const {
    return description() + " with url:" + (_url ? _url->string() : std::string());
}

std::vector<std::shared_ptr<FileVolume>> NewApplePhotosCatalogHelper::volumes() {
    // The map is keyed by ZUUID, so its order is the ascending order of the identifiers.
    std::vector<std::shared_ptr<FileVolume>> list;
    for (const auto& [uuid, volume] : fileVolumes())
        list.push_back(volume);
    return list;
}

std::int64_t NewApplePhotosCatalogHelper::masterCount(const FileVolume& volume) {
    const auto* photosVolume = dynamic_cast<const NewApplePhotosFileVolume*>(&volume);
    if (photosVolume == nullptr)
        return 0;
    const auto pool = dbQueue.load();
    if (!pool)
        return 0;
    const auto schema = this->schema();
    try {
        return pool->read([&](Database& db) {
            return db
                .fetchValue<std::int64_t>(schema->text(NewApplePhotosSQLQueries::countOfMastersOnVolume),
                                          {photosVolume->zpk()})
                .value_or(0);
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "masterCount(on:)",
                         "Failed to count the masters on volume {} for the Apple Photos catalog '{}' : {}",
                         photosVolume->name(), getCatalogName(), failureText(std::current_exception()));
        return 0;
    }
}

} // namespace quor
