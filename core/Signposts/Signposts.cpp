/*
 * Turns begin, event and end markers into single log records. The public overloads forward to
 * emit, which drops the marker if the log is disabled or the identifier cannot be read, and
 * otherwise has detail::emitSignpost format and log it. Identifiers come from an object's address,
 * from a shared counter, or, when the caller gives none, from the exclusive value.
 */
#include "core/Signposts/Signposts.h"

#include <atomic>
#include <chrono>

namespace quor {

namespace {

std::string_view functionName(SignpostType type) {
    switch (type) {
    case SignpostType::begin:
        return "signpostBegin";
    case SignpostType::event:
        return "signpostEvent";
    case SignpostType::end:
        return "signpostEnd";
    }
    return "signpost";
}

std::string_view kindName(SignpostType type) {
    switch (type) {
    case SignpostType::begin:
        return "begin";
    case SignpostType::event:
        return "event";
    case SignpostType::end:
        return "end";
    }
    return "";
}

void emit(const SignpostLog& log, SignpostType type, std::string_view name, const OpaqueSignpostID& id,
          std::string_view message, bool hasMessage) {
    // This test has to come first: emitSignpost uses the logger without checking it, and isEnabled
    // is false when there is none.
    if (!log.isEnabled())
        return;
    if (const SignpostID* held = detail::signpostID(id))
        detail::emitSignpost(log, type, name, *held, message, hasMessage);
}

} // namespace

OpaqueSignpostID makeSignpostID(const SignpostLog&, const void* object) {
    // The same object gives the same identifier at begin and end while it stays at its address. A
    // null pointer gives 0, the null identifier, so its signposts are not recorded.
    return SignpostID{static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(object))};
}

OpaqueSignpostID makeSignpostID(const SignpostLog&) {
    static std::atomic<std::uint64_t> counter{0};
    // The count starts at 1 below the high bit, so the first identifier is 0x8000000000000001 and
    // the second 0x8000000000000002. The atomic increment gives concurrent callers different
    // numbers.
    return SignpostID{(std::uint64_t(1) << 63) | ++counter};
}

namespace detail {

const SignpostID* signpostID(const OpaqueSignpostID& id) {
    // The pointer form of any_cast answers null for another held type instead of throwing. The
    // result points into id and must not outlive it.
    return std::any_cast<SignpostID>(&id);
}

void emitSignpost(const SignpostLog& log, SignpostType type, std::string_view name, SignpostID id,
                  std::string_view message, bool hasMessage) {
    // The null identifier records nothing.
    if (id == SignpostID::null())
        return;
    // The steady clock does not run backwards, so subtracting a begin time from its end time gives
    // a duration; the number is not a time of day.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    std::string text = fmt::format("signpost {} \"{}\" id {:#x} [{}/{}] at {:.6f}s", kindName(type), name,
                                   id.rawValue, log.subsystem(), log.category(), seconds);
    // The flag decides, not the text: an empty message that was passed still adds the colon.
    if (hasMessage) {
        text += ": ";
        text += message;
    }
    log.logger()->log(log.level(), functionName(type), __FILE__, __LINE__, std::move(text));
}

} // namespace detail

// Without an identifier, begin and end can be paired only by name; the record shows
// 0xffffffffffffffff.
void signpostBegin(const SignpostLog& log, std::string_view name) {
    emit(log, SignpostType::begin, name, SignpostID::exclusive(), {}, false);
}
void signpostEvent(const SignpostLog& log, std::string_view name) {
    emit(log, SignpostType::event, name, SignpostID::exclusive(), {}, false);
}
void signpostEnd(const SignpostLog& log, std::string_view name) {
    emit(log, SignpostType::end, name, SignpostID::exclusive(), {}, false);
}

void signpostBegin(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID) {
    emit(log, SignpostType::begin, name, signpostID, {}, false);
}
void signpostEvent(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID) {
    emit(log, SignpostType::event, name, signpostID, {}, false);
}
void signpostEnd(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID) {
    emit(log, SignpostType::end, name, signpostID, {}, false);
}

void signpostBegin(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                   std::string_view message) {
    emit(log, SignpostType::begin, name, signpostID, message, true);
}
void signpostEvent(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                   std::string_view message) {
    emit(log, SignpostType::event, name, signpostID, message, true);
}
void signpostEnd(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                 std::string_view message) {
    emit(log, SignpostType::end, name, signpostID, message, true);
}

} // namespace quor
