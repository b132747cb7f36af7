/*
 * Collects what happened during a conversion and turns it into summary lines, a tab-separated
 * report and a log text. Issues reach the result through addIssue, which files the affected object
 * in a list per category and subcategory and finds that list through a small hash table. Next to
 * the lists run expected, actual and lost counts, fed by task results and direct calls. The
 * mismatch, preview and timing methods read those counts and dates and file their findings as
 * further issues, so they belong after the work they describe. The table stores positions in the
 * lists, so the two must be cleared together.
 */
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"

#include "core/Localization/Localized.h"
#include "core/Utils/Extensions/Numeric.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <stdexcept>

namespace quor {

// ---------------------------------------------------------------- formats and lists

std::string fillLocalizedFormat(std::string_view format, const std::vector<std::string>& arguments) {
    // Walks the format once and copies everything but the markers. With the arguments "a" and "b",
    // "%2$@ then %1$@" gives "b then a". Inserted arguments are not scanned again, so a percent
    // sign in a file name stays as it is.
    std::string out;
    out.reserve(format.size() + 16);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char c = format[i];
        // A percent sign at the very end has nothing after it to read and is kept as text.
        if (c != '%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        if (format[i + 1] == '%') {
            out.push_back('%');
            ++i;
            continue;
        }
        // An optional position "N$", optional length modifiers, then the conversion.
        std::size_t j = i + 1;
        // Zero means that the marker names no position; written positions count from 1.
        std::size_t position = 0;
        std::size_t digitsEnd = j;
        // The digits are read ahead with a second index, and `j` moves past them only when a "$"
        // follows. In "%5d" it therefore stays on the 5, which is no conversion letter, and the
        // text is left as written.
        while (digitsEnd < format.size() && std::isdigit(static_cast<unsigned char>(format[digitsEnd])))
            ++digitsEnd;
        if (digitsEnd > j && digitsEnd < format.size() && format[digitsEnd] == '$') {
            position = static_cast<std::size_t>(
                std::strtoul(std::string(format.substr(j, digitsEnd - j)).c_str(), nullptr, 10));
            j = digitsEnd + 1;
        }
        // Skips length modifiers, so "%lld" and "%d" are filled alike; the arguments are already
        // strings.
        while (j < format.size() &&
               (format[j] == 'l' || format[j] == 'q' || format[j] == 'h' || format[j] == 'z'))
            ++j;
        if (j < format.size() &&
            (format[j] == '@' || format[j] == 'd' || format[j] == 'i' || format[j] == 'u')) {
            // The running counter moves only for markers without a position, so in "%2$@ %@" the
            // second marker takes the first argument.
            const std::size_t index = position > 0 ? position - 1 : next++;
            // A marker without a matching argument is dropped and nothing is put in its place.
            if (index < arguments.size())
                out += arguments[index];
            i = j;
            continue;
        }
        // Only the percent sign is copied here. The characters after it are handled by the next
        // turns of the loop.
        out.push_back(c); // not a marker we fill: kept as written
    }
    return out;
}

// Works on a copy, so the caller's list keeps its order. Sorted, "b" and "a" give two lines, "• a"
// and "• b", with no line break at the end; an empty list gives an empty text.
std::string issueBulletList(const std::vector<std::string>& texts, bool sorted) {
    std::vector<std::string> lines = texts;
    if (sorted)
        std::stable_sort(lines.begin(), lines.end()); // UTF-8 byte order is code-point order
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += '\n';
        out += "\u2022 ";
        out += lines[i];
    }
    return out;
}

// ---------------------------------------------------------------- categories

const std::vector<CatalogCreatorIssueCategory>& catalog_creator_issue_category::allCases() {
    // Built on the first call and then shared, so callers may keep the reference.
    static const std::vector<CatalogCreatorIssueCategory> cases{
        CatalogCreatorIssueCategory::catalogStructure, CatalogCreatorIssueCategory::catalogContent,
        CatalogCreatorIssueCategory::catalogEdits,     CatalogCreatorIssueCategory::catalogUsage,
        CatalogCreatorIssueCategory::timing,           CatalogCreatorIssueCategory::taskError};
    return cases;
}

// These are translation keys, so changing one here cuts the category off from its translated name.
std::string_view catalog_creator_issue_category::key(CatalogCreatorIssueCategory category) {
    switch (category) {
    case CatalogCreatorIssueCategory::catalogStructure:
        return "CatalogCreatorIssueCategory.Structure";
    case CatalogCreatorIssueCategory::catalogContent:
        return "CatalogCreatorIssueCategory.Content";
    case CatalogCreatorIssueCategory::catalogEdits:
        return "CatalogCreatorIssueCategory.Edits";
    case CatalogCreatorIssueCategory::catalogUsage:
        return "CatalogCreatorIssueCategory.Usage";
    case CatalogCreatorIssueCategory::timing:
        return "CatalogCreatorIssueCategory.Timing";
    case CatalogCreatorIssueCategory::taskError:
        break;
    }
    return "CatalogCreatorIssueCategory.TaskError";
}

std::string catalog_creator_issue_category::localizedName(CatalogCreatorIssueCategory category) {
    return localized(key(category), "Name of an issue category of the conversion report");
}

// The task error category has the icon "Warning"; the other icon names match the last part of the
// category's key.
std::string_view catalog_creator_issue_category::iconName(CatalogCreatorIssueCategory category) {
    switch (category) {
    case CatalogCreatorIssueCategory::catalogStructure:
        return "Structure";
    case CatalogCreatorIssueCategory::catalogContent:
        return "Content";
    case CatalogCreatorIssueCategory::catalogEdits:
        return "Edits";
    case CatalogCreatorIssueCategory::catalogUsage:
        return "Usage";
    case CatalogCreatorIssueCategory::timing:
        return "Timing";
    case CatalogCreatorIssueCategory::taskError:
        break;
    }
    return "Warning";
}

// ---------------------------------------------------------------- subcategories

namespace {

using SubKind = CatalogCreatorIssueSubCategory::Kind;

// Untranslated names for the log text of a count mismatch; the details shown to the user take
// catalog_object_type::localizedName instead.
std::string_view objectTypeCaseName(CatalogObjectType type) {
    switch (type) {
    case CatalogObjectType::library:
        return "library";
    case CatalogObjectType::master:
        return "master";
    case CatalogObjectType::version:
        return "version";
    case CatalogObjectType::videoMaster:
        return "videoMaster";
    case CatalogObjectType::videoVersion:
        return "videoVersion";
    case CatalogObjectType::importSession:
        return "importSession";
    case CatalogObjectType::album:
        return "album";
    case CatalogObjectType::face:
        return "face";
    case CatalogObjectType::project:
        return "project";
    case CatalogObjectType::folder:
        return "folder";
    case CatalogObjectType::keyword:
        return "keyword";
    case CatalogObjectType::preset:
        return "preset";
    case CatalogObjectType::adjustment:
        return "adjustment";
    case CatalogObjectType::stack:
        return "stack";
    case CatalogObjectType::preview:
        break;
    }
    return "preview";
}

// Keys of the short label of an issue type. mismatchCount and taskFailed need the
// ".ShortDescription" ending because their plain keys already hold the longer details text, which
// for a mismatch has three markers to fill.
std::string_view issueTypeKey(SubKind kind) {
    switch (kind) {
    case SubKind::missingConceptInDestination:
        return "CatalogCreatorIssueSubCategory.MissingConcept";
    case SubKind::missingFeatureInDestination:
        return "CatalogCreatorIssueSubCategory.MissingFeatureInDestination";
    case SubKind::extraStructureInDestination:
        return "CatalogCreatorIssueSubCategory.ExtraStructureInDestination";
    case SubKind::corruptedDataInSource:
        return "CatalogCreatorIssueSubCategory.CorruptedDataInSource";
    case SubKind::missingDataInSource:
        return "CatalogCreatorIssueSubCategory.MissingDataInSource";
    case SubKind::unsupportedMasterFormat:
        return "CatalogCreatorIssueSubCategory.UnsupportedMasterFormat";
    case SubKind::missingDataInDestination:
        return "CatalogCreatorIssueSubCategory.MissingDataInDestination";
    case SubKind::missingFile:
        return "CatalogCreatorIssueSubCategory.MissingFile";
    case SubKind::missingFileInfo:
        return "CatalogCreatorIssueSubCategory.MissingFileInfo";
    case SubKind::mismatchCount:
        return "CatalogCreatorIssueSubCategory.MismatchCount.ShortDescription";
    case SubKind::info:
        return "CatalogCreatorIssueSubCategory.Info";
    case SubKind::message:
        return "CatalogCreatorIssueSubCategory.Message";
    case SubKind::taskFailed:
        break;
    }
    return "CatalogCreatorIssueSubCategory.TaskFailed.ShortDescription";
}

// The ".Description" and ".WithLabels" keys of the five named kinds and info.
std::string_view namedKindKey(SubKind kind) {
    // Other kinds get an empty key, so withLabels and detailsText call this just for the six kinds
    // listed. A further kind sent through them needs its case here first.
    switch (kind) {
    case SubKind::missingConceptInDestination:
        return "CatalogCreatorIssueSubCategory.MissingConcept";
    case SubKind::missingFeatureInDestination:
        return "CatalogCreatorIssueSubCategory.MissingFeatureInDestination";
    case SubKind::extraStructureInDestination:
        return "CatalogCreatorIssueSubCategory.ExtraStructureInDestination";
    case SubKind::unsupportedMasterFormat:
        return "CatalogCreatorIssueSubCategory.UnsupportedMasterFormat";
    case SubKind::missingDataInDestination:
        return "CatalogCreatorIssueSubCategory.MissingDataInDestination";
    case SubKind::info:
        return "CatalogCreatorIssueSubCategory.Info";
    default:
        return {};
    }
}

std::string taskFailedText() {
    return localized("CatalogCreatorIssueSubCategory.TaskFailed",
                     "Description of the `TaskFailed` issue subcategory");
}

// The whole bulleted list goes in as one argument, so the translation places it with a single
// marker whatever the number of labels.
std::string withLabels(SubKind kind, const std::vector<std::string>& labels, bool sorted) {
    const std::string key = std::string(namedKindKey(kind)) + ".WithLabels";
    return fillLocalizedFormat(
        localized(key, "A summary line of an issue subcategory. Takes 1 %@ parameter that is "
                       "the list as a multiline"),
        {issueBulletList(labels, sorted)});
}

} // namespace

// Defines the factory of a kind that carries a text. The macro argument is both the method's name
// and the Kind case, so the two must be spelled alike.
#define QUOR_SUBCATEGORY_WITH_TEXT(name)                                                                     \
    CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::name(std::string text) {                  \
        CatalogCreatorIssueSubCategory sub(Kind::name);                                                      \
        sub._text = std::move(text);                                                                         \
        return sub;                                                                                          \
    }
// The same for kinds that say everything by their kind and carry no text.
#define QUOR_SUBCATEGORY_PLAIN(name)                                                                         \
    CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::name() {                                  \
        return CatalogCreatorIssueSubCategory(Kind::name);                                                   \
    }

// mismatchCount is not in this list because it takes a type and two numbers; it is written out
// further down.
QUOR_SUBCATEGORY_WITH_TEXT(missingConceptInDestination)
QUOR_SUBCATEGORY_WITH_TEXT(missingFeatureInDestination)
QUOR_SUBCATEGORY_WITH_TEXT(extraStructureInDestination)
QUOR_SUBCATEGORY_WITH_TEXT(unsupportedMasterFormat)
QUOR_SUBCATEGORY_WITH_TEXT(missingDataInDestination)
QUOR_SUBCATEGORY_WITH_TEXT(info)
QUOR_SUBCATEGORY_WITH_TEXT(message)
QUOR_SUBCATEGORY_PLAIN(corruptedDataInSource)
QUOR_SUBCATEGORY_PLAIN(missingDataInSource)
QUOR_SUBCATEGORY_PLAIN(missingFile)
QUOR_SUBCATEGORY_PLAIN(missingFileInfo)
QUOR_SUBCATEGORY_PLAIN(taskFailed)

#undef QUOR_SUBCATEGORY_WITH_TEXT
#undef QUOR_SUBCATEGORY_PLAIN

CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::info(std::string format,
                                                                    std::string argument) {
    // Keeps the format and its argument apart instead of the finished text, so that many issues
    // can share one format string. With "%@ was skipped" and "a.jpg", text() later gives "a.jpg
    // was skipped".
    CatalogCreatorIssueSubCategory sub(Kind::info);
    sub._text = std::move(argument);
    sub._format = std::make_shared<const std::string>(std::move(format));
    return sub;
}

// The text is filled anew on each call when there is a format; without one the stored text is
// already complete.
std::string CatalogCreatorIssueSubCategory::text() const {
    return _format ? fillLocalizedFormat(*_format, {_text}) : _text;
}

// Returns a copy that differs only in the format it points to. keptForm calls it with a format of
// equal content, so the text stays the same.
CatalogCreatorIssueSubCategory
CatalogCreatorIssueSubCategory::withFormat(std::shared_ptr<const std::string> format) const {
    CatalogCreatorIssueSubCategory sub = *this;
    sub._format = std::move(format);
    return sub;
}

// Both numbers are 64-bit integers, so swapping them compiles without complaint: expected comes
// first, then actual, as in the translated details.
CatalogCreatorIssueSubCategory CatalogCreatorIssueSubCategory::mismatchCount(CatalogObjectType type,
                                                                             std::int64_t expected,
                                                                             std::int64_t actual) {
    CatalogCreatorIssueSubCategory sub(Kind::mismatchCount);
    sub._type = type;
    sub._expected = expected;
    sub._actual = actual;
    return sub;
}

// Plain English for logs, also used as the key in issueCountsByDescription. A mismatch reads like
// "Mismatch: album - expected:12 - actual:10".
std::string CatalogCreatorIssueSubCategory::description() const {
    switch (_kind) {
    case Kind::missingConceptInDestination:
        return "Missing Concept: " + text();
    case Kind::missingFeatureInDestination:
        return "Missing Feature: " + text();
    case Kind::extraStructureInDestination:
        return "Extra Structure: " + text();
    case Kind::unsupportedMasterFormat:
        return "Unsupported master format: " + text();
    case Kind::missingDataInDestination:
        return "Missing Data: " + text();
    case Kind::mismatchCount:
        return "Mismatch: " + std::string(objectTypeCaseName(_type)) +
               " - expected:" + std::to_string(_expected) + " - actual:" + std::to_string(_actual);
    case Kind::info:
        return "Info: " + text();
    case Kind::message:
        return "Message: " + text();
    case Kind::corruptedDataInSource:
        return "Corrupted Data in Source";
    case Kind::missingDataInSource:
        return "Missing Data in Source";
    case Kind::missingFile:
        return "Missing File";
    case Kind::missingFileInfo:
        return "Missing File Info";
    case Kind::taskFailed:
        break;
    }
    return "Failed Creation Task";
}

std::string CatalogCreatorIssueSubCategory::issueTypeLabel() const {
    return localized(issueTypeKey(_kind), "Description of an issue subcategory");
}

// The full sentence for one issue, used in the report's last column. The kinds about corrupted or
// missing source data and missing files have nothing to add to their label, so they fall to the
// default and give an empty text.
std::string CatalogCreatorIssueSubCategory::detailsText() const {
    switch (_kind) {
    case Kind::missingConceptInDestination:
    case Kind::missingFeatureInDestination:
    case Kind::extraStructureInDestination:
    case Kind::unsupportedMasterFormat:
    case Kind::missingDataInDestination:
    case Kind::info: {
        const std::string key = std::string(namedKindKey(_kind)) + ".Description";
        return fillLocalizedFormat(localized(key, "Details of an issue subcategory. Takes 1 %@ parameter"),
                                   {text()});
    }
    // The message factory stores no format, so the stored text can be returned directly.
    case Kind::message:
        return _text;
    case Kind::taskFailed:
        return taskFailedText();
    // The arguments follow the order of the markers: object type, expected count, actual count.
    case Kind::mismatchCount:
        return fillLocalizedFormat(
            localized("CatalogCreatorIssueSubCategory.MismatchCount",
                      "Details of a count mismatch. Takes 3 parameters: the kind "
                      "of object (%@), how many were expected (%d) and how many "
                      "were converted (%d)"),
            {catalog_object_type::localizedName(_type), std::to_string(_expected), std::to_string(_actual)});
    default:
        return {};
    }
}

// Builds the line from the labels handed in, not from this value's own text, so one line can stand
// for several issues of the same kind.
std::string CatalogCreatorIssueSubCategory::summaryLine(const std::vector<std::string>& labels,
                                                        bool sorted) const {
    switch (_kind) {
    case Kind::missingConceptInDestination:
    case Kind::missingFeatureInDestination:
    case Kind::extraStructureInDestination:
    case Kind::unsupportedMasterFormat:
    case Kind::missingDataInDestination:
        return withLabels(_kind, labels, sorted);
    // Info lines keep the order they were given in, whatever `sorted` says.
    case Kind::info:
        return withLabels(_kind, labels, false);
    // Messages are whole sentences, so they are joined by line breaks without bullets or a
    // heading.
    case Kind::message: {
        std::string out;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            if (i > 0)
                out += '\n';
            out += labels[i];
        }
        return out;
    }
    case Kind::mismatchCount:
        return detailsText();
    default:
        return issueTypeLabel();
    }
}

bool CatalogCreatorIssueSubCategory::operator==(const CatalogCreatorIssueSubCategory& other) const {
    if (_kind != other._kind || _type != other._type || _expected != other._expected ||
        _actual != other._actual)
        return false;
    // A format and its argument stand for the text they make: equal to that text however it is kept.
    if (_format == other._format && _text == other._text)
        return true;
    // Without formats the stored texts are the final texts, and the test above has already found
    // them different. Texts are filled in below only when a format is involved.
    if (!_format && !other._format)
        return false;
    return text() == other.text();
}

// Equal values must have equal hashes, and equality goes by the finished text. So the filled text
// is hashed and not the format and argument: "Missing %@" with "x" hashes like a plain "Missing
// x".
std::size_t CatalogCreatorIssueSubCategory::hash() const {
    std::size_t seed = std::hash<int>{}(static_cast<int>(_kind));
    // The shifted seed makes the order count, so a mismatch of 1 and 2 is mixed differently from
    // one of 2 and 1.
    auto combine = [&seed](std::size_t value) {
        seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    };
    // A mismatch has no text; its type and two numbers are what tells it from another one.
    if (_kind == Kind::mismatchCount) {
        combine(std::hash<int>{}(static_cast<int>(_type)));
        combine(std::hash<std::int64_t>{}(_expected));
        combine(std::hash<std::int64_t>{}(_actual));
    } else {
        combine(std::hash<std::string>{}(text()));
    }
    return seed;
}

// ---------------------------------------------------------------- the result

CatalogCreatorResult::CatalogCreatorResult(std::int64_t expectedMasters, std::int64_t expectedVersions,
                                           std::int64_t expectedVideos, std::int64_t expectedVideoVersions,
                                           std::int64_t expectedAlbums, std::int64_t expectedFaces,
                                           CatalogCreatorMLUsageState stateOfML)
    : _masterCount{expectedMasters, 0}, _versionCount{expectedVersions, 0}, _videoCount{expectedVideos, 0},
      _videoVersionCount{expectedVideoVersions, 0}, _facesCount{expectedFaces, 0},
      _albumsCount{expectedAlbums, 0}, _creationDate(Date::now()), _stateOfML(stateOfML) {}

namespace {

// Mixes the category in, so that the same subcategory filed under two categories starts from
// different keys. A key is no proof of identity, and findList still compares both values.
std::size_t listKey(CatalogCreatorIssueCategory category, const CatalogCreatorIssueSubCategory& subCategory) {
    return subCategory.hash() ^ (static_cast<std::size_t>(category) * 0x9e3779b97f4a7c15ULL);
}

} // namespace

// Lets lists whose formats read the same share a single string. Formats are compared by content,
// and the first one seen is the one kept for later subcategories.
CatalogCreatorIssueSubCategory
CatalogCreatorResult::keptForm(const CatalogCreatorIssueSubCategory& subCategory) {
    const auto& format = subCategory.format();
    // A subcategory without a format holds its own text and has nothing to share.
    if (!format)
        return subCategory;
    for (const auto& kept : _formats) {
        if (*kept == *format)
            return subCategory.withFormat(kept);
    }
    _formats.push_back(format);
    return subCategory;
}

namespace {

// A table slot packs two positions into one 64-bit number: the category's position plus one above
// bit 48, the list's position below it. Category position 2 and list position 5 are stored as 3
// shifted by 48, plus 5. The added one keeps a used slot from being 0, the mark of an empty slot.
constexpr unsigned kCategoryShift = 48;
constexpr std::uint64_t kPositionMask = (std::uint64_t{1} << kCategoryShift) - 1;

} // namespace

// Looks a list up by open addressing: it starts at the slot the key points to and steps forward,
// wrapping at the end, until it finds a match or an empty slot. `key` must come from listKey for
// the same category and subcategory.
CatalogCreatorResult::IssueList*
CatalogCreatorResult::findList(CatalogCreatorIssueCategory category,
                               const CatalogCreatorIssueSubCategory& subCategory, std::size_t key) {
    // Before the first issue the table has no slots, and the mask below would be computed from a
    // size of zero.
    if (_listSlots.empty())
        return nullptr;
    // The mask stands in for a division because the table size is a power of two: indexList starts
    // at 16 and doubles.
    const std::size_t mask = _listSlots.size() - 1;
    // The search ends because indexList keeps at least half of the slots empty.
    for (std::size_t slot = key & mask; _listSlots[slot] != 0; slot = (slot + 1) & mask) {
        // Comparing the stored key first avoids most comparisons of whole subcategories, which may
        // have to fill in texts.
        if (_listKeys[slot] != key)
            continue;
        auto& [cat, map] = _errorCategories[(_listSlots[slot] >> kCategoryShift) - 1];
        auto& [sub, list] = map[_listSlots[slot] & kPositionMask];
        // Two different subcategories can share a key, so a match counts only when category and
        // subcategory are equal too.
        if (cat == category && sub == subCategory)
            return &list;
    }
    return nullptr;
}

// Enters a list that was just appended. It does not look for an existing entry, so the caller must
// first have had null from findList.
void CatalogCreatorResult::indexList(std::size_t categoryPosition, std::size_t position, std::size_t key) {
    // Takes the first free slot from the key's own position on; findList walks the same way, so
    // the two stepping rules must stay the same.
    const auto place = [this](std::uint64_t packed, std::size_t listKey) {
        const std::size_t mask = _listSlots.size() - 1;
        std::size_t slot = listKey & mask;
        while (_listSlots[slot] != 0)
            slot = (slot + 1) & mask;
        _listSlots[slot] = packed;
        _listKeys[slot] = listKey;
    };
    // Grows the table before it would be more than half full. With 16 slots, the eighth list still
    // fits (16 is not above 16) and the ninth doubles the table to 32. The first list finds no
    // slots and creates the 16.
    if ((_listCount + 1) * 2 > _listSlots.size()) {
        std::vector<std::uint64_t> kept = std::move(_listSlots);
        std::vector<std::size_t> keptKeys = std::move(_listKeys);
        _listSlots.assign(std::max<std::size_t>(16, kept.size() * 2), 0);
        _listKeys.assign(_listSlots.size(), 0);
        // A larger table has a different mask, so entries cannot keep their slots and are placed
        // again. The stored keys spare hashing the subcategories a second time.
        for (std::size_t slot = 0; slot < kept.size(); ++slot) {
            if (kept[slot] != 0)
                place(kept[slot], keptKeys[slot]);
        }
    }
    // Done after any growth, so that the new entry lands in the table that stays.
    place((static_cast<std::uint64_t>(categoryPosition + 1) << kCategoryShift) | position, key);
    ++_listCount;
}

// Files one object under a category and subcategory. A known subcategory just gets its list
// extended; a new one gets a list, and a category entry if needed, and is then indexed.
void CatalogCreatorResult::addIssue(CatalogCreatorIssueCategory category,
                                    const CatalogCreatorIssueSubCategory& subCategory,
                                    CatalogObjectProxy object) {
    // Computed once for both the search and the new entry. It remains valid after keptForm, which
    // may swap the format for an equal one but leaves the text alone.
    const std::size_t key = listKey(category, subCategory);
    if (auto* list = findList(category, subCategory, key)) {
        list->push_back(std::move(object));
    } else {
        auto it = std::find_if(_errorCategories.begin(), _errorCategories.end(),
                               [&](const auto& entry) { return entry.first == category; });
        // A new category goes to the end, so categories stay in the order of their first issue.
        // The table holds positions, so removing or reordering single entries would need it
        // rebuilt.
        if (it == _errorCategories.end()) {
            _errorCategories.emplace_back(category, SubCategoryMap{});
            it = std::prev(_errorCategories.end());
        }
        IssueList objects;
        objects.push_back(std::move(object));
        it->second.emplace_back(keptForm(subCategory), std::move(objects));
        // Must follow the append, since the new list's position is read from the size it leaves.
        indexList(static_cast<std::size_t>(it - _errorCategories.begin()), it->second.size() - 1, key);
    }
    // Counts objects, not lists: three objects under one subcategory add 3.
    ++_issuesCount;
}

// Records the issue and also counts one object as lost. addIssue alone leaves the loss counts
// untouched.
void CatalogCreatorResult::addLoss(CatalogObjectType type, CatalogCreatorIssueCategory category,
                                   const CatalogCreatorIssueSubCategory& subCategory,
                                   CatalogObjectProxy object) {
    addIssue(category, subCategory, std::move(object));
    addLosses(type, 1);
}

// Types without a count of their own, such as keywords or folders, are skipped silently here and
// in the methods that follow.
void CatalogCreatorResult::addLosses(CatalogObjectType type, std::int64_t count) {
    if (Count* counted = mutableCount(type))
        counted->lost += count;
}

void CatalogCreatorResult::addConverted(CatalogObjectType type, std::int64_t count) {
    if (Count* counted = mutableCount(type))
        counted->actual += count;
}

// Moves objects from converted to lost, so the sum of the two stays the same: 10 converted and 0
// lost become 8 and 2 after withdrawing 2.
void CatalogCreatorResult::withdrawConverted(CatalogObjectType type, std::int64_t count) {
    if (Count* counted = mutableCount(type)) {
        counted->actual -= count;
        counted->lost += count;
    }
}

// Reuses the type switch of mutableCount, which changes nothing itself; the const return type
// keeps callers from writing through the pointer.
const CatalogCreatorResult::Count* CatalogCreatorResult::count(CatalogObjectType type) const {
    return const_cast<CatalogCreatorResult*>(this)->mutableCount(type);
}

// The one place that ties an object type to its count. Null means that the type has none, and
// callers must test for it.
CatalogCreatorResult::Count* CatalogCreatorResult::mutableCount(CatalogObjectType type) {
    switch (type) {
    case CatalogObjectType::master:
        return &_masterCount;
    case CatalogObjectType::version:
        return &_versionCount;
    case CatalogObjectType::videoMaster:
        return &_videoCount;
    case CatalogObjectType::videoVersion:
        return &_videoVersionCount;
    case CatalogObjectType::album:
        return &_albumsCount;
    case CatalogObjectType::face:
        return &_facesCount;
    default:
        return nullptr;
    }
}

// When a subject is given, its name replaces the `object` argument, and its kind and identity go
// along, so that the report can describe the failed item itself.
void CatalogCreatorResult::addTaskFailure(const std::optional<TaskSubject>& subject, std::string taskName,
                                          std::string reason, std::optional<std::string> object) {
    std::optional<TaskSubject::Kind> kind;
    std::optional<SourceIdentity> identity;
    if (subject) {
        kind = subject->kind;
        object = subject->name;
        identity = subject->identity;
    }
    addIssue(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed(),
             CatalogObjectProxy::taskError(std::move(taskName), std::move(reason), std::move(object), kind,
                                           std::move(identity)));
}

// Adds what a finished task reports. The increments and the note are taken before success is
// checked, so a failed task still counts the part it reports as done.
void CatalogCreatorResult::addTaskResult(const TaskResult& result,
                                         const std::optional<TaskSubject>& subject) {
    // A missing increment leaves the field as it is.
    auto add = [](std::int64_t& field, const std::optional<std::int64_t>& increment) {
        if (increment)
            field += *increment;
    };
    add(_masterCount.actual, result.masterIncrement());
    add(_versionCount.actual, result.versionIncrement());
    add(_previewsCount, result.previewIncrement());
    add(_videoCount.actual, result.videoMasterIncrement());
    add(_videoVersionCount.actual, result.videoVersionIncrement());
    add(_facesCount.actual, result.faceIncrement());
    add(_albumsCount.actual, result.albumIncrement());
    add(_extraAlbumsCount, result.extraAlbumIncrement());
    add(_stackCount, result.stackIncrement());
    add(_keywordCount, result.keywordIncrement());
    if (const auto& note = result.note())
        addIssue(CatalogCreatorIssueCategory::catalogContent,
                 CatalogCreatorIssueSubCategory::info(note->text), note->object);
    if (result.success())
        return;
    // A failed task without a name still gets an issue, under a translated placeholder.
    std::string name = result.failedTaskName().value_or(
        localized("Not available",
                  "String used to label an item of information (name of object, id of object) that is "
                  "not available/not accessible.",
                  "Not available"));
    // With neither a reason nor a subject there is just the task's name to show, so a plain task
    // entry is filed instead of a task error.
    if (!result.failureReason() && !subject) {
        addIssue(CatalogCreatorIssueCategory::taskError, CatalogCreatorIssueSubCategory::taskFailed(),
                 CatalogObjectProxy::named(CatalogObjectProxy::Kind::task, std::move(name)));
    } else {
        // Reached with a subject but no reason as well, hence the fallback reason. The failure
        // object passed last counts only when there is no subject, since addTaskFailure prefers
        // the subject's name.
        addTaskFailure(subject, std::move(name),
                       result.failureReason().value_or(localized("TaskSubject.UnknownReason",
                                                                 "The reason of a failed step that gave none",
                                                                 "the reason is not known")),
                       result.failureObject());
    }
}

// Reads the number of previews added up by addTaskResult, so it should run after the last task has
// reported. Zero previews get a sentence of their own.
void CatalogCreatorResult::addPreviewsCountMessage(const std::string& libraryName) {
    const std::string text =
        _previewsCount < 1
            ? localized("CatalogCreator.Message.NoPreviewsExported", "Message: no previews were exported")
            : fillLocalizedFormat(
                  localized("CatalogCreator.Message.NumberPreviewsExported",
                            "Message: how many previews were exported. Takes 1 integer parameter"),
                  {std::to_string(_previewsCount)});
    addIssue(CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueSubCategory::message(text),
             CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, libraryName));
}

// Files one issue for each count that does not reconcile, except for the types in `ignoring`. It
// looks at the counts as they are at the time of the call, so later changes are not reflected in
// the issues.
void CatalogCreatorResult::addCountMismatchIssues(const std::string& libraryName,
                                                  const std::vector<CatalogObjectType>& ignoring) {
    const std::pair<const Count*, CatalogObjectType> pairs[] = {
        {&_masterCount, CatalogObjectType::master},
        {&_versionCount, CatalogObjectType::version},
        {&_videoCount, CatalogObjectType::videoMaster},
        {&_videoVersionCount, CatalogObjectType::videoVersion},
        {&_albumsCount, CatalogObjectType::album},
        {&_facesCount, CatalogObjectType::face}};
    for (const auto& [count, type] : pairs) {
        if (std::find(ignoring.begin(), ignoring.end(), type) != ignoring.end() || count->reconciles())
            continue;
        // The issue shows the expected and actual numbers; the lost number is not part of its
        // text.
        addIssue(CatalogCreatorIssueCategory::catalogContent,
                 CatalogCreatorIssueSubCategory::mismatchCount(type, count->expected, count->actual),
                 CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, libraryName));
    }
}

// Reads the clock once and hands the time on, so that the conversion and total lines end at the
// same moment.
void CatalogCreatorResult::timingSummary(const Date& startDate, const std::string& libraryName) {
    timingSummary(startDate, libraryName, Date::now());
}

// The result's own creation date divides the run: before it lies parsing, after it conversion.
// With a start at 10:00:00, the result created at 10:00:20 and `now` at 10:02:05, the lines give
// 20 seconds, 1 minute 45 seconds, and 2 minutes 5 seconds.
void CatalogCreatorResult::timingSummary(const Date& startDate, const std::string& libraryName,
                                         const Date& now) {
    auto addLine = [&](const std::optional<std::string>& duration, std::string_view key,
                       std::string_view comment) {
        // A span without a usable duration, for instance because the clock was set back, gives no
        // line instead of a wrong one.
        if (!duration)
            return;
        addIssue(CatalogCreatorIssueCategory::timing,
                 CatalogCreatorIssueSubCategory::message(
                     fillLocalizedFormat(localized(key, comment), {*duration})),
                 CatalogObjectProxy::named(CatalogObjectProxy::Kind::library, libraryName));
    };
    addLine(formattedDuration(startDate, _creationDate), "Timing.ParsingTime",
            "Parsing time. Takes 1 %@ parameter that is the duration.");
    addLine(formattedDuration(_creationDate, now), "Timing.ConversionTime",
            "Conversion time. Takes 1 %@ parameter that is the duration.");
    addLine(formattedDuration(startDate, now), "Timing.TotalTime",
            "Total time. Takes 1 %@ parameter that is the duration.");
}

namespace {
// "1 second", "2 seconds": the unit's form for the count, filled with it.
std::string countedUnit(std::string_view key, std::int64_t count, std::string_view comment) {
    // The count serves twice: it picks the plural form and then fills the marker in it.
    return fillLocalizedFormat(localizedPlural(key, count, comment), {std::to_string(count)});
}
} // namespace

std::optional<std::string> CatalogCreatorResult::formattedDuration(const Date& from, const Date& to) {
    const double elapsed = to.timeIntervalSince(from);
    // The test comes before the cast, because converting an infinite or NaN value to an integer is
    // undefined.
    if (!std::isfinite(elapsed) || elapsed < 0)
        return std::nullopt;
    const auto total = static_cast<std::int64_t>(std::floor(elapsed));
    const std::int64_t h = total / 3600;
    const std::int64_t m = (total % 3600) / 60;
    const std::int64_t s = total % 60;
    // Tested on the whole seconds, so 0.9 ends here and "0 seconds" is not produced for a short
    // run.
    if (total < 1)
        return localized("Timing.LessThanASecond", "less than a second.");
    const auto seconds = countedUnit("Timing.Seconds", s, "Elapsed seconds. Takes 1 %d parameter.");
    if (h == 0 && m == 0)
        return seconds;
    // Once there are hours, the minutes are shown even when zero: 3605 seconds give 1 hour, 0
    // minutes and 5 seconds.
    const auto minutes = countedUnit("Timing.Minutes", m, "Elapsed minutes. Takes 1 %d parameter.");
    if (h == 0)
        return fillLocalizedFormat(localized("Timing.ElapsedTimeMMSS",
                                             "Elapsed time in minutes and seconds. Takes 2 %@ parameters: "
                                             "the minutes and the seconds."),
                                   {minutes, seconds});
    return fillLocalizedFormat(
        localized("Timing.ElapsedTimeHHMMSS", "Elapsed time in hours, minutes and seconds. Takes 3 %@ "
                                              "parameters: the hours, the minutes and the seconds."),
        {countedUnit("Timing.Hours", h, "Elapsed hours. Takes 1 %d parameter."), minutes, seconds});
}

// Lists the categories that have issues, in the order in which their first issue came.
std::vector<CatalogCreatorIssueCategory> CatalogCreatorResult::issueCategories() const {
    std::vector<CatalogCreatorIssueCategory> categories;
    for (const auto& entry : _errorCategories)
        categories.push_back(entry.first);
    return categories;
}

// Null means that the category has no issues. The pointer leads into the result's own storage, so
// it must not be used after the issues are cleared.
const CatalogCreatorResult::SubCategoryMap*
CatalogCreatorResult::issues(CatalogCreatorIssueCategory category) const {
    for (const auto& [cat, map] : _errorCategories) {
        if (cat == category)
            return &map;
    }
    return nullptr;
}

// The first number counts subcategories, the second the objects in them: lists of 2, 1 and 4
// objects give 3 and 7.
std::pair<std::size_t, std::size_t>
CatalogCreatorResult::issueCounts(CatalogCreatorIssueCategory category) const {
    const auto* map = issues(category);
    if (!map)
        return {0, 0};
    std::size_t objects = 0;
    for (const auto& entry : *map)
        objects += entry.second.size();
    return {map->size(), objects};
}

// Walks the lists and compares subcategories directly, without the hash table. An unknown category
// or subcategory counts as 0.
std::size_t CatalogCreatorResult::issueCount(CatalogCreatorIssueCategory category,
                                             const CatalogCreatorIssueSubCategory& subCategory) const {
    if (const auto* map = issues(category)) {
        for (const auto& [sub, list] : *map) {
            if (sub == subCategory)
                return list.size();
        }
    }
    return 0;
}

// Subcategories with the same English description are added together, and the map hands them out
// sorted by that text.
std::map<std::string, std::size_t>
CatalogCreatorResult::issueCountsByDescription(CatalogCreatorIssueCategory category) const {
    std::map<std::string, std::size_t> counts;
    if (const auto* map = issues(category)) {
        for (const auto& [sub, list] : *map)
            counts[sub.description()] += list.size();
    }
    return counts;
}

// Works in two passes. The walk writes finished lines for the kinds that stand alone and gathers
// the texts of the others by kind; then each gathered group becomes one line with a bulleted list.
// `sorted` affects the bullets inside a group, not the order of the lines.
std::vector<std::string> CatalogCreatorResult::summaryLines(CatalogCreatorIssueCategory category,
                                                            bool sorted) const {
    std::vector<std::string> lines;
    const auto* map = issues(category);
    if (!map)
        return lines;
    // The groups, in the order their lines come after the walk.
    const SubKind groupOrder[] = {SubKind::missingConceptInDestination,
                                  SubKind::missingFeatureInDestination,
                                  SubKind::extraStructureInDestination,
                                  SubKind::missingDataInDestination,
                                  SubKind::info,
                                  SubKind::unsupportedMasterFormat};
    std::map<SubKind, std::vector<std::string>> groups;
    for (const auto& [sub, list] : *map) {
        switch (sub.kind()) {
        case SubKind::mismatchCount:
            lines.push_back(sub.detailsText());
            break;
        // These kinds carry no text of their own, so the label of the issue type is the whole
        // line.
        case SubKind::corruptedDataInSource:
        case SubKind::missingDataInSource:
        case SubKind::missingFile:
        case SubKind::missingFileInfo:
            lines.push_back(sub.issueTypeLabel());
            break;
        case SubKind::message:
            lines.push_back(sub.text());
            break;
        case SubKind::taskFailed:
            lines.push_back(taskFailedText());
            break;
        // Takes the six kinds named in groupOrder. A new kind that ends up here must be added
        // there as well, or its texts are gathered but give no line.
        default:
            groups[sub.kind()].push_back(sub.text());
            break;
        }
    }
    for (SubKind kind : groupOrder) {
        auto it = groups.find(kind);
        if (it == groups.end() || it->second.empty())
            continue;
        // Info and unsupported formats keep the order in which their issues were filed, even when
        // sorting is asked for.
        const bool sortThis = sorted && kind != SubKind::info && kind != SubKind::unsupportedMasterFormat;
        lines.push_back(withLabels(kind, it->second, sortThis));
    }
    return lines;
}

// Empties the lists together with the table and the shared formats, since the slots point at
// positions in those lists. The object counts and the running number of issues stay as they are;
// outputDiscarded resets those too.
void CatalogCreatorResult::clearIssues() {
    _errorCategories.clear();
    _listSlots.clear();
    _listKeys.clear();
    _listCount = 0;
    _formats.clear();
}

// Sets the result back as if nothing had been produced: converted and lost numbers, issues and the
// issue count go to zero. The expected numbers stay, because they describe the source and not the
// output.
void CatalogCreatorResult::outputDiscarded() {
    for (Count* count :
         {&_masterCount, &_versionCount, &_videoCount, &_videoVersionCount, &_facesCount, &_albumsCount}) {
        count->actual = 0;
        count->lost = 0;
    }
    _extraAlbumsCount = 0;
    _keywordCount = 0;
    _stackCount = 0;
    _previewsCount = 0;
    // The lists, the slots, the keys and the list count form one unit; a slot left behind would
    // point at a list that is gone.
    _errorCategories.clear();
    _listSlots.clear();
    _listKeys.clear();
    _listCount = 0;
    _formats.clear();
    _issuesCount = 0;
}

// Replaces the converted number, where addConverted adds to it.
void CatalogCreatorResult::setActualCount(std::int64_t count, CatalogObjectType type) {
    if (Count* counted = mutableCount(type))
        counted->actual = count;
}

namespace {

// A field of the tab-separated report: tabs and line breaks would break the row, so they become
// spaces; a text a spreadsheet would take as a formula gets a leading apostrophe.
std::string reportField(std::string text, bool fromCatalog) {
    for (char& c : text) {
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    }
    // Applied to text that comes from the catalog or a task, such as an album called "-5", which
    // becomes "'-5". Translated labels are passed with false and keep their first character.
    if (fromCatalog && !text.empty() &&
        (text[0] == '=' || text[0] == '+' || text[0] == '-' || text[0] == '@'))
        text.insert(text.begin(), '\'');
    return text;
}

// A text of nothing but white space gives an empty string.
std::string trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return std::string(text.substr(first, last - first + 1));
}

// The translated header, its columns separated by tabs like the rows (a translation written with
// commas is split on them).
std::string reportHeader() {
    std::string header =
        localized("CatalogCreatorResult.CSV.HeaderColumnNames",
                  "The title of the 5 exported columns in the CSV file. Should be Category,Issue Type, "
                  "Object Type, Catalog Object, Details");
    // Line breaks at the end of the translation are cut, because exactly one is added on return.
    while (!header.empty() && (header.back() == '\n' || header.back() == '\r'))
        header.pop_back();
    // A header that already contains a tab is taken as finished, so its titles may contain commas.
    if (header.find('\t') == std::string::npos && header.find(',') != std::string::npos) {
        std::string joined;
        std::size_t start = 0;
        for (;;) {
            const auto comma = header.find(',', start);
            // The second test covers an empty first column: nothing is joined yet, but the tab is
            // still needed to keep the later titles in their columns.
            if (!joined.empty() || start > 0)
                joined += '\t';
            // Spaces around the commas are dropped, so "Category, Details" becomes two clean
            // titles with a tab between them.
            joined += trimmed(std::string_view(header).substr(
                start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        header = joined;
    }
    return header + "\n";
}

} // namespace

// The categories about the converted content itself, in report order; usage and timing are left
// out. csvReport does not fall back on this list, so a caller who wants it passes it in.
const std::vector<CatalogCreatorIssueCategory>& CatalogCreatorResult::reportCategories() {
    static const std::vector<CatalogCreatorIssueCategory> categories{
        CatalogCreatorIssueCategory::catalogContent, CatalogCreatorIssueCategory::catalogStructure,
        CatalogCreatorIssueCategory::catalogEdits, CatalogCreatorIssueCategory::taskError};
    return categories;
}

// Writes the header, then a row for a failed conversion, then the kept output, then one row per
// object of each issue. Rows have five columns in the header's order: category, issue type, object
// type, object, details.
std::string CatalogCreatorResult::csvReport(
    const std::optional<std::vector<CatalogCreatorIssueCategory>>& categories) const {
    std::string text = reportHeader();
    // A failure of the whole conversion is stored outside the issue lists, so it gets its row
    // here, whichever categories were asked for.
    if (_failure) {
        const CatalogObjectProxy failed = CatalogObjectProxy::taskError("Conversion", *_failure);
        text += reportField(
            catalog_creator_issue_category::localizedName(CatalogCreatorIssueCategory::taskError), false);
        text += '\t';
        text += reportField(CatalogCreatorIssueSubCategory::taskFailed().issueTypeLabel(), false);
        text += '\t';
        text += reportField(failed.objectTypeText(), true);
        text += '\t';
        text += reportField(failed.objectText(), true);
        text += '\t';
        text += reportField(failed.description(), true);
        text += '\n';
    }
    // Kept output is not an issue either. The info subcategory is built for its label alone, and
    // the line itself reaches the row through the proxy.
    for (const auto& line : _keptOutput) {
        const CatalogObjectProxy kept = CatalogObjectProxy::taskError("Conversion", line);
        text += reportField(
            catalog_creator_issue_category::localizedName(CatalogCreatorIssueCategory::catalogContent),
            false);
        text += '\t';
        text += reportField(CatalogCreatorIssueSubCategory::info(line).issueTypeLabel(), false);
        text += '\t';
        text += reportField(kept.objectTypeText(), true);
        text += '\t';
        text += reportField(kept.objectText(), true);
        text += '\t';
        text += reportField(kept.description(), true);
        text += '\n';
    }
    // Without a choice the categories come in the order of their first issue. A given list sets
    // its own order, and categories without issues are skipped.
    const auto list = categories ? *categories : issueCategories();
    for (CatalogCreatorIssueCategory category : list) {
        const auto* map = issues(category);
        if (!map)
            continue;
        // Translated once per category, and the issue type below once per subcategory, since these
        // texts repeat on each object's row.
        const std::string categoryName =
            reportField(catalog_creator_issue_category::localizedName(category), false);
        for (const auto& [sub, objects] : *map) {
            const std::string issueType = reportField(sub.issueTypeLabel(), false);
            for (const auto& object : objects) {
                std::string details;
                // The object decides where the details come from: a missing file states its path,
                // a task its own failure, and other objects share the text of their subcategory.
                switch (object.kind()) {
                case CatalogObjectProxy::Kind::fileOnDisk:
                    // The type named here is that of the catalog object the file belongs to;
                    // without such a reference it is left empty.
                    details = fillLocalizedFormat(
                        localized("CatalogObjectType.FileOnDisk.Missing",
                                  "The name of the path missing on disk for a given object type. Takes 2 %@ "
                                  "argument "
                                  "that is the type of the object (1) and its path(2).",
                                  "Missing %@ at path: %@"),
                        {object.reference() ? object.reference()->objectTypeText() : std::string(),
                         object.name()});
                    break;
                case CatalogObjectProxy::Kind::taskError:
                case CatalogObjectProxy::Kind::task:
                    details = object.failureText();
                    break;
                default:
                    details = sub.detailsText();
                    break;
                }
                text += categoryName;
                text += '\t';
                text += issueType;
                text += '\t';
                text += reportField(object.objectTypeText(), true);
                text += '\t';
                text += reportField(object.objectText(), true);
                text += '\t';
                text += reportField(std::move(details), true);
                text += '\n';
            }
        }
    }
    return text;
}

namespace {

// Puts a line in double quotes and escapes quotes, backslashes, line breaks and tabs, so that it
// stays on one line of the log and its end can be recognised.
std::string quotedLine(const std::string& line) {
    std::string out = "\"";
    for (char c : line) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

} // namespace

// A text for the log: failure and kept output first, then the counts, then one quoted entry per
// category. The headings are fixed English, while the category names are translated.
std::string CatalogCreatorResult::description() const {
    // Gives for instance "8 out of 10, 2 listed as not carried over"; the second part is left out
    // when nothing was lost.
    auto count = [](const Count& c) {
        std::string text = std::to_string(c.actual) + " out of " + std::to_string(c.expected);
        if (c.lost > 0)
            text += ", " + std::to_string(c.lost) + " listed as not carried over";
        return text;
    };
    std::string text = _failure ? "[Failed]: " + *_failure + "\n" : std::string();
    for (const auto& line : _keptOutput)
        text += "[Kept]: " + line + "\n";
    text += "[Cancelled]: " + std::string(yesNo(isCancelled));
    text += "\n[Masters]: " + count(_masterCount);
    text += "\n[Versions]: " + count(_versionCount);
    text += "\n[Videos]: " + count(_videoCount);
    text += "\n[VideoVersions]: " + count(_videoVersionCount);
    text += "\n[Albums]: " + count(_albumsCount);
    text += "\n[Faces]: " + count(_facesCount);
    text += "\n[Keywords]: " + std::to_string(_keywordCount);
    text += "\n[Stacks]: " + std::to_string(_stackCount);
    // This is the number of categories with issues; the numbers of objects and subcategories
    // follow in the list below.
    text += "\n[Issues]: " + std::to_string(_errorCategories.size()) + " categorie(s)\n";

    std::vector<std::pair<std::string, std::string>> lines; // (sort key, line)
    for (const auto& [category, map] : _errorCategories) {
        const auto name = catalog_creator_issue_category::localizedName(category);
        const auto [subCount, objectCount] = issueCounts(category);
        lines.emplace_back(name, name + " [" + std::to_string(objectCount) + " in " +
                                     std::to_string(subCount) + " subcategories]");
    }
    // Sorted by the translated name, so the order of the entries can differ between languages.
    std::stable_sort(lines.begin(), lines.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // The list is written in brackets, as in ["Content [7 in 3 subcategories]"]; without issues it
    // is just "[]".
    text += "[";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += quotedLine(lines[i].second);
    }
    text += "]";
    return text;
}

} // namespace quor
