/*
 * Decides what happens to a file from the conversion's options and two facts, whether the source
 * references it and whether it can be read here, and looks those files up on disk. The deciding
 * functions touch no disk, so readability has to be known before of or ofVideo is called. ofVideo
 * starts from the answer of of and changes it only for destinations that cannot refer to videos.
 * Reporting and counting offline references share one localized format, by which the count finds
 * the rows again.
 */
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorOptions.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Model/FoundFiles.h"
#include "core/Localization/Localized.h"
#include "platform/PathMapping/PathMapping.h"

#include <filesystem>
#include <system_error>

namespace quor::master_file_fate {

namespace fs = std::filesystem;

namespace {

// One text for every writer, kept once by the result however many photos name it.
std::string keptAsOfflineReferenceFormat() {
    return localized(
        "CatalogCreator.Message.KeptAsOfflineReference",
        "The report's row of a photo or video whose file cannot be read at the conversion: nothing was "
        "copied, and the destination keeps it as a reference to the path the source records. Takes 1 %@ "
        "argument: the path.",
        "Not copied: the file is not at %@; kept as a reference");
}

} // namespace

bool holdsReferences(const CatalogCreatorOptions& options) {
    return options.family.holdsReferences();
}

// Either option is enough. Files inside the source's own library are not covered here: of treats
// them as copied whatever the options say.
bool copiesReferencedFiles(const CatalogCreatorOptions& options) {
    return options.copyReferencedMasterFiles || options.embedMediaInLibrary();
}

bool carriesReferencedVideo(const CatalogCreatorOptions& options) {
    return copiesReferencedFiles(options) ||
           (holdsReferences(options) && options.family.holdsVideoReferences());
}

MasterFileFate of(const CatalogCreatorOptions& options, bool fileIsReference, bool fileIsReadable) {
    const bool copies = !fileIsReference || copiesReferencedFiles(options);
    if (!holdsReferences(options)) {
        // Tested before readability: a referenced file that is not to be copied is leftOut even
        // when it is also unreadable, never notCopied.
        if (!copies)
            return MasterFileFate::leftOut;
        return fileIsReadable ? MasterFileFate::copied : MasterFileFate::notCopied;
    }
    // Readability comes before copying here, so an unreadable file becomes an offline reference
    // even with copying switched on, and even when it lies inside the source's library.
    if (!fileIsReadable)
        return MasterFileFate::keptAsOfflineReference;
    return copies ? MasterFileFate::copied : MasterFileFate::referenced;
}

MasterFileFate ofVideo(const CatalogCreatorOptions& options, bool fileIsReference, bool fileIsReadable) {
    const MasterFileFate fate = of(options, fileIsReference, fileIsReadable);
    if (options.family.holdsVideoReferences())
        return fate;
    // Only the two fates that need a reference are replaced. A referenced, unreadable video
    // arrives as keptAsOfflineReference and becomes notCopied with copying on, leftOut with it
    // off.
    switch (fate) {
    case MasterFileFate::referenced:
        return MasterFileFate::leftOut;
    case MasterFileFate::keptAsOfflineReference:
        return copiesReferencedFiles(options) || !fileIsReference ? MasterFileFate::notCopied
                                                                  : MasterFileFate::leftOut;
    default:
        return fate;
    }
}

std::optional<std::string> readableFile(const std::string& storedPath, const VolumeProvider& provider) {
    // A name the disk holds in another case or normal form is the file, as on the Mac that wrote it.
    const auto found = found_files::regularFile(PathMapping(provider).resolve(storedPath));
    if (!found)
        return std::nullopt;
    // The path as found on disk, which can differ from storedPath in its volume, letter case or
    // normal form.
    return found->path.string();
}

bool folderIsPresent(const std::string& storedPath, const VolumeProvider& provider) {
    return found_files::folder(PathMapping(provider).resolve(storedPath)).has_value();
}

void noteKeptAsOfflineReference(CatalogCreatorResult& result, CatalogObjectProxy object,
                                const std::string& path) {
    result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                    CatalogCreatorIssueSubCategory::info(keptAsOfflineReferenceFormat(), path),
                    std::move(object));
}

std::int64_t keptAsOfflineReferenceCount(const CatalogCreatorResult& result) {
    const auto* issues = result.issues(CatalogCreatorIssueCategory::catalogContent);
    if (!issues)
        return 0;
    const std::string format = keptAsOfflineReferenceFormat();
    std::int64_t count = 0;
    // Other rows share this category, so kind and format must both match. The path is not
    // compared: matching rows with 1 and 3 objects give 4.
    for (const auto& [sub, objects] : *issues)
        if (sub.kind() == CatalogCreatorIssueSubCategory::Kind::info && sub.format() &&
            *sub.format() == format)
            count += static_cast<std::int64_t>(objects.size());
    return count;
}

} // namespace quor::master_file_fate
