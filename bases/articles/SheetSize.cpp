/*
 * Asks for the row and column counts of an article's table and hands the answer back through
 * shared globals: DialogText3 ends as VALID or CANCELED, DialogText4 and DialogText5 carry the
 * typed counts. DialogNumber10 must hold the caller's slot index, and the two text globals the
 * values to prefill, before the dialog is constructed. A second path writes the counts at once to
 * the articles listed in the calling window, with a single UPDATE, and then finishes as an
 * ordinary validation. Whichever way the dialog closes, it passes through done(), which settles
 * the final state of DialogText3.
 */
#include "bases/articles/SheetSize.h"

#include "bases/Log.h"
#include "bases/articles/ArticleSideWindow.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/WorkSheet.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/System.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace ListArtMatrixTables;

namespace {

// Gives null for an index outside the slots, a slot not in use or a window of another type.
// Callers keep only the index and look the window up again at each use, so they must test the
// result.
ListArtMatrix* CallingWindow(int id) {
    if (id < 0 || size_t(id) >= ArticleBaseSlots.size() || !ArticleBaseSlots[size_t(id)].ArticleWindowInUse)
        return nullptr;
    return qobject_cast<ListArtMatrix*>(ArticleBaseSlots[size_t(id)].ArticleBaseWindows);
}

WorkSheet* SheetWindow() {
    return qobject_cast<WorkSheet*>(ArticleSideWindow::Loaded(ArticleSideWindow::Kind::Calc));
}

// The grid of the article window, hidden and disabled while every article is written, and given
// back on every way out.
class GridAside {
public:
    explicit GridAside(ListArtMatrix* w) : w_(w) {
        if (w_) {
            w_->F1BookART->hide();
            w_->F1BookART->setEnabled(false);
        }
    }
    ~GridAside() {
        if (w_) {
            w_->F1BookART->setEnabled(true);
            w_->F1BookART->show();
        }
    }
    GridAside(const GridAside&) = delete;
    GridAside& operator=(const GridAside&) = delete;

private:
    // A QPointer turns null if the window is destroyed while the grid is aside, so the destructor
    // then has nothing to restore instead of touching a dead window.
    QPointer<ListArtMatrix> w_;
};

} // namespace

SheetSize::SheetSize(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SheetSize"));
    setWindowTitle(T("Dimensions du tableau"));
    // Read once here: a later change of DialogNumber10 by another dialog does not redirect this
    // one.
    callerId_ = int(DialogNumber10);
    // A "VALID" of an earlier use says nothing of this one.
    DialogText3.clear();
    Label1 = new QLabel(T("Entrez les nouvelles dimensions du tableau"), this);
    Label2 = new QLabel(T("Nb lignes"), this);
    Label3 = new QLabel(T("Nb colonnes"), this);
    Text1 = new QLineEdit(DialogText4, this);
    Text2 = new QLineEdit(DialogText5, this);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text2->setObjectName(QStringLiteral("Text2"));
    for (QLineEdit* box : {Text1, Text2}) {
        // Three characters cap a count at 999. The limit also cuts a longer prefilled text: "1200"
        // would show as "120".
        box->setMaxLength(3);
        box->installEventFilter(this);
    }
    Command1 = new QPushButton(T("&Ok"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command3 = new QPushButton(T("&Tous les articles"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command2 = new QPushButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(Label1, 0, 0, 1, 3);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(Text1, 1, 1);
    grid->addWidget(Label3, 2, 0);
    grid->addWidget(Text2, 2, 1);
    grid->addWidget(Command1, 3, 0);
    grid->addWidget(Command3, 3, 1);
    grid->addWidget(Command2, 3, 2);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });
    connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
    // The centering helpers work in twips while Qt works in pixels, so the size is converted on
    // the way in and the position on the way out.
    const QSize size = sizeHint() * winsys::kTwipsPerPixel;
    move(Wendrix::GetCenteredLeft(0, winsys::ScreenWidthTwips(), size.width()) / winsys::kTwipsPerPixel,
         Wendrix::GetCenteredTop(0, winsys::ScreenHeightTwips(), size.height()) / winsys::kTwipsPerPixel);
}

// Returning true swallows the key before the box sees it; the other paths leave it to the normal
// handling.
bool SheetSize::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == Text1 || watched == Text2)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Keys that type nothing (moves) and the dialog's own Enter and Escape pass.
        if (text.isEmpty() || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape || key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab)
            return QDialog::eventFilter(watched, event);
        // Comparing with '0' to '9' accepts only these ten characters; QChar::isDigit would also
        // let through the digits of other scripts.
        if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9')
            return QDialog::eventFilter(watched, event);
        ui::Beep();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// True means the caller must stop, the user having already been told. One filled box is enough:
// "12" with an empty second box passes, while spaces alone count as empty.
bool SheetSize::BothEmpty() {
    if (!Text1->text().trimmed().isEmpty() || !Text2->text().trimmed().isEmpty())
        return false;
    ui::Beep();
    ui::MsgBox(T("Il est nécessaire d'entrer au minimum l'un des champs"), ui::vbExclamation);
    return true;
}

void SheetSize::Command1_Click() {
    if (BothEmpty())
        return;
    DialogText4 = Text1->text().trimmed();
    DialogText5 = Text2->text().trimmed();
    // Must be set before accept(), which runs done(): any other value there would be turned into
    // CANCELED.
    DialogText3 = QStringLiteral("VALID");
    accept();
}

void SheetSize::Command2_Click() {
    DialogText3 = QStringLiteral("CANCELED");
    reject();
}

// Escape and the title bar's close button arrive here without going through Command2_Click, so a
// missing answer becomes CANCELED here.
void SheetSize::done(int result) {
    if (DialogText3 != QLatin1String("VALID"))
        DialogText3 = QStringLiteral("CANCELED");
    QDialog::done(result);
}

void SheetSize::Command3_Click() {
    if (BothEmpty())
        return;
    ListArtMatrix* w = CallingWindow(callerId_);
    if (!w || !w->ListArtArticleRecordset)
        return;
    int32_t listed = 0;
    // The count serves only the question below. If it cannot be read, the question shows 0 and the
    // command can still go on, since the UPDATE selects its rows by its own condition.
    try {
        listed = w->ListArtArticleRecordset->RecordCount();
    } catch (const basic::Error&) {
    }
    // The question names what the command changes: the articles the window lists.
    if (ui::MsgBox(T("Les dimensions spécifiées seront assignées aux articles affichés (") + QString::number(listed) +
                       T("). Si des données hors de ces limites existent déjà pour d'autres articles, elles seront "
                         "définitivement perdues.") +
                       kCrLf + kCrLf + T("Souhaitez-vous continuer ?"),
                   ui::vbYesNo | ui::vbQuestion) != ui::vbYes)
        return;
    bool assigned = false;
    {
        ui::BusyCursor busy;
        WorkSheet* sheet = SheetWindow();
        if (sheet)
            sheet->RecordData();
        const WorkSheetRules::Counts c = WorkSheetRules::FromSizeDialog(Text1->text(), Text2->text());
        DialogNumber4 = c.rows;
        DialogNumber5 = c.cols;
        {
            // The inner block ends the grid's absence right after the write, before the recordset
            // is repositioned and the pause begins.
            GridAside aside(w);
            assigned = AssignToListedArticles(c.rows, c.cols);
        }
        // Puts the window's recordset back on the article the sheet shows. A failure is only
        // logged, because the sizes have been dealt with by then.
        if (sheet && !sheet->ShownBookmark().isEmpty()) {
            try {
                w->ListArtArticleRecordset->SetBookmark(sheet->ShownBookmark());
            } catch (const basic::Error& e) {
                qCInfo(lcBases) << "sheet size: the article shown is gone:" << e.Description();
            }
        }
        Wendrix::WaitSeconds(1);
    }
    // Only a successful write closes the dialog, as VALID with the typed texts. After a failure it
    // stays open with its entries, ready for another try.
    if (assigned)
        Command1_Click();
}

bool SheetSize::AssignToListedArticles(int rows, int cols) {
    ListArtMatrix* w = CallingWindow(callerId_);
    if (!w || !w->ListArtArticleObject)
        return false;
    // The condition puts its own values in params first, and the two counts follow. With two
    // condition values, first is 3, giving "NbRow = ?3, NbCol = ?4"; the numbers tie each
    // placeholder to its value although SET stands before WHERE in the text.
    QVariantList params;
    const QString condition = w->Grid().ListedCondition(w->ThePattern, params);
    const int first = int(params.size()) + 1;
    params << rows << cols;
    QString sql = QStringLiteral("UPDATE Articles SET NbRow = ?%1, NbCol = ?%2").arg(first).arg(first + 1);
    // An empty condition leaves the statement without WHERE, so it applies to the whole Articles
    // table.
    if (!condition.isEmpty())
        sql += QStringLiteral(" WHERE ") + condition;
    const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    try {
        ws->BeginTrans();
        try {
            w->ListArtArticleObject->Execute(sql, params);
            ws->CommitTrans();
        } catch (...) {
            // Rolls back before rethrowing, so the transaction is not left pending while the
            // message box below waits for the user. Errors other than basic::Error are rolled back
            // too, but go on to the caller.
            ws->Rollback();
            throw;
        }
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "sheet size: the listed articles were not written:" << e.Number() << e.Description();
        ui::MsgBox(ArticleWriteGate::WriteFailureText() + QStringLiteral("\r\r") + e.Description(), ui::vbCritical,
                   T("Ecriture imposssible"));
        return false;
    }
}
