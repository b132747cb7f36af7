#include "platform/LazyLibraries/LazyLibraries.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

using quor::lazy::Library;

enum class Failure { library, function };

[[noreturn]] void fail(Failure failure, const char* soname, const char* function) {
    const char* reason = ::dlerror();
    if (reason == nullptr)
        reason = "no reason given";
    if (failure == Failure::library)
        std::fprintf(stderr, "Cannot load the library %s for its function %s: %s\n", soname, function,
                     reason);
    else
        std::fprintf(stderr, "The library %s has no function %s: %s\n", soname, function, reason);
    std::fflush(stderr);
    std::abort();
}

// Every slot is filled before `loaded` is set: a thread that sees the flag, or a filled slot (on
// x86_64 a load has acquire order), sees the library ready.
void load(Library& library, std::uint64_t index) {
    // Global, as a library linked at start is: its own plug-ins find its symbols.
    void* handle = ::dlopen(library.soname, RTLD_LAZY | RTLD_GLOBAL);
    if (handle == nullptr)
        fail(Failure::library, library.soname, library.names[index]);
    for (std::uint64_t i = 0; i < library.count; ++i) {
        // From the library's own handle: the function is this library's, whatever else the process has
        // loaded under the same name.
        void* function = ::dlsym(handle, library.names[i]);
        if (function == nullptr)
            fail(Failure::function, library.soname, library.names[i]);
        std::atomic_ref<void*>(library.slots[i]).store(function, std::memory_order_release);
    }
}

} // namespace

extern "C" void* quor_lazy_resolve(Library* library, std::uint64_t index) {
    std::atomic_ref<std::uint64_t> loaded(library->loaded);
    if (loaded.load(std::memory_order_acquire) == 0) {
        // One lock for every library: loading is rare, and as the jumps are hidden no library's start-up
        // code can reach them and come back here while the lock is held.
        static std::mutex loading;
        std::lock_guard hold(loading);
        if (loaded.load(std::memory_order_relaxed) == 0) {
            load(*library, index);
            loaded.store(1, std::memory_order_release);
        }
    }
    return std::atomic_ref<void*>(library->slots[index]).load(std::memory_order_acquire);
}
