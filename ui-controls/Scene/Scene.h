#pragma once

// A small vector scene drawn with QPainter: group, shape and text nodes; lines, circles,
// rectangles and rounded rectangles; strokes and fills with solid colours or linear gradients;
// placement transforms and opacity; and, on the animation clock of the layer model, opacity and
// placement animations that can be joined and repeated, the morph of a group's contents into another
// list of shapes, and taps on a node's drawing.
//
// Scene coordinates have their origin at the top left, y growing downwards. Each node keeps its
// animatable values on a `Layer` ("placement" a QTransform, "opacity" a number), so its animations
// are ordinary layer animations driven by `animationClock()`.

#include "ui-controls/Foundation/Layer.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QTransform>
#include <QWidget>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QPainter;

namespace quor::uikit::scene {

// Outlines.
struct Line {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};
struct Circle {
    double cx = 0, cy = 0, r = 0; // a radius below 0 draws nothing
};
struct Rect {
    double x = 0, y = 0, w = 0, h = 0;
};
struct RoundRect {
    Rect rect;
    double rx = 0, ry = 0;
};
using Form = std::variant<Line, Circle, Rect, RoundRect>;

QPainterPath pathOf(const Form& form);
// Point by point between two forms of the same kind; other pairs switch half-way.
Form interpolate(const Form& from, const Form& to, double progress);

// Paints: a colour, or a linear gradient laid over the bounding box of what it paints. The angle is
// in degrees: 0 runs from the left edge to the right one, 90 from the top edge down.
struct LinearGradient {
    double angle = 0;
    std::vector<std::pair<double, QColor>> stops;
};
using Paint = std::variant<QColor, LinearGradient>;
QColor colorFromHex(unsigned rgb, double alpha = 1);
QBrush brushOf(const Paint& paint, const QRectF& box);

struct Stroke {
    Paint fill = QColor(Qt::black);
    double width = 1;
    Qt::PenCapStyle cap = Qt::FlatCap;
    Qt::PenJoinStyle join = Qt::MiterJoin;
    double miterLimit = 10;
    std::vector<double> dashes;
    double offset = 0;
};

class Node;
class Group;

// One tap on a node's drawing, in scene coordinates.
struct TapEvent {
    Node* node;
    QPointF location;
};

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Layer& layer() { return _layer; }
    const Layer& layer() const { return _layer; }

    QTransform place() const { return _layer.value("placement").value<QTransform>(); }
    void setPlace(const QTransform& place) { _layer.setValue("placement", place); }
    double opacity() const { return _layer.value("opacity").toDouble(); }
    void setOpacity(double opacity) { _layer.setValue("opacity", opacity); }
    bool visible = true;
    bool opaque = true;
    std::vector<QString> tags;

    // The drawing's bounding box in the node's own coordinates (placement not applied).
    virtual QRectF bounds() const = 0;
    // Whether `point` (in the node's own coordinates) lies on its drawing; for a group, the child hit.
    virtual Node* hit(QPointF point);
    // Draws the node as shown now (placement and opacity applied by the caller).
    virtual void paintContents(QPainter& painter) const = 0;
    void paint(QPainter& painter) const;

    // Runs `handler` for each tap of `count` clicks on this node's drawing (or a child's).
    void onTapGesture(int count, std::function<void(const TapEvent&)> handler);
    bool handleTap(int count, const TapEvent& event);

    Group* parent() const { return _parent; }

protected:
    friend class Group;
    friend class SceneView;
    virtual void attach(const std::shared_ptr<std::function<void()>>& invalidate, Group* parent);
    void invalidate() const;

private:
    Layer _layer;
    Group* _parent = nullptr;
    std::weak_ptr<std::function<void()>> _invalidate;
    std::vector<std::pair<int, std::function<void(const TapEvent&)>>> _tapHandlers;
};

class Shape : public Node {
public:
    explicit Shape(Form form, std::optional<Paint> fill = std::nullopt,
                   std::optional<Stroke> stroke = std::nullopt);
    static std::shared_ptr<Shape> make(Form form, std::optional<Paint> fill = std::nullopt,
                                       std::optional<Stroke> stroke = std::nullopt) {
        return std::make_shared<Shape>(std::move(form), std::move(fill), std::move(stroke));
    }

    Form form;
    std::optional<Paint> fill;
    std::optional<Stroke> stroke;

    QRectF bounds() const override;
    Node* hit(QPointF point) override;
    void paintContents(QPainter& painter) const override;
    // Draws an outline with this node's fill and stroke (a morph draws in-between outlines).
    static void draw(QPainter& painter, const Form& form, const std::optional<Paint>& fill,
                     const std::optional<Stroke>& stroke);
};

class Text : public Node {
public:
    enum class Align { leading, center, trailing };
    enum class Baseline { alphabetic, mid };
    Text(QString text, QFont font, Paint fill = QColor(Qt::black), Align align = Align::leading,
         Baseline baseline = Baseline::alphabetic);
    static std::shared_ptr<Text> make(QString text = {}, QFont font = QFont(), Paint fill = QColor(Qt::black),
                                      Align align = Align::leading,
                                      Baseline baseline = Baseline::alphabetic) {
        return std::make_shared<Text>(std::move(text), std::move(font), std::move(fill), align, baseline);
    }

    QString text;
    QFont font;
    Paint fill;
    Align align;
    Baseline baseline;
    double kerning = 0;

    QRectF bounds() const override;
    Node* hit(QPointF point) override;
    void paintContents(QPainter& painter) const override;
};

// Font of the scene: a family, a size in points and a weight name ("normal", "bold", "light").
QFont sceneFont(const QString& family, double size, const QString& weight = QStringLiteral("normal"));

class Group : public Node {
public:
    explicit Group(std::vector<std::shared_ptr<Node>> contents = {});
    static std::shared_ptr<Group> make(std::vector<std::shared_ptr<Node>> contents = {}) {
        return std::make_shared<Group>(std::move(contents));
    }

    const std::vector<std::shared_ptr<Node>>& contents() const { return _contents; }
    void setContents(std::vector<std::shared_ptr<Node>> contents);
    void append(std::shared_ptr<Node> node);

    // Morphs the drawing into `target`: shape i of what is shown now turns into shape i of the
    // target (outline, fill and stroke) over `duration` seconds after `delay`; the contents are the
    // target from now on.
    void animateContents(std::vector<std::shared_ptr<Node>> target, double duration, double delay = 0);

    QRectF bounds() const override;
    Node* hit(QPointF point) override;
    void paintContents(QPainter& painter) const override;

protected:
    void attach(const std::shared_ptr<std::function<void()>>& invalidate, Group* parent) override;

private:
    struct Snapshot {
        Form form;
        std::optional<Paint> fill;
        std::optional<Stroke> stroke;
        QTransform place;
        double opacity;
    };
    std::vector<std::shared_ptr<Node>> _contents;
    std::vector<std::optional<Snapshot>> _morphFrom;
    std::vector<std::optional<Snapshot>> _morphTo;
    std::shared_ptr<std::function<void()>> _invalidateHandle;
};

// Animations of node values, joinable: a join runs its parts side by side; any animation can play
// forwards then backwards, repeat, take an easing, and be played (added to its nodes' layers).
class SceneAnimation {
public:
    static SceneAnimation opacity(const std::shared_ptr<Node>& node, double from, double to, double duration,
                                  double delay = 0);
    // From the node's placement now to `target`, turning and scaling about the centre of its drawing.
    static SceneAnimation placement(const std::shared_ptr<Node>& node, const QTransform& target,
                                    double duration, double delay = 0);
    static SceneAnimation combine(std::vector<SceneAnimation> parts, double delay = 0);

    SceneAnimation& autoreversed();
    SceneAnimation& cycle(double count = std::numeric_limits<double>::infinity());
    SceneAnimation& easing(const TimingFunction& timing);

    // Seconds from the start to the end of one play, delay included.
    double end() const;
    void play() const;

private:
    SceneAnimation() = default;
    std::unique_ptr<Animation> buildFor(const Node* node) const;
    void collectNodes(std::vector<std::shared_ptr<Node>>& nodes) const;

    std::shared_ptr<Node> _node;                 // a leaf
    std::shared_ptr<const Animation> _animation; // a leaf's animation, begin time = delay
    std::vector<SceneAnimation> _parts;          // a join
    double _delay = 0;
    bool _autoreverses = false;
    double _repeatCount = 0;
    TimingFunction _timing = TimingFunction::linear();
};

// How a scene is placed into a view: the transform for the scene's bounds and the view's size.
class ContentLayout {
public:
    virtual ~ContentLayout() = default;
    virtual QTransform transform(const QRectF& bounds, const QSizeF& size) const;
};

// Scales the scene uniformly to fit the view and centres it.
class AspectFitLayout : public ContentLayout {
public:
    QTransform transform(const QRectF& bounds, const QSizeF& size) const override;
};

enum class ContentMode { none, aspectFit };

class SceneView : public QWidget {
    Q_OBJECT
public:
    explicit SceneView(QWidget* parent = nullptr);
    explicit SceneView(const QRect& frame, std::shared_ptr<Node> root = {}, QWidget* parent = nullptr);
    ~SceneView() override;

    std::shared_ptr<Node> node() const { return _root; }
    void setNode(std::shared_ptr<Node> root);

    QColor backgroundColor() const { return _background; }
    void setBackgroundColor(const QColor& color);

    ContentMode contentMode() const { return _contentMode; }
    // Also selects the matching layout (aspect fit: `AspectFitLayout`; none: the identity).
    void setContentMode(ContentMode mode);
    const ContentLayout& contentLayout() const { return *_layout; }
    void setContentLayout(std::shared_ptr<ContentLayout> layout);

    // The transform from scene to view coordinates now.
    QTransform sceneTransform() const;
    // Taps a point of the view, as a click there would.
    void tap(QPointF viewPoint, int count = 1);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    std::shared_ptr<Node> _root;
    QColor _background = Qt::transparent;
    ContentMode _contentMode = ContentMode::none;
    std::shared_ptr<ContentLayout> _layout;
    std::shared_ptr<std::function<void()>> _invalidate;
    std::optional<QPointF> _pressedAt;
};

} // namespace quor::uikit::scene
