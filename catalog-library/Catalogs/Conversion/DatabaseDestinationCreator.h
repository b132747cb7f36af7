#pragma once

// The base of every writer whose destination is a database made from an empty template (Lightroom
// Classic, Capture One, Luminar, Photos). It owns all that these writers share around their rows:
//
//   - the templates: the one the options name or the one that ships, found or refused with the same
//     messages, each put into the destination whole (a file copied under a temporary name and renamed
//     into place only when whole, a folder made at its name with the run's stamp before it is filled):
//     a copy never replaces anything, and one stopped halfway is never taken for a catalog;
//   - the destination's folders: the catalog folder (made when missing, used as it is when there),
//     the masters, videos and previews folders (made new at the preparation, refused when anything is
//     at their place already, so that no two runs ever write into one), and the family's own folders;
//   - the write connections (the catalog, and a secondary database when the family has one), opened
//     for the phase runner and closed so that each database stands alone, or dropped without a
//     checkpoint when the run's output is discarded;
//   - the claim of the destination (Destination/DestinationClaim.h): every place the run makes is
//     written down as the run's as it is made, and the discard of a failed or cancelled run takes
//     back exactly what the preparation and the run made, never what was there before;
//   - the progress phases of the run, the names of the collections the writers add by conversion
//     quality, and the maker that says why it refuses options.
//
// A family supplies its layout (templates, folder names, databases), what it does with the fresh
// copies (its identifier generator, its template checks), its passes and its row tasks.

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationFiles.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "database/Configuration.h"
#include "platform/Bundle/Bundle.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quor {

class CoordinatorTaskContext;
class CreatorRun;
class Database;
class DatabaseQueue;
class DestinationClaim;

// The phases of a database writer's run, each owning a fixed slice of the overall progress 0…1:
// masters and versions 0.00…0.35, videos 0.35…0.40, albums 0.40…0.45, the database tasks 0.45…0.55
// and the file tasks 0.55…1.00.
enum class DatabaseWriterPhase { mastersAndVersions, videos, albums, databaseOperations, fileOperations };

namespace database_writer_phase {
CreatorProgressStep step(DatabaseWriterPhase phase);
// start + (end − start) × fraction, not clamped.
inline double progress(DatabaseWriterPhase phase, double fraction) {
    return step(phase).progress(fraction);
}
} // namespace database_writer_phase

// The names of the collections a writer adds of its own accord, in the user's language.
namespace writer_collection_names {
std::string brontavelImport();
std::string exactConversion();
std::string approximateConversion();
std::string lossyConversion();
std::string migratedPreviews();
// Every key above, for the texts' completeness checks.
const std::vector<std::string_view>& localizedKeys();
} // namespace writer_collection_names

// Where a template is found when the options name none.
struct ShippedTemplate {
    std::string name;      // resource name, without extension
    std::string extension; // resource extension
    std::string folder;    // below the resources
};

// One template put into the destination, copied whole: a regular file, or a folder (its folders and
// regular files). A template of the other kind is refused as it is copied.
struct TemplateCopy {
    std::filesystem::path from;
    std::filesystem::path to;
    bool isFolder = false;
    // Set by a family whose empty catalog is made from its own schema rather than shipped: it writes
    // the template at the place it is handed instead of `from` being copied (an error it sets or
    // throws refuses the copy). It is put into place whole, as a copy is.
    destination_files::MakeAt make = {};
};

// What kind of output folder a layout names: the three the user can be refused, and the family's own.
enum class OutputFolderKind { masters, videos, previews, own };

struct OutputFolder {
    OutputFolderKind kind = OutputFolderKind::own;
    std::filesystem::path path;
    // Refused when anything is at its place (or it is the catalog folder itself), and made new by the
    // preparation. Folders of the family's own kind may be there already: what a run adds to one is
    // the run's by what it made, file by file.
    bool refusedWhenTaken = true;
    // The message (a localized key with one %@ for the system's error) when it cannot be made; the
    // masters' message for the masters and videos, the previews' message for previews.
    std::optional<std::string> cannotMakeKey;
};

// One database the writer writes: the catalog first, then at most one secondary database.
struct WriteDatabase {
    std::filesystem::path path;
    // How it is named in a closing failure ("catalog", "library", "migration database").
    std::string what;
    Configuration configuration;
    // The family's own settings of each write connection, after the shared ones.
    std::function<void(Database&)> configure;
};

// A family's destination: where its catalog goes and what it is made of.
struct DestinationLayout {
    // The folder holding the catalog: made when missing, used as it is when there.
    std::filesystem::path catalogFolder;
    // In order. Each target's parent folders below the catalog folder are made as needed.
    std::vector<TemplateCopy> copies;
    // Checked before anything is made, then made (those made at preparation) in order.
    std::vector<OutputFolder> folders;
    std::vector<WriteDatabase> databases;
    // What the application opens once the run is over.
    std::filesystem::path openable;
};

class DatabaseDestinationCreator : public DatabaseCatalogCreator {
public:
    // The public names of the collections the export adds (localized when the creator is made).
    const std::string BRONTAVEL_IMPORT_FOLDER;
    const std::string EXACT_CONVERSION_COLLECTION;
    const std::string APPROX_CONVERSION_COLLECTION;
    const std::string LOSSY_CONVERSION_COLLECTION;
    const std::string MIGRATED_PREVIEWS_COLLECTION;

    explicit DatabaseDestinationCreator(CatalogCreatorOptions options);
    ~DatabaseDestinationCreator() override;
    DatabaseDestinationCreator(const DatabaseDestinationCreator&) = delete;
    DatabaseDestinationCreator& operator=(const DatabaseDestinationCreator&) = delete;

    const CatalogCreatorOptions& options() const override { return _options; }
    // Where shipped templates are looked up: the main bundle unless a test says otherwise.
    void setResourceBundle(Bundle bundle) { _resources = std::move(bundle); }

    // Claims the destination (or, given the caller's claim, makes the catalog folder under it), checks
    // the output folders, copies the templates, makes the folders,
    // checks that every database of the layout is there (one inside a copied folder may be missing:
    // opening it would make an empty one) and hands the copies to the family (prepareCopies()). Does
    // nothing once it succeeded. On failure it takes back what this call made, and nothing else, and
    // throws CatalogCreatorError.
    void prepare() final;
    bool isPrepared() const final { return _isPrepared; }
    void close() final { closeDatabases(); }
    std::optional<std::filesystem::path> openableURL() const override;

    // The write connections: (catalog, secondary or none); (none, none) before the preparation or
    // when one cannot be opened (logged).
    CreatorDatabases openDatabases() final;
    // Moves every change into each database and returns it to a rollback journal, then drops the
    // connections; the first closing failure is kept as closingFailure().
    void closeDatabases() final;
    CreatorProgressStep fileOperationsProgressStep() const final {
        return database_writer_phase::step(DatabaseWriterPhase::fileOperations);
    }
    CreatorProgressStep databaseOperationsProgressStep() const final {
        return database_writer_phase::step(DatabaseWriterPhase::databaseOperations);
    }

    // The catalog database and the folder holding it; none before the preparation.
    const std::optional<std::filesystem::path>& databaseURL() const { return _databaseURL; }
    const std::optional<std::filesystem::path>& pathURL() const { return _pathURL; }
    // The first masters, videos and previews folders of the layout (none for a kind it has not, or
    // before the preparation). A layout whose videos go with the masters names the masters' folder
    // as its videos folder too (neither refused nor made a second time).
    const std::optional<std::filesystem::path>& masterFolderURL() const { return _masterFolderURL; }
    const std::optional<std::filesystem::path>& videoFolderURL() const { return _videoFolderURL; }
    const std::optional<std::filesystem::path>& previewFolderURL() const { return _previewFolderURL; }
    // Why the last closing of a write connection left its database unfinished; nothing when it did not.
    const std::optional<std::string>& closingFailure() const { return _closingFailure; }
    // The run's claim of its destination, from the preparation to the run's end; null otherwise.
    std::shared_ptr<DestinationClaim> destinationClaim() const override { return _claim.get(); }

    // Refuses the run (DestinationClaimError) where a file at a journal's name of one of the layout's
    // databases is not the run's own (a check of a connection to them once the write connection closed).
    void checkDatabaseSides() const;

    // Makes a folder of the family's own that the export makes later than the preparation (written
    // down as the run's as it is made). Throws DestinationClaimError.
    void ensureOutputFolder(const std::filesystem::path& folder);

    // The end of every database writer's export: runs the filed tasks, then closes the write
    // connections, and ends the run when a closing failed (a catalog whose last changes stayed in its
    // -wal is no finished catalog on its own). `settle`, when given, runs once the tasks are over,
    // however they ended, before the connections close (a family's own queues that write files).
    //
    // The closing (its checkpoints, the catalog's flush) waits for the disk: meanwhile the run publishes
    // what is still on its way to it (CatalogCreationState::diskFlush), as the claim's finish does, and a
    // cancel that came during it ends the run as cancelled once the closing is over (the disk has what
    // was written), never as completed.
    void runTasksAndClose(CreatorRun& run, CoordinatorTaskContext& context,
                          const std::function<void()>& settle = {});

    // Tests: called, while set, on the thread that closes the write connections, just before it closes
    // them, so that a test can hold the run in its wait for the disk; empty in a real run.
    static void setClosingHook(std::function<void()> hook);

protected:
    // ----- What a family supplies

    // The layout of the destination for the creator's options. Throws CatalogCreatorError (a template
    // that cannot be found: see findTemplate()).
    virtual DestinationLayout destinationLayout() = 0;
    // Reads the fresh copies (a temporary connection of its own: the write connections are the
    // runner's): seeds the identifier generator, checks the template. Throws CatalogCreatorError
    // (any other exception is turned into cannotInitialize with its description).
    virtual void prepareCopies(const DestinationLayout& layout) = 0;
    // Forgets what the family kept of a run whose output is discarded (its generator, its
    // registries); its own files beside the layout's go here too.
    virtual void forgetPreparation() {}

    // The template the options name, else the shipped one; refused with the shared messages when
    // neither is there. `displayName` names it in them.
    std::filesystem::path findTemplate(const std::optional<std::filesystem::path>& chosen,
                                       const ShippedTemplate& shipped, std::string_view displayName) const;
    // `name` as one path component of the destination ("../x" or "a/b" cannot lead out of the folder).
    static std::string componentName(std::string_view name);
    // What a writer whose export starts without its identifier generator throws (invalidParameter).
    static CatalogCreatorError noEntityGenerator();

    // Removes what a failed or cancelled run made; nothing of what was there before. The marker of the
    // unfinished output goes last, and only when all of the rest went.
    void discardOutput() final;
    // Removes the marker of the unfinished output: the run ended well (the commit point). Throws
    // RunEndingFailure, in the claim's words, when it stays.
    void finishOutput() final;

    CatalogCreatorOptions _options;

private:
    // The steps of prepare().
    void claimDestination(const DestinationLayout& layout, const std::filesystem::path& catalogFolder);
    void makeOutputFolders(const DestinationLayout& layout);
    void takeBackPreparation() noexcept;
    void dropConnections() noexcept;
    // closeDatabases(), saying meanwhile what is still on its way to the disk.
    void closeDatabasesSaying(CreatorRun& run);

    Bundle _resources;
    bool _isPrepared = false;
    std::optional<DestinationLayout> _layout;
    std::optional<std::filesystem::path> _databaseURL;
    std::optional<std::filesystem::path> _pathURL;
    std::optional<std::filesystem::path> _masterFolderURL;
    std::optional<std::filesystem::path> _videoFolderURL;
    std::optional<std::filesystem::path> _previewFolderURL;
    std::vector<std::shared_ptr<DatabaseQueue>> _connections;
    WriterClaim _claim;
    std::optional<std::string> _closingFailure;
    // The closing failure was the disk's want of room.
    bool _closingDiskFull = false;
};

namespace creator_maker {

// The family's creator for options holding its part; null for others.
template <class Creator, class FamilyOptions>
std::shared_ptr<Creator> create(const CatalogCreatorOptions* options) {
    if (!options || !options->familyOptions<FamilyOptions>())
        return nullptr;
    return std::make_shared<Creator>(*options);
}

// The same as a maker of the registry: options of another family are refused with
// invalidParameter("The options are not those of the <writerName> writer.").
CatalogCreatorError notThisWriter(std::string_view writerName);

template <class Creator, class FamilyOptions>
CatalogCreatorMakerResult make(const CatalogCreatorOptions& options, std::string_view writerName) {
    auto creator = create<Creator, FamilyOptions>(&options);
    if (!creator)
        return Unexpected(notThisWriter(writerName));
    return std::shared_ptr<CatalogCreator>(std::move(creator));
}

} // namespace creator_maker

} // namespace quor
