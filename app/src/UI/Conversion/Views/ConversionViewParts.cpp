#include "app/src/UI/Conversion/Views/ConversionViewParts.h"

#include "app/src/UI/Conversion/ConversionConstants.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"

#include "ui-controls/Foundation/UIKitResources.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <limits>
#include <string_view>

namespace quor {

// --- Edge fade -------------------------------------------------------------------------------------

EdgeFadeOverlay::EdgeFadeOverlay(QWidget* target, QColor background)
    : QWidget(target), _target(target), _background(std::move(background)) {
    // The overlay covers the whole target, so without this it would take the clicks and wheel
    // events meant for the content.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A child widget does not follow its parent's size by itself; the filter below does that.
    target->installEventFilter(this);
    setGeometry(target->rect());
    hide();
}

// `nullopt` hides the overlay. A value shows it, fits it to the target again and lifts it above
// the siblings added so far.
void EdgeFadeOverlay::setFade(std::optional<std::pair<EdgeFadeStyle, double>> fade) {
    _fade = fade;
    setVisible(_fade.has_value());
    if (_fade) {
        setGeometry(_target ? _target->rect() : rect());
        raise();
    }
    update();
}

// 1 means the content shows in full, 0 that it is hidden; with no fade set it is 1 everywhere.
double EdgeFadeOverlay::maskAlpha(const QPointF& point) const {
    if (!_fade)
        return 1.0;
    return edgeFadeAlpha(_fade->first, _fade->second, width(), height(), point.x(), point.y());
}

bool EdgeFadeOverlay::eventFilter(QObject* watched, QEvent* event) {
    // A child added later is stacked above the overlay and would escape the fade, hence the
    // `raise()`. The event is observed and then passed on to the base class.
    if (watched == _target && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(_target->rect());
        if (_fade)
            raise();
    }
    return QWidget::eventFilter(watched, event);
}

void EdgeFadeOverlay::paintEvent(QPaintEvent*) {
    if (!_fade || width() <= 0 || height() <= 0)
        return;
    QPainter painter(this);
    QLinearGradient gradient(0, 0, 0, height());
    for (const auto& [location, alpha] : edgeFadeStops(_fade->first, _fade->second)) {
        QColor color = _background;
        // What is painted is the cover, not the content, so the alpha is inverted: where the
        // content should keep 0.25 of its strength, the background goes over it at 0.75.
        color.setAlphaF(static_cast<float>(1.0 - alpha));
        gradient.setColorAt(location, color);
    }
    // The strip at the right edge stays unpainted, so a scroller there does not fade. A widget
    // narrower than the strip gives 0, not a negative width.
    const double faded = std::max(0.0, width() - edgeFadeScrollerStripWidth);
    painter.fillRect(QRectF(0, 0, faded, height()), gradient);
}

// --- Icon flight -----------------------------------------------------------------------------------

CatalogIconFlight::CatalogIconFlight(const QImage& image, QWidget* parent) : QWidget(parent), _image(image) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

// Destroying the icon in mid-flight must not run the completion, so the animation's connections
// are cut before it goes.
CatalogIconFlight::~CatalogIconFlight() {
    if (_flight)
        _flight->disconnect();
}

void CatalogIconFlight::setOpacity(double opacity) {
    _opacity = opacity;
    update();
}

// `target` is in the parent's coordinates, as `setGeometry()` takes it. Calling this during a
// flight stops the old one, whose completion then runs before the new flight starts from the
// icon's present place.
void CatalogIconFlight::flyTo(const QRectF& target, std::function<void()> completion) {
    if (_flight)
        _flight->stop();
    _flight = new QVariantAnimation(this);
    _flight->setStartValue(QRectF(geometry()));
    _flight->setEndValue(target);
    _flight->setDuration(flightMilliseconds);
    // Ease in, ease out.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point must be (1, 1), where progress ends. The curve is symmetric: going from x =
    // 100 to x = 300, the icon is at 200 at half time.
    curve.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    _flight->setEasingCurve(curve);
    connect(_flight, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setGeometry(value.toRectF().toRect()); });
    // Shared by the copies of `finish`, so the completion runs at most once even if the stop is
    // signalled again.
    auto done = std::make_shared<bool>(false);
    auto finish = [done, completion = std::move(completion)] {
        if (*done)
            return;
        *done = true;
        if (completion)
            completion();
    };
    // Stopped at its end or before it: the flight is over either way (not when the icon itself goes).
    connect(_flight, &QAbstractAnimation::stateChanged, this, [finish](QAbstractAnimation::State state) {
        if (state == QAbstractAnimation::Stopped)
            finish();
    });
    // Started after both connections are made, so no change of value or state is missed. The
    // animation deletes itself once stopped.
    _flight->start(QAbstractAnimation::DeleteWhenStopped);
}

void CatalogIconFlight::paintEvent(QPaintEvent*) {
    if (_image.isNull())
        return;
    QPainter painter(this);
    painter.setOpacity(_opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the present rectangle, so it grows or shrinks as the flight
    // changes the geometry.
    painter.drawImage(QRectF(rect()), _image);
}

// --- Kind pictures ---------------------------------------------------------------------------------

namespace {

QString qName(std::string_view name) {
    // A `string_view` need not end in a null character, so its length is passed along.
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// Our own picture of a kind: a rounded tile in the kind's colour carrying its short name.
QImage drawKindBadge(const QString& caption, QColor tint, int side, bool monochrome) {
    QImage image = blankImage(side, side);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The measures are fractions of `side`, which keeps the badge's proportions at 128 and 256
    // alike.
    const QRectF tile(side * 0.06, side * 0.06, side * 0.88, side * 0.88);
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    const QColor base = monochrome ? QColor(200, 200, 200) : tint;
    fill.setColorAt(0, base.lighter(125));
    fill.setColorAt(1, base.darker(140));
    painter.setPen(QPen(QColor(255, 255, 255, monochrome ? 200 : 90), side * 0.015));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, side * 0.18, side * 0.18);
    QFont font(QStringLiteral("Inter"));
    font.setWeight(QFont::DemiBold);
    // Captions over 8 characters get the smaller face: at side 256, "Brontavel" (9) is set at 28
    // pixels, a caption of 8 at 38. The floor of 8 pixels matters for very small tiles.
    font.setPixelSize(std::max(8, static_cast<int>(side * (caption.size() > 8 ? 0.11 : 0.15))));
    painter.setFont(font);
    painter.setPen(monochrome ? QColor(30, 30, 30) : QColor(255, 255, 255));
    painter.drawText(tile.adjusted(side * 0.05, 0, -side * 0.05, 0), Qt::AlignCenter | Qt::TextWordWrap,
                     caption);
    return image;
}

// The colour of our own pictures of a kind: its row's, else the screen's blue.
QColor kindTint(CatalogType type) {
    const auto tint = catalog_families::of(type).tint;
    if (!tint)
        return QColor(23, 115, 199);
    // `fromRgb` ignores the alpha bits, so the tint is opaque whatever they hold.
    return QColor::fromRgb(static_cast<QRgb>(*tint));
}

// An image already registered wins, so repeated calls change nothing and `draw` is not run for it.
// `draw` runs before this returns, which lets callers capture locals by reference.
void registerIfMissing(const QString& name, const std::function<QImage()>& draw) {
    if (name.isEmpty() || !uikit::namedImage(name).isNull())
        return;
    uikit::setNamedImage(name, draw());
}

} // namespace

QImage blankImage(double width, double height) {
    constexpr double largest = std::numeric_limits<int>::max();
    // Tested before the casts, because converting a double outside the range of `int` is
    // undefined.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 0 || height < 0 || width > largest ||
        height > largest)
        return {};
    QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32_Premultiplied);
    // A new `QImage` holds uninitialised pixels; without the fill, leftovers would show around the
    // drawing.
    image.fill(Qt::transparent);
    return image;
}

// `nullopt` covers both a kind without an icon name and a name without an image, so a returned
// picture is not null.
std::optional<QImage> catalogKindPicture(CatalogType type) {
    const auto name = catalog_type::iconName(type);
    if (!name)
        return std::nullopt;
    QImage image = uikit::namedImage(qName(*name));
    if (image.isNull())
        return std::nullopt;
    return image;
}

// Unlike its neighbours this returns a plain image, which is null when the fallback is not
// registered either.
QImage applicationIcon(CatalogType type) {
    QImage image = uikit::namedImage(qName(applicationIconName(type)));
    if (image.isNull())
        image = uikit::namedImage(qName(applicationFallbackIconName));
    return image;
}

std::optional<QImage> blackAndWhiteIcon(CatalogType type) {
    const auto source = blackAndWhiteIconSource(type);
    if (!source)
        return std::nullopt;
    QImage image = uikit::namedImage(qName(source->name));
    if (image.isNull() && !source->fallback.empty())
        image = uikit::namedImage(qName(source->fallback));
    if (image.isNull())
        return std::nullopt;
    return image;
}

// The canvas is 276 square: the picture fills x 0 to 256 and y 20 to 276, the badge x 180 to 260
// and y 196 to 276, so it juts 4 pixels past the picture's right edge. A missing picture or badge
// is left out and the rest still returned.
std::optional<QImage> conversionDoneIcon(CatalogType type) {
    if (!hasConversionDoneIcon(type))
        return std::nullopt;
    QImage image = blankImage(276, 276);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawn in top-left coordinates: the picture at the top left, the badge over its lower right corner.
    if (const auto picture = catalogKindPicture(type)) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRectF(0, 20, 256, 256), *picture);
    }
    const QImage badge = uikit::namedImage(qName(conversionOkImageName));
    if (!badge.isNull()) {
        // The picture was copied in with its alpha as it is; the badge must blend, or its
        // transparent corners would punch holes in the picture.
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.drawImage(QRectF(180, 196, 80, 80), badge);
    }
    return image;
}

void installConversionArtwork() {
    const std::pair<const char*, QColor> colors[] = {
        {"GenericBlue", QColor(23, 115, 199)},
        {"GenericBlueShaded", QColor(17, 86, 150)},
        {"LineColor", QColor(80, 80, 86)},
        {"Transparent", QColor(0, 0, 0, 0)},
        {"ConversionIconTint", QColor(240, 190, 60)},
        {"TimeLineTooltipStroke", QColor(90, 90, 96)},
        {"TimeLineTooltipBackground", QColor(28, 28, 30, 235)},
    };
    for (const auto& [name, color] : colors)
        if (!uikit::namedColor(QString::fromLatin1(name)))
            uikit::setNamedColor(QString::fromLatin1(name), color);
    // Where kinds share an icon name, the first in `allCases()` order provides the picture.
    for (CatalogType type : catalog_type::allCases()) {
        const QString caption = QString::fromStdString(catalog_type::shortName(type));
        if (const auto name = catalog_type::iconName(type))
            registerIfMissing(qName(*name),
                              [&] { return drawKindBadge(caption, kindTint(type), 256, false); });
        if (const auto name = catalog_type::monochromeIconName(type))
            registerIfMissing(qName(*name),
                              [&] { return drawKindBadge(caption, kindTint(type), 256, true); });
        // A kind that uses the fallback's name is skipped; otherwise its badge would take that
        // name and the general icon below would not be registered.
        if (applicationIconName(type) != applicationFallbackIconName)
            registerIfMissing(qName(applicationIconName(type)),
                              [&] { return drawKindBadge(caption, kindTint(type), 128, false); });
        if (const auto name = catalog_families::of(type).blackAndWhiteImageName)
            registerIfMissing(qName(*name),
                              [&] { return drawKindBadge(caption, kindTint(type), 256, true); });
    }
    registerIfMissing(qName(applicationFallbackIconName), [] {
        // Looked up now, not on use: an "AppIcon" registered after this call does not replace the
        // badge.
        QImage icon = uikit::namedImage(QStringLiteral("AppIcon"));
        return icon.isNull() ? drawKindBadge(QStringLiteral("Brontavel"), QColor(23, 115, 199), 256, false)
                             : icon;
    });
    registerIfMissing(qName(conversionOkImageName), [] {
        QImage image = blankImage(160, 160);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(52, 199, 89));
        painter.drawEllipse(QRectF(8, 8, 144, 144));
        QPainterPath tick;
        tick.moveTo(45, 82);
        tick.lineTo(70, 108);
        tick.lineTo(117, 55);
        painter.setPen(QPen(Qt::white, 16, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(tick);
        return image;
    });
    // The status pictures of a finished run's parts: a tick when the counts met, else a warning.
    registerIfMissing(qName(conversion_constants::catalogCheckedImageName), [] {
        QImage image = blankImage(64, 64);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(52, 199, 89));
        painter.drawEllipse(QRectF(4, 4, 56, 56));
        painter.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(19, 33), QPointF(28, 42), QPointF(46, 22)}));
        return image;
    });
    registerIfMissing(qName(conversion_constants::catalogWarningImageName), [] {
        QImage image = blankImage(64, 64);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(255, 159, 10));
        painter.drawPolygon(QPolygonF({QPointF(32, 4), QPointF(61, 58), QPointF(3, 58)}));
        painter.setPen(QPen(Qt::black, 6, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(32, 22), QPointF(32, 40));
        // With the round cap a point becomes a dot as wide as the pen, 6 pixels, below the bar of
        // the exclamation mark.
        painter.drawPoint(QPointF(32, 50));
        return image;
    });
    // The settings and result pages lie on a dim wash of the screen's blue.
    for (const char* name : {"ConversionBackground", "ConvertionDoneBackground"}) {
        registerIfMissing(QString::fromLatin1(name),
                          [done = std::string_view(name) == "ConvertionDoneBackground"] {
                              // `done` compares through `string_view`, since comparing two `const
                              // char*` would compare addresses.
                              QImage image = blankImage(800, 400);
                              QPainter painter(&image);
                              // The settings wash is centred at y = 420, just below the 400 pixel
                              // image, so it rises from the bottom edge. Its top corners are about
                              // 580 away, beyond the radius of 520, and stay clear.
                              QRadialGradient wash(QPointF(400, done ? 120 : 420), 520);
                              wash.setColorAt(0, done ? QColor(20, 70, 60, 150) : QColor(23, 60, 110, 150));
                              wash.setColorAt(1, QColor(0, 0, 0, 0));
                              painter.fillRect(image.rect(), wash);
                              return image;
                          });
    }
    registerIfMissing(QStringLiteral("Warning"), [] {
        QImage image = blankImage(100, 100);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath triangle;
        triangle.moveTo(50, 6);
        triangle.lineTo(95, 90);
        triangle.lineTo(5, 90);
        triangle.closeSubpath();
        painter.setPen(QPen(QColor(240, 190, 60), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(triangle);
        painter.fillRect(QRectF(46, 34, 8, 32), QColor(240, 190, 60));
        painter.fillRect(QRectF(46, 72, 8, 8), QColor(240, 190, 60));
        return image;
    });
}

} // namespace quor
