#pragma once

// What the folder export reads of the source model beyond the entity and reader interfaces the
// catalog model declares today: a master's or video's capture date and project name, whether a master
// is only referenced by its catalog, the version-preview service of readers that hold previews, and
// the expected master count of a summary. Readers (and test fakes) implement the small interfaces
// below next to the entity interfaces; the free functions are the one place the export asks, so they
// can move onto the catalog model's own members once it has them.

#include "catalog-library/Catalogs/CatalogEntities.h"
#include "catalog-library/Catalogs/CatalogHelper.h"
#include "catalog-library/Catalogs/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/CatalogInfo.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quor {

// A master or video that knows when it was taken.
class HasCaptureDate {
public:
    virtual ~HasCaptureDate() = default;
    virtual std::optional<Date> captureDate() const = 0;
};

// A master or video that belongs to a project.
class HasProjectName {
public:
    virtual ~HasProjectName() = default;
    virtual std::optional<std::string> projectName() const = 0;
};

// A master whose file may lie outside the catalog's own storage.
class HasFileReference {
public:
    virtual ~HasFileReference() = default;
    virtual bool fileIsReference() const = 0;
};

std::optional<Date> captureDateOf(const CatalogObject& object);
std::optional<std::string> projectNameOf(const CatalogObject& object);
// False for a master that does not tell (its file is then taken as the catalog's own).
bool masterFileIsReference(const MasterDefinition& master);

// The quality ranks of stored previews, lowest first (raw values -1…4).
enum class PreviewQualityRank : int { unknown = -1, miniSize = 0, smallSize = 1, largeSize = 2, fullSize = 3, embedded = 4 };

// A version's preview standing in as a file to copy: `master` describes the preview file (its
// masterPath is the file, its file name the name to give the copy), `version` the synthesised
// version, `path` a replacement file to copy from.
struct VersionPreviewMaster {
    std::shared_ptr<MasterDefinition> master;
    std::shared_ptr<VersionDefinition> version;
    std::optional<std::string> path;
};

// A reader that holds previews of its versions.
class HasVersionPreviews {
public:
    virtual ~HasVersionPreviews() = default;
    // The preview of `version` (of `master`) of at least `minimumQuality`; all three parts absent when
    // there is none. Throws when the preview exists but cannot be produced.
    virtual VersionPreviewMaster versionPreviewMaster(const VersionDefinition& version, const MasterDefinition& master,
                                                      PreviewQualityRank minimumQuality, const std::string& suffix,
                                                      bool applySuffixToVersionName) = 0;
};

// The number of masters a conversion should produce: raw + JPEG + other − dual-format masters, plus the
// masters still to download for an Aperture library read with processPhotoStreams; 0 without photo
// count.
std::int64_t expectedMasterCount(const CatalogInfo& info, const CatalogHelperConfiguration& configuration);

} // namespace quor
