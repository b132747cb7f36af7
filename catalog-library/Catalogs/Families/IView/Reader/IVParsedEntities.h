#pragma once

// The table of parsed entities of one iView catalog: every field the parser reported, kept under the
// item's 32-bit id and the field's name, in reporting order. It is the single source of everything the
// reader hands out later: the entity pass reads a few fields of every item, the master and video
// listings decode an item's whole record into an IVFieldDictionary.
//
// A catalog of a hundred thousand items reports some four million fields, so the table is built to be
// cheap to fill and small to hold: field names are numbered once per table, and every report is
// appended to one byte arena as it comes (a text with its bytes, a number with its four or eight),
// chained to the previous report of the same item. Nothing is replaced while the parse runs; a read
// replays an item's reports of one name in order, which gives exactly what replacing and appending as
// they came would have left:
//
// | report type | value                                                                        |
// |-------------|------------------------------------------------------------------------------|
// | 0           | the text; under a repeating name (IVParser::isRepeatingField), the list of the |
// |             | texts since the last report of another type under that name                   |
// | 1, 2, 3     | the signed 32-bit, unsigned 16-bit or unsigned 32-bit integer                 |
// | 4           | numerator ÷ denominator in double precision (x/0 is infinite)                 |
// | 5           | the three rationals                                                           |
// | 7           | nothing: the item gets a record, the bytes are not kept                       |
// | 6, others   | the text "Other... ?!!?!?!?!?!"                                               |
//
// Texts are UTF-8: a report whose name is not valid UTF-8 is dropped, a text value's invalid
// sequences become U+FFFD. The user-field definitions ("UF_Definition" as text) are not items'
// fields: they are collected apart, in delivery order.
//
// A table may keep only the known fields (below): a load answers its counts, folders, timeline, sets
// and keywords from them alone, and keeping the other nine tenths of a catalog's reports would cost it
// more than the parse. The parse does not even decode the fields of the cells and information blocks
// that such a table does not take (takes()): it hands over their tally, item by item (leftOut()).
// Such a table still makes the record of every item exactly as a whole table would, and it tells
// whether a whole table of the same reports would have stayed within its byte limit: when it cannot be
// sure, the load files the reports again whole.
//
// Not thread-safe: one load fills the table, and it is only read afterwards.

#include "catalog-library/Catalogs/Families/IView/Reader/IVFields.h"
#include "iview-parser/IVParser.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quor {

// The text stored for a report of a type the table has no form for.
inline constexpr std::string_view kIVOtherFieldText = "Other... ?!!?!?!?!?!";

// The numbers of the field names the entity pass and the listings read: every table numbers them
// alike, before any other name.
namespace iv_field {
constexpr std::uint16_t fileTree = 0;     // "PATH_FileTree"
constexpr std::uint16_t setTree = 1;      // "PATH_SetTree"
constexpr std::uint16_t fileSize = 2;     // "INFO_FileSize"
constexpr std::uint16_t creationDate = 3; // "INFO_CreationDate"
constexpr std::uint16_t captureDate = 4;  // "EXIF_CaptureDate"
constexpr std::uint16_t people = 5;       // "IPTC_People"
constexpr std::uint16_t event = 6;        // "IPTC_Event"
constexpr std::uint16_t keyword = 7;      // "IPTC_Keyword"
// "UF_01" to "UF_16": userField(0) to userField(15).
constexpr std::uint16_t userField(std::size_t index) {
    return static_cast<std::uint16_t>(8 + index);
}
constexpr std::uint16_t knownCount = 24;
} // namespace iv_field
using IVKnownField = std::uint16_t;
// The values of the known fields of one item, by number.
using IVKnownFields = std::array<std::optional<IVFieldValue>, iv_field::knownCount>;

// The known fields of one item as the table holds them, without copying a text: what
// IVKnownFields would hold, with the texts as views into the table (valid while it lives and is
// not added to). One value is reused item after item, so its lists keep their room.
class IVKnownViews {
public:
    // The field's text; none when the field is absent or its value is no single text.
    std::optional<std::string_view> text(IVKnownField field) const {
        return _forms[field] == Form::text ? std::optional<std::string_view>(_texts[field]) : std::nullopt;
    }
    // A repeating field's texts; null when its value is no list.
    const std::vector<std::string_view>* list(IVKnownField field) const {
        return _forms[field] == Form::list ? &_lists[field] : nullptr;
    }
    std::optional<std::uint32_t> uint32(IVKnownField field) const {
        return _forms[field] == Form::uint32 ? std::optional<std::uint32_t>(_numbers[field]) : std::nullopt;
    }

private:
    friend class IVParsedEntities;
    enum class Form : std::uint8_t { none, text, list, uint32, other };
    std::array<Form, iv_field::knownCount> _forms{};
    std::array<std::string_view, iv_field::knownCount> _texts{};
    std::array<std::uint32_t, iv_field::knownCount> _numbers{};
    std::array<std::vector<std::string_view>, iv_field::knownCount> _lists;
};

class IVParsedEntities {
public:
    // The most bytes of reports a table holds: its links are four bytes long. A catalog's reports take
    // about as many bytes as its file, and a catalog of a hundred thousand items takes a hundred
    // megabytes.
    static constexpr std::size_t kMaxByteLimit = std::numeric_limits<std::uint32_t>::max() - 1;
    // Which reports a table keeps: all of them, or those of the known fields (and the user-field
    // definitions).
    enum class Scope : std::uint8_t { all, known };
    // A table holding at most `byteLimit` bytes of reports (at most kMaxByteLimit).
    explicit IVParsedEntities(std::size_t byteLimit = kMaxByteLimit, Scope scope = Scope::all);
    Scope scope() const { return _scope; }

    // How long a report's name text stays as it is: `fixed`, for the program's life (the parser's
    // names), lets a name met before at the same place be known by its place alone; a `transient` one
    // (a source's buffer, which may hold another name next) is compared every time.
    enum class NameText : std::uint8_t { transient, fixed };
    // One report of the parser (or of a scripted source): `type` is the report's type code, `value`
    // its value as the parser decodes it (ignored for the types whose value is not kept).
    void add(std::uint32_t uid, std::string_view name, std::uint8_t type, const IVValue& value,
             NameText nameText = NameText::transient);
    // One report of the catalog parser, whose names are fixed texts, its type code following the
    // value's alternative (the bytes, the last, are type 7).
    void add(const IVField& field) {
        const std::size_t index = field.value.index();
        const auto type = static_cast<std::uint8_t>(index < 6 ? index : 7);
        // Most of its reports to a table of the known fields are of a name met before and left out:
        // they are counted, and their item made, without a call.
        if (_scope == Scope::known && type != 7) {
            const char* const data = field.name.data();
            const CachedName* cached = &_nameCache[nameSlot(data)];
            if (cached->data != data)
                ++cached;
            if (cached->data == data && cached->size == field.name.size() &&
                cached->text == NameText::fixed && cached->number != iv_field::knownCount) {
                _lastName = cached->number;
                if (cached->number < iv_field::knownCount) {
                    // A known field, met before: filed without looking its name up again.
                    fileKnown(field, type, cached->number);
                    return;
                }
                countLeftOut(type, field.value);
                if (_lastUid != field.uid || !_lastItem)
                    itemFor(field.uid);
                return;
            }
        }
        addParsed(field, type);
    }

    // Whether the table keeps the reports of this name: for a table of the known fields, only the
    // known names and the user-field definitions. A parse may leave the others out undecoded, and
    // hand over their tally instead.
    bool takes(std::string_view name) const;
    // Reports the parse left out for this table, counted and their item made as a whole table would
    // (a text's stored bytes bound the bytes it takes when mended, three for each).
    void leftOut(const IVLeftOutFields& fields);

    // Whether reports were left out because the table held its limit of bytes; the later reports of
    // the load were then dropped, and what was filed before stays.
    bool full() const { return _full; }
    // For a table of the known fields: whether the reports might not all have fitted into a whole
    // table (their bytes were counted with room for mending every text); the load then files them
    // again into a whole table, which tells.
    bool mightBeFull() const { return _scope == Scope::known && (_full || _wholeBytes > _byteLimit); }

    // The user-field definitions, in delivery order.
    const std::vector<std::string>& userFieldDefinitions() const { return _definitions; }

    // Items in the order their first report came.
    std::size_t itemCount() const { return _items.size(); }
    std::uint32_t uid(std::size_t item) const { return _items[item].uid; }
    // The position of an item; none for an id the table does not hold.
    std::optional<std::size_t> itemOf(std::uint32_t uid) const;

    // The value an item holds under a name, as the table above gives it; null for none (and for a field
    // a table of the known fields does not keep).
    std::optional<IVFieldValue> value(std::size_t item, std::string_view name) const;
    std::optional<IVFieldValue> value(std::size_t item, IVKnownField field) const;
    // Typed reads of a known field: none when the field is absent or of another form.
    std::optional<std::string> text(std::size_t item, IVKnownField field) const;
    std::optional<std::vector<std::string>> list(std::size_t item, IVKnownField field) const;
    std::optional<std::uint32_t> uint32(std::size_t item, IVKnownField field) const;

    // The known fields of an item, read in one walk.
    IVKnownFields knownFields(std::size_t item) const;
    // The same as views, into `views` (which is cleared first).
    void knownViews(std::size_t item, IVKnownViews& views) const;
    // Every field of an item, decoded.
    IVFieldDictionary fields(std::size_t item) const;

    // Bytes held by the table (arena, item list and index), for the benchmark's figure per item.
    std::size_t heldBytes() const;
    // The arena's part of them: mapped apart from the heap, so the allocator does not count it.
    std::size_t mappedBytes() const { return _arena.capacity(); }
    // Makes room for about this many bytes of reports (the catalog file's size) before a parse.
    void reserve(std::uint64_t bytes);
    // Gives back the arena's spare capacity once the parse has ended.
    void shrink();

private:
    enum class Kind : std::uint8_t { text, int32, uint16, uint32, real, rationals, other, none };
    struct Item {
        std::uint32_t uid = 0;
        // Arena offsets of the first and last report, plus one; 0 for none.
        std::uint32_t first = 0;
        std::uint32_t last = 0;
    };
    struct Entry {
        std::uint32_t next;
        std::uint16_t name;
        Kind kind;
        std::size_t payload; // offset of the payload
    };

    std::uint16_t nameNumber(std::string_view name);
    std::optional<std::uint16_t> knownOrValidNumber(std::string_view name);
    std::optional<std::uint16_t> knownNumber(std::string_view name) const;
    std::size_t itemFor(std::uint32_t uid);
    void addParsed(const IVField& field, std::uint8_t type);
    // Files a report of a known field whose name's number is known (a type other than 7).
    void fileKnown(const IVField& field, std::uint8_t type, std::uint16_t number);
    // Files a report under a valid name's number, as a whole table keeps it.
    void file(std::uint32_t uid, std::uint16_t nameId, std::string_view name, std::uint8_t type,
              const IVValue& value);
    // Counts a report a table of the known fields leaves out, as a whole table would take it: a mended
    // text takes at most three bytes for each of its own.
    void countLeftOut(std::uint8_t type, const IVValue& value) {
        if (type == 0) {
            const auto* text = std::get_if<std::string_view>(&value);
            _wholeBytes += kHeaderSize + 4 + (text ? 3 * text->size() : 0);
        } else {
            _wholeBytes += kHeaderSize + (type < kValueBytes.size() ? kValueBytes[type] : 0);
        }
    }
    void append(std::uint32_t uid, std::uint16_t name, Kind kind, const void* payload, std::size_t size,
                std::string_view text = {});
    Entry entryAt(std::uint32_t offset) const;
    IVFieldValue decode(const Entry& entry) const;
    // Takes one entry of an item's field into `value`: a repeating field's texts gather in a list in
    // entry order, any other entry replaces what came before.
    void addEntry(std::optional<IVFieldValue>& value, const Entry& entry, bool repeating) const;
    std::optional<IVFieldValue> valueOf(std::size_t item, std::uint16_t name) const;

    // The reports' bytes, in pages of their own mapped from the system. Each report is written whole
    // as it is appended, so room is made without clearing it first; the room reserved for a whole
    // catalog is only touched as it fills, and growing or giving back the spare end moves page
    // mappings, never the bytes: a copy of a hundred megabytes would cost more than the parse.
    class Arena {
    public:
        Arena() = default;
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;
        ~Arena();
        std::size_t size() const { return _size; }
        std::size_t capacity() const { return _capacity; }
        const std::uint8_t* data() const { return _bytes; }
        std::uint8_t* data() { return _bytes; }
        // The start of `count` more bytes at the end, for the caller to fill.
        std::uint8_t* grow(std::size_t count);
        void reserve(std::size_t bytes);
        void shrinkToFit();

    private:
        void remap(std::size_t capacity);
        // Makes the pages up to at least `end`.
        void commit(std::size_t end);
        std::uint8_t* _bytes = nullptr;
        std::size_t _size = 0;
        std::size_t _capacity = 0;
        std::size_t _committed = 0;
        bool _canCommit = true;
    };
    // The numbers of the names met lately, by where the name's text lies: the parser reports its
    // fixed names from the same few texts, which are then told apart by one comparison, not a hash.
    // Sixteen bytes, so that the cache stays among the parser's own data in the nearest cache.
    struct CachedName {
        const char* data = nullptr;
        std::uint32_t size = 0;
        std::uint16_t number = 0;
        NameText text = NameText::transient;
    };
    // Two ways to each of 256 slots, the one met last first: a catalog's few dozen names rarely meet
    // a third in one slot.
    static constexpr std::size_t kNameCacheSlots = 256;
    static constexpr std::size_t kNameCacheSize = 2 * kNameCacheSlots;
    // The first way of a name text's slot.
    static std::size_t nameSlot(const char* data) {
        const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(data));
        return 2 * (static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> 32) % kNameCacheSlots);
    }
    // Each report takes a fixed header in the arena: the offset of the item's next report (4 bytes),
    // the name's number (2) and the value's kind (1).
    static constexpr std::size_t kHeaderSize = 7;
    // The bytes a whole table keeps of a value after its header, by type code (a text's own bytes
    // come apart, after their length); 7 is not kept, and other codes keep none.
    static constexpr std::array<std::uint8_t, 8> kValueBytes{4, 4, 2, 4, 8, 24, 0, 0};

    std::size_t _byteLimit;
    Scope _scope;
    bool _full = false;
    // Bytes a whole table would hold at most, the reports left out included; counted for a table of
    // the known fields only.
    std::size_t _wholeBytes = 0;
    Arena _arena;
    std::array<CachedName, kNameCacheSize> _nameCache{};
    std::vector<Item> _items;
    // Item positions by id, plus one (0 for none): catalogs number their items from 1 up, so ids below
    // a bound that grows with the items are found in a flat list; any other id is in the map.
    std::vector<std::uint32_t> _denseIndex;
    std::unordered_map<std::uint32_t, std::uint32_t> _index;
    std::vector<std::string> _names;
    std::vector<bool> _repeating;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, std::uint16_t, NameHash, std::equal_to<>> _numbers;
    std::uint16_t _lastName = 0;
    std::vector<std::string> _definitions;
    // The last item reported: a cell's fields come one after the other.
    std::optional<std::size_t> _lastItem;
    std::uint32_t _lastUid = 0;
};

} // namespace quor
