/*
 * Turns one album and its chain of parents into rows of the Luminar catalog, and fills each of
 * those filters with the images of the album's versions. The walk starts at the task's album and
 * climbs parent by parent; for each album it writes the filter, its link to the root, its
 * attribute and then its memberships, each of which needs the ids of the rows before it.
 * Identities come from the shared entity generator, so images must already be registered there
 * when this task runs. Refused rows are gathered as failures along the way, and the result is
 * chosen after the walk ends.
 */
#include "catalog-library/Catalogs/Families/Luminar/Tasks/LuminarFilterCreationTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarEntities.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecords.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Error.h"
#include "core/Localization/Localized.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <sqlite3.h>

#include <set>

namespace quor {

namespace {

constexpr std::string_view kRun = "run(db:with:coordinator:)";
constexpr std::string_view kSyntheticVersionPrefix = "SyntheticVersion|";

void answerNull(sqlite3_context* context, int, sqlite3_value**) {
    sqlite3_result_null(context);
}

// Both the recording side and the lookup in runTask build their key here, so the two cannot drift
// apart: version V1 is kept under "SyntheticVersion|V1".
CoordinatorDataKey<std::string> syntheticVersionKey(const std::string& versionUuid) {
    return CoordinatorDataKey<std::string>(std::string(kSyntheticVersionPrefix) + versionUuid);
}

// Turns a refused insert into false, so the caller can give up one album or one membership and
// carry on; an error that ends the run still leaves as an exception.
template <class Row>
bool inserted(Database& db, const Row& row, std::string_view message) {
    return database_task_frame::tolerated(db, kRun, message, [&] { db.insert(row); });
}

// The entity of the category under the reference, made when there is none; `made` says which.
GenericEntity entityFor(GenericEntityGenerator& generator, const std::string& reference,
                        const std::string& category, bool& made) {
    // A known identity keeps its local id, so rows written by different tasks for the same
    // reference point at the same entity.
    if (auto known = generator.entity(reference, category)) {
        made = false;
        return *known;
    }
    made = true;
    return *generator.createEntity(reference, category);
}

// The set has already sorted the names and dropped duplicates: B, A and B come out as "A,B".
std::string joined(const std::set<std::string>& names) {
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ",";
        text += name;
    }
    return text;
}

} // namespace

LuminarFilterCreationTask::LuminarFilterCreationTask(
    std::shared_ptr<const AlbumDefinition> album, std::shared_ptr<GenericEntityGenerator> entityGenerator,
    bool isTrueAlbum, std::shared_ptr<const LuminarAlbumDefinition> albumGeneratedOnTheFly)
    : album(std::move(album)), entityGenerator(std::move(entityGenerator)), isTrueAlbum(isTrueAlbum),
      albumGeneratedOnTheFly(std::move(albumGeneratedOnTheFly)) {}

std::string LuminarFilterCreationTask::description() const {
    return "Create luminar collection '" + album->name() + "'";
}

std::optional<TaskSubject> LuminarFilterCreationTask::subject(const SourceCatalog&) const {
    // Tolerates a null album, unlike description() and runTask, which dereference it.
    return TaskSubject{TaskSubject::Kind::album, album ? album->name() : std::string()};
}

std::string LuminarFilterCreationTask::debugDescription() const {
    if (const auto* generated = dynamic_cast<const LuminarAlbumDefinition*>(album.get()))
        return "LuminarFilterCreationTask for entity " + generated->debugDescription();
    return "LuminarFilterCreationTask for entity " + album->name() + " uuid=" + album->uuid();
}

// SQLite keeps functions per connection, so this must run on the very connection that inserts the
// memberships. The name is bound for exactly four arguments, and a second registration simply
// replaces the first.
void LuminarFilterCreationTask::registerCatalogFunctions(Database& db) {
    // Innocuous: the template's trigger calls it, and a trigger may not call a direct-only function.
    const int result = sqlite3_create_function_v2(db.handle(), "NotifyFilterRefUpdate", 4,
                                                  SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                                  nullptr, answerNull, nullptr, nullptr, nullptr);
    if (result != SQLITE_OK)
        throw DatabaseError::fromConnection(db.handle(), result);
}

void LuminarFilterCreationTask::recordSyntheticVersion(ConversionCoordinator& coordinator,
                                                       const std::string& versionUuid,
                                                       const std::string& masterUuid) {
    // Must happen before the collection task that lists the version runs; otherwise that version
    // is skipped and the album reported as incomplete.
    coordinator.setValue(syntheticVersionKey(versionUuid), masterUuid);
}

TaskResultPtr LuminarFilterCreationTask::runTask(Database& db, LuminarTaskContext&, TaskFilings& filings,
                                                 ConversionCoordinator& coordinator) {
    const std::string name = description();
    if (!entityGenerator)
        return TaskResult::failure(name, "Internal error [missing EntityGenerator]", std::nullopt);
    // Done before the first insert, so a failure here leaves no row or identity behind.
    try {
        registerCatalogFunctions(db);
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::severe, kRun, "Not able to prepare the Trigger {}",
                         describe(std::current_exception()));
        return TaskResult::failure(name, "Database error [Failed to prepare for the collection]",
                                   std::nullopt);
    }
    auto& generator = *entityGenerator;
    const auto& source = coordinator.source();
    const std::string filters(luminar_columns::filters.name);
    const std::string attributes(luminar_columns::filter_attribute.name);
    const std::string images(luminar_columns::images.name);
    const std::string members(luminar_columns::filters_images.name);

    // A new identity is the task's once its row is written; nothing names one whose row was refused,
    // so a later task may write the album afresh.
    const auto writtenWith = [&](const GenericEntity& entity, bool made, const std::function<bool()>& write) {
        // An identity found in the generator was made earlier, so its row is written without
        // filing the identity as this task's own.
        return made ? filings.filedWhenWritten(generator, entity, write) : write();
    };
    bool failedAlbum = false;
    bool incompleteContent = false;
    std::int64_t written = 0;
    std::set<std::string> failedNames;
    std::set<std::string> walked;
    std::optional<std::string> current = album->uuid();
    // The insert doubles as the cycle check: with A under B and B under A, the third step meets A
    // again, insert reports false and the walk stops.
    while (current && walked.insert(*current).second) {
        // A generated collection is never looked up in the source. Otherwise albums are tried
        // before projects, and a uuid that is neither ends the walk without counting as a failure.
        std::shared_ptr<const AlbumDefinition> found = albumGeneratedOnTheFly;
        if (!found)
            found = source.album(*current);
        if (!found)
            found = source.projectAlbum(*current);
        if (!found)
            break;
        const std::string albumName = found->name();
        QUOR_CATALOG_LOG(LogLevel::info, kRun, "Running album task :({} {})", albumName, found->uuid());
        const auto failAlbum = [&] {
            failedNames.insert(albumName);
            failedAlbum = true;
        };
        // Set before any row is tried, because the branches below leave by continue: were it still
        // the same uuid then, the cycle check would end the walk and skip the parents.
        current = albumGeneratedOnTheFly ? std::nullopt : found->parentUuid();

        bool madeFilter = false;
        const auto filter =
            entityFor(generator, albumGeneratedOnTheFly ? albumName : found->uuid(), filters, madeFilter);
        // The row itself is counted, since an identity in the generator does not prove that its
        // row was written.
        std::optional<std::int64_t> existing;
        if (!database_task_frame::tolerated(
                db, kRun, "Failed to count luFilter rows in LuminarFilterCreationTask because of error ",
                [&] {
                    existing = db.fetchValue<std::int64_t>(
                        "SELECT count(*) FROM filters WHERE _id_int_64 = ?", {filter.id_local});
                })) {
            failAlbum();
            continue;
        }
        // Skips the album's memberships too, and goes on with its parent.
        if (existing.value_or(0) != 0)
            continue;
        // The last value follows the local id, one lower: a filter with id 7 gets 6.0.
        if (!writtenWith(filter, madeFilter, [&] {
                return inserted(
                    db,
                    LuminarFilter{filter.id_local, 0, albumName, static_cast<double>(filter.id_local - 1)},
                    "Failed to write luFilter info in LuminarFilterCreationTask because of error ");
            })) {
            failAlbum();
            continue;
        }
        // Every filter hangs under the library root, nested in the source or not.
        if (!inserted(db, LuminarFilterSystem{1, filter.id_local},
                      "Failed to write luFilterSystem info in LuminarFilterCreationTask because of error ")) {
            failAlbum();
            continue;
        }
        bool madeAttribute = false;
        const auto attribute = entityFor(generator, found->uuid(), attributes, madeAttribute);
        if (!writtenWith(attribute, madeAttribute, [&] {
                return inserted(
                    db, LuminarFilterAttribute{attribute.id_local, 0, filter.id_local, 0, "0"},
                    "Failed to write luFilterAttribute info in LuminarFilterCreationTask because of error ");
            })) {
            failAlbum();
            continue;
        }
        // Reached only when filter, root link and attribute are all in; a membership refused later
        // does not lower the count.
        ++written;

        for (const auto& versionUuid : found->versionUuids()) {
            std::optional<std::string> masterUuid;
            if (const auto version = source.version(versionUuid))
                masterUuid = version->masterUuid();
            // The source's answer wins; the recorded master serves only versions for which the
            // source gives none.
            if (!masterUuid)
                masterUuid = coordinator.value(syntheticVersionKey(versionUuid));
            if (!masterUuid) {
                QUOR_CATALOG_LOG(LogLevel::error, kRun, "Failed to get master UUID from version UUID {}",
                                 versionUuid);
                incompleteContent = true;
                continue;
            }
            // Looked up, never created: the key is master then version, such as "M1|V2", and an
            // image without an identity is left out while the rest of the album is still filled.
            const auto image = generator.entity(*masterUuid + "|" + versionUuid, images);
            if (!image) {
                QUOR_CATALOG_LOG(LogLevel::error, kRun,
                                 "Error, the image with master UUID {} has never been created", *masterUuid);
                incompleteContent = true;
                continue;
            }
            // Pairing the filter's and the image's uuid gives a version listed twice in one album
            // a single membership row.
            const std::string membershipReference = filter.uuid + "|" + image->uuid;
            if (generator.entity(membershipReference, members))
                continue;
            const auto membership = *generator.createEntity(membershipReference, members);
            if (!writtenWith(membership, true, [&] {
                    return inserted(
                        db, LuminarFiltersImages{membership.id_local, filter.id_local, image->id_local},
                        "Failed to write luFilterImage info in LuminarFilterCreationTask because of error ");
                })) {
                // Only marks the content incomplete: the name reaches the user only if some album
                // failed as well.
                failedNames.insert(albumName);
                incompleteContent = true;
            }
        }
    }

    // Ancestors written along the way do not add to this count, and a collection that is not a
    // source album counts as none.
    const std::int64_t albums = isTrueAlbum ? 1 : 0;
    // Tested first, so a failed album outranks incomplete content. Here the count is of albums
    // really written: three walked with one refused gives 2.
    if (failedAlbum)
        return TaskResult::failedAlbums(
            isTrueAlbum ? written : 0, 0, name,
            formatLocalized(
                localized("LuminarCreator.Error.FailedToCreateAlbums",
                          "A message indicating that some albums could not be created in Luminar. "
                          "Takes 1 %@ parameter that is the list of albums that failed."),
                joined(failedNames)));
    if (incompleteContent)
        return TaskResult::failedAlbums(
            albums, 0, name,
            localized("LuminarCreator.Warning.FailedToRetrieveAllAlbumContent",
                      "A message indicating that some album content could not be retrieved. This is not "
                      "necessarily an error"));
    return TaskResult::albums(true, albums, 0);
}

} // namespace quor
