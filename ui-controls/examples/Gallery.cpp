// Every control of the library in one window.
//
//   quor-ui-controls-gallery [--screenshot <file.png>]
//
// With --screenshot the gallery opens its accordion section, waits for the animations to settle,
// saves a picture of its window and quits (run it under xvfb-run, or with QT_QPA_PLATFORM=offscreen).

#include "ui-controls/AboutDialog/AboutWindowViewController.h"
#include "ui-controls/Accordion/ButtonBarAccordion.h"
#include "ui-controls/ArrowToClose/ArrowToClose.h"
#include "ui-controls/ComponentSelector/ComponentSelectorController.h"
#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/FlatPopUpButton/FlatPopUpButtonCell.h"
#include "ui-controls/Foundation/UIKitResources.h"
#include "ui-controls/ImageHelpers/AspectFillImageView.h"
#include "ui-controls/ImageHelpers/ImageUtils.h"
#include "ui-controls/Label/NSLabel.h"
#include "ui-controls/ProgressBars/ImageMorphingView.h"
#include "ui-controls/Spinners/BarGaugeSpinnerSceneView.h"
#include "ui-controls/Spinners/SpinnerSceneView.h"
#include "ui-controls/Spinners/TeardownSpinner.h"
#include "ui-controls/StackView/QuorStackView.h"
#include "ui-controls/Step/Step.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>

using namespace quor::uikit;

namespace {

// Small drawn icons for the accordion, registered as the application's named images.
QImage drawnIcon(int kind) {
    QImage image(28, 28, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before a drawing that leaves
    // gaps. Without this the icon's background would be noise.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(220, 220, 220), 2));
    switch (kind) {
    case 0: // arrows: convert
        // Each arrow is a shaft with half a head: the upper one points right and the lower one
        // points left.
        p.drawLine(5, 10, 22, 10);
        p.drawLine(17, 5, 22, 10);
        p.drawLine(23, 18, 6, 18);
        p.drawLine(11, 23, 6, 18);
        break;
    case 1: // clock: history
        p.drawEllipse(QPointF(14, 14), 10, 10);
        p.drawLine(14, 14, 14, 7);
        p.drawLine(14, 14, 19, 16);
        break;
    // Any kind other than 0 and 1 gets this icon.
    default: // info
        p.drawEllipse(QPointF(14, 14), 10, 10);
        p.drawPoint(14, 9);
        p.drawLine(14, 13, 14, 20);
        break;
    }
    return image;
}

QImage backgroundPicture(int w, int h) {
    // No clearing is needed here, because the gradient below covers the whole picture with opaque
    // colours.
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    QLinearGradient sky(0, 0, 0, h);
    sky.setColorAt(0, QColor(40, 90, 160));
    sky.setColorAt(0.6, QColor(230, 150, 90));
    sky.setColorAt(1, QColor(60, 40, 50));
    p.fillRect(image.rect(), sky);
    QPainterPath hills;
    // The hill line scales with the picture. At 400 by 200 it starts at (0, 140), bends through
    // the control points (120, 100) and (240, 170) and ends at (400, 120); the two lines after it
    // close the shape along the bottom edge.
    hills.moveTo(0, h * 0.7);
    hills.cubicTo(w * 0.3, h * 0.5, w * 0.6, h * 0.85, w, h * 0.6);
    hills.lineTo(w, h);
    hills.lineTo(0, h);
    p.fillPath(hills, QColor(30, 50, 40));
    return image;
}

// Gives a button a separate resting and active colour for border, fill, text and icon, so that its
// state can be told from the picture alone. The parent owns the result.
FlatButton* galleryButton(const QString& title, QWidget* parent) {
    auto* button = new FlatButton(QRect(0, 0, 130, 32), parent);
    button->setMinimumSize(130, 32);
    button->setTitle(title);
    button->setBorderColor(QColor(90, 90, 90));
    button->setActiveBorderColor(QColor(120, 200, 255));
    button->setButtonColor(QColor(45, 45, 48));
    button->setActiveButtonColor(QColor(30, 110, 190));
    button->setTextColor(QColor(200, 200, 200));
    button->setActiveTextColor(Qt::white);
    button->setIconColor(QColor(170, 170, 170));
    button->setActiveIconColor(Qt::white);
    return button;
}

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = NSLabel::labelWithString(text, parent);
    label->setTextColor(QColor(150, 150, 150));
    return label;
}

// Feeds the accordion. Top-level items have the ids 10, 20 and 30 and name a registered image; the
// entries inside a section count on from their parent, such as 11 to 13 under 10. main() looks
// buttons up by these ids, so a changed id must be changed there too.
class GalleryClient : public QObject, public AccordionDataSource {
public:
    std::vector<AccordionItem> accordionItems(ButtonBarAccordion*) override {
        // Section entries carry a text and no image name, the reverse of the top-level items.
        auto action = [](int id, const char* text) {
            return AccordionItem({}, {}, text, ButtonKind::content, id);
        };
        return {AccordionItem("GalleryConvert",
                              {action(11, "Convert"), action(12, "Open"), action(13, "Reveal")}, {},
                              ButtonKind::main, 10),
                AccordionItem("GalleryHistory", {action(21, "Redo"), action(22, "Report")}, {},
                              ButtonKind::main, 20),
                AccordionItem("GalleryInfo", {}, {}, ButtonKind::content, 30)};
    }
    void didAddButton(int) override {}
};

// A volume picture for the selector: a rounded drive with a coloured label.
QImage volumeIcon(QColor colour, int kind) {
    QImage image(256, 256, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient body(0, 40, 0, 220);
    body.setColorAt(0, QColor(225, 225, 230));
    body.setColorAt(1, QColor(150, 150, 160));
    p.setBrush(body);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(28, 70, 200, 120), 22, 22);
    p.setBrush(colour);
    // The label grows with the kind: 30, 40 or 50 high for 0, 1 and 2, so neighbouring volumes
    // differ in shape as well as colour.
    p.drawRoundedRect(QRectF(48, 95, 100, 30 + 10 * kind), 8, 8);
    p.setBrush(QColor(80, 230, 120));
    p.drawEllipse(QPointF(200, 165), 7, 7);
    return image;
}

// A catalog picture for the morphing view.
QImage catalogIcon(QColor colour, bool grid) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(10, 10, 180, 180), 30, 30);
    p.setBrush(QColor(255, 255, 255, 200));
    // The grid has four cells in two columns: i = 3 gives column 1, row 1 and so the corner (105,
    // 105). The list has three bars, at y = 45, 85 and 125.
    for (int i = 0; i < (grid ? 4 : 3); ++i) {
        if (grid) {
            p.drawRoundedRect(QRectF(40 + (i % 2) * 65, 40 + (i / 2) * 65, 55, 55), 8, 8);
        } else {
            p.drawRoundedRect(QRectF(40, 45 + i * 40, 120, 25), 6, 6);
        }
    }
    return image;
}

// Agrees to every selection change and ignores the notifications, so the selector runs with a
// delegate that adds no behaviour of its own.
class SelectorClient : public QObject, public ComponentSelectorDelegate {
public:
    void selectionDidChange(const std::vector<ContentData>&) override {}
    bool shouldChangeSelection(ComponentSelectorItemView*, bool) override { return true; }
    void scrollToNextComponent() override {}
    void scrollToPreviousComponent() override {}
};

} // namespace

// Builds the whole window first, then queues timed actions that bring the controls into their
// display states once the event loop runs. The timer callbacks capture locals of this function by
// reference; that holds because they run inside exec(), before those locals go out of scope.
int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QString screenshot;
    // QApplication has already removed the options it knows from argc and argv. The bound keeps
    // argv[i + 1] a real argument, so a trailing --screenshot without a file name is ignored; if
    // the option is repeated, the last file name wins.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QString(argv[i]) == "--screenshot") {
            screenshot = QString::fromLocal8Bit(argv[i + 1]);
        }
    }

    // The accordion's data source refers to these images by name, so the names here and in
    // GalleryClient must match.
    setNamedImage("GalleryConvert", drawnIcon(0));
    setNamedImage("GalleryHistory", drawnIcon(1));
    setNamedImage("GalleryInfo", drawnIcon(2));
    setNamedColor("LineColor", QColor(110, 110, 110));
    // ToolTip::configure() looks these two colours up when it runs and goes without outline or
    // background if they are missing, so they are registered before any control exists.
    setNamedColor("TimeLineTooltipStroke", QColor(150, 150, 150));
    setNamedColor("TimeLineTooltipBackground", QColor(30, 30, 30));

    QWidget window;
    window.setWindowTitle("Control gallery");
    window.setAutoFillBackground(true);
    QPalette dark = window.palette();
    dark.setColor(QPalette::Window, QColor(28, 28, 30));
    dark.setColor(QPalette::WindowText, QColor(220, 220, 220));
    dark.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    window.setPalette(dark);
    auto* page = new QVBoxLayout(&window);
    auto* columns = new QHBoxLayout;
    // Spare height is shared 3 : 2 : 2 between these columns, the selector and the progress row,
    // as far as their minimum sizes allow. The width is shared 3 : 2 between the left column and
    // the about view.
    page->addLayout(columns, 3);
    auto* left = new QVBoxLayout;
    columns->addLayout(left, 3);

    // Flat buttons: off, on (a toggle switched on), with an icon, disabled.
    left->addWidget(caption("Flat buttons: off, on, icon, disabled", &window));
    auto* buttons = new QHBoxLayout;
    auto* off = galleryButton("Convert", &window);
    auto* on = galleryButton("Selected", &window);
    // Made a toggle before it is switched on, so that the on state belongs to a button that holds
    // its state.
    on->setMomentary(false);
    on->switchState(true);
    auto* icon = galleryButton("Folders", &window);
    icon->setImage(drawnIcon(0));
    icon->setImagePosition(ImagePosition::imageLeft);
    // The shorter off time is set before the on and off pair below, so it is in place when the
    // button goes back to off.
    icon->setOffAnimationDuration(0.05);
    icon->switchState(true);
    icon->switchState(false);
    auto* disabled = galleryButton("Disabled", &window);
    disabled->switchState(false);
    disabled->setEnabled(false);
    for (auto* b : {off, on, icon, disabled})
        buttons->addWidget(b);
    // Switched on and straight back, the button ends in the off state that the caption announces.
    off->switchState(true);
    off->switchState(false);
    left->addLayout(buttons);

    // Labels with icon glyphs.
    left->addWidget(caption("Icon labels (FontAwesome, themify, Material Icons, Icons)", &window));
    auto* icons = new QHBoxLayout;
    struct Glyph {
        const char* font;
        const char* name;
        QColor color;
    };
    // Glyph names keep the spelling of their own font: a dash in folder-open, a dot in angle.down,
    // an underscore in photo_library.
    for (const Glyph& g : {Glyph{"FontAwesome", "camera", QColor(240, 200, 80)},
                           Glyph{"FontAwesome", "folder-open", QColor(120, 190, 250)},
                           Glyph{"themify", "angle.down", QColor(200, 200, 200)},
                           Glyph{"Material Icons", "photo_library", QColor(140, 220, 140)},
                           Glyph{"Icons", "database", QColor(230, 130, 130)},
                           Glyph{"octicons", "code-fork", QColor(200, 160, 240)}}) {
        auto* label = new NSLabel(&window);
        label->showIcon(g.font, g.name, g.color, 22);
        icons->addWidget(label);
    }
    auto* plain = NSLabel::labelWithString("<b>Holiday 2024.lrcat</b> (shown as typed)", &window);
    plain->setTextColor(QColor(220, 220, 220));
    // The stretch of 1 hands the rest of the row to the text, so the icons stay together on the
    // left.
    icons->addWidget(plain, 1);
    left->addLayout(icons);

    // Pop-up cell, steps and a stack view.
    left->addWidget(caption("Pop-up cell, steps, stack view", &window));
    auto* row = new QHBoxLayout;
    auto* popUp = new FlatPopUpButtonCell(&window);
    popUp->addItems({"By date", "By folder", "Flat"});
    popUp->setMinimumWidth(140);
    row->addWidget(popUp);
    std::vector<Step*> steps;
    for (int i = 0; i < 4; ++i) {
        auto* step = new Step(QRect(0, 0, 18, 18), &window);
        step->setFixedSize(20, 20);
        row->addWidget(step);
        steps.push_back(step);
    }
    // A new step is on, so each one is switched off before the second is switched on again. The
    // row ends as off, on, off, off, and the fades take one second once the window runs.
    for (auto* step : steps)
        step->setStatus(false);
    steps[1]->setStatus(true);
    auto* stack = new QuorStackView(QRect(0, 0, 200, 24), Qt::Horizontal, &window);
    stack->addArrangedSubview(NSLabel::labelWithString("Catalog name in a stack view", stack));
    row->addWidget(stack, 1);
    left->addLayout(row);

    // The accordion, one section open.
    left->addWidget(caption("Accordion bar (one section open)", &window));
    GalleryClient client;
    auto* accordion = new ButtonBarAccordion(&window);
    // The data source must be set before reloadData(), which builds the buttons from its items.
    accordion->dataSourceDelegate = &client;
    accordion->reloadData();
    accordion->setMinimumHeight(34);
    left->addWidget(accordion);

    // An image view filling its frame.
    left->addWidget(caption("Aspect-fill image view", &window));
    auto* picture = AspectFillImageView::imageViewWithImage(backgroundPicture(400, 200), &window);
    picture->aspectFill();
    picture->setMinimumHeight(110);
    left->addWidget(picture, 1);

    // The about window, embedded.
    auto* aboutHost = new QWidget(&window);
    aboutHost->setMinimumSize(470, 500);
    auto* aboutLayout = new QGridLayout(aboutHost);
    aboutLayout->setContentsMargins(0, 0, 0, 0);
    auto* about = new AboutWindowViewController(AboutBundle::fromFolder(QUOR_GALLERY_RESOURCES), aboutHost);
    // The picture is assigned before the view is loaded, so that loading finds it and does not
    // have to fall back on another background.
    about->bgImage = backgroundPicture(470, 330);
    about->loadViewIfNeeded();
    aboutLayout->addWidget(about, 0, 0);
    columns->addWidget(aboutHost, 2);

    // The second half: the volume selector and the progress and waiting controls.
    page->addWidget(caption("Component selector: five volumes, the third selected", &window));
    SelectorClient selectorClient;
    // A lighter ground, so that the tiles' shadows show.
    auto* selectorGround = new QWidget(&window);
    // A child widget does not paint its own background by default; without this the lighter
    // palette colour below would not show.
    selectorGround->setAutoFillBackground(true);
    QPalette ground = selectorGround->palette();
    ground.setColor(QPalette::Window, QColor(72, 74, 80));
    selectorGround->setPalette(ground);
    auto* groundLayout = new QGridLayout(selectorGround);
    groundLayout->setContentsMargins(0, 0, 0, 0);
    auto* selector = new ComponentSelectorController(selectorGround);
    groundLayout->addWidget(selector, 0, 0);
    selector->setMinimumHeight(260);
    // The layout has not run yet, so the selector gets a realistic size by hand before its view is
    // loaded. The layout sets the final size when the window is shown.
    selector->resize(1180, 260);
    selector->delegate = &selectorClient;
    selector->loadViewIfNeeded();
    // The colours, names and sizes are parallel arrays read with the same index. A volume added to
    // one needs an entry in the others and a higher loop bound.
    const QColor labels[] = {QColor(70, 140, 230), QColor(230, 120, 60), QColor(120, 200, 90),
                             QColor(200, 90, 180), QColor(230, 200, 70)};
    const char* names[] = {"Macintosh HD", "Photos 2023", "Archive", "Travel SSD", "Backup"};
    const char* sizes[] = {"512 GB", "2 TB", "4 TB", "1 TB", "8 TB"};
    for (int i = 0; i < 5; ++i) {
        selector->appendComponent(
            ContentData{volumeIcon(labels[i], i % 3), names[i], sizes[i], QString("volume-%1").arg(i), i},
            false);
    }
    page->addWidget(selectorGround, 2);

    page->addWidget(
        caption("Image morphing (0.6, wiping), teardown spinner, bar gauge, ring spinner, arrow-to-close "
                "half-way",
                &window));
    auto* progress = new QHBoxLayout;
    auto* morph = new ImageMorphingView(QRect(0, 0, 170, 170), &window);
    morph->setFixedSize(170, 170);
    // The two pictures differ in colour and pattern, orange with bars against blue with a grid,
    // which makes the border between them easy to see at a partial value.
    morph->setIconMorphingImageFrom(catalogIcon(QColor(200, 110, 50), false));
    morph->setIconMorphingImageTo(catalogIcon(QColor(50, 120, 210), true));
    morph->setCircularProgressBarInnerTrackColor(QColor(90, 190, 255));
    morph->setCircularProgressBarOuterTrackColor(QColor(110, 110, 110));
    morph->setCircularProgressBarLineWidth(8);
    progress->addWidget(morph);
    auto* teardown = new TeardownSpinnerView(QRect(0, 0, 170, 170), &window);
    teardown->setFixedSize(170, 170);
    teardown->setAnimateOpacity(false);
    teardown->setStrokeColor(QColor(70, 160, 255));
    teardown->setStrokeWidth(5);
    teardown->setCaption("Waiting");
    teardown->setCaptionSize(18);
    teardown->setCaptionColor(Qt::white);
    progress->addWidget(teardown);
    auto* gauge = new BarGaugeSpinnerSceneView(QRect(0, 0, 300, 300), &window);
    gauge->setFixedSize(300, 300);
    progress->addWidget(gauge);
    auto* rings = new SpinnerSceneView(QRect(0, 0, 170, 170), &window);
    rings->setFixedSize(170, 170);
    progress->addWidget(rings);
    auto* arrow = new ArrowToClose(QRect(0, 0, 80, 60), &window);
    arrow->setFixedSize(80, 60);
    progress->addWidget(arrow);
    // The stretch takes up the spare width, so the fixed-size controls stay side by side at the
    // left.
    progress->addStretch(1);
    page->addLayout(progress, 2);

    window.resize(1200, 1200);
    window.show();

    // From here on the order is set by the delays and not by the lines. The earliest action comes
    // at 0.1 s and the last at 2 s, ahead of the picture at 2.5 s; a new action that should be
    // visible in the picture has to finish or be under way by then.
    rings->startAnimating();
    QTimer::singleShot(1300, [&] { teardown->setSpeed(2); }); // a fresh ring, caught mid-cycle
    QTimer::singleShot(1500, [&] { gauge->startAnimating(); });
    morph->setDoubleValue(0.2);
    // The index counts from zero, so 2 selects "Archive", the third volume.
    QTimer::singleShot(600, [&] { selector->selectComponent(2); });
    QTimer::singleShot(900, [&] { morph->setDoubleValue(0.6); });
    QTimer::singleShot(1500, [&] { arrow->animateShape(true); }); // 0.3 s: then a click morphs back in 1 s
    // The opening morph starts at 1.5 s and takes 0.3 s, so it is over at 1.8 s, before these
    // clicks in the middle of the 80 by 60 control. The way back lasts one second, so a picture at
    // 2.5 s catches it about half-way, as the caption says.
    QTimer::singleShot(2000, [&] {
        arrow->tap(QPointF(40, 30));
        arrow->tap(QPointF(40, 30));
    });
    QTimer::singleShot(100, [&] {
        // Button 10 is the "GalleryConvert" item, whose section holds three entries.
        accordion->toggleCollapse(accordion->button(10));
        auto* info = accordion->button(30);
        // The tool tip is attached to the item after the buttons exist, because the data source
        // supplies none.
        info->accordionItem->toolTipInfo = {"Catalog details", "Lightroom Classic 12"};
    });
    if (!screenshot.isEmpty()) {
        QTimer::singleShot(2500, [&] {
            // grab() renders the widget tree itself and needs no visible screen, which is why the
            // offscreen platform works too.
            const QImage image = window.grab().toImage();
            // The format is given explicitly, so the file is a PNG whatever its extension.
            const bool saved = image.save(screenshot, "PNG");
            std::fprintf(saved ? stdout : stderr, "%s %s\n", saved ? "saved" : "cannot save",
                         screenshot.toLocal8Bit().constData());
            // Ends exec() with this code, so a calling script sees 1 when the picture could not be
            // written. Without the option no such timer exists and the gallery runs until it is
            // closed.
            application.exit(saved ? 0 : 1);
        });
    }
    return application.exec();
}
