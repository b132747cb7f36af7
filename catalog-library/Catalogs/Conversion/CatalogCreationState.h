#pragma once

// What a catalog creator publishes while it exports (CatalogCreationState, with the finished-kind
// marks CatalogCreationStateCompletion) and the creators' errors (CatalogCreatorError).

#include "core/Base/Error.h"

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quor {

// The kinds of objects a creator has finished: an option set over 8 bits.
class CatalogCreationStateCompletion {
public:
    using RawValue = std::uint8_t;

    static constexpr RawValue masters = 1;
    static constexpr RawValue versions = 2;
    static constexpr RawValue videos = 4;
    static constexpr RawValue faces = 8;
    static constexpr RawValue albums = 16;

    constexpr CatalogCreationStateCompletion() = default;
    constexpr explicit CatalogCreationStateCompletion(RawValue rawValue) : _rawValue(rawValue) {}
    CatalogCreationStateCompletion(std::initializer_list<RawValue> members);

    constexpr RawValue rawValue() const { return _rawValue; }
    constexpr bool contains(RawValue member) const { return (_rawValue & member) == member && member != 0; }
    constexpr bool isEmpty() const { return _rawValue == 0; }
    void insert(RawValue member) { _rawValue = static_cast<RawValue>(_rawValue | member); }
    void remove(RawValue member) { _rawValue = static_cast<RawValue>(_rawValue & ~member); }
    constexpr CatalogCreationStateCompletion unionWith(CatalogCreationStateCompletion other) const {
        return CatalogCreationStateCompletion(static_cast<RawValue>(_rawValue | other._rawValue));
    }
    constexpr CatalogCreationStateCompletion intersection(CatalogCreationStateCompletion other) const {
        return CatalogCreationStateCompletion(static_cast<RawValue>(_rawValue & other._rawValue));
    }
    constexpr CatalogCreationStateCompletion symmetricDifference(CatalogCreationStateCompletion other) const {
        return CatalogCreationStateCompletion(static_cast<RawValue>(_rawValue ^ other._rawValue));
    }
    constexpr bool isSubset(CatalogCreationStateCompletion other) const {
        return (_rawValue & other._rawValue) == _rawValue;
    }
    constexpr bool isDisjoint(CatalogCreationStateCompletion other) const {
        return (_rawValue & other._rawValue) == 0;
    }

    bool operator==(const CatalogCreationStateCompletion&) const = default;

private:
    RawValue _rawValue = 0;
};

// What the disk still has to take of what an export wrote, while the export waits for it (a database
// writer's last phase: its closing checkpoints and its catalog's flush wait for the disk): the bytes
// still on their way and the bytes written in all, as the claim's finish reports its own flush
// (DestinationClaim::FinishProgress::flushing). A report of nothing left ends the wait.
struct CatalogDiskFlush {
    std::uint64_t bytesLeft = 0;
    std::uint64_t bytesInAll = 0;

    bool operator==(const CatalogDiskFlush&) const = default;
};

// One progress report of an export. An absent field leaves that part of the screen unchanged.
struct CatalogCreationState {
    std::optional<std::string> message; // already localized
    std::optional<double> mainProgress; // 0…1, overall
    std::optional<double> masterProgress;
    std::optional<double> versionProgress;
    std::optional<double> videoProgress;
    std::optional<double> albumProgress;
    std::optional<CatalogCreationStateCompletion> completionStatus;
    // The export waits for the disk (CatalogDiskFlush).
    std::optional<CatalogDiskFlush> diskFlush;

    bool operator==(const CatalogCreationState&) const = default;
};

// A report that only says `message`.
inline CatalogCreationState messageState(std::string message) {
    CatalogCreationState state;
    state.message = std::move(message);
    return state;
}

// A report that only says what the disk still has to take of what the export wrote.
inline CatalogCreationState diskFlushState(std::uint64_t bytesLeft, std::uint64_t bytesInAll) {
    CatalogCreationState state;
    state.diskFlush = CatalogDiskFlush{bytesLeft, bytesInAll};
    return state;
}

// A report that only marks the given parts complete.
inline CatalogCreationState completionState(CatalogCreationStateCompletion::RawValue members) {
    CatalogCreationState state;
    state.completionStatus = CatalogCreationStateCompletion(members);
    return state;
}

// The creators' errors: a case and its payload. The localized description is looked up in the
// catalog library's string table; what() holds it as of the moment the error was made.
class CatalogCreatorError : public Error {
public:
    enum class Code {
        invalidParameter = 0,
        cannotInitialize,
        cannotCreateDestination,
        cannotCreateMaster,
        cannotCreateVirtualCopy,
        cannotCreateVideo,
        cannotFindObject,
        cannotCreateXMP,
        cannotRunCreationSequence,
        failedToRunTask,
        unknownError,
        cancelled,
        inconsistentState,
    };

    static CatalogCreatorError invalidParameter(std::string reason);
    static CatalogCreatorError cannotInitialize(std::string reason);
    static CatalogCreatorError cannotCreateDestination(std::string reason);
    static CatalogCreatorError cannotCreateMaster(std::string reason);
    static CatalogCreatorError cannotCreateVirtualCopy(std::string reason);
    static CatalogCreatorError cannotCreateVideo(std::string reason);
    static CatalogCreatorError cannotFindObject(std::string reason);
    static CatalogCreatorError cannotCreateXMP(std::string reason);
    static CatalogCreatorError cannotRunCreationSequence(std::string reason);
    static CatalogCreatorError failedToRunTask(std::string name, std::string reason);
    static CatalogCreatorError unknownError();
    static CatalogCreatorError cancelled();
    static CatalogCreatorError inconsistentState();

    Code code() const { return _code; }
    int errorCode() const override { return static_cast<int>(_code); }
    static std::string_view errorDomain() { return "QuorCatalogKit.CatalogCreatorError"; }
    // The task name of failedToRunTask; empty for the other cases.
    const std::string& name() const { return _name; }
    // The reason of the cases with a payload; empty for the others.
    const std::string& reason() const { return _reason; }

    // The localized description, looked up now: the case's text with the payload in place of its
    // %@ markers (for failedToRunTask the name, then the reason).
    std::string errorDescription() const override;
    // The string-table key of a case (failedToRunTask uses "…cannotRunTask…").
    static std::string_view descriptionKey(Code code);

    bool operator==(const CatalogCreatorError& other) const {
        return _code == other._code && _name == other._name && _reason == other._reason;
    }

private:
    CatalogCreatorError(Code code, std::string name, std::string reason);
    Code _code;
    std::string _name;
    std::string _reason;
};

} // namespace quor
