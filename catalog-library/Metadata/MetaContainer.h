#pragma once

// The per-image metadata hub: a catalog reader hands it its photo-metadata record (or only a file),
// `_load()` fills the public fields from exactly one origin, and every writer reads them back (the
// XMP packet of sidecars and catalog rows, the GPS position burned into copies).
//
// A record loader overwrites the fields it names and then completes, from the image file's
// properties, only what is still absent. The image file is opened at most once per container: its
// properties are cached on the first successful read. A container is used by one thread at a time
// and takes no lock.
//
// The factory makeMetaContainer() asks the entity's record to build its container
// (PhotoMetadataRecord::makeContainer, each record type answering for the entities it knows), and a
// container that holds a record has the record fill it (PhotoMetadataRecord::loadInto), so this file
// depends on no catalog reader and names no family. It is installed as the process's
// MetaContainerFactory by default (XMPPacketWriter.h).

#include "catalog-library/Metadata/EXIF.h"
#include "catalog-library/Metadata/IPTC.h"
#include "catalog-library/Metadata/MetaContainerSource.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"
#include "catalog-library/Metadata/XMPPacket.h"
#include "catalog-library/Metadata/XMPPacketWriter.h"
#include "core/Base/Bytes.h"
#include "core/Imaging/ImageProperties.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

class MetaContainer : public XMPPacketWriter {
public:
    static constexpr std::string_view UNRATED_STRING = "Unrated";
    // A sidecar larger than this is not read (a packet is a few kilobytes).
    static constexpr std::uintmax_t maximumSidecarSize = 16u << 20;

    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> rights;
    std::optional<std::string> creator;
    std::optional<std::string> usageTerms;
    std::optional<std::int64_t> rating;
    std::optional<bool> favorite;
    std::optional<IPTC> iptc;
    std::optional<EXIF> exif;
    MetaContainerSource source = MetaContainerSource::Unknown;

    // The record that fills the container when it is loaded; null for a container of a file alone.
    std::shared_ptr<const PhotoMetadataRecord> _record;
    std::optional<Keywords> _keywords;
    std::optional<FaceNames> _faces;
    std::optional<Bytes> _xmpData;
    std::optional<std::filesystem::path> _imageUrl;
    std::optional<ImageProperties> __imageProperties;
    std::optional<std::string> _typeIdentifier;
    std::optional<EXIFOrientation> _orientation;

    MetaContainer() = default;
    // A container of a file alone; `source` is RawFile, NonRawFile, videoFile or Unknown by the
    // path's extension (the file need not exist).
    explicit MetaContainer(const std::string& imagePath);
    // What a record hands the container it makes (PhotoMetadataRecord::makeContainer): the source the
    // container names until it is loaded, the file, the file's properties when the reader already read
    // them, a sidecar to read in at once (source XMP when it is read), and the keywords and face names
    // the record's IPTC takes.
    struct RecordParts {
        MetaContainerSource source = MetaContainerSource::Unknown;
        std::optional<std::string> imagePath{};
        std::optional<ImageProperties> imageProperties{};
        std::optional<std::string> xmpPath{};
        std::optional<Keywords> keywords{};
        std::optional<FaceNames> faces{};
    };
    MetaContainer(std::shared_ptr<const PhotoMetadataRecord> record, RecordParts parts);

    // The properties of the file's first image, read once and cached; nothing without a URL or when
    // the file gives none (a failed read is tried again next time).
    std::optional<ImageProperties> _imageProperties();
    // The file's orientation code (1 to 8), else the EXIF value's orientation.
    std::optional<EXIFOrientation> orientation();
    // Reads an XMP sidecar into `_xmpData` (source XMP); a missing, irregular or oversized file is
    // logged and changes nothing.
    void _initXMPDataFrom(const std::optional<std::string>& xmpPath);

    // Runs exactly one origin's load: the record's when the container holds one, else the sidecar's
    // when one was read in, else the file's.
    virtual void _load();
    // The load of a container without a record: the sidecar read in, else the file.
    void _loadFromSidecarOrFile();
    virtual void _loadFromXMP();
    // Completes what a record's load left absent from the image file's properties.
    virtual void _loadFromImageFile();
    // A file alone: an image or a video by its extension.
    virtual void _loadFromFile();
    virtual void _loadFromVideoFile();
    virtual void __loadFromImageFile();

    // The packet of the container's EXIF, IPTC and rating.
    std::string xmpPacket(bool compact) const override;
    XMPMetadata xmpMetadata() const;
    // "MetaContainer for <source text> image".
    std::string debugDescription() const;

    static std::optional<XMPElement>
    xmpValueElement(std::string name, std::string container,
                    const std::optional<std::map<std::string, std::string>>& attributes,
                    const std::optional<std::string>& value);
    static std::optional<XMPElement>
    xmpListElement(std::string name, std::string container,
                   const std::optional<std::map<std::string, std::string>>& attributes,
                   const std::optional<std::vector<std::string>>& values);

private:
    // The filling steps shared by the two image-file loaders.
    void fillMissingFields(const ImageProperties& properties, bool completing);
    void setImageUrl(const std::optional<std::string>& path);
};

// The container of a catalog entity (master, version or video), built by its record and loaded; null
// when the entity carries no record or its record builds none for it. `includeMasterFile` hands the
// master file's path to the record, which may give its container that file and what lies beside it;
// the record also decides whether its container keeps the keywords and faces.
std::shared_ptr<MetaContainer> makeMetaContainer(const CatalogObject& catalogEntity, bool includeMasterFile,
                                                 const std::optional<Keywords>& keywords = std::nullopt,
                                                 const std::optional<FaceNames>& faces = std::nullopt);

// The factory the sidecar writers use: makeMetaContainer() without the master file.
class DefaultMetaContainerFactory : public MetaContainerFactory {
public:
    std::shared_ptr<const XMPPacketWriter> metaContainer(const CatalogObject& catalogEntity) const override;
};

} // namespace quor
