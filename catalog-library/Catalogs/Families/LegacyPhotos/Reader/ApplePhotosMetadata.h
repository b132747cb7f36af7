#pragma once

// A legacy Photos entry's record as the metadata container reads it: the entry's notes (packed, one
// heap block each), its favourite mark and, from the reader's record (ApplePhotosPhotoMetadata), the
// decoded media properties and the IPTC and EXIF values built from them.

#include "catalog-library/Catalogs/Families/LegacyPhotos/Reader/ApplePhotosMediaProperties.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace quor {

// The notes of a legacy Photos entry, keyed by their atom's text: every key and value packed in one
// heap block (none without notes), since a large library holds a handful of notes for each of its many
// versions and a map of them took several times the notes' own size. A key holds one value (an
// emplace of a key already there changes nothing, as a map's does). What the text and the number
// notes share; the order of the notes is not kept.
class ApplePhotosPackedNotes {
public:
    ApplePhotosPackedNotes() = default;
    ApplePhotosPackedNotes(const ApplePhotosPackedNotes& other);
    ApplePhotosPackedNotes& operator=(const ApplePhotosPackedNotes& other);
    ApplePhotosPackedNotes(ApplePhotosPackedNotes&&) noexcept = default;
    ApplePhotosPackedNotes& operator=(ApplePhotosPackedNotes&&) noexcept = default;

    std::size_t size() const;
    bool empty() const { return !_block; }

protected:
    // Packs the (key, value) pairs of `notes`, whose keys differ; `bytesOf` gives a value's bytes.
    template <class Notes, class BytesOf>
    void pack(const Notes& notes, BytesOf bytesOf) {
        std::size_t body = 0;
        std::size_t count = 0;
        for (const auto& [key, value] : notes) {
            body += noteSize(std::string_view(key).size(), bytesOf(value).size());
            ++count;
        }
        if (count == 0)
            return;
        char* at = start(body, count);
        for (const auto& [key, value] : notes)
            at = put(at, key, bytesOf(value));
    }
    bool add(std::string_view key, std::string_view value);
    std::optional<std::string_view> valueOf(std::string_view key) const;

private:
    // The block: the size in bytes of its notes and their number, then each note: its key's and
    // value's lengths, the key and the value. Every length and number is written in 7-bit groups,
    // low first, the high bit telling that another follows: a note name or value is mostly shorter
    // than 128 bytes and takes one byte for its length.
    struct Layout {
        std::size_t body;
        std::size_t count;
        // Where the notes start and end.
        const char* first;
        const char* end;
    };
    static std::size_t noteSize(std::size_t keySize, std::size_t valueSize);
    static Layout layoutOf(const char* block);
    // Makes a block for notes of that size and number; where the first note goes.
    char* start(std::size_t body, std::size_t count);
    // Writes one note at `at`; where the next one goes.
    static char* put(char* at, std::string_view key, std::string_view value);
    std::unique_ptr<char[]> _block;
};

// The text notes of a legacy Photos entry; a note may hold the empty text.
class ApplePhotosTextNotes : public ApplePhotosPackedNotes {
public:
    ApplePhotosTextNotes() = default;
    ApplePhotosTextNotes(
        const std::map<std::string, std::string, std::less<>>& notes); // NOLINT: a map converts
    // Notes of distinct keys.
    explicit ApplePhotosTextNotes(std::span<const std::pair<std::string, std::string>> notes);
    // Adds the note unless the key has one; whether it was added.
    bool emplace(std::string_view key, std::string_view value) { return add(key, value); }
    // The note of the key, if any.
    std::optional<std::string_view> find(std::string_view key) const { return valueOf(key); }
};

// The number or date notes of a legacy Photos entry, each value kept as its bytes.
template <class T>
class ApplePhotosNumberNotes : public ApplePhotosPackedNotes {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    ApplePhotosNumberNotes() = default;
    ApplePhotosNumberNotes(const std::map<std::string, T, std::less<>>& notes) { // NOLINT: a map converts
        pack(notes, bytesOf);
    }
    // Notes of distinct keys.
    explicit ApplePhotosNumberNotes(std::span<const std::pair<std::string, T>> notes) {
        pack(notes, bytesOf);
    }
    // Adds the note unless the key has one; whether it was added.
    bool emplace(std::string_view key, const T& value) { return add(key, bytesOf(value)); }
    // The note of the key, if any.
    std::optional<T> find(std::string_view key) const {
        const auto bytes = valueOf(key);
        if (!bytes || bytes->size() != sizeof(T))
            return std::nullopt;
        T value;
        std::memcpy(&value, bytes->data(), sizeof(T));
        return value;
    }

private:
    static std::string_view bytesOf(const T& value) {
        return std::string_view(reinterpret_cast<const char*>(&value), sizeof(T));
    }
};

// A legacy Photos record: the record alone, whatever the entity. The texts come from the entry's
// notes; the legacy reader's record adds the decoded media properties and the values built from them.
class ApplePhotosMetadata : public PhotoMetadataRecord {
public:
    std::optional<ApplePhotosTextNotes> stringData;
    std::optional<bool> favorite;

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    void loadInto(MetaContainer& container) const override;
    // The texts of the notes, each looked up under the library's own note names first
    // ("iptcCaptionAbstract", "iptcByline", "exifArtist", …) and then under the image-property key
    // texts ("Caption/Abstract", "By-line", …); the title under "ObjectName" first, where the reader
    // puts the version's name. A note present with the empty text is answered as it is.
    virtual std::optional<std::string> title() const;
    virtual std::optional<std::string> caption() const;
    virtual std::optional<std::string> rights() const;
    virtual std::optional<std::string> creator() const;
    virtual std::optional<std::string> usageTerms() const;
    virtual std::optional<ApplePhotosMediaProperties> mediaProperties() const { return std::nullopt; }
    virtual IPTC iptc(const std::optional<ApplePhotosMediaProperties>& /*mediaProperties*/,
                      const std::optional<Keywords>& /*keywords*/,
                      const std::optional<FaceNames>& /*faces*/) const {
        return IPTC{};
    }
    virtual EXIF exif(const std::optional<ApplePhotosMediaProperties>& /*mediaProperties*/) const {
        return EXIF{};
    }

protected:
    // The first of the keys with a note.
    std::optional<std::string> firstNote(std::initializer_list<std::string_view> keys) const;
};

} // namespace quor
