#pragma once

// The rows of the catalog table: the plain row of a catalog the catalog cache does not know yet (or
// of a library refused with a reason, which offers nothing), and the converted row of an analysed
// catalog with its counters and the destinations it was converted into. Both show a name line with
// the version, a detail line built from escaped plain texts and the catalog's path (shortened in the
// middle, whole in its tool tip), ask the screen for a summary when they have none, offer CONVERT,
// and send the user's clicks to the screen.

#ifndef Q_MOC_RUN
#include "app/src/UI/VolumeBrowser/VolumeBrowserController.h"
#include "ui-controls/Accordion/ButtonBarAccordion.h"
#include "ui-controls/Accordion/ButtonBarAccordionButton.h"
#endif

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

#include <QSpacerItem>
#include <QVariantAnimation>

#include <array>
#include <optional>

namespace quor {

// What rows ask of the screen.
class CellViewDelegate {
public:
    virtual ~CellViewDelegate() = default;
    virtual VolumeBrowserController& browserController() = 0;
    // Reads the summary in the background; the answer reaches the row on the main thread while it
    // still shows the URL.
    virtual void requestCatalogInfo(const std::filesystem::path& url, int row) = 0;
    virtual void convertCurrentCatalog(const std::optional<CatalogLocation>& location, bool forAnalyse,
                                       CatalogType destination) = 0;
    virtual void revealCatalog(const std::optional<CatalogLocation>& location) = 0;
    virtual void triggerAction(BrowseActionDescriptor action, CatalogType subject,
                               const std::optional<CatalogLocation>& location,
                               const std::optional<CatalogInfo>& info) = 0;
};

// The icon of a catalog kind, drawn once per kind.
QImage catalogTypeIcon(CatalogType type);

class CatalogBrowserTableCellView : public QWidget {
    Q_OBJECT
public:
    explicit CatalogBrowserTableCellView(QWidget* parent = nullptr);

    CellViewDelegate* cellViewDelegate = nullptr;
    QString nameStr;   // rich text of escaped runs
    QString detailStr; // rich text of escaped runs
    CatalogInfoWarningStruct hasWarning;
    CloudSynchronizationStatus hasActiveCloudSynchronization;
    bool cannotBeProcessed = false;
    std::optional<CatalogInfo> catalogInfo;
    std::optional<CatalogLocation> catalogLocationItem;
    int rowIndex = 0;
    // A summary is asked for although the row has one (the stored summary of an analysed catalog).
    bool wantsSummary = false;
    // Why the catalog library refuses the location: the row shows it and asks for no summary.
    std::optional<std::string> refusal;

    void reloadContent();
    virtual void updateView();
    // The catalog could not be read: the row names it damaged.
    virtual void markDamaged(const std::filesystem::path& url) { (void)url; }
    // The answer to this row's summary request (main thread).
    void applyCatalogInfoAnswer(const std::optional<CatalogInfo>& info, bool failed,
                                const std::filesystem::path& url);
    // Whether the row shows that catalog now.
    bool showsURL(const std::filesystem::path& url) const;

    QLabel* textField() const { return _textField; }
    QLabel* catalogDetailsLabel() const { return _details; }
    // The catalog's path, shortened in the middle; the whole path is its tool tip.
    QLabel* catalogPathLabel() const { return _path; }
    // A refused library's reason, in place of the detail line; shortened, whole in its tool tip.
    QLabel* refusalLabel() const { return _reason; }
    QLabel* warningButton() const { return _warning; }
    QLabel* cloudSynchroButton() const { return _cloud; }
    QToolButton* openInputFile() const { return _openInputFile; }

protected:
    void fillTexts();
    // Takes the answer to the summary request: the whole summary by default.
    virtual void takeSummary(const CatalogInfo& info) { catalogInfo = info; }
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    QLabel* _icon;
    QLabel* _textField;
    QLabel* _details;
    QLabel* _path;
    QLabel* _reason;
    QLabel* _warning;
    QLabel* _cloud;
    QToolButton* _openInputFile;
    QWidget* _nameStack;
    QWidget* _trailing;
};

class CatalogBrowserDefaultCellView : public CatalogBrowserTableCellView {
    Q_OBJECT
public:
    static constexpr const char* identifier = "catalogNameCellID";
    explicit CatalogBrowserDefaultCellView(QWidget* parent = nullptr);
    void updateView() override;
    void markDamaged(const std::filesystem::path& url) override;

    QPushButton* convertButton() const { return _convert; }
    QPushButton* upgradeInApertureButton() const { return _upgrade; }
    // Shown instead of CONVERT for a refused library; its tool tip is the reason.
    QLabel* notSupportedLabel() const { return _notSupported; }

private:
    QPushButton* _convert;
    QPushButton* _upgrade;
    QLabel* _notSupported;
};

class CatalogBrowserConvertedCellView : public CatalogBrowserTableCellView,
                                        public uikit::AccordionDataSource,
                                        public uikit::AccordionActionDelegate,
                                        public uikit::AccordionCollapseExpandDelegate {
    Q_OBJECT
public:
    static constexpr const char* identifier = "convertedCatalogNameCellID";
    // The accordion's targets: per destination kind the submenu button, shown with the kind's own
    // picture and name when the row was converted into it.
    static constexpr int kLightroomSubmenu = 3, kFolderSubmenu = 7;
    // The submenu of any destination kind (Lightroom's and the folder tree's above, the others'
    // after them); -1 for a kind that is no destination. Its Show in Files entry is the target after
    // it, its Redo entry the one after that (Lightroom's: Show in Files 0, Open 1, Redo 2; the
    // folder tree's: Show in Files 4, Redo 6).
    static int submenuTarget(CatalogType destination);
    // A destination's picture as its submenu shows it: the kind's own picture with the kind's name
    // under it.
    static QImage destinationPicture(CatalogType destination);

    explicit CatalogBrowserConvertedCellView(QWidget* parent = nullptr);
    void updateView() override;
    // The five counters (masters, versions, videos, albums, faces); absent values keep their text.
    void setCounters(const CatalogRowConfiguration& configuration);

    QLabel* counter(int index) const { return _counters[static_cast<std::size_t>(index)]; }
    QPushButton* convertButton() const { return _convert; }
    QWidget* catalogInformationStackView() const { return _information; }
    uikit::ButtonBarAccordion* convertedCatalogsAccordion() const { return _accordion; }

    // Set by the screen from the user defaults: the counters then make room at once.
    bool skipAnimations = false;

    // The accordion's data source, its action delegate and its collapse delegate.
    std::vector<uikit::AccordionItem> accordionItems(uikit::ButtonBarAccordion* bar) override;
    void didAddButton(int) override {}
    void triggerAction(uikit::ButtonBarAccordionButton* item) override;
    void collapseStatusChanged(uikit::CollapseStatus status, uikit::ButtonBarAccordion* sender) override;

protected:
    // The stored summary keeps its counts; this start's gives the version.
    void takeSummary(const CatalogInfo& info) override;

private:
    void configureDestination(CatalogType destination);
    // Slides the counters to their natural width (shown) or to nothing (hidden), and the accordion's
    // leading gap with them; at once when `animated` is false.
    void setInformationShown(bool shown, bool animated);
    // 0 is all open (counters at their width, no gap), 1 all collapsed (no counters, a gap of 9).
    void applyInformationProgress(double progress);

    std::array<QLabel*, 5> _counters{};
    QWidget* _information = nullptr;
    QSpacerItem* _moreInfoLeading = nullptr;
    QVariantAnimation* _informationAnimation = nullptr;
    bool _informationShown = true;
    double _informationProgress = 0.0;
    QPushButton* _getInfo;
    QPushButton* _convert;
    uikit::ButtonBarAccordion* _accordion = nullptr;
    std::vector<uikit::AccordionItem> _model;
};

} // namespace quor
