// Arbitrary bytes as Luminar's preview-cache map and as one of its preview files, read by the cache
// helper from a private data folder: the load, every lookup for the keys the map filed, and the lazy
// scan of an image's folder. Nothing may crash or leak, and every file handed out lies inside the
// cache root and is a regular file.
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCachedPreviews.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

constexpr PreviewQuality kQualities[] = {PreviewQuality::unknown,   PreviewQuality::miniSize,
                                         PreviewQuality::smallSize, PreviewQuality::largeSize,
                                         PreviewQuality::fullSize,  PreviewQuality::embedded};

fs::path dataFolder() {
    static const fs::path folder =
        fs::temp_directory_path() / ("luminar-preview-cache-fuzz-" + std::to_string(::getpid()));
    return folder;
}

void writeFile(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void writeArchive(const fs::path& path, const ArchiveValue& root) {
    const auto bytes = KeyedArchive::archive(root, KeyedArchiveFormat::keyedArchiver);
    writeFile(path, bytes.data(), bytes.size());
}

std::shared_ptr<MPEntitiesStorageMapUnit> unit(std::string mapKey, std::string subpath) {
    auto u = std::make_shared<MPEntitiesStorageMapUnit>();
    u->_mapKey = std::move(mapKey);
    u->_subpath = std::move(subpath);
    u->_size = 1;
    return u;
}

LuminarVersionDefinition version(const std::string& masterUuid, const std::optional<std::string>& stateId) {
    LuminarVersionDefinition v(masterUuid);
    if (stateId) {
        auto stack = std::make_shared<LuminarImageAdjustmentStack>(false, 0, 0, Size{});
        stack->stateId = *stateId;
        v._adjustments = stack;
    }
    return v;
}

// The map of the fuzzed-file run: every quality of image "M" in state "S" names the one file "f.prv";
// image "N" has no unit, so its folder is scanned.
constexpr const char* kScannedImage = "N";

void writeFixedCache(const fs::path& root) {
    ArchiveValue::Dictionary map;
    int n = 0;
    for (const char* suffix :
         {"_Processed_kMPDAMPreviewSizeKeyGalleryHigh_S", "_Processed_kMPDAMPreviewSizeKeyGallery_S",
          "_Processed_kMPDAMPreviewSizeKeySingle_S", "_Processed_kMPPreviewSizeCacheConsistent_S",
          "_Original"})
        map.emplace("k" + std::to_string(n++), ArchiveValue(unit(std::string("M") + suffix, "f.prv")));
    writeArchive(root / "EntitiesStorage.map", ArchiveValue(std::move(map)));
}

// Any path the helper hands out must name a regular file inside the root.
void checkPath(const fs::path& root, const std::optional<std::string>& path) {
    if (!path)
        return;
    std::error_code error;
    const auto canonical = fs::weakly_canonical(*path, error);
    const auto base = fs::weakly_canonical(root, error);
    const auto relative = canonical.lexically_relative(base);
    if (relative.empty() || *relative.begin() == ".." || !fs::is_regular_file(canonical, error))
        std::abort();
}

void checkPreview(const fs::path& root, const std::optional<VersionPreview>& preview) {
    if (preview)
        checkPath(root, preview->path);
}

void askAbout(const LuminarCatalogCachedPreviewsHelper& cache, const fs::path& root, const std::string& image,
              const std::optional<std::string>& state) {
    const auto v = version(image, state);
    for (const auto quality : kQualities)
        checkPreview(root, cache.preview(v, quality));
    (void)cache.hasPreviews(v);
    checkPath(root, cache.previewPath(image, state));
}

// The keys of a map (the first few: a large map must not make one input slow).
std::vector<std::string> keysOf(const LuminarCatalogCachedPreviewsHelper::UnitMap& map) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : map) {
        if (keys.size() == 8)
            break;
        keys.push_back(key);
    }
    return keys;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    fs::remove_all(dataFolder());
    ::setenv("XDG_DATA_HOME", dataFolder().c_str(), 1);
    // A preview file the fuzzed map may name, and a folder a map unit may not reach out of.
    auto result = std::make_shared<MPPreviewResult>();
    result->_thumb = Bytes{0xFF, 0xD8, 0xFF, 0xD9};
    result->_sizeKey = "kMPDAMPreviewSizeKeyGallery";
    const auto mapRoot = luminar_previews::cacheRoot(dataFolder(), LuminarAppVersion::luminarAI);
    writeArchive(mapRoot / "g" / "a.prv", ArchiveValue(result));
    writeArchive(dataFolder() / "outside.prv", ArchiveValue(result));
    writeFixedCache(luminar_previews::cacheRoot(dataFolder(), LuminarAppVersion::luminar4));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool fuzzedMap = (data[0] & 1) == 0;
    ++data;
    --size;
    if (fuzzedMap) {
        const auto root = luminar_previews::cacheRoot(dataFolder(), LuminarAppVersion::luminarAI);
        writeFile(root / "EntitiesStorage.map", data, size);
        LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminarAI);
        try {
            cache.load();
        } catch (const LuminarError&) {
            if (cache.isLoaded())
                std::abort();
        }
        for (const auto& map : {cache.galeryPreviews(), cache.galeryHighPreviews(),
                                cache.singleImagePreviews(), cache.originalImagePreviews()}) {
            for (const auto& key : keysOf(map)) {
                askAbout(cache, root, key, key);
                askAbout(cache, root, key, std::nullopt);
            }
        }
        return 0;
    }
    const auto root = luminar_previews::cacheRoot(dataFolder(), LuminarAppVersion::luminar4);
    const auto hash = luminar_previews::masterHashKey(kScannedImage);
    writeFile(root / "f.prv", data, size);
    writeFile(root / luminar_previews::imageFolder(hash) / "f.prv", data, size);
    {
        LuminarCatalogCachedPreviewsHelper cache(LuminarAppVersion::luminar4);
        cache.load();
        askAbout(cache, root, "M", "S");
        askAbout(cache, root, "M", std::nullopt);
        // The first request schedules the folder scan on the helper's serial queue; taking a map copy
        // runs on that queue too, so the second request sees what the scan filed.
        askAbout(cache, root, kScannedImage, std::nullopt);
        (void)cache.galeryPreviews();
        askAbout(cache, root, kScannedImage, std::nullopt);
    }
    return 0;
}
