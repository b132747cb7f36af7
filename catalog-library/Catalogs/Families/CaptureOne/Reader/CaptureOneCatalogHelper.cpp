/*
 * Finds the SQLite database inside a catalog document, has it opened and reads its basic tables
 * into members that the getters hand out by value. performLoad drives this: it takes the largest
 * database, refuses one that lies outside the document, lets the base class load it, then runs the
 * init steps in an order where later ones use the uuid, entity numbers and collection keys stored
 * by earlier ones. The state they fill is guarded by _stateMutex. Objects are named by one text,
 * catalog uuid, entity number and row key joined by '|', which the free functions build and take
 * apart. Failing to read the entity numbers or collection keys ends the load; a failed query in
 * the later steps is logged.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/CaptureOne/CaptureOneApp.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneReaderHelpers.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneError.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneSQLQuery.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseCopyDecision.h"
#include "catalog-library/Catalogs/ReaderBase/DatabaseReaderMaker.h"
#include "catalog-library/Catalogs/ReaderBase/KeptReads.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <limits>
#include <system_error>

// Construction, the document's files, loading, identifiers, the entity numbering, collection content
// and the progress throttle.

namespace quor {

namespace fs = std::filesystem;
namespace q = capture_one_sql_query;

namespace capture_one_reader {

namespace {

// Splits without copying: the pieces are views into the text, which must outlive them. Empty
// pieces are dropped, so "a||b" gives "a" and "b", and the index of a piece counts non-empty ones
// only.
std::vector<std::string_view> pieces(std::string_view text, char separator) {
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = text.find(separator, start);
        const std::string_view piece =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!piece.empty())
            result.push_back(piece);
        if (end == std::string_view::npos)
            break;
        // May land exactly at text.size() when the text ends with the separator; find and substr
        // accept that position and the empty last piece is dropped.
        start = end + 1;
    }
    return result;
}

// The whole text must be the number: "12a", " 12", "+12", an empty text and a value too large for
// 64 bits all give nullopt, while "-12" is accepted.
std::optional<std::int64_t> decimal(std::string_view text) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Years 1 to 9999.
constexpr double kEarliest = -62135596800.0;
constexpr double kLatest = 253402300799.0;

// "<catalog uuid>|<entity>|<key>", made in one string: every master and image read makes one.
std::string joinedUuid(std::string_view catalogUUID, std::int64_t entity, std::int64_t pk) {
    // The longest 64-bit value, "-9223372036854775808", has 20 characters, so 21 places for each
    // number and one for the separator always suffice. to_chars writes no terminating zero, which
    // is why the end pointer is carried along.
    char numbers[2 * 21 + 1];
    char* end = std::to_chars(numbers, numbers + 21, entity).ptr;
    *end++ = '|';
    end = std::to_chars(end, end + 21, pk).ptr;
    std::string text;
    text.reserve(catalogUUID.size() + 1 + static_cast<std::size_t>(end - numbers));
    text.append(catalogUUID).append(1, '|').append(numbers, end);
    return text;
}

} // namespace

// Takes the key first and the entity last, the reverse of the member function uuid(entity, pk);
// both are 64-bit integers, so the compiler won't notice a swap. Key 5 with entity 20 in catalog
// "A1" gives "A1|20|5"; without a catalog uuid the result is empty, which pk() and entity() answer
// with nullopt and Unknown.
std::string uuid(std::int64_t pk, const std::optional<std::string>& catalogUUID, std::int64_t entity) {
    if (!catalogUUID)
        return {};
    return joinedUuid(*catalogUUID, entity, pk);
}

// Reads the third piece, so "A1|20|5" gives 5. Fewer than three pieces, or a third one that is not
// wholly a number, gives nullopt.
std::optional<std::int64_t> pk(std::string_view text) {
    const auto parts = pieces(text, '|');
    if (parts.size() < 3)
        return std::nullopt;
    return decimal(parts[2]);
}

// Reads the second piece of the same text. A malformed text and a number the enumeration doesn't
// know both come back as Unknown, so a caller can't tell the two apart.
CaptureOneEntity entity(std::string_view text) {
    const auto parts = pieces(text, '|');
    if (parts.size() < 3)
        return CaptureOneEntity::Unknown;
    const auto number = decimal(parts[1]);
    if (!number)
        return CaptureOneEntity::Unknown;
    return capture_one_entity::fromRawValue(*number).value_or(CaptureOneEntity::Unknown);
}

// Accepts a name that, appended to a folder, names an entry directly in that folder: "." and ".."
// would name the folder or its parent, and a slash would go deeper.
bool isSingleComponent(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Works on the path text alone: the disk is not touched and links are not followed. With the
// document "/c/Trip", "a/../b" gives "/c/Trip/b" and "../Other" gives nullopt.
std::optional<fs::path> insideDocument(const fs::path& document, std::string_view relative) {
    if (relative.find('\0') != std::string_view::npos)
        return std::nullopt;
    const fs::path part(relative);
    // Joining an absolute path with operator/ discards the left side, so the document would drop
    // out of the result.
    if (part.is_absolute())
        return std::nullopt;
    const fs::path base = document.lexically_normal();
    const fs::path joined = (base / part).lexically_normal();
    const fs::path within = joined.lexically_relative(base);
    // lexically_relative answers with an empty path when it can't express one path from the other.
    if (within.empty())
        return std::nullopt;
    // The relative text was empty, "." or something like "a/..": it names the document itself,
    // which counts as inside.
    if (within == ".")
        return base;
    // Compares the first component rather than the first two characters, so an entry called
    // "..notes" is still accepted.
    if (*within.begin() == "..")
        return std::nullopt;
    return joined;
}

SemanticVersion appVersionOfAuthor(const std::optional<std::string>& author) {
    SemanticVersion version(0, 0, 0);
    if (!author)
        return version;
    const auto parts = pieces(*author, '.');
    // A piece that is missing, negative or not wholly a number counts as 0 and doesn't reject the
    // text.
    auto number = [&](std::size_t index) -> std::uint64_t {
        if (index >= parts.size())
            return 0;
        const auto value = decimal(parts[index]);
        return value && *value >= 0 ? static_cast<std::uint64_t>(*value) : 0;
    };
    version.major = number(0);
    version.minor = number(1);
    version.patch = number(2);
    // Capture One writes "16.8.6.25 Pro Mac": the build number, the edition and the platform follow
    // the version. They are the release's build, not a pre-release (which would order 16.8.6.25 before
    // 16.8.6); only a word that names a test release ("beta", "alpha", "rc…") is one.
    if (parts.size() > 3) {
        const auto isTestRelease = [](std::string_view word) {
            std::string lower(word);
            // tolower is undefined for negative values other than EOF, hence the unsigned char for
            // bytes above 127.
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // Compared by prefix, so "rc2" and "Beta3" count as well.
            return lower.starts_with("beta") || lower.starts_with("alpha") || lower.starts_with("rc");
        };
        for (const auto word : pieces(parts[3], ' ')) {
            if (word.empty())
                continue;
            // Identifiers are letters, digits and hyphens only.
            std::string identifier;
            for (const char c : word)
                if (std::isalnum(static_cast<unsigned char>(c)) || c == '-')
                    identifier.push_back(c);
            if (identifier.empty())
                continue;
            // The first test word alone becomes the pre-release; another one after it joins the
            // build identifiers, which don't affect the order of versions.
            if (isTestRelease(identifier) && version.prereleaseIdentifiers.empty())
                version.prereleaseIdentifiers.push_back(std::move(identifier));
            else
                version.buildMetadataIdentifiers.push_back(std::move(identifier));
        }
    }
    return version;
}

// Finds the three fixed collections, first through the document's own pointers, then by query for
// whichever is still 0. Here 0 means "not found". Only the pointer query may fail quietly: a
// DatabaseError from the later queries goes to the caller, and initCollections turns it into a
// failed load.
FixedCollectionKeys fixedCollectionKeys(Database& db) {
    FixedCollectionKeys keys;
    std::optional<std::int64_t> imports, captures;
    try {
        // Should there be several content rows, the one with the highest key is used. The inner
        // join makes a root key count only if its collection exists; the other two pointers are
        // checked separately below.
        db.forEachRow("SELECT r.Z_PK, r.ZLASTIMPORTSCOLLECTION, r.ZLASTCAPTURESCOLLECTION\n"
                      "FROM ZDOCUMENTCONTENT d INNER JOIN ZCOLLECTION r ON r.Z_PK = d.ZROOTCOLLECTION\n"
                      "ORDER BY d.Z_PK DESC LIMIT 1",
                      {}, [&](const Row& row) {
                          keys.root = row.get<std::int64_t>(0);
                          imports = row.get<std::optional<std::int64_t>>(1);
                          captures = row.get<std::optional<std::int64_t>>(2);
                          return false;
                      });
    } catch (const DatabaseError&) {
        // A generation without the pointer columns: the names below.
    }
    // A pointer counts only when it names a collection that exists.
    const auto existing = [&](const std::optional<std::int64_t>& key) -> std::int64_t {
        if (!key || *key == 0)
            return 0;
        // A pointer to a deleted collection, say 12 with no row 12, becomes 0 here and so falls
        // through to the query for that collection.
        return db.fetchValue<std::int64_t>("SELECT Z_PK FROM ZCOLLECTION WHERE Z_PK = ?", {*key}).value_or(0);
    };
    keys.imports = existing(imports);
    keys.captures = existing(captures);
    if (keys.root == 0)
        keys.root =
            db.fetchValue<std::int64_t>(q::rawValue(CaptureOneSQLQuery::FindPKOfRoot), {7}).value_or(0);
    if (keys.imports == 0)
        keys.imports =
            db.fetchValue<std::int64_t>(q::rawValue(CaptureOneSQLQuery::FindPKOfImportSessionRoot), {8})
                .value_or(0);
    if (keys.captures == 0)
        keys.captures =
            db.fetchValue<std::int64_t>(q::rawValue(CaptureOneSQLQuery::FindPKOfCaptureSessionRoot), {8})
                .value_or(0);
    return keys;
}

// Gives the imports name first and the captures name second. The fallback serves both for a key of
// 0, which skips the query, and for a query that finds no value.
std::pair<std::string, std::string> fixedRootNames(Database& db) {
    const FixedCollectionKeys keys = fixedCollectionKeys(db);
    const auto nameOf = [&](std::int64_t key, std::string fallback) {
        if (key == 0)
            return fallback;
        return db.fetchValue<std::string>("SELECT ZNAME FROM ZCOLLECTION WHERE Z_PK = ?", {key})
            .value_or(std::move(fallback));
    };
    return {nameOf(keys.imports, "Recent Imports"), nameOf(keys.captures, "Recent Captures")};
}

// NaN compares false with both bounds and would slip through the range test, so isfinite is
// checked as well. Values outside the range are dropped, not clamped.
std::optional<Date> dateOfUnixSeconds(std::optional<double> seconds) {
    if (!seconds || !std::isfinite(*seconds) || *seconds < kEarliest || *seconds > kLatest)
        return std::nullopt;
    return Date::since1970(*seconds);
}

std::optional<Date> captureDate(std::optional<double> wallClockSeconds) {
    // The stored seconds are the wall clock's: as a capture date they are read in UTC as they are.
    return dateOfUnixSeconds(wallClockSeconds);
}

// Julian day 2440587.5 is midnight UTC at the start of 1 January 1970, and a day has 86400
// seconds: 2440588.0 is half a day later and gives 43200, noon of that day. A huge finite day may
// overflow to infinity in the product; dateOfUnixSeconds rejects that too.
std::optional<Date> dateOfJulianDay(double julianDay) {
    if (!std::isfinite(julianDay))
        return std::nullopt;
    return dateOfUnixSeconds((julianDay - 2440587.5) * 86400.0);
}

// Resolves each comma-separated entry by the last component of its path: "Animals|Dog||x,Red" with
// Dog as 4 and Red as 9 gives 4 and 9. Names the map lacks are passed over, and repeated names
// give repeated ids, in the order of the text.
std::vector<std::int64_t> keywordIds(const std::optional<std::string>& keywordText,
                                     const std::map<std::string, std::int64_t>& nameToId) {
    std::vector<std::int64_t> ids;
    if (!keywordText)
        return ids;
    for (const auto entry : pieces(*keywordText, ',')) {
        // The part from "||" on has to go before the split: pieces() drops empty pieces, so
        // "Animals|Dog||x" would otherwise end in "x" instead of "Dog". Without "||", find gives
        // npos and the entry is kept whole.
        const std::string_view path = entry.substr(0, entry.find("||"));
        const auto components = pieces(path, '|');
        if (components.empty())
            continue;
        const auto found = nameToId.find(std::string(components.back()));
        if (found != nameToId.end())
            ids.push_back(found->second);
    }
    return ids;
}

// Decides whether a new count is worth reporting: it must be more than one percent of the total
// beyond the last reported one, or at most one short of the end. With 100 of 1000 reported, 110 is
// held back, 111 passes, and so do 999 and 1000.
bool progressMoves(std::int64_t count, std::int64_t completed, std::int64_t total) {
    std::int64_t moved = 0;
    std::int64_t left = 0;
    // Signed overflow is undefined in C++, so both differences go through the checked builtins,
    // and a difference that overflowed is never used.
    const bool movedOverflows = __builtin_sub_overflow(count, completed, &moved);
    const bool leftOverflows = __builtin_sub_overflow(total, count, &left);
    // Tested before the percentage so that the final steps are reported however small they are. It
    // also covers a count beyond the total, where the rest is negative.
    if (!leftOverflows && left <= 1)
        return true;
    // A total of 0 would otherwise be divided by below.
    if (movedOverflows || total == 0)
        return false;
    return static_cast<double>(moved) / static_cast<double>(total) > 0.01;
}

} // namespace capture_one_reader

namespace {

// A document uuid that cannot be one piece of an identifier.
bool isUsableDocumentUUID(const std::string& uuid) {
    // pieces() drops empty pieces and splits at every '|'. An empty uuid would leave "|20|5" with
    // two pieces, and "A|1" would make four of them, so pk() and entity() would find nothing or
    // read the wrong piece.
    return !uuid.empty() && uuid.find('|') == std::string::npos;
}

// Makes sense only inside a catch block: outside one, current_exception() is null.
std::string describeCurrent() {
    return describe(std::current_exception());
}

} // namespace

CatalogReaderMaker CaptureOneCatalogHelper::maker() {
    return databaseReaderMaker<CaptureOneCatalogHelper>("Capture One catalog");
}

// Starts with a random uuid so that uuid() can name objects even if the document has no usable
// one. initDocumentInfo replaces it when there is one; otherwise identifiers differ from one
// helper object to the next.
CaptureOneCatalogHelper::CaptureOneCatalogHelper() : _catalogUUID(randomUUIDString()) {}

CaptureOneCatalogHelper::~CaptureOneCatalogHelper() = default;

bool CaptureOneCatalogHelper::init(const std::optional<fs::path>& url,
                                   const CatalogHelperConfiguration& configuration) {
    return GRDBDatabaseCatalogHelper::init(url, configuration);
}

// Lists files with the database extension in the document folder and one level below it, largest
// first, so the front one is the main database. The disk is read anew at each call. A folder that
// can't be read ends its own listing without an exception, and what was found so far is kept.
std::vector<fs::path> CaptureOneCatalogHelper::databaseCandidates() const {
    const std::string extension = "." + std::string(databaseExtension());
    std::vector<std::pair<fs::path, std::uintmax_t>> found;
    auto consider = [&](const fs::directory_entry& entry) {
        if (entry.path().extension() != extension)
            return;
        std::error_code error;
        const auto size = entry.file_size(error);
        // An entry whose size can't be read stays a candidate but sorts behind those with content.
        found.emplace_back(entry.path(), error ? 0 : size);
    };
    std::error_code error;
    for (fs::directory_iterator it(catalogUrl, error), end; !error && it != end; it.increment(error)) {
        // A matching entry is taken here even if it is a link; performLoad later checks where the
        // chosen one really leads.
        if (it->path().extension() == extension) {
            consider(*it);
            continue;
        }
        // One level down, never through a link: a linked folder may lead out of the document.
        std::error_code inner;
        if (!it->is_directory(inner) || it->is_symlink(inner))
            continue;
        for (fs::directory_iterator sub(it->path(), inner), subEnd; !inner && sub != subEnd;
             sub.increment(inner))
            consider(*sub);
    }
    // Sorts from large to small. Equal sizes keep the order of the directory listing, which the
    // file system decides.
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    std::vector<fs::path> paths;
    for (auto& [path, size] : found)
        paths.push_back(std::move(path));
    return paths;
}

// Makes the same choice as performLoad, the first of the candidates, and gives nullopt when the
// document holds none.
std::optional<fs::path> CaptureOneCatalogHelper::mainDatabaseUrl() const {
    auto candidates = databaseCandidates();
    if (candidates.empty())
        return std::nullopt;
    return candidates.front();
}

std::optional<fs::path> CaptureOneCatalogHelper::walDatabaseUrl() const {
    const auto main = mainDatabaseUrl();
    if (!main)
        return std::nullopt;
    return sqlite_catalog_files::companion(*main, sqlite_catalog_files::walSuffix);
}

bool CaptureOneCatalogHelper::shouldCopyDatabase(CatalogLoadingHint hint) {
    return database_copy::readsCopy(hint, [] { return CaptureOneApp::installedApp().isRunning(); });
}

bool CaptureOneCatalogHelper::isCurrentlyOpenInApp() {
    const auto& app = CaptureOneApp::installedApp();
    // The preference read is handed over as a function and not run here, unlike the running state,
    // the lock file path and the database path, which are worked out before the call.
    return capture_one_app::isCurrentlyOpen(
        app.isRunning(), lockFileUrl(),
        [&app] {
            return app.readAppPreferences(std::string(CaptureOnePreferencesPList::openedSessionURLsKey));
        },
        mainDatabaseUrl());
}

// Drops only the last extension: a document "Trip.2.xyz" is called "Trip.2".
std::string CaptureOneCatalogHelper::getCatalogName() const {
    return catalogUrl.stem().string();
}

// Call this from a catch block: the logged text describes the exception being handled at that
// moment.
void CaptureOneCatalogHelper::logFailure(std::string_view operation, std::string_view prefix) const {
    QUOR_CATALOG_LOG(LogLevel::severe, operation, "{}",
                     capture_one_log::catalogError(prefix, catalogUrl.string(), describeCurrent()));
}

// Takes _stateMutex itself, so callers such as initKeywords call it after their own lock has
// ended.
void CaptureOneCatalogHelper::addReadIssue(std::string reference, std::string reason) {
    std::lock_guard lock(_stateMutex);
    _readIssues.push_back({reference + ": " + reason});
}

// Reports a skipped master twice: the description goes to the log, the reference and reason to the
// issues that readIssues() returns.
void CaptureOneCatalogHelper::noteLeftOut(std::string_view operation, const std::string& description,
                                          std::string reference, std::string reason) {
    QUOR_CATALOG_LOG(
        LogLevel::error, operation,
        "The master {} was skipped because of an error/inconsistency in the processing of the DB data.",
        description);
    addReadIssue(std::move(reference), std::move(reason));
}

std::vector<CatalogReadIssue> CaptureOneCatalogHelper::readIssues() const {
    return kept_reads::copyOf(_stateMutex, _readIssues);
}

// MARK: Loading

bool CaptureOneCatalogHelper::performLoad(CatalogLoadingHint hint) {
    // Without a candidate the checks below are skipped and the base class's load deals with the
    // missing database.
    const auto candidates = databaseCandidates();
    if (!candidates.empty()) {
        // A database reached through a link that leads out of the document is not this document's.
        std::error_code error;
        // Both paths are resolved through their links before they are compared, so a document that
        // is itself opened through a link still contains its database. One resolving to
        // "/other/x.db" for the document "/c/Trip" becomes "../../other/x.db" and is refused. This
        // runs before the base class's load.
        const fs::path document = fs::weakly_canonical(catalogUrl, error);
        const fs::path real = fs::weakly_canonical(candidates.front(), error);
        const auto within = real.lexically_relative(document);
        if (error || within.empty() || *within.begin() == "..")
            throw CatalogError::cannotLoad("The Capture One database " + candidates.front().string() +
                                           " leads out of its document.");
        if (candidates.size() > 1) {
            std::string others;
            for (std::size_t index = 1; index < candidates.size(); ++index)
                others += (index > 1 ? ", " : "") + candidates[index].string();
            QUOR_CATALOG_LOG(LogLevel::warning, "mainDatabaseUrl()",
                             "Reading {}, the largest database; left: {}", candidates.front().string(),
                             others);
        }
    }
    if (!GRDBDatabaseCatalogHelper::performLoad(hint))
        return false;
    const auto pool = dbQueue.load();
    if (!pool)
        return false;

    // Needed later too: updateVersionsUUIDFromCollectionPK picks its query by this version. A
    // failed query, a missing row and a null version all arrive here as nullopt and end the load.
    const auto version = getDatabaseVersion();
    if (!version)
        throw CaptureOneError::unrecognizedDBVersion();
    {
        std::lock_guard lock(_stateMutex);
        _dbVersion = *version;
    }
    // The list of masters is built from these tables: a catalog without one of them has nothing to
    // list, and reading on would let a conversion complete with none of its images.
    pool->read([&](Database& db) {
        for (const char* table : {"ZIMAGE", "ZVARIANT", "ZPATHLOCATION"}) {
            if (!db.fetchValue<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                             {std::string(table)}))
                throw CatalogError::cannotLoad(std::string("the Capture One catalog has no ") + table +
                                               " table, so its images cannot be listed");
        }
    });
    // The order matters. The document info sets the uuid that folder, volume and keyword
    // identifiers contain, the collection keys tell initOrganizationFolders which groups to leave
    // out, and initKeywords needs the entity numbers to find the combined layers.
    pool->read([&](Database& db) { initEntities(db); });
    pool->read([&](Database& db) { initDocumentInfo(db); });
    pool->read([&](Database& db) { initCollections(db); });
    pool->read([&](Database& db) { initOrganizationFolders(db); });
    pool->read([&](Database& db) { initVolumes(db); });
    pool->read([&](Database& db) { initPathLocations(db); });
    pool->read([&](Database& db) { initKeywords(db); });
    return true;
}

// Gives nullopt for no open database, no row, a null version and a failed query. Only the failed
// query is logged here.
std::optional<std::int64_t> CaptureOneCatalogHelper::getDatabaseVersion() {
    const auto pool = dbQueue.load();
    if (!pool)
        return std::nullopt;
    try {
        return pool->read([&](Database& db) -> std::optional<std::int64_t> {
            std::optional<std::int64_t> version;
            db.forEachRow(q::rawValue(CaptureOneSQLQuery::InfoAppVersion), {}, [&](const Row& row) {
                version = row.get<std::optional<std::int64_t>>("ZVERSION");
                return false;
            });
            return version;
        });
    } catch (const std::exception&) {
        logFailure("getDatabaseVersion()", capture_one_log::dbVersion);
        return std::nullopt;
    }
}

// Fills both directions of the numbering in local maps first, so a query that fails leaves the
// members as they were. The failure is fatal.
void CaptureOneCatalogHelper::initEntities(Database& db) {
    std::map<CaptureOneEntity, std::int64_t> entities;
    std::map<std::int64_t, CaptureOneEntity> reversed;
    const auto sql = q::rawValue(CaptureOneSQLQuery::GetEntities);
    try {
        db.forEachRow(sql, {}, [&](const Row& row) {
            // A row without a number names nothing.
            const auto number = row.get<std::optional<std::int64_t>>("Z_ENT");
            if (!number)
                return;
            // Numbers the enumeration doesn't know are left out of both maps; entityOfNumber then
            // answers nullopt for them.
            if (const auto entity = capture_one_entity::fromRawValue(*number)) {
                entities[*entity] = *number;
                reversed[*number] = *entity;
            }
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "initEntities()", "{}{}", capture_one_log::unexpectedDBError, sql);
        throw CaptureOneError::failedToInitialize();
    }
    // Pairs Unknown with -1, the same number entityNumber returns for an entity that isn't listed.
    entities[CaptureOneEntity::Unknown] = -1;
    reversed[-1] = CaptureOneEntity::Unknown;
    std::lock_guard lock(_stateMutex);
    for (const auto& [entity, number] : entities)
        _entities[entity] = number;
    for (const auto& [number, entity] : reversed)
        _reversedEntities[number] = entity;
}

// Nothing here is fatal: after a failed query, or with a null uuid, the uuid set earlier stays in
// use.
void CaptureOneCatalogHelper::initDocumentInfo(Database& db) {
    try {
        db.forEachRow(q::rawValue(CaptureOneSQLQuery::DocumentInfo), {}, [&](const Row& row) {
            const auto uuid = row.get<std::optional<std::string>>("ZDOCUMENTUUID");
            const auto type = row.get<std::optional<std::int64_t>>("ZDOCUMENTTYPE");
            std::lock_guard lock(_stateMutex);
            if (uuid && isUsableDocumentUUID(*uuid)) {
                _catalogUUID = *uuid;
            } else if (uuid) {
                // Reads _catalogUUID directly instead of through catalogUUID(), because the lock
                // on _stateMutex is already held here.
                QUOR_CATALOG_LOG(LogLevel::warning, "initDocumentInfo()",
                                 "The document uuid of the CaptureOne catalog '{}' cannot name its objects; "
                                 "the reader's own uuid {} is used.",
                                 getCatalogName(), _catalogUUID);
            }
            // A null type leaves _docType untouched, while a number the enumeration doesn't know
            // sets it to unknown.
            if (type)
                _docType =
                    capture_one_document_type::fromRawValue(*type).value_or(CaptureOneDocumentType::unknown);
            return false;
        });
    } catch (const std::exception&) {
        logFailure("initDocumentInfo()", capture_one_log::catalogInfo);
    }
}

// A collection that isn't found is no error and is stored as 0; only a failed query ends the load.
void CaptureOneCatalogHelper::initCollections(Database& db) {
    try {
        const auto keys = capture_one_reader::fixedCollectionKeys(db);
        std::lock_guard lock(_stateMutex);
        _pkOfRoot = keys.root;
        _pkOfImportSessionRoot = keys.imports;
        _pkOfCaptureSessionRoot = keys.captures;
    } catch (const std::exception&) {
        logFailure("initCollections()", capture_one_log::importSessions);
        throw CaptureOneError::failedToInitialize();
    }
}

// Builds the user's folders, keyed by the same identifier text their children use as parent. It
// relies on the collection keys and the uuid being set already.
void CaptureOneCatalogHelper::initOrganizationFolders(Database& db) {
    std::map<std::string, std::shared_ptr<CaptureOneOrganizationFolder>> folders;
    const std::int64_t root = pkOfRoot();
    const std::int64_t imports = pkOfImportSessionRoot();
    const std::int64_t captures = pkOfCaptureSessionRoot();
    try {
        db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetAllProjectsOrFoldersForEntities), {8},
                      [&](const Row& row) {
                          const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
                          // The fixed import and capture collections are left out, as are rows
                          // without a key.
                          if (!key || *key == imports || *key == captures)
                              return;
                          const auto parent = row.get<std::optional<std::int64_t>>("ZPARENT");
                          const auto parentEntity = row.get<std::optional<std::int64_t>>("ZPARENT_ENT");
                          if (!parent || !parentEntity)
                              return;
                          const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
                          const auto name = row.get<std::optional<std::string>>("ZNAME");
                          // Ends the read at this row, unlike the checks above, which pass over
                          // theirs.
                          if (!entity || !name)
                              throw CatalogError::cannotLoad("A group without its kind or name.");
                          const std::string id = uuid(*entity, *key);
                          std::optional<std::string> parentId;
                          // A folder directly under the root gets no parent and so stands at the
                          // top. With root 3, a parent of 3 gives none, while parent 12 of entity
                          // 40 gives "<uuid>|40|12", the identifier under which that parent is
                          // stored itself.
                          if (*parent != root)
                              parentId = uuid(*parentEntity, *parent);
                          folders[id] = std::make_shared<CaptureOneOrganizationFolder>(
                              id, *name, parentId, row.get<std::optional<std::int64_t>>("ZCOLLECTIONINDEX"));
                      });
    } catch (const std::exception&) {
        logFailure("initOrganizationFolders()", capture_one_log::organizationFolders);
    }
    // Also reached after a logged failure: the folders read up to then are stored, replacing those
    // of an earlier load.
    std::lock_guard lock(_stateMutex);
    _organizationFolders = std::move(folders);
}

// Rows without a key or entity can't be given an identifier and are passed over; a volume without
// a name becomes "Untitled". After a logged failure the volumes read so far are kept.
void CaptureOneCatalogHelper::initVolumes(Database& db) {
    std::map<std::string, std::shared_ptr<CaptureOneFileVolume>> volumes;
    try {
        db.forEachRow(q::rawValue(CaptureOneSQLQuery::GetAllVolumes), {}, [&](const Row& row) {
            const auto key = row.get<std::optional<std::int64_t>>("Z_PK");
            const auto entity = row.get<std::optional<std::int64_t>>("Z_ENT");
            if (!key || !entity)
                return;
            const std::string id = uuid(*entity, *key);
            volumes[id] = std::make_shared<CaptureOneFileVolume>(
                id, std::nullopt, row.get<std::optional<std::string>>("ZVOLUME").value_or("Untitled"), false);
        });
    } catch (const std::exception&) {
        logFailure("initVolumes()", capture_one_log::volumes);
    }
    std::lock_guard lock(_stateMutex);
    _fileVolumes = std::move(volumes);
}

// Keyed by the bare row key, not by an identifier text. If fetchAll throws, the map is stored
// empty, because the loop never starts.
void CaptureOneCatalogHelper::initPathLocations(Database& db) {
    std::map<std::int64_t, ZPATHLOCATION> locations;
    try {
        for (auto& location : db.fetchAll<ZPATHLOCATION>()) {
            if (location.Z_PK)
                locations[*location.Z_PK] = std::move(location);
        }
    } catch (const std::exception&) {
        logFailure("initPathLocations()", capture_one_log::pathLocations);
    }
    std::lock_guard lock(_stateMutex);
    _pathLocations = std::move(locations);
}

// Works in passes: it first separates keywords from synonyms and gathers the names, then asks
// which keywords are in use, then adds them, and last reports the synonyms. The name map must be
// complete before carriedKeywordIds is called, or used keywords would be missed.
void CaptureOneCatalogHelper::initKeywords(Database& db) {
    try {
        const std::int64_t synonymEntity = capture_one_entity::rawValue(CaptureOneEntity::Synonym);
        std::vector<ZKEYWORD> keywords;
        std::vector<ZKEYWORD> synonyms;
        std::map<std::int64_t, std::string> names;
        std::map<std::string, std::int64_t> idOfName;
        for (auto& keyword : db.fetchAll<ZKEYWORD>()) {
            // Rows lacking any of the three are dropped here, which is what makes the unchecked
            // dereferences further down valid.
            if (!keyword.Z_ENT || !keyword.Z_PK || !keyword.ZNAME)
                continue;
            // A synonym is another word for its parent keyword, not a keyword of its own: the model
            // has no place for it, so it stays out of the tree and is named as not carried.
            if (*keyword.Z_ENT == synonymEntity) {
                synonyms.push_back(std::move(keyword));
                continue;
            }
            // Holds one id per name: for keywords of the same name the last row read wins, as it
            // does in _kwStringToInstantId below.
            idOfName[*keyword.ZNAME] = *keyword.Z_PK;
            keywords.push_back(std::move(keyword));
        }
        const auto carried = carriedKeywordIds(db, idOfName);
        for (const auto& keyword : keywords) {
            std::string searchName = *keyword.ZNAME;
            std::transform(searchName.begin(), searchName.end(), searchName.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            // No set at all means the use couldn't be determined, and the keyword counts as
            // referenced; an empty set means no keyword is used.
            const bool referenced = !carried || carried->count(*keyword.Z_PK) != 0;
            // Built before the lock is taken, since uuid() locks _stateMutex itself.
            const CatalogKeyword made(*keyword.Z_PK, uuid(*keyword.Z_ENT, *keyword.Z_PK), keyword.ZNAME,
                                      keyword.ZPARENT, searchName, referenced, std::nullopt);
            std::lock_guard lock(_stateMutex);
            _kwStringToInstantId[*keyword.ZNAME] = *keyword.Z_PK;
            // An id the keyword manager already holds is left as it is, so a repeated key doesn't
            // add a second keyword.
            if (!_kwm->keyword(*keyword.Z_PK))
                _kwm->add(made);
        }
        for (const auto& keyword : keywords)
            names[*keyword.Z_PK] = *keyword.ZNAME;
        for (const auto& synonym : synonyms) {
            // names holds real keywords only, so a synonym with no parent, or whose parent isn't
            // among them, gets the general wording.
            const auto parent = synonym.ZPARENT ? names.find(*synonym.ZPARENT) : names.end();
            addReadIssue("keyword synonym \"" + *synonym.ZNAME + "\"",
                         parent == names.end() ? std::string("a keyword synonym is not carried over")
                                               : "a synonym of the keyword \"" + parent->second +
                                                     "\"; synonyms are not carried over");
        }
    } catch (const std::exception&) {
        logFailure("initKeywords()", capture_one_log::keywords);
    }
}

// Collects the ids of keywords that photo versions really use, resolving each text through
// idOfName as keywordIds does. nullopt stands for a failed read and differs from an empty set.
std::optional<std::set<std::int64_t>>
CaptureOneCatalogHelper::carriedKeywordIds(Database& db,
                                           const std::map<std::string, std::int64_t>& idOfName) {
    // The keyword texts the photo version reads give their versions (keywords() answers photos only):
    // a variant's combined layer's metadata, or where the variant has none, that of another layer the
    // reads take (kind 20 and above); images in the trash are not read.
    static constexpr std::string_view sql =
        "SELECT DISTINCT ZVARIANTMETADATA.ZCONTENT_KEYWORDS AS keywords\n"
        "FROM ZVARIANTLAYER\n"
        "JOIN ZVARIANT ON ZVARIANTLAYER.ZVARIANT = ZVARIANT.Z_PK\n"
        "JOIN ZVARIANTMETADATA ON ZVARIANTLAYER.ZMETADATA = ZVARIANTMETADATA.Z_PK\n"
        "JOIN ZIMAGE ON ZVARIANT.ZIMAGE = ZIMAGE.Z_PK\n"
        "WHERE IFNULL(ZIMAGE.ZISTRASHED, 0) = false AND IFNULL(ZIMAGE.ZEXP_FORMAT, '') != 'MOVIE'\n"
        "AND ZVARIANT.ZVARIANTUUID IS NOT NULL\n"
        "AND ZVARIANTMETADATA.ZCONTENT_KEYWORDS IS NOT NULL AND ZVARIANTLAYER.Z_ENT >= 20\n"
        "AND (ZVARIANTLAYER.Z_ENT = ? OR NOT EXISTS (SELECT 1 FROM ZVARIANTLAYER combined\n"
        "     WHERE combined.ZVARIANT = ZVARIANT.Z_PK AND combined.Z_ENT = ?))";
    try {
        // If the catalog doesn't list this entity, the number is -1. Where no layer has that kind,
        // NOT EXISTS holds for every variant and all its layers of kind 20 and above count.
        const std::int64_t combined = entityNumber(CaptureOneEntity::VariantCombinedLayer);
        std::set<std::int64_t> ids;
        // The number is bound twice, once for the layer itself and once for the subquery. If it
        // were 24, a variant with layers 21 and 24 would give the text of 24 alone, and one with
        // just 21 the text of 21. The subquery looks only for the layer, so a combined layer
        // without keywords still shuts out the others.
        db.forEachRow(sql, {combined, combined}, [&](const Row& row) {
            for (const auto id :
                 capture_one_reader::keywordIds(row.get<std::optional<std::string>>("keywords"), idOfName))
                ids.insert(id);
        });
        return ids;
    } catch (const std::exception&) {
        // Every keyword is then taken as referenced: a writer makes some no image needs rather than
        // lose one an image carries.
        logFailure("initKeywords()", capture_one_log::keywords);
        return std::nullopt;
    }
}

// MARK: State

std::int64_t CaptureOneCatalogHelper::dbVersion() const {
    // The getters in this section return by value, so a caller can go through the result without a
    // lock. The maps are copied whole at each call: fetch one once before a loop. Folder and
    // volume maps hold shared pointers, so their copies still share the objects.
    return kept_reads::copyOf(_stateMutex, _dbVersion);
}

CaptureOneDocumentType CaptureOneCatalogHelper::documentType() const {
    return kept_reads::copyOf(_stateMutex, _docType);
}

std::map<CaptureOneEntity, std::int64_t> CaptureOneCatalogHelper::entityNumbers() const {
    return kept_reads::copyOf(_stateMutex, _entities);
}

// -1 means not listed and is also the number of Unknown, so it must not be taken for a real entity
// number.
std::int64_t CaptureOneCatalogHelper::entityNumber(CaptureOneEntity entity) const {
    std::lock_guard lock(_stateMutex);
    const auto found = _entities.find(entity);
    return found == _entities.end() ? -1 : found->second;
}

// Unlike entityNumber it separates the two cases: -1 gives Unknown after a load, a number not
// listed gives nullopt.
std::optional<CaptureOneEntity> CaptureOneCatalogHelper::entityOfNumber(std::int64_t number) const {
    std::lock_guard lock(_stateMutex);
    const auto found = _reversedEntities.find(number);
    if (found == _reversedEntities.end())
        return std::nullopt;
    return found->second;
}

// After a load, 0 here and in the two getters below means that the collection wasn't found.
std::int64_t CaptureOneCatalogHelper::pkOfRoot() const {
    return kept_reads::copyOf(_stateMutex, _pkOfRoot);
}

std::int64_t CaptureOneCatalogHelper::pkOfImportSessionRoot() const {
    return kept_reads::copyOf(_stateMutex, _pkOfImportSessionRoot);
}

std::int64_t CaptureOneCatalogHelper::pkOfCaptureSessionRoot() const {
    return kept_reads::copyOf(_stateMutex, _pkOfCaptureSessionRoot);
}

std::map<std::string, std::shared_ptr<CaptureOneOrganizationFolder>>
CaptureOneCatalogHelper::organizationFolders() const {
    return kept_reads::copyOf(_stateMutex, _organizationFolders);
}

std::map<std::string, std::shared_ptr<CaptureOneFileVolume>> CaptureOneCatalogHelper::fileVolumes() const {
    return kept_reads::copyOf(_stateMutex, _fileVolumes);
}

std::map<std::int64_t, ZPATHLOCATION> CaptureOneCatalogHelper::pathLocations() const {
    return kept_reads::copyOf(_stateMutex, _pathLocations);
}

std::map<std::string, std::int64_t> CaptureOneCatalogHelper::keywordNameMap() const {
    return kept_reads::copyOf(_stateMutex, _kwStringToInstantId);
}

std::string CaptureOneCatalogHelper::catalogUUID() const {
    return kept_reads::copyOf(_stateMutex, _catalogUUID);
}

// Affects identifiers made from now on; the keys already stored in the folder and volume maps keep
// the old uuid. The text must be non-empty and free of '|' for pk() and entity() to read the
// identifiers back. A later load replaces it if the document has a usable uuid.
void CaptureOneCatalogHelper::setCatalogUUID(std::string uuid) {
    std::lock_guard lock(_stateMutex);
    _catalogUUID = std::move(uuid);
}

// Takes the entity first, then the key, in the order in which they appear in the text.
std::string CaptureOneCatalogHelper::uuid(std::int64_t entity, std::int64_t pk) const {
    std::lock_guard lock(_stateMutex);
    return capture_one_reader::joinedUuid(_catalogUUID, entity, pk);
}

// MARK: Collection content and progress

std::vector<std::string>
CaptureOneCatalogHelper::updateVersionsUUIDFromCollectionPK(std::int64_t collectionZpk, Database& db) {
    std::vector<std::string> uuids;
    // The query depends on the database version, so performLoad must have stored it before this is
    // called. Rows without a version uuid are passed over.
    try {
        db.forEachRow(q::rawValue(q::collectionContentQuery(dbVersion())), {collectionZpk},
                      [&](const Row& row) {
                          if (auto uuid = row.get<std::optional<std::string>>("vuuid"))
                              uuids.push_back(std::move(*uuid));
                      });
    } catch (const std::exception&) {
        logFailure("updateVersionsUUIDFromCollectionPK(collectionZpk:withDatabase:)",
                   capture_one_log::collectionVersions);
        // A partly read list is thrown away, so the caller gets either the full content or
        // nothing. A failure therefore looks like an empty collection, apart from the log entry.
        return {};
    }
    return uuids;
}

// count is the absolute number done, not a step. A scope without a progress object is ignored.
void CaptureOneCatalogHelper::updateReadProgress(std::int64_t count, ProgressScope scope) {
    const auto current = progress(scope);
    if (!current)
        return;
    // A count held back isn't stored, so the next one is measured against the last reported count
    // and small steps add up until they pass the threshold.
    if (!capture_one_reader::progressMoves(count, current->completedUnitCount(), current->totalUnitCount()))
        return;
    current->setCompletedUnitCount(count);
    reportProgress(scope);
}

} // namespace quor
