/*
 * Maps a file-name extension to its type identifier by lowering the case of a copy and searching a
 * constant table. The table is built and its order checked at compile time, so lookups share no
 * mutable state.
 */
#include "core/Utils/UniformTypeIdentifiers.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace quor {

namespace {

// Sorted by extension (lower case) for a binary search.
constexpr std::array<std::pair<std::string_view, std::string_view>, 54> table{{
    {"3fr", "com.hasselblad.3fr-raw-image"},
    {"3gp", "public.3gpp"},
    {"arw", "com.sony.arw-raw-image"},
    {"avi", "public.avi"},
    {"bmp", "com.microsoft.bmp"},
    {"cr2", "com.canon.cr2-raw-image"},
    {"cr3", "com.canon.cr3-raw-image"},
    {"crw", "com.canon.crw-raw-image"},
    {"csv", "public.comma-separated-values-text"},
    {"dcr", "com.kodak.raw-image"},
    {"dng", "com.adobe.raw-image"},
    {"erf", "com.epson.raw-image"},
    {"gif", "com.compuserve.gif"},
    {"heic", "public.heic"},
    {"heif", "public.heif"},
    {"htm", "public.html"},
    {"html", "public.html"},
    {"iiq", "com.phaseone.raw-image"},
    {"jpe", "public.jpeg"},
    {"jpeg", "public.jpeg"},
    {"jpg", "public.jpeg"},
    {"json", "public.json"},
    {"kdc", "com.kodak.raw-image"},
    {"m2ts", "public.avchd-mpeg-2-transport-stream"},
    {"m4v", "com.apple.m4v-video"},
    {"mos", "com.leafamerica.raw-image"},
    {"mov", "com.apple.quicktime-movie"},
    {"mp4", "public.mpeg-4"},
    {"mpeg", "public.mpeg"},
    {"mpg", "public.mpeg"},
    {"mrw", "com.konicaminolta.raw-image"},
    {"mts", "public.avchd-mpeg-2-transport-stream"},
    {"nef", "com.nikon.raw-image"},
    {"nrw", "com.nikon.nrw-raw-image"},
    {"orf", "com.olympus.raw-image"},
    {"pdf", "com.adobe.pdf"},
    {"pef", "com.pentax.raw-image"},
    {"photoslibrary", "com.apple.photos.library"},
    {"plist", "com.apple.property-list"},
    {"png", "public.png"},
    {"psd", "com.adobe.photoshop-image"},
    {"raf", "com.fuji.raw-image"},
    {"rw2", "com.panasonic.rw2-raw-image"},
    {"rwl", "com.leica.rwl-raw-image"},
    {"sr2", "com.sony.sr2-raw-image"},
    {"srf", "com.sony.raw-image"},
    {"srw", "com.samsung.raw-image"},
    {"tif", "public.tiff"},
    {"tiff", "public.tiff"},
    {"txt", "public.plain-text"},
    {"webp", "org.webmproject.webp"},
    {"x3f", "com.sigma.raw-image"},
    {"xml", "public.xml"},
    {"zip", "public.zip-archive"},
}};

// The binary search relies on this order, so an entry in the wrong place stops the build. So does
// an array size larger than the list, because the empty pairs that fill the end would sort before
// the rest. The check does not cover case: a key with capitals could not be found, since lookups
// use lower case.
static_assert(std::is_sorted(table.begin(), table.end()));

} // namespace

std::optional<std::string_view> typeIdentifierForPathExtension(std::string_view extension) {
    std::string lower(extension);
    // Only ASCII letters change, whatever the locale; bytes of other UTF-8 characters pass through
    // as they are.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    });
    const auto it =
        std::lower_bound(table.begin(), table.end(), lower,
                         [](const auto& entry, const std::string& key) { return entry.first < key; });
    // The search returns the first key not less than the one sought, so equality must still be
    // tested: "jpf" lands on "jpg", "zzz" on the end. An empty extension or one with its dot, such
    // as ".jpg", lands on "3fr" and gives nothing.
    if (it == table.end() || it->first != lower)
        return std::nullopt;
    // The view refers to a string literal in the table, not to the local copy, so it outlives the
    // call.
    return it->second;
}

} // namespace quor
