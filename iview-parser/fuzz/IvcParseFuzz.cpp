// Parses arbitrary bytes as a catalog with a delegate that checks every report: a name of the format's
// vocabulary with the value form that name has, a label or rating of 1 to 15, converted texts that are
// UTF-8 without NUL; a status the parser knows; and the same reports from a second parse of the bytes.

#include "iview-parser/IVParser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace {

using namespace quor;

// The map is built once, on the first call, by the lambda that initializes the static. Its keys
// are views and own no text, so every name put in must live as long as the map, as string literals
// do.
const std::map<std::string_view, IVFieldType>& vocabulary() {
    static const std::map<std::string_view, IVFieldType> names = [] {
        std::map<std::string_view, IVFieldType> m;
        for (const char* name :
             {"PATH_FileTree", "PATH_SetTree", "PATH_KeywordTree", "UF_Definition", "INFO_ColorProfile",
              "INFO_Encoding", "INFO_ColorSpace", "INFO_URLSource", "<?>", "EXIF_CaptureDate", "EXIF_Lens",
              "GPS_LatitudeRef", "GPS_LongitudeRef", "EXIF_Maker", "EXIF_Model", "EXIF_Software"})
            m[name] = IVFieldType::text;
        for (const char* name :
             {"INFO_Width", "INFO_Height", "INFO_Resolution", "INFO_Depth", "INFO_Tracks", "INFO_Channels",
              "INFO_Label", "INFO_Rating", "EXIF_Program", "EXIF_ISOSpeed", "EXIF_MeteringMode",
              "EXIF_LightSource", "EXIF_Flash", "EXIF_SensingMethod", "EXIF_FocusMode"})
            m[name] = IVFieldType::int32;
        for (const char* name : {"INFO_FileType", "INFO_FileSize", "INFO_Orientation", "INFO_CreationDate",
                                 "INFO_ModificationDate", "INFO_Duration"})
            m[name] = IVFieldType::uint32;
        for (const char* name : {"EXIF_ShutterSpeed", "EXIF_Aperture", "EXIF_ExposureBias",
                                 "EXIF_FocusDistance", "EXIF_FocalLength", "GPS_Altitude"})
            m[name] = IVFieldType::rational;
        m["GPS_Latitude"] = IVFieldType::threeRationals;
        m["GPS_Longitude"] = IVFieldType::threeRationals;
        // The IPTC datasets and the user fields they hold.
        for (std::uint32_t code = 0; code < 1024; ++code) {
            // Codes without a name of their own come back as "<?>", which is already in the map as
            // text, so the loop passes over them.
            const std::string_view name = ivFieldNameForCode(code);
            if (name != "<?>")
                m[name] = IVFieldType::text;
        }
        return m;
    }();
    return names;
}

// Walks the text sequence by sequence: the lead byte gives the length n, and the n - 1 bytes after
// it must have the form 10xxxxxx. For 0xC3, c >> 5 is 6, so n is 2; for 0xE2, c >> 4 is 14, so n
// is 3. An empty text passes.
bool validUTF8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // n is 0 for a continuation byte in lead position and for 0xF8 and above. The length test
        // must come before the inner loop, which would otherwise read past the end of a sequence
        // cut short.
        if (n == 0 || i + n > text.size())
            return false;
        for (std::size_t k = 1; k < n; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        i += n;
    }
    return true;
}

// Aborts instead of returning a failure, since a fuzzer records an input by the crash it causes.
// Unlike assert, it also works in builds that define NDEBUG.
void check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "check failed: %s\n", what);
        std::abort();
    }
}

class CheckingDelegate : public IVParserDelegate {
public:
    void parsedElement(const IVField& field) override {
        const auto known = vocabulary().find(field.name);
        // Must stay ahead of the next check, which dereferences the iterator.
        check(known != vocabulary().end(), "a field name of the vocabulary");
        check(field.type() == known->second, "the value form of the field's name");
        if (field.name == "INFO_Label" || field.name == "INFO_Rating") {
            // std::get throws if the value holds another alternative, so this relies on the form
            // check above.
            const auto value = std::get<std::int32_t>(field.value);
            check(value >= 1 && value <= 15, "a label or rating of 1 to 15");
        }
        if (field.name == "UF_Definition")
            check(field.uid == 0, "user fields under UID 0");
        if (const auto* text = std::get_if<std::string_view>(&field.value)) {
            check(text->find('\0') == std::string_view::npos, "a text without NUL");
            // Folder names stored as bytes and IPTC records marked 0x1D are handed on as stored.
            const bool asStored = field.name == "PATH_FileTree" || field.name.substr(0, 5) == "IPTC_" ||
                                  field.name.substr(0, 3) == "UF_" || field.name == "<?>";
            if (!asStored)
                check(validUTF8(*text), "converted text in UTF-8");
            // The multiplication binds tighter than the xor and wraps modulo 2^64. Multiplying the
            // old digest first makes the order of the reports count, not just their set.
            digest = digest * 1099511628211ull ^ std::hash<std::string_view>{}(*text);
        }
        digest = digest * 1099511628211ull ^ std::hash<std::string_view>{}(field.name) ^ field.uid;
        ++count;
    }
    // Digest and count run on over all reports a delegate receives, so each parse to be compared
    // needs a delegate of its own.
    std::uint64_t digest = 1469598103934665603ull;
    std::size_t count = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto source = std::make_shared<MemoryByteSource>(std::span<const std::uint8_t>(data, size));
    const IVParser parser(source, "fuzz.ivc");
    CheckingDelegate first;
    const IVParseResult a = parser.parseWithDelegate(first);
    check(static_cast<int>(a.readStatus) <= 10 && static_cast<int>(a.readStatus) != 5, "a known status");
    // An implication written as an or: a failed open must give notOpen, while a successful open
    // leaves the read status free.
    check(a.openStatus == IVStatus::ok || a.readStatus == IVStatus::notOpen, "a failed open ends the parse");
    CheckingDelegate second;
    const IVParseResult b = parser.parseWithDelegate(second);
    check(a.readStatus == b.readStatus && first.count == second.count && first.digest == second.digest,
          "the same reports from a second parse");
    return 0;
}
