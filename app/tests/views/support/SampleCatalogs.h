#pragma once

// The sample catalogs (the catalog library's, catalog-library/tests/data) and the catalogs made from
// them for the screens' tests and the screenshot walk-through: the 2022 takeout rebuilt from its
// listing, the real iPhoto 9.6.1 library as an Aperture library, and a Luminar Neo catalog of the real
// schema (no real Neo catalog can be shipped: it is built from the recorded facts of one).

#include "catalog-library/tests/support/LuminarFixture.h"
#include "catalog-library/tests/support/LuminarRealSchema.h"
#include "catalog-library/tests/support/TakeoutTree.h"
#include "database/Database.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace quor::testing {

// The folder of the sample catalogs.
inline std::filesystem::path sampleCatalogFolder() {
    return std::filesystem::path(QUOR_TEST_DATA_DIR);
}

// The 2022 takeout with media of the listed sizes (sparse files) and its side files as they were, in
// `into`; its "Takeout" folder.
inline std::filesystem::path rebuildTakeout(const std::filesystem::path& into) {
    return rebuildTakeoutTree(sampleCatalogFolder() / "google-takeout" / "osxphotos-takeout-2022", into);
}

// The real iPhoto 9.6.1 library (the Aperture 3.6 data model) copied to `library`, a path ending in
// ".aplibrary": an Aperture source, offered every destination.
inline std::filesystem::path copyApertureLibrary(const std::filesystem::path& library) {
    namespace fs = std::filesystem;
    fs::copy(sampleCatalogFolder() / "Test-iPhoto-9.6.1.photolibrary", library, fs::copy_options::recursive);
    // The sample files may be read-only where they are checked out; the copy is ours.
    for (const auto& entry : fs::recursive_directory_iterator(library))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::add);
    return library;
}

// A Luminar Neo catalog of the real schema at `catalog` (a path ending in ".luminarneo"), with three
// photos of two days in a "Photos" folder beside it and an album of two of them: a source offered only
// the folder tree.
inline std::filesystem::path makeNeoCatalog(const std::filesystem::path& catalog) {
    namespace fs = std::filesystem;
    namespace rs = quor::luminar_real_schema;
    const fs::path folder = fs::weakly_canonical(catalog.parent_path());
    const fs::path photos = folder / "Photos";
    fs::create_directories(photos);
    fs::create_directories(folder / "History");
    Database db(catalog);
    rs::create(db, rs::Generation::luminarNeo150);
    db.execute(
        "INSERT INTO volumes (_id_int_64, guid_wide_ch, info_wide_ch) VALUES (1, 'VOL-HERE', ?)",
        {luminar_fixture::volumeInfo(folder.relative_path().string(), "UUID-HERE", "sda1", true, false)});
    db.execute("INSERT INTO paths (_id_int_64, volume_id_int_64, path_wide_ch) VALUES (1, 1, 'Photos')");
    // 2021-06-01T10:00:00Z, 2020-01-02T08:30:00Z; creation dates in .NET ticks.
    const auto ticks = [](std::int64_t unixSeconds) {
        return unixSeconds * 10'000'000 + 621'355'968'000'000'000;
    };
    struct Image {
        std::int64_t id;
        const char* guid;
        const char* name;
        std::int64_t date;
    };
    for (const Image& image :
         {Image{1, "GUID-A", "A.jpg", 1'622'541'600}, Image{2, "GUID-B", "B.jpg", 1'577'953'800},
          Image{3, "GUID-C", "C.jpg", 1'622'541'600}}) {
        std::ofstream(photos / image.name) << "jpeg";
        db.execute(
            "INSERT INTO images (_id_int_64, guid_wide_ch, path_wide_ch, width, height, file_size_int_64, "
            "modification_date_int_64, import_date_int_64, import_index, creation_date_int_64) "
            "VALUES (?, ?, ?, 600, 400, 4, 1650000000, 1650000000, 1, ?)",
            {image.id, std::string(image.guid), std::string(image.name), ticks(image.date)});
        db.execute("INSERT INTO image_user_attributes (_id_int_64, _out_id_int_64, edit_date_int_64) "
                   "VALUES (?, ?, 1650000000)",
                   {image.id, image.id});
        db.execute("INSERT INTO image_exiv_attributes (_id_int_64, _out_id_int_64, date_time_int_64, "
                   "camera_name_wide_ch) VALUES (?, ?, ?, 'Camera')",
                   {image.id, image.id, image.date});
        db.execute("INSERT INTO paths_images VALUES (1, ?)", {image.id});
    }
    db.execute("INSERT INTO filters (_id_int_64, name_wide_ch, library_order) VALUES (1, 'Trip', 1)");
    db.execute("INSERT INTO filters_images (_id_int_64, _key_id_int_64, _val_id_int_64) VALUES (1, 1, 1), "
               "(2, 1, 3)");
    return catalog;
}

} // namespace quor::testing
