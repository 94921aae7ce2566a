// The opening of an article base into its window: the caption, the base and its table `Articles`,
// the kind of base, the discount file of the downloaded bases, the family tree, the user's rights,
// and the write test that every writing command asks first.
#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/files/ForMainOnly_DatedBases.h"
#include "bases/files/ForMainOnly_Rights.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QLabel>
#include <QPalette>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace {

using ListArtMatrixTables::T;
using ListArtMatrixTables::TextOf;

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxOpenFailures = 3;
const QColor kRed(255, 0, 0);

void SetColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

QColor Highlight() {
    return QPalette().color(QPalette::Highlight);
}

// Runs `step` until it succeeds, waiting a second after each of the first three failures; the
// count is shared by the steps of one opening. False after the fourth failure.
template <class Step> bool WithRetries(int& failures, Step step) {
    for (;;) {
        try {
            step();
            return true;
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "opening an article base failed:" << e.Number() << e.Description();
            if (++failures > kMaxOpenFailures)
                return false;
            Wendrix::WaitSeconds(1);
        }
    }
}

// The record saved as it is: its first field written back with its own value, so that the save
// really writes and meets the locks of other users.
void RewriteCurrent(db::Recordset& rs) {
    rs.Edit();
    db::Field& first = rs.Fields(0);
    first.SetValue(first.Value());
    rs.Update();
}

} // namespace

void ListArtMatrix::SetCaptionFromFull() {
    setWindowTitle(SharedModeEdit == 2 ? FullCaption_.mid(FullCaption_.lastIndexOf(QLatin1Char('\\')) + 1)
                                       : FullCaption_);
}

void ListArtMatrix::EmulateLoad() {
    ReinitTimer10();
    bool sheetFileStays = false;
    const QString sheetFile = TempFolder + QStringLiteral("ArtSheet.TMP");
    try {
        // Anything of that name stands in the way of the calculation sheet, a folder included.
        if (fs::FileExists(sheetFile) || fs::FolderExists(sheetFile))
            fs::Kill(sheetFile);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the sheet scratch file stays:" << e.Description();
        sheetFileStays = true;
        ui::MsgBox(T("Impossible de détruir le fichier ") + TempFolder + QStringLiteral("ArtSheet.TMP") +
                       T(" !") + kCrLf + kCrLf +
                       T("Tentez de relancer Zexora ou de redémarrer Windows SVP !"),
                   ui::vbCritical, T("Erreur"));
    }
    OpenFailed_ = false;
    SizeColumnsCalls_ = 0;
    const QString prefix = T("Base d'articles : ");
    FullCaption_ = BaseToOpen.size() <= 50
                       ? prefix + BaseToOpen
                       : prefix + BaseToOpen.left(3) + QStringLiteral("...") + BaseToOpen.right(47);
    SetCaptionFromFull();
    if (sheetFileStays)
        OpenFailed_ = true;
    else
        OpenArticleBase();
    if (OpenFailed_) {
        SSPanel2->setGeometry(rect());
        SSPanel2->show();
        SSPanel2->raise();
        SSPanel2->setFocus();
        // The window closes as soon as its load has returned to the event loop.
        QTimer::singleShot(0, this, [this] { UnloadMe(); });
    } else if (ThisIsAKordanexOne) {
        Info[1]->setText(T("Description Reference Prix Kordanex Tps Kordanex Champ util."));
        SetColour(ShowInfo[2], kRed);
        SetColour(ShowInfo[4], kRed);
    } else {
        Info[1]->setText(T("Description Reference Famille Fabricant Champ util."));
        SetColour(ShowInfo[2], Highlight());
        SetColour(ShowInfo[4], Highlight());
    }
    ZeFullBaseName = basic::ProperCase(BaseToOpen.trimmed());
}

void ListArtMatrix::OpenArticleBase() {
    SetColour(ShowTotal[1], Highlight());
    CodeRemiseIsExternal = ItsAWebDatabase = OpenFailed_ = false;

    int failures = 0;
    const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    const bool opened = WithRetries(failures, [&] {
        try {
            OpenedReadOnly = false;
            ListArtArticleObject = ws->OpenDatabase(BaseToOpen, false, false);
        } catch (const db::Error& e) {
            if (e.Number() != db::err::CannotOpenForWriting)
                throw;
            ListArtArticleObject = ws->OpenDatabase(BaseToOpen, false, true);
            OpenedReadOnly = true;
        }
    });
    F1BookART->show();
    VScroll1->show();
    if (!opened || !WithRetries(failures, [&] {
            ListArtArticleRecordset =
                ListArtArticleObject->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
        })) {
        ui::MsgBox(T("La base est actuellement indisponible.") + kCrLf + T("Essayez plus tard !"),
                   ui::vbExclamation);
        OpenFailed_ = true;
        return;
    }

    ThePattern.clear();
    db::Recordset& articles = *ListArtArticleRecordset;
    DirectCURRENCYData = articles.HasField(QStringLiteral("Currencies")) &&
                         articles.Fields(QStringLiteral("Currencies")).Type() == db::dbText;

    const int fields = articles.FieldCount();
    if (ItsAVirtualDatabase || fields < 26) {
        ThisIsAForcedPriceOne = fields > 24;
        ThisIsAKordanexOne = false;
    } else {
        ThisIsAKordanexOne = true;
        ThisIsAForcedPriceOne = false;
    }
    if (ThisIsAForcedPriceOne) {
        Info[0]->setText(
            T("Prix public         Remise           Prix net             Prix de vente Date Modif."));
        SetColour(ShowTotal[3], kRed);
    } else {
        Info[0]->setText(
            T("Prix public         Remise           Prix net             Date création Date Modif."));
        SetColour(ShowTotal[3], Highlight());
    }

    // Downloaded bases: a dated name, in one of the two folders of the downloads.
    const QString fileName = Wendrix::GetFileNameOfPath(BaseToOpen);
    if (!ThisIsAKordanexOne && !ItsAVirtualDatabase && ForMainOnly::IsDatedBaseName(fileName)) {
        if (MyPathNum != 9 && MyPathNum != 10) {
            ui::MsgBox(T("La base d'articles : ") + BaseToOpen + T(" est codifiée comme une base internet") +
                           kCrLf +
                           T("mais elle n'est pas placée dans l'un des chemins réservés au WEB (chemins 9 et "
                             "10). Elle ne pourra pas être exploitée comme une base web.") +
                           kCrLf + kCrLf + T("Modifiez le chemin ou changez la base de place."),
                       ui::vbExclamation);
        } else {
            ItsAWebDatabase = true;
            db::RecordsetPtr header;
            QString type;
            try {
                header = ListArtArticleObject->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
                header->MoveFirst();
                type = TextOf(header->Fields(QStringLiteral("DatabaseType")).Value()).toUpper();
                DiscountSupplierCode_ =
                    TextOf(header->Fields(QStringLiteral("SupplierCode")).Value()).trimmed().toUpper();
            } catch (const basic::Error& e) {
                qCWarning(lcBases) << "the header of" << BaseToOpen << "is unreadable:" << e.Description();
                ItsAWebDatabase = false;
            }
            if (ItsAWebDatabase && type.contains(QLatin1String("CODE REMISE"))) {
                if (MyPathNum == 10) {
                    CodeRemiseIsExternal = false;
                    ui::MsgBox(T("La base d'articles : ") + BaseToOpen +
                                   T(" est codifiée comme une base internet avec code remise") + kCrLf +
                                   T("mais elle n'est pas placée dans le chemin réservé à ce type de bases "
                                     "(chemin 9). Les codes remises ne pourront pas être exploités.") +
                                   kCrLf + kCrLf + T("Modifiez le chemin ou changez la base de place."),
                               ui::vbExclamation);
                } else {
                    CodeRemiseIsExternal = true;
                    header->Close();
                    header.reset();
                    if (!AttachDiscountFile()) {
                        OpenFailed_ = true;
                        return;
                    }
                }
            }
            if (header) {
                try {
                    header->Close();
                } catch (const basic::Error&) {
                }
            }
        }
    }

    OpenTreeTable();

    const QString folder = Wendrix::GetDirectoryOfPath(BaseToOpen);
    BaseRights_ = ForMainOnly::GetDatabaseRights(folder, ItsAVirtualDatabase ? QStringLiteral("VIRTUAL")
                                                                             : QStringLiteral("ARTICLES"));
    if (BaseRights_ == QLatin1String("RO"))
        FullCaption_ += T(" (Lecture seule)");
    else if (BaseRights_ == QLatin1String("RWEP"))
        FullCaption_ += T(" (Prix en lecture seule)");
    SetCaptionFromFull();
    ArticleWriteGate::Apply(*ListArtArticleObject, BaseRights_);

    ThePattern.clear();
    try {
        SizeColumns();
        if (ItsAWebDatabase && ActiveIndexArticles != LoadedSortKey_) {
            ActiveIndexArticles = LoadedSortKey_;
            ThePattern.clear();
            SizeColumns();
        }
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the list of" << BaseToOpen << "was not built:" << e.Description();
    }
    LoadFilterHistory();
    ReinitTimer10();
}

bool ListArtMatrix::AttachDiscountFile() {
    const QString folder = DataPaths[9];
    const QString file = DiscountRule::DiscountFilePath();
    if (file.isEmpty()) {
        ui::MsgBox(T("La base d'articles : ") + BaseToOpen + T(" est une base Web avec code remises.") +
                       kCrLf + T("Le fichier de codes remises correspondant '") + folder +
                       T("remises.rem' est introuvable.") + kCrLf + kCrLf +
                       T("Téléchargez le sur le réseau via la fonction 'Télécharger les remises'."),
                   ui::vbExclamation);
        return false;
    }
    DiscountBaseOpen_ = true;
    try {
        DiscountDatabase_ = db::DBEngine().DefaultWorkspace()->OpenDatabase(file, false, false);
        DiscountRecordset_ = DiscountDatabase_->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
        DiscountRecordset_->SetIndex(QStringLiteral("FABIndex"));
        DiscountRecordset_->Seek(QStringLiteral("="), DiscountSupplierCode_);
        if (DiscountRecordset_->NoMatch()) {
            ui::MsgBox(T("Le code fabricant : ") + DiscountSupplierCode_ +
                           T(" est introuvable dans la table des remises."),
                       ui::vbExclamation);
        } else {
            const QString madeFor =
                TextOf(DiscountRecordset_->Fields(QStringLiteral("DatabaseName")).Value());
            QString ownName;
            db::RecordsetPtr header =
                ListArtArticleObject->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
            header->MoveFirst();
            ownName = TextOf(header->Fields(QStringLiteral("DatabaseName")).Value());
            header->Close();
            if (madeFor.trimmed().toUpper() != ownName.trimmed().toUpper())
                ui::MsgBox(
                    T("Les remises qui figurant dans la table de remises sont destinées à la base : ") +
                        madeFor + kCrLf + T("or, vous employez la base : ") + ownName + kCrLf + kCrLf +
                        T("mettez votre base ou votre table de remises à jour SVP !"),
                    ui::vbExclamation);
        }
        DiscountRecordset_->Close();
        DiscountRecordset_ = DiscountDatabase_->OpenRecordset(QStringLiteral("remises"), db::dbOpenTable);
        DiscountRecordset_->SetIndex(QStringLiteral("MainIndex"));
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "the discount file" << file << "is unreadable:" << e.Number()
                           << e.Description();
        ui::MsgBox(T("Impossible d'ouvrir la table de remises : ") + folder + QStringLiteral("remises.rem") +
                       kCrLf +
                       T("Assurez vous qu'elle ne soit pas employée en écriture par un autre utilisateur."),
                   ui::vbExclamation);
        CloseDiscountFile();
        return false;
    }
    return true;
}

void ListArtMatrix::CloseDiscountFile() {
    DiscountBaseOpen_ = false;
    if (DiscountRecordset_) {
        try {
            DiscountRecordset_->Close();
        } catch (const basic::Error&) {
        }
        DiscountRecordset_.reset();
    }
    if (DiscountDatabase_) {
        try {
            DiscountDatabase_->Close();
        } catch (const basic::Error&) {
        }
        DiscountDatabase_.reset();
    }
}

void ListArtMatrix::OpenTreeTable() {
    TreeBuilt_ = false;
    if (CodeRemiseIsExternal) {
        BuildFamilyTree();
        TreeView1->show();
    }
    TreeOpen_ = true;
    try {
        TreeRecordset = ListArtArticleObject->OpenRecordset(QStringLiteral("TreeTable"), db::dbOpenTable);
        TreeRecordset->SetIndex(QStringLiteral("TreeIndex"));
    } catch (const basic::Error&) {
        // A base without a tree table opens without a tree.
        TreeOpen_ = false;
        TreeRecordset.reset();
    }
    if (TreeOpen_) {
        TreeView1->hide();
        if (!TreeBuilt_)
            BuildFamilyTree();
        TreeView1->show();
    }
}

void ListArtMatrix::BuildFamilyTree() {
    TreeView1->clear();
    TreeBuilt_ = true;
    if (!ListArtArticleObject)
        return;
    // The families of the articles, each once, in the order of the family index.
    try {
        db::RecordsetPtr families = ListArtArticleObject->OpenRecordset(
            QStringLiteral("SELECT DISTINCT Familly FROM Articles ORDER BY Familly"), db::dbOpenSnapshot);
        for (; !families->EOF_(); families->MoveNext()) {
            const QString family = TextOf(families->Fields(0).Value()).trimmed();
            if (!family.isEmpty())
                new QTreeWidgetItem(TreeView1, {family});
        }
        families->Close();
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "family tree of" << ZeFullBaseName << "not built:" << e.Description();
    }
}

bool ListArtMatrix::CheckFullRights(int NoMessage) {
    ReinitTimer10();
    const QString warning = T("Vous ne pouvez modifier cette base car vous ne disposez pas des droits "
                              "d'écriture nécessaires ou parce "
                              "qu'elle est actuellement verrouillée par un autre utilistateur.");
    const QString title = T("Modifications impossibles");
    if (BaseRights_ == QLatin1String("RO")) {
        if (!NoMessage)
            ui::MsgBox(warning, ui::vbExclamation, title);
        return false;
    }
    if (!ListArtArticleRecordset)
        return false;
    db::Recordset& rs = *ListArtArticleRecordset;
    bool answer = true;
    try {
        if (rs.RecordCount() == 0)
            return true;
        if (rs.BOF() || rs.EOF_())
            rs.MoveFirst();
        RewriteCurrent(rs);
    } catch (const basic::Error&) {
        try {
            if (rs.EditMode() != db::dbEditNone)
                rs.CancelUpdate();
            rs.MoveFirst();
            RewriteCurrent(rs);
        } catch (const basic::Error& e) {
            answer = false;
            if (!NoMessage)
                ui::MsgBox(warning + kCrLf + kCrLf + e.Description(), ui::vbExclamation, title);
        }
    }
    // Whatever happened, no edit stays pending.
    try {
        if (rs.EditMode() != db::dbEditNone)
            rs.Update();
    } catch (const basic::Error&) {
        try {
            rs.CancelUpdate();
        } catch (const basic::Error&) {
        }
    }
    return answer;
}
