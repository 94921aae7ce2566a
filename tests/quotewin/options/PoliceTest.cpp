// The level fonts dialog on a real quotation window: the stored fonts, the toolbar rules, the
// stored format, and the bill's descriptions given their level's font.
#include "core/Globals.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/fs/Path.h"
#include "platform/winsys/Folders.h"
#include "platform/winsys/Profile.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "quotefile/TaskTextForm.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/options/Police.h"
#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <sqlite3.h>

namespace {

using namespace BillCells;

// Store, Stored and TearDown go through this one name, so what a test plants, reads back and
// clears is the same file.
const QString Ini = QStringLiteral("ZXV.INI");

// Store and Stored reach the settings file without the dialog, so a test can plant an entry the
// dialog would not write itself, or check what it saved. TaskRows ties each task to its row of the
// bill, where the applied fonts are looked up.
class PoliceTest : public testsupport::QuotationWindowFixture {
protected:
    // The fonts are applied from the bill's view.
    void SetUp() override {
        // The base class comes first because w_ is used on the next line.
        QuotationWindowFixture::SetUp();
        w_->MenuStrip(QStringLiteral("B"));
        // The log is emptied last, so that the tests which count messages or take the first one
        // see only what they caused themselves.
        ui::TestScript::ClearLog();
    }
    void TearDown() override {
        // As in the Windows call, a missing key with a missing value removes the whole section.
        // Without this, the fonts saved by one test would be read by the next dialog opened.
        winsys::WritePrivateProfileString(QStringLiteral("Police"), std::nullopt, std::nullopt, Ini);
        testsupport::CheckScript();
        QuotationWindowFixture::TearDown();
    }
    // The value goes in as raw text under Police0, Police1 and so on, which lets a test store a
    // damaged entry.
    static void Store(int level, const QString& value) {
        winsys::WritePrivateProfileString(QStringLiteral("Police"), QStringLiteral("Police%1").arg(level), value, Ini);
    }
    // The default is an empty string, so an empty result tells that no font was saved for the
    // level.
    static QString Stored(int level) {
        return winsys::GetPrivateProfileString(QStringLiteral("Police"), QStringLiteral("Police%1").arg(level),
                                               QString(), 256, Ini);
    }
    sheet::Workbook& Book() { return w_->BillWorkbook(); }
    // The dialog runs inside this click. Whatever it needs, the form's script above all, must be
    // queued before the call, and the outcome can be checked as soon as it returns.
    void OpenPolice() { Click(QStringLiteral("ID_Appliquerdespolices")); }
    // The task-sheet rows and their first bill rows.
    std::vector<std::pair<int, int>> TaskRows() {
        // Each pair holds the row in the task sheet first and the row in the bill second.
        std::vector<std::pair<int, int>> rows;
        // The first row with a blank key ends the list. The bill row is read from the task sheet
        // itself, so the pairs are right only for the bill as now filled and are asked for again
        // after a refill.
        for (int row = kFirstRow; !Book().TextSRC(TaskSheet, row, kKey).trimmed().isEmpty(); ++row)
            rows.emplace_back(row, int(Book().NumberSRC(TaskSheet, row, kHeadingRow)));
        return rows;
    }
};

// The stored fonts are read at the opening, the toolbar shows level 0's, and a damaged entry keeps
// the designed font for its unreadable fields.
TEST_F(PoliceTest, TheStoredFontsShowAtTheOpening) {
    // The fields are name, size, bold, italic, underline and alignment, in the order of LevelFont.
    // The last 2 is the centred alignment, hence the pressed ID_Center below.
    Store(0, QStringLiteral("Courier New; 12;True;False;True;2"));
    // The size is no number, so 8.25 stays; the French "Vrai" still reads as true; the three
    // fields left out keep false, false and 0.
    Store(1, QStringLiteral("Times New Roman; abc;Vrai"));
    // The entries must be stored before this line, since the form reads them while it is being
    // built.
    Police form;
    EXPECT_EQ(form.FontOf(0), (Police::LevelFont{"Courier New", 12, true, false, true, 2}));
    EXPECT_EQ(form.FontOf(1), (Police::LevelFont{"Times New Roman", 8.25, true, false, false, 0}));
    // A level with no entry at all has the designed font.
    EXPECT_EQ(form.FontOf(2), Police::LevelFont{});
    ui::ToolBarsControl& tools = *form.SSActiveToolBars1;
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_Font")).Text(), QStringLiteral("Courier New"));
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_Size")).Text(), QStringLiteral("12"));
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_Bold")).State(), 1);
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_Italic")).State(), 0);
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_Center")).State(), 1);
    EXPECT_EQ(tools.Tools(QStringLiteral("ID_AlignLeft")).State(), 0);
    EXPECT_EQ(form.Label34[3]->text(), QStringLiteral(" Exemple de texte pour le niveau 3 "));
}

// The toolbar rules on the selected level, and the stored format with the blank before the size.
TEST_F(PoliceTest, TheToolsChangeTheSelectedLevel) {
    Police form;
    // A click on a level's sample text selects that level, and the tools then act on it alone.
    QTest::mouseClick(form.Label34[2], Qt::LeftButton);
    EXPECT_EQ(form.SelectedLevel(), 2);
    ui::ToolBarsControl& tools = *form.SSActiveToolBars1;
    // The state expected after the click on the tool. Steps build on one another, so a row shows
    // the whole result so far and not just what its own tool changed.
    struct Step {
        const char* tool;
        int alignment;
        bool bold, underline;
    };
    // Bold and underline are switches. Centre is one too: the first click gives 2, the second
    // falls back to 0, the left alignment. The last step takes bold off again and must leave the
    // underline on.
    const Step steps[] = {{"ID_Bold", 0, true, false},      {"ID_Underline", 0, true, true},
                          {"ID_Center", 2, true, true},     {"ID_Center", 0, true, true},
                          {"ID_AlignRight", 1, true, true}, {"ID_AlignLeft", 0, true, true},
                          {"ID_Bold", 0, false, true}};
    for (const Step& s : steps) {
        tools.UserClick(QString::fromUtf8(s.tool));
        EXPECT_EQ(form.FontOf(2).alignment, s.alignment) << s.tool;
        EXPECT_EQ(form.FontOf(2).bold, s.bold) << s.tool;
        EXPECT_EQ(form.FontOf(2).underline, s.underline) << s.tool;
        // Exactly the tool of the level's alignment is pressed.
        EXPECT_EQ(tools.Tools(QStringLiteral("ID_AlignLeft")).State() + tools.Tools(QStringLiteral("ID_Center")).State() +
                      tools.Tools(QStringLiteral("ID_AlignRight")).State(),
                  1);
    }
    // A size typed into the combo goes to the selected level just as a tool click does.
    tools.UserComboType(tools.Tools(QStringLiteral("ID_Size")), QStringLiteral("14"));
    EXPECT_EQ(form.FontOf(2).size, 14);
    EXPECT_EQ(form.FontOf(0), Police::LevelFont{}) << "the other levels keep their fonts";
    // The colour tool answers with a beep, looked for as the last entry of the log.
    tools.UserClick(QStringLiteral("ID_Couleurdecaractères"));
    EXPECT_EQ(ui::TestScript::Log().back().kind, ui::DialogKind::Beep);

    const std::pair<Police::LevelFont, QString> encodings[] = {
        {Police::LevelFont{}, QStringLiteral("Arial; 8.25;False;False;False;0")},
        {Police::LevelFont{"Verdana", 12, true, true, false, 1}, QStringLiteral("Verdana; 12;True;True;False;1")},
    };
    for (const auto& [font, text] : encodings) {
        EXPECT_EQ(Police::Encode(font), text);
        // For the Verdana text every field of this starting font differs from the expected one, so
        // a field that Decode passed over would show.
        Police::LevelFont back{"x", 1, false, false, true, 2};
        Police::Decode(text, back);
        EXPECT_EQ(back, font);
    }
}

// The level of a task from its index as the tree counts it.
TEST_F(PoliceTest, TheLevelOfATaskComesFromItsIndex) {
    // The index has two digits for each depth, and the level is the number of pairs in use less
    // one: 01 02 03 followed by zeros gives 2, eight pairs give 7. A shorter index counts the
    // pairs it has, and one of zeros only gives 0, not -1.
    const std::pair<const char*, int> levels[] = {{"0100000000000000", 0}, {"0101000000000000", 1},
                                                  {"0102030000000000", 2}, {"0101010101010101", 7},
                                                  {"01010101", 3},         {"0000000000000000", 0}};
    for (const auto& [index, level] : levels)
        EXPECT_EQ(Police::FontLevelOfIndex(QString::fromLatin1(index)), level) << index;
}

// Without whole rows the question is asked: No changes nothing; Yes saves the fonts and gives every
// description block its level's font.
TEST_F(PoliceTest, ApplyingToTheWholeBillAsksFirst) {
    const QString question = QStringLiteral("Vous n'avez pas sélectionné de lignes.\r\n\r\n"
                                            "Voulez-vous appliquer les polices à l'ensemble du bordereau ?");
    // One cell, row 4 and column 2, is no selection of whole rows, which is what brings up the
    // question.
    Grid(0).SetSelection(4, 2, 4, 2);
    // No comes first, while nothing is stored yet; after Yes the check for empty entries could no
    // longer tell anything.
    for (int answer : {ui::vbNo, ui::vbYes}) {
        SCOPED_TRACE(answer == ui::vbYes ? "Yes" : "No");
        ui::TestScript::ClearLog();
        bool open = false;
        ui::TestScript::AnswerFormAs<Police>([&](Police& form) {
            // The answer is queued from inside the form's script, ready for the question that
            // Command3 raises.
            ui::TestScript::Answer(answer);
            // No level has been clicked yet, so italic goes to level 0, the one selected at the
            // opening.
            form.SSActiveToolBars1->UserClick(QStringLiteral("ID_Italic"));
            QTest::mouseClick(form.Label34[1], Qt::LeftButton);
            form.SSActiveToolBars1->UserClick(QStringLiteral("ID_Bold"));
            form.Command3->click();
            open = form.isVisible();
            // After No the dialog is still up and has to be closed by Command2 for OpenPolice to
            // return. After Yes it has closed by itself.
            if (open)
                form.Command2->click();
        });
        OpenPolice();
        ASSERT_FALSE(ui::TestScript::Messages().empty());
        EXPECT_EQ(ui::TestScript::Messages().front().text, question);
        // The second button is the default, so a hasty Enter does not reformat the whole bill.
        EXPECT_EQ(ui::TestScript::Messages().front().defaultButton, ui::vbDefaultButton2);
        EXPECT_EQ(open, answer == ui::vbNo);
        EXPECT_EQ(Stored(0).isEmpty(), answer == ui::vbNo);
    }
    // The fonts chosen in the No round were dropped with the dialog. Had they been kept, the same
    // clicks in the Yes round would have switched italic and bold off again.
    EXPECT_EQ(Stored(0), QStringLiteral("Arial; 8.25;False;True;False;0"));
    EXPECT_EQ(Stored(1), QStringLiteral("Arial; 8.25;True;False;False;0"));
    for (const auto& [taskRow, billRow] : TaskRows()) {
        const int level = Police::FontLevelOfIndex(Book().TextSRC(TaskSheet, taskRow, kKey));
        const sheet::Font font = Book().Formats().FontSRC(EditionSheet, billRow, kDesignation);
        EXPECT_EQ(font.italic, level == 0) << taskRow;
        EXPECT_EQ(font.bold, level == 1) << taskRow;
        // The sheet keeps sizes in twentieths of a point: 8.25 x 20 = 165.
        EXPECT_EQ(font.size20, 165) << taskRow;
    }
}

// A selection of whole rows formats the tasks from its first to its last only.
TEST_F(PoliceTest, ASelectionOfWholeRowsFormatsItsTasksOnly) {
    const std::vector<std::pair<int, int>> tasks = TaskRows();
    // Five tasks at least, so that the two chosen ones, 2 and 3, have neighbours on both sides
    // that must stay untouched.
    ASSERT_GE(tasks.size(), 5u);
    const int firstBill = tasks[2].second, lastBill = tasks[3].second;
    // Columns 1 to 256 make these whole rows, so no question comes and no answer is queued.
    Grid(0).SetSelection(firstBill, 1, lastBill, 256);
    ui::TestScript::AnswerFormAs<Police>([&](Police& form) {
        // Every level is underlined, so the underline shows which tasks were reached whatever
        // their levels are.
        for (int level = 0; level < Police::Levels; ++level) {
            QTest::mouseClick(form.Label34[size_t(level)], Qt::LeftButton);
            form.SSActiveToolBars1->UserClick(QStringLiteral("ID_Underline"));
        }
        form.Command3->click();
    });
    OpenPolice();
    for (size_t i = 0; i < tasks.size(); ++i)
        EXPECT_EQ(Book().Formats().FontSRC(EditionSheet, tasks[i].second, kDesignation).underline,
                  i == 2 || i == 3)
            << i;
}

} // namespace

namespace {

// A ZXV.INI that cannot be written: the message, and the bill left as it was.
TEST_F(PoliceTest, FontsThatCannotBeSavedLeaveTheBillAlone) {
    // A folder where the working copy of the file would go.
    const QString copy = fs::ToNative(winsys::WindowsFolder() + QStringLiteral("ZXV.TMP"));
    // The inner folder keeps ZXV.TMP from being empty, so that it cannot simply be removed as an
    // empty folder to make room for the file.
    ASSERT_TRUE(QDir().mkpath(copy + QStringLiteral("/occupe")));
    // A single whole row: the question is not asked, and the one message expected below can only
    // be the failure.
    Grid(0).SetSelection(TaskRows()[1].second, 1, TaskRows()[1].second, 256);
    const sheet::Font before = Book().Formats().FontSRC(EditionSheet, TaskRows()[1].second, kDesignation);
    ui::TestScript::AnswerFormAs<Police>([&](Police& form) {
        ui::TestScript::Answer(ui::vbOK);
        // Levels 0 and 1 both turn bold, so a bill formatted in spite of the failure would show it
        // on a task of either level.
        form.SSActiveToolBars1->UserClick(QStringLiteral("ID_Bold"));
        QTest::mouseClick(form.Label34[1], Qt::LeftButton);
        form.SSActiveToolBars1->UserClick(QStringLiteral("ID_Bold"));
        form.Command3->click();
        // The dialog stays open with its button enabled, so the fonts chosen are not lost and can
        // be applied again.
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.Command3->isEnabled());
        form.Command2->click();
    });
    OpenPolice();
    // The folder goes before any assertion that could leave the test early, or it would block the
    // saving in later tests.
    QDir(copy).removeRecursively();
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u);
    EXPECT_TRUE(ui::TestScript::Messages().front().text.startsWith(
        QStringLiteral("Les polices n'ont pas pu être enregistrées dans le fichier ZXV.INI (")));
    EXPECT_TRUE(Stored(0).isEmpty());
    EXPECT_EQ(Book().Formats().FontSRC(EditionSheet, TaskRows()[1].second, kDesignation), before);
}

} // namespace

namespace {

// The fonts applied to the whole bill are in every task's memo: the bill filled again from the
// file shows them, and the texts the memo feeds (the third lines, the build-up header) are
// those that were there. A memo the file refuses is counted in the one message.
TEST_F(PoliceTest, TheFontsAreRecordedInTheMemosAndARefusedOneIsCounted) {
    // Gives the first field of the first row found, or an invalid QVariant when there is none,
    // which keeps a missing row apart from an empty text. The recordset is closed before the value
    // is returned.
    const auto field = [&](const QString& sql, const QString& key) {
        const db::RecordsetPtr r = w_->State().WPRObject->OpenRecordset(sql, db::dbOpenSnapshot, {key});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    };
    const auto thirdLines = [&](const QString& key) {
        return field(QStringLiteral("SELECT WPRThirdLines FROM WordProc WHERE WPRIndex = ?"), key);
    };
    const auto header = [&](const QString& key) {
        return field(QStringLiteral("SELECT Description FROM Minute WHERE TaskIndex = ? AND LineNumber = 0"), key);
    };
    const std::vector<std::pair<int, int>> tasks = TaskRows();
    std::vector<QString> keys;
    std::map<QString, std::pair<QVariant, QVariant>> before;
    // The texts are taken before any font is applied, to be compared after the memos have been
    // rewritten.
    for (const auto& [taskRow, billRow] : tasks) {
        keys.push_back(Book().TextSRC(TaskSheet, taskRow, kKey).trimmed());
        before[keys.back()] = {thirdLines(keys.back()), header(keys.back())};
    }
    // Applies a toggled italic on all levels to the whole bill. The answers are used in the order
    // queued: Yes for the question, then, when told is set, OK for the message that counts the
    // refused rows.
    const auto apply = [&](const char* trace, bool told = false) {
        SCOPED_TRACE(trace);
        Grid(0).SetSelection(4, 2, 4, 2);
        ui::TestScript::AnswerFormAs<Police>([&](Police& form) {
            ui::TestScript::Answer(ui::vbYes);
            if (told)
                ui::TestScript::Answer(ui::vbOK);
            for (int level = 0; level < Police::Levels; ++level) {
                QTest::mouseClick(form.Label34[size_t(level)], Qt::LeftButton);
                // This is a switch. The first run turns italic on and saves it; the second opens
                // with the saved fonts and so turns it off. That is why a refused memo can be
                // known by its italic.
                form.SSActiveToolBars1->UserClick(QStringLiteral("ID_Italic"));
            }
            form.Command3->click();
        });
        OpenPolice();
    };
    apply("all stored");
    // One message means the question alone, with no row counted as refused.
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    for (const QString& key : keys) {
        const TaskTextForm::ReadMemo memo = TaskTextForm::DecodeMemo(
            field(QStringLiteral("SELECT WPRDataMemo FROM WordProc WHERE WPRIndex = ?"), key).toString());
        ASSERT_FALSE(memo.lines.empty()) << key.toStdString();
        EXPECT_TRUE(memo.lines.front().line.italic) << key.toStdString();
        EXPECT_EQ(thirdLines(key), before[key].first) << key.toStdString();
        EXPECT_EQ(header(key), before[key].second) << key.toStdString();
    }
    // The bill's formats are built anew from the file here, so italic seen afterwards comes from
    // the memos and not from what the dialog did to the sheet.
    w_->Bill().ReindexCurrentFile(-1);
    for (const auto& [taskRow, billRow] : TaskRows())
        EXPECT_TRUE(Book().Formats().FontSRC(EditionSheet, billRow, kDesignation).italic) << taskRow;

    // The file refuses the memo of the second task, as a full disk would.
    sqlite3* raw = w_->State().WPRObject->Conn()->Handle();
    // The key is put into the text because SQLite takes no bound parameters inside a trigger.
    // ABORT undoes only the failing statement, so the other tasks can still be written.
    const QByteArray refuse = QStringLiteral("CREATE TEMP TRIGGER Refuse BEFORE UPDATE OF WPRDataMemo ON WordProc "
                                             "WHEN OLD.WPRIndex = '%1' BEGIN SELECT RAISE(ABORT, 'disk full'); END")
                                  .arg(keys[1])
                                  .toUtf8();
    ASSERT_EQ(sqlite3_exec(raw, refuse.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    ui::TestScript::ClearLog();
    apply("one refused", true);
    // Dropped before the assertions, which may leave the test at once.
    sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr);
    ASSERT_EQ(ui::TestScript::Messages().size(), 2u) << testsupport::ScriptLog();
    EXPECT_EQ(ui::TestScript::Messages().back().text,
              QStringLiteral("1 lignes de poste n'ont pas pu être mises en forme."));
    const TaskTextForm::ReadMemo refused = TaskTextForm::DecodeMemo(
        field(QStringLiteral("SELECT WPRDataMemo FROM WordProc WHERE WPRIndex = ?"), keys[1]).toString());
    ASSERT_FALSE(refused.lines.empty());
    // The second run switched italic off, so italic still found here proves that the earlier memo
    // was left whole.
    EXPECT_TRUE(refused.lines.front().line.italic) << "the memo keeps what it held";
}

} // namespace
