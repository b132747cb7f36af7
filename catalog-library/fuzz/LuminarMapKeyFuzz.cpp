// Arbitrary texts as keys of Luminar's preview-cache map: parsed with every suffix the map uses, filed
// as a map unit decoded back through the allow-list, and hashed into the image's cache folder. A parsed
// identifier or state id is one token of the key without "_", and the folder of a hash key is two
// relative components of digits.
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCachedPreviews.h"
#include "core/Utils/Extensions/StringHash.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>

namespace {

using namespace quor;

constexpr std::string_view kSuffixes[] = {
    "_Processed_kMPDAMPreviewSizeKeyGalleryHigh",
    "_Processed_kMPDAMPreviewSizeKeyGallery",
    "_Processed_kMPPreviewSizeCacheConsistent",
    "_Processed_kMPDAMPreviewSizeKeySingle",
    "_Original",
};

bool isToken(std::string_view key, const std::string& token) {
    return !token.empty() && token.find('_') == std::string::npos &&
           !std::isspace(static_cast<unsigned char>(token.front())) &&
           key.find(token) != std::string_view::npos;
}

void checkParse(std::string_view key, std::string_view suffix) {
    const auto parsed = luminar_previews::parseMapKey(key, suffix);
    if (!parsed)
        return;
    if (!isToken(key, parsed->first) || key.find(suffix) == std::string_view::npos)
        std::abort();
    if (parsed->second && !isToken(key, *parsed->second))
        std::abort();
}

void checkUnit(std::string_view key) {
    auto unit = std::make_shared<MPEntitiesStorageMapUnit>();
    unit->_mapKey = std::string(key);
    unit->_subpath = "x.prv";
    ArchiveValue decoded;
    try {
        const auto bytes = KeyedArchive::archive(ArchiveValue(unit), KeyedArchiveFormat::keyedArchiver);
        decoded =
            KeyedArchive::unarchive(bytes, KeyedArchiveFormat::keyedArchiver, luminarPreviewArchiveClasses());
    } catch (const KeyedArchiveError&) {
        // A text the property list cannot hold is no key Luminar could have written.
        return;
    }
    const auto back = decoded.object<MPEntitiesStorageMapUnit>();
    if (!back)
        std::abort();
    // A unit names an image only with a quality, and a state only with an image.
    if ((back->_uuid && back->_quality == MPEntitiesQuality::unknown) || (back->_stateID && !back->_uuid))
        std::abort();
    (void)back->description();
}

void checkHash(std::string_view text) {
    const std::string hash = luminar_previews::masterHashKey(text);
    if (hash.empty() || hash != std::to_string(platformStringHash(utf16Units(text))))
        std::abort();
    for (const char c : hash) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            std::abort();
    }
    const auto folder = luminar_previews::imageFolder(hash);
    if (folder.is_absolute() || std::distance(folder.begin(), folder.end()) != 2)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view key(reinterpret_cast<const char*>(data), size);
    for (const auto suffix : kSuffixes)
        checkParse(key, suffix);
    checkUnit(key);
    checkHash(key);
    return 0;
}
