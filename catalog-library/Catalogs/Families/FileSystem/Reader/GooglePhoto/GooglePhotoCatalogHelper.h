#pragma once

// Reads a Google Photos takeout as a catalog. Every folder below the photos folder is read, the photos
// folder itself and folders nested at any depth included (a takeout's own album and year folders are
// one level down; a tree of the photographer's own under it is read whole): a folder with an album file
// is an album; any other folder (the year folders "Photos from 2019" among them) is only where its
// files lie, neither an album nor a project, so that the summary's albums are what a writer makes of
// them. Each image or video becomes a master with one version carrying its side file; the same photo
// met in several folders (equal title and taken second, or without a side file equal name, and equal
// bytes) is one master filed into each of them. People named in the side files become person keywords,
// numbered in the order met.
//
// A takeout split into several archives is read whole, whichever of its parts was opened: the photos
// folders of every part beside it (google_takeout_parts) are read as one tree, a folder of it being the
// same folder in every part that holds it, so an album split across parts is one album, a side file in
// one part belongs to its photo in another, and a photo in two parts is one photo. The catalog keeps the
// photos folder it was made with as its own; each part's is one of its master root folders. A part the
// archives' numbering says is missing is a read issue, with what the archives' pages say it held.
//
// Side files are found by name, compared in NFC (a Mac uploads names decomposed): "<name>.json", the
// copy counter moved behind the extension, the supplemental names of newer takeouts in every cut
// length. Edited copies ("-edited" and the localised suffixes), the video half of a live photo and the
// motion clip of a Pixel's motion photo ("PXL_….MP" beside "PXL_….MP.jpg", read as a video of its own)
// have none of their own and take their original's. Only when no name leads to one is a side file
// whose title names the file taken, so that each file of a RAW+JPEG pair keeps its own.
//
// Determinism: each folder's entries are taken in bytewise name order (a name in several parts in the
// parts' order), so which album file wins and which person gets which identifier never depends on the
// file system's listing order. Only regular files are read (links are never followed), side files
// larger than 16 MiB are passed over, and of side files larger than 1 MiB a load reads 64 MiB at most.
//
// Nothing read is dropped without a word: a side file or album file that cannot be read (a link, a
// FIFO, empty, over the bound, cut short, no JSON, not what its kind holds) is a read issue naming it
// and what its photo or album loses (the side files of one folder are one issue, with their count); the
// side files that name no photo of their folder are one read issue with their count; a folder that
// cannot be read, or lies too deep to be walked, is named; a motion photo whose clip lies inside its
// file is named, as the clip reaches only a destination that plays it from the file.

#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoEntities.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoParts.h"
#include "catalog-library/Catalogs/Families/FileSystem/Reader/GooglePhoto/GooglePhotoProject.h"
#include "catalog-library/Catalogs/Model/KeywordManager.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/FSCatalogHelper.h"
#include "catalog-library/Catalogs/ReaderBase/FileSystem/RecursiveFoldersScanner.h"
#include "core/Types/CountOnDate.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// One folder of a takeout as its parts hold it: the folder of the same path below the photos folder in
// each part that has it.
struct GooglePhotoFolder {
    // Below the photos folder ("Photos from 2019", "Trip/Day 1"); empty for the photos folder itself.
    std::string relative;
    // The folder in each part that holds it, in the parts' order.
    std::vector<std::string> places;
    // The entries of them all that are no folders (hidden ones left out), as paths, in bytewise name
    // order, a name held by several parts in the parts' order.
    std::vector<std::string> content;
};

// Walks the photos folders of a takeout's parts as one tree: every folder below them (directories,
// links not followed, hidden ones skipped), the photos folders themselves first, each handed over once
// with its entries, a folder before the folders in it, sibling folders in bytewise name order. What a
// conversion that did not finish left there (a stamped folder, a place a marker lists, in a photos
// folder, below it or above it) is passed over; a folder that cannot be read, and the folders nested
// more than RecursiveFoldersScanner::maximumDepth deep, which are not entered, are named.
struct GooglePhotoFoldersScanner {
    // The photos folder of each part, in the parts' order.
    std::vector<std::string> roots;
    std::function<void(const GooglePhotoFolder&)> processDirectory;

    // What was passed over or could not be read, as read issues.
    std::vector<CatalogReadIssue> scan() const;
};

// The photo side files of one takeout folder, found by the names of its media files. Points into the
// map it was made of, which must outlive it.
class GoogleSideFileIndex {
public:
    struct Match {
        const GooglePhotoModels::PhotoMetadata* metadata = nullptr;
        // The side file is another file's: an edited copy's original, a live photo's still image.
        bool borrowed = false;
    };

    // The side files (path → record) lying in `folder` (all of them when it is none: the places of one
    // folder in the parts of a takeout), and the names of the folder's image files (the still halves of
    // live photos and motion photos).
    GoogleSideFileIndex(const std::map<std::string, GooglePhotoModels::PhotoMetadata>& sideFiles,
                        const std::optional<std::string>& folder,
                        const std::vector<std::string>& stillImages = {});

    // The side file of the media file named `mediaName`, found by name: its own (see namedSideFile),
    // else for an edited copy its original's, else for a video the one of a still image of the same
    // stem (for a motion clip "PXL_1.MP", of "PXL_1.MP.jpg"); only then by title, in the same order
    // (see titledSideFile).
    Match find(const std::string& mediaName) const;
    // The side file named for the media file, in this order: "<name>.json" with the copy counter moved
    // behind the extension (IMG(1).jpg → IMG.jpg(1).json), "<name>.json" with the counter in place, the
    // supplemental name "<name>.supplemental-metadata" cut anywhere after the media name
    // (".supplemental-metad", ".suppl", ".s"), the name itself cut short when the side file's whole
    // name reaches the length Google cuts at.
    const GooglePhotoModels::PhotoMetadata* namedSideFile(const std::string& mediaName) const;
    // A side file whose title is the media name (first in name order).
    const GooglePhotoModels::PhotoMetadata* titledSideFile(const std::string& mediaName) const;

    // The suffixes Google gives edited copies, per language, lower case.
    static const std::vector<std::string_view>& editedSuffixes();
    // The name of the original of an edited copy ("IMG_1-edited.jpg", "IMG_1(1)-edited.jpg",
    // "IMG_1-bearbeitet(1).jpg" → "IMG_1.jpg", "IMG_1(1).jpg", "IMG_1(1).jpg"); none for other names.
    static std::optional<std::string> originalOfEditedCopy(const std::string& name);

    // Whether a file's name, alone, is a takeout's side-file name: "<media name>" followed by anything
    // (the supplemental name, a copy counter) and ".json", the media name's extension one the readers
    // take; an album file's name, "metadata.json". Nothing is read.
    static bool isSideFileName(std::string_view name);
    static bool isAlbumFileName(std::string_view name);
    // Whether the name is a motion photo's clip as a Pixel's takeout holds it beside its still image
    // ("PXL_20240101_123456789.MP" beside "PXL_20240101_123456789.MP.jpg"): an MP4 video.
    static bool isMotionClipName(std::string_view name);

    // Side-file names this long (bytes, ".json" included) or longer may be cut inside the media name.
    static constexpr std::size_t shortestCutName = 46;

private:
    struct Entry {
        std::string name; // NFC
        const GooglePhotoModels::PhotoMetadata* metadata = nullptr;
    };
    const Entry* entry(const std::string& stem, const std::string& counter) const;

    std::map<std::string, Entry> _byName;                       // NFC name → entry, in name order
    std::unordered_map<std::string, const Entry*> _byStem;      // stem + '/' + counter → entry
    std::vector<std::pair<std::string, const Entry*>> _titles;  // NFC title, in name order
    std::multimap<std::string, std::string> _stillImagesByStem; // NFC stem → name, in name order
};

class GooglePhotoCatalogHelper : public FSCatalogHelper,
                                 public virtual HasAlbums,
                                 public virtual HasKeywords,
                                 public virtual HasTimeline {
public:
    // Side files larger than this are not read.
    static constexpr std::uintmax_t maximumSideFileSize = 16u * 1024u * 1024u;
    // A side file is a few kilobytes: of those larger than this, a load reads at most
    // `largeSideFilesBudget` bytes in all (thousands of files just under the bound are not read through).
    static constexpr std::uintmax_t largeSideFileSize = 1024u * 1024u;
    static constexpr std::uintmax_t largeSideFilesBudget = 64u * 1024u * 1024u;

    // Nothing when the path is no existing directory or its volume cannot be told. A relative path is
    // taken from the working directory; the reader keeps the absolute one.
    static std::shared_ptr<GooglePhotoCatalogHelper> make(const std::string& path,
                                                          const CatalogHelperConfiguration& configuration);

    bool Load(CatalogLoadingHint hint = CatalogLoadingHint::standard) override;
    CatalogInfo getInfo() override;
    std::shared_ptr<const CatalogSignature> signature() override;
    CatalogType getCatalogType() const override { return CatalogType::GooglePhotos; }
    CatalogPhotoCount photoCount() const override;
    CatalogVideoCount videoCount() const override;
    std::int64_t albumCount() const override { return static_cast<std::int64_t>(foldersByUuid.size()); }

    // The photos folder of each part of the takeout (the one the reader was made with alone, for a
    // takeout in one piece), as the last load found them.
    std::optional<std::vector<std::string>> masterRootFolderPaths() override;
    std::optional<std::vector<std::string>> videoRootFolderPaths() override;

    // MARK: Albums (the album folders)
    std::set<std::string> albumIds() override { return foldersByUuid.keys(); }
    Albums albums() override;
    std::optional<bool> isRootAlbum(const std::string& albumId) override;
    std::shared_ptr<AlbumDefinition> album(const std::string& albumId) override;

    // MARK: Keywords
    std::shared_ptr<KeywordManager> keywordManager() override { return _keywordManager; }
    std::optional<std::vector<CatalogKeyword>> keywords(const PhotoDefinition& photo) override;

    // MARK: Timeline
    // New masters per photo-taken date, in date order.
    std::vector<CountOnDate> getPhotoDates() const override;

    // MARK: Read issues
    // The load's (what it passed over, the side files and album files it could not read), then, of the
    // photos read from their files, each whose side file and own date name other moments.
    std::vector<CatalogReadIssue> readIssues() const override;

    // The side file of a media file among the decoded side files (path → record) of its folder, as
    // GoogleSideFileIndex::find answers it.
    static const GooglePhotoModels::PhotoMetadata*
    sideFileFor(const std::string& mediaPath,
                const std::map<std::string, GooglePhotoModels::PhotoMetadata>& sideFiles,
                const std::vector<std::string>& stillImages = {});

protected:
    GooglePhotoCatalogHelper(Root root, CatalogHelperConfiguration configuration);

private:
    struct FolderScan {
        std::optional<GooglePhotoModels::AlbumMetadata> albumMetadata;
        // The place of the folder holding the first album file read (its parts may hold one each).
        std::string albumPlace;
        // The side files' NFC names → the place of the first of that name: the same side file in two
        // parts (parts unpacked over each other) is read once.
        std::unordered_map<std::string, std::string> sideFilePlaces;
        std::map<std::string, GooglePhotoModels::PhotoMetadata> photosMetadata;
        // The JSON files that could not be read, by path, in name order.
        std::vector<std::pair<std::string, google_side_files::Unread>> unread;
    };

    void processDirectory(const GooglePhotoFolder& folder);
    void processFolderMetadataFile(const std::string& path, FolderScan& scan);
    // The read issues of the JSON files of `folder` that could not be read: what each photo named for
    // one is read without (one issue for all the side files of the folder when there are several), an
    // album file's folder read as no album (`members` photos not grouped). `mediaNames` are the
    // folder's media files and `matched` whether each found its side file.
    void noteUnreadFiles(const GooglePhotoFolder& folder, const FolderScan& scan,
                         const std::vector<std::string>& mediaNames, const std::vector<bool>& matched);
    // The one read issue of the side files that named no photo of their folder.
    std::optional<CatalogReadIssue> sideFilesWithoutPhotosIssue() const;
    // The one read issue of the motion photos whose clip lies inside the photo's file.
    std::optional<CatalogReadIssue> embeddedMotionIssue() const;
    // The read issue of the parts of a split takeout that are not here, with what the archives' pages
    // say they held (the media they list that no part holds).
    CatalogReadIssue missingPartsIssue(const google_takeout_parts::Parts& parts) const;
    // The album of a folder with an album file; none for other folders.
    std::shared_ptr<GooglePhotoAlbum> makeAlbum(const std::string& folder,
                                                const GooglePhotoModels::AlbumMetadata& metadata,
                                                const meta_utilities::FileAttributes& attributes);
    // Photos and videos alike: a duplicate of a master already read becomes another place of that
    // master; anything else a new master with its one version, filed into the album when there is one.
    // `meta` is the decoded side file (its signature and people), `sideFile` what the records keep of it.
    template <class Master, class Version, class Kind, class MasterMap, class VersionMap>
    void addMedia(const std::string& path, const meta_utilities::FileAttributes& attributes, Kind type,
                  GooglePhotoAlbum* album, const GooglePhotoModels::PhotoMetadata* meta,
                  const GoogleSideFileRef& sideFile, MasterMap& masters, VersionMap& versions);

    // The masters filed under one key, in the order they were filed, each as its position in the
    // masters of its kind (videoPosition set for videos): a load only appends to those maps, so a
    // position stays valid, and it is 4 bytes where the master's identifier is a text of 32. The first
    // is held in place, as most keys have one master.
    class MasterPositions {
    public:
        static constexpr std::uint32_t videoPosition = 1u << 31;
        void push_back(std::uint32_t position) {
            if (_count++ == 0)
                _first = position;
            else
                _more.push_back(position);
        }
        std::size_t size() const { return _count; }
        std::uint32_t operator[](std::size_t index) const { return index == 0 ? _first : _more[index - 1]; }

    private:
        std::uint32_t _first = 0;
        std::uint32_t _count = 0;
        std::vector<std::uint32_t> _more;
    };
    using MasterKeys = std::unordered_map<std::string, MasterPositions>;

    // The master already filed under the key with the same bytes (equal sizes, then equal content
    // digests): its identifier.
    template <class MasterMap>
    std::optional<std::string> duplicateOf(const MasterKeys& keys, const std::string& key, std::uint32_t kind,
                                           const std::string& path, std::uint64_t size,
                                           const MasterMap& masters);
    bool sameBytes(const std::string& path, const std::string& otherPath);
    // The people's keywords given to the version at that position of its kind's versions.
    void addKeywords(std::uint32_t kind, std::size_t versionPosition,
                     const std::vector<GooglePhotoModels::Person>& people);
    void countOnTimeline(const GoogleSideFileRef& meta);
    std::optional<Date> versionsTakenDate(bool latest) const;

    // Side-file signature (title and taken second) → the masters of that signature, and NFC file name →
    // the masters of that name (files of different bytes each).
    MasterKeys _mastersBySignature;
    MasterKeys _mastersByName;
    // Content digests of the files compared during a load, by path.
    std::unordered_map<std::string, std::optional<std::string>> _contentDigests;
    std::shared_ptr<KeywordManager> _keywordManager = std::make_shared<KeywordManager>();
    // Per position of the versions (and of the video versions): the numbers of its people's keywords,
    // in the order of their digests; empty for a version without people.
    std::vector<std::vector<std::uint32_t>> _keywordsOfVersions;
    std::vector<std::vector<std::uint32_t>> _keywordsOfVideoVersions;
    // Keyword number - 1 → the keyword's digest.
    std::vector<std::string> _keywordDigests;
    GooglePhotoKeywordIdGenerator _keywordsIdsGenerator;
    // The taken date of each master with one, in the order read; counted per date when asked for.
    std::vector<Date> _takenDates;
    // What the load could not read of the side files and album files, in the order met.
    std::vector<CatalogReadIssue> _sideFileIssues;
    // The side files that named no photo of their folder: how many, in how many folders, the first.
    std::size_t _sideFilesWithoutPhotos = 0;
    std::size_t _foldersWithSideFilesWithoutPhotos = 0;
    std::string _firstSideFileWithoutPhoto;
    // Bytes read of side files larger than largeSideFileSize in the load.
    std::uintmax_t _largeSideFilesRead = 0;
    // The motion photos whose clip lies inside their file: how many, the first.
    std::size_t _embeddedMotionPhotos = 0;
    std::string _firstEmbeddedMotionPhoto;
    // The photos folder of each part, as the last load found them.
    std::vector<std::string> _partRoots;
    // While a load of a takeout missing parts runs: the media files held (their paths below the photos
    // folder, NFC), which the archives' pages are compared with.
    bool _noteHeldMedia = false;
    std::unordered_set<std::string> _heldMedia;
};

} // namespace quor
