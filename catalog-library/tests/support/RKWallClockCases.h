#pragma once

// The capture dates of a library of RK tables (the legacy Photos library, Aperture) whose dates and
// zones are changed as the application stores a photographer's change: the statements that store each
// change, and the checks that the reader gives each photo the wall clock of its zone, whatever zone
// this machine is set to. A change of the version alone (a correction the library keeps on the version)
// leaves the master's date as imported.

#include "catalog-library/Catalogs/Model/CaptureDates.h"
#include "catalog-library/Catalogs/Model/CatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogSignature.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quor::testing {

struct RKWallClockCase {
    const char* name;
    std::int64_t master;
    // Statements that store the change, the master's model id bound as ?1 (its version shares it).
    std::vector<std::string> change;
    std::optional<std::string> wallClock;
    std::optional<std::int32_t> offset;
    bool damaged = false;
    // A zone the library stores that is no zone of the world, as the report names it.
    std::optional<std::string> unusedZone = std::nullopt;
    // The master's wall clock and zone where they are not its version's: the date as imported.
    std::optional<std::string> masterWallClock = std::nullopt;
    std::optional<std::int32_t> masterOffset = std::nullopt;
};

// Stores every case's change; the uuids of the cases' masters by their model ids.
inline std::map<std::int64_t, std::string> storeWallClockChanges(Database& db,
                                                                 const std::vector<RKWallClockCase>& cases) {
    std::map<std::int64_t, std::string> uuids;
    for (const auto& c : cases) {
        for (const auto& statement : c.change)
            db.execute(statement, {c.master});
        uuids[c.master] =
            *db.fetchValue<std::string>("SELECT uuid FROM RKMaster WHERE modelId = ?", {c.master});
    }
    return uuids;
}

inline std::string secondsText(const std::optional<Date>& date) {
    return date ? CatalogSignature::iso8601Text(*date).substr(0, 19) : std::string("none");
}

// Each case's master and its version read alike at the case's wall clock and zone (the master at its
// own where the case gives one), the instant their difference; the summary's range and the timeline's
// days are the masters' wall clocks. `source`: the date's source every case must name, where the
// library says one.
template <class Reader>
void expectReadAtTheirWallClocks(Reader& reader, const std::map<std::int64_t, std::string>& uuids,
                                 const std::vector<RKWallClockCase>& cases,
                                 std::optional<capture_dates::DateSource> source = std::nullopt) {
    std::map<std::string, std::shared_ptr<MasterDefinition>> masters;
    for (const auto& master : reader.masters(CancellationRef()))
        masters[master->uuid()] = master;
    std::map<std::string, std::shared_ptr<VersionDefinition>> versions;
    for (const auto& version : reader.versions(CancellationRef()))
        versions[version->masterUuid().value_or("")] = version;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string& uuid = uuids.at(c.master);
        ASSERT_TRUE(masters.count(uuid) && versions.count(uuid));
        const auto expect = [&](const capture_dates::ReadCaptureDate& read,
                                const std::optional<std::string>& wallClock,
                                const std::optional<std::int32_t>& offset) {
            EXPECT_EQ(secondsText(read.date), wallClock.value_or("none"));
            EXPECT_EQ(read.zoneOffset, offset);
            EXPECT_EQ(read.damaged.has_value(), c.damaged);
            if (source) {
                EXPECT_EQ(read.source, *source);
            }
        };
        const bool masterApart = c.masterWallClock.has_value();
        expect(capture_dates::captureDateOf(*masters[uuid]), masterApart ? c.masterWallClock : c.wallClock,
               masterApart ? c.masterOffset : c.offset);
        const auto version = capture_dates::captureDateOf(*versions[uuid]);
        expect(version, c.wallClock, c.offset);
        EXPECT_EQ(version.unusedZone, c.unusedZone);
        // A moment kept without a zone of the world is read in UTC, the zone unknown.
        EXPECT_EQ(version.zoneUnknown, version.date && !c.offset);
        const auto& master = *masters[uuid];
        if (master.captureDate()) {
            EXPECT_EQ(master.captureInstant()->timeIntervalSince1970(),
                      master.captureDate()->timeIntervalSince1970() -
                          (masterApart ? c.masterOffset : c.offset).value_or(0));
        }
    }

    std::optional<Date> first, last;
    std::map<std::int64_t, std::int64_t> days;
    for (const auto& [uuid, master] : masters)
        if (const auto date = master->captureDate()) {
            first = first ? std::min(*first, *date) : *date;
            last = last ? std::max(*last, *date) : *date;
            ++days[static_cast<std::int64_t>(std::floor(date->timeIntervalSince1970() / 86400))];
        }
    const auto info = reader.getInfo();
    EXPECT_EQ(info.startDate, first);
    EXPECT_EQ(info.endDate, last);
    std::map<std::int64_t, std::int64_t> timeline;
    for (const auto& day : reader.getPhotoDates())
        timeline[static_cast<std::int64_t>(day.date.timeIntervalSince1970() / 86400)] = day.count;
    EXPECT_EQ(timeline, days);
}

} // namespace quor::testing
