#pragma once

// User-perceived characters (grapheme clusters) of UTF-8 texts. The catalog code counts and compares
// texts by such characters, as the platform the catalogs come from does: "e" followed by a combining
// accent is one character, and canonically equivalent texts compare equal.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quor {

// Byte offsets of the character boundaries, 0 and text.size() included (just {0} for "").
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

std::size_t characterCount(std::string_view text);

// The byte offset at which the first `count` characters end; nothing when there are fewer.
std::optional<std::size_t> offsetAfterCharacters(std::string_view text, std::size_t count);

// The byte offset at which the last `count` characters begin; nothing when there are fewer.
std::optional<std::size_t> offsetOfLastCharacters(std::string_view text, std::size_t count);

// True when the two texts are canonically equivalent (equal after NFD normalisation).
bool canonicallyEquivalent(std::string_view a, std::string_view b);

// The text in canonical composition (NFC); invalid UTF-8 comes back unchanged.
std::string canonicallyComposed(std::string_view text);

// The text in canonical decomposition (NFD); invalid UTF-8 comes back unchanged.
std::string canonicallyDecomposed(std::string_view text);

// The text in lower case by the Unicode rules of the root locale ("Élan" → "élan"); invalid UTF-8
// sequences become U+FFFD.
std::string unicodeLowercased(std::string_view text);

// The key under which two names are one name wherever a name is compared without regard to case or
// normal form: on a disk that folds case (exFAT, FAT, NTFS as Windows reads it) and on the Mac that
// opens a catalog (APFS and HFS+ ignore both by default). Simple Unicode case folding (one character
// to one, as those disks' up-case tables map them) over canonical decomposition, in canonical
// composition ("Café" composed or decomposed, "CAFÉ" → "café"; "Straße" and "STRASSE" stay two names).
// Invalid UTF-8 comes back unchanged, so that only equal bytes match it.
std::string foldedName(std::string_view name);

} // namespace quor
