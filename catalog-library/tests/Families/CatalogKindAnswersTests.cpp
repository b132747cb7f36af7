// Every kind's answers, written out as one text and compared with the record in
// tests/data/catalog-kind-answers.txt: the descriptive facts of each kind, what the extension chain
// and the location rules recognise, what the factory's two chains make of a set of locations, and
// the destination lists. Any change to a kind's answers shows here as a line that differs.
//
// After a deliberate change, write the record again with QUOR_RECORD_KIND_ANSWERS=1 and review the
// difference before committing it.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "catalog-library/tests/support/FakeCatalog.h"
#include "catalog-library/tests/support/TestFolder.h"
#include "core/Localization/Localized.h"
#include "platform/PropertyList/PropertyList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quor {
namespace {

namespace fs = std::filesystem;

// The same path is written in record mode and read in compare mode. It is built from a directory
// fixed at compile time, so the working directory of the test run does not matter.
const fs::path kRecord = fs::path(QUOR_TEST_DATA_DIR) / "catalog-kind-answers.txt";

// Quotes mark a value that is there, and a bare dash marks an absent one. An optional holding an
// empty text therefore prints as two quotes and cannot be mistaken for no answer.
template <class T>
std::string text(const std::optional<T>& value) {
    if (!value)
        return "-";
    std::ostringstream out;
    out << '"' << *value << '"';
    return out.str();
}

// Kinds are recorded by raw number, so renaming an enumerator leaves the record alone while
// renumbering one shows as a difference.
std::string kindName(std::optional<CatalogType> type) {
    return type ? std::to_string(catalog_type::rawValue(*type)) : std::string("-");
}

// An absent list prints "-" and an empty one "[]", which keeps "no answer" apart from "no kinds".
std::string kindList(const std::optional<std::vector<CatalogType>>& types) {
    if (!types)
        return "-";
    std::string out = "[";
    // The opening bracket already counts as one character, so a comma is added only once a number
    // follows it: kinds 1 and 2 give "[1,2]".
    for (auto type : *types)
        out += (out.size() > 1 ? "," : "") + std::to_string(catalog_type::rawValue(type));
    return out + "]";
}

// The factory's answer for a location: the kind and location of the reader made, or the error.
std::string factoryAnswer(const std::function<std::string()>& call) {
    // Only a CatalogError becomes part of the text. Any other exception leaves answers() and fails
    // the test, so an unexpected failure cannot be recorded as an answer.
    try {
        return call();
    } catch (const CatalogError& error) {
        // Both the code and the wording are recorded, so a reworded message shows as a difference
        // just as a changed code does.
        return "error " + std::to_string(static_cast<int>(error.code())) + " " + error.errorDescription();
    }
}

// Puts a fake reader behind every known kind, so the factory's choices can be recorded without
// real catalogs on disk. The registry belongs to the factory class and not to the fixture, which
// is why it is filled before each test and reset afterwards.
class CatalogKindAnswersTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty table is set before any answer is made, so a table left by another test in the
        // same process cannot change the recorded wording.
        setLocalizationTable({});
        for (auto type : catalog_type::knownCases()) {
            // The maker outlives this pass of the loop, so it captures the kind by value; a
            // reference to the loop variable would dangle when the factory calls it later.
            CatalogHelperFactory::registerReader(
                type,
                [type](const fs::path& location,
                       const CatalogHelperConfiguration&) -> CatalogReaderMakerResult {
                    // The fake only repeats the kind it was registered for and the location the
                    // factory handed over. The "helper=" answers thus show the factory's decision,
                    // not what a reader found inside the catalog.
                    auto reader = std::make_shared<testing::FakeMastersReader>();
                    reader->type = type;
                    reader->url = location;
                    return reader;
                });
        }
    }
    // Runs even when an assertion ended the test early, so the fake makers do not reach other
    // tests in the process. answers() resets the registry too, and the second reset does no harm
    // to its text.
    void TearDown() override { CatalogHelperFactory::resetRegistry(); }

    // Builds just enough of a library for its version to be read: the folder, its "database"
    // subfolder and a property list holding the schema version.
    void photosLibrary(const std::string& name, std::int64_t version) {
        auto library = folder.makeDirectory(name);
        folder.makeDirectory(name + "/database");
        PropertyValue::Dictionary dictionary;
        dictionary.emplace("LibrarySchemaVersion", PropertyValue(version));
        auto bytes = PropertyList::write(PropertyValue(std::move(dictionary)), PropertyList::Format::xml);
        // The stream is a temporary that closes at the end of this statement, so the bytes are on
        // disk before the factory is asked about the library.
        std::ofstream(library / "database" / "DataModelVersion.plist", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // Builds the whole text in a fixed order, one line per kind, extension or location. The order
    // is part of the record: the comparison goes by line number, so a line inserted in the middle
    // makes the following lines differ as well.
    std::string answers() {
        std::ostringstream out;
        out << "# kinds\n";
        for (auto type : catalog_type::allCases()) {
            auto [versionsName, versionsKept] = catalog_type::versionsCollectionName(type);
            out << catalog_type::rawValue(type) << " description=\"" << catalog_type::description(type) << '"'
                << " untranslated=\"" << catalog_type::untranslatedDescription(type) << '"' << " short=\""
                << catalog_type::shortName(type) << '"'
                << " extension=" << text(catalog_type::fileExtension(type))
                << " application=" << text(catalog_type::applicationName(type))
                << " appName=" << text(catalog_type::appName(type))
                << " uti=" << text(catalog_type::uniformTypeIdentifier(type))
                << " search=" << text(catalog_type::searchTypeName(type))
                << " icon=" << text(catalog_type::iconName(type))
                << " small=" << text(catalog_type::smallIconName(type))
                << " mono=" << text(catalog_type::monochromeIconName(type))
                << " code=" << text(catalog_type::shortCode(type))
                << " projects=" << catalog_type::hasProjects(type)
                << " fileSystem=" << catalog_type::isFileSystemBased(type) << " versions=\"" << versionsName
                << "\"," << versionsKept << " destinations=" << kindList(supportedDestinationTypes(type));
            auto constraints = CatalogCreatorConstraintsHelper::shared().constraints(type);
            out << " constraints="
                << (constraints ? std::to_string(constraints->rawValue()) : std::string("-"));
            out << " converts=";
            // One digit per destination, in the order of allCases() and not by raw number: the
            // third digit answers for the third kind listed. A new kind lengthens this string in
            // every row.
            for (auto destination : catalog_type::allCases())
                out << (isSupportedConversion(type, destination) ? '1' : '0');
            // Takes the raw number back to a kind. A known kind should print its own number here;
            // a dash means that fromRawValue does not accept it.
            out << " fromRaw=" << kindName(catalog_type::fromRawValue(catalog_type::rawValue(type))) << '\n';
        }
        out << "destinationTypes=" << kindList(catalog_type::destinationTypes()) << '\n';
        // Two numbers are probed outside the loop over the kinds, so the record also holds what
        // fromRawValue makes of a number chosen by hand, a negative one among them.
        out << "fromRaw(15)=" << kindName(catalog_type::fromRawValue(15))
            << " fromRaw(-1)=" << kindName(catalog_type::fromRawValue(-1)) << '\n';

        out << "# extensions\n";
        // "lrcat" and "LRCAT" are both listed so that the record shows how letter case is treated.
        // Extensions such as "jpg" and "app" are there for the answers to names that are not
        // obviously catalogs.
        const std::vector<std::string> extensions = {"aplibrary",
                                                     "migratedaplibrary",
                                                     "lrcat",
                                                     "photoslibrary",
                                                     "migratedphotoslibrary",
                                                     "migratedphotolibrary",
                                                     "cocatalog",
                                                     "cosessiondb",
                                                     "luminar",
                                                     "luminarai",
                                                     "luminarneo",
                                                     "ivc",
                                                     "mpcatalog",
                                                     "LRCAT",
                                                     "lrdata",
                                                     "lrlibrary",
                                                     "lrplugin",
                                                     "app",
                                                     "bundle",
                                                     "jpg",
                                                     "",
                                                     "dxo",
                                                     "acdsee"};
        for (const auto& extension : extensions)
            out << '"' << extension << "\" kind=" << kindName(catalog_type::fromFileExtension(extension))
                << '\n';

        out << "# locations\n";
        // These are created as regular files. Several extensions come back in the folder list
        // below, so the record shows where being a file or a directory changes the answer.
        const std::vector<std::string> files = {"a.lrcat",
                                                "a.luminar",
                                                "a.luminarai",
                                                "a.luminarneo",
                                                "a.ivc",
                                                "a.mpcatalog",
                                                "a.aplibrary",
                                                "a.migratedaplibrary",
                                                "a.cocatalog",
                                                "a.photoslibrary",
                                                "a.migratedphotoslibrary",
                                                "a.jpg",
                                                "x.COSESSIONDB",
                                                "Shoot/Shoot.cosessiondb",
                                                "a.bundle",
                                                "noextension"};
        // The "b." prefix keeps these directories from colliding with the "a." files of the same
        // extension. "Shoot" is the directory that already holds "Shoot.cosessiondb" from the list
        // above, so it is asked about as a folder with a session file inside.
        const std::vector<std::string> folders = {"b.lrcat",
                                                  "b.luminar",
                                                  "b.aplibrary",
                                                  "b.migratedaplibrary",
                                                  "b.cocatalog",
                                                  "b.migratedphotoslibrary",
                                                  "b.lrdata",
                                                  "b.lrlibrary",
                                                  "b.app",
                                                  "b.bundle",
                                                  "b.cosessiondb",
                                                  "Shoot",
                                                  "Takeout",
                                                  "Plain",
                                                  "new.photoslibrary",
                                                  "legacy.photoslibrary",
                                                  "old.photoslibrary",
                                                  "none.photoslibrary",
                                                  "takeout.cocatalog"};
        // Everything is created before the first question, because the location rules may look at
        // the disk and at what a folder contains.
        for (const auto& name : files)
            folder.makeFile(name);
        for (const auto& name : folders)
            folder.makeDirectory(name);
        folder.makeFile("Takeout/archive_browser.html");
        folder.makeFile("Takeout/Google Photos/Photos from 2020/IMG_1.jpg.json",
                        R"({"title":"IMG_1.jpg","photoTakenTime":{"timestamp":"1"}})");
        // A folder with the contents of a takeout and the extension of another kind: the recorded
        // line shows which of the two signs decides.
        folder.makeFile("takeout.cocatalog/archive_browser.html");
        folder.makeDirectory("takeout.cocatalog/Google Photos");
        // 4000 and 3999 are neighbours, so a limit lying between them shows as two different
        // answers. "none.photoslibrary" gets no version file at all and records the answer for a
        // library whose version cannot be read.
        photosLibrary("new.photoslibrary", 5000);
        photosLibrary("legacy.photoslibrary", 4000);
        photosLibrary("old.photoslibrary", 3999);

        std::vector<std::string> names = files;
        names.insert(names.end(), folders.begin(), folders.end());
        // Never created, so its line shows what is decided from the name alone and which error the
        // factory gives for a location that does not exist.
        names.push_back("missing.lrcat");
        for (const auto& name : names) {
            const fs::path path = folder.path() / name;
            // With an error code passed in, a path that cannot be examined counts as no directory
            // instead of throwing and ending the whole text.
            std::error_code error;
            const bool isDirectory = fs::is_directory(path, error);
            // Takes the temporary folder out of the paths, since its name could differ from run to
            // run: "<folder>/Shoot" is written as "Shoot". The work is purely lexical, so the
            // location need not exist. Where no relative form can be made, the result is empty and
            // the full path is shown instead.
            auto relative = [&](const fs::path& location) {
                auto shown = location.lexically_relative(folder.path()).string();
                return shown.empty() ? location.string() : shown;
            };
            out << name << " package=" << isFilePackage(path)
                << " fromURL=" << kindName(catalog_type::fromURL(path, isDirectory))
                << " fromURL/=" << kindName(catalog_type::fromURL(path / ""))
                << " session=" << catalog_type::isCaptureOneSession(path, isDirectory);
            // Two optional answers from one call: the file-system kind, printed as its enumerator
            // number, and the folder taken as its root, which need not be the folder that was
            // asked about.
            auto [fsType, root] = catalog_type::fileSystemType(path, isDirectory);
            out << " fsType=" << (fsType ? std::to_string(static_cast<int>(*fsType)) : std::string("-"))
                << " root=" << (root ? relative(*root) : std::string("-"));
            // Each factory call has its own error handling, so a location refused here still gets
            // its "helper=" answer on the same line.
            out << " type=" << factoryAnswer([&] {
                return std::to_string(
                    catalog_type::rawValue(CatalogHelperFactory::getCatalogType(path.string())));
            });
            // Kind and location are read back from the reader that was made, so the line also
            // shows when the factory opens another folder than the one it was given.
            out << " helper=" << factoryAnswer([&] {
                auto reader = CatalogHelperFactory::getCatalogHelper(path.string(), {});
                return std::to_string(catalog_type::rawValue(reader->getCatalogType())) + " at " +
                       relative(reader->catalogURL());
            });
            out << '\n';
        }

        out << "# without readers\n";
        // This has to stay behind the location section: the "helper=" answers above need the
        // makers that SetUp registered.
        CatalogHelperFactory::resetRegistry();
        for (auto type : catalog_type::allCases())
            out << catalog_type::rawValue(type) << " hasReader=" << CatalogHelperFactory::hasReader(type)
                << '\n';
        // A catalog file, a plain folder and a library are asked for again, now with the registry
        // reset, so the record holds the factory's answer when the kind may be recognised but no
        // fake stands ready for it.
        for (const auto& name : {"a.lrcat", "Plain", "new.photoslibrary"}) {
            out << name << " helper=" << factoryAnswer([&] {
                auto reader = CatalogHelperFactory::getCatalogHelper((folder.path() / name).string(), {});
                return std::to_string(catalog_type::rawValue(reader->getCatalogType()));
            }) << '\n';
        }
        return out.str();
    }

    // Shared by the helpers and answers(). GoogleTest makes a new fixture for each test, so no
    // test sees locations left by another.
    testing::TestFolder folder;
};

TEST_F(CatalogKindAnswersTest, everyKindAnswersAsRecorded) {
    const auto current = answers();
    // Only the presence of the variable counts: setting it to "0" records as well.
    if (std::getenv("QUOR_RECORD_KIND_ANSWERS") != nullptr) {
        std::ofstream(kRecord, std::ios::binary) << current;
        // Skipping keeps a recording run from being reported as a passed comparison.
        GTEST_SKIP() << "recorded " << kRecord;
    }
    std::ifstream file(kRecord, std::ios::binary);
    // Without a record there is nothing to compare, so the test stops here instead of reporting
    // every line as different.
    ASSERT_TRUE(file) << kRecord;
    std::stringstream recorded;
    recorded << file.rdbuf();

    std::istringstream was(recorded.str()), now(current);
    std::string wasLine, nowLine;
    int line = 0;
    // Both texts are read on every pass, before either result is tested, so they stay in step. The
    // loop ends only when both have run out: with three recorded lines and four current ones, the
    // fourth pass compares "<end>" with the extra line.
    while (true) {
        const bool moreWas = static_cast<bool>(std::getline(was, wasLine));
        const bool moreNow = static_cast<bool>(std::getline(now, nowLine));
        ++line;
        if (!moreWas && !moreNow)
            break;
        // An EXPECT lets the loop go on, so one run lists all differing lines with their numbers.
        EXPECT_EQ(moreWas ? wasLine : "<end>", moreNow ? nowLine : "<end>") << "line " << line;
    }
}

} // namespace
} // namespace quor
