// The opening of an article base into its window: the caption, the base and its table `Articles`,
// the kind of base and the family tree (the discount file is the panel's, the write test the
// editing's).
#include "bases/Log.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/DiscountRule.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtTree.h"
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

namespace {

using ListArtMatrixTables::kCrLf;
using ListArtMatrixTables::T;
using ListArtMatrixTables::TextOf;

// Opens the base named in BaseToOpen when its window loads and works out what kind of base it is.
// EmulateLoad removes the scratch file, builds the caption and calls OpenArticleBase, which opens
// the base and its table, sets the kind flags, then deals with the discount file, the tree, the
// rights and the grid in that order. Failure comes back through state_.OpenFailed_, not through a
// return value, and EmulateLoad then covers the window and closes it. The kind flags have to be
// set before the labels are chosen, since texts and colours depend on them.
constexpr int kMaxOpenFailures = 3;
const QColor kRed(255, 0, 0);

// The palette is copied, changed and set again, because a label hands out its own as read-only.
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
    // The caller holds the count, so failures of one step reduce what the next may use: after two
    // failed tries at the base, the table gives up at its second failure. Errors that are not a
    // basic::Error pass straight through.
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

} // namespace

// With SharedModeEdit at 2 the title is what follows the last backslash, which drops the prefix
// along with the folders but keeps a rights suffix. Without a backslash lastIndexOf gives -1, mid
// starts at 0 and the whole caption stays.
void ListArtMatrix::SetCaptionFromFull() {
    setWindowTitle(SharedModeEdit == 2
                       ? state_.FullCaption_.mid(state_.FullCaption_.lastIndexOf(QLatin1Char('\\')) + 1)
                       : state_.FullCaption_);
}

void ListArtMatrix::EmulateLoad() {
    ReinitTimer10();
    // Carries the failed deletion past the reset of OpenFailed_ below, which would wipe it out if
    // the handler set that flag itself.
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
    state_.OpenFailed_ = false;
    state_.SizeColumnsCalls_ = 0;
    const QString prefix = T("Base d'articles : ");
    // A path of 60 characters keeps its first 3 and last 47, with three dots in place of the 10
    // between them; up to 50 characters it is shown whole.
    state_.FullCaption_ = BaseToOpen.size() <= 50
                              ? prefix + BaseToOpen
                              : prefix + BaseToOpen.left(3) + QStringLiteral("...") + BaseToOpen.right(47);
    SetCaptionFromFull();
    if (sheetFileStays)
        state_.OpenFailed_ = true;
    else
        OpenArticleBase();
    // The panel fills the window and takes the focus, which hides the grid: OpenArticleBase shows
    // the grid even when the base could not be opened.
    if (state_.OpenFailed_) {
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

// Sets OpenFailed_ in two cases: the base or its table cannot be opened, or the discount file
// cannot be attached. Both return at once, so the tree, the rights and the grid are not touched.
// Other troubles, such as an unreadable header or a list that cannot be built, leave the window
// open.
void ListArtMatrix::OpenArticleBase() {
    SetColour(ShowTotal[1], Highlight());
    // These flags outlive one opening, so they are cleared first; otherwise a base could inherit
    // the web or discount kind of the one before.
    CodeRemiseIsExternal = ItsAWebDatabase = state_.OpenFailed_ = false;
    state_.RowIdRangeTaken_ = false;
    state_.FirstPageShown_ = false;

    int failures = 0;
    const db::WorkspacePtr ws = db::DBEngine().DefaultWorkspace();
    const bool opened = WithRetries(failures, [&] {
        try {
            // Set again at each try, and made true only once the read-only opening has succeeded.
            // If that second opening fails too, its error leaves the handler, counts as one
            // failure in WithRetries, and the next try asks for writing again.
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
    // The table is tried only if the base opened, and it goes on with the same failure count.
    if (!opened || !WithRetries(failures, [&] {
            ListArtArticleRecordset =
                ListArtArticleObject->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
        })) {
        ui::MsgBox(T("La base est actuellement indisponible.") + kCrLf + T("Essayez plus tard !"),
                   ui::vbExclamation);
        state_.OpenFailed_ = true;
        return;
    }

    ThePattern.clear();
    db::Recordset& articles = *ListArtArticleRecordset;
    // Tells AmountText how to show a currency: a text field is appended as it stands, anything
    // else is treated as a number in brackets.
    DirectCURRENCYData = articles.HasField(QStringLiteral("Currencies")) &&
                         articles.Fields(QStringLiteral("Currencies")).Type() == db::dbText;

    const int fields = articles.FieldCount();
    // The field count decides the kind: up to 24 fields is a plain base, 25 a forced-price one, 26
    // or more a Kordanex one. A virtual base is never taken for Kordanex: with 30 fields it counts
    // as forced-price.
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
        // A dated base outside paths 9 and 10 still opens, but as an ordinary one, since
        // ItsAWebDatabase stays false.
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
            // An unreadable header turns the base back into an ordinary one and the opening goes
            // on. The type is put in capitals so that the search for the discount mark ignores
            // case.
            try {
                header = ListArtArticleObject->OpenRecordset(QStringLiteral("Header"), db::dbOpenTable);
                header->MoveFirst();
                type = TextOf(header->Fields(QStringLiteral("DatabaseType")).Value()).toUpper();
                state_.DiscountSupplierCode_ =
                    TextOf(header->Fields(QStringLiteral("SupplierCode")).Value()).trimmed().toUpper();
            } catch (const basic::Error& e) {
                qCWarning(lcBases) << "the header of" << BaseToOpen << "is unreadable:" << e.Description();
                ItsAWebDatabase = false;
            }
            if (ItsAWebDatabase && type.contains(QLatin1String("CODE REMISE"))) {
                // In path 10 the base stays a web base without its discount codes; any other path
                // here is 9, where the discount file is attached.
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
                    // The header is closed before the discount file is attached, and reset so that
                    // the common closing below passes over it.
                    header->Close();
                    header.reset();
                    if (!Panel().AttachDiscountFile()) {
                        state_.OpenFailed_ = true;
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

    Tree().OpenTreeTable();

    const QString folder = Wendrix::GetDirectoryOfPath(BaseToOpen);
    state_.BaseRights_ = ForMainOnly::GetDatabaseRights(
        folder, ItsAVirtualDatabase ? QStringLiteral("VIRTUAL") : QStringLiteral("ARTICLES"));
    // EmulateLoad builds FullCaption_ anew before the call, so the suffix is added to a fresh
    // text. The title has to be set again to show it.
    if (state_.BaseRights_ == QLatin1String("RO"))
        state_.FullCaption_ += T(" (Lecture seule)");
    else if (state_.BaseRights_ == QLatin1String("RWEP"))
        state_.FullCaption_ += T(" (Prix en lecture seule)");
    SetCaptionFromFull();
    ArticleWriteGate::Apply(*ListArtArticleObject, state_.BaseRights_);

    ThePattern.clear();
    try {
        Grid().SizeColumns();
        // When the active sort key of a web base differs from LoadedSortKey_ after the first
        // sizing, it takes that value and the columns are sized a second time.
        if (ItsAWebDatabase && ActiveIndexArticles != state_.LoadedSortKey_) {
            ActiveIndexArticles = state_.LoadedSortKey_;
            ThePattern.clear();
            Grid().SizeColumns();
        }
    } catch (const basic::Error& e) {
        // Only logged: OpenFailed_ stays false, so the window remains open.
        qCWarning(lcBases) << "the list of" << BaseToOpen << "was not built:" << e.Description();
    }
    Grid().LoadFilterHistory();
    ReinitTimer10();
}
