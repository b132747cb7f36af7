#pragma once

// The photo-metadata records of the catalog readers as the metadata container sees them, and the
// hooks by which a catalog entity hands its record over. The container includes no reader and knows
// no family: each record type says how the container of an entity's record is built (makeContainer)
// and how the container's fields are filled from it once loaded (loadInto), and each family defines
// its record types beside its reader.
//
// Records are shared (always held by a shared_ptr) and only read by the container. The record types
// below are shared by several readers: the base of the records that build their own IPTC and EXIF
// values, a record whose IPTC texts are a dictionary keyed by the image-property key texts, and the
// plain-folder record, which reads the entity's file itself.

#include "catalog-library/Catalogs/Model/Adjustments/EXIFEnumerations.h"
#include "catalog-library/Catalogs/Model/CatalogKeyword.h"
#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/MetaContainerSource.h"
#include "core/Imaging/ImageProperties.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

using Keywords = std::vector<CatalogKeyword>;
using FaceNames = std::vector<std::string>;
// IPTC texts keyed by the image-property key texts ("ObjectName", "By-line", …).
using IPTCStringData = std::map<std::string, std::string, std::less<>>;

class MetaContainer;
class PhotoMetadataEntity;

// What part an entity that hands its record over plays in its catalog: each record type builds its
// container by it (a master's with its file, a version's with the record alone, say).
enum class MetadataEntityKind {
    master,
    version,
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
    // record makes none for such an entity. A container that holds the record is made with
    // MetaContainer(shared_from_this(), parts).
    virtual std::shared_ptr<MetaContainer> makeContainer(const MetaContainerRequest& request) const = 0;
    // Fills the fields of a container that holds this record when it is loaded (MetaContainer::_load),
    // exactly one origin's worth, completing from the file where the record says so. The default
    // loads as a container without a record does: the sidecar read in, else the file.
    virtual void loadInto(MetaContainer& container) const;
    // Runs on the container once it is loaded: a record that knows more than its file (a takeout's
    // side file merged in) writes that over it; the others change nothing.
    virtual void applyTo(MetaContainer& /*container*/) const {}
};

// A record whose container takes the neutral IPTC and EXIF values from the record's own builders
// rather than from the file; each reader's record type overrides the builders it can fill.
class NeutralValuesMetadataRecord : public PhotoMetadataRecord {
public:
    // The record's complete IPTC value with the keywords and face names given; the empty value until
    // the reader says more.
    virtual IPTC iptc(const std::optional<Keywords>& /*keywords*/,
                      const std::optional<FaceNames>& /*faces*/) const {
        return IPTC{};
    }
    virtual EXIF exif() const { return EXIF{}; }
};

// Writes into an IPTC value the names of the keywords given (a keyword without a name left out) and
// the face names, each list sorted; a list not given leaves its field as it is. The records that
// build their own IPTC value hand the entity's keywords and faces over this way.
void putSortedKeywordsAndFaces(IPTC& iptc, const std::optional<Keywords>& keywords,
                               const std::optional<FaceNames>& faces);

// A record that keeps its IPTC texts in a dictionary keyed by the image-property key texts, with a
// star rating: the container takes title, caption, rights, usage terms, creator and rating from the
// dictionary, the IPTC and EXIF values from the builders, then completes from the file.
class DictionaryMetadataRecord : public NeutralValuesMetadataRecord {
public:
    std::optional<IPTCStringData> iptcStringData;
    std::optional<std::int64_t> starRating;

    // The dictionary's text under a key; nothing without the dictionary or the key.
    std::optional<std::string> iptcStringValue(std::string_view key) const;

protected:
    // The load of such a record, naming the container's source.
    void loadDictionaryInto(MetaContainer& container, MetaContainerSource source) const;
    // A container holding this record that reads the file handed over (when it is), with the
    // properties the reader read and the entity's keywords and faces.
    std::shared_ptr<MetaContainer> containerWithFile(const MetaContainerRequest& request,
                                                     MetaContainerSource source) const;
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
    // The master file's properties when the reader already read them.
    virtual std::optional<ImageProperties> metadataMasterIOProperties() const { return std::nullopt; }
    // The entity's own orientation, for a record whose container takes it in place of the file's
    // properties (a version turned on its own).
    virtual std::optional<EXIFOrientation> metadataOrientation() const { return std::nullopt; }
    // The path of the master (or video) file, when the entity is no PhotoDefinition that answers it.
    virtual std::optional<std::string> metadataFilePath() const { return std::nullopt; }
};

} // namespace quor
