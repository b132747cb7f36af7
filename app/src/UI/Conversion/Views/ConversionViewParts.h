#pragma once

// Small widgets of the conversion screen: the painted fade over a scrolling area's edges, the large
// catalog icon of the loading panel with its flight into the top bar, and the pictures of catalog
// kinds.

#ifndef Q_MOC_RUN
#include "app/src/UI/Conversion/CatalogKindIcons.h"
#include "app/src/UI/Conversion/EdgeFadeMask.h"
#endif

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace quor {

// A painted overlay over a view that fades its content towards its edges: it paints the colour behind
// the view, opaque where the content is hidden. It follows the view's size, ignores the mouse and
// leaves a strip on the right for the scroller. (A widget takes one graphics effect, so the fade is
// not one.)
class EdgeFadeOverlay : public QWidget {
    Q_OBJECT
public:
    EdgeFadeOverlay(QWidget* target, QColor background);
    // None: no fade.
    void setFade(std::optional<std::pair<EdgeFadeStyle, double>> fade);
    const std::optional<std::pair<EdgeFadeStyle, double>>& fade() const { return _fade; }
    // The content's visibility at a point of the target (1 without fade).
    double maskAlpha(const QPointF& point) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> _target;
    QColor _background;
    std::optional<std::pair<EdgeFadeStyle, double>> _fade;
};

// The source catalog's large icon while the catalog loads; at the end of the load it shrinks to the
// top-bar icon's height, keeping its aspect ratio, and flies to the top-bar icon's place.
class CatalogIconFlight : public QWidget {
    Q_OBJECT
public:
    static constexpr double iconSide = 130;
    static constexpr int flightMilliseconds = 800;

    CatalogIconFlight(const QImage& image, QWidget* parent);
    // An icon that goes during its flight ends it without completion.
    ~CatalogIconFlight() override;
    QImage image() const { return _image; }
    // Flies from the current geometry to `target` (in the parent's coordinates); `completion` runs
    // when the flight stops, finished or not.
    void flyTo(const QRectF& target, std::function<void()> completion);
    QVariantAnimation* flight() const { return _flight; }
    double opacity() const { return _opacity; }
    void setOpacity(double opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _image;
    double _opacity = 1.0;
    QPointer<QVariantAnimation> _flight;
};

// --- Pictures of catalog kinds ------------------------------------------------------------------------

// The catalog library's picture of a kind (by its icon name), none for a kind without one.
std::optional<QImage> catalogKindPicture(CatalogType type);
// The colour application icon of a kind; "Icon" when its own is missing.
QImage applicationIcon(CatalogType type);
std::optional<QImage> blackAndWhiteIcon(CatalogType type);
// A destination's catalog picture with the conversion badge over its lower right corner, 276 × 276.
std::optional<QImage> conversionDoneIcon(CatalogType type);
// A new transparent image of that size.
QImage blankImage(double width, double height);
// Registers our own drawings under the names the screen asks for, where no image is there yet.
void installConversionArtwork();

} // namespace quor
