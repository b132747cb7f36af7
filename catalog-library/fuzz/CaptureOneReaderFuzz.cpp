// The Capture One reader over outside data. The first byte picks what the rest feeds:
// - 0: a ZAUTHOR text through the application-version reading;
// - 1: a keyword text through the keyword ids of a variant;
// - 2: a kit catalog whose ZIMAGE and ZPATHLOCATION columns take arbitrary values and storage
//   classes, loaded and read by masters() and videos(). Nothing may crash, and every master and video
//   handed out has an absolute path whose file name is one component and, for a managed file, lies
//   inside the catalog package.
//
// Catalog input: a list of edits, each a table byte, a column byte, a row byte, a storage-class byte
// and the value (8 bytes for a number; a length byte and that many bytes for a text or blob).

#include "catalog-library/Catalogs/Families/CaptureOne/Reader/CaptureOneCatalogHelper.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneTables.h"
#include "catalog-library/tests/support/CaptureOneFixture.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>

namespace {

using namespace quor;
namespace fs = std::filesystem;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data), _size(size) {}
    bool empty() const { return _offset >= _size; }
    std::uint8_t byte() { return empty() ? 0 : _data[_offset++]; }
    std::uint64_t word() {
        std::uint64_t value = 0;
        for (int i = 0; i < 8; ++i)
            value = (value << 8) | byte();
        return value;
    }
    std::string text() {
        std::string result;
        for (std::size_t length = byte(); length > 0 && !empty(); --length)
            result.push_back(static_cast<char>(byte()));
        return result;
    }
    DatabaseValue value() {
        switch (byte() % 6) {
        case 0:
            return DatabaseValue();
        case 1:
            return DatabaseValue(static_cast<std::int64_t>(word()));
        case 2: {
            const auto bits = word();
            double real = 0;
            std::memcpy(&real, &bits, sizeof real);
            return DatabaseValue(real);
        }
        case 3:
            return DatabaseValue(text());
        case 4:
            // Small keys, so that images and locations meet.
            return DatabaseValue(static_cast<std::int64_t>(byte() % 8));
        default: {
            const auto bytes = text();
            return DatabaseValue(Bytes(bytes.begin(), bytes.end()));
        }
        }
    }

private:
    const std::uint8_t* _data;
    std::size_t _size;
    std::size_t _offset = 0;
};

struct Kit {
    Kit() : folder(fs::temp_directory_path() / ("captureone-reader-fuzz-" + std::to_string(::getpid()))) {
        fs::remove_all(folder);
        auto catalog = testing::CaptureOneFixture::catalog(folder / "pristine", "Fuzz");
        auto& rows = catalog.rows();
        rows.addStandardRows();
        const auto outside = rows.addPathLocation("/Volumes/Photos", "2021");
        const auto inside = rows.addRelativePathLocation("Capture");
        rows.addVariant(rows.addImage("IMG_0001.CR2", outside, "RAW"));
        rows.addVariant(rows.addImage("MOV_0002.MOV", inside, "MOVIE"));
        rows.addVariant(rows.addImage("IMG_0003.JPG", inside, "JPEG"));
        rows.addImage("IMG_0004.JPG", outside, "JPEG");
        catalog.close();
        pristine = catalog.document();
    }
    fs::path folder;
    fs::path pristine;
};

void checkPath(const std::optional<std::string>& path, bool referenced, const fs::path& document) {
    if (!path)
        return;
    const fs::path file(*path);
    if (!file.is_absolute() || !capture_one_reader::isSingleComponent(file.filename().string()))
        std::abort();
    if (!referenced) {
        const auto within = file.lexically_normal().lexically_relative(document.lexically_normal());
        if (within.empty() || *within.begin() == "..")
            std::abort();
    }
}

void readCatalog(Input& input) {
    static Kit kit;
    const fs::path run = kit.folder / "run";
    fs::remove_all(run);
    fs::create_directories(run);
    fs::copy(kit.pristine, run / "Fuzz.cocatalog", fs::copy_options::recursive);
    const fs::path document = run / "Fuzz.cocatalog";
    {
        Database db(document / "Fuzz.cocatalogdb");
        for (int edits = 0; edits < 48 && !input.empty(); ++edits) {
            const bool image = input.byte() % 2 == 0;
            const auto* table = &capture_one_schema::tables[0];
            for (const auto& candidate : capture_one_schema::tables) {
                if (candidate.name == std::string_view(image ? "ZIMAGE" : "ZPATHLOCATION"))
                    table = &candidate;
            }
            const auto& column = table->columns[input.byte() % table->columns.size()];
            const int row = input.byte() % 4;
            const auto value = input.value();
            try {
                db.execute(
                    fmt::format(
                        "UPDATE {0} SET {1} = ? WHERE rowid = (SELECT rowid FROM {0} LIMIT 1 OFFSET ?)",
                        table->name, column.name),
                    {value, row});
            } catch (const DatabaseError&) {
            }
        }
    }
    const auto reader = SQLiteCatalogHelperBase::make<CaptureOneCatalogHelper>(
        document, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                   CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    if (!reader)
        std::abort();
    try {
        reader->Load();
    } catch (const std::exception&) {
        return;
    }
    for (const auto& master : reader->masters(CancellationRef()))
        checkPath(master->masterPath(), master->fileIsReference(), document);
    for (const auto& video : reader->videos(CancellationRef()))
        checkPath(video->videoPath(), video->fileIsReference(), document);
    (void)reader->masterIds();
    (void)reader->videoIds();
    (void)reader->masterFileSizes();
    (void)reader->getInfo();
    (void)reader->getPhotoDates();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0:
        (void)capture_one_reader::appVersionOfAuthor(text).description();
        break;
    case 1: {
        static const std::map<std::string, std::int64_t> names{
            {"Dogs", 1}, {"Cities", 2}, {"Paris", 3}, {"", 4}};
        for (const auto id : capture_one_reader::keywordIds(text, names)) {
            if (id < 1 || id > 4)
                std::abort();
        }
        break;
    }
    default: {
        Input input(data + 1, size - 1);
        readCatalog(input);
        break;
    }
    }
    return 0;
}
