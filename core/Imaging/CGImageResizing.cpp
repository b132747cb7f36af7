/*
 * Scales and turns images through libvips, with several scaling routes behind one dispatcher. The
 * size-limited resize works out the target edges, goes through the dispatcher and then turns the
 * result. Two routes share an exact Lanczos scaler, while the third makes a round trip through PNG
 * and the libvips thumbnailer. libvips operations are lazy, so each route ends by materializing
 * the pixels before its temporaries go away. The vImage route reports failure as an empty
 * optional, which the dispatcher turns into an exception; the other routes throw themselves.
 */
#include "core/Imaging/CGImage.h"

#include "core/Imaging/VipsSupport.h"
#include "core/Module/QuorCoreModule.h"

#include <cmath>
#include <limits>

namespace quor {

using imaging::ImagePtr;

namespace {

// Runs one libvips operation on `owned`, replacing it with the result; false (error cleared) when it
// fails.
template <class Operation>
bool step(ImagePtr& owned, Operation operation) {
    VipsImage* next = nullptr;
    // The operation must follow the libvips convention: return 0 and store a new reference in
    // `next`. On failure `owned` still holds its previous image.
    if (operation(owned.get(), &next) != 0) {
        vips_error_clear();
        return false;
    }
    // Dropping the input here is fine even though nothing may have been computed yet, as the new
    // image holds its own reference to what it reads from.
    owned.reset(next);
    return true;
}

// Scales to exactly width × height with a Lanczos kernel, through premultiplied alpha so that
// transparent pixels do not bleed their colour into the edges.
std::optional<CGImage> scaledExactly(const CGImage& image, int width, int height) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    VipsImage* start = image.vipsImage();
    // The smart pointer releases one reference when it is reset or destroyed; without this extra
    // one it would give up the reference that belongs to `image`.
    g_object_ref(start);
    ImagePtr owned(start);
    const VipsBandFormat format = vips_image_get_format(start);
    const bool alpha = vips_image_hasalpha(start);
    // The two factors are independent, so proportions may change: 400 × 300 to 100 × 50 uses 0.25
    // and 0.167.
    const double horizontal = static_cast<double>(width) / static_cast<double>(image.width());
    const double vertical = static_cast<double>(height) / static_cast<double>(image.height());
    if (alpha &&
        !step(owned, [](VipsImage* in, VipsImage** out) { return vips_premultiply(in, out, nullptr); }))
        return std::nullopt;
    if (!step(owned, [&](VipsImage* in, VipsImage** out) {
            return vips_resize(in, out, horizontal, "vscale", vertical, "kernel", VIPS_KERNEL_LANCZOS3,
                               nullptr);
        }))
        return std::nullopt;
    if (alpha &&
        !step(owned, [](VipsImage* in, VipsImage** out) { return vips_unpremultiply(in, out, nullptr); }))
        return std::nullopt;
    // Premultiplying switches to floating-point samples, so the original format is restored here.
    // This has to follow the unpremultiply step to avoid losing precision in between.
    if (vips_image_get_format(owned.get()) != format &&
        !step(owned, [&](VipsImage* in, VipsImage** out) { return vips_cast(in, out, format, nullptr); }))
        return std::nullopt;
    // libvips rounds the scaled size; the edge it may miss is copied from its neighbour.
    if ((vips_image_get_width(owned.get()) != width || vips_image_get_height(owned.get()) != height) &&
        !step(owned, [&](VipsImage* in, VipsImage** out) {
            return vips_embed(in, out, 0, 0, width, height, "extend", VIPS_EXTEND_COPY, nullptr);
        }))
        return std::nullopt;
    return imaging::materialize(owned.get());
}

// Guards the casts to int, which are undefined for NaN or out-of-range values. Zero passes here
// and is turned down later by scaledExactly.
bool fitsInt(double value) {
    return std::isfinite(value) && value >= 0 && value < static_cast<double>(std::numeric_limits<int>::max());
}

} // namespace

CGImage CGImage::resized(const Size& size, ResizeMethod method) const {
    // The comparison is exact, so a fractional target such as 100.5 never matches and goes on to
    // be scaled.
    if (static_cast<double>(width()) == size.width && static_cast<double>(height()) == size.height)
        return *this;
    switch (method) {
    case ResizeMethod::coreGraphics:
    case ResizeMethod::fastest:
        return resizedWithCoreGraphics(size);
    case ResizeMethod::imageIO:
        return resizedWithImageIO(size);
    case ResizeMethod::vImage: {
        auto scaled = resizedWithVImage(size);
        if (!scaled)
            throw ResizeError(ResizeError::Code::imageResizingFailed);
        return *scaled;
    }
    case ResizeMethod::adaptative:
        try {
            return resizedWithCoreGraphics(size);
        } catch (const std::exception&) {
            // Second attempt by a different route; an exception from this one reaches the caller.
            return resizedWithImageIO(size);
        }
    }
    // Reached only when the value is none of the enumerators, for example after a cast from an
    // integer.
    throw ResizeError(ResizeError::Code::imageResizingFailed);
}

CGImage CGImage::resized(ResizeMethod method, Rotation90 rotation, double maxPixelSize) const {
    if (!std::isfinite(maxPixelSize) || maxPixelSize < 1 || !fitsInt(maxPixelSize))
        throw ResizeError(ResizeError::Code::imageResizingFailed);
    const double longer = static_cast<double>(std::max(width(), height()));
    // Small images are not enlarged, only turned; with no rotation the receiver itself comes back.
    if (longer <= maxPixelSize)
        return rotated(rotation);
    const double scale = maxPixelSize / longer;
    // Rounded up, less a hair: 3000 × (1000 ÷ 3000) is 1000 even when the product lands a bit above.
    auto edge = [&](std::int64_t side) { return std::ceil(scale * static_cast<double>(side) - 1e-7); };
    // For 4000 × 3001 and a limit of 1000 the scale is 0.25 and the edges are 1000 and 751.
    // Rounding up also keeps a thin side alive: 10000 × 1 at a limit of 100 stays 1 high, not 0.
    // Turning afterwards handles fewer pixels and leaves the longer edge unchanged.
    const CGImage scaled = resized(Size{edge(width()), edge(height())}, method);
    return scaled.rotated(rotation);
}

CGImage CGImage::rotated(Rotation90 rotation) const {
    VipsAngle angle = VIPS_ANGLE_D0;
    switch (rotation) {
    case Rotation90::noRotation:
        return *this;
    case Rotation90::rotation90:
        angle = VIPS_ANGLE_D90;
        break;
    case Rotation90::rotation180:
        angle = VIPS_ANGLE_D180;
        break;
    case Rotation90::rotation270:
        angle = VIPS_ANGLE_D270;
        break;
    }
    VipsImage* turned = nullptr;
    if (vips_rot(vipsImage(), &turned, angle, nullptr) != 0) {
        vips_error_clear();
        throw RotateError();
    }
    ImagePtr owned(turned);
    // A turn that cannot be set up throws RotateError, but pixels that cannot be produced throw
    // ResizeError, so callers need to handle both.
    auto result = imaging::materialize(turned);
    if (!result)
        throw ResizeError(ResizeError::Code::cgContextCreationFailed);
    return *result;
}

CGImage CGImage::resizedWithCoreGraphics(const Size& size) const {
    if (!fitsInt(size.width) || !fitsInt(size.height)) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "CORE-GRAPHICS: fallback failed!");
        throw ResizeError(ResizeError::Code::cgContextCreationFailed);
    }
    // Fractions are dropped by the casts, so 99.9 becomes 99, and an edge below 1 becomes 0 and
    // fails.
    auto scaled = scaledExactly(*this, static_cast<int>(size.width), static_cast<int>(size.height));
    if (!scaled) {
        QUOR_LOG_ERROR(QuorCoreModule::logger(), "CORE-GRAPHICS: fallback failed!");
        throw ResizeError(ResizeError::Code::cgContextCreationFailed);
    }
    return *scaled;
}

CGImage CGImage::resizedWithImageIO(const Size& size) const {
    // The thumbnailer may read this buffer until the pixels are materialized, so it has to outlive
    // `thumbnail`.
    auto png = encodedPNGData();
    if (!png)
        throw ResizeError(ResizeError::Code::pngDataCreationFailed);
    const double longer = std::max(size.width, size.height);
    if (!fitsInt(longer) || longer < 1)
        throw ResizeError(ResizeError::Code::imageResizingFailed);
    const int edge = static_cast<int>(longer);
    VipsImage* thumbnail = nullptr;
    // The longer edge bounds both sides and the image is only ever shrunk: 400 × 200 with a target
    // of 100 × 30 gives 100 × 50, not the target itself. With "no_rotate" a stored orientation tag
    // does not turn the result.
    if (vips_thumbnail_buffer(png->data(), png->size(), &thumbnail, edge, "height", edge, "size",
                              VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr) != 0) {
        vips_error_clear();
        throw ResizeError(ResizeError::Code::imageResizingFailed);
    }
    ImagePtr owned(thumbnail);
    auto result = imaging::materialize(thumbnail);
    if (!result)
        throw ResizeError(ResizeError::Code::imageResizingFailed);
    return *result;
}

std::optional<CGImage> CGImage::resizedWithVImage(const Size& size) const {
    if (!fitsInt(size.width) || !fitsInt(size.height))
        return std::nullopt;
    // Converting first means the result has four 8-bit bands even when the source was grey or
    // 16-bit, unlike resizedWithCoreGraphics, which keeps the source format.
    auto argb = fastARGBImage();
    if (!argb)
        return std::nullopt;
    return scaledExactly(*argb, static_cast<int>(size.width), static_cast<int>(size.height));
}

} // namespace quor
