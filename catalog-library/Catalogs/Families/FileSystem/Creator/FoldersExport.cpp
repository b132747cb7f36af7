// The folder export: the passes of FoldersCatalogCreator that walk the source and file the copies,
// then run them, and the issues a finished export adds.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/RunDestination.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/Export/FoldersXMPTasks.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/RunEndingFailure.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/QuorCatalogKit.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/PathMapping/PathMapping.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <iterator>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace quor {

namespace fs = std::filesystem;

namespace {

using Issue = CatalogCreatorIssueSubCategory;
using Proxy = CatalogObjectProxy;

// The folders to create, each once, in the order first met.
class FolderSet {
public:
    void insert(const DestinationFolder& folder) {
        if (_seen.insert(folder.path().native()).second)
            _order.push_back(folder);
    }
    const std::vector<DestinationFolder>& folders() const { return _order; }

private:
    std::unordered_set<std::string> _seen;
    std::vector<DestinationFolder> _order;
};

// Which copies keep the plain sidecar name when copies of different extensions share a stem in one
// folder: a raw master first, then any other master, then a video; the earlier one among equals.
// Copies planned under the very same name are numbered by the copy anyway, so only the first of each
// name takes part; the others keep the plain name of their numbered copy. A copy gives the plain name
// up to the next one only once it could not be made: each sidecar is told the copies ranked ahead of it.
class SidecarPlan {
public:
    enum Rank { rawMaster = 0, otherMaster = 1, video = 2 };

    void add(const std::string& uuid, const DestinationFolder& folder, const std::string& copyName,
             Rank rank) {
        const std::string key = folder.path().native() + '\0' + foldedName(deletingPathExtension(copyName));
        Group& group = _groups[key];
        if (!group.firstOfName.emplace(foldedName(copyName), uuid).second)
            return; // a duplicate name: numbered by its copy
        group.candidates.push_back({rank, _order++, uuid});
        _keyOf[uuid] = key;
    }
    // The copies ranked ahead of `uuid`'s for the plain name, best first: none when it keeps it.
    std::vector<std::string> ahead(const std::string& uuid) const {
        const auto key = _keyOf.find(uuid);
        if (key == _keyOf.end())
            return {};
        const Group& group = _groups.at(key->second);
        const auto own = std::find_if(group.candidates.begin(), group.candidates.end(),
                                      [&](const Candidate& candidate) { return candidate.uuid == uuid; });
        std::vector<Candidate> before;
        for (const auto& candidate : group.candidates)
            if (std::tie(candidate.rank, candidate.order) < std::tie(own->rank, own->order))
                before.push_back(candidate);
        std::sort(before.begin(), before.end(), [](const Candidate& a, const Candidate& b) {
            return std::tie(a.rank, a.order) < std::tie(b.rank, b.order);
        });
        std::vector<std::string> uuids;
        for (auto& candidate : before)
            uuids.push_back(std::move(candidate.uuid));
        return uuids;
    }

private:
    struct Candidate {
        int rank = 0;
        std::size_t order = 0;
        std::string uuid;
    };
    struct Group {
        std::map<std::string, std::string> firstOfName;
        std::vector<Candidate> candidates;
    };
    std::map<std::string, Group> _groups;
    std::map<std::string, std::string> _keyOf;
    std::size_t _order = 0;
};

void noteSecondSidecarName(CatalogCreatorResult& result, Proxy object, const std::string& copyName) {
    const std::string sidecar = sidecarFileName(copyName, SidecarNaming::fullFileName).value_or(copyName);
    const std::string text = fillLocalizedFormat(
        localized(
            "FolderExport.Sidecar.SecondName",
            "Note that the XMP sidecar of a file is given a second name because another file of the same "
            "name in its folder (a raw file first) keeps the plain sidecar name. Takes 2 parameters: %@ the "
            "file name, %@ the sidecar name"),
        {copyName, sidecar});
    result.addIssue(CatalogCreatorIssueCategory::catalogContent, Issue::info(text), std::move(object));
}

// Why a version is not in the tree: only a master's file and the previews of edited versions are
// written.
std::string versionsNotWrittenText() {
    return localized(
        "CatalogCreator.Message.Folders.MissingVersions",
        "Note that versions were not exported, since only masters can be extracted from the catalog");
}

std::string referencedMasterNotCopiedText() {
    return localized("CatalogCreator.Message.Folders.ReferencedNotCopied",
                     "Note that a referenced file was not copied into the folder tree, since the option to "
                     "copy referenced files is off");
}

std::string albumsNotWrittenText() {
    return localized("CatalogCreator.Message.Folders.MissingAlbums",
                     "Note that albums are not written into a folder tree: their photos are in the folders "
                     "of the masters");
}

std::string videosLeftOutText() {
    return localized("CatalogCreator.Message.Folders.VideosLeftOut",
                     "Note that videos were left out of the folder tree, since the option to ignore videos "
                     "is on");
}

// A file that must be copied but is not there (an unplugged disk, a file moved away since the catalog
// recorded it): the object's one row says that it was not copied, and where the file was looked for.
std::string missingFileNotCopiedText(const fs::path& where) {
    return fillLocalizedFormat(
        localized("CatalogCreator.Message.Folders.MissingFileNotCopied",
                  "Error: the file of an object was not found, so it was not copied into the folder tree. "
                  "Takes 1 parameter: %@ the path where the file was looked for"),
        {where.string()});
}

void noteLoss(CatalogCreatorResult& result, CatalogObjectType type, const std::string& reason, Proxy object) {
    result.addLoss(type, CatalogCreatorIssueCategory::catalogContent, Issue::missingDataInDestination(reason),
                   std::move(object));
}

std::int64_t counted(std::size_t count) {
    return static_cast<std::int64_t>(count);
}

std::string versionLabel(const VersionDefinition& version, const MasterDefinition& master) {
    return version.versionName().value_or(master.defaultDescription());
}

} // namespace

// What the filing pass leaves for the report once the tasks have run: which copies were filed and the
// versions that live only in each copied file, so that a copy that failed takes its versions with it.
struct FoldersCopyLedger {
    struct Copy {
        CatalogObjectType type = CatalogObjectType::master; // or videoMaster
        const WrittenPhoto* photo = nullptr;                // whose copy says what became of it
        std::int64_t ownVersions = 0;                       // versions written as the file itself
    };
    std::vector<Copy> copies;
    std::int64_t previews = 0; // preview copies filed; each stands for its version
    // Every folder the copies were planned into (the kind roots among them).
    std::vector<DestinationFolder> folders;
    // The photos planned under a name another copy of the run was planned under in the same folder:
    // the tree numbers them by its own rule.
    std::unordered_set<const WrittenPhoto*> numbered;
    // The sidecars planned under their second name, and the copies ahead of each for the plain one.
    struct SecondName {
        const WrittenPhoto* photo = nullptr;
        std::vector<const WrittenPhoto*> plainNameBefore;
    };
    std::vector<SecondName> secondNames;
};

const std::string& foldersUnfinishedMarkerName() {
    static const std::string name(unfinished_output::markerName);
    return name;
}

namespace {

// The marker's name before the writers shared one: an earlier version wrote it into the trees it
// created. Nothing in it tells which run made what, so such a tree is refused, never removed.
constexpr std::string_view kEarlierMarkerName = ".export-unfinished";

std::string writerName() {
    return std::string(catalog_type::untranslatedDescription(CatalogType::FileSystem));
}

} // namespace

void FoldersCatalogCreator::claimDestination() {
    const fs::path root = fs::absolute(rootFolderPath()).lexically_normal();
    _claim.reset();
    std::error_code error;
    try {
        if (fs::exists(fs::symlink_status(root / kEarlierMarkerName, error)))
            throw DestinationClaimError::unfinished(root);
        // A tree the run creates is made with its marker in it; into an existing folder the tree is
        // merged, the folder's marker holding it for the run: no second run writes into it meanwhile,
        // and what the run makes there is its own to take back.
        _claim.take(givenDestinationClaim(), root, writerName());
    } catch (const DestinationClaimError& refusal) {
        QUOR_CATALOG_LOG(LogLevel::error, "doExport(withCoordinator:completionHandler:observable:)", "{}",
                         refusal.what());
        throw RunEndingFailure(refusal.what());
    }
}

void FoldersCatalogCreator::dropEmptyFolders(const FoldersCopyLedger& ledger) {
    if (!_claim)
        return;
    // The folders planned and those on the way to them, deepest first: a kind root or a date folder
    // that nothing was copied into (every file missing, say) is not left empty. Only folders the run
    // made and that hold nothing go.
    const fs::path root(standardizedPath(rootFolderPath().string()));
    std::set<fs::path> folders;
    for (const auto& planned : ledger.folders) {
        for (fs::path folder = planned.path();
             isPathInsideFolder(folder.string(), root.string()) && folder != root;
             folder = folder.parent_path()) {
            if (!folders.insert(folder).second)
                break;
        }
    }
    std::vector<fs::path> deepestFirst(folders.begin(), folders.end());
    std::stable_sort(deepestFirst.begin(), deepestFirst.end(), [](const fs::path& a, const fs::path& b) {
        return std::distance(a.begin(), a.end()) > std::distance(b.begin(), b.end());
    });
    for (const auto& folder : deepestFirst)
        _claim->dropIfEmpty(folder);
    // A tree that nothing was copied into is not left behind empty either (a root the run did not
    // make, or the folder its claim holds, stays).
    _claim->dropIfEmpty(root);
}

void FoldersCatalogCreator::markFinished() {
    if (!_claim)
        return;
    try {
        _claim.finish();
    } catch (const DestinationClaimError& failure) {
        throw RunEndingFailure(fillLocalizedFormat(
            localized("FolderExport.Error.CannotFinish",
                      "Error: the folder tree could not be marked as finished. Takes 2 parameters: %@ the "
                      "folder, %@ the system's reason"),
            {rootFolderPath().string(), failure.what()}));
    }
}

void FoldersCatalogCreator::discardOutput() {
    _outputSurvivedDiscard = false;
    if (_claim) {
        // Every file the run wrote (copies and sidecars, into a folder of its own or one that was there)
        // and every folder it made goes; where something cannot be removed (a disk turned read-only),
        // the marker stays and tells what is left apart.
        _outputSurvivedDiscard = !_claim.discard();
        if (_outputSurvivedDiscard)
            QUOR_CATALOG_LOG(LogLevel::error, "discardOutput()", "{} could not be removed",
                             rootFolderPath().string());
    }
    _claim.reset();
    _ledger.reset();
}

CreatorRunMessages FoldersCatalogCreator::exportMessages() const {
    return {START_MESSAGE, END_MESSAGE};
}

CreatorPasses FoldersCatalogCreator::exportPasses(CreatorRun&) {
    auto ledger = std::make_shared<FoldersCopyLedger>();
    _ledger = ledger;
    _claim.reset();
    return {
        {"claim the destination", [this](CreatorRun&) { claimDestination(); }},
        {"file the copies", [this, ledger](CreatorRun& run) { fileCopyTasks(run, *ledger); }},
        {"run the tasks",
         [this](CreatorRun& run) {
             FoldersTaskContext context;
             run.runTasks(static_cast<FileBasedCatalogCreator&>(*this), context);
         }},
        {"settle the counts", [ledger](CreatorRun& run) { settleCounts(run, *ledger); }},
        {"mark the tree finished",
         [this, ledger](CreatorRun&) {
             dropEmptyFolders(*ledger);
             markFinished();
         }},
    };
}

CopyFollowed FoldersCatalogCreator::followCopy(const WrittenPhoto& photo, const PhotoCopy& copy,
                                               CopyRows& rows) {
    if (!copy.place || photo.isPreview() || !_ledger || _ledger->numbered.count(&photo))
        return CopyFollowed::unchanged;
    // The second file of a pair takes the stem its first's copy took: numbered with it.
    if (photo.pairRole() == PairRole::second) {
        const WrittenPhoto* first = rows.coordinator.written().find(photo.otherUuid());
        if (first && _ledger->numbered.count(first))
            return CopyFollowed::unchanged;
    }
    return CopyFollowed::renamed;
}

void FoldersCatalogCreator::settleCounts(CreatorRun& run, const FoldersCopyLedger& ledger) {
    CatalogCreatorResult& result = run.result();
    for (const auto& copy : ledger.copies) {
        const CatalogObjectType versionType = copy.type == CatalogObjectType::master
                                                  ? CatalogObjectType::version
                                                  : CatalogObjectType::videoVersion;
        const PhotoCopy* made = copy.photo ? copy.photo->copy() : nullptr;
        if (made && made->made()) {
            result.addConverted(versionType, copy.ownVersions);
        } else {
            // The failed copy is listed among the failed tasks, by its file name.
            result.addLosses(copy.type, 1);
            result.addLosses(versionType, copy.ownVersions);
        }
    }
    // A sidecar given its second name says why, under the name its copy took; none where its copy
    // could not be made, or where every copy ahead of it could not either (it took the plain name).
    for (const auto& second : ledger.secondNames) {
        const PhotoCopy* copy = second.photo->copy();
        if (!copy || !copy->place ||
            sidecarNamingAfter(second.plainNameBefore, SidecarNaming::fullFileName) !=
                SidecarNaming::fullFileName)
            continue;
        noteSecondSidecarName(result, written_photos::objectOf(*second.photo), copy->place->name);
    }
    // A preview copy counts its version when it is made; one that failed is listed as a failed task.
    result.addLosses(CatalogObjectType::version,
                     std::max<std::int64_t>(0, ledger.previews - result.previewsCount()));
}

void FoldersCatalogCreator::fileCopyTasks(CreatorRun& run, FoldersCopyLedger& ledger) {
    ConversionCoordinator& coordinator = run.coordinator();
    CatalogCreatorResult* const result = &run.result();
    const SourceCatalog& source = coordinator.source();
    const CatalogType sourceType = source.type();
    auto publish = [&](const CatalogCreationState& state) { run.publish(state); };

    const SourceReaderQueries& onDemand = source.readerQueries();
    const bool withPreviews = source.supportsPreviews();

    publish(messageState(localized("FolderExport.PreparingMastersAndVersions",
                                   "Progress message: the folder export is preparing masters and versions")));

    publish(
        messageState(localized("FolderExport.ConvertingMastersAndVersions",
                               "Progress message: the folder export is converting masters and versions")));
    // Every folder of the tree is one the run's destination hands out, reached without a link and
    // opened once for the whole run, and every folder and file name is taken as its disk takes it; the
    // sidecars go beside the copies that were made.
    RunDestination& destination = *this->destination();
    const DestinationFolder mastersFolder = destination.folder(mastersFolderPath());
    const DestinationFolder previewsFolder = destination.folder(previewsFolderPath());
    const DestinationFolder videosFolder = destination.folder(videosFolderPath());
    const FolderLayoutType layout = _options.folderLayout;
    const bool sidecars = _options.exportSidecarXMP;
    const bool withVideos = !_options.ignoreVideos;
    const VolumeProvider& volumes = _volumes ? *_volumes : VolumeProvider::system();

    FolderSet folderSet;
    folderSet.insert(mastersFolder);
    if (_options.previewImportType != PreviewImportType::Never)
        folderSet.insert(previewsFolder);

    const HasMasters::Masters noMasters;
    const HasMasters::Masters& masters = source.masters() ? *source.masters() : noMasters;
    const HasVideos::Videos noVideos;
    const HasVideos::Videos& videos = withVideos && source.videos() ? *source.videos() : noVideos;

    // Each photo's folder is filed by the time the run writes for it, as its sidecar says it.
    const WrittenPhotos& written = coordinator.written();
    // Only a photo whose file the run copies takes a name in the tree (its fate, decided once: one left
    // out or not here takes none).
    auto isCopied = [&](const WrittenPhoto& photo) { return photo.isCopied() && photo.storedPath(); };
    auto componentsOf = [&](const WrittenPhoto& photo) {
        return folderLayoutComponents(layout, photo.time().wallClock, photo.object().projectName());
    };
    auto masterFolder = [&](const WrittenPhoto& photo) {
        return destination.laidOut(mastersFolder, componentsOf(photo));
    };
    auto videoFolder = [&](const WrittenPhoto& photo) {
        return destination.laidOut(videosFolder, componentsOf(photo));
    };
    // The name a copy takes on the disk: the photo's copy name, as the disk takes it.
    auto diskName = [&](const WrittenPhoto& photo) { return destination.fileName(photo.copyName()).name; };

    // Which copies keep the plain sidecar name; decided before any task is filed, from the names the
    // copies are planned to take.
    SidecarPlan sidecarPlan;
    // Each planned photo by uuid, with its place among the masters (the videos' after them all).
    std::unordered_map<std::string, std::pair<std::size_t, const WrittenPhoto*>> planned;
    if (sidecars) {
        for (std::size_t i = 0; i < masters.size(); ++i) {
            const auto& master = masters[i];
            const WrittenPhoto* photo = master ? &written.of(*master) : nullptr;
            if (!photo || !isCopied(*photo) || !master->fileName())
                continue;
            sidecarPlan.add(master->uuid(), masterFolder(*photo), diskName(*photo),
                            master->isTrulyRaw() ? SidecarPlan::rawMaster : SidecarPlan::otherMaster);
            planned.emplace(master->uuid(), std::pair{i, photo});
        }
        for (const auto& video : videos) {
            const WrittenPhoto* photo = video ? &written.of(*video) : nullptr;
            if (!photo || !isCopied(*photo))
                continue;
            sidecarPlan.add(video->uuid(), videoFolder(*photo), diskName(*photo), SidecarPlan::video);
            planned.emplace(video->uuid(), std::pair{masters.size(), photo});
        }
    }
    // Two copies filed under one name in one folder: the later ones are numbered by the tree.
    std::set<std::string> filedNames;
    const auto noteFiled = [&](const WrittenPhoto& photo, const DestinationFolder& folder,
                               const std::string& name) {
        if (!filedNames.insert(folder.path().native() + '\0' + foldedName(name)).second)
            ledger.numbered.insert(&photo);
    };
    // The photos ahead of `photo` for the plain sidecar name, and the last of their places: a
    // sidecar is filed after their copies, which decide its name.
    const auto plainNameBefore = [&](const WrittenPhoto& photo, std::size_t& last) {
        std::vector<const WrittenPhoto*> photos;
        for (const auto& uuid : sidecarPlan.ahead(photo.uuid())) {
            const auto found = planned.find(uuid);
            if (found == planned.end())
                continue;
            last = std::max(last, found->second.first);
            photos.push_back(found->second.second);
        }
        if (!photos.empty())
            ledger.secondNames.push_back({&photo, photos});
        return photos;
    };
    // The sidecars waiting for a later master's copy, by that master's place.
    std::multimap<std::size_t, FoldersMasterXMPCreationTask> waiting;
    const auto fileWaitingUpTo = [&](std::size_t position) {
        for (auto it = waiting.begin(); it != waiting.end() && it->first < position;) {
            coordinator.add(std::move(it->second), CoordinatorTaskType::coreTask);
            it = waiting.erase(it);
        }
    };

    const std::size_t masterTotal = masters.size();
    for (std::size_t i = 0; i < masterTotal; ++i) {
        run.checkCancelled();
        fileWaitingUpTo(i);
        const auto& master = masters[i];
        if (!master)
            continue;
        // The one decision every writer and the pre-flight alert take (master_file_fate), made once
        // for the run: a referenced file is left out when copying is off, a file that is not here is
        // not copied.
        const WrittenPhoto& photo = written.of(*master);
        const bool toCopy = photo.fate() != MasterFileFate::leftOut;
        {
            CatalogCreationState state;
            const double fraction =
                file_writer_phase::progress(FileWriterPhase::mastersAndVersions,
                                            static_cast<double>(i) / static_cast<double>(masterTotal));
            state.mainProgress = fraction;
            state.masterProgress = fraction;
            publish(state);
        }
        const auto versions = source.versionsOf(*master);
        const std::int64_t versionCount = versions ? counted(versions->size()) : 0;
        // A master that is not copied takes its versions with it: its row in the report stands for them.
        if (!toCopy) {
            noteLoss(*result, CatalogObjectType::master, referencedMasterNotCopiedText(), Proxy::of(*master));
            result->addLosses(CatalogObjectType::version, versionCount);
            continue;
        }
        const auto fileName = master->fileName();
        const auto masterPath = master->masterPath();
        if (!fileName || !masterPath) {
            result->addLoss(CatalogObjectType::master, CatalogCreatorIssueCategory::catalogContent,
                            Issue::missingDataInSource(), Proxy::of(*master));
            result->addLosses(CatalogObjectType::version, versionCount);
            continue;
        }

        // The catalog's path as this machine opens it: a Mac volume path is looked for on the volume's
        // mount point here, as every writer does.
        const fs::path localPath = photo.copySource().value_or(PathMapping(volumes).resolve(*masterPath));
        if (photo.fate() == MasterFileFate::notCopied) {
            noteLoss(*result, CatalogObjectType::master, missingFileNotCopiedText(localPath),
                     Proxy::of(*master));
            result->addLosses(CatalogObjectType::version, versionCount);
            continue;
        }

        // A date that cannot be one files the photo under "???" and leaves it out of the sidecar (the
        // report's row says why, whatever the layout).
        const auto components = componentsOf(photo);
        const DestinationFolder folder = destination.laidOut(mastersFolder, components);
        if (layout != FolderLayoutType::Flat)
            folderSet.insert(folder);

        // The second file of a RAW+JPEG pair takes the stem its first file's copy got.
        FileKitCopyItemTask copy(localPath, folder, false, CatalogObjectType::master, photo.copyName());
        noteFiled(photo, folder, copy.planned().name());
        copy.photo = &photo;
        coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
        FoldersCopyLedger::Copy& ledgerCopy =
            ledger.copies.emplace_back(FoldersCopyLedger::Copy{CatalogObjectType::master, &photo, 0});
        if (sidecars) {
            std::size_t last = i;
            auto before = plainNameBefore(photo, last);
            FoldersMasterXMPCreationTask sidecar(localPath, master->uuid(), &photo,
                                                 before.empty() ? SidecarNaming::plain
                                                                : SidecarNaming::fullFileName);
            sidecar.plainNameBefore = std::move(before);
            if (last > i)
                waiting.emplace(last, std::move(sidecar));
            else
                coordinator.add(std::move(sidecar), CoordinatorTaskType::coreTask);
        }

        if (!versions)
            continue;
        // Each version reaches the tree as the master's own file (the master's version), as an exported
        // preview, or not at all, and is then listed.
        for (const auto& version : *versions) {
            if (!version) {
                result->addLosses(CatalogObjectType::version, 1);
                continue;
            }
            auto notExported = [&] {
                if (version->isMasterVersion())
                    ++ledgerCopy.ownVersions;
                else
                    noteLoss(*result, CatalogObjectType::version, versionsNotWrittenText(),
                             Proxy::named(Proxy::Kind::version, versionLabel(*version, *master),
                                          {SourceIdentity::Of::version, version->uuid()}));
            };
            const auto stack = version->adjustments();
            const AdjustmentConversionQuality quality =
                stack ? conversionQuality(sourceType, *stack) : AdjustmentConversionQuality::exact;
            if (!preview_import_type::shouldImportPreview(_options.previewImportType, quality) ||
                !withPreviews) {
                notExported();
                continue;
            }
            VersionPreviewMaster preview;
            try {
                preview = onDemand.previewBasedMaster(
                    *version, *master, preview_quality::minimumQuality(_options.previewImportQuality),
                    _options.previewFileNameSuffix, _options.applyPreviewSuffixToVersionName);
            } catch (const std::exception& error) {
                QUOR_CATALOG_LOG(LogLevel::warning, "doExport(withCoordinator:completionHandler:observable:)",
                                 "The preview of a version of {} cannot be produced: {}",
                                 master->defaultDescription(), error.what());
                if (version->isMasterVersion()) {
                    ++ledgerCopy.ownVersions;
                    result->addIssue(CatalogCreatorIssueCategory::catalogContent,
                                     Issue::corruptedDataInSource(), Proxy::of(*master));
                } else {
                    result->addLoss(CatalogObjectType::version, CatalogCreatorIssueCategory::catalogContent,
                                    Issue::corruptedDataInSource(), Proxy::of(*master));
                }
                continue;
            }
            if (!preview.master || !preview.master->masterPath() || !preview.master->fileName()) {
                notExported();
                continue;
            }
            // The preview's written facts, made as it becomes a master: its copy is noted there.
            const WrittenPhoto& previewFacts = written.madeFromPreview(preview.master, preview.path);
            ++ledger.previews;
            const DestinationFolder previewDestination = destination.laidOut(previewsFolder, components);
            folderSet.insert(previewDestination);
            FileKitCopyItemTask previewCopy(preview.path ? fs::path(*preview.path)
                                                         : fs::path(*preview.master->masterPath()),
                                            previewDestination, false, CatalogObjectType::preview,
                                            safeComponent(*preview.master->fileName(), "file"));
            previewCopy.photo = &previewFacts;
            coordinator.add(std::move(previewCopy), CoordinatorTaskType::coreTask);
        }
    }

    fileWaitingUpTo(masterTotal);
    ledger.folders = folderSet.folders();
    for (const auto& folder : folderSet.folders())
        coordinator.add(FileKitCreateFolderTask(folder), CoordinatorTaskType::preTask);
    publish(
        completionState(CatalogCreationStateCompletion::masters | CatalogCreationStateCompletion::versions));

    if (withVideos) {
        publish(messageState(
            localized("FolderExport.PreparingVideos", "Progress message: preparing the videos to move")));
        publish(messageState(localized("FolderExport.MovingVideos", "Progress message: moving the videos")));
        const std::size_t videoTotal = videos.size();
        for (std::size_t i = 0; i < videoTotal; ++i) {
            run.checkCancelled();
            const auto& video = videos[i];
            if (!video)
                continue;
            const WrittenPhoto& photo = written.of(*video);
            const bool toCopy = photo.fate() != MasterFileFate::leftOut;
            CatalogCreationState state;
            state.videoProgress = static_cast<double>(i) / static_cast<double>(videoTotal);
            publish(state);
            const auto videoVersions = source.videoVersionsOf(*video);
            const std::int64_t videoVersionCount = videoVersions ? counted(videoVersions->size()) : 0;
            if (!toCopy) {
                noteLoss(*result, CatalogObjectType::videoMaster, referencedMasterNotCopiedText(),
                         Proxy::of(*video));
                result->addLosses(CatalogObjectType::videoVersion, videoVersionCount);
                continue;
            }
            const auto videoPath = video->videoPath();
            if (!videoPath) {
                QUOR_CATALOG_LOG(LogLevel::error, "doExport(withCoordinator:completionHandler:observable:)",
                                 "The video {} could not be located and cannot be copied", video->uuid());
                result->addLoss(CatalogObjectType::videoMaster, CatalogCreatorIssueCategory::catalogContent,
                                Issue::missingDataInSource(), Proxy::of(*video));
                result->addLosses(CatalogObjectType::videoVersion, videoVersionCount);
                continue;
            }
            const fs::path localVideoPath =
                photo.copySource().value_or(PathMapping(volumes).resolve(*videoPath));
            if (photo.fate() == MasterFileFate::notCopied) {
                noteLoss(*result, CatalogObjectType::videoMaster, missingFileNotCopiedText(localVideoPath),
                         Proxy::of(*video));
                result->addLosses(CatalogObjectType::videoVersion, videoVersionCount);
                continue;
            }
            // The video's own versions are its file; the others are listed.
            std::int64_t ownVideoVersions = 0;
            if (videoVersions) {
                for (const auto& videoVersion : *videoVersions) {
                    if (videoVersion && videoVersion->isMasterVersion())
                        ++ownVideoVersions;
                    else
                        noteLoss(
                            *result, CatalogObjectType::videoVersion, versionsNotWrittenText(),
                            videoVersion
                                ? Proxy::named(Proxy::Kind::videoVersion,
                                               videoVersion->versionName().value_or(videoVersion->uuid()),
                                               {SourceIdentity::Of::videoVersion, videoVersion->uuid()})
                                : Proxy::named(Proxy::Kind::videoVersion, video->uuid()));
                }
            }
            ledger.copies.push_back(
                FoldersCopyLedger::Copy{CatalogObjectType::videoMaster, &photo, ownVideoVersions});
            const DestinationFolder folder = videoFolder(photo);
            ledger.folders.push_back(folder);
            coordinator.add(FileKitCreateFolderTask(folder), CoordinatorTaskType::coreTask);
            FileKitCopyItemTask copy(localVideoPath, folder, false, CatalogObjectType::videoMaster,
                                     photo.copyName());
            noteFiled(photo, folder, copy.planned().name());
            copy.photo = &photo;
            coordinator.add(std::move(copy), CoordinatorTaskType::coreTask);
            if (sidecars) {
                // Every copy ahead of a video's for the plain name is filed before it.
                std::size_t last = masterTotal;
                auto before = plainNameBefore(photo, last);
                FoldersVideoXMPCreationTask sidecar(localVideoPath, video->uuid(), &photo,
                                                    before.empty() ? SidecarNaming::plain
                                                                   : SidecarNaming::fullFileName);
                sidecar.plainNameBefore = std::move(before);
                coordinator.add(std::move(sidecar), CoordinatorTaskType::coreTask);
            }
        }
    } else if (source.videos()) {
        for (const auto& video : *source.videos()) {
            if (!video)
                continue;
            noteLoss(*result, CatalogObjectType::videoMaster, videosLeftOutText(), Proxy::of(*video));
            const auto videoVersions = source.videoVersionsOf(*video);
            result->addLosses(CatalogObjectType::videoVersion,
                              videoVersions ? counted(videoVersions->size()) : 0);
        }
    }
    publish(completionState(CatalogCreationStateCompletion::videos));
    publish(completionState(CatalogCreationStateCompletion::faces));

    if (const auto& albumIds = source.albumIds()) {
        const std::size_t albumTotal = albumIds->size();
        publish(messageState(localized("FolderExport.ConvertingAllCollections",
                                       "Progress message: converting all collections")));
        std::size_t i = 0;
        std::vector<std::string> lostAlbums;
        for (const auto& albumId : *albumIds) {
            const std::size_t position = i++;
            const auto album = source.album(albumId);
            if (!album)
                continue;
            QUOR_CATALOG_LOG(LogLevel::info, "doExport(withCoordinator:completionHandler:observable:)",
                             "Processing album :({})", album->name());
            run.checkCancelled();
            lostAlbums.push_back(album->name());
            CatalogCreationState state;
            state.albumProgress = static_cast<double>(position) / static_cast<double>(albumTotal);
            publish(state);
        }
        // A folder tree has no albums; their photos are already in the masters' folders. The albums are
        // listed by name: a reader's album order may follow file numbers, and the same source should
        // give the same report on every run.
        std::stable_sort(lostAlbums.begin(), lostAlbums.end());
        for (auto& name : lostAlbums)
            noteLoss(*result, CatalogObjectType::album, albumsNotWrittenText(),
                     Proxy::named(Proxy::Kind::album, std::move(name)));
    }
    publish(completionState(CatalogCreationStateCompletion::albums));
}

} // namespace quor
