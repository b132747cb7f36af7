#include "app/src/UI/Conversion/ConversionRunSupport.h"
#include "app/src/Support/TextFormat.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneDataHelper.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/HasVolumes.h"
#include "core/Localization/Localized.h"
#include "platform/PathMapping/PathMapping.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace quor {

// --- Overall percentage -----------------------------------------------------------------------------

std::optional<std::string> PercentProgress::update(double percent) {
    if (std::fabs(percent - _current) <= 0.05)
        return std::nullopt;
    // To the tenth whose magnitude is not smaller (12.31 → 12.4): a value just below the shown one
    // then refreshes only once it moved past it.
    _current = std::copysign(std::ceil(std::fabs(percent * 10.0)), percent) / 10.0;
    return fmt::format("{:.1f}%", percent);
}

double PercentProgress::readingFraction(double masters, double versions, double videos) {
    return (masters + versions + videos) / 3.0 * 0.2 + 0.0;
}

// --- Deliveries to the main queue -----------------------------------------------------------------

void mergeCreationState(CatalogCreationState& pending, const CatalogCreationState& newer) {
    auto take = [](auto& field, const auto& newerField) {
        if (newerField)
            field = newerField;
    };
    take(pending.message, newer.message);
    take(pending.mainProgress, newer.mainProgress);
    take(pending.masterProgress, newer.masterProgress);
    take(pending.versionProgress, newer.versionProgress);
    take(pending.videoProgress, newer.videoProgress);
    take(pending.albumProgress, newer.albumProgress);
    if (newer.completionStatus)
        pending.completionStatus = pending.completionStatus
                                       ? pending.completionStatus->unionWith(*newer.completionStatus)
                                       : *newer.completionStatus;
}

// --- Pre-flight questions -----------------------------------------------------------------------

namespace {

std::string continueTitle() {
    return localized("Action.Standard.Continue", "Standard Continue Button");
}
std::string cancelTitle() {
    return localized("Action.Standard.Cancel", "Standard Cancel Button");
}
std::string abortTitle() {
    return localized("Action.Standard.Abort", "Standard Abort Button");
}

ModalResponse ask(AlertPresenter& alerts, const std::string& title, const std::string& message,
                  AlertStyle style, std::vector<std::string> buttons) {
    return alerts.runModal(AlertRequest{title, message, std::move(buttons), style});
}

PreliminaryChecksStatus firstButtonOK(ModalResponse response) {
    return response == ModalResponse::alertFirstButtonReturn ? PreliminaryChecksStatus::OK
                                                             : PreliminaryChecksStatus::KO;
}

// The warning of the source's kind, when its row has one (the iView catalogs, the Photos library).
std::optional<PreliminaryChecksStatus> checkSourceCatalogType(const PreflightInput& input,
                                                              AlertPresenter& alerts) {
    const auto& warning = catalog_families::of(input.sourceCatalogType).conversionWarning;
    if (!warning)
        return std::nullopt;
    return firstButtonOK(ask(alerts, localized(warning->titleKey), localized(warning->messageKey),
                             AlertStyle::warning, {continueTitle(), cancelTitle()}));
}

std::optional<PreliminaryChecksStatus> checkDestinationApplication(const PreflightInput& input,
                                                                   AlertPresenter& alerts) {
    if (input.catalogTypeDestination != CatalogType::CaptureOne || !input.facts.destinationDataLoadingError)
        return std::nullopt;
    return firstButtonOK(ask(
        alerts,
        localized(
            "Alert.Conversion.C1AppPreFlight.Error.Title",
            "This is the title of the message displayed when something is wrong with the installation of C1"),
        fillLocalizedFormat(
            localized("Alert.Conversion.C1AppPreFlight.Error.Message",
                      "This is the body of the message displayed when some master root folders "
                      "are offline. Takes 1 parameters. %d1$ is the localized description of "
                      "the error encountered"),
            {*input.facts.destinationDataLoadingError}),
        AlertStyle::warning, {continueTitle(), cancelTitle()}));
}

std::optional<PreliminaryChecksStatus> checkPreviews(const PreflightInput& input, AlertPresenter& alerts) {
    if (!input.previewImportType || *input.previewImportType == PreviewImportType::Never)
        return std::nullopt;
    if (!input.facts.hasPreviews) {
        const char* comment =
            "This is the title of the message displayed when the input catalog has no previews "
            "and the options specify to export previews";
        return firstButtonOK(ask(alerts,
                                 localized("Alert.Conversion.NoPreviewsInSource.Warning.Title", comment),
                                 localized("Alert.Conversion.NoPreviewsInSource.Warning.Message", comment),
                                 AlertStyle::warning, {continueTitle(), abortTitle()}));
    }
    if (*input.previewImportType == PreviewImportType::Always) {
        return firstButtonOK(ask(
            alerts,
            localized("Alert.Conversion.MigrateAllPreviewsInSource.Warning.Title",
                      "This is the title of the message displayed when the export will export all previews"),
            localized("Alert.Conversion.MigrateAllPreviewsInSource.Warning.Message",
                      "This is the title of the message displayed when when the export will export all "
                      "previews"),
            AlertStyle::informational,
            {continueTitle(), localized("Action.ReviewOptions", "Review Options Button")}));
    }
    return std::nullopt;
}

// Always answers a verdict: unset when nothing was asked.
PreliminaryChecksStatus checkCloudSynchronization(const PreflightInput& input, AlertPresenter& alerts,
                                                  const std::function<void()>& processPhotoStreams) {
    const CatalogCreatorConstraints constraints(input.constraints);
    PreliminaryChecksStatus verdict = PreliminaryChecksStatus::unset;
    if (!input.facts.cloudSynchronizationActive)
        return verdict;
    if (constraints.contains(CatalogCreatorConstraints::requiresAllMastersSynced)) {
        const char* comment =
            "This is the title of the message displayed when the export requires all the masters "
            "of a synchronized catalog to be downloaded on disk";
        if (ask(alerts, localized("Alert.Conversion.RequiresAllMastersSynced.Error.Title", comment),
                localized("Alert.Conversion.RequiresAllMastersSynced.Error.Message", comment),
                AlertStyle::informational,
                {continueTitle(), abortTitle()}) != ModalResponse::alertFirstButtonReturn)
            return PreliminaryChecksStatus::KO;
        verdict = PreliminaryChecksStatus::OK;
    }
    if (constraints.contains(CatalogCreatorConstraints::requiresCloudAssetsDecision)) {
        const ModalResponse response =
            ask(alerts,
                localized("Alert.Conversion.ShouldHandleICloudAssets.Error.Title",
                          "This is the title of the message displayed when the export asks how to handle all "
                          "assets from iCloud"),
                localized("Alert.Conversion.ShouldHandleICloudAssets.Error.Message",
                          "This is the title of the message displayed when the export will ignore all assets "
                          "from iCloud"),
                AlertStyle::informational,
                {localized("Action.PhotoStreams.Process", "Process Photostreams"),
                 localized("Action.PhotoStreams.Ignore", "Ignore Photostreams"), abortTitle()});
        if (response == ModalResponse::alertFirstButtonReturn) {
            if (input.facts.canProcessPhotoStreams && processPhotoStreams)
                processPhotoStreams();
            verdict = PreliminaryChecksStatus::OK;
        } else if (response == ModalResponse::alertSecondButtonReturn) {
            verdict = PreliminaryChecksStatus::OK;
        } else {
            verdict = PreliminaryChecksStatus::KO;
        }
    }
    return verdict;
}

} // namespace

OfflineMastersOutcome offlineMastersOutcome(CatalogType destination, bool copyReferencedMasterFiles,
                                            bool embedMediaInLibrary) {
    if (destination == CatalogType::FileSystem)
        return OfflineMastersOutcome::notCopied;
    if (destination == CatalogType::NewApplePhotos && (embedMediaInLibrary || copyReferencedMasterFiles))
        return OfflineMastersOutcome::notCopied;
    return OfflineMastersOutcome::keptAsReferences;
}

namespace {

PreliminaryChecksStatus checkVolumes(const PreflightInput& input, AlertPresenter& alerts) {
    if (!input.facts.volumes)
        return PreliminaryChecksStatus::OK;
    std::string list = offlineVolumeList(*input.facts.volumes);
    if (list.empty())
        return PreliminaryChecksStatus::OK;
    // The folders of the missing masters, by name.
    if (const std::string folders = folderLines(input.facts.missingMasterFolders); !folders.empty())
        list += "\n" +
                localized("Alert.Conversion.MissingVolumes.Folders",
                          "Before the folders of the missing masters", "Their folders:") +
                "\n" + folders;
    const CatalogCreatorConstraints constraints(input.constraints);
    if (constraints.contains(CatalogCreatorConstraints::requiresAllVolumesOnlineCanProceed)) {
        return firstButtonOK(ask(
            alerts,
            localized(
                "Alert.Conversion.RequiresAllVolumesOnlineCanProceed.Error.Title",
                "This is the title of the message displayed when the export requires all the volumes to "
                "be online, but it is OK to proceed with restrictions"),
            fillLocalizedFormat(
                localized(
                    "Alert.Conversion.RequiresAllVolumesOnlineCanProceed.Error.Message",
                    "Error message shown when some volumes are offline and when the exporter requires all "
                    "the volumes to be online.",
                    "Some volumes cannot be accessed:\n%@\n\nThis exporter requires all volumes to be "
                    "online. Please attach all missing volumes and try again.\nIf choose to proceed the "
                    "masters on all offline volumes will be ignored. Please check the count of masters "
                    "affected next to each offline volume name."),
                {list}),
            AlertStyle::warning,
            {localized("Action.Button.IgnoreOfflineMasters", "Proceed and Ignore Offline Masters"),
             cancelTitle()}));
    }
    const bool copying = input.copyReferencedMasterFiles.value_or(false);
    const std::string title = localized("Alert.Conversion.MissingVolumes.Title", "Missing Volumes");
    ModalResponse response;
    if (input.offlineMasters == OfflineMastersOutcome::notCopied) {
        // The destination holds only the files it copies: the alert says the masters will be missing.
        response = ask(
            alerts, title,
            fillLocalizedFormat(
                localized("Alert.Conversion.MissingVolumes.NotCopied.Message",
                          "Error message shown when some volumes are offline and the destination holds "
                          "only the master files it copies.",
                          "Some volumes cannot be accessed:\n%@\n\nThis destination keeps only the master "
                          "files it copies: the masters on those volumes cannot be copied and will not be "
                          "in the new catalog. The report lists each of them as not copied.\nIf you wish "
                          "to include them, please Cancel the current conversion and mount those volumes "
                          "before retrying."),
                {list}),
            AlertStyle::warning,
            {localized("Action.Standard.ConvertAnyway", "Standard Convert Anyway Button"), cancelTitle()});
    } else if (!copying) {
        response =
            ask(alerts, title,
                fillLocalizedFormat(
                    localized("Alert.Conversion.MissingVolumes.Info.Message",
                              "Error message shown when some volumes are offline and when the user has "
                              "chosen NOT to copy the masters.",
                              "Some volumes cannot be accessed:\n%@\n\nYou can proceed safely with the "
                              "conversion because Brontavel will maintain the link to those referenced "
                              "files."),
                    {list}),
                AlertStyle::informational,
                {localized("Action.Standard.Proceed", "Standard Proceed Button"), cancelTitle()});
    } else {
        response = ask(
            alerts, title,
            fillLocalizedFormat(
                localized(
                    "Alert.Conversion.MissingVolumes.Error.Message",
                    "Error message shown when some volumes are offline and when the user has chosen to copy "
                    "the masters.",
                    "Some volumes cannot be accessed:\n%@\n\nBrontavel won't be able to copy the master "
                    "files from those volumes and will treat them as referenced files by maintaining the "
                    "link to their current (offline) location. All other masters that are on online "
                    "volumes will be copied properly.\nIf you wish to ensure that those masters get copied "
                    "as well, please Cancel the current conversion and mount those volumes before "
                    "retrying."),
                {list}),
            AlertStyle::warning,
            {localized("Action.Standard.ConvertAnyway", "Standard Convert Anyway Button"), cancelTitle()});
    }
    return response == ModalResponse::alertSecondButtonReturn ? PreliminaryChecksStatus::KO
                                                              : PreliminaryChecksStatus::OK;
}

std::optional<PreliminaryChecksStatus> checkMasterRootFolders(const PreflightInput& input,
                                                              AlertPresenter& alerts, Logger* logger) {
    const bool notCopied = input.offlineMasters == OfflineMastersOutcome::notCopied;
    if ((!input.copyReferencedMasterFiles.value_or(false) && !notCopied) ||
        !input.facts.offlineMasterRootFolders || input.facts.offlineMasterRootFolders->empty())
        return std::nullopt;
    const auto& folders = *input.facts.offlineMasterRootFolders;
    std::string content;
    for (const auto& folder : folders)
        content += (content.empty() ? "" : "\n") + folder;
    QUOR_LOG_WARNING(logger, "Missing Master Root Folders\n{}", content);
    const auto appName = catalog_type::applicationName(input.facts.readerCatalogType);
    const std::string count =
        countedText("Alert.Conversion.OfflineMasterRootFolders.Count",
                    static_cast<std::int64_t>(folders.size()), "%d master folder", "%d master folders");
    return firstButtonOK(ask(
        alerts,
        localized("Alert.Conversion.OfflineMasterRootFolders.Warning.Title",
                  "This is the title of the message displayed when some master root folders are offline"),
        fillLocalizedFormat(
            notCopied ? localized("Alert.Conversion.OfflineMasterRootFolders.NotCopied.Message",
                                  "The body of the message displayed when some master root folders are "
                                  "offline and the destination holds only the master files it copies. Takes "
                                  "3 %@ parameters: the count of folders (\"2 master folders\"), the name of "
                                  "the source app and the folders, one a line",
                                  "%@ of this %@ catalog cannot be found on this computer. Their masters "
                                  "cannot be copied and will not be in the new catalog; the report lists "
                                  "each of them as not copied.\n%@")
                      : localized("Alert.Conversion.OfflineMasterRootFolders.Named.Message",
                                  "The body of the message displayed when some master root folders are "
                                  "offline. Takes 3 %@ parameters: the count of folders (\"2 master "
                                  "folders\"), the name of the source app and the folders, one a line",
                                  "%@ of this %@ catalog cannot be found on this computer. Their masters "
                                  "will not be copied.\n%@"),
            {count, appName ? *appName : std::string("?"), folderLines(folders)}),
        AlertStyle::warning, {continueTitle(), cancelTitle()}));
}

} // namespace

std::string folderLines(const std::vector<std::string>& folders) {
    constexpr std::size_t shown = 10;
    std::string lines;
    for (std::size_t i = 0; i < folders.size() && i < shown; ++i)
        lines += (lines.empty() ? "" : "\n") + std::string("    ") + folders[i];
    if (folders.size() > shown)
        lines += "\n    " + fillLocalizedFormat(localized("Alert.Conversion.Folders.More",
                                                          "After the ten folders an alert names. Takes 1 "
                                                          "%@ parameter that is the number of the others",
                                                          "and %@ more"),
                                                {std::to_string(folders.size() - shown)});
    return lines;
}

std::string offlineVolumeList(const std::vector<PreflightVolume>& volumes) {
    std::string list;
    for (const auto& volume : volumes) {
        if (volume.isOnline || volume.masterCount < 1)
            continue;
        const std::string entry =
            volume.name + " (" +
            countedText("Alert.Conversion.MastersOnVolume", volume.masterCount, "%d master", "%d masters") +
            ")";
        list += (list.empty() ? "" : "\n") + std::string(" \u2022 ") + entry;
    }
    return list;
}

namespace {

bool sameUUID(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool uuidIsMounted(const std::string& uuid, const VolumeProvider& provider) {
    if (uuid.empty())
        return false;
    for (const auto& volume : provider.mountedVolumes()) {
        if (volume.volumeUUIDString && sameUUID(*volume.volumeUUIDString, uuid))
            return true;
    }
    return false;
}

} // namespace

bool volumeIsOnlineHere(const std::string& url, const std::optional<std::string>& uuid, bool readerSaysOnline,
                        const VolumeProvider& provider) {
    if (uuid && uuidIsMounted(*uuid, provider))
        return true;
    const PathMapping mapping(provider);
    if (auto name = PathMapping::volumeName(url))
        return readerSaysOnline || mapping.mountPoint(*name).has_value();
    // The Mac start-up disk ("/", "/Users/…") is not this machine's root: its masters are not here
    // unless a mapping places them.
    if (url == "/" || url == "/Users" || url.rfind("/Users/", 0) == 0)
        return mapping.mountedPath(url).has_value();
    return readerSaysOnline;
}

std::optional<std::string> destinationDataLoadingError(CatalogType destination) {
    if (destination != CatalogType::CaptureOne)
        return std::nullopt;
    const auto& error = CaptureOneDataHelper::shared().loadingError();
    if (!error)
        return std::nullopt;
    return error->errorDescription();
}

PreflightFacts gatherPreflightFacts(CatalogHelper& reader, bool lookForOfflineRootFolders,
                                    const VolumeProvider& provider) {
    PreflightFacts facts;
    facts.readerCatalogType = reader.getCatalogType();
    facts.hasPreviews = dynamic_cast<HasPreviews*>(&reader) != nullptr;
    facts.canProcessPhotoStreams = dynamic_cast<ConfigurableCatalogHelper*>(&reader) != nullptr;
    if (auto* withVolumes = dynamic_cast<HasVolumes*>(&reader)) {
        // Masters are counted only on the offline volumes: only those are listed to the user.
        std::vector<PreflightVolume> volumes;
        for (const auto& volume : withVolumes->volumes()) {
            if (!volume)
                continue;
            PreflightVolume fact;
            // A volume is known by its "/Volumes/<name>" location.
            const auto url = volume->fileUrl();
            if (!url)
                continue;
            // Listed by its own name: the start-up disk's location ("/Volumes/" with the name "/")
            // names no volume.
            fact.name = volume->volumeName().value_or(PathMapping::volumeName(*url).value_or(*url));
            // The start-up disk of the Mac the catalog was made on has no name of its own.
            if (fact.name == "/")
                fact.name = localized("Alert.Conversion.StartUpDisk",
                                      "The name of a Mac's start-up disk in an "
                                      "alert",
                                      "the Mac's start-up disk");
            fact.isOnline = volumeIsOnlineHere(*url, volume->volumeUUID(), volume->isOnline(), provider);
            if (!fact.isOnline)
                fact.masterCount = withVolumes->masterCount(*volume);
            volumes.push_back(std::move(fact));
        }
        facts.volumes = std::move(volumes);
    }
    const bool someVolumeOffline =
        facts.volumes && std::any_of(facts.volumes->begin(), facts.volumes->end(),
                                     [](const PreflightVolume& volume) { return !volume.isOnline; });
    if (lookForOfflineRootFolders || someVolumeOffline) {
        if (auto* masters = dynamic_cast<HasMasters*>(&reader)) {
            // Every folder that cannot be reached, those of offline volumes among them, to name them.
            facts.missingMasterFolders = masters->offlineMasterRootFolders(false, provider);
            if (lookForOfflineRootFolders)
                facts.offlineMasterRootFolders = masters->offlineMasterRootFolders(true, provider);
        }
    }
    return facts;
}

namespace {

// What one check would say before the run, kept instead of shown so that several make one alert.
struct PreflightNote {
    AlertRequest request;
    // The volume alerts go on with any answer but the second button; the others only with the first.
    bool onlySecondButtonCancels = false;
};

// Takes the checks' alerts as notes, answering each as if the user went on.
class PreflightNotes final : public AlertPresenter {
public:
    std::vector<PreflightNote> notes;
    bool onlySecondButtonCancels = false;
    ModalResponse runModal(const AlertRequest& request) override {
        notes.push_back({request, onlySecondButtonCancels});
        return ModalResponse::alertFirstButtonReturn;
    }
};

int severity(AlertStyle style) {
    switch (style) {
    case AlertStyle::informational:
        return 0;
    case AlertStyle::warning:
        return 1;
    case AlertStyle::critical:
        return 2;
    }
    return 1;
}

// One note is shown as it is; several as one summary, each with its title, going on only with
// Continue.
PreliminaryChecksStatus showNotes(const std::vector<PreflightNote>& notes, AlertPresenter& alerts) {
    if (notes.empty())
        return PreliminaryChecksStatus::OK;
    if (notes.size() == 1) {
        const ModalResponse response = alerts.runModal(notes.front().request);
        if (notes.front().onlySecondButtonCancels)
            return response == ModalResponse::alertSecondButtonReturn ? PreliminaryChecksStatus::KO
                                                                      : PreliminaryChecksStatus::OK;
        return firstButtonOK(response);
    }
    AlertRequest summary;
    summary.messageText =
        localized("Alert.Conversion.Preflight.Summary.Title",
                  "The title of the one alert that gathers what applies before a conversion",
                  "Before the conversion starts");
    summary.style = AlertStyle::informational;
    for (const PreflightNote& note : notes) {
        if (!summary.informativeText.empty())
            summary.informativeText += "\n\n";
        summary.informativeText += note.request.messageText + "\n" + note.request.informativeText;
        if (severity(note.request.style) > severity(summary.style))
            summary.style = note.request.style;
    }
    summary.buttonTitles = {continueTitle(), cancelTitle()};
    return firstButtonOK(alerts.runModal(summary));
}

} // namespace

PreliminaryChecksStatus runPreflightChecks(const PreflightInput& input, AlertPresenter& alerts,
                                           const std::function<void()>& processPhotoStreams, Logger* logger) {
    // What applies to this source and destination is said once, in one alert; the question of the
    // cloud's photos, whose answer changes what is read, is asked after it.
    PreflightNotes notes;
    checkSourceCatalogType(input, notes);
    checkDestinationApplication(input, notes);
    checkPreviews(input, notes);
    notes.onlySecondButtonCancels =
        !CatalogCreatorConstraints(input.constraints)
             .contains(CatalogCreatorConstraints::requiresAllVolumesOnlineCanProceed);
    checkVolumes(input, notes);
    notes.onlySecondButtonCancels = false;
    checkMasterRootFolders(input, notes, logger);
    if (showNotes(notes.notes, alerts) == PreliminaryChecksStatus::KO)
        return PreliminaryChecksStatus::KO;
    const PreliminaryChecksStatus cloud = checkCloudSynchronization(input, alerts, processPhotoStreams);
    return cloud == PreliminaryChecksStatus::unset ? PreliminaryChecksStatus::OK : cloud;
}

// --- The log header -----------------------------------------------------------------------------

namespace {

std::string byteCountText(std::uint64_t bytes) {
    const char* units[] = {"bytes", "KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1000.0 && unit < 4) {
        value /= 1000.0;
        ++unit;
    }
    return unit == 0 ? fmt::format("{} bytes", bytes) : fmt::format("{:.0f} {}", value, units[unit]);
}

std::string applicationBlock(const char* key, const std::optional<ApplicationFacts>& app) {
    const std::string format =
        localized(key, "The formatting string for the Brontavel log file. Has 3 string parameter.");
    if (!app)
        return fillLocalizedFormat(format, {"-", "-", "-"});
    return fillLocalizedFormat(format, {app->path, app->installed ? "yes" : "no", app->version});
}

} // namespace

std::string logDateText(const Date& date) {
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string out = text;
    // "+0100" → "+01:00"; UTC stays an offset too.
    if (out.size() >= 5)
        out.insert(out.size() - 2, ":");
    return out;
}

std::string composeLogHeader(const LogHeaderInput& input) {
    const std::string separator(81, '-');
    std::vector<std::string> lines;
    lines.push_back("Linux " + input.systemRelease);
    lines.push_back(fmt::format("Memory: {} #Processors: {}/{} ", byteCountText(input.physicalMemory),
                                input.activeProcessorCount, input.processorCount));
    lines.push_back(separator);
    if (input.applicationLine)
        lines.push_back(*input.applicationLine);
    lines.push_back(input.catalogLibraryVersion);
    if (input.sourceInfo && input.sourceInfo->photoCount && input.sourceInfo->videoCount) {
        const auto& photos = *input.sourceInfo->photoCount;
        const auto& videos = *input.sourceInfo->videoCount;
        lines.push_back(separator);
        // Counted as the summary, the browser and the run's result count them: a raw + JPEG pair is
        // one photo.
        lines.push_back(fmt::format("Theoretical master count: {}", photos.totalMasterCount()));
        lines.push_back(fmt::format("Theoretical version count: {}", photos.versionCount));
        lines.push_back(
            fmt::format("Theoretical video count: {}",
                        videos.supportedVideoCount + videos.unsupportedVideoCount + videos.otherVideoCount));
        lines.push_back(fmt::format("Theoretical video version count: {}", videos.versionCount));
        lines.push_back(fmt::format("Theoretical album count: {}", input.sourceInfo->albumCount));
    }
    if (input.optionsDescription) {
        lines.push_back(separator);
        lines.push_back(*input.optionsDescription);
    }
    lines.push_back(separator);
    lines.push_back(
        applicationBlock("Source Application: %@\nisInstalled: %@\nVersion: %@", input.sourceApplication));
    lines.push_back(separator);
    lines.push_back(applicationBlock("Destination Application: %@\nisInstalled: %@\nVersion: %@",
                                     input.destinationApplication));
    lines.push_back(separator);
    lines.push_back(fillLocalizedFormat(
        localized("Conversion of the library: %@\nSource: %@\nStarted: %@",
                  "The formatting string for the Brontavel log file. Has 3 string parameter."),
        {input.catalogName.empty() ? "-" : input.catalogName,
         catalog_type::description(input.sourceCatalogType), logDateText(input.started)}));
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

void fillSystemFacts(LogHeaderInput& input) {
    utsname name{};
    input.systemRelease = uname(&name) == 0 ? name.release : "-";
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    input.physicalMemory = pages > 0 && pageSize > 0
                               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                               : 0;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    input.activeProcessorCount = online > 0 ? static_cast<unsigned>(online) : 1;
    input.processorCount = configured > 0 ? static_cast<unsigned>(configured) : input.activeProcessorCount;
}

// --- Files of the export folder -------------------------------------------------------------------

namespace {

struct FileDescriptor {
    int fd = -1;
    explicit FileDescriptor(int value) : fd(value) {}
    ~FileDescriptor() {
        if (fd >= 0)
            ::close(fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
};

std::string errnoText(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Removes the entry `name` of the folder `dirFd`, a folder's content first, following no link.
bool removeEntry(int dirFd, const char* name, std::string& error) {
    struct stat info {};
    if (::fstatat(dirFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
        error = errnoText(name);
        return false;
    }
    if (S_ISDIR(info.st_mode)) {
        FileDescriptor child(::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (child.fd < 0) {
            error = errnoText(name);
            return false;
        }
        const int listFd = ::dup(child.fd);
        DIR* dir = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
        if (!dir) {
            if (listFd >= 0)
                ::close(listFd);
            error = errnoText(name);
            return false;
        }
        std::vector<std::string> names;
        while (dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.emplace_back(entry->d_name);
        }
        ::closedir(dir);
        for (const auto& child_name : names) {
            if (!removeEntry(child.fd, child_name.c_str(), error))
                return false;
        }
        if (::unlinkat(dirFd, name, AT_REMOVEDIR) != 0) {
            error = errnoText(name);
            return false;
        }
        return true;
    }
    if (::unlinkat(dirFd, name, 0) != 0) {
        error = errnoText(name);
        return false;
    }
    return true;
}

} // namespace

std::optional<std::string> writeFileInFolder(const std::filesystem::path& folder, const std::string& name,
                                             const std::string& contents) {
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0)
        return errnoText(folder.string());
    std::random_device random;
    const std::string temporary = fmt::format(".{}.{:08x}.tmp", name, random());
    FileDescriptor file(
        ::openat(dir.fd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
    if (file.fd < 0)
        return errnoText(name);
    std::size_t written = 0;
    while (written < contents.size()) {
        const ssize_t n = ::write(file.fd, contents.data() + written, contents.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::string error = errnoText(name);
            ::unlinkat(dir.fd, temporary.c_str(), 0);
            return error;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(file.fd) != 0 || ::renameat(dir.fd, temporary.c_str(), dir.fd, name.c_str()) != 0) {
        const std::string error = errnoText(name);
        ::unlinkat(dir.fd, temporary.c_str(), 0);
        return error;
    }
    return std::nullopt;
}

CleanUpOutcome emptyExportFolder(const std::filesystem::path& folder) {
    CleanUpOutcome outcome;
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.fd < 0) {
        if (errno == ENOENT)
            return outcome;
        outcome.success = false;
        outcome.error = errnoText(folder.string());
        return outcome;
    }
    struct stat header {};
    if (::fstatat(dir.fd, conversionLogFileName, &header, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(header.st_mode))
        return outcome;
    outcome.headerFound = true;
    const int listFd = ::dup(dir.fd);
    DIR* listing = listFd >= 0 ? ::fdopendir(listFd) : nullptr;
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        outcome.success = false;
        outcome.error = errnoText(folder.string());
        return outcome;
    }
    std::vector<std::string> names;
    while (dirent* entry = ::readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    for (const auto& name : names) {
        if (!removeEntry(dir.fd, name.c_str(), outcome.error)) {
            outcome.success = false;
            break;
        }
    }
    return outcome;
}

} // namespace quor
