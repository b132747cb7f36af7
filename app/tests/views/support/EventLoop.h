#pragma once

// Lets the event loop run until `done` or the limit has passed, then a few more rounds: what the
// last steps posted may post once more.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace quor::testing {

inline bool runUntil(const std::function<bool()>& done, int limitMilliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMilliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    for (int round = 0; round < 5; ++round)
        QCoreApplication::processEvents();
    return done();
}

} // namespace quor::testing
