#pragma once

// The imaging libraries (libvips, Exiv2) keep process-wide state that must be set up once, before
// any thread uses them. Every entry point of the image and metadata code calls
// initializeImagingLibraries() first; only the first call does the work, later calls return at once.

namespace quor::imaging {

// Starts libvips (its operation cache off: catalog files are rewritten under us, so a cached result
// could be stale; loaders marked untrusted refused, since every image is outside input) and Exiv2
// (the XMP parser, and the BMFF reader that HEIC and CR3 files need). Throws quor::Error when libvips
// cannot start.
void initializeImagingLibraries();

} // namespace quor::imaging
