#include "platform/ui/Events.h"

#include "platform/basic/TestClock.h"
#include "platform/ui/TestScript.h"

#include <QApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

namespace ui {

namespace {
bool busy = false;
// A wait under the manual clock moves time by this much between two passes of the event loop.
constexpr int ManualStepMs = 10;
} // namespace

void DoEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DoEventsExceptUserInput() {
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void LetTimePass(int ms, bool exceptUserInput) {
    if (ms <= 0) {
        if (exceptUserInput)
            DoEventsExceptUserInput();
        else
            DoEvents();
        return;
    }
    const QEventLoop::ProcessEventsFlags flags =
        exceptUserInput ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
    QEventLoop loop;
    QPointer<basic::TestClock> manual = basic::TestClock::Active();
    if (!manual) {
        QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec(flags);
        return;
    }
    // A pass of the loop runs what is pending, then the stepper moves the clock on, firing the
    // timers due within the step; the wait ends when its time has passed, or when the clock it
    // counted on is gone.
    const int64_t end = manual->MonotonicMs() + ms;
    QTimer stepper;
    stepper.setInterval(0);
    QObject::connect(&stepper, &QTimer::timeout, &loop, [&] {
        if (!manual || basic::TestClock::Active() != manual) {
            loop.quit();
            return;
        }
        const int64_t left = end - manual->MonotonicMs();
        if (left > 0)
            manual->Advance(std::min<int64_t>(left, ManualStepMs));
        if (!manual || manual->MonotonicMs() >= end)
            loop.quit();
    });
    stepper.start();
    loop.exec(flags);
}

void SetBusyCursor(bool on) {
    if (on == busy)
        return;
    busy = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool IsBusyCursor() {
    return busy;
}

void Beep() {
    if (TestScript::IsActive()) {
        DialogRecord beep;
        beep.kind = DialogKind::Beep;
        TestScript::Record(std::move(beep));
        return;
    }
    QApplication::beep();
}

} // namespace ui
