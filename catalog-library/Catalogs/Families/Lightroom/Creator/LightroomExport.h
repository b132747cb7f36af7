#pragma once

// The pieces of the Lightroom export (its passes are in LightroomExportRun.h) that stand on their
// own: the collections and sets every export makes, the keyword tree with the people of the source,
// the person keywords of a version, the model state and the progress fractions of the passes.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/DatabaseDestinationCreator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Creator/AdobeLREntityGenerator.h"
#include "catalog-library/Catalogs/Families/Lightroom/Reader/LightroomCollectionDefinitions.h"
#include "catalog-library/Catalogs/Model/CatalogFaces.h"
#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

class ConversionCoordinator;
class LightroomCatalogCreator;
class VersionDefinition;

namespace lightroom_export {

inline constexpr std::string_view collectionsCategory = "__Collections__";
inline constexpr std::string_view collectionSetsCategory = "__CollectionSets__";

// The writer's own collection set, the optional album and project sets, and the collections that
// gather the converted versions by what happened to them.
struct SyntheticCollections {
    std::shared_ptr<LightroomAlbumSetDefinition> brontavelSet;
    // The albums and projects sets of the separate layout, or the all-albums and all-projects sets
    // of a source that keeps albums and projects apart; null otherwise.
    std::shared_ptr<LightroomAlbumSetDefinition> albumsSet;
    std::shared_ptr<LightroomAlbumSetDefinition> projectsSet;
    bool separateLayout = false;

    std::shared_ptr<LightroomAlbumDefinition> imported;
    std::shared_ptr<LightroomAlbumDefinition> exact;
    std::shared_ptr<LightroomAlbumDefinition> approximate;
    std::shared_ptr<LightroomAlbumDefinition> lossy;
    std::shared_ptr<LightroomAlbumDefinition> complexStacks;
    std::shared_ptr<LightroomAlbumDefinition> videos;
    std::shared_ptr<LightroomAlbumDefinition> previews;

    // The sets that exist, the writer's own first.
    std::vector<std::shared_ptr<LightroomAlbumSetDefinition>> sets() const;
    // The collections the options keep (videos unless ignored, previews unless never imported), in
    // filing order.
    std::vector<std::shared_ptr<LightroomAlbumDefinition>>
    keptCollections(const CatalogCreatorOptions& options) const;
};

// Makes the sets and the seven collections, each an identity of the generator; the previews
// collection is named after the option that fills it.
SyntheticCollections makeSyntheticCollections(AdobeLREntityGenerator& generator,
                                              const LightroomCatalogCreator& creator, CatalogType source);

// Off when the options leave the models out; disabledByCreator for a Lightroom source and for a
// source whose mapping to Lightroom has no model; On otherwise.
CatalogCreatorMLUsageState modelState(const CatalogCreatorOptions& options, CatalogType source);

// The overall progress of item `done` out of `count` in the slice of a phase of the run; the slice's
// start without items.
double sliceProgress(std::size_t done, std::size_t count, DatabaseWriterPhase phase);

// The keyword of the faces folder and the data-store key of a person keyword.
inline constexpr std::string_view facesFolderName = "--Faces--";
std::string personKeywordKey(const std::string& name);

// Hangs a "--Faces--" folder under the root with one person keyword per distinct lower-cased name;
// persons whose names differ only in letter case share one keyword, the one of the last of them.
// Nothing without persons. Gives the folder node.
std::shared_ptr<CatalogKeywordTreeNode> addFaces(CatalogKeywordTreeNode& root,
                                                 const std::vector<std::shared_ptr<FaceDefinition>>& persons,
                                                 AdobeLREntityGenerator& generator);

// The ids of the person keywords of the faces detected in the version, in face order, duplicates
// kept; faces of nobody known, and names without a keyword, add nothing.
std::vector<std::int64_t> personKeywordIds(ConversionCoordinator& coordinator,
                                           const VersionDefinition& version);

} // namespace lightroom_export
} // namespace quor
