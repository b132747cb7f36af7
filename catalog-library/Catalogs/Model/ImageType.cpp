/*
 * Sorts files into image, raw and video kinds by name alone; no file is opened. The extension sets
 * and the raw map hold the facts, and two kinds of code read them: the fromFileExtension
 * functions, which choose one kind, and the file_kind tests, which answer yes or no. A path test
 * first cuts out the extension with pathExtension and then, like the extension tests, folds it
 * with lowercased before the lookup. The rawValue and fromRawValue pairs turn kinds into fixed
 * texts and back.
 */
#include "catalog-library/Catalogs/Model/ImageType.h"

#include <array>
#include <utility>

namespace quor {

namespace image_type {

namespace {
// One table serves both directions, so a text and its kind cannot drift apart. The size must equal
// the number of entries: a larger one would leave trailing pairs of the zero enumerator DNG and an
// empty text, and fromRawValue of an empty text would then answer DNG.
constexpr std::array<std::pair<ImageType, std::string_view>, 12> rawValues{{
    {ImageType::DNG, "DNG"},
    {ImageType::RAW, "RAW"},
    {ImageType::JPG, "JPEG"},
    {ImageType::TIFF, "TIFF"},
    {ImageType::PNG, "PNG"},
    {ImageType::HEIC, "HEIC"},
    {ImageType::GIF, "GIF"},
    {ImageType::BMP, "BMP"},
    {ImageType::WEBP, "WEBP"},
    {ImageType::PDF, "PDF"},
    {ImageType::PSD, "PSD"},
    {ImageType::Unknown, "Unknown"},
}};
} // namespace

// The returned view points at a string literal, so it stays valid for the whole run.
std::string_view rawValue(ImageType type) {
    for (const auto& [candidate, text] : rawValues) {
        if (candidate == type)
            return text;
    }
    // Reached only for a value without a row in the table, such as an enumerator added to the enum
    // but not to the table.
    return "Unknown";
}

// Gives nothing for an unlisted text, whereas the text "Unknown" gives the kind Unknown; a caller
// can tell the two apart.
std::optional<ImageType> fromRawValue(std::string_view text) {
    for (const auto& [candidate, raw] : rawValues) {
        if (raw == text)
            return candidate;
    }
    return std::nullopt;
}

std::string_view iconName(ImageType type) {
    switch (type) {
    case ImageType::JPG:
        return "JPG";
    case ImageType::Unknown:
        return "???";
    // The other kinds show their raw value, so a kind added to the table gets an icon name without
    // a change here.
    default:
        return rawValue(type);
    }
}

// A present but empty extension also ends as Unknown, since no table holds an empty entry. "JPEG"
// is folded to "jpeg", misses the DNG and raw tables and is found in the first row below; ".jpg"
// with its dot matches nothing.
ImageType fromFileExtension(const std::optional<std::string_view>& extension) {
    if (!extension)
        return ImageType::Unknown;
    const std::string lower = file_kind::lowercased(*extension);
    if (dngExtensions().count(lower))
        return ImageType::DNG;
    if (rawExtensions().count(lower))
        return ImageType::RAW;
    // These nine sets share no extension with each other or with the raw table, so the order of
    // the rows does not affect the answer. An extension put into two of them would go to the
    // earlier row. The pointers stay valid because each set is a static that outlives the call.
    const std::array<std::pair<const ExtensionSet*, ImageType>, 9> tables{{
        {&jpgExtensions(), ImageType::JPG},
        {&heicExtensions(), ImageType::HEIC},
        {&tiffExtensions(), ImageType::TIFF},
        {&pngExtensions(), ImageType::PNG},
        {&webpExtensions(), ImageType::WEBP},
        {&bmpExtensions(), ImageType::BMP},
        {&gifExtensions(), ImageType::GIF},
        {&pdfExtensions(), ImageType::PDF},
        {&psdExtensions(), ImageType::PSD},
    }};
    for (const auto& [table, type] : tables) {
        if (table->count(lower))
            return type;
    }
    return ImageType::Unknown;
}

// Like the tables below, the set is a local static: the language builds it on the first call, even
// when several threads arrive together, and a static object elsewhere that calls this during
// start-up still finds it filled.
const ExtensionSet& dngExtensions() {
    static const ExtensionSet set{"dng"};
    return set;
}

// Membership here is what makes isRawExtension and isImageExtension say yes, so a new raw format
// needs one row and no other change. Keys must be lower-case, because lookups are made with folded
// text and an upper-case key would never match.
const std::map<std::string, std::string, std::less<>>& rawExtensions() {
    static const std::map<std::string, std::string, std::less<>> table{
        {"3fr", "Hasselblad"},
        {"ari", "Arri_Alexa"},
        {"arw", "Sony"},
        {"bay", "Casio"},
        {"crw", "Canon"},
        {"cr2", "Canon"},
        {"cr3", "Canon"},
        {"cap", "PhaseOne"},
        {"data", "Generic"},
        {"dcs", "Kodak"},
        {"dcr", "Kodak"},
        {"dng", "Generic, Adobe"},
        {"drf", "Kodak"},
        {"eip", "PhaseOne"},
        {"erf", "Epson"},
        {"fff", "Imacon, Hasselblad"},
        {"iiq", "PhaseOne"},
        {"k25", "Kodak"},
        {"kdc", "Kodak"},
        {"mdc", "Minolta, Agfa"},
        {"mef", "Mamiya"},
        {"mos", "Leaf"},
        {"mrw", "Minolta, Konica"},
        {"nef", "Nikon"},
        {"nrw", "Nikon"},
        {"orf", "Olympus"},
        {"pef", "Pentax"},
        {"ptx", "Pentax"},
        {"pxn", "Logitech"},
        {"r3d", "Red Digital Camera"},
        {"raf", "Fuji"},
        {"raw", "Panasonic"},
        {"rwl", "Leica"},
        {"rw2", "Panasonic"},
        {"rwz", "Rawzor"},
        {"sr2", "Sony"},
        {"srf", "Sony"},
        {"srw", "Samsung"},
        {"x3f", "Sigma"},
    };
    return table;
}

const ExtensionSet& jpgExtensions() {
    static const ExtensionSet set{"jpg", "jpeg", "jpeg2000"};
    return set;
}
const ExtensionSet& heicExtensions() {
    static const ExtensionSet set{"heic", "heif"};
    return set;
}
const ExtensionSet& tiffExtensions() {
    static const ExtensionSet set{"tiff", "tif"};
    return set;
}
const ExtensionSet& pngExtensions() {
    static const ExtensionSet set{"png"};
    return set;
}
const ExtensionSet& webpExtensions() {
    static const ExtensionSet set{"webp"};
    return set;
}
const ExtensionSet& bmpExtensions() {
    static const ExtensionSet set{"bmp"};
    return set;
}
const ExtensionSet& gifExtensions() {
    static const ExtensionSet set{"gif"};
    return set;
}
const ExtensionSet& pdfExtensions() {
    static const ExtensionSet set{"pdf"};
    return set;
}
const ExtensionSet& psdExtensions() {
    static const ExtensionSet set{"psd"};
    return set;
}
// The union of the ten sets above, written out by hand. An extension added to one of those sets
// must be added here as well; otherwise fromFileExtension would name its kind while
// isImageExtension and isImageFile still answered false.
const ExtensionSet& imageExtensions() {
    static const ExtensionSet set{"psd", "pdf", "bmp",  "gif", "webp", "heic", "heif",
                                  "dng", "png", "tiff", "tif", "jpg",  "jpeg", "jpeg2000"};
    return set;
}

} // namespace image_type

namespace video_type {

namespace {
// The same size rule as for the image table holds here; spare rows would pair MOV, the zero
// enumerator, with an empty text.
constexpr std::array<std::pair<VideoType, std::string_view>, 7> rawValues{{
    {VideoType::MOV, "MOV"},
    {VideoType::MP4, "MP4"},
    {VideoType::MPEG, "MPEG"},
    {VideoType::MKV, "MKV"},
    {VideoType::MTS, "MTS"},
    {VideoType::HEVC, "HEVC"},
    {VideoType::Unknown, "Unknown"},
}};
} // namespace

std::string_view rawValue(VideoType type) {
    for (const auto& [candidate, text] : rawValues) {
        if (candidate == type)
            return text;
    }
    return "Unknown";
}

std::optional<VideoType> fromRawValue(std::string_view text) {
    for (const auto& [candidate, raw] : rawValues) {
        if (raw == text)
            return candidate;
    }
    return std::nullopt;
}

// The six sets have no extension in common, so the row order decides nothing today. "M4V" is
// folded to "m4v" and gives MP4; "ts" gives MTS.
VideoType fromFileExtension(const std::optional<std::string_view>& extension) {
    if (!extension)
        return VideoType::Unknown;
    const std::string lower = file_kind::lowercased(*extension);
    const std::array<std::pair<const ExtensionSet*, VideoType>, 6> tables{{
        {&mpegExtensions(), VideoType::MPEG},
        {&mp4Extensions(), VideoType::MP4},
        {&mtsExtensions(), VideoType::MTS},
        {&mkvExtensions(), VideoType::MKV},
        {&hevcExtensions(), VideoType::HEVC},
        {&movExtensions(), VideoType::MOV},
    }};
    for (const auto& [table, type] : tables) {
        if (table->count(lower))
            return type;
    }
    return VideoType::Unknown;
}

const ExtensionSet& hevcExtensions() {
    static const ExtensionSet set{"hevc", "hevf"};
    return set;
}
const ExtensionSet& mpegExtensions() {
    static const ExtensionSet set{"mpg", "mpeg"};
    return set;
}
const ExtensionSet& mp4Extensions() {
    static const ExtensionSet set{"m4v", "mp4"};
    return set;
}
const ExtensionSet& movExtensions() {
    static const ExtensionSet set{"mov"};
    return set;
}
const ExtensionSet& mkvExtensions() {
    static const ExtensionSet set{"mkv"};
    return set;
}
const ExtensionSet& mtsExtensions() {
    static const ExtensionSet set{"mts", "ts"};
    return set;
}

} // namespace video_type

namespace metadata_type {

// Every value other than JSON reads as "Unknown", so a new enumerator needs its own branch here
// and in fromRawValue.
std::string_view rawValue(MetadataType type) {
    return type == MetadataType::JSON ? "JSON" : "Unknown";
}

std::optional<MetadataType> fromRawValue(std::string_view text) {
    if (text == "JSON")
        return MetadataType::JSON;
    if (text == "Unknown")
        return MetadataType::Unknown;
    return std::nullopt;
}

} // namespace metadata_type

namespace file_kind {

// Folds only the ASCII letters A to Z and ignores the locale, so the result is the same on every
// machine. Bytes of a multi-byte UTF-8 character lie outside that range and pass through
// unchanged.
std::string lowercased(std::string_view text) {
    std::string lower(text);
    for (auto& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

// The result is a view into the given path, so it must not outlive that text.
std::string_view pathExtension(std::string_view path) {
    const auto slash = path.find_last_of('/');
    // Cutting to the last component first keeps a dot in a folder name from counting:
    // "/shoot.raw/readme" leaves "readme", which has no dot, and the answer is empty.
    const std::string_view component = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = component.find_last_of('.');
    if (dot == std::string_view::npos)
        return {};
    // Only the last dot counts, so "a.nef.xmp" gives "xmp". A name ending in a dot gives an empty
    // text, the same answer as no dot at all, and ".jpg" as a whole name gives "jpg".
    return component.substr(dot + 1);
}

bool pathExtensionIsIn(std::string_view path, const ExtensionSet& table) {
    const std::string_view extension = pathExtension(path);
    if (extension.empty())
        return false;
    return table.count(lowercased(extension)) != 0;
}

bool isRawExtension(std::string_view extension) {
    const auto& table = image_type::rawExtensions();
    if (table.empty())
        return false;
    return table.count(lowercased(extension)) != 0;
}

// A path without an extension passes an empty text on, which is no key of the raw table, so the
// answer is false. A "dng" path is raw here and also true in isDNGFile; the two tests do not
// exclude each other.
bool isRawFile(std::string_view path) {
    return isRawExtension(pathExtension(path));
}

// Folds once and uses the result for both lookups. "NEF" becomes "nef", misses the rendered set
// and is found among the raw keys.
bool isImageExtension(std::string_view extension) {
    const std::string lower = lowercased(extension);
    return image_type::imageExtensions().count(lower) != 0 || image_type::rawExtensions().count(lower) != 0;
}

// The path tests from here on go through pathExtensionIsIn, while the extension tests look the
// folded text up directly; both read the same set, so "a.JPG" and "JPG" get the same answer.
bool isJPEGFile(std::string_view path) {
    return pathExtensionIsIn(path, image_type::jpgExtensions());
}
bool isJPEGExtension(std::string_view extension) {
    return image_type::jpgExtensions().count(lowercased(extension)) != 0;
}
bool isTIFFFile(std::string_view path) {
    return pathExtensionIsIn(path, image_type::tiffExtensions());
}
bool isTIFFExtension(std::string_view extension) {
    return image_type::tiffExtensions().count(lowercased(extension)) != 0;
}
bool isDNGFile(std::string_view path) {
    return pathExtensionIsIn(path, image_type::dngExtensions());
}
bool isDNGExtension(std::string_view extension) {
    return image_type::dngExtensions().count(lowercased(extension)) != 0;
}
bool isPNGFile(std::string_view path) {
    return pathExtensionIsIn(path, image_type::pngExtensions());
}
bool isHEICExtension(std::string_view extension) {
    return image_type::heicExtensions().count(lowercased(extension)) != 0;
}
bool isPNGExtension(std::string_view extension) {
    return image_type::pngExtensions().count(lowercased(extension)) != 0;
}
bool isWEBPExtension(std::string_view extension) {
    return image_type::webpExtensions().count(lowercased(extension)) != 0;
}
bool isGIFExtension(std::string_view extension) {
    return image_type::gifExtensions().count(lowercased(extension)) != 0;
}
bool isBMPExtension(std::string_view extension) {
    return image_type::bmpExtensions().count(lowercased(extension)) != 0;
}
bool isPDFExtension(std::string_view extension) {
    return image_type::pdfExtensions().count(lowercased(extension)) != 0;
}
bool isPSDExtension(std::string_view extension) {
    return image_type::psdExtensions().count(lowercased(extension)) != 0;
}

bool isImageFile(std::string_view path) {
    const std::string_view extension = pathExtension(path);
    return !extension.empty() && isImageExtension(extension);
}

// Tests the same six sets as the video fromFileExtension. A set added for a new video kind has to
// be listed in both places, or a file could have a kind and yet not count as video.
bool isVideoFile(std::string_view path) {
    const std::string_view extension = pathExtension(path);
    if (extension.empty())
        return false;
    const std::string lower = lowercased(extension);
    for (const ExtensionSet* table :
         {&video_type::mpegExtensions(), &video_type::mp4Extensions(), &video_type::hevcExtensions(),
          &video_type::movExtensions(), &video_type::mtsExtensions(), &video_type::mkvExtensions()}) {
        if (table->count(lower))
            return true;
    }
    return false;
}

} // namespace file_kind

} // namespace quor
