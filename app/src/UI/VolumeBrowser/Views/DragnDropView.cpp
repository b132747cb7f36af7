/*
 * Tests dragged URLs against the accepted kinds and paints the overlay that answers them. An
 * accepted drag is reported to the delegate, which starts the circle with playDropAnimation; a
 * drop is reported too, and the delegate answers with animateDroppedProject, whose flight ends in
 * openCatalogFromDrop. paintEvent draws from three separate states: the darkness, the circle with
 * its icon and caption, and the flying icon. playDropAnimation, animateOut and removeDropLayers
 * are queued on the event loop, so they take effect in the order asked but after the caller
 * returns, while animateDroppedProject starts at once.
 */
#include "app/src/UI/VolumeBrowser/Views/DragnDropView.h"

#include "catalog-library/Catalogs/Families/FileSystem/Services/FSCatalogHelperDetector.h"
#include "catalog-library/Catalogs/Model/CatalogHelperFactory.h"
#include "core/Localization/Localized.h"

#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quor {

namespace {

// The text after the last dot, without the dot: "a.b.zip" gives "zip". A name with no dot, or
// whose only dot leads it, such as ".cache", has no extension.
QString pathExtension(const QUrl& url) {
    const QString name = QFileInfo(url.toLocalFile()).fileName();
    const int dot = name.lastIndexOf('.');
    return dot <= 0 ? QString() : name.mid(dot + 1);
}

} // namespace

DragnDropView::DragnDropView(QWidget* parent) : QWidget(parent) {
    setObjectName("dragNDropView");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    _ticker.setInterval(33);
    connect(&_ticker, &QTimer::timeout, this, [this] {
        // One turn in 10 seconds; the arrow bounces twice a second.
        _rotation = std::fmod(_rotation + 360.0 * 0.033 / 10.0, 360.0);
        // The sine repeats every 2π × 80 ≈ 503 ms and moves the arrow 2.5 pixels each way. It
        // reads the clock rather than counting ticks, so late ticks don't slow it.
        _arrowOffset =
            2.5 * std::sin(static_cast<double>(QTime::currentTime().msecsSinceStartOfDay()) / 80.0);
        update();
    });
    _fade.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        _alpha = value.toDouble();
        update();
    });
    _flight.setEasingCurve(QEasingCurve::InOutQuad);
    connect(&_flight, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (_flying)
            _flying->progress = value.toDouble();
        update();
    });
    hide();
}

// One URL that is not a local file refuses the whole drag, even after earlier ones matched.
// Otherwise one acceptable URL is enough, and URLs that match nothing are passed over.
bool DragnDropView::dropTest(const QMimeData* data) {
    if (!data || !data->hasUrls())
        return false;
    const auto urls = data->urls();
    if (urls.isEmpty())
        return false;
    bool matched = false;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            return false; // only files of this machine are taken
        // A library the catalog library refuses (or a file of it) is taken, to be refused with its
        // reason.
        if (CatalogHelperFactory::unreadableLibraryOf(url.toLocalFile().toStdString())) {
            droppedProjectCatalogType = CatalogType::Unknown;
            matched = true;
            continue;
        }
        const QString extension = pathExtension(url);
        // Filled at most once per URL, and only after the first kind's extension failed to match.
        // A takeout folder named "Export" fails that first comparison, is detected, and is
        // recorded as GooglePhotos without trying the other kinds.
        std::optional<bool> takeout;
        for (CatalogType kind : allowedKinds) {
            const auto kindExtension = catalog_type::fileExtension(kind);
            if (kindExtension && QString::fromUtf8(kindExtension->data(),
                                                   static_cast<int>(kindExtension->size())) == extension) {
                droppedProjectCatalogType = kind;
                matched = true;
                break;
            }
            if (!takeout)
                takeout = FSCatalogHelperDetector::detect(url.toLocalFile().toStdString()).isTakeout;
            if (*takeout) {
                droppedProjectCatalogType = CatalogType::GooglePhotos;
                matched = true;
                break;
            }
        }
    }
    return matched;
}

bool DragnDropView::draggingEntered(const QMimeData* data) {
    if (!dropTest(data))
        return false;
    if (delegate)
        delegate->dragViewDidEnter();
    return true;
}

void DragnDropView::draggingExited() {
    if (!delegate)
        return;
    animateOut();
    removeDropLayers();
}

// The test runs again on the dropped data, which also renews the recorded kind. A true result
// means the data was acceptable, not that a catalog was opened.
bool DragnDropView::performDragOperation(const QMimeData* data, QPointF where) {
    if (!dropTest(data))
        return false;
    if (delegate) {
        const QUrl first = data->urls().first();
        delegate->dragViewDidDragFile(first, pathExtension(first), where);
    }
    return true;
}

QRectF DragnDropView::circleRect() const {
    const QPointF center(width() / 2.0, height() / 2.0);
    return QRectF(center.x() - dropZoneSize.width() / 2, center.y() - dropZoneSize.height() / 2,
                  dropZoneSize.width(), dropZoneSize.height());
}

// A fade starts from the alpha reached so far, so one that interrupts another doesn't jump:
// leaving at 0.4 fades from 0.4 to 0.
void DragnDropView::setAlpha(double alpha, int milliseconds) {
    _fade.stop();
    _fade.setStartValue(_alpha);
    _fade.setEndValue(alpha);
    _fade.setDuration(milliseconds);
    _fade.start();
}

void DragnDropView::playDropAnimation(std::optional<QRectF> rect) {
    QMetaObject::invokeMethod(
        this,
        [this, rect] {
            if (parentWidget())
                setGeometry(parentWidget()->rect());
            show();
            raise();
            _hovering = true;
            _dropRect = rect;
            // With a rectangle the circle starts transparent and appears after a 300 ms wait; at
            // the default duration of 0.5 its appearance takes 0.5 × 500 = 250 ms. Without one it
            // is opaque at once.
            _circleOpacity = rect ? 0.0 : 1.0;
            if (rect) {
                auto* appear = new QVariantAnimation(this);
                appear->setStartValue(0.0);
                appear->setEndValue(1.0);
                appear->setDuration(static_cast<int>(duration * 500));
                connect(appear, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
                    _circleOpacity = value.toDouble();
                    update();
                });
                QTimer::singleShot(300, appear,
                                   [appear] { appear->start(QAbstractAnimation::DeleteWhenStopped); });
            }
            _ticker.start();
            setAlpha(0.95, static_cast<int>(duration * 1000));
        },
        Qt::QueuedConnection);
}

void DragnDropView::animateOut() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            setAlpha(0, 500);
            QTimer::singleShot(500, this, [this] {
                // A new drag or a flight may have begun during the half second, so the widget
                // hides only when nothing is left to draw.
                if (_alpha <= 0.01 && !_hovering && !_flying)
                    hide();
            });
        },
        Qt::QueuedConnection);
}

void DragnDropView::removeDropLayers() {
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Only the circle, its icon, arrow and caption go; the darkness stays until
            // animateOut, which keeps the window dark under a flying icon.
            _hovering = false;
            _ticker.stop();
            update();
        },
        Qt::QueuedConnection);
}

void DragnDropView::animateDroppedProject(const QImage& image, const std::optional<QUrl>& url,
                                          QPointF point) {
    _flying = Flight{image, point, 0};
    _flight.stop();
    _flight.setStartValue(0.0);
    _flight.setEndValue(1.0);
    _flight.setDuration(static_cast<int>(duration * 1000));
    // The finished handler holds the URL of its own flight. The old one is removed first, or a
    // second drop would open the first catalog as well.
    disconnect(&_flight, &QVariantAnimation::finished, nullptr, nullptr);
    connect(&_flight, &QVariantAnimation::finished, this, [this, url] {
        _flying.reset();
        update();
        if (!url)
            return;
        // Refused or handed over, the window comes back from under the drop zone.
        if (delegate)
            delegate->openCatalogFromDrop(*url);
        animateOut();
    });
    _flight.start();
}

void DragnDropView::paintEvent(QPaintEvent*) {
    if (_alpha <= 0.001 && !_flying)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), QColor(0, 0, 0, static_cast<int>(255 * _alpha)));
    const QPointF center(width() / 2.0, height() / 2.0);
    if (_hovering) {
        // The dashed circle, turning.
        painter.save();
        // The origin moves to the centre so that the rotation turns the circle about itself;
        // restore undoes both before the upright parts are drawn.
        painter.translate(center);
        painter.rotate(_rotation);
        QPen pen(QColor(255, 255, 255, static_cast<int>(255 * _circleOpacity)));
        pen.setWidthF(1);
        pen.setDashPattern({22, 24});
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(-dropZoneSize.width() / 2, -dropZoneSize.height() / 2,
                                   dropZoneSize.width(), dropZoneSize.height()));
        painter.restore();

        // The icon of the recognised kind, 128 × 128 in the middle.
        double arrowY = 0;
        if (iconOfKind) {
            const QImage icon = iconOfKind(droppedProjectCatalogType);
            if (!icon.isNull()) {
                painter.drawImage(QRectF(center.x() - 64, center.y() - 64, 128, 128), icon);
                // Set only when an icon was drawn, so the arrow never appears without one; it
                // starts 12 pixels under the icon's lower edge.
                arrowY = center.y() + 64 + 12;
            }
        }
        // The arrow under it.
        if (arrowY > 0) {
            QPainterPath arrow;
            const double y = arrowY + _arrowOffset;
            arrow.moveTo(center.x() - 10, y);
            arrow.lineTo(center.x() + 10, y);
            arrow.lineTo(center.x(), y + 12);
            arrow.closeSubpath();
            painter.fillPath(arrow, Qt::white);
        }
        // The caption below the circle.
        QFont font = painter.font();
        font.setPointSizeF(22);
        painter.setFont(font);
        painter.setPen(Qt::white);
        const QRectF caption(center.x() - dropZoneSize.width(), center.y() + dropZoneSize.height() / 2 + 12,
                             2 * dropZoneSize.width(), 60);
        painter.drawText(
            caption, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
            QString::fromStdString(localized("DragNDrop.Caption.DropCatalogOrTakeout",
                                             "The title over the window while a file is dragged over it",
                                             "Drop your catalog or takeout folder here")));
    }
    if (_flying) {
        const double t = _flying->progress;
        // The icon grows from 32 to 130 while it moves in a straight line to the centre: at
        // progress 0.5 its side is 32 + 98 × 0.5 = 81 and it is half way there.
        const double side = 32 + (130 - 32) * t;
        const QPointF at = _flying->from + (center - _flying->from) * t;
        if (!_flying->image.isNull())
            painter.drawImage(QRectF(at.x() - side / 2, at.y() - side / 2, side, side), _flying->image);
    }
}

} // namespace quor
