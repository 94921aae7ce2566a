#pragma once
// What the topic files of the build-up share: the numbers of the build-up fields (a field's
// position in table Minute and its column definition), the literals of the sheet, and the guard
// that holds a workbook's repainting.
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/db/Field.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Formula.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/MinuteSheetColumns.h"
#include "quotewin/Log.h"

#include <QString>

class Poste;

namespace BuildUpFields {

// The field numbers are those of the build-up table, shared with the report generator.
using Field = MinuteFields::Field;
using enum MinuteFields::Field;

inline constexpr int FieldCount = 96;
// The line of a task that no line reaches: the end of a task is sought just below it.
inline constexpr int EndOfTask = 10000;
// The five totals of a line, which the total row sums and the bill row carries.
inline constexpr Field Totals[] = {TotalSupply, TotalTime, TotalAmountForTime, TotalCost, LineSellingPrice};

inline QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
inline QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}
// A field's text and number, Null read as empty and 0.
inline QString TextOf(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}
inline double NumberOf(const QVariant& v) {
    return v.isNull() ? 0 : v.toDouble();
}
inline QString TextOf(const db::Field& f) {
    return TextOf(f.Value());
}
inline double NumberOf(const db::Field& f) {
    return NumberOf(f.Value());
}
using MinuteLayout::KindCellText;

// What a price forced to zero shows: ". 0" and the decimals of the build-up's prices.
inline QString ForcedZeroText(int16_t roundedMinute) {
    const QString zero = QStringLiteral(". 0");
    switch (roundedMinute) {
    case 0:
        return zero + DecimalSeparator + QStringLiteral("00");
    case 1:
        return zero + DecimalSeparator + QStringLiteral("0");
    default:
        return zero;
    }
}

// A line's task key: sixteen characters.
inline bool IsKey(const QString& text) {
    return text.size() == 16;
}

// The fields of a line's record that hold texts: the catalogue's rule.
using MinuteFields::StoredAsText;

// The build-up sheet shows the nomenclature (view "N").
bool InNomenclature(const Poste& window);

// The whole rows of a selection: all the columns of the sheet.
inline constexpr int kLastSheetColumn = 256;
inline bool WholeRows(const sheet::Workbook& book) {
    const std::vector<sheet::Range>& selection = book.Selections().Selection();
    return !selection.empty() && selection.front().col1 <= 1 && selection.front().col2 >= kLastSheetColumn;
}

using MinuteLayout::BookSheets;

// All windows disabled for the scope and enabled again after it, unless a long operation that
// enables them itself is running.
struct WindowsDisabled {
    WindowsDisabled() { ForMainOnly::EnableAllWindows(false); }
    ~WindowsDisabled() {
        if (!LongOperationRunning)
            LogFailureOf("build-up: the windows enabled", [] { ForMainOnly::EnableAllWindows(true); });
    }
    WindowsDisabled(const WindowsDisabled&) = delete;
    WindowsDisabled& operator=(const WindowsDisabled&) = delete;
};

// Repainting off for the scope, back as it was on every way out.
class NoRepaint {
public:
    explicit NoRepaint(sheet::Workbook& book) : book_(book), before_(book.RepaintOn()) { book_.SetRepaint(false); }
    ~NoRepaint() { book_.SetRepaint(before_); }
    NoRepaint(const NoRepaint&) = delete;
    NoRepaint& operator=(const NoRepaint&) = delete;

private:
    sheet::Workbook& book_;
    bool before_;
};

// The sheet's automatic recalculation held for the scope, so that the cells a loop writes over
// many rows do not each recompute the totals that sum them. Switching it back on recomputes, once,
// the formulas that depend on the cells written meanwhile; a whole-sheet recalculation on top of
// that would recompute every total of a long task a second time.
class RecalcHeld {
public:
    explicit RecalcHeld(sheet::Workbook& book) : book_(book), before_(book.Calc().AutoRecalc()) {
        book_.Calc().SetAutoRecalc(false);
    }
    ~RecalcHeld() {
        LogFailureOf("build-up: the sheet recalculated", [&] { book_.Calc().SetAutoRecalc(before_); });
    }
    RecalcHeld(const RecalcHeld&) = delete;
    RecalcHeld& operator=(const RecalcHeld&) = delete;

private:
    sheet::Workbook& book_;
    bool before_;
};

// Repainting off and the view (selection, cursor, first row and column) kept for the scope; both
// back as they were on every way out.
class ViewKept {
public:
    explicit ViewKept(sheet::Workbook& book) : book_(book), view_(book.Display().View()), hold_(book) {}
    ~ViewKept() {
        LogFailureOf("build-up: the sheet's view put back", [&] { book_.Display().SetView(view_); });
    }
    ViewKept(const ViewKept&) = delete;
    ViewKept& operator=(const ViewKept&) = delete;

private:
    sheet::Workbook& book_;
    sheet::SheetView view_;
    NoRepaint hold_;
};

// A text of the scope's in the main window's status bar, its Timer1 stopped meanwhile; the text
// that was there and the timer's state back on every way out, or the text the scope leaves in its
// place (Leave).
class StatusShown {
public:
    explicit StatusShown(const QString& text) : main_(core::MainWindow()) {
        if (!main_)
            return;
        text_ = main_->StatusText(1);
        timer_ = main_->Timer1Enabled();
        main_->SetTimer1Enabled(false);
        main_->SetStatusText(1, text);
    }
    ~StatusShown() {
        if (!main_)
            return;
        LogFailureOf("build-up: the status bar put back", [&] {
            main_->SetStatusText(1, text_);
            main_->SetTimer1Enabled(timer_);
        });
    }
    void Leave(const QString& text) { text_ = text; }
    StatusShown(const StatusShown&) = delete;
    StatusShown& operator=(const StatusShown&) = delete;

private:
    core::MainWindowLink* main_;
    QString text_;
    bool timer_ = false;
};

} // namespace BuildUpFields
