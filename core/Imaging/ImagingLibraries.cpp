#include "core/Imaging/ImagingLibraries.h"

#include "core/Base/Error.h"

#include <exiv2/exiv2.hpp>
#include <vips/vips.h>

#include <mutex>

namespace quor::imaging {

void initializeImagingLibraries()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("brontavel") != 0)
            throw Error("libvips could not start: " + std::string(vips_error_buffer()));
        vips_cache_set_max(0);
        vips_block_untrusted_set(TRUE);
        Exiv2::XmpParser::initialize();
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

} // namespace quor::imaging
