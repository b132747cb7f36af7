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
// The answers that differ between families without being stored fields of every option set,
// embedMediaInLibrary(), holdsReferences() and acceptsSourceType(), come from the family part: a part
// that has a member of that name answers, any other gives the common answer (false, true, and true
// for every kind).
//
// Adding a family's options: write its part in the family's Creator/ folder as
// "<Family>CatalogCreatorOptions.h" (a plain struct with `operator==` defaulted, including
// CatalogCreatorOptionTypes.h and its own light headers only, never this header nor CatalogCreator.h).
// Nothing here changes: `family` holds a part of any type.

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptionTypes.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace quor {

// The family part of an option set: one value of any family's part type, or none for a value that
// belongs to no writer. It copies and compares by value; the conversion driver never names a family's
// part type, so no family is compiled into it.
class CatalogCreatorFamilyOptions {
public:
    CatalogCreatorFamilyOptions() = default;
    template <class Part>
    requires(!std::is_same_v<std::decay_t<Part>, CatalogCreatorFamilyOptions>) CatalogCreatorFamilyOptions(
        Part part) // NOLINT(google-explicit-constructor): a part is an option set's part
        : _part(std::make_unique<Holder<Part>>(std::move(part))) {}
    CatalogCreatorFamilyOptions(const CatalogCreatorFamilyOptions& other)
        : _part(other._part ? other._part->clone() : nullptr) {}
    CatalogCreatorFamilyOptions(CatalogCreatorFamilyOptions&&) noexcept = default;
    CatalogCreatorFamilyOptions& operator=(const CatalogCreatorFamilyOptions& other) {
        if (this != &other)
            _part = other._part ? other._part->clone() : nullptr;
        return *this;
    }
    CatalogCreatorFamilyOptions& operator=(CatalogCreatorFamilyOptions&&) noexcept = default;

    bool hasPart() const { return _part != nullptr; }
    // The part when it is a `Part`, else null.
    template <class Part>
    const Part* get() const {
        return _part && _part->type() == typeid(Part) ? &static_cast<const Holder<Part>&>(*_part).part
                                                      : nullptr;
    }
    template <class Part>
    Part* get() {
        return _part && _part->type() == typeid(Part) ? &static_cast<Holder<Part>&>(*_part).part : nullptr;
    }

    // The part's data member `embedMediaInLibrary`, else false.
    bool embedMediaInLibrary() const { return _part && _part->embedMediaInLibrary(); }
    // The part's member `holdsReferences` (a destination that keeps only the files it copies says
    // false), else true.
    bool holdsReferences() const { return !_part || _part->holdsReferences(); }
    // The part's member `holdsVideoReferences` (a destination that keeps videos only as the files it
    // copies, though it refers to photos where they lie, says false), else holdsReferences().
    bool holdsVideoReferences() const { return !_part || _part->holdsVideoReferences(); }
    // The part's `acceptsSourceType(source)`, else true.
    bool acceptsSourceType(CatalogType source) const { return !_part || _part->acceptsSourceType(source); }

    bool operator==(const CatalogCreatorFamilyOptions& other) const {
        if (!_part || !other._part)
            return !_part && !other._part;
        return _part->type() == other._part->type() && _part->equals(*other._part);
    }

private:
    struct Part {
        virtual ~Part() = default;
        virtual std::unique_ptr<Part> clone() const = 0;
        virtual const std::type_info& type() const = 0;
        virtual bool equals(const Part& other) const = 0;
        virtual bool embedMediaInLibrary() const = 0;
        virtual bool holdsReferences() const = 0;
        virtual bool holdsVideoReferences() const = 0;
        virtual bool acceptsSourceType(CatalogType source) const = 0;
    };
    template <class Value>
    struct Holder final : Part {
        explicit Holder(Value value) : part(std::move(value)) {}
        std::unique_ptr<Part> clone() const override { return std::make_unique<Holder>(part); }
        const std::type_info& type() const override { return typeid(Value); }
        bool equals(const Part& other) const override {
            return part == static_cast<const Holder&>(other).part;
        }
        bool embedMediaInLibrary() const override {
            if constexpr (requires { bool(part.embedMediaInLibrary); })
                return bool(part.embedMediaInLibrary);
            else
                return false;
        }
        bool holdsReferences() const override {
            if constexpr (requires { bool(Value::holdsReferences); })
                return bool(Value::holdsReferences);
            else
                return true;
        }
        bool holdsVideoReferences() const override {
            if constexpr (requires { bool(Value::holdsVideoReferences); })
                return bool(Value::holdsVideoReferences);
            else
                return holdsReferences();
        }
        bool acceptsSourceType(CatalogType source) const override {
            if constexpr (requires { bool(part.acceptsSourceType(source)); })
                return bool(part.acceptsSourceType(source));
            else
                return true;
        }
        Value part;
    };

    std::unique_ptr<Part> _part;
};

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
        return family.get<Part>();
    }
    template <class Part>
    Part* familyOptions() {
        return family.get<Part>();
    }

    bool operator==(const CatalogCreatorOptions&) const = default;
};

// The option set of the writer of `type` whose part makes masters, videos and previews folders (a
// CreatorFolderOptions): the common fields of `defaults`, `part` with the given folders and the folder
// names of `Defaults`, and the identity of the output.
template <class Defaults, class Part>
CatalogCreatorOptions
folderWriterOptions(CatalogType type, std::string outputName, std::string outputFolderPath,
                    std::optional<std::string> outputUUID, const Defaults& defaults, Part part,
                    std::optional<std::string> masterFolder, std::optional<std::string> videoFolder,
                    std::optional<std::string> previewFolder) {
    part.template setFolders<Defaults>(std::move(masterFolder), std::move(videoFolder),
                                       std::move(previewFolder));
    CatalogCreatorOptions options(type, std::move(outputName), std::move(outputFolderPath), defaults,
                                  std::move(part));
    options.outputUUID = std::move(outputUUID);
    return options;
}

} // namespace quor
