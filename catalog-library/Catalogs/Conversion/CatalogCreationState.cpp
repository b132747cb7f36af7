/*
 * Builds the errors a catalog creator throws and the localized text that goes with them. The
 * static factories pass a case and its payload to the private constructor, which has describe()
 * compose the text for the Error base; errorDescription() runs describe() again on the stored
 * payload. The cases, the rows of kDescriptions and the range test in hasPayload() all depend on
 * the order of CatalogCreatorError::Code, so they have to change together. The constructor of the
 * completion marks is also defined here.
 */
#include "catalog-library/Catalogs/Conversion/CatalogCreationState.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Localization/Localized.h"

#include <array>

namespace quor {

// Combines the members with a bitwise or: masters and videos give 1 | 4 = 5. Duplicates change
// nothing, and an empty list leaves no bit set.
CatalogCreationStateCompletion::CatalogCreationStateCompletion(std::initializer_list<RawValue> members) {
    for (RawValue member : members)
        insert(member);
}

namespace {

// A string-table key and the note for translators passed along with it. Both views point at string
// literals.
struct Entry {
    std::string_view key;
    std::string_view comment;
};

// In the order of CatalogCreatorError::Code.
constexpr std::array<Entry, 13> kDescriptions{{
    {"CatalogCreator.Error.invalidParameter.localizedDescription",
     "Error thrown when the exporter cannot run because of an invalid parameter. Takes 1 %@ argument that is "
     "the "
     "detail of the error."},
    {"CatalogCreator.Error.cannotInitialize.localizedDescription",
     "Error thrown when the exporter cannot be initialized or cannot initialize the destination catalog. "
     "Takes 1 %@ "
     "argument that is the detail of the error."},
    {"CatalogCreator.Error.cannotCreateDestination.localizedDescription",
     "Error thrown when the exporter cannot create the destination folder for the destination catalog. Takes "
     "1 %@ "
     "argument that is the detail of the error."},
    {"CatalogCreator.Error.cannotCreateMaster.localizedDescription",
     "Error thrown when the exporter cannot create a Master image in the destination catalog. Takes 1 %@ "
     "argument "
     "that is the detail of the error."},
    {"CatalogCreator.Error.cannotCreateVirtualCopy.localizedDescription",
     "Error thrown when the exporter cannot create a virtual copy of an image in the destination catalog. "
     "Takes 1 "
     "%@ argument that is the detail of the error."},
    {"CatalogCreator.Error.cannotCreateVideo.localizedDescription",
     "Error thrown when the exporter cannot create a video in the destination catalog. Takes 1 %@ argument "
     "that is "
     "the detail of the error."},
    {"CatalogCreator.Error.cannotFindObject.localizedDescription",
     "Error thrown when the exporter cannot find an object in the source catalog that is referenced by "
     "another "
     "object, causing an internal inconsistency. Takes 1 %@ argument that is the detail of the error."},
    {"CatalogCreator.Error.cannotCreateXMP.localizedDescription",
     "Error thrown when the exporter cannot create an XMP representation of an image in the destination "
     "catalog. "
     "Takes 1 %@ argument that is the detail of the error."},
    {"CatalogCreator.Error.cannotRunCreationSequence.localizedDescription",
     "Error thrown when the exporter cannot run the sequence of tasks that will create the destination "
     "catalog. "
     "Takes 1 %@ argument that is the detail of the error."},
    {"CatalogCreator.Error.cannotRunTask.localizedDescription",
     "Error thrown when the exporter cannot run a given task that will create a part of the destination "
     "catalog. "
     "Takes 2 %@ arguments that are (1) the name of the task (2) the detail of the error."},
    {"CatalogCreator.Error.unknownError.localizedDescription",
     "Error thrown when an unknown error is thrown."},
    {"CatalogCreator.Error.cancelled.localizedDescription", "Error thrown when a long task is cancelled."},
    {"CatalogCreator.Error.inconsistentState.localizedDescription",
     "Error thrown when the state of the exporter is inconsistent."},
}};

// Relies on declaration order: codes 0 to 9, invalidParameter to failedToRunTask, carry a payload,
// while 10 to 12 do not. A new case with a payload must be declared before failedToRunTask, with
// its row at the same position in kDescriptions, or its reason will not be filled in.
bool hasPayload(CatalogCreatorError::Code code) {
    return static_cast<int>(code) <= static_cast<int>(CatalogCreatorError::Code::failedToRunTask);
}

std::string describe(CatalogCreatorError::Code code, const std::string& name, const std::string& reason) {
    // The code is the index, without a range check. A case added without a row would read past the
    // end of the array or, in the middle of the list, shift later cases onto the wrong text.
    const auto& entry = kDescriptions[static_cast<std::size_t>(code)];
    auto text = localized(entry.key, entry.comment);
    // Has to come before the general payload test, which failedToRunTask also passes: its text
    // takes two arguments, and that branch would supply only the reason.
    if (code == CatalogCreatorError::Code::failedToRunTask)
        return fillLocalizedFormat(text, {name, reason});
    if (hasPayload(code))
        return fillLocalizedFormat(text, {reason});
    return text;
}

} // namespace

// The base class is initialized before the members, so describe() reads name and reason while they
// are still intact; only then are they moved into the fields.
CatalogCreatorError::CatalogCreatorError(Code code, std::string name, std::string reason)
    : Error(describe(code, name, reason)), _code(code), _name(std::move(name)), _reason(std::move(reason)) {}

// Composes the text afresh from the stored payload, so it can differ from what() if the
// localization has changed since the error was made.
std::string CatalogCreatorError::errorDescription() const {
    return describe(_code, _name, _reason);
}

// Reads the same row as describe(), so the key cannot drift from the text shown. The code must be
// a declared enumerator, as it is used directly as an index.
std::string_view CatalogCreatorError::descriptionKey(Code code) {
    return kDescriptions[static_cast<std::size_t>(code)].key;
}

// The braces call the private constructor with code, name and reason in that order. The name stays
// empty here and in the other factories that take only a reason; both strings have the same type,
// so swapping them would still compile.
CatalogCreatorError CatalogCreatorError::invalidParameter(std::string reason) {
    return {Code::invalidParameter, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotInitialize(std::string reason) {
    return {Code::cannotInitialize, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotCreateDestination(std::string reason) {
    return {Code::cannotCreateDestination, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotCreateMaster(std::string reason) {
    return {Code::cannotCreateMaster, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotCreateVirtualCopy(std::string reason) {
    return {Code::cannotCreateVirtualCopy, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotCreateVideo(std::string reason) {
    return {Code::cannotCreateVideo, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotFindObject(std::string reason) {
    return {Code::cannotFindObject, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotCreateXMP(std::string reason) {
    return {Code::cannotCreateXMP, {}, std::move(reason)};
}
CatalogCreatorError CatalogCreatorError::cannotRunCreationSequence(std::string reason) {
    return {Code::cannotRunCreationSequence, {}, std::move(reason)};
}
// The only factory that sets a name. The name comes before the reason, matching the order in which
// describe() fills the two markers.
CatalogCreatorError CatalogCreatorError::failedToRunTask(std::string name, std::string reason) {
    return {Code::failedToRunTask, std::move(name), std::move(reason)};
}
// Without a payload, equality comes down to the code: two errors made here compare equal, as do
// two from cancelled() or inconsistentState().
CatalogCreatorError CatalogCreatorError::unknownError() {
    return {Code::unknownError, {}, {}};
}
CatalogCreatorError CatalogCreatorError::cancelled() {
    return {Code::cancelled, {}, {}};
}
CatalogCreatorError CatalogCreatorError::inconsistentState() {
    return {Code::inconsistentState, {}, {}};
}

} // namespace quor
