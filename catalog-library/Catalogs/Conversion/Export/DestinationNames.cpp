/*
 * Turns the name wanted for a file or folder into one the destination's disk takes, and words the
 * reasons for the user. The constructor reduces the disk's facts to a few limits, and the names
 * that depend on the caller's text all pass through taken(), which applies its steps in a fixed
 * order: refused characters, trailing dots and spaces, device names, a leading dot, then length.
 * The result carries the new name and the first reason that applied, which renamedText() can put
 * into a sentence. The functions in destination_names work on text alone and need no disk.
 */
#include "catalog-library/Catalogs/Conversion/Export/DestinationNames.h"

#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "catalog-library/Catalogs/Conversion/Destination/FileCopying.h"
#include "core/Base/FileDescriptor.h"
#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Graphemes.h"
#include "core/Utils/Extensions/SafeComponent.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <system_error>

#include <fcntl.h>

namespace quor {

namespace {

// Looks at single bytes, which is sound for UTF-8: the bytes of a character beyond ASCII are all
// 0x80 or above, so none of them matches here.
bool refusedByWindows(unsigned char c) {
    switch (c) {
    case '?':
    case ':':
    case '*':
    case '"':
    case '<':
    case '>':
    case '|':
    case '\\':
        return true;
    default:
        return c < 0x20;
    }
}

// `upper` must be a capital A to Z, since the lower-case form is computed from its distance to
// 'A'. The locale plays no part.
bool isAsciiLetter(char a, char upper) {
    return a == upper || a == static_cast<char>(upper - 'A' + 'a');
}

bool equalsIgnoringAsciiCase(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!isAsciiLetter(text[i], upper[i]))
            return false;
    return true;
}

// CON, PRN, AUX, NUL, COM1–COM9 and LPT1–LPT9 (Windows takes the superscript digits ¹ ² ³ there
// too), whatever their case: the names Windows opens as devices, with any extension after them.
bool isDeviceName(std::string_view base) {
    // `base` is the part before the first dot, so the whole of it has to match: "CONSOLE" is no
    // device name.
    for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"})
        if (equalsIgnoringAsciiCase(base, device))
            return true;
    if (base.size() < 4)
        return false;
    const std::string_view head = base.substr(0, 3);
    if (!equalsIgnoringAsciiCase(head, "COM") && !equalsIgnoringAsciiCase(head, "LPT"))
        return false;
    const std::string_view digit = base.substr(3);
    // COM0 and LPT0 are not matched. Two digits fail as well: "COM10" leaves "10", which is no
    // single digit and none of the superscripts below.
    if (digit.size() == 1)
        return digit[0] >= '1' && digit[0] <= '9';
    // The superscripts take two bytes each in UTF-8, so they are compared as strings and not as
    // one char.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

// The UTF-16 units of a UTF-8 text: one per character, two above U+FFFF (a four-byte sequence).
std::size_t utf16Units(std::string_view text) {
    std::size_t units = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // Continuation bytes (10xxxxxx) add nothing, so each character is counted at its first
        // byte: "é" (two bytes) gives 1, an emoji of four bytes gives 2.
        if ((byte & 0xC0) != 0x80)
            units += byte >= 0xF0 ? 2 : 1;
    }
    return units;
}

void dropTrailingDotsAndSpaces(std::string& name) {
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
}

} // namespace

// A byte limit of 0 means the disk named none, and kMostBytes stands in; a larger limit is lowered
// to it. A UTF-16 limit of 0 stays 0 and switches that check off in taken().
DestinationNames::DestinationNames(const DiskFacts& disk)
    : _windowsNames(disk.windowsNames),
      _longestBytes(std::min<std::uint32_t>(disk.longestNameBytes > 0 ? disk.longestNameBytes : kMostBytes,
                                            kMostBytes)),
      _longestUtf16(disk.longestNameUtf16), _formatName(disk.formatName) {}

DiskName DestinationNames::file(std::string_view name) const {
    return taken(name, true);
}

DiskName DestinationNames::folder(std::string_view name) const {
    return taken(name, false);
}

// Does not go through taken(). Where Windows' rules hold, the localized word is looked up once, on
// the first call, and kept for the life of the process; its refusal is `character` because the
// usual name holds question marks.
DiskName DestinationNames::undatedFolder() const {
    if (!_windowsNames)
        return {std::string(destination_names::undatedFolderName), NameRefusal::none};
    static const std::string name =
        localized("CatalogCreator.FolderName.Undated",
                  "The folder of the photos without a date in the date layouts, on a disk that takes no "
                  "\"???\" (exFAT, FAT32, NTFS): what the folder holds, in a few words",
                  "Undated");
    return {name, NameRefusal::character};
}

// `appended` is what the caller will add to the name later: it counts towards the length but is
// not part of the returned name. The name is treated as a folder's, so a cut keeps no extension.
std::string DestinationNames::outputName(std::string_view name, const std::filesystem::path& folder,
                                         std::string_view fallback, std::string_view appended) {
    const std::string component = safeComponent(name, fallback);
    std::error_code error;
    std::filesystem::path existing = std::filesystem::absolute(folder, error).lexically_normal();
    // The output folder may not exist yet, so the walk goes up to the nearest folder that does,
    // whose disk will hold it. The root is its own parent, which ends the loop.
    while (!existing.empty() && !std::filesystem::is_directory(existing, error) &&
           existing != existing.parent_path())
        existing = existing.parent_path();
    const FileDescriptor fd(::open(existing.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // With no folder to ask, the disk's limits are unknown and the name is returned without them.
    if (!fd.isOpen())
        return component;
    return DestinationNames(formatFactsOf(fd.get())).taken(component, false, appended).name;
}

DiskName DestinationNames::taken(std::string_view name, bool isFile, std::string_view appended) const {
    DiskName result{std::string(name), NameRefusal::none};
    // A name that begins with a dot is hidden on every desktop, whatever the disk: it gets a "_" before
    // it, and keeps the rest (".jpg" stays a JPEG, "_.jpg").
    const bool hidden = !name.empty() && name.front() == '.';
    if (!changesNames() && appended.empty() && !hidden)
        return result;
    std::string& text = result.name;
    // Only the first reason is kept, as the report gives one: "a?." becomes "a_" with `character`,
    // though its dot was dropped too.
    const auto because = [&](NameRefusal why) {
        if (result.refusal == NameRefusal::none)
            result.refusal = why;
    };
    if (_windowsNames) {
        for (char& c : text) {
            if (refusedByWindows(static_cast<unsigned char>(c))) {
                c = '_';
                because(NameRefusal::character);
            }
        }
        // Follows the replacement of characters and precedes the device check, so that "CON." is
        // seen as "CON" and becomes "CON_".
        const std::size_t before = text.size();
        dropTrailingDotsAndSpaces(text);
        if (text.size() != before)
            because(NameRefusal::trailingDotOrSpace);
        // A name of nothing but dots and spaces is empty by now; a name must have at least one
        // character.
        if (text.empty())
            text = "_";
        // Without a dot, find() gives npos and the whole text is the base. The "_" goes before the
        // first dot, so the extension survives: "nul.txt" becomes "nul_.txt".
        const std::size_t baseEnd = std::min(text.find('.'), text.size());
        if (isDeviceName(std::string_view(text).substr(0, baseEnd))) {
            text.insert(baseEnd, "_");
            because(NameRefusal::deviceName);
        }
    }
    // Tested on the text as it is now, not through `hidden`, since the steps above may have
    // removed the dot. It comes before the length check so that the added "_" is counted.
    if (!text.empty() && text.front() == '.') {
        text.insert(0, "_");
        because(NameRefusal::hidden);
    }
    // UTF-8 text never has more UTF-16 units than bytes, so the units are counted only when the
    // byte size exceeds that limit.
    const auto fits = [&](std::string_view candidate) {
        const std::string whole = std::string(candidate) + std::string(appended);
        return whole.size() <= _longestBytes &&
               (_longestUtf16 == 0 || whole.size() <= _longestUtf16 || utf16Units(whole) <= _longestUtf16);
    };
    if (!fits(text)) {
        because(NameRefusal::tooLong);
        // The extension is kept where a useful part of the name is left before it.
        auto [stem, extension] = isFile ? splitFileName(text) : std::pair<std::string, std::string>{text, ""};
        std::string suffix = extension.empty() ? std::string() : "." + extension;
        // An extension that takes half the limit or more is given up and the whole text is cut
        // instead. With a limit of 255 bytes, a suffix of 127 is kept and one of 128 is not.
        if (suffix.size() * 2 >= _longestBytes) {
            stem = text;
            suffix.clear();
        }
        // The longest start of the stem, cut between two characters, that fits with the suffix.
        std::string cut;
        const auto boundaries = graphemeBoundaries(stem);
        // Tries ever longer starts and stops at the first that does not fit. With a limit of 255
        // bytes and nothing appended, 300 letters "a" and ".jpg" end as 251 letters and ".jpg".
        for (std::size_t i = 1; i < boundaries.size(); ++i) {
            const std::string_view longer = std::string_view(stem).substr(0, boundaries[i]);
            if (!fits(std::string(longer) + suffix))
                break;
            cut = std::string(longer);
        }
        text = cut + suffix;
        // The cut can fall just after a dot or a space, which would bring back an ending refused
        // above. Dropping it only shortens the name, so it still fits.
        if (_windowsNames)
            dropTrailingDotsAndSpaces(text);
        if (text.empty())
            text = "_";
    }
    return result;
}

// Makes a name readable in a message, where raw control characters or broken bytes would be
// invisible or spoil the text. For display only: the result may be longer than the name and is not
// a name to write.
std::string destination_names::shownName(std::string_view name) {
    std::string shown;
    shown.reserve(name.size());
    std::size_t i = 0;
    while (i < name.size()) {
        const auto byte = static_cast<unsigned char>(name[i]);
        if (byte < 0x20) {
            // U+2400 + the code: the Control Pictures block.
            shown += "\xE2\x90";
            // The code is below 0x20, so the sum is a valid last byte of the three: 0x07 gives E2
            // 90 87, "␇".
            shown += static_cast<char>(0x80 + byte);
            ++i;
            continue;
        }
        if (byte == 0x7F) {
            shown += "\xE2\x90\xA1";
            ++i;
            continue;
        }
        if (byte < 0x80) {
            shown += static_cast<char>(byte);
            ++i;
            continue;
        }
        // One whole UTF-8 sequence, or a byte that begins none.
        const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                                  : 0;
        // The length is checked first, and the loop runs only while `whole` holds, so a sequence
        // broken off at the end of the name is never read past it.
        bool whole = length > 0 && i + length <= name.size();
        for (std::size_t k = 1; whole && k < length; ++k)
            whole = (static_cast<unsigned char>(name[i + k]) & 0xC0) == 0x80;
        if (!whole) {
            shown += "\xEF\xBF\xBD";
            // Only one byte is skipped, so that a good character right after a broken one is still
            // shown.
            ++i;
            continue;
        }
        // The C1 controls, U+0080 to U+009F, which no font pictures.
        if (length == 2 && byte == 0xC2 && static_cast<unsigned char>(name[i + 1]) < 0xA0) {
            // After the lead byte C2 the second byte equals the code point: C2 85 is shown as
            // <U+0085>.
            shown += fmt::format("<U+{:04X}>", static_cast<unsigned char>(name[i + 1]));
            i += 2;
            continue;
        }
        shown.append(name.substr(i, length));
        i += length;
    }
    return shown;
}

// The arguments are numbered in the format, so a translation may put them in another order, as the
// English text does; the list must keep original first, written second.
std::string destination_names::unwrittenCharactersText(const std::string& original,
                                                       const std::string& written) {
    return fillLocalizedFormat(
        localized("CatalogCreator.Message.Names.UnwrittenCharacters",
                  "The report's row of a photo or video whose name holds a control character, a \"/\" or "
                  "bytes that are not text, which the conversion writes as \"_\" on every disk. Takes 2 %@ "
                  "arguments: its own name (its control characters shown as their pictures, \"␇\"), the "
                  "name it is written under.",
                  "Written as %2$@: %1$@ holds a control character, a \"/\" or bytes that are not text, "
                  "which no name of a file this conversion writes holds"),
        {shownName(original), written});
}

std::string destination_names::renamedText(const std::string& original, const std::string& written,
                                           const std::string& format, NameRefusal why) {
    std::string reason;
    // Each reason is a phrase without a subject, because the sentence below puts the original name
    // before it. `none` shares the wording of `character`, so the sentence never ends without a
    // reason.
    switch (why) {
    case NameRefusal::none:
    case NameRefusal::character:
        reason = localized("CatalogCreator.Message.Names.RefusedCharacter",
                           "Why a name was written otherwise: it holds a character Windows refuses",
                           "holds a character Windows refuses in a name (? : * \" < > | \\ or a control "
                           "character)");
        break;
    case NameRefusal::trailingDotOrSpace:
        reason = localized("CatalogCreator.Message.Names.TrailingDotOrSpace",
                           "Why a name was written otherwise: it ends in a dot or a space",
                           "ends in a dot or a space, which Windows refuses in a name");
        break;
    case NameRefusal::deviceName:
        reason = localized("CatalogCreator.Message.Names.DeviceName",
                           "Why a name was written otherwise: Windows keeps it for a device (CON, NUL, …)",
                           "is a name Windows keeps for a device");
        break;
    case NameRefusal::tooLong:
        reason = localized("CatalogCreator.Message.Names.TooLong",
                           "Why a name was written otherwise: it is longer than the disk takes",
                           "is longer than the disk takes for a name");
        break;
    case NameRefusal::hidden:
        reason = localized("CatalogCreator.Message.Names.Hidden",
                           "Why a name was written otherwise: it begins with a dot, which hides a file",
                           "begins with a dot, which hides a file on every desktop");
        break;
    }
    return fillLocalizedFormat(
        localized("CatalogCreator.Message.Names.Renamed",
                  "The report's row of a photo, video or folder written under another name than its own, "
                  "as the destination's disk does not take its own. Takes 4 %@ arguments: its own name, the "
                  "name it is written under, the disk's format (exFAT, NTFS), why the disk does not take "
                  "its own name.",
                  "Written as %2$@ on the %3$@ disk: %1$@ %4$@"),
        {original, written, format, reason});
}

} // namespace quor
