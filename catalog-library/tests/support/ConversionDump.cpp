/*
 * Turns a catalog database or a folder tree into plain text that can be compared with a stored
 * golden text. readCatalog loads the tables into memory, the reordering and initial-masking
 * functions may rewrite cells in place, and catalogDump prints the result. DumpMasks replaces what
 * differs between runs: known texts, times within the run, chosen cells and UUIDs. Its UUID
 * numbers are shared state, given in the order the texts are met, so masks have to be set up
 * before numberUuids and the dumps made in a fixed order. goldenDifference then describes the
 * first stretch where two texts part.
 */
#include "catalog-library/tests/support/ConversionDump.h"

#include "catalog-library/Metadata/MetaUtilities.h"
#include "database/Database.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <system_error>
#include <tuple>

#include <zlib.h>

namespace quor::testing {

namespace fs = std::filesystem;

namespace {

// The cast matters because isxdigit accepts only values an unsigned char can hold (or EOF); a byte
// of a UTF-8 sequence may be negative as a plain char.
bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Whether a canonical UUID starts at `at`, not within a longer run of hexadecimal digits.
bool uuidAt(std::string_view text, std::size_t at) {
    // 32 digits and 4 dashes.
    constexpr std::size_t length = 36;
    // The size is tested first, so the loop below can read 36 characters freely. The neighbours
    // are read only where they exist: a UUID at the very start or end of the text passes, while
    // one with another hexadecimal digit directly before or after it does not.
    if (at + length > text.size() || (at > 0 && isHexDigit(text[at - 1])) ||
        (at + length < text.size() && isHexDigit(text[at + length])))
        return false;
    for (std::size_t index = 0; index < length; ++index) {
        const char c = text[at + index];
        // The dashes part groups of 8, 4, 4, 4 and 12 digits: 8, then 8+1+4 = 13, 13+1+4 = 18,
        // 18+1+4 = 23.
        const bool dash = index == 8 || index == 13 || index == 18 || index == 23;
        if (dash ? c != '-' : !isHexDigit(c))
            return false;
    }
    return true;
}

// UUIDs are compared and stored in this one form, so the same UUID written in either case counts
// as one.
std::string upperCased(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The bound is written as `at + 36 <= size` because `size - 36` would wrap round for a shorter
// text. Duplicates vanish in the set.
void collectUuids(std::string_view text, std::set<std::string>& into) {
    for (std::size_t at = 0; at + 36 <= text.size(); ++at)
        if (uuidAt(text, at))
            into.insert(upperCased(std::string(text.substr(at, 36))));
}

// SQL doubles a quote inside a quoted identifier, so a"b becomes "a""b". Table and key names
// cannot be bound as parameters, so they go into the statement in this form.
std::string quotedIdentifier(std::string_view name) {
    std::string quoted = "\"";
    for (const char c : name)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

// The XMP text of a blob: packed (Lightroom's length prefix and zlib stream) or plain.
std::optional<std::string> xmpText(const Bytes& blob) {
    // A result that differs from the blob is taken as unpacked XMP. When the blob comes back
    // unchanged, it counts as XMP only if it opens with one of the two usual beginnings; otherwise
    // the caller shows it as binary.
    const Bytes inflated = meta_utilities::xmpData(blob);
    const std::string text(inflated.begin(), inflated.end());
    if (inflated != blob || text.starts_with("<x:xmpmeta") || text.starts_with("<?xpacket"))
        return text;
    return std::nullopt;
}

// Keeps a real apart from an integer in the dump: 3.0 would be formatted as "3" and becomes "3.0".
// The letters looked for cover exponents (1e+20) as well as "nan" and "inf", which take no suffix.
std::string realText(double value) {
    auto text = fmt::format("{}", value);
    if (text.find_first_of(".en") == std::string::npos)
        text += ".0";
    return text;
}

// Writes one cell so that its storage class can be told from the text: 1 is an integer, 1.0 a
// real, '1' a text, x'01' a blob. A cell mask wins over everything else and its placeholder
// appears without quotes.
std::string valueText(std::string_view table, std::string_view column, const DatabaseValue& value,
                      const DumpMasks& masks) {
    if (auto masked = masks.cell(table, column, value))
        return *masked;
    const auto& storage = value.storage();
    switch (value.storageClass()) {
    case DatabaseValue::StorageClass::null:
        return "NULL";
    case DatabaseValue::StorageClass::integer: {
        const auto number = std::get<std::int64_t>(storage);
        // The run-time test looks at the value alone, whatever the column, and covers integers too
        // because times may be stored as whole seconds.
        return masks.isRunTime(static_cast<double>(number)) ? "<run-time>" : fmt::format("{}", number);
    }
    case DatabaseValue::StorageClass::real: {
        const double real = std::get<double>(storage);
        return masks.isRunTime(real) ? "<run-time>" : realText(real);
    }
    case DatabaseValue::StorageClass::text:
        // Masking comes before escaping, since the replacements are given as raw text: a path with
        // a backslash or a quote would no longer match once escaped.
        return "'" + escapedText(masks.text(std::get<std::string>(storage))) + "'";
    case DatabaseValue::StorageClass::blob: {
        const auto& blob = std::get<Bytes>(storage);
        // XMP is tried before the size is looked at, so even a large packet is written out as
        // readable text.
        if (auto xmp = xmpText(blob))
            return "xmp'" + escapedText(masks.text(*xmp)) + "'";
        // A blob of up to 64 bytes is shown whole in hexadecimal; from 65 bytes on, its length and
        // digest stand for it.
        if (blob.size() > 64)
            return fmt::format("blob({} bytes, md5 {})", blob.size(),
                               meta_utilities::md5Hex(std::string_view(
                                   reinterpret_cast<const char*>(blob.data()), blob.size())));
        std::string hex;
        for (const auto byte : blob)
            hex += fmt::format("{:02x}", static_cast<unsigned>(byte));
        return "x'" + hex + "'";
    }
    }
    return {};
}

// Reads a whole number from either numeric class: 5 and 5.0 both give 5, while 5.5, text, blobs
// and null give nothing. Ids can thus be compared without regard to how a column stores them.
std::optional<std::int64_t> integerOf(const DatabaseValue& value) {
    if (value.storageClass() == DatabaseValue::StorageClass::integer)
        return std::get<std::int64_t>(value.storage());
    if (value.storageClass() == DatabaseValue::StorageClass::real) {
        const double real = std::get<double>(value.storage());
        // Converting there and back changes a number with a fraction: 5.5 becomes 5, then 5.0,
        // which is not equal.
        if (real == static_cast<double>(static_cast<std::int64_t>(real)))
            return static_cast<std::int64_t>(real);
    }
    return std::nullopt;
}

// Gives the cell another whole number, in the storage class it had (Lightroom keeps some as reals).
void setInteger(DatabaseValue& cell, std::int64_t number) {
    // Keeping the class keeps the dump's form: a cell that read 7.0 becomes 9.0, not 9.
    if (cell.storageClass() == DatabaseValue::StorageClass::real)
        cell = DatabaseValue(static_cast<double>(number));
    else
        cell = DatabaseValue(number);
}

// Anything but text gives an empty string, so a null name looks the same to callers as an empty
// one.
std::string textOf(const DatabaseValue& value) {
    return value.storageClass() == DatabaseValue::StorageClass::text ? std::get<std::string>(value.storage())
                                                                     : std::string();
}

// Unlike CatalogContents::table, throws when the table is absent. The reference points into the
// catalog's vector of tables and holds only while no table is added or removed.
DumpTable& requiredTable(CatalogContents& catalog, std::string_view name) {
    if (auto* table = catalog.table(name))
        return *table;
    throw std::runtime_error(fmt::format("the catalog has no table {}", name));
}

std::size_t requiredColumn(const DumpTable& table, std::string_view name) {
    if (auto index = table.column(name))
        return *index;
    throw std::runtime_error(fmt::format("the table {} has no column {}", table.name, name));
}

// Rewrites whole-number cells through `map` (old → new, applied once per cell).
void remap(DatabaseValue& cell, const std::map<std::int64_t, std::int64_t>& map) {
    // Each cell is looked up once, which makes exchanges work: with 5→9 and 9→5, a 5 becomes 9 and
    // is not turned back. Numbers outside the map and cells without a whole number stay as they
    // are.
    if (auto number = integerOf(cell))
        if (auto found = map.find(*number); found != map.end())
            setInteger(cell, found->second);
}

// A collection's genealogy is "/" + for each collection from the top, its id's digit count then its id.
std::string genealogyComponent(std::int64_t id) {
    // For example, 57 becomes "257" (two digits, then 57) and 1234 becomes "41234".
    const auto digits = fmt::format("{}", id);
    return fmt::format("{}{}", digits.size(), digits);
}

std::string remappedGenealogy(const std::string& genealogy, const std::map<std::int64_t, std::int64_t>& map) {
    // The map is turned into whole components first, so that an id is replaced only where it fills
    // a component and not where its digits happen to occur inside another.
    std::map<std::string, std::string> components;
    for (const auto& [from, to] : map)
        components[genealogyComponent(from)] = genealogyComponent(to);
    std::string result;
    std::size_t start = 0;
    // With 57→58, "/257/41234" splits into "", "257" and "41234" and is put together as
    // "/258/41234". The `<=` lets an empty last piece after a closing slash through; the loop
    // leaves at the piece that no slash follows.
    while (start <= genealogy.size()) {
        const auto slash = genealogy.find('/', start);
        const auto piece =
            genealogy.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        const auto found = components.find(piece);
        result += found == components.end() ? piece : found->second;
        if (slash == std::string::npos)
            break;
        result += '/';
        start = slash + 1;
    }
    return result;
}

// The rows of the collection's members, by position (then id).
std::vector<std::size_t> memberRows(const DumpTable& members, std::int64_t collection) {
    // Gives row indices rather than copies, so callers can rewrite the rows themselves. The
    // indices hold until the table is sorted.
    const auto collectionColumn = requiredColumn(members, "collection");
    const auto positionColumn = requiredColumn(members, "positionInCollection");
    const auto idColumn = requiredColumn(members, "id_local");
    std::vector<std::size_t> rows;
    for (std::size_t row = 0; row < members.rows.size(); ++row)
        if (integerOf(members.rows[row][collectionColumn]) == collection)
            rows.push_back(row);
    auto key = [&](std::size_t row) {
        const auto& cells = members.rows[row];
        // A member without a whole-number position sorts as -1, before those at 0 and above. The
        // id settles equal positions, which is needed because std::sort does not keep the order of
        // equal elements.
        return std::make_pair(integerOf(cells[positionColumn]).value_or(-1), integerOf(cells[idColumn]));
    };
    std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
    return rows;
}

// The row of `table` whose `column` holds `value`, if any.
std::optional<std::size_t> rowWith(const DumpTable* table, std::string_view column, std::int64_t value) {
    // A null table is allowed because callers pass the change counter tables, which a catalog may
    // lack. A table that exists must have the column, or requiredColumn throws.
    if (!table)
        return std::nullopt;
    const auto index = requiredColumn(*table, column);
    for (std::size_t row = 0; row < table->rows.size(); ++row)
        if (integerOf(table->rows[row][index]) == value)
            return row;
    return std::nullopt;
}

// Deals the ids and change counters that the named albums already use out again, in the order of
// the albums' names. The set of values stays the same and only their owners change: "B" with id 10
// and "A" with id 12 become "A" with 10 and "B" with 12. All lookups use the old ids, so they come
// before the cells are rewritten.
void renumberAlbums(CatalogContents& catalog, const std::set<std::string>& albumNames) {
    auto& collections = requiredTable(catalog, "AgLibraryCollection");
    auto& members = requiredTable(catalog, "AgLibraryCollectionImage");
    auto* collectionCounters = catalog.table("AgLibraryCollectionChangeCounter");
    auto* memberCounters = catalog.table("AgLibraryCollectionImageChangeCounter");
    const auto idColumn = requiredColumn(collections, "id_local");
    const auto nameColumn = requiredColumn(collections, "name");
    const auto imageColumn = requiredColumn(members, "image");
    const auto memberIdColumn = requiredColumn(members, "id_local");

    // The images, listed by position, serve only to order albums of the same name.
    struct Album {
        std::int64_t id;
        std::string name;
        std::vector<std::int64_t> images;
    };
    std::vector<Album> albums;
    for (const auto& cells : collections.rows) {
        const auto name = textOf(cells[nameColumn]);
        const auto id = integerOf(cells[idColumn]);
        if (!albumNames.count(name) || !id)
            continue;
        Album album{*id, name, {}};
        for (auto row : memberRows(members, *id))
            album.images.push_back(integerOf(members.rows[row][imageColumn]).value_or(0));
        albums.push_back(std::move(album));
    }
    // A single album has nobody to exchange ids with.
    if (albums.size() < 2)
        return;

    // The ids are sorted apart from the albums, so that the album at an index in name order takes
    // the id at the same index.
    std::vector<std::int64_t> collectionIds;
    for (const auto& album : albums)
        collectionIds.push_back(album.id);
    std::sort(collectionIds.begin(), collectionIds.end());
    // Albums with equal names are ordered by their image lists, element by element, so the result
    // does not hang on the ids they happened to get.
    std::sort(albums.begin(), albums.end(), [](const Album& a, const Album& b) {
        return std::tie(a.name, a.images) < std::tie(b.name, b.images);
    });

    // The writer files the albums one after the other: each takes the next collection id when it is
    // listed, then, when its task runs, a change counter, and a row id and a change counter per member
    // in the order of their positions.
    std::map<std::int64_t, std::int64_t> newCollectionIds, newMemberIds;
    std::vector<std::int64_t> memberIdsInOrder;
    // Pointers into the rows of the counter tables. They stay valid because no row is added,
    // removed or moved before the counters are written back below.
    std::vector<DatabaseValue*> counterCells;
    for (std::size_t index = 0; index < albums.size(); ++index) {
        newCollectionIds[albums[index].id] = collectionIds[index];
        // Looks the counter up by the old id; the counter tables are renumbered only at the end of
        // the function.
        if (auto row = rowWith(collectionCounters, "collection", albums[index].id))
            counterCells.push_back(
                &collectionCounters->rows[*row][requiredColumn(*collectionCounters, "changeCounter")]);
        for (auto row : memberRows(members, albums[index].id)) {
            const auto memberId = *integerOf(members.rows[row][memberIdColumn]);
            memberIdsInOrder.push_back(memberId);
            if (auto counterRow = rowWith(memberCounters, "collectionImage", memberId))
                counterCells.push_back(
                    &memberCounters->rows[*counterRow][requiredColumn(*memberCounters, "changeCounter")]);
        }
    }
    // Row ids are dealt out across all the albums together. If the members in their new order hold
    // 7, 8 and 3, the sorted ids 3, 7, 8 give 7→3, 8→7 and 3→8.
    auto sortedMemberIds = memberIdsInOrder;
    std::sort(sortedMemberIds.begin(), sortedMemberIds.end());
    for (std::size_t index = 0; index < memberIdsInOrder.size(); ++index)
        newMemberIds[memberIdsInOrder[index]] = sortedMemberIds[index];
    // The counter values are copied before any is written, since each write overwrites a cell
    // whose old value another album still needs.
    std::vector<std::int64_t> counters;
    for (const auto* cell : counterCells)
        counters.push_back(integerOf(*cell).value_or(0));
    std::sort(counters.begin(), counters.end());
    for (std::size_t index = 0; index < counterCells.size(); ++index)
        setInteger(*counterCells[index], counters[index]);

    // Besides the id itself, a collection can name a renumbered one as its parent and within its
    // genealogy, so all three are rewritten from the same map. The columns parent and genealogy
    // are optional.
    for (auto& cells : collections.rows) {
        remap(cells[idColumn], newCollectionIds);
        if (auto parent = collections.column("parent"))
            remap(cells[*parent], newCollectionIds);
        if (auto genealogy = collections.column("genealogy"))
            if (cells[*genealogy].storageClass() == DatabaseValue::StorageClass::text)
                cells[*genealogy] =
                    DatabaseValue(remappedGenealogy(textOf(cells[*genealogy]), newCollectionIds));
    }
    for (auto& cells : members.rows)
        remap(cells[memberIdColumn], newMemberIds);
    // References are found by column name in all tables, so the members, the counters and any
    // other table that points at a collection follow. The members' own `collection` column changes
    // here too, after which memberRows would need the new ids.
    for (auto& table : catalog.tables) {
        const auto collection = table.column("collection");
        const auto collectionImage = table.column("collectionImage");
        for (auto& cells : table.rows) {
            if (collection)
                remap(cells[*collection], newCollectionIds);
            if (collectionImage)
                remap(cells[*collectionImage], newMemberIds);
        }
    }
}

// Moves images between the member rows of a collection instead of moving rows: each row keeps its
// id and position and receives another image with its pick. Images from the given files come
// first, by image id, then the others in the order they had.
void orderMembersNamedByFileNumber(CatalogContents& catalog, const std::set<std::string>& collectionNames,
                                   const std::set<std::string>& files) {
    auto& collections = requiredTable(catalog, "AgLibraryCollection");
    auto& members = requiredTable(catalog, "AgLibraryCollectionImage");
    auto* memberCounters = catalog.table("AgLibraryCollectionImageChangeCounter");
    const auto& images = requiredTable(catalog, "Adobe_images");
    const auto& fileRows = requiredTable(catalog, "AgLibraryFile");

    // Two steps lead from names to images: originalFilename gives the file's id_local, and an
    // image belongs to that file when its rootFile holds the id.
    std::set<std::int64_t> fileIds;
    for (const auto& cells : fileRows.rows)
        if (files.count(textOf(cells[requiredColumn(fileRows, "originalFilename")])))
            fileIds.insert(integerOf(cells[requiredColumn(fileRows, "id_local")]).value_or(0));
    std::set<std::int64_t> imagesNamedByFileNumber;
    for (const auto& cells : images.rows)
        if (fileIds.count(integerOf(cells[requiredColumn(images, "rootFile")]).value_or(0)))
            imagesNamedByFileNumber.insert(integerOf(cells[requiredColumn(images, "id_local")]).value_or(0));

    const auto imageColumn = requiredColumn(members, "image");
    const auto pickColumn = members.column("pick");
    const auto memberIdColumn = requiredColumn(members, "id_local");
    for (const auto& collection : collections.rows) {
        if (!collectionNames.count(textOf(collection[requiredColumn(collections, "name")])))
            continue;
        const auto rows =
            memberRows(members, integerOf(collection[requiredColumn(collections, "id_local")]).value_or(0));
        // (image, pick) of each member, in the new order.
        std::vector<std::pair<DatabaseValue, DatabaseValue>> named, others;
        for (auto row : rows) {
            const auto& cells = members.rows[row];
            // The pick belongs to the image, so the two travel together. Without a pick column an
            // empty value fills the pair and is not written back.
            auto member =
                std::make_pair(cells[imageColumn], pickColumn ? cells[*pickColumn] : DatabaseValue());
            (imagesNamedByFileNumber.count(integerOf(cells[imageColumn]).value_or(0)) ? named : others)
                .push_back(std::move(member));
        }
        // A collection with none of these images keeps its order untouched.
        if (named.empty())
            continue;
        // For images 9, 4, 7 by position, with 9 and 4 named by file number, this gives 4, 9 and
        // then 7.
        std::sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
            return integerOf(a.first).value_or(0) < integerOf(b.first).value_or(0);
        });
        named.insert(named.end(), others.begin(), others.end());
        // After the insertion `named` holds one entry per row, so the slot indexes both lists.
        for (std::size_t slot = 0; slot < rows.size(); ++slot) {
            auto& cells = members.rows[rows[slot]];
            cells[imageColumn] = named[slot].first;
            if (pickColumn)
                cells[*pickColumn] = named[slot].second;
            // The counter row repeats the image of its member row. The member id stays with the
            // row, so it finds the counter that has to follow.
            if (auto counterRow =
                    rowWith(memberCounters, "collectionImage", integerOf(cells[memberIdColumn]).value_or(0)))
                memberCounters->rows[*counterRow][requiredColumn(*memberCounters, "image")] =
                    named[slot].first;
        }
    }
}

// Collects six bits per character and gives out a byte as soon as eight are there. For "TWFu": T
// (19) and W (22) make 12 bits, of which the upper eight are 77, "M"; the four left over open the
// next byte. An empty text decodes to an empty string, not to a failure.
std::optional<std::string> base64Decoded(std::string_view text) {
    static constexpr std::string_view alphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes;
    std::uint32_t bits = 0;
    int count = 0;
    for (const char c : text) {
        // Padding ends the data; the fewer than eight bits left at that point are dropped.
        if (c == '=')
            break;
        // Line breaks and indentation within the encoded text are allowed; any other character
        // outside the alphabet makes the whole text invalid.
        if (std::isspace(static_cast<unsigned char>(c)))
            continue;
        const auto value = alphabet.find(c);
        if (value == std::string_view::npos)
            return std::nullopt;
        // Bits already given out are shifted off the top of the unsigned value or cut by the mask
        // below, so `bits` needs no clearing.
        bits = (bits << 6) | static_cast<std::uint32_t>(value);
        if ((count += 6) >= 8) {
            count -= 8;
            bytes += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return bytes;
}

// The raw DEFLATE stream inflated, when it is one and inflates to at most 16 MiB.
std::optional<std::string> inflatedRaw(const std::string& bytes) {
    constexpr std::size_t largest = 16u << 20;
    z_stream stream{};
    // Negative window bits tell zlib to expect bare DEFLATE data, without the zlib header and
    // checksum.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    std::string out;
    // zlib may declare its input pointer without const; inflate only reads through it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    int status = Z_OK;
    // The size is checked before each 16 KiB chunk, so a small input that expands enormously is
    // given up at the limit. The loop then ends with Z_OK, which counts as failure below.
    while (status == Z_OK && out.size() < largest) {
        char chunk[16384];
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        status = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof chunk - stream.avail_out);
        if (status == Z_BUF_ERROR && stream.avail_in == 0)
            break;
    }
    // Frees zlib's state on every way out of the loop, before the result is judged.
    inflateEnd(&stream);
    // Only a stream that reached its end marker counts; cut, damaged or too large data gives
    // nothing rather than a partial text.
    if (status != Z_STREAM_END)
        return std::nullopt;
    return out;
}

// The item's text for a dump: each line indented by two spaces, control characters but the tab
// escaped, and a last line saying so when the text does not end with a line break.
std::string indentedText(std::string_view text) {
    // The indentation keeps a file's content apart from the listing's own lines, such as "dir" or
    // "file". An empty text adds nothing, not even the note about the last line break.
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        const auto line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        out += "  ";
        for (const char c : line) {
            // Without the cast, bytes of UTF-8 sequences could be negative and be escaped as
            // control characters. A carriage return appears as \x0d, which makes differing line
            // endings visible.
            if (c != '\t' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7f))
                out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
            else
                out += c;
        }
        out += '\n';
        if (end == std::string_view::npos) {
            out += "  \\ no line break at the end\n";
            break;
        }
        start = end + 1;
    }
    return out;
}

// The views point into `text`, which has to outlive them. A closing line break adds no empty line:
// "a\nb\n" and "a\nb" both give two lines, a case goldenDifference reports separately.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const auto end = text.find('\n', start);
        if (end == std::string_view::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A line of at most 200 characters around `column`, with "…" where it was cut.
std::string clipped(std::string_view line, std::size_t column) {
    constexpr std::size_t width = 200;
    if (line.size() <= width)
        return std::string(line);
    // Leaves 60 characters before the column where the line allows it. For 1000 characters, column
    // 500 starts the cut at 440, and column 990 at 800, so that the full width is still shown. The
    // test against 60 keeps the subtraction from wrapping.
    const std::size_t start = column > 60 ? std::min(column - 60, line.size() - width) : 0;
    std::string text = start > 0 ? "…" : "";
    text += line.substr(start, width);
    if (start + width < line.size())
        text += "…";
    return text;
}

} // namespace

// An empty text is left out because it would be found at every place, and replacedText would not
// come to an end.
void DumpMasks::replace(std::string text, std::string placeholder) {
    if (!text.empty())
        _replacements.emplace_back(std::move(text), std::move(placeholder));
    // Longer texts go first, so that a folder's path is replaced before the path of its parent,
    // which it contains, could break it up.
    std::sort(_replacements.begin(), _replacements.end(),
              [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
}

// Stored in upper case because the lookups fold the UUID they find in the same way. Kept UUIDs are
// printed as they stand and take no number.
void DumpMasks::keepUuids(const std::set<std::string>& uuids) {
    for (const auto& uuid : uuids)
        _keptUuids.insert(upperCased(uuid));
}

void DumpMasks::setRunInterval(Date start, Date end) {
    // The second added on each side still catches times that were rounded or cut to whole seconds.
    _run =
        std::make_pair(start.timeIntervalSinceReferenceDate() - 1, end.timeIntervalSinceReferenceDate() + 1);
}

bool DumpMasks::isRunTime(double seconds) const {
    // Seconds from 1970 to 2001.
    constexpr double since1970 = 978'307'200;
    // Reads `_run` without a test of its own; the return line calls it only once an interval is
    // known to be set. With no interval, no number is a run time.
    auto within = [&](double since2001) { return since2001 >= _run->first && since2001 <= _run->second; };
    // The same moment may be counted from 2001 or from 1970: 1,678,307,200 since 1970 is
    // 700,000,000 since 2001, and either form is recognised.
    return _run && (within(seconds) || within(seconds - since1970));
}

// Starts the numbering afresh and gives 1, 2, 3… in the order of catalogs, tables, rows and
// columns. Replacements, kept UUIDs and cell masks all influence which UUIDs count, so they have
// to be in place before this call. Afterwards text() may go on numbering UUIDs it meets for the
// first time.
void DumpMasks::numberUuids(const std::vector<const CatalogContents*>& catalogs) {
    _numberedUuids.clear();
    _numbering = true;
    auto number = [&](std::string_view text) {
        // Replaces first, as text() does, so that a UUID inside a replaced text takes no number.
        const std::string replaced = replacedText(text);
        for (std::size_t at = 0; at + 36 <= replaced.size(); ++at)
            if (uuidAt(replaced, at)) {
                const auto uuid = upperCased(replaced.substr(at, 36));
                // A UUID met again keeps its first number, since emplace leaves an existing entry
                // alone.
                if (!_keptUuids.count(uuid))
                    _numberedUuids.emplace(uuid, _numberedUuids.size() + 1);
                // Together with the loop's own step this moves past the 36 characters.
                at += 35;
            }
    };
    for (const auto* catalog : catalogs)
        for (const auto& table : catalog->tables)
            for (const auto& cells : table.rows)
                for (std::size_t index = 0; index < cells.size() && index < table.columns.size(); ++index) {
                    const auto& value = cells[index];
                    // A masked cell shows only its placeholder, so numbering its UUIDs would leave
                    // gaps in the numbers the dump shows.
                    if (cell(table.name, table.columns[index], value))
                        continue;
                    if (value.storageClass() == DatabaseValue::StorageClass::text)
                        number(std::get<std::string>(value.storage()));
                    else if (value.storageClass() == DatabaseValue::StorageClass::blob)
                        if (auto xmp = xmpText(std::get<Bytes>(value.storage())))
                            number(*xmp);
                }
}

void DumpMasks::maskColumn(std::string table, std::string column, std::string placeholder,
                           std::function<bool(const DatabaseValue&)> which) {
    // Without a predicate the whole column is masked. A second call for the same table and column
    // takes the place of the first.
    _maskedColumns[{std::move(table), std::move(column)}] = {std::move(placeholder), std::move(which)};
}

void DumpMasks::replaceCell(std::string table, std::string column, std::string value,
                            std::string placeholder) {
    // The value is part of the key, so several values of one column can each have a placeholder;
    // it has to match the cell's whole text exactly.
    _replacedCells[{std::move(table), std::move(column), std::move(value)}] = std::move(placeholder);
}

std::optional<std::string> DumpMasks::cell(std::string_view table, std::string_view column,
                                           const DatabaseValue& value) const {
    // The column's mask is asked first. If its predicate refuses the value, the search goes on to
    // the single values below, which can match text cells only.
    if (auto found = _maskedColumns.find({std::string(table), std::string(column)});
        found != _maskedColumns.end() && (!found->second.second || found->second.second(value)))
        return found->second.first;
    if (value.storageClass() == DatabaseValue::StorageClass::text)
        if (auto found = _replacedCells.find(
                {std::string(table), std::string(column), std::get<std::string>(value.storage())});
            found != _replacedCells.end())
            return found->second;
    return std::nullopt;
}

std::string DumpMasks::replacedText(std::string_view text) const {
    std::string replaced(text);
    // The search goes on after the inserted placeholder, so replacing "ab" by "<ab>" does not find
    // its own result again. Later, shorter entries do see the placeholders put in before them.
    for (const auto& [from, to] : _replacements) {
        for (auto at = replaced.find(from); at != std::string::npos; at = replaced.find(from, at + to.size()))
            replaced.replace(at, from.size(), to);
    }
    return replaced;
}

// Although const, this can add to the UUID numbers, so the result depends on which texts were
// masked before. With `numberNew` false, a UUID without a number reads "<uuid>" and leaves the
// numbering as it was.
std::string DumpMasks::text(std::string_view text, bool numberNew) const {
    const std::string replaced = replacedText(text);
    std::string masked;
    masked.reserve(replaced.size());
    for (std::size_t at = 0; at < replaced.size();) {
        if (uuidAt(replaced, at)) {
            const auto uuid = upperCased(replaced.substr(at, 36));
            if (!_keptUuids.count(uuid)) {
                auto numbered = _numberedUuids.find(uuid);
                // New numbers are given only after numberUuids has run; before that, each UUID
                // that is not kept reads just "<uuid>".
                if (numbered == _numberedUuids.end() && _numbering && numberNew)
                    numbered = _numberedUuids.emplace(uuid, _numberedUuids.size() + 1).first;
                if (numbered == _numberedUuids.end()) {
                    masked += "<uuid>";
                } else {
                    // The case written shows too.
                    const auto written = replaced.substr(at, 36);
                    const bool lower = std::any_of(written.begin(), written.end(), [](char c) {
                        return std::islower(static_cast<unsigned char>(c)) != 0;
                    });
                    const bool upper = std::any_of(written.begin(), written.end(), [](char c) {
                        return std::isupper(static_cast<unsigned char>(c)) != 0;
                    });
                    // The number ignores case but the output shows it: a UUID numbered 3 reads
                    // "<uuid 3>" when written in upper case, or with digits alone, and "<uuid 3
                    // lower-case>" when written in lower case.
                    masked += fmt::format("<uuid {}{}>", numbered->second,
                                          lower && upper ? " mixed-case"
                                          : lower        ? " lower-case"
                                                         : "");
                }
                at += 36;
                continue;
            }
        }
        masked += replaced[at++];
    }
    return masked;
}

// Leaves no line break in the result, which keeps each table row on one line of the dump. The
// backslash is escaped as well, so a real line break (\n) differs from a backslash followed by n
// (\\n).
std::string escapedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\'':
            out += "\\'";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
                out += fmt::format("\\x{:02x}", static_cast<unsigned char>(c));
            else
                out += c;
        }
    }
    return out;
}

// The name has to match exactly, case included. The index also addresses the cells of each row,
// which are kept in column order.
std::optional<std::size_t> DumpTable::column(std::string_view name) const {
    const auto found = std::find(columns.begin(), columns.end(), name);
    if (found == columns.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - columns.begin());
}

// Brings the rows back into key order after keys were exchanged. A table without a single-column
// key stays as it is; rows whose key is no whole number come first, in the order they had.
void DumpTable::sortByRowid() {
    if (!rowidColumn)
        return;
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        return integerOf(a[*rowidColumn]) < integerOf(b[*rowidColumn]);
    });
}

// The pointer leads into the vector of tables and is lost when that vector grows.
DumpTable* CatalogContents::table(std::string_view name) {
    for (auto& table : tables)
        if (table.name == name)
            return &table;
    return nullptr;
}

const DumpTable* CatalogContents::table(std::string_view name) const {
    // Lends the search of the other overload, which changes nothing itself; the result becomes
    // const again on return.
    return const_cast<CatalogContents*>(this)->table(name);
}

CatalogContents readCatalog(const fs::path& file) {
    Configuration configuration;
    // Reading must not alter the catalog that is being dumped.
    configuration.readonly = true;
    Database db(file, configuration);
    CatalogContents catalog;
    // The order by name fixes the order of the dump, however the tables were created. The list is
    // complete before the loop below adds columns and rows to its elements.
    db.forEachRow("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", {},
                  [&](const Row& row) {
                      catalog.tables.push_back(DumpTable{row.get<std::string>(0), {}, std::nullopt, {}});
                      return true;
                  });
    for (auto& table : catalog.tables) {
        table.columns = db.columnNames(table.name);
        std::vector<std::string> keys;
        std::string keyType;
        // Collects the columns of the primary key. `keyType` keeps the last one's type, which is
        // enough because it is used only when there is a single key column.
        db.forEachRow("SELECT name, type FROM pragma_table_info(?) WHERE pk > 0", {table.name},
                      [&](const Row& row) {
                          keys.push_back(row.get<std::string>(0));
                          keyType = upperCased(row.get<std::string>(1));
                          return true;
                      });
        // A key declared without a type (as Lightroom declares the change counters' keys) is no alias
        // of the rowid, whose order is then the order the rows were written in: the key orders them.
        if (keys.size() == 1)
            table.rowidColumn = table.column(keys.front());
        // In SQLite a single key column of type INTEGER is the rowid itself, so ordering by rowid
        // orders by key. A single key of another type is ordered by directly; tables with several
        // key columns or none fall back to the rowid.
        const std::string order =
            keys.size() == 1 && keyType != "INTEGER" ? quotedIdentifier(keys.front()) : "rowid";
        db.forEachRow("SELECT * FROM " + quotedIdentifier(table.name) + " ORDER BY " + order, {},
                      [&](const Row& row) {
                          std::vector<DatabaseValue> cells;
                          for (int index = 0; index < row.count(); ++index)
                              cells.push_back(row.get<DatabaseValue>(index));
                          table.rows.push_back(std::move(cells));
                          return true;
                      });
    }
    return catalog;
}

// Searches the cells as stored, with no mask applied, and gives the UUIDs in upper case. Packed
// XMP is unpacked first, so UUIDs inside it are found too.
std::set<std::string> uuidsIn(const CatalogContents& catalog) {
    std::set<std::string> uuids;
    for (const auto& table : catalog.tables)
        for (const auto& cells : table.rows)
            for (const auto& cell : cells) {
                if (cell.storageClass() == DatabaseValue::StorageClass::text)
                    collectUuids(std::get<std::string>(cell.storage()), uuids);
                else if (cell.storageClass() == DatabaseValue::StorageClass::blob)
                    if (auto xmp = xmpText(std::get<Bytes>(cell.storage())))
                        collectUuids(*xmp, uuids);
            }
    return uuids;
}

// Each table gets a heading with its row count, a line of column names and one line per row. Cells
// are masked in this order, which is also the order in which new UUIDs would be numbered.
std::string catalogDump(const CatalogContents& catalog, const DumpMasks& masks) {
    std::string out;
    for (const auto& table : catalog.tables) {
        out += fmt::format("# table {} ({} rows)\ncolumns ", table.name, table.rows.size());
        for (std::size_t index = 0; index < table.columns.size(); ++index)
            out += (index ? "|" : "") + table.columns[index];
        out += '\n';
        for (const auto& cells : table.rows) {
            // A cell beyond the known columns is still written, under an empty column name.
            for (std::size_t index = 0; index < cells.size(); ++index)
                out += (index ? "|" : "") +
                       valueText(table.name, index < table.columns.size() ? table.columns[index] : "",
                                 cells[index], masks);
            out += '\n';
        }
    }
    return out;
}

// Albums are renumbered first, because ties between equal names are settled by the images as the
// catalog lists them. Sorting comes last: both steps change cells but leave the rows where they
// lie, so exchanged ids would otherwise stand out of order.
void putFileNumberNamesInOrder(CatalogContents& catalog, const FileNumberOrder& order) {
    renumberAlbums(catalog, order.albums);
    orderMembersNamedByFileNumber(catalog, order.collections, order.files);
    for (const auto* name :
         {"AgLibraryCollection", "AgLibraryCollectionChangeCounter", "AgLibraryCollectionImage",
          "AgLibraryCollectionImageChangeCounter", "AgLibraryCollectionLabel"})
        if (auto* table = catalog.table(name))
            table->sortByRowid();
}

// Does the like for catalogs whose tables and columns are described by `layout`. First the albums
// in `order.albums` exchange keys by name, and their memberships with them; then, in each album of
// `order.collections`, the members named by file number move to the front. The second part finds
// albums by the keys the first part gave them.
void putAlbumsInFileNumberOrder(CatalogContents& catalog, const AlbumTables& layout,
                                const FileNumberOrder& order) {
    auto& albums = requiredTable(catalog, layout.table);
    const auto idColumn = requiredColumn(albums, layout.id);
    const auto nameColumn = requiredColumn(albums, layout.name);
    const auto kindColumn = requiredColumn(albums, layout.kindColumn);
    // The kind has to match as well, so an entry of another kind with the same name is left alone.
    auto isAlbum = [&](const std::vector<DatabaseValue>& cells, const std::set<std::string>& names) {
        return integerOf(cells[kindColumn]) == layout.kind && names.count(textOf(cells[nameColumn]));
    };

    // The rows of one album's memberships in their order: by position, else by key, else as listed.
    auto membershipRows = [&](const DumpTable& members, const AlbumTables::Members& membership,
                              std::int64_t album) {
        const auto albumColumn = requiredColumn(members, membership.album);
        const auto orderColumn = membership.position
                                     ? std::optional(requiredColumn(members, *membership.position))
                                 : membership.id ? std::optional(requiredColumn(members, *membership.id))
                                                 : std::nullopt;
        std::vector<std::size_t> rows;
        for (std::size_t row = 0; row < members.rows.size(); ++row)
            if (integerOf(members.rows[row][albumColumn]) == album)
                rows.push_back(row);
        // The stable sort keeps the listed order where positions are equal or missing.
        if (orderColumn)
            std::stable_sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
                return integerOf(members.rows[a][*orderColumn]) < integerOf(members.rows[b][*orderColumn]);
            });
        return rows;
    };

    // The albums take their keys, and their memberships theirs, in the order of their names.
    struct Album {
        // An index into the albums' rows, good until those are sorted by key below.
        std::size_t row;
        std::int64_t id;
        std::string name;
        std::vector<std::int64_t> members;
    };
    std::vector<Album> named;
    for (std::size_t row = 0; row < albums.rows.size(); ++row) {
        const auto& cells = albums.rows[row];
        if (!isAlbum(cells, order.albums) || !integerOf(cells[idColumn]))
            continue;
        Album album{row, *integerOf(cells[idColumn]), textOf(cells[nameColumn]), {}};
        // Only the first membership table supplies the members that order albums of equal names.
        if (!layout.members.empty()) {
            const auto& membership = layout.members.front();
            const auto& members = requiredTable(catalog, membership.table);
            for (auto member : membershipRows(members, membership, album.id))
                album.members.push_back(
                    integerOf(members.rows[member][requiredColumn(members, membership.member)]).value_or(0));
        }
        named.push_back(std::move(album));
    }
    if (named.size() >= 2) {
        // As written: by key.
        std::sort(named.begin(), named.end(), [](const Album& a, const Album& b) { return a.id < b.id; });
        // `named` stays in key order and stands for the places; `byName` says which album goes
        // into each. The same index pairs the two.
        auto byName = named;
        std::sort(byName.begin(), byName.end(), [](const Album& a, const Album& b) {
            return std::tie(a.name, a.members) < std::tie(b.name, b.members);
        });
        std::map<std::int64_t, std::int64_t> newIds;
        // A copy of the columns that belong to the place rather than to the album, taken before
        // any row is overwritten.
        std::vector<std::vector<DatabaseValue>> written(named.size());
        for (std::size_t index = 0; index < named.size(); ++index) {
            // With "C" at key 4 and "A" at key 6, "A" takes 4 and "C" takes 6, so the map holds
            // 6→4 and 4→6.
            newIds[byName[index].id] = named[index].id;
            for (const auto& column : layout.writtenInOrder)
                written[index].push_back(albums.rows[named[index].row][requiredColumn(albums, column)]);
        }
        for (std::size_t index = 0; index < byName.size(); ++index) {
            auto& cells = albums.rows[byName[index].row];
            cells[idColumn] = DatabaseValue(named[index].id);
            for (std::size_t column = 0; column < layout.writtenInOrder.size(); ++column)
                cells[requiredColumn(albums, layout.writtenInOrder[column])] = written[index][column];
        }
        // From here on the row indices in `named` and `byName` no longer fit; the code below uses
        // only the ids, which are still the old ones.
        albums.sortByRowid();

        for (const auto& membership : layout.members) {
            auto& members = requiredTable(catalog, membership.table);
            const auto albumColumn = requiredColumn(members, membership.album);
            // The memberships of these albums, album by album as written, then as they are to be.
            std::vector<std::size_t> asWritten, toBe;
            // Both lists hold the same rows and differ only in the order of the albums, so an
            // index in one is valid in the other.
            for (const auto& album : named)
                for (auto row : membershipRows(members, membership, album.id))
                    asWritten.push_back(row);
            for (const auto& album : byName)
                for (auto row : membershipRows(members, membership, album.id))
                    toBe.push_back(row);
            if (membership.id) {
                const auto keyColumn = requiredColumn(members, *membership.id);
                // The keys are copied first because the loop that writes them overwrites cells of
                // the same rows. If "C" has the rows with keys 1 and 2 and "A" the row with key 3,
                // then "A" gets 1 and "C" gets 2 and 3.
                std::vector<DatabaseValue> keys;
                for (auto row : asWritten)
                    keys.push_back(members.rows[row][keyColumn]);
                for (std::size_t index = 0; index < toBe.size(); ++index)
                    members.rows[toBe[index]][keyColumn] = keys[index];
            } else {
                // No key: the rows take each other's places.
                auto slots = asWritten;
                // The places are filled from the top down. Rows of other albums that lie between
                // them do not move.
                std::sort(slots.begin(), slots.end());
                std::vector<std::vector<DatabaseValue>> moved;
                for (auto row : toBe)
                    moved.push_back(members.rows[row]);
                for (std::size_t index = 0; index < slots.size(); ++index)
                    members.rows[slots[index]] = std::move(moved[index]);
            }
            // Has to follow the calls of membershipRows above, which look for the old album ids.
            for (auto& cells : members.rows)
                remap(cells[albumColumn], newIds);
            members.sortByRowid();
        }
    }

    // Within each album, the members named by file number first, by key.
    const auto& files = requiredTable(catalog, layout.files);
    std::set<std::int64_t> namedByFileNumber;
    for (const auto& cells : files.rows)
        if (order.files.count(textOf(cells[requiredColumn(files, layout.fileName)])))
            if (auto member = integerOf(cells[requiredColumn(files, layout.fileMember)]))
                namedByFileNumber.insert(*member);
    for (auto& album : albums.rows) {
        if (!isAlbum(album, order.collections))
            continue;
        const auto id = integerOf(album[idColumn]).value_or(0);
        // The first member before and after the change, taken from the first membership table in
        // which something moves.
        std::optional<DatabaseValue> oldFirst, newFirst;
        for (const auto& membership : layout.members) {
            auto& members = requiredTable(catalog, membership.table);
            const auto memberColumn = requiredColumn(members, membership.member);
            // The columns that travel with a member. Its key comes first, which is why front()
            // identifies the member below; album, position and row key are not moved unless the
            // layout lists them.
            std::vector<std::size_t> ofMember{memberColumn};
            for (const auto& column : membership.ofMember)
                ofMember.push_back(requiredColumn(members, column));
            const auto rows = membershipRows(members, membership, id);
            std::vector<std::vector<DatabaseValue>> first, others;
            for (auto row : rows) {
                std::vector<DatabaseValue> member;
                for (auto column : ofMember)
                    member.push_back(members.rows[row][column]);
                (namedByFileNumber.count(integerOf(member.front()).value_or(0)) ? first : others)
                    .push_back(std::move(member));
            }
            // This membership table holds no such member for the album, so its order stays.
            if (first.empty())
                continue;
            std::stable_sort(first.begin(), first.end(), [](const auto& a, const auto& b) {
                return integerOf(a.front()).value_or(0) < integerOf(b.front()).value_or(0);
            });
            first.insert(first.end(), others.begin(), others.end());
            // Has to be read before the loop below writes other members into the rows.
            if (!oldFirst) {
                oldFirst = members.rows[rows.front()][memberColumn];
                newFirst = first.front().front();
            }
            for (std::size_t slot = 0; slot < rows.size(); ++slot)
                for (std::size_t column = 0; column < ofMember.size(); ++column)
                    members.rows[rows[slot]][ofMember[column]] = first[slot][column];
        }
        if (layout.firstMember && oldFirst) {
            auto& cell = album[requiredColumn(albums, *layout.firstMember)];
            // The album's first-member cell follows only if it named the old first member; one
            // that points at another member is left alone.
            if (integerOf(cell) == integerOf(*oldFirst))
                cell = *newFirst;
        }
    }
}

// Replaces the stored first character of a UUID, which changes whenever the UUID does. The catalog
// itself is rewritten, so the dump shows the placeholder as ordinary text.
void maskUuidInitials(CatalogContents& catalog, std::string_view table, std::string_view column,
                      std::string_view uuidColumn) {
    auto& rows = requiredTable(catalog, table);
    const auto initialColumn = requiredColumn(rows, column);
    const auto uuids = requiredColumn(rows, uuidColumn);
    const std::string placeholder = fmt::format("<initial of {}>", uuidColumn);
    for (auto& cells : rows.rows) {
        const auto uuid = textOf(cells[uuids]);
        // An initial is replaced only if it matches its UUID, case included: "A" beside "A1B2…"
        // is, "B" or "a" is not. A mismatch thus stays visible in the dump.
        if (uuidAt(uuid, 0) && cells[initialColumn].storageClass() == DatabaseValue::StorageClass::text &&
            textOf(cells[initialColumn]) == uuid.substr(0, 1))
            cells[initialColumn] = DatabaseValue(placeholder);
    }
}

// Works in two passes: the paths are masked and sorted first, then the files are read in that
// order. Directory iteration has no fixed order, and numbering UUIDs while walking would give
// different numbers from run to run.
std::string fileTreeDump(const fs::path& root, const DumpMasks& masks, const FileTreeOptions& options) {
    constexpr std::uintmax_t largestDigested = 64u << 20;
    auto leftOut = [&](const std::string& relative) {
        // The slash keeps a left-out "cache" from dropping "cached" too. The contents have to
        // match by prefix because the walk goes on into folders that are left out.
        for (const auto& item : options.leftOut)
            if (relative == item || relative.starts_with(item + "/"))
                return true;
        return options.leaveOutJournals && (relative.ends_with("-journal") || relative.ends_with("-wal"));
    };
    // The relative path as listed: masked, and with the UUID initial folders read "<initial>" (none
    // when the item is such a folder).
    auto listedPath = [&](const fs::path& relative) -> std::optional<std::string> {
        std::vector<std::string> components;
        for (const auto& component : relative)
            components.push_back(component.string());
        // A folder with a one-digit name is not listed if each entry in it begins with a UUID
        // starting with that digit, in either case. Which such folders exist depends on the UUIDs
        // of the run. An empty folder is listed, since nothing shows what it was for.
        if (options.uuidInitialFolders && fs::is_directory(root / relative)) {
            const auto& name = components.back();
            bool initial = name.size() == 1 && isHexDigit(name[0]);
            bool any = false;
            for (const auto& entry : fs::directory_iterator(root / relative)) {
                const auto item = entry.path().filename().string();
                any = true;
                initial = initial && uuidAt(item, 0) &&
                          std::toupper(static_cast<unsigned char>(item[0])) ==
                              std::toupper(static_cast<unsigned char>(name[0]));
            }
            if (initial && any)
                return std::nullopt;
        }
        std::string path;
        for (std::size_t index = 0; index < components.size(); ++index) {
            const auto& component = components[index];
            // The same test seen from an item below the folder: in "A/A1B2…" the first component
            // becomes "<initial>" because the next one is a UUID starting with it.
            const bool initial = options.uuidInitialFolders && component.size() == 1 &&
                                 index + 1 < components.size() && uuidAt(components[index + 1], 0) &&
                                 std::toupper(static_cast<unsigned char>(components[index + 1][0])) ==
                                     std::toupper(static_cast<unsigned char>(component[0]));
            path += (index ? "/" : "") + (initial ? std::string("<initial>") : component);
        }
        // Seen in the order of the file system: a UUID first named here takes no number.
        return masks.text(path, false);
    };
    std::vector<std::pair<std::string, std::string>> items;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        auto relative = entry.path().lexically_relative(root);
        if (leftOut(relative.generic_string()))
            continue;
        // The real path is kept beside the listed one, since a masked path can no longer be
        // opened.
        if (auto listed = listedPath(relative))
            items.emplace_back(std::move(*listed), relative.generic_string());
    }
    // The texts are masked in the order of the listing, which numbers the UUIDs they name first.
    std::sort(items.begin(), items.end());

    // The listed path stays beside each finished entry as its sort key, because the entry's own
    // text begins with its kind, such as "dir" or "file".
    std::vector<std::pair<std::string, std::string>> lines;
    for (const auto& [item, relative] : items) {
        const fs::path path = root / relative;
        // Does not follow links, so a symbolic link is listed as "other" whatever it points at.
        const auto status = fs::symlink_status(path);
        if (fs::is_directory(status)) {
            lines.emplace_back(item, "dir " + item + "\n");
            continue;
        }
        if (!fs::is_regular_file(status)) {
            lines.emplace_back(item, "other " + item + "\n");
            continue;
        }
        const auto size = fs::file_size(path);
        std::string head(16, '\0');
        std::ifstream(path, std::ios::binary).read(head.data(), static_cast<std::streamsize>(head.size()));
        // Folded to upper case, dot included, so the extensions in the options have to be given as
        // in ".PLIST".
        const auto extension = upperCased(path.extension().string());
        // Sidecars, reports and logs always; the options' extensions when they hold text.
        const bool sidecar = extension == ".XMP" || extension == ".CSV" || extension == ".LOG";
        // The size limit spares reading huge files into memory; it does not apply to the three
        // extensions above.
        const bool named = options.textExtensions.count(extension) && size <= largestDigested;
        std::string text;
        if (sidecar || named) {
            std::ifstream in(path, std::ios::binary);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // The SQLite header is 16 bytes long and ends with a zero byte, so the length has to be
        // given. Databases are recognised before text and listed by size alone, without a digest
        // of their content.
        if (head == std::string("SQLite format 3\0", 16)) {
            lines.emplace_back(item, fmt::format("database {} {}\n", item, size));
        } else if (sidecar || (named && text.find('\0') == std::string::npos)) {
            // The size is shown only if masking changed nothing; otherwise it could vary with the
            // length of the masked parts.
            const auto masked = masks.text(text);
            std::string listed =
                fmt::format("text {} {}\n", item, masked == text ? fmt::format("{}", size) : "masked") +
                indentedText(masked);
            if (options.inflatePlistData && extension == ".PLIST") {
                // Counts the data elements in file order, including those not shown inflated, so
                // the number tells which element of the file is meant.
                std::size_t number = 0;
                for (auto at = text.find("<data>"); at != std::string::npos;
                     at = text.find("<data>", at + 1)) {
                    ++number;
                    const auto end = text.find("</data>", at);
                    if (end == std::string::npos)
                        break;
                    // "<data>" is six characters long, so the content starts at `at + 6`.
                    const auto bytes = base64Decoded(std::string_view(text).substr(at + 6, end - at - 6));
                    const auto inflated = bytes ? inflatedRaw(*bytes) : std::nullopt;
                    // Only data that inflates to text without zero bytes is added; other elements
                    // remain visible in their encoded form in the listing above.
                    if (inflated && inflated->find('\0') == std::string::npos)
                        listed += fmt::format("data {} {} inflated {}\n", item, number, inflated->size()) +
                                  indentedText(masks.text(*inflated));
                }
            }
            lines.emplace_back(item, std::move(listed));
        } else if (size > largestDigested) {
            lines.emplace_back(item, fmt::format("file {} {} not digested\n", item, size));
        } else {
            lines.emplace_back(
                item, fmt::format("file {} {} sha256:{}\n", item, size, meta_utilities::fileDigest(path)));
        }
    }
    // Items whose masked paths are the same are listed by what the listing says of them.
    std::sort(lines.begin(), lines.end());
    // The lines are sorted by listed path and then by content, so several items that mask to one
    // path do not depend on the order of the file system.
    std::string out;
    for (const auto& line : lines)
        out += line.second;
    return out;
}

// Gives nothing when the texts are equal, otherwise a short report in the style of a diff: some
// lines before, the differing stretch on both sides, and some lines after.
std::optional<std::string> goldenDifference(std::string_view golden, std::string_view dump) {
    if (golden == dump)
        return std::nullopt;
    const auto was = linesOf(golden);
    const auto now = linesOf(dump);
    std::size_t first = 0;
    while (first < was.size() && first < now.size() && was[first] == now[first])
        ++first;
    // The texts differ but all their lines agree, which leaves only the closing line break that
    // linesOf does not show.
    if (first == was.size() && first == now.size())
        return "the texts differ only in their last line break\n";

    // The end of the first differing stretch: the nearest lines from which three lines (or the rest of
    // both texts) agree again, looked for up to 200 lines ahead on each side.
    constexpr std::size_t lookahead = 200, agreeing = 3;
    // Reaching the end of both texts together counts as agreement; reaching the end of only one
    // does not.
    auto agreeAt = [&](std::size_t a, std::size_t b) {
        for (std::size_t k = 0; k < agreeing; ++k) {
            if (a + k >= was.size() || b + k >= now.size())
                return a + k >= was.size() && b + k >= now.size();
            if (was[a + k] != now[b + k])
                return false;
        }
        return true;
    };
    // Without a meeting point, the stretch runs to the end of both texts.
    std::size_t wasEnd = was.size(), nowEnd = now.size();
    bool found = false;
    // Tries the shortest stretches first, by the lines skipped on both sides together: an added
    // line is found at distance 1 (a=0, b=1), a changed line at distance 2 (a=1, b=1). Distance 0
    // is known to differ.
    for (std::size_t distance = 1; distance <= 2 * lookahead && !found; ++distance)
        for (std::size_t a = 0; a <= distance && !found; ++a) {
            const std::size_t b = distance - a;
            if (a <= lookahead && b <= lookahead && first + a <= was.size() && first + b <= now.size() &&
                agreeAt(first + a, first + b)) {
                wasEnd = first + a;
                nowEnd = first + b;
                found = true;
            }
        }

    // Long lines are clipped around the first differing column of the first pair of lines.
    std::size_t column = 0;
    // If one text ended here there is no pair to compare, and the column stays 0.
    if (first < was.size() && first < now.size()) {
        const auto a = was[first], b = now[first];
        while (column < a.size() && column < b.size() && a[column] == b[column])
            ++column;
    }
    constexpr std::size_t context = 3, shown = 6;
    const std::size_t from = first > context ? first - context : 0;
    std::string text = fmt::format("first difference at line {} (golden file {} lines, dump {} lines):\n"
                                   "@@ -{} +{} @@\n",
                                   first + 1, was.size(), now.size(), from + 1, from + 1);
    for (std::size_t line = from; line < first; ++line)
        text += " " + clipped(was[line], 0) + "\n";
    auto side = [&](char sign, const std::vector<std::string_view>& lines, std::size_t end) {
        // Shows at most six lines per side and counts the rest: a stretch of ten lines gives six
        // and "4 more lines".
        for (std::size_t line = first; line < end && line < first + shown; ++line)
            text += sign + clipped(lines[line], column) + "\n";
        if (end > first + shown)
            text += fmt::format("{}… {} more lines\n", sign, end - first - shown);
    };
    side('-', was, wasEnd);
    side('+', now, nowEnd);
    // The golden text alone supplies the lines after the stretch.
    for (std::size_t line = wasEnd; line < was.size() && line < wasEnd + context; ++line)
        text += " " + clipped(was[line], 0) + "\n";
    if (!found)
        text += "(the texts do not agree again within the next lines)\n";
    else if (std::vector<std::string_view>(was.begin() + wasEnd, was.end()) !=
             std::vector<std::string_view>(now.begin() + nowEnd, now.end()))
        text += "(further differences follow)\n";
    return text;
}

} // namespace quor::testing
