#pragma once

// The option set every catalog creator is made from: one plain value for every writer.
//
// CatalogCreatorOptions holds what every writer reads (the destination kind, the output name,
// folder and identity, and the CommonCreatorOptions fields) and, in `family`, the part only one
// family's writer reads (the folder export's video hierarchy switch, a writer's folder names, its
// library generation, …). A family's maker takes the value, checks that `family` holds its own part
// and refuses any other. A family's `make` function (FoldersCatalogCreatorOptions::make, …) gives
// the value with that family's kind, defaults and part; the caller then sets what the user chose.
//
// The two answers that differ between families without being stored fields of every option set,
// embedMediaInLibrary() and acceptsSourceType(), come from the family part: a part that has a
// member of that name answers, any other gives the common answer (false, and true for every kind).
//
// Adding a family's options: write its part in the family's folder as "<Family>CatalogCreatorOptions.h"
// (a plain struct with `operator==` defaulted, including CatalogCreatorOptionTypes.h and its own
// light headers only, never this header nor CatalogCreator.h) and add it to CatalogCreatorFamilyOptions
// below.

#include "catalog-library/Catalogs/AdobeLightroom/Creator/LightroomCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/CatalogType.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Folders/FoldersCatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Template/CatalogCreatorTemplateOptions.h"
#include "catalog-library/Catalogs/Template/TemplateCatalogCreatorOptions.h"

#include <optional>
#include <string>
#include <variant>

namespace quor {

// The family part of an option set; std::monostate for a value that belongs to no writer.
using CatalogCreatorFamilyOptions =
    std::variant<std::monostate, FoldersCatalogCreatorOptions, TemplateCatalogCreatorOptions,
                 CatalogCreator_TemplateOptions, LightroomCatalogCreatorOptions>;

struct CatalogCreatorOptions : CommonCreatorOptions {
    CatalogCreatorOptions() = default;
    CatalogCreatorOptions(CatalogType catalogType, std::string outputName, std::string outputFolderPath,
                          const CommonCreatorOptions& defaults = {}, CatalogCreatorFamilyOptions family = {});

    // The kind of catalog the writer produces.
    CatalogType catalogType = CatalogType::Unknown;
    // The name of the catalog (or top folder) to create.
    std::string outputName;
    // The folder in which the destination is created.
    std::string outputFolderPath;
    // An identifier of the created catalog when the writer has one.
    std::optional<std::string> outputUUID;
    CatalogCreatorFamilyOptions family;

    // Put the media inside the created library (false unless the family part says otherwise).
    bool embedMediaInLibrary() const;
    // Whether the writer takes a catalog of this kind as its source (true unless the family part
    // says otherwise).
    bool acceptsSourceType(CatalogType source) const;

    // The family part when it is a `Part`, else null.
    template <class Part>
    const Part* familyOptions() const {
        return std::get_if<Part>(&family);
    }
    template <class Part>
    Part* familyOptions() {
        return std::get_if<Part>(&family);
    }

    bool operator==(const CatalogCreatorOptions&) const = default;
};

} // namespace quor
