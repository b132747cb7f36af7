/*
 * Fills a metadata container from a photo's text notes and its decoded media properties, and
 * implements the compact store for such notes. The store is one heap block: the body size and the
 * note count as variable-length numbers, then for each note its key size, value size, key bytes
 * and value bytes. An empty store has no block. Adding a note builds a new block, and lookup walks
 * the notes from the front.
 */
#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMetadata.h"

#include "catalog-library/Metadata/MetaContainer.h"
#include "core/Imaging/ImagePropertyKeys.h"

#include <cstring>

namespace quor {

// Needs this object to be owned by a shared_ptr already, otherwise shared_from_this() throws. The
// container starts with only its source set; loadInto() supplies the values.
std::shared_ptr<MetaContainer> ApplePhotosMetadata::makeContainer(const MetaContainerRequest&) const {
    return std::make_shared<MetaContainer>(
        shared_from_this(), MetaContainer::RecordParts{.source = MetaContainerSource::ApplePhotos});
}

void ApplePhotosMetadata::loadInto(MetaContainer& container) const {
    const auto media = mediaProperties();
    // Points into what media holds, so it is usable only while media lives.
    const auto* mediaIPTC = media && media->iptc ? &*media->iptc : nullptr;
    container.source = MetaContainerSource::ApplePhotos;
    container.title = title();
    container.description = caption();
    // The notice in the media properties wins whenever it is present, even as an empty string; the
    // notes are searched only without it.
    container.rights = mediaIPTC && mediaIPTC->copyrightNotice ? mediaIPTC->copyrightNotice : rights();
    container.usageTerms = usageTerms();
    container.creator = creator();
    container.rating = mediaIPTC ? mediaIPTC->starRating : std::nullopt;
    container.favorite = favorite;
    container.iptc = iptc(media, container._keywords, container._faces);
    container.exif = exif(media);
}

namespace {

// Seven bits fit in a byte, so 127 takes one byte and 128 takes two; zero still takes one. It must
// agree with putVarint, because blocks are allocated to exactly this size.
std::size_t varintSize(std::size_t value) {
    std::size_t size = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++size;
    }
    return size;
}

// Low seven bits go first, and the high bit marks that more follow: 300 becomes AC 02. Returns the
// position after the last byte.
char* putVarint(char* at, std::size_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<char>(value);
    return at;
}

// Reverses putVarint and moves the pointer past the number: AC 02 gives 44 + (2 << 7) = 300. There
// is no end argument, so the pointer must stand at a complete number.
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

// A 5-byte key with a 200-byte value takes 1 + 2 + 5 + 200 = 208 bytes.
std::size_t ApplePhotosPackedNotes::noteSize(std::size_t keySize, std::size_t valueSize) {
    return varintSize(keySize) + varintSize(valueSize) + keySize + valueSize;
}

// Reads the header in the order start() writes it. The body size excludes the header, and the
// pointers refer into the block.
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

// The temporary finishes its allocation before this object changes, so a failed copy leaves the
// old notes intact. It is an rvalue and thus selects move assignment; without that operator this
// would call itself.
ApplePhotosPackedNotes& ApplePhotosPackedNotes::operator=(const ApplePhotosPackedNotes& other) {
    if (this != &other)
        *this = ApplePhotosPackedNotes(other);
    return *this;
}

std::size_t ApplePhotosPackedNotes::size() const {
    return _block ? layoutOf(_block.get()).count : 0;
}

// Replaces the current block and returns where the first note goes. The caller must write exactly
// body bytes there.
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

// A key already present keeps its first value. Adding "a" with "bc" to an empty store gives a body
// of 5 bytes, a count of 1 and a block of 7 bytes.
bool ApplePhotosPackedNotes::add(std::string_view key, std::string_view value) {
    if (valueOf(key))
        return false;
    Layout notes{};
    if (_block)
        notes = layoutOf(_block.get());
    // Kept until its notes are copied.
    const auto old = std::move(_block);
    char* at = start(notes.body + noteSize(key.size(), value.size()), notes.count + 1);
    // Without an earlier block notes.first is null, which memcpy must not be given.
    if (notes.body > 0)
        std::memcpy(at, notes.first, notes.body);
    put(at + notes.body, key, value);
    return true;
}

// The view points into the block, so a successful add() or an assignment to this object
// invalidates it. An empty value is found as an empty view, distinct from no result.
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

// The order of the keys is their priority: the first one present wins, even with an empty value.
// The text is copied, so the result does not depend on stringData.
std::optional<std::string>
ApplePhotosMetadata::firstNote(std::initializer_list<std::string_view> keys) const {
    if (!stringData)
        return std::nullopt;
    for (const auto key : keys)
        if (const auto found = stringData->find(key))
            return std::string(*found);
    return std::nullopt;
}

// Here the ImageIO key comes first; the lookups below try it last.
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

} // namespace quor
