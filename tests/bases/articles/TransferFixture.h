/*
 * Supplies the tests of article transfers with both ends of a transfer. The destination is one
 * task's sheet in a quotation built on disk and opened in the build-up view; the source is an
 * article base filled with priced articles. A test opens the quotation, then an article window,
 * and chooses rows there. The static readers afterwards compare the Minute table and the transfer
 * file with what was expected. The key of task 1 links the two halves: the builder stores lines
 * under it and the readers query by it.
 */
#pragma once
// A real quotation open on one task in the build-up view, and the article bases whose articles
// go into its sheet: what the tests of the transfers start from.
#include "tests/bases/articles/ArticlePanelFixture.h"
#include "bases/articles/TransferFile.h"
#include "core/Wendrix.h"
#include "mainwin/MDIZX.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/windows/DragDrop.h"
#include "platform/ui/windows/DropLine.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"
#include "tests/support/QuotationBuilder.h"
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>

namespace testsupport {

class TransferTest : public ArticlePanelTest {
protected:
    // TaskKey(1) is the index {1, 1, 1}, the same one the builder gives to "Tâche 1". If the two
    // differ, the lines belong to no task and the readers find nothing.
    static QString TaskKey(int task) { return TaskIndex({1, 1, task}); }

    // A quotation of one task whose sheet holds "Brique" and "Mortier", shown in the build-up view.
    Poste* OpenQuotation() {
        QuotationContent content;
        auto task = [&](std::initializer_list<int> numbers, int position, const QString& label) {
            QuotationTask t;
            t.index = TaskIndex(numbers);
            t.position = position;
            t.label = label;
            t.quantity = 2;
            content.tasks.push_back(t);
        };
        task({1}, 0, QStringLiteral("Total"));
        task({1, 1}, 1, QStringLiteral("Chapitre"));
        task({1, 1, 1}, 2, QStringLiteral("Tâche 1"));
        auto line = [&](int n, const QString& description) {
            QuotationLine l;
            l.task = TaskKey(1);
            l.line = n;
            l.description = description;
            l.quantity = n == 0 ? 0 : 1;
            content.lines.push_back(l);
        };
        line(0, QString());
        line(1, QStringLiteral("Brique"));
        line(2, QStringLiteral("Mortier"));
        const QString path = Folder + QStringLiteral("Transfert.DEV");
        BuildQuotation(path, content);
        OpenQuotationFixture::Open(path);
        Poste* w = Current();
        // Callers must assert on the result before using it.
        if (!w)
            return nullptr;
        w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET Unit = '' WHERE LineNumber = 0"));
        ForMainOnly::Slot(CurrentQuotationSlot).CurrencyCodes[1] = QStringLiteral("EUR");
        // The 2 is the position given to "Tâche 1" above; change both together.
        w->Tree().CatalogTree->SetSelectedItem(PosteTree::NodeKey(2));
        w->MenuStrip(QStringLiteral("M"));
        // Pending events run before the log is cleared, so messages raised while opening are not
        // counted against the test.
        ui::DoEvents();
        ui::TestScript::ClearLog();
        return w;
    }
    // The field goes into the SQL text because a bound parameter cannot stand for a column name. A
    // null value comes back as an empty string, so a blank line still takes its place in the list.
    static QStringList LinesOf(Poste* w, const QString& field = QStringLiteral("Description")) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT LineNumber, %1 FROM Minute WHERE TaskIndex = ? AND LineNumber > 0 ORDER BY LineNumber")
                .arg(field),
            db::dbOpenSnapshot, {TaskKey(1)});
        QStringList lines;
        for (; !r->EOF_(); r->MoveNext())
            lines << r->Fields(1).Value().toString();
        r->Close();
        return lines;
    }
    static QVariant LineField(Poste* w, const QString& description, const QString& field) {
        const db::RecordsetPtr r = w->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT %1 FROM Minute WHERE TaskIndex = ? AND Description = ?").arg(field),
            db::dbOpenSnapshot, {TaskKey(1), description});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    // Index 0 is the header, 1 the count of blocks, and the first block starts at 2.
    static QStringList FileLines() {
        return QString::fromLatin1(fs::ReadAllBytes(TransferFile::Path())).split(QStringLiteral("\r\n"));
    }
    // Ciment is the one with a discount: 100 less 20 % is 80 net, so 3 of them come to 240.
    QString MakePricedBase(int n, const QString& name) {
        const QString path = MakeBase(n, name, Temporary::ArticleKind::Standard, 0);
        AddArticle(path, With(Keys(QStringLiteral("Ciment")), {{QStringLiteral("HardPrice"), 100.0},
                                                                {QStringLiteral("PriceOff"), 20.0},
                                                                {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                                                                {QStringLiteral("WorkTime"), 0.5}}));
        AddArticle(path, With(Keys(QStringLiteral("Gravier")), {{QStringLiteral("HardPrice"), 40.0},
                                                                 {QStringLiteral("Currencies"), QStringLiteral("EUR")}}));
        AddArticle(path, With(Keys(QStringLiteral("Sable")), {{QStringLiteral("HardPrice"), 30.0},
                                                               {QStringLiteral("Currencies"), QStringLiteral("EUR")}}));
        return path;
    }
    // GoTo must come first, because the bookmark is taken from the grid's current row. A failed
    // ASSERT_TRUE leaves this helper but not the test that called it.
    static void Choose(ListArtMatrix& w, const QString& description, const QString& quantity = QStringLiteral("1")) {
        GoTo(w, description);
        bool added = false;
        w.Selection().AddToSelection(added, w.Grid().RowBookmark(w.F1BookART->Row()), quantity);
        ASSERT_TRUE(added) << description.toStdString();
    }
    static ui::Tool& Undo(MDIZX* main) { return main->SSToolBarsMDIZX->Tools(QStringLiteral("ID_Annuler")); }
};

} // namespace testsupport
