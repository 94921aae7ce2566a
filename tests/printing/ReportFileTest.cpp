// The report files of the print dialog: the price work of each mode, the values written into the
// quotation for them (option rows, print marks, task paths), the run and its errors.
#include "tests/printing/PrintFixture.h"

#include "platform/ui/print/ReportRunner.h"
#include "printing/ReportList.h"

#include <sqlite3.h>

namespace {

using testsupport::PrintFixture;

// A report of the tasks, the lines it prints and the values the dialog wrote for it.
const QStringList ReportLines = {
    QStringLiteral("ZXREPORT 1"),
    QStringLiteral("TITLE \"Etat des tâches\""),
    QStringLiteral("QUERY Main"),
    QStringLiteral("  SELECT TaskIndex, LineNumber, Description, FreeField FROM Minute ORDER BY TaskIndex, LineNumber"),
    QStringLiteral("END"),
    QStringLiteral("FILTER Field=FreeField Position=2 Equals=P"),
    QStringLiteral("BAND PageHeader Height=300"),
    QStringLiteral("TEXT X=0 Y=0 W=9000 H=280 Value=\"{MYFILE} {MYFULLPATH} {MYDATETIME}\""),
    QStringLiteral("BAND Detail Height=260"),
    QStringLiteral("TEXT X=0 W=9000 H=260 Value=\"{Description}\""),
};

// Runs report entries through the print dialog and checks what each leaves in the quotation, on
// the runner and in the message log. SetUp writes a list with one entry per case, then prices the
// quotation once so that no recalculation is due when a test begins. A test chooses an entry,
// queues the answers to the windows it expects, and only then clicks the print button, since the
// click runs through all of them. Marks, Option and TaskField read back what was written into the
// quotation, and Runner shows what the report was given.
class ReportFileTest : public PrintFixture {
protected:
    // The first task ends with three blank lines of zero cost, and a blank line between two others.
    void Content(testsupport::QuotationContent& c) override {
        for (int line = 2; line <= 5; ++line) {
            testsupport::QuotationLine l;
            l.task = firstTask_;
            l.line = line;
            l.description = line == 2 ? QStringLiteral("Ligne utile") : QString();
            l.totalCost = line == 2 ? 12.0 : 0.0;
            c.lines.push_back(l);
        }
        for (testsupport::QuotationTask& t : c.tasks)
            t.dataIsWrong = false;
    }
    void SetUp() override {
        PrintFixture::SetUp();
        // The number after the second semicolon is the mode: 2 does no price work, 0 checks the
        // prices and marks the lines, 3 carries the selling prices down. The order matters, as
        // Report(0) to Report(5) address the entries by position. The first name is in lower case,
        // yet the runner is expected to get ETAT.ZXR.
        fs::WriteTextLines(ProgramFolder + QStringLiteral("ZXFrames.INI"),
                           {QStringLiteral("; états"), QStringLiteral("etat.zxr;Etat sans prix;2"),
                            QStringLiteral("ETAT.ZXR;Etat vérifié;0"), QStringLiteral("ETAT.ZXR;Etat redistribué;3"),
                            QStringLiteral("ABSENT.ZXR;Etat absent;2"), QStringLiteral("..\\ETAT.ZXR;Etat dehors;2"),
                            QStringLiteral("FAUX.ZXR;Etat faux;2")});
        fs::WriteTextLines(ProgramFolder + QStringLiteral("ETAT.ZXR"), ReportLines);
        QStringList wrong = ReportLines;
        // Index 3 is the SELECT line of the query. The file stays a readable report, and fails
        // only when its query asks for a field the table lacks.
        wrong[3] = QStringLiteral("  SELECT NoSuchField FROM Minute");
        fs::WriteTextLines(ProgramFolder + QStringLiteral("FAUX.ZXR"), wrong);
        // Report() counts its positions in this view's list, so the view must be chosen before a
        // print dialog opens.
        Click(QStringLiteral("ID_Bordereau"));
        // Priced once, as a quotation in use is: its prices are then sound.
        AnswerRecalculations(1);
        main_->CalculGlobal();
        ASSERT_FALSE(w_->GlobalPVIsWrong) << testsupport::ScriptLog();
        w_->State().RedispatchPV = false;
        // The tests count messages exactly, so those of the preparation must be gone.
        ui::TestScript::ClearLog();
    }
    // The progress windows of the recalculations, each run to its end.
    void AnswerRecalculations(int count, int* seen = nullptr) {
        // Queues one answer per expected window. `seen`, when given, is raised as each window is
        // answered, so it must outlive the dialogs; a count below the number queued shows that a
        // recalculation did not take place.
        for (int i = 0; i < count; ++i)
            ui::TestScript::AnswerForm(QStringLiteral("Recalcul"), [this, seen](QWidget&) {
                if (seen)
                    ++*seen;
                clock_.Advance(100);
            });
    }
    // The report entry `n` (0 the first) of the bill view's list.
    static constexpr int Report(int n) { return 5 + n; }
    // Joins the second character of FreeField over the task's lines, in line order; this is the
    // position the FILTER line of the report tests for "P". A field shorter than two characters
    // adds nothing, so an empty result means that no line is marked.
    QString Marks(const QString& task) {
        QString marks;
        const db::RecordsetPtr r = w_->State().MinuteObjectDatabase->OpenRecordset(
            QStringLiteral("SELECT FreeField FROM Minute WHERE TaskIndex = ? ORDER BY LineNumber"), db::dbOpenSnapshot,
            {task});
        for (; !r->EOF_(); r->MoveNext())
            marks += r->Fields(0).Value().toString().mid(1, 1);
        r->Close();
        return marks;
    }
    QString Option(const QString& label) {
        return ForMainOnly::GetQuotationTextOption(*w_->State().MinuteObjectDatabase, label).value_or(QString());
    }
    // The runner outlives the dialog and keeps its last values. A test that wants to prove that
    // nothing ran must therefore clear ReportFileName first.
    static ui::ReportRunner& Runner() { return FramePrint::Report1(); }
};

TEST_F(ReportFileTest, AReportWithoutPriceWorkGetsTheDateTheFileAndThePathsThenRuns) {
    WithPrintDialog([&](FramePrint& d) {
        Choose(d, Report(0));
        AnswerPrinter(2);
        d.Button[0]->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.List1->isEnabled());
    });
    ASSERT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    // The report reads its data from the working file, while the titles it prints carry the path
    // from GetQuotationPath; the checks below keep the two apart.
    const QString working = ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths;
    EXPECT_EQ(Option(QStringLiteral("FileName_ForReports")), working.trimmed());
    // Thirteen characters cover the date and the separator, which leaves the time of day out of
    // the comparison.
    EXPECT_EQ(Option(QStringLiteral("DateTime_ForReports")).left(13), QStringLiteral("03/02/2026 - "));
    EXPECT_EQ(Runner().ReportFileName, ProgramFolder + QStringLiteral("ETAT.ZXR"));
    EXPECT_EQ(Runner().DataFiles(0), working.trimmed());
    EXPECT_EQ(Runner().CopiesToPrinter, 2);
    EXPECT_EQ(Runner().Destination, ui::ReportRunner::ToPrinter);
    const QString display = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    EXPECT_EQ(Runner().Formulas(0), QStringLiteral("MYFILE=\"") + Wendrix::GetFileNameOfPath(display) + u'"');
    EXPECT_EQ(Runner().Formulas(1), QStringLiteral("MYFULLPATH=\"(") + display + QStringLiteral(")\""));
    // The text stops at the tens of the minutes, so any time from 10:30 to 10:39 passes and the
    // clock steps of the dialog do no harm.
    EXPECT_TRUE(Runner().Formulas(2).startsWith(QStringLiteral("MYDATETIME=\"Date et heure : 03/02/2026 10:3")));
    EXPECT_EQ(Marks(firstTask_), QString()) << "mode 2 marks no line";
    // Every task without sub-tasks has its path, cut to the field.
    const QString path = TaskField(firstTask_, QStringLiteral("WPRFullPath")).toString();
    EXPECT_FALSE(path.isEmpty());
    EXPECT_LE(path.size(), 30);
    EXPECT_TRUE(TaskField(testsupport::RealisticTaskIndex(1, 0), QStringLiteral("WPRFullPath")).toString().isEmpty())
        << "a chapter has none";
}

TEST_F(ReportFileTest, ACheckedReportAsksBeforeARecalculationThatIsNotDueAndMarksTheLines) {
    const QString question =
        QStringLiteral("A priori, aucun recalcul n'est requis.\r\rVoulez-vous néanmoins recalculer par sécurité ?");
    WithPrintDialog([&](FramePrint& d) {
        Choose(d, Report(1));
        // Cancel gives up the whole run, so no answer for the printer dialog is queued here. The
        // default button is the second of Yes, No and Cancel, that is No.
        ui::TestScript::Answer(ui::vbCancel);
        d.Button[0]->click();
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
        EXPECT_EQ(ui::TestScript::Messages()[0].text, question);
        EXPECT_EQ(ui::TestScript::Messages()[0].buttons, ui::vbYesNoCancel);
        EXPECT_EQ(ui::TestScript::Messages()[0].defaultButton, ui::vbDefaultButton2);
        EXPECT_EQ(Marks(firstTask_), QString()) << "cancelled: nothing marked";

        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbNo);
        AnswerPrinter();
        d.Button[0]->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{question}) << testsupport::ScriptLog();
        // "P" on every line, "N" on the trailing blank lines of zero cost.
        EXPECT_EQ(Marks(firstTask_), QStringLiteral("PPPNNN"));

        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbYes);
        AnswerRecalculations(1);
        AnswerPrinter();
        d.Button[0]->click();
        ui::TestScript::ClearLog();
        // No answer to the question is queued this time, because the recalculation just accepted
        // must have made it needless.
        AnswerPrinter();
        d.Button[0]->click();
        EXPECT_TRUE(testsupport::NoMessageShown()) << "asked once after a recalculation asked for";
    });
    EXPECT_EQ(w_->State().ForcePVVentilation, false);
}

TEST_F(ReportFileTest, TheSellingPricesAreCarriedDownOncePerOpening) {
    int recalculations = 0;
    WithPrintDialog([&](FramePrint& d) {
        for (int i = 0; i < 2; ++i) {
            Choose(d, Report(2));
            ui::TestScript::Answer(ui::vbNo);
            // Only the first run gets an answer for a progress window. The second must find
            // PricesRedistributed set and go straight to printing, which leaves the count at 1.
            // The flag belongs to the dialog, so a new opening starts afresh.
            if (i == 0)
                AnswerRecalculations(1, &recalculations);
            AnswerPrinter();
            d.Button[0]->click();
        }
        EXPECT_TRUE(d.PricesRedistributed);
    });
    EXPECT_EQ(recalculations, 1);
    EXPECT_FALSE(w_->GlobalPVIsWrong);
}

TEST_F(ReportFileTest, MissingUnreadableOrOutsideReportFilesAreToldAndTheDialogStaysUsable) {
    const QString missing = QStringLiteral("Impossible de trouver le fichier ABSENT.ZXR\rDans le répertoire ") +
                            ProgramFolder + QStringLiteral(".");
    WithPrintDialog([&](FramePrint& d) {
        Choose(d, Report(3));
        AnswerPrinter();
        ui::TestScript::Answer(ui::vbOK);
        d.Button[0]->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(), QStringList{missing});
        EXPECT_TRUE(d.Command2->isEnabled());
        EXPECT_TRUE(d.List1->isEnabled());

        ui::TestScript::ClearLog();
        // The message is expected to quote the entry as the list has it, with its leading "..\",
        // and to name the program folder as for a missing file.
        Choose(d, Report(4));
        AnswerPrinter();
        ui::TestScript::Answer(ui::vbOK);
        d.Button[0]->click();
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("Impossible de trouver le fichier ..\\ETAT.ZXR\rDans le répertoire ") +
                              ProgramFolder + QStringLiteral(".")});

        ui::TestScript::ClearLog();
        // This file exists, so the failure comes from running it. Only the start of the message is
        // compared, as the rest depends on the error met.
        Choose(d, Report(5));
        AnswerPrinter();
        ui::TestScript::Answer(ui::vbOK);
        d.Button[0]->click();
        ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
        EXPECT_TRUE(ui::TestScript::Messages()[0].text.startsWith(QStringLiteral("Erreur N°020515\r")))
            << ui::TestScript::Messages()[0].text.toStdString();
        EXPECT_EQ(ui::TestScript::Messages()[0].icon, ui::vbExclamation);

        // The printer dialog cancelled: nothing runs.
        ui::TestScript::ClearLog();
        // The runs above may have left a name on the shared runner; once it is emptied, a name
        // found after the cancel could only come from a new run.
        Runner().ReportFileName.clear();
        Choose(d, Report(0));
        ui::TestScript::AnswerCancel();
        d.Button[0]->click();
        EXPECT_TRUE(Runner().ReportFileName.isEmpty());
        EXPECT_TRUE(d.Command2->isEnabled());
    });
}

TEST_F(ReportFileTest, LinesThatCannotBeMarkedStopTheReportWithOneMessageAndNothingHalfWritten) {
    // The working copy refuses every change of its build-up lines from now on.
    sqlite3* raw = nullptr;
    const QByteArray file =
        fs::ToNative(ForMainOnly::Slot(CurrentQuotationSlot).QuotationFilePaths.trimmed()).toUtf8();
    ASSERT_EQ(sqlite3_open(file.constData(), &raw), SQLITE_OK);
    // The trigger is stored in the database file, so it also binds the program's own connection
    // after this one is closed. ABORT undoes the failing UPDATE alone and leaves an open
    // transaction standing; task paths written earlier in it would stay unless the dialog rolls
    // everything back.
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER NoMarks BEFORE UPDATE ON Minute BEGIN SELECT RAISE(ABORT, 'lecture seule'); "
                           "END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
    Runner().ReportFileName.clear();
    WithPrintDialog([&](FramePrint& d) {
        Choose(d, Report(1));
        ui::TestScript::Answer(ui::vbNo);
        AnswerPrinter();
        ui::TestScript::Answer(ui::vbOK);
        d.Button[0]->click();
        EXPECT_TRUE(d.Command2->isEnabled());
    });
    // The first message is the question about recalculating, answered No; the second is the
    // failure itself.
    ASSERT_EQ(ui::TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
    EXPECT_TRUE(ui::TestScript::Messages()[1].text.startsWith(
        QStringLiteral("Les valeurs lues par l'état n'ont pas pu être écrites dans le devis :\r")));
    EXPECT_TRUE(Runner().ReportFileName.isEmpty()) << "the report did not run";
    EXPECT_TRUE(TaskField(firstTask_, QStringLiteral("WPRFullPath")).toString().isEmpty()) << "rolled back";
}

} // namespace
