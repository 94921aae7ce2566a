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

// Typing as a user types: keys go to the widget that has the focus, the editor once it opened,
// so that the sheet controls raise their key, start-of-edit and end-of-edit events in their own
// order. The program's main window is put on screen first.
struct Keyboard {
    static void Show(QWidget& main) {
        // The columns of the build-up sheet take their editable look from the catalogue the
        // program fills when it starts.
        PassThroughReportGen::InitMinuteColumnNames();
        main.show();
        QApplication::setActiveWindow(&main);
        QApplication::processEvents();
    }
    // The cell made active and the control given the focus, as a click on it would.
    static void Focus(ui::SheetControl& grid, int row, int col) {
        grid.Book().SetActiveCell(row, col);
        grid.setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    static QWidget* Focused() { return QApplication::focusWidget(); }
    // Characters typed one by one into whatever has the focus.
    static void Keys(const QString& text) {
        for (const QChar ch : text)
            QTest::keyClicks(Focused(), QString(ch));
    }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { QTest::keyClick(Focused(), key, mods); }
    // Typed into the cell and confirmed with Enter.
    static void Type(ui::SheetControl& grid, int row, int col, const QString& text) {
        Focus(grid, row, col);
        Keys(text);
        Key(Qt::Key_Return);
    }
};

// The quotation window of two chapters of three tasks, on screen with its main window, typed into.
class EditingFixture : public QuotationWindowFixture {
protected:
    void SetUp() override {
        PassThroughReportGen::InitMinuteColumnNames();
        QuotationWindowFixture::SetUp();
        Keyboard::Show(*main_);
    }

    sheet::Workbook& Book(int grid) { return Grid(grid).Book(); }
    void Focus(int grid, int row, int col) { Keyboard::Focus(Grid(grid), row, col); }
    static void Keys(const QString& text) { Keyboard::Keys(text); }
    static void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) { Keyboard::Key(key, mods); }
    void Type(int grid, int row, int col, const QString& text) { Keyboard::Type(Grid(grid), row, col, text); }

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
            QStringLiteral("SELECT ") + field +
                QStringLiteral(" FROM Minute WHERE TaskIndex = ? AND LineNumber = ?"),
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
