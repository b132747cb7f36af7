// The Aperture faces on libraries of our own making with a Faces.db: the named persons, the face
// regions of a person and of a master at every quarter turn, the persons named in a master's
// versions, and the failures (a faces database that does not open, a failed read retried, a person
// of another reader). The real library has no Faces.db, and so no faces.

#include "catalog-library/Catalogs/Families/AppleAperture/Reader/ApertureCatalogHelper.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/tests/support/ApertureTestLibrary.h"
#include "catalog-library/tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace aperture_test;
using testing::TestFolder;

using Library = GeneratedLibrary;

constexpr std::string_view kFaceTables = R"sql(
CREATE TABLE RKFaceName (modelId integer primary key, uuid varchar, faceKey integer, keyVersionUuid varchar,
  name varchar, fullName varchar, email varchar);
CREATE TABLE RKDetectedFace (modelId integer primary key, uuid varchar, masterUuid varchar, faceKey integer,
  ignore integer, rejected integer, confidence decimal, topLeftX decimal, topLeftY decimal, topRightX decimal,
  topRightY decimal, bottomLeftX decimal, bottomLeftY decimal, bottomRightX decimal, bottomRightY decimal,
  width decimal, height decimal);
)sql";

constexpr std::string_view kVersionFaceContent =
    "CREATE TABLE RKVersionFaceContent (modelId integer primary key, versionId integer, masterId integer, "
    "isNamed integer, faceKey integer, faceIndex integer, faceRectLeft decimal, faceRectTop decimal, "
    "faceRectWidth decimal, faceRectHeight decimal);";

std::string region(const std::string& master, int faceKey, const std::string& corners,
                   const std::string& flags = "0, 0", const std::string& confidence = "0.9") {
    return "INSERT INTO RKDetectedFace (masterUuid, faceKey, ignore, rejected, confidence, topLeftX, "
           "topLeftY, "
           "topRightX, topRightY, bottomLeftX, bottomLeftY, bottomRightX, bottomRightY) VALUES ('" +
           master + "', " + std::to_string(faceKey) + ", " + flags + ", " + confidence + ", " + corners +
           ");";
}

// Masters M1 to M4 turned 0, 90, 180 and 270, M5 in the trash; Ann (key 1) in each of M1 to M4 with
// the same region stored as each turn stores it, Bob (key 2) in M5; a nameless person (key 3).
struct FacesLibrary : Library {
    FacesLibrary() {
        library(masterSql({1, "a/1.jpg"}) +
                masterSql({2, "a/2.jpg"}, "masterWidth, masterHeight, rotation", "400, 300, 90") +
                masterSql({3, "a/3.jpg"}, "masterWidth, masterHeight, rotation", "400, 300, 180") +
                masterSql({4, "a/4.jpg"}, "masterWidth, masterHeight, rotation", "400, 300, 270") +
                masterSql({5, "a/5.jpg"}) + "UPDATE RKMaster SET isInTrash = 1 WHERE modelId = 5;" +
                std::string(kVersionFaceContent) +
                "INSERT INTO RKVersionFaceContent (versionId, masterId, isNamed, faceKey) VALUES (1001, 1, "
                "1, 1), "
                "(1001, 1, 1, 1), (1001, 1, 1, 3), (1001, 1, 0, 2), (1002, 2, 1, 2), (1002, 2, 1, 1);");
        runScript(apdbFolder(package) / "Faces.db",
                  std::string(kFaceTables) +
                      "INSERT INTO RKFaceName (uuid, faceKey, name, fullName, email) VALUES ('P1', 1, 'Ann', "
                      "'Ann Smith', NULL), ('P2', 2, 'Bob', NULL, 'bob@example.com'), ('PX', 3, NULL, NULL, "
                      "NULL);" +
                      region("M1", 1, "0.25, 0.75, 0.5, 0.75, 0.25, 0.5, 0.5, 0.5") +
                      region("M2", 1, "0.25, 0.5, 0.25, 0.75, 0.5, 0.5, 0.5, 0.75") +
                      region("M3", 1, "0.5, 0.5, 0.25, 0.5, 0.5, 0.75, 0.25, 0.75") +
                      region("M4", 1, "0.5, 0.75, 0.5, 0.5, 0.25, 0.75, 0.25, 0.5", "0, 0", "NULL") +
                      // Never delivered: ignored, rejected, a corner missing, nobody named, a master
                      // the reader does not build.
                      region("M1", 1, "0, 0, 0.1, 0, 0, 0.1, 0.1, 0.1", "1, 0") +
                      region("M1", 1, "0, 0, 0.1, 0, 0, 0.1, 0.1, 0.1", "0, 1") +
                      region("M1", 1, "0, 0, 0.1, 0, 0, 0.1, NULL, 0.1") +
                      region("M1", 9, "0, 0, 0.1, 0, 0, 0.1, 0.1, 0.1") +
                      region("M5", 2, "0, 0, 0.1, 0, 0, 0.1, 0.1, 0.1"));
    }
};

void expectCannotAccess(const std::function<void()>& call, CatalogError::Code code,
                        const std::string& reasonStart) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), code);
        ASSERT_TRUE(error.payload());
        EXPECT_EQ(error.payload()->rfind(reasonStart, 0), 0u) << *error.payload();
    }
}

TEST(ApertureFaces, PersonsRegionsAtEveryTurnAndTheNamedPersonsOfAMaster) {
    FacesLibrary library;
    const auto reader = library.load();
    std::map<std::string, std::shared_ptr<ApertureFaceDefinition>> persons;
    for (const auto& face : reader->faces())
        persons[face->uuid()] = std::dynamic_pointer_cast<ApertureFaceDefinition>(face);
    ASSERT_EQ(persons.size(), 2u) << "a row without a name is no person";
    EXPECT_EQ(persons.at("P1")->name(), "Ann");
    EXPECT_EQ(persons.at("P1")->fullName, "Ann Smith");
    EXPECT_EQ(persons.at("P1")->email, std::nullopt);
    EXPECT_EQ(persons.at("P2")->email, "bob@example.com");
    EXPECT_EQ(persons.at("P2")->additionalMetadata, std::nullopt);
    EXPECT_EQ(reader->face("P2"), persons.at("P2"));
    EXPECT_EQ(reader->face("PX"), nullptr);

    // The same region at every quarter turn is the box of its corners, the turn carried beside it.
    const Rect box{0.25, 0.5, 0.25, 0.25};
    const std::map<std::string, std::int64_t> turns{{"M1", 0}, {"M2", 90}, {"M3", 180}, {"M4", 270}};
    const auto ofAnn = reader->detectedFaces(*persons.at("P1"));
    ASSERT_EQ(ofAnn.size(), 4u);
    for (const auto& face : ofAnn) {
        const auto& region = dynamic_cast<const ApertureDetectedFace&>(*face);
        SCOPED_TRACE(region.masterId());
        EXPECT_EQ(region.rect(), box);
        EXPECT_EQ(region.rotation(), turns.at(region.masterId()));
        EXPECT_EQ(region.faceUuid(), "P1");
        EXPECT_EQ(region.confidence, region.masterId() == "M4" ? std::nullopt : std::optional<double>(0.9));
    }
    EXPECT_TRUE(reader->detectedFaces(*persons.at("P2")).empty()) << "its only master is in the trash";

    for (const auto& [uuid, turn] : turns) {
        SCOPED_TRACE(uuid);
        const auto master = reader->master(uuid);
        ASSERT_TRUE(master);
        const auto inMaster = reader->detectedFacesInMaster(*master);
        ASSERT_EQ(inMaster.size(), 1u) << "only the named, kept, complete regions";
        EXPECT_EQ(inMaster[0]->rect(), box);
        EXPECT_EQ(inMaster[0]->rotation(), turn);
        EXPECT_EQ(inMaster[0]->faceUuid(), "P1");
    }

    EXPECT_EQ(reader->detectedFaceUuidsInMaster(*reader->master("M1")), std::vector<std::string>{"P1"})
        << "once each, named rows only, a key without a person left out";
    const auto second = reader->detectedFaceUuidsInMaster(*reader->master("M2"));
    EXPECT_EQ(std::set<std::string>(second.begin(), second.end()), (std::set<std::string>{"P1", "P2"}));
    EXPECT_TRUE(reader->detectedFaceUuidsInMaster(*reader->master("M3")).empty());
}

TEST(ApertureFaces, FailuresAndASecondCallReadingAgain) {
    struct Stranger : FaceDefinition {
        std::string uuid() const override { return "S"; }
        std::optional<std::string> name() const override { return "S"; }
    };
    // The real library has no Faces.db: it has no faces, and nothing fails.
    TestFolder folder;
    const auto real = makeReader(copyRealLibrary(folder.path()),
                                 {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    ASSERT_TRUE(real && real->Load());
    const auto some = real->masters(nullptr).at(0);
    EXPECT_TRUE(real->faces().empty());
    EXPECT_EQ(real->face("P1"), nullptr);
    EXPECT_TRUE(real->detectedFacesInMaster(*some).empty());
    EXPECT_TRUE(real->detectedFaceUuidsInMaster(*some).empty());

    // A Faces.db that is no database does not open: every call fails, the first as the later ones.
    Library unreadable;
    unreadable.library(masterSql({1, "a/1.jpg"}));
    std::ofstream(apdbFolder(unreadable.package) / "Faces.db") << "not a database";
    const auto failing = unreadable.load();
    const auto master = failing->master("M1");
    ASSERT_TRUE(master);
    for (int call = 0; call < 2; ++call) {
        SCOPED_TRACE(call);
        expectCannotAccess([&] { failing->faces(); }, CatalogError::Code::cannotAccessFaces,
                           "Database could not be opened.");
        expectCannotAccess([&] { failing->face("P1"); }, CatalogError::Code::cannotAccessFaces,
                           "Database could not be opened.");
        expectCannotAccess([&] { failing->detectedFaceUuidsInMaster(*master); },
                           CatalogError::Code::cannotAccessFaces, "Database could not be opened.");
        expectCannotAccess([&] { failing->detectedFacesInMaster(*master); },
                           CatalogError::Code::cannotAccessDetectedFaces, "Database could not be opened.");
    }

    // A faces database without its tables: the read fails with the catalog's name, and once the tables
    // are there a second call reads them.
    Library library;
    library.library(masterSql({1, "a/1.jpg"}) + std::string(kVersionFaceContent));
    runScript(apdbFolder(library.package) / "Faces.db", "CREATE TABLE Other (a integer);");
    const auto reader = library.load();
    const std::string failure = "Unable to retrieve the faces of the Aperture catalog 'Family' : ";
    expectCannotAccess([&] { reader->faces(); }, CatalogError::Code::cannotAccessFaces, failure);
    expectCannotAccess([&] { reader->detectedFacesInMaster(*reader->master("M1")); },
                       CatalogError::Code::cannotAccessDetectedFaces, failure);
    runScript(apdbFolder(library.package) / "Faces.db",
              std::string(kFaceTables) +
                  "INSERT INTO RKFaceName (uuid, faceKey, name) VALUES ('P1', 1, 'Ann');");
    EXPECT_EQ(reader->faces().size(), 1u);
    EXPECT_TRUE(reader->detectedFacesInMaster(*reader->master("M1")).empty());
    try {
        reader->detectedFaces(Stranger{});
        ADD_FAILURE() << "no error";
    } catch (const CatalogError& error) {
        EXPECT_EQ(error.code(), CatalogError::Code::unexpectedFaceDefinition);
    }
}

} // namespace
} // namespace quor
