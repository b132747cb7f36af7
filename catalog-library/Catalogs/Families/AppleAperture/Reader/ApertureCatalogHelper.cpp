/*
 * Finds, checks and opens the SQLite databases inside an Aperture library package, and hands out
 * what loading has read from them. prepareDatabases() vets the main database, leaves its opening
 * to the base class and opens three side databases itself, each in place when possible and
 * otherwise from a temporary copy. requireApertureTables() then needs the main pool to be open,
 * and unloads everything if the tables are wrong. The folders, projects, volumes, places and
 * keywords are shared state read under _stateMutex, whereas the side pools sit in guarded pointers
 * that closeSideDatabases() empties. A side database that fails to open leaves its pointer null,
 * so code using one must cope with that.
 */
#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/AppleAperture/ApertureCatalogConstants.h"
#include "catalog-library/Catalogs/Families/AppleAperture/Services/ApertureApp.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseReaderMaker.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "catalog-library/Catalogs/ReaderBase/SQLiteCatalogFiles.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <unicode/locid.h>

#include <system_error>

namespace quor {

namespace fs = std::filesystem;
namespace files = sqlite_catalog_files;
using Files = ApertureLibraryFiles;
using Texts = ApertureCatalogHelperTexts;

// MARK: Shared values

namespace aperture_values {

// A function-local static is built on the first call, so apertureSignpostID() can use this log
// whatever the order in which other statics are initialised.
const SignpostLog& apertureSignpostLog() {
    static const SignpostLog log = SignpostLog::disabled();
    return log;
}

const OpaqueSignpostID& apertureSignpostID() {
    static const OpaqueSignpostID id = makeSignpostID(apertureSignpostLog());
    return id;
}

const DGControlPoint& curveZeroPoint() {
    static const DGControlPoint point{0, 0, false};
    return point;
}

const DGControlPoint& curveUnitPoint() {
    static const DGControlPoint point{1, 1, false};
    return point;
}

} // namespace aperture_values

namespace {

// The last link of the path is not followed, so a symlink whose target is gone still counts as
// present. The error_code overload turns a failed lookup into an answer instead of an exception.
bool itemExists(const fs::path& path) {
    std::error_code error;
    return fs::exists(fs::symlink_status(path, error));
}

// The package path as text without trailing separators ("/" stays).
std::string packagePathText(const fs::path& url) {
    // With a trailing separator, filename() and stem() would be empty: "/Pictures/Trip.aplibrary/"
    // has to become "/Pictures/Trip.aplibrary" before a name can be taken from it.
    std::string text = url.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}

std::string notADatabase(const fs::path& path) {
    return formatLocalized(
        localized("GRDBCatalogHelper.NotADatabase",
                  "Error thrown when the catalog's database file is empty or not an SQLite "
                  "database. Takes 1 %@ argument that is the file's path."),
        path.string());
}

// What a database file of the package must be before SQLite sees it: present, a regular file (a
// FIFO or a device could block or change when opened) and an SQLite database.
void requireDatabaseFile(const fs::path& location, const fs::path& real) {
    // The checks run on the resolved path, while the messages name the path inside the package.
    // Their order matters: existence first, then the file type, and only then the header, because
    // reading the header means opening the file.
    std::error_code error;
    const auto status = fs::status(real, error);
    if (!fs::exists(status))
        throw CatalogError::cannotLoad(
            localized("GRDBCatalogHelper.DatabaseFileMissing",
                      "Error thrown when the catalog's database file does not exist."));
    if (!fs::is_regular_file(status))
        throw CatalogError::cannotLoad(formatLocalized(
            localized(
                "GRDBCatalogHelper.NotARegularFile",
                "Error thrown when the catalog's database file is a FIFO, a device or a folder. Takes 1 "
                "%@ argument that is the file's path."),
            location.string()));
    if (!files::hasDatabaseHeader(real))
        throw CatalogError::cannotLoad(notADatabase(location));
}

} // namespace

// MARK: Creation

CatalogReaderMaker ApertureCatalogHelper::maker() {
    return databaseReaderMaker<ApertureCatalogHelper>("Aperture library");
}

ApertureCatalogHelper::ApertureCatalogHelper()
    : incSyncQueue(ApertureCatalogHelperConstants::makeIncSyncQueue()),
      _kwm(std::make_shared<KeywordManager>()) {}

// The pools are closed here as well, for a helper destroyed without unLoad(). After an unLoad()
// the pointers are already empty and nothing is closed twice.
ApertureCatalogHelper::~ApertureCatalogHelper() {
    closeSideDatabases();
}

bool ApertureCatalogHelper::init(const std::optional<fs::path>& url,
                                 const CatalogHelperConfiguration& configuration) {
    // The base goes first: if it refuses the URL or the configuration, no progress queue is made
    // and the caller gets false.
    if (!GRDBDatabaseCatalogHelper::init(url, configuration))
        return false;
    if (!configuration.contains(CatalogHelperConfigurationOption::skipProgressMonitoring))
        progressQueue = ApertureCatalogHelperConstants::makeProgressQueue();
    return true;
}

// MARK: Files

fs::path ApertureCatalogHelper::libraryDatabaseUrl(std::string_view fileName) const {
    // One component at a time: a name never replaces the package path, whatever it begins with.
    return catalogUrl / Files::databaseFolder / Files::apdbFolder /
           fs::path(std::string(fileName)).filename();
}

// Returns a value whether or not the file exists. walDatabaseUrl() and prepareDatabases()
// dereference the result without a check, so it must not become empty.
std::optional<fs::path> ApertureCatalogHelper::mainDatabaseUrl() const {
    return libraryDatabaseUrl(Files::library);
}

std::optional<fs::path> ApertureCatalogHelper::walDatabaseUrl() const {
    return files::companion(*mainDatabaseUrl(), files::walSuffix);
}

// Only the last extension is dropped: "Trip.2012.aplibrary" gives "Trip.2012".
std::string ApertureCatalogHelper::getCatalogName() const {
    return fs::path(packagePathText(catalogUrl)).stem().string();
}

// Built from catalogUrl on the first call and kept in the member the returned reference points to.
// Once filled, it is returned as it is, even if catalogUrl has changed since. The two methods
// below work the same way.
const std::string& ApertureCatalogHelper::previewFolderPath() {
    if (!_previewFolderPath)
        _previewFolderPath = (catalogUrl / Files::previews).string();
    return *_previewFolderPath;
}

const std::string& ApertureCatalogHelper::thumbnailsFolderPath() {
    if (!_thumbnailsFolderPath)
        _thumbnailsFolderPath = (catalogUrl / Files::thumbnails).string();
    return *_thumbnailsFolderPath;
}

const std::string& ApertureCatalogHelper::mastersFolderPath() {
    if (!_mastersFolderPath)
        _mastersFolderPath = (catalogUrl / Files::masters).string();
    return *_mastersFolderPath;
}

// MARK: Whether Aperture has the library open

bool ApertureCatalogHelper::copyDecision(CatalogLoadingHint hint, bool apertureRunning,
                                         const std::optional<std::set<std::string>>& openLibraries,
                                         const fs::path& library) {
    // The order of the tests sets the precedence. forceCopy wins even when Aperture is not
    // running, and failable gives false even when Aperture has this very library open.
    if (hint == CatalogLoadingHint::forceCopy)
        return true;
    if (hint == CatalogLoadingHint::failable || !apertureRunning)
        return false;
    // Preferences that cannot be read may well name this library: copy.
    if (!openLibraries || openLibraries->empty())
        return true;
    // Paths are compared as exact text, so both sides must be spelled alike: "/P/Trip.aplibrary"
    // does not match "/P/Trip.aplibrary/".
    return openLibraries->count(library.string()) > 0;
}

// Takes the opposite view of an unknown list from copyDecision(). With Aperture running and its
// list unreadable or empty, that method answers true to be cautious, while this one answers false
// because nothing shows that the library is open.
bool ApertureCatalogHelper::openDecision(bool apertureRunning,
                                         const std::optional<std::set<std::string>>& openLibraries,
                                         const fs::path& library) {
    if (!apertureRunning || !openLibraries || openLibraries->empty())
        return false;
    return openLibraries->count(library.string()) > 0;
}

// Repeats the first tests of copyDecision() so that costlier questions are asked only when they
// matter: forceCopy asks nothing about the application, and the list of open libraries is fetched
// only for a running Aperture and a hint other than failable.
bool ApertureCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) {
    if (hint == CatalogLoadingHint::forceCopy)
        return true;
    const bool running = ApertureApp::shared()->isRunning();
    if (hint == CatalogLoadingHint::failable || !running)
        return false;
    return copyDecision(hint, running, ApertureApp::currentCatalogPaths(), catalogUrl);
}

bool ApertureCatalogHelper::isCurrentlyOpenInApp() {
    const bool running = ApertureApp::shared()->isRunning();
    if (!running)
        return false;
    return openDecision(running, ApertureApp::currentCatalogPaths(), catalogUrl);
}

// MARK: The library's databases

std::shared_ptr<DatabasePool> ApertureCatalogHelper::metadataDatabaseFor(std::string_view operation,
                                                                         std::string_view what) const {
    // The shared pointer keeps the pool object alive for the caller if the field is emptied
    // meanwhile, but not its connections, since closeSideDatabases() closes the pool itself. A
    // null result is logged and returned, not thrown, so callers must check for it.
    auto database = _metadataDatabase.load();
    if (!database)
        QUOR_CATALOG_LOG(LogLevel::severe, operation,
                         "Failed to open the Properties.apdb database. The {} are read without its metadata.",
                         what);
    return database;
}

// Returns an open pool or throws. It first tries to read the file in place, and falls back to a
// copy in the copy folder if there is a reason against that or the attempt fails.
std::shared_ptr<DatabasePool> ApertureCatalogHelper::openLibraryDatabase(std::string_view fileName) {
    const fs::path location = libraryDatabaseUrl(fileName);
    // Everything that follows works on the file behind any symlink, because the WAL companion is
    // looked for beside that file and not beside the link.
    const fs::path real = files::resolvedPath(location);
    requireDatabaseFile(location, real);

    Configuration configuration;
    configuration.label = "Apple Aperture - " + fs::path(packagePathText(catalogUrl)).filename().string() +
                          " - " + std::string(fileName);
    // The level is tested once, when the database is opened. Raising it to verbose later does not
    // add tracing to a pool that already exists.
    auto logger = catalogLogger();
    if (logger && logger->isEnabledFor(LogLevel::verbose)) {
        // The statement's text with its placeholders, never the bound values.
        configuration.traceStatement = [](std::string_view sql) {
            QUOR_CATALOG_LOG(LogLevel::verbose, "openLibraryDatabase(named:readOnly:)", "{}", sql);
        };
    }

    // An empty reason means the file may be read in place.
    auto reason = files::reasonToReadFromCopy(real, files::companion(real, files::walSuffix), std::nullopt);
    if (!reason) {
        Configuration inPlace = files::readOnlySourceConfiguration(configuration.label);
        // The read-only configuration is built from the label alone, so the trace has to be
        // carried over by hand.
        inPlace.traceStatement = configuration.traceStatement;
        try {
            return std::make_shared<DatabasePool>(real, inPlace);
        } catch (const std::exception& failure) {
            // A failed attempt in place is not yet an error. It becomes the reason for the copy,
            // so the reason is set on every path that reaches the log call below.
            reason = std::string("it could not be opened read-only in place: ") + failure.what();
        }
    }

    QUOR_CATALOG_LOG(LogLevel::info, "openLibraryDatabase(named:readOnly:)",
                     "{} read from a copy because {}.", location.string(), *reason);
    const fs::path folder = copyFolder();
    // A random name keeps the copies of several databases apart in the same folder.
    const fs::path copy = folder / (randomUUIDString() + ".db");
    // The space check is skipped when the free capacity or the file size cannot be determined, and
    // the copy is then simply attempted.
    if (const auto capacity = availableCapacityForCopies(folder)) {
        std::error_code error;
        const auto size = fs::file_size(real, error);
        // Twice the file's size must be free: a 300 MB database is refused with 500 MB available
        // and accepted with exactly 600 MB. Floating point keeps the doubling from overflowing an
        // integer.
        if (!error && static_cast<long double>(*capacity) < 2.0L * static_cast<long double>(size))
            throw CatalogError::cannotLoad(localized(
                "GRDBCatalogHelper.NotEnoughSpaceOnDisk",
                "Error thrown when there is not enough space on disk to make a copy of the database."));
    }
    std::vector<fs::path> written;
    // Records the files written and also the names of the copy's possible companions, which SQLite
    // may create only once the copy is opened. Names that are already in the set do no harm.
    auto remember = [&] {
        for (const auto& file : written)
            _pathsOfTemporaryFiles.insert(file.string());
        for (const std::string_view suffix : {files::walSuffix, files::shmSuffix, files::journalSuffix})
            _pathsOfTemporaryFiles.insert(files::companion(copy, suffix).string());
    };
    try {
        files::copyDatabase(real, files::companion(real, files::walSuffix), copy, written,
                            databaseCopyOptions());
    } catch (const std::exception& failure) {
        // A copy that fails halfway may leave files behind, so they are recorded before the error
        // leaves this method.
        remember();
        throw CatalogError::cannotLoad(failure.what());
    }
    // Recorded before the pool is opened, so that a failure to open still leaves the copy on the
    // list of temporary files.
    remember();
    try {
        // The copy belongs to this helper, so it is opened with the plain configuration and not
        // with the read-only one meant for the library's own file.
        return std::make_shared<DatabasePool>(copy, configuration);
    } catch (const std::exception& failure) {
        throw CatalogError::cannotLoad(failure.what());
    }
}

// Failures are graded. A missing main database means a corrupted catalog, and a main file without
// an SQLite header cannot be loaded. A side database that does not open is tolerated, except that
// the Properties file must at least exist.
void ApertureCatalogHelper::prepareDatabases() {
    const fs::path main = *mainDatabaseUrl();
    if (!itemExists(main))
        throw CatalogError::corrupted(Texts::MissingMainDatabase.resolved());
    // The base opens Library.apdb (in place or from a copy) and its tables are checked then; what is
    // not a database at all is refused here, before anything else is opened.
    const fs::path real = files::resolvedPath(main);
    if (std::error_code error; fs::is_regular_file(real, error) && !files::hasDatabaseHeader(real))
        throw CatalogError::cannotLoad(notADatabase(main));

    // Pointers to the members let the loop assign each pool to its own field and recognise the
    // metadata database by address.
    const std::pair<std::string_view, GuardedShared<DatabasePool>*> sides[] = {
        {Files::properties, &_metadataDatabase},
        {Files::imageProxies, &_imageFileDatabase},
        {Files::faces, &_facesDatabase},
    };
    for (const auto& [name, field] : sides) {
        // Each database has its own try block, so one that fails does not keep the remaining ones
        // from being opened.
        try {
            *field = openLibraryDatabase(name);
        } catch (const std::exception& failure) {
            // Clears a pool left from an earlier load, so the field cannot stand for a database
            // that has just failed to open.
            field->reset();
            if (field == &_metadataDatabase)
                _propertiesFailure = failure.what();
            QUOR_CATALOG_LOG(LogLevel::debug, "prepareDatabases()",
                             "{} of the Aperture catalog '{}' is not open: {}", name, getCatalogName(),
                             failure.what());
        }
    }
    // Tells a missing file from an unusable one. If Properties exists but did not open, loading
    // goes on with a null metadata pool; if it is absent, the load ends here, and side pools
    // already opened stay open until closeSideDatabases() runs.
    if (!itemExists(libraryDatabaseUrl(Files::properties)))
        throw CatalogError::corrupted(Texts::MissingPropertiesDatabase.resolved());
}

void ApertureCatalogHelper::requireApertureTables() {
    // Without an open main pool there is nothing to check, and the method returns without an
    // error.
    const auto pool = dbQueue.load();
    if (!pool)
        return;
    try {
        pool->read([](Database& db) {
            for (const auto table : ApertureLoadQueries::requiredTables)
                if (!db.tableExists(table))
                    throw CatalogError::corrupted(Texts::NotAnApertureDatabase.resolved());
        });
    } catch (const std::exception&) {
        // The text is taken first, then everything is unloaded, then a new error is thrown. A
        // missing table, raised as corrupted inside the read, therefore reaches the caller as
        // cannotLoad with its description, as does a failure of the read itself.
        const std::string reason = describe(std::current_exception());
        // A reader that holds another database is no Aperture reader: nothing stays open.
        unLoad();
        throw CatalogError::cannotLoad(reason);
    }
}

void ApertureCatalogHelper::closeSideDatabases() {
    for (auto* field : {&_metadataDatabase, &_imageFileDatabase, &_facesDatabase}) {
        // Taking the pool out and emptying the field in one step means later callers find null
        // instead of a closed pool, and a repeated call has nothing left to do. An error from
        // close() is logged and dropped so that the next pool is still closed, and so that it does
        // not escape the destructor.
        if (const auto pool = field->exchange()) {
            try {
                pool->close();
            } catch (const std::exception& failure) {
                QUOR_CATALOG_LOG(LogLevel::error, "unLoad()",
                                 "Closing a side database failed: {}. The error is ignored.", failure.what());
            }
        }
    }
}

void ApertureCatalogHelper::unLoad() {
    closeSideDatabases();
    GRDBDatabaseCatalogHelper::unLoad();
}

// Gives the language without its region, so a default locale of pt_BR yields "pt". Only ASCII
// letters are lowered, which keeps the result independent of the C locale, and an empty language
// becomes "en".
std::string ApertureCatalogHelper::currentPlaceLanguage() {
    std::string language = icu::Locale::getDefault().getLanguage();
    for (char& c : language)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return language.empty() ? std::string("en") : language;
}

// MARK: What load read

std::vector<std::string> ApertureCatalogHelper::folderIds() {
    // The ids are a snapshot. A folder may be gone once the lock is released, in which case
    // folder() answers null for its id.
    std::lock_guard lock(_stateMutex);
    std::vector<std::string> ids;
    ids.reserve(_organizationFolders.size());
    for (const auto& [uuid, folder] : _organizationFolders)
        ids.push_back(uuid);
    return ids;
}

std::shared_ptr<OrganizationFolder> ApertureCatalogHelper::folder(const std::string& folderId) {
    // The two roots are folders of the library too (magic ones, never listed): a walk up from any
    // item ends at one of them.
    static const auto albumsRoot = std::make_shared<ApertureOrganizationFolder>(
        std::string(aperture_records::albumsRootUuid), "TopLevelAlbums", std::nullopt, 0,
        OrganizableRootType::albums);
    static const auto projectsRoot = std::make_shared<ApertureOrganizationFolder>(
        std::string(aperture_records::projectsRootUuid), "Projects", std::nullopt, 0,
        OrganizableRootType::projects);
    // Above both roots lies the library's own folder, the parent of its "Last Import" album.
    static const auto libraryRoot = std::make_shared<ApertureOrganizationFolder>(
        std::string(aperture_records::libraryRootUuid), "LibraryFolder", std::nullopt, 0,
        OrganizableRootType::unset);
    // The three fixed folders are compared before the lock is taken because they are not part of
    // the guarded map. As statics they are shared by all helpers in the process, so nothing
    // specific to one library may be stored in them.
    if (folderId == aperture_records::libraryRootUuid)
        return libraryRoot;
    if (folderId == aperture_records::albumsRootUuid)
        return albumsRoot;
    if (folderId == aperture_records::projectsRootUuid)
        return projectsRoot;
    std::lock_guard lock(_stateMutex);
    const auto found = _organizationFolders.find(folderId);
    return found == _organizationFolders.end() ? nullptr : found->second;
}

// The map is the caller's own copy and can be walked without the lock, but its pointers lead to
// the same folder objects the reader holds. The projects and file volumes below are handed out in
// the same way.
std::map<std::string, std::shared_ptr<ApertureOrganizationFolder>>
ApertureCatalogHelper::loadedOrganizationFolders() const {
    return kept_reads::copyOf(_stateMutex, _organizationFolders);
}

std::map<std::string, std::shared_ptr<ApertureProjectDefinition>>
ApertureCatalogHelper::loadedProjects() const {
    return kept_reads::copyOf(_stateMutex, _projects);
}

std::map<std::string, std::shared_ptr<ApertureFileVolume>> ApertureCatalogHelper::loadedFileVolumes() const {
    return kept_reads::copyOf(_stateMutex, _fileVolumes);
}

ApertureCatalogHelper::TypedPlaces ApertureCatalogHelper::loadedPlaces() const {
    return kept_reads::copyOf(_stateMutex, _typedPlaces);
}

std::shared_ptr<KeywordManager> ApertureCatalogHelper::keywordManager() const {
    return kept_reads::copyOf(_stateMutex, _kwm);
}

bool ApertureCatalogHelper::usesCloud() const {
    return kept_reads::copyOf(_stateMutex, usesiCloud);
}

void ApertureCatalogHelper::ScanSteps::operator()() {
    if (!_monitoring)
        return;
    // Counting and reporting happen under one lock, so steps finished on several threads are
    // reported in rising order: with the count at 4, two simultaneous calls report 5 and then 6.
    // When monitoring is off, the lock is not touched at all.
    std::lock_guard lock(_mutex);
    _reader.updateProgress(_scope, ++_count);
}

} // namespace quor
