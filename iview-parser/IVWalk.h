#pragma once

// One walk of an opened catalog (internal to the parser): the chunk sequence, the folder tree, the
// coded trees of the user fields and the sets, the cells and their INFO blocks. Everything a walk
// knows lives in this object, so walks never meet.

#include "iview-parser/IVInput.h"
#include "iview-parser/IVItemFields.h"
#include "iview-parser/IVParser.h"
#include "iview-parser/IVTextConversion.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quor {

class Logger;

// The limits of a walk.
namespace iv_limits {
// Path lengths in bytes, the terminator of the catalog's own buffers left out.
inline constexpr std::size_t folderPath = 10239;
inline constexpr std::size_t filePath = 10279;
inline constexpr std::size_t treePath = 10279;
inline constexpr std::size_t setPath = 10479;
// Folder levels below the root, and levels of a coded tree.
inline constexpr int folderDepth = 256;
inline constexpr int treeDepth = 256;
// Bytes a parse may ask for: four times the file and 1 MiB more.
std::uint64_t readBudget(std::uint64_t fileSize);
} // namespace iv_limits

class IVWalk {
public:
    IVWalk(const ByteSource& source, std::uint32_t fileCount, std::uint32_t format,
           IVParserDelegate& delegate, Logger* logger);

    IVStatus run();

    // The INFO block of one cell and its sections (IVInfoBlock.cpp).
    IVStatus readInfoBlock(std::uint32_t uid, std::int64_t position);

    // For the coded-tree walk.
    void report(std::uint32_t uid, std::string_view name, IVValue value,
                std::span<const std::uint8_t> stored) {
        if (_leftOutPending && _leftOut.uid != uid)
            handOverLeftOut();
        const IVField field{uid, name, std::move(value), stored};
        _delegate.parsedElement(field);
    }
    // A field of a cell or an information block: reported when the delegate takes its name, else
    // tallied without decoding its value (`value` makes it).
    template <class Value>
    void itemField(std::uint32_t uid, std::size_t field, IVFieldType type,
                   std::span<const std::uint8_t> stored, Value&& value) {
        if (!_takes[field]) {
            leaveOut(uid, type, stored.size());
            return;
        }
        if (_leftOutPending && _leftOut.uid != uid)
            handOverLeftOut();
        // The value is made in its place in the field: a copy of it through the stack costs the
        // parse more than the rest of the report.
        const IVField reported{uid, kIVItemFieldNames[field], value(), stored};
        _delegate.parsedElement(reported);
    }
    bool takes(std::size_t field) const { return _takes[field]; }
    void leaveOut(std::uint32_t uid, IVFieldType type, std::size_t storedBytes) {
        if (!_leftOutPending || _leftOut.uid != uid) {
            handOverLeftOut();
            _leftOut.uid = uid;
            _leftOutPending = true;
        }
        ++_leftOut.reports[static_cast<std::size_t>(type)];
        if (type == IVFieldType::text)
            _leftOut.textBytes += storedBytes;
    }
    IVTextConverter& text() { return _text; }
    bool keywordMode = false;
    // Logs the line once per walk for each kind of limit.
    enum class Limit { folderPath, filePath, treePath, folderRevisited, folderDepth, treeDepth, budget };
    void noteLimit(Limit limit, std::string_view line);

private:
    IVStatus walk();
    // Hands the tally of the item whose fields are being left out to the delegate.
    void handOverLeftOut();
    IVStatus walkChunks(std::int64_t position);
    IVStatus readFolderNode(std::int64_t position, const std::string& parentPath, int depth);
    IVStatus readCells(std::span<const std::uint8_t> data);
    void readUserFields(std::span<const std::uint8_t> data);
    void readSetChunk(std::span<const std::uint8_t> data);

    IVInput _in;
    IVTextConverter _text;
    std::uint32_t _fileCount;
    std::uint32_t _format;
    IVParserDelegate& _delegate;
    Logger* _logger;
    // The data start of the 'FSM!' chunk being read, and the nodes already read in it.
    std::int64_t _chunkDataStart = 0;
    std::unordered_set<std::int64_t> _visitedNodes;
    unsigned _limitsNoted = 0;
    // Which item fields the delegate takes, by number; and the fields of the item last left out,
    // not yet handed over.
    std::array<bool, kIVItemFieldCount> _takes{};
    IVLeftOutFields _leftOut;
    bool _leftOutPending = false;
};

} // namespace quor
