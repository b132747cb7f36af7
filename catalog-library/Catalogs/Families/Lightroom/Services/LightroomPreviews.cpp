/*
 * Finds the JPEG previews and full-size files kept beside a Lightroom catalog and returns them by
 * quality. A version's stored paths are first checked against the bundles. Rows of the previews
 * database then tell which JPEG stream of the pyramid file serves which quality, and the stream's
 * bytes are cut out of the file read into memory. When no connection can be made, streams are
 * chosen by their position instead. The shared connection and the private database copy are made
 * on demand under one mutex and released by the destructor.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Services/LightroomPreviews.h"

#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "catalog-library/Metadata/MetaUtilities.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Base/Error.h"
#include "core/Base/FileDescriptor.h"
#include "core/Sizes/PreviewsSize.h"
#include "database/DatabaseQueue.h"
#include "platform/TemporaryDirectory/PrivateTemporaryDirectory.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view previewsDatabaseName = "previews.db";

// The rows of one pyramid, smallest rendition first. "uuid IS ?" matches NULL for a version
// without a pyramid uuid, and equals otherwise.
constexpr std::string_view levelQuery = "SELECT uuid, digest, level, longDimension, width, height\n"
                                        "FROM PyramidLevel\n"
                                        "WHERE uuid IS ? AND digest = ?\n"
                                        "ORDER BY longDimension ASC";

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The pyramid-file part for a chosen level: position level − 1, or the last part past the end;
// nothing for a level below 1 or a file without parts.
std::optional<lightroom_previews::ByteRange>
partForLevel(const std::vector<lightroom_previews::ByteRange>& parts, std::int64_t level) {
    if (level < 1 || parts.empty())
        return std::nullopt;
    // The check above keeps the subtraction from going negative. With three parts, level 2 gives
    // parts[1] and level 7 gives parts[2].
    const auto index = static_cast<std::uint64_t>(level - 1);
    return index < parts.size() ? parts[static_cast<std::size_t>(index)] : parts.back();
}

// Makes no bounds check: the range must come from a scan of this same block. The result owns its
// bytes, so the whole file buffer can be dropped afterwards.
Bytes copyOf(const Bytes& data, lightroom_previews::ByteRange range) {
    const auto begin = data.begin() + static_cast<std::ptrdiff_t>(range.offset);
    return Bytes(begin, begin + static_cast<std::ptrdiff_t>(range.length));
}

// Shared by every preview cut from a pyramid file. These carry the version's rotation, unlike
// fullSizeFilePreview, which sets 0. Width and height stay empty when the caller has no size for
// the stream.
VersionPreview jpegPreview(const LightroomPreviewVersion& version, PreviewQuality quality, Bytes data,
                           std::optional<double> width, std::optional<double> height) {
    VersionPreview preview;
    preview.versionUuid = version.uuid;
    preview.quality = quality;
    preview.data = std::move(data);
    preview.dataType = PreviewDataType::jpegData;
    preview.rotation = version.rotation;
    preview.width = width;
    preview.height = height;
    return preview;
}

// The error_code overload does not throw, so a missing or unreachable file is simply false. Links
// are followed here; a final symbolic link is turned down later, by readFileBounded.
bool regularFileExists(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

} // namespace

// MARK: LightroomPyramidLevel

LightroomPyramidLevel LightroomPyramidLevel::fromRow(const Row& row) {
    // By position, in column order; NULL anywhere fails the row.
    for (int i = 0; i < 6; ++i) {
        if (row.get<DatabaseValue>(i).isNull())
            lightroom_decoding::detail::throwMismatch(row, row.columnName(i), "a value", "NULL");
    }
    // The indexes follow the SELECT list of levelQuery, so a column added or moved there has to be
    // changed here and in the NULL loop too.
    LightroomPyramidLevel record;
    record.uuid = row.get<std::string>(0);
    record.digest = row.get<std::string>(1);
    record.level = row.get<std::int64_t>(2);
    record.longDimension = row.get<double>(3);
    record.width = row.get<double>(4);
    record.height = row.get<double>(5);
    return record;
}

// Writes by column name, while fromRow reads by position, so the order of these calls does not
// have to match the query.
void LightroomPyramidLevel::bind(RecordValues& values) const {
    values.set(Columns::uuid, uuid);
    values.set(Columns::digest, digest);
    values.set(Columns::level, level);
    values.set(Columns::longDimension, longDimension);
    values.set(Columns::width, width);
    values.set(Columns::height, height);
}

// For 6000 by 4000 pixels this is 6000. The result is compared with the longDimension of the
// largest level to decide whether the pyramid holds a full-size rendition.
std::optional<double> LightroomPreviewVersion::longDimension() const {
    if (!pixelWidth || !pixelHeight)
        return std::nullopt;
    return std::max(*pixelWidth, *pixelHeight);
}

// MARK: Helpers

namespace lightroom_previews {

std::vector<ByteRange> jpegStreamRanges(const std::uint8_t* data, std::size_t size) {
    std::vector<ByteRange> ranges;
    std::size_t position = 0;
    // Three bytes are needed for a start marker. Position is 0 or just past an end marker, so it
    // never exceeds size.
    while (size >= 3 && position + 3 <= size) {
        // The next start marker.
        std::size_t start = position;
        while (start + 3 <= size &&
               !(data[start] == 0xFF && data[start + 1] == 0xD8 && data[start + 2] == 0xFF))
            ++start;
        if (start + 3 > size)
            break;
        // The first end marker after it.
        std::size_t end = start + 3;
        // The bound keeps data[end + 1] inside the block. The search starts after the three marker
        // bytes, so they cannot be taken for part of the end marker.
        while (end + 2 <= size && !(data[end] == 0xFF && data[end + 1] == 0xD9))
            ++end;
        if (end + 2 > size)
            break; // a start without an end: the scan ends
        // The two bytes of the end marker belong to the stream. For the six bytes FF D8 FF 00 FF
        // D9, start is 0 and end is 4, which gives offset 0 and length 6.
        ranges.push_back({start, end + 2 - start});
        position = end + 2;
    }
    return ranges;
}

std::optional<ByteRange> lastJpegStream(const std::uint8_t* data, std::size_t size) {
    // Also protects the loop below: with a size of 0, size - 1 would wrap round to a huge index.
    if (size < 2)
        return std::nullopt;
    std::optional<std::size_t> end;
    // Here i is the second byte of the marker pair, so stopping at 1 keeps i - 1 valid. The scan
    // runs backwards and ends at the first hit, without going through the earlier streams.
    for (std::size_t i = size - 1; i >= 1; --i) {
        if (data[i - 1] == 0xFF && data[i] == 0xD9) {
            end = i - 1;
            break;
        }
    }
    if (!end)
        return std::nullopt;
    // The test comes before the decrement, so the body sees *end - 1 down to 0 and the unsigned
    // index is never used after wrapping. An end marker at offset 0 skips the loop.
    for (std::size_t i = *end; i-- > 0;) {
        if (i + 3 <= size && data[i] == 0xFF && data[i + 1] == 0xD8 && data[i + 2] == 0xFF)
            return ByteRange{i, *end + 2 - i};
    }
    return std::nullopt;
}

Bytes readFileBounded(const fs::path& file, std::uint64_t maximumSize) {
    // O_NOFOLLOW makes the open fail on a final symbolic link. O_NONBLOCK keeps it from waiting on
    // a named pipe, which the S_ISREG test below then rejects, and O_NOCTTY stops a terminal from
    // becoming the controlling one.
    const FileDescriptor closer(
        ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK));
    const int descriptor = closer.get();
    if (descriptor < 0)
        throw Error(fmt::format("cannot open \"{}\": {}", file.string(), std::strerror(errno)));

    // The attributes come from the open descriptor, not the path, so type and size belong to the
    // very file that is read even if the path is replaced meanwhile.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0)
        throw Error(
            fmt::format("cannot read the attributes of \"{}\": {}", file.string(), std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        throw Error(fmt::format("\"{}\" is not a regular file", file.string()));
    // The limit is tested before the buffer is allocated, so it bounds the memory used as well as
    // the reading.
    const auto size = static_cast<std::uint64_t>(info.st_size);
    if (size > maximumSize)
        throw Error(fmt::format("\"{}\" is larger than {} bytes", file.string(), maximumSize));

    // Only the size seen now is read: a file that grows meanwhile cannot push the read past it.
    Bytes bytes(static_cast<std::size_t>(size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        // One call asks for at most 16 MiB, so a 40 MiB file takes at least three reads (16, 16
        // and 8). A read may return less than asked, which is why done grows by count and not by
        // chunk.
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 24);
        const ssize_t count = ::read(descriptor, bytes.data() + done, chunk);
        if (count < 0) {
            // A signal interrupted the call before it read anything, so the same chunk is asked
            // for again.
            if (errno == EINTR)
                continue;
            throw Error(fmt::format("cannot read \"{}\": {}", file.string(), std::strerror(errno)));
        }
        if (count == 0)
            break; // the file shrank: keep what was there
        done += static_cast<std::size_t>(count);
    }
    // Cuts off the unread, zero-filled tail when the file turned out shorter than fstat reported.
    bytes.resize(done);
    return bytes;
}

// The hyphens of 8-4-4-4-12 fall at offsets 8, 13, 18 and 23. Text that passes has no path
// separator or dot and is long enough for the substr calls of the path builders.
bool isUUIDText(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (text[i] != '-')
                return false;
        } else if (!isHexDigit(text[i])) {
            return false;
        }
    }
    return true;
}

bool isHexText(std::string_view text) {
    return !text.empty() && text.size() <= 128 && std::all_of(text.begin(), text.end(), isHexDigit);
}

// Both paths are resolved by canonical, which fails for anything that does not exist, so a missing
// folder or path counts as not inside.
bool resolvesInside(const fs::path& folder, const fs::path& path) {
    std::error_code error;
    const fs::path root = fs::canonical(folder, error);
    if (error)
        return false;
    const fs::path resolved = fs::canonical(path, error);
    if (error)
        return false;
    // Compares whole path components, not characters: "/a/bc/x" begins with the text "/a/b", but
    // its component "bc" differs from "b", so it is outside.
    auto rootIt = root.begin();
    auto it = resolved.begin();
    for (; rootIt != root.end(); ++rootIt, ++it) {
        if (it == resolved.end() || *it != *rootIt)
            return false;
    }
    return it != resolved.end(); // strictly inside
}

std::string defaultVersionDigest(std::string_view versionUuid) {
    return meta_utilities::md5Hex("LightroomVersionDigest" + std::string(versionUuid));
}

std::string previewsDatabaseLabel(const fs::path& catalogFile) {
    return "Lightroom - " + catalogFile.filename().string() + " - Previews";
}

} // namespace lightroom_previews

// MARK: LightroomPreviews

LightroomPreviews::LightroomPreviews(fs::path catalogFile, ConnectionPolicy policy)
    : _catalogFile(std::move(catalogFile)), _policy(policy) {}

// The connection is let go before the folder is deleted because its database may be the copy in
// there. The reset drops only this object's reference: a caller still holding the pointer from
// openPreviewsDatabase keeps the queue alive.
LightroomPreviews::~LightroomPreviews() {
    std::lock_guard lock(_mutex);
    _shared.reset();
    if (_copyFolder) {
        // With an error_code a failed deletion is ignored and does not throw out of the
        // destructor.
        std::error_code error;
        fs::remove_all(*_copyFolder, error);
    }
}

// Only the last extension is removed: "Trip.v2.lrcat" gives "Trip.v2 Previews.lrdata".
std::string LightroomPreviews::previewsBundlePath() const {
    return (_catalogFile.parent_path() / (_catalogFile.stem().string() + " Previews.lrdata")).string();
}

std::string LightroomPreviews::smartPreviewsBundlePath() const {
    return (_catalogFile.parent_path() / (_catalogFile.stem().string() + " Smart Previews.lrdata")).string();
}

std::optional<std::string> LightroomPreviews::pyramidPreviewPath(std::string_view pyramidUuid,
                                                                 std::string_view digest) const {
    // The check comes before any path is put together, so a separator or ".." in an identifier
    // cannot lead out of the bundle.
    if (!lightroom_previews::isUUIDText(pyramidUuid) || !lightroom_previews::isHexText(digest))
        return std::nullopt;
    const std::string uuid(pyramidUuid);
    // A uuid that begins with "3F2A" lands in "3/3F2A/". Its letter case is kept as given.
    return (fs::path(previewsBundlePath()) / uuid.substr(0, 1) / uuid.substr(0, 4) /
            (uuid + "-" + std::string(digest) + ".lrprev"))
        .string();
}

std::optional<std::string> LightroomPreviews::smartPreviewPath(std::string_view imageUuid) const {
    if (!lightroom_previews::isUUIDText(imageUuid))
        return std::nullopt;
    const std::string uuid(imageUuid);
    return (fs::path(smartPreviewsBundlePath()) / uuid.substr(0, 1) / uuid.substr(0, 4) / (uuid + ".dng"))
        .string();
}

// A path that is absent or names no regular file is an ordinary case and passes silently; one that
// leads out of the bundle is logged. Callers read the file only through the path returned here.
std::optional<fs::path> LightroomPreviews::checkedPyramidPath(const LightroomPreviewVersion& version) const {
    if (!version.pyramidPreviewPath || !regularFileExists(*version.pyramidPreviewPath))
        return std::nullopt;
    if (!lightroom_previews::resolvesInside(previewsBundlePath(), *version.pyramidPreviewPath)) {
        QUOR_CATALOG_LOG(LogLevel::error, "allPreviews(for:)",
                         "Refused the pyramid file of version {}: it lies outside the previews bundle",
                         version.uuid);
        return std::nullopt;
    }
    return fs::path(*version.pyramidPreviewPath);
}

std::optional<fs::path> LightroomPreviews::checkedFullSizePath(const LightroomPreviewVersion& version) const {
    if (!version.fullSizePreviewPath || !regularFileExists(*version.fullSizePreviewPath))
        return std::nullopt;
    // Either bundle will do. The error is logged only when the file lies in neither.
    if (!lightroom_previews::resolvesInside(smartPreviewsBundlePath(), *version.fullSizePreviewPath) &&
        !lightroom_previews::resolvesInside(previewsBundlePath(), *version.fullSizePreviewPath)) {
        QUOR_CATALOG_LOG(LogLevel::error, "allPreviews(for:)",
                         "Refused the full-size preview of version {}: it lies outside the previews bundles",
                         version.uuid);
        return std::nullopt;
    }
    return fs::path(*version.fullSizePreviewPath);
}

// Refers to the file by path and loads no bytes. The size is set only when both master dimensions
// are known, never one alone.
VersionPreview LightroomPreviews::fullSizeFilePreview(const LightroomPreviewVersion& version,
                                                      const fs::path& file) const {
    VersionPreview preview;
    preview.versionUuid = version.uuid;
    preview.quality = PreviewQuality::fullSize;
    preview.path = file.string();
    preview.rotation = 0;
    if (version.masterPixelWidth && version.masterPixelHeight) {
        preview.width = version.masterPixelWidth;
        preview.height = version.masterPixelHeight;
    }
    return preview;
}

// Uses _copyFolder without locking, so the caller must hold _mutex, as openPreviewsDatabase does.
std::shared_ptr<DatabaseQueue> LightroomPreviews::makeConnection(bool readOnly) {
    const fs::path database = fs::path(previewsBundlePath()) / previewsDatabaseName;
    if (!regularFileExists(database))
        return nullptr;
    try {
        const fs::path real = sqlite_catalog_files::resolvedPath(database);
        fs::path opened = real;
        // Lightroom may have previews.db open: with a journal, a log or a lock beside it, only a
        // private copy is opened (made once per object).
        if (sqlite_catalog_files::reasonToReadFromCopy(real, std::nullopt, std::nullopt)) {
            // The copy is reused by later connections of this object and not refreshed, so changes
            // made to the original afterwards are not seen through it.
            if (!_copyFolder) {
                const fs::path folder =
                    PrivateTemporaryDirectory::shared().makeUniqueDirectory("LightroomPreviews-");
                std::vector<fs::path> written;
                try {
                    sqlite_catalog_files::copyDatabase(real, std::nullopt, folder / "previews.db", written);
                } catch (...) {
                    // The error_code keeps the cleanup from throwing and hiding the copy's own
                    // error. _copyFolder is still unset at this point, so the next attempt starts
                    // with a new folder.
                    std::error_code error;
                    fs::remove_all(folder, error);
                    throw;
                }
                _copyFolder = folder;
            }
            opened = *_copyFolder / "previews.db";
        }
        Configuration configuration = sqlite_catalog_files::readOnlySourceConfiguration(
            lightroom_previews::previewsDatabaseLabel(_catalogFile));
        configuration.readonly = readOnly;
        auto logger = QuorCatalogKitModule::logger();
        // The level is looked at once, when the connection is made; changing it later does not
        // affect an open shared connection. The callback writes by length because a string_view
        // need not end in a null character.
        if (logger && logger->isEnabledFor(LogLevel::verbose)) {
            configuration.traceStatement = [](std::string_view sql) {
                std::fwrite(sql.data(), 1, sql.size(), stdout);
                std::fputc('\n', stdout);
            };
        }
        return std::make_shared<DatabaseQueue>(opened, configuration);
    } catch (const std::exception&) {
        // A failed open looks the same to callers as a missing database, and both lead to the
        // choice of streams by position.
        return nullptr;
    }
}

std::shared_ptr<DatabaseQueue> LightroomPreviews::openPreviewsDatabase(bool readOnly) {
    std::lock_guard lock(_mutex);
    if (_policy == ConnectionPolicy::perCall)
        return makeConnection(readOnly);
    // Under the shared policy, readOnly counts only for the call that makes the connection. A
    // failure leaves _shared null, so the next call tries again.
    if (!_shared)
        _shared = makeConnection(readOnly);
    return _shared;
}

// No value means no connection; an empty vector means the database has no rows for this pyramid.
// The callers treat the two differently. A failing query throws.
std::optional<std::vector<LightroomPyramidLevel>>
LightroomPreviews::queryLevels(const LightroomPreviewVersion& version) {
    auto queue = openPreviewsDatabase(true);
    if (!queue)
        return std::nullopt;
    // The order must match the two placeholders of levelQuery: uuid first, then digest.
    std::vector<DatabaseValue> values;
    values.reserve(2);
    values.emplace_back(version.pyramidLevelUuid); // NULL when absent
    values.emplace_back(version.digest);
    const StatementArguments arguments(std::move(values));
    return queue->read(
        [&](Database& db) { return db.fetchAll<LightroomPyramidLevel>(levelQuery, arguments); });
}

// Without a usable pyramid file the result is empty, even if a full-size file exists. With one,
// the returned set can still hold no previews.
std::optional<VersionPreviews> LightroomPreviews::allPreviews(const LightroomPreviewVersion& version) {
    const auto pyramid = checkedPyramidPath(version);
    if (!pyramid)
        return std::nullopt;

    VersionPreviews previews;
    // Set once a connection exists, even if the query finds no rows. Only when it stays false are
    // the streams taken by position.
    bool databaseAnswered = false;
    try {
        if (auto levels = queryLevels(version)) {
            databaseAnswered = true;
            // Points into the levels vector, so a choice must not outlive the enclosing if block.
            struct Choice {
                PreviewQuality quality;
                const LightroomPyramidLevel* level;
            };
            std::vector<Choice> choices;
            for (auto [quality, threshold] :
                 {std::pair{PreviewQuality::miniSize, rawValue(PreviewsSize::mini)},
                  std::pair{PreviewQuality::smallSize, rawValue(PreviewsSize::small)},
                  std::pair{PreviewQuality::largeSize, rawValue(PreviewsSize::large)}}) {
                // The rows are sorted by ascending longDimension, so the first match is the
                // smallest level that is large enough. With levels 200, 800 and 1600, a threshold
                // of 500 picks 800. A quality whose threshold no level reaches is left out, and
                // two qualities may share a level.
                auto found =
                    std::find_if(levels->begin(), levels->end(), [threshold = threshold](const auto& level) {
                        return level.longDimension >= threshold;
                    });
                if (found != levels->end())
                    choices.push_back({quality, &*found});
            }
            // The largest level counts as full size only if it equals the version's long side
            // exactly. The test for empty comes first because back() needs an element.
            const auto longDimension = version.longDimension();
            if (!levels->empty() && longDimension && *longDimension == levels->back().longDimension)
                choices.push_back({PreviewQuality::fullSize, &levels->back()});

            // The pyramid file is read only when something was chosen, and once for all choices.
            if (!choices.empty()) {
                const Bytes data = lightroom_previews::readFileBounded(*pyramid);
                const auto parts = lightroom_previews::jpegStreamRanges(data.data(), data.size());
                for (const auto& choice : choices) {
                    const auto part = partForLevel(parts, choice.level->level);
                    if (!part)
                        continue;
                    if (choice.quality == PreviewQuality::fullSize)
                        previews[choice.quality] = jpegPreview(version, choice.quality, copyOf(data, *part),
                                                               version.pixelWidth, version.pixelHeight);
                    else
                        previews[choice.quality] = jpegPreview(version, choice.quality, copyOf(data, *part),
                                                               choice.level->width, choice.level->height);
                }
            }
        }
    } catch (const std::exception& error) {
        // An error counts as an answer, so the streams are not guessed by position after it.
        // Previews stored before the error stay in the result.
        databaseAnswered = true;
        QUOR_CATALOG_LOG(LogLevel::error, "allPreviews(for:)", "Error while retrieving the previews: {}",
                         error.what());
    }

    if (!databaseAnswered) {
        // Without the database the streams are taken by position, smallest first.
        try {
            const Bytes data = lightroom_previews::readFileBounded(*pyramid);
            const auto parts = lightroom_previews::jpegStreamRanges(data.data(), data.size());
            const std::size_t n = parts.size();
            if (n >= 1)
                previews[PreviewQuality::miniSize] = jpegPreview(
                    version, PreviewQuality::miniSize, copyOf(data, parts[0]), std::nullopt, std::nullopt);
            // The last two streams serve as large and full size. With five parts, mini is
            // parts[0], large is parts[3] and full size is parts[4]; one or two parts give only
            // mini.
            if (n >= 3) {
                previews[PreviewQuality::largeSize] =
                    jpegPreview(version, PreviewQuality::largeSize, copyOf(data, parts[n - 2]), std::nullopt,
                                std::nullopt);
                previews[PreviewQuality::fullSize] =
                    jpegPreview(version, PreviewQuality::fullSize, copyOf(data, parts[n - 1]), std::nullopt,
                                std::nullopt);
            }
            // With five parts small is the third stream, just below large. With four, small and
            // large both come from parts[2].
            if (n >= 4)
                previews[PreviewQuality::smallSize] = jpegPreview(
                    version, PreviewQuality::smallSize, copyOf(data, parts[2]), std::nullopt, std::nullopt);
        } catch (const std::exception&) {
            // No pyramid previews.
        }
    }

    // Runs last on purpose: for a version without adjustments, the full-size file replaces a
    // full-size stream found in the pyramid.
    if (!version.hasAnyAdjustment) {
        if (const auto file = checkedFullSizePath(version))
            previews[PreviewQuality::fullSize] = fullSizeFilePreview(version, *file);
    }
    return previews;
}

// Tries the full-size file first, so unlike allPreviews it can succeed without a pyramid file.
std::optional<VersionPreview> LightroomPreviews::fullSizePreview(const LightroomPreviewVersion& version) {
    if (!version.hasAnyAdjustment) {
        if (const auto file = checkedFullSizePath(version))
            return fullSizeFilePreview(version, *file);
    }
    const auto pyramid = checkedPyramidPath(version);
    if (!pyramid)
        return std::nullopt;

    try {
        if (auto levels = queryLevels(version)) {
            const auto longDimension = version.longDimension();
            // Once the database has answered, its word is final: if the largest level is not full
            // size, nothing is returned and the fallback below is not tried.
            if (levels->empty() || !longDimension || *longDimension != levels->back().longDimension)
                return std::nullopt;
            const Bytes data = lightroom_previews::readFileBounded(*pyramid);
            VersionPreview preview = jpegPreview(version, PreviewQuality::fullSize, {},
                                                 version.masterFileWidth, version.masterFileHeight);
            // Takes the last stream of the file without using the level number, relying on the
            // largest rendition being stored last. If no complete stream is found, the preview is
            // still returned, but with its data absent.
            if (const auto last = lightroom_previews::lastJpegStream(data.data(), data.size()))
                preview.data = copyOf(data, *last);
            else
                preview.data.reset();
            return preview;
        }
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "fullSizePreview(for:)", "Error while retrieving the previews: {}",
                         error.what());
        return std::nullopt;
    }

    // Reached only when there was no connection, since an error above has already returned. No row
    // confirms the size here, so width and height stay empty.
    try {
        const Bytes data = lightroom_previews::readFileBounded(*pyramid);
        VersionPreview preview =
            jpegPreview(version, PreviewQuality::fullSize, {}, std::nullopt, std::nullopt);
        if (const auto last = lightroom_previews::lastJpegStream(data.data(), data.size()))
            preview.data = copyOf(data, *last);
        else
            preview.data.reset();
        return preview;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool LightroomPreviews::hasPreview(const LightroomPreviewVersion& version) const {
    const auto pyramid = checkedPyramidPath(version);
    if (!pyramid)
        return false;
    std::error_code error;
    const auto size = fs::file_size(*pyramid, error);
    // On failure file_size returns the largest possible value, so a non-zero size alone proves
    // nothing and the error is tested too. The contents are not examined for JPEG streams.
    return !error && size != 0;
}

} // namespace quor
