#pragma once

// Shared libraries that a program loads on first use instead of at start (the application links
// libvips, the video libraries and the other image codecs this way: loading them and their hundred
// dependencies was most of its start-up, and nothing calls them before the first image or video).
//
// The program's link (cmake/QuorLazyLibraries.cmake, cmake/LinkLazyLibraries.py) gives it, for every
// function it takes from such a library, a hidden function of the same name that jumps through a
// slot of the library's table. Each slot starts at the library's resolver, which keeps the argument
// registers and calls quor_lazy_resolve: the first call to any of the library's functions loads the
// library by its soname and fills every slot of its table; later calls jump straight through.
//
// A library that cannot be loaded, or that lacks one of the functions, ends the program with a message
// naming both: the same failure as a library missing at start.

#include <cstdint>

namespace quor::lazy {

// One library's table, laid out as the link writes it.
struct Library {
    const char* soname;
    const char* const* names; // the functions, in slot order
    void** slots;             // the resolver's entries until the library is loaded, then the functions
    std::uint64_t count;
    std::uint64_t loaded; // 1 once every slot holds its function
};

} // namespace quor::lazy

// Loads `library` once (whichever thread comes first; the others wait) and answers the function of
// slot `index`. Called by the resolvers the link generates, with the caller's arguments kept aside.
extern "C" void* quor_lazy_resolve(quor::lazy::Library* library, std::uint64_t index);
