#pragma once
#include "tests/quotewin/buildup/BuildUpFixture.h"
#include "tests/quotewin/editing/EditingFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "mainwin/MDIZX.h"
#include "platform/db/Connection.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <functional>
#include <sqlite3.h>

namespace testsupport {

// Task 1 of a quotation on screen with its build-up lines, typed into through the real sheet
// control, its tools clicked through the main window's dispatcher; the layout shows the kinds
// asked as column blocks or none.
class BuildUpDisplayFixture : public BuildUpFixture {
protected:
    void SetUp() override {
        BuildUpFixture::SetUp();
        Keyboard::Show(*main_);
    }

    // Task 1 with the lines given (line n with its fields; every line "Tube" in "m" with quantity 1
    // unless its fields say otherwise), task 2 with one line; supply kinds 1 to 5 and labour kinds
    // 1 to 5 named, coefficients 1.2 on supplies and 1.5 on labour.
    Poste* OpenTask(const std::vector<Fields>& lines, const std::vector<QuotationLine>& more = {},
                    const QString& name = QStringLiteral("Minutes")) {
        QuotationContent content;
        content.tasks = Tasks(2);
        for (int k = 1; k <= 5; ++k)
            content.supplyKinds.push_back({k, QStringLiteral("Fourniture %1").arg(k)});
        for (int k = 1; k <= 5; ++k)
            content.labourRates.push_back({k, QStringLiteral("Heure"), QStringLiteral("Ouvrier %1").arg(k), 30, 1, 30});
        content.lines.push_back(Line(1, 0));
        std::vector<std::tuple<int, int, Fields>> fields;
        for (size_t i = 0; i < lines.size(); ++i) {
            QuotationLine l = Line(1, int(i) + 1, QStringLiteral("Tube"));
            l.unit = QStringLiteral("m");
            content.lines.push_back(l);
            Fields f = {{QStringLiteral("PricePerUnit"), 0.0}, {QStringLiteral("TotalSupply"), 0.0},
                        {QStringLiteral("TotalTime"), 0.0},    {QStringLiteral("TotalCost"), 0.0},
                        {QStringLiteral("TimePerUnit"), 0.0},  {QStringLiteral("CoeffOnPrice"), 1.0},
                        {QStringLiteral("CoeffOnTime"), 1.0}};
            f.insert(f.end(), lines[i].begin(), lines[i].end());
            fields.emplace_back(1, int(i) + 1, f);
        }
        content.lines.insert(content.lines.end(), more.begin(), more.end());
        content.lines.push_back(Line(2, 0));
        content.lines.push_back(Line(2, 1, QStringLiteral("Dalle"), 7, 3));
        Poste* w = OpenLines(content, fields, name);
        if (!w)
            return nullptr;
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        slot.SupplyCoefficients.fill(1.2);
        slot.LabourCoefficients.fill(1.5);
        ShowSheet(w, 1);
        return w;
    }
    // The supply kinds and labour kinds given laid as column blocks, then the open task
    // recalculated, which works out the folded lines and lays the sheet again.
    static void KindsAsColumns(Poste* w, const std::vector<int>& supply, const std::vector<int>& labour) {
        QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
        int r = 0;
        for (int k : supply) {
            s.ColumnPlacement[0][size_t(r)] = int16_t(k);
            s.ColumnPlacement[1][size_t(r++)] = 2;
        }
        for (int k : labour) {
            s.ColumnPlacement[0][size_t(r)] = int16_t(100 + k);
            s.ColumnPlacement[1][size_t(r++)] = 2;
        }
        for (int o = 0; o < 4; ++o)
            s.RowColumnWidths[size_t(o)][0] = s.RowColumnWidths[size_t(o)][1] = 600;
        ForMainOnly::RebindMinuteGrid(*w);
        w->CommitAndBeginTrans(false, QStringLiteral("test"));
        w->BuildUp().MinuteRecalcTask();
        w->CommitAndBeginTrans(true, QString());
        ui::TestScript::ClearLog();
    }
    // Some fields of the layout shown, in this order after the others.
    static void ShowFields(Poste* w, std::initializer_list<int> fields) {
        QuotationSlot& s = ForMainOnly::Slot(CurrentQuotationSlot);
        int16_t position = 80;
        for (int f : fields) {
            s.MinuteColumns[size_t(f)].position = position++;
            s.MinuteColumns[size_t(f)].width = 900;
        }
        ForMainOnly::RebindMinuteGrid(*w);
    }

    static ui::SheetControl& Grid(Poste* w) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(2)); }
    // Typed into the cell and confirmed with Enter, as a user types.
    static void Type(Poste* w, int row, int col, const QString& text) { Keyboard::Type(Grid(w), row, col, text); }
    static void TypeField(Poste* w, int task, int line, int field, const QString& text) {
        Type(w, RowOf(w, task, line), Col(w, field), text);
    }
    // The first column of a kind's block.
    static int SupplyBlock(Poste* w, int kind) { return w->BuildUp().TheColOfSupplyKind[size_t(kind)]; }
    static int LabourBlock(Poste* w, int kind) { return w->BuildUp().TheColOfLabourKind[size_t(kind)]; }
    // A tool clicked as the user clicks it: a check tool toggles first.
    void Click(const QString& id) { main_->SSToolBarsMDIZX->UserClick(id); }
    ui::Tool& Tool(const QString& id) { return main_->SSToolBarsMDIZX->Tools(id); }
    // Whole lines selected from the row of line first to that of line last of task 1, as a drag over
    // the row headings selects them.
    static void SelectLines(Poste* w, int first, int last) {
        sheet::Workbook& book = Sheet(w);
        const int r1 = RowOf(w, 1, first), r2 = RowOf(w, 1, last);
        book.Selections().SetSelection(r1, 1, r2, BuildUpFields::kLastSheetColumn);
        book.SetActiveCell(r1, Col(w, BuildUpFields::Description));
    }
    static void CursorOn(Poste* w, int line, int field = BuildUpFields::Description) {
        Keyboard::Focus(Grid(w), RowOf(w, 1, line), Col(w, field));
    }
    static QString Text(Poste* w, int line, const char* field) {
        return Stored(w, 1, line, QString::fromLatin1(field)).toString();
    }
    static double Num(Poste* w, int line, const char* field) {
        return Stored(w, 1, line, QString::fromLatin1(field)).toDouble();
    }
    // The build-up lines' writes that match the condition refused, as a full disk or a read-only
    // working copy would refuse them, by a trigger the program's own statements cannot make.
    static void RefuseUpdates(Poste* w, const QString& when, const char* what = "UPDATE") {
        sqlite3* raw = w->State().MinuteObjectDatabase->Conn()->Handle();
        const QByteArray sql = (QStringLiteral("CREATE TEMP TRIGGER Refuse BEFORE ") + QLatin1String(what) +
                                QStringLiteral(" ON Minute WHEN ") + when +
                                QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'disk full'); END"))
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    }
    static void AcceptUpdates(Poste* w) {
        sqlite3_exec(w->State().MinuteObjectDatabase->Conn()->Handle(), "DROP TRIGGER Refuse", nullptr, nullptr, nullptr);
    }
    // The colour a cell is filled with, as an RGB value.
    static int32_t Fill(Poste* w, int row, int col) {
        const sheet::Workbook& book = Sheet(w);
        return book.Formats().Resolve(book.Formats().FormatSRC(1, row, col).fill.foreground);
    }
};

} // namespace testsupport
