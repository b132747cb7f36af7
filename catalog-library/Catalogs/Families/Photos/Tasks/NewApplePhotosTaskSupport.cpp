/*
 * Helpers shared by the tasks that write Photos rows. The entity filer pairs each change to the
 * generator with an entry in the running task's filings, so the two must be changed together
 * through it. The free functions turn source values into column values, look up entity numbers and
 * fill the common album columns. insertTemplateColumns() writes a record to a table that may lack
 * some of its columns: it names just those the table has, and keeps the resulting statement in a
 * plan that later calls with the same columns can reuse.
 */
#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosTaskSupport.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosEntities.h"
#include "database/Database.h"
#include "database/IdentifierAllowList.h"
#include "platform/PathMapping/FileLookup.h"

#include <fmt/format.h>

#include <cmath>
#include <filesystem>
#include <system_error>

namespace quor {

NewApplePhotosEntityFiler::NewApplePhotosEntityFiler(const NewApplePhotosTaskContext& context,
                                                     TaskFilings& filings)
    : context(context), generator(context.entityGenerator()), _filings(filings) {}

// The entity is noted in the filings only once the generator has made it. An empty result leaves
// nothing to take back, and callers must test for it before using the id.
std::optional<GenericEntity> NewApplePhotosEntityFiler::create(const std::string& reference,
                                                               const std::string& category) {
    auto entity = generator.createEntity(reference, category);
    if (entity)
        _filings.filed(generator, *entity);
    return entity;
}

GenericEntity NewApplePhotosEntityFiler::fileUnder(const GenericEntity& entity,
                                                   const std::string& reference) {
    // What is noted is the new filing under `reference`, not the entity passed in, which an
    // earlier task may have filed.
    auto filed = generator.fileUnder(entity, reference);
    _filings.filed(generator, filed);
    return filed;
}

void NewApplePhotosEntityFiler::keepKeywordRow(const std::string& title, const GenericEntity& row) {
    // The filings go along so that the kept title belongs to the same task as its entity.
    context.keywordRows().keep(title, row, _filings);
}

namespace new_apple_photos_task {

TaskResultPtr nothingWritten(std::string_view taskName) {
    return TaskResult::failure(std::string(taskName), std::string(nothingWrittenReason), std::nullopt);
}

std::optional<std::int64_t> wholeNumber(std::optional<double> value) {
    // A double outside the range of int64 makes the cast undefined, and NaN or infinity has no
    // whole value. The bound 9.2e18 lies just below 2^63, about 9.223e18. What passes is cut
    // towards zero: 3.9 gives 3 and -3.9 gives -3.
    if (!value || !std::isfinite(*value) || std::fabs(*value) >= 9.2e18)
        return std::nullopt;
    return static_cast<std::int64_t>(*value);
}

std::optional<std::int64_t> fileSizeOnDisk(const std::optional<std::string>& path) {
    if (!path)
        return std::nullopt;
    // A missing path and a size that cannot be found both give an empty result, so an unknown size
    // is not confused with 0.
    const auto size = FileLookup::current().fileSize(*path);
    if (!size)
        return std::nullopt;
    return static_cast<std::int64_t>(*size);
}

WrittenTime writtenTimeOf(const ConversionCoordinator& coordinator, const MasterCatalogObject& object) {
    return coordinator.written().of(object).time();
}

std::int64_t entityNumber(const NewApplePhotosTaskContext& context, std::string_view name) {
    // Throws instead of returning an empty value, so callers can put the result straight into
    // Z_ENT.
    if (const auto number = context.entityNumber(name))
        return *number;
    throw CatalogCreatorError::failedToRunTask(std::string(name), "Internal error [no entity number for " +
                                                                      std::string(name) + "]");
}

new_apple_photos::ZGENERICALBUM genericAlbumRow(const GenericEntity& entity, std::int64_t entityType,
                                                std::int64_t kind, std::optional<std::int64_t> count,
                                                std::int64_t videos) {
    new_apple_photos::ZGENERICALBUM row;
    row.Z_PK = entity.id_local;
    row.Z_ENT = entityType;
    row.Z_OPT = 2;
    row.ZCACHEDCOUNT = count;
    // `count` includes the videos, so it must not be smaller than `videos`. A count of 10 with 3
    // videos gives 7 photos and 3 videos. Without a count the total and the photos stay NULL, but
    // the videos become 0.
    row.ZCACHEDPHOTOSCOUNT = count ? std::optional(*count - videos) : std::nullopt;
    row.ZCACHEDVIDEOSCOUNT = count ? videos : 0;
    row.ZCLOUDDELETESTATE = 0;
    row.ZCLOUDLOCALSTATE = 0;
    row.ZCUSTOMSORTASCENDING = 1;
    row.ZCUSTOMSORTKEY = 0;
    row.ZISPINNED = 0;
    row.ZISPROTOTYPE = 0;
    row.ZKIND = kind;
    row.ZPENDINGITEMSCOUNT = 0;
    row.ZPENDINGITEMSTYPE = 1;
    row.ZSYNCEVENTORDERKEY = 0;
    row.ZTRASHEDSTATE = 0;
    row.ZUUID = entity.uuid;
    return row;
}

namespace {

// Whether two lists name the same static column names, compared by address: a record's names are
// the constants of its declaration, and two lists at other addresses only cost a new text.
bool sameNames(const std::vector<std::string_view>& names, const RecordValues& values) {
    const auto& bound = values.values();
    if (names.size() != bound.size())
        return false;
    for (std::size_t i = 0; i < bound.size(); ++i) {
        // The length is compared as well because two views can start at the same address and end
        // differently. Position counts too: the same names in another order do not match, which
        // keeps the plan's `kept` flags in step with the values.
        if (names[i].data() != bound[i].first.data() || names[i].size() != bound[i].first.size())
            return false;
    }
    return true;
}

// The list holds views, not copies, so the names must outlive the plan that stores it.
std::vector<std::string_view> boundNames(const RecordValues& values) {
    std::vector<std::string_view> names;
    names.reserve(values.values().size());
    for (const auto& entry : values.values())
        names.push_back(entry.first);
    return names;
}

} // namespace

// Uses a plan that is dropped on return, so the statement text is built on each call. A caller
// with many rows of one record type does better to hold a plan and pass it in.
bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, std::string_view table,
                           const RecordValues& values) {
    TemplateInsertPlan plan;
    return insertTemplateColumns(db, context, table, values, plan);
}

// Returns false, with nothing executed, when the table's columns are not known or none of the
// record's columns is among them.
bool insertTemplateColumns(Database& db, const NewApplePhotosTaskContext& context, std::string_view table,
                           const RecordValues& values, TemplateInsertPlan& plan) {
    const auto columns = context.tableColumns(db, table);
    if (!columns)
        return false;
    // The plan is rebuilt when the table's columns or the record's names differ from those it was
    // built for. Using one plan for alternating record types would therefore rebuild it each time.
    if (plan.columns != columns || !sameNames(plan.bound, values)) {
        std::string names;
        std::string placeholders;
        std::vector<bool> kept;
        kept.reserve(values.values().size());
        for (const auto& entry : values.values()) {
            // The lookup expects upper-case column names. Only this copy is changed; the statement
            // keeps the record's own spelling.
            std::string upper(entry.first);
            for (auto& c : upper)
                if (c >= 'a' && c <= 'z')
                    c = static_cast<char>(c - 'a' + 'A');
            // Skipped columns get a flag too, so kept[i] still describes value i. For ZA, ZB and
            // ZC in a table without ZB the flags are true, false, true, and the statement names ZA
            // and ZC with two placeholders.
            kept.push_back(columns->count(upper) > 0);
            if (!kept.back())
                continue;
            if (!names.empty()) {
                names += ", ";
                placeholders += ", ";
            }
            names += quoteIdentifier(entry.first);
            placeholders += '?';
        }
        // An empty text records that no column fits. It is stored like any other plan, so the next
        // call with the same columns returns false without building again.
        plan.sql = names.empty() ? std::string()
                                 : fmt::format("INSERT INTO {} ({}) VALUES ({})", quoteIdentifier(table),
                                               names, placeholders);
        plan.kept = std::move(kept);
        plan.bound = boundNames(values);
        plan.columns = columns;
    }
    if (plan.sql.empty())
        return false;
    StatementArguments arguments;
    const auto& bound = values.values();
    // The values change from row to row, so they are gathered on each call, in the order of the
    // placeholders and without the skipped ones.
    for (std::size_t i = 0; i < bound.size(); ++i) {
        if (plan.kept[i])
            arguments.append(bound[i].second);
    }
    db.execute(plan.sql, arguments);
    return true;
}

} // namespace new_apple_photos_task

} // namespace quor
