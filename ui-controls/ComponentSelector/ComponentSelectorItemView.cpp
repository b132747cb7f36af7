/*
 * Runs one tile's press, selection and fade-in, and paints its picture for the row that holds it.
 * A press or drag goes to shiftImage; a release inside the tile asks the selection delegate, flips
 * isSelected and starts an animation in which the shadow moves first and the scroll delegate is
 * called next. Shadow, inset and opacity changes all end in pictureChanged, the row's cue to call
 * paintPicture again. Counters raised at each start make the steps of a replaced animation do
 * nothing.
 */
#include "ui-controls/ComponentSelector/ComponentSelectorItemView.h"

#include "ui-controls/Foundation/AnimationContext.h"
#include "ui-controls/ImageHelpers/ImageUtils.h"

#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace quor::uikit {

namespace {

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QLabel* makeLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    // A press on the text has to reach the tile, so the label lets mouse events through.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A soft copy of the picture's coverage, standing in for a blurred shadow.
QImage blurredCoverage(const QImage& picture, const QSize& size, double radius, const QColor& color) {
    // paintPicture shifts by the same int(radius * 2) when it draws the result, so the two must
    // change together. With radius 15 and a picture of 160 by 160, the margin is 30 and the canvas
    // 220 by 220.
    const int margin = int(radius * 2);
    QImage canvas(size + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter p(&canvas);
        p.drawImage(QRect(QPoint(margin, margin), size), picture);
        // SourceIn keeps the alpha drawn so far and replaces the colour, so transparent parts of
        // the picture cast no shadow.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(canvas.rect(), color);
    }
    // Two rounds of shrinking and growing again spread the edges over about the radius.
    const int factor = std::max(2, int(radius / 2));
    QImage soft = canvas;
    for (int round = 0; round < 2; ++round) {
        // Radius 15 gives factor 7, so a canvas side of 220 shrinks to 31 and grows back. The
        // lower bound of 1 keeps a tiny canvas from scaling to an empty image.
        const QImage small =
            soft.scaled(std::max(1, canvas.width() / factor), std::max(1, canvas.height() / factor),
                        Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        soft = small.scaled(canvas.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return soft;
}

} // namespace

// Makes a bare tile: the image view and both labels stay null, which is why animateShadow,
// refreshContent and paintPicture test for them.
ComponentSelectorItemView::ComponentSelectorItemView(const QRect& frame, QWidget* parent) : QWidget(parent) {
    setGeometry(frame);
    _imageConstraints = {0, 0, 0, 0};
    _shownInsets = _imageConstraints;
}

ComponentSelectorItemView::ComponentSelectorItemView(const ContentData& content, const QRect& frame,
                                                     QWidget* parent)
    : QWidget(parent) {
    setGeometry(frame);
    _contentData = content;
    setImage(content.image);
    _mainLabel = makeLabel(content.label, this);
    _subLabel = makeLabel(content.subLabel, this);
    QFont title = font();
    title.setBold(true);
    title.setPixelSize(14);
    _mainLabel->setFont(title);
    setTextColor(_mainLabel, Qt::white);
    QFont subtitle = font();
    subtitle.setPixelSize(10);
    _subLabel->setFont(subtitle);
    setTextColor(_subLabel, QColor(123, 123, 123));
    _imageConstraints = {0, 0, 0, 0};
    _shownInsets = _imageConstraints;
    // Title: 17 high, kDefaultSize − 10 wide, centred, 10 under the picture; subtitle: 14 high, the
    // item's width, 2 above the bottom.
    const int pictureBottom = settings.kSelectedSize;
    // With the default settings the title is 110 wide at x = 5, y = 170. The subtitle starts at
    // 170 + 17 + 2 = 189 and ends at 203 of the tile's 205. The fixed size set below replaces the
    // size passed in frame, so only the frame's position counts.
    const int titleWidth = settings.kDefaultSize - 10;
    const int itemWidth = settings.kSelectedSize - 2 * int(pictureOverhang);
    _mainLabel->setGeometry((itemWidth - titleWidth) / 2, pictureBottom + 10, titleWidth, 17);
    _subLabel->setGeometry(0, pictureBottom + 10 + 17 + 2, itemWidth, 14);
    const QSize natural(int(itemWidth + settings.kOffsetY), int(itemHeight + settings.kOffsetY));
    setFixedSize(natural);
    updateTrackingAreas();
}

ComponentSelectorItemView::~ComponentSelectorItemView() = default;

// An empty content is stored, but refreshContent returns early on it, so the picture and texts
// shown before stay.
void ComponentSelectorItemView::setContentData(std::optional<ContentData> content) {
    _contentData = std::move(content);
    refreshContent();
}

void ComponentSelectorItemView::applyLabelColors() {
    auto* renderer = rendererDelegate.get();
    // Testing _mainLabel covers both labels, since they are created together. A colour the
    // renderer leaves unset keeps the label's present one.
    if (!renderer || !_mainLabel) {
        return;
    }
    if (auto colour = renderer->subLabelColor()) {
        setTextColor(_subLabel, *colour);
    }
    if (auto colour = renderer->mainLabelColor()) {
        setTextColor(_mainLabel, *colour);
    }
}

void ComponentSelectorItemView::setImage(const QImage& image) {
    const double s = settings.kSelectedSize;
    if (!_imageContent) {
        // The image view holds the picture and its shadow values; the row paints them.
        _imageContent = new AspectFillImageView(this);
        _imageContent->setGeometry(0, 0, int(s), int(s));
        _imageContent->hide();
        _imageContent->aspectFit();
        applyImageShadow();
        // Hooked up after the first shadow values are set. From then on this is how a shadow
        // animation reaches the row, since the image view itself stays hidden.
        _imageContent->layer().setOnChange([this] { emit pictureChanged(); });
    }
    _imageContent->setImage(ImageUtils::resize(image, s, s));
    _shadowKey = 0;
    emit pictureChanged();
}

void ComponentSelectorItemView::applyImageShadow() {
    Layer& layer = _imageContent->layer();
    layer.setValue("shadowColor", QColor(Qt::black));
    layer.setValue("shadowOffset", QSizeF(0, 0));
    layer.setValue("shadowOpacity", 1.0);
    layer.setValue("shadowRadius", 15.0);
}

void ComponentSelectorItemView::refreshContent() {
    if (!_contentData) {
        return;
    }
    setImage(_contentData->image);
    if (_mainLabel) {
        _mainLabel->setText(_contentData->label);
        _subLabel->setText(_contentData->subLabel);
    }
}

void ComponentSelectorItemView::toggleSelection() {
    auto* selection = selectionDelegate.get();
    // The delegate is asked about the state the tile would get, so it can refuse either direction;
    // without a delegate nothing changes.
    if (!selection || !selection->shouldChangeSelection(this, !isSelected)) {
        return;
    }
    isSelected = !isSelected;
    if (isSelected) {
        QPointer<ComponentSelectorItemView> self(this);
        animateSelection(true, [self] {
            if (self) {
                if (auto* d = self->selectionDelegate.get()) {
                    // The state is read again here: a tile toggled off before this completion runs
                    // reports false.
                    d->itemSelectionDidChange(self, self->isSelected);
                }
            }
        });
    } else {
        animateDeselection();
    }
}

// Does nothing on a selected tile, so repeated calls neither ask the delegate nor restart the
// animation. The report waits for shadow and scroll, and is dropped if the tile was deselected in
// between.
void ComponentSelectorItemView::select() {
    if (isSelected) {
        return;
    }
    auto* selection = selectionDelegate.get();
    if (!selection || !selection->shouldChangeSelection(this, true)) {
        return;
    }
    isSelected = true;
    QPointer<ComponentSelectorItemView> self(this);
    animateSelection(true, [self] {
        if (self) {
            self->reportSelectionIfSelected();
        }
    });
}

void ComponentSelectorItemView::reportSelectionIfSelected() {
    if (isSelected) {
        if (auto* d = selectionDelegate.get()) {
            d->itemSelectionDidChange(this, true);
        }
    }
}

QSizeF ComponentSelectorItemView::shadowOffset() const {
    return _imageContent ? _imageContent->layer().value("shadowOffset").toSizeF() : QSizeF();
}

void ComponentSelectorItemView::setShadowOffset(const QSizeF& offset) {
    if (_imageContent) {
        // Raising the counter stops a running shadow animation from overwriting the offset set
        // here.
        ++_shadowGeneration;
        _imageContent->layer().setValue("shadowOffset", offset);
    }
}

void ComponentSelectorItemView::animateShadow(double duration, const TimingFunction& timing, const QSizeF& to,
                                              std::function<void()> done) {
    // A new shadow animation replaces a running one.
    const double from = _imageContent ? _imageContent->layer().value("shadowOffset").toSizeF().height() : 0;
    // Steps of an older animation still hold the old number and write nothing from here on. The
    // new one starts at the layer's present height, so the shadow does not jump. Only the height
    // is animated; the target's width is dropped and becomes 0.
    const quint64 generation = ++_shadowGeneration;
    AnimationContext::runAnimationGroup(
        duration, timing,
        [&](AnimationContext& context) {
            context.animate(this, from, to.height(), [this, generation](double y) {
                if (_imageContent && generation == _shadowGeneration) {
                    _imageContent->layer().setValue("shadowOffset", QSizeF(0, y));
                }
            });
        },
        std::move(done));
}

// Runs two groups in turn: the shadow moves for 0.2 s, to height −40 for a selection and to 0
// otherwise, then the row scrolls in a 0.3 s group. The completion follows the second group; if
// the tile is gone by the end of the first, it is not called. When `selected` is false the second
// group lasts 0 s and scrolls nothing, yet the completion still follows.
void ComponentSelectorItemView::animateSelection(bool selected, std::function<void()> completion) {
    if (_imageContent) {
        _imageContent->layer().removeAllAnimations();
    }
    QPointer<ComponentSelectorItemView> self(this);
    animateShadow(0.2, TimingFunction::easeOut(), QSizeF(0, selected ? -settings.kShadowOffsetY : 0),
                  [self, selected, completion = std::move(completion)] {
                      if (!self) {
                          return;
                      }
                      AnimationContext::runAnimationGroup(
                          selected ? 0.3 : 0, TimingFunction::easeInEaseOut(),
                          [self, selected](AnimationContext&) {
                              if (selected && self) {
                                  if (auto* scroll = self->scrollDelegate.get()) {
                                      scroll->scrollToItem(self, true);
                                  }
                              }
                          },
                          [completion] {
                              if (completion) {
                                  completion();
                              }
                          });
                  });
}

void ComponentSelectorItemView::animateDeselection() {
    if (_imageContent) {
        _imageContent->layer().removeAllAnimations();
    }
    QPointer<ComponentSelectorItemView> self(this);
    // The row is asked to centre only after the shadow is back at 0, so the two movements follow
    // each other as in animateSelection.
    animateShadow(0.2, TimingFunction::easeOut(), QSizeF(0, 0), [self] {
        if (!self) {
            return;
        }
        AnimationContext::runAnimationGroup(0.5, TimingFunction::easeInEaseOut(),
                                            [self](AnimationContext&) {
                                                if (auto* scroll = self->scrollDelegate.get()) {
                                                    scroll->centerContent(true);
                                                }
                                            },
                                            {});
    });
}

void ComponentSelectorItemView::setAlphaValue(double alpha) {
    _alpha = std::clamp(alpha, 0.0, 1.0);
    // The effect fades what the widget draws itself, such as its labels. The row paints the
    // picture outside this effect, so paintPicture multiplies by _alpha on its own. At 1 the
    // effect is removed and Qt deletes it; the next value below 1 makes a new one.
    if (_alpha < 1) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
        if (!effect) {
            effect = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(effect);
        }
        effect->setOpacity(_alpha);
    } else {
        setGraphicsEffect(nullptr);
    }
    emit pictureChanged();
}

void ComponentSelectorItemView::animateAppearance(bool scrollIntoView) {
    // Hidden first, so that the tile does not show while the row scrolls to it. The row moves only
    // if that was asked for and the distance is above 30: at 30 it stays, at 31 it scrolls.
    // Without a move the first group lasts 0 s and leads straight to the fade.
    setAlphaValue(0);
    QPointer<ComponentSelectorItemView> self(this);
    auto* scroll = scrollDelegate.get();
    const bool move = scrollIntoView && scroll && scroll->distanceFromCenter(this) > 30;
    AnimationContext::runAnimationGroup(
        move ? 0.2 : 0, TimingFunction::easeOut(),
        [self, move](AnimationContext&) {
            if (move && self) {
                if (auto* s = self->scrollDelegate.get()) {
                    s->scrollToItem(self, true);
                }
            }
        },
        [self] {
            if (!self) {
                return;
            }
            // The shadow drops while the item fades in, then returns under the picture.
            self->animateShadow(0.2, TimingFunction::easeOut(), QSizeF(0, -self->settings.kShadowOffsetY),
                                {});
            // Runs beside the shadow's movement: the shadow is down after 0.2 s, the tile opaque
            // after 0.3 s, and only then does the shadow start back.
            AnimationContext::runAnimationGroup(
                0.3, TimingFunction::linear(),
                [self](AnimationContext& context) {
                    context.animate(self, 0, 1, [self](double a) {
                        if (self) {
                            self->setAlphaValue(a);
                        }
                    });
                },
                [self] {
                    if (self) {
                        self->animateShadow(0.3, TimingFunction::easeOut(), QSizeF(0, 0), {});
                    }
                });
        });
}

void ComponentSelectorItemView::shiftImage(double by) {
    // The constants change at once; what is shown follows them, replacing a running shift.
    const std::vector<double> from = _shownInsets;
    // These sums are the targets, so a press of +3 and a release of −3 return them to 0 even if
    // the picture is still moving; the shown insets then run to 0 from wherever they were, say
    // 1.8.
    for (double& constant : _imageConstraints) {
        constant += by;
    }
    const std::vector<double> to = _imageConstraints;
    const quint64 generation = ++_shiftGeneration;
    // The outer block holds `from` and `to` by reference, so it must run before this function
    // returns. The inner steps copy the index and generation they need later.
    AnimationContext::runAnimationGroup(0.2, TimingFunction::easeOut(),
                                        [&](AnimationContext& context) {
                                            for (std::size_t i = 0; i < from.size(); ++i) {
                                                context.animate(this, from[i], to[i],
                                                                [this, i, generation](double v) {
                                                                    if (generation == _shiftGeneration) {
                                                                        _shownInsets[i] = v;
                                                                        emit pictureChanged();
                                                                    }
                                                                });
                                            }
                                        },
                                        {});
}

QRectF ComponentSelectorItemView::pictureRect() const {
    const double s = settings.kSelectedSize;
    const auto& c = _shownInsets;
    // At rest this gives x = −20 and 160 by 160. With all four insets at the press shift of 3 it
    // gives x = −17, y = 3 and 154 by 154, so the picture shrinks around its centre.
    return QRectF(-pictureOverhang + c[0], c[1], s - c[0] - c[2], s - c[1] - c[3]);
}

void ComponentSelectorItemView::paintPicture(QPainter& painter) const {
    if (!_imageContent || _imageContent->image().isNull() || _alpha <= 0) {
        return;
    }
    const QRectF picture = pictureRect();
    const QImage image = _imageContent->image();
    const QRectF shown =
        quor::uikit::contentsRect(ContentsGravity::resizeAspect, image.deviceIndependentSize(), picture);
    const Layer& layer = _imageContent->layer();
    const double radius = layer.value("shadowRadius").toDouble();
    const QSizeF offset = layer.presentationValue("shadowOffset").toSizeF();
    QColor shadow = layer.value("shadowColor").value<QColor>();
    shadow.setAlphaF(float(std::clamp(layer.value("shadowOpacity").toDouble(), 0.0, 1.0)));
    painter.save();
    painter.setOpacity(painter.opacity() * _alpha);
    // The shadow is rebuilt when the image or its shown size in whole points changes, as during a
    // press. Moving the shadow or fading the tile leaves the key alone, so those animations reuse
    // the cached image.
    const qint64 key = image.cacheKey() ^ (qint64(shown.width()) << 40) ^ (qint64(shown.height()) << 20);
    if (key != _shadowKey) {
        _shadowCache = blurredCoverage(image, shown.size().toSize(), radius, shadow);
        _shadowKey = key;
    }
    // For an offset height of −40 the cached image is drawn 40 − 30 = 10 below the picture's top;
    // its own margin adds 30, so the shadow lies 40 lower.
    const double margin = int(radius * 2);
    // Offsets count upwards: a negative height lies below the picture.
    painter.drawImage(shown.topLeft() + QPointF(offset.width() - margin, -offset.height() - margin),
                      _shadowCache);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(shown, image);
    painter.restore();
}

void ComponentSelectorItemView::pressAt(QPointF) {
    formerIsInside = true;
    shiftImage(settings.kMouseDownShift);
}

void ComponentSelectorItemView::dragTo(QPointF position) {
    const bool inside = rect().contains(position.toPoint());
    // Shifts only when the pointer crosses the edge, so −3 on leaving is matched by +3 on return,
    // and further moves on one side add nothing.
    if (inside != formerIsInside) {
        shiftImage(inside ? settings.kMouseDownShift : -settings.kMouseDownShift);
        formerIsInside = inside;
    }
}

void ComponentSelectorItemView::releaseAt(QPointF position) {
    const bool inside = rect().contains(position.toPoint());
    // A release outside changes no selection and needs no shift, because dragTo gave the press
    // shift back when the pointer left.
    if (!inside) {
        return;
    }
    shiftImage(-settings.kMouseDownShift);
    auto* selection = selectionDelegate.get();
    if (!selection) {
        return;
    }
    QPointer<ComponentSelectorItemView> self(this);
    // Must come before the change below, or the former selection would already be lost.
    selection->rememberFormerSelection();
    const SelectionMode mode = selection->currentSelectionMode();
    // Where an empty selection is not allowed, a click can select a tile but not deselect it.
    if (!mode.allowNoSelection) {
        if (!isSelected && selection->shouldChangeSelection(this, true)) {
            isSelected = true;
            animateSelection(true, [self] {
                if (self) {
                    self->reportSelectionIfSelected();
                }
            });
        }
    } else {
        toggleSelection();
    }
    // The click is reported even when the change was refused. The delegate calls above may have
    // deleted the tile or cleared the delegate, hence both tests.
    if (self && selectionDelegate) {
        selectionDelegate->itemWasClicked(this);
    }
}

void ComponentSelectorItemView::updateTrackingAreas() {
    if (!_trackingAreas) {
        _trackingAreas = new TrackingAreas(this);
    }
    _trackingAreas->removeAll();
    _trackingAreas->add(QRectF(rect()));
}

void ComponentSelectorItemView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateTrackingAreas();
}

void ComponentSelectorItemView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    pressAt(event->position());
}

void ComponentSelectorItemView::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    // Moves without the left button held are passed over, so hovering cannot shift the picture.
    if (event->buttons() & Qt::LeftButton) {
        dragTo(event->position());
    }
}

void ComponentSelectorItemView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    releaseAt(event->position());
}

} // namespace quor::uikit
