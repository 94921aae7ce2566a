#pragma once
#include <QMdiArea>
#include <QPointer>

class QMdiSubWindow;

namespace ui {

// The multiple-document area of the main window. Its child windows are the forms (quotation,
// article and group windows); the area tells when a form becomes active and when it stops being
// active, and arranges the children as the window menu asks. However a child comes in, its frame's
// own menu keeps no shortcut: the keys of the program's tools (Ctrl+W closes the quotation with
// its save prompt) must not meet a second action of the same keys in the same window.
class MdiArea : public QMdiArea {
    Q_OBJECT

public:
    explicit MdiArea(QWidget* parent = nullptr);

    // Makes the form a child window; closing the child closes the form (its query-unload runs),
    // and the child goes when the form is destroyed.
    QMdiSubWindow* AddForm(QWidget& form);
    // The active child's form, nullptr when no child window is active.
    QWidget* ActiveForm() const;
    QList<QWidget*> Forms() const;

    // 1 cascade, 2 tile horizontally (one above the other), 3 tile vertically (side by side),
    // any other number lines up the minimised children along the bottom.
    void ArrangeWindows(int kind) { ArrangeWindows(*this, kind); }
    // The same on any multiple-document area.
    static void ArrangeWindows(QMdiArea& area, int kind);

    // The child in front as the active one, restored from an icon, and maximised when the child
    // active before it was: a document opened or called back takes the place the user looks at.
    static void ShowInFront(QMdiSubWindow& frame);
    // The same, maximised or not as told: a caller that adds the child learns first whether the
    // child active then was maximised (ActiveChildMaximized), since showing the new one changes it.
    static void ShowInFront(QMdiSubWindow& frame, bool maximised);
    static bool ActiveChildMaximized(const QMdiArea& area, const QMdiSubWindow* besides = nullptr);
    // Takes the shortcuts off the actions of the frame's own menu (restore, move, close...).
    static void DropSystemMenuShortcuts(QMdiSubWindow& frame);

    // Enables or disables a child window without letting that move the activation.
    void SetFormEnabled(QWidget& form, bool enabled);

    static QMdiSubWindow* SubWindowOf(const QWidget& form);

signals:
    void FormActivated(QWidget* form);
    void FormDeactivated(QWidget* form);

protected:
    bool viewportEvent(QEvent* event) override;

private:
    void OnActivated(QMdiSubWindow* window);

    QPointer<QMdiSubWindow> active_;
};

} // namespace ui
