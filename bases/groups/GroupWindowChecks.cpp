// The group check: the current group or the whole base looked up line by line by the checking
// insertion, the report written as it goes, the window's controls held disabled so that only the
// stop button acts, and everything put back on every way out.
#include "bases/groups/GroupWindowChecks.h"

#include "bases/Log.h"
#include "bases/groups/GroupSourceLookup.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowLongCommand.h"
#include "bases/groups/GroupWindowState.h"
#include "bases/groups/ListGroupMatrix.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/Globals.h"
#include "platform/basic/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotefile/forms/UDTErrors.h"

#include <QPushButton>
#include <optional>

using namespace groupwindow;

namespace {

// Written into the report by CheckEveryGroup when the walk ends early, whether the stop button was
// pressed or a group could not be shown or checked.
constexpr const char* kStopped = "PROCESSUS STOPPE PAR L'UTILISATEUR";
constexpr int kPanelWidth = 4000;
constexpr int kWholeBaseHeight = 2535;
constexpr int kOneGroupHeight = 1935;

// Reads a field as text and turns a failed read into an empty string, so a field that cannot be
// read gives a blank heading part instead of ending the check.
QString FieldText(db::Recordset& rs, const char* field) {
    try {
        return TextOf(rs.Fields(QString::fromLatin1(field)).Value());
    } catch (const basic::Error&) {
        return QString();
    }
}

} // namespace

QString GroupWindowChecks::GroupHeading(const QString& reference, const QString& name) {
    return reference.toUpper() + QStringLiteral(" / ") + name.toUpper();
}

QString GroupWindowChecks::ReportPath() {
    return UDTErrors::ReportPath();
}

// Builds the panel once: later checks find frame8_ set and return, keeping the same widgets and a
// single connection on the button. Qt's parent chain owns them through SSPanel1, so nothing here
// deletes them.
void GroupWindowChecks::BuildPanel() {
    if (frame8_)
        return;
    frame8_ = new QWidget(window_.SSPanel1);
    frame8_->setObjectName(QStringLiteral("Frame8"));
    label31_ = new ui::Label(QString(), frame8_);
    label31_->setObjectName(QStringLiteral("Label31"));
    QFont bold = label31_->font();
    bold.setBold(true);
    label31_->setFont(bold);
    label31_->setWordWrap(true);
    label30_ = new ui::Label(QString(), frame8_);
    label30_->setObjectName(QStringLiteral("Label30"));
    command1_ = new QPushButton(T("&Arrêter le processus"), frame8_);
    command1_->setObjectName(QStringLiteral("Command1"));
    QObject::connect(command1_, &QPushButton::clicked, command1_, [this] { Command1_Click(); });
}

// Sizes are in twips, so the panel's pixel position is multiplied by TwipsPerPixel to leave it
// where it stands. For the whole base the button sits at x = (4000 - 2400) / 2 = 800 and y = 2535
// - 720 = 1815, below Label30, which ends at 1320. For one group y would be 1215, over that label,
// but the button is hidden there.
void GroupWindowChecks::ShowPanel(bool wholeBase) {
    BuildPanel();
    const int height = wholeBase ? kWholeBaseHeight : kOneGroupHeight;
    ListGroupMatrix::Place(window_.SSPanel1, window_.SSPanel1->x() * ui::TwipsPerPixel,
                           window_.SSPanel1->y() * ui::TwipsPerPixel, kPanelWidth, height);
    ListGroupMatrix::Place(frame8_, 0, 0, kPanelWidth, height);
    ListGroupMatrix::Place(label31_, 120, 120, kPanelWidth - 240, 540);
    ListGroupMatrix::Place(label30_, 120, 720, kPanelWidth - 240, 600);
    ListGroupMatrix::Place(command1_, (kPanelWidth - 2400) / 2, height - 720, 2400, 420);
    label31_->SetCaption(wholeBase ? T("Analyse de tous les groupes de la base en cours...")
                                   : T("Analyse du groupe en cours..."));
    label30_->SetCaption(QString());
    command1_->setVisible(wholeBase);
    command1_->setEnabled(wholeBase);
    command1_->setText(T("&Arrêter le processus"));
    window_.SSPanel1->show();
    window_.SSPanel1->raise();
}

// Raises a flag that CheckEveryGroup polls before it starts the next group; nothing is interrupted
// here. The button is disabled first and DoEvents lets its new caption be painted while the
// current group is still being checked.
void GroupWindowChecks::Command1_Click() {
    window_.ReinitTimer10();
    command1_->setEnabled(false);
    command1_->setText(T("&Arrêt demandé"));
    ui::DoEvents();
    stopRequested_ = true;
}

bool GroupWindowChecks::CheckShownGroup(bool& problems, bool positioned) {
    fs::File& report = *state_.CheckReportFile_;
    const QString name = FieldText(*state_.GroupRecordset, "GroupName");
    const QString reference = FieldText(*state_.GroupRecordset, "GroupReference");
    report.Print();
    report.Print(GroupHeading(reference, name));
    report.Print();
    label30_->SetCaption(T("LIBELLE : ") + name + QLatin1Char('\n') + T("REFERENCE : ") + reference);
    // The insertion reports what it finds through this shared flag, so it is lowered before the
    // call and read just after. `problems` gathers the answers with an or: once a group has raised
    // it, a later good group does not lower it.
    state_.CheckErrorsFound_ = false;
    bool failed = false;
    window_.Insertion().TransferGroupToMinute(true, false, 0, failed, false, positioned);
    if (!state_.CheckErrorsFound_)
        report.Print(T("Groupe OK"));
    problems = problems || state_.CheckErrorsFound_;
    return !failed;
}

// Walks rows 1 to ListedGroupCount_, moving the list's cursor and bringing the recordset to the
// same group before checking it. A group that cannot be shown or checked raises stopRequested_, so
// it ends the walk by the same route as the button. The cursor's row and column are noted first
// and put back at the end.
bool GroupWindowChecks::CheckEveryGroup(bool& problems) {
    ui::SheetControl& list = *window_.F1BookGROUP[0];
    const int row = list.Row();
    const int col = std::max(1, list.CurrentColumn());
    list.SetRepaint(false);
    const int groups = state_.ListedGroupCount_;
    bool stopped = false;
    // The walk moves the cursor itself and finds each group once; the list's own answer to a move
    // (the search box, the selection state, the group found again) comes once at the end.
    list.SuspendSelChange();
    ScopeExit selChange([&list] { list.ResumeSelChange(); });
    for (int i = 1; i <= groups; ++i) {
        if (stopRequested_) {
            state_.CheckReportFile_->Print(T(kStopped));
            stopped = true;
            break;
        }
        list.SetActiveCell(i, col);
        // The recordset runs in the list's order: the next group is the next record, found again
        // by its name and reference only when it is not.
        bool nomatch = false;
        if (i == 1 || !window_.List().NextGroupIsRow(i))
            window_.List().ConforGroupRecordsetToGrid(nomatch);
        // A group that cannot be shown cannot be checked: the walk ends there, as after a stop.
        if (nomatch || !window_.Content().ShowGroupNow()) {
            qCWarning(lcBases) << "group check: the group of row" << i << "was not shown";
            stopRequested_ = true;
        } else if (!CheckShownGroup(problems, true)) {
            stopRequested_ = true;
        }
        // The stop button's click, and only it: the rest of the window is disabled.
        if (state_.CheckSourceBases_->LetEventsRun() && state_.unloaded_)
            return false;
    }
    // Reached when the stop came during the last group: the loop ended before its own test could
    // write the line, so it is written here and the result is still a stopped walk.
    if (!stopped && stopRequested_) {
        state_.CheckReportFile_->Print(T(kStopped));
        stopped = true;
    }
    // The noted row is kept inside the list. With no group at all the bounds are 1 and max(1, 0) =
    // 1, so the cursor goes to row 1 and clamp keeps a valid range.
    list.SetActiveCell(std::clamp(row, 1, std::max(1, groups)), col);
    // The guard is dismissed because the selection event is resumed by hand on the next line; left
    // armed, it would resume it a second time on return. The one SelChange call then brings the
    // window up to date with the restored row.
    selChange.Dismiss();
    list.ResumeSelChange();
    window_.List().F1BookGROUP_SelChange(0);
    list.SetRepaint(true);
    return !stopped;
}

void GroupWindowChecks::CheckGroups() {
    // The whole-base walk goes by the rows of the list, so the tree order has to be left first.
    // The order is tested again after Label2_Click, and the check is given up if the tree is still
    // shown.
    if (window_.IsOrderLabel(kByTree)) {
        if (ui::MsgBox(T("Le contrôle des groupes ne peut pas être réalisé lorsque l'arborescence est affichée.") +
                           kCrLf + kCrLf + T("Souhaitez vous modifier le classement dès maintenant ?"),
                       ui::vbYesNo | ui::vbQuestion, T("Classement incorrect")) != ui::vbYes) {
            window_.GiveFocusToSSSheet();
            return;
        }
        window_.List().Label2_Click();
        if (window_.IsOrderLabel(kByTree))
            return;
    }
    stopRequested_ = false;
    // Noted before the check displays anything, since showing a group changes the active sheet.
    // Zero means a group without a calculation workbook, for which RunCheck restores no sheet.
    const int notedSheet = state_.IntelliGroup ? window_.Content().ContentBook().Sheet() : 0;
    // The second button is the default, so pressing Enter checks the current group alone and not
    // the whole base.
    const int answer =
        ui::MsgBox(T("Vous pouvez contrôler tous les groupes ou seulement le groupe sur lequel se trouve le curseur.") +
                       kCrLf + kCrLf + T("Voulez vous contrôler toute la base ?"),
                   ui::vbYesNoCancel | ui::vbQuestion | ui::vbDefaultButton2, T("Contrôler tout ?"));
    if (answer == ui::vbCancel) {
        window_.GiveFocusToSSSheet();
        return;
    }
    const bool wholeBase = answer == ui::vbYes;
    // The quotation's update writes the same report: one of them at a time.
    if (fs::IsInUse(ReportPath())) {
        ui::MsgBox(T("Une mise à jour est déjà en cours."), ui::vbExclamation);
        window_.GiveFocusToSSSheet();
        return;
    }

    const std::optional<Outcome> outcome = RunCheck(wholeBase, notedSheet);
    if (!outcome || state_.unloaded_)
        return;
    // Problems are tested before the stop: a check that was stopped after finding errors opens the
    // error list, not the message about the interruption.
    if (outcome->problems) {
        UDTErrors errors(&window_);
        ui::ShowModal(errors, window_);
    } else if (outcome->stopped) {
        ui::MsgBox(T("Processus interrompu par l'utilisateur !"), ui::vbInformation, T("Interruption"));
    } else {
        ui::MsgBox(T("Pas d'erreur !"), ui::vbInformation, T("OK"));
    }
    window_.GiveFocusToSSSheet();
}

std::optional<GroupWindowChecks::Outcome> GroupWindowChecks::RunCheck(bool wholeBase, int notedSheet) {
    const QString path = ReportPath();
    // Until the end, whichever way the check ends: the controls disabled, the parts of the window
    // hidden, the report closed.
    GroupWindowLongCommand command(window_, true);
    running_ = true;
    window_.Content().SetGroupCheckRunning(true);
    ui::SetBusyCursor(true);
    fs::File report;
    GroupSourceBases sources;
    // Declared after the report and the sources, so it runs before they are destroyed and the
    // shared state is not left with pointers to dead locals. A failed close is logged and not
    // thrown, because this also runs while another exception may be on its way. The panel is left
    // alone once the window is unloaded.
    ScopeExit end([&] {
        state_.CheckReportFile_ = nullptr;
        state_.CheckSourceBases_ = nullptr;
        try {
            if (report.IsOpen())
                report.Close();
        } catch (const basic::Error& e) {
            qCWarning(lcBases) << "group check: the report was not closed:" << e.what();
        }
        ui::SetBusyCursor(false);
        running_ = false;
        window_.Content().SetGroupCheckRunning(false);
        if (!state_.unloaded_)
            window_.SSPanel1->hide();
    });

    try {
        // The former report is removed so that the new one starts empty. If it cannot be removed
        // or the new one opened, the check ends before any group is touched, and the empty result
        // tells CheckGroups to show no verdict.
        if (fs::FileExists(path))
            fs::Kill(path);
        report.Open(path, fs::OpenMode::Output, std::nullopt, fs::Share::LockWrite);
    } catch (const basic::Error& e) {
        qCWarning(lcBases) << "group check: no report:" << e.what();
        ui::SetBusyCursor(false);
        ui::MsgBox(T("Impossible de détruire le fichier temporaire ") + path, ui::vbCritical);
        return std::nullopt;
    }
    state_.CheckReportFile_ = &report;
    state_.CheckSourceBases_ = &sources;

    Outcome outcome;
    ShowPanel(wholeBase);
    if (wholeBase) {
        outcome.stopped = !CheckEveryGroup(outcome.problems);
    } else {
        CheckShownGroup(outcome.problems);
        if (!state_.unloaded_ && state_.IntelliGroup) {
            sheet::Workbook& book = window_.Content().ContentBook();
            book.Calc().Recalc();
            book.Calc().SetAutoRecalc(true);
            if (notedSheet > 0)
                book.SetSheet(notedSheet);
        }
    }
    // The window may have gone while events ran; an empty result keeps the code below and
    // CheckGroups from using its controls.
    if (state_.unloaded_)
        return std::nullopt;
    // The pointers are cleared before the report is closed, so nothing reached from the final
    // display can write to a closed file. The check is then marked as over before ShowGroupNow,
    // because Timer1_Timer skips the formats, the visibility of the sheets and the tools while one
    // is running.
    state_.CheckReportFile_ = nullptr;
    state_.CheckSourceBases_ = nullptr;
    report.Close();
    // The group of the current row shown again as the window shows it.
    window_.Content().SetGroupCheckRunning(false);
    bool nomatch = false;
    window_.List().ConforGroupRecordsetToGrid(nomatch);
    window_.Content().ShowGroupNow();
    return outcome;
}
