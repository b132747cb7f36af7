/*
 * Draws a tree of nodes into a Qt widget, animates it through the nodes' layers and brings taps
 * back to the nodes. Painting runs from SceneView::paintEvent through the scene transform and
 * Node::paint down into the groups; a tap goes the inverse way, from view point to topmost child,
 * and then climbs the parents. Attaching a node hands it the view's shared repaint callback, so
 * layer changes and new group contents ask for a repaint. SceneAnimation values are built first
 * and reach the layers in play(). Painting and hit tests read presentation values, while bounds
 * and layout read the stored placement.
 */
#include "ui-controls/Scene/Scene.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <map>

namespace quor::uikit::scene {

namespace {

// Gives a at p = 0 and b at p = 1. p is not clamped here, so callers that need to stay between the
// ends clamp it themselves.
double mix(double a, double b, double p) {
    return a + (b - a) * p;
}

QColor mixColor(const QColor& a, const QColor& b, double p) {
    return quor::uikit::interpolate(a, b, p).value<QColor>();
}

// Two plain colours blend. As soon as a gradient is involved the paint switches instead, and p =
// 0.5 already shows b.
Paint mixPaint(const Paint& a, const Paint& b, double p) {
    if (std::holds_alternative<QColor>(a) && std::holds_alternative<QColor>(b)) {
        return mixColor(std::get<QColor>(a), std::get<QColor>(b), p);
    }
    return p < 0.5 ? a : b;
}

// A placement animation: turn, scale and the image of an anchor point move on their own, so a
// rotation about a point stays a rotation about that point all the way.
class PlacementAnimation : public Animation {
public:
    QTransform from;
    QTransform to;
    QPointF anchor;

    bool animates(const QString& key) const override { return key == QLatin1String("placement"); }
    std::unique_ptr<Animation> clone() const override { return std::make_unique<PlacementAnimation>(*this); }

protected:
    // Splits both transforms into angle, two scales and the image of the anchor, blends these
    // numbers and builds a matrix again. Blending the matrix entries directly would shrink the
    // drawing in the middle of a turn.
    QVariant valueAtProgress(const QString&, double p, const QVariant&, double) const override {
        struct Parts {
            double angle, sx, sy;
            QPointF image;
        };
        auto split = [this](const QTransform& t) {
            const double sx = std::hypot(t.m11(), t.m12());
            const double det = t.m11() * t.m22() - t.m12() * t.m21();
            // The determinant divided by sx keeps its sign, so a mirrored axis comes out as a
            // negative sy: scale(1, -1) has det -1 and sx 1, hence sy -1. A collapsed first axis
            // gives sy 0 rather than a division by zero.
            return Parts{std::atan2(t.m12(), t.m11()), sx, sx > 0 ? det / sx : 0, t.map(anchor)};
        };
        const Parts a = split(from), b = split(to);
        const double angle = mix(a.angle, b.angle, p), sx = mix(a.sx, b.sx, p), sy = mix(a.sy, b.sy, p);
        const QPointF image(mix(a.image.x(), b.image.x(), p), mix(a.image.y(), b.image.y(), p));
        const double m11 = sx * std::cos(angle), m12 = sx * std::sin(angle);
        const double m21 = -sy * std::sin(angle), m22 = sy * std::cos(angle);
        // Solves the translation from the condition that the anchor lands on the blended image.
        // For a 90 degree turn about (5, 5), p = 1 gives m12 = 1 and m21 = -1, so dx = 5 - (-5) =
        // 10 and dy = 5 - 5 = 0, which maps (5, 5) onto itself.
        const double dx = image.x() - (m11 * anchor.x() + m21 * anchor.y());
        const double dy = image.y() - (m12 * anchor.x() + m22 * anchor.y());
        return QTransform(m11, m12, m21, m22, dx, dy);
    }
};

} // namespace

QPainterPath pathOf(const Form& form) {
    QPainterPath path;
    std::visit(
        [&path](const auto& f) {
            using T = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<T, Line>) {
                path.moveTo(f.x1, f.y1);
                path.lineTo(f.x2, f.y2);
            } else if constexpr (std::is_same_v<T, Circle>) {
                // A radius of 0 or less leaves the path empty, so such a circle has a null box and
                // cannot be hit.
                if (f.r > 0) {
                    path.addEllipse(QPointF(f.cx, f.cy), f.r, f.r);
                }
            } else if constexpr (std::is_same_v<T, Rect>) {
                path.addRect(f.x, f.y, f.w, f.h);
            } else {
                // This last branch stands for RoundRect; another alternative in Form needs a
                // branch of its own above it.
                path.addRoundedRect(QRectF(f.rect.x, f.rect.y, f.rect.w, f.rect.h), f.rx, f.ry);
            }
        },
        form);
    return path;
}

Form interpolate(const Form& from, const Form& to, double p) {
    // Past this check both variants hold the same alternative, so the std::get calls on `to` below
    // cannot throw.
    if (from.index() != to.index()) {
        return p < 0.5 ? from : to;
    }
    if (const auto* a = std::get_if<Line>(&from)) {
        const auto& b = std::get<Line>(to);
        return Line{mix(a->x1, b.x1, p), mix(a->y1, b.y1, p), mix(a->x2, b.x2, p), mix(a->y2, b.y2, p)};
    }
    if (const auto* a = std::get_if<Circle>(&from)) {
        const auto& b = std::get<Circle>(to);
        return Circle{mix(a->cx, b.cx, p), mix(a->cy, b.cy, p), mix(a->r, b.r, p)};
    }
    auto rect = [p](const Rect& a, const Rect& b) {
        return Rect{mix(a.x, b.x, p), mix(a.y, b.y, p), mix(a.w, b.w, p), mix(a.h, b.h, p)};
    };
    if (const auto* a = std::get_if<Rect>(&from)) {
        return rect(*a, std::get<Rect>(to));
    }
    const auto& a = std::get<RoundRect>(from);
    const auto& b = std::get<RoundRect>(to);
    return RoundRect{rect(a.rect, b.rect), mix(a.rx, b.rx, p), mix(a.ry, b.ry, p)};
}

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7: 0xFF8000 gives 255, 128,
// 0. Higher bits are masked off, so opacity comes from `alpha` alone, in the range 0 to 1.
QColor colorFromHex(unsigned rgb, double alpha) {
    QColor colour(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
    colour.setAlphaF(float(alpha));
    return colour;
}

QBrush brushOf(const Paint& paint, const QRectF& box) {
    if (const auto* colour = std::get_if<QColor>(&paint)) {
        return QBrush(*colour);
    }
    const auto& gradient = std::get<LinearGradient>(paint);
    // The gradient line crosses the box through its centre at the given angle (y down).
    const double radians = gradient.angle * M_PI / 180;
    const QPointF direction(std::cos(radians), std::sin(radians));
    // Half the extent of the box along the gradient direction, so that the first and last stop
    // touch its outermost edges or corners. A 100 x 50 box gives 50 at 0 degrees, 25 at 90, and
    // about 53 at 45.
    const double half = (std::abs(direction.x()) * box.width() + std::abs(direction.y()) * box.height()) / 2;
    QLinearGradient linear(box.center() - direction * half, box.center() + direction * half);
    for (const auto& [position, colour] : gradient.stops) {
        // QGradient rejects positions outside 0 to 1, so these move to the nearer end. Stops that
        // end up at the same position replace one another, and the later one stays.
        linear.setColorAt(std::clamp(position, 0.0, 1.0), colour);
    }
    return QBrush(linear);
}

QFont sceneFont(const QString& family, double size, const QString& weight) {
    QFont font(family);
    // Qt accepts point sizes above 0 only, so anything else becomes 1 point.
    font.setPointSizeF(size > 0 ? size : 1);
    // The comparison is case sensitive, and an unknown name ends up as the normal weight.
    if (weight == QLatin1String("bold")) {
        font.setWeight(QFont::Bold);
    } else if (weight == QLatin1String("light")) {
        font.setWeight(QFont::Light);
    } else {
        font.setWeight(QFont::Normal);
    }
    return font;
}

// Node.

Node::Node() : _layer(QStringLiteral("node")) {
    _layer.setValue("placement", QTransform());
    // An invalid QVariant converts to 0, which paint() treats as fully transparent, so a node
    // starts with an explicit 1.
    _layer.setValue("opacity", 1.0);
}

Node::~Node() = default;

// A node type that does not override this lets taps through to whatever lies beneath it.
Node* Node::hit(QPointF) {
    return nullptr;
}

// A node holds the callback weakly, and the layer's handler captures that weak pointer instead of
// the node, so neither keeps the callback alive. Attaching again overwrites the parent: a node put
// into two groups reports the one that attached it last.
void Node::attach(const std::shared_ptr<std::function<void()>>& invalidate, Group* parent) {
    _invalidate = invalidate;
    _parent = parent;
    std::weak_ptr<std::function<void()>> weak = invalidate;
    _layer.setOnChange([weak] {
        if (auto f = weak.lock()) {
            (*f)();
        }
    });
}

void Node::invalidate() const {
    // Before the node is attached to a view there is nothing to lock, and the call does nothing.
    if (auto f = _invalidate.lock()) {
        (*f)();
    }
}

void Node::paint(QPainter& painter) const {
    if (!visible) {
        return;
    }
    const double alpha = std::clamp(_layer.presentationValue("opacity").toDouble(), 0.0, 1.0);
    if (alpha <= 0) {
        return;
    }
    painter.save();
    // The `true` combines the placement with the transform already set, so a child is placed
    // inside its parent's coordinates. Without it the node would lose its parents' placement and
    // the view's scene transform.
    painter.setTransform(_layer.presentationValue("placement").value<QTransform>(), true);
    // Opacity multiplies down the tree: a child at 0.5 in a group at 0.5 is drawn at 0.25. It
    // applies to each drawing call, so overlapping children of a translucent group show through
    // one another.
    painter.setOpacity(painter.opacity() * alpha);
    paintContents(painter);
    painter.restore();
}

void Node::onTapGesture(int count, std::function<void(const TapEvent&)> handler) {
    _tapHandlers.emplace_back(count, std::move(handler));
}

// Runs the handlers registered for exactly this count, in the order they were added, and tells
// whether one ran. A handler added during the call is first heard on the next tap.
bool Node::handleTap(int count, const TapEvent& event) {
    bool handled = false;
    const auto handlers = _tapHandlers; // a handler may add more
    for (const auto& [wanted, handler] : handlers) {
        if (wanted == count) {
            handler(event);
            handled = true;
        }
    }
    return handled;
}

// Shape.

Shape::Shape(Form form, std::optional<Paint> fill, std::optional<Stroke> stroke)
    : form(std::move(form)), fill(std::move(fill)), stroke(std::move(stroke)) {}

// The box of the bare outline, with the stroke width left out. A line drawn from right to left
// would give a negative width, hence normalized(): (10, 0) to (0, 0) becomes a box 10 wide and 0
// high.
QRectF Shape::bounds() const {
    if (const auto* line = std::get_if<Line>(&form)) {
        return QRectF(QPointF(line->x1, line->y1), QPointF(line->x2, line->y2)).normalized();
    }
    return pathOf(form).boundingRect();
}

Node* Shape::hit(QPointF point) {
    const QPainterPath path = pathOf(form);
    if (fill && path.contains(point)) {
        return this;
    }
    QPainterPathStroker stroker;
    // The outline takes taps in a band at least 6 units wide, 3 on either side, even without a
    // stroke; otherwise a thin line could hardly be hit. Dashes are not considered, so the gaps of
    // a dashed line take taps too.
    stroker.setWidth(std::max(stroke ? stroke->width : 0.0, 6.0));
    return stroker.createStroke(path).contains(point) ? this : nullptr;
}

// Works from its arguments alone, so Shape::paintContents passes its own fields and
// Group::paintContents passes blended values that belong to no node.
void Shape::draw(QPainter& painter, const Form& form, const std::optional<Paint>& fill,
                 const std::optional<Stroke>& stroke) {
    if (const auto* circle = std::get_if<Circle>(&form); circle && circle->r <= 0) {
        return;
    }
    const QPainterPath path = pathOf(form);
    // Fill and stroke share this box, so a gradient on the stroke runs over the outline's extent
    // and not over the wider stroked area.
    QRectF box = path.boundingRect();
    if (fill) {
        painter.fillPath(path, brushOf(*fill, box));
    }
    if (stroke && stroke->width > 0) {
        QPen pen(brushOf(stroke->fill, box), stroke->width, Qt::SolidLine, stroke->cap, stroke->join);
        pen.setMiterLimit(stroke->miterLimit);
        if (!stroke->dashes.empty()) {
            QVector<qreal> pattern;
            for (double dash : stroke->dashes) {
                // With a width of 2, dashes of 6 and 4 become 3 and 2. The width is above 0 here,
                // as checked above.
                pattern.push_back(dash / stroke->width); // Qt counts dashes in line widths
            }
            // Qt wants pairs of dash and gap, so an odd list is doubled: 3, 1, 2 becomes 3, 1, 2,
            // 3, 1, 2, and dashes and gaps swap roles on the second round.
            if (pattern.size() % 2 == 1) {
                pattern += pattern;
            }
            pen.setDashPattern(pattern);
            pen.setDashOffset(stroke->offset / stroke->width);
        }
        painter.strokePath(path, pen);
    }
}

void Shape::paintContents(QPainter& painter) const {
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter, form, fill, stroke);
}

// Text.

Text::Text(QString text, QFont font, Paint fill, Align align, Baseline baseline)
    : text(std::move(text)), font(std::move(font)), fill(std::move(fill)), align(align), baseline(baseline) {}

// The node's origin is the text's anchor point. For a width of 40 the box starts at 0, -20 or -40
// for leading, center and trailing. With the mid baseline it is centred on y = 0; with the
// alphabetic one the baseline itself lies there.
QRectF Text::bounds() const {
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    double x = 0;
    if (align == Align::center) {
        x = -width / 2;
    } else if (align == Align::trailing) {
        x = -width;
    }
    const double top = baseline == Baseline::mid ? -metrics.height() / 2 : -metrics.ascent();
    return {x, top, width, metrics.height()};
}

// The whole text box takes the tap, gaps between letters included, while an empty text takes none.
Node* Text::hit(QPointF point) {
    return !text.isEmpty() && bounds().contains(point) ? this : nullptr;
}

void Text::paintContents(QPainter& painter) const {
    if (text.isEmpty()) {
        return;
    }
    const QRectF box = bounds();
    const QFontMetricsF metrics(font);
    QFont shown = font;
    shown.setLetterSpacing(QFont::AbsoluteSpacing, kerning);
    painter.setFont(shown);
    painter.setPen(QPen(brushOf(fill, box), 1));
    // drawText expects the baseline, so the ascent is added back to the top of the box. With
    // ascent 10 and descent 4, the mid baseline gives -7 + 10 = 3, and the alphabetic one gives 0.
    painter.drawText(QPointF(box.left(), box.top() + metrics.ascent()), text);
}

// Group.

Group::Group(std::vector<std::shared_ptr<Node>> contents) : _contents(std::move(contents)) {
    // 1 means that no morph is running, and paintContents() then paints the children as they are.
    layer().setValue("morph", 1.0);
}

void Group::attach(const std::shared_ptr<std::function<void()>>& invalidate, Group* parent) {
    Node::attach(invalidate, parent);
    // Kept besides the weak pointer of Node so that children added later can be attached with the
    // same callback. A null child is allowed and keeps its index, by which morphs pair their
    // shapes.
    _invalidateHandle = invalidate;
    for (auto& child : _contents) {
        if (child) {
            child->attach(invalidate, this);
        }
    }
}

// May be called before the group belongs to a view: the children then get an empty callback, and
// the group's own attach() later passes the real one down to them.
void Group::setContents(std::vector<std::shared_ptr<Node>> contents) {
    _contents = std::move(contents);
    for (auto& child : _contents) {
        if (child) {
            child->attach(_invalidateHandle, this);
        }
    }
    invalidate();
}

void Group::append(std::shared_ptr<Node> node) {
    if (node) {
        node->attach(_invalidateHandle, this);
    }
    _contents.push_back(std::move(node));
    invalidate();
}

// Records what is shown, swaps in the target, records that too, and then animates "morph" from 0
// to 1. paintContents() draws the steps between the two records, so contents() already returns the
// target while the old outlines are still on screen.
void Group::animateContents(std::vector<std::shared_ptr<Node>> target, double duration, double delay) {
    // What is shown now is where the morph starts, also in the middle of another morph.
    const double now = layer().clock().now();
    const double progress = std::clamp(layer().presentationValue("morph", now).toDouble(), 0.0, 1.0);
    std::vector<std::optional<Snapshot>> shown;
    for (std::size_t i = 0; i < _contents.size(); ++i) {
        const auto* shape = dynamic_cast<const Shape*>(_contents[i].get());
        if (!shape) {
            // An empty entry marks a node that is no shape. It holds the index so that the later
            // shapes still meet their partners.
            shown.emplace_back();
            continue;
        }
        Snapshot snap{shape->form, shape->fill, shape->stroke,
                      shape->layer().presentationValue("placement").value<QTransform>(),
                      shape->layer().presentationValue("opacity").toDouble()};
        if (progress < 1 && i < _morphFrom.size() && _morphFrom[i] && i < _morphTo.size() && _morphTo[i]) {
            const Snapshot& a = *_morphFrom[i];
            // Blends outlines as paintContents() does, so that a new morph continues without a
            // jump. A circle on its way from radius 10 to 20, interrupted at 0.5, starts again
            // from 15.
            snap.form = scene::interpolate(a.form, snap.form, progress);
            if (a.stroke && snap.stroke) {
                snap.stroke->width = mix(a.stroke->width, snap.stroke->width, progress);
                snap.stroke->fill = mixPaint(a.stroke->fill, snap.stroke->fill, progress);
            }
        }
        shown.push_back(std::move(snap));
    }
    _morphFrom = std::move(shown);
    // Has to come after the loop above, which reads the old nodes, and before the one below, which
    // reads the new ones.
    setContents(std::move(target));
    _morphTo.clear();
    for (const auto& node : _contents) {
        const auto* shape = dynamic_cast<const Shape*>(node.get());
        if (shape) {
            // A copy of the target's stored values: changes made to the shape's fields during the
            // morph show once it has ended.
            _morphTo.push_back(
                Snapshot{shape->form, shape->fill, shape->stroke, shape->place(), shape->opacity()});
        } else {
            _morphTo.emplace_back();
        }
    }
    BasicAnimation morph("morph");
    morph.fromValue = 0.0;
    morph.toValue = 1.0;
    morph.duration = duration;
    morph.beginTime = now + delay;
    // Holds the value 0 during the delay. Otherwise the stored 1 would apply until the start and
    // the target would flash up before it morphs.
    morph.fillMode = FillMode::backwards;
    layer().addAnimation(morph, "contents");
}

// Joins the children's boxes in the group's coordinates. It uses the stored placement, so the box
// stays still while a placement animation runs. Hidden children are left out, but transparent ones
// count.
QRectF Group::bounds() const {
    QRectF box;
    for (const auto& child : _contents) {
        if (child && child->visible) {
            box |= child->place().mapRect(child->bounds());
        }
    }
    return box;
}

Node* Group::hit(QPointF point) {
    // Children are painted from first to last, so the search runs backwards to meet the topmost
    // one first.
    for (auto it = _contents.rbegin(); it != _contents.rend(); ++it) {
        const auto& child = *it;
        if (!child || !child->visible) {
            continue;
        }
        bool invertible = false;
        // Undoes the placement as currently shown, so a moving child is hit where it is seen. With
        // a child moved by (100, 0), the point (110, 5) is tested as (10, 5). A child scaled to
        // nothing has no inverse and is skipped.
        const QTransform inverse =
            child->layer().presentationValue("placement").value<QTransform>().inverted(&invertible);
        if (!invertible) {
            continue;
        }
        if (Node* found = child->hit(inverse.map(point))) {
            return found;
        }
    }
    return nullptr;
}

void Group::paintContents(QPainter& painter) const {
    const double progress = std::clamp(layer().presentationValue("morph").toDouble(), 0.0, 1.0);
    for (std::size_t i = 0; i < _contents.size(); ++i) {
        const auto& child = _contents[i];
        if (!child) {
            continue;
        }
        // Only an index with a shape in both lists morphs. Other children of the target appear as
        // they are from the moment of the call, and old shapes beyond the target's length are gone
        // at once.
        const bool morphing = progress < 1 && i < _morphFrom.size() && _morphFrom[i] && i < _morphTo.size() &&
                              _morphTo[i] && dynamic_cast<const Shape*>(child.get());
        if (!morphing) {
            child->paint(painter);
            continue;
        }
        const Snapshot& a = *_morphFrom[i];
        const Snapshot& b = *_morphTo[i];
        // A fill on both sides blends; a fill on one side appears or disappears half-way.
        std::optional<Paint> fill = a.fill && b.fill
                                        ? std::optional<Paint>(mixPaint(*a.fill, *b.fill, progress))
                                        : (progress < 0.5 ? a.fill : b.fill);
        // Caps, joins and dashes switch half-way, while width and paint blend when both sides have
        // a stroke.
        std::optional<Stroke> stroke = progress < 0.5 ? a.stroke : b.stroke;
        if (a.stroke && b.stroke) {
            stroke->width = mix(a.stroke->width, b.stroke->width, progress);
            stroke->fill = mixPaint(a.stroke->fill, b.stroke->fill, progress);
        }
        // Follows the steps of Node::paint with blended values, since the child itself is not
        // painted during its morph.
        painter.save();
        painter.setTransform(
            quor::uikit::interpolate(QVariant(a.place), QVariant(b.place), progress).value<QTransform>(),
            true);
        painter.setOpacity(painter.opacity() * std::clamp(mix(a.opacity, b.opacity, progress), 0.0, 1.0));
        painter.setRenderHint(QPainter::Antialiasing);
        Shape::draw(painter, scene::interpolate(a.form, b.form, progress), fill, stroke);
        painter.restore();
    }
}

// Animations.

SceneAnimation SceneAnimation::opacity(const std::shared_ptr<Node>& node, double from, double to,
                                       double duration, double delay) {
    auto animation = std::make_shared<BasicAnimation>(QStringLiteral("opacity"));
    animation->fromValue = from;
    animation->toValue = to;
    animation->duration = duration;
    // Relative to the moment of playing until play() adds the clock's time.
    animation->beginTime = delay;
    SceneAnimation result;
    result._node = node;
    result._animation = animation;
    return result;
}

SceneAnimation SceneAnimation::placement(const std::shared_ptr<Node>& node, const QTransform& target,
                                         double duration, double delay) {
    auto animation = std::make_shared<PlacementAnimation>();
    // The start is read when the animation is built, not when it is played. The node is
    // dereferenced here and must not be null.
    animation->from = node->place();
    animation->to = target;
    animation->anchor = node->bounds().center();
    animation->duration = duration;
    animation->beginTime = delay;
    SceneAnimation result;
    result._node = node;
    result._animation = animation;
    return result;
}

// A join has no `_animation`; end() and buildFor() tell it from a leaf by that, and use the join's
// own delay, reverse, count and timing for it.
SceneAnimation SceneAnimation::combine(std::vector<SceneAnimation> parts, double delay) {
    SceneAnimation result;
    result._parts = std::move(parts);
    result._delay = delay;
    return result;
}

SceneAnimation& SceneAnimation::autoreversed() {
    if (_animation) {
        // Copies of a SceneAnimation share the animation object, so the change goes into a clone
        // and leaves the other copies as they were. cycle() and easing() do the same.
        auto copy = std::shared_ptr<Animation>(_animation->clone());
        copy->autoreverses = true;
        _animation = copy;
    }
    _autoreverses = true;
    return *this;
}

SceneAnimation& SceneAnimation::cycle(double count) {
    if (_animation) {
        auto copy = std::shared_ptr<Animation>(_animation->clone());
        copy->repeatCount = count;
        _animation = copy;
    }
    _repeatCount = count;
    return *this;
}

SceneAnimation& SceneAnimation::easing(const TimingFunction& timing) {
    if (_animation) {
        auto copy = std::shared_ptr<Animation>(_animation->clone());
        copy->timingFunction = timing;
        _animation = copy;
    }
    _timing = timing;
    return *this;
}

double SceneAnimation::end() const {
    if (_animation) {
        return _animation->endTime();
    }
    double span = 0;
    for (const auto& part : _parts) {
        span = std::max(span, part.end());
    }
    // The delay counts once, outside the repeats. Parts ending at 1 and 2.5 seconds with a delay
    // of 0.5, reversed and cycled 3 times, give 0.5 + 2.5 * 2 * 3 = 15.5. A count of 0 stands for
    // a single run.
    return _delay + span * (_autoreverses ? 2 : 1) * (_repeatCount > 0 ? _repeatCount : 1);
}

void SceneAnimation::collectNodes(std::vector<std::shared_ptr<Node>>& nodes) const {
    // Lists each node once, however many parts animate it, so play() adds one animation per node.
    if (_node && std::find(nodes.begin(), nodes.end(), _node) == nodes.end()) {
        nodes.push_back(_node);
    }
    for (const auto& part : _parts) {
        part.collectNodes(nodes);
    }
}

// Copies the tree of joins reduced to the parts for one node, and returns null when no part
// concerns it.
std::unique_ptr<Animation> SceneAnimation::buildFor(const Node* node) const {
    if (_animation) {
        return _node.get() == node ? _animation->clone() : nullptr;
    }
    auto group = std::make_unique<AnimationGroup>();
    double span = 0;
    for (const auto& part : _parts) {
        // Measured over the parts of all nodes, before the filter. If one node fades for 1 second
        // and another moves for 3, both groups last 3 seconds, so repeats and reversals stay in
        // step.
        span = std::max(span, part.end());
        if (auto child = part.buildFor(node)) {
            group->animations.push_back(std::move(child));
        }
    }
    if (group->animations.empty()) {
        return nullptr;
    }
    group->duration = span;
    group->beginTime = _delay;
    group->autoreverses = _autoreverses;
    group->repeatCount = _repeatCount;
    group->timingFunction = _timing;
    return group;
}

void SceneAnimation::play() const {
    static quint64 serial = 0;
    // A fresh number for each play gives it a key of its own, shared by all nodes of that play.
    const QString key = QStringLiteral("scene-animation-%1").arg(++serial);
    std::vector<std::shared_ptr<Node>> nodes;
    collectNodes(nodes);
    for (const auto& node : nodes) {
        auto animation = buildFor(node.get());
        if (!animation) {
            continue;
        }
        // Turns the delay into a time on the layer's clock. Only the outermost animation is
        // shifted; those nested in a group keep begin times relative to it.
        animation->beginTime = node->layer().clock().now() + animation->beginTime.value_or(0);
        node->layer().addAnimation(*animation, key);
    }
}

// Layouts.

QTransform ContentLayout::transform(const QRectF&, const QSizeF&) const {
    return {};
}

QTransform AspectFitLayout::transform(const QRectF& bounds, const QSizeF& size) const {
    // Avoids a division by zero: an empty view, or a scene without width or height such as a
    // single horizontal line, gets the identity.
    if (bounds.width() <= 0 || bounds.height() <= 0 || size.isEmpty()) {
        return {};
    }
    const double scale = std::min(size.width() / bounds.width(), size.height() / bounds.height());
    QTransform t;
    // A point passes these calls from last to first: to the origin, scaled, then centred. Bounds
    // of 100 x 50 at (10, 0) in a 200 x 200 view give scale 2 and offset (0, 50), so (10, 0) lands
    // on (0, 50).
    t.translate((size.width() - bounds.width() * scale) / 2, (size.height() - bounds.height() * scale) / 2);
    t.scale(scale, scale);
    t.translate(-bounds.x(), -bounds.y());
    return t;
}

// The view.

SceneView::SceneView(QWidget* parent) : SceneView(QRect(), {}, parent) {}

SceneView::SceneView(const QRect& frame, std::shared_ptr<Node> root, QWidget* parent)
    : QWidget(parent), _layout(std::make_shared<ContentLayout>()),
      _invalidate(std::make_shared<std::function<void()>>([this] { update(); })) {
    setGeometry(frame);
    setNode(root ? std::move(root) : Group::make());
}

// Nodes held elsewhere can outlive the view, and the callback captures `this`. Emptying the shared
// function itself reaches every holder, groups with a strong pointer included.
SceneView::~SceneView() {
    *_invalidate = [] {};
}

void SceneView::setNode(std::shared_ptr<Node> root) {
    _root = std::move(root);
    if (_root) {
        _root->attach(_invalidate, nullptr);
    }
    update();
}

void SceneView::setBackgroundColor(const QColor& color) {
    _background = color;
    update();
}

void SceneView::setContentMode(ContentMode mode) {
    _contentMode = mode;
    // Replaces a layout set through setContentLayout().
    _layout = mode == ContentMode::aspectFit ? std::make_shared<AspectFitLayout>()
                                             : std::make_shared<ContentLayout>();
    update();
}

void SceneView::setContentLayout(std::shared_ptr<ContentLayout> layout) {
    // Null selects the identity layout, so `_layout` is never null and sceneTransform() can use it
    // unchecked.
    _layout = layout ? std::move(layout) : std::make_shared<ContentLayout>();
    update();
}

QTransform SceneView::sceneTransform() const {
    if (!_root) {
        return {};
    }
    // Uses the stored placement of the root, so a fitted scene does not rescale while a placement
    // animation plays.
    const QRectF bounds = _root->place().mapRect(_root->bounds());
    return _layout->transform(bounds, QSizeF(size()));
}

void SceneView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (_background.alpha() > 0) {
        painter.fillRect(rect(), _background);
    }
    if (!_root) {
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(sceneTransform());
    _root->paint(painter);
}

void SceneView::tap(QPointF viewPoint, int count) {
    if (!_root) {
        return;
    }
    bool invertible = false;
    const QPointF point = sceneTransform().inverted(&invertible).map(viewPoint);
    // The mapped point is meaningless without an inverse, so it is dropped before use.
    if (!invertible) {
        return;
    }
    const QTransform rootPlace = _root->layer().presentationValue("placement").value<QTransform>();
    // hit() expects the node's own coordinates, and Group::hit undoes the placement of children
    // only, so the root's is undone here.
    Node* found = _root->hit(rootPlace.inverted().map(point));
    // The node hit and every group around it hear the tap.
    for (Node* node = found; node; node = node->parent()) {
        node->handleTap(count, TapEvent{found, point});
        // Stops at the view's root even if that node also has a parent group.
        if (node == _root.get()) {
            break;
        }
    }
}

void SceneView::mousePressEvent(QMouseEvent* event) {
    _pressedAt = event->position();
}

void SceneView::mouseReleaseEvent(QMouseEvent* event) {
    // A tap needs a press that began in this view and a release inside it. It lands at the release
    // point.
    if (_pressedAt && rect().contains(event->position().toPoint())) {
        tap(event->position(), 1);
    }
    _pressedAt.reset();
}

// Qt sends press, release, double click, release. The first pair gives a tap of count 1, this
// event one of count 2, and the last release finds no recorded press and adds nothing.
void SceneView::mouseDoubleClickEvent(QMouseEvent* event) {
    tap(event->position(), 2);
}

} // namespace quor::uikit::scene
