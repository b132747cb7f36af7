#include "ui-controls/AboutDialog/AboutWindowViewController.h"

#include "ui-controls/Foundation/QuorUIViewHelper.h"
#include "ui-controls/Foundation/UIKitResources.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLinearGradient>
#include <QPainter>
#include <QShowEvent>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace quor::uikit {

namespace fs = std::filesystem;

namespace {

const QString kBoundsOrigin = QStringLiteral("boundsOrigin");

// The function-local static gives one opener for the whole process, created empty on first use;
// openUrl() reads it and setUrlOpener() replaces it.
std::function<bool(const QUrl&)>& urlOpener() {
    static std::function<bool(const QUrl&)> opener;
    return opener;
}

// An installed opener takes the place of the desktop entirely: its answer is returned even when it
// is false, with no second attempt through QDesktopServices.
bool openUrl(const QUrl& url) {
    if (urlOpener()) {
        return urlOpener()(url);
    }
    return QDesktopServices::openUrl(url);
}

// A missing file, an unreadable one, malformed JSON and a top-level array all give an empty
// object, so the caller sees only keys that are not found.
QJsonObject readJson(const Bundle& bundle, std::string_view name, std::string_view subfolder = {}) {
    const auto file = bundle.url(name, "json", subfolder);
    if (!file) {
        return {};
    }
    QFile input(QString::fromStdString(file->string()));
    if (!input.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll());
    return document.isObject() ? document.object() : QJsonObject();
}

// A string value of a dictionary (only strings count).
std::optional<QString> stringValue(const QJsonObject& dictionary, const QString& key) {
    const QJsonValue value = dictionary.value(key);
    // A missing key yields an undefined value, which is not a string either, so both cases end
    // here.
    if (!value.isString()) {
        return std::nullopt;
    }
    return value.toString();
}

// Fills "%@" placeholders in order.
QString fillPlaceholders(QString format, const QStringList& values) {
    // "Version %@ - %@" with 2.1 and 345 becomes "Version 2.1 - 345". Surplus values are dropped;
    // surplus placeholders stay in the text.
    for (const QString& value : values) {
        const auto at = format.indexOf(QStringLiteral("%@"));
        if (at < 0) {
            break;
        }
        format.replace(at, 2, value);
    }
    return format;
}

// Reads one of our HTML documents; an error is logged and gives nothing.
std::unique_ptr<QTextDocument> readDocument(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly)) {
        QUOR_LOG_ERROR(
            uiKitLogger(), "Got an error in the AboutDialog {}",
            (QStringLiteral("cannot read ") + file.fileName() + QStringLiteral(": ") + file.errorString())
                .toStdString());
        return nullptr;
    }
    auto document = std::make_unique<QTextDocument>();
    document->setHtml(QString::fromUtf8(file.readAll()));
    return document;
}

} // namespace

AboutBundle AboutBundle::main() {
    return fromFolder(Bundle::main().resourceURL());
}

AboutBundle AboutBundle::fromFolder(const fs::path& folder) {
    Bundle bundle(folder);
    // The localized dictionary is taken from the English folder whatever the user's language is.
    // The bundle itself is kept too, because the HTML files are looked up in it later.
    return AboutBundle{readJson(bundle, "Info"), readJson(bundle, "InfoPlist", "en.lproj"), bundle};
}

void colorAllButLast(QTextDocument& document, const QColor& color) {
    const int length = int(document.toPlainText().size());
    if (length <= 1) {
        return; // nothing but (at most) the last character
    }
    QTextCursor cursor(&document);
    cursor.setPosition(0);
    // Positions lie between characters, so selecting from 0 to length - 1 leaves out the last one:
    // for "Hello" the selection is 0 to 4 and the "o" keeps its colour.
    cursor.setPosition(length - 1, QTextCursor::KeepAnchor);
    QTextCharFormat format;
    format.setForeground(color);
    // Merging changes the foreground alone; bold, sizes and links set by the HTML survive.
    cursor.mergeCharFormat(format);
}

// Splits at the first space, which stays with the tail: "Quor Pro Max" gives "Quor" in bold at
// headSize and " Pro Max" at tailSize. A name without a space gives nothing, and the caller keeps
// its plain text. The parts are escaped because the result is read as rich text, and
// white-space:pre keeps the leading space visible.
std::optional<QString> styledAppName(const QString& name, double headSize, double tailSize) {
    const auto space = name.indexOf(QLatin1Char(' '));
    if (space < 0) {
        return std::nullopt;
    }
    const QString head = name.left(space);
    const QString tail = name.mid(space);
    return QStringLiteral("<span style=\"font-size:%1pt; font-weight:700;\">%2</span>"
                          "<span style=\"font-size:%3pt; font-weight:400; white-space:pre;\">%4</span>")
        .arg(headSize)
        .arg(head.toHtmlEscaped())
        .arg(tailSize)
        .arg(tail.toHtmlEscaped());
}

// The scroll offset lives in the layer rather than in a member, so an animation can drive it; the
// layer's change callback is what repaints the view.
CreditsView::CreditsView(QWidget* parent) : QWidget(parent), _clip(QStringLiteral("clipView")) {
    _clip.setValue(kBoundsOrigin, QPointF(0, 0));
    _clip.setOnChange([this] { update(); });
}

// The pointer is borrowed. Whoever owns the document must keep it alive while it is set here, or
// pass null first.
void CreditsView::setDocument(QTextDocument* document) {
    _document = document;
    update();
}

QPointF CreditsView::boundsOrigin() const {
    return _clip.presentationValue(kBoundsOrigin).toPointF();
}

// Each stop is a location from 0 (top) to 1 (bottom) and an alpha. An empty list turns the mask
// off.
void CreditsView::setFadeMask(QList<QPair<double, double>> stops) {
    _fade = std::move(stops);
    update();
}

// The text is drawn into a transparent layer first, because the fade multiplies the alpha of
// whatever is already there; applied directly to the widget it would also hit the pixels behind
// the text.
void CreditsView::paintEvent(QPaintEvent*) {
    if (width() < 1 || height() < 1 || !_document) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // The layer is sized in device pixels, 600 × 400 for a 300 × 200 view at ratio 2; setting the
    // ratio on it lets the drawing below keep using logical coordinates.
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // This painter lives in its own scope so that it has finished with the layer before the
        // layer is drawn on the widget.
        QPainter painter(&layer);
        painter.setRenderHint(QPainter::Antialiasing);
        _document->setTextWidth(width());
        const QPointF origin = boundsOrigin();
        // With an origin of (0, 50) and a height of 200, document rows 50 to 250 land on view rows
        // 0 to 200. The rectangle passed to drawContents() is in document coordinates, hence the
        // origin in it.
        painter.translate(-origin);
        _document->drawContents(&painter, QRectF(origin, QSizeF(size())));
        // Without the reset the mask would move with the scrolled text instead of staying fixed to
        // the view.
        painter.resetTransform();
        if (!_fade.isEmpty()) {
            QLinearGradient gradient(QPointF(0, 0), QPointF(0, height()));
            for (const auto& [location, alpha] : _fade) {
                gradient.setColorAt(location, QColor::fromRgbF(0, 0, 0, float(alpha)));
            }
            // DestinationIn keeps the painted pixels scaled by the gradient's alpha, so the black
            // in the stops never shows.
            painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
            painter.fillRect(rect(), gradient);
        }
    }
    QPainter(this).drawImage(QPointF(0, 0), layer);
}

AboutWindowViewController::AboutWindowViewController(AboutBundle bundle, QWidget* parent)
    : QWidget(parent), _bundle(std::move(bundle)) {
    const QString address =
        uiKitLocalized(QStringLiteral("AboutDialog.WebSite"), QStringLiteral("QUOR web site URL"),
                       QStringLiteral("https://www.example.com/"));
    const QUrl url(address, QUrl::StrictMode);
    // A relative address, or one without a host, is not taken over. Any scheme passes here;
    // visiteWebSiteAction() narrows it to web schemes.
    if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty()) {
        appWebsiteURL = url;
    }

    // The layout: the picture behind everything, the texts and buttons over it.
    _background = new AspectFillImageView(this);
    // The picture is not part of the layout, so its geometry is set by hand here and again in
    // resizeEvent().
    _background->setGeometry(rect());
    _background->lower();
    _appName = new QLabel(this);
    _appName->setTextFormat(Qt::PlainText);
    _appName->setAlignment(Qt::AlignHCenter);
    _versionLabel = new QLabel(this);
    _versionLabel->setTextFormat(Qt::PlainText);
    _versionLabel->setAlignment(Qt::AlignHCenter);
    _copyrightLabel = new QLabel(this);
    _copyrightLabel->setTextFormat(Qt::PlainText);
    _copyrightLabel->setAlignment(Qt::AlignHCenter);
    _credits = new CreditsView(this);
    _acknowledgmentsButton = new FlatButton(QRect(0, 0, 140, 28), this);
    _webSiteButton = new FlatButton(QRect(0, 0, 140, 28), this);
    _webSiteButton->setTitle(QStringLiteral("Web site"));
    for (FlatButton* button : {_acknowledgmentsButton, _webSiteButton}) {
        button->setMinimumSize(140, 28);
        button->setButtonColor(QColor(0, 0, 0, 0));
        button->setActiveButtonColor(QColor(255, 255, 255, 40));
        button->setBorderColor(QColor(255, 255, 255, 90));
        button->setActiveBorderColor(Qt::white);
        button->setTextColor(QColor(220, 220, 220));
        button->setActiveTextColor(Qt::white);
    }
    _acknowledgmentsButton->setTarget(this, [this](FlatButton*) { acknowledgmentsAction(); });
    _webSiteButton->setTarget(this, [this](FlatButton*) { visiteWebSiteAction(); });

    QPalette textPalette = palette();
    textPalette.setColor(QPalette::WindowText, Qt::white);
    for (QLabel* label : {_appName, _versionLabel, _copyrightLabel}) {
        label->setPalette(textPalette);
    }

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 20);
    // The stretch of 3 above the texts and the 4 given to the credits share out the spare height
    // of the column.
    column->addStretch(3);
    column->addWidget(_appName);
    column->addWidget(_versionLabel);
    column->addWidget(_copyrightLabel);
    column->addSpacing(10);
    column->addWidget(_credits, 4);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(_acknowledgmentsButton);
    buttons->addWidget(_webSiteButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // The bound views follow the observable values.
    connect(this, &AboutWindowViewController::appVersionChanged, this,
            [this] { _versionLabel->setText(_appVersion); });
    // Connected in the constructor, so a value set before the first show reaches its label as
    // well.
    connect(this, &AboutWindowViewController::appCopyrightChanged, this,
            [this] { _copyrightLabel->setText(_appCopyright); });
}

AboutWindowViewController::~AboutWindowViewController() {
    // The credits view is a child widget, deleted by the QWidget base after this class's members
    // are gone. Clearing its pointer first keeps it from outliving the document it borrows.
    _credits->setDocument(nullptr);
}

void AboutWindowViewController::setAppVersion(const QString& version) {
    _appVersion = version;
    emit appVersionChanged();
}

void AboutWindowViewController::setAppCopyright(const QString& copyright) {
    _appCopyright = copyright;
    emit appCopyrightChanged();
}

void AboutWindowViewController::setAppCredits(std::unique_ptr<QTextDocument> credits) {
    // The assignment frees the previous document while the view still points to it; the next line
    // must follow directly, before any paint can happen.
    _appCredits = std::move(credits);
    _credits->setDocument(_appCredits.get());
}

void AboutWindowViewController::setAcknowledgmentsString(std::unique_ptr<QTextDocument> document) {
    _acknowledgmentsString = std::move(document);
}

// Applies to every about window in the process. An empty function brings back the desktop's own
// handling.
void AboutWindowViewController::setUrlOpener(std::function<bool(const QUrl&)> opener) {
    urlOpener() = std::move(opener);
}

void AboutWindowViewController::loadViewIfNeeded() {
    if (_loaded) {
        return;
    }
    // Set before the work starts, so a nested call returns at once and the set-up runs a single
    // time.
    _loaded = true;
    setUpUX();
}

void AboutWindowViewController::setUpUX() {
    const QJsonObject& info = _bundle.infoDictionary;
    const QJsonObject& localized = _bundle.localizedInfoDictionary;
    // Tries the localized dictionary first when asked to, then the general one, so a key missing
    // from the translation still finds its untranslated value.
    auto lookUp = [&](const QString& key, bool localizedFirst) -> std::optional<QString> {
        if (localizedFirst) {
            if (auto value = stringValue(localized, key)) {
                return value;
            }
        }
        return stringValue(info, key);
    };

    // Background picture fading into black towards the bottom.
    _background->setImage(!bgImage.isNull() ? bgImage : namedImage(QStringLiteral("AboutBackground")));
    _background->aspectFill();
    _background->layer().setValue(QStringLiteral("backgroundColor"), QColor(Qt::black));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    // Alpha falls from 1 at the top to 0 at the bottom, where the black window colour set above
    // shows through.
    _background->setFadeMask({{0.0, 1.0}, {1.0, 0.0}});

    if (const auto name = lookUp(QStringLiteral("CFBundleDisplayName"), true)) {
        _appName->setText(*name);
        formatAppName();
    } else {
        _appName->setTextFormat(Qt::PlainText);
        _appName->setText(QStringLiteral("App ???"));
    }

    // Version and build are read from the general dictionary only; a missing one becomes an empty
    // string in the text.
    if (_appVersion.isEmpty()) {
        const QString format = uiKitLocalized(QStringLiteral("AboutDialog.Version"),
                                              QStringLiteral("AboutDialog version and build info"),
                                              QStringLiteral("Version %@ - %@"));
        setAppVersion(fillPlaceholders(
            format, {stringValue(info, QStringLiteral("CFBundleShortVersionString")).value_or(QString()),
                     stringValue(info, QStringLiteral("CFBundleVersion")).value_or(QString())}));
    } else {
        _versionLabel->setText(_appVersion);
    }

    if (_appCopyright.isEmpty()) {
        setAppCopyright(lookUp(QStringLiteral("NSHumanReadableCopyright"), true)
                            .value_or(QStringLiteral("Copyright ???")));
    } else {
        _copyrightLabel->setText(_appCopyright);
    }

    _acknowledgmentsButton->setTitle(
        uiKitLocalized(QStringLiteral("AboutDialog.Acknowledgments"),
                       QStringLiteral("Caption of the 'Acknowledgments' button in the about window")));

    if (acknowledgmentsPath.isEmpty()) {
        if (const auto file = _bundle.resources.url("Acknowledgments", "html")) {
            // The path is recorded before the document is read, so the button still has a file to
            // hand over when reading fails.
            acknowledgmentsPath = QString::fromStdString(file->string());
            if (auto document = readDocument(*file)) {
                // This text takes the application's palette colour, unlike the credits, which are
                // white for the black background.
                colorAllButLast(*document, QApplication::palette().color(QPalette::Text));
                setAcknowledgmentsString(std::move(document));
            }
        }
    }

    // Credits already set win over the file. The "No text!" message stands for an absent file
    // only; one that exists but cannot be read is logged and leaves the view empty.
    if (!_appCredits) {
        if (const auto file = _bundle.resources.url("Credits", "html")) {
            if (auto document = readDocument(*file)) {
                colorAllButLast(*document, Qt::white);
                setAppCredits(std::move(document));
            }
        } else {
            auto document = std::make_unique<QTextDocument>();
            document->setPlainText(uiKitLocalized(QStringLiteral("AboutDialog.NoText"),
                                                  QStringLiteral("No Text message in the About Dialog."),
                                                  QStringLiteral("No text!")));
            setAppCredits(std::move(document));
        }
    } else {
        _credits->setDocument(_appCredits.get());
    }
}

void AboutWindowViewController::formatAppName() {
    // The label must still hold the plain name here: once it has been styled, its text is HTML.
    const QString name = _appName->text();
    if (name.isEmpty()) {
        return;
    }
    const auto styled = styledAppName(name, _kApplicationNameTextHeight, _kDeclinaisonTextHeight);
    if (!styled) {
        return;
    }
    _appName->setTextFormat(Qt::RichText);
    _appName->setText(*styled);
}

void AboutWindowViewController::scrollCredits(const QPointF& to, double duration) {
    Layer& clip = _credits->clipLayer();
    BasicAnimation animation(kBoundsOrigin);
    // Starting from the presented offset lets a scroll begun during another one continue without a
    // jump.
    animation.fromValue = clip.presentationValue(kBoundsOrigin);
    animation.toValue = to;
    animation.duration = duration;
    animation.timingFunction = TimingFunction::linear();
    clip.addAnimation(animation, kBoundsOrigin);
    // The layer's own value moves to the target at once, so the text rests there when the
    // animation is over. From 0 to 200 the linear timing shows 100 at half the duration.
    clip.setValue(kBoundsOrigin, to);
}

void AboutWindowViewController::acknowledgmentsAction() {
    if (acknowledgmentsPath.isEmpty()) {
        QUOR_LOG_ERROR(uiKitLogger(), "Error: couldn't load the acknowledgments file");
        return;
    }
    // Only an existing regular file is handed to the desktop.
    const QFileInfo file(acknowledgmentsPath);
    // isFile() follows links, so a symbolic link to a regular file needs its own test to be
    // refused.
    if (!file.exists() || !file.isFile() || file.isSymLink()) {
        QUOR_LOG_ERROR(uiKitLogger(), "Error: couldn't load the acknowledgments file");
        return;
    }
    openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

void AboutWindowViewController::visiteWebSiteAction() {
    if (!appWebsiteURL) {
        QUOR_LOG_ERROR(uiKitLogger(), "Error: please set the appWebsiteURL property on the about window");
        return;
    }
    const QString scheme = appWebsiteURL->scheme().toLower();
    // The constructor accepts any scheme that comes with a host, so an ftp address gets this far
    // and is refused here.
    if (!appWebsiteURL->isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        QUOR_LOG_ERROR(uiKitLogger(), "Error: the about window opens only web addresses");
        return;
    }
    openUrl(*appWebsiteURL);
}

void AboutWindowViewController::viewWillAppear() {
    // Loading comes first, so that the credits document is in place before the scroll starts.
    loadViewIfNeeded();
    QuorUIViewHelper::styleBorderlessWindow(this);
    // In a view 200 high the text fades in over the top 20 rows and out over the bottom 20.
    _credits->setFadeMask({{0.0, 0.0}, {0.1, 1.0}, {0.9, 1.0}, {1.0, 0.0}});
    scrollCredits(QPointF(0, _credits->height()), 20);
}

void AboutWindowViewController::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture lies behind everything and fills the view at its current size.
    _background->setGeometry(rect());
}

void AboutWindowViewController::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example on restoring a minimized
    // window; skipping them keeps the scroll from being started again.
    if (!event->spontaneous()) {
        viewWillAppear();
    }
}

void AboutWindowViewController::mouseReleaseEvent(QMouseEvent*) {
    // A click closes the enclosing top-level window only when this view is embedded in a parent;
    // as a window of its own it ignores the click.
    if (parentWidget()) {
        window()->close();
    }
}

} // namespace quor::uikit
