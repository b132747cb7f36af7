#pragma once

// Field types that keep the reader's per-photo records small: a catalog of a million versions holds
// a million of each record, so every field that is usually empty or that several records repeat
// costs its size a million times.
//
// - `RarelySet<T>` and `SharedText` (Catalogs/Model/CompactFields.h): a field few photos have, and
//   the master's path that the master and each of its versions answer.
// - `DigestText`: an optional text that is nearly always 32 lower-case hexadecimal digits (the
//   develop settings' MD5), kept as its 16 bytes; any other text is kept whole, off the record.
//
// All three read and assign like the std::optional they stand for, and turn into one where an
// answer is given, so the records' getters and their callers keep their forms.

#include "catalog-library/Catalogs/Model/CompactFields.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace quor {

// The two shared field types, under the names the Lightroom records use.
using compact::RarelySet;
using compact::SharedText;

class DigestText {
public:
    DigestText() = default;
    DigestText(std::nullopt_t) {}
    DigestText(std::string_view text) { assign(text); }
    DigestText(const char* text) { assign(text); }
    DigestText(const std::string& text) { assign(text); }
    DigestText(const std::optional<std::string>& text) {
        if (text)
            assign(*text);
    }

    bool has_value() const { return _hex || _other; }
    explicit operator bool() const { return has_value(); }
    // The text; only when there is one.
    std::string operator*() const {
        if (!_hex)
            return *_other;
        static constexpr char digits[] = "0123456789abcdef";
        std::string text(2 * _bytes.size(), '0');
        for (std::size_t i = 0; i < _bytes.size(); ++i) {
            text[2 * i] = digits[_bytes[i] >> 4];
            text[2 * i + 1] = digits[_bytes[i] & 0xF];
        }
        return text;
    }
    std::string value_or(std::string fallback) const { return has_value() ? **this : std::move(fallback); }
    void reset() {
        _hex = false;
        _other.reset();
    }

    std::optional<std::string> optional() const {
        return has_value() ? std::optional<std::string>(**this) : std::nullopt;
    }
    operator std::optional<std::string>() const { return optional(); }

    friend bool operator==(const DigestText& a, const DigestText& b) { return a.optional() == b.optional(); }
    friend bool operator==(const DigestText& a, const std::optional<std::string>& b) {
        return a.optional() == b;
    }
    friend bool operator==(const DigestText& a, std::nullopt_t) { return !a.has_value(); }

private:
    static int nibble(char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    }
    void assign(std::string_view text) {
        _other.reset();
        _hex = text.size() == 2 * _bytes.size();
        for (std::size_t i = 0; _hex && i < _bytes.size(); ++i) {
            const int high = nibble(text[2 * i]);
            const int low = nibble(text[2 * i + 1]);
            _hex = high >= 0 && low >= 0;
            if (_hex)
                _bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
        }
        if (!_hex)
            _other = std::string(text);
    }

    std::array<std::uint8_t, 16> _bytes{};
    bool _hex = false;
    RarelySet<std::string> _other;
};

} // namespace quor
