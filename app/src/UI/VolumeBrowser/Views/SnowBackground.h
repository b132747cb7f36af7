#pragma once

// The picture behind the catalog table: a night sky falling off into a snowy ground, with flakes.
// Drawn by the application itself, the same pixels on every run.

#include <QImage>

namespace quor {

// The picture at its natural size (1200 × 800 points); made once and shared.
const QImage& snowBackgroundImage();

} // namespace quor
