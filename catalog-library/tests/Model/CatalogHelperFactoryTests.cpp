#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/UnfinishedOutput.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;

// Registers a fake reader for every kind, recording the kind and location it was made for.
class CatalogHelperFactoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        for (auto type : catalog_type::knownCases()) {
            CatalogHelperFactory::registerReader(
                type,
                [this, type](const fs::path& location,
                             const CatalogHelperConfiguration&) -> CatalogReaderMakerResult {
                    made.emplace_back(type, location);
                    if (failing.count(type))
                        return Unexpected(CatalogError::cannotLoad("the fake reader refuses " +
                                                                   location.filename().string()));
                    auto reader = std::make_shared<testing::FakeMastersReader>();
                    reader->type = type;
                    reader->url = location;
                    return reader;
                });
        }
    }
    void TearDown() override { CatalogHelperFactory::resetRegistry(); }

    std::pair<CatalogType, fs::path> create(const fs::path& path) {
        made.clear();
        auto reader = CatalogHelperFactory::getCatalogHelper(path.string(), {});
        EXPECT_EQ(made.size(), 1u);
        return {reader->getCatalogType(), reader->catalogURL()};
    }

    fs::path photosLibrary(const std::string& name, const PropertyValue& version,
                           PropertyList::Format format) {
        auto library = folder.makeDirectory(name + ".photoslibrary");
        folder.makeDirectory(name + ".photoslibrary/database");
        PropertyValue::Dictionary dictionary;
        dictionary.emplace("LibrarySchemaVersion", version);
        auto bytes = PropertyList::write(PropertyValue(std::move(dictionary)), format);
        std::ofstream(library / "database" / "DataModelVersion.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return library;
    }

    static CatalogError::Code errorOf(const std::function<void()>& call, std::string* text = nullptr) {
        try {
            call();
        } catch (const CatalogError& error) {
            if (text)
                *text = error.errorDescription();
            return error.code();
        }
        ADD_FAILURE() << "no CatalogError thrown";
        return CatalogError::Code::noSuchFaceName;
    }

    testing::TestFolder folder;
    std::vector<std::pair<CatalogType, fs::path>> made;
    std::set<CatalogType> failing;
};

TEST_F(CatalogHelperFactoryTest, eachLayoutGetsItsReader) {
    auto lrcat = folder.makeFile("Trips.lrcat");
    auto luminar = folder.makeFile("L.luminar");
    auto luminarAI = folder.makeFile("L.luminarai");
    auto neo = folder.makeFile("L.luminarneo");
    auto ivc = folder.makeFile("I.ivc");
    auto mp = folder.makeFile("M.mpcatalog");
    auto aperture = folder.makeDirectory("A.aplibrary");
    auto migrated = folder.makeDirectory("A.migratedaplibrary");
    auto captureOne = folder.makeDirectory("C.cocatalog");
    auto session = folder.makeDirectory("Shoot");
    auto sessionDb = folder.makeFile("Shoot/Shoot.cosessiondb");
    auto plain = folder.makeDirectory("Pictures");
    auto plainNamedLikeCatalog = folder.makeDirectory("NotReally.lrcat");
    auto takeout = folder.makeDirectory("Takeout");
    folder.makeFile("Takeout/Google Photos/Photos from 2020/IMG_1.jpg.json",
                    R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
    folder.makeFile("Takeout/archive_browser.html");

    const std::vector<std::tuple<fs::path, CatalogType, fs::path>> cases = {
        {lrcat, CatalogType::Lightroom, lrcat},
        {luminar, CatalogType::Luminar4, luminar},
        {luminarAI, CatalogType::LuminarAI, luminarAI},
        {neo, CatalogType::LuminarNeo, neo},
        {ivc, CatalogType::iViewMedia, ivc},
        {mp, CatalogType::MediaPro, mp},
        {aperture, CatalogType::Aperture, aperture},
        {migrated, CatalogType::Aperture, migrated},
        {captureOne, CatalogType::CaptureOne, captureOne},
        {session, CatalogType::CaptureOneSession, session},
        {sessionDb, CatalogType::CaptureOneSession, session},
        {plain, CatalogType::FileSystem, plain},
        {plainNamedLikeCatalog, CatalogType::FileSystem, plainNamedLikeCatalog},
        {takeout, CatalogType::GooglePhotos, takeout / "Google Photos"},
    };
    for (const auto& [path, type, location] : cases) {
        auto [madeType, madeLocation] = create(path);
        EXPECT_EQ(madeType, type) << path;
        EXPECT_EQ(madeLocation, location) << path;
    }
}

TEST_F(CatalogHelperFactoryTest, kindRecognitionWithoutReaders) {
    CatalogHelperFactory::resetRegistry();
    auto session = folder.makeDirectory("Shoot");
    folder.makeFile("Shoot/Shoot.cosessiondb");
    auto takeout = folder.makeDirectory("Takeout");
    folder.makeFile("Takeout/print-subscriptions.json");
    folder.makeFile("Takeout/shared_album_comments.json");

    EXPECT_EQ(CatalogHelperFactory::getCatalogType(folder.makeFile("a.lrcat").string()),
              CatalogType::Lightroom);
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(folder.makeFile("a.cocatalog").string()),
              CatalogType::CaptureOne);
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(folder.makeDirectory("b.migratedaplibrary").string()),
              CatalogType::Aperture);
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(session.string()), CatalogType::CaptureOneSession);
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(takeout.string()), CatalogType::GooglePhotos);
    EXPECT_EQ(CatalogHelperFactory::getCatalogType(folder.makeDirectory("Plain").string()),
              CatalogType::FileSystem);
    EXPECT_EQ(
        errorOf([&] { CatalogHelperFactory::getCatalogType(folder.makeFile("x.COSESSIONDB").string()); }),
        CatalogError::Code::unsupportedCatalogType);
    EXPECT_EQ(
        errorOf([&] { CatalogHelperFactory::getCatalogType(folder.makeDirectory("x.bundle").string()); }),
        CatalogError::Code::unsupportedCatalogType);
}

TEST_F(CatalogHelperFactoryTest, photosLibraryLayoutFollowsTheSchemaVersionInBinaryAndXml) {
    for (auto format : {PropertyList::Format::binary, PropertyList::Format::xml}) {
        const std::string tag = format == PropertyList::Format::binary ? "bin" : "xml";
        auto current = photosLibrary("current" + tag, PropertyValue(std::int64_t(5000)), format);
        auto legacy = photosLibrary("legacy" + tag, PropertyValue(std::int64_t(4999)), format);
        auto old = photosLibrary("old" + tag, PropertyValue(std::int64_t(3999)), format);
        auto text = photosLibrary("text" + tag, PropertyValue("5000"), format);

        EXPECT_EQ(CatalogHelperFactory::getCatalogType(current.string()), CatalogType::NewApplePhotos);
        EXPECT_EQ(CatalogHelperFactory::getCatalogType(legacy.string()), CatalogType::ApplePhotos);
        EXPECT_EQ(create(current).first, CatalogType::NewApplePhotos);
        EXPECT_EQ(create(legacy).first, CatalogType::ApplePhotos);

        std::string message;
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(old.string(), {}); }, &message),
                  CatalogError::Code::unsupportedVersion);
        EXPECT_EQ(message, "This catalog version is not supported: 3999");
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogType(old.string()); }),
                  CatalogError::Code::unsupportedVersion);
        // A version stored as text counts as missing.
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(text.string(), {}); }, &message),
                  CatalogError::Code::cannotLoad);
        EXPECT_EQ(
            message,
            "The catalog cannot be loaded: Unable to create the Apple Photos helper because the version "
            "cannot be inferred.");
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogType(text.string()); }, &message),
                  CatalogError::Code::unsupportedVersion);
        EXPECT_EQ(message, "This catalog version is not supported: Undetermined");
    }
}

TEST_F(CatalogHelperFactoryTest, aCurrentLibraryWhoseReaderFailsIsTriedWithTheLegacyReader) {
    auto current = photosLibrary("current", PropertyValue(std::int64_t(6000)), PropertyList::Format::binary);
    failing = {CatalogType::NewApplePhotos};
    made.clear();
    auto reader = CatalogHelperFactory::getCatalogHelper(current.string(), {});
    EXPECT_EQ(reader->getCatalogType(), CatalogType::ApplePhotos);
    EXPECT_EQ(made.size(), 2u);

    failing = {CatalogType::NewApplePhotos, CatalogType::ApplePhotos};
    auto capture = testing::catalogLogCapture();
    capture->clear();
    EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(current.string(), {}); }),
              CatalogError::Code::unsupportedVersion);
    // Each reader's reason is logged, then the failure of the whole.
    ASSERT_EQ(capture->messages().size(), 3u);
    EXPECT_EQ(capture->messages()[0], "The reader could not be made: The catalog cannot be loaded: the fake "
                                      "reader refuses current.photoslibrary");
    EXPECT_EQ(capture->messages()[2],
              "Failed to detect the Apple Photos version for catalog at path " + current.string());
}

TEST_F(CatalogHelperFactoryTest, failuresBeforeAndAfterRecognition) {
    std::string message;
    EXPECT_EQ(
        errorOf([&] { CatalogHelperFactory::getCatalogHelper((folder.path() / "none.lrcat").string(), {}); },
                &message),
        CatalogError::Code::cannotLoad);
    EXPECT_EQ(message, "The catalog cannot be loaded: No file at specified path.");
    EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(folder.makeFile("a.jpg").string(), {}); }),
              CatalogError::Code::unsupportedCatalogType);

    failing = {CatalogType::Lightroom};
    EXPECT_EQ(
        errorOf([&] { CatalogHelperFactory::getCatalogHelper(folder.makeFile("a.lrcat").string(), {}); },
                &message),
        CatalogError::Code::cannotLoad);
    // The maker's own reason reaches the caller.
    EXPECT_EQ(message, "The catalog cannot be loaded: the fake reader refuses a.lrcat");

    // A kind whose reader has not joined the registry is unsupported.
    CatalogHelperFactory::registerReader(CatalogType::Luminar4, nullptr);
    EXPECT_FALSE(CatalogHelperFactory::hasReader(CatalogType::Luminar4));
    EXPECT_EQ(
        errorOf([&] { CatalogHelperFactory::getCatalogHelper(folder.makeFile("a.luminar").string(), {}); }),
        CatalogError::Code::unsupportedCatalogType);

    if (::geteuid() != 0) { // root reads everything
        auto locked = folder.makeFile("locked.lrcat");
        fs::permissions(locked, fs::perms::none);
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(locked.string(), {}); }),
                  CatalogError::Code::insufficientFilePrivileges);
        fs::permissions(locked, fs::perms::owner_all);
    }
}

// A pipe or a device at a catalog's place is refused at once, without a blocking open (a pipe waits
// for a writer that never comes), under a catalog's name and in a package alike.
TEST_F(CatalogHelperFactoryTest, aPipeOrADeviceAtACatalogsPlaceIsRefusedAtOnce) {
    const auto pipe = folder.path() / "pipe.lrcat";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const auto start = std::chrono::steady_clock::now();
    for (const fs::path& path : {pipe, fs::path("/dev/null")}) {
        SCOPED_TRACE(path.string());
        std::string message;
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(path.string(), {}); }, &message),
                  CatalogError::Code::cannotLoad);
        EXPECT_NE(message.find(path.string() + " is neither a regular file nor a folder"), std::string::npos)
            << message;
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogType(path.string()); }),
                  CatalogError::Code::cannotLoad);
    }
    EXPECT_TRUE(made.empty()) << "no reader is made for them";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

// What a conversion that did not end well left is no catalog: a place its marker lists (by its path
// relative to the marker's folder, whatever file is there now) and everything in a folder holding a
// stamp are refused with what the user can do, wherever the folder lies (renamed or copied, the marker
// and stamp go with it); a catalog of the user's beside them is read as any other, and so is what a
// run that ended lists. A conversion still running is said to be running. An earlier version's marker
// (one path a line) still refuses what it lists in its own folder.
TEST_F(CatalogHelperFactoryTest, theOutputOfAConversionThatDidNotEndWellIsRefused) {
    using namespace unfinished_output;
    const auto out = folder.makeDirectory("Converted");
    const auto catalog = folder.makeFile("Converted/Converted.lrcat");
    const auto mine = folder.makeFile("Converted/Mine.lrcat");
    const auto package = folder.makeDirectory("Converted/Converted.cocatalog");
    const auto inPackage = folder.makeFile("Converted/Converted.cocatalog/Converted.cocatalogdb");
    const auto ended = folder.makeFile("Converted/Ended.lrcat");

    Marker marker;
    // The run holding a marker is the last it lists.
    marker.runs = {{"R2", "Lightroom"}, {"R1", "Lightroom"}};
    // What the run made at its place, as its "made" line has it.
    const auto madeIdentity = [](const fs::path& path) {
        const int parent = ::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const auto identity = identityAt(parent, path.filename().string());
        ::close(parent);
        return identity;
    };
    marker.places = {{"R1", PlaceKind::database, "Converted.lrcat", madeIdentity(catalog)},
                     {"R2", PlaceKind::database, "Ended.lrcat"}};
    marker.done = {"R2"};
    std::ofstream(markerIn(out)) << encode(marker);
    std::ofstream(package / stampName) << stampText({"R1", "Capture One"});

    // Refused as what the run made there, or (`madeThere` false: a copy of it, anything put at its
    // place since) as what may be the user's, the text then never asking to remove it.
    const auto expectRefused = [&](const fs::path& path, const fs::path& refused, bool madeThere = true) {
        SCOPED_TRACE(path.string());
        std::string message;
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(path.string(), {}); }, &message),
                  CatalogError::Code::cannotLoad);
        if (madeThere) {
            EXPECT_NE(message.find(refused.string() + " is what a conversion that did not finish left"),
                      std::string::npos)
                << message;
            EXPECT_NE(message.find("a new conversion writes into a new folder"), std::string::npos)
                << message;
        } else {
            EXPECT_NE(message.find(refused.string() + " lies where a conversion that did not finish left"),
                      std::string::npos)
                << message;
            // It names the hidden file that refuses it, and asks to remove neither: it may be a copy of
            // what the conversion left, which the hidden file's removal would open as finished.
            EXPECT_NE(message.find(markerIn(refused.parent_path()).string() + " lists it"), std::string::npos)
                << message;
            EXPECT_NE(message.find("Choose another catalog."), std::string::npos) << message;
            EXPECT_EQ(message.find("emove"), std::string::npos) << message;
        }
    };
    expectRefused(catalog, catalog);
    expectRefused(package, package);
    expectRefused(inPackage, package);
    EXPECT_TRUE(made.empty());
    EXPECT_EQ(create(mine).first, CatalogType::Lightroom);
    EXPECT_EQ(create(ended).first, CatalogType::Lightroom) << "the run that wrote it ended";

    // The same folder renamed, and a copy of it elsewhere: still refused by what they carry.
    const fs::path renamed = folder.path() / "Converted (failed)";
    fs::rename(out, renamed);
    expectRefused(renamed / "Converted.lrcat", renamed / "Converted.lrcat");
    expectRefused(renamed / "Converted.cocatalog" / "Converted.cocatalogdb", renamed / "Converted.cocatalog");
    const fs::path copy = folder.makeDirectory("Elsewhere") / "Copy";
    fs::copy(renamed, copy, fs::copy_options::recursive);
    expectRefused(copy / "Converted.lrcat", copy / "Converted.lrcat", false);
    expectRefused(copy / "Converted.cocatalog" / "Converted.cocatalogdb", copy / "Converted.cocatalog");
    EXPECT_EQ(create(copy / "Mine.lrcat").first, CatalogType::Lightroom);
    fs::rename(renamed, out);

    // A marker its run still holds: the catalog is being written.
    {
        const int held = ::open(markerIn(out).c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        std::string message;
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(catalog.string(), {}); }, &message),
                  CatalogError::Code::cannotLoad);
        EXPECT_NE(message.find(catalog.string() + " is being written by a conversion that is still running"),
                  std::string::npos)
            << message;
        ::close(held);
    }

    std::ofstream(markerIn(out), std::ios::trunc) << catalog.string() << "\n";
    EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(catalog.string(), {}); }),
              CatalogError::Code::cannotLoad);
    EXPECT_EQ(create(mine).first, CatalogType::Lightroom);
    fs::remove(markerIn(out));
    fs::remove(package / stampName);
    EXPECT_EQ(create(catalog).first, CatalogType::Lightroom);
}

// An iPhoto library is refused with its reason, not read as a plain folder of its files, and so is
// anything inside it (its Info.plist opened by itself), naming the library.
TEST_F(CatalogHelperFactoryTest, anIPhotoLibraryIsRefusedWithItsReason) {
    const auto library = folder.makeDirectory("Old.photolibrary");
    folder.makeFile("Old.photolibrary/Masters/2009/a.jpg");
    folder.makeFile("Old.photolibrary/Info.plist");
    for (const auto& path : {library, library / "Info.plist", library / "Masters",
                             library / "Masters/2009/a.jpg", fs::path(library.string() + "/")}) {
        SCOPED_TRACE(path.string());
        EXPECT_EQ(CatalogHelperFactory::unreadableLibraryOf(path), library);
        std::string message;
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogHelper(path.string(), {}); }, &message),
                  CatalogError::Code::cannotLoad);
        EXPECT_NE(message.find(library.string() + " is an iPhoto library"), std::string::npos) << message;
        EXPECT_EQ(errorOf([&] { CatalogHelperFactory::getCatalogType(path.string()); }),
                  CatalogError::Code::cannotLoad);
    }
    EXPECT_TRUE(made.empty());

    // Only a folder of that name is a library, and a path climbing out of one does not lie in it.
    const auto file = folder.makeFile("Notes.photolibrary");
    const auto beside = folder.makeFile("Beside.lrcat");
    for (const auto& path : {file, library / ".." / "Beside.lrcat", beside})
        EXPECT_EQ(CatalogHelperFactory::unreadableLibraryOf(path), std::nullopt) << path;
    EXPECT_EQ(create(beside).first, CatalogType::Lightroom);
}

} // namespace
} // namespace quor
