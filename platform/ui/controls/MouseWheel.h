#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <vector>

namespace ui {

// The mouse-wheel hook of a window (MWheel1): "pointed at" one widget at a time, it takes that
// widget's wheel events away from it and reports them one notch at a time (120 units of
// angleDelta; a high-resolution wheel's partial steps add up), so that the form decides what a
// notch does (three Up/Down keys, a page) instead of the widget's own scrolling.
class MouseWheel : public QObject {
    Q_OBJECT

public:
    explicit MouseWheel(QObject* parent = nullptr);
    ~MouseWheel() override;

    // The widget whose wheel is hooked, with the child widgets it has then (a scroll area's
    // viewport, a sheet control's grid) and the focus proxy that takes its input; nullptr unhooks.
    void SetTarget(QWidget* target);
    QWidget* Target() const { return target_; }

    bool Enabled() const { return enabled_; }
    // Disabled, the target keeps its own wheel behaviour.
    void SetEnabled(bool enabled) { enabled_ = enabled; }

signals:
    // One per notch: direction +1 when the wheel turns away from the user (up), -1 towards;
    // shift mask and pointer position in twips over the target.
    void WheelMoved(int direction, int shift, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The widgets of one target, hooked when it was first pointed at. They stay hooked while
    // another target is in force, so that pointing back at a target whose widgets are the same
    // costs nothing; only the widgets of the target in force turn the wheel.
    struct Hooked {
        QPointer<QWidget> target;
        QPointer<QWidget> proxy;
        std::vector<QPointer<QWidget>> widgets;
    };
    void Unhook();
    const Hooked* Find(const QWidget* target) const;
    void Hook(QWidget* target);
    static QWidget* OutsideProxy(QWidget* target);

    QPointer<QWidget> target_;
    const Hooked* current_ = nullptr;
    std::vector<Hooked> hooked_;
    // A widget added to or taken from a hooked widget: the hooked lists may no longer be what
    // the targets hold.
    bool changed_ = false;
    bool enabled_ = true;
    int pending_ = 0;
};

} // namespace ui
