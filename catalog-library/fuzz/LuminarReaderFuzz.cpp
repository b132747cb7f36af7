// A kit catalog whose image, attribute, edit-state and settings rows take arbitrary values and
// storage classes, read by the Luminar reader: its load, masters(), summary(), import sessions and
// integrity check never throw (the load only its unsupported-version error) and every master it
// hands out has an absolute path and a file name of one component.
#include "catalog-library/Catalogs/Families/Luminar/LuminarError.h"
#include "catalog-library/Catalogs/Families/Luminar/Reader/LuminarCatalogHelper.h"
#include "catalog-library/fuzz/LuminarFuzzInput.h"
#include "catalog-library/tests/support/LuminarFixture.h"
#include "database/Database.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>

namespace {

using namespace quor;
namespace fs = std::filesystem;

using luminar_fuzz::Input;

// The kit catalog with one volume and one folder, made once; each run reads a fresh copy.
struct Kit {
    Kit() : folder(fs::temp_directory_path() / ("luminar-reader-fuzz-" + std::to_string(::getpid()))) {
        fs::remove_all(folder);
        luminar_fixture::LuminarTestCatalog catalog(folder / "pristine", LuminarAppVersion::luminar4);
        const auto volume = catalog.addVolume(luminar_fixture::volumeInfo("Volumes/Photos"), "V1");
        catalog.addPath(volume, "2021");
        catalog.close();
        pristine = catalog.catalogPath();
        fs::create_directories(folder / "run");
        work = folder / "run" / "Fuzz.luminar";
    }
    fs::path folder;
    fs::path pristine;
    fs::path work;
};

} // namespace

// Run straight from the build folder, the program finds the kit's empty catalog among the build's
// resources; a QUOR_RESOURCE_DIR given by the caller still wins.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    ::setenv("QUOR_RESOURCE_DIR", QUOR_FUZZ_RESOURCE_DIR, 0);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Kit kit;
    Input input(data, size, true);
    fs::remove_all(kit.work.parent_path());
    fs::create_directories(kit.work.parent_path());
    fs::copy_file(kit.pristine, kit.work);
    {
        const auto db = luminar_fixture::open(kit.work);
        for (const auto* table :
             {&luminar_columns::images, &luminar_columns::image_user_attributes,
              &luminar_columns::image_exiv_attributes, &luminar_columns::img_history_states,
              &luminar_columns::image_history_state_proxy, &luminar_columns::paths_images,
              &luminar_columns::settings}) {
            db->execute("DELETE FROM " + luminar_columns::quotedName(table->name));
            luminar_fuzz::fill(*db, *table, input);
        }
    }
    const auto reader =
        LuminarCatalogHelper::make(kit.work, {CatalogHelperConfigurationOption::skipReadRawDataFromDisk});
    if (!reader)
        std::abort();
    try {
        reader->Load();
    } catch (const LuminarError&) {
        return 0;
    }
    for (const auto& master : reader->masters(CancellationRef())) {
        const auto path = master->masterPath();
        const auto name = master->fileName();
        if (!path || path->empty() || path->front() != '/' || !name ||
            !LuminarCatalogHelper::isSingleComponent(*name))
            std::abort();
    }
    (void)reader->summary();
    (void)reader->signature();
    (void)reader->importSessions();
    (void)reader->importSessionsIds();
    (void)reader->getPhotoDates();
    (void)reader->masterIds();
    (void)reader->checkDBIntegrity();
    return 0;
}
