#pragma once

// The imaging libraries (libvips, Exiv2) keep process-wide state that must be set up once, before
// any thread uses them. Every entry point of the image and metadata code calls
// initializeImagingLibraries() first; only the first call does the work, later calls return at once.

#include <mutex>

namespace quor::imaging {

// Starts libvips (its operation cache off: catalog files are rewritten under us, so a cached result
// could be stale; loaders marked untrusted refused, since every image is outside input) and Exiv2
// (the XMP parser, serialised by one lock since its toolkit is not thread-safe by itself, and the
// BMFF reader that HEIC and CR3 files need). The libraries' own warnings on standard error are
// silenced: the image service reports a broken file in one line of the core logger instead.
// Throws quor::Error when libvips cannot start.
void initializeImagingLibraries();

// Exiv2 decodes a file's XMP packet through the XMP toolkit inside readMetadata() without taking the
// toolkit's lock, so metadata reads of files that hold XMP hold this lock (the same one the toolkit
// is given for its own calls).
std::recursive_mutex& xmpToolkitLock();

// The most memory LibRaw may take for one raw file, in megabytes (1024 unless set); a file that needs
// more is refused.
unsigned libRawMemoryLimitMB();
void setLibRawMemoryLimitMB(unsigned megabytes);

} // namespace quor::imaging
