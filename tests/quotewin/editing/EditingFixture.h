#pragma once
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/TestScript.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include <QApplication>
#include <QTest>

namespace testsupport {

// The quotation window of two chapters of three tasks, on screen with its main window, typed into
// as a user types: keys go to the widget that has the focus, so that the sheet controls raise
// their key, start-of-edit and end-of-edit events in their own order.
class EditingFixture : public QuotationWindowFixture {
protected:
    void SetUp() override {
        // The columns of the build-up sheet take their editable look from the catalogue the
        // program fills when it starts.
        PassThroughReportGen::InitMinuteColumnNames();
        QuotationWindowFixture::SetUp();
        main_->show();
        QApplication::setActiveWindow(main_);
        QApplication::processEvents();
    }

    sheet::Workbook& Book(int grid) { return Grid(grid).Book(); }
    // The cell made active and the control given the focus, as a click on it would.
    void Focus(int grid, int row, int col) {
        Book(grid).SetActiveCell(row, col);
        Grid(grid).setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    QWidget* Focused() {
        QWidget* w = QApplication::focusWidget();
        return w ? w : Grid(0).focusProxy();
    }
    // Characters typed one by one into whatever has the focus, the editor once it opened.
    void Keys(const QString& text) {
        for (const QChar ch : text)
            QTest::keyClicks(Focused(), QString(ch));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(Focused(), key, mods); }
    // Typed into the cell and confirmed with Enter.
    void Type(int grid, int row, int col, const QString& text) {
        Focus(grid, row, col);
        Keys(text);
        Key(Qt::Key_Return);
    }


    // A field of a task record or of a build-up line as the window's connection reads it.
    QVariant TaskField(const QString& key, const QString& field) {
        const db::RecordsetPtr r = w_->State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM WordProc WHERE WPRIndex = ?"),
            db::dbOpenSnapshot, {key});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    QVariant LineField(const QString& key, int line, const QString& field) {
        const db::RecordsetPtr r = w_->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
            db::dbOpenSnapshot, {key, line});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    // The first task of the first chapter, whose rows the bill shows at row 7 of the bill of
    // quantities and row 5 of the task sheet, and whose build-up line 1 is row 4 of its sheet.
    const QString firstTask_ = RealisticTaskIndex(1, 1);
};

} // namespace testsupport
