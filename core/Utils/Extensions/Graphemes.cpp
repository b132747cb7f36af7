#include "core/Utils/Extensions/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/bytestream.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>

#include <algorithm>
#include <memory>
#include <string>

namespace quor {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// One character break iterator per thread: making one costs far more than using it.
icu::BreakIterator* characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            made.reset();
        return made;
    }();
    return iterator.get();
}

// Runs `body` with the thread's iterator set on `text`; false when ICU could not be set up.
template <class Body>
bool withIterator(std::string_view text, Body&& body) {
    icu::BreakIterator* iterator = characterIterator();
    if (!iterator)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    UText local = UTEXT_INITIALIZER;
    UText* utext =
        utext_openUTF8(&local, text.empty() ? "" : text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_FAILURE(status))
        return false;
    iterator->setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return false;
    }
    body(*iterator);
    // Leave the iterator on an empty text so that it keeps no pointer into `text`.
    UText empty = UTEXT_INITIALIZER;
    UText* emptyText = utext_openUTF8(&empty, "", 0, &status);
    iterator->setText(emptyText, status);
    utext_close(emptyText);
    utext_close(utext);
    return true;
}

// ASCII texts split into bytes, except that CR LF is one character.
std::vector<std::size_t> asciiBoundaries(std::string_view text) {
    std::vector<std::size_t> result{0};
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        result.push_back(i + 1);
    }
    return result;
}

} // namespace

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
    if (isAscii(text))
        return asciiBoundaries(text);
    std::vector<std::size_t> result;
    const bool done = withIterator(text, [&](icu::BreakIterator& iterator) {
        for (int32_t b = iterator.first(); b != icu::BreakIterator::DONE; b = iterator.next())
            result.push_back(static_cast<std::size_t>(b));
    });
    if (!done || result.empty() || result.back() != text.size()) {
        // Without ICU fall back to code points, which is right for all but combining sequences.
        result.assign(1, 0);
        for (std::size_t i = 1; i <= text.size(); ++i)
            if (i == text.size() || (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
                result.push_back(i);
    }
    return result;
}

std::size_t characterCount(std::string_view text) {
    return graphemeBoundaries(text).size() - 1;
}

std::optional<std::size_t> offsetAfterCharacters(std::string_view text, std::size_t count) {
    if (count == 0)
        return 0;
    // Fast path: plain ASCII characters followed by the end or another ASCII byte. Only CR LF joins
    // two ASCII bytes into one character; a non-ASCII byte may be a mark joining the one before.
    {
        std::size_t offset = 0;
        bool plain = true;
        for (std::size_t n = 0; n < count && plain; ++n) {
            if (offset >= text.size() || static_cast<unsigned char>(text[offset]) >= 0x80)
                plain = false;
            else
                offset +=
                    (text[offset] == '\r' && offset + 1 < text.size() && text[offset + 1] == '\n') ? 2 : 1;
        }
        if (plain && (offset == text.size() || static_cast<unsigned char>(text[offset]) < 0x80))
            return offset;
    }
    const auto boundaries = graphemeBoundaries(text);
    if (boundaries.size() - 1 < count)
        return std::nullopt;
    return boundaries[count];
}

std::optional<std::size_t> offsetOfLastCharacters(std::string_view text, std::size_t count) {
    if (count == 0)
        return text.size();
    {
        std::size_t offset = text.size();
        bool plain = true;
        for (std::size_t n = 0; n < count && plain; ++n) {
            if (offset == 0 || static_cast<unsigned char>(text[offset - 1]) >= 0x80)
                plain = false;
            else
                offset -= (text[offset - 1] == '\n' && offset >= 2 && text[offset - 2] == '\r') ? 2 : 1;
        }
        if (plain && (offset == 0 || static_cast<unsigned char>(text[offset - 1]) < 0x80))
            return offset;
    }
    std::optional<std::size_t> result;
    const bool done = withIterator(text, [&](icu::BreakIterator& iterator) {
        int32_t b = iterator.last();
        for (std::size_t n = 0; n < count && b != icu::BreakIterator::DONE; ++n)
            b = iterator.previous();
        if (b != icu::BreakIterator::DONE)
            result = static_cast<std::size_t>(b);
    });
    if (done)
        return result;
    const auto boundaries = graphemeBoundaries(text);
    if (boundaries.size() - 1 < count)
        return std::nullopt;
    return boundaries[boundaries.size() - 1 - count];
}

bool canonicallyEquivalent(std::string_view a, std::string_view b) {
    if (a == b)
        return true;
    if (isAscii(a) && isAscii(b))
        return false;
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return false;
    std::string na, nb;
    icu::StringByteSink<std::string> sinkA(&na), sinkB(&nb);
    nfd->normalizeUTF8(0, icu::StringPiece(a.data(), static_cast<int32_t>(a.size())), sinkA, nullptr, status);
    nfd->normalizeUTF8(0, icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), sinkB, nullptr, status);
    return U_SUCCESS(status) && na == nb;
}

std::string canonicallyComposed(std::string_view text) {
    if (isAscii(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string composed;
    icu::StringByteSink<std::string> sink(&composed);
    nfc->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                       status);
    return U_SUCCESS(status) ? composed : std::string(text);
}

std::string canonicallyDecomposed(std::string_view text) {
    if (isAscii(text))
        return std::string(text);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status))
        return std::string(text);
    std::string decomposed;
    icu::StringByteSink<std::string> sink(&decomposed);
    nfd->normalizeUTF8(0, icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink, nullptr,
                       status);
    return U_SUCCESS(status) ? decomposed : std::string(text);
}

std::string unicodeLowercased(std::string_view text) {
    if (isAscii(text)) {
        std::string lowered(text);
        for (char& c : lowered) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return lowered;
    }
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    if (unicode.isBogus())
        return std::string(text);
    unicode.toLower(icu::Locale::getRoot());
    std::string lowered;
    unicode.toUTF8String(lowered);
    return lowered;
}

std::string foldedName(std::string_view name) {
    if (isAscii(name)) {
        std::string folded(name);
        for (char& c : folded) {
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        }
        return folded;
    }
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return std::string(name);
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
    if (unicode.isBogus() || unicode.indexOf(static_cast<UChar>(0xFFFD)) >= 0)
        return std::string(name);
    // Folding a decomposed text can leave marks out of their canonical order (and a composed one can
    // fold into a sequence no longer composed): decomposed first, folded, then composed again. Each
    // character folds to one character (simple folding), as the up-case tables of exFAT and NTFS and a
    // Mac's disks compare names: none of them takes "ß" for "ss" or a ligature for its letters.
    const icu::UnicodeString decomposed = nfd->normalize(unicode, status);
    icu::UnicodeString simplyFolded;
    for (int32_t i = 0; i < decomposed.length();) {
        const UChar32 c = decomposed.char32At(i);
        simplyFolded.append(u_foldCase(c, U_FOLD_CASE_DEFAULT));
        i += U16_LENGTH(c);
    }
    const icu::UnicodeString composed = nfc->normalize(simplyFolded, status);
    if (U_FAILURE(status))
        return std::string(name);
    std::string folded;
    composed.toUTF8String(folded);
    return folded;
}

} // namespace quor
