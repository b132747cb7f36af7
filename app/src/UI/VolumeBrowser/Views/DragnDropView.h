#pragma once

// The drop zone laid over the browser: invisible until a catalog, a catalog package or a folder is
// dragged over the window; then it darkens the window and shows a slowly turning dashed circle, the
// icon of the recognised kind, a bouncing arrow and its caption. A drop flies the icon from the drop
// point to the centre and asks the browser to open the catalog. It takes local file URLs only.
//
// The screen receives the drag events (the overlay lets every mouse event through) and hands them
// to draggingEntered / draggingExited / performDragOperation.

#ifndef Q_MOC_RUN
#include "catalog-library/Catalogs/Model/CatalogType.h"
#endif

#include <QImage>
#include <QPointer>
#include <QRectF>
#include <QTimer>
#include <QUrl>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QMimeData;

namespace quor {

class DragViewDelegate {
public:
    virtual ~DragViewDelegate() = default;
    virtual void dragViewDidEnter() = 0;
    virtual void dragViewDidDragFile(const QUrl& url, const QString& fileType, QPointF where) = 0;
    virtual bool openCatalogFromDrop(const QUrl& url) = 0;
};

class DragnDropView : public QWidget {
    Q_OBJECT
public:
    explicit DragnDropView(QWidget* parent = nullptr);

    DragViewDelegate* delegate = nullptr;
    // The kinds accepted, in the order their extensions are tried.
    std::vector<CatalogType> allowedKinds;
    // The icon of a kind (none: no icon layer).
    std::function<QImage(CatalogType)> iconOfKind;
    QSizeF dropZoneSize{260, 260};
    double duration = 0.5;
    CatalogType droppedProjectCatalogType = CatalogType::Unknown;

    void registerForAllowedDraggedTypes(std::vector<CatalogType> kinds) { allowedKinds = std::move(kinds); }
    // The drop test: true when a URL of the drag is acceptable; records the kind of the last one.
    bool dropTest(const QMimeData* data);
    bool draggingEntered(const QMimeData* data);
    void draggingExited();
    bool performDragOperation(const QMimeData* data, QPointF where);

    void playDropAnimation(std::optional<QRectF> rect);
    void animateOut();
    void removeDropLayers();
    void animateDroppedProject(const QImage& image, const std::optional<QUrl>& url, QPointF point);

    // What is drawn (tests read it).
    bool isHovering() const { return _hovering; }
    double overlayAlpha() const { return _alpha; }
    bool hasDroppedIcon() const { return _flying.has_value(); }
    std::optional<QRectF> dropAnimationRect() const { return _dropRect; }
    QRectF circleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setAlpha(double alpha, int milliseconds);

    std::optional<QRectF> _dropRect; // where the last drop animation started from

    bool _hovering = false;
    double _alpha = 0;
    double _rotation = 0;
    double _circleOpacity = 1;
    double _arrowOffset = 0;
    QTimer _ticker;
    QVariantAnimation _fade;
    QVariantAnimation _flight;
    struct Flight {
        QImage image;
        QPointF from;
        double progress = 0;
    };
    std::optional<Flight> _flying;
};

} // namespace quor
