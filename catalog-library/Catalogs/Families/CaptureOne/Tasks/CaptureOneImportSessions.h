#pragma once

// The source's import sessions as album collections under the catalog's "Recent Imports" group: one
// album per dated session, made by the first master of the session that is written, named after
// its import date ("March, 2021 at 4:07 PM": the calendar year, the Gregorian calendar, ASCII digits,
// the current locale's month names and the current time zone), numbered on from the group's index.

#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneDatabaseTask.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace quor {

class CaptureOneTaskContext;
class Database;
class ImportSessionDefinition;

namespace capture_one_rows {

// (ZCOLLECTIONINDEX, Z_PK) of the group: the entity-8 collection named "Recent Imports", else the
// one of lowest index; both absent (logged) when there is none.
std::pair<std::optional<std::int64_t>, std::optional<std::int64_t>> findRecentImportsCollection(Database& db);

// "LLLL, yyyy 'at' h:mm a" of the date.
std::string importSessionName(Date date);

// The session's album (made now when it is the first master of the session) with the master in
// it; none when the group is missing, when an undated session has no album, or when the album row
// could not be written (its identity is then taken back at once, so a later master tries again). A
// failed membership is logged and the album still answered.
std::optional<GenericEntity> appendMasterToSession(Database& db, const ImportSessionDefinition& session,
                                                   const std::optional<GenericEntity>& master,
                                                   GenericEntityGenerator& generator,
                                                   CaptureOneTaskContext& context, TaskFilings& filings);

} // namespace capture_one_rows
} // namespace quor
