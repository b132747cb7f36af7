#pragma once

// One SQLite value: NULL, a 64-bit integer, a real, a text (UTF-8) or a blob. Arguments are bound
// as these values, and a row's column can be read as one when its storage class matters.

#include "core/Base/Bytes.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quor {

class DatabaseValue {
public:
    enum class StorageClass { null, integer, real, text, blob };
    using Storage = std::variant<std::nullptr_t, std::int64_t, double, std::string, Bytes>;

    DatabaseValue() : _storage(nullptr) {}
    DatabaseValue(std::nullptr_t) : _storage(nullptr) {}
    DatabaseValue(std::nullopt_t) : _storage(nullptr) {}
    // Integers of any width; `true`/`false` become 1/0. `char` is left out on purpose: a character
    // bound as its code is almost always a mistake for a one-letter text.
    template <std::integral I>
    requires(!std::same_as<I, char>) DatabaseValue(I value) : _storage(checkedInteger(value)) {}
    template <std::floating_point F>
    DatabaseValue(F value) : _storage(static_cast<double>(value)) {}
    DatabaseValue(const char* text); // nullptr gives NULL
    DatabaseValue(std::string text) : _storage(std::move(text)) {}
    DatabaseValue(std::string_view text) : _storage(std::string(text)) {}
    DatabaseValue(Bytes blob) : _storage(std::move(blob)) {}
    template <class T>
    DatabaseValue(const std::optional<T>& value) : _storage(nullptr) {
        // The stored alternative is set directly: assigning a whole DatabaseValue here trips a
        // false "may be used uninitialized" of g++ 12 at -O2.
        if (value.has_value())
            _storage = alternative(*value);
    }

    StorageClass storageClass() const { return static_cast<StorageClass>(_storage.index()); }
    bool isNull() const { return _storage.index() == 0; }
    const Storage& storage() const { return _storage; }

    bool operator==(const DatabaseValue& other) const = default;

private:
    // The alternative a value is stored as, by the rules of the constructors above.
    template <class T>
    static auto alternative(const T& value) {
        if constexpr (std::integral<T>) {
            static_assert(!std::same_as<T, char>, "a char is not bound as its code");
            return checkedInteger(value);
        } else if constexpr (std::floating_point<T>) {
            return static_cast<double>(value);
        } else if constexpr (std::same_as<T, Bytes>) {
            return value;
        } else {
            static_assert(std::is_convertible_v<const T&, std::string_view>,
                          "optional values are integers, reals, texts or blobs");
            return std::string(std::string_view(value));
        }
    }

    template <class I>
    static std::int64_t checkedInteger(I value) {
        if constexpr (std::is_unsigned_v<I> && sizeof(I) >= sizeof(std::int64_t)) {
            if (value > static_cast<std::uint64_t>(INT64_MAX))
                throwIntegerOutOfRange();
        }
        return static_cast<std::int64_t>(value);
    }
    [[noreturn]] static void throwIntegerOutOfRange();

    Storage _storage;
};

} // namespace quor
