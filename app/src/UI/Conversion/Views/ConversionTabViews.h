#pragma once

// The container of the destination tabs and panes, and the scroll view of the conversion result: both
// tell the screen when their size changed, so the screen and the panes lay themselves out again. The
// notices go out from the resize (Qt forbids a relayout while painting), on the default notification
// centre with the view as sender.

#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QWidget>

namespace quor {

namespace conversion_tab_event {
inline const QString refreshHorizontal = QStringLiteral("com.brontavelEvent.refreshHorizontal");
inline const QString refreshVertical = QStringLiteral("com.brontavelEvent.refreshVertical");
} // namespace conversion_tab_event

class ConversionTabView : public QWidget {
    Q_OBJECT
public:
    explicit ConversionTabView(QWidget* parent = nullptr);
    // The size last reported.
    QSize savedSized() const { return _savedSized; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize _savedSized{0, 0};
};

class ConversionResultScrollView : public QScrollArea {
    Q_OBJECT
public:
    explicit ConversionResultScrollView(QWidget* parent = nullptr);
    QSize savedSized() const { return _savedSized; }

protected:
    // A scroll area hands its resize handler the viewport's resizes; the notices follow its own.
    bool event(QEvent* event) override;

private:
    QSize _savedSized{0, 0};
};

} // namespace quor
