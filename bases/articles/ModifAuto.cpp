/*
 * Writes one calculation sheet, or its removal, into a set of articles as a single transaction.
 * The constructor fixes the action and the targets from the shared dialog numbers and the window's
 * selection, and lists them for the user. After a confirmation, Apply walks the same targets
 * through the article window's own recordset, so both steps move its current record. Each record
 * passes through the write gate, and one refusal or error undoes the whole walk.
 */
#include "bases/articles/ModifAuto.h"

#include "bases/Log.h"
#include "bases/articles/ArticleSideWindow.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/WorkSheet.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/System.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

using namespace ListArtMatrixTables;

namespace {

// The gate refused (and said why): the walk stops without a message of its own.
constexpr int32_t kRefusedByTheGate = -1;

} // namespace

ModifAuto::ModifAuto(ListArtMatrix& window, QWidget* parent) : QDialog(parent), window_(window) {
    setObjectName(QStringLiteral("ModifAuto"));
    // Read once here: the title, the confirmed action and Apply all follow destroy_, even if the
    // shared number changes while the dialog is open.
    destroy_ = DialogNumber3 == -1;
    setWindowTitle(destroy_ ? T("Détruire calcul étendu sur les articles...")
                            : T("Reporter calcul étendu sur les articles..."));
    // Empty slots of the selection are skipped. If none is filled, targets_ stays empty, which
    // both the list below and Apply take to mean every article of the recordset.
    for (const auto& slot : window.Selection().SelectionBuffer())
        if (!slot.bookmark.isEmpty())
            targets_ << slot.bookmark;

    Label1 = new QLabel(T("Articles ciblés :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    db::Recordset* rs = window.ListArtArticleRecordset.get();
    if (targets_.isEmpty()) {
        int32_t count = 0;
        try {
            count = rs ? rs->RecordCount() : 0;
        } catch (const basic::Error&) {
        }
        // A count that cannot be read shows as 0; it is for display only and does not limit what
        // Apply walks.
        List1->addItem(T("Tous les articles affichés (") + QString::number(count) + QLatin1Char(')'));
    } else {
        for (const QString& bookmark : targets_) {
            try {
                rs->SetBookmark(bookmark);
                List1->addItem(TextOf(rs->Fields(QStringLiteral("Description")).Value()).trimmed());
            } catch (const basic::Error&) {
                // An article that cannot be read still gets a blank line, so the list keeps one
                // line per target in the order of targets_.
                List1->addItem(QString());
            }
        }
    }
    Command1 = new QPushButton(T("&Exécuter"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setDefault(true);
    Command2 = new QPushButton(T("&Annuler"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(List1);
    layout->addWidget(Command1);
    layout->addWidget(Command2);
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Command2, &QPushButton::clicked, this, &QDialog::reject);
}

void ModifAuto::Show(ListArtMatrix& window) {
    // Both numbers must be -1; any other pair is logged and no dialog opens.
    if (DialogNumber9 != -1 || DialogNumber2 != -1) {
        qCInfo(lcBases) << "automatic modifications: only the calculation sheet mode is offered";
        return;
    }
    ModifAuto dialog(window, &window);
    // The centring works in twips while Qt sizes and moves in pixels, hence the multiplication
    // here and the division below.
    const QSize size = dialog.sizeHint() * winsys::kTwipsPerPixel;
    dialog.move(Wendrix::GetCenteredLeft(0, winsys::ScreenWidthTwips(), size.width()) / winsys::kTwipsPerPixel,
                Wendrix::GetCenteredTop(0, winsys::ScreenHeightTwips(), size.height()) / winsys::kTwipsPerPixel);
    ui::ShowModal(dialog, window);
}

void ModifAuto::Command1_Click() {
    // Any answer but Yes leaves the dialog open with nothing written.
    if (ui::MsgBox(T("ATTENTION : Les éventuels calculs étendus présents dans les articles ciblés par la requête "
                     "vont être remplacés.") +
                       kCrLf + T("Etes-vous sûr de vouloir continuer ?"),
                   ui::vbYesNo | ui::vbQuestion) != ui::vbYes)
        return;
    Apply();
    accept();
}

// Returns true only once the transaction is committed. The sheet is read completely before the
// transaction begins, so a missing or unreadable file leaves the articles untouched.
bool ModifAuto::Apply() {
    db::Recordset* rs = window_.ListArtArticleRecordset.get();
    if (!rs)
        return false;
    int rows = 0, cols = 0;
    QByteArray sheetBytes;
    if (!destroy_) {
        // Two sources are needed together: the open sheet window gives the row and column counts,
        // the file gives the content. Without either one nothing is written.
        auto* sheetWindow = qobject_cast<WorkSheet*>(ArticleSideWindow::Loaded(ArticleSideWindow::Kind::Calc));
        const QString file = TempFolder + QStringLiteral("ArtSheet.TMP");
        if (!sheetWindow || !fs::FileExists(file))
            return false;
        rows = sheetWindow->F1Book1->Book().MaxRow();
        cols = sheetWindow->F1Book1->Book().MaxCol();
        try {
            sheetBytes = fs::ReadAllBytes(file);
        } catch (const basic::Error& e) {
            ui::MsgBox(e.Description(), ui::vbCritical);
            return false;
        }
    }
    ui::BusyCursor busy;
    const QString rights = window_.BaseRights();
    // Writes the record the recordset stands on, so the caller positions it first. When
    // destroying, rows and cols are still 0 and go in with the emptied sheet, keeping the three
    // fields in step.
    auto write = [&] {
        rs->Edit();
        if (destroy_)
            rs->Fields(QStringLiteral("SpreadSheet")).SetValue(QString());
        else
            Wendrix::LoadBytesIntoField(rs->Fields(QStringLiteral("SpreadSheet")), sheetBytes);
        rs->Fields(QStringLiteral("NbRow")).SetValue(rows);
        rs->Fields(QStringLiteral("NbCol")).SetValue(cols);
        // A refusal is turned into an exception to leave the walk by the same path as a database
        // error. If the third of five articles is refused, the first two are rolled back as well.
        if (!ArticleWriteGate::UpdateArticle(*rs, rights))
            throw basic::Error(kRefusedByTheGate, ArticleWriteGate::PriceRefusalText());
    };
    const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    ws->BeginTrans();
    try {
        if (targets_.isEmpty()) {
            for (rs->MoveFirst(); !rs->EOF_(); rs->MoveNext())
                write();
        } else {
            for (const QString& bookmark : targets_) {
                rs->SetBookmark(bookmark);
                write();
            }
        }
        ws->CommitTrans();
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "calculation sheets not carried:" << e.Number() << e.Description();
        // The failure may come between Edit and the update, so an edit still open is dropped
        // before the rollback. Its own try keeps a failing cancel from skipping the Rollback.
        try {
            if (rs->EditMode() != db::dbEditNone)
                rs->CancelUpdate();
        } catch (const basic::Error&) {
        }
        ws->Rollback();
        // The private number -1 tells a refusal, already explained to the user by the gate, from a
        // database error that still needs a message.
        if (e.Number() != kRefusedByTheGate)
            ui::MsgBox(ArticleWriteGate::WriteFailureText() + QStringLiteral("\r\r") + e.Description(), ui::vbCritical,
                       T("Ecriture imposssible"));
        return false;
    }
}
