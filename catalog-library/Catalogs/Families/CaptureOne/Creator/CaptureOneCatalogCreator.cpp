/*
 * Plans a new Capture One catalog, seeds its identifier generator from the copied database and
 * hands the export its passes. destinationLayout() names what is copied and made; prepareCopies()
 * then opens the database that layout lists and fills _entityGenerator, on which the keyword
 * makers and exportPasses() depend, until forgetPreparation() empties it again. makeExportResult()
 * works out the expected counts from the source's summary, and addClosingIssues() adds its notes
 * to the run's result. The Capture One part of the options, held in _captureOne, decides both the
 * template and how a chosen one is checked.
 */
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneCatalogCreator.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"
#include "catalog-library/Catalogs/Conversion/CreatorRun.h"
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"
#include "catalog-library/Catalogs/Conversion/UnmappedAdjustments.h"
#include "catalog-library/Catalogs/Conversion/WriteConnection.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneConversionQuality.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Creator/CaptureOneExport.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Schema/CaptureOneEntity.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneKeywordTasks.h"
#include "catalog-library/Catalogs/Families/CaptureOne/Tasks/CaptureOneMediaTasks.h"
#include "catalog-library/Catalogs/Model/CatalogEntities.h"
#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogObjectType.h"
#include "catalog-library/Catalogs/Model/CatalogVolume.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/TextOperations.h"
#include "database/Database.h"
#include "database/DatabaseError.h"

#include <algorithm>

namespace quor {

namespace fs = std::filesystem;

// MARK: Creation

std::shared_ptr<CaptureOneCatalogCreator>
CaptureOneCatalogCreator::create(const CatalogCreatorOptions* options) {
    return creator_maker::create<CaptureOneCatalogCreator, CaptureOneCatalogCreatorOptions>(options);
}

CatalogCreatorMakerResult CaptureOneCatalogCreator::make(const CatalogCreatorOptions& options) {
    return creator_maker::make<CaptureOneCatalogCreator, CaptureOneCatalogCreatorOptions>(options,
                                                                                          "Capture One");
}

// The options have already been moved into the base when the body runs, so everything below reads
// _options and not the parameter.
CaptureOneCatalogCreator::CaptureOneCatalogCreator(CatalogCreatorOptions options)
    : DatabaseDestinationCreator(std::move(options)), uuidOfBrontavelCollectionSet(randomUUIDString()) {
    // Only the family part of the freshly made set is taken over; the common fields the caller
    // filled in stay as they are.
    if (!_options.familyOptions<CaptureOneCatalogCreatorOptions>())
        _options.family = CaptureOneCatalogCreatorOptions::make(_options.outputName,
                                                                capture_one_library_version::defaultVersion,
                                                                _options.outputFolderPath)
                              .family;
    // Taken after the default part has been filled in: asked earlier, it would be null for options
    // that came without one, and captureOneOptions() dereferences it unchecked.
    _captureOne = _options.familyOptions<CaptureOneCatalogCreatorOptions>();
    // The album's name carries the localized import type in brackets. Without imported previews it
    // stays unset, and migratedPreviewsCollAlbumName() returns an empty optional.
    if (_options.previewImportType != PreviewImportType::Never)
        _migratedPreviewsCollAlbumName = MIGRATED_PREVIEWS_COLLECTION + " (" +
                                         preview_import_type::localizedLabel(_options.previewImportType) +
                                         ")";
}

// MARK: Preparation

DestinationLayout CaptureOneCatalogCreator::destinationLayout() {
    const CaptureOneCatalogCreatorOptions& options = *_captureOne;
    // The short name is the generation's name without its "v": v16 gives the base
    // "COCatalogBase16", and with no template options the package "COCatalogBase16.cocatalog" and
    // the database "COCatalogBase16.cocatalogdb".
    const std::string base =
        "COCatalogBase" + std::string(capture_one_library_version::shortName(options._targetLibraryVersion));
    const std::string templateFileName =
        options.databaseTemplateUrl ? options.databaseTemplateUrl->filename().string() : base + ".cocatalog";
    const fs::path templatePackage = findTemplate(
        options.databaseTemplateUrl, {templateFileName, "template", "Assets/" + base}, templateFileName);
    // databaseTemplateName is expected without its extension, which is added here.
    const std::string templateDatabase = options.databaseTemplateName.value_or(base) + ".cocatalogdb";

    const std::string& outputFolder = _options.outputFolderPath;
    // As the disk takes it, with room for the longest name made after it (the database's -wal).
    const std::string name =
        DestinationNames::outputName(_options.outputName, outputFolder, "_", ".cocatalogdb-wal");
    // One name serves the folder, the package and the database: "Trip" in /out, if outputName()
    // leaves it unchanged, gives /out/Trip/Trip.cocatalog/Trip.cocatalogdb. The path is normalised
    // as text only, so none of it has to exist yet.
    const fs::path destination = (fs::absolute(fs::path(outputFolder)) / name).lexically_normal();
    const fs::path package = destination / (name + ".cocatalog");
    const fs::path database = package / (name + ".cocatalogdb");

    // The files the catalog copies go where Capture One keeps the files it manages, whatever the
    // source: the package's Originals folder (fresh with the package, so nothing there is anyone
    // else's), each kind in a folder of its own there but the masters. The catalog refers to them
    // relative to the package, so moving the catalog folder moves its photos and videos with it;
    // the masters, videos and previews folders an option set names are not used.
    const fs::path originals = package / "Originals";
    // Without a name the folder is Originals itself, as for the masters; a name becomes one folder
    // below it, after passing through componentName().
    const auto folder = [&](OutputFolderKind kind, const std::optional<std::string>& inOriginals) {
        return OutputFolder{kind, inOriginals ? originals / componentName(*inOriginals) : originals, false,
                            std::nullopt};
    };
    DestinationLayout layout;
    layout.catalogFolder = destination;
    layout.copies = {{templatePackage / templateDatabase, database}};
    // The same test as the constructor's for the album name, so the previews folder and that name
    // go together.
    if (_options.previewImportType != PreviewImportType::Never)
        layout.folders.push_back(folder(OutputFolderKind::previews, options.PREVIEW_FOLDER_NAME));
    layout.folders.push_back(folder(OutputFolderKind::masters, std::nullopt));
    if (!_options.ignoreVideos)
        layout.folders.push_back(folder(OutputFolderKind::videos, options.VIDEO_FOLDER_NAME));
    // This is the path of the copy, not of the template. prepareCopies() opens the first entry
    // without checking for one, so the list must not be empty.
    layout.databases = {{database, "catalog", Configuration{}, {}}};
    layout.openable = package;
    return layout;
}

namespace {

// A template the user chose (an empty catalog made by their own Capture One) stands in for ours only
// when it is empty and of a version whose album layout the generation writes: ZIMAGEINCOLLECTION from
// database version 1410 on, stacks before.
void checkChosenTemplate(Database& db, CaptureOneLibraryVersion generation) {
    // Asks SQLite's own schema table, which answers with no row for a missing table, where a query
    // on the table itself would fail.
    const auto hasTable = [&](const std::string& table) {
        return db
            .fetchValue<std::int64_t>("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?",
                                      {table})
            .has_value();
    };
    // Checked before anything is read from these tables, so that a foreign database gets this
    // message and not a bare SQL error from the queries below.
    if (!hasTable("ZIMAGE") || !hasTable("ZVERSIONINFO") || !hasTable("ZCOLLECTION"))
        throw CatalogCreatorError::cannotInitialize("the chosen template is not a Capture One catalog");
    if (db.fetchValue<std::int64_t>("SELECT count(*) FROM ZIMAGE").value_or(0) != 0)
        throw CatalogCreatorError::cannotInitialize("the chosen template is not empty: it holds images");
    // With several rows the one with the largest Z_PK decides. With no row there is no version,
    // and the template is refused below.
    const auto version =
        db.fetchValue<std::int64_t>("SELECT ZVERSION FROM ZVERSIONINFO ORDER BY Z_PK DESC LIMIT 1");
    const bool stacks = generation == CaptureOneLibraryVersion::v20;
    // v20 takes versions 1310 to 1409 and needs ZSTACK; v21 and v16 take 1410 and up and need
    // ZIMAGEINCOLLECTION. So 1409 passes for v20 alone, 1410 for the other two, and 1309 for none.
    // The missing version is tested first because the comparisons dereference it.
    if (!version || (stacks ? *version >= 1410 || *version < 1310 : *version < 1410) ||
        !hasTable(stacks ? "ZSTACK" : "ZIMAGEINCOLLECTION"))
        throw CatalogCreatorError::cannotInitialize(
            "the chosen template's version (" + (version ? std::to_string(*version) : std::string("none")) +
            ") is not one the Capture One generation " +
            std::string(capture_one_library_version::name(generation)) + " writes");
}

} // namespace

void CaptureOneCatalogCreator::prepareCopies(const DestinationLayout& layout) {
    Configuration readOnly;
    readOnly.readonly = true;
    // The block spans the opening, the check and the seeding, so a DatabaseError from each of them
    // leaves as a CatalogCreatorError.
    try {
        Database db(layout.databases.front().path, outputConnection(readOnly));
        // The check reads the copy, and only for a template the options name. It comes before the
        // seeding, so a refused template never reaches the generator.
        if (_captureOne->databaseTemplateUrl)
            checkChosenTemplate(db, _captureOne->_targetLibraryVersion);
        _entityGenerator =
            std::make_shared<GenericEntityGenerator>(db, capture_one_structure::generatorTables());
    } catch (const DatabaseError& failure) {
        throw CatalogCreatorError::cannotInitialize(failure.what());
    }
}

// Drops this creator's share of the generator; a pointer someone copied from entityGenerator()
// keeps the object alive. Afterwards exportPasses() refuses to run until prepareCopies() has made
// a new one.
void CaptureOneCatalogCreator::forgetPreparation() {
    _entityGenerator.reset();
    _specialCollections.clear();
}

// MARK: Writer keywords

namespace {

// What sets one of the writer's keywords apart from the others; makeWriterKeyword() does the rest
// the same way for each.
struct WriterKeyword {
    // The three views do not own their text. The makers below pass string literals, which outlive
    // the call.
    std::string_view reference;
    std::string_view key;
    std::string_view comment;
    // True when the localized text holds a %@ to be filled with the short name of the source's
    // type.
    bool namesTheSource;
    // Gives the key under which the keyword is published; it is called only at that moment.
    const CoordinatorDataKey<CatalogKeyword>& (*dataKey)();
};

// Localizes the text, has the generator issue an identity, then gives the same keyword to the
// coordinator and to the caller.
CatalogKeyword makeWriterKeyword(GenericEntityGenerator& generator, ConversionCoordinator& coordinator,
                                 const WriterKeyword& kind) {
    std::string text = localized(kind.key, kind.comment);
    // When localized() hands back the key itself there is no %@ to fill, so the text stays as it
    // is. Otherwise "Faces (from %@)" becomes "Faces (from X)" for a source type with the short
    // name X.
    if (kind.namesTheSource && text != kind.key)
        text = formatLocalized(text, catalog_type::shortName(coordinator.source().type()));
    // The local id and the uuid both come from this entity. The keyword also carries its text in
    // lower case beside the displayed form.
    const auto entity = generator.createEntity(std::string(kind.reference), "ZKEYWORD");
    CatalogKeyword keyword(entity->id_local, entity->uuid, text, std::nullopt, unicodeLowercased(text), false,
                           std::nullopt);
    coordinator.setValue(kind.dataKey(), keyword);
    return keyword;
}

} // namespace

// Like the makers that follow, it dereferences the generator unchecked, so it belongs between
// prepareCopies() and forgetPreparation().
CatalogKeyword CaptureOneCatalogCreator::makeFacesKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"Faces", "CatalogCreator.CaptureOne.FacesKeyword", "Faces (from %@)", true,
                              capture_one_keyword_keys::facesKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makeConversionQualityKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"ConversionQuality", "CatalogCreator.CaptureOne.ConversionQualityKeyword",
                              "Label indicating the conversion quality from a source. Takes 1 %@ parameter "
                              "that is the name of the "
                              "source. In english we use : Conversion Quality (from %@)",
                              true, capture_one_keyword_keys::conversionQualityKeywordDataKey});
}

// This text and the lossy one name no source, so they are used exactly as localized.
CatalogKeyword CaptureOneCatalogCreator::makeApproximateQualityKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"ApproximateQuality", "CatalogCreator.CaptureOne.ApproximateQualityKeyword",
                              "Approximate Conversion", false,
                              capture_one_keyword_keys::approximateQualityKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makeLossyQualityKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"LossyQuality", "CatalogCreator.CaptureOne.LossyQualityKeyword",
                              "Lossy Conversion", false,
                              capture_one_keyword_keys::lossyQualityKeywordDataKey});
}

// Stands in for the source's rejected flag, as the next maker does for the picked one;
// addClosingIssues() reports that conversion to the user.
CatalogKeyword CaptureOneCatalogCreator::makeRejectedKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"RejectedFlag", "CatalogCreator.CaptureOne.RejectedKeyword", "Rejected (in %@)",
                              true, capture_one_keyword_keys::rejectedKeywordDataKey});
}

CatalogKeyword CaptureOneCatalogCreator::makePickedKeyword(ConversionCoordinator& coordinator) {
    return makeWriterKeyword(*_entityGenerator, coordinator,
                             {"PickedFlag", "CatalogCreator.CaptureOne.PickedKeyword", "Picked (in %@)", true,
                              capture_one_keyword_keys::pickedKeywordDataKey});
}

// MARK: Export

std::shared_ptr<CatalogCreatorResult>
CaptureOneCatalogCreator::makeExportResult(ConversionCoordinator& coordinator) {
    const SourceCatalog& source = coordinator.source();
    const std::optional<CatalogInfo>& info = source.info();
    // Without the summary or either of its counts there is nothing to measure the export against,
    // so it stops here.
    if (!info || !info->photoCount || !info->videoCount)
        throw CatalogCreatorError::inconsistentState();
    // The counts come from the source's own summary: sums that do not fit are no counts at all.
    const auto& photos = *info->photoCount;
    const auto& videos = *info->videoCount;
    // Aperture's photo-stream masters are downloaded by the read when the configuration asks for it.
    const bool downloads =
        (info->type == CatalogType::Aperture || info->type == CatalogType::MigratedAperture) &&
        source.configuration().contains(CatalogHelperConfigurationOption::processPhotoStreams);
    // Zero unless the downloads are switched on and the cloud usage is known, which leaves the
    // sums below unchanged.
    const std::int64_t toDownload = downloads && info->cloudUsage ? info->cloudUsage->mastersToDownload : 0;
    std::int64_t masters = 0, versions = 0, videoCount = 0;
    // Each builtin returns true when its result does not fit, and the chain stops there, so after
    // an overflow the totals are incomplete and must not be read. Example: 10 raw, 5 JPEG and 1
    // other master, less 3 dual-format ones, plus 2 to download, make 15 masters; 20 versions
    // become 22, as each download counts as one master and one version.
    const bool overflow =
        __builtin_add_overflow(photos.rawMasterCount, photos.jpegMasterCount, &masters) ||
        __builtin_add_overflow(masters, photos.otherMasterCount, &masters) ||
        __builtin_sub_overflow(masters, photos.dualFormatMasterCount, &masters) ||
        __builtin_add_overflow(masters, toDownload, &masters) ||
        __builtin_add_overflow(photos.versionCount, toDownload, &versions) ||
        __builtin_add_overflow(videos.supportedVideoCount, videos.unsupportedVideoCount, &videoCount) ||
        __builtin_add_overflow(videoCount, videos.otherVideoCount, &videoCount);
    if (overflow)
        throw CatalogCreatorError::inconsistentState();
    const CatalogCreatorMLUsageState stateOfML =
        capture_one_export::modelState(_options.adjustDevelopSettingsUsingML, source.type());
    auto result = std::make_shared<CatalogCreatorResult>(masters, versions, videoCount, videos.versionCount,
                                                         info->albumCount, info->faceCount, stateOfML);
    // The note is for models that were asked for but that the creator had to switch off. A Capture
    // One source gets none, nor does a source type for which ModelPair::of() finds no pair.
    if (_options.adjustDevelopSettingsUsingML && stateOfML == CatalogCreatorMLUsageState::disabledByCreator &&
        source.type() != CatalogType::CaptureOne) {
        if (const auto pair = ModelPair::of(source.type(), CatalogType::CaptureOne))
            addUnmappedAdjustmentsIssue(*result, *pair);
    }
    return result;
}

CreatorRunMessages CaptureOneCatalogCreator::exportMessages() const {
    return {localized("CaptureOne.StartingExport", "Progress message when CaptureOne export starts."),
            localized("CaptureOne.ExportCompleted", "Progress message when CaptureOne export is finished.")};
}

CreatorPasses CaptureOneCatalogCreator::exportPasses(CreatorRun& run) {
    // Tested apart from the other conditions because a missing generator has an error of its own.
    if (!_entityGenerator)
        throw noEntityGenerator();
    if (!isPrepared() || !masterFolderURL() || !pathURL() || !databaseURL())
        throw CatalogCreatorError::inconsistentState();
    // The volume is not kept; what counts is that one can be made for the path.
    if (!CatalogVolume::make(*pathURL(), false))
        throw CatalogCreatorError::inconsistentState();

    using namespace capture_one_export;
    // The passes all work on the one ExportRun made here, so what an earlier pass leaves in it is
    // there for the later ones. The list goes from the start to the running of the tasks; keep
    // that order when adding a pass.
    return passesOver(std::make_shared<ExportRun>(*this, run),
                      {
                          {"start", fileStart},
                          {"keywords", fileKeywords},
                          {"masters and versions", fileMastersAndVersions},
                          {"videos", fileVideos},
                          {"faces", fileFaces},
                          {"collections", fileCollections},
                          {"document", fileDocument},
                          {"run", runTasks},
                      });
}

CopyFollowed CaptureOneCatalogCreator::followCopy(const WrittenPhoto& photo, const PhotoCopy& copy,
                                                  CopyRows& rows) {
    // Without a database there is no row to change, and a copy that belongs to a version is left
    // alone too. Past this test rows.database may be dereferenced; rows.filings is not tested, so
    // it must be set whenever the database is.
    if (!rows.database || copy.version)
        return CopyFollowed::unchanged;
    return followCopiedImage(*rows.database, rows.contextAs<CaptureOneTaskContext>(), *rows.filings,
                             sourceVolumes(), photo, copy, rows);
}

void CaptureOneCatalogCreator::addClosingIssues(CreatorRun& run) {
    using Issue = CatalogCreatorIssueSubCategory;
    using Proxy = CatalogObjectProxy;
    CatalogCreatorResult& result = run.result();
    const SourceCatalog& source = run.coordinator().source();
    const Proxy library = Proxy::named(Proxy::Kind::library, source.typeName());
    // Files each note as catalog content against the source library as a whole, not against a
    // single photo.
    const auto note = [&](const CatalogCreatorIssueSubCategory& issue) {
        result.addIssue(CatalogCreatorIssueCategory::catalogContent, issue, library);
    };
    // Only a source that has faces loses their places on the photos, and only named persons become
    // keywords (fileKeywords).
    bool namedPerson = false;
    // Null entries and persons without a name do not count, and a source without a list of persons
    // leaves the flag false.
    if (const auto& persons = source.faces())
        namedPerson = std::any_of(persons->begin(), persons->end(),
                                  [](const auto& person) { return person && person->name(); });
    // Either condition is enough. With 12 faces expected and nobody named, this note is added but
    // the one about keywords is not.
    if (namedPerson || result.facesCount().expected > 0)
        note(Issue::missingFeatureInDestination(catalog_object_type::localizedName(CatalogObjectType::face)));
    // The named people are written as keywords (and counted written): the report says where they went.
    if (namedPerson)
        note(Issue::message(localized("CaptureOneCreator.Message.Faces",
                                      "A message indicating that faces were converted into keywords.")));
    // Has no condition, unlike the notes above: it is added whenever this method runs to its end.
    note(Issue::message(localized(
        "CaptureOneCreator.Message.Flags",
        "A message indicating that the 'Rejected' and 'Picked' flags were converted into keywords.")));
}

AdjustmentConversionQuality
CaptureOneCatalogCreator::conversionQuality(CatalogType sourceType, const ImageAdjustmentStack& stack) const {
    // Neither the options nor the preparation is passed on, so this can be asked before
    // prepareCopies() has run.
    return captureOneConversionQuality(sourceType, stack);
}

} // namespace quor
