// The report files of the print dialog: the price work their mode asks for, the values written
// into the quotation that they read, and the run through the report control.
#include "printing/FramePrint.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/ReportRunner.h"
#include "printing/Log.h"
#include "quotefile/ForMainOnly_Options.h"
#include "quotefile/QuotationSettings.h"

#include <QDateTime>
#include <vector>

namespace {

const QString CR = QStringLiteral("\r");

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// The same trimmed path is written into the quotation as FileName_ForReports and given to the
// report as its data file, so the two must keep coming from here.
QString WorkingPath() {
    return ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths.trimmed();
}

// A task path as the field of 30 characters keeps it: its first 5 characters, "..." and its last 22.
QString CutPath(const QString& path) {
    const QString p = path.trimmed();
    // A path of exactly 30 characters stays whole. One of 31 keeps 5 + 22 = 27 of them, loses the
    // 4 in between and gains the three dots, which gives 30 again.
    return p.size() > 30 ? p.left(5) + QStringLiteral("...") + p.right(22) : p;
}

// The field with character 2 set to `mark`: an empty field is 10 blanks first, a longer one cut.
const QString SetMarkSql = QStringLiteral(
    "substr(substr(coalesce(FreeField, '') || '          ', 1, 10), 1, 1) || ?1 || "
    "substr(substr(coalesce(FreeField, '') || '          ', 1, 10), 3, 8)");

} // namespace

// Marks the lines and fills in the task paths in one transaction, so the report finds either the
// whole set or what was there before. Mode 2 skips the marks and writes just the paths. On false
// the user has already had the message and Command2 is enabled again, so the caller simply
// returns.
bool FramePrint::WriteReportValues(int mode) {
    db::WorkspacePtr workspace = link_->PrintWorkspace();
    const db::DatabasePtr lines = link_->LinesDatabase();
    const db::DatabasePtr tasks = link_->TasksDatabase();
    workspace->BeginTrans();
    try {
        if (mode != 2) {
            ui::SetBusyCursor(true);
            Command2->setEnabled(false);
            // Every line is first set to "P", which also clears an "N" left by an earlier
            // printout; the later pass puts "N" back where it is still due. The WHERE clause
            // spares lines already marked. A field "AXB" becomes "APB" followed by 7 blanks, so
            // the other characters survive.
            lines->Execute(QStringLiteral("UPDATE Minute SET FreeField = ") + SetMarkSql +
                               QStringLiteral(" WHERE substr(coalesce(FreeField, ''), 2, 1) <> ?1"),
                           {QStringLiteral("P")});
            // The trailing lines of each task's sheet without a description and without a cost are
            // left out of the printouts.
            struct Key {
                QString task;
                int line;
            };
            std::vector<Key> blanks;
            std::vector<Key> trailing;
            QString task;
            // The order by task and then line is what makes the run logic work: without it a run
            // could mix tasks or miss a filled line further down.
            lines->ReadRows(QStringLiteral("SELECT TaskIndex, LineNumber, Description, TotalCost FROM Minute "
                                           "ORDER BY TaskIndex, LineNumber"),
                            {}, [&](const db::RowView& row) {
                                const QString t = row.Text(0);
                                if (t != task) {
                                    // A new task index means the previous task has ended, so the
                                    // run still pending was at its end.
                                    trailing.insert(trailing.end(), blanks.begin(), blanks.end());
                                    blanks.clear();
                                    task = t;
                                }
                                // A line needs both an empty description and a zero cost to count
                                // as empty; either one alone keeps it, and all the empty lines
                                // above it, in the printout.
                                if (row.Text(2).trimmed().isEmpty() && row.Number(3) == 0)
                                    blanks.push_back({t, int(row.Number(1))});
                                else
                                    blanks.clear();
                            });
            // No further row follows the last task to trigger the move, so its run is added here.
            trailing.insert(trailing.end(), blanks.begin(), blanks.end());
            for (const Key& k : trailing)
                lines->Execute(QStringLiteral("UPDATE Minute SET FreeField = ") + SetMarkSql +
                                   QStringLiteral(" WHERE TaskIndex = ?2 AND LineNumber = ?3"),
                               {QStringLiteral("N"), k.task, k.line});
            Command2->setEnabled(true);
        }
        // The path of every task without sub-tasks, up to the end marker of the tasks.
        std::vector<std::pair<QString, int>> leaves;
        // Once an index starting with "FF" is met the flag stays set, so rows placed after the
        // marker are ignored whatever their own index is.
        bool ended = false;
        tasks->ReadRows(QStringLiteral("SELECT WPRIndex, WPRPosOnScreen FROM WordProc ORDER BY WPRPosOnScreen"), {},
                        [&](const db::RowView& row) {
                            const QString index = row.Text(0);
                            ended = ended || index.startsWith(QLatin1String("FF"));
                            if (!ended)
                                leaves.emplace_back(index, int(row.Number(1)));
                        });
        // The rows are collected first and updated afterwards, so WordProc is not changed while it
        // is being read.
        for (const auto& [index, position] : leaves) {
            try {
                // The leaf test and the path lookup go by screen position, whereas the update
                // finds its row by index.
                if (!link_->TaskIsLeaf(position))
                    continue;
                tasks->Execute(QStringLiteral("UPDATE WordProc SET WPRFullPath = ? WHERE WPRIndex = ?"),
                               {CutPath(ForMainOnly::GetTaskPathText(int16_t(position))), index});
            } catch (const basic::Error& e) {
                // A task whose path cannot be had prints without it.
                qCDebug(lcPrinting) << "report: no path for the task at" << position << e.what();
            }
        }
        workspace->CommitTrans();
    } catch (const basic::Error& e) {
        // The rollback has its own handler so that its failure is just logged, and the cursor, the
        // button and the message below are still dealt with.
        try {
            workspace->Rollback();
        } catch (const basic::Error& r) {
            qCWarning(lcPrinting) << "report: the marks were not rolled back:" << r.what();
        }
        ui::SetBusyCursor(false);
        Command2->setEnabled(true);
        ui::MsgBox(T("Les valeurs lues par l'état n'ont pas pu être écrites dans le devis :") + CR + e.Description() +
                       CR + CR + T("L'impression est impossible."),
                   ui::vbCritical, QString());
        return false;
    }
    ui::SetBusyCursor(false);
    return true;
}

// Runs one report from start to end: date and file name, price work by mode, printer dialog, marks
// and paths, then the report control. Each step can end the run, and the marks are written only
// once the printer choice is confirmed and the report file is found.
void FramePrint::PrintQuotationReport() {
    if (!link_)
        return;
    const bool firstWrong = FirstTaskIsWrong();
    const QDateTime now = basic::Clock::Current().Now();
    try {
        db::Database& database = *link_->LinesDatabase();
        // These two options are written before the test for "CANCEL", so they are stored even when
        // no report is then printed.
        ForMainOnly::SetQuotationTextOption(database, QStringLiteral("DateTime_ForReports"),
                                            basic::Format(now, QStringLiteral("Short Date")) + QStringLiteral(" - ") +
                                                basic::Format(now, QStringLiteral("Long Time")));
        ForMainOnly::SetQuotationTextOption(database, QStringLiteral("FileName_ForReports"), WorkingPath());
    } catch (const basic::Error& e) {
        ui::MsgBox(T("Les valeurs lues par l'état n'ont pas pu être écrites dans le devis :") + CR + e.Description() +
                       CR + CR + T("L'impression est impossible."),
                   ui::vbCritical, QString());
        return;
    }
    if (ChosenFile.toUpper() == QLatin1String("CANCEL"))
        return;

    QuotationParameters& p = link_->PrintParameters();
    core::MainWindowLink* main = core::MainWindow();
    // Modes 0 and 3 need a correct selling price and cannot go on without one; mode 1 recalculates
    // only when the first task is wrong, and other modes do no price work.
    if (ReportMode == 0 || ReportMode == 3) {
        // The flag is raised only around this first check; the check after the recalculation runs
        // with it lowered.
        SilentPriceCheck = true;
        link_->CheckEnvironmentTotals();
        SilentPriceCheck = false;
        bool due = firstWrong || p.GlobalPVIsWrong;
        // The question appears only when nothing requires a recalculation. Only a Yes sets
        // recalcAsked_, so after a No it comes back at the next printout. The default button is
        // the second, No.
        if (!due && !recalcAsked_) {
            const int answer =
                ui::MsgBox(T("A priori, aucun recalcul n'est requis.") + CR + CR +
                               T("Voulez-vous néanmoins recalculer par sécurité ?"),
                           ui::vbYesNoCancel | ui::vbDefaultButton2 | ui::vbQuestion, QString());
            if (answer == ui::vbCancel) {
                Command2->setEnabled(true);
                return;
            }
            if (answer == ui::vbYes) {
                due = true;
                recalcAsked_ = true;
            }
        }
        if (due) {
            Command2->setEnabled(false);
            RecalculateForPrint(firstWrong);
            Command2->setEnabled(true);
        }
        link_->CheckEnvironmentTotals();
        // `p` is a reference, so this reads the flag as it stands after the second check, not the
        // value tested before the recalculation.
        if (p.GlobalPVIsWrong) {
            ui::MsgBox(T("Malgré le recalcul, le PV reste incorrect !") + CR +
                           T("L'impression est impossible. Lancez une réindexation (menu 'données') et vérifiez vos "
                             "postes d'options."),
                       ui::vbCritical, QString());
            link_->ForcePVVentilationFlag() = false;
            Command2->setEnabled(true);
            return;
        }
        // Redistribution is for mode 3 and is not repeated while PricesRedistributed stays set. It
        // is skipped when the PV columns are shown, or when PVMode is 2 and the coefficients are
        // not set automatically.
        if (ReportMode == 3 && !PricesRedistributed && (p.PVMode != 2 || p.CoeffsAreAutoSet) &&
            !link_->PVColsAreShown()) {
            RedistributePrices();
            PricesRedistributed = true;
        }
    } else if (ReportMode == 1 && firstWrong && main) {
        main->CalculPr();
    }
    link_->ForcePVVentilationFlag() = false;
    DialogText1 = ChosenFile.toUpper();
    if (DialogText1.isEmpty())
        return;

    ui::PrintRequest request;
    request.copies = 1;
    request.fromPage = 1;
    request.toPage = 9999;
    // The dialog offers neither a selection nor page numbers, so the range 1 to 9999 stands for
    // the whole report.
    request.flags = ui::printflags::NoSelection | ui::printflags::NoPageNums;
    if (!ui::AskPrint(ui::ThePrinter(), request, this)) {
        Command2->setEnabled(true);
        return;
    }
    const std::optional<QString> reportFile = ReportList::ReportFilePath(ChosenFile);
    if (!reportFile) {
        ui::MsgBox(ReportList::MissingFileMessage(ChosenFile), ui::vbExclamation, QString());
        Command2->setEnabled(true);
        return;
    }
    if (!WriteReportValues(ReportMode))
        return;
    // The report reads the file through its own connection: what the window wrote is committed first.
    link_->CommitPrintWrites();

    ui::ReportRunner& report = Report1();
    report.CopiesToPrinter = request.copies;
    report.SetDataFiles(0, WorkingPath());
    report.ReportFileName = *reportFile;
    // Two paths are in play: the report reads its data from the working path, but the file name
    // formulas it prints are built from this one.
    const QString display = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    report.SetFormulas(0, ReportList::FileFormula(display));
    report.SetFormulas(1, ReportList::FullPathFormula(display));
    report.SetFormulas(2, ReportList::DateTimeFormula());
    report.Destination = SendToPrinter ? ui::ReportRunner::ToPrinter : ui::ReportRunner::ToWindow;
    ui::DoEvents();
    Wendrix::WaitSeconds(1);
    try {
        // A failed run undoes nothing: the marks and paths were committed before it and stay in
        // the quotation.
        report.Run();
    } catch (const basic::Error& e) {
        ui::MsgBox(ReportList::RunErrorMessage(e, report.LastErrorString(), ChosenFile), ui::vbExclamation,
                   QString());
    }
    Command2->setEnabled(true);
}
