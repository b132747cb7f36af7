// The text forms read from catalogs: rectangles "x:y:w:h", sizes "{w, h}" and hexadecimal bytes.
#include "core/Geometry/Rect.h"
#include "core/Geometry/Size.h"
#include "core/Utils/Extensions/HexText.h"
#include "core/Utils/TextScanner.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)quor::Rect::fromColonString(text);
    (void)quor::Size::fromBraceString(text);

    quor::TextScanner scanner(text);
    std::size_t position = 0;
    while (!scanner.isAtEnd()) {
        if (!scanner.scanFloat() && !scanner.scanString(text.substr(scanner.position(), 1)))
            std::abort(); // one character can always be taken
        if (scanner.position() <= position || scanner.position() > size)
            std::abort();
        position = scanner.position();
    }

    const auto bytes = quor::hexBytes(text);
    if (bytes.size() > (size + 1) / 2)
        std::abort();
    return 0;
}
