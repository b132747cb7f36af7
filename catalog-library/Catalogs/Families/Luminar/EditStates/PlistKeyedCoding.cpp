#include "catalog-library/Catalogs/Families/Luminar/EditStates/PlistKeyedCoding.h"

#include "core/Streams/UTF8Validation.h"
#include "platform/PropertyList/PropertyList.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quor {

namespace plistcoding {

void typeMismatch(const std::string& path, std::string_view expected, const PropertyValue& found) {
    throw StateCodingError(StateCodingError::Kind::typeMismatch, path,
                           "Expected " + std::string(expected) + " but found " +
                               std::string(toString(found.type())) + " at " +
                               (path.empty() ? std::string("the root") : path));
}

std::string keyPath(const std::string& path, std::string_view key) {
    if (path.empty())
        return std::string(key);
    std::string result;
    result.reserve(path.size() + 1 + key.size());
    result.append(path).append(".").append(key);
    return result;
}

std::string indexPath(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string CodingPath::text() const {
    if (_parent == nullptr)
        return {};
    const std::string above = _parent->text();
    return _index == noIndex ? keyPath(above, _key) : indexPath(above, _index);
}

void typeMismatch(const CodingPath& path, std::string_view expected, const PropertyValue& found) {
    typeMismatch(path.text(), expected, found);
}

// XML 1.0 allows tab, line feed, carriage return and the scalars from U+0020 on, except the
// surrogates (never valid UTF-8) and U+FFFE and U+FFFF.
bool isWritableXMLText(std::string_view text) {
    // Most keys and texts are printable ASCII, which needs no further look.
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
           static_cast<unsigned char>(text[i]) < 0x80)
        ++i;
    if (i == text.size())
        return true;
    if (!isValidUTF8(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))
        return false;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r')
            return false;
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) == 0xBE ||
             static_cast<unsigned char>(text[i + 2]) == 0xBF))
            return false;
    }
    return true;
}

double Decode<double>::from(const PropertyValue& value, const CodingPath& path) {
    if (value.isReal())
        return value.realValue();
    // An integer stands for a real only when the double holds it exactly.
    if (value.isInt()) {
        if (const auto real = value.asDouble())
            return *real;
    }
    typeMismatch(path, "real", value);
}

std::int64_t Decode<std::int64_t>::from(const PropertyValue& value, const CodingPath& path) {
    if (value.isInt())
        return value.intValue();
    if (value.isReal()) {
        if (const auto whole = value.asInt())
            return *whole;
    }
    typeMismatch(path, "integer", value);
}

bool Decode<bool>::from(const PropertyValue& value, const CodingPath& path) {
    if (!value.isBool())
        typeMismatch(path, "boolean", value);
    return value.boolValue();
}

std::string Decode<std::string>::from(const PropertyValue& value, const CodingPath& path) {
    if (!value.isString())
        typeMismatch(path, "string", value);
    return value.stringValue();
}

} // namespace plistcoding

PlistKeyedDecoder::PlistKeyedDecoder(const PropertyValue& value, const plistcoding::CodingPath& path)
    : _dictionary(value), _path(path) {
    if (!value.isDictionary())
        plistcoding::typeMismatch(_path, "dictionary", value);
}

void PlistKeyedDecoder::missingKey(std::string_view key) const {
    const std::string path = pathOf(key);
    throw StateCodingError(StateCodingError::Kind::keyNotFound, path,
                           "No value for the key \"" + std::string(key) + "\" at " + path);
}

namespace plistcoding {

namespace {

enum class NodeKind : std::uint8_t { boolean, integer, real, string, array, dictionary };

// One value of the document: a scalar, a text in the pool, or a closed container whose entries lie
// contiguously in EncodedDocument::nodes. A dictionary entry's key lies in the pool as well.
struct Node {
    std::size_t keyOffset = 0;
    std::size_t keyLength = 0;
    NodeKind kind = NodeKind::boolean;
    bool boolean = false;
    union {
        std::int64_t integer;
        double real;
        std::size_t offset = 0; // of a text in the pool, or of a container's first entry
    };
    std::size_t length = 0; // of a text, or a container's number of entries
};

// The writer's nesting limit: what nests deeper would not read back.
const std::size_t maxWrittenDepth = PropertyListLimits{}.maxDepth;

} // namespace

class EncodedDocument {
public:
    EncodedDocument() { open(); }

    std::string_view text(std::size_t offset, std::size_t length) const {
        return std::string_view(_pool).substr(offset, length);
    }
    std::string_view key(const Node& node) const { return text(node.keyOffset, node.keyLength); }

    void add(std::string_view key, Node node) {
        node.keyOffset = _pool.size();
        node.keyLength = key.size();
        _pool.append(key);
        top().push_back(node);
    }
    void addElement(Node node) { top().push_back(node); }
    Node textNode(std::string_view value) {
        Node node;
        node.kind = NodeKind::string;
        node.offset = _pool.size();
        node.length = value.size();
        _pool.append(value);
        return node;
    }

    // Frames are kept when closed, so that siblings reuse their entries' storage.
    std::size_t open() {
        if (_frames.size() == _depth)
            _frames.emplace_back();
        else
            _frames[_depth].clear();
        return ++_depth;
    }
    // The innermost open container, closed into a node.
    Node close(NodeKind kind) {
        std::vector<Node>& entries = _frames[_depth - 1];
        if (kind == NodeKind::dictionary)
            sortEntries(entries);
        Node node;
        node.kind = kind;
        node.offset = _nodes.size();
        node.length = entries.size();
        _nodes.insert(_nodes.end(), entries.begin(), entries.end());
        --_depth;
        return node;
    }
    // Drops the containers opened from the given frame on, as when their encoding failed.
    void abandon(std::size_t frame) {
        if (_depth >= frame)
            _depth = frame - 1;
    }
    void reset() {
        _pool.clear();
        _nodes.clear();
        _depth = 0;
        open();
    }

    const Node& entry(const Node& container, std::size_t index) const {
        return _nodes[container.offset + index];
    }
    std::size_t size() const { return _pool.size() + _nodes.size() * 24; }
    std::size_t capacity() const { return _pool.capacity() + _nodes.capacity() * sizeof(Node); }

private:
    std::vector<Node>& top() { return _frames[_depth - 1]; }

    void sortEntries(std::vector<Node>& entries) const {
        // Keys mostly differ in their first byte, which is compared before the library call.
        const auto less = [this](const Node& a, const Node& b) {
            const std::string_view left = key(a);
            const std::string_view right = key(b);
            if (!left.empty() && !right.empty() && left[0] != right[0])
                return static_cast<unsigned char>(left[0]) < static_cast<unsigned char>(right[0]);
            return left < right;
        };
        // Records hold a few dozen keys at most, often already in order: an insertion sort, stable
        // like the larger case, costs no buffer.
        if (entries.size() <= 48) {
            for (std::size_t i = 1; i < entries.size(); ++i) {
                const Node moving = entries[i];
                std::size_t j = i;
                for (; j > 0 && less(moving, entries[j - 1]); --j)
                    entries[j] = entries[j - 1];
                entries[j] = moving;
            }
        } else {
            std::stable_sort(entries.begin(), entries.end(), less);
        }
        // A key put twice keeps its first place and its last value, as inserting the entries in turn
        // into a dictionary does.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (kept > 0 && key(entries[kept - 1]) == key(entries[i]))
                entries[kept - 1] = entries[i];
            else
                entries[kept++] = entries[i];
        }
        entries.resize(kept);
    }

    std::string _pool;
    std::vector<Node> _nodes;
    std::vector<std::vector<Node>> _frames;
    std::size_t _depth = 0;
};

namespace {

// Each thread keeps the storage of its last finished document: states are encoded one after another,
// and growing a fresh pool and node list for each one cost more than the encoding.
thread_local std::unique_ptr<EncodedDocument> spareDocument;
// A spare larger than this is given back rather than kept.
constexpr std::size_t maxSpareCapacity = 8 * 1024 * 1024;

std::unique_ptr<EncodedDocument> takeDocument() {
    if (spareDocument)
        return std::move(spareDocument);
    return std::make_unique<EncodedDocument>();
}

void keepDocument(std::unique_ptr<EncodedDocument> document) {
    if (document->capacity() > maxSpareCapacity)
        return;
    document->reset();
    spareDocument = std::move(document);
}

PropertyValue valueOf(const EncodedDocument& document, const Node& node) {
    switch (node.kind) {
    case NodeKind::boolean:
        return PropertyValue(node.boolean);
    case NodeKind::integer:
        return PropertyValue(node.integer);
    case NodeKind::real:
        return PropertyValue(node.real);
    case NodeKind::string:
        return PropertyValue(document.text(node.offset, node.length));
    case NodeKind::array: {
        PropertyValue::Array array;
        array.reserve(node.length);
        for (std::size_t index = 0; index < node.length; ++index)
            array.push_back(valueOf(document, document.entry(node, index)));
        return PropertyValue(std::move(array));
    }
    case NodeKind::dictionary:
        break;
    }
    PropertyValue::Dictionary dictionary;
    dictionary.reserve(node.length);
    for (std::size_t index = 0; index < node.length; ++index) {
        const Node& entry = document.entry(node, index);
        dictionary.emplace(std::string(document.key(entry)), valueOf(document, entry));
    }
    return PropertyValue(std::move(dictionary));
}

// Writes the layout of the house XML writer (platform/PropertyList) byte for byte: the same
// declaration, one element per line indented with tabs, reals in their shortest form. The text is
// written through a cursor into storage grown ahead, since the string's own appends are out-of-line
// calls that measure every literal again.
class XMLWriter {
public:
    XMLWriter(const EncodedDocument& document, std::size_t expectedSize) : _document(document) {
        _out.resize(expectedSize);
    }

    // The text, or nullopt when a key or a string cannot be written.
    std::optional<std::string> write(const Node& root) {
        put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
            "<plist version=\"1.0\">\n");
        if (!add(root, 0))
            return std::nullopt;
        put("</plist>\n");
        _out.resize(_size);
        return std::move(_out);
    }
    bool tooDeep() const { return _tooDeep; }

private:
    [[gnu::always_inline]] char* room(std::size_t length) {
        if (_size + length > _out.size())
            grow(length);
        char* at = _out.data() + _size;
        _size += length;
        return at;
    }
    [[gnu::noinline]] void grow(std::size_t length) {
        _out.resize(std::max(_out.size() * 2, _size + length));
    }
    [[gnu::always_inline]] void put(std::string_view text) {
        std::memcpy(room(text.size()), text.data(), text.size());
    }
    [[gnu::always_inline]] void indent(std::size_t depth) { std::memset(room(depth), '\t', depth); }

    bool escaped(std::string_view text) {
        // Printable ASCII other than the three escaped characters is copied in runs; anything else
        // sends the whole text through the full check once.
        bool checked = false;
        std::size_t start = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c >= 0x20 && c < 0x80 && c != '&' && c != '<' && c != '>')
                continue;
            if (c != '&' && c != '<' && c != '>') {
                if (!checked && !isWritableXMLText(text))
                    return false;
                checked = true;
                continue;
            }
            put(text.substr(start, i - start));
            put(c == '&'   ? std::string_view("&amp;")
                : c == '<' ? std::string_view("&lt;")
                           : std::string_view("&gt;"));
            start = i + 1;
        }
        put(text.substr(start));
        return true;
    }

    bool add(const Node& node, std::size_t depth) {
        indent(depth);
        switch (node.kind) {
        case NodeKind::boolean:
            put(node.boolean ? std::string_view("<true/>\n") : std::string_view("<false/>\n"));
            return true;
        case NodeKind::integer: {
            const fmt::format_int digits(node.integer);
            put("<integer>");
            put(std::string_view(digits.data(), digits.size()));
            put("</integer>\n");
            return true;
        }
        case NodeKind::real:
            put("<real>");
            putReal(node.real);
            put("</real>\n");
            return true;
        case NodeKind::string:
            put("<string>");
            if (!escaped(_document.text(node.offset, node.length)))
                return false;
            put("</string>\n");
            return true;
        case NodeKind::array:
        case NodeKind::dictionary:
            break;
        }
        const bool dictionary = node.kind == NodeKind::dictionary;
        if (depth >= maxWrittenDepth)
            _tooDeep = true;
        if (node.length == 0) {
            put(dictionary ? std::string_view("<dict/>\n") : std::string_view("<array/>\n"));
            return true;
        }
        put(dictionary ? std::string_view("<dict>\n") : std::string_view("<array>\n"));
        for (std::size_t index = 0; index < node.length; ++index) {
            const Node& entry = _document.entry(node, index);
            if (dictionary) {
                indent(depth + 1);
                put("<key>");
                if (!escaped(_document.key(entry)))
                    return false;
                put("</key>\n");
            }
            if (!add(entry, depth + 1))
                return false;
        }
        indent(depth);
        put(dictionary ? std::string_view("</dict>\n") : std::string_view("</array>\n"));
        return true;
    }

    void putReal(double value) {
        if (std::isnan(value)) {
            put("nan");
        } else if (std::isinf(value)) {
            put(value > 0 ? std::string_view("+infinity") : std::string_view("-infinity"));
        } else {
            char digits[64];
            const char* end = fmt::format_to(digits, "{}", value);
            put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
        }
    }

    const EncodedDocument& _document;
    std::string _out;
    std::size_t _size = 0;
    bool _tooDeep = false;
};

// path spells out the value's coding path, only for the error.
template <class Path>
Node realNode(double value, const Path& path) {
    if (!std::isfinite(value)) {
        const std::string where = path();
        throw StateCodingError(StateCodingError::Kind::notEncodable, where,
                               "The real at " + where + " is not a finite number");
    }
    Node node;
    node.kind = NodeKind::real;
    node.real = value;
    return node;
}
Node integerNode(std::int64_t value) {
    Node node;
    node.kind = NodeKind::integer;
    node.integer = value;
    return node;
}
Node booleanNode(bool value) {
    Node node;
    node.kind = NodeKind::boolean;
    node.boolean = value;
    return node;
}

} // namespace

} // namespace plistcoding

using plistcoding::Node;
using plistcoding::NodeKind;

PlistKeyedEncoder::PlistKeyedEncoder(std::string path)
    : _ownDocument(plistcoding::takeDocument()), _document(_ownDocument.get()), _rootPath(std::move(path)) {}

PlistKeyedEncoder::PlistKeyedEncoder(PlistKeyedEncoder& parent, std::string_view key, std::size_t index)
    : _document(parent._document), _parent(&parent), _key(key), _index(index) {
    _frame = _document->open();
}

PlistKeyedEncoder::~PlistKeyedEncoder() {
    if (_ownDocument)
        plistcoding::keepDocument(std::move(_ownDocument));
    else if (_open)
        _document->abandon(_frame);
}

std::string PlistKeyedEncoder::path() const {
    if (_parent == nullptr)
        return _rootPath;
    std::string path = plistcoding::keyPath(_parent->path(), _key);
    return _index == noIndex ? path : plistcoding::indexPath(path, _index);
}

void PlistKeyedEncoder::encode(std::string_view key, double value) {
    _document->add(key, plistcoding::realNode(value, [&] { return plistcoding::keyPath(path(), key); }));
}
void PlistKeyedEncoder::encode(std::string_view key, std::int64_t value) {
    _document->add(key, plistcoding::integerNode(value));
}
void PlistKeyedEncoder::encode(std::string_view key, bool value) {
    _document->add(key, plistcoding::booleanNode(value));
}
void PlistKeyedEncoder::encode(std::string_view key, const std::string& value) {
    _document->add(key, _document->textNode(value));
}

void PlistKeyedEncoder::arrayElement(double value, std::string_view key, std::size_t index) {
    _document->addElement(plistcoding::realNode(
        value, [&] { return plistcoding::indexPath(plistcoding::keyPath(path(), key), index); }));
}
void PlistKeyedEncoder::arrayElement(std::int64_t value, std::string_view, std::size_t) {
    _document->addElement(plistcoding::integerNode(value));
}
void PlistKeyedEncoder::arrayElement(bool value, std::string_view, std::size_t) {
    _document->addElement(plistcoding::booleanNode(value));
}
void PlistKeyedEncoder::arrayElement(const std::string& value, std::string_view, std::size_t) {
    _document->addElement(_document->textNode(value));
}

void PlistKeyedEncoder::openArray() {
    _document->open();
}

void PlistKeyedEncoder::closeArray(std::string_view key) {
    _document->add(key, _document->close(NodeKind::array));
}

void PlistKeyedEncoder::closeDictionary() {
    const Node node = _document->close(NodeKind::dictionary);
    _open = false;
    if (_index == noIndex)
        _document->add(_key, node);
    else
        _document->addElement(node);
}

PropertyValue PlistKeyedEncoder::finish() {
    const Node root = _document->close(NodeKind::dictionary);
    PropertyValue value = plistcoding::valueOf(*_document, root);
    _document->reset();
    return value;
}

std::optional<std::string> PlistKeyedEncoder::finishXML() {
    const Node root = _document->close(NodeKind::dictionary);
    plistcoding::XMLWriter writer(*_document, _document->size() * 2 + 256);
    std::optional<std::string> text = writer.write(root);
    _document->reset();
    if (!text)
        return std::nullopt;
    if (writer.tooDeep())
        throw PropertyListError(
            PropertyListError::Reason::notRepresentable,
            fmt::format("The value nests deeper than {} levels", plistcoding::maxWrittenDepth));
    return text;
}

} // namespace quor
