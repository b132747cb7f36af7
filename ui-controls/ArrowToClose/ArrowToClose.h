#pragma once

// A small clickable mark that morphs between a chevron pointing right (the arrow) and an X (the
// close mark): four white lines in one group, whose contents morph from one list of four lines to
// the other. A click toggles it; the owner can also set either shape.

#include "ui-controls/Scene/Scene.h"

#include <map>

namespace quor::uikit {

class ArrowToClose : public scene::SceneView {
    Q_OBJECT
public:
    enum class shape { cross, arrow };

    // The mark is built once, for this frame, with insets of 8 points.
    explicit ArrowToClose(const QRect& frame, QWidget* parent = nullptr);

    void makeScene(const QRectF& frame, double horizontalInset, double verticalInset);
    void animateShape(bool toCross);

    shape switched = shape::arrow;
    const std::map<int, std::vector<std::shared_ptr<scene::Node>>>& contents() const { return _contents; }
    std::shared_ptr<scene::Group> test() const { return _test; }

private:
    std::map<int, std::vector<std::shared_ptr<scene::Node>>> _contents;
    std::shared_ptr<scene::Group> _test;
};

} // namespace quor::uikit
