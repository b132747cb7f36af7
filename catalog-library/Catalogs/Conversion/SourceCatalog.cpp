/*
 * Reads a reader's catalog into memory once and then answers lookups from what was read, without
 * going back to the reader. `readRest` builds on lists filled beforehand through the set and add
 * methods: it walks those masters, versions and videos to ask the reader for what hangs on each,
 * and marks the view as read only when nothing cancelled it. `splitFilePairs` then rewrites the
 * view so that the two files of a pair stand as two masters, which touches lists, indexes,
 * keywords, sessions, stacks, albums and counts together. Previews, faces and thumbnails are asked
 * for on demand through `SourceReaderQueries`, which holds the reader itself.
 */
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"

#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Catalogs/ReaderBase/ThumbnailHelper.h"
#include "core/Localization/Localized.h"

#include <algorithm>

namespace quor {

namespace {

// What a reader can do is told by the interfaces it implements, so each use tests the result: null
// means that the reader lacks the capability, which is not an error.
template <class Capability>
Capability* as(CatalogHelper& reader) {
    // The pointer form of the cast gives null on a mismatch; the reference form would throw.
    return dynamic_cast<Capability*>(&reader);
}

template <class T>
std::shared_ptr<T> lookUp(const SourceCatalog::Index<T>& index, const std::string& key) {
    // Uses `find` because the index is const and `[]` would insert. A missing key and a stored
    // null object look the same to the caller.
    const auto found = index.find(key);
    return found == index.end() ? nullptr : found->second;
}

// The longest root that holds the path.
std::optional<std::string> rootHolding(const std::optional<std::vector<std::string>>& roots,
                                       const std::string& path) {
    // No list of roots and no root that fits both end as an empty result.
    if (!roots)
        return std::nullopt;
    std::optional<std::string> best;
    for (const auto& root : *roots) {
        // Roots may be nested: for /photos/2020/a.jpg, with the roots /photos and /photos/2020
        // both holding it, the second wins as the longer one. Of two equally long roots the first
        // stays.
        if (isPathInsideFolder(path, root) && (!best || root.size() > best->size()))
            best = root;
    }
    return best;
}

// The paths of the objects below a folder, in the list's order.
template <class List, class Path>
std::optional<std::vector<std::string>> pathsInside(const std::optional<List>& list,
                                                    const std::string& folder, Path pathOf) {
    // An absent list gives no answer, while a list with nothing inside the folder gives an empty
    // vector; callers can tell the two apart.
    if (!list)
        return std::nullopt;
    std::vector<std::string> paths;
    for (const auto& object : *list) {
        const auto path = object ? pathOf(*object) : std::nullopt;
        // An object whose path is the folder itself is not below it and is left out, as is one
        // without a path.
        if (path && *path != folder && isPathInsideFolder(*path, folder))
            paths.push_back(*path);
    }
    return paths;
}

// Rebuilds the index from the whole list. Null objects stay in the list but get no entry, and of
// two objects with the same identifier the later one is found.
template <class List, class T>
void indexAll(const List& list, SourceCatalog::Index<T>& index) {
    index.clear();
    // Sized once: growing a library's index rehashed it a dozen times, every node visited again.
    index.reserve(list.size());
    for (const auto& object : list) {
        if (object)
            index[object->uuid()] = object;
    }
}

// The list, or none: `value_or` would copy a library's every shared object for one walk.
template <class List>
const List& listOrNone(const std::optional<List>& list) {
    // One empty list per list type, alive until the program ends, so that a reference can be
    // returned in both cases. With a list present the reference points into the caller's optional,
    // which has to outlive its use.
    static const List none;
    return list ? *list : none;
}

// A null cancellation means that the work cannot be cancelled.
bool cancelled(const CancellationRef& cancellation) {
    return cancellation && cancellation->isCancelled();
}

// The version of a pair's second file, which the reader does not know: what it made of the first
// file (previews, faces) is not a picture of the second.
bool madeFromAPair(const VersionDefinition& version) {
    return dynamic_cast<const PairedFileVersion*>(&version) != nullptr;
}

} // namespace

// ---------------------------------------------------------------- on-demand queries

SourceReaderQueries::SourceReaderQueries(std::shared_ptr<CatalogHelper> reader)
    : _reader(std::move(reader)), _previews(dynamic_cast<HasPreviews*>(_reader.get())),
      _faces(dynamic_cast<HasFaces*>(_reader.get())),
      _facesInVersions(dynamic_cast<HasFacesInVersions*>(_reader.get())),
      _facesInMasters(dynamic_cast<HasFacesInMasters*>(_reader.get())),
      _keepsFacesOfVersions(_facesInVersions != nullptr || _facesInMasters != nullptr) {}

// The capability pointers are cast from the reader once, in the constructor, and stay valid
// because this object shares ownership of that reader.
bool SourceReaderQueries::supportsPreviews() const {
    return _previews != nullptr;
}

// Unlike `allPreviews`, this lets an exception of the reader through to the caller.
VersionPreviewMaster SourceReaderQueries::previewBasedMaster(const VersionDefinition& version,
                                                             const MasterDefinition& master,
                                                             PreviewQuality minimumQuality,
                                                             const std::string& suffix,
                                                             bool applySuffixToVersionName) const {
    if (madeFromAPair(version))
        return {};
    if (auto r = _previews)
        return r->versionPreviewMaster(version, master, minimumQuality, suffix, applySuffixToVersionName);
    return {};
}

// No preview support, the second file of a pair and a failed read all give the same empty result,
// so a caller cannot tell a failure from a version without previews.
std::optional<VersionPreviews> SourceReaderQueries::allPreviews(const VersionDefinition& version) const {
    auto r = _previews;
    if (!r || madeFromAPair(version))
        return std::nullopt;
    try {
        return r->allPreviews(version);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// What the catalog stored comes first; the master file is opened only when that gives nothing.
std::optional<VersionThumbnail> SourceReaderQueries::thumbnail(const VersionDefinition& version) const {
    if (auto stored = storedThumbnail(version))
        return stored;
    return masterThumbnail(version);
}

// The second file of a pair gets nothing here, which sends `thumbnail` on to that version's own
// master file instead of showing the first file's picture.
std::optional<VersionThumbnail> SourceReaderQueries::storedThumbnail(const VersionDefinition& version) const {
    if (madeFromAPair(version))
        return std::nullopt;
    try {
        return ThumbnailHelper().fastThumbnail(version, _reader, ThumbnailsSize::mini, ThumbnailsSize::huge);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<VersionThumbnail> SourceReaderQueries::masterThumbnail(const VersionDefinition& version) {
    // No preview: the master file itself, between 256 and 2048 pixels, as stored.
    try {
        // A version without a path, or a file that fails to give a thumbnail, ends as no thumbnail
        // and not as an exception.
        if (const auto masterPath = version.masterPath())
            return ThumbnailHelper().thumbnailFromFile(*masterPath, 256, 2048, Rotation90::noRotation);
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool SourceReaderQueries::supportsFaces() const {
    return _faces != nullptr;
}

std::optional<DetectedFaces> SourceReaderQueries::detectedFaces(const FaceDefinition& face) const {
    if (auto r = _faces)
        return r->detectedFaces(face);
    return std::nullopt;
}

// Faces kept by version take precedence over faces kept by master. In the second case the question
// is asked with the master's identifier, so the versions of one master are not told apart.
bool SourceReaderQueries::hasDetectedFaces(const VersionDefinition& version) const {
    if (madeFromAPair(version))
        return false;
    if (auto r = _facesInVersions)
        return r->hasDetectedFacesInVersion(version);
    if (auto r = _facesInMasters)
        return r->hasDetectedFacesInMasterWithId(version.masterUuid().value_or(std::string()));
    return false;
}

DetectedFaces SourceReaderQueries::detectedFaces(const VersionDefinition& version) const {
    // The empty result is given only when the reader keeps faces in some form. Otherwise the call
    // goes on to the throw below, so an unsupported catalog fails in the same way for the second
    // file of a pair as for any other version.
    if (madeFromAPair(version) && (_facesInVersions || _facesInMasters))
        return {};
    if (auto r = _facesInVersions)
        return r->detectedFacesInVersion(version);
    if (auto r = _facesInMasters)
        return r->detectedFacesInMasterWithId(version.masterUuid().value_or(std::string()));
    throw CatalogError::cannotAccessDetectedFaces("This catalog does not support faces");
}

// The form of `detectedFaces` that does not throw: an unsupported catalog, a failed read and the
// second file of a pair all give no list.
std::optional<std::vector<std::string>>
SourceReaderQueries::detectedFaceUuids(const VersionDefinition& version) const {
    if (madeFromAPair(version))
        return std::nullopt;
    try {
        if (auto r = _facesInVersions)
            return r->detectedFaceUuidsInVersion(version);
        if (auto r = _facesInMasters)
            return r->detectedFaceUuidsInMasterWithId(version.masterUuid().value_or(std::string()));
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Null stands for a reader without faces and for a failed read, besides whatever the reader itself
// returns as null.
std::shared_ptr<FaceDefinition> SourceReaderQueries::face(const std::string& uuid) const {
    if (auto r = _faces) {
        try {
            return r->face(uuid);
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}

// Goes from the faces detected in the version to the people they are assigned to. Faces without a
// person, and people without a name, are passed over; a person detected twice is listed twice.
std::vector<std::string> SourceReaderQueries::faceNames(const VersionDefinition& version) const {
    const auto r = _faces;
    if (!r)
        return {};
    std::vector<std::string> names;
    try {
        // `detectedFaces` throws when the reader has people but keeps no faces by version or
        // master; the catch below turns that into an empty list.
        for (const auto& detected : detectedFaces(version)) {
            const auto faceUuid = detected ? detected->faceUuid() : std::nullopt;
            if (!faceUuid)
                continue;
            const auto person = r->face(*faceUuid);
            if (const auto name = person ? person->name() : std::nullopt)
                names.push_back(*name);
        }
    } catch (const std::exception&) {
        // One failure drops the names already collected too, so the result is complete or empty.
        return {};
    }
    return names;
}

// The cast pointer shares ownership with the reader and keeps it alive for as long as the caller
// holds it. Null when the reader does not resolve paths.
std::shared_ptr<OrganizablePathResolver> SourceReaderQueries::pathResolver() const {
    return std::dynamic_pointer_cast<OrganizablePathResolver>(_reader);
}

// ---------------------------------------------------------------- the view

SourceCatalog::SourceCatalog(std::shared_ptr<const SourceReaderQueries> queries)
    : _queries(queries ? std::move(queries) : std::make_shared<const SourceReaderQueries>()) {}

// Masters, versions, videos and video versions have to be in place before this runs, since the
// loops below walk them. A cancelled run returns early with what it has read so far, and `_isRead`
// is what tells such a view from a whole one. An exception of the reader also leaves the flag
// false.
void SourceCatalog::readRest(CatalogHelper& reader, const CancellationRef& cancellation) {
    _isRead = false;
    setFacts(reader.getCatalogType(), reader.getInfo(), reader.configuration());

    if (auto r = as<HasMasters>(reader)) {
        _masterRootFolders = r->masterRootFolderPaths();
        // A reader that has masters but delivered none gets an empty list; an absent list is left
        // to mean that the reader has no masters at all.
        if (!_masters)
            _masters.emplace();
    }
    if (auto r = as<HasVersions>(reader)) {
        _versionsByMaster.reserve(_masters ? _masters->size() : 0);
        for (const auto& master : listOrNone(_masters)) {
            if (cancelled(cancellation))
                return;
            // The reader's answer is kept even when it is no list, so an entry says that the
            // master was asked about.
            if (master)
                _versionsByMaster[master->uuid()] = r->versions(*master);
        }
    }
    if (auto r = as<HasVideos>(reader))
        _videoRootFolders = r->videoRootFolderPaths();
    if (auto r = as<HasVideoVersions>(reader)) {
        for (const auto& video : listOrNone(_videos)) {
            if (cancelled(cancellation))
                return;
            if (video)
                _videoVersionsByVideo[video->uuid()] = r->videoVersions(*video);
        }
    }
    if (cancelled(cancellation))
        return;

    if (auto r = as<HasAlbums>(reader)) {
        const std::set<std::string> ids = r->albumIds();
        // Keeps the order of the set, which is sorted.
        _albumIds.emplace(ids.begin(), ids.end());
        for (const auto& id : ids) {
            if (auto found = r->album(id))
                _albums[id] = std::move(found);
            // Recorded even when the album itself was not found, so `isTopLevelAlbum` can answer
            // for an identifier for which `album` gives null.
            _albumIsTopLevel[id] = r->isRootAlbum(id);
        }
    }
    if (auto r = as<HasProjects>(reader)) {
        _projects = r->projects();
        for (const auto& project : *_projects) {
            if (!project)
                continue;
            // The first of equal identifiers is the one found.
            _projectIndex.emplace(project->uuid(), project);
            // Follows the same rule as the index above: with equal identifiers only the first
            // project leads to a question to the reader.
            if (!_projectAlbums.count(project->uuid()))
                _projectAlbums[project->uuid()] = r->projectAlbum(project->uuid());
        }
    }
    if (auto r = as<HasOrganizationFolders>(reader)) {
        // Keeps every identifier the reader lists, while `_folders` holds only those for which a
        // folder was found.
        _folderIds = r->folderIds();
        for (const auto& id : _folderIds) {
            if (auto found = r->folder(id))
                _folders[id] = std::move(found);
        }
    }
    if (cancelled(cancellation))
        return;

    if (auto r = as<HasImportSessions>(reader)) {
        _importSessions = r->importSessions();
        for (const auto& session : *_importSessions) {
            if (session && !_sessionMasters.count(session->uuid()))
                _sessionMasters[session->uuid()] = r->mastersInImportSession(session.get());
        }
        // Null asks for the masters that belong to no import session; they are kept apart because
        // they have no session identifier to be found by.
        _mastersWithoutSession = r->mastersInImportSession(nullptr);
    }
    if (auto r = as<HasStacks>(reader))
        _stacks = r->stacks();
    if (cancelled(cancellation))
        return;

    if (auto r = as<HasKeywords>(reader)) {
        // The manager is kept for later: the keyword trees and the lookup of a single keyword come
        // from it and not from the maps filled below.
        _keywordManager = r->keywordManager();
        _masterKeywords.reserve(_masters ? _masters->size() : 0);
        _versionKeywords.reserve(_versions ? _versions->size() : 0);
        for (const auto& master : listOrNone(_masters)) {
            if (master)
                _masterKeywords[master->uuid()] = r->keywords(*master);
        }
        for (const auto& version : listOrNone(_versions)) {
            if (version)
                _versionKeywords[version->uuid()] = r->keywords(*version);
        }
        if (auto v = as<HasVideoKeywords>(reader)) {
            // A video version can be reached through the list of all versions and through its
            // video. The check lets each identifier be asked about once, whichever way comes
            // first.
            const auto ask = [&](const std::shared_ptr<VideoVersionDefinition>& video) {
                if (video && !_videoVersionKeywords.count(video->uuid()))
                    _videoVersionKeywords[video->uuid()] = v->videoKeywords(*video);
            };
            for (const auto& video : listOrNone(_videoVersions))
                ask(video);
            for (const auto& [uuid, versions] : _videoVersionsByVideo)
                for (const auto& video : listOrNone(versions))
                    ask(video);
        }
    }
    if (auto r = as<HasFaces>(reader)) {
        // Set before the read, so a catalog whose faces cannot be read still counts as one that
        // supports them; only the list of faces is then missing.
        _supportsFaces = true;
        try {
            _faces = r->faces();
        } catch (const std::exception&) {
            _faces.reset();
        }
    }
    _supportsPreviews = as<HasPreviews>(reader) != nullptr;
    if (auto r = as<HasReadIssues>(reader))
        _readIssues = r->readIssues();
    // A cancellation that arrived during the last reads still counts, and the view stays unread.
    if (cancelled(cancellation))
        return;
    _isRead = true;
}

// Takes the type from the catalog's info and not from `_type`, so without info the name is the one
// for an unknown type.
std::string SourceCatalog::typeName() const {
    if (_info)
        return catalog_type::description(_info->type);
    return localized("CatalogType.Unknown", "Name of the .Unknown CatalogType", "Unknown.Catalog");
}

std::shared_ptr<MasterDefinition> SourceCatalog::master(const std::string& uuid) const {
    return lookUp(_masterIndex, uuid);
}

std::optional<std::string> SourceCatalog::masterRootFolder(const std::string& path) const {
    return rootHolding(_masterRootFolders, path);
}

std::optional<std::vector<std::string>> SourceCatalog::masterPaths(const std::string& folderPath) const {
    return pathsInside(_masters, folderPath,
                       [](const MasterDefinition& master) { return master.masterPath(); });
}

std::shared_ptr<VersionDefinition> SourceCatalog::version(const std::string& uuid) const {
    return lookUp(_versionIndex, uuid);
}

// Returns a copy. No entry for the master and an entry without a list both come back empty.
std::optional<SourceCatalog::Versions> SourceCatalog::versionsOf(const MasterDefinition& master) const {
    const auto found = _versionsByMaster.find(master.uuid());
    if (found == _versionsByMaster.end())
        return std::nullopt;
    return found->second;
}

// Null when no version is marked as the master version; `splitFilePairs` then falls back to the
// first version there is.
std::shared_ptr<VersionDefinition> SourceCatalog::masterVersion(const MasterDefinition& master) const {
    const auto found = _versionsByMaster.find(master.uuid());
    if (found == _versionsByMaster.end() || !found->second)
        return nullptr;
    for (const auto& version : *found->second) {
        if (version && version->isMasterVersion())
            return version;
    }
    return nullptr;
}

std::shared_ptr<VideoMasterDefinition> SourceCatalog::video(const std::string& uuid) const {
    return lookUp(_videoIndex, uuid);
}

std::optional<std::string> SourceCatalog::videoRootFolder(const std::string& path) const {
    return rootHolding(_videoRootFolders, path);
}

std::optional<std::vector<std::string>> SourceCatalog::videoPaths(const std::string& folderPath) const {
    return pathsInside(_videos, folderPath,
                       [](const VideoMasterDefinition& video) { return video.videoPath(); });
}

std::shared_ptr<VideoVersionDefinition> SourceCatalog::videoVersion(const std::string& uuid) const {
    return lookUp(_videoVersionIndex, uuid);
}

std::optional<SourceCatalog::VideoVersions>
SourceCatalog::videoVersionsOf(const VideoMasterDefinition& video) const {
    const auto found = _videoVersionsByVideo.find(video.uuid());
    if (found == _videoVersionsByVideo.end())
        return std::nullopt;
    return found->second;
}

std::shared_ptr<AlbumDefinition> SourceCatalog::album(const std::string& albumId) const {
    return lookUp(_albums, albumId);
}

// Gives the reader's own recorded answer, unlike projects and folders, whose level is worked out
// from whether they have a parent.
std::optional<bool> SourceCatalog::isTopLevelAlbum(const std::string& albumId) const {
    const auto found = _albumIsTopLevel.find(albumId);
    return found == _albumIsTopLevel.end() ? std::nullopt : found->second;
}

// Follows the list and not the index, so a repeated identifier is returned as often as it occurs.
std::optional<std::vector<std::string>> SourceCatalog::projectIds() const {
    if (!_projects)
        return std::nullopt;
    std::vector<std::string> ids;
    for (const auto& project : *_projects) {
        if (project)
            ids.push_back(project->uuid());
    }
    return ids;
}

std::shared_ptr<ProjectDefinition> SourceCatalog::project(const std::string& projectId) const {
    return lookUp(_projectIndex, projectId);
}

std::shared_ptr<AlbumDefinition> SourceCatalog::projectAlbum(const std::string& projectId) const {
    return lookUp(_projectAlbums, projectId);
}

std::optional<bool> SourceCatalog::isTopLevelProject(const std::string& projectId) const {
    if (const auto found = project(projectId))
        return !found->parentUuid().has_value();
    return std::nullopt;
}

std::shared_ptr<OrganizationFolder> SourceCatalog::organizationFolder(const std::string& folderId) const {
    return lookUp(_folders, folderId);
}

std::optional<bool> SourceCatalog::isTopLevelFolder(const std::string& folderId) const {
    if (const auto found = organizationFolder(folderId))
        return !found->parentUuid().has_value();
    return std::nullopt;
}

std::optional<SourceCatalog::Masters>
SourceCatalog::mastersInImportSession(const ImportSessionDefinition* session) const {
    // A reader without import sessions has no answer even for a null session.
    if (!_importSessions)
        return std::nullopt;
    if (!session)
        return _mastersWithoutSession;
    const auto found = _sessionMasters.find(session->uuid());
    if (found == _sessionMasters.end())
        return std::nullopt;
    return found->second;
}

// Numbers the tree with the caller's generator before handing it out. The result is null only when
// there is no tree and `createIfUnsupported` is false.
std::shared_ptr<CatalogKeywordTreeNode> SourceCatalog::keywordTree(CatalogEntityGenerator& generator,
                                                                   bool createIfUnsupported) const {
    std::shared_ptr<CatalogKeywordTreeNode> root;
    if (_keywordManager)
        root = _keywordManager->keywordTree(true);
    if (!root && createIfUnsupported)
        root = std::make_shared<CatalogKeywordTreeNode>();
    if (root)
        numberKeywordTree(*root, -1, generator);
    return root;
}

// Leaves the tree unnumbered and never returns null: without a tree the caller gets an empty root.
std::shared_ptr<CatalogKeywordTreeNode> SourceCatalog::keywordTree() const {
    std::shared_ptr<CatalogKeywordTreeNode> root;
    if (_keywordManager)
        root = _keywordManager->keywordTree(true);
    return root ? root : std::make_shared<CatalogKeywordTreeNode>();
}

std::optional<std::vector<CatalogKeyword>> SourceCatalog::keywords(const PhotoDefinition& photo) const {
    // Masters and versions have separate maps, and the object's dynamic type picks one, so a
    // master and a version that share an identifier do not get each other's keywords.
    const auto& byUuid = dynamic_cast<const VersionDefinition*>(&photo) ? _versionKeywords : _masterKeywords;
    const auto found = byUuid.find(photo.uuid());
    if (found == byUuid.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::vector<CatalogKeyword>>
SourceCatalog::videoKeywords(const VideoVersionDefinition& video) const {
    const auto found = _videoVersionKeywords.find(video.uuid());
    if (found == _videoVersionKeywords.end())
        return std::nullopt;
    return found->second;
}

// A video master has no keywords of its own in the view, so those of one of its versions stand for
// it.
std::optional<std::vector<CatalogKeyword>>
SourceCatalog::videoKeywords(const VideoMasterDefinition& video) const {
    const auto versions = videoVersionsOf(video);
    if (!versions)
        return std::nullopt;
    std::shared_ptr<VideoVersionDefinition> own;
    for (const auto& version : *versions) {
        if (version && version->isMasterVersion()) {
            own = version;
            break;
        }
        // Remembers the first version but goes on looking: with A, B and B marked as the master
        // version the result is B; with neither marked it is A.
        if (version && !own)
            own = version;
    }
    return own ? videoKeywords(*own) : std::nullopt;
}

std::optional<CatalogKeyword> SourceCatalog::keyword(const std::string& uuid) const {
    if (!_keywordManager)
        return std::nullopt;
    const auto& byUuid = _keywordManager->keywordsUUIDMap();
    if (const auto found = byUuid.find(uuid); found != byUuid.end())
        return found->second;
    return std::nullopt;
}

// ---------------------------------------------------------------- filling

void SourceCatalog::setFacts(CatalogType type, std::optional<CatalogInfo> info,
                             CatalogHelperConfiguration configuration) {
    // `splitFilePairs` corrects the counts inside `_info`, so setting the facts after it would
    // bring the reader's counts back.
    _type = type;
    _info = std::move(info);
    _configuration = std::move(configuration);
}

void SourceCatalog::setMasters(Masters masters) {
    // Indexed before the move, which leaves the parameter without its objects.
    indexAll(masters, _masterIndex);
    _masters = std::move(masters);
}

void SourceCatalog::addMaster(std::shared_ptr<MasterDefinition> master,
                              const std::optional<std::string>& key) {
    if (!master)
        return;
    // With `key` the master is found under that identifier in place of its own. A key already in
    // use now leads to the new object, while the list keeps both.
    _masterIndex[key.value_or(master->uuid())] = master;
    if (!_masters)
        _masters.emplace();
    _masters->push_back(std::move(master));
}

void SourceCatalog::setVersions(Versions versions) {
    indexAll(versions, _versionIndex);
    _versions = std::move(versions);
}

void SourceCatalog::addVersion(std::shared_ptr<VersionDefinition> version,
                               const std::optional<std::string>& key) {
    if (!version)
        return;
    // As with masters, `key` replaces the version's own identifier in the index only; the list and
    // `_versionsByMaster` do not know it.
    _versionIndex[key.value_or(version->uuid())] = version;
    if (!_versions)
        _versions.emplace();
    _versions->push_back(std::move(version));
}

void SourceCatalog::setVideos(Videos videos) {
    indexAll(videos, _videoIndex);
    _videos = std::move(videos);
}

void SourceCatalog::addVideo(std::shared_ptr<VideoMasterDefinition> video) {
    if (!video)
        return;
    // Stored in the index first, because the pointer is moved into the list at the end.
    _videoIndex[video->uuid()] = video;
    if (!_videos)
        _videos.emplace();
    _videos->push_back(std::move(video));
}

void SourceCatalog::setVideoVersions(VideoVersions videoVersions) {
    indexAll(videoVersions, _videoVersionIndex);
    _videoVersions = std::move(videoVersions);
}

void SourceCatalog::addVideoVersion(std::shared_ptr<VideoVersionDefinition> videoVersion) {
    if (!videoVersion)
        return;
    _videoVersionIndex[videoVersion->uuid()] = videoVersion;
    if (!_videoVersions)
        _videoVersions.emplace();
    _videoVersions->push_back(std::move(videoVersion));
}

// ---------------------------------------------------------------- pairs

namespace {

// An identifier no object of the index has: `base`, else `base` with a number.
template <class T>
std::string freeIdentifier(const SourceCatalog::Index<T>& index, const std::string& base) {
    // With "m1-paired" taken the next tries are "m1-paired-2" and "m1-paired-3". The result is not
    // reserved: the caller has to index its object before asking for another identifier.
    std::string candidate = base;
    for (int n = 2; index.count(candidate) > 0; ++n)
        candidate = base + "-" + std::to_string(n);
    return candidate;
}

// The list with each object of `after` (by the identifier of the one it follows) inserted after it.
template <class List, class Added>
void insertAfter(List& list, const std::unordered_map<std::string, Added>& after) {
    if (after.empty())
        return;
    List merged;
    merged.reserve(list.size() + after.size());
    for (auto& object : list) {
        // Looked up before the move in the next line, after which `object` is null and has no
        // identifier to ask for.
        const auto found = object ? after.find(object->uuid()) : after.end();
        merged.push_back(std::move(object));
        if (found != after.end())
            merged.push_back(found->second);
    }
    list = std::move(merged);
}

// With the identifiers a, b and a second version a2 for a, the result is a, a2, b. `changed` is
// only ever set to true, so the caller starts it as false.
std::vector<std::string> withSecondVersions(std::vector<std::string> ids,
                                            const std::unordered_map<std::string, std::string>& second,
                                            bool& changed) {
    std::vector<std::string> merged;
    merged.reserve(ids.size());
    for (auto& id : ids) {
        const auto found = second.find(id);
        merged.push_back(std::move(id));
        if (found != second.end()) {
            merged.push_back(found->second);
            changed = true;
        }
    }
    return merged;
}

} // namespace

// A pair whose second file `splitFilePairs` found missing no longer counts as a pair here, though
// the master itself still names that file.
std::optional<std::string> SourceCatalog::pairedFilePath(const MasterDefinition& master) const {
    if (!paired_files::isPair(master) || _unpairedMasters.count(master.uuid()) > 0)
        return std::nullopt;
    return master.pairedFilePath();
}

// The reverse of `secondOf`; `splitFilePairs` fills both maps together, so they stay in step.
std::optional<std::string> SourceCatalog::firstOfSecond(const std::string& masterUuid) const {
    const auto found = _firstOfSecond.find(masterUuid);
    return found == _firstOfSecond.end() ? std::nullopt : std::optional<std::string>(found->second);
}

std::optional<std::string> SourceCatalog::secondOf(const std::string& masterUuid) const {
    const auto found = _secondOfFirst.find(masterUuid);
    return found == _secondOfFirst.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// Needs the view filled by `readRest`, as it extends the sessions, stacks and albums read there.
// The first pass creates the second masters and versions and only notes where they belong; the
// lists are changed afterwards. Without `keptTogether` no pair is exempt, and without `isFound`
// the file system decides.
std::int64_t SourceCatalog::splitFilePairs(const std::function<bool(const MasterDefinition&)>& keptTogether,
                                           const std::function<bool(const std::string&)>& isFound) {
    if (!_masters)
        return 0;
    const auto found = [&](const std::string& path) {
        return isFound ? isFound(path) : master_file_fate::readableFile(path).has_value();
    };
    std::unordered_map<std::string, std::shared_ptr<MasterDefinition>> secondMasters;   // by first master
    std::unordered_map<std::string, std::shared_ptr<VersionDefinition>> secondVersions; // by first version
    std::unordered_map<std::string, std::string> secondVersionIds;
    std::unordered_map<std::string, std::string> firstVersionIds; // by second version
    for (const auto& master : *_masters) {
        if (!master || !paired_files::isPair(*master))
            continue;
        // Only a first file that is here tells that the second is gone: a pair on a disk that is not
        // connected stays as the catalog records it, kept as a reference until the disk is back.
        if (const auto second = *master->pairedFilePath();
            !found(second) && master->masterPath() && found(*master->masterPath())) {
            // Recorded once per identifier, even if the list holds the master twice. With both
            // files missing this branch is not taken, and the pair goes on to the checks below
            // like any other.
            if (_unpairedMasters.insert(master->uuid()).second)
                _pairsWithoutSecondFile.emplace_back(master, second);
            continue;
        }
        // Asked only after the check for a missing second file, so that such a pair is reported
        // even when it would have been kept together.
        if (keptTogether && keptTogether(*master))
            continue;
        auto second = std::make_shared<PairedFileMaster>(
            freeIdentifier(_masterIndex, master->uuid() + "-paired"), *master, *master->pairedFilePath());
        // Indexed at once, so that `freeIdentifier` sees this identifier when it serves the next
        // pair.
        _masterIndex[second->uuid()] = second;
        _secondOfFirst[master->uuid()] = second->uuid();
        _firstOfSecond[second->uuid()] = master->uuid();
        // The second file starts with a copy of the first one's keywords. The insertion may rehash
        // the map, which invalidates iterators but not the reference to the value being copied.
        if (const auto found = _masterKeywords.find(master->uuid()); found != _masterKeywords.end())
            _masterKeywords[second->uuid()] = found->second;

        // The second file gets one version however many the first has, modelled on the master
        // version or else on the first version that is not null.
        std::shared_ptr<VersionDefinition> first = masterVersion(*master);
        if (!first) {
            // Held by name: the list comes back by value, and a loop over what listOrNone refers to
            // inside the temporary would read freed memory.
            const auto versions = versionsOf(*master);
            for (const auto& version : listOrNone(versions))
                if (version) {
                    first = version;
                    break;
                }
        }
        if (first) {
            auto version = std::make_shared<PairedFileVersion>(
                freeIdentifier(_versionIndex, first->uuid() + "-paired"), *first, *second);
            _versionIndex[version->uuid()] = version;
            // The new master has exactly this version, which the pass over the stacks relies on
            // when it takes the front one.
            _versionsByMaster[second->uuid()] = Versions{version};
            if (const auto found = _versionKeywords.find(first->uuid()); found != _versionKeywords.end())
                _versionKeywords[version->uuid()] = found->second;
            secondVersionIds.emplace(first->uuid(), version->uuid());
            firstVersionIds.emplace(version->uuid(), first->uuid());
            secondVersions.emplace(first->uuid(), std::move(version));
        } else if (_versionsByMaster.count(master->uuid()) > 0) {
            // The first file has an entry but no version in it, so the second gets an entry
            // without a list. Such a pair is still split, but gets no stack.
            _versionsByMaster[second->uuid()] = std::nullopt;
        }
        secondMasters.emplace(master->uuid(), std::move(second));
    }
    // Leaves lists, stacks, albums and counts as they were; pairs found without their second file
    // have been recorded all the same.
    if (secondMasters.empty())
        return 0;

    // Done after the loop, because inserting while walking `_masters` would invalidate its
    // iterators. With m1 a pair, the list m1, m2 becomes m1, m1-paired, m2.
    insertAfter(*_masters, secondMasters);
    if (_versions)
        insertAfter(*_versions, secondVersions);
    // The second file joins the session of the first, or stays without one as the first does.
    for (auto& [session, masters] : _sessionMasters)
        insertAfter(masters, secondMasters);
    if (_mastersWithoutSession)
        insertAfter(*_mastersWithoutSession, secondMasters);

    // Stacks: a source stack keeps the pair together; a pair no stack holds becomes one.
    std::unordered_map<std::string, bool> stacked;
    if (_stacks) {
        for (auto& stack : *_stacks) {
            if (!stack)
                continue;
            bool changed = false;
            auto ids = withSecondVersions(stack->versionUuids(), secondVersionIds, changed);
            if (!changed)
                continue;
            // Marks the second versions now held by a source stack, so that the pass below makes
            // no second stack for them.
            for (const auto& id : ids)
                stacked[id] = true;
            // The replacement keeps the source stack's identifier, so whatever refers to the stack
            // still finds it.
            stack = std::make_shared<PairedFilesStack>(stack->uuid(), std::move(ids));
        }
    }
    // Collected before any stack is added, so that new identifiers can avoid those of the source.
    std::set<std::string> stackIds;
    for (const auto& stack : listOrNone(_stacks))
        if (stack)
            stackIds.insert(stack->uuid());
    for (const auto& master : *_masters) {
        // In the masters' order, so that the new stacks are too.
        if (!master || _firstOfSecond.count(master->uuid()) == 0)
            continue;
        const auto versions = versionsOf(*master);
        if (!versions || versions->empty() || !versions->front())
            continue;
        const std::string versionUuid = versions->front()->uuid();
        const auto first = firstVersionIds.find(versionUuid);
        // Only second versions made above are keys of the map, and one that a source stack took in
        // is already together with its first.
        if (first == firstVersionIds.end() || stacked.count(versionUuid) > 0)
            continue;
        // For a version v1 the second is v1-paired and the stack v1-paired-stack, then
        // v1-paired-stack-2 if that is taken.
        std::string id = versionUuid + "-stack";
        for (int n = 2; stackIds.count(id) > 0; ++n)
            id = versionUuid + "-stack-" + std::to_string(n);
        stackIds.insert(id);
        if (!_stacks)
            _stacks.emplace();
        _stacks->push_back(
            std::make_shared<PairedFilesStack>(id, std::vector<std::string>{first->second, versionUuid}));
    }

    // Albums the photographer put the pair into hold both files, and so do the albums that stand for
    // projects. An album that is also a project or a folder keeps its own object: it is more than a
    // list of photos.
    const auto extend = [&](Index<AlbumDefinition>& albums) {
        // Bound by reference, so that the assignment below replaces the album in the map itself.
        for (auto& [id, album] : albums) {
            if (!album || dynamic_cast<const ProjectDefinition*>(album.get()) ||
                dynamic_cast<const OrganizationFolder*>(album.get()))
                continue;
            bool changed = false;
            auto ids = withSecondVersions(album->versionUuids(), secondVersionIds, changed);
            // The new album wraps the old one and brings the longer list of versions; albums
            // without a split pair keep their object.
            if (changed)
                album = std::make_shared<PairedFilesAlbum>(album, std::move(ids));
        }
    };
    extend(_albums);
    extend(_projectAlbums);

    const auto split = static_cast<std::int64_t>(secondMasters.size());
    if (_info && _info->photoCount) {
        auto& count = *_info->photoCount;
        // Each split pair is one dual-format master fewer, held at zero in case the catalog
        // counted fewer than were split. With 5 dual-format masters and 20 versions, splitting 3
        // pairs of which 2 had a version leaves 2 and 22.
        count.dualFormatMasterCount = std::max<std::int64_t>(0, count.dualFormatMasterCount - split);
        count.versionCount += static_cast<std::int64_t>(secondVersions.size());
    }
    // Counts the pairs split, including those without a version, but not those kept together or
    // found without their second file.
    return split;
}

} // namespace quor
