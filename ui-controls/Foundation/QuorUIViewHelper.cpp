/*
 * Restyles the window around a view and embeds library views in a host widget. Both are one-shot
 * operations that keep no state here; embedded views belong to the host through Qt's parent
 * ownership.
 */
#include "ui-controls/Foundation/QuorUIViewHelper.h"

#include "ui-controls/AboutDialog/AboutWindowViewController.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace quor::uikit {

QWidget* QuorUIViewHelper::styleBorderlessWindow(QWidget* view) {
    if (!view || !view->parentWidget()) {
        return nullptr;
    }
    QWidget* window = view->window();
    // Read before the flags change, because setWindowFlags hides a visible window and it has to be
    // shown again below.
    const bool wasVisible = window->isVisible();
    window->setAttribute(Qt::WA_TranslucentBackground);
    Qt::WindowFlags flags = Qt::Window | Qt::FramelessWindowHint;
    flags &= ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    if (window->windowFlags() != flags) {
        window->setWindowFlags(flags);
    }
    // The available geometry leaves out task bars and docks. With an area of 1920 x 1040 at (0,
    // 0), a 400 x 300 frame lands at (760, 370).
    if (QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen()) {
        QRect frame = window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        window->move(frame.topLeft());
    }
    if (wasVisible || window->isVisible()) {
        window->show();
    }
    window->raise();
    window->activateWindow();
    return window;
}

QWidget* QuorUIViewHelper::addView(TypeOfView type, QWidget* host, const QImage& backgroundImage) {
    switch (type) {
    case TypeOfView::kAboutDialog:
        return addAboutDialog(host, backgroundImage);
    }
    return nullptr;
}

AboutWindowViewController* QuorUIViewHelper::addAboutDialog(QWidget* host, const QImage& backgroundImage) {
    if (!host) {
        return nullptr;
    }
    auto* controller = new AboutWindowViewController(AboutBundle::main());
    controller->bgImage = backgroundImage;
    controller->loadViewIfNeeded();
    // Fills the host and follows its size; each call adds one more view.
    auto* layout = qobject_cast<QGridLayout*>(host->layout());
    // A widget takes only one layout, so the grid is created only when the host has none.
    if (!layout && !host->layout()) {
        layout = new QGridLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // Setting the parent hides the widget, hence the explicit show at the end.
    controller->setParent(host);
    controller->setGeometry(host->rect());
    if (layout) {
        layout->addWidget(controller, 0, 0);
    }
    controller->show();
    return controller;
}

} // namespace quor::uikit
