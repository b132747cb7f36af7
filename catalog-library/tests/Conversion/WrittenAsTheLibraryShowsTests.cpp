// What every writer writes of a photo is what the library shows of it: its name, its local time,
// its folder and its report rows, whatever zone the converting computer is set to (CTest runs this
// table again under TZ=Asia/Tokyo, America/New_York and Pacific/Honolulu). The source is a copy of
// the real Photos 13.0 library of the test data with its dates and zones changed as Photos stores a
// photographer's change: a date moved by an hour, a zone set to Tokyo, a zone west of UTC, a date that
// cannot be one, no date at all, a RAW+JPEG pair written as two photos, a pair whose JPEG is gone, a
// reference on a disk that is not here, two photos of one name.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/tests/Families/Photos/PhotosTestLibraries.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/PathText.h"
#include "database/Database.h"
#include "platform/tests/FakeFileLookup.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

// One photo as a destination holds it: the name its file has there, its folder (below the
// destination's masters folder, or where a reference lies), its local time as written.
struct Written {
    std::string name;
    std::string folder;
    std::string localTime;
    bool operator<(const Written& other) const {
        return std::tie(name, folder, localTime) < std::tie(other.name, other.folder, other.localTime);
    }
    bool operator==(const Written&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Written& written) {
    return out << written.folder << "|" << written.name << "|" << written.localTime;
}

std::string listed(const std::set<Written>& held) {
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
};

// The library of the test, its managed files written where Photos keeps them (placeholders).
class WrittenAsTheLibraryShows : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        imaging::initializeImagingLibraries();
        library = copyRealPhotosLibrary(folder, "Test-13.0.0");
        Database db(library / "database" / "Photos.sqlite");
        // The library's own triggers keep an index of places (a virtual table) up to date on every change.
        db.execute("PRAGMA trusted_schema = ON");
        const auto attributes = [&](const char* uuid, const std::string& set) {
            db.execute("UPDATE ZADDITIONALASSETATTRIBUTES SET " + set +
                           " WHERE Z_PK = (SELECT ZADDITIONALATTRIBUTES FROM ZASSET WHERE ZUUID = ?)",
                       {std::string(uuid)});
        };
        // The photographer moved DSC03584's date an hour later; its camera's time stamp stays.
        db.execute("UPDATE ZASSET SET ZDATECREATED = ZDATECREATED + 3600 WHERE ZUUID = ?",
                   {std::string("D05A5FE3-15FB-49A1-A15D-AB3DA6F8B068")});
        // And set the zone of Tulips to Tokyo.
        attributes("6191423D-8DB8-4D4C-92BE-9BBBA308AAC4",
                   "ZTIMEZONEOFFSET = 32400, ZTIMEZONENAME = 'Asia/Tokyo'");
        // St James Park has no date of its own and no time stamp.
        db.execute("UPDATE ZASSET SET ZDATECREATED = NULL WHERE ZUUID = ?",
                   {std::string("DC99FBDD-7A52-4100-A5BB-344131646C30")});
        attributes("DC99FBDD-7A52-4100-A5BB-344131646C30", "ZEXIFTIMESTAMPSTRING = NULL");
        // Two photos of one name.
        attributes("F12384F6-CD17-4151-ACBA-AE0E3688539E", "ZORIGINALFILENAME = 'IMG_0001.JPG'");
        attributes("D79B8D77-BFFC-460B-9312-034F2877D35B", "ZORIGINALFILENAME = 'IMG_0001.JPG'");
        // The managed files, each where the library keeps it, but IMG_1997's JPEG, which is gone.
        db.forEachRow("SELECT ZDIRECTORY AS d, ZFILENAME AS f FROM ZASSET WHERE ZSAVEDASSETTYPE = 3", {},
                      [&](const quor::Row& row) {
                          const fs::path file =
                              library / "originals" / row.get<std::string>("d") / row.get<std::string>("f");
                          if (file.filename() != "4D521201-92AC-43E5-8F7C-59BC41C37A96.jpeg")
                              placeholder(file);
                      });
        placeholder(library / "originals/A/A92D9C26-3A50-4197-9388-CB5F7DB9FA91.cr2");
        placeholder(library / "originals/4/4D521201-92AC-43E5-8F7C-59BC41C37A96.cr2");
    }

    static void placeholder(const fs::path& file) {
        fs::create_directories(file.parent_path());
        if (file.extension() == ".jpeg")
            ASSERT_TRUE(writePlaceholderImage(file));
        else
            std::ofstream(file, std::ios::binary) << "the file " << file.filename().string();
    }

    ExportRun convert(const std::shared_ptr<CatalogCreator>& creator) {
        ScopedMainQueue mainQueue;
        auto reader = loadPhotosReader(library);
        EXPECT_TRUE(reader);
        auto coordinator = ConversionCoordinator::make(reader, creator);
        return prepareAndExport(*coordinator, *mainQueue.executor);
    }

    static CatalogCreatorOptions laidOut(CatalogCreatorOptions options) {
        options.copyReferencedMasterFiles = true;
        options.folderLayout = FolderLayoutType::YearMonthDay;
        options.previewImportType = PreviewImportType::Never;
        options.adjustDevelopSettingsUsingML = false;
        return options;
    }

    // The folder tree's copies with the date their sidecar holds.
    static std::set<Written> treeHolds(const fs::path& masters) {
        static const std::regex original(R"(exif:DateTimeOriginal="([^"]{19}))");
        std::set<Written> held;
        for (const auto& entry : fs::recursive_directory_iterator(masters)) {
            if (!entry.is_regular_file() || entry.path().extension() == ".xmp")
                continue;
            Written written{entry.path().filename().string(),
                            entry.path().parent_path().lexically_relative(masters).generic_string(), ""};
            for (const auto& sidecar : {fs::path(entry.path()).replace_extension(".xmp"),
                                        fs::path(entry.path().string() + ".xmp")}) {
                std::ifstream in(sidecar);
                std::stringstream text;
                text << in.rdbuf();
                std::smatch found;
                const std::string packet = text.str();
                if (std::regex_search(packet, found, original)) {
                    written.localTime = found[1];
                    break;
                }
            }
            held.insert(written);
        }
        return held;
    }

    // The Lightroom catalog's photos: each master image's file, folder and capture time.
    static std::set<Written> lightroomHolds(const fs::path& catalog, const fs::path& masters) {
        std::set<Written> held;
        Database db(catalog);
        db.forEachRow(
            "SELECT fi.idx_filename AS name, rf.absolutePath || fo.pathFromRoot AS folder, im.captureTime AS "
            "time "
            "FROM Adobe_images im JOIN AgLibraryFile fi ON fi.id_local = im.rootFile "
            "JOIN AgLibraryFolder fo ON fo.id_local = fi.folder "
            "JOIN AgLibraryRootFolder rf ON rf.id_local = fo.rootFolder WHERE im.masterImage IS NULL",
            {}, [&](const quor::Row& row) {
                std::string folder = removingTrailingSlashes(row.get<std::string>("folder"));
                const std::string root = masters.string();
                if (folder == root)
                    folder.clear();
                else if (folder.rfind(root + "/", 0) == 0)
                    folder = folder.substr(root.size() + 1);
                held.insert({row.get<std::string>("name"), folder,
                             row.get<std::optional<std::string>>("time").value_or("").substr(0, 19)});
            });
        return held;
    }

    static void expectCases(const std::vector<Case>& cases, const std::set<Written>& held,
                            const CatalogCreatorResult& result) {
        std::vector<std::string> lines;
        std::istringstream csv(result.csvReport());
        for (std::string line; std::getline(csv, line);)
            lines.push_back(line);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name);
            for (const auto& written : c.written)
                EXPECT_TRUE(held.count(written)) << "not held: " << written << "\n" << listed(held);
            for (const auto& row : c.rows) {
                bool found = false;
                for (const auto& line : lines)
                    found = found || (line.find("\t" + row.object + "\t") != std::string::npos &&
                                      line.find(row.says) != std::string::npos);
                EXPECT_TRUE(found) << row.object << ": " << row.says << "\n" << result.csvReport();
            }
        }
    }

    TestFolder folder;
    fs::path library;
    MacMastersAbsent macMastersAbsent;
};

// The cases every destination shares: the photo's name, its local time and its day's folder.
std::vector<Case> sharedCases(const std::string& pairFolder) {
    return {
        {"a date corrected in the library", {{"DSC03584.dng", "2020/4/12", "2020-04-12T11:30:23"}}, {}},
        {"a zone east of UTC", {{"Tulips.jpg", "2019/7/5", "2019-07-05T05:24:01"}}, {}},
        {"a zone west of UTC", {{"IMG_3092.heic", "2020/9/19", "2020-09-19T14:36:26"}}, {}},
        {"a damaged date",
         {{"IMG_1693.tif", "2020/5/12", "2020-05-12T18:47:13"}},
         {{"IMG_1693.tif", "cannot be a date; 2020-05-12 was written instead"}}},
        {"no date at all",
         {{"St James Park.jpg", "2019/7/27", "2019-07-27T09:16:49"}},
         {{"St James Park.jpg", "No date of its own: 2019-07-27, when it was added to the library"}}},
        {"a split pair",
         {{"IMG_1994.JPG", pairFolder, "2020-04-15T10:25:51"},
          {"IMG_1994.CR2", pairFolder, "2020-04-15T10:25:51"}},
         {{"IMG_1994.CR2", "The other file of the RAW+JPEG pair of IMG_1994.JPG"}}},
        {"a pair whose second file is gone",
         {{"IMG_1997.CR2", "2020/4/16", "2020-04-16T10:42:58"}},
         {{"IMG_1997.JPG", "the photo of this RAW+JPEG pair is written as its other file alone"}}},
        {"two photos of one name", {}, {}},
    };
}

TEST_F(WrittenAsTheLibraryShows, intoAFolderTreeWithItsSidecars) {
    const fs::path out = folder.makeDirectory("tree");
    auto options =
        laidOut(FoldersCatalogCreatorOptions::make("Export", out.string(), FolderLayoutType::YearMonthDay));
    options.exportSidecarXMP = true;
    const auto run = convert(FoldersCatalogCreator::make(options));
    ASSERT_TRUE(run.completed) << run.failure;
    auto cases = sharedCases("2020/4/15");
    cases.back().written = {{"IMG_0001.JPG", "2018/9/28", "2018-09-28T15:35:49"},
                            {"IMG_00011.JPG", "2018/9/28", "2018-09-28T16:07:07"}};
    cases.push_back({"a reference not on this machine",
                     {},
                     {{"IMG_2000.JPG", "the file was not found at /Users/rhet/Downloads/IMG_2000.JPG"}}});
    const fs::path masters = out / "Export" / foldersMastersFolderName();
    expectCases(cases, treeHolds(masters), *run.result);
}

TEST_F(WrittenAsTheLibraryShows, intoLightroom) {
    const fs::path out = folder.makeDirectory("lightroom");
    auto options = laidOut(LightroomCatalogCreatorOptions::make("Out", LRLibraryVersion::v10, out.string()));
    options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
    auto creator = LightroomCatalogCreator::create(&options);
    const auto run = convert(creator);
    ASSERT_TRUE(run.completed) << run.failure;
    auto cases = sharedCases("2020/4/15");
    // Two of one name in one day's folder: the second takes the next folder of that day.
    cases.back().written = {{"IMG_0001.JPG", "2018/9/28", "2018-09-28T15:35:49"},
                            {"IMG_0001.JPG", "2018/9/28/1", "2018-09-28T16:07:07"}};
    cases.push_back(
        {"a reference not on this machine",
         {{"IMG_2000.JPG", "/Users/rhet/Downloads", "2020-04-16T12:28:21"}},
         {{"IMG_2000.JPG", "Not copied: the file is not at /Users/rhet/Downloads/IMG_2000.JPG"}}});
    expectCases(cases, lightroomHolds(*creator->databaseURL(), *creator->masterFolderURL()), *run.result);
}

} // namespace
} // namespace quor
