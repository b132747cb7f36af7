#pragma once

// The stored previews of a catalog's versions: the renders a photo application keeps beside its
// database (thumbnails, previews of several sizes, a full-size render, a JPEG embedded in the master).
// A reader that can deliver them adds the HasPreviews capability; writers copy the previews, and a
// master that can stand in for a version's preview (CanSynthesizeMasterForVersionPreview) turns one
// into a master of its own.

#include "catalog-library/Catalogs/CatalogHelper.h"
#include "core/Base/Bytes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// How large a preview is compared with its master. Cases are declared in rank order (lower ranks
// first; an embedded image ranks above a full-size render), and their raw values follow that order.
enum class PreviewQuality : int { unknown = -1, miniSize = 0, smallSize = 1, largeSize = 2, fullSize = 3, embedded = 4 };

namespace preview_quality {
constexpr int rawValue(PreviewQuality quality) { return static_cast<int>(quality); }
// -1 to 4; nothing for any other value.
std::optional<PreviewQuality> fromRawValue(std::int64_t rawValue);
// "unknown", "mini", "small", "large", "original", "embedded".
std::string_view description(PreviewQuality quality);
} // namespace preview_quality

// How the bytes of a preview held in memory are encoded.
enum class PreviewDataType : int { unknown = 0, jpegData = 1 };

// One stored preview of a version: a file (`path`), or encoded bytes (`data`) when only those are
// set; neither set makes an invalid preview.
struct VersionPreview {
    std::string versionUuid;
    PreviewQuality quality = PreviewQuality::unknown;
    std::optional<std::string> path;
    std::optional<Bytes> data;
    std::optional<PreviewDataType> dataType;
    // Degrees to turn the preview by when it is shown; only 90, 180 and 270 have an effect.
    std::optional<std::int64_t> rotation;
    // The stored pixel size, when the reader knows it.
    std::optional<double> width;
    std::optional<double> height;
};

using VersionPreviews = std::map<PreviewQuality, VersionPreview>;

// A version's preview standing in for a master: `master` describes the preview file (its masterPath
// is the file to copy, its file name the name to give the copy), `version` the version that goes
// with it, `path` a replacement file to copy from. All absent when no preview stands in.
struct VersionPreviewMaster {
    std::shared_ptr<MasterDefinition> master;
    std::shared_ptr<VersionDefinition> version;
    std::optional<std::string> path;
};

// A master that can turn a preview of one of its versions into a master of its own.
class CanSynthesizeMasterForVersionPreview : public virtual MasterDefinition {
public:
    // Throws when the preview cannot be made into a master.
    virtual VersionPreviewMaster synthesize(const VersionDefinition& version, const VersionPreview& preview,
                                            const std::string& namingSuffix, bool applySuffixToVersionName) const = 0;
};

// A reader that holds previews of its versions.
class HasPreviews : public virtual HasVersions {
public:
    // The version's previews, at most one per quality; nothing when the reader has none for it.
    virtual std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) = 0;
    // The version's full-size render.
    virtual std::optional<VersionPreview> fullSizePreview(const VersionDefinition& version) = 0;

    // The cheapest preview at least as good as `minimumQuality`. A minimum of fullSize asks for the
    // full-size render alone (an embedded image does not count).
    std::optional<VersionPreview> preview(const VersionDefinition& version, PreviewQuality minimumQuality);
    // The best preview, when it is at least as good as `minimumQuality`; fullSize as preview().
    std::optional<VersionPreview> bestPreview(const VersionDefinition& version, PreviewQuality minimumQuality);

    // The best preview of `version` (of `master`) of at least `minimumQuality`, made into a master by
    // the master itself; all absent when the master cannot do it or there is no such preview. Throws
    // what the master's synthesis throws.
    virtual VersionPreviewMaster versionPreviewMaster(const VersionDefinition& version, const MasterDefinition& master,
                                                      PreviewQuality minimumQuality, const std::string& suffix,
                                                      bool applySuffixToVersionName);
};

} // namespace quor
