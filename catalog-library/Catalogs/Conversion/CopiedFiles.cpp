#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/PathText.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <map>
#include <vector>

namespace quor {

void CopyRows::withdraw(CatalogObjectType type, std::int64_t count) {
    switch (type) {
    case CatalogObjectType::master:
        _masters += count;
        break;
    case CatalogObjectType::version:
        _versions += count;
        break;
    case CatalogObjectType::preview:
        _previews += count;
        break;
    case CatalogObjectType::videoMaster:
        _videos += count;
        break;
    case CatalogObjectType::videoVersion:
        _videoVersions += count;
        break;
    default:
        break;
    }
}

TaskResultPtr CopyRows::withdrawnCounts() const {
    if (!_masters && !_versions && !_previews && !_videos && !_videoVersions)
        return TaskResult::defaultSuccess();
    auto result = std::make_shared<TaskResult>();
    result->_success = true;
    const auto counted = [](std::int64_t count) { return count ? std::optional(-count) : std::nullopt; };
    result->_masterIncrement = counted(_masters);
    result->_versionIncrement = counted(_versions);
    result->_previewIncrement = counted(_previews);
    result->_videoMasterIncrement = counted(_videos);
    result->_videoVersionIncrement = -_videoVersions;
    return result;
}

namespace {

constexpr std::string_view kFollowing = "Follow the copies";

class DatabaseFollowingTask final : public GRDBDatabaseCoordinatorTask {
public:
    explicit DatabaseFollowingTask(CatalogCreator& creator) : _creator(creator) {}
    std::string description() const override { return std::string(kFollowing); }
    TaskResultPtr runInFrame(Database& db, CoordinatorTaskContext& context, TaskFilings& filings,
                             ConversionCoordinator& coordinator) override {
        CopyRows rows(coordinator, &db, &context, &filings);
        return copied_files::follow(_creator, rows);
    }

private:
    CatalogCreator& _creator;
};

class FileFollowingTask final : public FileBasedCoordinatorTask {
public:
    explicit FileFollowingTask(CatalogCreator& creator) : _creator(creator) {}
    std::string description() const override { return std::string(kFollowing); }
    TaskResultPtr run(CoordinatorTaskContext& context, ConversionCoordinator& coordinator) override {
        CopyRows rows(coordinator, nullptr, &context);
        return copied_files::follow(_creator, rows);
    }

private:
    CatalogCreator& _creator;
};

} // namespace

namespace copied_files {

CoordinatorTaskPtr followingTask(CatalogCreator& creator, bool database) {
    if (database)
        return std::make_shared<DatabaseFollowingTask>(creator);
    return std::make_shared<FileFollowingTask>(creator);
}

TaskResultPtr follow(CatalogCreator& creator, CopyRows& rows) {
    const WrittenPhotos& written = rows.coordinator.written();
    // What the writer did, written down once every hook ran: a step that fails leaves the copies as
    // they were, with its rows.
    std::vector<std::pair<const WrittenPhoto*, PhotoCopy>> followed;
    written.forEachCopy([&](const WrittenPhoto& photo, const PhotoCopy& copy) {
        if (copy.asPlanned() || copy.followed != CopyFollowed::unchanged)
            return;
        const CopyFollowed how = creator.followCopy(photo, copy, rows);
        auto keptAt = rows.takeKeptAt();
        if (how == CopyFollowed::unchanged)
            return;
        PhotoCopy now = copy;
        now.earlier = nullptr;
        now.followed = how;
        if (how == CopyFollowed::keptAsReference) {
            now.outcome = PhotoCopy::Outcome::keptAsReference;
            now.referencedAt = std::move(keptAt);
        }
        followed.emplace_back(&photo, std::move(now));
    });
    for (auto& [photo, copy] : followed)
        written.noteCopy(*photo, std::move(copy));
    return rows.withdrawnCounts();
}

namespace {

// The photographer's own name of the photo, as the source knows it (its name, else its file's), before
// it was made one path component.
std::optional<std::string> photographersName(const WrittenPhoto& photo) {
    if (auto name = photo.name())
        return name;
    if (const auto path = photo.storedPath())
        return lastPathComponent(*path);
    return std::nullopt;
}

// The name the copy was planned under as its own, before the disk's rules changed it.
const std::string& plannedOwnName(const PhotoCopy& copy) {
    return copy.ownName ? *copy.ownName : copy.plannedName;
}

// The copies of each folder by their planned names as a disk or a Mac that folds case and normal form
// takes them: the name that kept its plain form there, so that a twin numbered beside it (a folder
// tree numbers the copies of one name) names it.
class TwinNames {
public:
    explicit TwinNames(const WrittenPhotos& written) {
        written.forEachCopy([&](const WrittenPhoto&, const PhotoCopy& copy) {
            if (copy.place && copy.place->name == copy.plannedName)
                _kept.try_emplace(keyOf(copy), copy.plannedName);
        });
    }
    // The name of another spelling that took the copy's planned name in its folder; none where the
    // copy has its own name, or where the name that took it is byte for byte the copy's own (two
    // copies of one name, which the writer's own rule numbers).
    std::optional<std::string> twinOf(const PhotoCopy& copy) const {
        if (!copy.place || copy.place->name == copy.plannedName)
            return std::nullopt;
        const auto kept = _kept.find(keyOf(copy));
        if (kept == _kept.end() || kept->second == copy.plannedName)
            return std::nullopt;
        return kept->second;
    }

private:
    static std::string keyOf(const PhotoCopy& copy) {
        return copy.place->folder.path().native() + '\0' + foldedName(copy.plannedName);
    }
    std::map<std::string, std::string> _kept;
};

} // namespace

void noteRows(CatalogCreatorResult& result, const WrittenPhotos& written) {
    const TwinNames twins(written);
    written.forEachCopy([&](const WrittenPhoto& photo, const PhotoCopy& copy) {
        std::optional<std::string> text;
        // The photographer's name holds what no name of a file the run writes holds (a control
        // character, a "/"): it was written otherwise on every disk, before the disk's own rules.
        const std::optional<std::string> own = photographersName(photo);
        const bool unsafe = own && copy.place && safeComponent(*own, "file") != *own &&
                            safeComponent(*own, "file") == plannedOwnName(copy);
        // A name the disk does not take is said once the copy has its name, naming the file that holds
        // the photo; a name the writer's own rule gave the copy (a folder tree numbers two of one name)
        // is no change its rows followed, but for a twin's (another spelling of a name in its folder,
        // one name to a Mac or to a disk that folds case), whose name it took.
        if (copy.place && copy.refusal != NameRefusal::none && copy.ownName)
            text = destination_names::renamedText(
                unsafe ? destination_names::shownName(*own) : *copy.ownName, copy.place->name,
                copy.place->folder.destination().names().formatName(), copy.refusal);
        else if (unsafe)
            text = destination_names::unwrittenCharactersText(*own, copy.place->name);
        else if (copy.outcome == PhotoCopy::Outcome::madeUnderAnotherName && copy.place &&
                 copy.followed == CopyFollowed::renamed)
            text = madeUnderAnotherNameText(copy.plannedName, copy.place->name);
        else if (const auto twin = copy.outcome == PhotoCopy::Outcome::madeUnderAnotherName
                                       ? twins.twinOf(copy)
                                       : std::nullopt)
            text = twinNumberedText(copy.plannedName, copy.place->name, *twin);
        else if (copy.outcome == PhotoCopy::Outcome::keptAsReference)
            text =
                keptAsReferenceText(copy.referencedAt.value_or(photo.storedPath().value_or(std::string())));
        // A preview is no photo of the source's: whatever its rows were, none is left of it.
        else if (photo.isPreview() && copy.notMade())
            text = previewNotCopiedText();
        if (text)
            result.addIssue(CatalogCreatorIssueCategory::catalogContent,
                            CatalogCreatorIssueSubCategory::info(*text), written_photos::objectOf(photo));
    });
}

std::string keptAsReferenceText(const std::string& path) {
    return fillLocalizedFormat(
        localized("CatalogCreator.Message.CopyKeptAsReference",
                  "The report's row of a photo or video whose copy could not be made: the destination "
                  "refers to its file where the source keeps it instead. Takes 1 %@ argument: that path.",
                  "Not copied: the copy could not be made; kept as a reference to %@"),
        {path});
}

std::string previewNotCopiedText() {
    return localized(
        "CatalogCreator.Message.PreviewNotCopied",
        "The report's row of a version's preview whose copy could not be made: the "
        "destination holds no row of it.",
        "Not copied: the copy of the preview could not be made; the destination holds nothing of "
        "it");
}

std::string twinNumberedText(const std::string& planned, const std::string& taken, const std::string& twin) {
    return fillLocalizedFormat(
        localized("CatalogCreator.Message.CopyNumberedBesideTwin",
                  "The report's row of a copy numbered beside another photo's copy of the same folder "
                  "whose name differs from its own only in case or accents: a disk that does not tell "
                  "them apart, and a Mac, would take the two for one. Takes 3 %@ arguments: its own "
                  "name, the name it took, the other photo's name.",
                  "Copied as %2$@: %1$@ is one name with %3$@ beside it wherever case and accents are not "
                  "told apart (on a Mac, on exFAT and NTFS)"),
        {planned, taken, twin});
}

std::string madeUnderAnotherNameText(const std::string& planned, const std::string& taken) {
    return fillLocalizedFormat(
        localized("CatalogCreator.Message.CopyRenamed",
                  "The report's row of a copy that took another name: its own name, or the name of its "
                  "sidecar or of its pair's other file beside it, was taken in its folder when it was "
                  "copied. Takes 2 %@ arguments: the name it was to take, the name it took.",
                  "Copied as %2$@: %1$@ or a file beside it of its base name was taken in its folder"),
        {planned, taken});
}

} // namespace copied_files

} // namespace quor
