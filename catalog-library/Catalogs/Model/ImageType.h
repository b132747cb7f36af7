#pragma once

// Image file kinds told from the file-name extension, with the extension tables that every reader,
// writer and file-kind test shares. Video kinds are VideoType. Tables hold lower-case extensions
// without the dot; they are built once on first use and only read afterwards.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quor {

enum class ImageType { DNG, RAW, JPG, TIFF, PNG, HEIC, GIF, BMP, WEBP, PDF, PSD, Unknown };

using ExtensionSet = std::set<std::string, std::less<>>;

namespace image_type {

// "DNG", "RAW", "JPEG" (for JPG), "TIFF", "PNG", "HEIC", "GIF", "BMP", "WEBP", "PDF", "PSD", "Unknown".
std::string_view rawValue(ImageType type);
// The case whose raw value is exactly this text (case-sensitive): "JPEG" gives JPG, "JPG" nothing.
std::optional<ImageType> fromRawValue(std::string_view text);
// The name of the kind's icon: the raw value, except "JPG" for JPG and "???" for Unknown.
std::string_view iconName(ImageType type);

// The kind of an extension (no dot), compared lower-cased; DNG is tested before the raw table, so
// "dng" is DNG although it is also a raw extension. Nothing or an unmatched text gives Unknown.
ImageType fromFileExtension(const std::optional<std::string_view>& extension);

const ExtensionSet& dngExtensions();
// The 39 raw extensions with the maker each belongs to ("dng" among them); only the keys matter.
const std::map<std::string, std::string, std::less<>>& rawExtensions();
const ExtensionSet& jpgExtensions();
const ExtensionSet& heicExtensions();
const ExtensionSet& tiffExtensions();
const ExtensionSet& pngExtensions();
const ExtensionSet& webpExtensions();
const ExtensionSet& bmpExtensions();
const ExtensionSet& gifExtensions();
const ExtensionSet& pdfExtensions();
const ExtensionSet& psdExtensions();
// The 14 rendered-image extensions: psd, pdf, bmp, gif, webp, heic, heif, dng, png, tiff, tif, jpg,
// jpeg, jpeg2000.
const ExtensionSet& imageExtensions();

} // namespace image_type

enum class VideoType { MOV, MP4, MPEG, MKV, MTS, HEVC, Unknown };

namespace video_type {

// The case name: "MOV", "MP4", "MPEG", "MKV", "MTS", "HEVC", "Unknown".
std::string_view rawValue(VideoType type);
std::optional<VideoType> fromRawValue(std::string_view text);
// Lower-cased and tested against MPEG, MP4, MTS, MKV, HEVC, MOV; Unknown otherwise.
VideoType fromFileExtension(const std::optional<std::string_view>& extension);

const ExtensionSet& hevcExtensions();
const ExtensionSet& mpegExtensions();
const ExtensionSet& mp4Extensions();
const ExtensionSet& movExtensions();
const ExtensionSet& mkvExtensions();
const ExtensionSet& mtsExtensions();

} // namespace video_type

// The side data kinds of metadata.
enum class MetadataType { Unknown, JSON };
namespace metadata_type {
std::string_view rawValue(MetadataType type);
std::optional<MetadataType> fromRawValue(std::string_view text);
} // namespace metadata_type

// File-kind tests. A path test takes the text after the last dot of the path's last component (empty
// when there is none) and lower-cases it; an extension test lower-cases the extension it is given.
// Matching is exact otherwise: a leading dot or a blank is not removed.
namespace file_kind {

std::string lowercased(std::string_view text);
// The extension of the last path component, without the dot; empty when it has none.
std::string_view pathExtension(std::string_view path);
// The path's lower-cased extension is in the table; false for a path without extension.
bool pathExtensionIsIn(std::string_view path, const ExtensionSet& table);

bool isRawFile(std::string_view path);
bool isRawExtension(std::string_view extension);
// The rendered-image set first, then the raw table.
bool isImageExtension(std::string_view extension);
bool isJPEGFile(std::string_view path);
bool isJPEGExtension(std::string_view extension);
bool isTIFFFile(std::string_view path);
bool isTIFFExtension(std::string_view extension);
bool isDNGFile(std::string_view path);
bool isDNGExtension(std::string_view extension);
bool isPNGFile(std::string_view path);
bool isHEICExtension(std::string_view extension);
bool isPNGExtension(std::string_view extension);
bool isWEBPExtension(std::string_view extension);
bool isGIFExtension(std::string_view extension);
bool isBMPExtension(std::string_view extension);
bool isPDFExtension(std::string_view extension);
bool isPSDExtension(std::string_view extension);

// A path whose extension is an image extension or a raw extension; false without extension.
bool isImageFile(std::string_view path);
// A path whose extension is one of the video tables; false without extension.
bool isVideoFile(std::string_view path);

} // namespace file_kind

} // namespace quor
