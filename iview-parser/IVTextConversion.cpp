#include "iview-parser/IVTextConversion.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <stdexcept>

namespace quor {

namespace {

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};

} // namespace

IVTextConverter::IVTextConverter() {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UConverter, ConverterCloser> mac(ucnv_open("macintosh", &status));
    if (U_FAILURE(status) || !mac)
        throw std::runtime_error("ICU has no Mac Roman converter");
    ucnv_setToUCallBack(mac.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    for (unsigned byte = 1; byte < 256; ++byte) {
        ucnv_reset(mac.get());
        status = U_ZERO_ERROR;
        const char in = static_cast<char>(byte);
        UChar units[4];
        const int32_t count = ucnv_toUChars(mac.get(), units, 4, &in, 1, &status);
        if (U_FAILURE(status) || count != 1 || (units[0] >= 0xD800 && units[0] <= 0xDFFF))
            continue;
        std::string utf8;
        appendUTF8(utf8, units[0]);
        for (std::size_t i = 0; i < utf8.size(); ++i)
            _macRoman[byte][i] = utf8[i];
        _macRomanLength[byte] = static_cast<std::uint8_t>(utf8.size());
    }

    status = U_ZERO_ERROR;
    _utf16 = ucnv_open("UTF-16", &status);
    if (U_FAILURE(status) || !_utf16)
        throw std::runtime_error("ICU has no UTF-16 converter");
    ucnv_setToUCallBack(_utf16, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
}

IVTextConverter::~IVTextConverter() {
    if (_utf16)
        ucnv_close(_utf16);
}

std::string_view IVTextConverter::macRoman(std::span<const std::uint8_t> bytes) {
    _out.clear();
    _out.reserve(bytes.size() * 3 + 1);
    for (const std::uint8_t byte : bytes) {
        const std::uint8_t length = _macRomanLength[byte];
        if (length == 0)
            break;
        _out.append(_macRoman[byte].data(), length);
    }
    return _out;
}

std::string_view IVTextConverter::utf16(std::span<const std::uint8_t> bytes) {
    _out.clear();
    if (bytes.empty())
        return _out;
    ucnv_reset(_utf16);
    _units.resize(bytes.size() / 2 + 1);
    const char* source = reinterpret_cast<const char*>(bytes.data());
    UChar* target = _units.data();
    UErrorCode status = U_ZERO_ERROR;
    ucnv_toUnicode(_utf16, &target, _units.data() + _units.size(), &source, source + bytes.size(), nullptr,
                   true, &status);
    // On an invalid or truncated sequence the converter stops there: what it wrote before stays.
    const std::size_t count = static_cast<std::size_t>(target - _units.data());
    _out.reserve(count * 3 + 1);
    for (std::size_t i = 0; i < count; ++i) {
        char32_t c = _units[i];
        if (c == 0)
            break;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= count || _units[i + 1] < 0xDC00 || _units[i + 1] > 0xDFFF)
                break;
            c = 0x10000 + ((c - 0xD800) << 10) + (_units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            break;
        }
        appendUTF8(_out, c);
    }
    return _out;
}

std::string_view IVTextConverter::raw(std::span<const std::uint8_t> bytes) {
    std::size_t length = 0;
    while (length < bytes.size() && bytes[length] != 0)
        ++length;
    return {reinterpret_cast<const char*>(bytes.data()), length};
}

} // namespace quor
