// The one decision on a master's file, for every kind of destination and choice a user has: a file
// that can be read is copied or referenced as the options say, one that cannot is never left out of a
// destination that can hold a reference, and a folder tree, which holds only its own copies, says
// which files it did not copy and which it left out by choice.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Families/FileSystem/Creator/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosCatalogCreatorOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quor {
namespace {

using Fate = MasterFileFate;

TEST(MasterFileFate, everyDestinationDecidesEveryFileAsTheTableSays) {
    struct Destination {
        const char* name;
        std::function<CatalogCreatorOptions()> options;
        // Fates of: (inside the source's library, readable), (inside, unreadable), (referenced,
        // readable), (referenced, unreadable).
        Fate managed, managedAbsent, referenced, referencedAbsent;
    };
    const auto lightroom = [](bool copy) {
        auto options = LightroomCatalogCreatorOptions::make("C", LRLibraryVersion::v10, "/out");
        options.copyReferencedMasterFiles = copy;
        return options;
    };
    const auto tree = [](bool copy) {
        auto options = FoldersCatalogCreatorOptions::make("C", "/out", FolderLayoutType::Flat);
        options.copyReferencedMasterFiles = copy;
        return options;
    };
    const auto photos = [](bool embed) {
        auto options = NewApplePhotosCatalogCreatorOptions::make("C", "/out");
        options.familyOptions<NewApplePhotosCatalogCreatorOptions>()->embedMediaInLibrary = embed;
        options.copyReferencedMasterFiles = false;
        return options;
    };
    const std::vector<Destination> table{
        {"a catalog copying referenced files", [&] { return lightroom(true); }, Fate::copied,
         Fate::keptAsOfflineReference, Fate::copied, Fate::keptAsOfflineReference},
        {"a catalog referencing them", [&] { return lightroom(false); }, Fate::copied,
         Fate::keptAsOfflineReference, Fate::referenced, Fate::keptAsOfflineReference},
        {"a library with its media inside", [&] { return photos(true); }, Fate::copied,
         Fate::keptAsOfflineReference, Fate::copied, Fate::keptAsOfflineReference},
        {"a library keeping them where they are", [&] { return photos(false); }, Fate::copied,
         Fate::keptAsOfflineReference, Fate::referenced, Fate::keptAsOfflineReference},
        {"a folder tree copying referenced files", [&] { return tree(true); }, Fate::copied, Fate::notCopied,
         Fate::copied, Fate::notCopied},
        {"a folder tree leaving them out", [&] { return tree(false); }, Fate::copied, Fate::notCopied,
         Fate::leftOut, Fate::leftOut},
    };
    for (const auto& destination : table) {
        SCOPED_TRACE(destination.name);
        const auto options = destination.options();
        EXPECT_EQ(master_file_fate::of(options, false, true), destination.managed);
        EXPECT_EQ(master_file_fate::of(options, false, false), destination.managedAbsent);
        EXPECT_EQ(master_file_fate::of(options, true, true), destination.referenced);
        EXPECT_EQ(master_file_fate::of(options, true, false), destination.referencedAbsent);
    }
}

} // namespace
} // namespace quor
