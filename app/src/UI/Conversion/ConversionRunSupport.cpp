/*
 * Turns a source catalog into plain facts, asks the user what follows from them before a
 * conversion, and composes the sizes and texts that the run shows or logs. gatherPreflightFacts
 * reads the catalog without asking anything. runPreflightChecks takes such facts in a
 * PreflightInput, stops at the first reason the destination's disk cannot take the run, gathers
 * the other notices into one alert and puts the cloud questions last. Room figures start in
 * besideFilesOf, catalogRoomBytes and catalogJournalBytes, are joined by destinationRoomOf and
 * worded by roomFigures, which the alert before a run shares with the full-disk text after one.
 * The log header is composed from an input that fillSystemFacts partly fills.
 */
#include "app/src/UI/Conversion/ConversionRunSupport.h"

#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/FinishedSummary.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Services/CaptureOneDataHelper.h"
#include "catalog-library/Catalogs/Model/CatalogApp.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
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
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

namespace quor {

// --- Overall percentage -----------------------------------------------------------------------------

std::optional<std::string> PercentProgress::update(double percent) {
    // A move of at most 0.05 from the remembered value answers nothing, so the caller has no text
    // to redraw. After 12.31 the remembered value is 12.4: 12.36 is 0.04 away and stays silent,
    // while 12.46 is 0.06 away and gives a new text.
    if (std::fabs(percent - _current) <= 0.05)
        return std::nullopt;
    // To the tenth whose magnitude is not smaller (12.31 → 12.4): a value just below the shown one
    // then refreshes only once it moved past it.
    _current = std::copysign(std::ceil(std::fabs(percent * 10.0)), percent) / 10.0;
    // The text is made from the value passed in, not from the rounded one that is remembered:
    // 12.31 shows as "12.3%" while 12.4 is what the next call is compared with.
    return fmt::format("{:.1f}%", percent);
}

// The three shares weigh the same, however many items stand behind each. Their mean is scaled to a
// fifth, so shares from 0 to 1 give a result from 0 to 0.2: masters at 1, versions at 0.5 and
// videos at 0 give 0.5 × 0.2 = 0.1. A source without videos reaches 0.2 only if its caller passes
// 1 for them.
double PercentProgress::readingFraction(double masters, double versions, double videos) {
    return (masters + versions + videos) / 3.0 * 0.2 + 0.0;
}

// --- Deliveries to the main queue -----------------------------------------------------------------

void mergeCreationState(CatalogCreationState& pending, const CatalogCreationState& newer) {
    // A field that the newer state leaves unset keeps its pending value, so several reports can be
    // folded into one delivery without losing the last message or the last progress of a part that
    // the newest report does not mention. For this the newer state has to be the second argument:
    // swapped, an old value would overwrite a new one.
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
    // Completion is joined, not replaced. If one report says that the masters are done and the
    // next that the versions are, the merged state has to say both, as the first is not delivered
    // on its own any more.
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

// The order of the button titles carries meaning: the checks below read the answer by position,
// first, second or other, and not by title. The style comes before the buttons in this signature
// but after them in AlertRequest, which is filled by position.
ModalResponse ask(AlertPresenter& alerts, const std::string& title, const std::string& message,
                  AlertStyle style, std::vector<std::string> buttons) {
    return alerts.runModal(AlertRequest{title, message, std::move(buttons), style});
}

// Every answer but the first button counts as a refusal, so the title that lets the run go on has
// to come first in the list given to ask.
PreliminaryChecksStatus firstButtonOK(ModalResponse response) {
    return response == ModalResponse::alertFirstButtonReturn ? PreliminaryChecksStatus::OK
                                                             : PreliminaryChecksStatus::KO;
}

// The warning of the source's kind, when its row has one (the iView catalogs, the Photos library).
std::optional<PreliminaryChecksStatus> checkSourceCatalogType(const PreflightInput& input,
                                                              AlertPresenter& alerts) {
    // The texts come from the family table, so a new kind of source gets its warning there and not
    // by a branch here. An empty result means that nothing was asked, which is different from an
    // OK.
    const auto& warning = catalog_families::of(input.sourceCatalogType).conversionWarning;
    if (!warning)
        return std::nullopt;
    return firstButtonOK(ask(alerts, localized(warning->titleKey), localized(warning->messageKey),
                             AlertStyle::warning, {continueTitle(), cancelTitle()}));
}

// No Capture One runs here, so its camera data (the film curve and colour profile of each camera)
// is never found: what that means for the catalog is said in one line, the loading error goes to
// the log.
std::optional<PreliminaryChecksStatus> checkDestinationApplication(const PreflightInput& input,
                                                                   AlertPresenter& alerts, Logger* logger) {
    // The loading error is a fact gathered beforehand. This check neither loads the camera data
    // nor tries again, and a destination other than Capture One passes even if an error is
    // recorded.
    if (input.catalogTypeDestination != CatalogType::CaptureOne || !input.facts.destinationDataLoadingError)
        return std::nullopt;
    // Logged before the question is put. When the alerts are gathered as notes, the line is
    // therefore in the log whatever the user answers later.
    QUOR_LOG_INFO(logger, "Capture One's camera data is not loaded: {}",
                  *input.facts.destinationDataLoadingError);
    return firstButtonOK(ask(alerts,
                             localized("Alert.Conversion.C1AppPreFlight.CameraData",
                                       "The one line said before a conversion into a Capture One catalog on "
                                       "a machine without Capture One's camera data",
                                       "Capture One's camera data is not on this computer: raw photos get a "
                                       "generic film curve and colour profile, which Capture One lets you "
                                       "change."),
                             std::string(), AlertStyle::warning, {continueTitle(), cancelTitle()}));
}

// Three cases lead to at most one question. With no import choice, or with Never, nothing is
// asked. A source without previews gets a warning, whichever other choice was made. A source with
// previews gets a question only for Always, because every preview is then brought over; the
// choices in between pass in silence.
std::optional<PreliminaryChecksStatus> checkPreviews(const PreflightInput& input, AlertPresenter& alerts) {
    if (!input.previewImportType || *input.previewImportType == PreviewImportType::Never)
        return std::nullopt;
    // This test has to come before the one for Always: a source without previews combined with
    // Always should be told that there are none, not that all of them will be exported.
    if (!input.facts.hasPreviews) {
        // One translator's note serves both the title and the message of this alert; it is a help
        // for translation and is not shown to the user.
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
    // The constraints arrive as a raw value and are wrapped here so that they can be queried one
    // by one. Both constraints can be set, in which case two questions follow each other and a
    // refusal of the first ends the check before the second is asked.
    const CatalogCreatorConstraints constraints(input.constraints);
    PreliminaryChecksStatus verdict = PreliminaryChecksStatus::unset;
    // Without active cloud synchronization neither question applies, whatever the constraints say.
    // The caller reads the unset verdict as leave to go on.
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
        // Kept in the verdict rather than returned, since the question on the cloud's assets may
        // still follow and its answer replaces this one.
        verdict = PreliminaryChecksStatus::OK;
    }
    if (constraints.contains(CatalogCreatorConstraints::requiresCloudAssetsDecision)) {
        // A question with three answers, so firstButtonOK does not fit: the first two buttons both
        // let the run go on and differ only in whether the photo streams are processed. The third
        // button, or any other response, refuses.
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
            // The callback runs only for a reader that can be configured and when the caller gave
            // one. Otherwise the answer still counts as OK and the run goes on with the reader as
            // it is.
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

namespace {

std::string mastersText(std::int64_t count) {
    return countedText("Alert.Conversion.MastersOnVolume", count, "%d master", "%d masters");
}

// What the run will do with the masters whose files can be read, in one sentence: the counts of
// those copied, referenced where they lie and left out (a folder tree told not to copy references).
std::string readableMastersSentence(std::int64_t copied, std::int64_t referenced, std::int64_t leftOut) {
    // A group with no masters is left out of the sentence, so no "0 masters" is shown. With 3
    // copied, 0 referenced and 2 left out, the list has two parts.
    std::vector<std::string> parts;
    if (copied > 0)
        parts.push_back(fillLocalizedFormat(
            localized("Alert.Conversion.UnreadableMasters.Others.Copied",
                      "Part of a sentence: the masters found here that are copied. Takes 1 %@ parameter: "
                      "the count (\"3 masters\")",
                      "%@ will be copied"),
            {mastersText(copied)}));
    if (referenced > 0)
        parts.push_back(fillLocalizedFormat(
            localized("Alert.Conversion.UnreadableMasters.Others.Referenced",
                      "Part of a sentence: the masters found here that stay where they are. Takes 1 %@ "
                      "parameter: the count (\"3 masters\")",
                      "%@ will be kept as references where they are"),
            {mastersText(referenced)}));
    if (leftOut > 0)
        parts.push_back(fillLocalizedFormat(
            localized("Alert.Conversion.UnreadableMasters.Others.LeftOut",
                      "Part of a sentence: the referenced masters found here that a folder tree leaves out "
                      "because copying them is off. Takes 1 %@ parameter: the count (\"3 masters\")",
                      "%@ referenced by the catalog will not be copied, as copying referenced masters is "
                      "off"),
            {mastersText(leftOut)}));
    // With all three counts at zero the sentence is empty, and the caller adds no paragraph for
    // it.
    if (parts.empty())
        return {};
    return fillLocalizedFormat(localized("Alert.Conversion.UnreadableMasters.Others",
                                         "The sentence on the masters that are found here. Takes 1 %@ "
                                         "parameter: the list of what becomes of them",
                                         "Of the masters found here, %@."),
                               {joinedList(parts)});
}

// The one notice of the masters whose files cannot be read here, computed from the decision the
// writer takes for each of them (master_file_fate): each place once, with what becomes of its
// masters in the chosen destination and mode, then what becomes of the others.
std::optional<PreliminaryChecksStatus> checkUnreadableMasters(const PreflightInput& input,
                                                              AlertPresenter& alerts, Logger* logger) {
    // The notice has up to three paragraphs: masters kept as offline references, masters not
    // carried, and what becomes of the readable ones. The fate of each group is asked of
    // master_file_fate with the run's own options, so the text changes along with the writer's
    // decision instead of repeating its rules here. Without creator options there is nothing to
    // decide from, and nothing is said.
    const PreflightFacts& facts = input.facts;
    if (!input.creatorOptions || facts.unreadableMasters.empty())
        return std::nullopt;
    const CatalogCreatorOptions& options = *input.creatorOptions;
    std::vector<PreflightMasterPlace> kept;
    std::vector<PreflightMasterPlace> notCarried;
    for (const PreflightMasterPlace& place : facts.unreadableMasters) {
        // Both copies take the name and the disk flag of the place, then have their counts cleared
        // and filled again by fate. One place can therefore appear in both lists: with 5
        // referenced and 2 managed masters of which only the referenced are kept, it is listed
        // with 5 under the kept ones and with 2 under those not carried.
        PreflightMasterPlace keptHere = place;
        PreflightMasterPlace lostHere = place;
        keptHere.referencedCount = keptHere.managedCount = 0;
        lostHere.referencedCount = lostHere.managedCount = 0;
        // Referenced and managed masters are taken in turn because their fates can differ under
        // the same options. The last argument, false, stands for a file that cannot be read.
        for (const bool reference : {true, false}) {
            const std::int64_t count = reference ? place.referencedCount : place.managedCount;
            if (count == 0)
                continue;
            auto& into =
                master_file_fate::of(options, reference, false) == MasterFileFate::keptAsOfflineReference
                    ? keptHere
                    : lostHere;
            (reference ? into.referencedCount : into.managedCount) += count;
        }
        // A side that received no masters is dropped, which keeps places with a count of 0 out of
        // the alert.
        if (keptHere.masterCount() > 0)
            kept.push_back(std::move(keptHere));
        if (lostHere.masterCount() > 0)
            notCarried.push_back(std::move(lostHere));
    }
    // The log gets every place with its full count, whereas masterPlaceLines stops after ten in
    // the alert.
    std::string listed;
    for (const auto& place : facts.unreadableMasters)
        listed +=
            (listed.empty() ? "" : "\n") + place.name + " (" + std::to_string(place.masterCount()) + ")";
    QUOR_LOG_WARNING(logger, "Masters that cannot be read here\n{}", listed);

    // The name is that of the catalog the reader reports, taken from the facts and not from the
    // input's source type. A type that has no application name falls back to its description.
    const auto appName = catalog_type::applicationName(facts.readerCatalogType);
    const std::string app = appName ? *appName : catalog_type::description(facts.readerCatalogType);
    std::vector<std::string> paragraphs;
    if (!kept.empty())
        paragraphs.push_back(fillLocalizedFormat(
            localized("Alert.Conversion.UnreadableMasters.Kept",
                      "What becomes of masters whose files cannot be read in a destination that can refer "
                      "to them. Takes 2 %@ parameters: the name of the source application and the places, "
                      "one a line",
                      "These masters of the %@ catalog are not on this computer:\n%@\nThe new catalog "
                      "keeps each of them as a reference to where the catalog has it, shown as missing "
                      "until its file is back; the report lists each of them."),
            {app, masterPlaceLines(kept)}));
    if (!notCarried.empty())
        paragraphs.push_back(fillLocalizedFormat(
            localized("Alert.Conversion.UnreadableMasters.NotCarried",
                      "What becomes of masters whose files cannot be read in a destination that holds only "
                      "the files it copies. Takes 2 %@ parameters: the name of the source application and "
                      "the places, one a line",
                      "These masters of the %@ catalog are not on this computer:\n%@\nA folder tree holds "
                      "only the files it copies, so they cannot be carried: the report lists each of them "
                      "as not copied."),
            {app, masterPlaceLines(notCarried)}));
    // The same decision as above, now asked for files that can be read. Any fate other than copied
    // or referenced is counted as left out, so a fate added later lands there until it has a case
    // of its own.
    std::int64_t copied = 0, referenced = 0, leftOut = 0;
    for (const bool reference : {true, false}) {
        const std::int64_t count = reference ? facts.readableReferencedMasters : facts.readableManagedMasters;
        switch (master_file_fate::of(options, reference, true)) {
        case MasterFileFate::copied:
            copied += count;
            break;
        case MasterFileFate::referenced:
            referenced += count;
            break;
        default:
            leftOut += count;
            break;
        }
    }
    // This paragraph depends on readable masters only. It is missing when every master of the
    // catalog is out of reach.
    if (auto others = readableMastersSentence(copied, referenced, leftOut); !others.empty())
        paragraphs.push_back(std::move(others));
    std::string text;
    for (const auto& paragraph : paragraphs)
        text += (text.empty() ? "" : "\n\n") + paragraph;
    const ModalResponse response =
        ask(alerts,
            localized("Alert.Conversion.UnreadableMasters.Title",
                      "The title of the notice of masters whose files cannot be read before a conversion",
                      "Some masters are not on this computer"),
            text, AlertStyle::warning,
            {localized("Action.Standard.ConvertAnyway", "Standard Convert Anyway Button"), cancelTitle()});
    // Only the second button refuses here; any other response goes on. This is the reverse of
    // firstButtonOK, and it is why a note of this check carries onlySecondButtonCancels.
    return response == ModalResponse::alertSecondButtonReturn ? PreliminaryChecksStatus::KO
                                                              : PreliminaryChecksStatus::OK;
}

// The one notice of the videos a destination that keeps videos only as its own copies (Luminar) will
// not carry while copying referenced files is off: each named, as the report then lists it.
std::optional<PreliminaryChecksStatus> checkVideosNotCarried(const PreflightInput& input,
                                                             AlertPresenter& alerts) {
    // Nothing is asked without creator options, as they decide whether a referenced video is
    // carried.
    if (!input.creatorOptions || input.facts.referencedVideos.empty())
        return std::nullopt;
    const CatalogCreatorOptions& options = *input.creatorOptions;
    // A folder tree, which keeps nothing but its copies, says so of its masters and videos alike.
    if (options.ignoreVideos || !master_file_fate::holdsReferences(options) ||
        master_file_fate::carriesReferencedVideo(options))
        return std::nullopt;
    // The destination's name is used here, while the notice on unreadable masters names the
    // source: it is the destination that decides how videos are kept.
    const auto appName = catalog_type::applicationName(input.catalogTypeDestination);
    const std::string app = appName ? *appName : catalog_type::description(input.catalogTypeDestination);
    const ModalResponse response =
        ask(alerts,
            localized("Alert.Conversion.VideosNotCarried.Title",
                      "The title of the notice of videos a destination does not carry before a conversion",
                      "Some videos will not be carried"),
            fillLocalizedFormat(
                localized("Alert.Conversion.VideosNotCarried.Message",
                          "What becomes of the videos a source references where they lie in a destination "
                          "that keeps videos only as the files it copies, when copying is off. Takes 2 %@ "
                          "parameters: the name of the destination application and the videos, one a line",
                          "%1$@ keeps videos only as files in its Videos folder, and copying referenced "
                          "files is off, so these videos will not be carried:\n%2$@\nTurn on copying to "
                          "carry them; the report lists each of them."),
                {app, nameLines(input.facts.referencedVideos)}),
            AlertStyle::warning, {continueTitle(), cancelTitle()});
    return firstButtonOK(response);
}

// A run into a folder that holds what earlier runs left unfinished there (a run killed, or one whose
// take-back could not remove all) writes beside it, into the next free export folder: said before the
// run, naming each leftover and what may be done with it, so that the photographer knows where the
// conversion goes and what the other folder is.
std::optional<PreliminaryChecksStatus> checkLeftoversBeside(const PreflightInput& input,
                                                            AlertPresenter& alerts) {
    // Both facts are needed: the leftovers, and the folder that this run will write into instead.
    // With either of them missing the message would have a gap, so nothing is said.
    const auto& leftovers = input.facts.leftoversBeside;
    if (leftovers.empty() || input.facts.writtenBeside.empty())
        return std::nullopt;
    std::string places;
    // The error object is built for its text alone and is not thrown. The notice thus words a
    // leftover the same way as a refusal of the folder would.
    for (const auto& place : leftovers)
        places += (places.empty() ? "" : "\n") + std::string(" \u2022 ") +
                  DestinationClaimError::unfinished(place).what();
    const ModalResponse response =
        ask(alerts,
            localized("Alert.Conversion.LeftoverBeside.Title",
                      "The title of the notice before a conversion into a folder that holds what earlier "
                      "conversions did not finish",
                      "A conversion did not finish in this folder"),
            fillLocalizedFormat(
                localized("Alert.Conversion.LeftoverBeside.Message",
                          "The notice before a conversion into a folder that holds the export folders of "
                          "conversions that did not finish. Takes 2 %@ parameters: the export folder this "
                          "conversion writes into, and what each leftover holds, one a line",
                          "This conversion is written into '%1$@', beside what a conversion that did not "
                          "finish left:\n%2$@"),
                {input.facts.writtenBeside.string(), places}),
            AlertStyle::warning, {continueTitle(), cancelTitle()});
    return firstButtonOK(response);
}

} // namespace

// Each name goes on a line of its own, without a line break after the last. At most ten are
// listed: 12 names give ten bullets and "and 2 more", while exactly ten give no closing line. An
// empty list gives an empty string.
std::string nameLines(const std::vector<std::string>& names) {
    constexpr std::size_t shown = 10;
    std::string lines;
    for (std::size_t i = 0; i < names.size() && i < shown; ++i)
        lines += (lines.empty() ? "" : "\n") + std::string(" \u2022 ") + names[i];
    if (names.size() > shown)
        lines += "\n   " + fillLocalizedFormat(localized("Alert.Conversion.Folders.More",
                                                         "After the ten places an alert names. Takes 1 "
                                                         "%@ parameter that is the number of the others",
                                                         "and %@ more"),
                                               {std::to_string(names.size() - shown)});
    return lines;
}

// Keeps the same limit of ten as nameLines, but adds the count of masters to each place. The
// number after "and" counts places, not masters: 13 places end with "and 3 more", however many
// masters lie in those three.
std::string masterPlaceLines(const std::vector<PreflightMasterPlace>& places) {
    constexpr std::size_t shown = 10;
    std::string lines;
    for (std::size_t i = 0; i < places.size() && i < shown; ++i) {
        // A disk is named as one: its name alone ("Photos") could be an application's or a folder's.
        const std::string place =
            places[i].isVolume
                ? fillLocalizedFormat(localized("Alert.Conversion.UnreadableMasters.Disk",
                                                "A disk that is not connected, in the list of the places of "
                                                "the masters that are not on this computer. Takes 1 %@ "
                                                "parameter: the disk's name",
                                                "the disk '%@'"),
                                      {places[i].name})
                : places[i].name;
        // The count is the place's own total of referenced and managed masters. Callers that split
        // a place by fate pass copies whose counts hold just the part concerned.
        lines += (lines.empty() ? "" : "\n") + std::string(" \u2022 ") + place + " (" +
                 mastersText(places[i].masterCount()) + ")";
    }
    if (places.size() > shown)
        lines += "\n   " + fillLocalizedFormat(localized("Alert.Conversion.Folders.More",
                                                         "After the ten places an alert names. Takes 1 "
                                                         "%@ parameter that is the number of the others",
                                                         "and %@ more"),
                                               {std::to_string(places.size() - shown)});
    return lines;
}

namespace {

// Compares without regard to case, since a catalog and the system may write the same identifier
// differently. The sizes are compared first because this form of std::equal takes no end for the
// second range and would read past a shorter one. The cast to unsigned char is needed as
// std::tolower is undefined for negative values other than EOF.
bool sameUUID(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// An empty identifier matches no volume. Without this test it would match any mounted volume that
// reports an empty one, and a missing disk would pass as connected.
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

// The tests run from the strongest evidence to the weakest: an identifier that is mounted here,
// then a name in the path, then the folders of a Mac's start-up disk, and last the reader's own
// word. The order matters, as the reader's word is accepted for a named volume but ignored for "/"
// and "/Users".
bool volumeIsOnlineHere(const std::string& url, const std::optional<std::string>& uuid, bool readerSaysOnline,
                        const VolumeProvider& provider) {
    // A matching identifier is enough, even if the disk is mounted here under another name or in
    // another place. An identifier that is not found proves nothing, so the path is examined next.
    if (uuid && uuidIsMounted(*uuid, provider))
        return true;
    const PathMapping mapping(provider);
    // For a path that names a volume, either the reader's word or a mount point found by name will
    // do. The mapping is not asked when the reader already says that the volume is online.
    if (auto name = PathMapping::volumeName(url))
        return readerSaysOnline || mapping.mountPoint(*name).has_value();
    // The Mac start-up disk ("/", "/Users/…") is not this machine's root: its masters are not here
    // unless a mapping places them.
    if (url == "/" || url == "/Users" || url.rfind("/Users/", 0) == 0)
        return mapping.mountedPath(url).has_value();
    // Any other path has no sign of its own that could be checked here, so the reader's answer
    // stands.
    return readerSaysOnline;
}

// An empty result has two meanings that callers need not tell apart: the destination is not
// Capture One, or its data was loaded without an error. The helper is not touched for any other
// destination.
std::optional<std::string> destinationDataLoadingError(CatalogType destination) {
    if (destination != CatalogType::CaptureOne)
        return std::nullopt;
    const auto& error = CaptureOneDataHelper::shared().loadingError();
    if (!error)
        return std::nullopt;
    return error->errorDescription();
}

namespace {

// The place that names a master whose folder is missing: the volume it lies on when that volume is
// not connected here (by the name the catalog gives it, or the name in its "/Volumes/<name>" path),
// else the catalog's master folder that holds it, else its own folder.
struct MasterPlaces {
    // A volume as the catalog knows it. The location is kept without a trailing slash, and online
    // is the answer of volumeIsOnlineHere, not the reader's own.
    struct ReaderVolume {
        std::string location;
        std::string name;
        bool online = false;
    };
    std::vector<ReaderVolume> volumes;
    std::vector<std::string> roots;
    // Held by reference, so the provider has to outlive this object.
    const VolumeProvider& provider;

    // Answers a name and whether it is that of a disk. Of the volumes that hold the path, the one
    // with the longest location wins: a file in "/Volumes/A/B" belongs to a volume at
    // "/Volumes/A/B" and not to the one at "/Volumes/A", which holds it as well.
    std::pair<std::string, bool> of(const std::string& path, const std::string& folder) const {
        const ReaderVolume* volume = nullptr;
        for (const auto& candidate : volumes)
            if (isPathInsideFolder(path, candidate.location) &&
                (!volume || candidate.location.size() > volume->location.size()))
                volume = &candidate;
        if (volume && !volume->online)
            return {volume->name, true};
        // The name in the path counts only if the catalog lists no volume that holds the file.
        // With a listed volume that is online, the disk is here and it is the folder that is
        // missing, so the search goes on with the master folders.
        if (const auto name = PathMapping::volumeName(path);
            !volume && name && !PathMapping(provider).mountPoint(*name))
            return {*name, true};
        // The deepest master folder is chosen by length, as with the volumes. If none holds the
        // file, its own folder gives the name, so the answer has a name even for a catalog that
        // lists neither volumes nor roots.
        const std::string* root = nullptr;
        for (const auto& candidate : roots)
            if (isPathInsideFolder(path, candidate) && (!root || candidate.size() > root->size()))
                root = &candidate;
        return {root ? *root : folder, false};
    }
};

// Removes every slash at the end but keeps a path of one character, so "/" stays "/" and
// "/Volumes/A//" becomes "/Volumes/A". Locations and roots pass through here so that one folder is
// not known under two spellings.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

} // namespace

// What a reader offers is found by casting it to the interfaces it may implement; one that lacks
// an interface leaves the matching facts at their defaults. No question is asked here, so the work
// can be done away from the main thread and its result handed to the checks.
PreflightFacts gatherPreflightFacts(CatalogHelper& reader, const VolumeProvider& provider) {
    PreflightFacts facts;
    facts.readerCatalogType = reader.getCatalogType();
    facts.hasPreviews = dynamic_cast<HasPreviews*>(&reader) != nullptr;
    facts.canProcessPhotoStreams = dynamic_cast<ConfigurableCatalogHelper*>(&reader) != nullptr;
    // Only videos that the catalog references are listed, because a destination may leave those
    // out when copying is off.
    if (auto* withVideos = dynamic_cast<HasVideos*>(&reader))
        for (const auto& video : withVideos->listedVideos())
            if (video && video->fileIsReference()) {
                auto name = task_subjects::video(*video).name;
                // A video without a name is listed by its identifier, so that it still has a line
                // in the notice.
                facts.referencedVideos.push_back(name.empty() ? video->uuid() : std::move(name));
            }
    // A reader without masters ends here, with the video facts already filled and every count of
    // masters left as it was initialised.
    auto* masters = dynamic_cast<HasMasters*>(&reader);
    if (!masters)
        return facts;
    MasterPlaces places{{}, {}, provider};
    if (auto* withVolumes = dynamic_cast<HasVolumes*>(&reader)) {
        for (const auto& volume : withVolumes->volumes()) {
            const auto url = volume ? volume->fileUrl() : std::nullopt;
            // The start-up disk of the Mac the catalog was made on has no name of its own: its
            // missing folders are named instead.
            if (!url || withoutTrailingSlash(*url) == "/" || withoutTrailingSlash(*url) == "/Volumes" ||
                volume->volumeName() == "/")
                continue;
            // The name comes from the catalog if it has one, else from the "/Volumes/<name>" part
            // of the location, else the whole location is used. Whether the volume is online is
            // settled once here, not again for each master on it.
            places.volumes.push_back(
                {withoutTrailingSlash(*url),
                 volume->volumeName().value_or(PathMapping::volumeName(*url).value_or(*url)),
                 volumeIsOnlineHere(*url, volume->volumeUUID(), volume->isOnline(), provider)});
        }
    }
    if (const auto roots = masters->masterRootFolderPaths())
        for (const auto& root : *roots)
            places.roots.push_back(withoutTrailingSlash(root));
    // Each folder is looked for, and placed, once however many masters it holds: the place of a
    // folder that is here is none.
    constexpr std::size_t here = std::numeric_limits<std::size_t>::max();
    // Two tables keep the work small. folderPlace remembers for each folder either the marker for
    // present or an index into unreadableMasters; placeIndex finds the entry of a place by its
    // name. Many folders can lead to one place: "/Volumes/X/a" and "/Volumes/X/b" both point at
    // disk X when it is not connected.
    std::map<std::string, std::size_t> folderPlace;
    // The disk flag is part of the key, so a disk and a folder with the same name remain two
    // places.
    std::map<std::pair<bool, std::string>, std::size_t> placeIndex;
    // Counts one file under the folder it lies in. The first file of a folder settles where that
    // folder belongs, and later ones reuse the answer: 500 masters in one missing folder cost a
    // single look at the disk.
    const auto count = [&](const std::string& path, bool reference) {
        const std::string folder = std::filesystem::path(path).parent_path().string();
        auto found = folderPlace.find(folder);
        if (found == folderPlace.end()) {
            std::size_t index = here;
            if (!master_file_fate::folderIsPresent(folder, provider)) {
                auto [name, isVolume] = places.of(path, folder);
                // The index offered is the size of the list before anything is appended, which is
                // exactly where the new entry will go. If the place is already known, emplace
                // changes nothing and gives back the index stored earlier.
                auto [at, added] =
                    placeIndex.emplace(std::pair(isVolume, name), facts.unreadableMasters.size());
                // Appended only for a new place. Doing it each time would leave entries that no
                // index leads to and shift the positions of the places that follow.
                if (added)
                    facts.unreadableMasters.push_back(PreflightMasterPlace{name, isVolume, 0, 0});
                index = at->second;
            }
            found = folderPlace.emplace(folder, index).first;
        }
        // The folder is present, so the file counts as readable without being looked at itself. A
        // file missing from a folder that exists is not noticed here.
        if (found->second == here) {
            ++(reference ? facts.readableReferencedMasters : facts.readableManagedMasters);
            return;
        }
        // Reached by index and not by a kept reference or pointer, because the list grows while
        // masters are counted and may move its elements.
        auto& place = facts.unreadableMasters[found->second];
        ++(reference ? place.referencedCount : place.managedCount);
    };
    // Only where each master lies is looked at: a folder reader does not read every file for it.
    for (const auto& master : masters->listedMasters()) {
        const auto path = master ? master->masterPath() : std::nullopt;
        // A master without a path is in neither the readable nor the unreadable counts.
        if (!path)
            continue;
        count(*path, master->fileIsReference());
        // Both files of a raw + JPEG pair are carried: the alert counts what the run copies. A second
        // file that is not beside a first file that is here is no part of the photo the run writes.
        if (paired_files::isPair(*master)) {
            // Dereferencing the path relies on isPair having answered true. The second file is
            // skipped in one case only: it cannot be read while the first can. If neither can be
            // read, both are counted, and so a pair on a missing disk adds 2 to its place.
            const std::string second = *master->pairedFilePath();
            if (master_file_fate::readableFile(second, provider) ||
                !master_file_fate::readableFile(*path, provider))
                count(second, master->fileIsReference());
        }
    }
    return facts;
}

namespace {

// What one check would say before the run, kept instead of shown so that several make one alert.
struct PreflightNote {
    // The request is kept whole, buttons included, so that a single note can still be shown
    // exactly as its check worded it.
    AlertRequest request;
    // The volume alerts go on with any answer but the second button; the others only with the first.
    bool onlySecondButtonCancels = false;
};

// Takes the checks' alerts as notes, answering each as if the user went on.
class PreflightNotes final : public AlertPresenter {
public:
    // The notes are in the order in which the checks ran, which is also the order of the
    // paragraphs in the summary.
    std::vector<PreflightNote> notes;
    // Copied into each note as it is taken, so the caller has to set it before running a check and
    // reset it afterwards. Changing it later does not affect the notes already taken.
    bool onlySecondButtonCancels = false;
    ModalResponse runModal(const AlertRequest& request) override {
        notes.push_back({request, onlySecondButtonCancels});
        // The answer lets a check run on to its end. It is no answer of the user's, so what a
        // check returns on this presenter has to be ignored; the real verdict comes from
        // showNotes.
        return ModalResponse::alertFirstButtonReturn;
    }
};

// Gives the styles an order that does not depend on the values of the enumeration, so that the
// summary can take the gravest of its notes. The last line covers a value outside the named ones,
// treated like a warning.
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
    // Nothing to say means that the run may go on, and no alert is shown.
    if (notes.empty())
        return PreliminaryChecksStatus::OK;
    if (notes.size() == 1) {
        // A single note keeps its own buttons, such as the one that opens the options again, so
        // its answer has to be read by its own rule.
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
    // Starts at the mildest style and can only be raised: an informational note together with a
    // warning gives a warning, in whichever order they were taken.
    summary.style = AlertStyle::informational;
    for (const PreflightNote& note : notes) {
        if (!summary.informativeText.empty())
            summary.informativeText += "\n\n";
        summary.informativeText += note.request.messageText;
        if (!note.request.informativeText.empty())
            summary.informativeText += "\n" + note.request.informativeText;
        if (severity(note.request.style) > severity(summary.style))
            summary.style = note.request.style;
    }
    // The notes' own buttons give way to one pair. The rule of onlySecondButtonCancels does not
    // apply here either: any response but Continue refuses, even if the notice on unreadable
    // masters is among the notes.
    summary.buttonTitles = {continueTitle(), cancelTitle()};
    return firstButtonOK(alerts.runModal(summary));
}

} // namespace

namespace {

// Sums sizes without overflow, which is undefined for signed integers. A negative amount counts as
// 0, and a sum that would pass the largest value stays at it; the test subtracts from the limit so
// that it cannot overflow itself. The largest value plus 1 gives the largest value, which then
// reads as more than any disk has free.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
    a = std::max<std::int64_t>(a, 0);
    b = std::max<std::int64_t>(b, 0);
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max()
                                                            : a + b;
}

// A negative size is shown as zero. Cast directly, it would turn into an enormous unsigned number.
std::string sizeText(std::int64_t bytes) {
    return fileSizeText(static_cast<std::uint64_t>(std::max<std::int64_t>(bytes, 0)));
}

std::string chooseAnotherFolderTitle() {
    return localized("Action.ChooseAnotherFolder", "The button that opens the folder chooser again",
                     "Choose Another Folder…");
}

// A disk's block as its format names it, in binary units where it is a whole one ("4 KB", "128 KB").
std::string diskUnitText(std::uint64_t bytes) {
    // The units go from large to small and the first that divides the size evenly is taken: 131072
    // is no whole number of GB or MB and gives "128 KB". A size such as 1536 divides by none of
    // them and is worded like a file's size, as is 0.
    const std::pair<std::uint64_t, const char*> units[] = {
        {std::uint64_t{1} << 30, "GB"}, {std::uint64_t{1} << 20, "MB"}, {std::uint64_t{1} << 10, "KB"}};
    for (const auto& [unit, name] : units)
        if (bytes >= unit && bytes % unit == 0)
            return fmt::format("{} {}", bytes / unit, name);
    return fileSizeText(bytes);
}

// The least size of a file the disk refuses, one byte over the largest it holds, in the binary units
// that make it a whole number: "4 GiB" for FAT32, whose largest file is 4 GiB less a byte (4.29 GB in
// the decimal units of a file's size, which "4 GB" would misstate).
std::string fileBoundText(std::uint64_t largest) {
    // The largest value stands alone because adding 1 would wrap it around to 0.
    if (largest == std::numeric_limits<std::uint64_t>::max())
        return fileSizeText(largest);
    // For a largest file of 4294967295 bytes, the first refused size is 4294967296. That is less
    // than 1 TiB and exactly 4 times 1 GiB, hence "4 GiB". With 4294967295 itself no unit would
    // divide evenly.
    const std::uint64_t refused = largest + 1;
    const std::pair<std::uint64_t, const char*> units[] = {{std::uint64_t{1} << 40, "TiB"},
                                                           {std::uint64_t{1} << 30, "GiB"},
                                                           {std::uint64_t{1} << 20, "MiB"},
                                                           {std::uint64_t{1} << 10, "KiB"}};
    for (const auto& [unit, name] : units)
        if (refused >= unit && refused % unit == 0)
            return fmt::format("{} {}", refused / unit, name);
    return fmt::format("{} bytes", refused);
}

// The chosen folder as the texts name the disk it lies on: "'/media/me/Stick' (exFAT)", its format
// where it is known.
std::string diskNamed(const std::filesystem::path& folder, const DestinationRoom& room) {
    // The quotation marks belong to the result, so a text that takes it must not add its own.
    // fullDiskTextOf has both kinds: sentences that take this name, and one that takes the bare
    // folder and brings the marks itself.
    return room.formatName.empty()
               ? fillLocalizedFormat(
                     localized("Conversion.Disk.Named",
                               "A disk named by a folder on it. Takes 1 %@ parameter: the folder", "'%@'"),
                     {folder.string()})
               : fillLocalizedFormat(localized("Conversion.Disk.NamedWithFormat",
                                               "A disk named by a folder on it and its format. Takes 2 %@ "
                                               "parameters: the folder and the format (\"exFAT\")",
                                               "'%1$@' (%2$@)"),
                                     {folder.string(), room.formatName});
}

// A file larger than the destination's disk holds cannot be copied there, however much room it has:
// the run would fail at that file. Said before the run, with the file, the disk's format and what to
// choose instead.
std::optional<PreliminaryChecksStatus>
checkDestinationHoldsEveryFile(const PreflightInput& input, AlertPresenter& alerts,
                               const std::function<void()>& chooseAnotherFolder) {
    // The check needs the disk's limit, the tally of the copied files and the chosen folder; if
    // one is unknown it passes. A file exactly as large as the limit passes as well. One look at
    // the largest file is enough, since every other file is no larger.
    const auto& disk = input.facts.destinationDisk;
    if (!disk || !disk->largestFileBytes || !input.copiedFiles || !input.destinationFolder ||
        input.copiedFiles->largestBytes() <= *disk->largestFileBytes)
        return std::nullopt;
    // Only the file's name is shown; the folder it comes from would lengthen the message without
    // helping the choice of a disk.
    const std::string name = std::filesystem::path(input.copiedFiles->largestPath()).filename().string();
    const std::string message = fillLocalizedFormat(
        localized(
            "Alert.Conversion.FileTooLargeForDisk.Message",
            "The alert before a conversion that copies a file larger than the destination's disk holds. "
            "Takes 5 %@ parameters: the folder chosen, the disk's format (\"FAT32\"), the least size "
            "of a file the disk refuses (\"4 GiB\"), the name of the file and its size",
            "The disk of '%1$@' (%2$@) cannot hold files of %3$@ or more: '%4$@' is %5$@. Choose a "
            "folder on a disk formatted as exFAT, NTFS or ext4."),
        {input.destinationFolder->string(), disk->formatName, fileBoundText(*disk->largestFileBytes), name,
         fileSizeText(input.copiedFiles->largestBytes())});
    const ModalResponse response =
        ask(alerts,
            localized("Alert.Conversion.FileTooLargeForDisk.Title",
                      "The title of the alert before a conversion that copies a file larger than the "
                      "destination's disk holds",
                      "A file is too large for this disk"),
            message, AlertStyle::critical, {chooseAnotherFolderTitle(), cancelTitle()});
    if (response == ModalResponse::alertFirstButtonReturn && chooseAnotherFolder)
        chooseAnotherFolder();
    // Refuses whichever button was pressed. Choosing another folder does not resume this run: the
    // callback opens the chooser and the checks for the present folder end here.
    return PreliminaryChecksStatus::KO;
}

// FAT32 as FUSE serves it loses what is added to a file it opened again, as a catalog's database grows:
// a catalog cannot be written whole there (the writers refuse it too). Said before the run, with the
// disk and what to choose; a folder tree goes there.
std::optional<PreliminaryChecksStatus>
checkDestinationKeepsCatalog(const PreflightInput& input, AlertPresenter& alerts,
                             const std::function<void()>& chooseAnotherFolder) {
    // Unlike a lack of room, this does not depend on the size of the conversion, so no byte count
    // is needed. An unknown disk passes, and so does a folder tree, which has no database that
    // grows.
    const auto& disk = input.facts.destinationDisk;
    if (!disk || disk->keepsDatabases() || !input.destinationFolder ||
        input.catalogTypeDestination == CatalogType::FileSystem)
        return std::nullopt;
    const std::string message = fillLocalizedFormat(
        localized("Alert.Conversion.DiskLosesCatalogs.Message",
                  "The alert before a conversion into a catalog on a disk that, as this computer reads it, "
                  "loses what is added to a file it reopens. Takes 3 %@ parameters: the folder chosen, the "
                  "disk's format (\"FAT32\") and the destination kind with its article (\"an Apple "
                  "Photos\")",
                  "The disk of '%1$@' (%2$@) cannot keep %3$@ catalog whole: this computer loses what is "
                  "added to a file there once it was reopened. Choose a folder on a disk formatted as exFAT, "
                  "NTFS or ext4, or convert into a folder tree, which this disk holds."),
        {input.destinationFolder->string(), disk->formatName,
         catalog_type::withIndefiniteArticle(input.catalogTypeDestination)});
    const ModalResponse response =
        ask(alerts,
            localized("Alert.Conversion.DiskLosesCatalogs.Title",
                      "The title of the alert before a conversion into a catalog on a disk that cannot keep "
                      "one whole",
                      "This disk cannot hold the catalog"),
            message, AlertStyle::critical, {chooseAnotherFolderTitle(), cancelTitle()});
    if (response == ModalResponse::alertFirstButtonReturn && chooseAnotherFolder)
        chooseAnotherFolder();
    return PreliminaryChecksStatus::KO;
}

// Copies and a catalog that cannot fit on the destination's disk would fail the run once the disk is
// full: the run does not start, and the alert offers another folder.
std::optional<PreliminaryChecksStatus>
checkDestinationRoom(const PreflightInput& input, AlertPresenter& alerts,
                     const std::function<void()>& chooseAnotherFolder) {
    const auto& free = input.facts.destinationFreeBytes;
    // The check needs the free space, the folder and at least one of the two sizes. A run whose
    // need is not known at all is let through rather than refused on a guess.
    if ((!input.bytesToCopy && !input.catalogBytes) || !free || !input.destinationFolder)
        return std::nullopt;
    // The same calculation that the texts use, so the refusal and the figures in its message
    // cannot disagree.
    const DestinationRoom room =
        destinationRoomOf(input.bytesToCopy, input.copiedFiles, input.facts.destinationDisk,
                          input.catalogBytes, input.journalBytes, input.besideFiles);
    // A need equal to the free space passes. With 100 MB free, 60 MB of copies and 50 MB of
    // catalog make 110 MB, and the run is refused even though the copies alone would fit.
    if (room.total() <= *free)
        return std::nullopt;
    // A run that writes a catalog is said with it; one that writes only its copies (a folder tree) as
    // the copies that do not fit.
    const bool withCatalog = room.catalogBytes > 0;
    const std::string title =
        withCatalog
            ? localized("Alert.Conversion.ConversionTooLarge.Title",
                        "The title of the alert before a conversion whose copies and catalog do not fit on "
                        "the destination's disk",
                        "This conversion does not fit on this disk")
            : localized("Alert.Conversion.DestinationTooSmall.Title",
                        "The title of the alert before a conversion whose copies do not fit on the "
                        "destination's disk",
                        "The copies do not fit on this disk");
    const std::string message =
        withCatalog
            ? fillLocalizedFormat(
                  localized("Alert.Conversion.ConversionTooLarge.Room",
                            "The alert before a conversion whose copies and catalog do not fit on the "
                            "destination's disk. Takes 3 %@ parameters: the folder chosen as the disk's name "
                            "says it (\"'/media/me/Stick' (exFAT)\"), what the run takes (\"15.9 MB to copy "
                            "and about 87 MB for the new catalog\") and the size free (\"15.9 MB\")",
                            "The disk of %1$@ has too little room for this conversion: %2$@, %3$@ free. "
                            "Choose a folder on a disk with more room."),
                  {diskNamed(*input.destinationFolder, room), roomFigures(room), sizeText(*free)})
            : fillLocalizedFormat(
                  localized("Alert.Conversion.DestinationTooSmall.Room",
                            "The alert before a conversion whose copies do not fit on the destination's "
                            "disk. Takes 3 %@ parameters: the folder chosen as the disk's name says it "
                            "(\"'/media/me/Stick' (exFAT)\"), what the copies take (\"15.9 MB to copy\") and "
                            "the size free (\"15.9 MB\")",
                            "The disk of %1$@ has too little room for the photos and videos this "
                            "conversion copies: %2$@, %3$@ free. Choose a folder on a disk with more room."),
                  {diskNamed(*input.destinationFolder, room), roomFigures(room), sizeText(*free)});
    const ModalResponse response =
        ask(alerts, title, message, AlertStyle::critical, {chooseAnotherFolderTitle(), cancelTitle()});
    if (response == ModalResponse::alertFirstButtonReturn && chooseAnotherFolder)
        chooseAnotherFolder();
    return PreliminaryChecksStatus::KO;
}

// Brings an unsigned size into the signed range of the totals. A value above that range becomes
// the largest signed one instead of a negative number, which saturatingAdd would count as 0.
std::int64_t toBytes(std::uint64_t bytes) {
    return static_cast<std::int64_t>(
        std::min<std::uint64_t>(bytes, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
}

} // namespace

// Estimates the catalog's room from the versions alone: the measured bytes for each, plus a margin
// of a quarter or 8,000,000 bytes, whichever is more. Assuming 10,000 bytes a version, 1,000
// versions measure 10,000,000; a quarter is 2,500,000, so the fixed margin applies and the result
// is 18,000,000. A family with no figure for a version gives 0, which other code here reads as no
// catalog.
std::int64_t catalogRoomBytes(CatalogType destination, std::int64_t versions) {
    const CatalogFamily& family = catalog_families::of(destination);
    const std::int64_t perVersion = family.catalogBytesPerVersion + family.catalogFileBytesPerVersion;
    if (perVersion <= 0 || versions < 0)
        return 0;
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    // The division tests for overflow before the multiplication is made. With no versions the
    // measured size is 0, but the margin remains, so an empty catalog still asks for 8,000,000
    // bytes.
    const std::int64_t measured = versions > largest / perVersion ? largest : versions * perVersion;
    constexpr std::int64_t leastMargin = 8'000'000;
    return saturatingAdd(measured, std::max(measured / 4, leastMargin));
}

// Counts the bytes of the rows only, not those of the catalog's files for each version, and adds
// no margin. In contrast to catalogRoomBytes, no versions means no journal at all.
std::int64_t catalogJournalBytes(CatalogType destination, std::int64_t versions) {
    const std::int64_t perVersion = catalog_families::of(destination).catalogBytesPerVersion;
    if (perVersion <= 0 || versions <= 0)
        return 0;
    constexpr std::int64_t largest = std::numeric_limits<std::int64_t>::max();
    return versions > largest / perVersion ? largest : versions * perVersion;
}

namespace {

// What the writers were measured to write beside each copy and each version (rounded up): an XMP
// sidecar of a photo with its keywords and develop settings, and the preview derivative Photos shows
// of a version (the source's preview at its size, else the thumbnail dimmed under a short text).
constexpr std::uint64_t xmpSidecarBytes = 8'192;
// Multiplied by the number of versions in besideFilesOf, so a small change here shifts the
// estimate noticeably: 10,000 versions make 163,840,000 bytes before any rounding to blocks.
constexpr std::uint64_t photosDerivativeBytes = 16'384;
// The files of a catalog beside its rows: its database, its journal or write-ahead log and that log's
// index, and the few files of its template (Lightroom's previews and helper folders, Photos' property
// lists); and the folders a Photos library lays its originals, derivatives and renders out in (one for
// each first character of their names).
constexpr std::uint64_t catalogFiles = 12;
// Counted without bytes, as are the catalog's files and most of the run's: such an entry matters
// for the block it occupies, not for what it holds.
constexpr std::uint64_t photosLibraryFolders = 64;
// What every run writes of its own: its export folder and the folders its layout sorts the copies in,
// the marker that says it is unfinished and the lists beside it, its report, and its log.
constexpr std::uint64_t runFiles = 16;
// 262,144 bytes. The log is the one file of the run that is given a size of its own, and it is
// taken out of runFiles so that it is not counted twice.
constexpr std::uint64_t runLogBytes = 256 * 1024;

} // namespace

// Builds a tally of files and sizes without touching a disk; the rounding to blocks comes later,
// in destinationRoomOf. The parts add up independently: with sidecars on, no previews and no
// catalog room, 100 copies in a folder tree give 100 sidecars, 15 files of the run and its log,
// 116 in all.
FileRoomTally besideFilesOf(CatalogType destination, const CatalogCreatorOptions& options,
                            const FileRoomTally& copies, std::int64_t versions, bool sourceKeepsPreviews) {
    FileRoomTally beside;
    // A negative number of versions is taken as 0 before the cast, which would otherwise turn it
    // into an enormous count.
    const std::uint64_t written = static_cast<std::uint64_t>(std::max<std::int64_t>(versions, 0));
    // One sidecar for each copied file and not for each version, hence the count from the tally of
    // copies.
    if (options.exportSidecarXMP &&
        (catalog_type::isFileSystemBased(destination) || destination == CatalogType::Lightroom))
        beside.addFiles(copies.count(), xmpSidecarBytes);
    // Asked to bring every version's preview, a writer that takes previews writes each as a picture of
    // its own beside the copies. Their bytes are the source's previews', read only as the run makes
    // them: each is counted at the least it takes, a whole block. The other choices bring the previews
    // of the versions whose edits do not carry over whole, which only the run's conversion tells.
    if (sourceKeepsPreviews && options.previewImportType == PreviewImportType::Always &&
        destination != CatalogType::NewApplePhotos)
        beside.addFiles(written, 0);
    // Photos gets a derivative for each version whatever the preview choice is. That is also why
    // the step above leaves this destination out: its previews would be counted a second time.
    if (destination == CatalogType::NewApplePhotos) {
        beside.addFiles(written, photosDerivativeBytes);
        beside.addFiles(photosLibraryFolders, 0);
    }
    // A catalog exists here exactly when room is reserved for one, so this follows the same
    // function and needs no list of destinations of its own.
    if (catalogRoomBytes(destination, versions) > 0)
        beside.addFiles(catalogFiles, 0);
    beside.addFiles(runFiles - 1, 0);
    beside.addFiles(1, runLogBytes);
    return beside;
}

// The room on the disk replaces the plain bytes of the copies where it is known; the two are not
// added. With 15 MB of copies that take 40 MB in blocks, 10 MB beside them, 80 MB of catalog and
// 60 MB of journal, the total is 190 MB. Unknown parts count as 0.
std::int64_t DestinationRoom::total() const {
    return saturatingAdd(
        saturatingAdd(saturatingAdd(copyRoom.value_or(copyBytes), besideRoom.value_or(0)), catalogBytes),
        journalBytes);
}

// Turns byte counts into what they occupy on a given disk. What is missing is left unset instead
// of guessed, which lets roomFigures word only what is known. The negative amounts that could come
// from a faulty figure are taken as 0.
DestinationRoom destinationRoomOf(std::optional<std::int64_t> bytesToCopy,
                                  const std::optional<FileRoomTally>& files,
                                  const std::optional<DiskFacts>& disk, std::optional<std::int64_t> catalog,
                                  std::optional<std::int64_t> journal,
                                  const std::optional<FileRoomTally>& beside) {
    DestinationRoom room;
    room.copyBytes = std::max<std::int64_t>(bytesToCopy.value_or(0), 0);
    room.catalogBytes = std::max<std::int64_t>(catalog.value_or(0), 0);
    // A journal makes sense only beside a catalog; without one its figure is dropped, even if the
    // caller passed it.
    room.journalBytes = room.catalogBytes > 0 ? std::max<std::int64_t>(journal.value_or(0), 0) : 0;
    // Without facts on the disk no rounding is possible. The copies count at their plain size
    // through copyBytes, and the files beside them do not count at all.
    if (!disk)
        return room;
    room.formatName = disk->formatName;
    room.allocationBytes = disk->allocationBytes;
    // Only files looked at one by one have a room of their own; bytes the tally does not hold (a
    // figure the catalog only records) count as they are.
    // NTFS gives each file a record of its own in its file table besides its clusters.
    const auto recordsOf = [&](const FileRoomTally& tally) {
        // Other formats add nothing here. On NTFS 3,000 files add 3,072,000 bytes. The count is
        // compared with the limit divided by the record size, so that the multiplication cannot
        // overflow.
        constexpr std::uint64_t ntfsRecordBytes = 1024;
        return disk->format != DiskFormat::ntfs ? 0
               : tally.count() >
                       static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) / ntfsRecordBytes
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(tally.count() * ntfsRecordBytes);
    };
    if (files && files->count() > 0) {
        // The tally can hold more bytes than the run's figure, and the smaller of the two is taken
        // so that the remainder below cannot be negative. For a figure of 10,000,000 with
        // 9,000,000 in the tally, the tallied files count at their room on the disk and the other
        // 1,000,000 are added as they are.
        const std::uint64_t tallied =
            std::min<std::uint64_t>(files->bytes(), static_cast<std::uint64_t>(room.copyBytes));
        room.copyRoom = saturatingAdd(saturatingAdd(toBytes(files->roomOn(disk->allocationBytes)),
                                                    room.copyBytes - static_cast<std::int64_t>(tallied)),
                                      recordsOf(*files));
    }
    if (beside && beside->count() > 0) {
        // The count is kept along with the room because the text names both.
        room.besideCount = beside->count();
        room.besideRoom = saturatingAdd(toBytes(beside->roomOn(disk->allocationBytes)), recordsOf(*beside));
    }
    return room;
}

// Builds the text from the inside out: the copies, then the files beside them, then the catalog.
// Each step wraps the one before, so a part that is unknown or zero leaves no trace. The simplest
// result is "15.9 MB to copy"; with a catalog it becomes "15.9 MB to copy and about 87 MB for the
// new catalog".
std::string roomFigures(const DestinationRoom& room) {
    // With a room on the disk both figures are given, and the least size of a file explains the
    // difference: many small files can take far more than their bytes on a disk with large blocks.
    const std::string copies =
        room.copyRoom
            ? fillLocalizedFormat(
                  localized("Conversion.Room.CopiesOnDisk",
                            "What a run's copies take on the destination's disk. Takes 3 %@ parameters: "
                            "their bytes (\"15.9 MB\"), what they take on the disk and the least a file "
                            "takes there (\"128 KB\")",
                            "%1$@ to copy, which take %2$@ on this disk (at least %3$@ a file)"),
                  {sizeText(room.copyBytes), sizeText(*room.copyRoom), diskUnitText(room.allocationBytes)})
            : fillLocalizedFormat(
                  localized("Conversion.Room.Copies",
                            "What a run copies. Takes 1 %@ parameter: the bytes (\"15.9 MB\")", "%@ to copy"),
                  {sizeText(room.copyBytes)});
    // The number of files is held within the signed range before it goes into the counted text,
    // which takes a signed count.
    const std::string copiesAndBeside =
        room.besideRoom
            ? fillLocalizedFormat(
                  localized("Conversion.Room.FilesBeside",
                            "What a run's copies take on the destination's disk, and the files it writes "
                            "beside them (sidecars, previews, the catalog's own files). Takes 3 %@ "
                            "parameters: the copies' figures, what the files beside them take on the disk "
                            "(\"393.2 MB\") and how many they are (\"3000 files written beside them\")",
                            "%1$@, %2$@ for %3$@"),
                  {copies, sizeText(*room.besideRoom),
                   countedText("Conversion.Room.FilesBesideCount",
                               static_cast<std::int64_t>(std::min<std::uint64_t>(
                                   room.besideCount,
                                   static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))),
                               "%d file written beside them", "%d files written beside them")})
            : copies;
    // A folder tree ends here, with no mention of a catalog.
    if (room.catalogBytes <= 0)
        return copiesAndBeside;
    // The journal is worded separately because it is needed only during the writing, though total
    // counts it in full: the disk has to hold both at the same time.
    const std::string catalog =
        room.journalBytes > 0
            ? fillLocalizedFormat(
                  localized("Conversion.Room.CatalogWithJournal",
                            "The room a run's new catalog takes, and its journal more while it is written. "
                            "Takes 2 %@ parameters: the catalog's room and the journal's (\"87 MB\")",
                            "about %1$@ for the new catalog, with %2$@ more while it is written"),
                  {sizeText(room.catalogBytes), sizeText(room.journalBytes)})
            : fillLocalizedFormat(localized("Conversion.Room.Catalog",
                                            "The room a run's new catalog takes. Takes 1 %@ parameter "
                                            "(\"87 MB\")",
                                            "about %@ for the new catalog"),
                                  {sizeText(room.catalogBytes)});
    return fillLocalizedFormat(localized("Conversion.Room.CopiesAndCatalog",
                                         "What a run's copies and its catalog take. Takes 2 %@ parameters: "
                                         "the copies' figures and the catalog's",
                                         "%1$@ and %2$@"),
                               {copiesAndBeside, catalog});
}

// The entry point of the questions. The reasons that make the run impossible go first and to the
// real presenter, since asking about previews is pointless for a disk that cannot take the
// conversion. Then come the notices in one alert, then the cloud. The result is OK or KO, not
// unset.
PreliminaryChecksStatus runPreflightChecks(const PreflightInput& input, AlertPresenter& alerts,
                                           const std::function<void()>& processPhotoStreams, Logger* logger,
                                           const std::function<void()>& chooseAnotherFolder) {
    // The operator stops at the first check that answers, so at most one of these alerts is shown.
    // Having an answer is enough for a refusal, as the only verdict these three give is KO.
    if (checkDestinationKeepsCatalog(input, alerts, chooseAnotherFolder) ||
        checkDestinationHoldsEveryFile(input, alerts, chooseAnotherFolder) ||
        checkDestinationRoom(input, alerts, chooseAnotherFolder))
        return PreliminaryChecksStatus::KO;
    // What applies to this source and destination is said once, in one alert; the question of the
    // cloud's photos, whose answer changes what is read, is asked after it.
    PreflightNotes notes;
    // The results of these checks are ignored on purpose: the notes answer in place of the user,
    // and the question is put to the user in showNotes.
    checkSourceCatalogType(input, notes);
    checkDestinationApplication(input, notes, logger);
    checkPreviews(input, notes);
    checkVideosNotCarried(input, notes);
    checkLeftoversBeside(input, notes);
    // Set around this one check, whose own rule refuses only with the second button. Left on, the
    // rule would also apply to notes taken after it.
    notes.onlySecondButtonCancels = true;
    checkUnreadableMasters(input, notes, logger);
    notes.onlySecondButtonCancels = false;
    if (showNotes(notes.notes, alerts) == PreliminaryChecksStatus::KO)
        return PreliminaryChecksStatus::KO;
    // Asked of the real presenter and after everything else was accepted, because its first button
    // can run processPhotoStreams at once. Asked earlier, it could change the reader for a run
    // that is then declined.
    const PreliminaryChecksStatus cloud = checkCloudSynchronization(input, alerts, processPhotoStreams);
    return cloud == PreliminaryChecksStatus::unset ? PreliminaryChecksStatus::OK : cloud;
}

namespace {

// Chooses among three sentences by what is known: room and free space give the figures, a room
// with a format but no free space gives the named disk, and anything less gives the bare folder. A
// second sentence says what was being written when the disk filled.
std::string fullDiskTextOf(const std::filesystem::path& folder, const std::optional<DestinationRoom>& room,
                           std::optional<std::int64_t> free, const std::optional<TaskSubject>& writing) {
    // With no room, an empty one stands in, whose format is empty too; the name is then just the
    // folder in quotation marks.
    const std::string disk = diskNamed(folder, room.value_or(DestinationRoom{}));
    std::string text =
        room && free ? fillLocalizedFormat(
                           localized("ConversionController.Failure.DiskFullRoom",
                                     "A run that met a full disk. Takes 3 %@ parameters: the folder it "
                                     "wrote into as the disk's name says it (\"'/media/me/Stick' (exFAT)\"), "
                                     "what the run takes (\"15.9 MB to copy and about 87 MB for the new "
                                     "catalog\") and the size that was free before it (\"15.9 MB\")",
                                     "The disk of %1$@ is full: %2$@, %3$@ free."),
                           {disk, roomFigures(*room), sizeText(*free)})
        : room && !room->formatName.empty()
            ? fillLocalizedFormat(localized("ConversionController.Failure.DiskFullNamed",
                                            "A run that met a full disk. Takes 1 %@ parameter: the folder it "
                                            "wrote into as the disk's name says it (\"'/media/me/Stick' "
                                            "(exFAT)\")",
                                            "The disk of %@ is full."),
                                  {disk})
            : fillLocalizedFormat(localized("ConversionController.Failure.DiskFullWithoutSizes",
                                            "A run that met a full disk. Takes 1 %@ parameter: the folder "
                                            "it wrote into",
                                            "The disk of '%@' is full."),
                                  {folder.string()});
    // The file is named only if the subject is a copy and has a name. A copy without a name is
    // therefore worded as the writing of the catalog.
    const bool copying = writing && writing->kind == TaskSubject::Kind::fileCopy && !writing->name.empty();
    text += " " + (copying ? fillLocalizedFormat(localized("ConversionController.Failure.DiskFullCopying",
                                                           "After the full disk: the copy under way. Takes "
                                                           "1 %@ parameter: the file's name",
                                                           "It filled while '%@' was being copied."),
                                                 {writing->name})
                           : localized("ConversionController.Failure.DiskFullWriting",
                                       "After the full disk, when no copy was under way",
                                       "It filled while the catalog was being written."));
    return text;
}

} // namespace

// The amount is given by the caller and is not checked here: a zero or negative one reads as zero
// bytes.
std::string moreRoomText(std::int64_t bytes) {
    return fillLocalizedFormat(localized("ConversionController.Failure.DiskFullMoreRoom",
                                         "After a full disk: how much more room the whole run needs on it. "
                                         "Takes 1 %@ parameter: the size (\"12.4 MB\")",
                                         "The run needs %@ more room there."),
                               {sizeText(bytes)});
}

// For a caller that already has the room calculated with the disk's facts; the text can then give
// the format and the room in blocks.
std::string fullDiskText(const std::filesystem::path& folder, const DestinationRoom& room,
                         std::optional<std::int64_t> free, const std::optional<TaskSubject>& writing) {
    return fullDiskTextOf(folder, room, free, writing);
}

// For a caller that has only plain sizes. The room is made without facts on the disk, so its
// format stays empty and the sentence with the format cannot come from here. Without a size to
// copy no room is made at all, and the catalog's size is then not mentioned even if it was given.
std::string fullDiskText(const std::filesystem::path& folder, std::optional<std::int64_t> toCopy,
                         std::optional<std::int64_t> free, const std::optional<TaskSubject>& writing,
                         std::optional<std::int64_t> catalog) {
    std::optional<DestinationRoom> room;
    if (toCopy)
        room = destinationRoomOf(toCopy, std::nullopt, std::nullopt, catalog, std::nullopt);
    return fullDiskTextOf(folder, room, free, writing);
}

// --- The log header -----------------------------------------------------------------------------

namespace {

// Counts in steps of 1000 and rounds to whole units: 8,200,000,000 bytes become "8 GB", and 999
// stay "999 bytes". The unit is chosen before rounding, so 999,600 gives "1000 KB". TB is the last
// unit, so larger values simply get larger numbers.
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

// The three values go into the format by position: name, yes or no, version. A format passed as
// the key needs its placeholders in that order.
std::string applicationBlock(const char* key, const ApplicationFacts& app) {
    const std::string format =
        localized(key, "The formatting string for the Brontavel log file. Has 3 string parameter.");
    // The application by its name, and where it lies when it is installed.
    const std::string named = app.path ? app.name + " (" + *app.path + ")" : app.name;
    return fillLocalizedFormat(format, {named, app.installed ? "yes" : "no", app.version});
}

} // namespace

// Each step depends on the one before: a kind may have no application, an application may not be
// installed, and an installed one may not tell its version. The name is filled in every case, so
// the log's block has a heading even if nothing was found.
ApplicationFacts applicationFactsOf(CatalogType kind) {
    ApplicationFacts facts;
    facts.name = catalog_type::description(kind);
    const auto app = catalog_type::appType(kind);
    const auto installed = app ? app->applicationURL() : std::nullopt;
    facts.installed = installed.has_value();
    if (installed)
        facts.path = installed->string();
    if (const auto version = installed ? app->appVersion() : std::nullopt)
        facts.version = version->description();
    return facts;
}

std::string logDateText(const Date& date) {
    // Rounded down and not toward zero, so that a moment before 1970 falls into the right second:
    // -0.5 becomes -1 and not 0.
    const std::time_t seconds = static_cast<std::time_t>(std::floor(date.timeIntervalSince1970()));
    std::tm local{};
    // This variant writes into the caller's own structure. The plain localtime shares one between
    // all threads, and another thread's call could change the date in the middle.
    localtime_r(&seconds, &local);
    char text[40];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S%z", &local);
    std::string out = text;
    // "+0100" → "+01:00"; UTC stays an offset too.
    if (out.size() >= 5)
        out.insert(out.size() - 2, ":");
    return out;
}

// Composes the text from its input, section by section, with a line of dashes between them. What
// is unknown leaves out its section together with the separator before it, so no two separators
// follow each other. The system's figures are expected in the input already, as fillSystemFacts
// puts them there.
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
    // The counts are written only if both the photos and the videos are known. With one of them
    // missing the whole section is left out, the albums included.
    if (input.sourceInfo && input.sourceInfo->photoCount && input.sourceInfo->videoCount) {
        const auto& photos = *input.sourceInfo->photoCount;
        const auto& videos = *input.sourceInfo->videoCount;
        lines.push_back(separator);
        // Counted as the summary, the browser and the run's result count them: a raw + JPEG pair is
        // one photo.
        lines.push_back(fmt::format("Theoretical master count: {}", photos.totalMasterCount()));
        lines.push_back(fmt::format("Theoretical version count: {}", photos.versionCount));
        // The total covers supported, unsupported and other videos, so it can be higher than the
        // number of videos that the run is able to convert.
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
    // Facts given by the caller take precedence; the lookup by type fills in when there are none.
    // The argument of value_or is evaluated in both cases, so applicationFactsOf runs even when
    // its result is not used.
    lines.push_back(
        applicationBlock("Source Application: %@\nisInstalled: %@\nVersion: %@",
                         input.sourceApplication.value_or(applicationFactsOf(input.sourceCatalogType))));
    lines.push_back(separator);
    lines.push_back(applicationBlock(
        "Destination Application: %@\nisInstalled: %@\nVersion: %@",
        input.destinationApplication.value_or(applicationFactsOf(input.destinationCatalogType))));
    lines.push_back(separator);
    // An empty catalog name is written as "-", which keeps the line recognisable in the log. The
    // start date goes through logDateText and so carries its offset from UTC.
    lines.push_back(fillLocalizedFormat(
        localized("Conversion of the library: %@\nSource: %@\nStarted: %@",
                  "The formatting string for the Brontavel log file. Has 3 string parameter."),
        {input.catalogName.empty() ? "-" : input.catalogName,
         catalog_type::description(input.sourceCatalogType), logDateText(input.started)}));
    std::string text;
    // Every entry ends with a line break, the last one too, so that what is logged next starts on
    // a line of its own.
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

void fillSystemFacts(LogHeaderInput& input) {
    utsname name{};
    input.systemRelease = uname(&name) == 0 ? name.release : "-";
    // sysconf answers -1 on failure, hence the test of both values before they are multiplied. The
    // casts come first so that the product is formed in 64 unsigned bits. Memory that is not known
    // becomes 0 and shows as "0 bytes".
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    input.physicalMemory = pages > 0 && pageSize > 0
                               ? static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize)
                               : 0;
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    const long configured = sysconf(_SC_NPROCESSORS_CONF);
    // At least one processor is reported, since the code is evidently running on one.
    input.activeProcessorCount = online > 0 ? static_cast<unsigned>(online) : 1;
    // The configured number can be higher than the number online. If it cannot be read it takes
    // the value just set, so this line has to come after the one above.
    input.processorCount = configured > 0 ? static_cast<unsigned>(configured) : input.activeProcessorCount;
}

} // namespace quor
