// The marks of the group list: groups chosen for an insertion, each with its quantity and the
// time it was marked (the insertion follows that order); set by right clicks, clicks on the row
// headings, double clicks, press-and-hold and Ctrl with digits in the search box; and the drag of
// the marked groups out of the list towards a build-up sheet.
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/basic/DateTime.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/DragDrop.h"

#include <QPainter>
#include <cmath>

using namespace groupwindow;

namespace {

constexpr int kMarkedColumns = 20;
// Mouse travel, in either direction, that turns a press into a movement.
constexpr int kHoldSquare = 50;
// Mouse positions up to this x count as the row headings, where pressing and holding does not
// apply.
constexpr int kRowHeadingStrip = 180;

// The time of day as a fraction of a day.
double TimeOfDay() {
    const double now = basic::Now();
    return now - std::floor(now);
}

} // namespace

// Draws an arrow with its tip at (2, 2) and a badge at its lower right: a square for kinds 0 and
// 1, a disc for the others. The kind indexes six colours unchecked, so it must lie between 0 and
// 5.
QPixmap ListGroupMatrix::PointerPicture(int kind) {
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

// White goes over the whole width first and the sort column is coloured on top; the other way
// round the white would wipe it out. Only fills change, so quantities and times stay.
void ListGroupMatrix::RestoreOrderColours(int row1, int row2) {
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    const sheet::Color white = list.MakeColor(kWhite);
    const sheet::Color sort = list.MakeColor(kSortColour);
    const int sortColumn = IsOrderLabel(kByName) ? 2 : 3;
    list.FormatRange(1, sheet::Range{row1, 1, row2, kMarkedColumns}, [&](sheet::CellFormat& f) {
        f.fill = {1, white, white};
    });
    list.FormatRange(1, sheet::Range{row1, sortColumn, row2, sortColumn},
                     [&](sheet::CellFormat& f) { f.fill = {1, sort, white}; });
}

void ListGroupMatrix::PaintMarked(int row) {
    sheet::Workbook& list = F1BookGROUP[0]->Book();
    const sheet::Color mark = list.MakeColor(kMarkColour);
    list.FormatRange(1, sheet::Range{row, 1, row, kMarkedColumns},
                     [&](sheet::CellFormat& f) { f.fill = {1, mark, mark}; });
}

// The quantity cell alone decides. Neither the colour nor the time in column 9 is looked at, and a
// quantity of "0" still counts as marked.
bool ListGroupMatrix::RowMarked(int row) const {
    return !List().ListText(row, 1).isEmpty();
}

// Flips one row between marked and unmarked. Events run in the middle of it, so the selection is
// saved before and put back after, and the repaint setting returns to what the caller had rather
// than simply to on.
void ListGroupMatrix::ToggleGroupMark(int32_t row) {
    if (row < 1 || row > state_.ListedGroupCount_)
        return;
    ui::SheetControl& control = *F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    const bool repaint = list.RepaintOn();
    const std::vector<sheet::Range> selection = list.Selection();
    list.SetRepaint(false);
    if (RowMarked(row)) {
        // Protection is lifted for the recolouring and clearing, then set again unless the window
        // is in edit mode.
        list.SetProtected(false);
        RestoreOrderColours(row, row);
        list.ClearRange(row, 1, row, 1, sheet::ClearKind::Contents);
        list.SetProtected(state_.SharedModeEdit != ModeEdit);
    } else {
        // A new mark starts with quantity 1. Its time overwrites the one that unmarking leaves in
        // column 9.
        PaintMarked(row);
        list.SetTextSRC(1, row, 1, QStringLiteral("1"));
        list.SetNumberSRC(1, row, 9, TimeOfDay());
    }
    list.Recalc();
    ui::DoEvents();
    UpdateSelectionState();
    if (!selection.empty())
        list.SetSelection(selection);
    list.SetRepaint(repaint);
}

// Paints and stamps the row but writes no quantity, so the caller must have put one in column 1
// first. On a row already marked the time is renewed, which moves that group to the end of the
// insertion order.
void ListGroupMatrix::MarkCurrentGroup() {
    const int row = F1BookGROUP[0]->Row();
    if (row < 1 || row > state_.ListedGroupCount_)
        return;
    PaintMarked(row);
    F1BookGROUP[0]->Book().SetNumberSRC(1, row, 9, TimeOfDay());
    UpdateSelectionState();
}

void ListGroupMatrix::ClearGroupSelection() {
    ui::SheetControl& control = *F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    // At least one row, so the ranges stay valid when the list is empty.
    const int rows = std::max(1, state_.ListedGroupCount_);
    list.ClearRange(1, 1, rows, 1, sheet::ClearKind::Contents);
    list.ClearRange(1, 9, rows, 9, sheet::ClearKind::Contents);
    const std::vector<sheet::Range> selection = list.Selection();
    const bool repaint = list.RepaintOn();
    list.SetRepaint(false);
    list.SetProtected(false);
    RestoreOrderColours(1, rows);
    list.SetProtected(state_.SharedModeEdit != ModeEdit);
    if (!selection.empty())
        list.SetSelection(selection);
    Calc().DeleteCalcTempFiles();
    UpdateSelectionState();
    list.SetRepaint(repaint);
}

// Only the current row's colours go back. Its quantity and time are not touched, so RowMarked
// answers as before.
void ListGroupMatrix::ClearGroupMarks() {
    const int row = F1BookGROUP[0]->Row();
    if (row >= 1 && row <= state_.ListedGroupCount_)
        RestoreOrderColours(row, row);
    UpdateSelectionState();
}

// Returns true when the key has been dealt with, even if it changed nothing, and false when it
// should go on to the search box.
bool ListGroupMatrix::TypeQuantityKey(int keyCode) {
    if (state_.SharedModeEdit == ModeEdit || IsOrderLabel(kByTree))
        return false;
    const bool digit = keyCode >= '0' && keyCode <= '9';
    const bool numPadDigit = keyCode >= 96 && keyCode <= 105;
    const bool separator = keyCode == '.' || keyCode == ',' || keyCode == 188 || keyCode == 190 ||
                           keyCode == 110 || (!DecimalSeparator.isEmpty() && keyCode == DecimalSeparator.at(0).unicode());
    if (!digit && !numPadDigit && !separator)
        return false;
    ui::SheetControl& control = *F1BookGROUP[0];
    const int row = control.Row();
    // With no group on the current row the key is swallowed all the same.
    if (row < 1 || row > state_.ListedGroupCount_)
        return true;
    sheet::Workbook& list = control.Book();
    const bool repaint = list.RepaintOn();
    list.SetRepaint(false);
    const QString current = List().ListText(row, 1);
    // Text of ten characters or more takes no further keys.
    if (current.size() < 10) {
        if (digit || numPadDigit) {
            // Number pad codes are brought to the same digits: 99 - 96 gives 3.
            const QChar d = QChar(u'0' + (numPadDigit ? keyCode - 96 : keyCode - '0'));
            // The first key on a row replaces its quantity and the following ones extend it: on a
            // row marked "1", typing 2 and then 5 gives "2" and then "25". A lone "0" is replaced
            // too, so no leading zero builds up.
            const QString text =
                current == QLatin1String("0") || state_.QuantityTypingRow_ != row ? QString(d) : current + d;
            list.SetTextSRC(1, row, 1, text);
        } else if (state_.QuantityTypingRow_ != row) {
            // A quantity may begin with the separator; once it holds one, a second is ignored.
            list.SetTextSRC(1, row, 1, DecimalSeparator);
        } else if (!current.contains(DecimalSeparator)) {
            list.SetTextSRC(1, row, 1, current + DecimalSeparator);
        }
        state_.QuantityTypingRow_ = row;
        MarkCurrentGroup();
    }
    UpdateSelectionState();
    list.SetRepaint(repaint);
    control.setFocus();
    return true;
}

// --- The mouse over the list ------------------------------------------------------------------

void ListGroupMatrix::F1BookGROUP_Click(int index, int row, int col) {
    if (index != 0)
        return;
    ReinitTimer10();
    // A finished click must not turn into a press-and-hold.
    Timer7->SetEnabled(false);
    if (row > 0 && col == 0) {
        ToggleGroupMark(F1BookGROUP[0]->Row());
        F1BookGROUP[0]->setFocus();
    }
}

// Double clicks on the row headings are left out, as a single click there already toggles the
// mark.
void ListGroupMatrix::F1BookGROUP_DblClick(int index, int row, int col) {
    if (index != 0 || col < 1 || row < 1 || state_.SharedModeEdit == ModeEdit)
        return;
    ToggleGroupMark(F1BookGROUP[0]->Row());
}

void ListGroupMatrix::F1BookGROUP_MouseDown(int index, int button, int /*shift*/, int x, int y) {
    if (index != 0)
        return;
    // Height of the column headings, which is smaller in the reduced window. MouseMove uses the
    // same values, and the two must stay equal.
    const int band = state_.SharedModeEdit == ModeReduced ? 255 : 510;
    const int row = F1BookGROUP[0]->RowAtPosition(y);
    if (y <= band || x <= kRowHeadingStrip || row < 1 || row > state_.ListedGroupCount_)
        return;
    if (button == ui::vbLeftButton) {
        HoldRow_ = row;
        PressPoint_ = QPoint(x, y);
        // Switching off and on again starts the full wait of 400 afresh for this press.
        Timer7->SetEnabled(false);
        Timer7->SetInterval(400);
        Timer7->SetEnabled(true);
    } else if (button == ui::vbRightButton) {
        // The row becomes current before it is toggled; the column is kept, but is at least 1.
        F1BookGROUP[0]->SetActiveCell(row, std::max(1, F1BookGROUP[0]->CurrentColumn()));
        ToggleGroupMark(row);
    }
}

void ListGroupMatrix::F1BookGROUP_MouseUp(int index, int, int, int, int) {
    if (index != 0)
        return;
    Timer7->SetEnabled(false);
    PressPoint_ = {};
    F1BookGROUP[0]->SetMousePointer(0);
}

void ListGroupMatrix::F1BookGROUP_MouseMove(int index, int button, int, int x, int y) {
    if (index != 0)
        return;
    // A null point stands for no press. MouseDown records only points below the headings and right
    // of the strip, so a real press is not mistaken for none.
    if (!PressPoint_.isNull()) {
        // Passing the threshold on either axis ends the wait. As the point is now null, the same
        // call can go on to start the drag further down, whether or not Timer7 has already marked
        // the row.
        if (std::abs(x - PressPoint_.x()) >= kHoldSquare || std::abs(y - PressPoint_.y()) >= kHoldSquare) {
            Timer7->SetEnabled(false);
            PressPoint_ = {};
        }
    } else {
        Timer7->SetEnabled(false);
    }
    ui::SheetControl& control = *F1BookGROUP[0];
    const int band = state_.SharedModeEdit == ModeReduced ? 255 : 510;
    const int row = y > band ? control.RowAtPosition(y) : 0;
    if (row >= 1 && row <= state_.ListedGroupCount_ && x <= kRowHeadingStrip) {
        control.SetMouseIcon(Cursors[RowMarked(row) ? 0 : 1]);
        control.SetMousePointer(99);
    } else if (row >= 1 && row <= state_.ListedGroupCount_ && RowMarked(row) &&
               state_.SharedModeEdit != ModeEdit) {
        control.SetMouseIcon(Cursors[2]);
        control.SetMousePointer(99);
    } else {
        control.SetMousePointer(0);
    }
    if (state_.SharedModeEdit != ModeEdit && (button & ui::vbLeftButton) && PressPoint_.isNull() &&
        HoldRow_ > 0) {
        // Cleared before the drag starts, so that further moves with the button down do not start
        // another.
        HoldRow_ = 0;
        ui::DragSource source;
        source.controlName = QStringLiteral("F1BookGROUP");
        source.formName = QStringLiteral("ListGroupMatrix");
        source.myId = state_.MyID;
        source.control = &control;
        ui::StartDrag(control, source, Cursors[5]);
    }
}

// Completes a press-and-hold, once per press. The pressed row is made current first because
// MarkCurrentGroup works on the current row.
void ListGroupMatrix::Timer7_Timer() {
    if (state_.WindowClosing_ || state_.SharedModeEdit == ModeEdit)
        return;
    Timer7->SetEnabled(false);
    if (HoldRow_ < 1 || HoldRow_ > state_.ListedGroupCount_)
        return;
    ui::SheetControl& control = *F1BookGROUP[0];
    sheet::Workbook& list = control.Book();
    const bool repaint = list.RepaintOn();
    list.SetRepaint(false);
    control.SetActiveCell(HoldRow_, std::max(1, control.CurrentColumn()));
    // A quantity already there is kept; only an unmarked row gets 1.
    if (!RowMarked(HoldRow_))
        list.SetNumberSRC(1, HoldRow_, 1, 1);
    MarkCurrentGroup();
    control.SetMouseIcon(Cursors[2]);
    control.SetMousePointer(99);
    list.SetRepaint(repaint);
}

void ListGroupMatrix::Timer2_Timer() {
    if (Frame2 && Frame2->isVisible())
        Frame2->hide();
    if (ArticleDragWindow_ > 0) {
        // The value is a slot number plus 1000: 1003 means slot 3. Values from 1 to 999 come out
        // negative and fail the range test.
        const int id = ArticleDragWindow_ - 1000;
        if (id >= 0 && size_t(id) < ArticleBaseSlots.size() && ArticleBaseSlots[size_t(id)].ArticleWindowInUse)
            if (QWidget* w = ArticleBaseSlots[size_t(id)].ArticleBaseWindows)
                w->setProperty("DragIconIndex", 5);
    }
    // Cleared whether or not a window was found, so the next tick does not repeat the work.
    ArticleDragWindow_ = 0;
}
