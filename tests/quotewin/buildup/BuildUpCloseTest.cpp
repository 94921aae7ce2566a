// Closing the open build-up sheet into its task and its line 0, recalculating it, and the
// deletion of a task's lines.
#include "tests/quotewin/buildup/BuildUpFixture.h"

#include "core/Globals.h"
#include "core/MainWindowLink.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/Frames.h"

#include <functional>
#include <sqlite3.h>
#include <vector>

namespace {

using testsupport::BuildUpFixture;
using testsupport::MessageShownStartingWith;
using testsupport::NoMessageShown;
using testsupport::QuotationContent;

class BuildUpCloseTest : public BuildUpFixture {
protected:
    void SetUp() override {
        BuildUpFixture::SetUp();
        QuotationContent content;
        content.tasks = Tasks(2);
        content.lines = {Line(1, 0), Line(1, 1, QStringLiteral("Brique"), 10, 1), Line(1, 2, QStringLiteral("Mortier"), 5, 2),
                         Line(2, 0), Line(2, 1, QStringLiteral("Dalle"), 7)};
        w_ = OpenLines(content, {{1, 1, {{QStringLiteral("TotalAmountForTime"), 20.0}}}});
        ASSERT_NE(w_, nullptr);
        ShowSheet(w_, 1);
        ui::TestScript::ClearLog();
    }
    PosteBuildUp& B() { return w_->BuildUp(); }
    QVariant Task(const QString& field) {
        const db::RecordsetPtr r = w_->State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT ") + field + QStringLiteral(" FROM WordProc WHERE WPRIndex = ?"), db::dbOpenSnapshot,
            {Key(1)});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    // Makes the working copy refuse every change of a task's line 0, as a locked or full file
    // would, by a trigger the engine's own statements cannot create.
    void RefuseLineZeroOf(int task) {
        sqlite3* raw = w_->State().MinuteObjectDatabase->Conn()->Handle();
        const QByteArray sql = QStringLiteral("CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON Minute "
                                              "WHEN OLD.TaskIndex = '%1' AND OLD.LineNumber = 0 "
                                              "BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                   .arg(Key(task))
                                   .toUtf8();
        ASSERT_EQ(sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    }
    void AcceptLineZero() {
        sqlite3* raw = w_->State().MinuteObjectDatabase->Conn()->Handle();
        sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr);
    }
    Poste* w_ = nullptr;
};

TEST_F(BuildUpCloseTest, ClosingWritesTheTotalsIntoLineZeroAndTheTask) {
    struct Case {
        const char* name;
        bool inError, release, fromSaving;
        QString unit;
        bool pricesWrong;
    };
    const Case cases[] = {
        {"valid figures, the sheet kept", false, false, false, QString(), false},
        {"valid figures, the sheet released", false, true, false, QString(), false},
        {"figures in error", true, true, false, QStringLiteral("RECALC!"), true},
        {"figures in error, from saving", true, false, true, QStringLiteral("RECALC!"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString key = Key(1);
        if (w_->State().TaskCurrentlyOpen != key) {
            w_->State().TaskCurrentlyOpen = key;
            B().OpenQuotation(key, false);
        }
        w_->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET Unit = '' WHERE TaskIndex = ? AND LineNumber = 0"), {key});
        w_->GlobalPVIsWrong = false;
        B().PxTotalFo = 15;
        B().NbHrsTotal = 3;
        B().PxTotalMo = 20;
        B().MinuteInErrorCalc = c.inError;
        B().CloseTheTask(c.release, false, c.fromSaving);
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Unit")).toString(), c.unit);
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalSupply")).toDouble(), 15);
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalTime")).toDouble(), 3);
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalAmountForTime")).toDouble(), 20);
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalCost")).toDouble(), 35);
        EXPECT_EQ(Task(QStringLiteral("WPRPRDataFromMinute")).toDouble(), 35);
        EXPECT_EQ(Task(QStringLiteral("WPRDataIsWrong")).toBool(), c.inError);
        EXPECT_EQ(w_->GlobalPVIsWrong, c.pricesWrong);
        EXPECT_EQ(w_->State().TaskCurrentlyOpen, c.release ? QString() : key);
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
    }
    // With no sheet open nothing is written; the cursor's column is still noted.
    w_->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET Familly = 'x' WHERE LineNumber = 0"));
    Sheet(w_).SetActiveCell(Sheet(w_).Row(), 6);
    B().CloseTheTask(true, false, false);
    ASSERT_EQ(w_->State().TaskCurrentlyOpen, QString());
    B().CloseTheTask(true, false, false);
    EXPECT_EQ(B().SavedMinuteColumn, 6);
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));
    EXPECT_EQ(Stored(w_, 2, 0, QStringLiteral("Familly")).toString(), QStringLiteral("x"));
}

// The close on entering the view closes the task closed last: a header line that holds the
// figures already is left as it is; any figure, the open mark or the error mark that differs is
// written.
TEST_F(BuildUpCloseTest, AHeaderLineHoldingTheFiguresAlreadyIsNotWrittenAgain) {
    static int headerWrites = 0;
    sqlite3* raw = w_->State().MinuteObjectDatabase->Conn()->Handle();
    sqlite3_update_hook(
        raw,
        [](void*, int op, const char*, const char* table, sqlite3_int64) {
            if (op == SQLITE_UPDATE && QString::fromUtf8(table) == QLatin1String("Minute"))
                ++headerWrites;
        },
        nullptr);
    const auto close = [&](double supply, bool inError) {
        headerWrites = 0;
        B().PxTotalFo = supply;
        B().NbHrsTotal = 3;
        B().PxTotalMo = 20;
        B().MinuteInErrorCalc = inError;
        B().CloseTheTask(false, false, false);
        return headerWrites;
    };
    EXPECT_EQ(close(15, false), 1);
    EXPECT_EQ(close(15, false), 0);
    EXPECT_EQ(close(15.5, false), 1);
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalCost")).toDouble(), 35.5);
    // The sheet marked open again.
    B().MarkSheetOpenAgain();
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("-"));
    EXPECT_EQ(close(15.5, false), 1);
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));
    // The error mark, then the same again.
    w_->GlobalPVIsWrong = false;
    EXPECT_EQ(close(15.5, true), 1);
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Unit")).toString(), QStringLiteral("RECALC!"));
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    w_->GlobalPVIsWrong = false;
    EXPECT_EQ(close(15.5, true), 0);
    // The prices are still marked wrong by a close that writes nothing.
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    sqlite3_update_hook(raw, nullptr, nullptr);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

// The close finds the task's header line wherever the line cursor was left: on it (no seek), on
// the other task's header line, on a line of the task, at the end, or on the header line written
// meanwhile by another statement.
TEST_F(BuildUpCloseTest, TheCloseWritesTheTasksHeaderLineWhereverTheCursorStands) {
    const db::RecordsetPtr& lines = B().TableRecordset;
    const double otherSupply = Stored(w_, 2, 0, QStringLiteral("TotalSupply")).toDouble();
    const std::vector<std::function<void()>> placements = {
        [] {},
        [&] { lines->Seek(QStringLiteral("="), Key(2), 0); },
        [&] { lines->Seek(QStringLiteral("="), Key(1), 2); },
        [&] {
            lines->MoveLast();
            lines->MoveNext();
        },
        [&] {
            lines->Seek(QStringLiteral("="), Key(1), 0);
            w_->State().MinuteObjectDatabase->Execute(
                QStringLiteral("UPDATE Minute SET TotalSupply = 99 WHERE TaskIndex = ? AND LineNumber = 0"), {Key(1)});
        },
    };
    double supply = 40;
    for (const auto& place : placements) {
        place();
        B().PxTotalFo = ++supply;
        B().CloseTheTask(false, false, false);
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalSupply")).toDouble(), supply);
        EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));
        EXPECT_EQ(Stored(w_, 2, 0, QStringLiteral("TotalSupply")).toDouble(), otherSupply);
    }
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(BuildUpCloseTest, AMissingLineZeroIsMadeAgainAndARefusedOneIsSaid) {
    w_->State().MinuteObjectDatabase->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"),
                                              {Key(1)});
    B().PxTotalFo = 15;
    B().CloseTheTask(false, false, false);
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalSupply")).toDouble(), 15);
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();

    // A line 0 the file refuses: the user is told and the task is to be calculated again.
    RefuseLineZeroOf(1);
    ui::TestScript::Answer(ui::vbOK);
    B().PxTotalFo = 16;
    B().CloseTheTask(false, false, false);
    AcceptLineZero();
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Les totaux de la minute n'ont pas pu être enregistrés dans sa "
                                                        "ligne d'en-tête.\rLe poste est marqué comme étant à recalculer.")))
        << testsupport::ScriptLog();
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalSupply")).toDouble(), 15);
    EXPECT_TRUE(Task(QStringLiteral("WPRDataIsWrong")).toBool());
    EXPECT_TRUE(B().MinuteInErrorCalc);
    EXPECT_TRUE(w_->GlobalPVIsWrong);
    ExpectWindowsBack(w_);
}

TEST_F(BuildUpCloseTest, ASaveFindsTheSheetClosedAndTheSheetOpenAgainAfterIt) {
    B().PxTotalFo = 15;
    AnswerZipWindow();
    w_->MnuFileItem_Click(4);
    EXPECT_EQ(w_->State().TaskCurrentlyOpen, Key(1));
    // The open sheet's line 0 is marked open again; the saved file has "+" and the totals, as the
    // report generator reads them.
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("-"));
    const QString saved = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    CloseWindow(w_);
    AnswerZipWindow();
    Open(saved);
    ASSERT_EQ(OpenCount(), 1) << testsupport::ScriptLog();
    w_ = Current();
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("Familly")).toString(), QStringLiteral("+"));
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalSupply")).toDouble(), 15);
}

TEST_F(BuildUpCloseTest, ARecalculationTakesTheEnginesTotalsAndLaysTheSheetWhereItWas) {
    // What the main window's status bar says while the engine writes the sheet's line 0.
    static QString statusDuringTheEngine;
    sqlite3* raw = w_->State().MinuteObjectDatabase->Conn()->Handle();
    sqlite3_update_hook(
        raw,
        [](void*, int, const char*, const char* table, sqlite3_int64) {
            if (QString::fromUtf8(table) == QLatin1String("Minute") && core::MainWindow())
                statusDuringTheEngine = core::MainWindow()->StatusText(1);
        },
        nullptr);
    const int first = RowOf(w_, 1, 1), second = RowOf(w_, 1, 2);
    Sheet(w_).Selections().SetSelection(first, 1, second, 256);
    Sheet(w_).SetActiveCell(second, 5);
    B().MinuteRecalcTask();
    sqlite3_update_hook(raw, nullptr, nullptr);
    EXPECT_EQ(statusDuringTheEngine, QStringLiteral("Recalcul de la minute courante..."));
    EXPECT_EQ(core::MainWindow()->StatusText(1), QString());
    EXPECT_FALSE(B().MinuteInErrorCalc);
    // The lines' time has no labour kind: it counts no hours and no labour.
    EXPECT_EQ(B().PxTotalFo, 15);
    EXPECT_EQ(B().NbHrsTotal, 0);
    EXPECT_EQ(B().PxTotalMo, 0);
    EXPECT_EQ(B().PRtotal, 15);
    EXPECT_EQ(DialogText8, Key(1));
    EXPECT_EQ(DialogText6, QString());
    EXPECT_EQ(DialogText5, QString());
    EXPECT_EQ(DialogNumber6, -1);
    // The engine wrote line 0.
    EXPECT_EQ(Stored(w_, 1, 0, QStringLiteral("TotalSupply")).toDouble(), 15);
    // The same whole lines selected again, the cursor where it was.
    EXPECT_EQ(B().SelectedFirstLine, 1);
    EXPECT_EQ(B().SelectedLastLine, 2);
    ASSERT_EQ(Sheet(w_).Selections().Selection().size(), 1u);
    EXPECT_EQ(Sheet(w_).Selections().Selection().front(), (sheet::Range{first, 1, second, 256}));
    EXPECT_EQ(Sheet(w_).Row(), second);
    EXPECT_EQ(Sheet(w_).Col(), 5);
    EXPECT_EQ(w_->ShowTotal[0]->text().trimmed(), QStringLiteral("15.00 EUR"));
    ExpectWindowsBack(w_);

    // A failed calculation keeps the totals and marks the sheet; the engine says its run was taken
    // back. Line 0 holds stale totals, so that the engine has to write it (a line 0 that already
    // holds the sheet's totals is left alone).
    w_->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET TotalSupply = 100 WHERE TaskIndex = ? AND LineNumber IN (0, 1)"), {Key(1)});
    RefuseLineZeroOf(1);
    ui::TestScript::Answer(ui::vbOK);
    B().MinuteRecalcTask();
    AcceptLineZero();
    EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("Le recalcul des minutes a été interrompu : le devis reste tel "
                                                        "qu'il était avant le recalcul et ses prix de vente sont à "
                                                        "recalculer.")))
        << testsupport::ScriptLog();
    ui::TestScript::ClearLog();
    EXPECT_TRUE(B().MinuteInErrorCalc);
    EXPECT_EQ(B().PxTotalFo, 15);
    EXPECT_EQ(w_->ShowTotal[0]->text(), QStringLiteral("Recalcul requis !"));
    // Nothing is asked while an insertion holds the recalculations.
    B().RecalcSuspended = true;
    DialogText8.clear();
    B().MinuteRecalcTask();
    EXPECT_EQ(DialogText8, QString());
    B().RecalcSuspended = false;
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

TEST_F(BuildUpCloseTest, TheSheetsSummaryAndTheDeletionOfATasksLines) {
    B().PxTotalFo = 15;
    B().PxTotalMo = 20;
    B().MinuteInErrorCalc = false;
    double total = 0;
    int16_t wrong = 0;
    QString task;
    B().SetMinuteWrong();
    B().GetSummDataForWPR(total, wrong, task);
    EXPECT_EQ(total, 35);
    EXPECT_EQ(wrong, -1);
    EXPECT_EQ(task, Key(1));
    EXPECT_TRUE(w_->Timer1->Enabled());

    B().DeleteSpecificMinute(Key(2));
    EXPECT_TRUE(LineNumbers(w_, 2).empty());
    // A task without lines goes silently, both ways.
    B().DeleteSpecificMinute(Key(2));
    B().DeleteMinuteRecords(Key(2));
    B().DeleteMinuteRecords(Key(1));
    EXPECT_TRUE(LineNumbers(w_, 1).empty());
    EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
}

} // namespace
