#pragma once

// Reads a Google Photos takeout as a catalog. The root's sub-folders are read one level deep: a
// folder with an album file is an album, any other folder a project under one 'Google Projects'
// folder. Each image or video becomes a master with one version carrying its side file; the same
// photo met in several folders (equal title, taken second and file size) is one master filed into
// each of them. People named in the side files become person keywords, numbered in the order met.
//
// Determinism: each folder's entries are taken in bytewise name order, so which album file wins and
// which person gets which identifier never depends on the file system's listing order. Only regular
// files are read (links are never followed), and side files larger than 16 MiB are passed over.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoProject.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSCatalogHelper.h"
#include "core/Types/CountOnDate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quor {

// An album folder of a takeout, identified by the folder's file number; named after the folder.
class GooglePhotoAlbum : public FSOrganizationFolder {
public:
    std::filesystem::path _url;
    std::string _fileSystemFileNumber;
    std::optional<std::string> _parentUuid;
    std::optional<std::int64_t> _orderNumber;
    GooglePhotoModels::AlbumMetadata metadata;
    std::string signature;
    std::set<std::string> _versionsUuids;

    GooglePhotoAlbum(std::filesystem::path url, std::string fileNumber,
                     GooglePhotoModels::AlbumMetadata metadata);

    std::string uuid() const override { return _fileSystemFileNumber; }
    std::optional<std::string> parentUuid() const override { return _parentUuid; }
    std::optional<std::int64_t> orderNumber() const override { return _orderNumber; }
    std::string name() const override { return fs_rules::lastComponent(_url.native()); }
    const std::filesystem::path& url() const override { return _url; }
    const std::string& fileSystemFileNumber() const override { return _fileSystemFileNumber; }
    const std::set<std::string>& versionsUuids() const override { return _versionsUuids; }
    void insertVersionUuid(const std::string& uuid) override { _versionsUuids.insert(uuid); }
    std::shared_ptr<FSOrganizationFolder> clone() const override;
    std::string description() const { return name(); }
};

// Numbers keywords by the digest of a name: the first digest met gets 1, a digest met again its
// first number.
class GooglePhotoKeywordIdGenerator {
public:
    std::int64_t identifier(const std::string& digest);
    std::int64_t newIdentifier() { return ++currentId; }
    std::int64_t currentIdentifier() const { return currentId; }

private:
    std::unordered_map<std::string, std::int64_t> idByHashes;
    std::int64_t currentId = 0;
};

// Walks a takeout root one level deep: each sub-folder (a directory, links not followed, hidden ones
// skipped) is handed over with its entries, both in bytewise name order.
struct GooglePhotoFoldersScanner {
    std::filesystem::path folderUrl;
    std::function<void(const std::string&, const std::vector<std::string>&)> processDirectory;

    void scan() const;
    // The direct entries of a folder without hidden ones, sorted bytewise; empty (and logged) when
    // the folder cannot be listed.
    static std::vector<std::string> listDirectoryContent(const std::string& folder);
};

class GooglePhotoCatalogHelper : public FSCatalogHelper,
                                 public virtual HasAlbums,
                                 public virtual HasProjects,
                                 public virtual HasKeywords,
                                 public virtual HasTimeline {
public:
    // Side files larger than this are not read.
    static constexpr std::uintmax_t maximumSideFileSize = 16u * 1024u * 1024u;

    // Nothing when the path is no existing directory or its volume cannot be told.
    static std::shared_ptr<GooglePhotoCatalogHelper> make(const std::string& path,
                                                          const CatalogHelperConfiguration& configuration);

    bool Load(CatalogLoadingHint hint = CatalogLoadingHint::standard) override;
    CatalogInfo getInfo() override;
    std::shared_ptr<const CatalogSignature> signature() override;
    CatalogType getCatalogType() const override { return CatalogType::GooglePhotos; }
    CatalogPhotoCount photoCount() const override;
    CatalogVideoCount videoCount() const override;
    std::int64_t albumCount() const override { return static_cast<std::int64_t>(foldersByUuid.size()); }

    // MARK: Albums (the album folders)
    std::set<std::string> albumIds() override { return foldersByUuid.keys(); }
    Albums albums() override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;

    // MARK: Folders (the album folders). The 'Google Projects' folder that holds the projects is no
    // folder of the takeout and is not listed; it answers the look-up, so that the walk up from a
    // project finds its parent.
    std::shared_ptr<OrganizationFolder> folder(const std::string& folderId) override;

    // MARK: Projects (the other folders)
    std::set<std::string> projectIds() const { return _projects.keys(); }
    Projects projects() override;
    std::shared_ptr<ProjectDefinition> project(const std::string& projectId);
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& projectId) override;
    // None for an unknown project; true when it has no parent.
    std::optional<bool> isRootProject(const std::string& projectId) const;
    // The 'Google Projects' folder, once a project exists.
    std::shared_ptr<const FinderOrganizationFolder> googleProjectsFolder() const;

    // MARK: Keywords
    std::shared_ptr<KeywordManager> keywordManager() override { return _keywordManager; }
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override;

    // MARK: Timeline
    // New masters per photo-taken date, in date order.
    std::vector<CountOnDate> getPhotoDates() const override;

    // The side file of a media file among the folder's decoded side files (path → record): the
    // counter-moved name, the plain name + ".json", the supplemental names in every cut length, and
    // last a side file whose title names the media file.
    static const GooglePhotoModels::PhotoMetadata*
    sideFileFor(const std::string& mediaPath,
                const std::map<std::string, GooglePhotoModels::PhotoMetadata>& sideFiles);

protected:
    GooglePhotoCatalogHelper(Root root, CatalogHelperConfiguration configuration);

private:
    struct FolderScan {
        std::optional<GooglePhotoModels::AlbumMetadata> albumMetadata;
        std::map<std::string, GooglePhotoModels::PhotoMetadata> photosMetadata;
    };

    void processDirectory(const std::string& folder, const std::vector<std::string>& content);
    void processFolderMetadataFile(const std::string& path, FolderScan& scan);
    std::shared_ptr<FSOrganizationFolder>
    makeFolderEntity(const std::string& folder, const std::optional<GooglePhotoModels::AlbumMetadata>& album);
    void addMaster(const std::string& path, const meta_utilities::FileAttributes& attributes, ImageType type,
                   const FSOrganizationFolder& folder, const GooglePhotoModels::PhotoMetadata* meta);
    void addVideoMaster(const std::string& path, const meta_utilities::FileAttributes& attributes,
                        VideoType type, const FSOrganizationFolder& folder,
                        const GooglePhotoModels::PhotoMetadata* meta);
    // Photos and videos alike: a duplicate of a master already read becomes another place of that
    // master; anything else a new master with its one version.
    template <class Master, class Version, class Kind, class MasterMap, class VersionMap>
    void addMedia(const std::string& path, const meta_utilities::FileAttributes& attributes, Kind type,
                  const FSOrganizationFolder& folder, const GooglePhotoModels::PhotoMetadata* meta,
                  bool video, MasterMap& masters, VersionMap& versions);
    // The identifier for a new master, or the master already read for the same photo.
    std::optional<std::string> duplicateOf(const std::string& signature, std::uint64_t size,
                                           bool video) const;
    void addVersion(const std::string& versionUuid, const FSOrganizationFolder& folder);
    void addKeywords(const std::string& versionUuid, const std::vector<GooglePhotoModels::Person>& people);
    void countOnTimeline(const GoogleSideFileRef& meta);
    std::optional<Date> versionsTakenDate(bool latest) const;

    // Photo signature → the masters of that title and taken second (files of different sizes).
    std::unordered_map<std::string, std::vector<std::string>> _mastersUuidsBySignatures;
    FSOrderedMap<std::shared_ptr<FinderOrganizationFolder>> _organizationFolders;
    std::optional<std::string> _googleProjectRoot;
    FSOrderedMap<std::shared_ptr<GooglePhotoProjectDefinition>> _projects;
    std::shared_ptr<KeywordManager> _keywordManager = std::make_shared<KeywordManager>();
    std::unordered_map<std::string, std::set<std::string>> _keywordsUuidsByVersionsUuids;
    GooglePhotoKeywordIdGenerator _keywordsIdsGenerator;
    std::map<Date, std::int64_t> _timeline;
};

} // namespace quor
