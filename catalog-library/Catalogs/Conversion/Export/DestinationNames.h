#pragma once

// The one mapping of a name a writer gives a folder or a file of the destination to a name the
// destination's disk takes. Every writer and layout takes its copies', previews' and folders' names
// through the run's destination (RunDestination), which maps them here, so that a photo is found under
// the same name in its folder, in the catalog's rows and in the report; the report's row of each name
// changed names the file or folder as it is on the disk (copied_files::noteRows).
//
// A name is kept byte for byte wherever the disk takes it: a Linux or a Mac disk holds "IMG?2.jpg", and
// it stays so there. Where the disk refuses the names Windows refuses, or is read by Windows (exFAT,
// FAT, NTFS even where its driver here would hold them, a Windows share: DiskFacts::windowsNames):
//   - each of ? : * " < > | \ and a control character becomes "_", as a "/" in a catalog's name
//     already does (safeComponent): "IMG?2.jpg" → "IMG_2.jpg", the name as it read, at its length;
//   - trailing dots and spaces go, as Windows drops them itself when it names a file ("IMG_1.jpg." is
//     the IMG_1.jpg a Windows user would have made); a name of nothing else is "_";
//   - a device name of Windows (CON, PRN, AUX, NUL, COM1–COM9, LPT1–LPT9, with any extension) gets a
//     "_" after it: "CON.jpg" → "CON_.jpg";
//   - the folder of photos without a date, "???" where a disk takes it, is "Undated" (in the
//     photographer's language): three underscores would tell nobody what the folder holds.
// On every disk a name longer than the disk takes (its bytes, or the UTF-16 units it counts) is cut at
// a character, its extension kept, and a name that begins with a dot, which every desktop hides (a
// catalog may hold ".jpg", "..." or "../../x.jpg" as a photo's name), gets a "_" before it.
//
// Two names are one name when a disk that folds case and normal form, or the Mac that opens the
// catalog (APFS and HFS+ fold both), takes them for one: their foldedName() is the key under which the
// layouts and the free names compare them, on every disk, ext4 included.

#include "platform/FileSystem/DiskFacts.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace quor {

// Why a name had to change before the disk takes it (the first rule it broke).
enum class NameRefusal { none, character, trailingDotOrSpace, deviceName, tooLong, hidden };

// A name as the disk takes it.
struct DiskName {
    std::string name;
    NameRefusal refusal = NameRefusal::none;
    bool changed() const { return refusal != NameRefusal::none; }
};

// One folder of a layout's path, as the layout names it: a project's name, a date's number, or the
// folder of the photos without a date.
struct LaidOutFolder {
    std::string name;
    bool undated = false;
};

class DestinationNames {
public:
    // The names `disk` takes.
    explicit DestinationNames(const DiskFacts& disk);

    // `name` (one path component, as safeComponent leaves it) as the disk takes it: a file's name,
    // whose extension is kept when it is cut, and a folder's.
    DiskName file(std::string_view name) const;
    DiskName folder(std::string_view name) const;
    // The folder the date layouts file photos without a date into.
    DiskName undatedFolder() const;
    // A layout's folder as the disk takes it.
    DiskName laidOut(const LaidOutFolder& folder) const {
        return folder.undated ? undatedFolder() : this->folder(folder.name);
    }
    // The name the photographer gave the output (the catalog, the folder tree's top folder) as one path
    // component (safeComponent, `fallback` for an empty one) that the disk of `folder` takes, the
    // folder the output goes into or the nearest of its parents that is there: a folder's name, cut
    // so that `appended`, the most the writer adds to it for a file or folder named after it
    // (" Previews.lrdata"), still fits. "Trip: 2020" is "Trip_ 2020" on exFAT, and stays on ext4.
    static std::string outputName(std::string_view name, const std::filesystem::path& folder,
                                  std::string_view fallback = "_", std::string_view appended = {});

    // The disk's format as a photographer knows it ("exFAT", "NTFS").
    const std::string& formatName() const { return _formatName; }

private:
    static constexpr std::uint32_t kMostBytes = 255;

    // Whether some name other than a hidden one needs a change here.
    bool changesNames() const { return _windowsNames || _longestBytes < kMostBytes || _longestUtf16 > 0; }
    DiskName taken(std::string_view name, bool isFile, std::string_view appended = {}) const;

    bool _windowsNames = false;
    std::uint32_t _longestBytes = kMostBytes;
    std::uint32_t _longestUtf16 = 0;
    std::string _formatName;
};

namespace destination_names {
// The name the date layouts give the folder of photos without a date where the disk takes it.
inline constexpr std::string_view undatedFolderName = "???";
// The text of the report's row of a name written otherwise: "Written as IMG_2.jpg on the exFAT disk:
// IMG?2.jpg holds a character Windows refuses in a name (…)".
std::string renamedText(const std::string& original, const std::string& written, const std::string& format,
                        NameRefusal why);
// The text of the report's row of a name that holds what no name the run writes holds, on any disk (a
// control character, a "/", bytes that are no UTF-8: safeComponent writes each as "_"), which was
// written as `written`: "Written as bell_1.jpg: bell␇1.jpg holds a control character, a \"/\" or bytes
// that are not text, which no name of a file this conversion writes holds".
std::string unwrittenCharactersText(const std::string& original, const std::string& written);
// `name` as a text can show it: each control character as its picture ("␇" for U+0007, "␡" for
// U+007F; the C1 controls as "<U+0085>") and each byte that is no UTF-8 as "�", so that a report's row
// shows what the name held.
std::string shownName(std::string_view name);
} // namespace destination_names

} // namespace quor
