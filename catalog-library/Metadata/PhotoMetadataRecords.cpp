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

std::size_t varintSize(std::size_t value) {
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

char* putVarint(char* at, std::size_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<char>(value);
    return at;
}

std::size_t takeVarint(const char*& at) {
    std::size_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= static_cast<std::size_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
}

} // namespace

std::size_t ApplePhotosPackedNotes::noteSize(std::size_t keySize, std::size_t valueSize) {
    return varintSize(keySize) + varintSize(valueSize) + keySize + valueSize;
}

ApplePhotosPackedNotes::Layout ApplePhotosPackedNotes::layoutOf(const char* block) {
    const char* at = block;
    Layout layout{};
    layout.body = takeVarint(at);
    layout.count = takeVarint(at);
    layout.first = at;
    layout.end = at + layout.body;
    return layout;
}

ApplePhotosPackedNotes::ApplePhotosPackedNotes(const ApplePhotosPackedNotes& other) {
    if (!other._block)
        return;
    const auto notes = layoutOf(other._block.get());
    const auto bytes = static_cast<std::size_t>(notes.end - other._block.get());
    _block = std::make_unique_for_overwrite<char[]>(bytes);
    std::memcpy(_block.get(), other._block.get(), bytes);
}

ApplePhotosPackedNotes& ApplePhotosPackedNotes::operator=(const ApplePhotosPackedNotes& other) {
    if (this != &other)
        *this = ApplePhotosPackedNotes(other);
    return *this;
}

std::size_t ApplePhotosPackedNotes::size() const {
    return _block ? layoutOf(_block.get()).count : 0;
}

char* ApplePhotosPackedNotes::start(std::size_t body, std::size_t count) {
    _block = std::make_unique_for_overwrite<char[]>(varintSize(body) + varintSize(count) + body);
    return putVarint(putVarint(_block.get(), body), count);
}

char* ApplePhotosPackedNotes::put(char* at, std::string_view key, std::string_view value) {
    at = putVarint(putVarint(at, key.size()), value.size());
    std::memcpy(at, key.data(), key.size());
    std::memcpy(at + key.size(), value.data(), value.size());
    return at + key.size() + value.size();
}

bool ApplePhotosPackedNotes::add(std::string_view key, std::string_view value) {
    if (valueOf(key))
        return false;
    Layout notes{};
    if (_block)
        notes = layoutOf(_block.get());
    // Kept until its notes are copied.
    const auto old = std::move(_block);
    char* at = start(notes.body + noteSize(key.size(), value.size()), notes.count + 1);
    if (notes.body > 0)
        std::memcpy(at, notes.first, notes.body);
    put(at + notes.body, key, value);
    return true;
}

std::optional<std::string_view> ApplePhotosPackedNotes::valueOf(std::string_view key) const {
    if (!_block)
        return std::nullopt;
    const auto notes = layoutOf(_block.get());
    for (const char* at = notes.first; at < notes.end;) {
        const std::size_t keySize = takeVarint(at);
        const std::size_t valueSize = takeVarint(at);
        if (std::string_view(at, keySize) == key)
            return std::string_view(at + keySize, valueSize);
        at += keySize + valueSize;
    }
    return std::nullopt;
}

namespace {

std::string_view textBytes(const std::string& value) {
    return value;
}

} // namespace

ApplePhotosTextNotes::ApplePhotosTextNotes(const std::map<std::string, std::string, std::less<>>& notes) {
    pack(notes, textBytes);
}

ApplePhotosTextNotes::ApplePhotosTextNotes(std::span<const std::pair<std::string, std::string>> notes) {
    pack(notes, textBytes);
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
