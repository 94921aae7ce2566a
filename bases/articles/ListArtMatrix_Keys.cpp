// What the user does with the keyboard and the mouse on the grid: the current row moved, the 50
// rows slid over the recordset at their edges, the sort key changed, a search started by typing,
// articles chosen into the selection buffer with a quantity, the hold, the drag, the wheel.
#include "bases/Log.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/KeyMap.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/windows/DragDrop.h"
#include "platform/winsys/System.h"

#include <QFrame>
#include <QLabel>

using namespace ListArtMatrixTables;

namespace {

constexpr int kMaxQuantityLength = 10;
// The strip of the row headings where the pointer shows the row's state.
constexpr int kSelectorZone = 180;
// A press armed for holding stays armed while the pointer keeps within this many twips.
constexpr int kHoldSquare = 50;

bool AllEmpty(const QStringList& keys) {
    return std::all_of(keys.cbegin(), keys.cend(), [](const QString& k) { return k.isEmpty(); });
}

// The keys that type a character: space, digits, letters, the keypad's digits and signs, and the
// punctuation keys.
bool TypesCharacter(int keyCode) {
    return keyCode == 32 || (keyCode >= '0' && keyCode <= '9') || (keyCode >= 'A' && keyCode <= 'Z') ||
           (keyCode >= 96 && keyCode <= 111) || (keyCode >= 186 && keyCode <= 192) ||
           (keyCode >= 219 && keyCode <= 223) || keyCode == 226;
}

QString Separator() {
    return DecimalSeparator.isEmpty() ? QStringLiteral(".") : DecimalSeparator;
}

// The grid's current cell, put back when the work on another row is done.
struct KeepCell {
    ui::SheetControl* grid;
    int row, col;
    bool repaint;
    explicit KeepCell(ui::SheetControl* g) : grid(g), row(g->Row()), col(g->CurrentColumn()), repaint(g->Repaint()) {
        grid->SetRepaint(false);
    }
    ~KeepCell() {
        grid->SuspendSelChange();
        grid->SetActiveCell(row, col);
        grid->ResumeSelChange();
        grid->SetRepaint(repaint);
    }
};

} // namespace

// --- the selection buffer ---

int ListArtMatrix::SelectionCount() const {
    int n = 0;
    while (n < kSelectionSlots && !SelectionBuffer_[size_t(n)].bookmark.isEmpty())
        ++n;
    return n;
}

int ListArtMatrix::SlotOf(const QString& bookmark) const {
    if (bookmark.isEmpty())
        return -1;
    for (int i = 0; i < kSelectionSlots && !SelectionBuffer_[size_t(i)].bookmark.isEmpty(); ++i)
        if (SelectionBuffer_[size_t(i)].bookmark == bookmark)
            return i;
    return -1;
}

QString ListArtMatrix::GetBookmark(int Position) {
    ReinitTimer10();
    return Position >= 0 && Position < kSelectionSlots ? SelectionBuffer_[size_t(Position)].bookmark : QString();
}

void ListArtMatrix::AddToSelection(bool& Added, const QString& Bookmark, const QString& Quantity) {
    const QString quantity = Quantity.isEmpty() ? QStringLiteral("1") : Quantity;
    if (SlotOf(Bookmark) >= 0) {
        Added = true;
        return;
    }
    const int free = SelectionCount();
    if (free >= kSelectionSlots) {
        ui::MsgBox(T("La sélection comporte déjà 100 articles. Il s'agit de la quantité maximale autorisée."),
                   ui::vbExclamation, T("Tampon de sélection plein"));
        Added = false;
        return;
    }
    SelectionBuffer_[size_t(free)] = {Bookmark, quantity};
    Added = true;
}

void ListArtMatrix::PackSelectionBuffer() {
    std::array<SelectionSlot, kSelectionSlots> packed{};
    size_t n = 0;
    for (const SelectionSlot& s : SelectionBuffer_)
        if (!s.bookmark.isEmpty())
            packed[n++] = s;
    SelectionBuffer_ = packed;
    UpdateInsertButtons();
}

bool ListArtMatrix::IsMarked(int row) const {
    return !F1BookART->Book().TextRC(row, 1).isEmpty();
}

void ListArtMatrix::MarkRow(int row, bool marked) {
    const bool repaint = F1BookART->Repaint();
    F1BookART->SetRepaint(false);
    FillCells(sheet::Range{row, 1, row, 20}, marked ? kMarkColour : kWhite);
    if (!marked) {
        const int c = ActiveIndexArticles + 2;
        FillCells(sheet::Range{row, c, row, c}, kSortColumnColour);
    }
    F1BookART->SetRepaint(repaint);
}

void ListArtMatrix::DeselectAllBmks() {
    ReinitTimer10();
    for (SelectionSlot& s : SelectionBuffer_)
        s = {};
    const bool repaint = F1BookART->Repaint();
    F1BookART->SetRepaint(false);
    F1BookART->Book().ClearRange(1, 1, kRows, 1, sheet::ClearKind::Contents);
    PaintRows(1, kRows);
    F1BookART->SetRepaint(repaint);
    UpdateInsertButtons();
    ShowCellTip();
}

// Choosing and dropping work on the current row's article; nothing changes when the recordset
// cannot be placed on it.
QString ListArtMatrix::PlaceOnCurrentRow() {
    bool wrong = false;
    PositionRecordset(wrong);
    if (wrong)
        return {};
    const QString& row = RowBookmark(F1BookART->Row());
    return row.isEmpty() ? ListArtArticleRecordset->Bookmark() : row;
}

bool ListArtMatrix::ChooseRowArticle(const QString& quantity) {
    const QString bookmark = PlaceOnCurrentRow();
    if (bookmark.isEmpty())
        return false;
    const int row = F1BookART->Row();
    bool added = true;
    if (const int slot = SlotOf(bookmark); slot >= 0) {
        SelectionBuffer_[size_t(slot)].quantity = F1BookART->Book().TextRC(row, 1);
    } else {
        AddToSelection(added, bookmark, quantity);
        if (added)
            MarkRow(row, true);
        else
            F1BookART->Book().SetTextRC(row, 1, QString());
    }
    PackSelectionBuffer();
    ShowCellTip();
    return added;
}

bool ListArtMatrix::DropRowArticle() {
    const QString bookmark = PlaceOnCurrentRow();
    if (bookmark.isEmpty())
        return false;
    const int row = F1BookART->Row();
    if (const int slot = SlotOf(bookmark); slot >= 0)
        SelectionBuffer_[size_t(slot)] = {};
    MarkRow(row, false);
    PackSelectionBuffer();
    ShowCellTip();
    return true;
}

// Drops the current row's article when it is chosen, else chooses it with the quantity 1.
bool ListArtMatrix::ToggleCurrentRow() {
    const int row = F1BookART->Row();
    sheet::Workbook& book = F1BookART->Book();
    if (IsMarked(row)) {
        if (DropRowArticle())
            book.SetTextRC(row, 1, QString());
        return false;
    }
    const bool added = ChooseRowArticle(QStringLiteral("1"));
    if (added)
        book.SetTextRC(row, 1, QStringLiteral("1"));
    return added;
}

void ListArtMatrix::ToggleRowSelection() {
    ToggleCurrentRow();
    ShowCellTip();
    GiveFocusToSSSheet();
}

void ListArtMatrix::TypeQuantity(int keyCode, bool separator) {
    const int row = F1BookART->Row();
    sheet::Workbook& book = F1BookART->Book();
    QString quantity = book.TextRC(row, 1);
    if (RowBookmark(row).isEmpty() || quantity.size() >= kMaxQuantityLength)
        return;
    if (separator) {
        if (row != QuantityRow_)
            quantity = Separator();
        else if (!quantity.contains(Separator()))
            quantity += Separator();
    } else {
        const QString digit = QString(QChar(keyCode));
        quantity = row == QuantityRow_ && quantity != QLatin1String("0") ? quantity + digit : digit;
    }
    book.SetTextRC(row, 1, quantity);
    QuantityRow_ = row;
    ChooseRowArticle(quantity);
}

// --- keys ---

int ListArtMatrix::PageSize() const {
    const int bottom = std::min(F1BookART->BottomVisibleRow(), std::max(1, LastFilledRow()));
    return std::clamp(bottom - F1BookART->TopRow() + 1, 1, 20);
}

void ListArtMatrix::TypeAhead(const QString& text) {
    F1BookART->SetRepaint(true);
    SearchInProgress_ = true;
    Text1->setFocus();
    Text1->SetText(text);
    Text1->SetSelStart(int(text.size()));
    Text1->SetSelLength(0);
    SearchInProgress_ = false;
}

void ListArtMatrix::F1BookART_KeyDown(int& KeyCode, int& Shift) {
    ReinitTimer10();
    if (!ListArtArticleRecordset)
        return;
    WorkGuard guard(*this, false);
    const bool repaint = F1BookART->Repaint();
    F1BookART->SetRepaint(false);
    // The separator keys are told apart before the keypad mapping, so that Delete keeps its own
    // action whatever character the separator is.
    const bool separatorKey = KeyCode == kVkDecimal || KeyCode == kVkComma || KeyCode == kVkPeriod;
    // So is every key that types a character, since the mapping gives some of them the codes of
    // other keys ("-" that of Insert, "." that of Delete).
    const int typedKey = KeyCode;
    const bool typing = TypesCharacter(KeyCode);
    Wendrix::MapNumPadKey(KeyCode);
    const bool consultation = SharedModeEdit != 1;
    const bool ctrlAlone = Shift == ui::vbCtrlMask;
    const int key = separatorKey ? -1 : KeyCode;
    if (consultation && key >= 'A' && key <= 'Z') {
        KeyCode = 0;
        TypeAhead(QString(QChar(key)));
        return;
    }
    if (consultation && key >= '0' && key <= '9' && !ctrlAlone) {
        KeyCode = 0;
        TypeAhead(QString(QChar(key)));
        return;
    }
    if (consultation && separatorKey && !ctrlAlone) {
        KeyCode = 0;
        TypeAhead(Separator());
        return;
    }
    if (consultation && key == kVkEscape) {
        KeyCode = 0;
        F1BookART->SetRepaint(repaint);
        EnableDisable(false, false);
        UnloadMe();
        return;
    }
    const int row = F1BookART->Row();
    if (consultation && ((key >= '0' && key <= '9') || separatorKey)) {
        TypeQuantity(KeyCode, separatorKey);
        KeyCode = 0;
    } else if (consultation && (key == kVkReturn || key == kVkSpace)) {
        ToggleCurrentRow();
        KeyCode = 0;
    } else if (consultation && (key == kVkLeft || key == kVkRight)) {
        KeyCode = 0;
        const int next = ActiveIndexArticles + (key == kVkLeft ? -1 : 1);
        if (next < 0 || next > 4)
            ui::Beep();
        else
            ChangeSortKey(next);
    } else if (consultation && key == kVkBack) {
        KeyCode = 0;
        QString quantity = F1BookART->Book().TextRC(row, 1);
        if (!quantity.isEmpty()) {
            quantity.chop(1);
            F1BookART->Book().SetTextRC(row, 1, quantity);
            if (quantity.isEmpty())
                DropRowArticle();
            else
                ChooseRowArticle(quantity);
        }
    } else if (consultation && key == kVkDelete) {
        KeyCode = 0;
        if (!F1BookART->Book().TextRC(row, 1).isEmpty()) {
            F1BookART->Book().SetTextRC(row, 1, QString());
            DropRowArticle();
        }
    } else if (key == kVkUp || key == kVkDown || key == kVkPageUp || key == kVkPageDown) {
        if (EndEditForMove())
            MoveWithKey(key);
        KeyCode = 0;
    } else if (key == kVkHome || key == kVkEnd) {
        // The grid moves to the first or last cell itself.
    } else if (!consultation && typing) {
        // Every character reaches the cell in the edit layout, as typed, under its own key code:
        // a sign or a slash dropped from a stored text would change what the user wrote.
        KeyCode = typedKey;
    } else if (!consultation && (key == kVkReturn || key == kVkEscape || key == kVkLeft || key == kVkRight ||
                                 key == kVkBack || key == kVkDelete || (key >= kVkF1 && key <= kVkF11))) {
        // In-cell editing keys reach the grid in the edit layout.
    } else {
        // The tools named by their texts run from their keys in consultation; any other key that
        // types nothing, function keys included, is consumed.
        const QString tool = key == kVkF7   ? QStringLiteral("ID_InsertSelection")
                             : key == kVkF8 ? QStringLiteral("ID_InsertOneOnly")
                             : key == kVkF9 ? QStringLiteral("ID_CancelSelection")
                                            : QString();
        KeyCode = 0;
        if (!tool.isEmpty()) {
            const ui::Tool& t = SSActiveToolBars1->Tools(tool);
            if (t.Visible() && t.Enabled())
                SSActiveToolBars1_ToolClick(tool);
        }
    }
    if (unloaded_)
        return;
    F1BookART->SetRepaint(true);
    F1BookART_SelChange();
    if (const int last = std::max(1, LastFilledRow()); F1BookART->Row() > last)
        SetCurrentRow(last);
    GiveFocusToSSSheet();
}

void ListArtMatrix::MoveWithKey(int keyCode) {
    const int row = F1BookART->Row();
    const int p = PageSize();
    auto moveTo = [&](int r) {
        SetCurrentRow(r);
        F1BookART->ShowActiveCell();
    };
    switch (keyCode) {
    case kVkUp:
        if (row >= 2)
            return moveTo(row - 1);
        break;
    case kVkDown:
        if (row < kRows)
            return moveTo(row + 1);
        break;
    case kVkPageUp:
        if (row > p)
            return moveTo(row - p);
        break;
    default:
        if (row < kRows + 1 - p)
            return moveTo(row + p);
        break;
    }
    Slide(keyCode, p);
}

void ListArtMatrix::Slide(int keyCode, int pageSize) {
    if (LastFilledRow() == 0) {
        ui::Beep();
        return;
    }
    db::Recordset& rs = *ListArtArticleRecordset;
    const bool down = keyCode == kVkDown || keyCode == kVkPageDown;
    try {
        QString oldFirst;
        if (PlaceOnArticle(RowBookmark(1), RowKeys(1)))
            oldFirst = rs.Bookmark();
        int row = F1BookART->Row();
        while (row > 1 && AllEmpty(RowKeys(row)))
            --row;
        SetCurrentRow(row);
        const int targetRow = down ? row : 1;
        if (!PlaceOnArticle(RowBookmark(targetRow), RowKeys(targetRow)) || rs.EOF_() || rs.BOF())
            down ? rs.MoveLast() : rs.MoveFirst();
        const QString lookBookmark = RowBookmark(down ? targetRow : row);
        const QStringList lookKeys = RowKeys(down ? targetRow : row);

        // The new view starts 25 articles before the target, or ends at the last article.
        auto back = [&](int n) {
            rs.SetReadAhead(n);
            for (int i = 0; i < n && !rs.BOF(); ++i)
                rs.MovePrevious();
            if (rs.BOF())
                rs.MoveFirst();
        };
        back(25);
        QString start = rs.Bookmark();
        rs.SetReadAhead(kRows);
        bool end = false;
        for (int i = 0; i < kRows && !end; ++i) {
            rs.MoveNext();
            end = rs.EOF_();
        }
        if (end) {
            rs.MoveLast();
            back(keyCode == kVkDown ? 49 : keyCode == kVkPageDown ? 45 : 50);
            start = rs.Bookmark();
        } else {
            rs.SetBookmark(start);
        }
        rs.SetReadAhead(kRows);

        if (start == oldFirst) {
            ui::Beep();
            if (keyCode == kVkPageDown)
                SetCurrentRow(std::max(1, LastFilledRow()));
            else if (keyCode == kVkPageUp)
                SetCurrentRow(1);
            F1BookART->ShowActiveCell();
            return;
        }
        const int visible = std::max(1, F1BookART->BottomVisibleRow() - F1BookART->TopRow() + 1);
        FillFivtyRows();
        int f = FindRow(lookBookmark, lookKeys);
        if (f == 0)
            f = down ? 25 : 26;
        const int last = std::max(1, LastFilledRow());
        if (down) {
            SetCurrentRow(std::min(last, keyCode == kVkDown ? f + 1 : f + pageSize));
            F1BookART->SetTopRow(std::max(1, f + 1 - visible + 1));
        } else {
            const int current = std::max(1, keyCode == kVkUp ? f - 1 : f - pageSize);
            SetCurrentRow(current);
            F1BookART->SetTopRow(current);
        }
        F1BookART->ShowActiveCell();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "slide in" << ZeFullBaseName << "failed:" << e.Description();
        rs.SetReadAhead(kRows);
    }
}

// --- the mouse ---

void ListArtMatrix::F1BookART_MouseDown(int Button, int, int x, int y) {
    ReinitTimer10();
    Text4->hide();
    const int band = SharedModeEdit == 2 ? 255 : 510;
    const int r = F1BookART->RowAtPosition(y);
    if (y <= band || r < 1 || x <= kSelectorZone)
        return;
    if (Button == ui::vbLeftButton && SharedModeEdit != 1) {
        PressPoint_ = QPoint(x, y);
        HoldRow_ = r;
        Timer7->SetEnabled(false);
        Timer7->SetInterval(600);
        Timer7->SetEnabled(true);
    } else if (Button == ui::vbRightButton) {
        KeepCell keep(F1BookART);
        SetCurrentRow(r);
        const bool added = ToggleCurrentRow();
        if (added) {
            F1BookART->SetMouseIcon(Cursors[2]);
            F1BookART->SetMousePointer(99);
        } else {
            F1BookART->SetMousePointer(0);
        }
    }
}

void ListArtMatrix::Timer7_Timer() {
    Timer7->SetEnabled(false);
    if (HoldRow_ < 1 || HoldRow_ > LastFilledRow())
        return;
    KeepCell keep(F1BookART);
    SetCurrentRow(HoldRow_);
    if (IsMarked(HoldRow_)) {
        bool wrong = false;
        PositionRecordset(wrong);
        if (!wrong)
            if (const int slot = SlotOf(RowBookmark(HoldRow_)); slot >= 0)
                SelectionBuffer_[size_t(slot)].quantity = F1BookART->Book().TextRC(HoldRow_, 1);
        return;
    }
    if (ToggleCurrentRow()) {
        F1BookART->SetMouseIcon(Cursors[2]);
        F1BookART->SetMousePointer(99);
    }
}

void ListArtMatrix::F1BookART_MouseUp(int, int, int, int) {
    Text4->hide();
    Timer7->SetEnabled(false);
}

void ListArtMatrix::F1BookART_MouseMove(int Button, int, int x, int y) {
    ReinitTimer10();
    if (PressPoint_.x() < 1 || PressPoint_.y() < 1) {
        Timer7->SetEnabled(false);
    } else if (std::abs(x - PressPoint_.x()) >= kHoldSquare || std::abs(y - PressPoint_.y()) >= kHoldSquare) {
        Timer7->SetEnabled(false);
        PressPoint_ = {};
    }
    const int band = SharedModeEdit == 2 ? 255 : 510;
    const int r = y > band ? F1BookART->RowAtPosition(y) : 0;
    const int last = LastFilledRow();
    if (SharedModeEdit == 2 && r >= 1 && r == F1BookART->Row()) {
        if (r > last) {
            Text2->hide();
        } else {
            const QRect grid = TwipsOf(F1BookART);
            Text2->setText(ShowTotal[2]->text());
            Text2->adjustSize();
            const int width = Text2->width() * winsys::kTwipsPerPixel;
            const int left = x <= WindowWidth() / 2 ? x + 90 : x - 90 - width;
            Place(Text2, grid.left() + left, grid.top() + y, width, Text2->height() * winsys::kTwipsPerPixel);
            Text2->show();
            Text2->raise();
            Timer1->SetEnabled(true);
        }
    }
    if (r < 1 || r > kRows) {
        F1BookART->SetMousePointer(0);
    } else {
        const bool marked = IsMarked(r);
        if (x <= kSelectorZone) {
            F1BookART->SetMouseIcon(Cursors[marked ? 0 : 1]);
            F1BookART->SetMousePointer(99);
        } else if (marked) {
            F1BookART->SetMouseIcon(Cursors[2]);
            F1BookART->SetMousePointer(99);
        } else {
            F1BookART->SetMousePointer(0);
        }
    }
    // A press held in place is a hold: the drag starts once the pointer has left the hold square.
    if (SharedModeEdit != 1 && (Button & ui::vbLeftButton) && PressPoint_.isNull() && HoldRow_ >= 1 &&
        !ui::DragInProgress()) {
        HoldRow_ = 0;
        DragIcon = Cursors[5];
        ui::DragSource source;
        source.controlName = F1BookART->objectName();
        source.formName = objectName();
        source.myId = MyID;
        source.control = F1BookART;
        ui::StartDrag(*F1BookART, source, DragIcon);
    }
}

void ListArtMatrix::F1BookART_Click(int row, int col) {
    ReinitTimer10();
    if (row >= 1 && col == 0) {
        ToggleRowSelection();
        return;
    }
    if (row == 0 && col >= 2 && col <= 6) {
        if (col == ActiveIndexArticles + 2) {
            // The heading click selected the whole column: the cursor goes back to its row.
            if (LastCurrentRow_ >= 1 && LastCurrentRow_ <= LastFilledRow())
                SetCurrentRow(LastCurrentRow_);
        } else {
            ChangeSortKey(col - 2);
        }
    }
    GiveFocusToSSSheet();
}

void ListArtMatrix::F1BookART_DblClick(int, int col) {
    if (col == 0)
        return;
    if (SharedModeEdit == 1) {
        F1BookART->StartCellEdit();
        return;
    }
    ToggleRowSelection();
}

void ListArtMatrix::MouseWheel_Moved(int direction) {
    WorkGuard guard(*this, false);
    if (F1BookART->EditInProgress())
        F1BookART->CancelCellEdit();
    for (int i = 0; i < 3; ++i) {
        int key = direction < 0 ? kVkDown : kVkUp, shift = 0;
        F1BookART_KeyDown(key, shift);
        if (unloaded_)
            return;
    }
    ui::DoEvents();
    ui::DoEvents();
}

void ListArtMatrix::Timer2_Timer() {
    if (Frame2->isVisible())
        Frame2->hide();
    if (DragSourceWindow) {
        DragSourceWindow->DragIcon = DragSourceWindow->Cursors[5];
        DragSourceWindow = nullptr;
    }
}
