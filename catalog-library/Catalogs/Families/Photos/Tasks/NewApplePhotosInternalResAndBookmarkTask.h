#pragma once

// The files of one asset as the library knows them: a ZINTERNALRESOURCE row for the master file and
// one per derivative Photos expects (recipes 65747 and 65739, 65741 for a video, 65938 for an edited
// photo), and, for a master left outside the library, its ZFILESYSTEMBOOKMARK row with the path
// relative to its volume. The asset of a RAW+JPEG pair (NewApplePhotosFilePair.h) has the JPEG as its
// master file and the raw file as its alternate original (ZRESOURCETYPE 4, ZDATASTORESUBTYPE 17), with
// its own bookmark when it lies outside the library. It runs after the asset task of the same object (it
// finds its "ZASSET" entity) and after the volume tasks.
//
// It runs once the files are copied (a post-file task), and the rows name what the copy made: a copy
// that took another free name than the one planned (a file put there meanwhile) gets its rows, and the
// asset row's file name, at that name; a copy that failed leaves no row at the planned name: the asset
// becomes a reference to the file the source records (as a master whose file cannot be read, with its
// bookmark); the base files the report's row (CopiedFiles.h), as the writer's hook after the copies
// says (NewApplePhotosCatalogCreator::followCopy).
//
// Bookmark data is a macOS facility: the row is written with NULL data, which Photos accepts and
// resolves through the volume and the relative path.

#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"
#include "catalog-library/Catalogs/Conversion/DatabaseTaskFrame.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Families/Photos/Creator/NewApplePhotosTaskContext.h"
#include "catalog-library/Catalogs/Model/GenericEntityGenerator.h"
#include "core/Base/Bytes.h"
#include "platform/Volumes/VolumeProvider.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quor {

class CatalogObject;
class Database;
class ImageAdjustmentStack;
class NewApplePhotosEntityFiler;
class VersionDefinition;

class NewApplePhotosInternalResAndBookmarkTask final : public TypedDatabaseTask<NewApplePhotosTaskContext> {
public:
    struct TypeAssociatedData {
        std::int64_t zUTICONFORMANCEHINT = 0;
        std::int64_t zCOMPACTUTI = 0;
        std::int64_t zRESOURCETYPE = 0;
        Bytes zDATASTOREKEYDATA;
    };

    // `provider` tells the volume of a referenced master; it must outlive the task.
    NewApplePhotosInternalResAndBookmarkTask(std::shared_ptr<const CatalogObject> catalogObject,
                                             bool shouldCreateBookMark,
                                             const VolumeProvider& provider = VolumeProvider::system());

    const std::shared_ptr<const CatalogObject> catalogObject;
    // The master stays outside the library.
    const bool shouldCreateBookMark;
    // The written facts of the photo or video, as the run decided them (the pair it keeps as one
    // asset); null for a task run on its own, which writes no pair.
    const WrittenPhoto* photo = nullptr;
    // Which of the photo's copies holds the asset's file (WrittenPhoto::copy()): a version's own
    // original in the library (null for the photo's own: its master's version, a video, the master's
    // one copy beside the library); nothing for a file that is not copied.
    std::optional<const VersionDefinition*> copyOf;
    // By lower-case extension; an extension in another case finds no entry. One table for every
    // task (a filed task waits for the file phase, and there is one per version).
    const std::map<std::string, TypeAssociatedData>& typeAssociatedData;

    std::string description() const override { return "NewApplePhotosBookmarkCreationTask"; }
    // The photo or video whose file the rows name.
    std::optional<TaskSubject> subject(const SourceCatalog&) const override;
    std::string debugDescription() const override;

    // Counts nothing: the asset task counts the object. Fails, writing nothing, for an object without
    // a master file, a destination or an asset (new_apple_photos_task::nothingWritten); a row that
    // cannot be written throws its error.
    TaskResultPtr runTask(Database& db, NewApplePhotosTaskContext& context, TaskFilings& filings,
                          ConversionCoordinator& coordinator) override;

    struct Inputs {
        std::string uuid;
        // Absent only for a referenced file that is not here: its size is not known.
        std::optional<std::int64_t> fileSize;
        // A referenced file that is not here (its disk not connected): it keeps its place by its
        // bookmark and path, and its master resource says it is not available.
        bool fileIsMissing = false;
        // Where the writer placed (or found) the master file.
        std::string masterDestinationPath;
        bool isRawPhoto = false;
        bool isVideo = false;
        std::optional<std::int64_t> fileHeight;
        std::optional<std::int64_t> fileWidth;
        std::int64_t orientation = 1;
        std::optional<std::int64_t> previewHeight;
        std::optional<std::int64_t> previewWidth;
        std::shared_ptr<const ImageAdjustmentStack> adjustment;
        // The raw file of a RAW+JPEG pair whose asset is its JPEG (the master file above): its
        // alternate original's resource, with a bookmark of its own when it lies outside the library.
        struct PairedRaw {
            std::string destinationPath;
            // Absent when the file is not here: its resource says it is not available.
            std::optional<std::int64_t> fileSize;
            // The raw file's own stored size, not the JPEG's.
            std::optional<std::int64_t> fileHeight;
            std::optional<std::int64_t> fileWidth;
            bool bookmark = false;
        };
        std::optional<PairedRaw> pairedRaw;
        // The asset row names another file than the export planned (masterDestinationPath stands for
        // the file now): its copy took another free name, or failed and the asset is a reference to
        // the source's file (`keptAtSource`).
        bool moved = false;
        bool keptAtSource = false;
        // The master file lies outside the library: its resource has a bookmark.
        bool bookmark = false;
    };
    // The rows (and the asset row's file, when it moved); the asset's entity, or nothing without one.
    // The rows' keys are counted out of the generator, no entity filed: no later task looks them up.
    // Throws the inserts' errors.
    std::optional<GenericEntity> CreateBookMarkAndIntResEntities(const Inputs& inputs,
                                                                 NewApplePhotosEntityFiler& filer,
                                                                 Database& db) const;

private:
    // What the rows are made of; nothing for an object without a master file or a destination.
    std::optional<Inputs> gatherInputs(ConversionCoordinator& coordinator,
                                       const GenericEntityGenerator& generator) const;
    // The raw file's resource row of a RAW+JPEG pair, and its bookmark row.
    void writePairedRaw(const Inputs::PairedRaw& raw, const Inputs& inputs, const GenericEntity& asset,
                        NewApplePhotosEntityFiler& filer, Database& db) const;

    const VolumeProvider* _provider;
};

} // namespace quor
