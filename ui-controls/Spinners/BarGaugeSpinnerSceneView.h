#pragma once

// A busy indicator drawn as a vector scene: five bar gauges of ten rounded segments whose coloured
// segments light up from the bottom to a random height and go dark again, bar after bar, in a loop.
// `startAnimating()` builds the scene on first use and plays a fresh set of animations each time.
// The random levels come from a generator that can be replaced (tests give a fixed one).

#include "ui-controls/Scene/Scene.h"

#include <functional>
#include <random>

namespace quor::uikit {

class BarGaugeSpinnerSceneView : public scene::SceneView {
    Q_OBJECT
public:
    explicit BarGaugeSpinnerSceneView(QWidget* parent = nullptr);
    explicit BarGaugeSpinnerSceneView(const QRect& frame, QWidget* parent = nullptr);

    // Gives a level from 0 to 9 for each bar of each pass.
    void setLevelGenerator(std::function<int()> generator) { _levels = std::move(generator); }

    void startAnimating();
    std::shared_ptr<scene::Group> makeBarsGroup(double originX, bool empty) const;
    void buildScene();
    void buildAnimations();

    std::shared_ptr<scene::Group> barsGroup() const { return _barsGroup; }
    std::shared_ptr<scene::Group> captionsGroup() const { return _captionsGroup; }
    const std::vector<scene::SceneAnimation>& animations() const { return _animations; }
    bool isBuilt() const;

    static constexpr int barsCount = 5;
    static constexpr int barSegmentsCount = 10;
    static constexpr int barsSpacing = 20;
    static constexpr int segmentWidth = 40;
    static constexpr int segmentHeight = 10;
    static constexpr int segmentsSpacing = 10;

private:
    std::shared_ptr<scene::Group> _barsGroup;
    std::shared_ptr<scene::Group> _captionsGroup;
    std::shared_ptr<scene::Node> _placeholder;
    std::vector<scene::SceneAnimation> _animations;
    std::function<int()> _levels;
};

} // namespace quor::uikit
