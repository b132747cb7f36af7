#pragma once

// Field types and byte packing that keep a reader's per-photo records small: a catalog of a million
// images holds a million of each record, so every field that is usually empty or that several
// records repeat costs its size a million times.
//
// - `RarelySet<T>`: an optional kept on the heap, one pointer when empty (the usual case), for the
//   fields few photos of a catalog have. Copies copy the value.
// - `SharedText`: an optional text that copies share (a master's path, which the master and its
//   versions answer; an import session's name, which all its masters answer). The text never
//   changes once made; assigning replaces it.
// - `CompactWriter` / `CompactReader`: values packed into one buffer and read back in the same
//   order: integers as zigzag variable-length numbers, doubles as their 8 bytes, texts as a length
//   and their bytes, single bytes as they are. Every value reads back exactly as it was written.
//
// The two fields read and assign like the std::optional they stand for, and turn into one where an
// answer is given, so the records' getters and their callers keep their forms.

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quor::compact {

template <class T>
class RarelySet {
public:
    RarelySet() = default;
    RarelySet(std::nullopt_t) {}
    RarelySet(const T& value) : _value(std::make_unique<T>(value)) {}
    RarelySet(T&& value) : _value(std::make_unique<T>(std::move(value))) {}
    RarelySet(const std::optional<T>& value) : _value(value ? std::make_unique<T>(*value) : nullptr) {}
    RarelySet(std::optional<T>&& value) : _value(value ? std::make_unique<T>(std::move(*value)) : nullptr) {}
    RarelySet(const RarelySet& other) : _value(other._value ? std::make_unique<T>(*other._value) : nullptr) {}
    RarelySet(RarelySet&&) noexcept = default;
    RarelySet& operator=(const RarelySet& other) {
        if (this != &other)
            _value = other._value ? std::make_unique<T>(*other._value) : nullptr;
        return *this;
    }
    RarelySet& operator=(RarelySet&&) noexcept = default;

    bool has_value() const { return _value != nullptr; }
    explicit operator bool() const { return has_value(); }
    const T& operator*() const { return *_value; }
    T& operator*() { return *_value; }
    const T* operator->() const { return _value.get(); }
    T* operator->() { return _value.get(); }
    template <class U>
    T value_or(U&& fallback) const {
        return _value ? *_value : static_cast<T>(std::forward<U>(fallback));
    }
    void reset() { _value.reset(); }
    template <class... Arguments>
    T& emplace(Arguments&&... arguments) {
        _value = std::make_unique<T>(std::forward<Arguments>(arguments)...);
        return *_value;
    }

    std::optional<T> optional() const { return _value ? std::optional<T>(*_value) : std::nullopt; }
    operator std::optional<T>() const { return optional(); }

    friend bool operator==(const RarelySet& a, const RarelySet& b) { return a.optional() == b.optional(); }
    friend bool operator==(const RarelySet& a, const std::optional<T>& b) { return a.optional() == b; }
    friend bool operator==(const RarelySet& a, std::nullopt_t) { return !a.has_value(); }

private:
    std::unique_ptr<T> _value;
};

class SharedText {
public:
    SharedText() = default;
    SharedText(std::nullopt_t) {}
    SharedText(std::string text) : _text(std::make_shared<const std::string>(std::move(text))) {}
    SharedText(const char* text) : SharedText(std::string(text)) {}
    SharedText(const std::optional<std::string>& text)
        : _text(text ? std::make_shared<const std::string>(*text) : nullptr) {}
    SharedText(std::optional<std::string>&& text)
        : _text(text ? std::make_shared<const std::string>(std::move(*text)) : nullptr) {}

    bool has_value() const { return _text != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *_text; }
    const std::string* operator->() const { return _text.get(); }
    std::string value_or(std::string fallback) const { return _text ? *_text : std::move(fallback); }
    void reset() { _text.reset(); }

    std::optional<std::string> optional() const {
        return _text ? std::optional<std::string>(*_text) : std::nullopt;
    }
    operator std::optional<std::string>() const { return optional(); }

    friend bool operator==(const SharedText& a, const SharedText& b) { return a.optional() == b.optional(); }
    friend bool operator==(const SharedText& a, const std::optional<std::string>& b) {
        return a.optional() == b;
    }
    friend bool operator==(const SharedText& a, std::nullopt_t) { return !a.has_value(); }
    friend bool operator==(const SharedText& a, const char* b) { return a.has_value() && *a == b; }

private:
    std::shared_ptr<const std::string> _text;
};

class CompactWriter {
public:
    std::string bytes;

    void number(std::uint64_t value) {
        while (value >= 0x80) {
            bytes.push_back(static_cast<char>((value & 0x7F) | 0x80));
            value >>= 7;
        }
        bytes.push_back(static_cast<char>(value));
    }
    void integer(std::int64_t value) {
        number((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void real(double value) {
        char raw[sizeof(double)];
        std::memcpy(raw, &value, sizeof(double));
        bytes.append(raw, sizeof(double));
    }
    void text(std::string_view value) {
        number(value.size());
        bytes.append(value);
    }
    void byte(std::uint8_t value) { bytes.push_back(static_cast<char>(value)); }
};

// Reads what a CompactWriter wrote, in the order it was written; the buffer is trusted.
class CompactReader {
public:
    explicit CompactReader(const std::uint8_t* at) : _at(at) {}

    const std::uint8_t* position() const { return _at; }
    void skip(std::size_t count) { _at += count; }
    std::uint8_t byte() { return *_at++; }

    std::uint64_t number() {
        std::uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const std::uint8_t byte = *_at++;
            value |= std::uint64_t(byte & 0x7F) << shift;
            if (!(byte & 0x80))
                return value;
        }
    }
    std::int64_t integer() {
        const std::uint64_t coded = number();
        return static_cast<std::int64_t>((coded >> 1) ^ (~(coded & 1) + 1));
    }
    double real() {
        double value;
        std::memcpy(&value, _at, sizeof(double));
        _at += sizeof(double);
        return value;
    }
    // The view lives as long as the buffer.
    std::string_view text() {
        const auto size = static_cast<std::size_t>(number());
        const std::string_view value(reinterpret_cast<const char*>(_at), size);
        _at += size;
        return value;
    }

private:
    const std::uint8_t* _at;
};

} // namespace quor::compact
