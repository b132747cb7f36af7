/*
 * Holds either a result or an error in one object, so that a function can return a failure instead
 * of throwing it. A function returns a plain value or an Unexpected, and the converting
 * constructors of Expected build the matching state. Callers test has_value() before reading
 * either side. The general template tells the states apart by the variant's index, 0 for a value
 * and 1 for an error, while the void specialisation keeps a flag beside the error.
 */
#pragma once

// A small stand-in for std::expected: clang 14 (used for clang-tidy, clangd and the fuzz builds)
// cannot compile libstdc++'s <expected>, so the project carries its own. Only the operations the
// code base needs are here.

#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

namespace quor {

// Marks its content as an error, so that Expected<std::string, std::string> can still tell a
// failure from a value.
template <class E>
class Unexpected {
public:
    explicit Unexpected(E error) : _error(std::move(error)) {}
    const E& error() const& { return _error; }
    E& error() & { return _error; }
    E&& error() && { return std::move(_error); }

private:
    E _error;
};

template <class E>
Unexpected(E) -> Unexpected<E>;

class BadExpectedAccess : public std::logic_error {
public:
    BadExpectedAccess() : std::logic_error("value() called on an Expected holding an error") {}
};

template <class T, class E>
class Expected;

// Keeps the converting constructor of Expected from taking another Expected or an Unexpected as a
// value, which would otherwise happen for a T that accepts almost anything, such as std::any.
template <class X>
inline constexpr bool isExpectedOrUnexpected = false;
template <class T, class E>
inline constexpr bool isExpectedOrUnexpected<Expected<T, E>> = true;
template <class E>
inline constexpr bool isExpectedOrUnexpected<Unexpected<E>> = true;

// Ignoring an Expected drops its error unseen: the compiler says so.
template <class T, class E>
class [[nodiscard]] Expected {
public:
    using value_type = T;
    using error_type = E;

    // A default-made Expected is a success holding T(). The states are chosen by index rather than
    // type, so T and E may be the same type.
    Expected() requires std::is_default_constructible_v<T> : _storage(std::in_place_index<0>) {}
    Expected(const T& value) : _storage(std::in_place_index<0>, value) {}
    Expected(T&& value) : _storage(std::in_place_index<0>, std::move(value)) {}
    // A value convertible to T (a derived class's shared_ptr for a base's).
    template <class U>
    requires(!std::is_same_v<std::remove_cvref_t<U>, T> && !isExpectedOrUnexpected<std::remove_cvref_t<U>> &&
             std::is_convertible_v<U&&, T>) Expected(U&& value)
        : _storage(std::in_place_index<0>, T(std::forward<U>(value))) {}
    // G may differ from E as long as an E can be constructed from it, such as a string literal's
    // pointer for a std::string error.
    template <class G>
    Expected(const Unexpected<G>& u) : _storage(std::in_place_index<1>, u.error()) {}
    template <class G>
    Expected(Unexpected<G>&& u) : _storage(std::in_place_index<1>, std::move(u).error()) {}

    bool has_value() const { return _storage.index() == 0; }
    explicit operator bool() const { return has_value(); }

    T& value() & {
        if (!has_value())
            throw BadExpectedAccess();
        return std::get<0>(_storage);
    }
    const T& value() const& {
        if (!has_value())
            throw BadExpectedAccess();
        return std::get<0>(_storage);
    }
    // The result refers into the expiring object: move it into a variable within the same
    // expression rather than binding a reference to it.
    T&& value() && {
        if (!has_value())
            throw BadExpectedAccess();
        return std::move(std::get<0>(_storage));
    }
    // Copies the held value, and the fallback argument is evaluated by the caller even when it is
    // not used.
    template <class U>
    T value_or(U&& fallback) const& {
        return has_value() ? std::get<0>(_storage) : static_cast<T>(std::forward<U>(fallback));
    }

    // On a value, std::get throws std::bad_variant_access, not BadExpectedAccess.
    const E& error() const& { return std::get<1>(_storage); }
    E& error() & { return std::get<1>(_storage); }

    // Checked by std::get as well: on an error these four throw std::bad_variant_access, unlike
    // value().
    T& operator*() & { return std::get<0>(_storage); }
    const T& operator*() const& { return std::get<0>(_storage); }
    T* operator->() { return &std::get<0>(_storage); }
    const T* operator->() const { return &std::get<0>(_storage); }

private:
    std::variant<T, E> _storage;
};

// Success carries no data here, so a default-made object means success.
template <class E>
class [[nodiscard]] Expected<void, E> {
public:
    using value_type = void;
    using error_type = E;

    Expected() = default;
    template <class G>
    Expected(const Unexpected<G>& u) : _error(u.error()), _hasError(true) {}
    template <class G>
    Expected(Unexpected<G>&& u) : _error(std::move(u).error()), _hasError(true) {}

    bool has_value() const { return !_hasError; }
    explicit operator bool() const { return has_value(); }
    void value() const {
        if (_hasError)
            throw BadExpectedAccess();
    }
    // Unlike the general template, this does not throw on success but returns the default-made
    // error; test has_value() first.
    const E& error() const& { return _error; }
    E& error() & { return _error; }

private:
    // Exists in the success state too, so E must be default constructible.
    E _error{};
    bool _hasError = false;
};

} // namespace quor
