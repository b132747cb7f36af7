#pragma once

// The previews Lightroom Classic keeps beside a catalog, read for the Lightroom reader (which
// delegates its HasPreviews capability here). Nothing in the previews bundles is ever changed.
//
// Three sources are combined:
// - "previews.db" inside "<catalog name> Previews.lrdata", whose table "PyramidLevel" lists, for
//   each pyramid, the JPEG renditions ("levels") its pyramid file holds;
// - the version's pyramid file ("<uuid>-<digest>.lrprev"), several complete JPEG streams one after
//   another from the smallest rendition to the largest;
// - the version's full-size preview file, a DNG in "<catalog name> Smart Previews.lrdata".
//
// Safety: preview paths are built only from identifiers in UUID and hexadecimal form, and a path is
// read only when it resolves (links followed) inside its bundle; pyramid files are read with
// bounded reads of a regular file (never mapped, never through a final symbolic link); a
// previews.db that has SQLite companions or a lock beside it is read from a private copy, never
// opened in place.
//
// Connections: by default one read-only connection to previews.db is opened on first use and shared
// by every later call of the same object (calls are serialised on it for the level query only);
// `perCall` opens and closes one per call. Both give the same answers.

#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "core/Base/Bytes.h"
#include "database/Record.h"
#include "database/Row.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

class DatabaseQueue;

// One row of "PyramidLevel": one JPEG rendition of a pyramid. Read by position, in column order.
struct LightroomPyramidLevel {
    static constexpr std::string_view databaseTableName = "PyramidLevel";
    struct Columns {
        static constexpr Column uuid{"uuid"};
        static constexpr Column digest{"digest"};
        static constexpr Column level{"level"};
        static constexpr Column longDimension{"longDimension"};
        static constexpr Column width{"width"};
        static constexpr Column height{"height"};
        static constexpr std::array all{uuid, digest, level, longDimension, width, height};
    };

    std::string uuid;
    std::string digest;
    // 1-based position of the rendition's JPEG stream in the pyramid file.
    std::int64_t level = 0;
    double longDimension = 0;
    double width = 0;
    double height = 0;

    // Every column is required: NULL fails the decoding.
    static LightroomPyramidLevel fromRow(const Row& row);
    void bind(RecordValues& values) const;
    bool operator==(const LightroomPyramidLevel&) const = default;
};

// What the previews need of one Lightroom version; the reader fills it from its version definition.
struct LightroomPreviewVersion {
    // The version's identifier (Adobe_images.id_global).
    std::string uuid;
    std::optional<std::string> pyramidPreviewPath;
    // Matched against "PyramidLevel"."uuid"; absent matches NULL.
    std::optional<std::string> pyramidLevelUuid;
    // Matched against "PyramidLevel"."digest".
    std::string digest;
    std::optional<std::string> fullSizePreviewPath;
    std::optional<double> pixelWidth;
    std::optional<double> pixelHeight;
    std::optional<double> masterPixelWidth;
    std::optional<double> masterPixelHeight;
    std::optional<double> masterFileWidth;
    std::optional<double> masterFileHeight;
    // Degrees, from the version's orientation.
    std::optional<std::int64_t> rotation;
    // The version's adjustment stack has an active adjustment: its full-size preview file (made from
    // the unedited master) does not show it.
    bool hasAnyAdjustment = false;

    // The larger of pixelWidth and pixelHeight; absent when either is.
    std::optional<double> longDimension() const;
};

namespace lightroom_previews {

// A run of bytes inside a block.
struct ByteRange {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const ByteRange&) const = default;
};

// Every JPEG stream of the block in order: each FF D8 FF opens one that ends with the first FF D9
// after it (both included); the search goes on after that FF D9. A start without an end ends the
// scan with the streams found so far.
std::vector<ByteRange> jpegStreamRanges(const std::uint8_t* data, std::size_t size);
// The last complete stream: the last FF D9, then the last FF D8 FF starting before it.
std::optional<ByteRange> lastJpegStream(const std::uint8_t* data, std::size_t size);

// The largest pyramid file read (a full-size rendition of a 100-megapixel image is far below it).
inline constexpr std::uint64_t maximumPyramidFileSize = 512ull << 20;

// The bytes of a regular file, read with bounded read() calls; the final component must not be a
// symbolic link. Throws Error when the file cannot be opened or read, is not a regular file, or is
// larger than `maximumSize`.
Bytes readFileBounded(const std::filesystem::path& file, std::uint64_t maximumSize = maximumPyramidFileSize);

// "8-4-4-4-12" hexadecimal digits (either case).
bool isUUIDText(std::string_view text);
// 1 to 128 hexadecimal digits.
bool isHexText(std::string_view text);

// Whether `path` exists and, with every link resolved, lies strictly inside the existing `folder`.
bool resolvesInside(const std::filesystem::path& folder, const std::filesystem::path& path);

// The lowercase hexadecimal MD5 of "LightroomVersionDigest" followed by the uuid: the digest of a
// version that stores none.
std::string defaultVersionDigest(std::string_view versionUuid);

// The label of the previews connection: "Lightroom - " + catalog file name + " - Previews".
std::string previewsDatabaseLabel(const std::filesystem::path& catalogFile);

} // namespace lightroom_previews

class LightroomPreviews {
public:
    enum class ConnectionPolicy { sharedPerReader, perCall };

    // The previews of the catalog file `catalogFile` (the ".lrcat").
    explicit LightroomPreviews(std::filesystem::path catalogFile,
                               ConnectionPolicy policy = ConnectionPolicy::sharedPerReader);
    // Closes the shared connection and deletes a private copy of previews.db.
    ~LightroomPreviews();
    LightroomPreviews(const LightroomPreviews&) = delete;
    LightroomPreviews& operator=(const LightroomPreviews&) = delete;

    // "<dir>/<name> Previews.lrdata" and "<dir>/<name> Smart Previews.lrdata", where <name> is the
    // catalog file name without its extension; the bundles need not exist.
    std::string previewsBundlePath() const;
    std::string smartPreviewsBundlePath() const;

    // "<previews bundle>/<U>/<UUUU>/<uuid>-<digest>.lrprev" (U the first characters of the uuid);
    // nothing when the uuid or digest is not in its form.
    std::optional<std::string> pyramidPreviewPath(std::string_view pyramidUuid,
                                                  std::string_view digest) const;
    // "<smart previews bundle>/<U>/<UUUU>/<uuid>.dng"; nothing for a uuid not in UUID form.
    std::optional<std::string> smartPreviewPath(std::string_view imageUuid) const;

    // Every preview found for the version by quality; nothing without a pyramid file (or one outside
    // the previews bundle).
    std::optional<VersionPreviews> allPreviews(const LightroomPreviewVersion& version);
    // The largest preview, of quality fullSize.
    std::optional<VersionPreview> fullSizePreview(const LightroomPreviewVersion& version);
    // The pyramid file exists inside the bundle and is not empty. Does not open previews.db.
    bool hasPreview(const LightroomPreviewVersion& version) const;

    // A read-only connection to previews.db, or nullptr when there is none or it cannot be opened
    // (the error is dropped). With the shared policy the same connection is returned each time.
    std::shared_ptr<DatabaseQueue> openPreviewsDatabase(bool readOnly = true);

    ConnectionPolicy connectionPolicy() const { return _policy; }

private:
    std::optional<std::vector<LightroomPyramidLevel>> queryLevels(const LightroomPreviewVersion& version);
    std::shared_ptr<DatabaseQueue> makeConnection(bool readOnly);
    std::optional<std::filesystem::path> checkedPyramidPath(const LightroomPreviewVersion& version) const;
    std::optional<std::filesystem::path> checkedFullSizePath(const LightroomPreviewVersion& version) const;
    VersionPreview fullSizeFilePreview(const LightroomPreviewVersion& version,
                                       const std::filesystem::path& file) const;

    std::filesystem::path _catalogFile;
    ConnectionPolicy _policy;
    std::mutex _mutex; // the shared connection and the private copy
    std::shared_ptr<DatabaseQueue> _shared;
    std::optional<std::filesystem::path> _copyFolder;
};

} // namespace quor
