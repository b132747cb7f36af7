#pragma once

// The about window: a background picture that fades into black, the application's name (first word
// large and bold), a version line, a copyright line, credits that scroll slowly by themselves between
// faded edges, an acknowledgments button and a web-site button.
//
// The controller fills its view once, when the view is first loaded, from the application's bundle
// (its information dictionaries "Info.json" and "en.lproj/InfoPlist.json", its image
// "AboutBackground" and its documents "Credits.html" and "Acknowledgments.html"), keeping whatever
// the embedder set before. Each time it is shown it makes the window that holds it borderless and
// centred and starts the credits scrolling (20 s, linear). A click on the background closes that
// window. Credits are our own HTML documents; every other text is shown as plain text, and the
// name, the one rich text, is escaped.

#include "ui-controls/FlatButton/FlatButton.h"
#include "ui-controls/Foundation/Layer.h"
#include "ui-controls/ImageHelpers/AspectFillImageView.h"

#include "platform/Bundle/Bundle.h"

#include <QJsonObject>
#include <QLabel>
#include <QPointer>
#include <QTextDocument>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace quor::uikit {

// Where the about window reads the application's values.
struct AboutBundle {
    QJsonObject infoDictionary;
    QJsonObject localizedInfoDictionary;
    Bundle resources;

    // The application's bundle (Bundle::main()).
    static AboutBundle main();
    // A bundle over a folder laid out as the application's resource folder.
    static AboutBundle fromFolder(const std::filesystem::path& folder);
};

// The credits text: a document scrolled by the bounds origin of its clip area, under a fade mask.
class CreditsView : public QWidget {
    Q_OBJECT
public:
    explicit CreditsView(QWidget* parent = nullptr);
    void setDocument(QTextDocument* document);
    QTextDocument* document() const { return _document; }
    // The clip area's bounds origin (model value) and what is shown now.
    Layer& clipLayer() { return _clip; }
    QPointF boundsOrigin() const;
    // Vertical fade: (location 0 … 1 from the top, opacity) stops; empty for none.
    void setFadeMask(QList<QPair<double, double>> stops);
    const QList<QPair<double, double>>& fadeMask() const { return _fade; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QTextDocument> _document;
    Layer _clip;
    QList<QPair<double, double>> _fade;
};

class AboutWindowViewController : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString appVersion READ appVersion WRITE setAppVersion NOTIFY appVersionChanged)
    Q_PROPERTY(QString appCopyright READ appCopyright WRITE setAppCopyright NOTIFY appCopyrightChanged)

public:
    static constexpr double _kApplicationNameTextHeight = 24.0;
    static constexpr double _kDeclinaisonTextHeight = 20.0;

    explicit AboutWindowViewController(AboutBundle bundle = AboutBundle::main(), QWidget* parent = nullptr);
    ~AboutWindowViewController() override;

    // Outlets.
    FlatButton* acknowledgmentsButton() const { return _acknowledgmentsButton; }
    FlatButton* webSiteButton() const { return _webSiteButton; }
    CreditsView* appCreditsTextView() const { return _credits; }
    CreditsView* creditTextScrollView() const { return _credits; }
    AspectFillImageView* bgImageBackground() const { return _background; }
    QLabel* appName() const { return _appName; }
    QLabel* appVersionLabel() const { return _versionLabel; }
    QLabel* appCopyrightLabel() const { return _copyrightLabel; }

    QImage bgImage;
    std::optional<QUrl> appWebsiteURL;
    QString acknowledgmentsPath;

    QString appVersion() const { return _appVersion; }
    void setAppVersion(const QString& version);
    QString appCopyright() const { return _appCopyright; }
    void setAppCopyright(const QString& copyright);
    QTextDocument* appCredits() const { return _appCredits.get(); }
    void setAppCredits(std::unique_ptr<QTextDocument> credits);
    QTextDocument* acknowledgmentsString() const { return _acknowledgmentsString.get(); }
    void setAcknowledgmentsString(std::unique_ptr<QTextDocument> document);

    // Runs setUpUX() the first time (the embedder sets its values before).
    void loadViewIfNeeded();
    bool isViewLoaded() const { return _loaded; }

    virtual void setUpUX();
    virtual void formatAppName();
    virtual void scrollCredits(const QPointF& to, double duration);
    virtual void acknowledgmentsAction();
    virtual void visiteWebSiteAction();
    // What showing does (also run by showEvent).
    void viewWillAppear();

    // How addresses and files are opened; tests install their own. Null goes back to the desktop.
    static void setUrlOpener(std::function<bool(const QUrl&)> opener);

signals:
    void appVersionChanged();
    void appCopyrightChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AboutBundle _bundle;
    bool _loaded = false;
    FlatButton* _acknowledgmentsButton;
    FlatButton* _webSiteButton;
    CreditsView* _credits;
    AspectFillImageView* _background;
    QLabel* _appName;
    QLabel* _versionLabel;
    QLabel* _copyrightLabel;
    QString _appVersion;
    QString _appCopyright;
    std::unique_ptr<QTextDocument> _appCredits;
    std::unique_ptr<QTextDocument> _acknowledgmentsString;
};

// Paints `document`'s text in `color` over all but its last character (nothing for an empty one).
void colorAllButLast(QTextDocument& document, const QColor& color);

// The application name as rich text: the text before the first blank in the bold system font of
// `headSize`, the rest (from the blank) in the regular system font of `tailSize`, both escaped;
// nullopt when the name has no blank.
std::optional<QString> styledAppName(const QString& name, double headSize, double tailSize);

} // namespace quor::uikit
