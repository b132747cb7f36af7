#pragma once

// The destination that is not an application: the source catalog exported as a plain tree of
// folders and files. Masters are copied (and, by option, videos, the previews of edited versions and
// an XMP sidecar beside each copied file) into one destination folder, below a kind's root (masters,
// videos, previews) and sorted into sub-folders by one of the seven FolderLayoutType layouts. No
// database and no catalog structure is written: albums, keywords, stacks and adjustments are not
// carried over, and versions other than a master's own only reach the destination as exported
// previews.
//
// Every name taken from the catalog (project names, file names) becomes a path component through
// safeComponent() and a name the destination's disk takes (DestinationNames), and every destination
// folder is checked to stay inside the export's root folder.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor {

class CatalogCreatorResult;
class VolumeProvider;
struct FoldersCopyLedger;

// The localized names of the kind roots and of an untitled project (looked up once).
const std::string& foldersMastersFolderName();
const std::string& foldersVideosFolderName();
const std::string& foldersPreviewsFolderName();
const std::string& untitledProjectName();
// The file that marks a folder tree as unfinished while its export runs, and after a run that was
// killed or whose tree could not be removed, at the tree's top: the writers' shared marker
// (unfinished_output::markerName), which the readers' factory and the catalog browser honour.
const std::string& foldersUnfinishedMarkerName();

// The sub-folders below a kind's root for an object taken on `captureDate` (the wall clock the run
// writes for it, WrittenPhoto::time(), read in UTC whatever this machine's zone) in project
// `projectName`, as the layout names them: the run's destination takes them as its disk does
// (RunDestination::laidOut). Flat: none. Date layouts: year, month[, day] as plain numbers, or the undated
// folder without a capture date; YearYearMonthDay: year and "YYYY-MM-DD". Project: the project (the
// untitled-project name without one); the project-date layouts: the project when there is one, then the
// date components. Project names are made safe path components.
std::vector<LaidOutFolder> folderLayoutComponents(FolderLayoutType layout,
                                                  const std::optional<Date>& captureDate,
                                                  const std::optional<std::string>& projectName);

// The context handed to every task of a folder export; it carries nothing.
class FoldersTaskContext final : public CoordinatorTaskContext {
public:
    std::string description() const override { return "FoldersTaskContext"; }
};

class FoldersCatalogCreator final : public FileBasedCatalogCreator {
public:
    // Null unless the family part of `options` is a FoldersCatalogCreatorOptions.
    static std::shared_ptr<FoldersCatalogCreator> make(const CatalogCreatorOptions& options);
    // Options without the folder part get the part's defaults (make() refuses them instead). The
    // adjustment models are never used by a folder export, whatever the options say.
    explicit FoldersCatalogCreator(CatalogCreatorOptions options);

    const FoldersCatalogCreatorOptions& foldersOptions() const;

    const CatalogCreatorOptions& options() const override { return _options; }

    // outputFolderPath / outputName (the name made a safe component).
    std::filesystem::path rootFolderPath() const;
    std::filesystem::path mastersFolderPath() const;
    std::filesystem::path previewsFolderPath() const;
    // Its own root with separateImageAndVideoMasterHierarchies, else the masters folder.
    std::filesystem::path videosFolderPath() const;

    // Nothing to prepare: no template, no database. The folders are made by the export's tasks.
    void prepare() override {}
    bool isPrepared() const override { return true; }
    void close() override {}
    void runCompletion(const std::function<void()>& completion) override { completion(); }
    // The grading of the version's stack; the source kind plays no part.
    AdjustmentConversionQuality conversionQuality(CatalogType source,
                                                  const ImageAdjustmentStack& adjustments) const override;
    // The masters folder.
    std::optional<std::filesystem::path> openableURL() const override { return masterFolderURL(); }
    std::filesystem::path masterFolderURL() const { return mastersFolderPath(); }

    CreatorProgressStep filePreparationProgressStep() const override;
    CreatorProgressStep fileOperationsProgressStep() const override;

    // The sum of the two sizes when referenced masters are copied, else 1.
    static std::int64_t size(const CatalogCreatorOptions& options, std::int64_t first, std::int64_t second);

    // Where Mac volume paths ("/Volumes/<name>/…") of the source are mounted here; the machine's own
    // mount table unless set (tests). The provider must outlive the writer's runs.
    void setVolumeProvider(const VolumeProvider* volumes) { _volumes = volumes; }
    const VolumeProvider& sourceVolumes() const override;

    const std::string START_MESSAGE;
    const std::string END_MESSAGE;

protected:
    // The export (see FoldersExport.cpp): one pass walks masters, versions, videos and albums and
    // files the tasks, the next runs them, the last settles the counts; the finished result notes the
    // previews exported, as every writer's does.
    //
    // The counts reconcile (expected = converted + lost, CatalogCreatorResult::Count): a master or video
    // counts when its copy is made, and so do the versions written as its file (the master's own
    // version, with its sidecar); an edited version counts when its preview is exported. Everything
    // else is listed as not carried over: each album (a folder tree has none), each version neither
    // written as its master's file nor exported as a preview, each master or video not copied
    // (referenced files without the option to copy them, files missing in the source, videos left out
    // by option). The versions living only in a master's file go with it and are listed by its row,
    // and a copy that fails is listed by its failed task.
    CreatorRunMessages exportMessages() const override;
    CreatorPasses exportPasses(CreatorRun& run) override;

    // A failed or cancelled run removes what it made, and only that: every file it wrote and every
    // folder it made (the whole tree when it made the tree), never what was there before.
    void discardOutput() override;
    // A copy is its own row: one that took another name than planned because a file not of the run's
    // took it says so (the base's row); one numbered by the tree's own rule for two of one name in one
    // folder, and a preview's, change nothing.
    CopyFollowed followCopy(const WrittenPhoto& photo, const PhotoCopy& copy, CopyRows& rows) override;
    std::shared_ptr<DestinationClaim> destinationClaim() const override { return _claim.get(); }
    bool outputSurvivedDiscard() const override { return _outputSurvivedDiscard; }

private:
    // Before anything is written: claims the tree's folder (made with its marker when it does not
    // exist; an existing one is merged into), or makes it under the caller's claim. A folder a run
    // holds, or one that is or lies in what a run left unfinished, refuses the run: RunEndingFailure
    // naming the folder and the reason.
    void claimDestination();
    // Removes the folders the run made for copies and left empty.
    void dropEmptyFolders(const FoldersCopyLedger& ledger);
    // Removes the marker of a tree the run created, once everything is written.
    void markFinished();
    void fileCopyTasks(CreatorRun& run, FoldersCopyLedger& ledger);
    static void settleCounts(CreatorRun& run, const FoldersCopyLedger& ledger);

    CatalogCreatorOptions _options;
    const VolumeProvider* _volumes = nullptr;
    // The run's claim of its tree's folder, from the first pass to the run's end.
    WriterClaim _claim;
    // Part of the output stayed after the discard (a disk turned read-only): it is counted as it was.
    bool _outputSurvivedDiscard = false;
    std::shared_ptr<FoldersCopyLedger> _ledger;
};

} // namespace quor
