#pragma once

// One tile of the component selector: a 160-point picture with a drop shadow, a bold white title
// under it and a small grey subtitle. It shrinks its picture while pressed, lifts it with a long
// shadow when selected, and fades in when added. It decides nothing itself: it asks its selection
// delegate before every change, reports after it, and asks its scroll delegate to move the row.
//
// The item's frame is 120 points wide; the picture overhangs it by 20 points on either side, and
// the picture with its shadow is painted by the row that holds the items (`paintPicture`), since a
// widget cannot draw outside its own rectangle. The picture's shadow values are on the image view's
// layer: "shadowOffset" (QSizeF, y up: (0, −40) lies 40 points below), "shadowRadius",
// "shadowOpacity", "shadowColor".

#include "ui-controls/ComponentSelector/ComponentSelectorTypes.h"
#include "ui-controls/Foundation/TrackingAreas.h"
#include "ui-controls/Foundation/WeakDelegate.h"
#include "ui-controls/ImageHelpers/AspectFillImageView.h"

#include <QLabel>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace quor::uikit {

struct ComponentSelectorItemSettings {
    int kDefaultSize = 120;
    int kSelectedSize = 160;
    double kOffsetY = 0;
    double kShadowOffsetY = 40;
    double kMouseDownShift = 3;
};

class ComponentSelectorItemView : public QWidget {
    Q_OBJECT
public:
    ComponentSelectorItemView(const ContentData& content, const QRect& frame, QWidget* parent = nullptr);
    explicit ComponentSelectorItemView(const QRect& frame = QRect(), QWidget* parent = nullptr);
    ~ComponentSelectorItemView() override;

    WeakDelegate<ComponentSelectorItemScrollDelegate> scrollDelegate;
    WeakDelegate<ComponentSelectorItemRendererDelegate> rendererDelegate;
    WeakDelegate<ComponentSelectorItemSelectionDelegate> selectionDelegate;

    // The insets of the picture from its resting place (leading, top, trailing, bottom; the press
    // effect moves them by the shift at once, and the picture follows in 0.2 s).
    const std::vector<double>& imageConstraints() const { return _imageConstraints; }
    AspectFillImageView* imageContent() const { return _imageContent; }
    QLabel* mainLabel() const { return _mainLabel; }
    QLabel* subLabel() const { return _subLabel; }
    ComponentSelectorItemSettings settings;
    bool isSelected = false;
    bool formerIsInside = true;
    bool toBePurged = false;

    const std::optional<ContentData>& contentData() const { return _contentData; }
    void setContentData(std::optional<ContentData> content);

    void applyLabelColors();
    void setImage(const QImage& image);
    void toggleSelection();
    void select();
    void refreshContent();
    void applyImageShadow();
    void animateSelection(bool selected, std::function<void()> completion);
    void animateDeselection();
    void animateAppearance(bool scrollIntoView);
    void shiftImage(double by);
    void reportSelectionIfSelected();
    // One area over the item's bounds, made anew at every size (the item handles no crossing).
    void updateTrackingAreas();
    const TrackingAreas* trackingAreas() const { return _trackingAreas; }

    // The picture's rectangle now, in the item's coordinates (it may reach outside the item).
    QRectF pictureRect() const;
    double alphaValue() const { return _alpha; }
    void setAlphaValue(double alpha);
    QSizeF shadowOffset() const;
    void setShadowOffset(const QSizeF& offset);
    // Paints picture and shadow with the painter placed at the item's origin.
    void paintPicture(QPainter& painter) const;

    static constexpr double pictureOverhang = 20;
    static constexpr int itemHeight = 205;

    // The mouse, as the event handlers see it (positions in the item's coordinates).
    void pressAt(QPointF position);
    void dragTo(QPointF position);
    void releaseAt(QPointF position);

signals:
    void pictureChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void animateShadow(double duration, const TimingFunction& timing, const QSizeF& to,
                       std::function<void()> done);

    std::vector<double> _imageConstraints;
    std::vector<double> _shownInsets;
    quint64 _shiftGeneration = 0;
    quint64 _shadowGeneration = 0;
    AspectFillImageView* _imageContent = nullptr;
    QLabel* _mainLabel = nullptr;
    QLabel* _subLabel = nullptr;
    std::optional<ContentData> _contentData;
    TrackingAreas* _trackingAreas = nullptr;
    double _alpha = 1;
    mutable QImage _shadowCache;
    mutable qint64 _shadowKey = 0;
};

} // namespace quor::uikit
