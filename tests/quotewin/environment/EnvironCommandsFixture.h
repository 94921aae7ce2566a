#pragma once
#include "tests/quotewin/editing/EditingFixture.h"

#include "platform/ui/controls/ListControls.h"
#include "quotewin/environment/ForMainOnly_BuildEnvironment.h"
#include "quotewin/environment/PosteEnvironment.h"

#include <memory>

namespace testsupport {

// View E of a quotation window on screen with its main window, its rate sheets laid out as the
// program lays them; the commands reached through the main window's tools.
class EnvironCommandsFixture : public EditingFixture {
protected:
    static constexpr int kEnv = 1;
    static constexpr int kLabour = 3, kSupply = 4, kCurrencies = 8, kFree = 20;

    void SetUp() override {
        EditingFixture::SetUp();
        w_->PVMode = 0;
        w_->MenuStrip(QStringLiteral("E"));
        ForMainOnly::BuildEnvironmentSheet(QString());
        // The tabs of the makers' list and of the first free sheet shown, so that both can be made
        // active as the user makes them.
        w_->EnvirWord = int16_t(w_->EnvirWord | 1);
        w_->SecondEnvirWord = int16_t(w_->SecondEnvirWord | 32);
        Env().FillTheSheetBar();
        ui::TestScript::ClearLog();
    }
    PosteEnvironment& Env() { return w_->Environment(); }
    // A tool's row of the dispatcher, whether the tool tables show the tool in view E or not.
    void Dispatch(const char* id) { main_->SSToolBarsMDIZX_ToolClick(Tool(QString::fromUtf8(id))); }
    sheet::Workbook& Env1() { return Book(kEnv); }
    void OnSheet(int sheet) {
        Grid(kEnv).SetActiveSheet(sheet);
        QApplication::processEvents();
    }
    // A selection made as the user makes it, corners in any order, the active cell its first.
    void Select(int row1, int col1, int row2, int col2) {
        Grid(kEnv).SetSelection(row1, col1, row2, col2);
        QApplication::processEvents();
    }
    void ClearFlags() {
        w_->State().NeedToSave = 0;
        w_->State().RecordEnvironSheet = false;
        w_->State().UnloadIsOver = true;
    }
    bool Marked() const {
        return w_->State().NeedToSave != 0 && w_->State().RecordEnvironSheet && !w_->State().UnloadIsOver;
    }
    // The entries and locks of a sheet's used area, to tell that a refused command left it alone.
    QStringList Cells(int sheet) {
        sheet::Workbook& b = Env1();
        QStringList cells;
        const int rows = std::max(b.LastDataRow(sheet), 1), cols = std::max(b.LastDataColumn(sheet), 1);
        for (int r = 1; r <= rows; ++r)
            for (int c = 1; c <= cols; ++c)
                cells << b.EntrySRC(sheet, r, c) +
                             QLatin1Char(b.Formats().LockedSRC(sheet, r, c) ? 'L' : 'U');
        return cells;
    }
    QStringList Titles() {
        QStringList titles;
        for (const auto& m : ui::TestScript::Messages())
            titles << m.title.value_or(QStringLiteral("<absent>"));
        return titles;
    }
};

} // namespace testsupport
