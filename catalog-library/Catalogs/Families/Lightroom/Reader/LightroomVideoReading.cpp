/*
 * Turns catalog rows into video masters and video versions, fetching the file, metadata, develop
 * and keyword records that belong to each. A master's path is pieced together from the folder
 * tables held by the metadata helper, and its size on disk is read only when the context supplies
 * a way to find the local file. Both readers share readImageMetadata, and most missing data leaves
 * a field unset instead of dropping the video.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomVideoReading.h"

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "catalog-library/Catalogs/Model/CatalogCounts.h"
#include "core/Utils/Extensions/PathText.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include <sys/stat.h>

namespace quor::lightroom_reader {

namespace {

using lightroom_decoding::optional;

// Accepts a text only if all of it is one finite number. "12s", " 12" and an empty text give
// nothing, and so do "inf" and "nan", which from_chars itself would accept.
std::optional<double> numberText(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

template <class R>
std::optional<R> firstOfImage(Database& db, std::int64_t image) {
    // Being static in a template, the statement is built once for each record type.
    static const std::string sql = lightroom_decoding::selectStarSQL<R>() + " WHERE image = ? LIMIT 1";
    return db.fetchOne<R>(sql, {image});
}

// The size of the file at `path` when it is a regular file.
std::optional<std::uint64_t> regularFileSize(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file gives the size of its target.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

} // namespace

// A numeric column is taken as seconds; a text may be a plain number or a fraction. "30030/1001"
// splits at the slash and gives 30. Only the first slash splits, so "1/2/3" fails because "2/3" is
// not a number.
std::optional<double> videoDuration(const Row& row, std::string_view column) {
    return numberOrTextColumn<double>(
        row, column, [](double seconds) { return seconds; },
        [](const std::string& text) -> std::optional<double> {
            const auto slash = text.find('/');
            if (slash == std::string::npos)
                return numberText(text);
            const auto numerator = numberText(std::string_view(text).substr(0, slash));
            const auto denominator = numberText(std::string_view(text).substr(slash + 1));
            // The zero test has to come before the division, which would otherwise give an
            // infinite or undefined duration.
            if (!numerator || !denominator || *denominator == 0)
                return std::nullopt;
            return *numerator / *denominator;
        });
}

std::shared_ptr<const LightroomPhotoMetadata>
readImageMetadata(Database& db, std::int64_t image,
                  const std::shared_ptr<const LightroomCatalogMetadataValuesHelper>& helper,
                  std::optional<std::int64_t> rating) {
    const auto iptc = firstOfImage<AgLibraryIPTC>(db, image);
    const auto harvestedIptc = firstOfImage<AgHarvestedIptcMetadata>(db, image);
    const auto harvestedExif = firstOfImage<AgHarvestedExifMetadata>(db, image);
    const auto additional = firstOfImage<Adobe_AdditionalMetadata>(db, image);
    std::optional<Bytes> xmp;
    if (additional)
        xmp = additional->xmp;
    // Always makes an object, even when none of the four records exists; readVideoMaster relies on
    // this when it uses the result without a null test.
    return std::make_shared<LightroomPhotoMetadata>(iptc ? iptc->caption : std::nullopt,
                                                    iptc ? iptc->copyright : std::nullopt, harvestedExif,
                                                    harvestedIptc, xmp, helper, rating);
}

// Answers nothing only when the row lacks its uuid or image id. An unknown file or folder still
// gives a video, just without paths or file size.
std::optional<LightroomVideoMasterDefinition> readVideoMaster(Database& db, const Row& row,
                                                              const VideoReadContext& context) {
    // An AgVideoInfo row whose image row is gone passes the statement's condition with NULLs.
    const auto uuid = optional<std::string>(row, "id_global");
    const auto image = optional<std::int64_t>(row, "image");
    if (!uuid || !image)
        return std::nullopt;
    LightroomVideoMasterDefinition video(*uuid);
    video._name = optional<std::string>(row, "copyName");
    const auto rootFile = optional<std::int64_t>(row, "rootFile");
    // A NULL rating becomes 0, so the metadata is always given a number.
    const std::int64_t rating = optional<std::int64_t>(row, "rating").value_or(0);

    video.takeCaptureDate(imageCaptureTime(row));
    if (const auto import = optional<std::string>(row, "import"); import && context.importSessionUuid)
        video.importUuid = context.importSessionUuid(*import);
    video._duration = videoDuration(row, "duration");

    std::optional<AgLibraryFile> file;
    if (rootFile)
        file = db.fetchOne<AgLibraryFile>("SELECT * from AgLibraryFile WHERE id_local = ?", {*rootFile});
    const auto values = context.metadataHelper ? context.metadataHelper->values() : nullptr;
    if (file && values) {
        const auto folder = values->_lrFolders->find(file->folder);
        // An unknown folder sets root to the end of its own map, so folder->second is not read and
        // the test below can check both iterators.
        const auto root = folder == values->_lrFolders->end()
                              ? values->_lrRootFolder->end()
                              : values->_lrRootFolder->find(folder->second.rootFolder);
        if (folder != values->_lrFolders->end() && root != values->_lrRootFolder->end()) {
            const std::string& pathFromRoot = folder->second.pathFromRoot;
            // The relative path exists only for a root that has one, whereas the stored path is
            // built for every root found.
            if (root->second.relativePathFromCatalog)
                video.imagePath = withExtension(
                    joinPath(joinPath(*root->second.relativePathFromCatalog, pathFromRoot), file->baseName),
                    file->fileExtension);
            video._videoPath =
                withExtension(joinPath(joinPath(root->second.absolutePath, pathFromRoot), file->baseName),
                              file->fileExtension);
            if (!video._name)
                video._name = file->baseName;
            // The size is read from the path the callback answers, which need not be the stored
            // text.
            if (video._videoPath && context.localRegularFile)
                if (const auto local = context.localRegularFile(*video._videoPath))
                    video._fileSize = regularFileSize(*local);
        }
    }
    if (video.imagePath)
        video.imageEnclosingFolderPath = deletingLastPathComponent(*video.imagePath);
    // Without a path relative to the catalog the stored path still names the file's kind.
    const auto& formatPath = video.imagePath ? video.imagePath : video._videoPath;
    if (formatPath) {
        const std::string extension = pathExtension(*formatPath);
        // A path without an extension is passed as absent rather than as an empty extension.
        video.videoFormat = video_type::fromFileExtension(
            extension.empty() ? std::nullopt : std::optional<std::string_view>(extension));
    }
    video._fileWidth = optional<double>(row, "fileWidth");
    video._fileHeight = optional<double>(row, "fileHeight");
    video.metadata = readImageMetadata(db, *image, context.metadataHelper, rating);
    // Copied from the metadata, so these lines must stay after the call that creates it.
    video.caption = video.metadata->caption();
    video.copyright = video.metadata->rights();
    return video;
}

// The image id must be that of the row: the row gives the version's own fields, the id finds its
// develop, metadata and keyword records.
VideoVersionRow readVideoVersion(Database& db, const Row& row, std::int64_t image,
                                 const std::string& masterUuid, const VideoReadContext& context) {
    VideoVersionRow result{LightroomVideoVersionDefinition(
                               lightroom_decoding::required<std::string>(row, "id_global"), masterUuid),
                           {}};
    LightroomVideoVersionDefinition& version = result.version;
    version._isMasterVersion = !optional<std::int64_t>(row, "masterImage").has_value();
    version._versionName = optional<std::string>(row, "copyName");
    version.versionNumber = -1;
    version.masterFileWidth = optional<double>(row, "fileWidth");
    version.masterFileHeight = optional<double>(row, "fileHeight");
    const auto develop = firstOfImage<Adobe_imageDevelopSettings>(db, image);
    // Both cropped sizes are needed. With only one present the master's size is used for both, so
    // width and height never come from different sources.
    if (develop && develop->croppedWidth && develop->croppedHeight) {
        version.pixelWidth = develop->croppedWidth;
        version.pixelHeight = develop->croppedHeight;
    } else {
        // Derived from masterFileWidth and masterFileHeight, which therefore have to be set first.
        version.pixelWidth = version.masterPixelWidth();
        version.pixelHeight = version.masterPixelHeight();
    }
    version._rotation = 0;
    const auto touched = referenceDate(row, "touchTime");
    // The creation time of the copy stands in only when the row has no touchTime.
    version.lastEditedDate = touched ? touched : referenceDate(row, "copyCreationTime");
    const std::int64_t rating = optional<std::int64_t>(row, "rating").value_or(0);
    version.metadata = readImageMetadata(db, image, context.metadataHelper, rating);
    const auto pick = optional<std::int64_t>(row, "pick");
    // A NULL pick equals neither 1 nor -1, so it gives none, as 0 does.
    version._flagStatus = pick == 1    ? PhotoStatusFlag::picked
                          : pick == -1 ? PhotoStatusFlag::rejected
                                       : PhotoStatusFlag::none;
    version._colorTag = photo_color_tag::fromName(optional<std::string>(row, "colorLabels"));
    // Rows without a tag are skipped, and an image without keywords leaves the list empty.
    db.forEachRow("SELECT * FROM AgLibraryKeywordImage WHERE image = ?", {image}, [&](const Row& keyword) {
        if (const auto tag = optional<std::int64_t>(keyword, "tag"))
            result.keywordTags.push_back(*tag);
    });
    return result;
}

} // namespace quor::lightroom_reader
