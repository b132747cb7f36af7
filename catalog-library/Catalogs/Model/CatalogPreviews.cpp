/*
 * Grades stored previews by quality, reads and measures their files, and picks the one a caller
 * should use for a version. Selection runs from synthesizeMaster through versionPreviewMaster to
 * bestPreview, which draws on the reader's own allPreviews and fullSizePreview; the chosen preview
 * then goes to the master's synthesize. The order of the PreviewQuality values carries the whole
 * choice, both as the map's key order and as the number compared with a minimum. File access goes
 * through readPreviewFile, so one size bound covers measuring as well as decoding. Nothing is
 * cached: each measurement or decode reads the file again.
 */
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"

#include "core/Imaging/ImageSource.h"
#include "core/Imaging/ImageUtilities.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <system_error>
#include <vector>

namespace quor {

namespace preview_quality {

std::optional<PreviewQuality> fromRawValue(std::int64_t rawValue) {
    // The range is tested on the 64-bit value before the cast narrows it to int, so a large stored
    // number cannot wrap into a valid quality.
    if (rawValue < -1 || rawValue > 4)
        return std::nullopt;
    return static_cast<PreviewQuality>(rawValue);
}

std::string_view description(PreviewQuality quality) {
    switch (quality) {
    case PreviewQuality::unknown:
        return "unknown";
    case PreviewQuality::miniSize:
        return "mini";
    case PreviewQuality::smallSize:
        return "small";
    case PreviewQuality::largeSize:
        return "large";
    case PreviewQuality::fullSize:
        return "original";
    case PreviewQuality::embedded:
        return "embedded";
    }
    return "unknown";
}

PreviewQuality fromThumbnailSize(std::optional<ThumbnailsSize> size) {
    if (!size)
        return PreviewQuality::miniSize;
    switch (*size) {
    case ThumbnailsSize::tiny:
    case ThumbnailsSize::mini:
        return PreviewQuality::miniSize;
    case ThumbnailsSize::small:
    case ThumbnailsSize::medium:
        return PreviewQuality::smallSize;
    case ThumbnailsSize::mediumLarge:
    case ThumbnailsSize::large:
        return PreviewQuality::largeSize;
    case ThumbnailsSize::huge:
        return PreviewQuality::fullSize;
    }
    return PreviewQuality::miniSize;
}

PreviewQuality fromSizes(const Size& previewSize, const Size& masterSize) {
    // Equality comes before the thresholds so that a small original still counts as full size: an
    // 800 x 600 preview of an 800 x 600 master is fullSize, although its long edge alone would
    // give smallSize. Width and height are compared in place, so 600 x 800 for that master falls
    // through and becomes smallSize.
    if (previewSize.width == masterSize.width && previewSize.height == masterSize.height)
        return PreviewQuality::fullSize;
    const double longEdge = std::max(previewSize.width, previewSize.height);
    if (longEdge >= rawValue(ThumbnailsSize::large))
        return PreviewQuality::largeSize;
    if (longEdge >= rawValue(ThumbnailsSize::small))
        return PreviewQuality::smallSize;
    return PreviewQuality::miniSize;
}

// The result is compared by raw value, so unknown (-1) admits every preview, while AnySize (0)
// still turns away one whose own quality is unknown.
PreviewQuality minimumQuality(std::optional<PreviewImportQuality> quality) {
    if (!quality)
        return PreviewQuality::unknown;
    switch (*quality) {
    case PreviewImportQuality::FullSizeOnly:
        return PreviewQuality::fullSize;
    case PreviewImportQuality::LargeSize:
        return PreviewQuality::largeSize;
    case PreviewImportQuality::AnySize:
        return PreviewQuality::miniSize;
    }
    return PreviewQuality::unknown;
}

} // namespace preview_quality

// ---------------------------------------------------------------- preview files

std::optional<Bytes> readPreviewFile(const std::filesystem::path& path, std::uint64_t maxBytes) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return std::nullopt;
    // Both calls use the error_code form, so a file that vanishes after the first check gives
    // nothing instead of an exception.
    const auto announced = std::filesystem::file_size(path, error);
    if (error || announced > maxBytes)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes bytes;
    // The announced size only reserves memory and does not steer the loop; it has passed the bound
    // by now, so the reservation cannot exceed maxBytes.
    bytes.reserve(static_cast<std::size_t>(announced));
    constexpr std::size_t chunk = 1 << 20;
    std::vector<char> buffer(chunk);
    while (in) {
        in.read(buffer.data(), static_cast<std::streamsize>(chunk));
        // The last read usually comes up short and sets the stream's fail state, yet its bytes
        // count. A file of 2.5 MiB arrives as 1, 1 and 0.5 MiB, and the loop ends after the third
        // part is appended.
        const auto got = static_cast<std::size_t>(in.gcount());
        if (got == 0)
            break;
        // A file that grew since it was measured is still held to the bound.
        if (bytes.size() + got > maxBytes)
            return std::nullopt;
        bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(buffer.data()),
                     reinterpret_cast<const std::uint8_t*>(buffer.data()) + got);
    }
    // Reaching the end sets eof and fail but not bad, so only a real read error discards the
    // bytes. An empty file passes and yields an empty Bytes, not nothing.
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool isPreviewIdentifier(std::string_view identifier) {
    // The cast matters because isxdigit is undefined for negative values, which a plain char above
    // 127 can have.
    auto isHex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
    const std::size_t length = identifier.size();
    if (length == 36) {
        for (std::size_t i = 0; i < length; ++i) {
            // The dash positions follow from the groups: 8 digits, a dash at 8, 4 digits, a dash
            // at 13, and so on to 23, leaving 12 digits.
            const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
            if (dash ? identifier[i] != '-' : !isHex(identifier[i]))
                return false;
        }
        return true;
    }
    if (length != 32 && length != 40 && length != 64)
        return false;
    return std::all_of(identifier.begin(), identifier.end(), isHex);
}

std::optional<std::filesystem::path> confinedPreviewPath(const std::filesystem::path& previewsFolder,
                                                         const std::filesystem::path& relative) {
    // A root name is refused separately because on Windows "C:x" is not absolute, yet joining it
    // can replace the folder altogether.
    if (relative.empty() || relative.is_absolute() || relative.has_root_name())
        return std::nullopt;
    // Any ".." is refused, even in "a/../b", which would normalize to a path inside the folder.
    for (const auto& component : relative) {
        if (component == "..")
            return std::nullopt;
    }
    const auto joined = (previewsFolder / relative).lexically_normal();
    if (!isPathInside(joined, previewsFolder.lexically_normal()))
        return std::nullopt;
    std::error_code error;
    // The folder is resolved too, so that a previews folder itself reached through a link is
    // compared in the same form as the file. The weak variant accepts a path whose last parts do
    // not exist, so a result does not mean the file is there.
    const auto realFolder = std::filesystem::weakly_canonical(previewsFolder, error);
    if (error)
        return std::nullopt;
    const auto realPath = std::filesystem::weakly_canonical(joined, error);
    if (error || !isPathInside(realPath, realFolder))
        return std::nullopt;
    // The caller gets the joined path with its links unresolved; the resolved one serves only for
    // the check.
    return joined;
}

// ---------------------------------------------------------------- VersionPreview

namespace {

// A set path decides alone: when its file cannot be read the answer is nothing, even if `data` is
// present. cgImage() differs, since it turns to `data` when the file does not exist.
std::optional<Size> measured(const VersionPreview& preview) {
    if (preview.path) {
        if (auto bytes = readPreviewFile(*preview.path))
            return ImageUtilities::imageSize(std::optional<Bytes>(std::move(*bytes)));
        return std::nullopt;
    }
    if (preview.data)
        return ImageUtilities::imageSize(preview.data);
    return std::nullopt;
}

std::optional<CGImage> decoded(const Bytes& bytes) {
    auto source = ImageSource::make(bytes);
    if (!source)
        return std::nullopt;
    return source->cgImage(0);
}

std::string sizeText(const VersionPreview& preview) {
    const auto size = preview.size();
    return size ? size->shortDescription(0.001) : std::string("-");
}

} // namespace

std::optional<Size> VersionPreview::size() const {
    // Presence is tested, not value, so a stored 0 is returned as it is, and one number without
    // the other is ignored.
    if (width && height)
        return Size{*width, *height};
    return measured(*this);
}

std::optional<std::int64_t> VersionPreview::dataSize() const {
    if (!data)
        return std::nullopt;
    return static_cast<std::int64_t>(data->size());
}

Rotation90 VersionPreview::rotation90() const {
    return rotation90FromDegrees(rotation, DegreesReading::exact).value_or(Rotation90::noRotation);
}

std::optional<CGImage> VersionPreview::cgImage() const {
    if (path) {
        std::error_code error;
        // Only a missing file leads on to `data`; one that exists but cannot be read or decoded
        // ends the search.
        if (std::filesystem::exists(*path, error)) {
            if (auto bytes = readPreviewFile(*path))
                return decoded(*bytes);
            return std::nullopt;
        }
    }
    if (data)
        return decoded(*data);
    return std::nullopt;
}

std::optional<CGImage> VersionPreview::rotatedImage() const {
    auto image = cgImage();
    const Rotation90 turn = rotation90();
    // A missing image and an unturned one leave by the same return, so `image` is known to be set
    // below.
    if (!image || turn == Rotation90::noRotation)
        return image;
    try {
        return image->rotated(turn);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// Without stored dimensions the size text reads the whole file or parses the bytes, so logging a
// description can cost disk access. Only the file name is shown, not its folder.
std::string VersionPreview::description() const {
    if (path) {
        return "VersionPreview [File] quality=" + std::string(preview_quality::description(quality)) +
               " path=" + std::filesystem::path(*path).filename().string() + " size=" + sizeText(*this);
    }
    if (!data)
        return "VersionPreview [Invalid]";
    return "VersionPreview [Binary] quality=" + std::string(preview_quality::description(quality)) +
           " data_size=" + std::to_string(data->size()) + " size=" + sizeText(*this);
}

namespace {

// The table's previews in rank order (the map is keyed by quality, whose order is the rank).
std::vector<const VersionPreview*> ranked(const std::optional<VersionPreviews>& previews) {
    std::vector<const VersionPreview*> list;
    if (previews) {
        for (const auto& entry : *previews)
            list.push_back(&entry.second);
    }
    return list;
}
// The pointers would outlive a temporary table.
std::vector<const VersionPreview*> ranked(std::optional<VersionPreviews>&&) = delete;

// Compares the preview's own `quality`, whereas ranked() orders by map key; preview() and
// bestPreview() rely on the two agreeing.
bool reaches(const VersionPreview& preview, PreviewQuality minimum) {
    return preview_quality::rawValue(preview.quality) >= preview_quality::rawValue(minimum);
}

} // namespace

std::optional<VersionPreview> HasPreviews::preview(const VersionDefinition& version,
                                                   PreviewQuality minimumQuality) {
    if (minimumQuality == PreviewQuality::fullSize)
        return fullSizePreview(version);
    // The table stays in a local because the ranked pointers refer into it; the return copies the
    // preview out before the table goes.
    const auto previews = allPreviews(version);
    // Ascending order makes the first match the cheapest: with small, large and embedded stored
    // and a minimum of largeSize, this returns large, while bestPreview() returns embedded.
    for (const auto* candidate : ranked(previews)) {
        if (reaches(*candidate, minimumQuality))
            return *candidate;
    }
    return std::nullopt;
}

std::optional<VersionPreview> HasPreviews::bestPreview(const VersionDefinition& version,
                                                       PreviewQuality minimumQuality) {
    if (minimumQuality == PreviewQuality::fullSize)
        return fullSizePreview(version);
    const auto previews = allPreviews(version);
    const auto list = ranked(previews);
    // The last entry ranks highest, so if it misses the minimum no other can reach it. The empty
    // test must come first, as back() needs an element.
    if (list.empty() || !reaches(*list.back(), minimumQuality))
        return std::nullopt;
    return *list.back();
}

VersionPreviewMaster HasPreviews::versionPreviewMaster(const VersionDefinition& version,
                                                       const MasterDefinition& master,
                                                       PreviewQuality minimumQuality,
                                                       const std::string& suffix,
                                                       bool applySuffixToVersionName) {
    // MasterDefinition is a virtual base of the capability, so only dynamic_cast can go down to
    // it; a master without the capability gives null, and the reader's previews are then not
    // queried.
    const auto* synthesizing = dynamic_cast<const CanSynthesizeMasterForVersionPreview*>(&master);
    if (!synthesizing)
        return {};
    const auto found = bestPreview(version, minimumQuality);
    if (!found)
        return {};
    return synthesizing->synthesize(version, *found, suffix, applySuffixToVersionName);
}

VersionPreviewMaster HasPreviews::synthesizeMaster(const VersionDefinition& version,
                                                   const MasterDefinition& master,
                                                   std::optional<PreviewImportQuality> quality,
                                                   const std::string& namingSuffix,
                                                   bool applySuffixToVersionName) {
    // Goes through the virtual method, so a reader that overrides versionPreviewMaster changes
    // this path as well.
    return versionPreviewMaster(version, master, preview_quality::minimumQuality(quality), namingSuffix,
                                applySuffixToVersionName);
}

} // namespace quor
