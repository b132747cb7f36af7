#pragma once

// An image view that shows its image as the contents of a layer, either stretched over the view
// (until told otherwise), scaled to fill it keeping its aspect ratio (what overflows is cropped), or
// scaled to fit inside it (letter-boxed). The geometry follows the view's current size at every
// paint. An optional vertical fade mask makes the picture fade out (the about window's background).

#include "ui-controls/Foundation/Layer.h"

#include <QImage>
#include <QList>
#include <QWidget>

namespace quor::uikit {

enum class ContentsGravity { resize, resizeAspect, resizeAspectFill };

// Where an image of `imageSize` is drawn inside `bounds` for `gravity`; an empty rectangle when
// either size is empty or not finite.
QRectF contentsRect(ContentsGravity gravity, const QSizeF& imageSize, const QRectF& bounds);

class AspectFillImageView : public QWidget {
    Q_OBJECT
public:
    explicit AspectFillImageView(QWidget* parent = nullptr);
    static AspectFillImageView* imageViewWithImage(const QImage& image, QWidget* parent = nullptr);

    QImage image() const { return _image; }
    // Sets the layer's contents and the view's image; a null image clears both.
    void setImage(const QImage& image);

    void aspectFill();
    void aspectFit();
    ContentsGravity contentsGravity() const;

    // The layer holding "contents" and "backgroundColor".
    Layer& layer() { return _layer; }

    // A fade from top to bottom: alpha per stop (0 … 1) at each location (0 top … 1 bottom); empty
    // for none.
    void setFadeMask(QList<QPair<double, double>> stops);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage _image;
    Layer _layer;
    QList<QPair<double, double>> _fade;
};

} // namespace quor::uikit
