#pragma once

// The longest the Qt event loop went without a turn, as a 5 ms timer sees it.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace quor::bench {

class EventLoopHeartbeat {
public:
    EventLoopHeartbeat() {
        _timer.setInterval(5);
        QObject::connect(&_timer, &QTimer::timeout,
                         [this] { _longest = std::max(_longest, static_cast<double>(_beat.restart())); });
    }
    void start() {
        _longest = 0;
        _beat.start();
        _timer.start();
    }
    void stop() { _timer.stop(); }
    // Milliseconds.
    double longest() const { return _longest; }

private:
    QElapsedTimer _beat;
    QTimer _timer;
    double _longest = 0;
};

} // namespace quor::bench
