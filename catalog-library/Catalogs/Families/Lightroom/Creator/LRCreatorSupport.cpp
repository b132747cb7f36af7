/*
 * Turns metadata values into sorted search text and puts keyword nodes in order, both by one rule:
 * texts are brought to NFC and then compared as UTF-8 bytes. Both sorts compute the normalised key
 * once per element, sort the pairs stably by that key and then drop it, so what comes out keeps
 * its own spelling and equal keys keep their input order. No state is shared between calls.
 */
#include "catalog-library/Catalogs/Families/Lightroom/Creator/LRCreatorSupport.h"

#include "catalog-library/Catalogs/Model/CatalogKeywordTreeNode.h"

#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>

namespace quor {

namespace {

// Gives the composed form, so "e" followed by U+0301 equals the single U+00E9. If ICU reports an
// error at either step, the text comes back as it was given and still serves as a sort key.
std::string nfc(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    const auto source =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    const auto normalized = normalizer->normalize(source, status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

// Characters outside this list stay inside a piece: "f/2.8" and "black-and-white" each remain
// whole.
bool isSeparator(UChar32 c) {
    switch (c) {
    case ' ':
    case '#':
    case '_':
    case '[':
    case ']':
    case '(':
    case ')':
    case '{':
    case '}':
    case ',':
    case ';':
    case ':':
    case '+':
    case '=':
    case '*':
        return true;
    default:
        return false;
    }
}

bool isWhitespaceOrNewline(UChar32 c) {
    return u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

} // namespace

int compareInNameOrder(std::string_view a, std::string_view b) {
    return nfc(a).compare(nfc(b));
}

std::string searchIndexText(std::string_view value) {
    icu::UnicodeString text =
        icu::UnicodeString::fromUTF8(icu::StringPiece(value.data(), static_cast<int32_t>(value.size())));
    // The root locale keeps the result the same on every system; under a Turkish locale "I" would
    // become a dotless i.
    text.toLower(icu::Locale::getRoot());

    // Trim by code points at both ends.
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end) {
        const UChar32 c = text.char32At(start);
        if (!isWhitespaceOrNewline(c))
            break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        // Steps back one whole code point, so a surrogate pair at the end is never cut in half.
        const int32_t last = text.moveIndex32(end, -1);
        if (!isWhitespaceOrNewline(text.char32At(last)))
            break;
        end = last;
    }

    std::vector<std::string> pieces;
    icu::UnicodeString piece;
    auto flush = [&] {
        if (!piece.isEmpty()) {
            std::string utf8;
            piece.toUTF8String(utf8);
            pieces.push_back(std::move(utf8));
            piece.remove();
        }
    };
    for (int32_t i = start; i < end;) {
        const UChar32 c = text.char32At(i);
        if (isSeparator(c))
            flush();
        else
            piece.append(c);
        i += U16_LENGTH(c);
    }
    // The last piece has no separator behind it and would be lost without this call.
    flush();

    std::vector<std::pair<std::string, std::string>> keyed;
    keyed.reserve(pieces.size());
    // The key is ready before the piece is moved: std::move only casts, and the pair is built
    // after both arguments are evaluated.
    for (auto& p : pieces)
        keyed.emplace_back(nfc(p), std::move(p));
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // A value without pieces, such as "" or " # ", ends up as "/t/t": this opening mark and the
    // closing one.
    std::string result = "/t";
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        if (i > 0)
            result += "/t";
        result += keyed[i].second;
    }
    result += "/t";
    return result;
}

std::vector<std::shared_ptr<CatalogKeywordTreeNode>>
sortedKeywordNodesByName(const std::vector<std::shared_ptr<CatalogKeywordTreeNode>>& nodes) {
    std::vector<std::pair<std::string, std::shared_ptr<CatalogKeywordTreeNode>>> keyed;
    keyed.reserve(nodes.size());
    // A null node is kept and sorted too, so the result has as many entries as the input.
    for (const auto& node : nodes) {
        std::string key = "-";
        if (node && node->value() && node->value()->name())
            key = *node->value()->name();
        keyed.emplace_back(nfc(key), node);
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::shared_ptr<CatalogKeywordTreeNode>> sorted;
    sorted.reserve(keyed.size());
    for (auto& entry : keyed)
        sorted.push_back(std::move(entry.second));
    return sorted;
}

} // namespace quor
