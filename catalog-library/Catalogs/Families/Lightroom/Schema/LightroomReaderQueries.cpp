/*
 * Reads rows from a Lightroom catalog through an open database connection and turns them into
 * collections, volumes, stacks, timeline counts, import sessions, faces and SHA-1 change digests.
 * Most readers decode columns as optionals and skip a row that lacks a needed value, while the
 * digests demand certain columns and throw without them. Local ids become decimal text, which is
 * how a collection names its parent set. Albums and stacks run a member query for each outer row,
 * so the outer walk holds its own statement. The readers that touch the face tables first check
 * that both exist and otherwise return an empty result.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomReaderQueries.h"

#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomReaderSupport.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Lightroom/Schema/LightroomRecordDecoding.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "core/Utils/Extensions/PathText.h"
#include "platform/PathMapping/PathMapping.h"
#include "platform/PropertyList/PropertyListCoding.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>

namespace quor::lightroom_reader {

namespace {

using lightroom_decoding::optional;

// The one spelling of a local id as text: 7 becomes "7", with no leading zeros or padding. Map
// keys, set entries and parent references are compared as text, so ids built any other way could
// miss their match.
std::string decimal(std::int64_t value) {
    return std::to_string(value);
}

} // namespace

// MARK: Collections and collection sets

std::map<std::string, std::shared_ptr<LightroomOrganizationFolder>> readCollectionSets(Database& db) {
    std::map<std::string, std::shared_ptr<LightroomOrganizationFolder>> folders;
    db.forEachRow(collectionSetsQuery, {}, [&](const Row& row) {
        const auto id = optional<std::int64_t>(row, "id_local");
        const auto name = optional<std::string>(row, "name");
        if (!id || !name)
            return;
        std::optional<std::string> parent;
        // A set without a parent keeps an empty optional and is thus a top-level one. A row with
        // id_local 12 and parent 7 is stored under "12" with parent "7", the key its parent has in
        // the same map. Nothing checks that the parent was read too, so a lookup must allow for a
        // miss.
        if (const auto parentId = optional<std::int64_t>(row, "parent"))
            parent = decimal(*parentId);
        auto folder = std::make_shared<LightroomOrganizationFolder>(decimal(*id), *name, parent);
        folders[folder->uuid()] = folder;
    });
    return folders;
}

void collectAlbumIds(Database& db, std::set<std::string>& ids) {
    db.forEachRow(LightroomCatalogHelperConstants::_collections_allIdsQuery, {}, [&](const Row& row) {
        // No name is asked for here, whereas albumOfRow rejects a row without one. An id in this
        // set therefore need not have an album in the result of collectAlbums.
        if (const auto id = optional<std::int64_t>(row, "id_local"))
            ids.insert(decimal(*id));
    });
}

namespace {

// Builds one album from the current collection row, then runs the member query with that row's id.
// Returns null when the id or the name is missing, so both callers must expect null. Because a
// second query runs inside the call, the caller has to walk its rows on a statement of its own.
std::shared_ptr<LightroomAlbumDefinition> albumOfRow(Database& db, const Row& row) {
    const auto id = optional<std::int64_t>(row, "id_local");
    const auto name = optional<std::string>(row, "name");
    if (!id || !name)
        return nullptr;
    auto album = std::make_shared<LightroomAlbumDefinition>(nullptr, decimal(*id), *name, std::nullopt);
    if (const auto parent = optional<std::int64_t>(row, "parent"))
        album->_parentUuid = decimal(*parent);
    db.forEachRow(LightroomCatalogHelperConstants::_collections_contentQuery, {*id}, [&](const Row& member) {
        // A member without a global id is left out and the album is still returned, so its member
        // list can be shorter than the number of member rows.
        if (auto uuid = optional<std::string>(member, "id_global"))
            album->appendVersionUuid(std::move(*uuid));
    });
    return album;
}

} // namespace

void collectAlbums(Database& db, std::vector<std::shared_ptr<LightroomAlbumDefinition>>& albums) {
    // The member query runs while the collection rows are walked, so the walk has its own statement.
    auto statement = db.makeStatement(LightroomCatalogHelperConstants::_collections_collectionQuery);
    statement->forEachRow({}, [&](const Row& row) {
        if (auto album = albumOfRow(db, row))
            albums.push_back(std::move(album));
    });
}

// Null has two causes here: no row matched the id, or the matching row had no id or name. A caller
// cannot tell them apart.
std::shared_ptr<LightroomAlbumDefinition> readAlbum(Database& db, const std::string& albumId) {
    std::shared_ptr<LightroomAlbumDefinition> album;
    auto statement = db.makeStatement(LightroomCatalogHelperConstants::_collections_singleCollectionQuery);
    statement->forEachRow({albumId}, [&](const Row& row) {
        album = albumOfRow(db, row);
        return false;
    });
    return album;
}

// MARK: Volumes

void deriveVolumes(const LightroomMetadataValues::RootFolders& roots,
                   std::map<std::string, std::shared_ptr<LightroomFileVolume>>& volumes,
                   const VolumeProvider& provider) {
    // Pointers into the caller's map avoid copying the root folders; they stay valid because the
    // map is not changed during the call. Sorting by id_local makes the outcome independent of the
    // map's key order.
    std::vector<const AgLibraryRootFolder*> ordered;
    for (const auto& [id, root] : roots)
        ordered.push_back(&root);
    std::sort(ordered.begin(), ordered.end(), [](const AgLibraryRootFolder* a, const AgLibraryRootFolder* b) {
        return a->id_local < b->id_local;
    });
    for (const AgLibraryRootFolder* root : ordered) {
        // Only absolute paths with a leading slash can be placed on a volume here. An empty path,
        // or one such as "C:/Photos/", adds no entry.
        if (root->absolutePath.empty() || root->absolutePath.front() != '/')
            continue;
        const auto volume = CatalogVolume::make(root->absolutePath, true, provider);
        // An entry already present wins, whether the caller supplied it or an earlier root folder
        // made it. Its name and online state are not refreshed by later roots on the same volume.
        if (!volume || volumes.count(volume->volumeUUID()))
            continue;
        // A folder of a Mac's start-up disk ("/Users/…") is not on this machine's root: that disk is
        // reachable only where a mapping places the path.
        const std::string& path = root->absolutePath;
        // The prefix is tested with its trailing slash, so "/Users/ann/" matches but "/UsersOld/"
        // does not; the bare "/Users" needs its own comparison.
        const bool macStartUpDisk = path == "/Users" || path.rfind("/Users/", 0) == 0;
        const bool online =
            macStartUpDisk ? PathMapping(provider).mountedPath(path).has_value() : volume->isOnline();
        volumes[volume->volumeUUID()] =
            std::make_shared<LightroomFileVolume>(volume->volumeUUID(), volume->name(), online);
    }
}

void countFilesOnVolume(Database& db, const std::string& volumePath, const std::string& startupVolumeName,
                        std::int64_t& total) {
    // A search limited to position 0 is a prefix test. With a start-up volume named "Main", both
    // "/" and "/Volumes/Main" select the start-up rule, while "/Volumes/Photos" selects the folder
    // rule below.
    const bool startup = volumePath.rfind("/Volumes/", 0) != 0 ||
                         volumePath == appendingPathComponent("/Volumes", startupVolumeName);
    db.forEachRow(volumeCountQuery, {}, [&](const Row& row) {
        const auto path = optional<std::string>(row, "absolutePath");
        const auto count = optional<std::int64_t>(row, "count");
        // The outer joins keep files whose folder or root folder row is gone, and those form a
        // group with a null path. They belong to no volume and are left out of the total.
        if (!path || !count)
            return;
        const bool onVolumes = path->rfind("/Volumes/", 0) == 0;
        // The count is added to what the caller passed in, so a fresh count must start from zero.
        if (startup ? !onVolumes : isPathInsideFolder(*path, volumePath))
            total += *count;
    });
}

// MARK: Stacks

void readStacks(Database& db, LightroomStackDefinition::LightroomStackType type,
                std::map<std::string, std::shared_ptr<LightroomStackDefinition>>& stacks) {
    // The stack kind selects the outer query, the member query and whether a scope is required,
    // and these three have to agree. For folder stacks the "collection" column is not read and the
    // scope stays empty.
    const bool collection = type == LightroomStackDefinition::LightroomStackType::CollectionStack;
    auto statement = db.makeStatement(collection ? LightroomCatalogHelperConstants::_collection_stacks_query
                                                 : LightroomCatalogHelperConstants::_folder_stacks_query);
    const std::string_view membersQuery = collection ? collectionStackMembersQuery : folderStackMembersQuery;
    statement->forEachRow({}, [&](const Row& row) {
        const auto id = optional<std::int64_t>(row, "id_local");
        const auto collapsed = optional<bool>(row, "collapsed");
        const auto uuid = optional<std::string>(row, "id_global");
        const auto text = optional<std::string>(row, "text");
        const auto scope = collection ? optional<std::int64_t>(row, "collection") : std::nullopt;
        // An absent text drops the whole stack, just like an absent id; an empty but present text
        // does not.
        if (!id || !collapsed || !uuid || !text || (collection && !scope))
            return;
        auto stack = std::make_shared<LightroomStackDefinition>(*uuid, type);
        // The catalog stores the collapsed state and the object holds its opposite, hence the
        // negation.
        stack->isExpanded = !*collapsed;
        stack->text = *text;
        stack->scope = scope;
        db.forEachRow(membersQuery, {*id}, [&](const Row& member) {
            if (auto memberUuid = optional<std::string>(member, "id_global"))
                stack->_versionUuids.push_back(std::move(*memberUuid));
        });
        // A stack whose uuid is already in the map replaces the earlier entry, including one added
        // by a previous call for the other kind.
        stacks[*uuid] = std::move(stack);
    });
}

// MARK: Timeline

std::optional<Date> dateOfJulianDay(double julianDay) {
    const double milliseconds = julianDay * 86400000.0;
    // Converting a double outside the 64-bit range to an integer is undefined, so this must come
    // before the cast. The limit lies below the integer maximum of about 9.223e18, which also
    // leaves room for adding half a day afterwards.
    if (!std::isfinite(milliseconds) || milliseconds < -9.2e18 || milliseconds > 9.2e18)
        return std::nullopt;
    const auto jd = static_cast<std::int64_t>(milliseconds);
    // Julian days begin at noon. Adding 43200000 ms, half a day, moves the boundary to midnight so
    // that the division yields the civil day; the time of day below needs the same shift.
    const std::int64_t z = (jd + 43200000) / 86400000;
    // Corrects for the century years that the Gregorian calendar does not treat as leap years.
    std::int64_t a = static_cast<std::int64_t>((static_cast<double>(z) - 1867216.25) / 36524.25);
    a = z + 1 + a - a / 4;
    const std::int64_t b = a + 1524;
    const auto c = static_cast<std::int64_t>((static_cast<double>(b) - 122.1) / 365.25);
    const std::int64_t d = (36525 * (c & 32767)) / 100;
    const auto e = static_cast<std::int64_t>(static_cast<double>(b - d) / 30.6001);
    const auto x1 = static_cast<std::int64_t>(30.6001 * static_cast<double>(e));
    const std::int64_t day = b - d - x1;
    // The count runs from March, so January and February come last: e = 4 is March, 14 is January
    // and 15 is February. Those two months belong to the following year, which is why the year
    // offset is 4715 for them and 4716 for the others.
    const std::int64_t month = e < 14 ? e - 1 : e - 13;
    const std::int64_t year = month > 2 ? c - 4716 : c - 4715;
    const std::int64_t ms = (jd + 43200000) % 86400000;
    const double sec = static_cast<double>(ms) / 1000.0;
    const auto s = static_cast<std::int64_t>(sec);
    const std::int64_t hour = s / 3600;
    const std::int64_t minute = (s - 3600 * hour) / 60;
    const double second = (sec - static_cast<double>(s)) + static_cast<double>(s - 3600 * hour - 60 * minute);
    // Rejects impossible parts before month and day are cast to unsigned, where a negative value
    // would turn into a huge one.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || minute < 0 || second < 0)
        return std::nullopt;
    const double wholeSecond = std::floor(second);
    const double nanoseconds = std::floor((second - wholeSecond) * 1e9);
    const double since1970 = static_cast<double>(propertylist::daysFromCivil(
                                 year, static_cast<unsigned>(month), static_cast<unsigned>(day))) *
                                 86400.0 +
                             static_cast<double>(hour * 3600 + minute * 60) + wholeSecond + nanoseconds / 1e9;
    return Date::since1970(since1970);
}

void collectPhotoDates(Database& db, std::vector<CountOnDate>& dates) {
    // The ordered map merges equal capture times and yields them earliest first. It is keyed by
    // the full time, so two photos taken a second apart make two entries. The caller's vector is
    // filled only after the walk has ended, so a query that throws leaves it untouched.
    std::map<Date, std::int64_t> counts;
    db.forEachRow(photoDatesQuery, {}, [&](const Row& row) {
        // A capture time that cannot be a date is no day of the timeline.
        if (const auto date = captureTime(row, "captureTime").date)
            ++counts[*date];
    });
    for (const auto& [date, count] : counts)
        dates.emplace_back(date, count);
}

// MARK: Change digests

std::string_view changeQuerySQL(ChangeQuery query) {
    switch (query) {
    case ChangeQuery::albumMeta:
        return "SELECT al.id_local,  al.name\n"
               "FROM AgLibraryCollection al\n"
               "WHERE al.creationId = 'com.adobe.ag.library.collection' AND al.systemOnly = 0\n"
               "ORDER by al.id_local";
    case ChangeQuery::albumContent:
        return "SELECT cc.collection, MAX(cc.changeCounter) as changeCounter, al.name\n"
               "FROM AgLibraryCollectionImageChangeCounter cc, AgLibraryCollection al\n"
               "WHERE al.creationId = 'com.adobe.ag.library.collection'\n"
               "AND al.id_local = cc.collection AND al.systemOnly = 0\n"
               "GROUP by cc.collection";
    case ChangeQuery::adjustment:
        // Only the twenty most recently touched images are looked at. Touching an older image
        // raises its touchTime and moves it into this window, which changes the digest.
        return "SELECT id_global, fileHeight, fileWidth, touchTime\n"
               "FROM Adobe_Images\n"
               "ORDER by touchTime desc\n"
               "LIMIT 20";
    case ChangeQuery::master:
        // The window is the twenty files with the highest id_local. The fallback to 0 for modTime
        // lets the required read in changeDigest succeed on a null.
        return "SELECT id_global, COALESCE(modTime,0) as modTime,originalFileName\n"
               "FROM AGLibraryFile\n"
               "ORDER by id_local desc\n"
               "LIMIT 20";
    case ChangeQuery::version:
        // An aggregate without grouping returns one row even for an empty table, and the fallback
        // then supplies 0, so an empty catalog still has a digest.
        return " select coalesce(id_global,0) as id_global, coalesce(MAX(touchTime), 0) as touchTime\n"
               "FROM Adobe_images";
    }
    return {};
}

// The order of the texts and the separator are part of the result: "Trip", "12" and "5" are hashed
// as "Trip/12/5". An empty list gives the digest of the empty text, not an error. Changing either
// makes digests differ from those computed before, even for an unchanged catalog.
std::string digestOfTexts(const std::vector<std::string>& texts) {
    return CatalogSignature::sha1Hex(fmt::format("{}", fmt::join(texts, "/")));
}

std::string changeDigest(Database& db, ChangeQuery query) {
    using lightroom_decoding::required;
    std::vector<std::string> texts;
    db.forEachRow(changeQuerySQL(query), {}, [&](const Row& row) {
        switch (query) {
        case ChangeQuery::albumMeta:
            // The id only fixes the order of the rows; the names alone enter this digest.
            // Renaming, adding or removing a collection alters it.
            texts.push_back(required<std::string>(row, "name"));
            break;
        case ChangeQuery::albumContent:
            texts.push_back(required<std::string>(row, "name"));
            texts.push_back(decimal(required<std::int64_t>(row, "collection")));
            texts.push_back(decimal(required<std::int64_t>(row, "changeCounter")));
            break;
        case ChangeQuery::adjustment:
            texts.push_back(required<std::string>(row, "id_global"));
            // Missing dimensions count as 0 instead of throwing, unlike the id and the touch time
            // of the same row.
            texts.push_back(decimal(optional<std::int64_t>(row, "fileHeight").value_or(0)));
            texts.push_back(decimal(optional<std::int64_t>(row, "fileWidth").value_or(0)));
            texts.push_back(decimal(required<std::int64_t>(row, "touchTime")));
            break;
        case ChangeQuery::master:
            texts.push_back(required<std::string>(row, "id_global"));
            texts.push_back(required<std::string>(row, "originalFileName"));
            texts.push_back(decimal(required<std::int64_t>(row, "modTime")));
            break;
        case ChangeQuery::version:
            texts.push_back(decimal(required<std::int64_t>(row, "touchTime")));
            break;
        }
    });
    return digestOfTexts(texts);
}

// MARK: Import sessions

std::optional<Date> importDate(const Row& row, std::string_view column) {
    return numberOrTextColumn<Date>(
        row, column, [](double seconds) { return Date::since1970(seconds); },
        [](const std::string& text) -> std::optional<Date> {
            // Taken as UTC when the text names no zone.
            if (const auto parsed = parseDateText(text))
                return parsed->date;
            return std::nullopt;
        });
}

void collectImportSessions(Database& db, std::vector<std::shared_ptr<LightroomImportDefinition>>& sessions) {
    db.forEachRow(LightroomCatalogHelperConstants::_import_importQuery, {}, [&](const Row& row) {
        const auto id = optional<std::int64_t>(row, "id_local");
        if (!id)
            return;
        // An absent or unreadable date does not drop the session; it is added with an empty date.
        // Only a missing id skips the row.
        sessions.push_back(std::make_shared<LightroomImportDefinition>(*id, importDate(row, "importDate"),
                                                                       optional<std::string>(row, "name")));
    });
}

std::string importHash(Database& db) {
    std::vector<std::string> texts;
    db.forEachRow(importHashQuery, {}, [&](const Row& row) {
        // The stored text is hashed without going through importDate, so a date that cannot be
        // parsed still contributes. Session 1 without a date and session 2 with the text "x" are
        // hashed as "/1/x/2".
        texts.push_back(optional<std::string>(row, "importDate").value_or(""));
        texts.push_back(decimal(lightroom_decoding::required<std::int64_t>(row, "id_local")));
    });
    return digestOfTexts(texts);
}

// MARK: Faces

bool hasFaceTables(Database& db) {
    // Both tables are needed because the face queries join them, and SQLite refuses to prepare a
    // statement that names a missing table. readPersons needs no such check, as it reads the
    // keyword table alone.
    return db.tableExists("AgLibraryFace") && db.tableExists("AgLibraryKeywordFace");
}

void readPersons(Database& db, std::map<std::string, std::shared_ptr<LightroomFaceDefinition>>& persons) {
    db.forEachRow(personsQuery, {}, [&](const Row& row) {
        const auto uuid = optional<std::string>(row, "id_global");
        const auto name = optional<std::string>(row, "name");
        const auto id = optional<std::int64_t>(row, "id_local");
        if (!uuid || !name || !id)
            return;
        // The id_local goes along because the face links refer to a person by it: their tag column
        // is joined to the keyword's id_local, not to its uuid.
        persons[*uuid] = std::make_shared<LightroomFaceDefinition>(*uuid, *name, *name, std::nullopt, *id);
    });
}

std::vector<std::shared_ptr<LightroomDetectedFace>> readDetectedFaces(Database& db,
                                                                      const LightroomFaceDefinition& person) {
    std::vector<std::shared_ptr<LightroomDetectedFace>> faces;
    if (!hasFaceTables(db))
        return faces;
    // Binds the person's keyword tag, then labels the resulting regions with the person's uuid.
    // The version uuid comes from the joined image row and may be absent.
    db.forEachRow(personFacesQuery, {person.keywordTag()}, [&](const Row& row) {
        if (auto face =
                LightroomDetectedFace::fromRow(row, optional<std::string>(row, "versionUuid"), person.uuid()))
            faces.push_back(std::make_shared<LightroomDetectedFace>(std::move(*face)));
    });
    return faces;
}

std::vector<std::string> readDetectedFaceUuids(Database& db, std::int64_t imageId) {
    std::vector<std::string> uuids;
    if (!hasFaceTables(db))
        return uuids;
    // The query is distinct over name and uuid, so a person with two regions in the image is
    // listed once. The values identify persons, not regions.
    db.forEachRow(versionFaceUuidsQuery, {imageId}, [&](const Row& row) {
        if (auto uuid = optional<std::string>(row, "uuid"))
            uuids.push_back(std::move(*uuid));
    });
    return uuids;
}

std::map<std::string, std::vector<std::shared_ptr<LightroomDetectedFace>>>
readFacesForVersions(Database& db) {
    std::map<std::string, std::vector<std::shared_ptr<LightroomDetectedFace>>> faces;
    if (!hasFaceTables(db))
        return faces;
    db.forEachRow(allFacesQuery, {}, [&](const Row& row) {
        const auto versionId = optional<std::string>(row, "uuid");
        // Despite its alias, "faceUuid" is the global id of the person's keyword, the same value
        // readDetectedFaces passes as person.uuid(). The alias "uuid" is that of the image and
        // becomes the map key.
        auto face = LightroomDetectedFace::fromRow(row, versionId, optional<std::string>(row, "faceUuid"));
        if (face)
            faces[*versionId].push_back(std::make_shared<LightroomDetectedFace>(std::move(*face)));
    });
    return faces;
}

} // namespace quor::lightroom_reader
