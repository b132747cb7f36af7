/*
 * Drives a conversion screen: it loads a catalog in the background, shows its summary and
 * timeline, estimates what a conversion would copy and how long it would take, and sets the look
 * of the main button. prepare gives each load a context with a generation number and queues
 * runLoad, which opens the reader and ends in completeLoad or failLoad. Results reach the view
 * through blocks posted to the main queue, where a load that a newer one has replaced is dropped.
 * The summary is shown first; the sizes of the files found on disk follow, and only then an
 * estimate. Helpers at the top do the formatting and the byte arithmetic, which saturates instead
 * of wrapping.
 */
#include "app/src/UI/Conversion/ConversionScreenModel.h"

#include "app/src/DB/CatalogCacheDatabase.h"
#include "app/src/Support/ApplicationLogger.h"
#include "app/src/Support/TextFormat.h"
#include "app/src/UI/Conversion/ConversionConstants.h"
#include "app/src/UI/Conversion/ConversionModel.h"
#include "app/src/UI/Conversion/ConversionRunSupport.h"
#include "app/src/UI/Conversion/ConversionSpeed.h"
#include "app/src/UI/Conversion/SettingsChoices.h"
#include "app/src/UI/Conversion/TimelineGeometry.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"
#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "core/Base/Error.h"
#include "core/Dates/DateFormats.h"
#include "core/Dates/DateFormatter.h"
#include "core/Localization/Localized.h"
#include "platform/Dispatch/Dispatch.h"
#include "platform/PathMapping/FileLookup.h"
#include "platform/PathMapping/PathMapping.h"
#include "platform/UserDefaults/UserDefaults.h"

#include <unicode/timezone.h>

#include <cmath>
#include <future>
#include <limits>
#include <utility>

namespace quor {

namespace {

constexpr const char* catalogErrorMessage =
    "CatalogError error when trying to get a Catalog Opener for content at path";
constexpr const char* unexpectedErrorMessage =
    "Unexpected error when trying to get a Catalog Opener for content at path ";
constexpr const char* preparationFailedMessage =
    "The coordinator failed to prepare the data because of error: ";

// Both bounds are exclusive: a count dated exactly on the lower or upper bound is left out of the
// timeline.
bool insideTimelineRange(const CountOnDate& count) {
    return count.date > timeline::lowerBound() && count.date < timeline::upperBound();
}

// Adds two byte totals; a sum beyond 64 bits saturates (the figures come from the catalog).
std::uint64_t saturatingSum(std::uint64_t a, std::uint64_t b, Logger* logger) {
    // The test subtracts because a + b itself would wrap. With a five below the largest value and
    // b = 10, max - b is ten below it, a is greater, and the largest value is returned.
    if (a > std::numeric_limits<std::uint64_t>::max() - b) {
        // The logger may be null here; the sum is then capped without a message.
        if (logger)
            QUOR_LOG_WARNING(*logger, "byte total {} + {} is beyond 64 bits; kept at the largest value", a,
                             b);
        return std::numeric_limits<std::uint64_t>::max();
    }
    return a + b;
}

std::uint64_t nonNegative(std::int64_t value) {
    // Casting a negative directly would turn -1 into 18446744073709551615 and swamp every total it
    // is added to, so negatives count as zero.
    return value < 0 ? 0 : static_cast<std::uint64_t>(value);
}

// The year, abbreviated stand-alone month and day of a capture date in the user's region. A capture
// date is the photographer's wall clock read in UTC, as every writer writes it: its day is UTC's,
// whatever this computer's zone.
DateDisplay dateParts(Date date) {
    const std::string& locale = defaultDateRegion().localeIdentifier();
    // ICU keeps ownership of the zone that getGMT returns, so each formatter is handed a clone of
    // its own to own and delete.
    const auto utc = [] { return std::unique_ptr<icu::TimeZone>(icu::TimeZone::getGMT()->clone()); };
    // The three formatters are built once, on the first call, with the locale read at that moment,
    // and are reused by later calls.
    static const DateFormatter year("yyyy", locale, utc());
    static const DateFormatter month("LLL", locale, utc());
    static const DateFormatter day("d", locale, utc());
    return {year.string(date), month.string(date), day.string(date)};
}

// Widens [first, last] to `master`'s capture date, when it has one the date rule allows.
void widenCaptureRange(std::optional<Date>& first, std::optional<Date>& last,
                       const MasterCatalogObject& master) {
    const auto date = master.captureDate();
    const auto instant = master.captureInstant();
    // An object without a date, or with an implausible one, leaves the range as it was. One bad
    // date such as a camera's unset clock therefore can't stretch the range.
    if (!date || !instant || !capture_dates::isPlausible(*instant))
        return;
    // The two ends are tested separately, not as either-or, because the first date found must set
    // both. After that 2010, 2005 and 2015 give first 2005 and last 2015, and the ends are either
    // both set or both empty.
    if (!first || *date < *first)
        first = *date;
    if (!last || *date > *last)
        last = *date;
}

DateDisplay placeholderDate() {
    return {conversion_screen::shortPlaceholder, conversion_screen::shortPlaceholder,
            conversion_screen::shortPlaceholder};
}

// Gives text in all cases: a null error, or one whose description is empty, yields the localized
// fallback, so the error view is never left without a detail.
std::string errorDetail(std::exception_ptr error) {
    std::string detail = error ? describe(error) : std::string();
    if (detail.empty())
        detail = localized("No error details were available.",
                           "Message shown when no error details are available.");
    return detail;
}

} // namespace

// Groups digits by three from the right with spaces: 1234567 gives "1 234 567" and -1234 gives "-1
// 234". The sign is added last, so it doesn't count as a digit.
std::string spaceGroupedNumber(std::int64_t value) {
    const bool negative = value < 0;
    // Through the unsigned magnitude, so the smallest value has one too.
    std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A space goes in where the number of digits still to come is a multiple of three. For
        // 1234567 that is at index 1 (six left) and index 4 (three left). The i > 0 test keeps
        // "123" from starting with a space.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ' ';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

// Writes a duration in days, hours, minutes and seconds, leaving out units that are zero: 90061
// gives "1d 1h 1m 1s" and 3605 gives "1h 5s". Rounding comes before the split, so 59.6 becomes
// "1m" and not "60s". Negative, infinite and NaN input counts as zero and gives "0s".
std::string abbreviatedDuration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0)
        seconds = 0;
    // Whole seconds, rounded as a clock shows them; capped far beyond any real estimate.
    const double capped = std::min(std::round(seconds), 1e15);
    // Converting a double that doesn't fit the integer type is undefined behaviour; the cap above
    // keeps the value well inside 64 bits.
    auto total = static_cast<std::int64_t>(capped);
    const std::int64_t days = total / 86400;
    total %= 86400;
    const std::int64_t hours = total / 3600;
    total %= 3600;
    const std::int64_t minutes = total / 60;
    const std::int64_t secs = total % 60;
    std::string text;
    // Skips zero units and puts a space only between units already written, which is why the calls
    // below must run from the largest unit to the smallest.
    auto add = [&text](std::int64_t value, const char* unit) {
        if (value == 0)
            return;
        if (!text.empty())
            text += ' ';
        text += std::to_string(value) + unit;
    };
    add(days, "d");
    add(hours, "h");
    add(minutes, "m");
    add(secs, "s");
    return text.empty() ? "0s" : text;
}

// Embedded files always count, referenced ones only when they are copied, videos only when they
// are kept. With masters of 100 embedded and 50 referenced bytes and videos of 30 and 20, copying
// everything gives 200, leaving out the videos gives 150, and leaving out the references but
// keeping the videos gives 130.
ConversionEstimate estimateConversion(const CatalogFileSize& masterSize, const CatalogFileSize& videoSize,
                                      std::int64_t versionCount, bool copyReferencedFiles, bool ignoreVideos,
                                      Logger* logger) {
    std::uint64_t bytes = masterSize.embedded;
    if (copyReferencedFiles)
        bytes = saturatingSum(bytes, masterSize.referenced, logger);
    if (!ignoreVideos) {
        bytes = saturatingSum(bytes, videoSize.embedded, logger);
        if (copyReferencedFiles)
            bytes = saturatingSum(bytes, videoSize.referenced, logger);
    }
    ConversionEstimate estimate;
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    // The total is unsigned and may be as large as 64 bits allow, while the estimate holds a
    // signed value. Taking the minimum first keeps a huge total from turning negative in the cast.
    estimate.bytes = static_cast<std::int64_t>(std::min(bytes, largest));
    // The file tallies follow the same choices as the bytes above. A change to one set of
    // conditions must be made to the other, or the tally and the byte total will describe
    // different files.
    estimate.files.add(masterSize.embeddedFiles);
    if (copyReferencedFiles)
        estimate.files.add(masterSize.referencedFiles);
    if (!ignoreVideos) {
        estimate.files.add(videoSize.embeddedFiles);
        if (copyReferencedFiles)
            estimate.files.add(videoSize.referencedFiles);
    }
    // A plain pace for versions and bytes, taken from the unsigned total before it is capped. What
    // this machine and the target disk add is worked in later, by updateEstimatedSizeFor.
    estimate.seconds = static_cast<double>(versionCount) * conversion_speed::secondsPerVersion +
                       static_cast<double>(bytes) * conversion_speed::secondsPerByte;
    return estimate;
}

namespace {

// Adds the size of the file at `storedPath` when it lies here (a Mac volume's path where that volume
// is mounted), saturating, and the file to `files`.
void addFileHere(std::uint64_t& total, FileRoomTally& files, const std::optional<std::string>& storedPath,
                 const PathMapping& mapping) {
    // A file with no stored path, or with an empty one, adds neither bytes nor a tally entry.
    if (!storedPath || storedPath->empty())
        return;
    const std::filesystem::path here = mapping.resolve(*storedPath);
    const auto bytes = FileLookup::current().fileSize(here);
    // Without a size from the lookup the file is not counted, so a referenced file on a disk that
    // isn't connected adds nothing to the estimate.
    if (!bytes)
        return;
    const auto add = static_cast<std::uint64_t>(*bytes);
    // The same overflow test as in saturatingSum, without a log entry since there is no logger
    // here.
    total = total > std::numeric_limits<std::uint64_t>::max() - add
                ? std::numeric_limits<std::uint64_t>::max()
                : total + add;
    files.add(add, here.string());
}

} // namespace

// Asks the reader by cast which kinds of files it lists. A reader without masters leaves
// sizes.masters empty, which the caller takes as "no estimate possible"; one without videos leaves
// the video sizes as they were constructed.
CopyableFilesSize copyableFilesSize(CatalogHelper& reader, const VolumeProvider& provider) {
    const PathMapping mapping(provider);
    CopyableFilesSize sizes;
    // What the catalog itself says of its files (their paths, whether each is a reference): a folder
    // reader lists them without reading one, and only each file's size is asked of the disk.
    if (auto* masters = dynamic_cast<HasMasters*>(&reader)) {
        // Filled apart and assigned after the loop, so a reader that lists no master at all still
        // gives a present, zero size, distinct from a reader that can't list masters.
        CatalogFileSize found;
        for (const auto& master : masters->listedMasters()) {
            if (!master)
                continue;
            // The date is taken before any file is looked for, so a master whose file is missing
            // from this computer still widens the range.
            widenCaptureRange(sizes.firstCaptureDate, sizes.lastCaptureDate, *master);
            const bool reference = master->fileIsReference();
            std::uint64_t& total = reference ? found.referenced : found.embedded;
            FileRoomTally& files = reference ? found.referencedFiles : found.embeddedFiles;
            addFileHere(total, files, master->masterPath(), mapping);
            // The second file of a pair goes into the same total and tally as its master: an
            // embedded pair of 20 MB and 5 MB adds 25 MB to the embedded total.
            if (paired_files::isPair(*master))
                addFileHere(total, files, master->pairedFilePath(), mapping);
        }
        sizes.masters = found;
    }
    if (auto* videos = dynamic_cast<HasVideos*>(&reader))
        for (const auto& video : videos->listedVideos())
            if (video) {
                // Videos widen the same date range as masters do, whether or not the videos are
                // later left out of the conversion.
                widenCaptureRange(sizes.firstCaptureDate, sizes.lastCaptureDate, *video);
                const bool reference = video->fileIsReference();
                addFileHere(reference ? sizes.videos.referenced : sizes.videos.embedded,
                            reference ? sizes.videos.referencedFiles : sizes.videos.embeddedFiles,
                            video->videoPath(), mapping);
            }
    return sizes;
}

// Fills in each service the caller left unset, so the other methods can dereference the cache, the
// defaults and the logger without testing them. Nothing is subscribed here: weak_from_this gives
// an empty pointer until a shared_ptr owns the object, so observeDestinationChoice and prepare
// must be called after that.
ConversionScreenModel::ConversionScreenModel(ConversionView& view, Services services)
    : destinationTabButtonSize(conversion_constants::destinationTabButtonSize), _view(view),
      _services(std::move(services)) {
    if (!_services.cache)
        _services.cache = &CatalogCacheDatabase::shared();
    if (!_services.defaults)
        _services.defaults = &UserDefaults::standard();
    if (!_services.logger)
        _services.logger = applicationLogger();
    // The caller may supply its own way to open a catalog; otherwise the factory picks the reader
    // from the path.
    if (!_services.makeReader)
        _services.makeReader = [](const std::string& path, const CatalogHelperConfiguration& configuration) {
            return CatalogHelperFactory::getCatalogHelper(path, configuration);
        };
    if (!_services.now)
        _services.now = [] { return Date::now(); };
}

// The observers hold only weak pointers and would do nothing once the model is gone, but the
// option holders belong to the shared ConversionModel, so without this their subscriptions would
// pile up there.
ConversionScreenModel::~ConversionScreenModel() {
    _idleStateSubscription.dispose();
    for (const Disposable& subscription : _optionSubscriptions)
        subscription.dispose();
    disposeBag.disposeAll();
}

// Runs a block on the main queue with the model kept alive for its duration. Whether the model
// still exists and the view is still attached is tested when the block's turn comes, not when it
// is posted. A block that fails the test is dropped along with its captures, which completeLoad
// relies on to end its wait.
void ConversionScreenModel::postToMain(std::function<void(ConversionScreenModel&)> block) {
    std::weak_ptr<ConversionScreenModel> weak = weak_from_this();
    DispatchQueue::main().async([weak, block = std::move(block)] {
        if (auto self = weak.lock(); self && self->_viewAttached)
            block(*self);
    });
}

bool ConversionScreenModel::usesAnimatedLoading() const {
    return conversion_screen::usesAnimatedLoading(catalogToConvertEstimatedSize,
                                                  inputCatalogIsComingFromADrop);
}

// --- Set-up and hand-over --------------------------------------------------------------------------

void ConversionScreenModel::updateLoadingAppearance(bool viewLoaded) {
    if (!viewLoaded)
        return;
    // The reset is queued while the loading look is set at once. Called on the main thread, this
    // prepares the look first and clears the summary on a later pass of the queue.
    postToMain([](ConversionScreenModel& self) { self._view.resetSummaryDisplay(); });
    _view.prepareLoadingLook(usesAnimatedLoading());
}

// The location is stored before prepare, which reads it. The mode is applied after prepare has
// returned but, when called on the main thread, before any posted block runs. If the load fails at
// once for want of a location, the error's CannotConvert mode therefore comes last and stays.
void ConversionScreenModel::setCatalogToConvert(const std::optional<CatalogLocation>& newLocation,
                                                ConversionViewMode mode, bool comingFromDrop) {
    inputCatalogIsComingFromADrop = comingFromDrop;
    location = newLocation;
    _view.placeDroppedCatalogIcon(sourceCatalogType);
    prepare();
    displayMode = mode;
    applyDisplayMode();
}

void ConversionScreenModel::applyDisplayMode() {
    _view.applyDisplayMode(displayMode);
}

// --- Loading look ----------------------------------------------------------------------------------

void ConversionScreenModel::beginLoadingAppearance() {
    // Read now and carried into the block, so a change to the estimated size or the drop flag
    // before the block runs doesn't alter the choice.
    const bool animated = usesAnimatedLoading();
    postToMain([animated](ConversionScreenModel& self) { self._view.beginLoadingAppearance(animated); });
}

void ConversionScreenModel::endLoadingAppearance() {
    const bool animated = usesAnimatedLoading();
    postToMain([animated](ConversionScreenModel& self) { self._view.endLoadingAppearance(animated); });
}

void ConversionScreenModel::showBottomView(BottomViewType type) {
    // The type is recorded even when no view is attached; only the drawing is skipped.
    _currentBottomViewType = type;
    // A run's last blocks can arrive after the screen closed.
    if (_viewAttached)
        _view.showBottomView(type);
}

void ConversionScreenModel::setConvertButtonEnabled(bool enabled) {
    if (_viewAttached)
        _view.setConvertButtonEnabled(enabled);
}

// Looks first for the corrupted code of a CatalogError and then for known phrases in the
// description, since an error from a lower layer may arrive with nothing but its text. A null
// error is not damage.
bool isDamagedCatalogError(std::exception_ptr error) {
    if (!error)
        return false;
    if (const auto catalogError = errorAs<CatalogError>(error);
        catalogError && catalogError->code() == CatalogError::Code::corrupted)
        return true;
    // SQLite's own words for a file that is no (longer a) database.
    const std::string text = describe(error);
    // Any position in the text will do, so a phrase wrapped in a longer message still counts. The
    // comparison is case-sensitive.
    for (const char* sign : {"database disk image is malformed", "file is not a database",
                             "file is encrypted or is not a database"})
        if (text.find(sign) != std::string::npos)
            return true;
    return false;
}

// Works out the text on the calling thread and leaves all changes to the view to one posted block,
// so the error, the emptied timeline and the new mode appear together. Without a location the file
// name in the damage message is empty.
void ConversionScreenModel::showLoadingError(std::exception_ptr error) {
    std::string detail = errorDetail(error);
    if (isDamagedCatalogError(error)) {
        // The reader's own words go to the log; the person is told what it means.
        const std::string file =
            location && location->url ? location->url->filename().string() : std::string();
        detail = fillLocalizedFormat(localized("ConversionController.Error.DamagedCatalog",
                                               "The detail shown when a catalog file is damaged. Takes 1 %@ "
                                               "parameter that is the file's name",
                                               "This catalog file is damaged and cannot be read: %@"),
                                     {file});
    }
    postToMain([detail = std::move(detail)](ConversionScreenModel& self) {
        LoadingErrorDisplay display;
        // No date of the catalog is known: none is shown.
        display.today = DateDisplay{conversion_screen::shortPlaceholder, conversion_screen::shortPlaceholder,
                                    conversion_screen::shortPlaceholder};
        display.lastEditText =
            localized("ConversionController.Label.LastEditError", "Last edit label when an error is shown");
        display.detail = detail;
        // With no summary on record, showWrittenDateRange has nothing to redraw over the error
        // view.
        self._shownSummary.reset();
        self._view.showLoadingError(display);
        self._view.clearTimeline();
        // The mode changes before it is applied, and stays until another catalog is set or
        // enableConversionAction is called.
        self.displayMode = ConversionViewMode::CannotConvert;
        self.applyDisplayMode();
        self.showBottomView(BottomViewType::BottomViewError);
    });
}

// Sets the conversion mode whichever one came before. In the analysis-only mode convertButtonLook
// doesn't enable the idle button; after this call it does.
void ConversionScreenModel::enableConversionAction() {
    displayMode = ConversionViewMode::Conversion;
    applyDisplayMode();
}

void ConversionScreenModel::backIfErrorAction() {
    if (completionHandler)
        completionHandler();
}

// --- Run state -------------------------------------------------------------------------------------

ConvertButtonLook ConversionScreenModel::convertButtonLook(ConversionState state) const {
    // Works out the look without touching the view, from the state, the display mode and the
    // destination folder. The enabled member is optional: a look that leaves it unset makes no
    // statement about whether the button can be pressed.
    ConvertButtonLook look;
    switch (state) {
    case ConversionState::idle:
        // The button leads to the page where the destination folder is chosen.
        look.title =
            localized("ConversionController.Action.Next", "The button leading to the folder page", "Next");
        look.toolTip = localized("ConversionController.Tooltip.Next", "The tooltip of the Next button",
                                 "Choose the folder the conversion writes into");
        // The way back to the previous step is visible in the browse state alone; the other three
        // states set it to zero.
        look.previousStepAlpha = 0;
        if (displayMode != ConversionViewMode::AnalysisOnly)
            look.enabled = true;
        break;
    case ConversionState::browse:
        look.title = localized("ConversionController.Action.Convert", "The convert action label");
        look.toolTip =
            localized("ConversionController.Tooltip.Convert", "Start the conversion of the selected library");
        look.previousStepAlpha = 1;
        // Conversion can start only with a folder chosen. An optional that holds an empty path
        // counts as no folder.
        look.enabled = destinationURL.has_value() && !destinationURL->empty();
        break;
    case ConversionState::running:
        look.title = localized("ConversionController.Action.Cancel",
                               "The CANCEL action button name in the Conversion screen.");
        look.toolTip = localized("ConversionController.Tooltip.Cancel",
                                 "Cancel the conversion of the selected Aperture");
        look.previousStepAlpha = 0;
        look.enabled = true;
        break;
    case ConversionState::finished:
        look.title = localized("ConversionController.Action.Done",
                               "The DONE action button name in the Conversion screen.");
        look.toolTip = localized("ConversionController.Tooltip.BackForNew",
                                 "Want to convert another library? It's this way.");
        look.previousStepAlpha = 0;
        look.enabled = true;
        break;
    }
    return look;
}

// The look is worked out inside the posted block, not when the state changes, so it reflects the
// display mode and the destination folder at the time the main queue reaches it.
void ConversionScreenModel::subscribeIdleStateObserver() {
    // One observer for the screen: a new load replaces the former one instead of adding another.
    _idleStateSubscription.dispose();
    std::weak_ptr<ConversionScreenModel> weak = weak_from_this();
    _idleStateSubscription =
        idleState.asObservable().subscribe(Observer<ConversionState>([weak](ConversionState state) {
            if (auto self = weak.lock())
                self->postToMain([state](ConversionScreenModel& model) {
                    model._view.applyConvertButtonLook(model.convertButtonLook(state));
                });
        }));
}

// --- Loading ---------------------------------------------------------------------------------------

CatalogHelperConfiguration ConversionScreenModel::catalogHelperConfiguration() const {
    CatalogHelperConfiguration configuration;
    // The user's setting decides only whether metadata is read from the image files. The two
    // options added below hold for every load.
    const bool skipIO = _services.defaults->value(conversion_constants::skipReadingIOProperties);
    if (skipIO)
        configuration.add(CatalogHelperConfigurationOption::skipReadMetadataFromDisk);
    configuration.add(CatalogHelperConfigurationOption::populateIPTCLocationFromGPS);
    configuration.add(CatalogHelperConfigurationOption::skipReadRawDataFromDisk);
    const std::string rule(41, '-');
    QUOR_LOG_INFO(
        *_services.logger, "\n{}\nCatalog Access Configuration\n{}\n - skip IO access for RAW data\n{}", rule,
        skipIO ? " - skip IO access of images for metadata" : " - use IO access of images for metadata",
        rule);
    return configuration;
}

// Puts the screen back to its state before any summary. The caller must be on the main queue, as
// the view is changed directly.
void ConversionScreenModel::resetScreen() {
    _shownSummary.reset();
    _view.updateTopBar(location);
    showBottomView(BottomViewType::BottomViewOptions);
    ConvertButtonLook look = convertButtonLook(ConversionState::idle);
    // Takes the idle title and tooltip but leaves open whether the button is enabled, so that this
    // reset doesn't override what the state observer decides.
    look.enabled.reset();
    _view.applyConvertButtonLook(look);
    _view.resetProgressDisplay();
    _view.clearTimeline();
}

// Tells whether a load is still the latest one. If load 1 is running when another catalog is
// picked, _generation becomes 2, and the blocks of load 1 find 1 != 2 and leave the screen alone.
bool ConversionScreenModel::isCurrent(const CatalogLoadContext& context) const {
    return context.generation == _generation;
}

// Starts a load and returns without waiting for it. The observer is subscribed before the idle
// state is set, so it sees that change, and the screen reset is posted before the load is queued,
// so it comes ahead of the load's own results.
void ConversionScreenModel::prepare() {
    subscribeIdleStateObserver();
    idleState.accept(ConversionState::idle);
    beginLoadingAppearance();
    postToMain([](ConversionScreenModel& self) { self.resetScreen(); });

    auto context = std::make_shared<CatalogLoadContext>();
    // Raising the number outdates every earlier load from here on, even if this one fails right
    // away.
    context->generation = ++_generation;
    context->location = location;
    if (!location || !location->url) {
        // Nothing can be loaded: end the loading look on the error view rather than leave it spinning.
        failLoad(context,
                 std::make_exception_ptr(CatalogError::cannotLoad(localized(
                     "ConversionController.Error.NoCatalogLocation", "The catalog has no location"))));
        return;
    }
    // A catalog seen before starts with its cached date counts, which are taken as current until
    // openReader has compared the signatures. A location without a signature is treated like a new
    // catalog.
    if (const auto digest = location->signature()) {
        if (auto record = _services.cache->catalogAnalytics(*digest)) {
            context->countOnDates = std::move(record->countOnDates);
            context->cachedSignature = std::move(record->signature);
            context->needsCacheUpdate = false;
            context->hadCacheEntry = true;
        }
    }
    // Counted before the work is queued, so a load that is waiting to start is already included.
    ++*_loadsInFlight;
    DispatchQueue queue("io.quor.ConversionViewController.CatalogLoading",
                        DispatchQueue::Attributes::concurrent, QualityOfService::background);
    std::weak_ptr<ConversionScreenModel> weak = weak_from_this();
    // The block holds its own copy of the counter's pointer. By the time the count goes down the
    // model may already be destroyed, and going through the model would then fail.
    auto inFlight = _loadsInFlight;
    queue.async([weak, context, inFlight] {
        // From here until runLoad returns the model is held alive. If it is gone before the block
        // starts, the load is skipped but the count still goes down.
        if (auto self = weak.lock())
            self->runLoad(context);
        --*inFlight;
    });
}

// Runs on the background queue and ends in either failLoad or completeLoad. Errors thrown while
// opening are caught here, so they reach the screen as an error view instead of escaping the
// queue's block.
void ConversionScreenModel::runLoad(std::shared_ptr<CatalogLoadContext> context) {
    std::optional<CatalogInfo> info;
    try {
        info = openReader(*context);
    } catch (...) {
        failLoad(context, std::current_exception());
        return;
    }
    // An empty result means that no reader was made or that the reader refused to load; neither
    // case throws, so an error is made for it here.
    if (!info) {
        failLoad(context, std::make_exception_ptr(CatalogError::cannotLoad(localized(
                              "ConversionController.Error.NoReader", "No reader could open the catalog"))));
        return;
    }
    completeLoad(context, std::move(*info));
}

// Opens and loads the reader, then gathers what the summary needs into the context without
// touching the view. The reader is stored in the context before it loads, so that after a failure
// failLoad can still unload it. The location's path must exist, which prepare has checked.
std::optional<CatalogInfo> ConversionScreenModel::openReader(CatalogLoadContext& context) {
    Logger& logger = *_services.logger;
    const std::filesystem::path url = *context.location->url;
    try {
        const CatalogHelperConfiguration configuration = catalogHelperConfiguration();
        context.reader = _services.makeReader(url.string(), configuration);
        if (!context.reader)
            return std::nullopt;
        // Picking a catalog is the load the user asks for; the run's later steps find it loaded.
        if (!context.reader->reload(CatalogLoadingHint::standard))
            return std::nullopt;
        CatalogInfo info = context.reader->getInfo();
        context.catalogInfo = info;
        // A catalog seen before is compared now, since its cached counts may be stale; for a new one
        // the signature only names the cache entry and is taken after the summary is on screen.
        if (context.hadCacheEntry) {
            // May raise needsCacheUpdate. The counts are then cleared, and that in turn makes the
            // timeline below be read afresh.
            compareSignature(context);
            // Counts of a catalog that changed since they were cached are read again.
            if (context.needsCacheUpdate)
                context.countOnDates.clear();
        }
        if (auto masters = std::dynamic_pointer_cast<HasMasters>(context.reader)) {
            // A reader that isn't a HasMasters leaves the size empty, which is not the same as
            // zero bytes. The referenced figure goes first and the managed one second, as the
            // embedded size; swapping them would still compile.
            const FilesSize size = masters->masterFilesSize();
            context.readerMasterSize =
                CatalogFileSize{nonNegative(size.referencedBytes), nonNegative(size.managedBytes), size.flag};
        }
        if (auto videos = std::dynamic_pointer_cast<HasVideos>(context.reader)) {
            const FilesSize size = videos->videoFilesSize();
            context.readerVideoSize =
                CatalogFileSize{nonNegative(size.referencedBytes), nonNegative(size.managedBytes), size.flag};
        }
        // Reading the dates from the catalog is skipped when the cache supplied them. Empty covers
        // a new catalog, a changed one, and a cached one that had no counts.
        if (context.countOnDates.empty())
            if (auto timeline = std::dynamic_pointer_cast<HasTimeline>(context.reader))
                context.readerCountOnDates = timeline->getPhotoDates();
        return info;
    } catch (const CatalogError&) {
        // A CatalogError is passed on unchanged so that isDamagedCatalogError can still read its
        // code. The other exceptions are turned into a CatalogError that carries their
        // description, leaving only the words to go by.
        QUOR_LOG_ERROR(logger, "{}", catalogErrorMessage);
        throw;
    } catch (const std::exception&) {
        QUOR_LOG_ERROR(logger, "{}", unexpectedErrorMessage);
        throw CatalogError::cannotLoad(describe(std::current_exception()));
    } catch (...) {
        QUOR_LOG_ERROR(logger, "{}", unexpectedErrorMessage);
        throw CatalogError::cannotLoad(errorDetail(nullptr));
    }
}

// Takes the reader's current signature and keeps its hash, which is later stored with the cache
// entry. It can raise needsCacheUpdate but never clears it: equal hashes leave the false that
// prepare set for a cached catalog.
void ConversionScreenModel::compareSignature(CatalogLoadContext& context) {
    const auto signature = context.reader->signature();
    context.signatureHash = signature ? signature->hash() : std::string();
    if (context.signatureHash != context.cachedSignature)
        context.needsCacheUpdate = true;
}

// Shows the summary, then the sizes and the estimate, and updates the cache last. It waits for
// blocks on the main queue, so it must run on another thread; called on the main thread it would
// wait for itself forever.
void ConversionScreenModel::completeLoad(const std::shared_ptr<CatalogLoadContext>& context,
                                         CatalogInfo info) {
    // Held through a shared pointer because a std::function must be copyable and a std::promise
    // can only be moved.
    auto shown = std::make_shared<std::promise<bool>>();
    std::future<bool> displayed = shown->get_future();
    // Only the posted block holds the promise: a block dropped unrun (a detached view, a quitting
    // application) breaks it, and the wait below ends.
    postToMain([context, info = std::move(info), shown = std::move(shown)](ConversionScreenModel& self) {
        // This reader never became the screen's, so nobody else will unload it; that is done here
        // before the load is given up.
        if (!self.isCurrent(*context)) {
            if (context->reader)
                context->reader->unLoadAndForget();
            shown->set_value(false);
            return;
        }
        self.acHelper = context->reader;
        self.showCatalogSummary(info, *context);
        shown->set_value(true);
    });
    bool wasShown = false;
    try {
        // Besides telling whether the summary was shown, this wait orders the threads: the main
        // queue's block fills the byte totals and date counts in the context, and they are read
        // below for the cache.
        wasShown = displayed.get();
    } catch (const std::future_error&) {
        // The main queue dropped the block (the application is quitting): nothing was shown.
        return;
    }
    if (!wasShown || !showCopyableSizes(context))
        return;
    // For a new catalog the signature is taken only now. If that fails the catalog is not cached,
    // but the summary and the estimate stay on screen.
    if (!context->hadCacheEntry) {
        try {
            compareSignature(*context);
        } catch (...) {
            QUOR_LOG_ERROR(*_services.logger, "The catalog's signature could not be taken: {}",
                           describe(std::current_exception()));
            return;
        }
    }
    // A cached catalog with an unchanged signature ends here, and its entry is not written again.
    if (!context->needsCacheUpdate)
        return;
    if (const auto digest = context->location->signature())
        _services.cache->addCatalogFor(*digest, *context->catalogInfo, context->masterFilesSize,
                                       context->videoFilesSize, context->countOnDates,
                                       context->signatureHash);
}

// Measures the files on the calling thread, then shows the outcome on the main queue and waits for
// that. Returns false only if the block was dropped. A failed measurement or a load that is no
// longer current still gives true, so the caller goes on to the cache.
bool ConversionScreenModel::showCopyableSizes(const std::shared_ptr<CatalogLoadContext>& context) {
    std::optional<CopyableFilesSize> sizes;
    try {
        sizes = copyableFilesSize(*context->reader);
    } catch (...) {
        QUOR_LOG_ERROR(*_services.logger, "The sizes of the catalog's files could not be taken: {}",
                       describe(std::current_exception()));
    }
    auto shown = std::make_shared<std::promise<void>>();
    std::future<void> done = shown->get_future();
    postToMain([context, sizes, shown = std::move(shown)](ConversionScreenModel& self) {
        if (self.isCurrent(*context)) {
            // The dates come from the same pass over the files as the sizes, so without sizes the
            // reader's own range stays on screen.
            if (sizes)
                self.showWrittenDateRange(*sizes);
            // No estimate without the masters' sizes: never one made of the catalog shown before.
            self.masterCatalogFileSize = sizes ? sizes->masters : std::nullopt;
            self.videosCatalogFileSize = sizes ? sizes->videos : CatalogFileSize{};
            if (self.masterCatalogFileSize)
                self.updateEstimatedSizeFor(*self.masterCatalogFileSize, *self.videosCatalogFileSize,
                                            self.versionsCount);
            else {
                // Clears each figure derived from sizes, since the ones held could belong to an
                // earlier destination or catalog.
                self.assumedPaceSeconds.reset();
                self.estimatedCopyBytes.reset();
                self.estimatedCopyFiles.reset();
                self.estimatedCatalogBytes.reset();
                self.estimatedJournalBytes.reset();
                self.estimatedBesideFiles.reset();
                self._view.showEstimate(std::nullopt);
            }
        }
        shown->set_value();
    });
    try {
        done.get();
    } catch (const std::future_error&) {
        return false; // the main queue dropped the block: the application is quitting
    }
    return true;
}

// Logs the error as it was described, then cleans up on the main queue. The reader is unloaded
// even if the load is outdated, but then the view is left alone, as it belongs to the newer load.
void ConversionScreenModel::failLoad(const std::shared_ptr<CatalogLoadContext>& context,
                                     std::exception_ptr error) {
    std::string detail = describe(error);
    QUOR_LOG_ERROR(*_services.logger, "{}{}", preparationFailedMessage, detail);
    postToMain([context, error](ConversionScreenModel& self) {
        if (context->reader)
            context->reader->unLoadAndForget();
        if (!self.isCurrent(*context))
            return;
        self.acHelper = nullptr;
        // Called on the view directly, as this already runs on the main queue. The loading look
        // thus ends before the block that showLoadingError posts brings up the error.
        self._view.endLoadingAppearance(self.usesAnimatedLoading());
        self.showLoadingError(error);
    });
}

// --- Summary ---------------------------------------------------------------------------------------

void ConversionScreenModel::showCatalogSummary(const CatalogInfo& info, CatalogLoadContext& context) {
    // Runs on the main queue from completeLoad, after acHelper has been set. It fills the display
    // from the catalog's info and also writes byte totals and date counts into the context, which
    // completeLoad later hands to the cache.
    Logger& logger = *_services.logger;
    _view.endLoadingAppearance(usesAnimatedLoading());
    if (const auto json = info.toJSON())
        QUOR_LOG_DEBUG(logger, "Catalog info \n {}\n", *json);

    CatalogSummaryDisplay display;
    const std::string placeholder = conversion_screen::countPlaceholder;
    if (info.photoCount) {
        const CatalogPhotoCount& photos = *info.photoCount;
        MasterCountDisplay masters;
        masters.totalText = spaceGroupedNumber(photos.totalMasterCount());
        // Without pairs the counter is the plain total. With 1500 masters of which 200 are pairs
        // it reads "1 500(200)".
        if (photos.dualFormatMasterCount < 1) {
            masters.label = localized("MASTERS", "A label for masters in capital letters");
            masters.counterText = masters.totalText;
        } else {
            masters.label = localized("MASTERS (in PAIRS)",
                                      "A label for masters with the mention of RAW/JPG pairs in parenthesis");
            masters.pairText = spaceGroupedNumber(photos.dualFormatMasterCount);
            masters.counterText = masters.totalText + "(" + *masters.pairText + ")";
        }
        display.masters = masters;
        display.versionText = spaceGroupedNumber(photos.versionCount);
        versionsCount = photos.versionCount;
    }
    // Set to zero first, so that a catalog without a video count doesn't inherit the count of the
    // one shown before.
    videoVersionsCount = 0;
    if (info.videoCount) {
        display.videoText = std::to_string(info.videoCount->versionCount);
        videoVersionsCount = info.videoCount->versionCount;
    }
    // The placeholder stands for "not known", as opposed to a reader that reports zero masters to
    // download.
    display.cloudMastersText =
        info.cloudUsage ? std::to_string(info.cloudUsage->mastersToDownload) : placeholder;
    display.albumText = std::to_string(info.albumCount);
    display.faceText = std::to_string(info.faceCount);
    display.startDate = info.startDate ? dateParts(*info.startDate) : placeholderDate();
    display.endDate = info.endDate ? dateParts(*info.endDate) : placeholderDate();
    if (info.lastEditDate) {
        const std::string format = localized("ConversionController.Label.LastEdit",
                                             "The last edit label. Takes 1 string %@ parameter");
        const auto text = formatText(format, {mediumDateText(*info.lastEditDate)});
        // If the date can't be put into the localized text, the bare format is shown rather than
        // nothing.
        display.lastEditText = text ? *text : format;
    } else {
        display.lastEditText = localized("ConversionController.Label.LastEditUnknown",
                                         "Last edit label when the date is unknown");
    }
    _view.showCatalogSummary(display);
    // Kept so that showWrittenDateRange can change the dates alone once the files have been looked
    // at.
    _shownSummary = display;

    // The reader's byte totals are the catalog's size, which the cache keeps. The estimate is made of
    // the files that lie here, once they were looked for (showCopyableSizes): until then none is
    // shown, never one made of the catalog shown before.
    if (const auto& record = context.readerMasterSize)
        context.masterFilesSize = saturatingSum(record->referenced, record->embedded, &logger);
    if (const auto& record = context.readerVideoSize)
        context.videoFilesSize = saturatingSum(record->referenced, record->embedded, &logger);
    // With both sizes empty refreshEstimatedSize does nothing, so changing an option or the
    // destination while the files are still being measured can't bring up an estimate.
    masterCatalogFileSize.reset();
    videosCatalogFileSize.reset();
    assumedPaceSeconds.reset();
    estimatedCopyBytes.reset();
    estimatedCopyFiles.reset();
    estimatedCatalogBytes.reset();
    estimatedJournalBytes.reset();
    estimatedBesideFiles.reset();
    _view.showEstimate(std::nullopt);

    // Only counts read from the reader just now are filtered to the timeline's range; cached ones
    // are shown as they are. The filtered list stays in the context and is what the cache
    // receives.
    if (context.countOnDates.empty() && context.readerCountOnDates) {
        for (const CountOnDate& count : *context.readerCountOnDates)
            if (insideTimelineRange(count))
                context.countOnDates.push_back(count);
    }
    _view.showTimeline(context.countOnDates);
}

void ConversionScreenModel::showWrittenDateRange(const CopyableFilesSize& sizes) {
    // The reader's own range stands where the catalog lists no date with its files. Where it does,
    // the range is that of the dates written: a summary range taken from other columns (a Luminar
    // catalog's EXIF dates, where a photo without one is written at its file's creation date) would
    // leave written photos outside it.
    if (!_shownSummary || !sizes.firstCaptureDate || !sizes.lastCaptureDate)
        return;
    // Changes a copy and compares it with what is shown. The dates are compared as displayed text,
    // so a range that differs only by the time of day doesn't redraw the summary.
    CatalogSummaryDisplay display = *_shownSummary;
    display.startDate = dateParts(*sizes.firstCaptureDate);
    display.endDate = dateParts(*sizes.lastCaptureDate);
    if (display == *_shownSummary)
        return;
    _view.showCatalogSummary(display);
    _shownSummary = display;
}

// Recomputes the figures for the current destination and its options, then shows the bytes and the
// time. The figures are kept in members as well; among them assumedPaceSeconds stays free of the
// machine and disk corrections that the displayed time includes.
void ConversionScreenModel::updateEstimatedSizeFor(const CatalogFileSize& masterSize,
                                                   const CatalogFileSize& videoSize,
                                                   std::int64_t versionCount) {
    QUOR_LOG_DEBUG(*_services.logger, " self.catalogTypeDestination.value => {}",
                   catalog_type::description(catalogTypeDestination));
    // Cleared before the options are looked up, so that the early returns below leave no figures
    // from a former destination.
    assumedPaceSeconds.reset();
    estimatedCopyBytes.reset();
    estimatedCopyFiles.reset();
    estimatedCatalogBytes.reset();
    estimatedJournalBytes.reset();
    estimatedBesideFiles.reset();
    const auto options = ConversionModel::shared().conversionOptions(catalogTypeDestination);
    if (!options)
        return;
    const auto creatorOptions = options->catalogCreatorOptions();
    if (!creatorOptions)
        return;
    // Embedding media in the library means copying referenced files too, so either option is
    // enough.
    const bool copyReferenced =
        creatorOptions->copyReferencedMasterFiles || creatorOptions->embedMediaInLibrary();
    const ConversionEstimate estimate =
        estimateConversion(masterSize, videoSize, versionCount, copyReferenced, creatorOptions->ignoreVideos,
                           _services.logger.get());
    assumedPaceSeconds = estimate.seconds;
    estimatedCopyBytes = estimate.bytes;
    estimatedCopyFiles = estimate.files;
    // Every version the run writes takes its room in the catalog, the videos' too unless they are
    // left out.
    const std::int64_t writtenVersions =
        versionCount + (creatorOptions->ignoreVideos ? 0 : videoVersionsCount);
    // With 1000 photo versions and 50 video versions the room is worked out for 1050, or for 1000
    // when videos are ignored. A negative result is raised to zero below before it is cast to
    // unsigned, where it would otherwise become a huge number.
    estimatedCatalogBytes = catalogRoomBytes(catalogTypeDestination, writtenVersions);
    estimatedJournalBytes = catalogJournalBytes(catalogTypeDestination, writtenVersions);
    // Previews come from a reader that keeps them, as the checks before the run tell.
    const bool sourceKeepsPreviews = acHelper ? dynamic_cast<const HasPreviews*>(acHelper.get()) != nullptr
                                              : catalog_families::of(sourceCatalogType).hasPreviews;
    // Uses the same file tally and version count as the figures above, so all of them describe the
    // same run.
    estimatedBesideFiles = besideFilesOf(catalogTypeDestination, *creatorOptions, estimate.files,
                                         writtenVersions, sourceKeepsPreviews);
    // The finish writes the copies and the catalog to the disk at the disk's own pace.
    const double finishing = finishSeconds(
        destinationURL, static_cast<std::uint64_t>(estimate.bytes) +
                            static_cast<std::uint64_t>(std::max<std::int64_t>(*estimatedCatalogBytes, 0)));
    // The machine's factor scales only the plain pace, while the time for the finish is added
    // unscaled. A pace of 100 s with a factor of 1.5 and a finish of 20 s gives 170 s, shown as
    // "2m 50s".
    double seconds =
        estimate.seconds * conversion_speed::machineFactor(*_services.defaults, catalogTypeDestination) +
        finishing;
    // Any work takes some time: a run is never announced as taking none.
    if (estimate.seconds > 0 || finishing > 0)
        seconds = std::max(seconds, 1.0);
    _view.showEstimate(EstimateDisplay{estimate.bytes, abbreviatedDuration(seconds)});
}

// Hands on a finished run's estimated and real time under its destination. The factor that
// updateEstimatedSizeFor applies is read from the same defaults for the same destination.
void ConversionScreenModel::recordFinishedRun(CatalogType destination, double estimatedSeconds,
                                              double tookSeconds) {
    conversion_speed::recordFinishedRun(*_services.defaults, destination, estimatedSeconds, tookSeconds);
}

// The key has to be one that diskKeyOf gives, as finishSeconds and diskWriteSpeedOf look up the
// disk's pace under that key.
void ConversionScreenModel::recordFlush(const std::string& diskKey, std::uint64_t bytes, double seconds) {
    conversion_speed::recordFlush(*_services.defaults, diskKey, bytes, seconds);
}

// Remembers the key of the last folder asked for, so repeated estimates for one destination don't
// work it out again. A missing or empty folder has an empty key. The result refers to a member
// that the next call with another folder overwrites, so copy it if it must last.
const std::string& ConversionScreenModel::diskKeyOf(const std::optional<std::filesystem::path>& folder) {
    if (_diskKeyFolder != folder) {
        _diskKey = folder && !folder->empty() ? conversion_speed::diskKeyOf(*folder) : std::string();
        _diskKeyFolder = folder;
    }
    return _diskKey;
}

std::optional<double>
ConversionScreenModel::diskWriteSpeedOf(const std::optional<std::filesystem::path>& folder) {
    return conversion_speed::diskWriteSpeed(*_services.defaults, diskKeyOf(folder));
}

double ConversionScreenModel::finishSeconds(const std::optional<std::filesystem::path>& folder,
                                            std::uint64_t bytes) {
    return conversion_speed::flushSeconds(*_services.defaults, diskKeyOf(folder), bytes);
}

void ConversionScreenModel::refreshEstimatedSize() {
    // Both sizes are present only after showCopyableSizes has measured the current catalog; before
    // that there is nothing to refresh.
    if (masterCatalogFileSize && videosCatalogFileSize)
        updateEstimatedSizeFor(*masterCatalogFileSize, *videosCatalogFileSize, versionsCount);
}

// Needs a shared_ptr to own the model already. Each call adds another subscription to disposeBag,
// so a second call would handle every change of destination twice.
void ConversionScreenModel::observeDestinationChoice() {
    std::weak_ptr<ConversionScreenModel> weak = weak_from_this();
    catalogTypeDestinationObs.asObservable()
        .subscribe(Observer<CatalogType>([weak](CatalogType destination) {
            if (auto self = weak.lock())
                self->destinationTypeChanged(destination);
        }))
        .disposed(disposeBag);
}

void ConversionScreenModel::destinationTypeChanged(CatalogType destination) {
    // What is stored is the destination settled against those offered for this source, not the raw
    // choice. It has to be stored before the refresh, which reads it to find the options and the
    // room needed.
    catalogTypeDestination = settings_choices::settledDestination(
        destination, sourceCatalogType, settings_choices::offeredDestinations(sourceCatalogType));
    refreshEstimatedSize();
}

// Moves the option observers to another destination. The former subscriptions go first, so changes
// to options that are no longer shown don't trigger refreshes; a destination without options ends
// up with no subscription.
void ConversionScreenModel::optionsDidBind(CatalogType destination, CatalogType) {
    for (const Disposable& subscription : _optionSubscriptions)
        subscription.dispose();
    _optionSubscriptions.clear();
    const auto options = ConversionModel::shared().conversionOptions(destination);
    if (!options)
        return;
    std::weak_ptr<ConversionScreenModel> weak = weak_from_this();
    // The option holders may change on any thread; the estimate is shown from the main queue.
    const Observer<ControlState> refresh([weak](ControlState) {
        if (auto self = weak.lock())
            self->postToMain([](ConversionScreenModel& model) { model.refreshEstimatedSize(); });
    });
    // These three are the options that updateEstimatedSizeFor uses to choose which files count. An
    // option that comes to affect the estimate must be added here too, or the figure on screen
    // won't follow it.
    for (const BehaviorRelay<ControlState>* holder :
         {&options->copyReferencedMasterFiles, &options->embedMediaInLibrary, &options->ignoreVideos})
        _optionSubscriptions.push_back(holder->asObservable().subscribe(refresh));
}

} // namespace quor
