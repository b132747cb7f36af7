#include "catalog-library/Catalogs/Conversion/CoordinatorTask.h"

namespace quor {

std::optional<CoordinatorTaskType> coordinator_task_type::fromRawValue(std::int64_t rawValue) {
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

std::shared_ptr<BasicTaskResult> base(bool success) {
    auto result = std::make_shared<BasicTaskResult>();
    result->_success = success;
    result->_videoVersionIncrement = 0;
    return result;
}

} // namespace

TaskResultPtr BasicTaskResult::make(bool success) {
    return base(success);
}

TaskResultPtr BasicTaskResult::make(bool success, Count masterIncrement, Count versionIncrement,
                                    Count previewIncrement) {
    auto result = base(success);
    result->_masterIncrement = masterIncrement;
    result->_versionIncrement = versionIncrement;
    result->_previewIncrement = previewIncrement;
    return result;
}

TaskResultPtr BasicTaskResult::videos(bool success, Count videoMasterIncrement, Count videoVersionIncrement) {
    auto result = base(success);
    result->_videoMasterIncrement = videoMasterIncrement;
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
    result->_videoVersionIncrement.reset();
    result->_failedTaskName = std::move(failedTaskName);
    result->_failureReason = std::move(failureReason);
    result->_failureObject = std::move(failureObject);
    return result;
}

const TaskResultPtr& BasicTaskResult::defaultSuccess() {
    static const TaskResultPtr instance = base(true);
    return instance;
}

} // namespace quor
