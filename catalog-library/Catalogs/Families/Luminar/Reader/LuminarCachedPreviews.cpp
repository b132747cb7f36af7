/*
 * Finds and reads the cached previews of a Luminar catalog from keyed archives on disk. load()
 * decodes the entity map and files its units by quality into four maps, under a state identifier,
 * an image identifier or both. preview() and previewPath() pick a unit from these maps and resolve
 * its subpath under the root folder; preview() then decodes the thumbnail. When an unedited image
 * has no file there, previewPath() schedules a scan of the image's folder, which files units for
 * later requests. The maps are shared state, so they are read and changed only in blocks run on
 * `queue`.
 */
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCachedPreviews.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarApp.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarImageAdjustmentStack.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/StringHash.h"
#include "platform/UserDefaults/PrivateFiles.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>
#include <system_error>

#include <sys/stat.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLoad = "load()";
constexpr std::string_view kPreviewFromUnit = "previewFromUnit(_:uuid:quality:)";
constexpr std::string_view kProcessPreviews = "_processPreviewsAtPath(_:for:)";

constexpr std::string_view kMapFileName = "EntitiesStorage.map";
constexpr std::string_view kEntitiesFolder = "Entities";
// Luminar's maps of many thousand units stay far below this.
constexpr std::size_t kMaximumMapBytes = 64u << 20;

// Anything but a string scalar reads as absent, so a value of the wrong type never fails the
// decoding.
std::optional<std::string> textValue(const ArchiveValue& value) {
    if (const auto* scalar = value.scalar(); scalar && scalar->isString())
        return scalar->stringValue();
    return std::nullopt;
}

// A signed integer, absent when negative (a missing key reads 0).
std::optional<std::uint64_t> unsignedValue(KeyedDecoder& coder, std::string_view key) {
    const std::int64_t value = coder.decodeInteger(key);
    if (value < 0)
        return std::nullopt;
    return static_cast<std::uint64_t>(value);
}

// The cast matters: std::isspace is undefined for negative values, which the bytes of non-ASCII
// text can be where char is signed.
bool isBlank(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

void skipBlanks(std::string_view text, std::size_t& at) {
    while (at < text.size() && isBlank(text[at]))
        ++at;
}

// Leaves `at` on the underscore, not past it, because the suffix compared next begins with one.
// From 0 in "123_Original" it returns "123" and sets `at` to 3. Without a further underscore the
// token runs to the end of the text, and at the end it is empty.
std::string_view readUpToUnderscore(std::string_view text, std::size_t& at) {
    const std::size_t end = std::min(text.find('_', at), text.size());
    const auto token = text.substr(at, end - at);
    at = end;
    return token;
}

// A version without adjustments, with a stack of another type or with the "no state" value has no
// state identifier. Callers then use the hash of the master instead.
std::optional<std::string> stateIdOf(const LuminarVersionDefinition& version) {
    const auto* stack = dynamic_cast<const LuminarImageAdjustmentStack*>(version._adjustments.get());
    if (!stack || stack->stateId == LuminarImageAdjustmentStack::noStateId)
        return std::nullopt;
    return stack->stateId;
}

// The later generations' fixed identifiers; Luminar 4's is the installed application's, looked up
// only when asked for.
std::string_view bundleIdentifier(LuminarAppVersion appVersion) {
    if (appVersion == LuminarAppVersion::luminarAI)
        return LuminarAIApp::bundleID;
    if (appVersion == LuminarAppVersion::luminarNeo)
        return LuminarNeoApp::bundleID;
    return LuminarApp::bundleID();
}

// Gives null for a missing key. Using operator[] here would insert an empty entry and could not
// work on a const map.
std::shared_ptr<const MPEntitiesStorageMapUnit> find(const LuminarCatalogCachedPreviewsHelper::UnitMap& map,
                                                     std::string_view key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : it->second;
}

} // namespace

// MARK: Coded classes

std::string_view toString(MPEntitiesQuality quality) {
    switch (quality) {
    case MPEntitiesQuality::unknown:
        return "Unknown";
    case MPEntitiesQuality::preview:
        return "Preview";
    case MPEntitiesQuality::original:
        return "Original";
    case MPEntitiesQuality::galery:
        return "Galery";
    case MPEntitiesQuality::galeryHigh:
        return "GaleryHigh";
    case MPEntitiesQuality::single:
        return "Single";
    }
    // Reached only by a value that is none of the enumerators.
    return "Unknown";
}

// Decodes the four stored fields, then derives quality, uuid and state from the map key.
// "123_Processed_kMPDAMPreviewSizeKeyGallery_77" gives quality galery, uuid "123" and state "77".
MPEntitiesStorageMapUnit::MPEntitiesStorageMapUnit(KeyedDecoder& coder) {
    _size = unsignedValue(coder, "_size");
    const ArchiveValue touchDate = coder.decodeValue("_touchDate");
    if (const auto* scalar = touchDate.scalar(); scalar && scalar->isDate())
        _touchDate = scalar->dateValue();
    _mapKey = textValue(coder.decodeValue("_mapKey"));
    _subpath = textValue(coder.decodeValue("_subpath"));
    // Without a map key there is nothing to derive, and quality, uuid and state keep their
    // defaults.
    if (!_mapKey)
        return;
    const std::string_view key = *_mapKey;
    std::string_view suffix;
    MPEntitiesQuality quality = MPEntitiesQuality::unknown;
    if (key.find("_Processed_") != std::string_view::npos) {
        // Gallery is a prefix of GalleryHigh, so the longer name is tried first.
        static constexpr std::array<std::pair<std::string_view, MPEntitiesQuality>, 4> processed{{
            {"_Processed_kMPDAMPreviewSizeKeyGalleryHigh", MPEntitiesQuality::galeryHigh},
            {"_Processed_kMPDAMPreviewSizeKeyGallery", MPEntitiesQuality::galery},
            {"_Processed_kMPPreviewSizeCacheConsistent", MPEntitiesQuality::preview},
            {"_Processed_kMPDAMPreviewSizeKeySingle", MPEntitiesQuality::single},
        }};
        for (const auto& [name, q] : processed) {
            if (key.find(name) != std::string_view::npos) {
                suffix = name;
                quality = q;
                break;
            }
        }
    } else if (key.find("_Original") != std::string_view::npos) {
        suffix = "_Original";
        quality = MPEntitiesQuality::original;
    }
    // A key with "_Processed_" but none of the four listed names ends here too, as "_Original" is
    // not tried for it.
    if (suffix.empty())
        return;
    // Set even when the key cannot be split, as with "a_b_Original", where the suffix does not
    // follow the identifier "a" directly. Such a unit has a quality but neither uuid nor state, so
    // registerUnit() files it nowhere.
    _quality = quality;
    if (auto parsed = luminar_previews::parseMapKey(key, suffix)) {
        _uuid = std::move(parsed->first);
        _stateID = std::move(parsed->second);
    }
}

// Writes only the stored fields that are present. Quality, uuid and state are left out because
// decoding derives them from `_mapKey`.
void MPEntitiesStorageMapUnit::encode(KeyedEncoder& coder) const {
    if (_size)
        coder.encodeInteger("_size", static_cast<std::int64_t>(*_size));
    if (_touchDate)
        coder.encode("_touchDate", *_touchDate);
    if (_mapKey)
        coder.encode("_mapKey", *_mapKey);
    if (_subpath)
        coder.encode("_subpath", *_subpath);
}

std::string MPEntitiesStorageMapUnit::description() const {
    const auto orDash = [](const std::optional<std::string>& text) {
        return text ? *text : std::string("-");
    };
    return fmt::format("[{}] stateId:{} touched:{} subpath = {} mapKey={}", toString(_quality),
                       orDash(_stateID), _touchDate ? _touchDate->iso8601() : std::string("-"),
                       orDash(_subpath), orDash(_mapKey));
}

MPPreviewResult::MPPreviewResult(KeyedDecoder& coder) {
    const ArchiveValue thumb = coder.decodeValue("thumb");
    // A thumb that is not a data value is left absent, and previewFromUnit() then gives no
    // preview.
    if (const auto* scalar = thumb.scalar(); scalar && scalar->isData())
        _thumb = scalar->dataValue();
    _sizeKey = textValue(coder.decodeValue("sizeKey"));
}

void MPPreviewResult::encode(KeyedEncoder& coder) const {
    if (_thumb)
        coder.encode("thumb", *_thumb);
    if (_sizeKey)
        coder.encode("sizeKey", *_sizeKey);
}

MPProcessedResult::MPProcessedResult(KeyedDecoder& coder) : MPPreviewResult(coder) {
    _processingID = textValue(coder.decodeValue("processingID"));
}

// Runs from the class itself up to the root, the order in which a keyed archive lists a class's
// ancestors. It has to stay in step with the C++ base class.
std::vector<std::string> MPProcessedResult::archivedClassHierarchy() const {
    return {"MPProcessedResult", "MPPreviewResult", "NSObject"};
}

void MPProcessedResult::encode(KeyedEncoder& coder) const {
    // The base writes the thumb and the size key; without this call the archive would lack both.
    MPPreviewResult::encode(coder);
    if (_processingID)
        coder.encode("processingID", *_processingID);
}

MPOriginalResult::MPOriginalResult(KeyedDecoder& coder) : MPPreviewResult(coder) {
    _loadingState = unsignedValue(coder, "loadingState");
}

std::vector<std::string> MPOriginalResult::archivedClassHierarchy() const {
    return {"MPOriginalResult", "MPPreviewResult", "NSObject"};
}

void MPOriginalResult::encode(KeyedEncoder& coder) const {
    MPPreviewResult::encode(coder);
    if (_loadingState)
        coder.encodeInteger("loadingState", static_cast<std::int64_t>(*_loadingState));
}

// Built once, on first use; the language makes that initialisation thread-safe. Each class is
// registered under the name archives store for it. The two derived results need entries of their
// own, since the folder scan tells a processed result from others by its C++ type.
const KeyedArchiveClasses& luminarPreviewArchiveClasses() {
    static const KeyedArchiveClasses classes = [] {
        KeyedArchiveClasses all;
        all.add<MPEntitiesStorageMapUnit>("MPEntitiesStorageMapUnit");
        all.add<MPPreviewResult>("MPPreviewResult");
        all.add<MPProcessedResult>("MPProcessedResult");
        all.add<MPOriginalResult>("MPOriginalResult");
        return all;
    }();
    return classes;
}

// MARK: Keys and places

namespace {

// The two folder names of imageFolder.
std::pair<std::string_view, std::string_view> imageFolderNames(std::string_view hashKey) {
    // Uses at most the first four characters: "123456" gives "12" and "34". With shorter keys the
    // two names overlap: "123" gives "12" and "23", and "7" gives "7" twice. Both views point into
    // `hashKey`, which must outlive them.
    const auto head = hashKey.substr(0, 4);
    return {head.substr(0, 2), head.substr(head.size() > 2 ? head.size() - 2 : 0)};
}

} // namespace

namespace luminar_previews {

// Reads an identifier, the suffix, an optional underscore and a state, skipping blanks between
// them. "123_Original" gives "123" without a state; "123_Original_77" adds the state "77". Text
// from the next underscore on is ignored. An empty identifier, or a suffix that does not follow it
// directly, gives nullopt. `at` never passes the end of the key, so substr() cannot throw.
std::optional<std::pair<std::string, std::optional<std::string>>> parseMapKey(std::string_view mapKey,
                                                                              std::string_view suffix) {
    std::size_t at = 0;
    skipBlanks(mapKey, at);
    const auto identifier = readUpToUnderscore(mapKey, at);
    if (identifier.empty())
        return std::nullopt;
    skipBlanks(mapKey, at);
    if (mapKey.substr(at, suffix.size()) != suffix)
        return std::nullopt;
    at += suffix.size();
    skipBlanks(mapKey, at);
    // Steps over the separator, as the state would otherwise read as empty. The bounds test comes
    // first because a key may end with the suffix.
    if (at < mapKey.size() && mapKey[at] == '_')
        ++at;
    skipBlanks(mapKey, at);
    const auto state = readUpToUnderscore(mapKey, at);
    std::optional<std::string> stateId;
    if (!state.empty())
        stateId = std::string(state);
    return std::pair{std::string(identifier), std::move(stateId)};
}

// The decimal text of the hash serves both as a key of the preview maps and as the source of the
// image's folder names. It must equal the number the cache was written with, or neither units nor
// folders are found.
std::string masterHashKey(std::string_view masterUuid) {
    return std::to_string(platformStringHash(masterUuid));
}

fs::path imageFolder(std::string_view hashKey) {
    const auto [d1, d2] = imageFolderNames(hashKey);
    return fs::path(std::string(d1)) / std::string(d2);
}

// The folder that holds the map file and that the units' subpaths are relative to.
fs::path cacheRoot(const fs::path& dataFolder, LuminarAppVersion appVersion) {
    return dataFolder / std::string(bundleIdentifier(appVersion)) / std::string(kEntitiesFolder);
}

} // namespace luminar_previews

// MARK: The cache

LuminarCatalogCachedPreviewsHelper::LuminarCatalogCachedPreviewsHelper(LuminarAppVersion appVersion)
    : _appVersion(appVersion) {
    // Without a data folder the root stays unset: unitFile() then gives no file for any unit, and
    // load() throws if the folder is still missing.
    if (const auto data = userDataFolder())
        _rootFolder = luminar_previews::cacheRoot(*data, appVersion);
}

LuminarCatalogCachedPreviewsHelper::~LuminarCatalogCachedPreviewsHelper() {
    // A scan still scheduled refers to this object.
    queue.sync([] {});
}

// Does its work once. A throw leaves `_isLoaded` false, so a later call tries again from the
// start.
void LuminarCatalogCachedPreviewsHelper::load() {
    if (_isLoaded)
        return;
    queue.sync([&] {
        _galeryPreviews.clear();
        _galeryHighPreviews.clear();
        _singleImagePreviews.clear();
    });
    const auto data = userDataFolder();
    if (!data)
        throw LuminarError::cannotReadPreviewCache("Cannot access to Application Support");
    const fs::path mapPath = luminar_previews::cacheRoot(*data, _appVersion) / std::string(kMapFileName);
    // The error_code overload does not throw a filesystem_error: a path that cannot be examined is
    // reported like a missing map.
    std::error_code error;
    if (!fs::exists(mapPath, error))
        throw LuminarError::cannotReadPreviewCache("Cannot access the entity map");
    ArchiveValue root;
    try {
        KeyedArchiveLimits limits;
        limits.maxSize = kMaximumMapBytes;
        root = KeyedArchive::unarchiveFile(mapPath, KeyedArchiveFormat::keyedArchiver,
                                           luminarPreviewArchiveClasses(), limits);
    } catch (...) {
        // Whatever the decoding throws is logged and leaves as a LuminarError with the same
        // description.
        const auto description = describe(std::current_exception());
        QUOR_CATALOG_LOG(LogLevel::severe, kLoad, "Error while reading the Luminar Entity Map: {}",
                         description);
        throw LuminarError::cannotReadPreviewCache(description);
    }
    // A root that is not a dictionary yields no units, yet the cache still counts as loaded.
    if (const auto* dictionary = root.dictionary()) {
        std::vector<std::shared_ptr<const MPEntitiesStorageMapUnit>> units;
        units.reserve(dictionary->size());
        // The units are collected before entering the queue, which is then held only for the
        // filing. The dictionary's own keys are not used, and values that are not units are passed
        // over.
        for (const auto& [key, value] : *dictionary) {
            if (auto unit = value.object<MPEntitiesStorageMapUnit>())
                units.push_back(std::move(unit));
        }
        queue.sync([&] {
            for (auto& unit : units)
                registerUnit(std::move(unit));
        });
    }
    _isLoaded = true;
}

// Must run inside a queue block, since it changes the maps without entering the queue itself. A
// galery unit with uuid "123" and state "77" is filed under both "77" and "123". When two units
// share a key in the same map, the one filed later replaces the earlier.
void LuminarCatalogCachedPreviewsHelper::registerUnit(
    std::shared_ptr<const MPEntitiesStorageMapUnit> unit) const {
    const auto mapOf = [&](MPEntitiesQuality quality) -> UnitMap* {
        switch (quality) {
        case MPEntitiesQuality::original:
            return &_originalImagePreviews;
        case MPEntitiesQuality::galery:
            return &_galeryPreviews;
        case MPEntitiesQuality::galeryHigh:
            return &_galeryHighPreviews;
        case MPEntitiesQuality::single:
            return &_singleImagePreviews;
        // Units of these two qualities are not kept, as no map serves them.
        case MPEntitiesQuality::unknown:
        case MPEntitiesQuality::preview:
            break;
        }
        return nullptr;
    };
    UnitMap* map = mapOf(unit->_quality);
    if (!map)
        return;
    // An original is filed by its uuid alone. previewPath() still reaches it for an edited
    // version, through its second try with the master's hash.
    if (unit->_stateID && unit->_quality != MPEntitiesQuality::original)
        (*map)[*unit->_stateID] = unit;
    if (unit->_uuid)
        (*map)[*unit->_uuid] = unit;
}

std::optional<fs::path>
LuminarCatalogCachedPreviewsHelper::unitFile(const MPEntitiesStorageMapUnit& unit) const {
    if (!unit._subpath || !_rootFolder)
        return std::nullopt;
    // Relative, without "..", inside the root once links are resolved, and a regular file: a map
    // from elsewhere must not name other files of the user's, nor a FIFO that would block the read.
    auto path = confinedPreviewPath(*_rootFolder, fs::path(*unit._subpath));
    std::error_code error;
    if (!path || !fs::is_regular_file(*path, error))
        return std::nullopt;
    return path;
}

// Reads the unit's file and takes the thumbnail out of the archived result. A missing path, an
// unreadable file, a failed decoding and a result without a thumb all give nullopt; of these only
// the unreadable file is logged here. `uuid` goes into the preview as it is: preview() passes its
// lookup key, a state identifier or a master hash.
std::optional<VersionPreview>
LuminarCatalogCachedPreviewsHelper::previewFromUnit(const MPEntitiesStorageMapUnit& unit,
                                                    const std::string& uuid, PreviewQuality quality) const {
    const auto path = unitFile(unit);
    if (!path)
        return std::nullopt;
    const auto bytes = readPreviewFile(*path);
    if (!bytes) {
        QUOR_CATALOG_LOG(LogLevel::error, kPreviewFromUnit,
                         "Failed to build a preview for Luminar version because of: cannot read {}",
                         path->string());
        return std::nullopt;
    }
    std::shared_ptr<MPPreviewResult> result;
    try {
        result =
            KeyedArchive::unarchive(*bytes, KeyedArchiveFormat::keyedArchiver, luminarPreviewArchiveClasses())
                .object<MPPreviewResult>();
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!result || !result->_thumb)
        return std::nullopt;
    VersionPreview preview;
    preview.versionUuid = uuid;
    preview.quality = quality;
    // Moving empties the decoded result, which is not used again.
    preview.data = std::move(*result->_thumb);
    // The type is set without looking at the bytes.
    preview.dataType = PreviewDataType::jpegData;
    return preview;
}

// Looks a unit up by state identifier for an edited version and by master hash for any other.
// Gallery units serve the two small sizes, single and high gallery units the large one, and
// originals the full size.
std::optional<VersionPreview>
LuminarCatalogCachedPreviewsHelper::preview(const LuminarVersionDefinition& version,
                                            PreviewQuality quality) const {
    const auto stateId = stateIdOf(version);
    const std::string key = stateId ? *stateId : luminar_previews::masterHashKey(version._masterUuid);
    const std::string processed = "p" + key;
    // The first unit present is taken, even when its file then yields nothing.
    const auto unit = queue.sync([&]() -> std::shared_ptr<const MPEntitiesStorageMapUnit> {
        switch (quality) {
        case PreviewQuality::miniSize:
        case PreviewQuality::smallSize:
            return find(_galeryPreviews, key);
        case PreviewQuality::largeSize:
            // Names with "p" go before plain ones, and within each pair the single image goes
            // before the high gallery. For the key "123" the order is single "p123", high gallery
            // "p123", single "123", high gallery "123".
            for (const auto& [map, name] :
                 {std::pair{&_singleImagePreviews, &processed}, std::pair{&_galeryHighPreviews, &processed},
                  std::pair{&_singleImagePreviews, &key}, std::pair{&_galeryHighPreviews, &key}}) {
                if (auto found = find(*map, *name))
                    return found;
            }
            return nullptr;
        case PreviewQuality::fullSize:
            return find(_originalImagePreviews, key);
        case PreviewQuality::unknown:
        case PreviewQuality::embedded:
            break;
        }
        return nullptr;
    });
    if (!unit)
        return std::nullopt;
    // The file is read and decoded outside the queue, so slow disk access does not hold it. The
    // shared pointer keeps the unit alive even if a scan replaces its map entry meanwhile.
    return previewFromUnit(*unit, key, quality);
}

// Looks only at the maps and not at the disk, so preview() can still come back empty after a true
// here.
bool LuminarCatalogCachedPreviewsHelper::hasPreviews(const LuminarVersionDefinition& version) const {
    const auto stateId = stateIdOf(version);
    return queue.sync([&] {
        const auto inGalleries = [&](const std::string& key) {
            return _galeryPreviews.contains(key) || _galeryHighPreviews.contains(key) ||
                   _singleImagePreviews.contains(key);
        };
        if (stateId)
            return inGalleries(*stateId);
        // Without a state the master's hash decides, and here an original or a processed single
        // image counts as well.
        const auto hashKey = luminar_previews::masterHashKey(version._masterUuid);
        return inGalleries(hashKey) || _singleImagePreviews.contains("p" + hashKey) ||
               _originalImagePreviews.contains(hashKey);
    });
}

// Call it inside a queue block, as it reads a map directly. A unit whose file is gone counts as
// not found, which lets the caller go on to the next map.
std::optional<std::string> LuminarCatalogCachedPreviewsHelper::existingFile(const UnitMap& map,
                                                                            std::string_view key) const {
    if (const auto unit = find(map, key)) {
        if (const auto path = unitFile(*unit))
            return path->string();
    }
    return std::nullopt;
}

// The order is the preference: the original first, then high gallery, single image and plain
// gallery. The first map with a file that exists wins.
std::optional<std::string> LuminarCatalogCachedPreviewsHelper::bestPreviewPath(const std::string& key) const {
    for (const UnitMap* map :
         {&_originalImagePreviews, &_galeryHighPreviews, &_singleImagePreviews, &_galeryPreviews}) {
        if (auto path = existingFile(*map, key))
            return path;
    }
    return std::nullopt;
}

// Tries the state's files, then those under the master's hash, and then, for an unedited image
// only, looks for the image's folder on disk.
std::optional<std::string>
LuminarCatalogCachedPreviewsHelper::previewPath(const std::string& masterUuid,
                                                const std::optional<std::string>& stateId) const {
    const auto hashKey = luminar_previews::masterHashKey(masterUuid);
    return queue.sync([&]() -> std::optional<std::string> {
        if (auto path = bestPreviewPath(stateId ? *stateId : hashKey))
            return path;
        if (auto path = bestPreviewPath(hashKey))
            return path;
        // An edited version stops here, because a scan files units only under names made from the
        // master's hash and would add nothing for a state.
        if (stateId || !_rootFolder)
            return std::nullopt;
        // Most images have no folder: it is looked for by its text, and its path made only when it is
        // there (a stat as fs::exists makes it, following links; any failure is no folder).
        const auto [d1, d2] = imageFolderNames(hashKey);
        std::string folderText = _rootFolder->native();
        folderText += '/';
        folderText += d1;
        folderText += '/';
        folderText += d2;
        struct stat status {};
        if (::stat(folderText.c_str(), &status) != 0)
            return std::nullopt;
        const fs::path folder = *_rootFolder / luminar_previews::imageFolder(hashKey);
        // Runs after this block returns: what it files serves later requests.
        processPreviewsAtPath(folder, masterUuid);
        const std::string processed = "p" + hashKey;
        // The plain names were tried above. What this round adds is the "p" name, under which an
        // earlier scan files a processed single image.
        for (const auto& [map, key] :
             {std::pair{&_originalImagePreviews, &hashKey}, std::pair{&_galeryHighPreviews, &hashKey},
              std::pair{&_singleImagePreviews, &processed}, std::pair{&_singleImagePreviews, &hashKey},
              std::pair{&_galeryPreviews, &hashKey}}) {
            if (auto path = existingFile(*map, *key))
                return path;
        }
        return std::nullopt;
    });
}

// The folder and the uuid are captured by value, because the caller's objects may be gone when the
// scan runs.
void LuminarCatalogCachedPreviewsHelper::processPreviewsAtPath(const fs::path& folder,
                                                               const std::string& masterUuid) const {
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    // The destructor waits for the queue, so the scan never outlives the object.
    queue.barrierAsync([this, folder, masterUuid] { scanPreviewsAtPath(folder, masterUuid); });
}

// Runs as a barrier block on the queue, which is why it writes to the maps directly. It opens each
// file in the image's folder and files a unit for each one whose size it knows.
void LuminarCatalogCachedPreviewsHelper::scanPreviewsAtPath(const fs::path& folder,
                                                            const std::string& masterUuid) const {
    const auto hashKey = luminar_previews::masterHashKey(masterUuid);
    std::vector<fs::path> files;
    std::error_code error;
    // The error_code overloads keep a listing failure from throwing inside the queued block. The
    // names are gathered first, so a listing that breaks off files nothing.
    fs::directory_iterator it(folder, error), end;
    for (; !error && it != end; it.increment(error))
        files.push_back(it->path());
    if (error) {
        QUOR_CATALOG_LOG(LogLevel::error, kProcessPreviews,
                         "Failed to process Luminar previews at path {} because of an error: {}",
                         folder.string(), error.message());
        return;
    }
    for (const auto& file : files) {
        // An entry that cannot be read is passed over: stopping here would hide every later preview.
        const auto bytes = readPreviewFile(file);
        if (!bytes) {
            QUOR_CATALOG_LOG(
                LogLevel::error, kProcessPreviews,
                "Failed to process Luminar previews at path {} because of an error: cannot read {}",
                folder.string(), file.filename().string());
            continue;
        }
        std::shared_ptr<MPPreviewResult> result;
        try {
            result = KeyedArchive::unarchive(*bytes, KeyedArchiveFormat::keyedArchiver,
                                             luminarPreviewArchiveClasses())
                         .object<MPPreviewResult>();
        } catch (const std::exception&) {
            continue;
        }
        // The size key alone decides which map a file belongs to, so a result without one cannot
        // be placed.
        if (!result || !result->_sizeKey)
            continue;
        auto unit = std::make_shared<MPEntitiesStorageMapUnit>();
        unit->_uuid = hashKey;
        // Stored relative to the root, because unitFile() resolves subpaths against it.
        unit->_subpath = _rootFolder ? relativePath(file.string(), _rootFolder->string()) : file.string();
        const std::string& size = *result->_sizeKey;
        // Any other size is dropped. If two files compete for the same name, the one listed later
        // wins, and the order of a directory listing is unspecified.
        if (size == "kMPDAMPreviewSizeKeySingle") {
            unit->_quality = MPEntitiesQuality::single;
            const bool processed = dynamic_cast<const MPProcessedResult*>(result.get()) != nullptr;
            // With the hash "123" a processed result goes under "p123" and any other under "123",
            // so neither overwrites the other.
            _singleImagePreviews[processed ? "p" + hashKey : hashKey] = std::move(unit);
        } else if (size == "kMPDAMPreviewSizeKeyGalleryHigh") {
            unit->_quality = MPEntitiesQuality::galeryHigh;
            _galeryHighPreviews[hashKey] = std::move(unit);
        } else if (size == "kMPDAMPreviewSizeKeyGallery") {
            unit->_quality = MPEntitiesQuality::galery;
            _galeryPreviews[hashKey] = std::move(unit);
        }
    }
}

// Returns a copy of the map made on the queue, so later scans do not change what the caller holds.
// The units in it are shared, not copied. The three accessors below work the same way.
LuminarCatalogCachedPreviewsHelper::UnitMap LuminarCatalogCachedPreviewsHelper::galeryPreviews() const {
    return queue.sync([&] { return _galeryPreviews; });
}
LuminarCatalogCachedPreviewsHelper::UnitMap LuminarCatalogCachedPreviewsHelper::galeryHighPreviews() const {
    return queue.sync([&] { return _galeryHighPreviews; });
}
LuminarCatalogCachedPreviewsHelper::UnitMap LuminarCatalogCachedPreviewsHelper::singleImagePreviews() const {
    return queue.sync([&] { return _singleImagePreviews; });
}
LuminarCatalogCachedPreviewsHelper::UnitMap
LuminarCatalogCachedPreviewsHelper::originalImagePreviews() const {
    return queue.sync([&] { return _originalImagePreviews; });
}

} // namespace quor
