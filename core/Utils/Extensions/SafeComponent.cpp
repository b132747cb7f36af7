/*
 * Makes single file names out of arbitrary text and checks that joined paths stay under their
 * folder. A name goes through cleaned, which replaces characters and then limits the length, and
 * then through the reserved-name test. appendingSafeComponent joins the outcome to a folder and
 * checks it again with isPathInside. The checks are lexical: links on disk are not followed.
 */
#include "core/Utils/Extensions/SafeComponent.h"

#include "core/Base/Error.h"
#include "core/Utils/Extensions/PathText.h"

#include <unicode/utf8.h>

namespace quor {

namespace {

bool isControl(UChar32 c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

std::string replacingUnsafeCharacters(std::string_view name) {
    std::string result;
    result.reserve(name.size());
    int32_t i = 0;
    const auto length = static_cast<int32_t>(name.size());
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past one character and makes c negative for an ill-formed sequence,
        // which becomes "_". Other accepted characters are copied as their original bytes, from
        // start to i.
        U8_NEXT(name.data(), i, length, c);
        if (c < 0 || c == '/' || isControl(c))
            result += '_';
        else
            result.append(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return result;
}

std::string cleaned(std::string_view name) {
    // Replacing comes first: it never lengthens the text, and it leaves no "/" that pathExtension
    // could take for a separator.
    std::string result = replacingUnsafeCharacters(name);
    if (result.size() <= maximumComponentBytes)
        return result;
    const std::string extension = pathExtension(result);
    // Keep the extension when a useful part of the name is left in front of it.
    if (!extension.empty() && extension.size() + 1 < maximumComponentBytes / 2) {
        const std::string stem = result.substr(0, result.size() - extension.size() - 1);
        // The dot and the extension are counted in, so the total stays within
        // maximumComponentBytes.
        return truncatedUTF8(stem, maximumComponentBytes - extension.size() - 1) + "." + extension;
    }
    return truncatedUTF8(result, maximumComponentBytes);
}

bool isReserved(std::string_view name) {
    return name.empty() || name == "." || name == "..";
}

} // namespace

std::string truncatedUTF8(std::string_view name, std::size_t maxBytes) {
    if (name.size() <= maxBytes)
        return std::string(name);
    // name[end] is the first byte left out. For "aé" cut to 2 bytes, name[2] continues the é, so
    // end moves back to 1 and "a" is left.
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return std::string(name.substr(0, end));
}

// The fallback gets the same cleaning and "_" is the last resort, so the result is never empty,
// "." or "..".
std::string safeComponent(std::string_view name, std::string_view fallback) {
    std::string result = cleaned(name);
    if (!isReserved(result))
        return result;
    result = cleaned(fallback);
    return isReserved(result) ? std::string("_") : result;
}

// Compares whole elements after normalising, so "/a/bc" is not inside "/a/b". The folder counts as
// inside itself.
bool isPathInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path normalPath = path.lexically_normal();
    const std::filesystem::path normalFolder = folder.lexically_normal();
    auto p = normalPath.begin();
    for (auto f = normalFolder.begin(); f != normalFolder.end(); ++f) {
        if (f->empty() && std::next(f) == normalFolder.end())
            break; // the empty last element of a folder written with a trailing "/"
        if (p == normalPath.end() || *p != *f)
            return false;
        ++p;
    }
    // A ".." can survive normalising at the front of a relative path: "../../x" matches the folder
    // ".." once, then climbs out of it.
    for (; p != normalPath.end(); ++p)
        if (*p == "..")
            return false;
    return true;
}

std::filesystem::path appendingSafeComponent(const std::filesystem::path& folder, std::string_view name,
                                             std::string_view fallback) {
    std::filesystem::path result = folder / safeComponent(name, fallback);
    // The equality test is needed because isPathInside accepts the folder itself.
    if (!isPathInside(result, folder) || result.lexically_normal() == folder.lexically_normal())
        throw Error("The name \"" + std::string(name) + "\" does not stay inside its folder");
    return result;
}

} // namespace quor
