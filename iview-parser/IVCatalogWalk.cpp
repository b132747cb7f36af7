// The walk of a catalog file: chunks one after the other, the folder tree node by node from the file,
// the other chunks loaded whole and walked in memory.

#include "iview-parser/IVWalk.h"

#include "core/Base/Logger.h"

#include <fmt/format.h>

#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace quor {

namespace {

constexpr std::uint32_t kFolderTree = ivTag("FSM!");
constexpr std::uint32_t kUserFields = ivTag("USF3");
constexpr std::uint32_t kCells = ivTag("CELL");
constexpr std::uint32_t kSets = ivTag("CMRS");
constexpr std::uint32_t kFolderMagic = ivTag("fldr");
constexpr std::uint32_t kSetTreeEntry = 162;
constexpr std::string_view kKeywordsSet = "@KeywordsSet";

// Bytes in one cell record. The block offset takes 4 bytes in the 025 format and 8 in the other,
// which moves the uid and the flag byte 4 bytes further on.
std::uint64_t recordSize(std::uint32_t format) {
    return format == kIVFormat025 ? 12 : 16;
}

// What an item handler of a coded tree makes of an item's payload.
struct ItemResult {
    // A name adds a part to the path, noName leaves the path alone, skip mutes the level nested
    // right after the item, and stop ends the whole tree.
    enum class Kind { noName, name, skip, stop };
    Kind kind = Kind::noName;
    std::string name;
};

// The walk of one coded tree. A path is a chain of nodes (each a name below its parent), so that a
// nested level starts from its parent's path and a pop returns to an earlier one without copying
// texts; the text of a path is made only when a set reports its members.
class TreeWalk {
public:
    enum class Handler { userFields, sets };

    // Node 0 is the root: an empty path of length 0, at which pathText stops climbing.
    TreeWalk(IVWalk& walk, Handler handler) : _walk(walk), _handler(handler) { _nodes.push_back({0, 0, {}}); }

    void walkTop(std::span<const std::uint8_t> bytes) { level(bytes, 0, true, 0, false); }

private:
    struct PathNode {
        // An index into _nodes, not a pointer, because the vector may move its elements as it
        // grows.
        std::uint32_t parent;
        std::size_t length; // of the whole path
        std::string name;
    };

    // Fills the text from its end, since a node knows its parent but not its children. For "a"
    // with "bc" below it the length is 5: "bc" goes to position 3, a slash to 2, "a" to 1 and a
    // slash to 0.
    std::string pathText(std::uint32_t node) const {
        std::string text(_nodes[node].length, '\0');
        std::size_t end = text.size();
        while (node != 0) {
            const PathNode& n = _nodes[node];
            end -= n.name.size();
            text.replace(end, n.name.size(), n.name);
            text[--end] = '/';
            node = n.parent;
        }
        return text;
    }

    // Nodes are not removed while the tree is walked, so an index returned here stays valid when
    // the walk goes back to an earlier path. The length is worked out before the name is moved
    // away.
    std::uint32_t push(std::uint32_t parent, std::string name) {
        const std::size_t length = _nodes[parent].length + 1 + name.size();
        _nodes.push_back({parent, length, std::move(name)});
        return static_cast<std::uint32_t>(_nodes.size() - 1);
    }

    // The bytes consumed by this level (its closing 3 included).
    std::size_t level(std::span<const std::uint8_t> b, std::uint32_t start, bool top, int depth, bool muted) {
        const std::size_t n = b.size();
        // New items hang below current. The path from before the latest named item is kept in
        // remembered, one step only, so a second code 4 with no name in between changes nothing.
        std::uint32_t current = start;
        std::uint32_t remembered = 0;
        // Set by a skipped item and used by the next nested level; another item coming first
        // clears it.
        bool muteNext = false;
        std::size_t i = 0;
        while (i < n && !_stopped) {
            switch (b[i]) {
            case 1: {
                // Each nested level is a recursive call, so this bounds the stack. Setting
                // _stopped ends the enclosing levels as well.
                if (depth >= iv_limits::treeDepth) {
                    _walk.noteLimit(IVWalk::Limit::treeDepth,
                                    "a coded tree nested deeper than 256 levels is not read further");
                    _stopped = true;
                    break;
                }
                // The nested level gets all the remaining bytes and says how many it used. For the
                // bytes 1, 3, 4 it sees 3, 4 and returns 1, so i moves from 0 to 2, onto the 4.
                const std::size_t used =
                    level(b.subspan(i + 1), current, false, depth + 1, muted || muteNext);
                muteNext = false;
                i += 1 + used;
                break;
            }
            case 2: {
                muteNext = false;
                // An item starts with 9 bytes: its code, 4 bytes not read here, and a u32 length.
                // Fewer than that and the length cannot be read.
                if (n - i < 9) {
                    _stopped = true;
                    break;
                }
                const std::uint32_t length = ivU32(b.data() + i + 5);
                // Written as a subtraction, which cannot wrap after the test above, where adding 9
                // to the length could in a narrower type.
                if (length > n - i - 9) {
                    _stopped = true;
                    break;
                }
                // Muted items are still stepped over by their length, so that bytes of a payload
                // are not taken for codes.
                if (!muted && length > 0) {
                    ItemResult result = item(current, b.subspan(i + 9, length));
                    switch (result.kind) {
                    case ItemResult::Kind::stop:
                        _stopped = true;
                        break;
                    case ItemResult::Kind::skip:
                        muteNext = true;
                        break;
                    case ItemResult::Kind::name:
                        // At the top level this name is a switch: the sets that follow are
                        // reported as keywords, and the name adds no part to their paths.
                        if (top && result.name == kKeywordsSet) {
                            _walk.keywordMode = true;
                        } else {
                            remembered = current;
                            current = push(current, std::move(result.name));
                        }
                        break;
                    case ItemResult::Kind::noName:
                        break;
                    }
                }
                i += 9 + length;
                break;
            }
            case 3:
                // Ends this level only; the caller goes on after the 3. At the top there is no
                // caller to go on, so the tree ends.
                return i + 1;
            case 4:
                current = remembered;
                ++i;
                break;
            default:
                // An unknown code is passed over as a single byte.
                ++i;
                break;
            }
        }
        return std::min(i, n);
    }

    ItemResult item(std::uint32_t current, std::span<const std::uint8_t> payload) {
        if (_handler == Handler::userFields) {
            // The payload is reported whole under uid 0. No name comes back, so the path stays at
            // the root throughout a user field tree.
            _walk.report(0, "UF_Definition", _walk.text().utf16(payload), payload);
            return {};
        }
        return setItem(current, payload);
    }

    // A set: 36 bytes not read, the member count, the members, the name's length and the UTF-16 name.
    ItemResult setItem(std::uint32_t current, std::span<const std::uint8_t> payload) {
        const std::uint64_t size = payload.size();
        // The first 40 bytes reach to the end of the member count.
        if (size < 40)
            return {ItemResult::Kind::stop, {}};
        const std::uint64_t members = ivU32(payload.data() + 36);
        // The last 4 are the name's length field. In 64 bits even the largest u32 count cannot
        // overflow this sum.
        if (40 + 4 * members + 4 > size)
            return {ItemResult::Kind::stop, {}};
        // With 2 members their uids are at 40 and 44, the name's length at 48 and the name at 52.
        const std::size_t namePosition = static_cast<std::size_t>(44 + 4 * members);
        const std::uint64_t nameLength = ivU32(payload.data() + namePosition - 4);
        if (nameLength > size - namePosition)
            return {ItemResult::Kind::stop, {}};
        const auto nameBytes = payload.subspan(namePosition, static_cast<std::size_t>(nameLength));
        std::string name(_walk.text().utf16(nameBytes));
        // Tested before any member is reported. The skip also mutes the sets nested below, whose
        // paths would be longer still.
        if (_nodes[current].length + 1 + name.size() > iv_limits::treePath) {
            _walk.noteLimit(IVWalk::Limit::treePath,
                            "a set whose path is longer than 10,279 bytes is skipped");
            return {ItemResult::Kind::skip, {}};
        }
        // The path text is built once for all the members, and not at all for a set that only
        // groups others.
        if (members > 0) {
            const std::string path = pathText(current) + "/" + name;
            const std::string_view field = _walk.keywordMode ? "PATH_KeywordTree" : "PATH_SetTree";
            for (std::uint64_t m = 0; m < members; ++m) {
                const std::uint32_t uid = ivU32(payload.data() + 40 + 4 * m);
                _walk.report(uid, field, std::string_view(path), nameBytes);
            }
        }
        return {ItemResult::Kind::name, std::move(name)};
    }

    IVWalk& _walk;
    Handler _handler;
    std::vector<PathNode> _nodes;
    // Shared by all the levels of the recursion: once it is set, each loop ends without reading
    // another code.
    bool _stopped = false;
};

} // namespace

namespace iv_limits {
// Four times the file size plus 1 MiB, held at the largest u64 instead of wrapping. A file of
// 1,000,000 bytes gets 5,048,576. A budget is needed because offsets in the file can send the walk
// over the same bytes again, so the file size alone does not bound the reading.
std::uint64_t readBudget(std::uint64_t fileSize) {
    constexpr std::uint64_t extra = 1u << 20;
    const std::uint64_t most = (std::numeric_limits<std::uint64_t>::max() - extra) / 4;
    return std::min(fileSize, most) * 4 + extra;
}
} // namespace iv_limits

IVWalk::IVWalk(const ByteSource& source, std::uint32_t fileCount, std::uint32_t format,
               IVParserDelegate& delegate, Logger* logger)
    : _in(source, iv_limits::readBudget(source.size())), _fileCount(fileCount), _format(format),
      _delegate(delegate), _logger(logger) {
    // The delegate is asked once per field here and the answers are kept for the whole walk.
    for (std::size_t field = 0; field < kIVItemFieldCount; ++field)
        _takes[field] = _delegate.takes(kIVItemFieldNames[field]);
}

void IVWalk::noteLimit(Limit limit, std::string_view line) {
    // One bit for each kind of limit, so a catalog that meets the same limit thousands of times
    // logs a single line.
    const unsigned bit = 1u << static_cast<unsigned>(limit);
    if (_limitsNoted & bit)
        return;
    _limitsNoted |= bit;
    QUOR_LOG_WARNING(_logger, "{}", line);
}

IVStatus IVWalk::run() {
    const IVStatus status = walk();
    // The fields left out last are tallied whether or not the walk came to its end.
    try {
        // Running out of memory here replaces the status of the walk, even a good one.
        handOverLeftOut();
    } catch (const std::bad_alloc&) {
        return IVStatus::noMemory;
    }
    return status;
}

void IVWalk::handOverLeftOut() {
    if (!_leftOutPending)
        return;
    // Cleared before the call, so that a delegate that throws is not handed the same tally again.
    _leftOutPending = false;
    _delegate.leftOut(_leftOut);
    _leftOut = IVLeftOutFields{};
}

IVStatus IVWalk::walk() {
    if (_format != kIVFormat025 && _format != kIVFormat030)
        return IVStatus::notOpen;
    try {
        // The first-chunk offset: a u32 in the last 4 bytes, or a u64 in the last 8.
        const std::size_t width = _format == kIVFormat025 ? 4 : 8;
        std::span<const std::uint8_t> bytes;
        // Signed on purpose: a file of 3 bytes gives -1 in the 025 format, where unsigned
        // arithmetic would wrap to a huge offset.
        const std::int64_t at = static_cast<std::int64_t>(_in.size()) - static_cast<std::int64_t>(width);
        if (const IVStatus status = _in.view(at, width, bytes); status != IVStatus::ok)
            return status;
        const std::uint64_t first = width == 4 ? ivU32(bytes.data()) : ivU64(bytes.data());
        // Positions are signed from here on, and a larger u64 would turn negative.
        if (first > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return IVStatus::seekFailed;
        const IVStatus status = walkChunks(static_cast<std::int64_t>(first));
        if (status == IVStatus::limitExceeded)
            noteLimit(Limit::budget,
                      fmt::format("reading stopped after {} bytes, four times the catalog's size "
                                  "and 1 MiB more",
                                  _in.consumed()));
        return status;
    } catch (const std::bad_alloc&) {
        return IVStatus::noMemory;
    }
}

IVStatus IVWalk::walkChunks(std::int64_t position) {
    // A chunk is a 4-byte tag, a u32 length and that many bytes of data. The loop ends well only
    // at a tag equal to the format; a file that runs out before it ends with the status of the
    // failed view.
    for (;;) {
        std::span<const std::uint8_t> header;
        if (const IVStatus status = _in.view(position, 4, header); status != IVStatus::ok)
            return status;
        const std::uint32_t tag = ivU32(header.data());
        // Tested before the length is read, so the closing tag needs no bytes after it.
        if (tag == _format)
            return IVStatus::ok;
        if (const IVStatus status = _in.view(position + 4, 4, header); status != IVStatus::ok)
            return status;
        const std::uint32_t length = ivU32(header.data());
        const std::int64_t dataStart = position + 8;

        IVStatus status = IVStatus::ok;
        if (tag == kFolderTree) {
            // Child offsets in the tree count from here. The first node is marked as visited at
            // once, so that a child pointing back to it is not followed.
            _chunkDataStart = dataStart;
            _visitedNodes.clear();
            _visitedNodes.insert(dataStart);
            status = readFolderNode(dataStart, std::string(), 0);
        } else if (tag == kUserFields || tag == kCells || tag == kSets) {
            // Checked before the load, so a false length is refused without reading the chunk.
            if (!_in.inside(dataStart, length))
                return IVStatus::shortRead;
            // One record for each file: 3 files in the 025 format need exactly 36 bytes.
            if (tag == kCells && length != static_cast<std::uint64_t>(_fileCount) * recordSize(_format))
                return IVStatus::cellLengthMismatch;
            IVInput::Loaded data;
            status = _in.load(dataStart, length, data);
            if (status == IVStatus::ok) {
                // Damaged user fields or sets only cut their own reading short and leave the
                // status alone, while a failure in the cells ends the walk.
                if (tag == kUserFields)
                    readUserFields(data.bytes);
                else if (tag == kCells)
                    status = readCells(data.bytes);
                else
                    readSetChunk(data.bytes);
            }
        }
        if (status != IVStatus::ok)
            return status;
        // The declared length decides where the next chunk starts, whatever the handler read, and
        // unknown chunks are passed over this way. Each round moves at least 8 bytes forward, so
        // the loop cannot circle.
        position = dataStart + length;
    }
}

// MARK: Folder nodes

IVStatus IVWalk::readFolderNode(std::int64_t position, const std::string& parentPath, int depth) {
    std::span<const std::uint8_t> bytes;
    if (const IVStatus status = _in.view(position, 8, bytes); status != IVStatus::ok)
        return status;
    if (ivU32(bytes.data()) != kFolderMagic)
        return IVStatus::notAFolderNode;
    // With the 8 bytes before it this makes a header of 40 bytes. Five numbers are read from these
    // 32 bytes, and the last 12 are left.
    if (const IVStatus status = _in.view(position + 8, 32, bytes); status != IVStatus::ok)
        return status;
    const std::uint32_t utf16Length = ivU32(bytes.data());
    const std::uint32_t byteLength = ivU32(bytes.data() + 4);
    const std::uint32_t extraLength = ivU32(bytes.data() + 8);
    const std::uint32_t fileCount = ivU32(bytes.data() + 12);
    const std::uint32_t folderCount = ivU32(bytes.data() + 16);
    std::int64_t at = position + 40;

    std::string name;
    // The UTF-16 name wins when both are stored; the byte name is read only when there is no
    // other.
    if (utf16Length > 0) {
        if (const IVStatus status = _in.view(at, utf16Length, bytes); status != IVStatus::ok)
            return status;
        name = _text.utf16(bytes);
    } else if (byteLength > 0) {
        if (const IVStatus status = _in.view(at, byteLength, bytes); status != IVStatus::ok)
            return status;
        name = IVTextConverter::raw(bytes);
    }
    // All three lengths are added whichever name was used, since the file lists begin after all of
    // these parts.
    at += static_cast<std::int64_t>(utf16Length) + byteLength + extraLength;

    std::string path;
    // For the root the path stays empty, so a file directly in it becomes "/name".
    if (!name.empty() && name != "<root>") {
        if (parentPath.size() + 1 + name.size() > iv_limits::folderPath) {
            noteLimit(Limit::folderPath, "a folder whose path is longer than 10,239 bytes is skipped");
            // The folder goes with everything below it, but ok lets its siblings be read.
            return IVStatus::ok;
        }
        path.reserve(parentPath.size() + 1 + name.size());
        path.append(parentPath).append("/").append(name);
    }

    if (fileCount > 0) {
        // Two lists of u32, all the uids and then all the lengths. For 3 files the uids are at 0,
        // 4 and 8 and the lengths at 12, 16 and 20.
        const std::uint64_t listBytes = 8 * static_cast<std::uint64_t>(fileCount);
        // Comes before the vectors, so a false count cannot make them take gigabytes.
        if (!_in.inside(at, listBytes))
            return IVStatus::shortRead;
        std::vector<std::uint32_t> uids(fileCount);
        std::vector<std::uint32_t> lengths(fileCount);
        if (const IVStatus status = _in.view(at, static_cast<std::size_t>(listBytes), bytes);
            status != IVStatus::ok)
            return status;
        // Copied out because bytes is used again for each file name below.
        for (std::uint32_t i = 0; i < fileCount; ++i) {
            uids[i] = ivU32(bytes.data() + 4 * i);
            lengths[i] = ivU32(bytes.data() + 4 * (static_cast<std::size_t>(fileCount) + i));
        }
        at += static_cast<std::int64_t>(listBytes);
        std::string filePath = path;
        filePath += '/';
        for (std::uint32_t i = 0; i < fileCount; ++i) {
            if (const IVStatus status = _in.view(at, lengths[i], bytes); status != IVStatus::ok)
                return status;
            // Moved on before the path limit is tested, so that a skipped file does not shift the
            // names after it.
            at += lengths[i];
            const std::string_view fileName = _text.utf16(bytes);
            if (path.size() + 1 + fileName.size() > iv_limits::filePath) {
                noteLimit(Limit::filePath, "a file whose path is longer than 10,279 bytes is skipped");
                continue;
            }
            // Cut back to the folder and its slash, so one buffer serves all the files of the
            // folder.
            filePath.resize(path.size() + 1);
            filePath.append(fileName);
            report(uids[i], "PATH_FileTree", std::string_view(filePath), bytes);
        }
    }

    IVStatus status = IVStatus::ok;
    if (folderCount > 0) {
        const std::uint64_t listBytes = 4 * static_cast<std::uint64_t>(folderCount);
        if (!_in.inside(at, listBytes))
            return IVStatus::shortRead;
        if (const IVStatus listed = _in.view(at, static_cast<std::size_t>(listBytes), bytes);
            listed != IVStatus::ok)
            return listed;
        std::vector<std::uint32_t> offsets(folderCount);
        for (std::uint32_t i = 0; i < folderCount; ++i)
            offsets[i] = ivU32(bytes.data() + 4 * i);
        for (const std::uint32_t offset : offsets) {
            // The offset counts from the start of the chunk's data, not from this node.
            const std::int64_t child = _chunkDataStart + offset;
            if (depth >= iv_limits::folderDepth) {
                noteLimit(Limit::folderDepth, "folders nested deeper than 256 levels are not read");
                status = IVStatus::ok;
                continue;
            }
            // Stops cycles, and also a shared subtree from being read again through each folder
            // that names it.
            if (!_visitedNodes.insert(child).second) {
                noteLimit(Limit::folderRevisited,
                          "a folder node named twice in the folder tree is read once");
                status = IVStatus::ok;
                continue;
            }
            // A damaged child does not keep its siblings from being read. The next child
            // overwrites status, so what this node returns is the outcome of its last child.
            status = readFolderNode(child, path, depth + 1);
            // These two would meet every further node as well, so they end the tree at once.
            if (status == IVStatus::limitExceeded || status == IVStatus::noMemory)
                return status;
        }
    }
    return status;
}

// MARK: User fields and sets

void IVWalk::readUserFields(std::span<const std::uint8_t> data) {
    // A tree is walked only when the data starts with the byte 1, which is not itself part of the
    // coded items.
    if (data.empty() || data[0] != 1)
        return;
    // The mode lives in the IVWalk and outlasts a tree, so it is cleared before each one.
    keywordMode = false;
    TreeWalk(*this, TreeWalk::Handler::userFields).walkTop(data.subspan(1));
}

void IVWalk::readSetChunk(std::span<const std::uint8_t> data) {
    // The first byte of the chunk is not read. Records follow, each with a 10-byte header: a u32
    // type, 2 bytes not read, and a u32 length at 6.
    std::size_t at = 1;
    while (at < data.size()) {
        if (data.size() - at < 10)
            return;
        const std::uint32_t type = ivU32(data.data() + at);
        const std::uint32_t length = ivU32(data.data() + at + 6);
        // A record that claims more than is left ends the chunk; the trees already walked stay
        // reported.
        if (length > data.size() - at - 10)
            return;
        const auto payload = data.subspan(at + 10, length);
        // The length is tested first because an empty payload has no byte to look at.
        if (type == kSetTreeEntry && length > 0 && payload[0] == 1) {
            keywordMode = false;
            TreeWalk(*this, TreeWalk::Handler::sets).walkTop(payload.subspan(1));
        }
        at += 10 + static_cast<std::size_t>(length);
    }
}

// MARK: Cells

IVStatus IVWalk::readCells(std::span<const std::uint8_t> data) {
    const std::size_t size = static_cast<std::size_t>(recordSize(_format));
    const bool wide = _format == kIVFormat030;
    // The bound leaves out an incomplete record at the end, though walkChunks has already matched
    // the length to the file count.
    for (std::size_t at = 0; at + size <= data.size(); at += size) {
        const std::uint8_t* record = data.data() + at;
        const std::uint64_t block = wide ? ivU64(record) : ivU32(record);
        const std::uint32_t uid = ivU32(record + (wide ? 8 : 4));
        const auto flags = data.subspan(at + (wide ? 12 : 8), 1);
        // One byte holds both values: 0x53 is label 3 and rating 5. Zero means none and is not
        // reported.
        const std::int32_t label = flags[0] & 0x0F;
        const std::int32_t rating = flags[0] >> 4;
        if (label != 0)
            itemField(uid, iv_item_field::label, IVFieldType::int32, flags, [&] { return label; });
        if (rating != 0)
            itemField(uid, iv_item_field::rating, IVFieldType::int32, flags, [&] { return rating; });
        // Possible only with the 8-byte offset. The label and rating come from the record itself
        // and have been handed on by now.
        if (block > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return IVStatus::seekFailed;
        // The first block that cannot be read ends the walk, so the items after it are not
        // reported.
        if (const IVStatus status = readInfoBlock(uid, static_cast<std::int64_t>(block));
            status != IVStatus::ok)
            return status;
    }
    return IVStatus::ok;
}

} // namespace quor
