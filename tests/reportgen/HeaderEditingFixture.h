// The report window opened on a quotation for editing its header pages: the template and the
// report books, the toolbar's tools, and the keyboard and focus moves a user makes.
#pragma once
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "reportgen/window/ReportGen.h"
#include "tests/reportgen/ReportWindowFixture.h"
#include "tests/support/TypeInto.h"

#include <QApplication>
#include <QTest>

namespace testsupport {

inline const QString kCannotEdit = QStringLiteral("Impossible d'éditer cette zone !");

class HeaderEditingTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        StartOnQuotation(path_, {3, 8, 60});
        if (HasFatalFailure())
            return;
        g_->Timer4->SetEnabled(false);
        bars_ = g_->SSActiveToolBars1;
        ASSERT_NE(bars_, nullptr);
        QApplication::setActiveWindow(g_);
        g_->KeysBlocked = false;
    }
    sheet::Workbook& Templ() { return *g_->Book[2]; }
    sheet::Workbook& Report() { return *g_->Book[1]; }
    ui::Tool& Tool(const char* id) { return bars_->Tools(QString::fromUtf8(id)); }
    void Click(const char* id) {
        ASSERT_TRUE(Tool(id).Enabled()) << id;
        ASSERT_TRUE(bars_->UserClick(QString::fromUtf8(id))) << id;
        QApplication::processEvents();
    }
    // A mark in the report that any rebuild wipes.
    void MarkReport() { Report().SetTextSRC(1, 3, 2, QStringLiteral("marque")); }
    bool Rebuilt() { return Report().TextSRC(1, 3, 2) != QStringLiteral("marque"); }
    // The template's cell made current and the control given the focus, as a click does.
    void FocusCell(int row, int col) {
        ui::SheetControl& book = *g_->Headers().Book2;
        book.Book().SetActiveCell(row, col);
        book.setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    void TypeInCell(int row, int col, const QString& text) {
        FocusCell(row, col);
        testsupport::TypeText(QApplication::focusWidget(), text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }
    void PressDelete(int row1, int col1, int row2, int col2) {
        FocusCell(row1, col1);
        Templ().Selections().SetSelection(row1, col1, row2, col2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QApplication::processEvents();
    }

    const QString path_ = Folder + QStringLiteral("Chantier nord.DEV");
    ui::ToolBarsControl* bars_ = nullptr;
};


} // namespace testsupport
