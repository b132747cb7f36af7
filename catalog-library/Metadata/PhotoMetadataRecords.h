#pragma once

// The photo-metadata records of the catalog readers as the metadata container sees them, and the
// hooks by which a catalog entity hands its record over. The container never includes a reader: each
// record type says how the container of an entity's record is built (makeContainer, defined with the
// container), and the container reads the record through these interfaces.
//
// Each reader's own record derives from the matching class below (overriding the builders where the
// reader knows its IPTC and EXIF values); the Lightroom Classic record implements the abstract
// LightroomMetadataRecord. Records are shared (always held by a shared_ptr) and only read by the
// container.

#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "catalog-library/Metadata/ApplePhotosMediaProperties.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "core/Base/Bytes.h"
#include "core/Base/Date.h"
#include "core/Imaging/ImageProperties.h"

#include <array>
#include <cstdint>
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
#include <vector>

namespace quor {

using Keywords = std::vector<CatalogKeyword>;
using FaceNames = std::vector<std::string>;
// IPTC texts keyed by the image-property key texts ("ObjectName", "By-line", …).
using IPTCStringData = std::map<std::string, std::string, std::less<>>;

class MetaContainer;
class PhotoMetadataEntity;

// What kind of catalog entity hands its record over: each record type builds its container by it.
enum class MetadataEntityKind {
    apertureMaster,
    apertureVersion,
    lightroomMaster,
    lightroomVersion,
    luminarMaster,
    luminarVersion,
    captureOneMaster,
    captureOneVersion,
    fileSystemMaster,
    fileSystemVersion,
    other,
};

// What the container's factory knows when an entity hands its record over.
struct MetaContainerRequest {
    // The entity that carries the record.
    const PhotoMetadataEntity& entity;
    MetadataEntityKind entityKind;
    // The entity's file: a photo's master, else the file the entity names, else a video's.
    std::optional<std::string> entityPath;
    // The entity's file when the caller hands the master file to the container, else nothing.
    std::optional<std::string> masterPath;
    const std::optional<Keywords>& keywords;
    const std::optional<FaceNames>& faces;
};

// Any reader's photo-metadata record.
class PhotoMetadataRecord : public std::enable_shared_from_this<PhotoMetadataRecord> {
public:
    virtual ~PhotoMetadataRecord() = default;
    // The container of this record for the entity that handed it over, not loaded yet; null when the
    // record makes none for such an entity.
    virtual std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const = 0;
    // Runs on the container once it is loaded: a record that knows more than its file (a takeout's
    // side file merged in) writes that over it; the others change nothing.
    virtual void applyTo(MetaContainer& /*container*/) const {}
};

// A record that keeps its IPTC texts in a dictionary (Aperture, Capture One).
class DictionaryMetadataRecord : public PhotoMetadataRecord {
public:
    std::optional<IPTCStringData> iptcStringData;
    std::optional<std::int64_t> starRating;

    // The record's complete IPTC value with the keywords and face names given; the empty value until
    // the reader says more.
    virtual IPTC iptc(const std::optional<Keywords>& /*keywords*/,
                      const std::optional<FaceNames>& /*faces*/) const {
        return IPTC{};
    }
    virtual EXIF exif() const { return EXIF{}; }
};

// An Aperture master's or version's record: with the file (when handed over), the properties the
// reader read and the keywords and faces; any other entity's: the record alone.
class AperturePhotoMetadata : public DictionaryMetadataRecord {
public:
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
};

// A Capture One master's record: with the file (when handed over), the properties the reader read and
// the keywords and faces; a version's: the record alone; any other entity's: none. The Capture One
// family's CaptureOnePhotoMetadata implements it with the record's IPTC and EXIF conversions.
class CaptureOneMetadataRecord : public DictionaryMetadataRecord {
public:
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
};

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

// A current Photos record: the record alone, whatever the entity.
class NewApplePhotosMetadata : public PhotoMetadataRecord {
public:
    struct EditedIPTCAttributes {
        std::optional<std::string> ZOBJECTNAME;
        std::optional<std::string> ZCAPTION;
    };
    std::optional<std::string> _title;
    std::optional<std::string> _caption;
    std::optional<EditedIPTCAttributes> _editedIPTCAttributes;
    std::optional<bool> favorite;

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    virtual IPTC iptc(const std::optional<Keywords>& /*keywords*/,
                      const std::optional<FaceNames>& /*faces*/) const {
        return IPTC{};
    }
    virtual EXIF exif() const { return EXIF{}; }
};

// The Lightroom Classic record: the catalog's caption, creator, copyright and rating, its stored
// XMP text (already unpacked), and the completion of IPTC and EXIF values from what the catalog
// harvested. The Lightroom reader's record implements it. A master's container is given the file
// (when handed over) and the path of its sidecar beside it; any other entity's, the record alone.
class LightroomMetadataRecord : public PhotoMetadataRecord {
public:
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    virtual std::optional<std::string> lightroomCaption() const = 0;
    virtual std::optional<std::string> lightroomCreator() const = 0;
    virtual std::optional<std::string> lightroomCopyright() const = 0;
    virtual std::optional<std::int64_t> lightroomRating() const = 0;
    virtual std::optional<Bytes> lightroomXMP() const = 0;
    // Fill only absent fields.
    virtual void completeIPTC(IPTC& iptc, const std::optional<Keywords>& keywords,
                              const std::optional<FaceNames>& faces) const = 0;
    virtual void completeEXIF(EXIF& exif) const = 0;
};

// A Luminar master's record: with the file (when handed over) and the properties the reader read; a
// version's: with the file and its own orientation as the only property; any other entity's: none.
// Keywords and faces are not kept.
class LuminarPhotoMetadata : public PhotoMetadataRecord {
public:
    std::optional<std::int64_t> starRating;
    std::optional<bool> favorite;

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
    virtual IPTC iptc(const std::optional<Keywords>& /*keywords*/,
                      const std::optional<FaceNames>& /*faces*/) const {
        return IPTC{};
    }
    virtual EXIF exif() const { return EXIF{}; }
};

// The metadata of one item (image or video) of an iView MediaPro or Phase One MediaPro catalog,
// built by the iView family from the item's parsed fields (makeIVPhotoMetadata) and shared by its
// master and version. Its container always gets the entity's file, whatever the entity.
class IVPhotoMetadata : public PhotoMetadataRecord {
public:
    std::optional<std::string> title;
    std::optional<std::string> caption;
    std::optional<std::string> rights;
    std::optional<std::string> creator;
    std::optional<std::string> usageTerms;
    std::optional<std::int64_t> rating;
    // The catalog's label number 1 to 8, not yet a colour (the versions turn it into one).
    std::optional<std::int32_t> colorTag;
    // The catalog has no favourite mark: always absent.
    std::optional<bool> favorite;
    // When the catalog says the file was made and last changed.
    std::optional<Date> creationDate;
    std::optional<Date> modificationDate;
    std::optional<EXIF> exif;
    std::optional<IPTC> iptc;
    // The sixteen user fields: ud[0] is the first ("UF_01"), whatever its name.
    std::array<std::optional<std::string>, 16> ud;

    // The caption, or the empty text.
    std::string description() const { return caption.value_or(std::string()); }
    // At least one user field holds a value.
    bool hasUserDefinedFields() const;

    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
};

// The plain-folder and takeout records: a file-system master's or version's container reads the
// entity's file itself (none without one); any other entity gets none. A takeout's record writes what
// its side file adds over the loaded container (applyTo).
class FSPhotoMetadataRecord : public PhotoMetadataRecord {
public:
    std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const override;
};

// Implemented by the catalog entities (masters, versions, videos) that carry a photo-metadata
// record; the container's factory asks for it by a cast.
class PhotoMetadataEntity {
public:
    virtual ~PhotoMetadataEntity() = default;
    // The entity's record; null when it has none.
    virtual std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const = 0;
    virtual MetadataEntityKind metadataEntityKind() const { return MetadataEntityKind::other; }
    // The master file's properties when the reader already read them (Aperture, Capture One and
    // Luminar masters, Aperture versions).
    virtual std::optional<ImageProperties> metadataMasterIOProperties() const { return std::nullopt; }
    // A Luminar version's orientation.
    virtual std::optional<EXIFOrientation> metadataOrientation() const { return std::nullopt; }
    // The path of the master (or video) file, when the entity is no PhotoDefinition that answers it.
    virtual std::optional<std::string> metadataFilePath() const { return std::nullopt; }
};

} // namespace quor
