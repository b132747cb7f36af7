// A kit catalog of four edited images whose History files are arbitrary bytes or a real state with
// fuzzed crop and orientation texts, one state guid fuzzed too, read by versions() and
// checkDBIntegrity() for Luminar 4, Luminar AI and Luminar Neo. Nothing may throw, crash or hang, and
// the catalog is left as it was: same size and modification time, no journal or WAL beside it.
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/tests/Families/Luminar/EditStates/LuminarProxyTestKit.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "database/Database.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;
namespace lf = quor::luminar_fixture;

// The position in this list is also the index into the kit's pristine catalogs and state texts, so
// the order here and the assignments in Kit must change together.
constexpr std::array kVersions{LuminarAppVersion::luminar4, LuminarAppVersion::luminarAI,
                               LuminarAppVersion::luminarNeo};
constexpr int kImages = 4;

// Serves the fuzz bytes in order, single or in pieces. Once they are used up, byte() gives 0 and
// chunk() an empty string, so a run always completes.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : _data(data, size) {}
    std::uint8_t byte() { return _position < _data.size() ? _data[_position++] : 0; }
    std::string chunk(std::size_t length) {
        // The position never passes the end, so the subtraction cannot wrap around, and a request
        // for more than is left gives a shorter piece.
        length = std::min(length, _data.size() - _position);
        std::string text(reinterpret_cast<const char*>(_data.data() + _position), length);
        _position += length;
        return text;
    }
    bool done() const { return _position >= _data.size(); }

private:
    std::span<const std::uint8_t> _data;
    std::size_t _position = 0;
};

// The crop (and orientation) values of a state text, each replaced by "@n@".
std::string withPlaceholders(std::string text) {
    // The number advances only when a key was found, so the marks run from 0 without gaps. The
    // filling step relies on this, as it stops at the first number it cannot find.
    int n = 0;
    for (const char* key : {"aspectRatioHeight", "aspectRatioWidht", "cropRectHeight", "cropRectWidht",
                            "cropRectX", "cropRectY", "guidesType", "imageSizeHeight", "imageSizeWidht",
                            "rotation", "kMPHistoryDictionaryOrientationKey"}) {
        // Searching for the whole element keeps a short key such as rotation from matching inside
        // a longer one.
        const std::string tag = std::string("<key>") + key + "</key>";
        const auto at = text.find(tag);
        if (at == std::string::npos)
            continue;
        // Finds the end of the value's opening tag, skipping any white space after the key. The
        // text from there to the next closing tag is replaced, so a value 0.25 becomes a mark
        // while its element stays in place.
        const auto open = text.find('>', text.find('<', at + tag.size()));
        const auto close = text.find("</", open);
        text.replace(open + 1, close - open - 1, "@" + std::to_string(n++) + "@");
    }
    return text;
}

// Makes a real state of the generation, then swaps its crop and orientation values for marks.
// Every crop value and the orientation are set first, because only a key present in the written
// text can receive a mark. The numbers themselves do not survive.
template <class State, class Layer>
std::string stateTemplate() {
    using namespace quor::test;
    auto state = stateWithTools<State, Layer>({layer<Layer>("GrainNewAdjustmentLayer")});
    LuminarStateCropInfo crop;
    crop.aspectRatioHeight = 2;
    crop.aspectRatioWidht = 3;
    crop.cropRectHeight = 3000;
    crop.cropRectWidht = 4000;
    crop.cropRectX = 100;
    crop.cropRectY = 200;
    crop.guidesType = 1;
    crop.imageSizeHeight = 4000;
    crop.imageSizeWidht = 6000;
    crop.rotation = 0.25;
    state.cropDescription = crop;
    state.kMPHistoryDictionaryOrientationKey = 6;
    return withPlaceholders(state.stringRepresentation());
}

// The marks are placed by hand and must also run from 0 without gaps. Each stands inside a JSON
// string, so ordinary text gives a well-formed document with an odd value, while a quote in the
// input can break the document itself.
constexpr std::string_view kNeoTemplate =
    R"({"crop_canvas": {"crop_rotation": "@0@", "crop_rect": {"x": "@1@", "y": "@2@", "w": "@3@", "h": "@4@"},)"
    R"( "crop_ratio": {"w": "@5@", "h": "@6@"}, "crop_flip_h": "@7@"}, "canvas_size": {"w": "@8@", "h": "@9@"},)"
    R"( "layers_array": [{"enabled": "true", "alive": "true", "curr_edit_inedx": "0",)"
    R"( "transformation": ["1", "0", "0", "1"], "edits_array": [{"tool_name": "DefaultEffectsRAW",)"
    R"( "enabled": "true", "effects_array": [{"id": "Develop", "params_array": [{"name": "exposure",)"
    R"( "value": "0.5", "default": "0", "min": "-100", "max": "100", "opt_data_type": "0"}]}]}]}],)"
    R"( "creation_info": {"app_name": "Luminar Neo", "platform": "mac", "state_version": "3"}})";

// Names the file for a guid: S0 is stored as S0 for Neo and as S0.state for the other two.
std::string stateName(const std::string& guid, LuminarAppVersion version) {
    return version == LuminarAppVersion::luminarNeo ? guid : guid + ".state";
}

// A pristine catalog per generation, made once: four images on one volume, each with a current state
// "S0" … "S3" whose file each run writes anew.
struct Kit {
    // One generation's untouched catalog and the state text to fill. Runs copy both and never
    // change them.
    struct Pristine {
        fs::path catalog;
        std::string stateText;
    };

    // Does the slow work once per process. The process id in the folder name keeps parallel
    // fuzzers apart, and leftovers of an earlier process with the same id are removed first.
    Kit() : folder(fs::temp_directory_path() / ("luminar-versions-fuzz-" + std::to_string(::getpid()))) {
        fs::remove_all(folder);
        // No preview cache: its load fails quietly and every version goes without a preview path.
        ::setenv("XDG_DATA_HOME", (folder / "no-data").c_str(), 1);
        for (std::size_t v = 0; v < kVersions.size(); ++v) {
            lf::LuminarTestCatalog catalog(folder / ("pristine-" + std::to_string(v)), kVersions[v]);
            const auto volume = catalog.addVolume(lf::volumeInfo("Volumes/Photos"), "V1");
            const auto path = catalog.addPath(volume, "2021");
            for (int i = 0; i < kImages; ++i) {
                const auto image = catalog.addImage(
                    lf::image("IMAGE-" + std::to_string(i), "IMG_" + std::to_string(i) + ".nef", path));
                // These guids tie the catalog rows to the files that each run writes under the
                // matching names.
                catalog.addHistoryState(image, lf::state("S" + std::to_string(i)));
            }
            // Closed before any run copies the file, so that no open connection is still working
            // on it.
            catalog.close();
            pristine[v].catalog = catalog.catalogPath();
        }
        pristine[0].stateText = stateTemplate<Luminar4State, LuminarLayerState>();
        pristine[1].stateText = stateTemplate<LuminarAIState, LuminarAILayerState>();
        pristine[2].stateText = std::string(kNeoTemplate);
        work = folder / "run";
    }
    fs::path folder;
    std::array<Pristine, kVersions.size()> pristine;
    fs::path work;
};

std::string filledTemplate(std::string text, Input& input) {
    for (int n = 0;; ++n) {
        const std::string mark = "@" + std::to_string(n) + "@";
        const auto at = text.find(mark);
        if (at == std::string::npos)
            return text;
        text.replace(at, mark.size(), input.chunk(input.byte() % 12));
    }
}

void writeFile(const fs::path& path, std::string_view bytes) {
    // Binary mode keeps the fuzzed bytes exactly as they are.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Size and modification time of a file, to show whether it was touched. The nanoseconds matter
// because a run can be over within the same second.
struct FileMark {
    std::int64_t size = -1;
    std::int64_t mtime = -1;
    std::int64_t mtimeNanoseconds = -1;
    friend bool operator==(const FileMark&, const FileMark&) = default;
};

FileMark markOf(const fs::path& path) {
    struct stat info {};
    // A file that cannot be examined gives the default mark of -1 values, which differs from that
    // of an existing file, so a catalog that vanished during reading is noticed.
    if (::stat(path.c_str(), &info) != 0)
        return {};
    return {static_cast<std::int64_t>(info.st_size), static_cast<std::int64_t>(info.st_mtim.tv_sec),
            static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

} // namespace

// Run straight from the build folder, the program finds the kit's empty catalogs among the build's
// resources; a QUOR_RESOURCE_DIR given by the caller still wins.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_FUZZ_RESOURCE_DIR, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built on the first input and then shared by all later ones.
    static Kit kit;
    Input input(data, size);
    const std::size_t which = input.byte() % kVersions.size();
    const auto version = kVersions[which];
    const auto& pristine = kit.pristine[which];
    // Every run starts from an empty folder and a fresh copy of the catalog, so no result depends
    // on the inputs before it.
    fs::remove_all(kit.work);
    fs::create_directories(kit.work / "History");
    const fs::path catalog = kit.work / pristine.catalog.filename();
    fs::copy_file(pristine.catalog, catalog);

    // Each image independently gets raw bytes, a filled template or no file at all, so one catalog
    // can mix readable, broken and missing states.
    for (int i = 0; i < kImages; ++i) {
        const fs::path file = kit.work / "History" / stateName("S" + std::to_string(i), version);
        switch (input.byte() % 3) {
        case 0: {
            // A length from 0 to 4095: one byte gives the upper eight bits, the other the lower
            // four.
            const std::size_t length = static_cast<std::size_t>(input.byte()) << 4 | input.byte() % 16;
            writeFile(file, input.chunk(length));
            break;
        }
        case 1:
            writeFile(file, filledTemplate(pristine.stateText, input));
            break;
        default:
            break;
        }
    }
    // The last state's guid is catalog text of the input's choosing.
    if (!input.done()) {
        // The handle lives only in this block, so the harness is done with the catalog before its
        // mark is taken.
        const auto db = lf::open(catalog);
        StatementArguments arguments;
        // Bound as an argument, so quotes in the bytes cannot change the statement. The new guid
        // may be empty, may match no file, or may repeat another one such as S1.
        arguments.append(DatabaseValue(input.chunk(input.byte() % 16)));
        db->execute("UPDATE img_history_states SET guid_wide_ch = ? WHERE guid_wide_ch = 'S3'", arguments);
    }
    // Taken after the harness's own update, so any later difference comes from the reader.
    const FileMark before = markOf(catalog);

    const auto reader =
        LuminarCatalogHelper::make(catalog, {CatalogHelperConfigurationOption::skipReadMetadataFromDisk,
                                             CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    // Loading must succeed whatever the input is, since the fuzzed parts are the state files and
    // one guid, not the structure of the catalog.
    if (!reader || !reader->Load())
        std::abort();
    // Broken or missing state files may cost a version its details, but the list must not contain
    // a null entry.
    for (const auto& v : reader->versions(CancellationRef())) {
        if (!v)
            std::abort();
    }
    (void)reader->versionIds();
    (void)reader->checkDBIntegrity();

    if (!(markOf(catalog) == before))
        std::abort();
    // The reader is still alive here, so even companion files that would disappear on closing are
    // caught.
    for (const char* companion : {"-wal", "-shm", "-journal"}) {
        if (fs::exists(catalog.string() + companion))
            std::abort();
    }
    return 0;
}
