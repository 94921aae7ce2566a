#pragma once
#include "tests/quotewin/tree/BranchFixture.h"

#include "core/MainWindowLink.h"
#include "quotewin/tree/PasteTree2.h"
#include "quotewin/tree/PosteTreeCreation.h"
#include "quotewin/tree/PosteTreeReorganisation.h"
#include "tests/support/DragPlay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <map>

namespace testsupport {

// The reorganisation view of a real window: quotations of marked task kinds opened and shown, the
// view entered and left through the main window's view tools, tasks dragged with the mouse over
// the tree's own nodes, the move dialog and every box answered.
class ReorgFixture : public BranchFixture {
protected:
    void TearDown() override {
        StopPlayingDrags();
        BranchFixture::TearDown();
    }

    // What marks a task besides its place.
    struct Kind {
        int option = 0;
        bool forced = false;
        bool byTotal = false;
        QString designation{};
    };
    Poste* OpenKinds(const QStringList& lines, const std::map<QString, Kind>& kinds = {},
                     const QString& name = QStringLiteral("Reorg")) {
        QuotationContent content = IndentedContent(lines);
        // A line of its own after the two every sheet starts with, which only a move carries.
        const size_t sheets = content.lines.size();
        for (size_t i = 0; i < sheets; i += 2)
            content.lines.push_back(
                {.task = content.lines[i].task,
                 .line = 2,
                 .description = content.lines[i].description.value_or(QString()) + QStringLiteral(" ligne")});
        for (QuotationTask& task : content.tasks) {
            const auto kind = kinds.find(task.label.value_or(QString()));
            if (kind == kinds.end())
                continue;
            task.isAnOption = kind->second.option;
            task.forcedMode = kind->second.forced;
            task.byTotal = kind->second.byTotal;
            if (!kind->second.designation.isEmpty())
                task.thirdLines = kind->second.designation;
        }
        Poste* w = Shown(OpenTasks(content.tasks, name, content.lines));
        if (w) {
            // Room enough for the whole tree: no node is scrolled away under the pointer.
            main_->resize(1400, 1000);
            main_->show();
            w->show();
            if (QWidget* frame = w->parentWidget())
                frame->resize(1300, 900);
            w->resize(1300, 900);
            w->Form_Resize();
            QApplication::processEvents();
        }
        return w;
    }

    // A view tool of the main window clicked.
    void ViewTool(const QString& tool) {
        main_->UpdateMenusForContext(false);
        QAction* action = main_->SSToolBarsMDIZX->Action(tool);
        ASSERT_NE(action, nullptr) << tool.toStdString();
        action->trigger();
        QApplication::processEvents();
    }
    void EnterReorganisation() {
        ViewTool(QStringLiteral("ID_Reorganiser"));
        ui::TestScript::ClearLog();
    }
    // Back to the task view, the boxes of the leaving answered in turn.
    void LeaveReorganisation(const std::vector<int>& answers = {}) {
        for (int answer : answers)
            ui::TestScript::Answer(answer);
        ViewTool(QStringLiteral("ID_Gestionnairedeposte"));
    }

    // Where a user points at a node: the middle of its line in the tree's viewport.
    static QPoint On(Poste& w, const QString& key) {
        Tree(w).EnsureVisible(key);
        return Tree(w).NodeRect(key).center();
    }
    // The move dialog's answers: its three buttons, or its window closed.
    enum Move { NoDialog = 0, SameLevel = 1, NextLevel = 2, Cancelled = 3, ClosedBox = 4 };
    // The user presses on `from`, carries it to `to` in the tree's viewport and lets go there,
    // choosing `where` in the move dialog and answering the boxes that follow.
    void DragTo(Poste& w, const QString& from, std::function<QPoint()> to, Move where = NoDialog,
                const std::vector<int>& answers = {}, bool drop = true) {
        if (where != NoDialog)
            ui::TestScript::AnswerFormAs<PasteTree2>([where](PasteTree2& dialog) {
                if (where == ClosedBox)
                    dialog.close();
                else
                    dialog.Command_Click(int(where));
            });
        for (int answer : answers)
            ui::TestScript::Answer(answer);
        QWidget* viewport = Tree(w).viewport();
        const QPoint start = On(w, from);
        PlayDragOnto(Tree(w).viewport(), to, drop);
        QTest::mousePress(viewport, Qt::LeftButton, {}, start);
        const QPoint away = start + QPoint(QApplication::startDragDistance() + 2, 0);
        QMouseEvent move(QEvent::MouseMove, away, viewport->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, away);
        QApplication::processEvents();
        StopPlayingDrags();
    }
    void DragTo(Poste& w, const QString& from, QPoint to, Move where = NoDialog,
                const std::vector<int>& answers = {}, bool drop = true) {
        DragTo(
            w, from, [to] { return to; }, where, answers, drop);
    }
    void DragOnto(Poste& w, const QString& from, const QString& to, Move where = NoDialog,
                  const std::vector<int>& answers = {}) {
        DragTo(
            w, from, [&w, to] { return On(w, to); }, where, answers);
    }

    // The tree's keys in its order, each node's children between brackets: "0A(1A(2A),3A)".
    static QString Outline(Poste& w) {
        const ui::TreeView& tree = Tree(w);
        std::function<QString(const QString&)> walk = [&](const QString& key) {
            QString text = key;
            QStringList children;
            for (QString child = tree.Child(key); !child.isEmpty(); child = tree.Next(child))
                children << walk(child);
            if (!children.isEmpty())
                text += QLatin1Char('(') + children.join(QLatin1Char(',')) + QLatin1Char(')');
            return text;
        };
        return walk(tree.FirstRoot());
    }
    // A node's picture, selected picture and expanded picture.
    static QString Pictures(Poste& w, const QString& key) {
        const ui::TreeView& tree = Tree(w);
        return QStringLiteral("%1/%2/%3")
            .arg(tree.Image(key))
            .arg(tree.SelectedImage(key))
            .arg(tree.ExpandedImage(key));
    }
    // Index, position, option mark and item code of the tasks in screen order.
    static QStringList Rows(Poste& w) {
        return Query(*w.State().WPRObject,
                     QStringLiteral("SELECT WPRIndex, WPRPosOnScreen, WPRIsAnOption, WPRLabel "
                                    "FROM WordProc ORDER BY WPRPosOnScreen"));
    }
    // The build-up lines' task, line number and description.
    static QStringList AllLines(Poste& w) { return Lines(w); }
    // Every field of both tables, in their stored order.
    static QStringList Tables(Poste& w) {
        QStringList all =
            Query(*w.State().WPRObject, QStringLiteral("SELECT rowid, * FROM WordProc ORDER BY rowid"));
        all << Query(*w.State().WPRObject, QStringLiteral("SELECT rowid, * FROM Minute ORDER BY rowid"));
        return all;
    }
};

} // namespace testsupport
