#pragma once

// The three views the rest of the system has of an adjustment, whatever application it was read
// from. They are concepts over plain values rather than base classes, so the adjustments stay
// copyable values with stored flags:
// - ImageAdjustment: the adjustment knows its source application (`model`).
// - AdjustmentGroup: it can be switched on (`isEnabled`, a stored flag or a computed one) and can
//   change the image (`hasActiveAdjustments()`, which never looks at `isEnabled`).
// - ConvertibleAdjustment: an ImageAdjustment a stack stores, with a `description()` text.
// `AdjustmentGroupRef` is the type-erased form that lists of mixed groups hold.

#include "catalog-library/Catalogs/Model/CatalogType.h"

#include <concepts>
#include <optional>
#include <string>

namespace quor {

template <class T>
concept ImageAdjustment = requires(const T& adjustment) {
    { adjustment.model } -> std::convertible_to<CatalogType>;
};

namespace detail {
template <class T>
concept HasStoredEnabledFlag = requires(const T& group) {
    { group.isEnabled } -> std::convertible_to<bool>;
};
template <class T>
concept HasComputedEnabledFlag = requires(const T& group) {
    { group.isEnabled() } -> std::convertible_to<bool>;
};
} // namespace detail

template <class T>
concept AdjustmentGroup = (detail::HasStoredEnabledFlag<T> ||
                           detail::HasComputedEnabledFlag<T>)&&requires(const T& group) {
    { group.hasActiveAdjustments() } -> std::convertible_to<bool>;
};

template <class T>
concept ConvertibleAdjustment = ImageAdjustment<T> && requires(const T& adjustment) {
    { adjustment.description() } -> std::convertible_to<std::string>;
};

// The switch of any group, stored or computed.
template <AdjustmentGroup Group>
bool isGroupEnabled(const Group& group) {
    if constexpr (detail::HasComputedEnabledFlag<Group>)
        return group.isEnabled();
    else
        return group.isEnabled;
}

// Present, switched on and changing the image.
template <AdjustmentGroup Group>
bool isEnabledAndActive(const std::optional<Group>& group) {
    return group && isGroupEnabled(*group) && group->hasActiveAdjustments();
}

// A group of any type, seen through the two AdjustmentGroup members. It refers to the group and
// lives no longer than the value that holds it.
class AdjustmentGroupRef {
public:
    template <AdjustmentGroup Group>
    AdjustmentGroupRef(const Group& group) // NOLINT(google-explicit-constructor): any group converts
        : _group(&group),
          _isEnabled([](const void* g) { return isGroupEnabled(*static_cast<const Group*>(g)); }),
          _hasActiveAdjustments(
              [](const void* g) { return static_cast<const Group*>(g)->hasActiveAdjustments(); }) {}

    bool isEnabled() const { return _isEnabled(_group); }
    bool hasActiveAdjustments() const { return _hasActiveAdjustments(_group); }
    // The group this refers to, to tell which one a list holds.
    const void* address() const { return _group; }

private:
    const void* _group;
    bool (*_isEnabled)(const void*);
    bool (*_hasActiveAdjustments)(const void*);
};

} // namespace quor
