#pragma once

// What each writer wrote of a photo, read back from what it wrote: the name its file has there, its
// folder (below the destination's masters folder, or where a reference lies) and its local time, for
// the folder tree (its sidecars), Lightroom, Photos, Capture One, Luminar AI and Luminar 4; a
// conversion into one of them from a reader; and the check of a table of cases against it, rows of the
// report included.
// Header only, for the tables of written facts.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/LuminarCatalogConstants.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iomanip>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quor::testing::written_facts {

// One photo as a destination holds it: the name of its file, its folder, its local time as written
// (followed by the zone's designator, "-05:00", where the destination writes one and it was asked for).
struct Written {
    std::string name;
    std::string folder;
    std::string localTime;
    bool operator<(const Written& other) const {
        return std::tie(name, folder, localTime) < std::tie(other.name, other.folder, other.localTime);
    }
    bool operator==(const Written&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Written& written) {
    return out << written.folder << "|" << written.name << "|" << written.localTime;
}

inline std::string listed(const std::set<Written>& held) {
    std::ostringstream out;
    for (const auto& written : held)
        out << "  " << written << "\n";
    return out.str();
}

// One row of the report: the object it names and a part of what it says.
struct Row {
    std::string object;
    std::string says;
};

struct Case {
    const char* name;
    // What the destination holds of the photo (a pair's two files: two entries), and its rows.
    std::vector<Written> written;
    std::vector<Row> rows;
    // Seconds east of UTC of the zone the photo was taken in, for a destination that stores the
    // instant (Luminar): the instant it holds is the wall clock moved back by it.
    std::int32_t zone = 0;
};

// "2019-07-05T05:24:01" moved by `seconds`, read and written in UTC.
inline std::string moved(const std::string& wallClock, std::int64_t seconds) {
    std::tm fields{};
    std::istringstream in(wallClock);
    in >> std::get_time(&fields, "%Y-%m-%dT%H:%M:%S");
    const std::time_t time = timegm(&fields) + seconds;
    std::tm out{};
    gmtime_r(&time, &out);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &out);
    return text;
}

// The folder of `folder` below `root`: "" for the root itself, else the path below it; a folder
// elsewhere as it is.
inline std::string below(const std::string& folder, const std::filesystem::path& root) {
    const std::string path = removingTrailingSlashes(folder);
    const std::string top = removingTrailingSlashes(root.string());
    if (path == top)
        return "";
    if (path.rfind(top + "/", 0) == 0)
        return path.substr(top.size() + 1);
    return path;
}

enum class Writer { folderTree, lightroom, photos, captureOne, luminarAI, luminar4 };

inline const std::vector<std::pair<Writer, const char*>>& everyWriter() {
    static const std::vector<std::pair<Writer, const char*>> writers{
        {Writer::folderTree, "folder tree"}, {Writer::lightroom, "Lightroom"},
        {Writer::photos, "Photos"},          {Writer::captureOne, "Capture One"},
        {Writer::luminarAI, "Luminar AI"},   {Writer::luminar4, "Luminar 4"}};
    return writers;
}

inline CatalogCreatorOptions laidOut(CatalogCreatorOptions options) {
    options.copyReferencedMasterFiles = true;
    options.folderLayout = FolderLayoutType::YearMonthDay;
    options.previewImportType = PreviewImportType::Never;
    options.adjustDevelopSettingsUsingML = false;
    return options;
}

// The folder tree's copies with the date their sidecar holds, with its designator when `zones`; the
// copies below its masters folder, or below any other (its videos').
inline std::set<Written> treeHolds(const std::filesystem::path& masters, bool zones = false) {
    namespace fs = std::filesystem;
    static const std::regex original(R"re(exif:DateTimeOriginal="([^"]{19})(?:\.[0-9]+)?([^"]*)")re");
    std::set<Written> held;
    // A run of videos alone makes no masters folder.
    if (!fs::is_directory(masters))
        return held;
    for (const auto& entry : fs::recursive_directory_iterator(masters)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".xmp")
            continue;
        Written written{entry.path().filename().string(),
                        entry.path().parent_path().lexically_relative(masters).generic_string(), ""};
        for (const auto& sidecar :
             {fs::path(entry.path()).replace_extension(".xmp"), fs::path(entry.path().string() + ".xmp")}) {
            std::ifstream in(sidecar);
            std::stringstream text;
            text << in.rdbuf();
            std::smatch found;
            const std::string packet = text.str();
            if (std::regex_search(packet, found, original)) {
                written.localTime = found[1].str() + (zones ? found[2].str() : "");
                break;
            }
        }
        held.insert(written);
    }
    return held;
}

// The Lightroom catalog's photos: each master image's file, folder and capture time.
inline std::set<Written> lightroomHolds(const std::filesystem::path& catalog,
                                        const std::filesystem::path& masters) {
    std::set<Written> held;
    Database db(catalog);
    db.forEachRow("SELECT fi.idx_filename AS name, rf.absolutePath || fo.pathFromRoot AS folder, "
                  "im.captureTime AS time "
                  "FROM Adobe_images im JOIN AgLibraryFile fi ON fi.id_local = im.rootFile "
                  "JOIN AgLibraryFolder fo ON fo.id_local = fi.folder "
                  "JOIN AgLibraryRootFolder rf ON rf.id_local = fo.rootFolder WHERE im.masterImage IS NULL",
                  {}, [&](const quor::Row& row) {
                      held.insert({row.get<std::string>("name"),
                                   below(row.get<std::string>("folder"), masters),
                                   row.get<std::optional<std::string>>("time").value_or("").substr(0, 19)});
                  });
    return held;
}

// The Photos library's photos: each asset's file and folder, and its date as the library shows it
// (its instant in the zone it records), with the zone's offset when `zones`.
inline std::set<Written> photosHolds(const std::filesystem::path& library,
                                     const std::filesystem::path& masters, bool zones = false) {
    std::set<Written> held;
    Database db(library / "database" / "Photos.sqlite");
    db.forEachRow(
        "SELECT a.ZDIRECTORY AS folder, a.ZFILENAME AS name, "
        "strftime('%Y-%m-%dT%H:%M:%S', a.ZDATECREATED + 978307200 + ifnull(aa.ZTIMEZONEOFFSET, 0), "
        "'unixepoch') AS time, aa.ZTIMEZONEOFFSET AS offset FROM ZASSET a "
        "JOIN ZADDITIONALASSETATTRIBUTES aa ON aa.Z_PK = a.ZADDITIONALATTRIBUTES WHERE a.ZKIND = 0",
        {}, [&](const quor::Row& row) {
            std::string time = row.get<std::optional<std::string>>("time").value_or("");
            if (zones)
                if (const auto offset = row.get<std::optional<std::int64_t>>("offset")) {
                    const auto minutes = std::llabs(*offset) / 60;
                    time +=
                        fmt::format("{}{:02d}:{:02d}", *offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
                }
            held.insert({row.get<std::string>("name"), below(row.get<std::string>("folder"), masters), time});
        });
    return held;
}

// The Capture One catalog's images: each file, its folder below the catalog's originals (or where a
// reference lies), and its exposure date (a wall clock).
inline std::set<Written> captureOneHolds(const std::filesystem::path& catalog) {
    std::set<Written> held;
    Database db(catalog);
    db.forEachRow("SELECT i.ZIMAGEFILENAME AS name, p.ZRELATIVEPATH AS folder, "
                  "ifnull(strftime('%Y-%m-%dT%H:%M:%S', i.ZEXP_DATE, 'unixepoch'), '') AS time "
                  "FROM ZIMAGE i JOIN ZPATHLOCATION p ON p.Z_PK = i.ZIMAGELOCATION",
                  {}, [&](const quor::Row& row) {
                      std::string folder = row.get<std::string>("folder");
                      if (folder == "Originals")
                          folder.clear();
                      else if (folder.rfind("Originals/", 0) == 0)
                          folder = folder.substr(10);
                      else
                          folder = "/" + folder;
                      held.insert({row.get<std::string>("name"), folder, row.get<std::string>("time")});
                  });
    return held;
}

// The Luminar catalog's images: each file, its folder, and the instant it was taken, in UTC.
inline std::set<Written> luminarHolds(const std::filesystem::path& catalog,
                                      const std::filesystem::path& masters) {
    std::set<Written> held;
    Database db(catalog);
    db.forEachRow("SELECT i.path_wide_ch AS name, p.path_wide_ch AS folder, i.creation_date_int_64 AS time "
                  "FROM images AS i JOIN paths_images AS l ON l._val_id_int_64 = i._id_int_64 "
                  "JOIN paths AS p ON p._id_int_64 = l._key_id_int_64",
                  {}, [&](const quor::Row& row) {
                      const auto seconds = luminar_dates::unixSecondsOfStored(row.get<std::int64_t>("time"));
                      // A folder's key is its path without the root's slash.
                      held.insert({row.get<std::string>("name"),
                                   below("/" + row.get<std::string>("folder"), masters),
                                   seconds ? moved("1970-01-01T00:00:00", *seconds) : ""});
                  });
    return held;
}

// A conversion into one writer, in `out`: what the run says and what it wrote (with the zones written
// beside the times, where the destination writes them, when `zones`). `adjust`, when given, changes the
// writer's options before the run; `atStart` runs once the run has decided every photo's facts and
// before it copies anything.
struct Converted {
    ExportRun run;
    std::set<Written> held;
    // The folder the copies go below, which the folders held are relative to (every writer; Capture
    // One's is its catalog's Originals).
    std::filesystem::path masters;
    // The catalog a database writer wrote (Lightroom, Photos' library, Luminar).
    std::filesystem::path catalog;
};

inline Converted convertInto(Writer writer, const std::shared_ptr<CatalogHelper>& reader,
                             const std::filesystem::path& out, bool zones = false,
                             const std::function<void(CatalogCreatorOptions&)>& adjust = {},
                             const std::function<void()>& atStart = {}) {
    ScopedMainQueue mainQueue;
    Converted converted;
    const auto run = [&](const std::shared_ptr<CatalogCreator>& creator) {
        auto coordinator = ConversionCoordinator::make(reader, creator);
        converted.run = prepareAndExport(*coordinator, *mainQueue.executor, atStart);
        return converted.run.completed;
    };
    const auto adjusted = [&](CatalogCreatorOptions options) {
        if (adjust)
            adjust(options);
        return options;
    };
    switch (writer) {
    case Writer::folderTree: {
        auto options = laidOut(
            FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonthDay));
        options.exportSidecarXMP = true;
        if (run(FoldersCatalogCreator::make(adjusted(options)))) {
            converted.masters = out / "Export" / foldersMastersFolderName();
            converted.held = treeHolds(converted.masters, zones);
        }
        break;
    }
    case Writer::lightroom: {
        auto options =
            laidOut(LightroomCatalogCreatorOptions::make("Out", LRLibraryVersion::v10, out.string()));
        options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
        options = adjusted(options);
        auto creator = LightroomCatalogCreator::create(&options);
        if (run(creator)) {
            converted.catalog = *creator->databaseURL();
            converted.masters = *creator->masterFolderURL();
            converted.held = lightroomHolds(converted.catalog, converted.masters);
        }
        break;
    }
    case Writer::photos: {
        auto options = adjusted(laidOut(NewApplePhotosCatalogCreatorOptions::make("Trip", out.string())));
        auto creator = NewApplePhotosCatalogCreator::create(&options);
        if (run(creator)) {
            converted.masters = *creator->masterFolderURL();
            converted.catalog = out / "Trip" / "Trip.photoslibrary";
            converted.held = photosHolds(converted.catalog, converted.masters, zones);
        }
        break;
    }
    case Writer::captureOne: {
        auto options = laidOut(
            CaptureOneCatalogCreatorOptions::make("Trip", CaptureOneLibraryVersion::v16, out.string()));
        options = adjusted(options);
        auto creator = CaptureOneCatalogCreator::create(&options);
        if (run(creator)) {
            converted.catalog = *creator->databaseURL();
            converted.masters = converted.catalog.parent_path() / "Originals";
            converted.held = captureOneHolds(converted.catalog);
        }
        break;
    }
    case Writer::luminarAI:
    case Writer::luminar4: {
        auto options = LuminarCatalogCreatorOptions::make("Converted", out.string());
        LuminarCatalogCreatorOptions::setAppVersion(options, writer == Writer::luminarAI
                                                                 ? LuminarAppVersion::luminarAI
                                                                 : LuminarAppVersion::luminar4);
        options = adjusted(laidOut(options));
        auto creator = LuminarCatalogCreator::create(&options);
        if (run(creator)) {
            converted.catalog = *creator->databaseURL();
            converted.masters = out / creator->luminarOptions().MASTER_FOLDER_NAME;
            converted.held = luminarHolds(converted.catalog, converted.masters);
        }
        break;
    }
    }
    return converted;
}

// The report's content rows, each as "object: text", in the report's order.
inline std::vector<std::pair<std::string, std::string>> contentRowsOf(const CatalogCreatorResult& result) {
    std::vector<std::pair<std::string, std::string>> rows;
    std::istringstream csv(result.csvReport());
    std::string line;
    std::getline(csv, line);
    while (std::getline(csv, line)) {
        std::vector<std::string> fields;
        std::istringstream cells(line);
        for (std::string field; std::getline(cells, field, '\t');)
            fields.push_back(field);
        if (fields.size() >= 5 && fields[0] == "Content")
            rows.emplace_back(fields[3], fields[4]);
    }
    return rows;
}

// Each case as `converted` holds it. A row is found on a line of the report that names its object.
inline void expectCases(const std::vector<Case>& cases, const Converted& converted) {
    ASSERT_TRUE(converted.run.completed && converted.run.result) << converted.run.failure;
    const auto& held = converted.held;
    const auto& result = *converted.run.result;
    std::vector<std::string> lines;
    std::istringstream csv(result.csvReport());
    for (std::string line; std::getline(csv, line);)
        lines.push_back(line);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& written : c.written) {
            EXPECT_TRUE(held.count(written)) << "not held: " << written << "\n" << listed(held);
        }
        for (const auto& row : c.rows) {
            bool found = false;
            for (const auto& line : lines)
                found = found || (line.find("\t" + row.object + "\t") != std::string::npos &&
                                  line.find(row.says) != std::string::npos);
            EXPECT_TRUE(found) << row.object << ": " << row.says << "\n" << result.csvReport();
        }
    }
}

} // namespace quor::testing::written_facts
