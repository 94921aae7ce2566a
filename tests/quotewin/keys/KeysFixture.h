#pragma once
#include "tests/quotewin/buildup/BuildUpFixture.h"
#include "tests/quotewin/editing/EditingFixture.h"

#include "core/Globals.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include <QApplication>
#include <QTest>

namespace testsupport {

// Quotations of several tasks with build-up lines, opened in the real window on screen at a fixed
// size, whose sheets are driven with the keyboard and the mouse as a user drives them: keys go to
// the widget that has the focus, the pointer to the grid of a sheet control.
class KeysFixture : public BuildUpFixture {
protected:
    void SetUp() override {
        BuildUpFixture::SetUp();
        main_->resize(1100, 760);
        Keyboard::Show(*main_);
    }
    // `count` tasks under one chapter, each with `lines` lines "t.l" (line 0 its header), shown
    // in view M from task `first`.
    Poste* OpenBlocks(int count, int lines, int first = 1) {
        QuotationContent content;
        content.tasks = Tasks(count);
        for (int t = 1; t <= count; ++t) {
            content.lines.push_back(Line(t, 0));
            for (int l = 1; l <= lines; ++l)
                content.lines.push_back(Line(t, l, QStringLiteral("%1.%2").arg(t).arg(l), 10, 1));
        }
        Poste* w = OpenLines(content);
        if (w) {
            ShowSheet(w, first);
            Grid(w, 2).setFocus(Qt::OtherFocusReason);
            QApplication::processEvents();
        }
        return w;
    }
    // The build-up sheet laid again from task n, as the user comes back to view M on it.
    static void Reopen(Poste* w, int task) {
        w->MenuStrip(QStringLiteral("A"));
        ShowSheet(w, task);
        Grid(w, 2).setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
    }
    static ui::SheetControl& Grid(Poste* w, int index) { return *qobject_cast<ui::SheetControl*>(w->F1Book1(index)); }
    static QWidget* Focused() { return QApplication::focusWidget(); }
    static void Press(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(Focused(), key, mods);
        QApplication::processEvents();
    }
    // The cursor put on a cell as a click puts it, the grid given the focus.
    static void Put(Poste* w, int index, int row, int col) {
        ui::SheetControl& grid = Grid(w, index);
        grid.SetActiveCell(row, col);
        grid.setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    // The grid widget of a sheet control, which takes the pointer's events, and a point of it in
    // the control's twips.
    static QWidget* View(Poste* w, int index) { return Grid(w, index).focusProxy(); }
    static QPoint PixelOf(Poste* w, int index, int xTwips, int yTwips) {
        return ui::ToPixels(QPoint(xTwips, yTwips)) - View(w, index)->pos();
    }
    static QPoint CellCentre(Poste* w, int index, int row, int col) {
        const QRect cell = Grid(w, index).View().CellRectangle(row, col);
        return PixelOf(w, index, cell.center().x(), cell.center().y());
    }
    // The task of a build-up row (column 2) and its line number (column 3).
    static QString TaskOf(Poste* w, int row) { return Sheet(w).TextSRC(1, row, PosteBuildUp::TaskKeyColumn); }
    static int LineOfRow(Poste* w, int row) { return int(Sheet(w).NumberSRC(1, row, PosteBuildUp::LineColumn)); }
    // How far the cursor stands below the first row shown, in twips.
    static int OffsetFromTop(Poste* w) {
        const sheet::Workbook& book = Sheet(w);
        int offset = 0;
        for (int r = Grid(w, 2).View().TopRow(); r < book.Row(); ++r)
            if (book.Layout().IsRowVisible(r))
                offset += book.Layout().RowHeight(r);
        return offset;
    }
    ui::Tool& MainTool(const QString& id) { return main_->SSToolBarsMDIZX->Tools(id); }
};

} // namespace testsupport
