#pragma once

// Both files of a raw + JPEG pair reach every destination. A source keeps a pair as one photo (a
// master with its pairedFilePath()); a destination that can keep it so says it per master
// (CatalogCreator::keepsFilePair: a Lightroom master with its JPEG as the sidecar file, a Photos asset
// with both resources) and writes the second file itself, with the report's row of
// notePairKeptTogether(). Every other pair is split by the preparation before the writers start:
// the second file becomes a photo of its own, a master and one version beside the first, stacked with
// the first photo's version, counted as one more master and version, and named by the report
// (notePairsWrittenApart). The writers then see two ordinary photos and need no code of their own
// for pairs.
//
// The second photo carries what the photographer gave the pair (title, caption, rating, keywords,
// flags, label, date) and nothing made from the first file: no adjustments, previews or faces, which
// belong to the picture of the file they were made on.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "catalog-library/Catalogs/Model/StoredEntities.h"
#include "catalog-library/Metadata/PhotoMetadataRecords.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class CatalogCreatorResult;
class SourceCatalog;

// The capture date of a pair's first file, every fact of it, which the second file takes: the two
// files of a pair were taken at one moment.
struct PairedCaptureDate {
    std::optional<Date> date;
    std::optional<Date> instant;
    std::optional<std::int32_t> zoneOffset;
    capture_dates::DateSource source = capture_dates::DateSource::library;
    capture_dates::DatePrecision precision = capture_dates::DatePrecision::seconds;
    std::optional<std::string> damaged;
    bool zoneUnknown = false;
    std::optional<std::string> unusedZone;

    static PairedCaptureDate of(const MasterCatalogObject& first);
    static PairedCaptureDate of(const VersionDefinition& first);
};

// The second file of a pair as a master of its own: the first master's dates, session, project,
// reference state and metadata record, its own path and kind, and the name the photographer knows it
// by (the first file's stem with its own extension, MasterDefinition::pairedFileName), whatever the
// source calls the file on its disk.
class PairedFileMaster final : public StoredMaster, public PhotoMetadataEntity {
public:
    PairedFileMaster(std::string uuid, const MasterDefinition& first, std::string path);

    // The master whose pair this file is, and its name as the report gives it.
    const std::string& firstMasterUuid() const { return _firstUuid; }
    const std::string& firstFileName() const { return _firstFileName; }

    std::optional<std::string> masterPath() const override { return _path; }
    // The last component of the file's path, as it lies.
    std::optional<std::string> fileName() const override;
    std::optional<std::string> originalFileName() const override { return _originalName; }
    std::optional<std::string> importSessionUuid() const override { return _importSession; }
    std::optional<std::string> projectName() const override { return _project; }
    bool fileIsReference() const override { return _isReference; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    void readRAWProperties() override {}

    std::optional<Date> captureDate() const override { return _taken.date; }
    std::optional<Date> captureInstant() const override { return _taken.instant; }
    std::optional<std::int32_t> captureZoneOffset() const override { return _taken.zoneOffset; }
    capture_dates::DateSource captureDateSource() const override { return _taken.source; }
    capture_dates::DatePrecision captureDatePrecision() const override { return _taken.precision; }
    std::optional<std::string> damagedCaptureDate() const override { return _taken.damaged; }
    bool captureZoneUnknown() const override { return _taken.zoneUnknown; }
    std::optional<std::string> unusedCaptureZone() const override { return _taken.unusedZone; }

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return _metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::master; }

private:
    std::string _firstUuid;
    std::string _firstFileName;
    std::string _path;
    std::optional<std::string> _originalName;
    std::optional<std::string> _importSession;
    std::optional<std::string> _project;
    bool _isReference = false;
    std::optional<std::int64_t> _rotation;
    std::shared_ptr<const PhotoMetadataRecord> _metadata;
    PairedCaptureDate _taken;
};

// The one version of the second file: the first photo's version's name, dates, flags, label,
// rotation and metadata record, as the master's own version of the second file, with no adjustments.
class PairedFileVersion final : public StoredVersion, public PhotoMetadataEntity {
public:
    PairedFileVersion(std::string uuid, const VersionDefinition& first, const PairedFileMaster& master);

    const std::string& firstVersionUuid() const { return _firstUuid; }

    bool isMasterVersion() const override { return true; }
    std::optional<std::string> masterPath() const override { return _path; }
    std::optional<std::string> versionName() const override { return _name; }
    std::optional<std::int64_t> rotation() const override { return _rotation; }
    std::optional<std::int64_t> masterRotation() const override { return _masterRotation; }

    std::optional<Date> captureDate() const override { return _taken.date; }
    std::optional<Date> captureInstant() const override { return _taken.instant; }
    std::optional<std::int32_t> captureZoneOffset() const override { return _taken.zoneOffset; }
    capture_dates::DateSource captureDateSource() const override { return _taken.source; }
    capture_dates::DatePrecision captureDatePrecision() const override { return _taken.precision; }
    std::optional<std::string> damagedCaptureDate() const override { return _taken.damaged; }
    bool captureZoneUnknown() const override { return _taken.zoneUnknown; }
    std::optional<std::string> unusedCaptureZone() const override { return _taken.unusedZone; }

    std::shared_ptr<const PhotoMetadataRecord> photoMetadata() const override { return _metadata; }
    MetadataEntityKind metadataEntityKind() const override { return MetadataEntityKind::version; }

private:
    std::string _firstUuid;
    std::optional<std::string> _path;
    std::optional<std::string> _name;
    std::optional<std::int64_t> _rotation;
    std::optional<std::int64_t> _masterRotation;
    std::shared_ptr<const PhotoMetadataRecord> _metadata;
    PairedCaptureDate _taken;
};

// A stack made of listed versions: a source stack with a pair's second version added after its
// first, or the new stack of the two versions of a pair the source did not stack.
class PairedFilesStack final : public StackDefinition {
public:
    PairedFilesStack(std::string uuid, std::vector<std::string> versionUuids)
        : _uuid(std::move(uuid)), _versionUuids(std::move(versionUuids)) {}
    std::string uuid() const override { return _uuid; }
    std::vector<std::string> versionUuids() const override { return _versionUuids; }

private:
    std::string _uuid;
    std::vector<std::string> _versionUuids;
};

// A source album holding the first version of a split pair, with the second version after it: the
// photographer put the pair into the album.
class PairedFilesAlbum final : public AlbumDefinition {
public:
    PairedFilesAlbum(std::shared_ptr<const AlbumDefinition> album, std::vector<std::string> versionUuids)
        : _album(std::move(album)), _versionUuids(std::move(versionUuids)) {}
    std::string uuid() const override { return _album->uuid(); }
    std::optional<std::string> parentUuid() const override { return _album->parentUuid(); }
    std::string name() const override { return _album->name(); }
    std::optional<std::int64_t> orderNumber() const override { return _album->orderNumber(); }
    OrganizableRootType typeOfRoot() const override { return _album->typeOfRoot(); }
    std::vector<std::string> versionUuids() const override { return _versionUuids; }

private:
    std::shared_ptr<const AlbumDefinition> _album;
    std::vector<std::string> _versionUuids;
};

namespace paired_files {

// Whether a master is a photo of two files.
bool isPair(const MasterDefinition& master);

// The report's row of a pair's second file a destination keeps with its photo: "Kept with <first
// file> as the other file of its raw + JPEG pair", the second file named as the photographer knows
// it (MasterDefinition::pairedFileName).
void notePairKeptTogether(CatalogCreatorResult& result, const MasterDefinition& first);

// The report's rows of the pairs the preparation split: one per second file, naming its first.
void notePairsWrittenApart(CatalogCreatorResult& result, const SourceCatalog& source);

// The report's rows of the pairs whose second file the preparation did not find: one per missing
// file, by its name and the place it was looked for ("Not found at <path>: …").
void notePairsWithoutSecondFile(CatalogCreatorResult& result, const SourceCatalog& source);

// How many pairs a result notes as kept as one photo, and as written as two photos.
std::int64_t pairsKeptTogetherCount(const CatalogCreatorResult& result);
std::int64_t pairsWrittenApartCount(const CatalogCreatorResult& result);

} // namespace paired_files

} // namespace quor
