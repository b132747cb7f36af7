/*
 * Holds the template writer's fixed names as compile-time data, each a lookup key paired with a
 * text that describes it. The folder names travel as a template argument into the option defaults,
 * where the writer's destination layout picks up the masters folder's name. The import folder and
 * collection names stand apart from these, and their keys can be had together through
 * localizedKeys().
 */
#pragma once

// The starting values of the template family's writer, which no conversion offers (its keys hold
// "<<<Replace>>>" where a destination's name goes).

#include "catalog-library/Catalogs/Conversion/CreatorFolderDefaults.h"
#include "catalog-library/Catalogs/Model/LocalizedConstant.h"

#include <string_view>
#include <vector>

namespace quor {

// The entries are matched by position: masters, videos, previews. Swapping two would give one
// folder the other's name. It must stay constexpr to serve as a template argument below.
inline constexpr CreatorFolderNames templateWriterFolderNames{
    {"CatalogCreator_TemplateOptions.FolderName.Masters",
     "The name of folder for masters in a <<<Replace>>> export"},
    {"CatalogCreator_TemplateOptions.FolderName.Videos",
     "The name of folder for videos in a <<<Replace>>> export"},
    {"CatalogCreator_TemplateOptions.FolderName.Previews",
     "The name of folder for previews in a <<<Replace>>> export"}};

// Adds nothing to its base but a type of its own for the option set to carry.
struct CatalogCreator_TemplateOptionsDefaults : CreatorFolderDefaults<templateWriterFolderNames> {};

// The localized names of the folder and collections the template writer creates.
struct CatalogCreator_TemplateConstants {
    static constexpr LocalizedConstant BRONTAVEL_IMPORT_FOLDER{
        "<<<Replace>>>.Collection.BrontavelImport",
        "The name of enclosing folder created by Brontavel when exporting to <<<Replace>>>"};
    static constexpr LocalizedConstant EXACT_CONVERSION_COLLECTION{
        "<<<Replace>>>.Collection.ExactConversion",
        "The name of the <<<Replace>>> collection where all versions that were converted without losses will "
        "be put."};
    static constexpr LocalizedConstant APPROX_CONVERSION_COLLECTION{
        "<<<Replace>>>.Collection.ApproxConversion", "The name of the <<<Replace>>> collection where all "
                                                     "versions that were converted with some losses will "
                                                     "be put."};
    static constexpr LocalizedConstant LOSSY_CONVERSION_COLLECTION{
        "<<<Replace>>>.Collection.LossyConversion", "The name of the <<<Replace>>> collection where all "
                                                    "versions that were converted with more losses will "
                                                    "be put."};
    // The list is kept by hand in the source file, so a constant added above must be added there
    // too. The folder name keys are not part of it.
    static const std::vector<std::string_view>& localizedKeys();
};

} // namespace quor
