#pragma once

// Performance signposts: the beginning and end of named intervals, and single events, written to a
// SignpostLog. Callers keep signpost identifiers as opaque values (std::any), so records and
// closures can carry one without naming its type; an interval begun with one identifier is ended
// with the same one. An opaque value that holds no signpost identifier makes the call do nothing.
//
// Every record carries the kind (begin, event, end), the name, the identifier, the log's subsystem
// and category, and the seconds on the monotonic clock, so intervals can be paired and timed from the
// log. Messages are texts, never formats: a message holding "%" or "{}" is written as it is.

#include "core/Signposts/SignpostLog.h"

#include <fmt/format.h>

#include <any>
#include <string_view>
#include <utility>

namespace quor {

using OpaqueSignpostID = std::any;

// A signpost identifier kept in a record of the caller's own.
struct StoredSignpostID {
    OpaqueSignpostID _signpostID;
};

// An identifier derived from the object's address: the same object gives the same identifier.
OpaqueSignpostID makeSignpostID(const SignpostLog& log, const void* object);
// A new identifier, different from every other one made in this process.
OpaqueSignpostID makeSignpostID(const SignpostLog& log);

enum class SignpostType { begin, event, end };

namespace detail {
// Writes one signpost record; `message` is written only when `hasMessage` is set.
void emitSignpost(const SignpostLog& log, SignpostType type, std::string_view name, SignpostID id,
                  std::string_view message, bool hasMessage);
// The identifier held by an opaque value; nullptr when it holds none.
const SignpostID* signpostID(const OpaqueSignpostID& id);

template <class... Args>
void emitFormatted(const SignpostLog& log, SignpostType type, std::string_view name,
                   const OpaqueSignpostID& id, fmt::format_string<Args...> format, Args&&... args) {
    if (!log.isEnabled())
        return;
    if (const SignpostID* held = signpostID(id))
        emitSignpost(log, type, name, *held, fmt::format(format, std::forward<Args>(args)...), true);
}
} // namespace detail

// With the exclusive identifier, for intervals that never overlap under their name.
void signpostBegin(const SignpostLog& log, std::string_view name);
void signpostEvent(const SignpostLog& log, std::string_view name);
void signpostEnd(const SignpostLog& log, std::string_view name);

// With the identifier held by `signpostID`.
void signpostBegin(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID);
void signpostEvent(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID);
void signpostEnd(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID);

// With a message.
void signpostBegin(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                   std::string_view message);
void signpostEvent(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                   std::string_view message);
void signpostEnd(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                 std::string_view message);

// With a message formatted from a compile-time format and at least one argument; nothing is
// formatted when the log is disabled.
template <class Arg, class... Args>
void signpostBegin(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                   fmt::format_string<Arg, Args...> format, Arg&& arg, Args&&... args) {
    detail::emitFormatted<Arg, Args...>(log, SignpostType::begin, name, signpostID, format,
                                        std::forward<Arg>(arg), std::forward<Args>(args)...);
}
template <class Arg, class... Args>
void signpostEvent(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                   fmt::format_string<Arg, Args...> format, Arg&& arg, Args&&... args) {
    detail::emitFormatted<Arg, Args...>(log, SignpostType::event, name, signpostID, format,
                                        std::forward<Arg>(arg), std::forward<Args>(args)...);
}
template <class Arg, class... Args>
void signpostEnd(const SignpostLog& log, std::string_view name, const OpaqueSignpostID& signpostID,
                 fmt::format_string<Arg, Args...> format, Arg&& arg, Args&&... args) {
    detail::emitFormatted<Arg, Args...>(log, SignpostType::end, name, signpostID, format,
                                        std::forward<Arg>(arg), std::forward<Args>(args)...);
}

} // namespace quor
