#pragma once

// The stored previews of a catalog's versions: the renders a photo application keeps beside its
// database (thumbnails, previews of several sizes, a full-size render, a JPEG embedded in the master).
// A reader that can deliver them adds the HasPreviews capability; writers copy the previews, and a
// master that can stand in for a version's preview (CanSynthesizeMasterForVersionPreview) turns one
// into a master of its own.

#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/PreviewImportQuality.h"
#include "core/Base/Bytes.h"
#include "core/Geometry/Rotation90.h"
#include "core/Geometry/Size.h"
#include "core/Imaging/CGImage.h"
#include "core/Sizes/ThumbnailsSize.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace quor {

// How large a preview is compared with its master. Cases are declared in rank order (lower ranks
// first; an embedded image ranks above a full-size render), and their raw values follow that order.
enum class PreviewQuality : int {
    unknown = -1,
    miniSize = 0,
    smallSize = 1,
    largeSize = 2,
    fullSize = 3,
    embedded = 4
};

namespace preview_quality {
constexpr int rawValue(PreviewQuality quality) {
    return static_cast<int>(quality);
}
// -1 to 4; nothing for any other value.
std::optional<PreviewQuality> fromRawValue(std::int64_t rawValue);
// "unknown", "mini", "small", "large", "original", "embedded".
std::string_view description(PreviewQuality quality);
// The quality a thumbnail of `size` asks for: tiny and mini → miniSize, small and medium →
// smallSize, mediumLarge and large → largeSize, huge → fullSize; no size → miniSize.
PreviewQuality fromThumbnailSize(std::optional<ThumbnailsSize> size);
// The quality of a preview of `previewSize` for a master of `masterSize`: fullSize when the sizes
// are equal, else by the long edge: 1024 and more largeSize, 128 and more smallSize, else miniSize.
PreviewQuality fromSizes(const Size& previewSize, const Size& masterSize);
// The lowest preview a writer accepts for a preview import quality: FullSizeOnly → fullSize,
// LargeSize → largeSize, AnySize → miniSize, none → unknown (any preview).
PreviewQuality minimumQuality(std::optional<PreviewImportQuality> quality);
} // namespace preview_quality

// ---- Preview files named by catalog values.

// The largest preview file read into memory. Preview files are read, never mapped: a file that
// shrinks under a mapping (a removable or network disk) would kill the process.
inline constexpr std::uint64_t maximumPreviewFileBytes = 256ull << 20;

// The bytes of a regular file of at most `maxBytes`, read in bounded chunks; nothing when the path
// is no regular file, is larger, or cannot be read. A file that shrinks while it is read gives the
// bytes that were there.
std::optional<Bytes> readPreviewFile(const std::filesystem::path& path,
                                     std::uint64_t maxBytes = maximumPreviewFileBytes);

// True for the identifier forms a catalog uses to name its preview files: a UUID (8-4-4-4-12
// hexadecimal digits, either case) or a hexadecimal digest (MD5, SHA-1 or SHA-256 length).
bool isPreviewIdentifier(std::string_view identifier);

// `previewsFolder` / `relative` when it stays inside the folder, read lexically and once symbolic
// links are resolved; nothing otherwise (absolute or "..", or a link leading out).
std::optional<std::filesystem::path> confinedPreviewPath(const std::filesystem::path& previewsFolder,
                                                         const std::filesystem::path& relative);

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

    // Both stored numbers when both are set; otherwise the measured size of the file (when `path`
    // is set) or of the bytes; nothing when it cannot be measured.
    std::optional<Size> size() const;
    // The number of bytes in `data`.
    std::optional<std::int64_t> dataSize() const;
    // The quarter turn of `rotation`: 90, 180, 270 their turns, anything else none.
    Rotation90 rotation90() const;
    // Image 0 decoded from the file when it exists, else from `data`; nothing when neither decodes.
    std::optional<CGImage> cgImage() const;
    // cgImage() turned by `rotation` (90, 180 or 270); nothing when the turn fails.
    std::optional<CGImage> rotatedImage() const;
    // "VersionPreview [File] quality=… path=… size=…", "VersionPreview [Binary] quality=…
    // data_size=… size=…" or "VersionPreview [Invalid]".
    std::string description() const;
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
                                            const std::string& namingSuffix,
                                            bool applySuffixToVersionName) const = 0;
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
    std::optional<VersionPreview> bestPreview(const VersionDefinition& version,
                                              PreviewQuality minimumQuality);

    // The best preview of `version` (of `master`) of at least `minimumQuality`, made into a master by
    // the master itself; all absent when the master cannot do it or there is no such preview. Throws
    // what the master's synthesis throws.
    virtual VersionPreviewMaster versionPreviewMaster(const VersionDefinition& version,
                                                      const MasterDefinition& master,
                                                      PreviewQuality minimumQuality,
                                                      const std::string& suffix,
                                                      bool applySuffixToVersionName);

    // A new master made from the best preview of `version` that reaches the minimum quality of the
    // writer's preview import quality (preview_quality::minimumQuality); all absent when the master
    // cannot synthesize or no preview reaches it. Throws what the master's synthesis throws.
    VersionPreviewMaster synthesizeMaster(const VersionDefinition& version, const MasterDefinition& master,
                                          std::optional<PreviewImportQuality> quality,
                                          const std::string& namingSuffix, bool applySuffixToVersionName);
};

} // namespace quor
