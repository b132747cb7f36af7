#pragma once

// Ownership of libvips objects and the few steps every image operation shares. Only the image code
// includes this (it names libvips' types).

#include "core/Imaging/CGImage.h"

#include <vips/vips.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace quor::imaging {

struct GObjectUnref {
    void operator()(void* object) const {
        if (object)
            g_object_unref(object);
    }
};
using ImagePtr = std::unique_ptr<VipsImage, GObjectUnref>;
using SourcePtr = std::unique_ptr<VipsSource, GObjectUnref>;

// The pixels of a (possibly lazy) image computed into memory, as a CGImage; nothing when computing
// fails (the libvips error is cleared).
std::optional<CGImage> materialize(VipsImage* image);

// The image turned and mirrored upright for an EXIF orientation code (1 to 8; other codes leave it).
std::optional<CGImage> oriented(const CGImage& image, std::int64_t orientation);

// An 8-bit sRGB copy with alpha (four bands), for the operations that work on plain bytes.
std::optional<CGImage> rgba8(const CGImage& image);

} // namespace quor::imaging
