// A small window with the core views: a gradient behind three number scroll views (a counter, a
// time and a byte size split into number and unit) that roll from one set of texts to another.
//
// Interactive: rolls back and forth every few seconds until the window is closed.
//     build-views/core/Views/quor-core-views-example
//
// Pictures of the roll: starts one roll, then writes the window as a PNG at each chosen moment
// (seconds after the roll began) and exits. Runs without a display on the offscreen platform:
//     QT_QPA_PLATFORM=offscreen build-views/core/Views/quor-core-views-example --png-dir /tmp/roll --at
//     0,0.05,0.1,0.25,0.5,1
//   writes /tmp/roll/roll-0000ms.png, /tmp/roll/roll-0050ms.png, ... /tmp/roll/roll-1000ms.png
//   (and /tmp/roll/before.png, the window before the roll).
//
// Options: --from TEXT, --to TEXT (the counter's texts, default 123 and 124), --duration SECONDS
// (default 1), --backward (digits count down), --png-dir DIR, --at T1,T2,...
//
// The moments are exact, not sampled from a running clock: every roll is paused and put at the
// moment's time (each one clamped to its own length) before the window is grabbed.
#include "core/Views/ByteCountFormatter.h"
#include "core/Views/GradientView.h"
#include "core/Views/NumberScrollView.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <fmt/format.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using quor::ByteCountFormatter;
using quor::GradientView;
using quor::NumberScrollLayer;
using quor::NumberScrollView;

struct Texts {
    QString counter;
    QString time;
    std::int64_t bytes = 0;
};

class ExampleWindow : public GradientView {
public:
    ExampleWindow() {
        setTopColor(QColor(QStringLiteral("#1d3b72")));
        setBottomColor(QColor(QStringLiteral("#b7436b")));
        setWindowTitle(QStringLiteral("Number scroll"));

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 16, 24, 16);
        column->addWidget(caption(QStringLiteral("Masters")));
        _counter = addNumberView(column, 48);

        auto* row = new QHBoxLayout();
        auto* timeColumn = new QVBoxLayout();
        timeColumn->addWidget(caption(QStringLiteral("Time")));
        _time = addNumberView(timeColumn, 28);
        auto* sizeColumn = new QVBoxLayout();
        sizeColumn->addWidget(caption(QStringLiteral("Size")));
        auto* sizeRow = new QHBoxLayout();
        _size = addNumberView(sizeRow, 28);
        _unit = addNumberView(sizeRow, 16);
        sizeRow->setAlignment(_unit, Qt::AlignBottom);
        sizeRow->addStretch();
        sizeColumn->addLayout(sizeRow);
        row->addLayout(timeColumn);
        row->addSpacing(32);
        row->addLayout(sizeColumn);
        row->addStretch();
        column->addLayout(row);
        column->addStretch();
    }

    void setAnimation(double duration, NumberScrollLayer::AnimationDirection direction) {
        for (NumberScrollView* view : views()) {
            view->setAnimationDuration(duration);
            view->setAnimationDirection(direction);
        }
    }

    void show(const Texts& texts, bool animated) {
        const auto [count, unit] = ByteCountFormatter().countAndUnit(texts.bytes);
        _counter->setText(texts.counter, animated);
        _time->setText(texts.time, animated);
        _size->setText(count, animated);
        _unit->setText(unit, animated);
    }

    // Puts every roll still under way at `seconds` after its start and keeps it there.
    void holdRollsAt(double seconds) {
        for (NumberScrollView* view : views()) {
            for (const auto& layer : view->layer().contentLayers()) {
                if (QVariantAnimation* scroll = layer->scroll) {
                    scroll->pause();
                    const int milliseconds = static_cast<int>(std::lround(seconds * 1000));
                    // Reaching its end finishes the roll, which leaves the column on its digit.
                    scroll->setCurrentTime(std::min(milliseconds, scroll->duration()));
                }
            }
        }
    }

private:
    static QLabel* caption(const QString& text) {
        auto* label = new QLabel(text);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, QColor(255, 255, 255, 190));
        label->setPalette(palette);
        return label;
    }

    static NumberScrollView* addNumberView(QBoxLayout* layout, qreal fontSize) {
        auto* view = new NumberScrollView();
        view->setFontSize(fontSize);
        view->setTextColor(Qt::white);
        view->setImageCachePolicy(NumberScrollView::ImageCachePolicy::global());
        layout->addWidget(view, 0, Qt::AlignLeft);
        return view;
    }

    std::vector<NumberScrollView*> views() const { return {_counter, _time, _size, _unit}; }

    NumberScrollView* _counter = nullptr;
    NumberScrollView* _time = nullptr;
    NumberScrollView* _size = nullptr;
    NumberScrollView* _unit = nullptr;
};

bool writePng(QWidget& window, const QString& path) {
    if (!window.grab().save(path, "PNG")) {
        fmt::print(stderr, "cannot write {}\n", path.toStdString());
        return false;
    }
    fmt::print("{}\n", path.toStdString());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    // Qt took the locale from the environment; numbers in the C library stay in "C".
    std::setlocale(LC_NUMERIC, "C");

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the gradient and number scroll views."));
    parser.addHelpOption();
    const QCommandLineOption fromOption(QStringLiteral("from"),
                                        QStringLiteral("Counter text before the roll."),
                                        QStringLiteral("text"), QStringLiteral("123"));
    const QCommandLineOption toOption(QStringLiteral("to"), QStringLiteral("Counter text after the roll."),
                                      QStringLiteral("text"), QStringLiteral("124"));
    const QCommandLineOption durationOption(QStringLiteral("duration"), QStringLiteral("Length of a roll."),
                                            QStringLiteral("seconds"), QStringLiteral("1"));
    const QCommandLineOption backwardOption(QStringLiteral("backward"), QStringLiteral("Digits count down."));
    const QCommandLineOption directoryOption(QStringLiteral("png-dir"),
                                             QStringLiteral("Write PNGs of the roll here and exit."),
                                             QStringLiteral("directory"));
    const QCommandLineOption momentsOption(
        QStringLiteral("at"), QStringLiteral("Moments of the PNGs, seconds after the roll began."),
        QStringLiteral("t1,t2,..."), QStringLiteral("0,0.05,0.1,0.25,0.5,1"));
    parser.addOptions({fromOption, toOption, durationOption, backwardOption, directoryOption, momentsOption});
    parser.process(application);

    bool durationOk = false;
    const double duration = parser.value(durationOption).toDouble(&durationOk);
    if (!durationOk || !(duration >= 0)) {
        fmt::print(stderr, "--duration needs a number of seconds, not {}\n",
                   parser.value(durationOption).toStdString());
        return 2;
    }
    std::vector<double> moments;
    for (const QString& part : parser.value(momentsOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double moment = part.trimmed().toDouble(&ok);
        if (!ok || !(moment >= 0)) {
            fmt::print(stderr, "--at needs seconds, not {}\n", part.toStdString());
            return 2;
        }
        moments.push_back(moment);
    }
    std::sort(moments.begin(), moments.end());

    const Texts before{parser.value(fromOption), QStringLiteral("12:30"), 1'480'000'000};
    const Texts after{parser.value(toOption), QStringLiteral("12:45"), 2'730'000'000};
    const auto direction = parser.isSet(backwardOption) ? NumberScrollLayer::AnimationDirection::backward
                                                        : NumberScrollLayer::AnimationDirection::forward;

    ExampleWindow window;
    window.setAnimation(duration, direction);
    window.show(before, false);
    window.resize(420, 220);
    window.QWidget::show();
    QCoreApplication::processEvents();

    if (parser.isSet(directoryOption)) {
        const QDir directory(parser.value(directoryOption));
        if (!directory.mkpath(QStringLiteral("."))) {
            fmt::print(stderr, "cannot create {}\n", directory.path().toStdString());
            return 1;
        }
        if (!writePng(window, directory.filePath(QStringLiteral("before.png")))) {
            return 1;
        }
        window.show(after, true);
        // Lets the layouts follow the views' new sizes (a text may have grown); the rolls are put
        // at each moment's time below, whatever time this takes.
        QCoreApplication::processEvents();
        for (const double moment : moments) {
            window.holdRollsAt(moment);
            const QString name = QString::fromStdString(
                fmt::format("roll-{:04}ms.png", static_cast<long>(std::lround(moment * 1000))));
            if (!writePng(window, directory.filePath(name))) {
                return 1;
            }
        }
        return 0;
    }

    // Back and forth, a pause after each roll.
    bool showingAfter = false;
    QTimer flip;
    QObject::connect(&flip, &QTimer::timeout, &window, [&] {
        showingAfter = !showingAfter;
        window.show(showingAfter ? after : before, true);
    });
    flip.start(static_cast<int>(std::lround(duration * 1000)) + 1500);
    return QApplication::exec();
}
