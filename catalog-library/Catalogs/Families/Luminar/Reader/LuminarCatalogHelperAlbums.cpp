#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarRecordDecoding.h"
#include "catalog-library/Catalogs/ReaderBase/PoolReads.h"
#include "database/Database.h"

#include <charconv>

// The albums: the live `filters` rows with a positive library order, each at the top level, its
// members the versions of the images linked to it. Nothing is cached: each call reads the catalog.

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
        pool->read([&](Database& db) {
            const auto rows = luminar_records::fetch<LuminarFilter>(
                db, luminar_records::whereEqual(LuminarFilter::Columns::marked_to_delete_bool), {0});
            for (const auto& row : rows.records) {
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
            if (!row || !*row || !isAlbumRow(**row))
                return;
            found = albumOf(**row);
            readMembers(db, *found);
        });
    } catch (const std::exception&) {
    }
    return found;
}

std::optional<bool> LuminarCatalogHelper::isRootAlbum(const std::string& albumId) {
    return album(albumId) ? std::optional<bool>(true) : std::nullopt;
}

} // namespace quor
