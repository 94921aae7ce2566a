#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <cstdint>

namespace basic {
class TestClock;
}

namespace ui {

// The timer control of the forms (Timer1, MTimer2, Blinker, ...). Like the control it replaces:
// a new timer is enabled with an interval of 0, and an interval of 0 never fires, so setting the
// interval of a new timer starts it; the tick repeats until the timer is disabled (one-shot
// timers are ordinary timers whose handler disables them first); enabling a disabled timer, or
// setting the interval of an enabled one, starts the count again from zero; a tick may come
// inside a DoEvents or a wait of another handler. Connect Tick to the form's <Name>_Timer().
//
// On the system clock a QTimer measures the interval; under a manual clock (basic::TestClock)
// the clock schedules the ticks, so advancing it fires them without real time passing. The clock
// is chosen each time the count starts.
class Timer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Interval READ Interval WRITE SetInterval)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)

public:
    explicit Timer(QObject* parent = nullptr);
    // A named timer with its design-time settings.
    Timer(const QString& name, int intervalMs, bool enabled, QObject* parent = nullptr);
    ~Timer() override;

    int Interval() const { return interval_; }
    // Milliseconds between ticks, 0 to 65535 as before (0 = never fires); a negative value fails
    // with error 380. Setting it while enabled starts the count again.
    void SetInterval(int ms);

    bool Enabled() const { return enabled_; }
    // Enabling a disabled timer starts the count; enabling an enabled one changes nothing.
    void SetEnabled(bool enabled);

    // True while a tick is scheduled (enabled with an interval above 0).
    bool IsCounting() const;

signals:
    // The control's Timer event.
    void Tick();

private:
    void Restart();
    void Halt();
    void Fire();

    int interval_ = 0;
    bool enabled_ = true;
    uint64_t order_;
    QTimer system_;
    QPointer<basic::TestClock> manual_;
    uint64_t manualId_ = 0;
};

} // namespace ui
