/*
 * Draws the rows of the catalog browser's list: a base row with icon, name, details and path, and
 * on it a plain row with its action buttons and a converted row with counters and an accordion of
 * destinations. reloadContent fills a row from its location and any summary at hand, calls
 * updateView to put the texts and states into the widgets, and then asks the delegate for a
 * summary if one is needed. The answer comes back through applyCatalogInfoAnswer, which runs the
 * same steps again. Rows are reused for other catalogs, so updateView has to set every state anew,
 * and clicks go out through cellViewDelegate.
 */
#include "app/src/UI/VolumeBrowser/Views/CatalogBrowserCellViews.h"

#include "app/src/UI/Conversion/Views/ConversionViewParts.h"
#include "catalog-library/Catalogs/Conversion/CatalogCreatorResult.h"
#include "core/Localization/Localized.h"
#include "ui-controls/Foundation/UIKitResources.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace quor {

namespace {

const QColor kTitleColor(236, 236, 236);    // TableCellTitleFontColor
const QColor kSubtitleColor(150, 150, 150); // TableCellSubtitleFontColor
const QColor kGenericBlue(64, 156, 255);    // GenericBlue

// One styled run of plain text.
QString run(const std::string& text, const QColor& color, int weight) {
    // The text goes in last: arg replaces the lowest marker left, so a catalog name that itself
    // holds "%1" is not filled with the colour or the weight. It is escaped because the labels
    // read rich text, where a "<" in a name would start a tag.
    return QStringLiteral("<span style=\"color:%1;font-weight:%2\">%3</span>")
        .arg(color.name())
        .arg(weight)
        .arg(QString::fromStdString(text).toHtmlEscaped());
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

const QString& cloudToolTip() {
    // Looked up at the first call and kept for the run.
    static const QString tip =
        text(localized("CatalogBrowser.Tooltip.CloudSynchro",
                       "A tooltip for the cloud icon next to a synchronized catalog name. "
                       "Indicates that the catalog has an active synchronization in the cloud."));
    return tip;
}

QPixmap badge(const QColor& color, const QString& glyph) {
    QPixmap pixmap(18, 18);
    // The pixels of a new QPixmap are undefined, so the corners round the disc must be cleared
    // first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(1, 1, 16, 16));
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(11);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 18, 18), Qt::AlignCenter, glyph);
    return pixmap;
}

// A one-line label of plain text that shortens it to its width (in the middle for a path, at the
// end for a sentence) and never asks for more room than its height; the whole text is its tool tip.
class ShorteningLabel : public QLabel {
public:
    ShorteningLabel(Qt::TextElideMode mode, QWidget* parent) : QLabel(parent), _mode(mode) {
        setTextFormat(Qt::PlainText);
        // Ignored makes the layout disregard the text's own width and hand the label whatever room
        // there is, so a long path cannot widen the row.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    // The whole text is kept beside the shown one, so that a label that grows wider again can show
    // more of it.
    void setWholeText(const QString& text) {
        _whole = text;
        setToolTip(text);
        shorten();
    }
    // QLabel's own minimum would follow the text; a width of 0 lets the row shrink below it, while
    // the height still holds one line.
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        shorten();
    }

private:
    // Always shortens from _whole, never from the text on show, or each resize would cut further.
    // The width is at least 1 because a label may have none before its first layout. Setting the
    // text during a resize starts no loop, since the label's width does not depend on it.
    void shorten() { setText(fontMetrics().elidedText(_whole, _mode, std::max(1, width()))); }

    Qt::TextElideMode _mode;
    QString _whole;
};

QPushButton* smallButton(const QString& title, QWidget* parent, const char* name) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(name);
    // The button takes the focus by Tab as well as by click; the style sheet draws its own focus
    // outline because the button has no border.
    button->setFocusPolicy(Qt::StrongFocus);
    button->setStyleSheet(
        "QPushButton{color:#f0f0f0;background:#2a6fd6;border:none;border-radius:4px;padding:4px 10px;}"
        "QPushButton:focus{outline:1px solid #9cc3ff;}");
    return button;
}

} // namespace

// Draws a type's icon at its first use and returns the cached one afterwards. The mutex covers the
// lookup, the drawing and the insertion, so two threads never draw the same type twice. The
// returned QImage shares its pixels with the cached one until either is changed.
QImage catalogTypeIcon(CatalogType type) {
    static std::mutex mutex;
    static std::map<CatalogType, QImage> icons;
    std::lock_guard lock(mutex);
    if (auto found = icons.find(type); found != icons.end())
        return found->second;
    QImage image(128, 128, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Spreads the types round the colour circle: raw value 1 gives hue 47, raw value 8 gives 376 %
    // 360 = 16. 47 and 360 have no common factor, so hues repeat only after 360 consecutive raw
    // values.
    const int hue = (catalog_type::rawValue(type) * 47) % 360;
    painter.setBrush(QColor::fromHsv(hue, 140, 200));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(8, 8, 112, 112), 24, 24);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(40);
    painter.setFont(font);
    // A type without a short code gets a question mark.
    const auto code = catalog_type::shortCode(type);
    painter.drawText(QRectF(8, 8, 112, 112), Qt::AlignCenter,
                     code ? QString::fromUtf8(code->data(), static_cast<int>(code->size()))
                          : QStringLiteral("?"));
    // The painter must be done before the image is copied, so that the cache and the caller share
    // the finished pixels.
    painter.end();
    icons.emplace(type, image);
    return image;
}

// ---------------------------------------------------------------------------------------------------
// Base row

CatalogBrowserTableCellView::CatalogBrowserTableCellView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 16, 6);
    layout->setSpacing(12);
    _icon = new QLabel(this);
    _icon->setFixedSize(40, 40);
    // Icons come at 128 by 128 pixels and are scaled down to the label's 40 by 40.
    _icon->setScaledContents(true);
    layout->addWidget(_icon);

    _nameStack = new QWidget(this);
    auto* names = new QVBoxLayout(_nameStack);
    names->setContentsMargins(0, 0, 0, 0);
    names->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    _textField = new QLabel(_nameStack);
    _textField->setObjectName("catalogName");
    _textField->setTextFormat(Qt::RichText);
    _cloud = new QLabel(_nameStack);
    _cloud->setPixmap(badge(QColor(90, 160, 230), QStringLiteral("☁")));
    _warning = new QLabel(_nameStack);
    _warning->setObjectName("warningButton");
    _warning->setPixmap(badge(QColor(220, 140, 30), QStringLiteral("!")));
    _openInputFile = new QToolButton(_nameStack);
    _openInputFile->setObjectName("openInputFile");
    _openInputFile->setText(QStringLiteral("↗"));
    _openInputFile->setAutoRaise(true);
    // Shown only while the pointer is over the row, see enterEvent and leaveEvent.
    _openInputFile->hide();
    // The delegate and the location are read at the click, not when the row is made, since both
    // are set later and change when the row is reused.
    connect(_openInputFile, &QToolButton::clicked, this, [this] {
        if (cellViewDelegate)
            cellViewDelegate->revealCatalog(catalogLocationItem);
    });
    nameLine->addWidget(_textField);
    nameLine->addWidget(_cloud);
    nameLine->addWidget(_warning);
    nameLine->addWidget(_openInputFile);
    // The stretch keeps the badges next to the name. It also gives up the room for the reveal
    // button when that appears, so the name does not move.
    nameLine->addStretch(1);
    names->addLayout(nameLine);
    _details = new QLabel(_nameStack);
    _details->setObjectName("catalogDetails");
    _details->setTextFormat(Qt::RichText);
    names->addWidget(_details);
    // _reason and _path must be ShorteningLabels: reloadContent and the plain row's updateView
    // cast them back with static_cast, unchecked.
    _reason = new ShorteningLabel(Qt::ElideRight, _nameStack);
    _reason->setObjectName("refusalReason");
    _reason->setStyleSheet(QStringLiteral("color:%1;").arg(kSubtitleColor.name()));
    _reason->hide();
    names->addWidget(_reason);
    // Two catalogs of one name (two conversions' outputs) are told apart by where they lie.
    _path = new ShorteningLabel(Qt::ElideMiddle, _nameStack);
    _path->setObjectName("catalogPath");
    QFont pathFont = _path->font();
    // A font set in pixels has a point size of -1, so it is scaled by its pixels: 15 becomes 12,
    // and 9 would become 7 but is held at 8.
    if (pathFont.pointSizeF() > 0)
        pathFont.setPointSizeF(pathFont.pointSizeF() * 0.8);
    else
        pathFont.setPixelSize(std::max(8, pathFont.pixelSize() * 4 / 5));
    _path->setFont(pathFont);
    _path->setStyleSheet(QStringLiteral("color:%1;").arg(kSubtitleColor.name()));
    names->addWidget(_path);
    // The stretch factor gives the name side all spare width; the trailing part keeps the width of
    // its content.
    layout->addWidget(_nameStack, 1);

    // Empty here. The derived rows put their buttons into it, and the converted row relies on its
    // layout being a QHBoxLayout.
    _trailing = new QWidget(this);
    auto* trailing = new QHBoxLayout(_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_trailing);
}

// False for a row without a location or without a path, so an answer for any catalog is refused
// there.
bool CatalogBrowserTableCellView::showsURL(const std::filesystem::path& url) const {
    return catalogLocationItem && catalogLocationItem->url && *catalogLocationItem->url == url;
}

// Works out nameStr and detailStr without touching a widget; updateView shows them. Uses
// cellViewDelegate and catalogLocationItem unchecked, so callers test both first.
void CatalogBrowserTableCellView::fillTexts() {
    auto& controller = cellViewDelegate->browserController();
    // rowTexts fills local and cannot as well as the texts. The row takes these two over only when
    // it holds a summary.
    CatalogInfoWarningStruct local;
    bool cannot = false;
    const auto texts = controller.rowTexts(*catalogLocationItem, catalogInfo, local, cannot);
    nameStr = run(texts.name, kTitleColor, 400);
    if (!texts.versionSuffix.empty())
        nameStr += run(texts.versionSuffix, kSubtitleColor, 300);
    // Without a summary the detail line stays empty until the answer arrives.
    detailStr.clear();
    if (catalogInfo) {
        // One photo, one video: the singular.
        const std::int64_t photos = texts.photoCount.value_or(0);
        const std::int64_t videos = texts.videoCount.value_or(0);
        // The space and the comma belong to the localized words, not to the code: one photo and
        // three videos give "1", " photo, ", "3", " videos". Zero takes the plural. The numbers
        // are bold in the title colour, the words light blue.
        detailStr =
            run(std::to_string(photos), kTitleColor, 700) +
            run(photos == 1
                    ? localized("VolumeBrowser.Cell.OnePhoto",
                                "Part of the subtitle '1 photo, yy videos' in the VolumeBrowser cell.",
                                " photo, ")
                    : localized(" photos, ",
                                "Part of the subtitle 'xx photos, yy videos' in the VolumeBrowser cell."),
                kGenericBlue, 300) +
            run(std::to_string(videos), kTitleColor, 700) +
            run(videos == 1
                    ? localized("VolumeBrowser.Cell.OneVideo",
                                "Part of the subtitle 'xx photos, 1 video' in the VolumeBrowser cell.",
                                " video")
                    : localized(" videos",
                                "Part of the subtitle 'xx photos, yy videos' in the VolumeBrowser cell."),
                kGenericBlue, 300);
        // A warning already held (restored for the path) keeps its text.
        if (!hasWarning.warningEnable)
            hasWarning = local;
        cannotBeProcessed = cannot;
    }
}

// Fills the row from its location, first with what is known now and then, through a request, with
// what has to be read. A row without a location, a path or a delegate is left as it is.
void CatalogBrowserTableCellView::reloadContent() {
    if (!catalogLocationItem || !cellViewDelegate || !catalogLocationItem->url)
        return;
    _icon->setPixmap(QPixmap::fromImage(catalogTypeIcon(catalogLocationItem->type)));
    const QString path = text(catalogLocationItem->url->string());
    static_cast<ShorteningLabel*>(_path)->setWholeText(path);
    _textField->setToolTip(path);
    fillTexts();
    // Off as long as there is no summary; applyCatalogInfoAnswer sets it when one arrives, while
    // the tool tip's text stays.
    hasActiveCloudSynchronization = {catalogInfo && catalogInfo->hasActiveCloudSynchronization,
                                     cloudToolTip().toStdString()};
    updateView();
    // Asked last, so that this method's texts cannot overwrite an answer. A refused library is not
    // asked about; a row that holds a summary asks again only when wantsSummary is set.
    if (!refusal && (!catalogInfo || wantsSummary))
        cellViewDelegate->requestCatalogInfo(*catalogLocationItem->url, rowIndex);
}

// Takes the answer to a request from reloadContent. With neither a summary nor a failure nothing
// changes, and wantsSummary stays set for the next reload.
void CatalogBrowserTableCellView::applyCatalogInfoAnswer(const std::optional<CatalogInfo>& info, bool failed,
                                                         const std::filesystem::path& url) {
    // A reused row shows another catalog: the answer is not its own.
    if (!showsURL(url) || !cellViewDelegate)
        return;
    if (info) {
        // takeSummary decides how much of the answer the row keeps, so it has to run before
        // fillTexts reads catalogInfo.
        takeSummary(*info);
        wantsSummary = false;
        fillTexts();
        hasActiveCloudSynchronization.isEnabled = info->hasActiveCloudSynchronization;
        updateView();
    } else if (failed) {
        // Marked first, because the plain row's markDamaged writes the hasWarning that is then
        // stored. It is stored under the path, not in the row, so that it outlasts the row's reuse
        // for another catalog.
        markDamaged(url);
        cellViewDelegate->browserController().setWarningForPath(url.string(), hasWarning);
    }
}

// Only the part shared by both kinds of row; the derived versions call it first and then set their
// own widgets.
void CatalogBrowserTableCellView::updateView() {
    _textField->setText(nameStr);
    _details->setText(detailStr);
    _cloud->setVisible(hasActiveCloudSynchronization.isEnabled);
    if (hasActiveCloudSynchronization.localizedDescription)
        _cloud->setToolTip(text(*hasActiveCloudSynchronization.localizedDescription));
}

void CatalogBrowserTableCellView::enterEvent(QEnterEvent* event) {
    _openInputFile->show();
    QWidget::enterEvent(event);
}

void CatalogBrowserTableCellView::leaveEvent(QEvent* event) {
    _openInputFile->hide();
    QWidget::leaveEvent(event);
}

// Paints the whole background itself, slightly transparent (220 of 255), and a line along the
// bottom edge that parts the row from the next.
void CatalogBrowserTableCellView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 26, 220));
    painter.setPen(QColor(60, 60, 64));
    painter.drawLine(rect().bottomLeft(), rect().bottomRight());
}

// ---------------------------------------------------------------------------------------------------
// Plain row

CatalogBrowserDefaultCellView::CatalogBrowserDefaultCellView(QWidget* parent)
    : CatalogBrowserTableCellView(parent) {
    setObjectName(identifier);
    _convert = smallButton(text(localized("VolumeBrowser.BrowserCell.Action.LR.Convert",
                                          "The LR CONVERT action in the catalog cell. Use capitals.")),
                           _trailing, "convertButton");
    _upgrade = smallButton(text(localized("Alert.CatalogError.CatalogNeedsUpdating.ShortMessage",
                                          "Simple message about Catalog Needs Updating explanation text")),
                           _trailing, "upgradeInApertureButton");
    // Replaces the whole style sheet from smallButton, not just its background, so the rest of the
    // look is repeated here.
    _upgrade->setStyleSheet(
        "QPushButton{color:#f0f0f0;background:#8a5a14;border:none;border-radius:4px;padding:4px "
        "10px;}");
    _notSupported = new QLabel(text(localized("VolumeBrowser.BrowserCell.NotSupported",
                                              "What a row says of a library that is not read, in place of "
                                              "its CONVERT action",
                                              "Not supported")),
                               _trailing);
    _notSupported->setObjectName("notSupportedLabel");
    _notSupported->setStyleSheet(QStringLiteral("color:%1;").arg(kSubtitleColor.name()));
    _trailing->layout()->addWidget(_convert);
    _trailing->layout()->addWidget(_upgrade);
    _trailing->layout()->addWidget(_notSupported);
    // Hidden until updateView knows the row's state; a new row shows its convert button only.
    _upgrade->hide();
    _notSupported->hide();
    connect(_convert, &QPushButton::clicked, this, [this] {
        if (cellViewDelegate)
            cellViewDelegate->convertCurrentCatalog(catalogLocationItem, false, CatalogType::Unknown);
    });
    // The update itself is not done here: the click reveals the catalog, by the same call as the
    // small arrow button.
    connect(_upgrade, &QPushButton::clicked, this, [this] {
        if (cellViewDelegate)
            cellViewDelegate->revealCatalog(catalogLocationItem);
    });
}

// Chooses among three looks: refused, to be updated, or ready to convert. A refusal goes before
// the other two and returns early. Each branch sets all the widgets the other one changes, or a
// reused row would keep parts of the catalog it showed before.
void CatalogBrowserDefaultCellView::updateView() {
    CatalogBrowserTableCellView::updateView();
    if (refusal) {
        // Listed, not offered: the reason on the detail line, in full in the tool tips.
        const QString reason = text(*refusal);
        _warning->show();
        _warning->setToolTip(reason);
        _details->hide();
        static_cast<ShorteningLabel*>(_reason)->setWholeText(reason);
        _reason->show();
        _notSupported->setToolTip(reason);
        _notSupported->show();
        _convert->hide();
        _upgrade->hide();
        return;
    }
    _reason->hide();
    _details->show();
    _notSupported->hide();
    _warning->setVisible(hasWarning.warningEnable);
    _warning->setToolTip(text(hasWarning.warningDescription));
    // The two buttons share one place: exactly one of them is visible on a row that is not
    // refused.
    _convert->setVisible(!cannotBeProcessed);
    _upgrade->setVisible(cannotBeProcessed);
}

void CatalogBrowserDefaultCellView::markDamaged(const std::filesystem::path& url) {
    // A catalog that cannot be read is no catalog to update: the row says so and offers nothing.
    hasWarning.warningEnable = true;
    // Names the file only, without its folders; the path line below shows those.
    hasWarning.warningDescription =
        fillLocalizedFormat(localized("ConversionController.Error.DamagedCatalog",
                                      "The detail shown when a catalog file is damaged. Takes 1 %@ parameter "
                                      "that is the file's name",
                                      "This catalog file is damaged and cannot be read: %@"),
                            {url.filename().string()});
    cannotBeProcessed = true;
    // The widgets are set directly because applyCatalogInfoAnswer does not call updateView after a
    // failure.
    _warning->show();
    _warning->setToolTip(text(hasWarning.warningDescription));
    // The detail label reads rich text and the message holds a file name, so it is escaped here;
    // the tool tip above gets it as it is.
    _details->setText(text(hasWarning.warningDescription).toHtmlEscaped());
    _convert->hide();
    _upgrade->hide();
}

// ---------------------------------------------------------------------------------------------------
// Converted row

namespace {

// The name of the picture of a converted copy of `kind` in the accordion.
QString convertedIconName(CatalogType kind) {
    // Both the registration of the pictures and the accordion's items build the name here, so the
    // two cannot drift apart.
    return QStringLiteral("ConvertedCatalogIcon%1").arg(catalog_type::rawValue(kind));
}

// The destination kinds other than Lightroom and the folder tree, whose submenus come after theirs.
std::vector<CatalogType> otherDestinationKinds() {
    // Keeps the order of destinationTypes. submenuTarget numbers the kinds by their place in this
    // list.
    std::vector<CatalogType> kinds;
    for (CatalogType kind : catalog_type::destinationTypes())
        if (kind != CatalogType::Lightroom && kind != CatalogType::FileSystem)
            kinds.push_back(kind);
    return kinds;
}

// The destination pictures of the accordion, drawn once and registered under the names its items
// use.
void registerAccordionImages() {
    // The static's initializer runs once, however many rows are made, even if the first ones were
    // made on several threads.
    static const bool registered = [] {
        for (CatalogType kind : catalog_type::destinationTypes())
            uikit::setNamedImage(convertedIconName(kind),
                                 CatalogBrowserConvertedCellView::destinationPicture(kind));
        return true;
    }();
    (void)registered;
}

// The kind's name under its picture in the accordion: the name its destination tab shows.
QString destinationCaption(CatalogType kind) {
    return QString::fromStdString(catalog_type::description(kind));
}

// Builds one accordion entry. A null key gives an entry without a title, as for the main buttons,
// whose picture already holds the name. The action and the kind travel as integers in QVariants
// and are turned back in triggerAction, so both sides must agree on these conversions.
uikit::AccordionItem item(const QString& icon, const char* key, const char* comment, uikit::ButtonKind kind,
                          int target, BrowseActionDescriptor action, CatalogType subject,
                          std::vector<uikit::AccordionItem> content = {}) {
    return uikit::AccordionItem(icon, std::move(content), key ? text(localized(key, comment)) : QString(),
                                kind, target, QVariant(static_cast<int>(action)),
                                QVariant(catalog_type::rawValue(subject)));
}

} // namespace

QImage CatalogBrowserConvertedCellView::destinationPicture(CatalogType destination) {
    // The conversion screen's pictures of the kinds, drawn once for the application.
    installConversionArtwork();
    const QString caption = destinationCaption(destination);
    QFont font = QApplication::font();
    font.setPixelSize(10);
    const QFontMetricsF metrics(font);
    constexpr double side = 28, gap = 2;
    // At least as wide as the picture, and otherwise the caption with 2 units to spare on each
    // side: a caption of 50.3 gives 54.3, rounded up to 55, one of 20 gives 28.
    const double width = std::ceil(std::max(side, metrics.horizontalAdvance(caption) + 4));
    const double height = std::ceil(side + gap + metrics.height());
    // Drawn at twice the size, for screens of that density.
    constexpr double ratio = 2;
    QImage image(static_cast<int>(width * ratio), static_cast<int>(height * ratio),
                 QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so that all drawing below is in logical units: a width of 55
    // is 110 pixels in the image.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // A kind without a picture of its own is shown by its application icon.
    const QImage picture = catalogKindPicture(destination).value_or(applicationIcon(destination));
    // Centred over the caption: with a width of 55 the picture starts at 13.5.
    painter.drawImage(QRectF((width - side) / 2, 0, side, side), picture);
    painter.setFont(font);
    painter.setPen(QColor(220, 220, 220));
    painter.drawText(QRectF(0, side + gap, width, height - side - gap), Qt::AlignHCenter | Qt::AlignTop,
                     caption);
    return image;
}

// Gives the number by which the accordion finds a destination's button. The other kinds get 20,
// 30, 40 and so on, which leaves room for their entries: the third has 40, with reveal at 41 and
// redo at 42. A kind that is no destination gives -1.
int CatalogBrowserConvertedCellView::submenuTarget(CatalogType destination) {
    if (destination == CatalogType::Lightroom)
        return kLightroomSubmenu;
    if (destination == CatalogType::FileSystem)
        return kFolderSubmenu;
    const auto others = otherDestinationKinds();
    const auto found = std::find(others.begin(), others.end(), destination);
    if (found == others.end())
        return -1;
    return 20 + 10 * static_cast<int>(found - others.begin());
}

CatalogBrowserConvertedCellView::CatalogBrowserConvertedCellView(QWidget* parent)
    : CatalogBrowserTableCellView(parent) {
    setObjectName(identifier);
    // The items below name their pictures, so the pictures are registered before the accordion
    // loads.
    registerAccordionImages();
    using uikit::ButtonKind;
    const auto lr = CatalogType::Lightroom;
    const auto folder = CatalogType::FileSystem;
    // One model serves every converted row, with a main button for each destination;
    // configureDestination later hides those the catalog has no use for. Targets of the content
    // entries must differ across the whole model: these two sections use 0, 1, 2, 4 and 6, the
    // other kinds count from 21.
    _model = {
        item(convertedIconName(lr), nullptr, nullptr, ButtonKind::main, kLightroomSubmenu,
             BrowseActionDescriptor::none, lr,
             {item("", "VolumeBrowser.BrowserCell.Action.LR.RevealInFinder",
                   "The REVEAL IN FINDER Action in the LR cell submenu. Use capitals.", ButtonKind::content,
                   0, BrowseActionDescriptor::gotoConvertedCatalog, lr),
              item("", "VolumeBrowser.BrowserCell.Action.LR.Open",
                   "The OPEN Action in the LR cell submenu. Use capitals.", ButtonKind::content, 1,
                   BrowseActionDescriptor::openConvertedCatalog, lr),
              item("", "VolumeBrowser.BrowserCell.Action.LR.Redo",
                   "The REDO CONVERSION Action in the LR cell submenu. Use capitals.", ButtonKind::content, 2,
                   BrowseActionDescriptor::convert, lr)}),
        item(convertedIconName(folder), nullptr, nullptr, ButtonKind::main, kFolderSubmenu,
             BrowseActionDescriptor::none, folder,
             {item("", "VolumeBrowser.BrowserCell.Action.Folder.RevealInFinder",
                   "The REVEAL IN FINDER Action in the LR cell submenu. Use capitals.", ButtonKind::content,
                   4, BrowseActionDescriptor::gotoConvertedCatalog, folder),
              item("", "VolumeBrowser.BrowserCell.Action.Folder.Redo",
                   "The REDO CONVERSION Action in the Folders cell submenu. Use capitals.",
                   ButtonKind::content, 6, BrowseActionDescriptor::convert, folder)}),
    };
    // A row converted into another kind shows that kind's picture, not Lightroom's.
    for (CatalogType kind : otherDestinationKinds()) {
        const int target = submenuTarget(kind);
        _model.push_back(
            item(convertedIconName(kind), nullptr, nullptr, ButtonKind::main, target,
                 BrowseActionDescriptor::none, kind,
                 {item("", "VolumeBrowser.BrowserCell.Action.Other.RevealInFinder",
                       "The SHOW IN FILES Action in a converted copy's submenu. Use capitals.",
                       ButtonKind::content, target + 1, BrowseActionDescriptor::gotoConvertedCatalog, kind),
                  item("", "VolumeBrowser.BrowserCell.Action.Other.Redo",
                       "The REDO CONVERSION Action in a converted copy's submenu. Use capitals.",
                       ButtonKind::content, target + 2, BrowseActionDescriptor::convert, kind)}));
    }

    // The base row made this layout as a QHBoxLayout; the cast is needed for addSpacerItem.
    auto* layout = static_cast<QHBoxLayout*>(_trailing->layout());
    _information = new QWidget(_trailing);
    _information->setObjectName("catalogInformationStackView");
    auto* information = new QHBoxLayout(_information);
    information->setContentsMargins(0, 0, 0, 0);
    static const char* names[] = {"masterCount", "versionCount", "videoCount", "albumCount", "faceCount"};
    // The summary's face count is the catalog's named people.
    static const char* captions[] = {"Masters", "Versions", "Videos", "Albums", "People"};
    // The names, the captions and the values in setCounters are matched by index alone, so all
    // three lists must keep the same order and the length of _counters.
    for (std::size_t index = 0; index < _counters.size(); ++index) {
        auto* counter = new QLabel(QStringLiteral("0"), _information);
        counter->setObjectName(names[index]);
        counter->setToolTip(QString::fromLatin1(captions[index]));
        counter->setMinimumWidth(36);
        counter->setAlignment(Qt::AlignCenter);
        counter->setStyleSheet("color:#d0d0d0;");
        information->addWidget(counter);
        _counters[index] = counter;
    }
    layout->addWidget(_information);
    _getInfo = smallButton(QStringLiteral("i"), _trailing, "getInfo");
    layout->addWidget(_getInfo);
    // Makes the same call as the convert button, but with true as its second argument.
    connect(_getInfo, &QPushButton::clicked, this, [this] {
        if (cellViewDelegate)
            cellViewDelegate->convertCurrentCatalog(catalogLocationItem, true, CatalogType::Unknown);
    });

    _moreInfoLeading = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Minimum);
    // The layout owns the spacer from here on; the pointer is kept to change its width during the
    // slide.
    layout->addSpacerItem(_moreInfoLeading);
    _informationAnimation = new QVariantAnimation(this);
    _informationAnimation->setDuration(200);
    _informationAnimation->setEasingCurve(QEasingCurve::InOutQuad);
    connect(_informationAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { applyInformationProgress(value.toDouble()); });
    // Sets the end state exactly, with the counters fully shown or hidden, whatever the last
    // step's value was. Stopping a slide early does not emit finished, so a reversed slide cannot
    // jump to its end.
    connect(_informationAnimation, &QVariantAnimation::finished, this,
            [this] { applyInformationProgress(_informationShown ? 0.0 : 1.0); });

    _accordion = new uikit::ButtonBarAccordion(_trailing);
    _accordion->setObjectName("convertedCatalogsAccordion");
    _accordion->dataSourceDelegate = this;
    _accordion->actionDelegate = this;
    _accordion->collapseExpandDelegate = this;
    // Asks this row for its items through accordionItems, so the model and the delegates have to
    // be set before. The buttons sized below exist only after it.
    _accordion->reloadData();
    // Each destination's button takes its picture's size, the name under it included.
    for (CatalogType kind : catalog_type::destinationTypes()) {
        auto* submenu = _accordion->button(submenuTarget(kind));
        if (!submenu)
            continue;
        // The pictures have two pixels to a unit, so the logical size is what the button needs;
        // the pixel size would make it twice as large.
        const QSizeF size = submenu->image().deviceIndependentSize();
        submenu->setWidthConstraint(
            uikit::WidthConstraint{uikit::WidthConstraint::Relation::equal, std::ceil(size.width())});
        submenu->setFixedHeight(static_cast<int>(std::ceil(size.height())));
        submenu->setAccessibleName(destinationCaption(kind));
    }
    layout->addWidget(_accordion);

    // Converting again into any destination, as from the plain row.
    _convert = smallButton(text(localized("VolumeBrowser.BrowserCell.Action.LR.Convert",
                                          "The LR CONVERT action in the catalog cell. Use capitals.")),
                           _trailing, "convertButton");
    layout->addWidget(_convert);
    connect(_convert, &QPushButton::clicked, this, [this] {
        if (cellViewDelegate)
            cellViewDelegate->convertCurrentCatalog(catalogLocationItem, false, CatalogType::Unknown);
    });
}

// The first summary is taken whole. A row that already holds one takes only the application's
// version from a later answer, so its other figures do not change.
void CatalogBrowserConvertedCellView::takeSummary(const CatalogInfo& info) {
    if (!catalogInfo) {
        catalogInfo = info;
        return;
    }
    catalogInfo->appVersion = info.appVersion;
}

std::vector<uikit::AccordionItem>
CatalogBrowserConvertedCellView::accordionItems(uikit::ButtonBarAccordion*) {
    return _model;
}

// The way back from item(): the integers in the clicked entry become an action and a kind again,
// and the delegate gets them with the row's catalog. A raw value that belongs to no kind is passed
// on as Unknown.
void CatalogBrowserConvertedCellView::triggerAction(uikit::ButtonBarAccordionButton* button) {
    if (!button || !button->accordionItem || !cellViewDelegate)
        return;
    const auto& clicked = *button->accordionItem;
    const auto action = static_cast<BrowseActionDescriptor>(clicked.actionDescriptor.toInt());
    const auto subject = catalog_type::fromRawValue(clicked.subject.toInt()).value_or(CatalogType::Unknown);
    cellViewDelegate->triggerAction(action, subject, catalogLocationItem, catalogInfo);
}

void CatalogBrowserConvertedCellView::collapseStatusChanged(uikit::CollapseStatus status,
                                                            uikit::ButtonBarAccordion*) {
    // The counters make room while a section of the accordion is open. The "prepare" status starts
    // the slide; the closing status only settles a state the slide has not reached yet.
    switch (status) {
    case uikit::CollapseStatus::prepareAtLeastOneOpened:
    case uikit::CollapseStatus::endAtLeastOneOpened:
        // Both opening statuses ask for the same state, so the second finds the slide under way or
        // done and changes nothing.
        setInformationShown(false, !skipAnimations);
        break;
    case uikit::CollapseStatus::prepareAllClosed:
    case uikit::CollapseStatus::allClosed:
        setInformationShown(true, !skipAnimations);
        break;
    }
}

// Slides the counters in or out, or sets them at once. Progress runs from 0, fully shown, to 1,
// fully hidden.
void CatalogBrowserConvertedCellView::setInformationShown(bool shown, bool animated) {
    const bool running = _informationAnimation->state() == QAbstractAnimation::Running;
    // A request without animation for the state a running slide is heading to still goes through:
    // it stops the slide and jumps to its end.
    if (shown == _informationShown && (animated || !running))
        return; // already there, or on its way
    _informationShown = shown;
    _informationAnimation->stop();
    const double target = shown ? 0.0 : 1.0;
    if (!animated) {
        applyInformationProgress(target);
        return;
    }
    // From wherever a slide the other way left it.
    _informationAnimation->setStartValue(_informationProgress);
    // A slide turned round at 0.4 runs from 0.4 and does not jump to an end first. It takes the
    // full 200 ms, however short the way is.
    _informationAnimation->setEndValue(target);
    _informationAnimation->start();
}

// Applies one step of the slide and remembers it, so that setInformationShown can start the next
// slide from there.
void CatalogBrowserConvertedCellView::applyInformationProgress(double progress) {
    _informationProgress = progress;
    if (progress <= 0.0) {
        // The limit is lifted when fully shown, so that the counters can grow with their numbers.
        _information->setMaximumWidth(QWIDGETSIZE_MAX);
        _information->show();
    } else if (progress >= 1.0) {
        _information->setMaximumWidth(0);
        // Hidden as well as narrowed, so that the layout drops the spacing beside it too.
        _information->hide();
    } else {
        const int natural = _information->sizeHint().width();
        // The added 0.5 rounds to the nearest pixel: 201 units wide at progress 0.5 gives 100.5,
        // which becomes 101.
        _information->setMaximumWidth(static_cast<int>(natural * (1.0 - progress) + 0.5));
        _information->show();
    }
    // As the counters go, a gap in front of the accordion opens, from 0 to 9: at progress 0.5 it
    // is 4.5, rounded to 5.
    _moreInfoLeading->changeSize(static_cast<int>(9 * progress + 0.5), 0, QSizePolicy::Fixed,
                                 QSizePolicy::Minimum);
    // Changing a spacer's size does not tell its layout, so without this the new width would not
    // be seen.
    _trailing->layout()->invalidate();
}

// A count that is not given leaves its label as it stands, and that is "0" in a new row. A zero is
// drawn at about a third of the strength, so that the real numbers stand out.
void CatalogBrowserConvertedCellView::setCounters(const CatalogRowConfiguration& configuration) {
    const std::array<std::optional<std::int64_t>, 5> values = {
        configuration.masterCount, configuration.versionCount, configuration.videoCount,
        configuration.albumCount, configuration.faceCount};
    for (std::size_t index = 0; index < values.size(); ++index) {
        if (!values[index])
            continue;
        _counters[index]->setText(QString::number(*values[index]));
        _counters[index]->setStyleSheet(*values[index] > 0 ? "color:#d0d0d0;"
                                                           : "color:rgba(208,208,208,77);");
    }
}

// Sets up one destination's button for the row's catalog; the controller decides whether it is
// shown and what its tool tip says. It does nothing for a row without location or delegate, or for
// a destination the accordion has no button for.
void CatalogBrowserConvertedCellView::configureDestination(CatalogType destination) {
    if (!catalogLocationItem || !cellViewDelegate)
        return;
    _accordion->applyCollapseState(false);
    auto* submenu = _accordion->button(submenuTarget(destination));
    if (!submenu)
        return;
    const auto state =
        cellViewDelegate->browserController().conversionButtons(*catalogLocationItem, destination);
    submenu->setVisible(state.submenuVisible);
    if (state.submenuVisible && submenu->accordionItem) {
        // The tool tip belongs to the converted copy, so it is written anew each time the button
        // is shown.
        submenu->accordionItem->toolTipInfo = {text(state.toolTipTitle), text(state.toolTipSubtitle)};
        submenu->setShowToolTip(true);
    }
}

// Runs for a reload and again when a summary arrives, so both bring the counters back and go
// through every destination.
void CatalogBrowserConvertedCellView::updateView() {
    CatalogBrowserTableCellView::updateView();
    _warning->hide();                 // this row does not show the warning state
    setInformationShown(true, false); // a reused row starts with every section closed
    for (CatalogType kind : catalog_type::destinationTypes())
        configureDestination(kind);
    // Unlike the plain row, no update button takes its place when the catalog cannot be processed.
    _convert->setVisible(!cannotBeProcessed);
}

} // namespace quor
