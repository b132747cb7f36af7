#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {

namespace {

using GooglePhotoModels::PhotoMetadata;

// Side-file names are cut so that the whole name stays within this many bytes, ".json" included.
constexpr std::size_t kSideFileNameLimit = 51;
constexpr std::string_view kSupplementalSuffix = ".supplemental-metadata";

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The first "(n)" with digits 1-9 in the name: its position and length.
std::optional<std::pair<std::size_t, std::size_t>> counterIn(const std::string& name) {
    for (std::size_t open = name.find('('); open != std::string::npos; open = name.find('(', open + 1)) {
        std::size_t end = open + 1;
        while (end < name.size() && name[end] >= '1' && name[end] <= '9')
            ++end;
        if (end > open + 1 && end < name.size() && name[end] == ')')
            return std::make_pair(open, end + 1 - open);
    }
    return std::nullopt;
}

const PhotoMetadata* lookup(const std::map<std::string, PhotoMetadata>& sideFiles, const std::string& path) {
    const auto found = sideFiles.find(path);
    return found == sideFiles.end() ? nullptr : &found->second;
}

std::optional<std::string> readSmallFile(const std::string& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
    if (stream.bad())
        return std::nullopt;
    return text;
}

} // namespace

// MARK: Album, keyword numbers, scanner

GooglePhotoAlbum::GooglePhotoAlbum(std::filesystem::path url, std::string fileNumber,
                                   GooglePhotoModels::AlbumMetadata albumMetadata)
    : _url(std::move(url)), _fileSystemFileNumber(std::move(fileNumber)), metadata(std::move(albumMetadata)) {
    signature = metadata.signature();
}

std::shared_ptr<FSOrganizationFolder> GooglePhotoAlbum::clone() const {
    return std::make_shared<GooglePhotoAlbum>(*this);
}

std::int64_t GooglePhotoKeywordIdGenerator::identifier(const std::string& digest) {
    const auto [found, inserted] = idByHashes.try_emplace(digest, 0);
    if (inserted)
        found->second = ++currentId;
    return found->second;
}

std::vector<std::string> GooglePhotoFoldersScanner::listDirectoryContent(const std::string& folder) {
    std::vector<std::string> entries;
    DIR* directory = ::opendir(folder.c_str());
    if (!directory) {
        QUOR_CATALOG_LOG(LogLevel::error, "listDirectoryContent(atUrl:)",
                         "Could not list directory content at {}", folder);
        return entries;
    }
    while (const dirent* entry = ::readdir(directory)) {
        if (entry->d_name[0] == '.')
            continue;
        entries.push_back(folder + "/" + entry->d_name);
    }
    ::closedir(directory);
    std::sort(entries.begin(), entries.end());
    return entries;
}

void GooglePhotoFoldersScanner::scan() const {
    for (const auto& entry : listDirectoryContent(folderUrl.string())) {
        struct stat info {};
        if (::lstat(entry.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            ::access(entry.c_str(), R_OK) != 0)
            continue;
        auto content = listDirectoryContent(entry);
        if (processDirectory)
            processDirectory(entry, content);
    }
}

// MARK: Reader

std::shared_ptr<GooglePhotoCatalogHelper>
GooglePhotoCatalogHelper::make(const std::string& path, const CatalogHelperConfiguration& configuration) {
    auto root = makeRoot(path);
    if (!root)
        return nullptr;
    return std::shared_ptr<GooglePhotoCatalogHelper>(
        new GooglePhotoCatalogHelper(std::move(*root), configuration));
}

GooglePhotoCatalogHelper::GooglePhotoCatalogHelper(Root root, CatalogHelperConfiguration configuration)
    : FSCatalogHelper(std::move(root), std::move(configuration)) {}

bool GooglePhotoCatalogHelper::Load(CatalogLoadingHint /*hint*/) {
    std::string root = _url.string();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    GooglePhotoFoldersScanner scanner{
        root, [this](const std::string& folder, const std::vector<std::string>& content) {
            processDirectory(folder, content);
        }};
    scanner.scan();
    return true;
}

void GooglePhotoCatalogHelper::processDirectory(const std::string& folder,
                                                const std::vector<std::string>& content) {
    struct Media {
        std::string path;
        meta_utilities::FileAttributes attributes;
        ImageType imageType;
        VideoType videoType;
    };
    std::vector<Media> media;
    FolderScan scan;
    for (const auto& entry : content) {
        const auto extension = file_kind::pathExtension(entry);
        const auto lowered = file_kind::lowercased(extension);
        const auto imageType = image_type::fromFileExtension(extension);
        const auto videoType =
            imageType == ImageType::Unknown ? video_type::fromFileExtension(extension) : VideoType::Unknown;
        const bool isJSON = lowered == "json";
        if (imageType == ImageType::Unknown && videoType == VideoType::Unknown && !isJSON)
            continue;
        // Links are never followed and only regular files are read.
        const auto attributes = meta_utilities::getFileAttributes(entry);
        if (!attributes || attributes->type != meta_utilities::FileAttributes::Type::regular)
            continue;
        if (isJSON) {
            if (attributes->size > maximumSideFileSize) {
                QUOR_CATALOG_LOG(LogLevel::error, "processFolderMetadataFiles(at:)",
                                 "Could not parse json file at {}", entry);
                QUOR_CATALOG_LOG(LogLevel::error, "processFolderMetadataFiles(at:)",
                                 "the file is larger than {} bytes", maximumSideFileSize);
                continue;
            }
            processFolderMetadataFile(entry, scan);
        } else {
            media.push_back({entry, *attributes, imageType, videoType});
        }
    }
    auto entity = makeFolderEntity(folder, scan.albumMetadata);
    if (!entity)
        return;
    for (const auto& item : media) {
        const auto* meta = sideFileFor(item.path, scan.photosMetadata);
        if (item.imageType != ImageType::Unknown)
            addMaster(item.path, item.attributes, item.imageType, *entity, meta);
        else
            addVideoMaster(item.path, item.attributes, item.videoType, *entity, meta);
    }
}

void GooglePhotoCatalogHelper::processFolderMetadataFile(const std::string& path, FolderScan& scan) {
    try {
        const auto text = readSmallFile(path);
        if (!text)
            throw Error("the file cannot be read");
        const auto document = GooglePhotoModels::parseDocument(*text);
        if (!document.is_object())
            return;
        if (document.contains("albumData")) {
            scan.albumMetadata = google_side_files::decodeAlbumMetadata(document);
        } else if (google_side_files::isPhotoSideFile(document)) {
            scan.photosMetadata.insert_or_assign(path, PhotoMetadata::decode(document));
        } else if (fs_rules::lastComponent(path) == "metadata.json" && document.contains("title") &&
                   document.contains("access")) {
            // Newer takeouts write the album at the top level of the album file.
            scan.albumMetadata = GooglePhotoModels::AlbumMetadata::decode(document);
        }
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::error, "processFolderMetadataFiles(at:)",
                         "Could not parse json file at {}", path);
        QUOR_CATALOG_LOG(LogLevel::error, "processFolderMetadataFiles(at:)", "{}", error.what());
    }
}

const PhotoMetadata*
GooglePhotoCatalogHelper::sideFileFor(const std::string& mediaPath,
                                      const std::map<std::string, PhotoMetadata>& sideFiles) {
    if (sideFiles.empty())
        return nullptr;
    const std::string folder = folderOf(mediaPath);
    const std::string name = fs_rules::lastComponent(mediaPath);
    const auto counter = counterIn(name);
    std::string base = name; // the name without its counter
    std::string counterText; // "(n)" or empty
    if (counter) {
        counterText = name.substr(counter->first, counter->second);
        base.erase(counter->first, counter->second);
    }
    // The counter moved behind the name: IMG(1).jpg → IMG.jpg(1).json; then the plain name.
    if (const auto* found = lookup(sideFiles, folder + "/" + base + counterText + ".json"))
        return found;
    if (counter) {
        if (const auto* found = lookup(sideFiles, folder + "/" + name + ".json"))
            return found;
    }
    // The supplemental family: "<name>.supplemental-metadata" cut so that the name with its counter and
    // ".json" stays within the limit, the counter after the cut text.
    const std::string stem = base + std::string(kSupplementalSuffix);
    std::set<std::size_t> lengths{stem.size()};
    for (const std::size_t reserved : {std::size_t(0), counterText.size()}) {
        const std::size_t room = kSideFileNameLimit - std::string_view(".json").size();
        if (room > reserved && room - reserved < stem.size())
            lengths.insert(room - reserved);
    }
    for (auto length = lengths.rbegin(); length != lengths.rend(); ++length) {
        if (const auto* found =
                lookup(sideFiles, folder + "/" + stem.substr(0, *length) + counterText + ".json"))
            return found;
    }
    // Last: a side file of the folder whose title names the media file (first in name order).
    for (const auto& [path, metadata] : sideFiles) {
        if (metadata.title == name && folderOf(path) == folder)
            return &metadata;
    }
    return nullptr;
}

std::shared_ptr<FSOrganizationFolder>
GooglePhotoCatalogHelper::makeFolderEntity(const std::string& folder,
                                           const std::optional<GooglePhotoModels::AlbumMetadata>& album) {
    const auto attributes = meta_utilities::getFileAttributes(folder);
    if (!attributes)
        return nullptr;
    const auto fileNumber = std::to_string(attributes->fileNumber);
    if (album) {
        auto entity = std::make_shared<GooglePhotoAlbum>(folder, fileNumber, *album);
        foldersByUuid.set(entity->uuid(), entity);
        return entity;
    }
    if (!_googleProjectRoot) {
        _googleProjectRoot = randomUUIDString();
        auto projects = std::make_shared<FinderOrganizationFolder>(
            *_googleProjectRoot,
            localized("CatalogHelper.GooglePhotos.GoogleProjects",
                      "The name of the 'Google Projects' folder.", "Google Projects"),
            std::nullopt, folder);
        _organizationFolders.set(*_googleProjectRoot, std::move(projects));
    }
    auto project = std::make_shared<GooglePhotoProjectDefinition>(folder, fileNumber);
    project->_parentUuid = _googleProjectRoot;
    _projects.set(project->uuid(), project);
    return project;
}

std::optional<std::string> GooglePhotoCatalogHelper::duplicateOf(const std::string& signature,
                                                                 std::uint64_t size, bool video) const {
    const auto found = _mastersUuidsBySignatures.find(signature);
    if (found == _mastersUuidsBySignatures.end())
        return std::nullopt;
    // Equal title and taken second are not enough: two cameras may shoot in one second.
    for (const auto& uuid : found->second) {
        if (video) {
            const auto* master = videoMastersByUuid.find(uuid);
            if (master &&
                (*master)->fileSize() == std::optional<std::int64_t>(static_cast<std::int64_t>(size)))
                return uuid;
        } else {
            const auto* master = mastersByUuid.find(uuid);
            const auto* google =
                master ? dynamic_cast<const GooglePhotoMasterDefinition*>(master->get()) : nullptr;
            if (google && google->fileSize() == size)
                return uuid;
        }
    }
    return std::nullopt;
}

template <class Master, class Version, class Kind, class MasterMap, class VersionMap>
void GooglePhotoCatalogHelper::addMedia(const std::string& path,
                                        const meta_utilities::FileAttributes& attributes, Kind type,
                                        const FSOrganizationFolder& folder, const PhotoMetadata* meta,
                                        bool video, MasterMap& masters, VersionMap& versions) {
    std::string uuid = std::to_string(attributes.fileNumber);
    std::optional<std::string> signature;
    if (meta) {
        signature = meta->signature();
        if (auto existing = duplicateOf(*signature, attributes.size, video)) {
            if (versions.contains(*existing)) {
                addVersion(*existing, folder);
                // The people of this copy's side file are kept with the one master.
                if (meta->people && !meta->people->empty())
                    addKeywords(*existing, *meta->people);
            }
            return;
        }
        // The same photo title and second but another file keeps its file number as identity.
        if (!_mastersUuidsBySignatures.count(*signature))
            uuid = *signature;
    }
    auto master = std::make_shared<Master>(uuid, path, type, attributes);
    if (meta)
        master->gMetadata = std::make_shared<const PhotoMetadata>(*meta);
    auto version = std::make_shared<Version>(*master);
    if (meta) {
        if (meta->people && !meta->people->empty())
            addKeywords(version->uuid(), *meta->people);
        countOnTimeline(master->gMetadata);
        _mastersUuidsBySignatures[*signature].push_back(master->uuid());
    }
    addVersion(version->uuid(), folder);
    const auto id = master->uuid();
    masters.set(id, std::move(master));
    versions.set(id, std::move(version));
}

void GooglePhotoCatalogHelper::addMaster(const std::string& path,
                                         const meta_utilities::FileAttributes& attributes, ImageType type,
                                         const FSOrganizationFolder& folder, const PhotoMetadata* meta) {
    addMedia<GooglePhotoMasterDefinition, GooglePhotoVersionDefinition>(path, attributes, type, folder, meta,
                                                                        false, mastersByUuid, versionsByUuid);
}

void GooglePhotoCatalogHelper::addVideoMaster(const std::string& path,
                                              const meta_utilities::FileAttributes& attributes,
                                              VideoType type, const FSOrganizationFolder& folder,
                                              const PhotoMetadata* meta) {
    addMedia<GooglePhotoVideoMasterDefinition, GooglePhotoVideoVersionDefinition>(
        path, attributes, type, folder, meta, true, videoMastersByUuid, videoVersionsByUuid);
}

void GooglePhotoCatalogHelper::addVersion(const std::string& versionUuid,
                                          const FSOrganizationFolder& folder) {
    const auto key = folder.uuid();
    if (dynamic_cast<const GooglePhotoAlbum*>(&folder)) {
        if (auto* album = foldersByUuid.find(key))
            (*album)->insertVersionUuid(versionUuid);
    } else if (dynamic_cast<const GooglePhotoProjectDefinition*>(&folder)) {
        if (auto* project = _projects.find(key))
            (*project)->insertVersionUuid(versionUuid);
    } else if (auto* other = _organizationFolders.find(key)) {
        (*other)->insertVersionUuid(versionUuid);
    }
}

void GooglePhotoCatalogHelper::addKeywords(const std::string& versionUuid,
                                           const std::vector<GooglePhotoModels::Person>& people) {
    auto& set = _keywordsUuidsByVersionsUuids[versionUuid];
    for (const auto& person : people) {
        const auto digest = fs_rules::digest("", person.name);
        const auto id = _keywordsIdsGenerator.identifier(digest);
        if (!_keywordManager->keyword(id))
            _keywordManager->add(CatalogKeyword(id, digest, person.name, std::nullopt, person.name, true,
                                                CatalogKeywordType::person));
        set.insert(digest);
    }
}

void GooglePhotoCatalogHelper::countOnTimeline(const GoogleSideFileRef& meta) {
    if (auto date = google_entities::photoTakenDate(meta))
        ++_timeline[*date];
}

// MARK: Albums and projects

HasAlbums::Albums GooglePhotoCatalogHelper::albums() {
    Albums result;
    result.reserve(foldersByUuid.size());
    for (const auto& entry : foldersByUuid)
        result.push_back(entry.second->clone());
    return result;
}

std::optional<bool> GooglePhotoCatalogHelper::isRootAlbum(const std::string& albumId) {
    const auto* found = foldersByUuid.find(albumId);
    if (!found)
        return std::nullopt;
    return !(*found)->parentUuid().has_value();
}

std::shared_ptr<OrganizationFolder> GooglePhotoCatalogHelper::folder(const std::string& folderId) {
    if (auto found = FSCatalogHelper::folder(folderId))
        return found;
    const auto* other = _organizationFolders.find(folderId);
    return other ? *other : nullptr;
}

std::shared_ptr<AlbumDefinition> GooglePhotoCatalogHelper::album(const std::string& albumId) {
    const auto* found = foldersByUuid.find(albumId);
    return found ? (*found)->clone() : nullptr;
}

HasProjects::Projects GooglePhotoCatalogHelper::projects() {
    Projects result;
    result.reserve(_projects.size());
    for (const auto& entry : _projects)
        result.push_back(std::make_shared<GooglePhotoProjectDefinition>(*entry.second));
    return result;
}

std::shared_ptr<ProjectDefinition> GooglePhotoCatalogHelper::project(const std::string& projectId) {
    const auto* found = _projects.find(projectId);
    return found ? std::make_shared<GooglePhotoProjectDefinition>(**found) : nullptr;
}

std::shared_ptr<AlbumDefinition> GooglePhotoCatalogHelper::projectAlbum(const std::string& projectId) {
    const auto* found = _projects.find(projectId);
    return found ? std::make_shared<GooglePhotoProjectDefinition>(**found) : nullptr;
}

std::optional<bool> GooglePhotoCatalogHelper::isRootProject(const std::string& projectId) const {
    const auto* found = _projects.find(projectId);
    if (!found)
        return std::nullopt;
    return !(*found)->parentUuid().has_value();
}

std::shared_ptr<const FinderOrganizationFolder> GooglePhotoCatalogHelper::googleProjectsFolder() const {
    if (!_googleProjectRoot)
        return nullptr;
    const auto* found = _organizationFolders.find(*_googleProjectRoot);
    return found ? *found : nullptr;
}

// MARK: Keywords and timeline

std::optional<std::vector<CatalogKeyword>> GooglePhotoCatalogHelper::keywords(const PhotoDefinition& photo) {
    const auto found = _keywordsUuidsByVersionsUuids.find(photo.uuid());
    if (found == _keywordsUuidsByVersionsUuids.end())
        return std::nullopt;
    std::vector<CatalogKeyword> result;
    for (const auto& uuid : found->second) {
        if (auto keyword = _keywordManager->keyword(uuid))
            result.push_back(*keyword);
    }
    return result;
}

std::vector<CountOnDate> GooglePhotoCatalogHelper::getPhotoDates() const {
    std::vector<CountOnDate> result;
    result.reserve(_timeline.size());
    for (const auto& [date, count] : _timeline)
        result.emplace_back(date, count);
    return result;
}

// MARK: Summary

CatalogPhotoCount GooglePhotoCatalogHelper::photoCount() const {
    CatalogPhotoCount count;
    for (const auto& entry : mastersByUuid) {
        const auto format = entry.second->fileFormat();
        if (format == "RAW")
            ++count.rawMasterCount;
        else if (format == "JPEG")
            ++count.jpegMasterCount;
    }
    count.otherMasterCount =
        static_cast<std::int64_t>(mastersByUuid.size()) - count.rawMasterCount - count.jpegMasterCount;
    count.versionCount = static_cast<std::int64_t>(versionsByUuid.size());
    return count;
}

CatalogVideoCount GooglePhotoCatalogHelper::videoCount() const {
    // The videos themselves, so that a conversion's report reconciles with what was read.
    CatalogVideoCount count;
    count.supportedVideoCount = static_cast<std::int64_t>(videoMastersByUuid.size());
    count.versionCount = static_cast<std::int64_t>(videoVersionsByUuid.size());
    return count;
}

std::optional<Date> GooglePhotoCatalogHelper::versionsTakenDate(bool latest) const {
    std::optional<Date> result;
    for (const auto& entry : versionsByUuid) {
        const auto* version = dynamic_cast<const GooglePhotoVersionDefinition*>(entry.second.get());
        const auto date = version ? google_entities::photoTakenDate(version->gMetadata) : std::nullopt;
        if (date && (!result || (latest ? *date > *result : *date < *result)))
            result = date;
    }
    return result;
}

CatalogInfo GooglePhotoCatalogHelper::getInfo() {
    CatalogInfo info(CatalogType::GooglePhotos, _url);
    info.volume = _volume;
    info.databaseVersion = "0";
    info.photoCount = photoCount();
    info.videoCount = videoCount();
    info.albumCount = albumCount();
    info.startDate = versionsTakenDate(false);
    info.endDate = versionsTakenDate(true);
    // The scan of the base is not run, so the size is the masters' own.
    std::uint64_t size = 0;
    for (const auto& entry : mastersByUuid) {
        if (const auto* google = dynamic_cast<const GooglePhotoMasterDefinition*>(entry.second.get()))
            size += google->fileSize().value_or(0);
    }
    for (const auto& entry : videoMastersByUuid)
        size += static_cast<std::uint64_t>(entry.second->fileSize().value_or(0));
    info.sizeOnDisk = size;
    return info;
}

std::shared_ptr<const CatalogSignature> GooglePhotoCatalogHelper::signature() {
    return std::make_shared<CatalogSignature>(
        CatalogSignature::SignatureType::Catalog, "FileSystem", "0",
        static_cast<std::int64_t>(mastersByUuid.size()), static_cast<std::int64_t>(versionsByUuid.size()),
        static_cast<std::int64_t>(videoMastersByUuid.size()),
        static_cast<std::int64_t>(videoVersionsByUuid.size()), albumCount(), std::nullopt,
        versionsTakenDate(false), versionsTakenDate(true));
}

} // namespace quor
