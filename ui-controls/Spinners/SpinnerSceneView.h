#pragma once

// A loading indicator drawn as a vector scene: two pairs of dashed rings around one centre, each
// stroked with a two-colour gradient and turning back and forth, with "loading..." in the middle.
// `MyLayout` is a content layout that turns a scene by a half turn and stretches it to a size.

#include "ui-controls/Scene/Scene.h"

namespace quor::uikit {

class SpinnerSceneView : public scene::SceneView {
    Q_OBJECT
public:
    explicit SpinnerSceneView(const QRect& frame = QRect(), QWidget* parent = nullptr);

    // Builds the scene for the current frame, shows it and plays its animation.
    void startAnimating();
};

class MyLayout : public scene::ContentLayout {
public:
    QTransform transform(const QRectF& bounds, const QSizeF& size) const override;
};

} // namespace quor::uikit
