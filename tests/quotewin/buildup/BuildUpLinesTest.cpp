// Making room for lines in the open sheet, never beyond line 9,999, with or without empty lines.
#include "tests/quotewin/buildup/BuildUpFixture.h"

#include "platform/db/Connection.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QAction>

#include <sqlite3.h>

namespace {

using testsupport::BuildUpFixture;
using testsupport::MessageShownStartingWith;
using testsupport::NoMessageShown;
using testsupport::QuotationContent;

class BuildUpLinesTest : public BuildUpFixture {
protected:
    // Task 1 with lines 1 to `last` ("L1" ...), task 2 with three lines; the sheet of task 1
    // open and its cursor on line `current`. The load names each header line after its task.
    Poste* OpenWithLines(int last, int current, const QString& name) {
        QuotationContent content;
        content.tasks = Tasks(2);
        content.lines.push_back(Line(1, 0));
        for (int n = 1; n <= last; ++n)
            content.lines.push_back(Line(1, n, QStringLiteral("L%1").arg(n), 1));
        content.lines.push_back(Line(2, 0));
        for (int n = 1; n <= 3; ++n)
            content.lines.push_back(Line(2, n, QStringLiteral("T2-%1").arg(n)));
        Poste* w = OpenLines(content, {}, name);
        if (!w)
            return nullptr;
        ShowSheet(w, 1);
        PlaceCursorOn(w, current);
        return w;
    }
    // The cursor on a line's row, the line cursor with it, as the commands find it.
    static void PlaceCursorOn(Poste* w, int line) {
        const int row = RowOf(w, 1, line);
        EXPECT_GT(row, 0) << line;
        Sheet(w).SetActiveCell(row, 4);
        w->BuildUp().Cursor().PositionMinuteOnLine();
    }
    static QString Description(Poste* w, int task, int line) {
        return Stored(w, task, line, QStringLiteral("Description")).toString();
    }
    static QString UnderCursor(const db::RecordsetPtr& rs) {
        return QStringLiteral("%1:%2").arg(rs->Fields(QStringLiteral("LineNumber")).Value().toInt())
            .arg(rs->Fields(QStringLiteral("Description")).Value().toString());
    }
};

TEST_F(BuildUpLinesTest, RoomIsMadeBeforeTheCurrentLineUpToLine9999) {
    struct Case {
        const char* name;
        int last, current, wanted, room;
    };
    const Case cases[] = {
        {"a full sheet", 9999, 5, 3, 0},
        {"twenty asked after line 9990, from its last line", 9990, 9990, 20, 9},
        {"ten asked after line 9989", 9989, 1, 10, 10},
        {"five asked after line 9998, with a number kept from before", 9998, 9000, 5, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenWithLines(c.last, c.current, QStringLiteral("Place%1").arg(&c - cases));
        ASSERT_NE(w, nullptr);
        PosteBuildUp& b = w->BuildUp();
        // A number of lines kept from earlier is not trusted.
        b.LastLineOfTask = 5;
        const int16_t k = b.InsertLinesJustRecall(int16_t(c.wanted));
        EXPECT_EQ(k, c.room);
        EXPECT_EQ(b.LastLineOfTask, c.last + c.room);
        EXPECT_LE(b.LastLineOfTask, 9999);
        // The line that stood at the insertion point and every later one moved down by k, the
        // cursor still on it; nothing in the room made.
        EXPECT_EQ(UnderCursor(b.MRecordset), QStringLiteral("%1:L%2").arg(c.current + k).arg(c.current));
        EXPECT_EQ(Description(w, 1, c.last + k), QStringLiteral("L%1").arg(c.last));
        if (k > 0) {
            EXPECT_TRUE(Stored(w, 1, c.current, QStringLiteral("Description")).isNull());
            EXPECT_EQ(Description(w, 1, c.current - 1), c.current > 1 ? QStringLiteral("L%1").arg(c.current - 1) : QStringLiteral("Tâche 1"));
        }
        EXPECT_EQ(int(LineNumbers(w, 1).size()), c.last + 1);
        EXPECT_EQ(LinesOf(w, 2), (QStringList{QStringLiteral("0:Tâche 2"), QStringLiteral("1:T2-1"), QStringLiteral("2:T2-2"),
                                              QStringLiteral("3:T2-3")}));
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        CloseWindow(w);
    }
}

TEST_F(BuildUpLinesTest, EmptyLinesFillTheRoomAndTheCursorsStandOnTheFirst) {
    struct Case {
        int last, current, wanted, room;
    };
    for (const Case& c : {Case{4, 1, 2, 2}, Case{4, 4, 3, 3}, Case{9998, 9998, 5, 1}}) {
        SCOPED_TRACE(c.current);
        Poste* w = OpenWithLines(c.last, c.current, QStringLiteral("Vides%1").arg(c.last + c.current));
        ASSERT_NE(w, nullptr);
        PosteBuildUp& b = w->BuildUp();
        const int16_t k = b.InsertEmptyMinuteLines(int16_t(c.wanted));
        EXPECT_EQ(k, c.room);
        for (int line = c.current; line < c.current + k; ++line) {
            for (const char* field : {"Description", "Unit", "TimeUnit", "Supplier", "Reference", "Familly",
                                      "UserDefinedField", "DatabaseSource", "FreeField"})
                EXPECT_EQ(Stored(w, 1, line, QString::fromLatin1(field)), QVariant(QString())) << line << field;
            EXPECT_EQ(Stored(w, 1, line, QStringLiteral("IndexForWholeMinute")).toInt(), 0) << line;
        }
        EXPECT_EQ(Description(w, 1, c.current + k), QStringLiteral("L%1").arg(c.current));
        EXPECT_EQ(Description(w, 1, c.last + k), QStringLiteral("L%1").arg(c.last));
        EXPECT_EQ(UnderCursor(b.MRecordset), QStringLiteral("%1:").arg(c.current));
        EXPECT_EQ(UnderCursor(b.MCloneRecordset), QStringLiteral("%1:").arg(c.current));
        EXPECT_EQ(b.LastLineOfTask, c.last + k);
        if (c.current == 1) {
            EXPECT_EQ(b.MinuteStartBookmark, b.MRecordset->Bookmark());
        }
        EXPECT_EQ(int(LinesOf(w, 2).size()), 4);
        CloseWindow(w);
    }
}

TEST_F(BuildUpLinesTest, AMoveTheDatabaseRefusesLeavesTheLinesAsTheyWere) {
    Poste* w = OpenWithLines(6, 3, QStringLiteral("Refus"));
    ASSERT_NE(w, nullptr);
    const QStringList before = LinesOf(w, 1);
    // The second step of the move refused, as a full disk would refuse it.
    sqlite3* raw = w->State().MinuteObjectDatabase->Conn()->Handle();
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TEMP TRIGGER Refuse BEFORE UPDATE ON Minute WHEN OLD.LineNumber >= 20000 "
                           "BEGIN SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    for (const bool empty : {false, true}) {
        ui::TestScript::Answer(ui::vbOK);
        EXPECT_THROW(empty ? w->BuildUp().InsertEmptyMinuteLines(2) : w->BuildUp().InsertLinesJustRecall(2),
                     PosteBuildUp::LinesNotMoved)
            << empty;
        EXPECT_TRUE(MessageShownStartingWith(QStringLiteral("La place des nouvelles lignes n'a pas pu être faite dans la "
                                                            "minute : ses lignes sont restées telles qu'elles étaient.")))
            << testsupport::ScriptLog();
        EXPECT_EQ(LinesOf(w, 1), before) << empty;
        ui::TestScript::ClearLog();
    }
    sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr);
    ExpectWindowsBack(w);
}

} // namespace

namespace {

// Every line of a sheet selected as whole rows and deleted with the tool: the task keeps an
// empty line 1 to type into, shown on the sheet; deleting some lines only closes the gap.
TEST_F(BuildUpLinesTest, DeletingEveryLineLeavesAnEmptyLineOne) {
    for (const bool every : {false, true}) {
        SCOPED_TRACE(every ? "every line" : "lines 2 and 3");
        Poste* w = OpenWithLines(4, 1, every ? QStringLiteral("Tout") : QStringLiteral("Partie"));
        ASSERT_NE(w, nullptr);
        const int first = RowOf(w, 1, every ? 1 : 2), last = RowOf(w, 1, every ? 4 : 3);
        Sheet(w).Selections().SetSelection(first, 1, last, 256);
        QAction* tool = main_->SSToolBarsMDIZX->Action(QStringLiteral("ID_Détruireligne_Minutes"));
        ASSERT_NE(tool, nullptr);
        tool->trigger();
        ui::DoEvents();
        EXPECT_TRUE(NoMessageShown()) << testsupport::ScriptLog();
        if (every) {
            EXPECT_EQ(LinesOf(w, 1).mid(1), QStringList{QStringLiteral("1:")});
            EXPECT_GT(RowOf(w, 1, 1), 0) << "the empty line is on the sheet";
        } else {
            EXPECT_EQ(LinesOf(w, 1).mid(1), (QStringList{QStringLiteral("1:L1"), QStringLiteral("2:L4")}));
        }
        EXPECT_EQ(LinesOf(w, 2).size(), 4) << "the other task keeps its lines";
        CloseWindow(w);
    }
}

} // namespace
