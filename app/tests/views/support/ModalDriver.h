#pragma once

// Answers the modal windows of a test. Arm it before the click that opens them: each expectation
// names the window's object name and what to do with it (click a button, press a key, …). A modal
// window that was not expected fails the test and is closed; expectations left over when the driver
// goes fail it too.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>

namespace quor::testing {

class ModalDriver : public QObject {
public:
    using Answer = std::function<void(QWidget* window)>;

    ModalDriver() { qApp->installEventFilter(this); }
    ~ModalDriver() override {
        qApp->removeEventFilter(this);
        for (const auto& expectation : _expected)
            ADD_FAILURE() << "the modal window \"" << expectation.first.toStdString() << "\" never opened";
    }

    ModalDriver& expect(const QString& objectName, Answer answer) {
        _expected.emplace_back(objectName, std::move(answer));
        return *this;
    }
    QStringList seen() const { return _seen; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window || !window->isWindow() || window->windowModality() == Qt::NonModal)
            return false;
        _seen << window->objectName();
        QPointer<QWidget> guarded(window);
        if (_expected.empty() || _expected.front().first != window->objectName()) {
            ADD_FAILURE() << "an unexpected modal window opened: \"" << window->objectName().toStdString()
                          << "\"";
            QTimer::singleShot(0, window, [guarded] {
                if (auto* dialog = qobject_cast<QDialog*>(guarded.data()))
                    dialog->reject();
                else if (guarded)
                    guarded->close();
            });
            return false;
        }
        Answer answer = std::move(_expected.front().second);
        _expected.pop_front();
        QTimer::singleShot(0, window, [guarded, answer] {
            if (guarded)
                answer(guarded);
        });
        return false;
    }

private:
    std::deque<std::pair<QString, Answer>> _expected;
    QStringList _seen;
};

// Clicks the button of that object name inside the window.
inline ModalDriver::Answer clickButton(const QString& name) {
    return [name](QWidget* window) {
        auto* button = window->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
    };
}

inline ModalDriver::Answer closeDialog() {
    return [](QWidget* window) {
        if (auto* dialog = qobject_cast<QDialog*>(window))
            dialog->accept();
    };
}

} // namespace quor::testing
