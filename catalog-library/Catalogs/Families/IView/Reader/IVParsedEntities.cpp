#include "catalog-library/Catalogs/Families/IView/Reader/IVParsedEntities.h"

#include "catalog-library/CatalogLog.h"
#include "core/Streams/UTF8Validation.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <new>

#include <sys/mman.h>

namespace quor {

namespace {

constexpr std::array<std::string_view, 8> kKnownNames{
    "PATH_FileTree",    "PATH_SetTree", "INFO_FileSize", "INFO_CreationDate",
    "EXIF_CaptureDate", "IPTC_People",  "IPTC_Event",    "IPTC_Keyword",
};

// The user-field definitions' name, numbered right after the known fields: a definition is told by
// its number, without comparing the text of every report's name with it.
constexpr std::string_view kDefinitionText = "UF_Definition";
constexpr std::uint16_t kDefinitionName = iv_field::knownCount;

// The arena's unit of mapping, and the run of pages it makes at once.
constexpr std::size_t kPageSize = 4096;
constexpr std::size_t kCommitRun = std::size_t{2} << 20;

// The ids below this many are found in the flat index from the first item on.
constexpr std::uint64_t kDenseIds = 65'536;

const std::uint8_t* bytesOf(std::string_view text) {
    return reinterpret_cast<const std::uint8_t*>(text.data());
}

bool isValid(std::string_view text) {
    // Most texts are short and ASCII: eight bytes at a time tell them before the full check.
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + at, 8);
        high |= word;
    }
    for (; at < text.size(); ++at)
        high |= static_cast<std::uint8_t>(text[at]);
    if ((high & 0x8080808080808080ull) == 0)
        return true;
    return isValidUTF8(bytesOf(text), text.size());
}

// The length of the UTF-8 sequence a lead byte starts; 0 for a byte that starts none.
std::size_t sequenceLength(std::uint8_t lead) {
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The text with every byte that starts no valid sequence replaced by U+FFFD.
std::string repaired(std::string_view text) {
    std::string result;
    result.reserve(text.size() + 8);
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t length = sequenceLength(static_cast<std::uint8_t>(text[at]));
        if (length != 0 && at + length <= text.size() && isValidUTF8(bytesOf(text) + at, length)) {
            result.append(text.substr(at, length));
            at += length;
        } else {
            result += "\xEF\xBF\xBD";
            ++at;
        }
    }
    return result;
}

template <class T, class Bytes>
T readAt(const Bytes& arena, std::size_t offset) {
    T value;
    std::memcpy(&value, arena.data() + offset, sizeof value);
    return value;
}

} // namespace

IVParsedEntities::Arena::~Arena() {
    if (_bytes)
        ::munmap(_bytes, _capacity);
}

void IVParsedEntities::Arena::remap(std::size_t capacity) {
    capacity = (capacity + kPageSize - 1) / kPageSize * kPageSize;
    void* mapped =
        _bytes ? ::mremap(_bytes, _capacity, capacity, MREMAP_MAYMOVE)
               : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    _bytes = static_cast<std::uint8_t*>(mapped);
    _capacity = capacity;
}

std::uint8_t* IVParsedEntities::Arena::grow(std::size_t count) {
    if (count > _capacity - _size)
        remap(std::max({_size + count, 2 * _capacity, kPageSize}));
    if (_size + count > _committed)
        commit(_size + count);
    std::uint8_t* at = _bytes + _size;
    _size += count;
    return at;
}

void IVParsedEntities::Arena::commit(std::size_t end) {
    // One call makes the pages of a whole run, where touching them one by one takes a fault each.
    const std::size_t from = _committed;
    const std::size_t to = std::min(_capacity, std::max(end, from + kCommitRun));
    _committed = (to + kPageSize - 1) / kPageSize * kPageSize;
    if (_canCommit && ::madvise(_bytes + from, _committed - from, MADV_POPULATE_WRITE) != 0)
        _canCommit = false; // a system without it makes the pages as they are touched
}

void IVParsedEntities::Arena::reserve(std::size_t bytes) {
    if (bytes > _capacity)
        remap(bytes);
}

void IVParsedEntities::Arena::shrinkToFit() {
    if (_size == 0) {
        if (_bytes)
            ::munmap(_bytes, _capacity);
        _bytes = nullptr;
        _capacity = 0;
    } else if ((_size + kPageSize - 1) / kPageSize * kPageSize < _capacity) {
        remap(_size);
    }
    _committed = std::min(_committed, _capacity);
}

IVParsedEntities::IVParsedEntities(std::size_t byteLimit, Scope scope)
    : _byteLimit(std::min<std::size_t>(byteLimit, kMaxByteLimit)), _scope(scope) {
    for (const std::string_view name : kKnownNames)
        nameNumber(name);
    for (const std::string& key : userFieldKeys())
        nameNumber(key);
    nameNumber(kDefinitionText);
}

bool IVParsedEntities::takes(std::string_view name) const {
    if (_scope == Scope::all)
        return true;
    const auto number = knownNumber(name);
    return number && *number <= kDefinitionName;
}

void IVParsedEntities::leftOut(const IVLeftOutFields& fields) {
    for (std::size_t type = 0; type < fields.reports.size(); ++type)
        if (type != 7)
            _wholeBytes += fields.reports[type] * (kHeaderSize + kValueBytes[type]);
    _wholeBytes += 3 * fields.textBytes;
    // Every report makes its item, a kept one or not.
    itemFor(fields.uid);
}

std::optional<std::uint16_t> IVParsedEntities::knownNumber(std::string_view name) const {
    const auto found = _numbers.find(name);
    if (found == _numbers.end())
        return std::nullopt;
    return found->second;
}

std::uint16_t IVParsedEntities::nameNumber(std::string_view name) {
    // An information block reports its fields in a fixed order: the name after the last one is the
    // likely next.
    const std::size_t next = static_cast<std::size_t>(_lastName) + 1;
    if (next < _names.size() && _names[next] == name)
        return _lastName = static_cast<std::uint16_t>(next);
    if (const auto found = _numbers.find(name); found != _numbers.end())
        return _lastName = found->second;
    // Names beyond the 65,535th share the last number: only a hostile source reports that many, and
    // the fields they name are read by nobody.
    constexpr std::size_t kLast = std::numeric_limits<std::uint16_t>::max();
    if (_names.size() >= kLast)
        return _lastName = static_cast<std::uint16_t>(kLast - 1);
    const auto number = static_cast<std::uint16_t>(_names.size());
    _names.emplace_back(name);
    _repeating.push_back(IVParser::isRepeatingField(name));
    _numbers.emplace(std::string(name), number);
    return _lastName = number;
}

std::optional<std::uint16_t> IVParsedEntities::knownOrValidNumber(std::string_view name) {
    const std::size_t next = static_cast<std::size_t>(_lastName) + 1;
    if (next < _names.size() && _names[next] == name)
        return _lastName = static_cast<std::uint16_t>(next);
    if (const auto found = _numbers.find(name); found != _numbers.end())
        return _lastName = found->second;
    if (!isValid(name))
        return std::nullopt;
    return nameNumber(name);
}

std::size_t IVParsedEntities::itemFor(std::uint32_t uid) {
    if (_lastItem && _lastUid == uid)
        return *_lastItem;
    std::size_t item = 0;
    if (const auto known = itemOf(uid)) {
        item = *known;
    } else {
        item = _items.size();
        _items.push_back(Item{uid, 0, 0});
        // The flat list takes ids up to four per item and a first run more, so that a hostile id costs
        // no memory.
        if (uid < kDenseIds + 4 * static_cast<std::uint64_t>(_items.size())) {
            if (uid >= _denseIndex.size())
                _denseIndex.resize(std::max<std::size_t>(std::size_t{uid} + 1, 2 * _denseIndex.size()));
            _denseIndex[uid] = static_cast<std::uint32_t>(item + 1);
        } else {
            _index.emplace(uid, static_cast<std::uint32_t>(item));
        }
    }
    _lastItem = item;
    _lastUid = uid;
    return item;
}

std::optional<std::size_t> IVParsedEntities::itemOf(std::uint32_t uid) const {
    if (uid < _denseIndex.size() && _denseIndex[uid] != 0)
        return _denseIndex[uid] - 1;
    if (_index.empty())
        return std::nullopt;
    const auto found = _index.find(uid);
    if (found == _index.end())
        return std::nullopt;
    return found->second;
}

void IVParsedEntities::append(std::uint32_t uid, std::uint16_t name, Kind kind, const void* payload,
                              std::size_t size, std::string_view text) {
    const std::size_t total = kHeaderSize + size + (kind == Kind::text ? 4 + text.size() : 0);
    // Links are four bytes: a report that would end past the limit is left out, and the table says so.
    if (total > _byteLimit - _arena.size()) {
        _full = true;
        return;
    }
    _wholeBytes += total;
    // The item gets its record only with a report that is kept.
    Item& record = _items[_lastItem && _lastUid == uid ? *_lastItem : itemFor(uid)];
    const auto offset = static_cast<std::uint32_t>(_arena.size());
    const std::uint32_t none = 0;
    const std::uint32_t textSize = static_cast<std::uint32_t>(text.size());
    std::uint8_t* at = _arena.grow(total);
    std::memcpy(at, &none, 4);
    std::memcpy(at + 4, &name, 2);
    at[6] = static_cast<std::uint8_t>(kind);
    at += kHeaderSize;
    if (size != 0)
        std::memcpy(at, payload, size);
    if (kind == Kind::text) {
        std::memcpy(at, &textSize, 4);
        if (!text.empty())
            std::memcpy(at + 4, text.data(), text.size());
    }
    // Links hold the next report's offset plus one, so that 0 ends an item's chain.
    const std::uint32_t link = offset + 1;
    if (record.last != 0)
        std::memcpy(_arena.data() + (record.last - 1), &link, 4);
    else
        record.first = link;
    record.last = link;
}

void IVParsedEntities::addParsed(const IVField& field, std::uint8_t type) {
    add(field.uid, field.name, type, field.value, NameText::fixed);
}

void IVParsedEntities::add(std::uint32_t uid, std::string_view name, std::uint8_t type, const IVValue& value,
                           NameText nameText) {
    if (_full)
        return;
    // A name met before was valid then; only a new one is checked.
    CachedName* const ways = &_nameCache[nameSlot(name.data())];
    // For a transient text the cache only chooses which name to compare with: a source that reuses a
    // buffer for another name still gets that name's number.
    const auto matches = [&](const CachedName& cached) {
        return cached.data == name.data() && cached.size == name.size() &&
               ((nameText == NameText::fixed && cached.text == NameText::fixed) ||
                _names[cached.number] == name);
    };
    std::uint16_t nameId = 0;
    if (matches(ways[0])) {
        nameId = _lastName = ways[0].number;
    } else if (matches(ways[1])) {
        nameId = _lastName = ways[1].number;
    } else {
        const auto known = knownOrValidNumber(name);
        if (!known)
            return;
        nameId = *known;
        // The name met last takes the first way, and the one there moves to the second.
        if (name.size() <= std::numeric_limits<std::uint32_t>::max()) {
            ways[1] = ways[0];
            ways[0] = CachedName{name.data(), static_cast<std::uint32_t>(name.size()), nameId, nameText};
        }
    }
    if (nameId == kDefinitionName && type == 0) {
        if (const auto* text = std::get_if<std::string_view>(&value))
            _definitions.push_back(isValid(*text) ? std::string(*text) : repaired(*text));
        return;
    }
    // Left out of a table of the known fields, but counted, and its item made, as a whole table would.
    if (_scope == Scope::known && nameId > kDefinitionName && type != 7) {
        countLeftOut(type, value);
        itemFor(uid);
        return;
    }
    file(uid, nameId, name, type, value);
}

void IVParsedEntities::fileKnown(const IVField& field, std::uint8_t type, std::uint16_t number) {
    if (_full)
        return;
    // The known fields' reports are mostly texts and 32-bit numbers.
    if (type == 0) {
        if (const auto* text = std::get_if<std::string_view>(&field.value); text && isValid(*text)) {
            append(field.uid, number, Kind::text, nullptr, 0, *text);
            return;
        }
    } else if (type == 3) {
        if (const auto* value = std::get_if<std::uint32_t>(&field.value)) {
            append(field.uid, number, Kind::uint32, value, 4);
            return;
        }
    }
    file(field.uid, number, field.name, type, field.value);
}

void IVParsedEntities::file(std::uint32_t uid, std::uint16_t nameId, std::string_view name, std::uint8_t type,
                            const IVValue& value) {
    // A number of the field's form, 0 when the value has another.
    const auto appendNumber = [&](auto zero, Kind kind) {
        const auto* number = std::get_if<decltype(zero)>(&value);
        const auto v = number ? *number : zero;
        append(uid, nameId, kind, &v, sizeof v);
    };
    switch (type) {
    case 0: {
        const auto* text = std::get_if<std::string_view>(&value);
        const std::string_view stored = text ? *text : std::string_view();
        if (isValid(stored)) {
            append(uid, nameId, Kind::text, nullptr, 0, stored);
        } else {
            const std::string mended = repaired(stored);
            append(uid, nameId, Kind::text, nullptr, 0, mended);
        }
        return;
    }
    case 1:
        appendNumber(std::int32_t{0}, Kind::int32);
        return;
    case 2:
        appendNumber(std::uint16_t{0}, Kind::uint16);
        return;
    case 3:
        appendNumber(std::uint32_t{0}, Kind::uint32);
        return;
    case 4: {
        const auto* rational = std::get_if<IVRational>(&value);
        const double quotient =
            rational ? static_cast<double>(rational->numerator) / static_cast<double>(rational->denominator)
                     : 0.0;
        append(uid, nameId, Kind::real, &quotient, 8);
        return;
    }
    case 5: {
        std::array<std::int32_t, 6> six{};
        if (const auto* triple = std::get_if<IVRationalTriple>(&value))
            for (std::size_t i = 0; i < 3; ++i) {
                six[2 * i] = (*triple)[i].numerator;
                six[2 * i + 1] = (*triple)[i].denominator;
            }
        append(uid, nameId, Kind::rationals, six.data(), sizeof six);
        return;
    }
    case 7: {
        // A preview's bytes are not kept (the item gets its record); only the trace says what they
        // held.
        itemFor(uid);
        const auto* data = std::get_if<std::span<const std::uint8_t>>(&value);
        QUOR_CATALOG_LOG(LogLevel::debug, "parsedElement(withUID:fieldName:fieldType:fieldData:)",
                         "[{}]: read data-feed of length {} containing no image", name,
                         data ? data->size() : 0);
        return;
    }
    default:
        append(uid, nameId, Kind::other, nullptr, 0);
        return;
    }
}

IVParsedEntities::Entry IVParsedEntities::entryAt(std::uint32_t offset) const {
    Entry entry{};
    entry.next = readAt<std::uint32_t>(_arena, offset);
    entry.name = readAt<std::uint16_t>(_arena, offset + 4);
    entry.kind = static_cast<Kind>(_arena.data()[offset + 6]);
    entry.payload = offset + kHeaderSize;
    return entry;
}

IVFieldValue IVParsedEntities::decode(const Entry& entry) const {
    switch (entry.kind) {
    case Kind::text: {
        const auto size = readAt<std::uint32_t>(_arena, entry.payload);
        return std::string(reinterpret_cast<const char*>(_arena.data() + entry.payload + 4), size);
    }
    case Kind::int32:
        return readAt<std::int32_t>(_arena, entry.payload);
    case Kind::uint16:
        return readAt<std::uint16_t>(_arena, entry.payload);
    case Kind::uint32:
        return readAt<std::uint32_t>(_arena, entry.payload);
    case Kind::real:
        return readAt<double>(_arena, entry.payload);
    case Kind::rationals: {
        const auto six = readAt<std::array<std::int32_t, 6>>(_arena, entry.payload);
        IVSixIntegers wide{};
        for (std::size_t i = 0; i < 6; ++i)
            wide[i] = six[i];
        return wide;
    }
    case Kind::other:
    case Kind::none:
        break;
    }
    return std::string(kIVOtherFieldText);
}

std::optional<IVFieldValue> IVParsedEntities::valueOf(std::size_t item, std::uint16_t name) const {
    if (item >= _items.size() || name >= _names.size())
        return std::nullopt;
    const bool repeating = _repeating[name];
    std::optional<IVFieldValue> result;
    for (std::uint32_t at = _items[item].first; at != 0;) {
        const Entry entry = entryAt(at - 1);
        at = entry.next;
        if (entry.name == name)
            addEntry(result, entry, repeating);
    }
    return result;
}

void IVParsedEntities::addEntry(std::optional<IVFieldValue>& value, const Entry& entry,
                                bool repeating) const {
    if (!repeating || entry.kind != Kind::text) {
        value = decode(entry);
        return;
    }
    auto* list = value ? std::get_if<std::vector<std::string>>(&*value) : nullptr;
    if (!list) {
        value = std::vector<std::string>{};
        list = &std::get<std::vector<std::string>>(*value);
    }
    list->push_back(std::get<std::string>(decode(entry)));
}

std::optional<IVFieldValue> IVParsedEntities::value(std::size_t item, std::string_view name) const {
    const auto number = knownNumber(name);
    if (!number)
        return std::nullopt;
    return valueOf(item, *number);
}

std::optional<IVFieldValue> IVParsedEntities::value(std::size_t item, IVKnownField field) const {
    return valueOf(item, field);
}

std::optional<std::string> IVParsedEntities::text(std::size_t item, IVKnownField field) const {
    auto found = valueOf(item, field);
    if (auto* text = found ? std::get_if<std::string>(&*found) : nullptr)
        return std::move(*text);
    return std::nullopt;
}

std::optional<std::vector<std::string>> IVParsedEntities::list(std::size_t item, IVKnownField field) const {
    auto found = valueOf(item, field);
    if (auto* list = found ? std::get_if<std::vector<std::string>>(&*found) : nullptr)
        return std::move(*list);
    return std::nullopt;
}

std::optional<std::uint32_t> IVParsedEntities::uint32(std::size_t item, IVKnownField field) const {
    const auto found = valueOf(item, field);
    if (const auto* number = found ? std::get_if<std::uint32_t>(&*found) : nullptr)
        return *number;
    return std::nullopt;
}

IVKnownFields IVParsedEntities::knownFields(std::size_t item) const {
    IVKnownFields known;
    if (item >= _items.size())
        return known;
    for (std::uint32_t at = _items[item].first; at != 0;) {
        const Entry entry = entryAt(at - 1);
        at = entry.next;
        if (entry.name < iv_field::knownCount)
            addEntry(known[entry.name], entry, _repeating[entry.name]);
    }
    return known;
}

void IVParsedEntities::knownViews(std::size_t item, IVKnownViews& views) const {
    using Form = IVKnownViews::Form;
    views._forms.fill(Form::none);
    if (item >= _items.size())
        return;
    for (std::uint32_t at = _items[item].first; at != 0;) {
        const Entry entry = entryAt(at - 1);
        at = entry.next;
        if (entry.name >= iv_field::knownCount)
            continue;
        Form& form = views._forms[entry.name];
        // As knownFields(): a repeating name's texts make a list until a report of another type.
        if (entry.kind == Kind::text) {
            const auto size = readAt<std::uint32_t>(_arena, entry.payload);
            const std::string_view text(reinterpret_cast<const char*>(_arena.data() + entry.payload + 4),
                                        size);
            if (_repeating[entry.name]) {
                auto& list = views._lists[entry.name];
                if (form != Form::list) {
                    list.clear();
                    form = Form::list;
                }
                list.push_back(text);
            } else {
                form = Form::text;
                views._texts[entry.name] = text;
            }
        } else if (entry.kind == Kind::uint32) {
            form = Form::uint32;
            views._numbers[entry.name] = readAt<std::uint32_t>(_arena, entry.payload);
        } else if (entry.kind == Kind::other || entry.kind == Kind::none) {
            // Decoded, such a report is the stand-in text.
            form = Form::text;
            views._texts[entry.name] = kIVOtherFieldText;
        } else {
            form = Form::other;
        }
    }
}

IVFieldDictionary IVParsedEntities::fields(std::size_t item) const {
    IVFieldDictionary dictionary;
    if (item >= _items.size())
        return dictionary;
    std::map<std::uint16_t, IVFieldValue> values;
    for (std::uint32_t at = _items[item].first; at != 0;) {
        const Entry entry = entryAt(at - 1);
        at = entry.next;
        IVFieldValue& value = values[entry.name];
        if (_repeating[entry.name] && entry.kind == Kind::text) {
            auto* list = std::get_if<std::vector<std::string>>(&value);
            if (!list) {
                value = std::vector<std::string>{};
                list = &std::get<std::vector<std::string>>(value);
            }
            list->push_back(std::get<std::string>(decode(entry)));
        } else {
            value = decode(entry);
        }
    }
    for (auto& [name, value] : values)
        dictionary.set(_names[name], std::move(value));
    return dictionary;
}

std::size_t IVParsedEntities::heldBytes() const {
    // An unordered map node holds its pair and a link; the buckets add a pointer each.
    return _arena.capacity() + _items.capacity() * sizeof(Item) +
           _denseIndex.capacity() * sizeof(std::uint32_t) +
           _index.size() * (sizeof(std::pair<const std::uint32_t, std::uint32_t>) + 2 * sizeof(void*)) +
           _index.bucket_count() * sizeof(void*);
}

void IVParsedEntities::reserve(std::uint64_t bytes) {
    // A catalog's reports take about as many bytes here as the file holds; more is asked for only when
    // the estimate was short.
    _arena.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(bytes, _byteLimit)));
}

void IVParsedEntities::shrink() {
    // Unmapping the spare end moves nothing, and the pages it gives back were never touched.
    _arena.shrinkToFit();
    _items.shrink_to_fit();
    _denseIndex.shrink_to_fit();
}

} // namespace quor
