#include "catalog-library/Catalogs/Conversion/CopiedFiles.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreator.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "core/Localization/Localized.h"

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

void noteRows(CatalogCreatorResult& result, const WrittenPhotos& written) {
    written.forEachCopy([&](const WrittenPhoto& photo, const PhotoCopy& copy) {
        std::optional<std::string> text;
        // A name the disk does not take is said once the copy has its name, naming the file that holds
        // the photo; a name the writer's own rule gave the copy (a folder tree numbers two of one name)
        // is no change its rows followed.
        if (copy.place && copy.refusal != NameRefusal::none && copy.ownName)
            text = destination_names::renamedText(*copy.ownName, copy.place->name,
                                                  copy.place->folder.destination().names().formatName(),
                                                  copy.refusal);
        else if (copy.outcome == PhotoCopy::Outcome::madeUnderAnotherName && copy.place &&
                 copy.followed == CopyFollowed::renamed)
            text = madeUnderAnotherNameText(copy.plannedName, copy.place->name);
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
