// The names the destination's disk takes, and names that are one. A name a disk refuses, or that
// Windows cannot open there (exFAT, FAT32, NTFS), is written under one it takes, the same way in every
// writer, each change a row of the report; a Linux or Mac disk keeps every name byte for byte. Two names
// a disk that folds case and normal form, or the Mac that opens the catalog, takes for one are written
// as two files on every disk, ext4 included.
//
// The writers' table runs every writer over one source on a local disk, once as it is and once
// standing for exFAT (the disk's facts replaced): the names are what the disk's facts say, whatever
// disk is under the test. Pointed at a folder on a mounted disk, the same table checks that disk.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/Export/FileManagerTasks.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Luminar/Creator/LuminarCatalogCreator.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreator.h"
#include "catalog-library/tests/support/ExportRun.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/LightroomClassicCatalog.h"
#include "catalog-library/tests/support/LightroomTestCatalog.h"
#include "catalog-library/tests/support/PrivateMount.h"
#include "catalog-library/tests/support/TestDestination.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "catalog-library/tests/support/WritersOnDisks.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/SafeComponent.h"
#include "database/Database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace quor {
namespace {

namespace fs = std::filesystem;
using namespace quor::testing;

DiskFacts exfat() {
    DiskFacts disk;
    disk.format = DiskFormat::exfat;
    disk.formatName = "exFAT";
    disk.windowsNames = true;
    disk.foldsCase = true;
    disk.longestNameUtf16 = 255;
    return disk;
}

// The texts of the report's info rows about `object`.
std::vector<std::string> rowsAbout(const CatalogCreatorResult& result, const std::string& object) {
    std::vector<std::string> rows;
    if (const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent))
        for (const auto& [kind, objects] : *issues)
            for (const auto& proxy : objects)
                if (proxy.name() == object)
                    rows.push_back(kind.text());
    return rows;
}

// Every text the report's info rows hold.
std::vector<std::string> renamedRows(const CatalogCreatorResult& result) {
    std::vector<std::string> rows;
    if (const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent))
        for (const auto& [kind, objects] : *issues)
            for (const auto& proxy : objects)
                if (kind.text().rfind("Written as ", 0) == 0)
                    rows.push_back(proxy.name() + ": " + kind.text());
    return rows;
}

// ---------------------------------------------------------------- the mapping

TEST(DestinationNames, aNameADiskOfWindowsRefusesIsWrittenUnderOneItTakes) {
    const DestinationNames names(exfat());
    struct Case {
        const char* name;
        const char* written;
        NameRefusal why;
    };
    const Case cases[] = {
        {"IMG?2.jpg", "IMG_2.jpg", NameRefusal::character},
        {"a:b.jpg", "a_b.jpg", NameRefusal::character},
        {"a*b.jpg", "a_b.jpg", NameRefusal::character},
        {"a\"b.jpg", "a_b.jpg", NameRefusal::character},
        {"a<b>.jpg", "a_b_.jpg", NameRefusal::character},
        {"a|b.jpg", "a_b.jpg", NameRefusal::character},
        {"a\\b.jpg", "a_b.jpg", NameRefusal::character},
        {"tab\tin.jpg", "tab_in.jpg", NameRefusal::character},
        {"IMG_1.jpg.", "IMG_1.jpg", NameRefusal::trailingDotOrSpace},
        {"IMG_1.jpg . ", "IMG_1.jpg", NameRefusal::trailingDotOrSpace},
        {"...", "_", NameRefusal::trailingDotOrSpace},
        {"CON.jpg", "CON_.jpg", NameRefusal::deviceName},
        {"con", "con_", NameRefusal::deviceName},
        {"Nul.tar.gz", "Nul_.tar.gz", NameRefusal::deviceName},
        {"COM1.jpg", "COM1_.jpg", NameRefusal::deviceName},
        {"lpt9", "lpt9_", NameRefusal::deviceName},
        {"COM\xC2\xB9.jpg", "COM\xC2\xB9_.jpg", NameRefusal::deviceName},
        {"AUX.", "AUX_", NameRefusal::trailingDotOrSpace},
        // Names Windows opens as they are.
        {"CONTRACT.jpg", "CONTRACT.jpg", NameRefusal::none},
        {"COM10.jpg", "COM10.jpg", NameRefusal::none},
        {"COM0.jpg", "COM0.jpg", NameRefusal::none},
        {"IMG 1.jpg", "IMG 1.jpg", NameRefusal::none},
        {".hidden", "_.hidden", NameRefusal::hidden},
        {"Caf\xC3\xA9 ?.jpg", "Caf\xC3\xA9 _.jpg", NameRefusal::character},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const DiskName written = names.file(c.name);
        EXPECT_EQ(written.name, c.written);
        EXPECT_EQ(written.refusal, c.why);
        // A folder's name goes by the same rules.
        EXPECT_EQ(names.folder(c.name).name, c.written);
    }
    EXPECT_EQ(names.undatedFolder().name, "Undated");
    EXPECT_TRUE(names.undatedFolder().changed());
}

// A Linux or Mac disk holds every name a path component can be: each is kept byte for byte, the
// undated photos' folder too.
TEST(DestinationNames, aDiskThatTakesEveryNameKeepsItByteForByte) {
    DiskFacts ext4;
    ext4.format = DiskFormat::ext4;
    ext4.formatName = "ext4";
    for (const DestinationNames& names : {DestinationNames(DiskFacts{}), DestinationNames(ext4)}) {
        for (const std::string& name :
             std::vector<std::string>{"IMG?2.jpg", "a:b*c\"d<e>f|g\\h.jpg", "IMG_1.jpg.", "CON.jpg",
                                      std::string(250, 'x'), std::string("Cafe\xCC\x81.jpg")}) {
            EXPECT_EQ(names.file(name).name, name);
            EXPECT_FALSE(names.file(name).changed());
        }
        EXPECT_EQ(names.undatedFolder().name, "???");
        EXPECT_FALSE(names.undatedFolder().changed());
    }
}

// A name longer than the disk takes is cut between two characters, its extension kept: by its bytes on
// a disk that takes fewer than 255, by its UTF-16 units where the disk counts those.
TEST(DestinationNames, aNameLongerThanTheDiskTakesIsCutAtACharacterKeepingItsExtension) {
    DiskFacts short143;
    short143.longestNameBytes = 143;
    short143.formatName = "ecryptfs";
    const DestinationNames bytes(short143);
    const std::string e = "\xC3\xA9"; // é, two bytes
    std::string long_;
    for (int i = 0; i < 100; ++i)
        long_ += e;
    const DiskName cut = bytes.file(long_ + ".jpg");
    EXPECT_EQ(cut.refusal, NameRefusal::tooLong);
    EXPECT_LE(cut.name.size(), 143u);
    EXPECT_EQ(cut.name.substr(cut.name.size() - 4), ".jpg");
    EXPECT_EQ(cut.name, long_.substr(0, 138) + ".jpg") << "69 whole characters and the extension";
    // A decomposed é is one character: never cut between the letter and its accent.
    std::string decomposed;
    for (int i = 0; i < 60; ++i)
        decomposed += "e\xCC\x81";
    const std::string folder = bytes.folder(decomposed).name;
    EXPECT_EQ(folder.size(), 141u);
    EXPECT_EQ(folder.substr(folder.size() - 3), "e\xCC\x81");

    DiskFacts units = exfat();
    units.longestNameUtf16 = 10;
    EXPECT_EQ(DestinationNames(units)
                  .file("\xF0\x9F\x93\xB7\xF0\x9F\x93\xB7"
                        "abcdefgh.jpg")
                  .name,
              "\xF0\x9F\x93\xB7\xF0\x9F\x93\xB7"
              "ab.jpg")
        << "a character above U+FFFF counts two units";
    // A 250-byte name fits every disk of 255.
    const std::string long250 = std::string(246, 'L') + ".jpg";
    EXPECT_EQ(DestinationNames(exfat()).file(long250).name, long250);
}

// Each name written otherwise is one row, filed once the copy has its name and naming the file that
// holds the photo: a name the disk changes that would land on another photo's own name takes the next
// free one itself, and the photographer's own name, which the disk takes, stays that photo's. A
// folder's row is one however many photos go into it.
TEST(DestinationNames, eachNameWrittenOtherwiseIsOneRowNamingTheFileThatHoldsThePhoto) {
    setLocalizationTable({});
    TestFolder folder;
    setDiskFactsOverride([](const DiskFacts&, int) -> std::optional<DiskFacts> { return exfat(); });
    TestDestination out(folder.path() / "out");
    setDiskFactsOverride(nullptr);
    const std::vector<std::string> names = {"IMG?2.jpg", "IMG:2.jpg", "IMG_2.jpg", "con.JPG", "con_.JPG"};
    std::vector<std::shared_ptr<MasterDefinition>> masters;
    for (std::size_t i = 0; i < names.size(); ++i) {
        auto master = std::make_shared<FakeMaster>("m" + std::to_string(i), names[i]);
        master->_masterPath =
            folder.makeFile("src/" + std::to_string(i) + ".jpg", "\xFF\xD8\xFF" + names[i]).string();
        masters.push_back(std::move(master));
    }
    FakeConversionCoordinator coordinator;
    SourceCatalog source;
    source.setMasters(masters);
    coordinator.setSource(std::move(source));
    coordinator.setWritten(WrittenPhotos::decide(
        coordinator.source(),
        FoldersCatalogCreatorOptions::make("Out", out.root().string(), FolderLayoutType::Flat), {}));
    // Every copy planned before the first runs, as a writer's passes file them.
    std::vector<std::unique_ptr<FileKitCopyItemTask>> copies;
    for (const auto& master : masters) {
        const WrittenPhoto& photo = coordinator.written().of(*master);
        ASSERT_TRUE(photo.copySource());
        copies.push_back(std::make_unique<FileKitCopyItemTask>(*photo.copySource(), out.destination->root(),
                                                               false, CatalogObjectType::master,
                                                               photo.copyName()));
        copies.back()->photo = &photo;
    }
    FoldersTaskContext context;
    for (auto& copy : copies)
        ASSERT_TRUE(copy->run(context, coordinator)->success());
    CatalogCreatorResult result(5, 5, 0, 0, 0, 0, CatalogCreatorMLUsageState::Off);
    copied_files::noteRows(result, coordinator.written());
    for (int i = 0; i < 3; ++i)
        out.destination->laidOutNames({{"Trip?"}, {"???", true}});
    out.destination->noteFolderRows(result);

    const auto holds = [&](const std::string& file, const std::string& photo) {
        std::ifstream in(out.root() / file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        EXPECT_EQ(bytes.str(), "\xFF\xD8\xFF" + photo) << file;
    };
    holds("IMG_2.jpg", "IMG_2.jpg");
    holds("IMG_21.jpg", "IMG?2.jpg");
    holds("IMG_22.jpg", "IMG:2.jpg");
    holds("con_.JPG", "con_.JPG");
    holds("con_1.JPG", "con.JPG");
    const std::string refused =
        "holds a character Windows refuses in a name (? : * \" < > | \\ or a control character)";
    EXPECT_EQ(rowsAbout(result, "IMG?2.jpg"),
              std::vector<std::string>{"Written as IMG_21.jpg on the exFAT disk: IMG?2.jpg " + refused});
    EXPECT_EQ(rowsAbout(result, "IMG:2.jpg"),
              std::vector<std::string>{"Written as IMG_22.jpg on the exFAT disk: IMG:2.jpg " + refused});
    EXPECT_EQ(rowsAbout(result, "con.JPG"),
              std::vector<std::string>{
                  "Written as con_1.JPG on the exFAT disk: con.JPG is a name Windows keeps for a device"});
    EXPECT_EQ(rowsAbout(result, "IMG_2.jpg"), std::vector<std::string>{});
    EXPECT_EQ(rowsAbout(result, "con_.JPG"), std::vector<std::string>{});
    EXPECT_EQ(rowsAbout(result, "Trip?/???").size(), 1u);
    EXPECT_EQ(destination_names::renamedText("CON.jpg", "CON_.jpg", "NTFS", NameRefusal::deviceName),
              "Written as CON_.jpg on the NTFS disk: CON.jpg is a name Windows keeps for a device");
}

// A row names the photo by what its name held: each control character as its picture, a byte that
// begins no character as the replacement character, every character of a text as it is.
TEST(DestinationNames, aRowShowsWhatTheNameHeld) {
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"bell\x07"
         "1.jpg",
         "bell\xE2\x90\x87"
         "1.jpg"},
        {"tab\tand\nline.jpg", "tab\xE2\x90\x89"
                               "and\xE2\x90\x8Aline.jpg"},
        {"del\x7F.jpg", "del\xE2\x90\xA1.jpg"},
        {"c1\xC2\x85.jpg", "c1<U+0085>.jpg"},
        {"latin1\xE9.jpg", "latin1\xEF\xBF\xBD.jpg"},
        {"cut\xE2\x82", "cut\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"Caf\xC3\xA9 \xF0\x9F\x93\xB7.jpg", "Caf\xC3\xA9 \xF0\x9F\x93\xB7.jpg"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(destination_names::shownName(c.name), c.shown) << c.shown;
    setLocalizationTable({});
    EXPECT_EQ(destination_names::unwrittenCharactersText("bell\x07"
                                                         "1.jpg",
                                                         "bell_1.jpg"),
              "Written as bell_1.jpg: bell\xE2\x90\x87"
              "1.jpg holds a control character, a \"/\" or bytes that are not text, which no name of a "
              "file this conversion writes holds");
}

// A name that begins with a dot would be hidden on every desktop: it gets a "_" before it, on every
// disk, and says so.
TEST(DestinationNames, aNameThatWouldBeHiddenIsMadeVisibleOnEveryDisk) {
    setLocalizationTable({});
    for (const DiskFacts& disk : {DiskFacts{}, exfat()}) {
        const DestinationNames names(disk);
        EXPECT_EQ(names.file(".jpg").name, "_.jpg");
        EXPECT_EQ(names.file(".jpg").refusal, NameRefusal::hidden);
        EXPECT_EQ(names.file(".._.._x.jpg").name, "_.._.._x.jpg");
        EXPECT_EQ(names.folder(".Trip").name, "_.Trip");
        EXPECT_FALSE(names.file("IMG.jpg").changed());
    }
    EXPECT_EQ(DestinationNames(DiskFacts{}).file("...").name, "_...");
    EXPECT_EQ(
        destination_names::renamedText(".jpg", "_.jpg", "ext4", NameRefusal::hidden),
        "Written as _.jpg on the ext4 disk: .jpg begins with a dot, which hides a file on every desktop");
}

// ---------------------------------------------------------------- names that are one

// The run's free names take a name as taken where it is one with a name the run gave in that folder or
// found taken there, as a Mac or a disk that folds names compares them: on ext4, which holds both
// spellings, the second of each pair gets its next free name.
TEST(DestinationNames, theFreeNamesOfARunKeepTwinsApartOnADiskThatHoldsBoth) {
    TestFolder folder;
    const fs::path out = folder.makeDirectory("out");
    const FileDescriptor fd(::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    FreeNameRegistry names;
    const auto take = [&](const std::string& name) {
        return fs::path(names.reserve(out, fd.get(), name, true).path).filename().string();
    };
    struct Case {
        const char* first;
        const char* twin;
        const char* written;
    };
    const Case cases[] = {
        {"Wedding.jpg", "wedding.jpg", "wedding1.jpg"},
        {"IMG_1.JPG", "img_1.jpg", "img_11.jpg"},
        {"Caf\xC3\xA9.jpg", "Cafe\xCC\x81.jpg",
         "Cafe\xCC\x81"
         "1.jpg"},
        {"\xC3\x89lodie.jpg", "\xC3\xA9lodie.jpg", "\xC3\xA9lodie1.jpg"},
        {"\xC3\x85ngstr\xC3\xB6m.jpg", "\xC3\xA5NGSTR\xC3\x96M.jpg", "\xC3\xA5NGSTR\xC3\x96M1.jpg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.twin);
        EXPECT_EQ(take(c.first), c.first);
        EXPECT_EQ(take(c.twin), c.written);
        // A third spelling takes the next number of the two.
        EXPECT_EQ(splitFileName(take(c.first)).first, splitFileName(c.first).first + "2");
    }
    // One character folds to one: "ß" is not "ss" for exFAT's and NTFS's up-case tables nor for a Mac.
    EXPECT_EQ(take("Stra\xC3\x9F"
                   "e.jpg"),
              "Stra\xC3\x9F"
              "e.jpg");
    EXPECT_EQ(take("STRASSE.jpg"), "STRASSE.jpg");
    // A user's file found at a name keeps its twins taken too.
    std::ofstream(out / "Holiday.jpg") << "the user's";
    EXPECT_EQ(take("Holiday.jpg"), "Holiday1.jpg");
    EXPECT_EQ(take("HOLIDAY.jpg"), "HOLIDAY2.jpg");
    // A companion one with a name taken takes the pair to the next stem: the sidecar "img_9.xmp" of a
    // raw file would be the sidecar of "IMG_9.JPG" on a Mac.
    const auto together = names.reserveTogether(out, fd.get(), "IMG_9.JPG", {"xmp"}, true, "copy");
    const auto twins = names.reserveTogether(out, fd.get(), "img_9.cr3", {"xmp"}, true, "copy");
    ASSERT_EQ(twins.size(), 2u);
    EXPECT_EQ(twins[0].name, "img_91.cr3");
    EXPECT_EQ(twins[1].name, "img_91.xmp");
    // A name the disk holds twice is still one name: no second attempt without renaming.
    EXPECT_THROW(names.reserve(out, fd.get(), "wedding.JPG", false), FileTaskError);
}

// ---------------------------------------------------------------- every writer

// The source's photos, each a file of its own bytes (a JPEG's signature, then its name) in one folder
// of a generated Lightroom catalog: the names a photographer's Linux or Mac disk holds.
struct Source {
    fs::path catalog;
    fs::path pictures;
    // Each photo's name and its file's bytes.
    std::map<std::string, std::string> photos;
};

const std::string kLongName = std::string(246, 'L') + ".jpg";

Source makeSource(const fs::path& folder) {
    Source source{folder / "Source.lrcat", folder / "Pictures", {}};
    fs::create_directories(source.pictures);
    // Undated: no capture time.
    const std::vector<std::pair<std::string, bool>> names = {
        {"IMG?2.jpg", true},
        {"colon:3.jpg", true},
        {"star*4.jpg", true},
        {"quote\"5.jpg", true},
        {"less<6.jpg", true},
        {"more>7.jpg", true},
        {"pipe|8.jpg", true},
        {"back\\9.jpg", true},
        {"trailing.jpg.", true},
        {"CON.jpg", true},
        {kLongName, true},
        {"undated.jpg", false},
        {"IMG_1.JPG", true},
        {"img_1.jpg", true},
        {"Caf\xC3\xA9.jpg", true},
        {"Cafe\xCC\x81.jpg", true},
        {"\xC3\x89lodie.jpg", true},
        {"\xC3\xA9lodie.jpg", true},
        // A name the disk changes that lands on another photo's own name: the photographer's stays.
        {"IMG:2.jpg", true},
        {"IMG_2.jpg", true},
        {"con.JPG", true},
        {"con_.JPG", true},
        // Two names for the disks and a Mac, which fold one character to one.
        {"Stra\xC3\x9F"
         "e.jpg",
         true},
        {"STRASSE.jpg", true},
        // A control character, which no name of a copy holds on any disk.
        {"bell\x07"
         "10.jpg",
         true},
    };
    LightroomClassicCatalog catalog(source.catalog);
    catalog.db().execute("BEGIN");
    catalog.addRootFolder(1, source.pictures.string() + "/", "Pictures", std::nullopt);
    catalog.addFolder(1, 1, "");
    std::int64_t id = 0;
    for (const auto& [name, dated] : names) {
        ++id;
        const std::string bytes = std::string("\xFF\xD8\xFF\xE0", 4) + "photo " + name;
        std::ofstream(source.pictures / name, std::ios::binary) << bytes;
        source.photos[name] = bytes;
        const auto [base, extension] = splitFileName(name);
        catalog.db().execute(
            "INSERT INTO AgLibraryFile (id_local, id_global, baseName, extension, folder, "
            "idx_filename, originalFilename) VALUES (?, ?, ?, ?, 1, ?, ?)",
            {id, "FILE-" + std::to_string(id), extension.empty() ? name : base, extension, name, name});
        LightroomImageRow row;
        row.id = 1000 + id;
        row.uuid = "IMAGE-" + std::to_string(id);
        row.rootFile = id;
        if (dated)
            row.captureTime = "2020-06-01T10:00:00";
        row.fileWidth = 64;
        row.fileHeight = 48;
        catalog.addImage(row);
    }
    catalog.db().execute("COMMIT");
    catalog.close();
    return source;
}

using writers_on_disks::Writer;
using writers_on_disks::writerName;

CatalogCreatorOptions laidOut(CatalogCreatorOptions options, bool copies = true) {
    options.copyReferencedMasterFiles = copies;
    options.folderLayout = FolderLayoutType::YearMonth;
    options.previewImportType = PreviewImportType::Never;
    options.adjustDevelopSettingsUsingML = false;
    options.exportSidecarXMP = true;
    return options;
}

// The name the photographer types for the output, with a character Windows refuses: each writer's
// catalog (or top folder) is named after it as the disk takes it.
const std::string kOutputName = "Trip: 2020";

std::shared_ptr<CatalogCreator> makeWriter(Writer writer, const fs::path& out, bool copies = true) {
    switch (writer) {
    case Writer::folderTree:
        return FoldersCatalogCreator::make(laidOut(
            FoldersCatalogCreatorOptions::make(kOutputName, out.string(), FolderLayoutType::YearMonth)));
    case Writer::lightroom: {
        auto options = laidOut(
            LightroomCatalogCreatorOptions::make(kOutputName, LRLibraryVersion::v10, out.string()), copies);
        options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
        return LightroomCatalogCreator::create(&options);
    }
    case Writer::captureOne: {
        auto options = laidOut(
            CaptureOneCatalogCreatorOptions::make(kOutputName, CaptureOneLibraryVersion::v16, out.string()));
        return CaptureOneCatalogCreator::create(&options);
    }
    case Writer::luminar4:
    case Writer::luminarAI: {
        auto options = LuminarCatalogCreatorOptions::make(kOutputName, out.string());
        LuminarCatalogCreatorOptions::setAppVersion(
            options, writer == Writer::luminar4 ? LuminarAppVersion::luminar4 : LuminarAppVersion::luminarAI);
        options = laidOut(options);
        return LuminarCatalogCreator::create(&options);
    }
    case Writer::photos: {
        auto options = laidOut(NewApplePhotosCatalogCreatorOptions::make(kOutputName, out.string()));
        return NewApplePhotosCatalogCreator::create(&options);
    }
    }
    return nullptr;
}

ExportRun convert(const Source& source, Writer writer, const fs::path& out, bool copies = true) {
    ScopedMainQueue main;
    auto reader = lightroom_test::makeReader(source.catalog);
    EXPECT_TRUE(reader && reader->Load());
    auto coordinator = ConversionCoordinator::make(reader, makeWriter(writer, out, copies));
    return prepareAndExport(*coordinator, *main.executor);
}

// While it is in force, every disk a claim looks at answers as `disk` does for its names (its calls,
// times and room as found).
class DiskNamesStandIn {
public:
    explicit DiskNamesStandIn(const DiskFacts& disk) {
        setDiskFactsOverride([disk](const DiskFacts& found, int) -> std::optional<DiskFacts> {
            DiskFacts names = found;
            names.format = disk.format;
            names.formatName = disk.formatName;
            names.windowsNames = disk.windowsNames;
            names.foldsCase = disk.foldsCase;
            names.foldsNormalForm = disk.foldsNormalForm;
            names.longestNameBytes = disk.longestNameBytes;
            names.longestNameUtf16 = disk.longestNameUtf16;
            return names;
        });
    }
    ~DiskNamesStandIn() { setDiskFactsOverride(nullptr); }
    DiskNamesStandIn(const DiskNamesStandIn&) = delete;
    DiskNamesStandIn& operator=(const DiskNamesStandIn&) = delete;
};

// The name typed for the output (the catalog, the folder tree's top folder) goes under one the disk of
// the chosen folder takes, read from the nearest folder that is there, with room left for the longest
// name the writer makes after it; a Linux disk keeps it as typed.
TEST(DestinationNames, theNameTypedForTheOutputIsOneTheDiskTakesWithRoomForWhatTheWriterAdds) {
    TestFolder folder;
    const fs::path chosen = folder.path() / "not made yet" / "Exports";
    const std::string longName(250, 'a');
    const struct {
        const char* typed;
        const char* fallback;
        const char* appended;
        std::string onWindowsDisk;
        std::string onLinuxDisk;
    } rows[] = {
        {"Trip: 2020", "_", "", "Trip_ 2020", "Trip: 2020"},
        {"CON", "_", ".lrcat", "CON_", "CON"},
        {"Trip.", "_", "", "Trip", "Trip."},
        {"", "Export", "", "Export", "Export"},
        {"a/b", "_", "", "a_b", "a_b"},
        {longName.c_str(), "_", " Previews.lrdata", std::string(239, 'a'), std::string(239, 'a')},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        EXPECT_EQ(DestinationNames::outputName(row.typed, chosen, row.fallback, row.appended),
                  row.onLinuxDisk);
        const DiskNamesStandIn stand(exfat());
        EXPECT_EQ(DestinationNames::outputName(row.typed, chosen, row.fallback, row.appended),
                  row.onWindowsDisk);
    }
}

bool windowsTakes(const std::string& name) {
    return DestinationNames(exfat()).file(name).name == name;
}

// Whether the photographer's name `name`, which a disk of Windows takes as it is, is no other photo's
// of the source in another spelling (a twin, numbered apart): its copy is at that very name, wherever
// another photo's name the disk changes lands.
bool keepsItsOwnName(const std::string& name, const std::map<std::string, std::string>& photos) {
    if (!windowsTakes(name))
        return false;
    for (const auto& [other, bytes] : photos)
        if (other != name && windowsTakes(other) && foldedName(other) == foldedName(name))
            return false;
    return true;
}

// What a run wrote below `out`: the folders of each entry's name, each file's bytes.
struct Written {
    // Relative path → bytes, for every file.
    std::map<std::string, std::string> files;
    // Every entry's name, with its folder.
    std::vector<std::pair<fs::path, std::string>> names;
};

Written writtenBelow(const fs::path& out) {
    Written written;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it) {
        written.names.emplace_back(it->path().parent_path(), it->path().filename().string());
        if (it->is_regular_file()) {
            std::ifstream in(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            written.files[it->path().lexically_relative(out).string()] = bytes.str();
        }
    }
    return written;
}

// Whether `name` holds what no name of a copy holds on any disk (a control character).
bool holdsUnwrittenCharacters(const std::string& name) {
    return safeComponent(name, "file") != name;
}

// Every photo of the source is one file of the output, under a name the disk takes, no two names of a
// folder one name; every photo written under another name than its own has its row naming the file
// that holds it (a twin numbered beside the other spelling of its name, a control character, on every
// disk); on a disk of Windows every photo whose name it does not take has its row of the disk's rules,
// and `undated` names the undated photos' folder. The output is named after the name typed for it, as
// the disk takes it.
void expectWrittenAsTheDiskTakes(const Source& source, const ExportRun& run, const fs::path& out,
                                 bool windows) {
    ASSERT_TRUE(run.completed && run.result) << run.failure;
    EXPECT_TRUE(fs::is_directory(out / (windows ? "Trip_ 2020" : kOutputName))) << "the output's own name";
    const Written written = writtenBelow(out);
    for (const auto& [name, bytes] : source.photos) {
        SCOPED_TRACE(name);
        std::vector<std::string> copies;
        for (const auto& [path, held] : written.files)
            if (held == bytes)
                copies.push_back(path);
        ASSERT_EQ(copies.size(), 1u) << "the photo's copies";
        const std::string& copy = copies.front();
        const std::string copied = fs::path(copy).filename().string();
        if (copied != name) {
            const auto rows = rowsAbout(*run.result, name);
            EXPECT_TRUE(
                std::any_of(rows.begin(), rows.end(),
                            [&](const std::string& row) { return row.find(copied) != std::string::npos; }))
                << "written as " << copy << " without a row saying so\n"
                << run.result->csvReport();
        }
        EXPECT_EQ(fs::path(copy).parent_path().filename().string() == (windows ? "Undated" : "???"),
                  name == "undated.jpg")
            << copy;
        if (!windows) {
            const std::string own = safeComponent(name, "file");
            EXPECT_TRUE(fs::path(copy).filename() == own ||
                        foldedName(fs::path(copy).stem().string())
                                .rfind(foldedName(fs::path(own).stem().string()), 0) == 0)
                << copy;
            if (name.starts_with("Stra") || name == "STRASSE.jpg") {
                EXPECT_EQ(fs::path(copy).filename(), name) << "not the other's twin";
            }
            continue;
        }
        if (keepsItsOwnName(name, source.photos)) {
            EXPECT_EQ(fs::path(copy).filename(), name) << "the photographer's own name";
        }
        if (windowsTakes(name))
            continue;
        // The row names the file that holds the photo, as it is on the disk.
        std::vector<std::string> said;
        for (const auto& row : rowsAbout(*run.result, name))
            if (row.rfind("Written as ", 0) == 0)
                said.push_back(row.substr(11, std::min(row.find(" on the "), row.find(": ")) - 11));
        EXPECT_EQ(said, std::vector<std::string>{fs::path(copy).filename().string()})
            << copy << "\n"
            << run.result->csvReport();
    }
    std::map<fs::path, std::set<std::string>> folded;
    for (const auto& [folder, name] : written.names) {
        if (windows) {
            EXPECT_TRUE(windowsTakes(name)) << (folder / name);
        }
        EXPECT_TRUE(folded[folder].insert(foldedName(name)).second) << "a second name of " << (folder / name);
    }
    // A disk that takes every name changes none but those no disk's copies hold.
    if (!windows) {
        for (const auto& row : renamedRows(*run.result)) {
            EXPECT_TRUE(holdsUnwrittenCharacters(row.substr(0, row.find(": ")))) << row;
        }
    }
}

class NamesEveryWriterWrites : public ::testing::Test {
protected:
    void SetUp() override {
        setLocalizationTable({});
        source = makeSource(folder.makeDirectory("source"));
    }

    TestFolder folder;
    Source source;
};

TEST_F(NamesEveryWriterWrites, underTheNamesADiskOfWindowsTakesEachChangeInTheReport) {
    const DiskNamesStandIn stand(exfat());
    for (const Writer writer : writers_on_disks::allWriters) {
        SCOPED_TRACE(writerName(writer));
        const fs::path out = folder.makeDirectory(std::string("exfat-") + writerName(writer));
        const ExportRun run = convert(source, writer, out);
        expectWrittenAsTheDiskTakes(source, run, out, true);
        if (run.result) {
            EXPECT_FALSE(rowsAbout(*run.result, "???").empty()) << run.result->csvReport();
        }
    }
}

TEST_F(NamesEveryWriterWrites, byteForByteOnALinuxDiskWithTwinsAsTwoFiles) {
    for (const Writer writer : writers_on_disks::allWriters) {
        SCOPED_TRACE(writerName(writer));
        const fs::path out = folder.makeDirectory(std::string("ext4-") + writerName(writer));
        expectWrittenAsTheDiskTakes(source, convert(source, writer, out), out, false);
    }
}

// The same table on the disks a photographer carries, each an image mounted through FUSE as this
// system mounts it, with the names each disk's claim reads there: every writer on exFAT, NTFS and NTFS
// with its Windows names. (FAT32 as FUSE serves it takes no catalog; its folder tree's names are those
// of exFAT.)
TEST_F(NamesEveryWriterWrites, onTheDisksAPhotographerCarries) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    std::vector<std::pair<CarriedFormat, Writer>> rows;
    for (const auto format : {CarriedFormat::exfat, CarriedFormat::ntfs, CarriedFormat::ntfsWindowsNames})
        for (const Writer writer : writers_on_disks::allWriters)
            rows.emplace_back(format, writer);
    for (const auto& [format, writer] : rows) {
        SCOPED_TRACE(std::string(carriedFormatName(format)) + " " + writerName(writer));
        TemporaryFolder images{"carried"};
        const fs::path at = images.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (!disk.make(format, images.path() / "disk.img", at, "64M", &why))
            GTEST_SKIP() << why;
        expectWrittenAsTheDiskTakes(source, convert(source, writer, at), at, true);
    }
}

// Lightroom by reference keeps each photo at its own file, whatever another file of its folder is
// called: "IMG_1.JPG" and "img_1.jpg" are two files of the photographer's, two rows; so on a local disk
// and with the catalog on exFAT or NTFS as Windows names files.
TEST_F(NamesEveryWriterWrites, lightroomByReferenceKeepsOneFileRowPerFile) {
    QUOR_RUN_IN_OWN_MOUNT_NAMESPACE();
    const std::optional<CarriedFormat> disks[] = {std::nullopt, CarriedFormat::exfat,
                                                  CarriedFormat::ntfsWindowsNames};
    for (const auto& format : disks) {
        SCOPED_TRACE(format ? carriedFormatName(*format) : "local");
        TemporaryFolder images{"carried"};
        fs::path out = images.makeDirectory("disk");
        CarriedDisk disk;
        std::string why;
        if (format && !disk.make(*format, images.path() / "disk.img", out, "64M", &why))
            GTEST_SKIP() << why;
        auto options = laidOut(
            LightroomCatalogCreatorOptions::make("Converted", LRLibraryVersion::v10, out.string()), false);
        options.familyOptions<LightroomCatalogCreatorOptions>()->roundTrip = true;
        auto creator = LightroomCatalogCreator::create(&options);
        ScopedMainQueue main;
        auto reader = lightroom_test::makeReader(source.catalog);
        ASSERT_TRUE(reader && reader->Load());
        auto coordinator = ConversionCoordinator::make(reader, creator);
        const ExportRun run = prepareAndExport(*coordinator, *main.executor);
        ASSERT_TRUE(run.completed && run.result) << run.failure;
        EXPECT_EQ(run.result->masterCount().actual, static_cast<std::int64_t>(source.photos.size()));
        std::multiset<std::string> files;
        Database db(*creator->databaseURL());
        db.forEachRow("SELECT fi.idx_filename AS name FROM Adobe_images im "
                      "JOIN AgLibraryFile fi ON fi.id_local = im.rootFile WHERE im.masterImage IS NULL",
                      {}, [&](const Row& row) { files.insert(row.get<std::string>("name")); });
        std::multiset<std::string> expected;
        for (const auto& [name, bytes] : source.photos)
            expected.insert(name);
        EXPECT_EQ(files, expected);
        EXPECT_EQ(db.fetchValue<std::int64_t>("SELECT count(*) FROM AgLibraryFile", {}),
                  std::optional<std::int64_t>(static_cast<std::int64_t>(source.photos.size())));
    }
}

} // namespace
} // namespace quor
