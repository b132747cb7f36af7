/*
 * Keeps the ring's look as named layer values and its motion as animations built once in the
 * constructor, which updateAnimations() attaches or removes. paint() takes the moving values from
 * presentationValue(), cuts the visible arc out of the circle, turns it and strokes it with a
 * glow. The view owns the layer, gives it the view's size and repaints when the layer reports a
 * change. The view's setters go through setupSpinner(), which discards the layer and so restarts
 * the motion.
 */
#include "ui-controls/Spinners/TeardownSpinner.h"

#include "ui-controls/Foundation/Arc.h"
#include "ui-controls/ProgressBars/CircularProgressBar.h"

#include <QLabel>
#include <QPainter>

#include <algorithm>
#include <cfloat>

namespace quor::uikit {

namespace {

constexpr double pi = 3.14159265358979323846;
// "For ever": the largest finite single-precision count.
constexpr double repeatForever = FLT_MAX;

std::unique_ptr<Animation> strokeGroup(const char* keyPath, double begin, double speed) {
    BasicAnimation stroke(keyPath);
    stroke.fromValue = 0;
    stroke.toValue = 1;
    stroke.duration = speed;
    stroke.beginTime = begin;
    stroke.timingFunction = TimingFunction::easeInEaseOut();
    auto group = std::make_unique<AnimationGroup>();
    group->duration = speed + 0.5;
    group->repeatCount = repeatForever;
    group->animations.push_back(stroke.clone());
    return group;
}

} // namespace

TeardownSpinner::TeardownSpinner(QColor strokeColor, double strokeWidth, Qt::PenCapStyle lineCap,
                                 double animationSpeed, bool animateOpacity)
    : Layer(QStringLiteral("TeardownSpinner")) {
    _strokeColor = strokeColor;
    _strokeWidth = strokeWidth;
    _lineCap = lineCap;
    _animationSpeed = animationSpeed;
    _animateOpacity = animateOpacity;

    setValue("backgroundColor", QColor(Qt::transparent));
    setValue("lineWidth", strokeWidth);
    setValue("fillColor", QColor(Qt::transparent));
    setValue("strokeColor", strokeColor);
    setValue("strokeStart", 0.0);
    setValue("strokeEnd", 1.0);
    setValue("lineCap", int(lineCap));
    setValue("shadowColor", strokeColor);
    setValue("shadowOffset", QSizeF(0, 0));
    setValue("shadowOpacity", 0.8);
    setValue("shadowRadius", 4.0);
    setValue("transform.rotation.z", 0.0);
    setValue("opacity", 1.0);
    // ringRadius() reads lineWidth and shadowRadius, so both must be set by now. The frame is
    // still empty, which makes the radius negative (width 20: 0 - 10 - 4 = -14) and leaves the
    // path empty until setFrame().
    setValue("path", QVariant::fromValue(makePath()));

    const double s = animationSpeed;
    _strokeEndAnimation = strokeGroup("strokeEnd", 0, s);
    _strokeStartAnimation = strokeGroup("strokeStart", 0.5, s);
    auto rotation = std::make_unique<BasicAnimation>("transform.rotation.z");
    // Since paint() negates the angle, falling from a full turn to 0 turns the ring clockwise;
    // both ends look the same, so the repeat shows no jump.
    rotation->fromValue = 2 * pi;
    rotation->toValue = 0;
    rotation->duration = 2 * s;
    rotation->repeatCount = repeatForever;
    _rotationAnimation = std::move(rotation);
    // Built even when pulsing is off; updateAnimations() decides whether it is attached. One pulse
    // up and down takes 2 * s.
    auto alpha = std::make_unique<BasicAnimation>("opacity");
    alpha->fromValue = 0.5;
    alpha->toValue = 1;
    alpha->duration = s;
    alpha->repeatCount = repeatForever;
    alpha->autoreverses = true;
    _alphaAnimation = std::move(alpha);
    // Dereferences the animations, so it has to come after they are built.
    updateAnimations();
}

TeardownSpinner::~TeardownSpinner() = default;

void TeardownSpinner::setFrame(const QRectF& frame) {
    _frame = frame;
    layoutSublayers();
}

void TeardownSpinner::layoutSublayers() {
    setValue("path", QVariant::fromValue(makePath()));
}

QPointF TeardownSpinner::ringCentre() const {
    return {_frame.width() / 2, _frame.height() / 2};
}

// Half the stroke lies outside the circle and the glow beyond that, so both come off the shorter
// half side: 200 by 100 with width 20 and glow 4 gives 50 - 10 - 4 = 36.
double TeardownSpinner::ringRadius() const {
    return std::min(_frame.width(), _frame.height()) * 0.5 - value("lineWidth").toDouble() * 0.5 -
           value("shadowRadius").toDouble();
}

QPainterPath TeardownSpinner::makePath() const {
    QPainterPath path;
    // At small sizes the radius would be negative: nothing is drawn then.
    const double radius = ringRadius();
    if (radius > 0) {
        addArc(path, ringCentre(), radius, pi / 2, -3 * pi / 2, true);
    }
    return path;
}

// animating is a plain public field, so writing it has no effect on the attached animations until
// this is called.
void TeardownSpinner::updateAnimations() {
    if (animating) {
        addAnimation(*_strokeEndAnimation, "strokeEnd");
        addAnimation(*_strokeStartAnimation, "strokeStart");
        addAnimation(*_rotationAnimation, "rotation");
        if (_animateOpacity.value_or(false)) {
            addAnimation(*_alphaAnimation, "opacity");
        }
    } else {
        for (const char* key : {"strokeEnd", "strokeStart", "rotation", "opacity"}) {
            removeAnimation(key);
        }
    }
}

void TeardownSpinner::paint(QPainter& painter) const {
    const double radius = ringRadius();
    if (radius <= 0) {
        return;
    }
    const double start = presentationValue("strokeStart").toDouble();
    const double end = presentationValue("strokeEnd").toDouble();
    const QPainterPath arc = arcSegment(ringCentre(), radius, pi / 2, -3 * pi / 2, true, start, end);
    if (arc.isEmpty()) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Multiplied in, so an opacity the caller has already set on the painter still counts.
    painter.setOpacity(painter.opacity() * std::clamp(presentationValue("opacity").toDouble(), 0.0, 1.0));
    // The rotation turns counter-clockwise for growing angles (y up); on screen that is the
    // negative of Qt's angle.
    const double angle = presentationValue("transform.rotation.z").toDouble();
    painter.translate(ringCentre());
    painter.rotate(-angle * 180 / pi);
    painter.translate(-ringCentre());
    QPen pen(value("strokeColor").value<QColor>(), value("lineWidth").toDouble());
    pen.setCapStyle(Qt::PenCapStyle(value("lineCap").toInt()));
    strokeWithGlow(painter, arc, pen, value("shadowColor").value<QColor>(), value("shadowOpacity").toDouble(),
                   value("shadowRadius").toDouble());
    painter.restore();
}

TeardownSpinnerView::TeardownSpinnerView(QWidget* parent) : TeardownSpinnerView(QRect(), parent) {}

// setupSpinner() uses the label, so the caption comes first. resizeEvent() dereferences _spinner,
// yet setGeometry() can run before it exists because Qt holds back a hidden widget's resize event
// until it is shown.
TeardownSpinnerView::TeardownSpinnerView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    setupCaption();
    setupSpinner();
}

TeardownSpinnerView::~TeardownSpinnerView() = default;

void TeardownSpinnerView::setupCaption() {
    _textField = new QLabel(_caption, this);
    _textField->setTextFormat(Qt::PlainText);
    _textField->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _textField->setTextInteractionFlags(Qt::NoTextInteraction);
    _textField->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont font(QStringLiteral("SF Pro Display"));
    // QFont accepts only pixel sizes above zero; the cast drops the fraction, so 28.9 becomes 28.
    font.setPixelSize(std::max(1, int(_captionSize)));
    _textField->setFont(font);
    placeCaption();
}

void TeardownSpinnerView::placeCaption() {
    // The label keeps its natural size, centred in the view.
    _textField->adjustSize();
    const QSize size = _textField->sizeHint();
    // A label larger than the view gets a negative offset and overhangs on both sides.
    _textField->setGeometry((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(),
                            size.height());
}

// Serves as first setup and as the rebuild after a setting changes. Replacing _spinner destroys
// the old layer, so a pointer from teardownSpinner() is valid only until the next setter call.
void TeardownSpinnerView::setupSpinner() {
    QPalette palette = _textField->palette();
    palette.setColor(QPalette::WindowText, _captionColor);
    _textField->setPalette(palette);
    _textField->setText(_caption);
    QFont font = _textField->font();
    font.setPixelSize(std::max(1, int(_captionSize)));
    _textField->setFont(font);
    placeCaption();

    _spinner =
        std::make_unique<TeardownSpinner>(_strokeColor, _strokeWidth, _lineCap, _speed, _animateOpacity);
    _spinner->setFrame(QRectF(0, 0, width(), height()));
    _spinner->setOnChange([this] { update(); });
    update();
}

void TeardownSpinnerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _spinner->setFrame(QRectF(0, 0, width(), height()));
    placeCaption();
}

void TeardownSpinnerView::paintEvent(QPaintEvent*) {
    if (_spinner->frame() != QRectF(0, 0, width(), height())) {
        _spinner->setFrame(
            QRectF(0, 0, width(), height())); // a hidden widget hears of its size only when shown
        placeCaption();
    }
    QPainter painter(this);
    _spinner->paint(painter);
}

// The generated setters rebuild even when the value is unchanged, so several writes in a row build
// several layers. The Type argument has to match the declaration in the class.
#define QUOR_SPINNER_SETTER(Name, member, Type)                                                              \
    void TeardownSpinnerView::Name(Type value) {                                                             \
        member = value;                                                                                      \
        setupSpinner();                                                                                      \
    }
QUOR_SPINNER_SETTER(setStrokeColor, _strokeColor, const QColor&)
QUOR_SPINNER_SETTER(setStrokeWidth, _strokeWidth, double)
QUOR_SPINNER_SETTER(setLineCap, _lineCap, Qt::PenCapStyle)
QUOR_SPINNER_SETTER(setSpeed, _speed, double)
QUOR_SPINNER_SETTER(setAnimateOpacity, _animateOpacity, bool)
QUOR_SPINNER_SETTER(setCaption, _caption, const QString&)
QUOR_SPINNER_SETTER(setCaptionSize, _captionSize, double)
QUOR_SPINNER_SETTER(setCaptionColor, _captionColor, const QColor&)
#undef QUOR_SPINNER_SETTER

} // namespace quor::uikit
