// The marks of the group list: groups chosen for an insertion, each with its quantity and the
// time it was marked (the insertion follows that order); set by right clicks, clicks on the row
// headings, double clicks, press-and-hold and Ctrl with digits in the search box; and the drag of
// the marked groups out of the list towards a build-up sheet.
#include "bases/groups/GroupWindowInsertion.h"

#include "bases/articles/ListArtMatrix.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/DragDrop.h"

#include <QPainter>
#include <cmath>

using namespace groupwindow;

namespace {

// A mark colours columns 1 to 20 of its row. RestoreOrderColours and PaintMarked share this width,
// so removing a mark repaints exactly the cells that setting it painted.
constexpr int kMarkedColumns = 20;
// A press survives while the pointer stays less than this far from its start in both x and y. At
// 50 or more in either direction it stops being a hold and may become a drag.
constexpr int kHoldSquare = 50;
constexpr int kRowHeadingStrip = 180;

// The time of day as a fraction of a day.
double TimeOfDay() {
    // The whole days are cut off: 45000.75 gives 0.75.
    const double now = basic::Now();
    return now - std::floor(now);
}

} // namespace

// The kind indexes the six colours directly, so it must be 0 to 5. Kinds 0 and 1 get a square
// beside the arrow, 2 to 5 a disc.
QPixmap GroupWindowInsertion::PointerPicture(int kind) {
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    const QPointF arrow[] = {{2, 2}, {2, 22}, {7, 17}, {11, 26}, {14, 25}, {10, 16}, {17, 16}};
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(Qt::black);
    g.drawPolygon(arrow, 7);
    const QColor marks[6] = {QColor(187, 187, 187), Qt::white, QColor(187, 187, 187),
                             Qt::white, QColor(0, 160, 0), QColor(200, 0, 0)};
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(marks[kind]);
    if (kind < 2)
        g.drawRect(QRectF(18, 18, 12, 12));
    else
        g.drawEllipse(QRectF(18, 18, 12, 12));
    return p;
}

// The order of the two passes matters: white first covers the whole band of columns, then the
// column the list is sorted by (2 by name, otherwise 3) gets its colour back. Reversed, the white
// would wipe out the sort column.
void GroupWindowInsertion::RestoreOrderColours(int row1, int row2) {
    sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    const sheet::Color white = list.Formats().MakeColor(kWhite);
    const sheet::Color sort = list.Formats().MakeColor(kSortColour);
    const int sortColumn = window_.IsOrderLabel(kByName) ? 2 : 3;
    list.Formats().FormatRange(1, sheet::Range{row1, 1, row2, kMarkedColumns}, [&](sheet::CellFormat& f) {
        f.fill = {1, white, white};
    });
    list.Formats().FormatRange(1, sheet::Range{row1, sortColumn, row2, sortColumn},
                               [&](sheet::CellFormat& f) {
                                   f.fill = {1, sort, white};
                               });
}

// Colour only. Whether a row counts as marked depends on the text of column 1, so callers write
// the quantity themselves.
void GroupWindowInsertion::PaintMarked(int row) {
    sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    const sheet::Color mark = list.Formats().MakeColor(kMarkColour);
    list.Formats().FormatRange(1, sheet::Range{row, 1, row, kMarkedColumns}, [&](sheet::CellFormat& f) {
        f.fill = {1, mark, mark};
    });
}

// Any text in column 1 makes the row marked, even "0" or a lone decimal separator while a quantity
// is being typed.
bool GroupWindowInsertion::RowMarked(int row) const {
    return !window_.List().ListText(row, 1).isEmpty();
}

// A new mark starts with quantity 1 in column 1 and its time in column 9, the value the insertion
// order rests on.
void GroupWindowInsertion::SetMark(int32_t row) {
    PaintMarked(row);
    sheet::Workbook& list = window_.F1BookGROUP[0]->Book();
    list.SetTextSRC(1, row, 1, QStringLiteral("1"));
    list.SetNumberSRC(1, row, 9, TimeOfDay());
}

// Unmarking empties column 1 but leaves the old time in column 9, which does no harm because
// RowMarked looks only at column 1. Marking the row again writes a fresh time, so the group moves
// to the end of the order. Rows outside the listed groups are ignored.
void GroupWindowInsertion::ToggleGroupMark(int32_t row) {
    if (row < 1 || row > state_.ListedGroupCount_)
        return;
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    const bool repaint = list.RepaintOn();
    const std::vector<sheet::Range> selection = list.Selections().Selection();
    list.SetRepaint(false);
    if (RowMarked(row)) {
        // Protection is lifted for the formatting and clearing, then set again from the mode: it
        // stays off only in edit mode.
        list.Protection().SetProtected(false);
        RestoreOrderColours(row, row);
        list.Ranges().ClearRange(row, 1, row, 1, sheet::ClearKind::Contents);
        list.Protection().SetProtected(state_.SharedModeEdit != ListGroupMatrix::ModeEdit);
    } else {
        SetMark(row);
    }
    list.Calc().Recalc();
    ui::DoEvents();
    window_.UpdateSelectionState();
    // The selection was read before the mark changed and is put back last, after the pending
    // events and UpdateSelectionState have run.
    if (!selection.empty())
        list.Selections().SetSelection(selection);
    list.SetRepaint(repaint);
}

// Colours and stamps the active row without touching its quantity; TypeQuantityKey and
// Timer7_Timer deal with column 1 first. Each call renews the time, so typing "12" stamps the row
// twice and the second stamp counts.
void GroupWindowInsertion::MarkCurrentGroup() {
    const int row = window_.F1BookGROUP[0]->Row();
    if (row < 1 || row > state_.ListedGroupCount_)
        return;
    PaintMarked(row);
    window_.F1BookGROUP[0]->Book().SetNumberSRC(1, row, 9, TimeOfDay());
    window_.UpdateSelectionState();
}

void GroupWindowInsertion::ClearGroupSelection() {
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    // With no group listed the range would run from row 1 to row 0; the minimum of 1 keeps it
    // valid.
    const int rows = std::max(1, state_.ListedGroupCount_);
    list.Ranges().ClearRange(1, 1, rows, 1, sheet::ClearKind::Contents);
    list.Ranges().ClearRange(1, 9, rows, 9, sheet::ClearKind::Contents);
    const std::vector<sheet::Range> selection = list.Selections().Selection();
    const bool repaint = list.RepaintOn();
    list.SetRepaint(false);
    list.Protection().SetProtected(false);
    RestoreOrderColours(1, rows);
    list.Protection().SetProtected(state_.SharedModeEdit != ListGroupMatrix::ModeEdit);
    if (!selection.empty())
        list.Selections().SetSelection(selection);
    window_.Calc().DeleteCalcTempFiles();
    window_.UpdateSelectionState();
    list.SetRepaint(repaint);
}

// Only the active row gets its ordinary colours back. The quantities and times stay in their
// columns, unlike in ClearGroupSelection.
void GroupWindowInsertion::ClearGroupMarks() {
    const int row = window_.F1BookGROUP[0]->Row();
    if (row >= 1 && row <= state_.ListedGroupCount_)
        RestoreOrderColours(row, row);
    window_.UpdateSelectionState();
}

// True means the key was consumed, which includes a digit pressed while no listed group is active.
// False leaves the key to the caller: in edit mode, in tree order, or for a key that is neither
// digit nor separator.
bool GroupWindowInsertion::TypeQuantityKey(int keyCode) {
    if (state_.SharedModeEdit == ListGroupMatrix::ModeEdit || window_.IsOrderLabel(kByTree))
        return false;
    const bool digit = keyCode >= '0' && keyCode <= '9';
    const bool numPadDigit = keyCode >= 96 && keyCode <= 105;
    const bool separator = keyCode == '.' || keyCode == ',' || keyCode == 188 || keyCode == 190 ||
                           keyCode == 110 || (!DecimalSeparator.isEmpty() && keyCode == DecimalSeparator.at(0).unicode());
    if (!digit && !numPadDigit && !separator)
        return false;
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    const int row = control.Row();
    if (row < 1 || row > state_.ListedGroupCount_)
        return true;
    sheet::Workbook& list = control.Book();
    const bool repaint = list.RepaintOn();
    list.SetRepaint(false);
    const QString current = window_.List().ListText(row, 1);
    // A quantity already ten characters long takes no more input; the key is still consumed.
    if (current.size() < 10) {
        if (digit || numPadDigit) {
            const QChar d = QChar(u'0' + (numPadDigit ? keyCode - 96 : keyCode - '0'));
            // The first digit on a row replaces what is there, later ones are appended. On a row
            // marked with "1", typing 2 then 5 gives "2", then "25". A lone "0" is also replaced,
            // so 0 then 5 gives "5".
            const QString text =
                current == QLatin1String("0") || state_.QuantityTypingRow_ != row ? QString(d) : current + d;
            list.SetTextSRC(1, row, 1, text);
        } else if (state_.QuantityTypingRow_ != row) {
            // Whichever separator key was pressed, DecimalSeparator is what gets stored. As the
            // first key on a row it replaces the old quantity; a second one in the same number is
            // ignored.
            list.SetTextSRC(1, row, 1, DecimalSeparator);
        } else if (!current.contains(DecimalSeparator)) {
            list.SetTextSRC(1, row, 1, current + DecimalSeparator);
        }
        // Set only after the tests above, which need the previous row to tell a new entry from a
        // continued one.
        state_.QuantityTypingRow_ = row;
        MarkCurrentGroup();
    }
    window_.UpdateSelectionState();
    list.SetRepaint(repaint);
    control.setFocus();
    return true;
}

// --- The mouse over the list ------------------------------------------------------------------

void GroupWindowInsertion::F1BookGROUP_Click(int index, int row, int col) {
    if (index != 0)
        return;
    window_.ReinitTimer10();
    // A completed click must not turn into a hold, so the timer started by the mouse press is
    // stopped here.
    window_.Timer7->SetEnabled(false);
    if (row > 0 && col == 0) {
        ToggleGroupMark(window_.F1BookGROUP[0]->Row());
        window_.F1BookGROUP[0]->setFocus();
    }
}

// Double clicks on the row headings (column 0) are left out because F1BookGROUP_Click already
// toggles there; a second toggle would cancel the first.
void GroupWindowInsertion::F1BookGROUP_DblClick(int index, int row, int col) {
    if (index != 0 || col < 1 || row < 1 || state_.SharedModeEdit == ListGroupMatrix::ModeEdit)
        return;
    ToggleGroupMark(window_.F1BookGROUP[0]->Row());
}

void GroupWindowInsertion::F1BookGROUP_MouseDown(int index, int button, int /*shift*/, int x, int y) {
    if (index != 0)
        return;
    // Depth of the heading area at the top, smaller in reduced mode. Presses at or above this y
    // are not on a group; F1BookGROUP_MouseMove uses the same limits.
    const int band = state_.SharedModeEdit == ListGroupMatrix::ModeReduced ? 255 : 510;
    const int row = window_.F1BookGROUP[0]->View().RowAtPosition(y);
    if (y <= band || x <= kRowHeadingStrip || row < 1 || row > state_.ListedGroupCount_)
        return;
    // A left press only arms the hold: row and point are remembered and Timer7 restarts from zero.
    // Timer7_Timer marks the row if the press lasts, while F1BookGROUP_MouseMove turns it into a
    // drag if the pointer leaves.
    if (button == ui::vbLeftButton) {
        HoldRow_ = row;
        PressPoint_ = QPoint(x, y);
        window_.Timer7->SetEnabled(false);
        window_.Timer7->SetInterval(400);
        window_.Timer7->SetEnabled(true);
    } else if (button == ui::vbRightButton) {
        // The active cell follows the right click first. The column is at least 1, since 0 is the
        // heading.
        window_.F1BookGROUP[0]->SetActiveCell(row, std::max(1, window_.F1BookGROUP[0]->CurrentColumn()));
        ToggleGroupMark(row);
    }
}

void GroupWindowInsertion::F1BookGROUP_MouseUp(int index, int, int, int, int) {
    if (index != 0)
        return;
    window_.Timer7->SetEnabled(false);
    PressPoint_ = {};
    window_.F1BookGROUP[0]->Display().SetMousePointer(0);
}

void GroupWindowInsertion::F1BookGROUP_MouseMove(int index, int button, int, int x, int y) {
    if (index != 0)
        return;
    // A null point can stand for "no press" because MouseDown accepts only x beyond 180, so a real
    // press is never at (0, 0).
    if (!PressPoint_.isNull()) {
        // Pressed at x 1000, the hold survives a move to 1049 and ends at 1050. The point is then
        // null, so the test at the end of this same call can start the drag.
        if (std::abs(x - PressPoint_.x()) >= kHoldSquare || std::abs(y - PressPoint_.y()) >= kHoldSquare) {
            window_.Timer7->SetEnabled(false);
            PressPoint_ = {};
        }
    } else {
        window_.Timer7->SetEnabled(false);
    }
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    const int band = state_.SharedModeEdit == ListGroupMatrix::ModeReduced ? 255 : 510;
    const int row = y > band ? control.View().RowAtPosition(y) : 0;
    if (row >= 1 && row <= state_.ListedGroupCount_ && x <= kRowHeadingStrip) {
        control.Display().SetMouseIcon(window_.Cursors[RowMarked(row) ? 0 : 1]);
        control.Display().SetMousePointer(99);
    } else if (row >= 1 && row <= state_.ListedGroupCount_ && RowMarked(row) &&
               state_.SharedModeEdit != ListGroupMatrix::ModeEdit) {
        control.Display().SetMouseIcon(window_.Cursors[2]);
        control.Display().SetMousePointer(99);
    } else {
        control.Display().SetMousePointer(0);
    }
    if (state_.SharedModeEdit != ListGroupMatrix::ModeEdit && (button & ui::vbLeftButton) &&
        PressPoint_.isNull() && HoldRow_ > 0) {
        // Reset before the drag starts, so that further moves under the same press do not start
        // another.
        HoldRow_ = 0;
        StartGroupDrag(control, QStringLiteral("F1BookGROUP"));
    }
}

// The source identifies the window by form name and MyID and holds no list of rows.
void GroupWindowInsertion::StartGroupDrag(QWidget& control, const QString& controlName) {
    ui::DragSource source;
    source.controlName = controlName;
    source.formName = QStringLiteral("ListGroupMatrix");
    source.myId = state_.MyID;
    source.control = &control;
    ui::StartDrag(control, source, window_.Cursors[5]);
}

void GroupWindowInsertion::Timer7_Timer() {
    if (state_.WindowClosing_ || state_.SharedModeEdit == ListGroupMatrix::ModeEdit)
        return;
    // One shot for each press. The row is then checked again, since the list may have become
    // shorter since the press.
    window_.Timer7->SetEnabled(false);
    if (HoldRow_ < 1 || HoldRow_ > state_.ListedGroupCount_)
        return;
    ui::SheetControl& control = *window_.F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    const bool repaint = list.RepaintOn();
    list.SetRepaint(false);
    // MarkCurrentGroup works on the active row, so the held row must become active first. A
    // quantity already present is kept and only its time renewed: holding never unmarks.
    control.SetActiveCell(HoldRow_, std::max(1, control.CurrentColumn()));
    if (!RowMarked(HoldRow_))
        list.SetNumberSRC(1, HoldRow_, 1, 1);
    MarkCurrentGroup();
    control.Display().SetMouseIcon(window_.Cursors[2]);
    control.Display().SetMousePointer(99);
    list.SetRepaint(repaint);
}

void GroupWindowInsertion::Timer2_Timer() {
    if (window_.Frame2 && window_.Frame2->isVisible())
        window_.Frame2->hide();
    if (ListArtMatrix* w = DraggingArticleWindow(state_.ArticleDragWindow_))
        w->DragIcon = w->Cursors[5];
    // Cleared once the icon is back, so a later tick does not reset it for the same window again.
    state_.ArticleDragWindow_ = 0;
}
