/*
 * Keeps the slots that hold the open quotation windows, tells which view is active, and locks the
 * windows against input. Most functions start from CurrentQuotationSlot, which is checked against
 * the slots before it is used as an index. The lock has two forms that share ToolEventsEnabled and
 * WindowsLocked: EnableAllWindows switches widgets off and on, while HoldAllWindows leaves them
 * alone and filters the application's events. A hold is counted, so each HoldAllWindows(false)
 * needs its HoldAllWindows(true).
 */
#include "core/ForMainOnly_Slots.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QShortcut>
#include <QWidget>

namespace ForMainOnly {

namespace {

// Whether a widget lies in the main window or in a quotation window.
bool InLockedWindows(const QWidget* widget) {
    // Events also reach objects that are not widgets; the caller's cast gives null for them and
    // they pass.
    if (!widget)
        return false;
    // The comparison is between top-level windows, so a dialog is not matched even when the main
    // window is its parent.
    const QWidget* top = widget->window();
    if (core::MainWindowLink* main = core::MainWindow(); main && main->Window() == top)
        return true;
    // isAncestorOf stops at a window's border, which keeps a dialog opened from a quotation window
    // out of the lock.
    for (const QuotationSlot& record : QuotationSlots)
        if (record.QuotationSlotInUse && record.QuotationWindows)
            if (const QWidget* window = record.QuotationWindows->Window();
                window && (window == widget || window->isAncestorOf(widget)))
                return true;
    return false;
}

// The input that a disabled widget refuses, refused to the locked windows; the tools' shortcuts
// too, as their disabled toolbars would. Dialogs and menus opened meanwhile are windows of their
// own and keep their input.
class InputRefusal : public QObject {
public:
    // Number of holds in force; the filter is installed while it is above 0.
    int depth = 0;

protected:
    // Returning true stops the event before its target sees it. Painting, timers and other types
    // not listed fall to the default and go through, so locked windows still redraw.
    bool eventFilter(QObject* target, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return InLockedWindows(qobject_cast<QWidget*>(target));
        case QEvent::ShortcutOverride:
            // Taken by the widget, the key goes on as a key press, which is refused.
            if (InLockedWindows(qobject_cast<QWidget*>(target))) {
                event->accept();
                return true;
            }
            return false;
        // An action's shortcut is refused whatever window it belongs to, whereas a QShortcut is
        // judged by the widget that is its parent.
        case QEvent::Shortcut:
            if (qobject_cast<QAction*>(target))
                return true;
            if (const auto* shortcut = qobject_cast<QShortcut*>(target))
                return InLockedWindows(qobject_cast<QWidget*>(shortcut->parent()));
            return false;
        default:
            return false;
        }
    }
};

// One object for the whole program, built on first use: the filter removed at a hold's end must be
// the very one installed at its start.
InputRefusal& Refusal() {
    static InputRefusal refusal;
    return refusal;
}

// A null widget is passed over, so callers can hand on what a window link returns without testing
// it.
void SetEnabled(QWidget* widget, bool enabled) {
    if (widget)
        widget->setEnabled(enabled);
}

void SetTreeAndGrids(QuotationWindowLink& window, bool enabled) {
    SetEnabled(window.Catalog(), enabled);
    SetEnabled(window.F1Book1(2), enabled);
    SetEnabled(window.F1Book1(1), enabled);
    SetEnabled(window.F1Book1(0), enabled);
}

// The range is tested before the record is read, so any number may be asked about, negative ones
// included.
bool InUse(int16_t slot) {
    return slot >= 0 && slot < QuotationSlotCount() && QuotationSlots[slot].QuotationSlotInUse;
}

} // namespace

// The old records are dropped without unloading their windows, so this suits only a state where no
// slot holds one.
void ResetQuotationSlots() {
    QuotationSlots.assign(1, QuotationSlot{});
    CurrentQuotationSlot = 0;
}

void ResetDatabaseWindowSlots() {
    ArticleBaseSlots.assign(1, ArticleBaseSlot{});
    GroupBaseSlots.assign(1, GroupBaseSlot{});
}

int16_t QuotationSlotCount() {
    return static_cast<int16_t>(QuotationSlots.size());
}

// The reference points into the vector: it must not be kept across a call that adds slots or
// removes this one.
QuotationSlot& Slot(int16_t slot) {
    if (slot < 0 || slot >= QuotationSlotCount())
        basic::Raise(basic::err::SubscriptOutOfRange);
    return QuotationSlots[slot];
}

QuotationWindowLink* CurrentQuotationWindow() {
    return InUse(CurrentQuotationSlot) ? QuotationSlots[CurrentQuotationSlot].QuotationWindows : nullptr;
}

// Two calls in a row give the same free slot unless the caller sets QuotationSlotInUse between
// them.
int16_t AllocateQuotationSlot() {
    for (int16_t i = 0; i < QuotationSlotCount(); ++i)
        if (!QuotationSlots[i].QuotationSlotInUse)
            return i;
    // The count must fit in an int16_t: at 32767 slots the highest index is 32766, and one more
    // slot would turn QuotationSlotCount negative.
    if (QuotationSlots.size() >= 32767)
        basic::Raise(basic::err::Overflow);
    QuotationSlots.emplace_back();
    return static_cast<int16_t>(QuotationSlotCount() - 1);
}

void FreeQuotationSlot(int16_t slot) {
    QuotationSlot& record = Slot(slot);
    if (QuotationWindowLink* window = record.QuotationWindows) {
        // The pointer is cleared before the unload, so code running during it no longer finds the
        // window through this slot.
        record.QuotationWindows = nullptr;
        window->Unload();
    }
    record.QuotationSlotInUse = false;
    record.QuotationFilePaths.clear();
    record.QuotationOriginalPaths.clear();
    record.QuotationIsCompressed = false;
    OpeningQuotation = false;
    // Slot 0 is kept, and one slot at most is removed. With slots 0, 1 and 2, freeing 1 leaves
    // three slots; freeing 2 after that leaves 0 and 1, and the free slot 1 is the next one
    // allocated.
    if (slot > 0 && slot == QuotationSlotCount() - 1)
        QuotationSlots.pop_back();
    for (int16_t i = static_cast<int16_t>(QuotationSlotCount() - 1); i >= 0; --i) {
        if (QuotationSlots[i].QuotationSlotInUse) {
            CurrentQuotationSlot = i;
            return;
        }
    }
    // No quotation left: the current slot is brought back inside the slots, so that no reader
    // can index past them.
    if (CurrentQuotationSlot >= QuotationSlotCount())
        CurrentQuotationSlot = static_cast<int16_t>(QuotationSlotCount() - 1);
}

// The given slot itself is not examined, so the answer is also true when no quotation is open at
// all.
bool IsOnlyOpenQuotation(int16_t slot) {
    for (int16_t i = 0; i < QuotationSlotCount(); ++i)
        if (i != slot && QuotationSlots[i].QuotationSlotInUse)
            return false;
    return true;
}

QString GetQuotationPath(int16_t slot) {
    const QuotationSlot& record = Slot(slot);
    QString path = basic::ProperCase(record.QuotationFilePaths);
    if (!path.isEmpty() && !record.QuotationOriginalPaths.isEmpty())
        path = basic::ProperCase(record.QuotationOriginalPaths);
    // Only the current quotation's own path names its sharing user: a check of another slot's
    // path must not change it.
    if (slot == CurrentQuotationSlot) {
        try {
            // The window must also name this slot as its own before its sharing user is changed.
            if (QuotationWindowLink* window = CurrentQuotationWindow();
                window && window->QuotationID() == CurrentQuotationSlot) {
                QString user;
                const int open = path.indexOf(QLatin1Char('{'));
                const int close = path.indexOf(QLatin1Char('}'));
                // At least one character must stand between the braces. In "Lot{ab}" they are at 3
                // and 6, so two characters from 4 are taken and the user is "AB"; "{}" or no
                // braces gives an empty user, which replaces the former one.
                if (open >= 0 && close > open + 1)
                    user = basic::Trim(basic::UCase(path.mid(open + 1, close - open - 1)));
                window->SetTheGlobalSharingUSER(user);
            }
        } catch (const std::exception&) {
        }
    }
    return path;
}

QString GetWhereAmI() {
    bool anyInUse = false;
    for (const QuotationSlot& record : QuotationSlots)
        anyInUse = anyInUse || record.QuotationSlotInUse;
    if (!anyInUse)
        return QStringLiteral("X");
    // Reads the slot directly, without the in-use test of CurrentQuotationWindow, and afresh at
    // each call because the current slot may have changed during a wait.
    auto letter = [] {
        const QuotationWindowLink* window =
            CurrentQuotationSlot >= 0 && CurrentQuotationSlot < QuotationSlotCount()
                ? QuotationSlots[CurrentQuotationSlot].QuotationWindows
                : nullptr;
        return window ? window->TheWhereAmIString() : QString();
    };
    // A window still loading sets its letter at the end of its load. The user's input waits
    // meanwhile: a click taken now would act on a window that is not ready.
    for (int wait = 0; wait < 2 && letter().isEmpty(); ++wait)
        Wendrix::WaitSeconds(1, true);
    // After at most two waits of one second a letter still empty is reported as "A", so callers do
    // not have to handle an empty code.
    const QString code = letter();
    return code.isEmpty() ? QStringLiteral("A") : code;
}

void EnableAllWindows(bool enabled) {
    if (HighlighterColor > 0)
        EndStabiloMode();
    // Under a hold the windows already refuse the user's input: a lock asked inside it (a step of
    // the command that locks for itself) has nothing more to switch off, and the hold's end
    // gives everything back.
    if (!enabled && Refusal().depth > 0) {
        ToolEventsEnabled = false;
        WindowsLocked = true;
        return;
    }
    if (enabled) {
        // While a long operation or a window's closing is under way, a request to unlock is
        // ignored, so a step inside it cannot end the lock early.
        if (LongOperationRunning || ClosingQuotationWindow)
            return;
        if (core::MainWindowLink* main = core::MainWindow();
            main && main->Window() && !main->Window()->isEnabled())
            main->Window()->setEnabled(true);
    }
    // Kept and put back at the end, so the calls made in between cannot leave another quotation
    // current.
    const int16_t current = CurrentQuotationSlot;
    if (EnableToolBars)
        EnableToolBars(enabled);
    ToolEventsEnabled = enabled;
    for (int16_t i = 0; i < QuotationSlotCount(); ++i) {
        QuotationSlot& record = QuotationSlots[i];
        if (i == current || !record.QuotationSlotInUse || !record.QuotationWindows)
            continue;
        SetEnabled(record.QuotationWindows->Window(), enabled);
        // The tree and grids of the other quotations are switched off in both directions;
        // unlocking gives them back only to the current one.
        SetTreeAndGrids(*record.QuotationWindows, false);
    }
    // An error from the current window must not prevent the lock flag and the current slot from
    // being set below.
    try {
        if (InUse(current)) {
            if (QuotationWindowLink* window = QuotationSlots[current].QuotationWindows) {
                SetEnabled(window->Window(), enabled);
                SetTreeAndGrids(*window, enabled);
            }
        }
    } catch (const std::exception&) {
    }
    WindowsLocked = !enabled;
    CurrentQuotationSlot = current;
}

void HoldAllWindows(bool enabled) {
    InputRefusal& refusal = Refusal();
    if (enabled) {
        // The test for a positive depth keeps an end without a hold from making the count
        // negative. After two holds, the first end leaves 1 and the filter stays; the second
        // reaches 0 and removes it.
        if (refusal.depth > 0 && --refusal.depth == 0 && qApp)
            qApp->removeEventFilter(&refusal);
        EnableAllWindows(true);
        return;
    }
    if (HighlighterColor > 0)
        EndStabiloMode();
    if (refusal.depth++ == 0 && qApp)
        qApp->installEventFilter(&refusal);
    ToolEventsEnabled = false;
    WindowsLocked = true;
}

void FocusCurrentView() {
    try {
        // The letter is asked for before the window, since GetWhereAmI may wait and the current
        // window can be a different one afterwards.
        const QString code = GetWhereAmI();
        QuotationWindowLink* window = CurrentQuotationWindow();
        QWidget* target = nullptr;
        if (code == QLatin1String("X") || !window) {
            if (core::MainWindowLink* main = core::MainWindow())
                target = main->Window();
        } else if (code == QLatin1String("M") || code == QLatin1String("N")) {
            target = window->F1Book1(2);
        } else if (code == QLatin1String("E")) {
            target = window->F1Book1(1);
        } else if (code == QLatin1String("A") || code == QLatin1String("B")) {
            target = window->F1Book1(0);
        } else if (code == QLatin1String("T")) {
            target = window->Catalog();
        }
        // A letter without a branch above, or a view without its widget, leaves the focus where it
        // was.
        if (target)
            target->setFocus(Qt::OtherFocusReason);
    } catch (const std::exception&) {
    }
}

void ShowEnvironmentGrid() {
    if (GetWhereAmI() != QLatin1String("E"))
        return;
    // The unlock comes first because a disabled widget does not take the focus.
    EnableAllWindows(true);
    if (QuotationWindowLink* window = CurrentQuotationWindow()) {
        if (QWidget* grid = window->F1Book1(1))
            grid->setVisible(true);
        window->EGiveFocusToGrid();
    }
}

void EndStabiloMode() {
    if (!InUse(CurrentQuotationSlot))
        return;
    try {
        if (QuotationWindowLink* window = QuotationSlots[CurrentQuotationSlot].QuotationWindows)
            window->EndHighlighter();
    } catch (const std::exception&) {
    }
    // Cleared even when the window's call failed, so the tests of HighlighterColor in the lock
    // functions do not come back here each time. With no quotation in use the colour is left as it
    // is.
    HighlighterColor = 0;
}

QString RemoveBracketedParts(const QString& path) {
    QString text = path;
    // Each pass removes one pair and so shortens the text, which ends the loop. "Lot [1] Mur [a]"
    // becomes "Lot  Mur [a]", then "Lot  Mur": only spaces at the end are trimmed, so the two
    // inner ones stay. A "[" that is never closed is kept with what follows it.
    for (;;) {
        const int open = text.indexOf(QLatin1Char('['));
        if (open < 0)
            break;
        const int close = text.indexOf(QLatin1Char(']'), open);
        if (close < 0)
            break;
        text = basic::RTrim(text.left(open) + text.mid(close + 1));
    }
    return text;
}

QString GetTaskPathText(int16_t position) {
    // Tested before the window, so such a position gives an empty text even when no quotation is
    // open, where a lower one raises an error.
    if (position >= 20000)
        return {};
    QuotationWindowLink* window = CurrentQuotationWindow();
    if (!window)
        basic::Raise(basic::err::ObjectNotSet);
    // The node's key is the position followed by "A": position 12 looks for "12A".
    const std::optional<QString> path = window->NodeFullPath(QString::number(position) + QLatin1Char('A'));
    if (!path)
        basic::Raise(35601, QStringLiteral("Élément introuvable"));
    return RemoveBracketedParts(*path);
}

} // namespace ForMainOnly
