/*
 * Checks the about view against small resource folders written on the fly: the texts it derives,
 * their fallbacks, the links it opens, the credits scroll and its embedding in a host. Most tests
 * fill an AppFolder, build the view from its bundle, load it and read the labels back. Links go to
 * a recorder in place of the desktop, and time-dependent tests use a manual clock, so no browser
 * starts and no test waits.
 */
#include "ui-controls/AboutDialog/AboutWindowViewController.h"
#include "ui-controls/Foundation/QuorUIViewHelper.h"
#include "ui-controls/tests/TestSupport.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace quor::uikit {
namespace {

using testing::ManualClockScope;

// A resource folder laid out as the application's.
struct AppFolder {
    // The folder is deleted with this object, so it must outlive the views that read from it.
    QTemporaryDir dir;
    void write(const QString& name, const QByteArray& contents) {
        const QString path = dir.filePath(name);
        // Creates the parent folder first, which names such as "en.lproj/InfoPlist.json" need.
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but
        // carries on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
    }
    void info(const QJsonObject& object, const QString& name = "Info.json") {
        write(name, QJsonDocument(object).toJson());
    }
    AboutBundle bundle() const { return AboutBundle::fromFolder(dir.path().toStdString()); }
};

// Records the addresses the view wants to open. The opener is static and shared by all views, so
// the destructor resets it; otherwise later tests would call into a dead object.
struct OpenedUrls {
    std::vector<QUrl> urls;
    OpenedUrls() {
        AboutWindowViewController::setUrlOpener([this](const QUrl& url) {
            urls.push_back(url);
            return true;
        });
    }
    ~OpenedUrls() { AboutWindowViewController::setUrlOpener(nullptr); }
};

TEST(AboutWindowTest, NameVersionAndCopyrightComeFromTheInformationDictionaries) {
    AppFolder app;
    app.info({{"CFBundleDisplayName", "Alpha Beta Gamma"},
              {"CFBundleShortVersionString", "2.1"},
              {"CFBundleVersion", "345"},
              {"NSHumanReadableCopyright", "© Quor"}});
    AboutWindowViewController about(app.bundle());
    about.loadViewIfNeeded();
    EXPECT_EQ(about.appVersion(), "Version 2.1 - 345");
    EXPECT_EQ(about.appVersionLabel()->text(), "Version 2.1 - 345");
    EXPECT_EQ(about.appCopyright(), "© Quor");
    EXPECT_EQ(about.appName()->textFormat(), Qt::RichText);
    EXPECT_EQ(*styledAppName("Alpha Beta Gamma", 24, 20), about.appName()->text());
    EXPECT_EQ(about.acknowledgmentsButton()->title(), "Acknowledgments");
}

TEST(AboutWindowTest, TheStyledNameSplitsAtTheFirstBlankAndEscapesBothParts) {
    const QString styled = *styledAppName("Alpha Beta Gamma", 24, 20);
    EXPECT_TRUE(styled.contains("font-size:24pt; font-weight:700;\">Alpha</span>"));
    EXPECT_TRUE(styled.contains("font-size:20pt; font-weight:400; white-space:pre;\"> Beta Gamma</span>"));
    // Without a blank there is nothing to split, and the caller gets no styled text.
    EXPECT_EQ(styledAppName("Brontavel", 24, 20), std::nullopt);
    EXPECT_TRUE(styledAppName(" Leading", 24, 20)->contains("700;\"></span>")); // an empty bold head
    // The first blank lies inside the tag, so the split gives "<img" and the rest. Each part has
    // to be escaped on its own, since the head alone already opens a tag.
    const QString hostile = *styledAppName("<img src=\"file:///etc/hosts\"> x", 24, 20);
    EXPECT_FALSE(hostile.contains("<img"));
    EXPECT_TRUE(hostile.contains("&lt;img"));
}

TEST(AboutWindowTest, FallbacksAndValuesSetBeforeLoading) {
    AppFolder app;
    app.info({{"CFBundleDisplayName", "Base Name"}, {"NSHumanReadableCopyright", "base copyright"}});
    app.info({{"CFBundleDisplayName", "Localized Name"}}, "en.lproj/InfoPlist.json");
    AboutWindowViewController about(app.bundle());
    about.setAppVersion("set before");
    about.loadViewIfNeeded();
    EXPECT_EQ(about.appVersion(), "set before");
    EXPECT_EQ(about.appCopyright(), "base copyright"); // the localized dictionary lacks the key
    EXPECT_TRUE(about.appName()->text().contains("Localized"));
    ASSERT_TRUE(about.appCredits());
    EXPECT_EQ(about.appCredits()->toPlainText(), "No text!");

    AppFolder empty;
    AboutWindowViewController bare(empty.bundle());
    bare.loadViewIfNeeded();
    EXPECT_EQ(bare.appName()->text(), "App ???");
    EXPECT_EQ(bare.appName()->textFormat(), Qt::PlainText);
    EXPECT_EQ(bare.appCopyright(), "Copyright ???");
    // Both version parts are empty here, which leaves two blanks before the dash.
    EXPECT_EQ(bare.appVersion(), "Version  - ");
}

TEST(AboutWindowTest, CreditsAreColouredAllButTheirLastCharacter) {
    QTextDocument document;
    document.setPlainText("abc\n");
    colorAllButLast(document, Qt::white);
    QTextCursor cursor(&document);
    // charFormat() describes the character before the cursor, so position 1 reads the "a" and
    // position 4 the line break.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::white));
    cursor.setPosition(3);
    EXPECT_EQ(cursor.charFormat().foreground().color(), QColor(Qt::white)); // the "c"
    cursor.setPosition(4);
    EXPECT_NE(cursor.charFormat().foreground().color(), QColor(Qt::white)); // the line break keeps its own

    QTextDocument emptyDocument; // length 0: nothing to colour, nothing breaks
    colorAllButLast(emptyDocument, Qt::white);
    EXPECT_TRUE(emptyDocument.isEmpty());
}

TEST(AboutWindowTest, DocumentsAndLinksOpenOnlyWhenSafe) {
    OpenedUrls opened;
    AppFolder app;
    app.write("Credits.html", "<p>Thanks to everyone.</p>");
    app.write("Acknowledgments.html", "<p>Qt, fmt</p>");
    AboutWindowViewController about(app.bundle());
    about.loadViewIfNeeded();
    ASSERT_TRUE(about.appCredits());
    EXPECT_EQ(about.appCredits()->toPlainText(), "Thanks to everyone.");
    ASSERT_TRUE(about.acknowledgmentsString());
    EXPECT_TRUE(about.acknowledgmentsPath.endsWith("Acknowledgments.html"));

    about.acknowledgmentsAction();
    ASSERT_EQ(opened.urls.size(), 1u);
    EXPECT_EQ(opened.urls[0], QUrl::fromLocalFile(about.acknowledgmentsPath));

    about.acknowledgmentsPath = app.dir.path(); // a folder is no document
    about.acknowledgmentsAction();
    about.acknowledgmentsPath.clear();
    about.acknowledgmentsAction();
    // Neither the folder nor the empty path reached the opener, so the count stays at one.
    EXPECT_EQ(opened.urls.size(), 1u);

    ASSERT_TRUE(about.appWebsiteURL);
    EXPECT_EQ(about.appWebsiteURL->scheme(), "https");
    about.visiteWebSiteAction();
    ASSERT_EQ(opened.urls.size(), 2u);
    for (const char* refused : {"file:///etc/passwd", "javascript:alert(1)", "smb://server/share"}) {
        about.appWebsiteURL = QUrl(refused);
        about.visiteWebSiteAction();
    }
    about.appWebsiteURL.reset();
    about.visiteWebSiteAction();
    // The refused schemes and the missing address add nothing to the two earlier entries.
    EXPECT_EQ(opened.urls.size(), 2u);
}

TEST(AboutWindowTest, ShowingScrollsTheCreditsOnceOverTwentySeconds) {
    // Created before the view, so that its animation runs on the manual clock.
    ManualClockScope scope;
    AppFolder app;
    QWidget host;
    host.resize(400, 500);
    auto* about = new AboutWindowViewController(app.bundle(), &host);
    about->resize(400, 500);
    host.show();
    const double height = about->creditTextScrollView()->height();
    // With a height of zero the scroll checks below would pass without any movement.
    ASSERT_GT(height, 0);
    CreditsView* credits = about->creditTextScrollView();
    EXPECT_EQ(credits->boundsOrigin(), QPointF(0, 0));
    scope.clock.advance(10);
    // Ten of the twenty seconds bring exactly half the height, which an eased curve could also do
    // only at its midpoint; the next step checks the end.
    EXPECT_NEAR(credits->boundsOrigin().y(), height / 2, 1e-6); // constant speed
    scope.clock.advance(10);
    EXPECT_NEAR(credits->boundsOrigin().y(), height, 1e-6);
    EXPECT_EQ(credits->fadeMask().size(), 4);
    EXPECT_TRUE(host.windowFlags() & Qt::FramelessWindowHint); // the holding window is restyled

    QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(host.isVisible()); // a click on the background closes the window
}

TEST(AboutWindowTest, EmbeddingFillsTheHostAndAddsOneViewEachTime) {
    ManualClockScope scope;
    QWidget host;
    host.resize(300, 200);
    QImage background(10, 10, QImage::Format_ARGB32);
    background.fill(Qt::darkBlue);
    QWidget* first = QuorUIViewHelper::addView(TypeOfView::kAboutDialog, &host, background);
    auto* second = QuorUIViewHelper::addAboutDialog(&host, background);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    // A second call does not reuse the first view; both stay in the host.
    EXPECT_NE(first, second);
    EXPECT_EQ(second->bgImage, background);
    EXPECT_EQ(second->bgImageBackground()->image(), background); // the given image, not the named one
    host.show();
    host.resize(500, 400);
    // Lets pending layout work run before the geometry is compared.
    QCoreApplication::processEvents();
    EXPECT_EQ(second->geometry(), host.rect());
}

} // namespace
} // namespace quor::uikit
