/*
 * Draws two copies of one bar layout, a faint set that stays visible and a coloured set that
 * starts invisible, and animates only the opacity of the coloured one. startAnimating() builds the
 * scene once, then buildAnimations() reads the segments back from _barsGroup, so the scene must
 * exist first and its child order decides which segments light up. Fresh levels are drawn from
 * _levels on each start.
 */
#include "ui-controls/Spinners/BarGaugeSpinnerSceneView.h"

namespace quor::uikit {

using namespace scene;

namespace {

const QStringList barsCaptions = {"2,265", "6,412", "8,972", "12,355", "7,773"};
const unsigned barSegmentColors[10] = {0x359DDC, 0x5984C7, 0x5F81C5, 0x796EB6, 0xA3519E,
                                       0xB54493, 0xC13C8D, 0xBF3D8E, 0xCC3385, 0xE42479};

// std::function needs a copyable target, so the engine sits behind a shared_ptr; copies of the
// function then advance one common sequence.
std::function<int()> systemLevels() {
    auto engine = std::make_shared<std::mt19937>(std::random_device{}());
    return [engine] { return std::uniform_int_distribution<int>(0, 9)(*engine); };
}

} // namespace

BarGaugeSpinnerSceneView::BarGaugeSpinnerSceneView(QWidget* parent)
    : BarGaugeSpinnerSceneView(QRect(), parent) {}

BarGaugeSpinnerSceneView::BarGaugeSpinnerSceneView(const QRect& frame, QWidget* parent)
    : SceneView(frame, {}, parent), _barsGroup(Group::make()), _captionsGroup(Group::make()),
      _placeholder(Text::make()), _levels(systemLevels()) {
    setNode(_placeholder);
}

// The constructor shows a Text root and buildScene() puts a Group in its place, so the root's type
// serves as the built flag.
bool BarGaugeSpinnerSceneView::isBuilt() const {
    return !dynamic_cast<const Text*>(node().get());
}

std::shared_ptr<Group> BarGaugeSpinnerSceneView::makeBarsGroup(double originX, bool empty) const {
    auto row = Group::make();
    row->setPlace(QTransform::fromTranslate(originX, 90));
    const QColor emptyColor = colorFromHex(0xFFFFFF, 0.1);
    for (int i = 0; i < barsCount; ++i) {
        auto bar = Group::make();
        bar->setPlace(QTransform::fromTranslate(i * (segmentWidth + barsSpacing), 0));
        std::vector<std::shared_ptr<Node>> segments;
        for (int j = 0; j < barSegmentsCount; ++j) {
            const RoundRect outline{
                Rect{0, double(j * (segmentHeight + segmentsSpacing)), segmentWidth, segmentHeight}, 5, 5};
            auto segment =
                Shape::make(outline, Paint(empty ? emptyColor : colorFromHex(barSegmentColors[j])));
            segment->setOpacity(empty ? 1 : 0);
            segments.push_back(segment);
        }
        // Child 0 is the bottom segment.
        std::reverse(segments.begin(), segments.end());
        bar->setContents(std::move(segments));
        row->append(bar);
    }
    return row;
}

void BarGaugeSpinnerSceneView::buildScene() {
    const double half = width() * 0.5;
    // Five bars of 40 with four gaps of 20 are 280 wide, so moving left by half of that centres
    // the row.
    const double x = half - 140;
    auto outlines = makeBarsGroup(x, true);
    _barsGroup = makeBarsGroup(x, false);
    // The captions are prepared but not shown.
    _captionsGroup = Group::make();
    _captionsGroup->setPlace(QTransform::fromTranslate(x, 300));
    for (int i = 0; i < barsCount; ++i) {
        auto caption =
            Text::make(barsCaptions[i], sceneFont("Serif", 14), colorFromHex(0xFFFFFF), Text::Align::center);
        caption->setPlace(QTransform::fromTranslate(20 + i * 60, 0));
        _captionsGroup->append(caption);
    }
    setNode(Group::make({_barsGroup, outlines}));
}

void BarGaugeSpinnerSceneView::buildAnimations() {
    _animations.clear();
    double offset = 0, last = 0;
    for (int pass = 0; pass < 3; ++pass) {
        const auto& bars = _barsGroup->contents();
        for (std::size_t i = 0; i < bars.size(); ++i) {
            auto bar = std::dynamic_pointer_cast<Group>(bars[i]);
            if (!bar) {
                continue;
            }
            const int level = std::clamp(_levels(), 0, 9);
            const auto& segments = bar->contents();
            // Level 3 lights children 0 to 2, counted from the bottom; level 0 lights none, and
            // level 9 leaves the tenth dark.
            for (std::size_t k = 0; k < segments.size() && int(k) < level; ++k) {
                if (!std::dynamic_pointer_cast<Shape>(segments[k])) {
                    continue;
                }
                // In the first pass, segment 3 of bar 2 waits 0.2 + 0.15 = 0.35 seconds.
                const double delay = double(i) * 0.1 + (offset + double(k) * 0.05);
                _animations.push_back(SceneAnimation::opacity(segments[k], 0, 1, 1.0, delay).autoreversed());
                last = double(i) * 0.1 + double(k) * 0.05 + 1.0;
            }
        }
        if (pass < 2) {
            // last is the end of the latest added fade-in, counted without offset, and is doubled
            // to leave room for the fade back. Bar 4 at level 9 gives 0.4 + 0.4 + 1.0 = 1.8, so
            // the next pass starts 3.6 later.
            offset += 2 * last;
        }
    }
}

void BarGaugeSpinnerSceneView::startAnimating() {
    if (!isBuilt()) {
        buildScene();
    }
    buildAnimations();
    SceneAnimation::combine(_animations).cycle().play();
}

} // namespace quor::uikit
