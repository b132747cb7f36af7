#pragma once

// The registry of catalog families: one row per catalog kind holding everything the system knows
// of the kind, so that a family joins in one place. Each family writes its rows beside its code
// (Catalogs/Families/<Family>/<Family>Family.cpp); the registry (Catalogs/Families/CatalogFamilies.cpp,
// the one place that sees every family) gathers them, one per CatalogType in declaration order. The
// descriptive answers of catalog_type::, the recognition of CatalogHelperFactory and
// CatalogOpenerFactory, the destination lists and the creation of readers and writers all read them
// through the lookups below.
//
// The rows also hold what the desktop application offers and shows for each kind (whether it takes
// the kind as a source or a destination, its pictures, the minimum version it converts, the warning
// it shows before a conversion): the application reads them here instead of keeping lists of kinds.
//
// The recognition fields keep apart what differs on purpose: the extension chain
// (catalog_type::fromFileExtension, `extensions`) and the factory's reader chain (`factoryExtensions`,
// in the row's `form`) do not accept the same extensions for every kind.
//
// The row type names readers, writers, openers and descriptors only by declaration: the model does
// not depend on the conversion driver or on any family.

#include "catalog-library/Catalogs/Model/Adjustments/DevelopGroup.h"
#include "catalog-library/Catalogs/Model/CatalogAppVersions.h"
#include "catalog-library/Catalogs/Model/CatalogHelperConfiguration.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Expected.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace quor {

class CatalogApp;
class CatalogCreator;
class CatalogCreatorError;
struct CatalogCreatorOptions;
class CatalogError;
class CatalogHelper;
class CatalogOpener;
// The applications of the adjustment-mapping models (Adjustments/Models/MappingModelBases.h).
enum class ModelApp;

// Makes a reader from a location and a configuration, or says why it cannot. The location is the
// catalog's path (the package, the catalog file; the session folder for a Capture One session; the
// takeout's root for Google Photos; the folder for a plain folder tree).
using CatalogReaderMakerResult = Expected<std::shared_ptr<CatalogHelper>, CatalogError>;
using CatalogReaderMaker = std::function<CatalogReaderMakerResult(const std::filesystem::path& location,
                                                                  const CatalogHelperConfiguration&)>;

// Makes a writer from its options, or says why it cannot.
using CatalogCreatorMakerResult = Expected<std::shared_ptr<CatalogCreator>, CatalogCreatorError>;
using CatalogCreatorMaker = std::function<CatalogCreatorMakerResult(const CatalogCreatorOptions&)>;

// Makes the opener of a catalog of the kind at a path; null when the opener declines the path.
using CatalogOpenerMaker = std::function<std::unique_ptr<CatalogOpener>(const std::string& path)>;

// What a folder kind's probe answers for a folder it claims: where the kind's reader is made when
// that is not the folder itself (a takeout's inner "Google Photos" folder).
struct CatalogFolderProbe {
    std::optional<std::filesystem::path> root;
};

// How the factory meets a kind's catalog on disk.
enum class CatalogForm {
    file,    // a single file with the kind's extension
    package, // a folder presented as one document (isFilePackage)
    folder,  // a plain folder, recognised by a probe
};

// A text of the string table: its key and the English text used without one.
struct CatalogText {
    std::string_view key;
    std::string_view fallback;
};

// The oldest catalogs of a kind the application converts.
struct CatalogMinimumVersion {
    // The application descriptor whose at-least version is the minimum.
    CatalogAppDescriptor descriptor = CatalogAppDescriptor::ApertureApp;
    // Whether a catalog whose summary names no version counts as too old.
    bool failsWithoutVersion = true;
    // The kind the warning names (the family's main kind for its other kinds).
    CatalogType namedKind = CatalogType::Unknown;
};

// A warning the application shows before a conversion, which the user goes on from or cancels: the
// keys of its title and message in the string table.
struct CatalogConversionWarning {
    std::string_view titleKey;
    std::string_view messageKey;
};

// Where the application takes the black-and-white icon of a kind from.
enum class CatalogBlackAndWhiteIcon {
    applicationIcon,  // the application's own icon
    monochromeIcon,   // the catalog library's picture of the kind (monochromeIconName)
    applicationImage, // an application image of the kind's own (blackAndWhiteImageName), else the
                      // application's own icon
    none,
};

struct CatalogFamily {
    CatalogType type = CatalogType::Unknown;

    // ----- What the kind is called and shown as (catalog_type::)

    // The kind's fixed name, which identities, stored keys, folder names and analytics events keep
    // (catalog_type::untranslatedDescription); the English text of `descriptionKey` when it has one.
    std::string_view description{};
    // The name a person reads, where the description is spelt otherwise ("CaptureOne" is shown as
    // "Capture One"); without one, the description.
    std::optional<std::string_view> displayName{};
    // Set when the display name is localized.
    std::optional<std::string_view> descriptionKey{};
    // Without one, the description.
    std::optional<std::string_view> shortName{};
    // The extension of the kind's catalog file or package ("" for the folder kinds).
    std::optional<std::string_view> fileExtension{};
    // The owning application's name (a registered descriptor's name wins for the Capture One kinds).
    std::optional<std::string_view> applicationName{};
    // Whether a registered descriptor's name wins over applicationName (the Capture One kinds, whose
    // descriptor names the installed generation).
    bool applicationNameFromDescriptor = false;
    std::optional<std::string_view> appName{};
    std::optional<std::string_view> uniformTypeIdentifier{};
    // The search name: a key of the string table (with its English text, the key itself without
    // one) when `searchTypeLocalized`, else the text itself.
    std::optional<std::string_view> searchTypeKey{};
    std::optional<std::string_view> searchTypeDefault{};
    bool searchTypeLocalized = true;
    std::optional<std::string_view> iconName{};
    std::optional<std::string_view> smallIconName{};
    std::optional<std::string_view> monochromeIconName{};
    std::optional<std::string_view> shortCode{};
    bool hasProjects = false;
    bool isFileSystemBased = false;
    // The name of the collection of versions the kind keeps ("Versions #"), when it keeps one.
    std::optional<std::string_view> versionsCollectionName{};
    // The owning application's descriptor, made on first use; a registered one wins
    // (catalog_type::registerAppType).
    std::function<std::shared_ptr<const CatalogApp>()> descriptor{};

    // ----- Recognition

    // The extensions catalog_type::fromFileExtension answers this kind for (exact comparison).
    std::vector<std::string_view> extensions{};
    // How the factory meets the kind; nothing when the factory never recognises it on its own.
    std::optional<CatalogForm> form{};
    // The extensions for which the factory makes this kind's reader, in the row's form.
    std::vector<std::string_view> factoryExtensions{};
    // The extensions of the other folders the kind's application makes that are packages, though no
    // reader takes them (its previews, its plug-ins; the legacy Photos library's own extension, which
    // the factory reaches through another kind): isFilePackage sees them as packages.
    std::vector<std::string_view> applicationPackageExtensions{};
    // The factory's kind question decides by these extensions before it looks at the form (a
    // package's extension given to a file or a plain folder still names the kind).
    std::vector<std::string_view> kindExtensionsInAnyForm{};
    // A file inside a folder kind whose extension names the kind (the session database): the reader
    // is made at the file's folder.
    std::vector<std::string_view> memberFileExtensions{};
    // Folder kinds: whether a folder is of this kind, and where its reader is made (a takeout's
    // root). Tried in row order; the folder kind without a probe answers for every other folder.
    std::function<std::optional<CatalogFolderProbe>(const std::filesystem::path& folder)> probe{};
    // The message of CatalogError::cannotLoad when a maker answers success without a reader, and for
    // a member file, the message of its own.
    std::optional<CatalogText> readerError{};
    std::optional<CatalogText> memberReaderError{};
    // A package kind whose layout its contents tell: the factory hands the package to these instead
    // of the row's reader and kind (the Photos library, whose version file picks the layout). The
    // first throws CatalogError; so does the second.
    std::function<std::shared_ptr<CatalogHelper>(const std::filesystem::path&,
                                                 const CatalogHelperConfiguration&)>
        makeReaderAt{};
    std::function<CatalogType(const std::filesystem::path&)> kindAt{};

    // ----- Reading and writing

    // The kind's reader; none while the kind is unsupported.
    CatalogReaderMaker reader{};
    // The kind's writer; none while it is no destination.
    CatalogCreatorMaker creator{};
    // The kinds a catalog of this kind can be converted to, in the order they are offered; nothing
    // for a kind that is never a source.
    std::optional<std::vector<CatalogType>> destinations{};
    // What the kind asks of a source when it is the destination (CatalogCreatorConstraints' bits).
    std::optional<std::uint16_t> constraints{};
    // Where the kind stands among the kinds a conversion can write, in the order the application
    // offers them (catalog_type::destinationTypes()); nothing for a kind that is not among them.
    std::optional<int> destinationOrder{};
    // The bytes the kind's writer puts on the disk for each version it writes, beside the files it
    // copies (its catalog's rows, thumbnails and state files), as measured on catalogs it wrote: the
    // application reckons the room a run's catalog needs with it. 0 for a writer that writes no
    // catalog (a folder tree holds only its copies) and for a kind that is no destination.
    std::int64_t catalogBytesPerVersion = 0;
    // The bytes of the files beside its database the writer writes for each version, as measured on
    // catalogs of edited photos it wrote (Luminar's edit histories: a state file per edit): counted in
    // the catalog's room, never in its journal, which holds only its database's pages. 0 for a writer
    // that writes all of its catalog into its database.
    std::int64_t catalogFileBytesPerVersion = 0;
    // The application whose adjustment-mapping models serve the kind (model_app::fromCatalogType);
    // nothing when no models serve it.
    std::optional<ModelApp> adjustmentModels{};
    // The groups of a develop adjustment whose model is the kind that count for whether it is enabled
    // or active (PhotoDevelopmentAdjustment::adjustmentGroups), in order.
    std::vector<DevelopGroup> developGroups{DevelopGroup::light, DevelopGroup::color};
    // Whether a writer grades the adjustments of the kind's catalogs by its own rules when the kind is
    // the source (adjustment_conversion_quality::gradedSourceTypes).
    bool writersGradeAdjustments = false;

    // ----- Opening in the owning application (CatalogOpenerFactory)

    // The kind's opener; none when the kind has none.
    CatalogOpenerMaker opener{};
    // The extensions (exact comparison) for which the opener factory uses `opener`: a package's in a
    // package row, a file's in any other.
    std::vector<std::string_view> openerExtensions{};
    // Whether `opener` also takes a single image file of any kind the library recognises (letter case
    // ignored): the file-system kind, which reveals the file.
    bool opensImageFiles = false;

    // ----- The desktop application's side

    // Whether the application takes the kind's catalogs as sources (the browser and its filter, the
    // open panel, drops) and offers the kind as a destination (a tab of the conversion screen). Both
    // lists are offered in the rows' order.
    bool offeredAsSource = false;
    bool offeredAsDestination = false;
    // The oldest catalogs of the kind the application converts; the browser marks an older one as
    // needing an update. Nothing: every version is converted.
    std::optional<CatalogMinimumVersion> minimumVersion{};
    // The warning the application shows before converting a catalog of the kind.
    std::optional<CatalogConversionWarning> conversionWarning{};
    // Whether a catalog of the kind holds previews a conversion can bring over (the Luminar settings
    // pane offers its preview choices only then).
    bool hasPreviews = true;
    // The kind's bit in the tags of the settings panes' controls (the sources a control is for); the
    // kinds of one application may share one; 0 for none.
    std::int64_t viewTagBit = 0;
    // Whether the settings panes show the controls tagged with the kind's bit.
    bool showsTaggedControls = false;
    // The application's colour icon of the kind (the application's own icon without one).
    std::optional<std::string_view> applicationIconName{};
    CatalogBlackAndWhiteIcon blackAndWhiteIcon = CatalogBlackAndWhiteIcon::applicationIcon;
    // The application image of CatalogBlackAndWhiteIcon::applicationImage.
    std::optional<std::string_view> blackAndWhiteImageName{};
    // Whether a finished conversion into the kind shows the kind's picture with the conversion badge.
    bool hasConversionDoneIcon = false;
    // The colour (0xRRGGBB) of the pictures the application draws for the kind where no image is
    // installed; the application's own blue without one.
    std::optional<std::uint32_t> tint{};
};

namespace catalog_families {

// Every row, in CatalogType declaration order (Unknown first).
const std::vector<CatalogFamily>& all();
// The row of a kind (Unknown's for a value that has none).
const CatalogFamily& of(CatalogType type);
// The kinds a conversion can write, in the order the application offers them: the built-in rows with
// a destinationOrder, by it (not the rows' order).
const std::vector<CatalogType>& destinationTypes();
// The extensions that make a folder a file package: the package kinds' extensions, then the packages
// the kinds' applications make (applicationPackageExtensions; the package kinds' first, then the
// others', each in row order), then the applications' bundles ("app", "bundle"). From the built-in
// rows.
const std::vector<std::string_view>& packageExtensions();

// Puts other rows in force for as long as it lives (tests, the template family's test): every
// lookup reads them instead of the built-in rows. Not for use while other threads read the rows.
class ScopedFamilies {
public:
    explicit ScopedFamilies(std::vector<CatalogFamily> rows);
    ~ScopedFamilies();
    ScopedFamilies(const ScopedFamilies&) = delete;
    ScopedFamilies& operator=(const ScopedFamilies&) = delete;

private:
    std::vector<CatalogFamily> _rows;
    const std::vector<CatalogFamily>* _previous;
};

// The built-in rows (what ScopedFamilies starts from when it changes one row): the registry's, defined
// where the families are gathered (Catalogs/Families/CatalogFamilies.cpp), so a program that links the
// catalog library has them from its first call.
const std::vector<CatalogFamily>& builtIn();

} // namespace catalog_families

} // namespace quor
