#include "core/Imaging/ImagingLibraries.h"

#include "core/Base/Error.h"

#include <exiv2/exiv2.hpp>
#include <vips/vips.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace quor::imaging {

namespace {

std::atomic<unsigned> rawMemoryLimit{1024};

void lockXmp(void* /*data*/, bool lock) {
    if (lock)
        xmpToolkitLock().lock();
    else
        xmpToolkitLock().unlock();
}

void silent(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

// libvips records its install folder in the environment (VIPSHOME) when it first starts, often on a
// worker, and adding a variable moves the process's whole environment: another thread reading the
// environment just then (a date's time zone, the home folder) reads freed memory and crashes. The
// variable is set while the program loads, on its one thread, to the folder libvips was built for
// (what libvips sets itself when its modules lie there; a VIPSHOME the user set stays), so that its
// start finds it and changes nothing. libvips itself is not called here: the app loads it on its
// first call.
[[maybe_unused]] const bool vipsHomeRecorded = [] {
    ::setenv("VIPSHOME", QUOR_VIPS_PREFIX, 0);
    return true;
}();

} // namespace

void initializeImagingLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (VIPS_INIT("brontavel") != 0)
            throw Error("libvips could not start: " + std::string(vips_error_buffer()));
        vips_cache_set_max(0);
        vips_block_untrusted_set(TRUE);
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE),
                          silent, nullptr);
        // The FITS library under libvips sets up its own lock the first time it opens a file, without
        // guarding that set-up: two threads probing their first files at once race on it. Asking
        // libvips for a loader of an empty file here, before any worker runs, has every loader look
        // at a file once, and the set-up done on this one thread.
        if (!vips_foreign_find_load("/dev/null"))
            vips_error_clear();
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        Exiv2::XmpParser::initialize(lockXmp, nullptr);
#ifdef EXV_ENABLE_BMFF
        Exiv2::enableBMFF(true);
#endif
    });
}

// Recursive: the toolkit may take the lock again from inside a locked call.
std::recursive_mutex& xmpToolkitLock() {
    static std::recursive_mutex lock;
    return lock;
}

unsigned libRawMemoryLimitMB() {
    return rawMemoryLimit.load();
}

void setLibRawMemoryLimitMB(unsigned megabytes) {
    rawMemoryLimit.store(megabytes);
}

} // namespace quor::imaging
