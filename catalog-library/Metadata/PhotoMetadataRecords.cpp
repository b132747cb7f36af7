// How each record type builds the container of an entity's record (the metadata container's factory
// asks the record, then loads what it built).

#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace quor {

namespace {

// The record as the container holds it: shared with the entity that handed it over.
template <class Record>
std::shared_ptr<const Record> shared(const Record& record) {
    return std::static_pointer_cast<const Record>(record.shared_from_this());
}

// The container of a record alone: no file, no properties, no keywords or faces.
template <class Record>
std::shared_ptr<MetaContainer> recordAlone(const Record& record) {
    return std::make_shared<MetaContainer>(shared(record), std::nullopt, std::nullopt, std::nullopt,
                                           std::nullopt);
}

} // namespace

std::shared_ptr<MetaContainer>
AperturePhotoMetadata::makeContainer(const MetaContainerRequest& request) const {
    if (request.entityKind != MetadataEntityKind::apertureMaster &&
        request.entityKind != MetadataEntityKind::apertureVersion)
        return recordAlone(*this);
    return std::make_shared<MetaContainer>(shared(*this), request.masterPath,
                                           request.entity.metadataMasterIOProperties(), request.keywords,
                                           request.faces);
}

std::shared_ptr<MetaContainer>
CaptureOneMetadataRecord::makeContainer(const MetaContainerRequest& request) const {
    if (request.entityKind == MetadataEntityKind::captureOneMaster)
        return std::make_shared<MetaContainer>(shared(*this), request.masterPath,
                                               request.entity.metadataMasterIOProperties(), request.keywords,
                                               request.faces);
    if (request.entityKind == MetadataEntityKind::captureOneVersion)
        return recordAlone(*this);
    return nullptr;
}

std::shared_ptr<MetaContainer> ApplePhotosMetadata::makeContainer(const MetaContainerRequest&) const {
    return std::make_shared<MetaContainer>(shared(*this), std::nullopt, std::nullopt);
}

namespace {

void appendLength(std::string& packed, std::size_t length) {
    const auto value = static_cast<std::uint32_t>(length);
    packed.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::uint32_t lengthAt(const std::string& packed, std::size_t at) {
    std::uint32_t value = 0;
    std::memcpy(&value, packed.data() + at, sizeof value);
    return value;
}

} // namespace

ApplePhotosTextNotes::ApplePhotosTextNotes(const std::map<std::string, std::string, std::less<>>& notes) {
    std::size_t size = 0;
    for (const auto& [key, value] : notes)
        size += 2 * sizeof(std::uint32_t) + key.size() + value.size();
    _packed.reserve(size);
    for (const auto& [key, value] : notes) {
        appendLength(_packed, key.size());
        appendLength(_packed, value.size());
        _packed += key;
        _packed += value;
    }
    _count = static_cast<std::uint32_t>(notes.size());
}

bool ApplePhotosTextNotes::emplace(std::string_view key, std::string_view value) {
    if (find(key))
        return false;
    appendLength(_packed, key.size());
    appendLength(_packed, value.size());
    _packed += key;
    _packed += value;
    ++_count;
    return true;
}

std::optional<std::string_view> ApplePhotosTextNotes::find(std::string_view key) const {
    const std::string_view packed = _packed;
    for (std::size_t at = 0; at < packed.size();) {
        const std::size_t keySize = lengthAt(_packed, at);
        const std::size_t valueSize = lengthAt(_packed, at + sizeof(std::uint32_t));
        at += 2 * sizeof(std::uint32_t);
        if (packed.substr(at, keySize) == key)
            return packed.substr(at + keySize, valueSize);
        at += keySize + valueSize;
    }
    return std::nullopt;
}

std::optional<std::string>
ApplePhotosMetadata::firstNote(std::initializer_list<std::string_view> keys) const {
    if (!stringData)
        return std::nullopt;
    for (const auto key : keys)
        if (const auto found = stringData->find(key))
            return std::string(*found);
    return std::nullopt;
}

std::optional<std::string> ApplePhotosMetadata::title() const {
    return firstNote({kCGImagePropertyIPTCObjectName, "iptcObjectName"});
}

std::optional<std::string> ApplePhotosMetadata::caption() const {
    return firstNote({"iptcCaptionAbstract", kCGImagePropertyIPTCCaptionAbstract});
}

std::optional<std::string> ApplePhotosMetadata::rights() const {
    return firstNote({"iptcCopyrightNotice", "exifCopyright", kCGImagePropertyIPTCCopyrightNotice});
}

std::optional<std::string> ApplePhotosMetadata::creator() const {
    return firstNote({"iptcByline", "exifArtist", kCGImagePropertyIPTCByline});
}

std::optional<std::string> ApplePhotosMetadata::usageTerms() const {
    return firstNote({"iptcUsageTerms", kCGImagePropertyIPTCRightsUsageTerms});
}

std::shared_ptr<MetaContainer> NewApplePhotosMetadata::makeContainer(const MetaContainerRequest&) const {
    return std::make_shared<MetaContainer>(shared(*this), std::nullopt, std::nullopt);
}

std::shared_ptr<MetaContainer>
LightroomMetadataRecord::makeContainer(const MetaContainerRequest& request) const {
    if (request.entityKind != MetadataEntityKind::lightroomMaster)
        return recordAlone(*this);
    std::optional<std::string> xmpPath;
    if (request.masterPath && !request.masterPath->empty())
        xmpPath = std::filesystem::path(*request.masterPath).replace_extension("xmp").string();
    return std::make_shared<MetaContainer>(shared(*this), request.masterPath, xmpPath, std::nullopt,
                                           std::nullopt);
}

std::shared_ptr<MetaContainer>
LuminarPhotoMetadata::makeContainer(const MetaContainerRequest& request) const {
    if (request.entityKind == MetadataEntityKind::luminarMaster)
        return std::make_shared<MetaContainer>(shared(*this), request.masterPath,
                                               request.entity.metadataMasterIOProperties(), std::nullopt,
                                               std::nullopt);
    if (request.entityKind != MetadataEntityKind::luminarVersion)
        return nullptr;
    // A version is turned on its own: its orientation stands for the file's properties.
    std::optional<ImageProperties> properties;
    if (const auto turned = request.entity.metadataOrientation())
        properties = ImageProperties::withOrientation(static_cast<std::int64_t>(*turned));
    return std::make_shared<MetaContainer>(shared(*this), request.masterPath, properties, std::nullopt,
                                           std::nullopt);
}

bool IVPhotoMetadata::hasUserDefinedFields() const {
    return std::any_of(ud.begin(), ud.end(), [](const auto& field) { return field.has_value(); });
}

std::shared_ptr<MetaContainer> IVPhotoMetadata::makeContainer(const MetaContainerRequest& request) const {
    // An iView item's file is always handed over.
    return std::make_shared<MetaContainer>(shared(*this), request.entityPath, std::nullopt, std::nullopt,
                                           std::nullopt);
}

std::shared_ptr<MetaContainer>
FSPhotoMetadataRecord::makeContainer(const MetaContainerRequest& request) const {
    const bool fileSystemEntity = request.entityKind == MetadataEntityKind::fileSystemMaster ||
                                  request.entityKind == MetadataEntityKind::fileSystemVersion;
    if (!fileSystemEntity || !request.entityPath)
        return nullptr;
    return std::make_shared<MetaContainer>(*request.entityPath);
}

} // namespace quor
