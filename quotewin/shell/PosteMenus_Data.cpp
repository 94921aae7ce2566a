// The data and parameter menus of the window: the update of every line from the bases, the
// automatic modifications, the base converter, the reindex and the parameters of another
// quotation. Each brings the window up to date after its dialog, and leaves the windows and the
// build-up sheet enabled on every way out.
#include "quotewin/shell/PosteMenus.h"

#include "quotewin/shell/Poste.h"

#include "bases/files/ForMainOnly_BaseConverter.h"
#include "core/ForMainOnly.h"
#include "core/ForMainOnly_PriceMarks.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileLock.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "printing/Recalcul.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/forms/UDTErrors.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/shell/DataMenuDialogs.h"
#include "quotewin/tree/PosteTree.h"
#include "quotewin/update/ForMainOnly_UpdateLines.h"
#include "quotewin/update/Transfer.h"

#include <QScopeGuard>
#include <optional>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

QString ChoicesFile() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("Update.TMP"));
}

QString ErrorReportFile() {
    return TempFolder + Localize::KeepLiteral(QStringLiteral("UDTERROR.TMP"));
}

// A dialog of another part of the program over the window: what stands for it when set; the call
// is recorded either way.
void ShowDialog(const DataMenuDialogs::Dialog& dialog, Poste& window, const char* name) {
    window.State().Journal(QString::fromLatin1(name) + QStringLiteral(".Show()"));
    if (dialog)
        dialog(window);
}

// False, after telling the user, when the file is there and cannot be deleted.
bool DeleteOrTell(const QString& path) {
    try {
        if (fs::FileExists(path))
            fs::Kill(path);
        return true;
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "data menu:" << path << "could not be deleted:" << e.what();
        ui::MsgBox(T("Le fichier ") + path + T(" n'a pas pu être détruit.") +
                       ForMainOnly::ErrorLines(e.Number(), e.Description()),
                   ui::vbCritical, QString());
        return false;
    }
}

// The build-up sheet of the window disabled for the time of a command and enabled again on every
// way out.
class BuildUpSheetOff {
public:
    explicit BuildUpSheetOff(Poste& window) : grid_(window.F1Book1(2)) {
        if (grid_)
            grid_->setEnabled(false);
    }
    ~BuildUpSheetOff() {
        if (grid_)
            grid_->setEnabled(true);
    }
    BuildUpSheetOff(const BuildUpSheetOff&) = delete;
    BuildUpSheetOff& operator=(const BuildUpSheetOff&) = delete;

private:
    QWidget* grid_;
};

} // namespace

void PosteMenus::MnuDataItem_Click(int index) {
    state_.Journal(QStringLiteral("MnuDataItem_Click(%1)").arg(index));
    Data(index);
}

void PosteMenus::Data(int index) {
    switch (index) {
    case 1: {
        const QString choices = ChoicesFile();
        const QString errors = ErrorReportFile();
        // The choices are the user's only when the dialog wrote them now: a file an earlier run
        // left behind (a crash) confirms nothing.
        // Two updates at once, in this program or another of the same user, would share the
        // choices and the report of the temporary folder.
        std::optional<fs::FileLock> running;
        try {
            running.emplace(fs::FileLock::Open(fs::ToNative(TempFolder + Localize::KeepLiteral(QStringLiteral("Update.LCK"))),
                                               fs::Access::ReadWrite, fs::Share::LockReadWrite,
                                               fs::OpenOptions{false, true, false}));
        } catch (const basic::Error& e) {
            qCInfo(lcQuotewin) << "update: another update holds the temporary files:" << e.what();
            ui::MsgBox(T("Une mise à jour est déjà en cours."), ui::vbExclamation, QString());
            return;
        }
        if (!DeleteOrTell(choices))
            return;
        state_.Journal(QStringLiteral("Transfer.Show()"));
        {
            Transfer dialog(&window_);
            ui::ShowModal(dialog, window_);
        }
        if (!fs::FileExists(choices))
            return;
        const auto removeChoices = qScopeGuard([&] { ForMainOnly::DeleteFileIfExists(choices); });
        if (!ForMainOnly::ReadUpdateRequest()) {
            ui::MsgBox(T("Les choix de la mise à jour (") + choices +
                           T(") sont illisibles : aucune base n'a été choisie et aucune ligne n'a été mise à jour."),
                       ui::vbExclamation, QString());
            return;
        }
        window_.SetNeedToSave();
        window_.SetNeedEnvirRefresh(true);
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {}, false);
        DialogText6 = Localize::KeepLiteral(QStringLiteral("CALCALLTASKS"));
        DialogText8 = ForMainOnly::Slot(CurrentQuotationSlot).CurrentTaskKeys;
        DialogText5 = Localize::KeepLiteral(QStringLiteral("UPDATE"));
        ForMainOnly::UpdatedLineCount = 0;
        {
            const auto clearRequest = qScopeGuard([] { DialogText6.clear(); });
            Recalcul::Run();
        }
        ui::MsgBox(QString::number(ForMainOnly::UpdatedLineCount) + T(" ligne(s) ont été mises à jour !"),
                   ui::vbExclamation, QString());
        // An update that an automatic-modification run asked for shows no list of its own: its
        // lines go into the run's report.
        if (DialogText4 == Localize::KeepLiteral(QStringLiteral("MODIFAUTO")) && fs::FileExists(errors)) {
            try {
                const QStringList lines = fs::ReadTextLines(errors);
                if (DataMenuDialogs::AppendToModifAutoReport)
                    DataMenuDialogs::AppendToModifAutoReport(window_, lines);
                else
                    state_.Journal(QStringLiteral("AppendToModifAutoReport(%1)").arg(lines.size()));
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "update: the error report was not read:" << e.what();
                ui::MsgBox(T("Le rapport d'erreurs de la mise à jour ") + errors + T(" n'a pas pu être lu.") +
                               ForMainOnly::ErrorLines(e.Number(), e.Description()),
                           ui::vbExclamation, QString());
            }
            DeleteOrTell(errors);
            ui::DoEvents();
        }
        if (fs::FileExists(errors)) {
            state_.Journal(QStringLiteral("UDTErrors.Show()"));
            UDTErrors::ShowReport(&window_);
        }
        ForMainOnly::MarkAllForRecalc();
        break;
    }
    case 2:
        // The automatic modifications in their mode that generates a specific base.
        DialogNumber2 = 0;
        DialogNumber8 = 0;
        DialogNumber9 = -1;
        ShowDialog(DataMenuDialogs::ModifAuto, window_, "ModifAuto");
        break;
    case 4:
        ForMainOnly::RunBaseConverter();
        break;
    case 20:
        window_.ReindexCurrentFile(true);
        LogFailureOf("reindex: the tree's position", [&] { window_.Tree().ResetTreePosition(true, false); });
        break;
    default:
        break;
    }
}

void PosteMenus::ModifAutomatique() {
    state_.Journal(QStringLiteral("ModifAutomatique()"));
    DialogNumber8 = -1;
    DialogNumber9 = 0;
    DialogNumber2 = 0;
    DialogNumber3 = 0;
    ModifAutoApplied = false;
    ShowDialog(DataMenuDialogs::ModifAuto, window_, "ModifAuto");
    ui::DoEvents();
    if (!ModifAutoApplied)
        return;
    const bool nomenclature = window_.TheWhereAmIStringValue == QLatin1String("N");
    if (!nomenclature && state_.ThereAreRowInColsShown) {
        LogFailureOf("automatic modifications: the rows shown in columns", [&] {
            window_.BuildUp().DefineIfRowsShouldBeShown(false);
            const sheet::SheetView view = window_.BuildUp().Book().Display().View();
            ForMainOnly::ReloadMinuteGrid(window_, view.activeRow, view.activeCol, false, 0, 0, QString(),
                                          view.topRow);
        });
    }
    {
        BuildUpSheetOff sheetOff(window_);
        ui::BusyCursor hourglass;
        ForMainOnly::MarkAllForRecalc();
        window_.NeedEnvirRefresh = true;
        window_.SetNeedEnvirRefresh(true);
    }
    if (!nomenclature) {
        window_.GiveFocusTOActiveControl();
        return;
    }
    // The nomenclature is drawn again from the modified lines, once the running build stops.
    state_.ExitPaging = true;
    ui::DoEvents();
    window_.Timer11->SetEnabled(true);
}

void PosteMenus::ReplaceMyReference() {
    state_.Journal(QStringLiteral("ReplaceMyReference()"));
}

void PosteMenus::MMnuVentilItem_Click(int index) {
    state_.Journal(QStringLiteral("MMnuVentilItem_Click(%1)").arg(index));
    auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2));
    if (grid && grid->Editing().EditInProgress())
        LogFailureOf("parameters: the cell's edit", [&] { grid->Editing().CancelCellEdit(); });
    {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows, {&LongOperationRunning}, false);
        BuildUpSheetOff sheetOff(window_);
        if (index == 8) {
            ShowDialog(DataMenuDialogs::LoadParam, window_, "LoadParam");
            int16_t shouldReindex = 0;
            window_.Bill().TaxLines().CheckTVAAndEuro(shouldReindex);
            if (shouldReindex != 0)
                window_.ReindexCurrentFile(true);
            window_.Form_Resize();
            window_.NeedEnvirRefresh = true;
            window_.SetNeedEnvirRefresh(true);
            // The text search of the build-up sheets keeps nothing between two searches: there is
            // no search to end here.
            LogFailureOf("parameters: the coefficients",
                         [&] { window_.Environment().SetCoeffsAreAutoSet(); });
            if (MainMenuLink* menus = MainMenus())
                LogFailureOf("parameters: the tools", [&] { menus->UpdateMenusForContext(false); });
            if (window_.TheWhereAmIStringValue == QLatin1String("M")) {
                window_.BuildUp().MinuteRecalcTask();
                window_.Timer1->SetEnabled(true);
                window_.GiveFocusTOActiveControl();
            }
            LogFailureOf("parameters: the build-up sheet's repaint",
                         [&] { window_.BuildUp().Book().SetRepaint(true); });
        }
    }
    window_.GiveFocusTOActiveControl();
}

void PosteMenus::MnuVentilItem_Click(int index) {
    state_.Journal(QStringLiteral("MnuVentilItem_Click(%1)").arg(index));
    if (index != 4 && index != 5 && index != 6 && index != 8)
        return;
    DialogNumber10 = 0;
    MMnuVentilItem_Click(index);
}
