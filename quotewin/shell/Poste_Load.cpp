#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteLoadSteps.h"

#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/SpecificColumnCodes.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/ForMainOnly_VersionCheck.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillTemplate.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/tree/PosteTree.h"

#include <QTimer>
#include <cmath>
#include <functional>

namespace {

using quotewin::CloseQuietly;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

const QString CR = QStringLiteral("\r");

// The question after a quotation that was not closed properly; with the dated name of the copy
// kept for recovery when there is one.
QString AbnormalCloseQuestion(const QString& errorMyTimeDev, bool withDatedName) {
    if (withDatedName)
        return T(QStringLiteral("Ce devis a été fermé d'une manière anormale. Par sécurité, Zexora a isolé "
                                "votre ancien fichier '.BAK' en le renommant '")) +
               errorMyTimeDev + QStringLiteral("'.") + CR + CR +
               T(QStringLiteral("Chargez ce dernier si vous souhaitez récupérer l'ancienne version.")) + CR +
               CR +
               T(QStringLiteral(
                   "Pour éviter tout risque d'erreur, il est conseillé d'effectuer une réindexation.")) +
               CR + T(QStringLiteral("Désirez vous le faire dès maintenant ?"));
    return T(QStringLiteral("Ce devis a été fermé d'une manière anormale.")) + CR + CR +
           T(QStringLiteral("Pour prévenir toute erreur, il est conseillé d'effectuer une réindexation.")) +
           CR + CR + T(QStringLiteral("Désirez vous le faire dès maintenant ?"));
}

// The codes of the specific-data columns of the bill, which a program of another language wrote
// in its own form.
void FrenchColumnCodes(sheet::Workbook& book) {
    const int bill = BillTemplate::EditionSheet;
    for (int col = 27; col <= 255; ++col) {
        if (!basic::Trim(book.TextSRC(bill, 2, col))
                 .startsWith(L(QStringLiteral("ID:")), Qt::CaseInsensitive))
            continue;
        const QString code = basic::Trim(book.TextSRC(bill, 1, col));
        if (code.size() != 5)
            continue;
        if (const QString french = SpecificColumnCodes::FrenchForm(code); french != code)
            book.SetTextSRC(bill, 1, col, french);
    }
}

// The row of the bill whose designation is the options' title of another language takes the
// French one, so that the reindex finds it.
void FrenchOptionsTitle(sheet::Workbook& book, const QString& title) {
    const int bill = BillTemplate::EditionSheet;
    const QString wanted = basic::Trim(title);
    for (int row = 3; row <= book.LastDataRow(bill); ++row) {
        if (basic::Trim(book.TextSRC(bill, row, 2)).compare(wanted, Qt::CaseInsensitive) == 0) {
            book.SetTextSRC(bill, row, 2, T(QStringLiteral("OPTIONS & VARIANTES")));
            return;
        }
    }
}

} // namespace

void Poste::EmulateFormLoading() {
    if (state_.Quitting)
        return;
    // The windows stay disabled while the quotation loads, whichever way the load ends.
    ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning});
    state_.HasBeenCalcSinceLastLoad = false;
    environment_->EnvironIsLoadedYet = false;
    if (ArrondiWord < 1)
        ArrondiWord = 1;
    // The checks and repairs of the task table, before anything of it is shown or opened.
    tree_->RepairTaskTableBeforeLoading();
    SaveRestoreWPRContext(false);

    // The tree, from the task table in screen order; a table it cannot show stops this quotation.
    if (state_.WPRCloneRecordset)
        state_.WPRCloneRecordset->SetIndex(L(QStringLiteral("ScreenIndex")));
    SetCaptionText(ForMainOnly::ShortenText(ForMainOnly::GetQuotationPath(QuotationIDValue),
                                            int(std::lround(WidthTwips() / 100.0))));
    if (!tree_->ReloadingTree())
        throw LoadStopped(basic::err::InvalidProcedureCall, QStringLiteral("task tree not loaded"));
    sheet::Workbook& book = *state_.BillBook;
    PosteLoadSteps::Quietly("bill protection",
                            [&] { book.Protection().SetProtected(true, BillTemplate::TaskSheet); });
    tree_->AlreadyCollapsed = true;
    tree_->ApplyTreeStyle(Arbore);
    bill_->CurrentFillColorIndex = 15;
    bill_->CurrentTextColorIndex = 3;

    // The bill and the build-up machinery.
    bill_->SetBordereauBookOptions();
    Form_Resize();
    bool mustRebuild = false;
    ForMainOnly::LoadBordereauSheet(mustRebuild);
    if (book.NumSheets() < BillTemplate::EditionSheet)
        book.SetNumSheets(BillTemplate::EditionSheet);
    // The bill's load may have closed the build-up connection it borrowed: the build-up opens it
    // again when it did.
    buildUp_->MinuteEmulateFormLoading();
    int16_t taxLinesChanged = 0;
    bill_->TaxLines().CheckTVAAndEuro(taxLinesChanged);
    bill_->TaxLines().ImplanteTVAAndEuro(-1);

    // Whether the quotation is reindexed now: without a bill, always; after a close that did not
    // finish, when the user agrees; when the bill does not hold the tasks, always.
    bool reindexed = false;
    bool declined = false;
    // A bill made anew for the tasks is no change of the user's.
    const auto reindex = [this](bool fromOrder) {
        const int needToSave = state_.NeedToSave;
        ReindexCurrentFile(fromOrder);
        state_.NeedToSave = needToSave;
    };
    if (mustRebuild) {
        reindex(false);
        reindexed = true;
    } else if (state_.ErrorWhileLoadingIt && !MustChangeTheLang) {
        const bool dated = !basic::Trim(state_.ErrorMyTimeDev).isEmpty() || taxLinesChanged != 0;
        if (ui::MsgBox(AbnormalCloseQuestion(state_.ErrorMyTimeDev, dated), ui::vbQuestion | ui::vbYesNo,
                       QString()) == ui::vbYes) {
            bill_->RowStyles().LoadRowStyles();
            reindex(true);
            reindexed = true;
        } else {
            GlobalPVIsWrong = true;
            declined = true;
        }
    }
    PosteLoadSteps::Quietly("tax rate",
                            [&] { book.SetNumberSRC(BillTemplate::EditionSheet, 2, 11, TVADouble); });
    if (MustChangeTheLang) {
        bill_->RowStyles().LoadRowStyles();
        if (!TheTempOptAndVarForReindex.isEmpty()) {
            const int active = book.Sheet();
            PosteLoadSteps::Quietly("options title",
                                    [&] { FrenchOptionsTitle(book, TheTempOptAndVarForReindex); });
            book.SetSheet(active);
        }
        reindex(true);
        reindexed = true;
        TheTempOptAndVarForReindex.clear();
        PosteLoadSteps::Quietly("column codes", [&] { FrenchColumnCodes(book); });
    } else if (!reindexed && !bill_->BillMatchesTasks()) {
        if (declined)
            ui::MsgBox(
                T(QStringLiteral("A cause d'une incomptatibilité relevée entre le tableur et la base de "
                                 "données, le réindexage est rendu impératif. Il va être effectué !")),
                ui::vbInformation, QString());
        bill_->RowStyles().LoadRowStyles();
        reindex(true);
    }
    if (ArrondiWord < 1)
        ArrondiWord = 1;
    ForMainOnly::SetGlobalPVIsWrong(GlobalPVIsWrong ? -1 : 0);
    bill_->RowStyles().LoadRowStyles();
    state_.RedispatchPV = true;

    // The layout, the environment, and what is left for after the events.
    if (ForMainOnly::ConvertedOnOpen) {
        PosteLoadSteps::Quietly("grid lines flag",
                                [&] { book.SetNumberSRC(BillTemplate::EditionSheet, 1, 23, 0); });
        TaskViewTreeWidth = 1800;
        BordereauTreeWidth = 2000;
        MinuteTreeWidth = 1500;
    }
    if (TaskViewTreeWidth < 1)
        TaskViewTreeWidth = 1800;
    if (BordereauTreeWidth < 1)
        BordereauTreeWidth = 2000;
    if (MinuteTreeWidth < 1)
        MinuteTreeWidth = 1500;
    Form_Resize();
    if (ForMainOnly::ConvertedOnOpen)
        buildUp_->ResetAfterModeChange();
    PosteLoadSteps::Quietly("environment", [&] {
        environment_->EmulateEnvironForm_Load();
        environment_->EnvironForm_Activate();
        ui::DoEvents();
    });
    if (MustChangeTheLang)
        PosteLoadSteps::Quietly("environment names", [&] { environment_->ShouldTranslateVariables(); });
    MustChangeTheLang = false;
    PosteLoadSteps::Quietly("bill column", [&] {
        if (book.Col() > 9)
            book.SetActiveCell(book.Row(), 9);
    });
    tree_->CheckNeedsReindex(true, true);
    if (ArrondiWord < 1)
        ArrondiWord = 1;
    // Nothing of the load can be undone.
    TransactionOpen = false;
    buildUp_->ReopenMinuteRecordsets(2);
    buildUp_->BindToODBC();
    PosteLoadSteps::Quietly("bill protection",
                            [&] { book.Protection().SetProtected(true, BillTemplate::TaskSheet); });
    NeedEnvirRefresh =
        GlobalPVIsWrong || buildUp_->ThereAreAddedColsInODBC || buildUp_->TheMinuteHandlesFormulas;
    state_.NeedAStatisticRefresh = true;
    tree_->ColourTreeNodes();
    // The file's name and folder, among the environment's names.
    PosteLoadSteps::Quietly("environment names", [&] { environment_->LoadENVVar(); });
    if (ForMainOnly::ConversionDone) {
        SetNeedToSave();
        ForMainOnly::ConversionDone = false;
    }
    // A quotation opens on its task view; the reorganisation view is only ever chosen.
    TheWhereAmIStringValue = QStringLiteral("A");
    // Its end, once the events the load left have run.
    Timer8->SetEnabled(true);
}
