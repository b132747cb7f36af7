/*
 * Builds the master and version that stand for the second file of a raw + JPEG pair, and writes
 * and counts the report's rows about pairs. Both objects draw their values from the first file's
 * objects when constructed; the version also needs the finished PairedFileMaster, so that one is
 * built first. The report rows are recognised by their localized format alone, so a note function
 * and its count must use the same format function.
 */
#include "catalog-library/Catalogs/Conversion/PairedFiles.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/SourceCatalog.h"
#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Localization/Localized.h"

#include <filesystem>

namespace quor {

namespace {

std::shared_ptr<const PhotoMetadataRecord> recordOf(const CatalogObject& object) {
    // An object that does not carry photo metadata gives a null record, so the _metadata of a
    // paired master or version can be null.
    const auto* carrier = dynamic_cast<const PhotoMetadataEntity*>(&object);
    return carrier ? carrier->photoMetadata() : nullptr;
}

std::string lastComponent(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

// One text for every pair, kept once by the result however many pairs name it.
std::string keptTogetherFormat() {
    return localized("CatalogCreator.Message.PairKeptTogether",
                     "The report's row of the second file of a raw + JPEG pair that the destination keeps "
                     "with its photo. Takes 1 %@ argument: the file name of the photo's first file.",
                     "Kept with %@ as the other file of its RAW+JPEG pair");
}

std::string writtenApartFormat() {
    return localized("CatalogCreator.Message.PairWrittenApart",
                     "The report's row of the second file of a raw + JPEG pair that the destination "
                     "cannot keep as one photo: it is written as a photo of its own, stacked with the "
                     "first where the destination has stacks. Takes 1 %@ argument: the file name of the "
                     "pair's first file.",
                     "The other file of the RAW+JPEG pair of %@, written as a photo of its own");
}

std::string withoutSecondFileFormat() {
    return localized("CatalogCreator.Message.PairWithoutSecondFile",
                     "The report's row of the second file of a raw + JPEG pair that the source catalog "
                     "names but that is not where it says: the photo is written as its first file alone. "
                     "Takes 1 %@ argument: the path where the file was looked for.",
                     "Not found at %@: the photo of this RAW+JPEG pair is written as its other file alone");
}

// The report's object of a pair's second file: named as the photographer knows it, and found as the
// second file of its first's master, whatever other photo has its name.
CatalogObjectProxy secondFileOf(const MasterDefinition& first, const std::string& path) {
    // The name the first master records for its partner is preferred; without one, the path
    // supplies it, so "/a/IMG_1.JPG" gives "IMG_1.JPG". The uuid is the first master's, and
    // Of::pairedFile tells the two files apart.
    return CatalogObjectProxy::named(CatalogObjectProxy::Kind::master,
                                     first.pairedFileName().value_or(lastComponent(path)),
                                     {SourceIdentity::Of::pairedFile, first.uuid()});
}

} // namespace

namespace {

// One template serves both overloads of PairedCaptureDate::of, so masters and versions hand over
// the same values. They are passed by position: their order must follow that of PairedCaptureDate.
template <class Entity>
PairedCaptureDate capturedAs(const Entity& first) {
    return {first.captureDate(),        first.captureInstant(),       first.captureZoneOffset(),
            first.captureDateSource(),  first.captureDatePrecision(), first.damagedCaptureDate(),
            first.captureZoneUnknown(), first.unusedCaptureZone()};
}

} // namespace

PairedCaptureDate PairedCaptureDate::of(const MasterCatalogObject& first) {
    return capturedAs(first);
}

PairedCaptureDate PairedCaptureDate::of(const VersionDefinition& first) {
    return capturedAs(first);
}

// Project, import session, rotation, metadata and capture date come from the first file. The uuid,
// the path and what the extension tells belong to the second. The path argument is moved into
// _path, so the body reads the member and not the emptied argument.
PairedFileMaster::PairedFileMaster(std::string uuid, const MasterDefinition& first, std::string path)
    : StoredMaster(std::move(uuid)), _firstUuid(first.uuid()), _firstFileName(first.defaultDescription()),
      _path(std::move(path)), _originalName(first.pairedFileName()),
      _importSession(first.importSessionUuid()), _project(first.projectName()),
      _isReference(first.fileIsReference()), _rotation(first.rotation()), _metadata(recordOf(first)),
      _taken(PairedCaptureDate::of(first)) {
    name = preferredFileName();
    const auto extension = std::string(file_kind::pathExtension(_path));
    // A known format is judged by its own extension, whatever the first file is. Only an unknown
    // one leans on the first: beside a raw first file it counts as not raw, beside a JPEG as raw.
    _fileFormat = image_type::fromFileExtension(extension);
    // The two files of a pair are a raw file and a JPEG: the second is what the first is not.
    _isTrulyRaw =
        _fileFormat == ImageType::Unknown ? !first.isTrulyRaw() : file_kind::isRawExtension(extension);
}

// Always has a value, taken from the path on disk; the name the first master records is kept
// separately in _originalName.
std::optional<std::string> PairedFileMaster::fileName() const {
    return lastComponent(_path);
}

// Linked to the second file's master by uuid and path, while name, rotations, metadata, capture
// date and edit date come from the first file's version.
PairedFileVersion::PairedFileVersion(std::string uuid, const VersionDefinition& first,
                                     const PairedFileMaster& master)
    : StoredVersion(std::move(uuid), master.uuid()), _firstUuid(first.uuid()), _path(master.masterPath()),
      _name(first.versionName()), _rotation(first.rotation()), _masterRotation(first.masterRotation()),
      _metadata(recordOf(first)), _taken(PairedCaptureDate::of(first)) {
    _lastEditedDate = first.lastEditedDate();
    // Read from the second file's master, because the first's answer can be the opposite: a JPEG
    // beside a raw file gives false.
    _hasRawMaster = master.isTrulyRaw();
    // Flags are optional for a version. Without HasFlags, _flagStatus and _colorTag keep their
    // initial values.
    if (const auto* flags = dynamic_cast<const HasFlags*>(&first)) {
        _flagStatus = flags->flagStatus();
        _colorTag = flags->colorTag();
    }
}

namespace paired_files {

bool isPair(const MasterDefinition& master) {
    // A missing path, an empty one, or one equal to the master's own path makes no pair, so a file
    // is never paired with itself.
    const auto path = master.pairedFilePath();
    return path && !path->empty() && path != master.masterPath();
}

// Does not test isPair itself. The empty fallback path matters only when the first master has no
// paired file name either; the row's object then has an empty name.
void notePairKeptTogether(CatalogCreatorResult& result, const MasterDefinition& first) {
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::info(keptTogetherFormat(), first.defaultDescription()),
                    secondFileOf(first, first.pairedFilePath().value_or("")));
}

void notePairsWrittenApart(CatalogCreatorResult& result, const SourceCatalog& source) {
    if (!source.masters())
        return;
    for (const auto& master : *source.masters()) {
        // A null entry, a master that is nobody's second file, and a second whose first cannot be
        // found all leave first null and get no row. Past that test master is known to be set, so
        // it can be dereferenced below.
        const auto firstUuid = master ? source.firstOfSecond(master->uuid()) : std::nullopt;
        const auto first = firstUuid ? source.master(*firstUuid) : nullptr;
        if (!first)
            continue;
        // The second file has a master of its own here, so the row names that master directly
        // instead of going through secondFileOf.
        result.addIssue(
            CatalogCreatorIssueCategory::catalogContent,
            CatalogCreatorIssueSubCategory::info(writtenApartFormat(), first->defaultDescription()),
            CatalogObjectProxy::of(*master));
    }
}

void notePairsWithoutSecondFile(CatalogCreatorResult& result, const SourceCatalog& source) {
    // The path serves twice: as the place shown in the message, and as the source of the file name
    // when the first master records none.
    for (const auto& [first, path] : source.pairsWithoutSecondFile())
        result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                        CatalogCreatorIssueSubCategory::info(withoutSecondFileFormat(), path),
                        secondFileOf(*first, path));
}

namespace {

// Adds up objects, not rows: a matching row that names three files counts 3. A result with no
// issues in the category gives 0. The comparison uses the localized text, so it must be the same
// text as when the rows were added.
std::int64_t notesOfFormat(const CatalogCreatorResult& result, const std::string& format) {
    const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent);
    if (!issues)
        return 0;
    std::int64_t count = 0;
    for (const auto& [sub, objects] : *issues)
        if (sub.kind() == CatalogCreatorIssueSubCategory::Kind::info && sub.format() &&
            *sub.format() == format)
            count += static_cast<std::int64_t>(objects.size());
    return count;
}

} // namespace

// Counts what was noted in the result, not the pairs of the source, so it is meaningful only after
// the notes are written.
std::int64_t pairsKeptTogetherCount(const CatalogCreatorResult& result) {
    return notesOfFormat(result, keptTogetherFormat());
}

// Pairs whose second file was not found have a format of their own and enter neither this count
// nor the one above.
std::int64_t pairsWrittenApartCount(const CatalogCreatorResult& result) {
    return notesOfFormat(result, writtenApartFormat());
}

} // namespace paired_files

} // namespace quor
