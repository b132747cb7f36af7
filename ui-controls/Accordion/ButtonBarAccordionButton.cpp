#include "ui-controls/Accordion/ButtonBarAccordionButton.h"

#include "ui-controls/Foundation/AnimationContext.h"
#include "ui-controls/ImageHelpers/ImageUtils.h"

#include <QApplication>
#include <QPainter>

#include <cmath>

namespace quor::uikit {

ButtonBarAccordionButton::ButtonBarAccordionButton(const QRect& frame, AccordionItem item, QWidget* parent)
    : QAbstractButton(parent), _trackingAreas(new TrackingAreas(this)) {
    setGeometry(frame);
    accordionItem = std::move(item);
    _trackingAreas->setHandler(
        [this](const TrackingArea* area, bool entered) { pointerCrossed(area, entered); });
    // The bubble stands beside the button: its centre 110 points left of the button's left edge.
    _tooltip.configure(QPointF(0, 0 + frame.height()), QRectF(0, 0, 200, 30));
    _tooltip.hideToolTip();
    _tooltip.setOwner(this);
    connect(this, &QAbstractButton::clicked, this, [this] { doAction(); });
}

ButtonBarAccordionButton::~ButtonBarAccordionButton() {
    if (_trackingArea) {
        _trackingAreas->remove(_trackingArea);
        _trackingArea = nullptr;
    }
}

void ButtonBarAccordionButton::setWidthConstraint(std::optional<WidthConstraint> constraint) {
    _widthConstraint = constraint;
    if (!constraint) {
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
        return;
    }
    setWidthConstant(constraint->constant);
}

void ButtonBarAccordionButton::setWidthConstant(double constant) {
    if (!_widthConstraint) {
        return;
    }
    _widthConstraint->constant = constant;
    const int width = std::max(0, int(std::lround(constant)));
    if (_widthConstraint->relation == WidthConstraint::Relation::equal) {
        setFixedWidth(width);
    } else {
        setMinimumWidth(0);
        setMaximumWidth(width);
    }
}

void ButtonBarAccordionButton::setShowToolTip(bool show) {
    _showToolTip = show;
    if (!show) {
        return;
    }
    if (_trackingArea) {
        _trackingAreas->remove(_trackingArea);
    }
    _trackingArea = _trackingAreas->add(QRectF(rect()));
}

void ButtonBarAccordionButton::setCollapsed(bool collapsed) {
    _isCollapsed = collapsed;
    if (auto* delegate = dynamic_cast<AccordionButtonDelegate*>(this)) {
        delegate->updateCollapseAppearance();
    }
}

int ButtonBarAccordionButton::accordionTag() const {
    return metaDelegate ? metaDelegate->getTag() : -1;
}

std::optional<QUuid> ButtonBarAccordionButton::accordionUUID() const {
    return metaDelegate ? metaDelegate->getUUID() : std::nullopt;
}

QVariant ButtonBarAccordionButton::accordionData() const {
    return metaDelegate ? metaDelegate->getData() : QVariant();
}

void ButtonBarAccordionButton::setAlphaValue(double alpha) {
    _alpha = alpha;
    update();
}

void ButtonBarAccordionButton::setImage(const QImage& image) {
    _image = image;
    update();
}

QSize ButtonBarAccordionButton::sizeHint() const {
    if (!_image.isNull() || text().isEmpty()) {
        return QSize(50, 30);
    }
    const QSizeF size = ImageUtils::textSize(text(), font());
    return QSize(int(std::ceil(size.width() * 1.2)), 26);
}

void ButtonBarAccordionButton::paintEvent(QPaintEvent*) {
    if (width() < 1 || height() < 1 || _alpha <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(_alpha * (isDown() ? 0.7 : 1.0));
    const QRectF bounds = rect();
    if (!_image.isNull() && text().isEmpty()) {
        // Scaled proportionally up or down, centred.
        const QSizeF image = _image.deviceIndependentSize();
        const double scale = std::min(bounds.width() / image.width(), bounds.height() / image.height());
        const QSizeF drawn(image.width() * scale, image.height() * scale);
        painter.drawImage(QRectF(bounds.center() - QPointF(drawn.width() / 2, drawn.height() / 2), drawn),
                          _image);
        return;
    }
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::ButtonText));
    const QString elided = painter.fontMetrics().elidedText(text(), Qt::ElideRight, width());
    painter.drawText(bounds, Qt::AlignCenter | Qt::TextSingleLine, elided);
}

void ButtonBarAccordionButton::moveEvent(QMoveEvent* event) {
    QAbstractButton::moveEvent(event);
    _tooltip.setOwner(this); // the bubble follows the button on its window
}

void ButtonBarAccordionButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    _tooltip.setOwner(this);
}

void ButtonBarAccordionButton::pointerCrossed(const TrackingArea* area, bool entered) {
    if (!_showToolTip || area != _trackingArea) {
        return;
    }
    if (!entered) {
        _tooltip.hideToolTip();
        return;
    }
    if (!accordionItem) {
        return;
    }
    const QRectF frame = _tooltip.value(QStringLiteral("frame")).toRectF();
    _tooltip.showToolTipAtLocation(QPointF(-0.55 * frame.width(), 0.5 * frame.height()), 1.0,
                                   accordionItem->toolTipInfo.title, accordionItem->toolTipInfo.subTitle);
}

void ButtonBarAccordionMainButton::requestCollapseExpand() {
    if (collapseExpandDelegate) {
        collapseExpandDelegate->toggleCollapse(this);
    }
}

void ButtonBarAccordionContentButton::performAction() {
    if (actionDelegate) {
        actionDelegate->triggerAction(this);
    }
}

void ButtonBarAccordionContentButton::updateCollapseAppearance() {
    AnimationContext* context = AnimationContext::current();
    auto animate = [&](double from, double to, std::function<void(double)> apply) {
        if (context) {
            context->animate(this, from, to, std::move(apply));
        } else {
            apply(to);
        }
    };
    if (isCollapsed()) {
        if (widthConstraint()) {
            animate(widthConstraint()->constant, 2, [this](double v) { setWidthConstant(v); });
            animate(alphaValue(), 0, [this](double v) { setAlphaValue(v); });
        }
        for (QWidget* line : arrayOfLines) {
            line->setHidden(true);
        }
        return;
    }
    if (savedWidth == 0) {
        QFont font = QApplication::font();
        font.setPointSizeF(12);
        savedWidth = 1.2 * ImageUtils::textSize(text(), font).width();
    }
    if (widthConstraint()) {
        setHidden(false);
        animate(widthConstraint()->constant, savedWidth, [this](double v) { setWidthConstant(v); });
    }
    animate(alphaValue(), 1.0, [this](double v) { setAlphaValue(v); });
    for (QWidget* line : arrayOfLines) {
        line->setHidden(false);
    }
}

} // namespace quor::uikit
