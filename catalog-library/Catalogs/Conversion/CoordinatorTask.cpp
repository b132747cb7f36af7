/*
 * Builds the result objects with which tasks report success, counts and failure texts, turns a
 * stored number into a task phase, and gives tasks their default answers. Each factory fills its
 * result through a mutable pointer and hands it out as a pointer to const, so sharing one between
 * callers needs no lock. Plain outcomes and the small photo counts come from tables built on first
 * use; the other factories that take arguments allocate a new result per call.
 */
#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

#include <array>

namespace quor {

std::optional<CoordinatorTaskType> coordinator_task_type::fromRawValue(std::int64_t rawValue) {
    // The bounds are the first and last enumerators, preTask and postFileTask: 3 converts, while
    // -1 and 4 give nothing. A phase added to the enum must move the upper bound too.
    if (rawValue < 0 || rawValue > 3)
        return std::nullopt;
    return static_cast<CoordinatorTaskType>(rawValue);
}

std::optional<TaskSubject> CoordinatorTask::subject(const SourceCatalog&) const {
    return std::nullopt;
}

std::optional<CoordinatorTaskList> CoordinatorTask::secondaryDatabaseTasks(ConversionCoordinator&) {
    return std::nullopt;
}

namespace {

// Returns a pointer to a non-const result so that the factories can still set fields; it turns
// const when they return it.
std::shared_ptr<BasicTaskResult> base(bool success) {
    auto result = std::make_shared<BasicTaskResult>();
    result->_success = success;
    // Zero, not absent: a factory that leaves this field alone reports a video-version count of 0,
    // while its other unset counts stay absent.
    result->_videoVersionIncrement = 0;
    return result;
}

} // namespace

TaskResultPtr BasicTaskResult::make(bool success) {
    // A result is immutable: the two plain ones are made once (a writer's tasks return one per photo),
    // and never destroyed, so that a task still ending while the program exits finds them.
    static const auto* const plain = new std::array<TaskResultPtr, 2>{base(false), base(true)};
    return (*plain)[success ? 1 : 0];
}

TaskResultPtr BasicTaskResult::make(bool success, Count masterIncrement, Count versionIncrement,
                                    Count previewIncrement) {
    const auto made = [&] {
        auto result = base(success);
        result->_masterIncrement = masterIncrement;
        result->_versionIncrement = versionIncrement;
        result->_previewIncrement = previewIncrement;
        return result;
    };
    // An absent count fails this test, which keeps it distinct from 0 in the result and lets the
    // index below dereference all three counts.
    const auto zeroOrOne = [](const Count& count) { return count && (*count == 0 || *count == 1); };
    // Anything the table cannot represent gets a result of its own. Counts of 2, 1 and 0 would
    // otherwise give index 2 * 4 + 1 * 2 + 0 = 10, past the eight entries.
    if (!success || !zeroOrOne(masterIncrement) || !zeroOrOne(versionIncrement) ||
        !zeroOrOne(previewIncrement))
        return made();
    // A photo's task counts each kind at most once: those successes are made once each (and kept, as
    // the plain ones are).
    static const auto* const shared = [] {
        auto* results = new std::array<TaskResultPtr, 8>;
        // The index packs the counts as bits, master highest and preview lowest: entry 5 (binary
        // 101) holds master 1, version 0, preview 1.
        for (std::size_t i = 0; i < results->size(); ++i) {
            auto result = base(true);
            result->_masterIncrement = static_cast<std::int64_t>((i >> 2) & 1);
            result->_versionIncrement = static_cast<std::int64_t>((i >> 1) & 1);
            result->_previewIncrement = static_cast<std::int64_t>(i & 1);
            (*results)[i] = std::move(result);
        }
        return results;
    }();
    // These weights must match the shifts that filled the table: master 1, version 0, preview 1
    // gives 4 + 0 + 1 = 5.
    return (
        *shared)[static_cast<std::size_t>(*masterIncrement * 4 + *versionIncrement * 2 + *previewIncrement)];
}

TaskResultPtr BasicTaskResult::videos(bool success, Count videoMasterIncrement, Count videoVersionIncrement) {
    auto result = base(success);
    result->_videoMasterIncrement = videoMasterIncrement;
    // Replaces the 0 set by base(), so an absent argument leaves this count absent.
    result->_videoVersionIncrement = videoVersionIncrement;
    return result;
}

TaskResultPtr BasicTaskResult::albums(bool success, Count albumIncrement, Count extraAlbumIncrement) {
    auto result = base(success);
    result->_albumIncrement = albumIncrement;
    result->_extraAlbumIncrement = extraAlbumIncrement;
    return result;
}

TaskResultPtr BasicTaskResult::faces(Count faceIncrement) {
    auto result = base(true);
    result->_faceIncrement = faceIncrement;
    return result;
}

TaskResultPtr BasicTaskResult::keywords(Count keywordIncrement) {
    auto result = base(true);
    result->_keywordIncrement = keywordIncrement;
    return result;
}

TaskResultPtr BasicTaskResult::stacks(bool success, Count stackIncrement, Text failedTaskName,
                                      Text failureReason) {
    auto result = base(success);
    result->_stackIncrement = stackIncrement;
    result->_failedTaskName = std::move(failedTaskName);
    result->_failureReason = std::move(failureReason);
    return result;
}

TaskResultPtr BasicTaskResult::keywords(bool success, Count keywordIncrement, Text failedTaskName,
                                        Text failureReason) {
    auto result = base(success);
    result->_keywordIncrement = keywordIncrement;
    result->_failedTaskName = std::move(failedTaskName);
    result->_failureReason = std::move(failureReason);
    return result;
}

TaskResultPtr BasicTaskResult::failedAlbums(Count albumIncrement, Count extraAlbumIncrement,
                                            Text failedTaskName, Text failureReason) {
    auto result = base(false);
    result->_albumIncrement = albumIncrement;
    result->_extraAlbumIncrement = extraAlbumIncrement;
    result->_failedTaskName = std::move(failedTaskName);
    result->_failureReason = std::move(failureReason);
    return result;
}

TaskResultPtr BasicTaskResult::failure(Text failedTaskName, Text failureReason, Text failureObject) {
    auto result = base(false);
    // Clears the 0 set by base(), so this result carries no count at all, unlike the failures
    // built by the other factories.
    result->_videoVersionIncrement.reset();
    result->_failedTaskName = std::move(failedTaskName);
    result->_failureReason = std::move(failureReason);
    result->_failureObject = std::move(failureObject);
    return result;
}

TaskResultPtr BasicTaskResult::noted(Note note) {
    auto result = base(true);
    result->_note = std::make_shared<const Note>(std::move(note));
    return result;
}

const TaskResultPtr& BasicTaskResult::defaultSuccess() {
    static const TaskResultPtr instance = base(true);
    return instance;
}

} // namespace quor
