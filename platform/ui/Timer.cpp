/*
 * Raises Tick at a set interval, counted either by a QTimer or by the active manual clock. Changes
 * of interval or enabled state go through Restart, which cancels the running count with Halt, then
 * starts a new one if the timer is enabled with an interval above 0. Both sources end in Fire.
 */
#include "platform/ui/Timer.h"

#include "platform/basic/Error.h"
#include "platform/basic/TestClock.h"

namespace ui {

namespace {
constexpr int MaxInterval = 65535;
constexpr int32_t InvalidPropertyValue = 380;
} // namespace

Timer::Timer(QObject* parent) : QObject(parent), order_(basic::TestClock::NextOrder()) {
    // Precise: a 250 ms one-shot deferral must not drift by the 5 % a coarse timer allows.
    system_.setTimerType(Qt::PreciseTimer);
    connect(&system_, &QTimer::timeout, this, &Timer::Fire);
}

Timer::Timer(const QString& name, int intervalMs, bool enabled, QObject* parent) : Timer(parent) {
    setObjectName(name);
    // Assigned directly so that the Restart inside SetInterval already sees the final state.
    enabled_ = enabled;
    SetInterval(intervalMs);
}

Timer::~Timer() {
    Halt();
}

void Timer::SetInterval(int ms) {
    if (ms < 0 || ms > MaxInterval)
        basic::Raise(InvalidPropertyValue, QStringLiteral("Valeur de propriété non valide"));
    interval_ = ms;
    Restart();
}

void Timer::SetEnabled(bool enabled) {
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    Restart();
}

bool Timer::IsCounting() const {
    // If the clock is destroyed, manual_ turns null and system_, left stopped by Restart, answers
    // false.
    if (manual_ && manualId_)
        return manual_->IsRunning(manualId_);
    return system_.isActive();
}

void Timer::Halt() {
    system_.stop();
    if (manual_ && manualId_)
        manual_->StopTimer(manualId_);
    manual_ = nullptr;
    manualId_ = 0;
}

void Timer::Restart() {
    Halt();
    if (!enabled_ || interval_ <= 0)
        return;
    if (basic::TestClock* clock = basic::TestClock::Active()) {
        manual_ = clock;
        // A tick delivered after this timer's destruction finds the guard null and does nothing.
        manualId_ = clock->StartTimer(
            interval_,
            [guard = QPointer<Timer>(this)] {
                if (guard)
                    guard->Fire();
            },
            order_);
    } else {
        system_.start(interval_);
    }
}

void Timer::Fire() {
    emit Tick();
}

} // namespace ui
