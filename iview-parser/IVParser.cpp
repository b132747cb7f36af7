/*
 * Opens a catalog by comparing the tag in its header with the one near its end, then leaves the
 * reading of its chunks to IVWalk. IVCatalogFile keeps the source only when that comparison
 * succeeds, and parse() relies on this to refuse a file that failed to open. IVParser opens a new
 * IVCatalogFile for each call and closes it before returning, so its const methods leave nothing
 * behind in the parser.
 */
#include "iview-parser/IVParser.h"

#include "iview-parser/IVWalk.h"

#include "core/Base/Logger.h"

#include <array>

namespace quor {

std::string_view describe(IVStatus status) {
    // There is no default case, so compilers that check enum switches can point out a status
    // without a text. A number outside the enum, such as 5, falls through to "unknown".
    switch (status) {
    case IVStatus::ok:
        return "ok";
    case IVStatus::cannotOpen:
        return "cannot open";
    case IVStatus::trailerMismatch:
        return "trailer tag differs from header tag";
    case IVStatus::shortRead:
        return "short read";
    case IVStatus::seekFailed:
        return "seek failed";
    case IVStatus::notAFolderNode:
        return "not a folder node";
    case IVStatus::noMemory:
        return "no memory";
    case IVStatus::cellLengthMismatch:
        return "cell chunk length mismatch";
    case IVStatus::notOpen:
        return "no open catalog";
    case IVStatus::limitExceeded:
        return "limit exceeded";
    }
    return "unknown";
}

IVFieldType typeOf(const IVValue& value) {
    // Indexed by the position of the alternative in IVValue, so both orders must change together.
    // A plain cast of the index would not do: the byte span is alternative 6, but its type code is
    // 7.
    static constexpr std::array<IVFieldType, 7> types{
        IVFieldType::text,     IVFieldType::int32,          IVFieldType::uint16, IVFieldType::uint32,
        IVFieldType::rational, IVFieldType::threeRationals, IVFieldType::data};
    return types[value.index()];
}

// MARK: Opening

IVCatalogFile IVCatalogFile::open(const std::filesystem::path& path) {
    auto source = FileByteSource::open(path);
    if (!source) {
        IVCatalogFile file;
        file._openStatus = IVStatus::cannotOpen;
        return file;
    }
    return open(std::shared_ptr<const ByteSource>(std::move(*source)));
}

IVCatalogFile IVCatalogFile::open(std::shared_ptr<const ByteSource> source) {
    IVCatalogFile file;
    // A null source keeps the default status, cannotOpen.
    if (!source)
        return file;
    std::array<std::uint8_t, 8> header{};
    if (source->readAt(0, header.data(), header.size()) != static_cast<std::int64_t>(header.size())) {
        file._openStatus = IVStatus::shortRead;
        return file;
    }
    const std::uint32_t count = ivU32(header.data());
    const std::uint32_t tag = ivU32(header.data() + 4);
    // Stored before the trailer is checked, so formatTag() can still tell the tag of a file that
    // fails below; the file count is set only on success.
    file._format = tag;
    // The trailer tag lies 8 bytes before the end in "025i", 12 in every other format.
    const std::int64_t trailer = static_cast<std::int64_t>(source->size()) - (tag == kIVFormat025 ? 8 : 12);
    // A 10-byte source with a tag other than "025i" gives 10 - 12 = -2. The test must come before
    // the cast to unsigned below, which would turn that into a huge position.
    if (trailer < 0) {
        file._openStatus = IVStatus::seekFailed;
        return file;
    }
    std::array<std::uint8_t, 4> again{};
    if (source->readAt(static_cast<std::uint64_t>(trailer), again.data(), again.size()) !=
        static_cast<std::int64_t>(again.size())) {
        file._openStatus = IVStatus::shortRead;
        return file;
    }
    // Only equality is tested here, so an unfamiliar tag that is repeated in the trailer still
    // opens with ok.
    if (ivU32(again.data()) != tag) {
        file._openStatus = IVStatus::trailerMismatch;
        return file;
    }
    file._openStatus = IVStatus::ok;
    file._fileCount = count;
    // The source is handed over last; each failing return above leaves the file without one, so
    // isOpen() is false.
    file._source = std::move(source);
    return file;
}

IVStatus IVCatalogFile::parse(IVParserDelegate& delegate, Logger* logger) const {
    if (!_source || !_format)
        return IVStatus::notOpen;
    // The walk is a temporary that borrows the source by reference, so this file must stay open
    // until run() returns. A fresh walk per call lets parse() be const.
    return IVWalk(*_source, _fileCount, *_format, delegate, logger).run();
}

// MARK: The object interface

IVParser::IVParser(std::filesystem::path path, std::shared_ptr<Logger> logger)
    : _path(std::move(path)), _logger(std::move(logger)) {}

// The name is stored as the path, so the log lines read alike for both kinds of parser.
IVParser::IVParser(std::shared_ptr<const ByteSource> source, std::string name, std::shared_ptr<Logger> logger)
    : _path(std::move(name)), _source(std::move(source)), _logger(std::move(logger)) {}

IVCatalogFile IVParser::openFile() const {
    // The presence of _source picks the overload. It is passed as a shared pointer, so closing the
    // resulting file drops only that file's reference and the parser can open the same bytes
    // again.
    return _source ? IVCatalogFile::open(_source) : IVCatalogFile::open(_path);
}

IVCInfo IVParser::getInfo() const {
    IVCatalogFile file = openFile();
    QUOR_LOG_INFO(_logger, "{} [open status = {}]", _path.string(), static_cast<int>(file.openStatus()));
    IVCInfo info;
    // The mask drops the higher bits and the signed type can turn the rest negative: 70000 becomes
    // 4464, and 40000 becomes -25536. IVParseResult carries the full 32-bit count.
    info.fileCount = static_cast<std::int16_t>(file.fileCount() & 0xFFFF);
    info.format = file.formatTag().value_or(0);
    file.close();
    QUOR_LOG_INFO(_logger, "{} [close]", _path.string());
    return info;
}

IVParseResult IVParser::parseWithDelegate(IVParserDelegate& delegate) const {
    IVCatalogFile file = openFile();
    IVParseResult result;
    result.openStatus = file.openStatus();
    result.fileCount = file.fileCount();
    result.format = file.formatTag().value_or(0);
    QUOR_LOG_INFO(_logger, "{} [open status = {}, file count = {}]", _path.string(),
                  static_cast<int>(result.openStatus), result.fileCount);
    // No test of the open status is needed: a failed open left no source, so parse() returns
    // notOpen without calling the delegate, and the result keeps both statuses.
    result.readStatus = file.parse(delegate, _logger.get());
    QUOR_LOG_INFO(_logger, "{} [read status = {}]", _path.string(), static_cast<int>(result.readStatus));
    file.close();
    QUOR_LOG_INFO(_logger, "{} [close]", _path.string());
    return result;
}

bool IVParser::isRepeatingField(std::string_view name) {
    static constexpr std::array<std::string_view, 9> repeating{
        "IPTC_Keyword",          "IPTC_Category",    "IPTC_Scene",   "IPTC_Event",   "IPTC_People",
        "IPTC_SubjectReference", "PATH_KeywordTree", "PATH_SetTree", "UF_Definition"};
    // Compares whole names exactly, so "IPTC_Keywords" or "iptc_keyword" gives false.
    for (const std::string_view candidate : repeating)
        if (candidate == name)
            return true;
    return false;
}

} // namespace quor
