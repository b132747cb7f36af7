#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "database/Database.h"

#include <charconv>
#include <optional>
#include <string>
#include <vector>

// The albums: the live `filters` rows with a positive library order, each at the top level, its
// members the versions of the images linked to it. Nothing is cached: each call reads the catalog. A
// row that does not decode is logged and named among the read issues, once.

namespace quor {

namespace {

using Q = LuminarSynchronizationQuery;

bool isAlbumRow(const LuminarFilter& row) {
    return row.library_order && *row.library_order > 0;
}

std::shared_ptr<LuminarAlbumDefinition> albumOf(const LuminarFilter& row) {
    return std::make_shared<LuminarAlbumDefinition>(row._id_int_64, std::to_string(row._id_int_64),
                                                    row.name_wide_ch.value_or("Untitled Album"));
}

// Appends the members in row order; a link to no image gives no member.
void readMembers(Database& db, LuminarAlbumDefinition& album) {
    db.forEachRow(Q::albumMembers, {album._id_int_64}, [&](const Row& row) {
        if (const auto guid = row.get<std::optional<std::string>>(1))
            album._versionsUuids.push_back(*guid + "-MV");
    });
}

} // namespace

std::set<std::string> LuminarCatalogHelper::albumIds() {
    std::set<std::string> ids;
    pool_reads::forEachRow(dbQueue.load(), Q::albumIds, {}, [&](const Row& row) {
        if (const auto id = row.get<std::optional<std::int64_t>>(0))
            ids.insert(std::to_string(*id));
    });
    return ids;
}

HasAlbums::Albums LuminarCatalogHelper::albums() {
    Albums result;
    const auto pool = dbQueue.load();
    if (!pool)
        return result;
    try {
        // The argument list is made once, outside the read: built in the call, it trips a false
        // "may be used uninitialized" of g++ 12 at -O3.
        const StatementArguments notDeleted{0};
        pool->read([&](Database& db) {
            // Each row decoded on its own, so that one that does not decode is named by its row.
            std::vector<LuminarFilter> rows;
            db.forEachRow(luminar_records::selectSQL<LuminarFilter>() + " " +
                              luminar_records::whereEqual(LuminarFilter::Columns::marked_to_delete_bool),
                          notDeleted, [&](const Row& row) {
                              try {
                                  rows.push_back(luminar_records::decodeRow<LuminarFilter>(row));
                              } catch (const LuminarDecodingError& error) {
                                  noteUnreadableAlbum(
                                      "albums()", row.get<std::optional<std::int64_t>>("_id_int_64"), error);
                              }
                          });
            for (const auto& row : rows) {
                if (!isAlbumRow(row))
                    continue;
                auto album = albumOf(row);
                readMembers(db, *album);
                result.push_back(std::move(album));
            }
        });
    } catch (const std::exception&) {
        QUOR_CATALOG_LOG(LogLevel::error, "albums()",
                         "Unexpected DB error while executing Album query (filters) : {}",
                         describe(std::current_exception()));
    }
    return result;
}

std::shared_ptr<AlbumDefinition> LuminarCatalogHelper::album(const std::string& albumId) {
    std::int64_t id = 0;
    std::string_view text = albumId;
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return nullptr;
    const auto pool = dbQueue.load();
    if (!pool)
        return nullptr;
    std::shared_ptr<LuminarAlbumDefinition> found;
    try {
        pool->read([&](Database& db) {
            const auto row = luminar_records::fetchFirst<LuminarFilter>(
                db, luminar_records::whereEqual(LuminarFilter::Columns::_id_int_64), {id});
            if (!row) {
                noteUnreadableAlbum("album(with:)", id, row.error());
                return;
            }
            if (!*row || !isAlbumRow(**row))
                return;
            found = albumOf(**row);
            readMembers(db, *found);
        });
    } catch (const std::exception&) {
        // As the list does: logged, and no album rather than one with part of its members.
        QUOR_CATALOG_LOG(LogLevel::error, "album(with:)",
                         "Unexpected DB error while executing Album query (filters) : {}",
                         describe(std::current_exception()));
        found.reset();
    }
    return found;
}

void LuminarCatalogHelper::noteUnreadableAlbum(std::string_view operation, std::optional<std::int64_t> rowId,
                                               const LuminarDecodingError& error) {
    const std::string row = rowId ? std::to_string(*rowId) : std::string("NULL");
    QUOR_CATALOG_LOG(LogLevel::error, operation, "Skipping the album of row {}: {}", row, error.what());
    CatalogReadIssue issue{"The album of row " + row +
                           " of the Luminar catalog was left out: " + error.what() + "."};
    std::lock_guard lock(_stateMutex);
    // A look-up asked again, or the list read again, names the row once.
    for (const auto& noted : _albumReadIssues)
        if (noted.description == issue.description)
            return;
    _albumReadIssues.push_back(std::move(issue));
}

std::optional<bool> LuminarCatalogHelper::isRootAlbum(const std::string& albumId) {
    return album(albumId) ? std::optional<bool>(true) : std::nullopt;
}

} // namespace quor
