#pragma once

// The two back ends of KeyedArchive and what they share.

#include "platform/KeyedArchive/KeyedArchive.h"

#include <string>
#include <string_view>

namespace quor::keyedarchive {

Bytes archiveKeyed(const ArchiveValue& root, std::size_t maxDepth);
ArchiveValue unarchiveKeyed(std::span<const std::uint8_t> data, const KeyedArchiveClasses& classes,
                            const KeyedArchiveLimits& limits);

Bytes archiveJSON(const ArchiveValue& root, std::size_t maxDepth);
ArchiveValue unarchiveJSON(std::span<const std::uint8_t> data, const KeyedArchiveClasses& classes,
                           const KeyedArchiveLimits& limits);

// A field key as stored: keys that begin with "$" get one more "$" in front.
std::string escapedKey(std::string_view key);
// The key a stored key stands for, nullopt for a key of the format itself (one "$" in front).
std::optional<std::string_view> unescapedKey(std::string_view stored);

[[noreturn]] void fail(KeyedArchiveError::Reason reason, const std::string& message);

// The budget of what a decoder may produce from an input of the given size.
std::size_t expansionBudget(std::size_t inputSize, const KeyedArchiveLimits& limits);

} // namespace quor::keyedarchive
