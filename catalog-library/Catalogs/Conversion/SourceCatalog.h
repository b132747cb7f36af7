#pragma once

// What a conversion reads of its source, read once by the preparation and then only looked at.
//
// `SourceCatalog` is the source as the writers walk it: every list in the order the reader gave it,
// with an index by identifier beside each list for look-ups, so that no writer depends on the order
// of a hash map and none asks the reader again. An answer keeps the form the reader gave it: a list
// is absent when the reader lacks the capability (or, for the faces, failed to read them) and empty
// when the capability found nothing; a three-state question is unknown when it cannot be told.
//
// A few answers cannot be read up front: they depend on options of the run (the preview made into a
// master), cost a decoding (thumbnails) or a query per version that most runs never ask (detected
// faces). Those go through `SourceReaderQueries`, the one object of the conversion driver that still
// calls the reader while the writers run. The view hands it out; writers never cast the reader.
//
// The preparation fills a view of its own and hands it to the coordinator only when the whole read
// succeeded: a cancelled or failed read leaves the coordinator's view as it was.

#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogInfo.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/CatalogReadIssues.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/Catalogs/Model/VersionThumbnail.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace quor {

class CatalogEntityGenerator;

// The questions about the source that are asked while the writers run, each answered by the reader
// when it has the capability and by the fallback otherwise (nothing, false, all absent). Only
// detectedFaces(version) throws. Safe to share: it keeps the reader and nothing else.
class SourceReaderQueries {
public:
    explicit SourceReaderQueries(std::shared_ptr<CatalogHelper> reader = nullptr);

    bool supportsPreviews() const;
    // The version's preview of at least `minimumQuality` made into a master
    // (HasPreviews::versionPreviewMaster); all absent without previews. Throws what the synthesis throws.
    VersionPreviewMaster previewBasedMaster(const VersionDefinition& version, const MasterDefinition& master,
                                            PreviewQuality minimumQuality, const std::string& suffix,
                                            bool applySuffixToVersionName) const;
    // The version's stored previews, at most one per quality; nothing without previews or when the
    // reader fails (logged by the reader).
    std::optional<VersionPreviews> allPreviews(const VersionDefinition& version) const;
    // The fastest thumbnail of the version between 64 and 2048 pixels, else its master file between
    // 256 and 2048 pixels; nothing when none can be made.
    std::optional<VersionThumbnail> thumbnail(const VersionDefinition& version) const;
    // The two halves of thumbnail(): what the reader stores for the version, and the master file's
    // picture, which asks nothing of the reader (so that it can be made on any thread).
    std::optional<VersionThumbnail> storedThumbnail(const VersionDefinition& version) const;
    static std::optional<VersionThumbnail> masterThumbnail(const VersionDefinition& version);

    bool supportsFaces() const;
    // The faces detected of one person; nothing without faces.
    std::optional<DetectedFaces> detectedFaces(const FaceDefinition& face) const;
    // Whether the version shows a detected face; false on any failure and without faces.
    bool hasDetectedFaces(const VersionDefinition& version) const;
    // The faces of a version, from a reader that lists them per version, else from one that lists
    // them per master (through the version's master identifier). Throws what the reader throws,
    // CatalogError::cannotAccessMaster for an unknown master, and
    // CatalogError::cannotAccessDetectedFaces ("This catalog does not support faces") without faces.
    DetectedFaces detectedFaces(const VersionDefinition& version) const;
    // Whether the reader lists faces per version or per master, so that detectedFaces(version) can
    // answer at all. Told once from the reader's type: a writer asks it before each version's query,
    // whose failure (a throw) costs more than the rest of a version's faces work.
    bool keepsFacesOfVersions() const { return _keepsFacesOfVersions; }
    // Nothing on any failure and without faces.
    std::optional<std::vector<std::string>> detectedFaceUuids(const VersionDefinition& version) const;
    // The person a detected face names; null when the reader has none or fails.
    std::shared_ptr<FaceDefinition> face(const std::string& uuid) const;
    // The names of the persons of the version's detected faces, in order; faces of nobody (or of an
    // unnamed person) add nothing; empty on any failure and without faces.
    std::vector<std::string> faceNames(const VersionDefinition& version) const;

    // The reader as a resolver of organisation paths; null when it is none.
    std::shared_ptr<OrganizablePathResolver> pathResolver() const;

private:
    std::shared_ptr<CatalogHelper> _reader;
    // The reader's capabilities, looked up once: the writers ask for faces and previews per version,
    // and a cast through the capabilities' virtual bases costs more than many of those answers.
    HasPreviews* _previews = nullptr;
    HasFaces* _faces = nullptr;
    HasFacesInVersions* _facesInVersions = nullptr;
    HasFacesInMasters* _facesInMasters = nullptr;
    bool _keepsFacesOfVersions = false;
};

class SourceCatalog {
public:
    using Masters = HasMasters::Masters;
    using Versions = HasVersions::Versions;
    using Videos = HasVideos::Videos;
    using VideoVersions = HasVideoVersions::VideoVersions;
    using Projects = HasProjects::Projects;
    using ImportSessions = HasImportSessions::ImportSessions;
    using Stacks = HasStacks::Stacks;
    using Faces = HasFaces::Faces;
    // Objects by identifier: the later of two objects with one identifier is the one found.
    template <class T>
    using Index = std::unordered_map<std::string, std::shared_ptr<T>>;

    // An empty view (nothing read) whose on-demand questions go to `queries`.
    explicit SourceCatalog(std::shared_ptr<const SourceReaderQueries> queries = nullptr);

    // Reads everything but the masters, versions, videos and video versions, which the preparation
    // reads first with its progress and hands over with setMasters()… Stops between steps when
    // `cancellation` is raised (the view is then incomplete and is to be dropped); throws what the
    // reader throws, except for the faces, whose failure reads as no faces.
    void readRest(CatalogHelper& reader, const CancellationRef& cancellation);
    // True once readRest() ran to its end.
    bool isRead() const { return _isRead; }

    // ----- The source's facts

    CatalogType type() const { return _type; }
    const std::optional<CatalogInfo>& info() const { return _info; }
    const CatalogHelperConfiguration& configuration() const { return _configuration; }
    // The display name of the source kind ("Unknown.Catalog" translated without info).
    std::string typeName() const;

    // ----- Masters and versions

    // Absent without the capability.
    const std::optional<Masters>& masters() const { return _masters; }
    const Index<MasterDefinition>& masterIndex() const { return _masterIndex; }
    std::shared_ptr<MasterDefinition> master(const std::string& uuid) const;
    const std::optional<std::vector<std::string>>& masterRootFolders() const { return _masterRootFolders; }
    // The master root folder holding a path (the longest that does); nothing when none does.
    std::optional<std::string> masterRootFolder(const std::string& path) const;
    // The paths of the masters inside a folder (at any depth, not the folder itself), in the reader's
    // order; nothing without masters.
    std::optional<std::vector<std::string>> masterPaths(const std::string& folderPath) const;

    const std::optional<Versions>& versions() const { return _versions; }
    const Index<VersionDefinition>& versionIndex() const { return _versionIndex; }
    std::shared_ptr<VersionDefinition> version(const std::string& uuid) const;
    // The reader's versions of the master, as it answered for it; nothing when it had none.
    std::optional<Versions> versionsOf(const MasterDefinition& master) const;
    // The first of the master's versions marked as the master's own; null when none is.
    std::shared_ptr<VersionDefinition> masterVersion(const MasterDefinition& master) const;
    // The second file of the master's raw + JPEG pair as the conversion writes it: the reader's
    // pairedFilePath(), unless splitFilePairs() found no file there, which leaves the photo its first
    // file alone. A writer that keeps pairs together asks this, never the master.
    std::optional<std::string> pairedFilePath(const MasterDefinition& master) const;
    // The masters whose second file splitFilePairs() did not find, with that file's path as the
    // reader records it, in the masters' order.
    const std::vector<std::pair<std::shared_ptr<MasterDefinition>, std::string>>&
    pairsWithoutSecondFile() const {
        return _pairsWithoutSecondFile;
    }
    // The pairs splitFilePairs() wrote as two photos: the uuid of the first master of the second one,
    // and of the second master of the first one; nothing for any other master.
    std::optional<std::string> firstOfSecond(const std::string& masterUuid) const;
    std::optional<std::string> secondOf(const std::string& masterUuid) const;

    // ----- Videos

    const std::optional<Videos>& videos() const { return _videos; }
    const Index<VideoMasterDefinition>& videoIndex() const { return _videoIndex; }
    std::shared_ptr<VideoMasterDefinition> video(const std::string& uuid) const;
    const std::optional<std::vector<std::string>>& videoRootFolders() const { return _videoRootFolders; }
    std::optional<std::string> videoRootFolder(const std::string& path) const;
    std::optional<std::vector<std::string>> videoPaths(const std::string& folderPath) const;

    const std::optional<VideoVersions>& videoVersions() const { return _videoVersions; }
    const Index<VideoVersionDefinition>& videoVersionIndex() const { return _videoVersionIndex; }
    std::shared_ptr<VideoVersionDefinition> videoVersion(const std::string& uuid) const;
    std::optional<VideoVersions> videoVersionsOf(const VideoMasterDefinition& video) const;

    // ----- Albums, projects, organisation folders

    // The album identifiers in the reader's order (its identifier set); absent without albums.
    const std::optional<std::vector<std::string>>& albumIds() const { return _albumIds; }
    // Null for an identifier the reader had no album for.
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) const;
    std::optional<bool> isTopLevelAlbum(const std::string& albumId) const;

    const std::optional<Projects>& projects() const { return _projects; }
    std::optional<std::vector<std::string>> projectIds() const;
    // The first project with that identifier.
    std::shared_ptr<ProjectDefinition> project(const std::string& projectId) const;
    // The album that stands for the project.
    std::shared_ptr<AlbumDefinition> projectAlbum(const std::string& projectId) const;
    std::optional<bool> isTopLevelProject(const std::string& projectId) const;

    // Empty (not absent) without folders.
    const std::vector<std::string>& organizationFolderIds() const { return _folderIds; }
    std::shared_ptr<OrganizationFolder> organizationFolder(const std::string& folderId) const;
    std::optional<bool> isTopLevelFolder(const std::string& folderId) const;

    // ----- Import sessions, stacks

    const std::optional<ImportSessions>& importSessions() const { return _importSessions; }
    // The masters of the session; without a session, the masters that belong to none. Nothing without
    // sessions or for a session the reader did not list.
    std::optional<Masters> mastersInImportSession(const ImportSessionDefinition* session) const;
    const std::optional<Stacks>& stacks() const { return _stacks; }
    // What the reader could not read (HasReadIssues); empty for a reader without them.
    const std::vector<CatalogReadIssue>& readIssues() const { return _readIssues; }

    // ----- Keywords

    bool hasKeywords() const { return _keywordManager != nullptr; }
    // A new tree of the keywords the photos need (with their ancestors) under a synthetic root,
    // renumbered depth first with `generator` (the root's parent is -1). Without keywords: a lone
    // synthetic root, renumbered the same way, when `createIfUnsupported`, and nothing otherwise.
    std::shared_ptr<CatalogKeywordTreeNode> keywordTree(CatalogEntityGenerator& generator,
                                                        bool createIfUnsupported) const;
    // The same tree, not numbered; a lone synthetic root without keywords.
    std::shared_ptr<CatalogKeywordTreeNode> keywordTree() const;
    // The keywords of a master or version, as the reader answered for it; nothing when it could not
    // tell or does not know the photo.
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) const;
    // The keywords of a video version, as the reader answered for it; nothing when it could not tell,
    // does not know the video or keeps no keywords on videos.
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoVersionDefinition& video) const;
    // The keywords of a video as one object (a destination that keeps no video versions): those of
    // its own version, else of its first version; nothing when no version has an answer.
    std::optional<std::vector<CatalogKeyword>> videoKeywords(const VideoMasterDefinition& video) const;
    std::optional<CatalogKeyword> keyword(const std::string& uuid) const;

    // ----- Faces and previews

    bool supportsFaces() const { return _supportsFaces; }
    // Every person; nothing also when the reader failed to list them.
    const std::optional<Faces>& faces() const { return _faces; }
    bool supportsPreviews() const { return _supportsPreviews; }

    // The questions asked while the writers run.
    const SourceReaderQueries& readerQueries() const { return *_queries; }

    // ----- Filling (the preparation; test fixtures that build a source by hand)

    void setFacts(CatalogType type, std::optional<CatalogInfo> info,
                  CatalogHelperConfiguration configuration);
    // Each list is kept in its order and indexed; a later object with the same identifier (or `key`)
    // replaces an earlier one in the index. Adding to an absent list makes it present.
    void setMasters(Masters masters);
    void addMaster(std::shared_ptr<MasterDefinition> master,
                   const std::optional<std::string>& key = std::nullopt);
    void setVersions(Versions versions);
    void addVersion(std::shared_ptr<VersionDefinition> version,
                    const std::optional<std::string>& key = std::nullopt);
    void setVideos(Videos videos);
    void addVideo(std::shared_ptr<VideoMasterDefinition> video);
    void setVideoVersions(VideoVersions videoVersions);
    void addVideoVersion(std::shared_ptr<VideoVersionDefinition> videoVersion);

    // Makes the second file of every raw + JPEG pair the destination does not keep together
    // (`keptTogether` false for the master) a photo of its own (PairedFiles.h): a master after the
    // first in every list, its version after the first photo's in the lists, stacks, albums and
    // project albums that hold that one (a new stack of the two when none does), its keywords those of
    // the first, and the summary's counts one more master and version for each. A pair whose first
    // file is here is one only when its second file is found too (`isFound`, by default a regular
    // file where this machine reads the stored path): a catalog may name a JPEG deleted or never
    // carried over beside its raw file, and the photo is then its first file alone, neither split nor
    // kept together, and listed in pairsWithoutSecondFile(). A pair neither of whose files is here
    // (its disk not connected) stays a pair. Answers how many pairs were split.
    std::int64_t splitFilePairs(const std::function<bool(const MasterDefinition&)>& keptTogether,
                                const std::function<bool(const std::string&)>& isFound = nullptr);

private:
    std::shared_ptr<const SourceReaderQueries> _queries;
    bool _isRead = false;

    CatalogType _type = CatalogType::Unknown;
    std::optional<CatalogInfo> _info;
    CatalogHelperConfiguration _configuration;

    std::optional<Masters> _masters;
    Index<MasterDefinition> _masterIndex;
    std::optional<std::vector<std::string>> _masterRootFolders;
    std::optional<Versions> _versions;
    Index<VersionDefinition> _versionIndex;
    // The reader's answer per master identifier; a master missing here had no answer.
    std::unordered_map<std::string, std::optional<Versions>> _versionsByMaster;
    std::optional<Videos> _videos;
    Index<VideoMasterDefinition> _videoIndex;
    std::optional<std::vector<std::string>> _videoRootFolders;
    std::optional<VideoVersions> _videoVersions;
    Index<VideoVersionDefinition> _videoVersionIndex;
    std::unordered_map<std::string, std::optional<VideoVersions>> _videoVersionsByVideo;

    std::optional<std::vector<std::string>> _albumIds;
    Index<AlbumDefinition> _albums;
    std::unordered_map<std::string, std::optional<bool>> _albumIsTopLevel;

    std::optional<Projects> _projects;
    Index<ProjectDefinition> _projectIndex;
    Index<AlbumDefinition> _projectAlbums;

    std::vector<std::string> _folderIds;
    Index<OrganizationFolder> _folders;

    std::optional<ImportSessions> _importSessions;
    // By session identifier: a session is asked about by its identity, not by the object read.
    std::unordered_map<std::string, Masters> _sessionMasters;
    std::optional<Masters> _mastersWithoutSession;
    std::optional<Stacks> _stacks;
    std::vector<CatalogReadIssue> _readIssues;
    std::vector<std::pair<std::shared_ptr<MasterDefinition>, std::string>> _pairsWithoutSecondFile;
    std::unordered_set<std::string> _unpairedMasters;
    // The split pairs: second master by first, first master by second.
    std::unordered_map<std::string, std::string> _secondOfFirst;
    std::unordered_map<std::string, std::string> _firstOfSecond;

    std::shared_ptr<KeywordManager> _keywordManager;
    std::unordered_map<std::string, std::optional<std::vector<CatalogKeyword>>> _masterKeywords;
    std::unordered_map<std::string, std::optional<std::vector<CatalogKeyword>>> _versionKeywords;
    std::unordered_map<std::string, std::optional<std::vector<CatalogKeyword>>> _videoVersionKeywords;

    bool _supportsFaces = false;
    std::optional<Faces> _faces;
    bool _supportsPreviews = false;
};

} // namespace quor
