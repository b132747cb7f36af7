#include "catalog-library/Catalogs/Families/Photos/Tasks/NewApplePhotosCopyPreviewTask.h"

#include "catalog-library/CatalogLog.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/ConversionCoordinator.h"
#include "catalog-library/Catalogs/Conversion/Destination/DestinationClaim.h"
#include "catalog-library/Catalogs/Conversion/MasterFileFate.h"
#include "catalog-library/Catalogs/Conversion/TaskSubjects.h"
#include "catalog-library/Catalogs/Conversion/WrittenPhotos.h"
#include "catalog-library/Catalogs/Model/CatalogPreviews.h"
#include "catalog-library/Catalogs/ReaderBase/ThumbnailHelper.h"
#include "core/Archive/ArchiveErrors.h"
#include "core/Archive/ArchiveFiles.h"
#include "core/Imaging/CGColor.h"
#include "core/Localization/Localized.h"
#include "platform/Bundle/Bundle.h"
#include "platform/Dispatch/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

namespace quor {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kRun = "run(with:coordinator:)";
constexpr double kJpegQuality = 0.8;
// The longest edge of a picture made from a master file, as for the source's thumbnails.
constexpr double kLargestEdge = 2048;

std::string placeholderText() {
    return localized("ApplePhotos.PlaceHolderTextWhenNoPreview",
                     "This text is draw over an image that can not be previewed");
}

// The best of the stored previews: the lowest quality above small, else the highest there is.
const VersionPreview* chosenPreview(const VersionPreviews& previews) {
    for (const auto& [quality, preview] : previews)
        if (quality > PreviewQuality::smallSize)
            return &preview;
    return previews.empty() ? nullptr : &previews.rbegin()->second;
}

// The master file decoded at any size up to the largest thumbnail; nothing for a file that is not
// here or does not decode.
std::optional<VersionThumbnail> masterPicture(const VersionDefinition& version) {
    const auto path = version.masterPath();
    if (!path)
        return std::nullopt;
    try {
        return ThumbnailHelper().thumbnailFromFile(*path, 1, kLargestEdge, Rotation90::noRotation);
    } catch (const std::exception& error) {
        QUOR_CATALOG_LOG(LogLevel::warning, "masterPicture", "The master {} gives no picture: {}", *path,
                         error.what());
    }
    return std::nullopt;
}

// The questions these tasks ask the reader go one at a time, whichever thread asks: the pictures
// are made on several workers, the reader is asked as it was by the one task thread.
std::mutex& readerQuestions() {
    static std::mutex mutex;
    return mutex;
}

// A version's picture as JPEG bytes, not yet written anywhere: the best stored preview, else the
// source's thumbnail or the master's picture dimmed under the placeholder text.
struct Picture {
    bool fromStoredPreview = false;
    // Whether there was a picture to encode; the bytes are absent when it could not be encoded.
    bool drawn = false;
    std::optional<Bytes> jpeg;
};

Picture makePicture(const SourceReaderQueries& queries, const VersionDefinition& version,
                    const std::string& text) {
    std::optional<VersionPreviews> previews;
    std::optional<VersionThumbnail> thumbnail;
    {
        std::lock_guard lock(readerQuestions());
        previews = queries.allPreviews(version);
        if (!previews || previews->empty())
            thumbnail = queries.storedThumbnail(version);
    }
    Picture picture;
    if (previews && !previews->empty()) {
        picture.fromStoredPreview = true;
        if (const auto* preview = chosenPreview(*previews)) {
            if (const auto image = preview->cgImage()) {
                picture.drawn = true;
                picture.jpeg = image->encodedJPEGData(kJpegQuality);
            }
        }
        return picture;
    }
    QUOR_CATALOG_LOG(LogLevel::error, kRun, "No preview avalaible for pict {} - {}",
                     version.masterPath().value_or(""), version.versionName().value_or(""));
    // The thumbnail the source gives, else any picture the master file decodes to: a master smaller
    // than the thumbnail's edge still shows itself rather than the placeholder.
    if (!thumbnail)
        thumbnail = SourceReaderQueries::masterThumbnail(version);
    if (!thumbnail)
        thumbnail = masterPicture(version);
    if (thumbnail) {
        picture.drawn = true;
        if (const auto dimmed = thumbnail->image().maskingAndPlaceHolder(CGColor::gray(0, 0.8), text))
            picture.jpeg = dimmed->encodedJPEGData(kJpegQuality);
    }
    return picture;
}

// Writes a new file at `place`, never over anything at its name (EEXIST then, even for a dangling
// link), never through a link, written down in the run's claim as the run's; a file left unfinished
// goes again. 0, or the system's error.
int writeNewFile(const DestinationPlace& place, const Bytes& bytes) {
    RunDestination& destination = place.folder.destination();
    std::shared_ptr<const FileDescriptor> folder;
    try {
        folder = destination.open(place.folder, true, "FileSystem error [Failed to write the preview]");
    } catch (const FileTaskError& refusal) {
        return refusal.systemError() != 0 ? refusal.systemError() : EACCES;
    }
    const std::error_code error = destination_files::writeNewFileAt(
        folder->get(), place.name,
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &destination.claim());
    return error ? error.value() : 0;
}

// What became of a preview's file: its picture written, else the placeholder, else why neither.
struct Written {
    bool fromStoredPreview = false;
    bool drawn = false;
    bool pictureWritten = false;
    // Something was already at the path: nothing was written over it.
    bool placeTaken = false;
    // Why the placeholder could not be written (none when it was, or when the application has none).
    std::error_code placeholderError;
};

// One preview written on a worker, handed once to its task.
class PictureSlot {
public:
    void set(Written written) {
        std::lock_guard lock(_mutex);
        _written = written;
        _done = true;
        _ready.notify_all();
    }
    void fail(std::exception_ptr error) {
        std::lock_guard lock(_mutex);
        _error = std::move(error);
        _done = true;
        _ready.notify_all();
    }
    // Waits for the worker; rethrows what making the picture threw.
    Written take() {
        std::unique_lock lock(_mutex);
        _ready.wait(lock, [this] { return _done; });
        if (_error)
            std::rethrow_exception(_error);
        return _written;
    }

private:
    std::mutex _mutex;
    std::condition_variable _ready;
    bool _done = false;
    Written _written;
    std::exception_ptr _error;
};

// The previews of the preview tasks coming next among the coordinator's file tasks, made and written
// (each at its own path, never over anything) on workers while the runner's thread runs the tasks
// before them and the copies between them. The runner runs the file tasks one by one in their order,
// and each preview task takes what became of its file in its turn, so the results come in the tasks'
// order as before. At most `window` previews are under way or waiting, which bounds the memory of
// decoded masters. Kept in the coordinator's data store: the store goes before the source whose
// questions the workers ask, and this waits for its workers; the export finishes it before it returns.
class PicturesAhead {
public:
    PicturesAhead(const ConversionCoordinator& coordinator, std::string text)
        : _coordinator(coordinator), _text(std::move(text)),
          _window(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8)) {}
    PicturesAhead(const PicturesAhead&) = delete;
    PicturesAhead& operator=(const PicturesAhead&) = delete;

    ~PicturesAhead() { finish(); }

    // Previews not started yet are not made any more; those under way are waited for.
    void finish() {
        _workers->abandoned = true;
        std::unique_lock lock(_workers->mutex);
        _workers->idle.wait(lock, [this] { return _workers->running == 0; });
    }

    // The slot of `task`'s picture, after starting the pictures of the tasks after it up to the
    // window; null when `task` is not the next file task of the run (a task run on its own).
    std::shared_ptr<PictureSlot> take(const NewApplePhotosCopyPreviewTask& task) {
        std::lock_guard lock(_mutex);
        // Once finished, a task writes its own preview.
        if (_workers->abandoned)
            return nullptr;
        const auto& tasks = _coordinator.fileTasks();
        const FileBasedCoordinatorTask* self = &task;
        std::size_t position = _cursor;
        while (position < tasks.size() && tasks[position].get() != self)
            ++position;
        if (position == tasks.size())
            return nullptr;
        _cursor = position + 1;
        // Pictures of tasks passed over (none, as the runner runs every task) are let go.
        _slots.erase(_slots.begin(), _slots.lower_bound(position));
        _scanned = std::max(_scanned, position);
        while (_slots.size() < _window && _scanned < tasks.size()) {
            const auto* next = dynamic_cast<const NewApplePhotosCopyPreviewTask*>(tasks[_scanned].get());
            if (next && next->version)
                _slots.emplace(_scanned, start(*next));
            ++_scanned;
        }
        const auto found = _slots.find(position);
        if (found == _slots.end())
            return nullptr;
        auto slot = std::move(found->second);
        _slots.erase(found);
        return slot;
    }

    // The placeholder picture's bytes, read from the application's resources once for the run (every
    // photo without a picture gets the same few kilobytes); the system's error while it cannot be read.
    const Bytes* placeholder(std::error_code& error) {
        std::lock_guard lock(_placeholderMutex);
        if (!_placeholder) {
            const auto url = Bundle::main().url("NoPreview", "jpg");
            if (!url) {
                QUOR_CATALOG_LOG(LogLevel::error, kRun, "The resource NoPreview.jpg is missing");
                return nullptr;
            }
            try {
                _placeholder = archivefiles::readFile(*url);
            } catch (const ArchiveFileError& failure) {
                error = failure.code();
            }
        }
        return _placeholder ? &*_placeholder : nullptr;
    }

    // Writes `picture` as the new file at `place`, else the placeholder when it could not be drawn or
    // written, never over anything; the run's claim lists what it makes.
    Written write(const Picture& picture, const DestinationPlace& place) {
        Written written;
        written.fromStoredPreview = picture.fromStoredPreview;
        written.drawn = picture.drawn;
        const fs::path destination = place.path();
        if (picture.drawn && picture.jpeg) {
            const int error = writeNewFile(place, *picture.jpeg);
            written.pictureWritten = error == 0;
            written.placeTaken = error == EEXIST;
            if (written.pictureWritten || written.placeTaken)
                return written;
        }
        if (picture.drawn) {
            if (picture.fromStoredPreview)
                QUOR_CATALOG_LOG(LogLevel::error, kRun, "The preview {} could not be written",
                                 destination.string());
            else
                QUOR_CATALOG_LOG(LogLevel::error, kRun, "The preview made for {} could not be written",
                                 destination.string());
        }
        std::error_code error;
        if (const auto* bytes = placeholder(error))
            if (const int failed = writeNewFile(place, *bytes); failed != 0)
                error.assign(failed, std::generic_category());
        if (error == std::errc::file_exists)
            written.placeTaken = true;
        else
            written.placeholderError = error;
        return written;
    }

private:
    struct Workers {
        std::mutex mutex;
        std::condition_variable idle;
        std::size_t running = 0;
        std::atomic<bool> abandoned{false};
    };

    // The task's file is written on the worker too: the runner's thread only reports it in its turn.
    std::shared_ptr<PictureSlot> start(const NewApplePhotosCopyPreviewTask& task) {
        auto slot = std::make_shared<PictureSlot>();
        {
            std::lock_guard lock(_workers->mutex);
            ++_workers->running;
        }
        DispatchQueue::global(QualityOfService::userInitiated)
            .async([this, slot, workers = _workers, version = task.version, place = task.place,
                    &queries = _coordinator.source().readerQueries()] {
                try {
                    slot->set(workers->abandoned ? Written{}
                                                 : write(makePicture(queries, *version, _text), place));
                } catch (...) {
                    slot->fail(std::current_exception());
                }
                std::lock_guard lock(workers->mutex);
                --workers->running;
                workers->idle.notify_all();
            });
        return slot;
    }

    const ConversionCoordinator& _coordinator;
    const std::string _text;
    const std::size_t _window;
    std::mutex _mutex;
    // The first file task not yet run, and the first not yet looked at for a picture to start.
    std::size_t _cursor = 0;
    std::size_t _scanned = 0;
    // Pictures started, by the position of their task among the file tasks.
    std::map<std::size_t, std::shared_ptr<PictureSlot>> _slots;
    std::mutex _placeholderMutex;
    std::optional<Bytes> _placeholder;
    const std::shared_ptr<Workers> _workers = std::make_shared<Workers>();
};

// The report's row of a photo the run keeps as a reference to a master file that is not on this
// machine (its decided fate), named as the report names masters; nothing for any other.
std::optional<TaskResult::Note> absentMasterNote(const ConversionCoordinator& coordinator,
                                                 const VersionDefinition& version) {
    const SourceCatalog& source = coordinator.source();
    const auto masterUuid = version.masterUuid();
    const auto master = masterUuid ? source.master(*masterUuid) : nullptr;
    const WrittenPhoto* photo = master ? coordinator.written().find(*master) : nullptr;
    if (!photo || photo->fate() != MasterFileFate::keptAsOfflineReference)
        return std::nullopt;
    return TaskResult::Note{
        localized("Photos.Preview.MasterNotHere",
                  "The report's row of a photo kept as a reference to a file that is not on this machine, "
                  "of which no preview could be made for the Photos library",
                  "No preview was made: the file is not on this machine, so a placeholder stands in"),
        master ? CatalogObjectProxy::of(*master)
               : CatalogObjectProxy::named(CatalogObjectProxy::Kind::version,
                                           task_subjects::photo(&version, nullptr).name)};
}

const CoordinatorDataKey<std::shared_ptr<PicturesAhead>>& picturesAheadKey() {
    static const CoordinatorDataKey<std::shared_ptr<PicturesAhead>> key("NewApplePhotosPreviewPicturesAhead");
    return key;
}

std::shared_ptr<PicturesAhead> picturesAhead(ConversionCoordinator& coordinator) {
    if (auto kept = coordinator.value(picturesAheadKey()))
        return *kept;
    auto made = std::make_shared<PicturesAhead>(coordinator, placeholderText());
    coordinator.setValue(picturesAheadKey(), made);
    return made;
}

} // namespace

void finishPreviewsAhead(ConversionCoordinator& coordinator) {
    if (const auto pictures = coordinator.value(picturesAheadKey()))
        (*pictures)->finish();
}

TaskResultPtr NewApplePhotosCopyPreviewTask::run(CoordinatorTaskContext&,
                                                 ConversionCoordinator& coordinator) {
    // Nothing reads the version or the path of a task that ran: the pictures made ahead are those of
    // the tasks after it, and each worker holds its own version.
    // A task that failed (or threw) keeps the photo's name for the report.
    struct LetGo {
        NewApplePhotosCopyPreviewTask& task;
        bool failed = true;
        ~LetGo() {
            if (failed && task.version)
                task._failedPhotoName = task_subjects::photo(task.version.get(), nullptr).name;
            task.version.reset();
            task.place = DestinationPlace{};
        }
    } letGo{*this};
    auto result = writePreview(coordinator);
    letGo.failed = !result || !result->success();
    return result;
}

std::optional<TaskSubject> NewApplePhotosCopyPreviewTask::subject(const SourceCatalog&) const {
    return TaskSubject{TaskSubject::Kind::preview,
                       version ? task_subjects::photo(version.get(), nullptr).name : _failedPhotoName};
}

TaskResultPtr NewApplePhotosCopyPreviewTask::writePreview(ConversionCoordinator& coordinator) const {
    if (!version)
        return TaskResult::make(true);
    const auto pictures = picturesAhead(coordinator);
    const auto madeAhead = pictures->take(*this);
    const Written written =
        madeAhead
            ? madeAhead->take()
            : pictures->write(makePicture(coordinator.source().readerQueries(), *version, placeholderText()),
                              place);
    if (written.pictureWritten)
        return written.fromStoredPreview ? TaskResult::make(true, std::nullopt, std::nullopt, 1)
                                         : TaskResult::make(true);
    // Every path is this export's own; something there already is not ours to replace. The new file's
    // own creation tells, as nothing can come between a look and the creation.
    if (written.placeTaken)
        return TaskResult::failure(
            "Preview Creation",
            localized("Photos.Preview.PlaceTaken",
                      "Why no preview of a photo was written into the Photos library: follows \"No preview "
                      "of '…' could be written: \"",
                      "a file is already where the library keeps it"),
            std::nullopt);
    if (written.placeholderError)
        return TaskResult::failure(
            "Preview Creation",
            fillLocalizedFormat(
                localized("Photos.Preview.NoPlaceholder",
                          "Why no preview of a photo was written into the Photos library: follows \"No "
                          "preview of '…' could be written: \". Takes 1 %@ parameter that is the "
                          "system's message",
                          "no picture could be made of it, and the placeholder could not be copied (%@)"),
                {written.placeholderError.message()}),
            std::nullopt);
    if (!reportsPlaceholder)
        return TaskResult::make(true);
    // A photo kept as a reference to a file that is not on this machine has nothing to make a picture
    // of: its placeholder is what keeping the reference means, not a failure of the step.
    if (!written.drawn)
        if (auto note = absentMasterNote(coordinator, *version))
            return TaskResult::noted(std::move(*note));
    return TaskResult::failure(
        "Preview Creation",
        localized("Photos.Preview.Placeholder",
                  "Why a photo has a placeholder for its preview in the Photos library: follows \"No "
                  "preview of '…' could be written: \"",
                  "no picture could be made of it, so a placeholder stands in until Photos makes one"),
        std::nullopt);
}

} // namespace quor
