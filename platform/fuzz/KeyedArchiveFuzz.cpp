// Decodes arbitrary bytes as a keyed archive (NSKeyedArchiver property lists for input that looks like
// a property list, JSON otherwise) with two allowed classes: either a KeyedArchiveError or a value,
// and archiving that value is reproducible through another decode, in its own form and in the other
// one (where objects shared by the graph must be written once, not once per reference).
#include "platform/KeyedArchive/KeyedArchive.h"

#include <cstdlib>

namespace {

class FuzzPoint : public quor::ArchivedObject {
public:
    explicit FuzzPoint(quor::KeyedDecoder& coder)
        : x(coder.decodeDouble("x")), y(coder.decodeDouble("y")), editable(coder.decodeBool("editable")) {}
    std::string archivedClassName() const override { return "DGControlPoint"; }
    void encode(quor::KeyedEncoder& coder) const override {
        coder.encodeDouble("x", x);
        coder.encodeDouble("y", y);
        coder.encodeBool("editable", editable);
    }
    double x, y;
    bool editable;
};

class FuzzHolder : public quor::ArchivedObject {
public:
    explicit FuzzHolder(quor::KeyedDecoder& coder)
        : content(coder.decodeValue("content")), count(coder.decodeInteger("count")),
          center(coder.decodePoint("center")) {}
    std::string archivedClassName() const override { return "FuzzHolder"; }
    void encode(quor::KeyedEncoder& coder) const override {
        coder.encode("content", content);
        coder.encodeInteger("count", count);
        coder.encodePoint("center", center);
    }
    quor::ArchiveValue content;
    std::int64_t count;
    quor::ArchivedPoint center;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const quor::KeyedArchiveClasses classes = [] {
        quor::KeyedArchiveClasses classes;
        classes.add<FuzzPoint>("DGControlPoint").add<FuzzHolder>("FuzzHolder");
        return classes;
    }();
    const bool plist = size > 0 && (data[0] == 'b' || data[0] == '<');
    const auto format = plist ? quor::KeyedArchiveFormat::keyedArchiver : quor::KeyedArchiveFormat::json;
    quor::KeyedArchiveLimits limits;
    limits.maxSize = 1 << 20;
    try {
        const quor::ArchiveValue value = quor::KeyedArchive::unarchive({data, size}, format, classes, limits);
        const auto other = plist ? quor::KeyedArchiveFormat::json : quor::KeyedArchiveFormat::keyedArchiver;
        for (const auto form : {format, other}) {
            const quor::Bytes first = quor::KeyedArchive::archive(value, form);
            // What was read within the limits is written back within them.
            if (first.size() > limits.maxSize * 4 + 4096)
                std::abort();
            const quor::Bytes second =
                quor::KeyedArchive::archive(quor::KeyedArchive::unarchive(first, form, classes), form);
            if (first != second)
                std::abort();
        }
    } catch (const quor::KeyedArchiveError&) {
    }
    return 0;
}
