#pragma once

// Names and user-information keys of the notifications an open catalog reader posts on the default
// notification centre, with the reader as object.

#include <string_view>

namespace quor::catalog_notifications {

// Posted when a reader starts watching its catalog files.
inline constexpr std::string_view CatalogFileContentDidStartMonitoring =
    "CatalogFileContentDidStartMonitoring";
// Posted when a reader stops watching its catalog files.
inline constexpr std::string_view CatalogFileContentDidChange = "CatalogFileContentDidChange";
// Posted when a watched catalog file was modified (with the two keys below).
inline constexpr std::string_view CatalogFileContentWillChange = "CatalogFileContentWillChange";
// Declared; not posted.
inline constexpr std::string_view CatalogFileStatusDidChange = "CatalogFileStatusDidChange";

// The path of the file that changed (text).
inline constexpr std::string_view CatalogFileContentChangePathKey = "CatalogFileContentChangePathKey";
// The reader's current CatalogSignature.
inline constexpr std::string_view CatalogFileContentChangeOldSignatureKey =
    "CatalogFileContentChangeOldSignatureKey";
// Declared; not used.
inline constexpr std::string_view CatalogFileContentChangeNewSignatureKey =
    "CatalogFileContentChangeNewSignatureKey";
inline constexpr std::string_view CatalogFileStatusChangeNewStatusKey = "CatalogFileStatusChangeNewStatusKey";

// The event flags (item modified + item is file + item metadata modified) that announce a change.
inline constexpr unsigned catalogFileChangeEventFlags = 0x11400;

} // namespace quor::catalog_notifications
