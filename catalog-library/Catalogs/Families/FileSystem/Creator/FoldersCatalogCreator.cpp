/*
 * Turns a folder export's options into the paths, sub-folder names, progress steps and sizes that
 * the export works with. The constructor settles the options once, and the path methods derive
 * their results from them on each call, with the masters, previews and videos folders all built on
 * the root folder path. The sub-folders below those roots come from a free function that depends
 * only on its arguments, apart from the localized name for an untitled project.
 */
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"

#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/Export/FoldersAdjustmentQuality.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <fmt/format.h>

#include <cmath>

namespace quor {

namespace fs = std::filesystem;

// The static is filled on the first call and kept for the life of the process, so the masters
// path, which is rebuilt on each call, keeps the same folder name throughout.
const std::string& foldersMastersFolderName() {
    static const std::string name = localized("FoldersCatalogCreatorOptions.FolderName.Masters",
                                              "The name of the folder for masters in a folder export");
    return name;
}

const std::string& foldersVideosFolderName() {
    static const std::string name = localized("FoldersCatalogCreatorOptions.FolderName.Videos",
                                              "The name of the folder for videos in a folder export");
    return name;
}

const std::string& foldersPreviewsFolderName() {
    static const std::string name = localized("FoldersCatalogCreatorOptions.FolderName.Previews",
                                              "The name of the folder for previews in a folder export");
    return name;
}

const std::string& untitledProjectName() {
    static const std::string name = localized("Project.Untitled", "The name of an untitled project");
    return name;
}

// The project level is settled first and the date levels are appended after it, so the project is
// the outer folder. Project "Trip" taken on 7 March 2020 gives "Trip", "2020", "3" for
// ProjectYearMonth.
std::vector<LaidOutFolder> folderLayoutComponents(FolderLayoutType layout,
                                                  const std::optional<Date>& captureDate,
                                                  const std::optional<std::string>& projectName) {
    std::vector<LaidOutFolder> components;
    const auto add = [&](std::string name) { components.push_back({std::move(name)}); };
    // Without a date that can be one (the caller asks written_dates) the copy is filed as undated.
    const auto addUndated = [&] {
        // The flag set here tells the undated folder from an ordinary one. Levels already added
        // stay, so ProjectYearMonth with project "Trip" and no date gives "Trip" and then the
        // undated folder.
        components.push_back({std::string(destination_names::undatedFolderName), true});
        return components;
    };
    // An empty project name counts as no project.
    const bool hasProject = projectName && !projectName->empty();
    switch (layout) {
    // Flat and Project return before the date is looked at, so a missing date never adds an
    // undated folder to them.
    case FolderLayoutType::Flat:
        return components;
    case FolderLayoutType::Project:
        // The untitled name is localized text, so it goes through safeComponent as well before it
        // serves as a folder name.
        add(hasProject ? safeComponent(*projectName, safeComponent(untitledProjectName()))
                       : safeComponent(untitledProjectName()));
        return components;
    case FolderLayoutType::ProjectYearMonth:
    case FolderLayoutType::ProjectYearMonthDay:
        // Without a project this level is left out, not replaced by the untitled name: the copy
        // then starts at its year or at the undated folder.
        if (hasProject)
            add(safeComponent(*projectName, safeComponent(untitledProjectName())));
        break;
    default:
        break;
    }

    // A date that is absent, infinite or NaN is turned away before the conversion to calendar
    // fields, which can itself yield nothing and then leads to the same undated folder.
    if (!captureDate || !std::isfinite(captureDate->timeIntervalSince1970()))
        return addUndated();
    const auto fields = capture_dates::wallClockOf(*captureDate);
    if (!fields)
        return addUndated();
    const auto year = fields->year;
    const int month = fields->month;
    const int day = fields->day;
    switch (layout) {
    case FolderLayoutType::YearMonth:
    case FolderLayoutType::ProjectYearMonth:
        add(std::to_string(year));
        add(std::to_string(month));
        break;
    case FolderLayoutType::YearMonthDay:
    case FolderLayoutType::ProjectYearMonthDay:
        add(std::to_string(year));
        add(std::to_string(month));
        add(std::to_string(day));
        break;
    case FolderLayoutType::YearYearMonthDay:
        add(std::to_string(year));
        // Month and day are padded here, unlike the plain numbers of the other layouts: 7 March
        // 2020 gives "2020" and then "2020-03-07".
        add(fmt::format("{:04d}-{:02d}-{:02d}", year, month, day));
        break;
    default:
        break;
    }
    return components;
}

CatalogCreatorOptions FoldersCatalogCreatorOptions::make(std::string outputName, std::string outputFolderPath,
                                                         FolderLayoutType folderLayout) {
    CommonCreatorOptions defaults;
    defaults.ignoreVideos = false;
    defaults.adjustDevelopSettingsUsingML = false;
    defaults.folderLayout = folderLayout;
    return CatalogCreatorOptions(CatalogType::FileSystem, std::move(outputName), std::move(outputFolderPath),
                                 defaults, FoldersCatalogCreatorOptions{});
}

const VolumeProvider& FoldersCatalogCreator::sourceVolumes() const {
    return _volumes ? *_volumes : VolumeProvider::system();
}

std::shared_ptr<FoldersCatalogCreator> FoldersCatalogCreator::make(const CatalogCreatorOptions& options) {
    if (!options.familyOptions<FoldersCatalogCreatorOptions>())
        return nullptr;
    return std::make_shared<FoldersCatalogCreator>(options);
}

FoldersCatalogCreator::FoldersCatalogCreator(CatalogCreatorOptions options)
    : START_MESSAGE(localized("FolderExport.Starting", "Progress message when the folder export starts")),
      END_MESSAGE(localized("FolderExport.Complete", "Progress message when the folder export is finished")),
      _options(std::move(options)) {
    // Filling in a missing folder part here is what lets foldersOptions() dereference its pointer
    // without a check.
    if (!_options.familyOptions<FoldersCatalogCreatorOptions>())
        _options.family = FoldersCatalogCreatorOptions{};
    _options.adjustDevelopSettingsUsingML = false;
}

const FoldersCatalogCreatorOptions& FoldersCatalogCreator::foldersOptions() const {
    return *_options.familyOptions<FoldersCatalogCreatorOptions>();
}

fs::path FoldersCatalogCreator::rootFolderPath() const {
    // As the disk takes it: "Trip: 2020" is "Trip_ 2020" on exFAT.
    return fs::path(_options.outputFolderPath) /
           DestinationNames::outputName(_options.outputName, _options.outputFolderPath, "Export");
}

fs::path FoldersCatalogCreator::mastersFolderPath() const {
    return appendingSafeComponent(rootFolderPath(), foldersMastersFolderName(), "Masters");
}

fs::path FoldersCatalogCreator::previewsFolderPath() const {
    return appendingSafeComponent(rootFolderPath(), foldersPreviewsFolderName(), "Previews");
}

fs::path FoldersCatalogCreator::videosFolderPath() const {
    // Without separate hierarchies, videos share the masters root, so both kinds are laid out in
    // the same tree.
    if (!foldersOptions().separateImageAndVideoMasterHierarchies)
        return mastersFolderPath();
    return appendingSafeComponent(rootFolderPath(), foldersVideosFolderName(), "Videos");
}

AdjustmentConversionQuality
FoldersCatalogCreator::conversionQuality(CatalogType, const ImageAdjustmentStack& adjustments) const {
    return folderExportQuality(adjustments);
}

CreatorProgressStep FoldersCatalogCreator::filePreparationProgressStep() const {
    return file_writer_phase::step(FileWriterPhase::filePreparationOperations);
}

CreatorProgressStep FoldersCatalogCreator::fileOperationsProgressStep() const {
    return file_writer_phase::step(FileWriterPhase::fileOperations);
}

// For sizes 300 and 200 the result is 500 when referenced masters are copied; otherwise it is 1,
// whatever the sizes.
std::int64_t FoldersCatalogCreator::size(const CatalogCreatorOptions& options, std::int64_t first,
                                         std::int64_t second) {
    return options.copyReferencedMasterFiles ? first + second : 1;
}

} // namespace quor
