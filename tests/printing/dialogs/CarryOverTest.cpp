// The carry-over of one build-up line to the whole quotation, through the build-up view's command
// on a real quotation: the pairing of the check boxes, the refusals, the matching on each key with
// and without regard to case, the task marks, the count, the undo and a walk the file refuses.
#include "tests/quotewin/keys/KeysFixture.h"

#include "mainwin/MDIZX.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "printing/ReportData.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

#include <sqlite3.h>

namespace {

using testsupport::KeysFixture;
using namespace BuildUpFields;

// The dialog alone, on a window link that counts nothing.
class NoWindow : public ReportDataLink {
public:
    bool HasUserColumns() const override { return false; }
    int LineCount() override { return 0; }
    std::optional<int> CarryOver(const CarryOverChoice&) override { return 0; }
};

struct PairingCase {
    const char* name;
    std::vector<int> clicks; // recognition boxes clicked in turn
    std::array<int, 5> keys; // their values afterwards
    std::array<int, 5> carried; // the paired carry boxes' values (boxes 0, 11, 12, 13, 14)
    std::array<bool, 5> carryEnabled;
    bool warned;
};

// The recognition boxes and their carry boxes, click by click.
TEST(CarryOverDialogTest, TheRecognitionBoxesTickTheirCarryBoxes) {
    const PairingCase cases[] = {
        {"at opening", {}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {false, true, true, true, true}, false},
        {"the reference ticked", {1}, {1, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {false, false, true, true, true}, false},
        {"then the description unticked", {1, 0}, {0, 1, 0, 0, 0}, {1, 1, 0, 0, 0}, {true, false, true, true, true},
         false},
        {"the last one unticked", {0}, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {false, true, true, true, true}, true},
        {"the reference alone, unticked", {1, 0, 1}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {false, true, true, true, true},
         true},
        {"the five", {1, 2, 3, 4}, {1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {false, false, false, false, false}, false},
    };
    for (const PairingCase& c : cases) {
        SCOPED_TRACE(c.name);
        ui::TestScript::ClearLog();
        NoWindow link;
        ReportData d(link);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Reporter sur tout le devis"));
        EXPECT_FALSE(d.SSCheck1[16]->isEnabled());
        if (c.warned)
            ui::TestScript::Answer(ui::vbOK);
        for (int box : c.clicks)
            d.SSCheck[size_t(box)]->SetValue(d.SSCheck[size_t(box)]->Value() ? 0 : 1);
        for (int k = 0; k < 5; ++k) {
            EXPECT_EQ(d.SSCheck[size_t(k)]->Value(), c.keys[size_t(k)]) << k;
            ui::CheckBox* carry = d.SSCheck1[size_t(ReportData::PairedCarryBox(k))];
            EXPECT_EQ(carry->Value(), c.carried[size_t(k)]) << k;
            EXPECT_EQ(carry->isEnabled(), c.carryEnabled[size_t(k)]) << k;
        }
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.warned ? QStringList{QStringLiteral("Il est nécessaire de disposer d'au moins un champ de comparaison !")}
                           : QStringList{});
    }
}

class CarryOverTest : public KeysFixture {
protected:
    // Four tasks; line 1 of task 1 is the source: "Tube 12", reference R1, price 10.
    Poste* OpenQuotation(const QString& name = QStringLiteral("Report")) {
        testsupport::QuotationContent content;
        content.tasks = Tasks(4);
        for (int t = 1; t <= 4; ++t)
            content.lines.push_back(Line(t, 0));
        content.lines.push_back(Line(1, 1, QStringLiteral("Tube 12"), 10));
        content.lines.push_back(Line(1, 2, QStringLiteral("tube 12 "), 5));
        content.lines.push_back(Line(2, 1, QStringLiteral("TUBE 12"), 7));
        content.lines.push_back(Line(3, 1, QStringLiteral("Tube 14"), 8));
        content.lines.push_back(Line(4, 1, QStringLiteral("Tube 12"), 9));
        Poste* w = OpenLines(content, {{1, 1, {{QStringLiteral("Reference"), QStringLiteral("R1")}}},
                                       {1, 2, {{QStringLiteral("Reference"), QStringLiteral("r1")}}},
                                       {2, 1, {{QStringLiteral("Reference"), QStringLiteral("R1")}}},
                                       {3, 1, {{QStringLiteral("Reference"), QStringLiteral("R1")}}},
                                       {4, 1, {{QStringLiteral("Reference"), QStringLiteral("R2")}}}},
                               name);
        if (w) {
            ShowSheet(w, 1);
            Sheet(w).SetActiveCell(RowOf(w, 1, 1), Col(w, Description));
        }
        return w;
    }
    void Click(const char* id) {
        main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QString::fromUtf8(id)));
        ui::DoEvents();
    }
    // The command of the build-up view, `act` run in the dialog.
    void CarryOver(const std::function<void(ReportData&)>& act) {
        bool shown = false;
        ui::TestScript::AnswerFormAs<ReportData>([&](ReportData& d) {
            shown = true;
            act(d);
            if (d.isVisible())
                d.Command2->Press();
        });
        Click("ID_Reportersurtoutledevis");
        EXPECT_TRUE(shown) << testsupport::ScriptLog();
    }
    static QStringList Prices(Poste* w) {
        QStringList prices;
        for (const auto& [task, line] : {std::pair{1, 1}, {1, 2}, {2, 1}, {3, 1}, {4, 1}})
            prices << Stored(w, task, line, QStringLiteral("PricePerUnit")).toString();
        return prices;
    }
    static QVariant TaskFieldOf(Poste* w, int task, const char* field) {
        const db::RecordsetPtr r = w->State().WPRObject->OpenRecordset(
            QStringLiteral("SELECT ") + QString::fromLatin1(field) + QStringLiteral(" FROM WordProc WHERE WPRIndex = ?"),
            db::dbOpenSnapshot, {Key(task)});
        const QVariant v = r->EOF_() ? QVariant() : r->Fields(0).Value();
        r->Close();
        return v;
    }
    static QStringList Marks(Poste* w) {
        QStringList marks;
        for (int t = 1; t <= 4; ++t)
            marks << Stored(w, t, 0, QStringLiteral("Unit")).toString();
        return marks;
    }
};

// Description and reference without regard to case: the lines of the same article take the
// source's price and its text, case included; every task changed is marked once; the count leaves
// the source line out; the undo point takes everything back.
TEST_F(CarryOverTest, TheMatchingLinesTakeTheSourceValuesAndTheirTasksAreMarked) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    QString count;
    CarryOver([&](ReportData& d) {
        d.SSCheck[1]->SetValue(1);
        d.SSCheck1[3]->SetValue(1);
        d.Command1->Press();
        count = d.Label3->Caption();
    });
    EXPECT_EQ(count, QStringLiteral("2 ligne(s) modifiée(s)"));
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    EXPECT_EQ(Prices(w), (QStringList{"10", "10", "10", "8", "9"}));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Description")).toString(), QStringLiteral("Tube 12"));
    EXPECT_EQ(Stored(w, 2, 1, QStringLiteral("Reference")).toString(), QStringLiteral("R1"));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Reference")).toString(), QStringLiteral("R1"));
    // The open task's own sheet is recalculated by the view once the dialog closes.
    EXPECT_EQ(Marks(w).mid(1), (QStringList{"RECALC!", "", ""}));
    EXPECT_NE(TaskFieldOf(w, 2, "WPRDataIsWrong").toInt(), 0);
    EXPECT_EQ(TaskFieldOf(w, 3, "WPRDataIsWrong").toInt(), 0);
    EXPECT_TRUE(w->GlobalPVIsWrong);

    w->RollBackTheTrans();
    EXPECT_EQ(Prices(w), (QStringList{"10", "5", "7", "8", "9"}));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("Description")).toString(), QStringLiteral("tube 12 "));
    EXPECT_EQ(Marks(w).mid(1), (QStringList{"", "", ""}));
}

struct MatchCase {
    const char* name;
    std::vector<int> keys; // recognition boxes ticked besides the description
    bool noDescription;
    bool matchCase;
    const char* count;
    QStringList prices;
};

// Each key alone, with and without regard to case, and the five keys.
TEST_F(CarryOverTest, TheLinesMatchOnTheTickedKeys) {
    const MatchCase cases[] = {
        {"the description, any case", {}, false, false, "3 ligne(s) modifiée(s)", {"10", "10", "10", "8", "10"}},
        {"the description, its case", {}, false, true, "1 ligne(s) modifiée(s)", {"10", "5", "7", "8", "10"}},
        {"the reference alone", {1}, true, false, "3 ligne(s) modifiée(s)", {"10", "10", "10", "10", "9"}},
        {"the five keys", {1, 2, 3, 4}, false, false, "2 ligne(s) modifiée(s)", {"10", "10", "10", "8", "9"}},
        {"the source alone", {1}, false, true, "0 ligne(s) modifiée(s)", {"10", "5", "7", "8", "9"}},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        Poste* w = OpenQuotation(QStringLiteral("Report%1").arg(&c - cases));
        ASSERT_NE(w, nullptr);
        QString count;
        CarryOver([&](ReportData& d) {
            for (int k : c.keys)
                d.SSCheck[size_t(k)]->SetValue(1);
            if (c.noDescription)
                d.SSCheck[0]->SetValue(0);
            d.SSCheck[5]->SetValue(c.matchCase ? 1 : 0);
            d.SSCheck1[3]->SetValue(1);
            if (c.noDescription)
                ui::TestScript::Answer(ui::vbYes);
            d.Command1->Press();
            count = d.Label3->Caption();
        });
        EXPECT_EQ(count, QString::fromUtf8(c.count));
        EXPECT_EQ(Prices(w), c.prices);
        CloseWindow(w);
    }
}

// With a computed column shown, "Les colonnes personnalisées" carries its field too.
TEST_F(CarryOverTest, TheUserColumnsAreCarriedWhenTheSheetShowsThem) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET FreeUSERNumField01 = 4.5 WHERE TaskIndex = ? AND LineNumber = 1"), {Key(1)});
    QuotationSlot& slot = *w->OwnSlot();
    slot.MinuteColumns[36] = {QStringLiteral("Marge"), 3, 4, QStringLiteral("#,##0.00"), 1200, 0, QString()};
    ForMainOnly::RebindMinuteGrid(*w);
    ASSERT_TRUE(w->BuildUp().ThereAreAddedColsInODBC);
    Sheet(w).SetActiveCell(RowOf(w, 1, 1), Col(w, Description));
    CarryOver([&](ReportData& d) {
        EXPECT_TRUE(d.SSCheck1[16]->isEnabled());
        EXPECT_EQ(d.SSCheck1[16]->Value(), 0);
        d.SSCheck1[16]->SetValue(1);
        d.Command1->Press();
    });
    EXPECT_EQ(Stored(w, 2, 1, QStringLiteral("FreeUSERNumField01")).toDouble(), 4.5);
    EXPECT_EQ(Stored(w, 4, 1, QStringLiteral("FreeUSERNumField01")).toDouble(), 4.5);
    EXPECT_NE(Stored(w, 3, 1, QStringLiteral("FreeUSERNumField01")).toDouble(), 4.5);
    // The price was not among the fields carried.
    EXPECT_EQ(Prices(w), (QStringList{"10", "5", "7", "8", "9"}));
}

// No recognition key, or no description among them answered No: nothing changes and the dialog
// stays; the source's own task closes in error once the dialog is closed.
TEST_F(CarryOverTest, TheRefusalsChangeNothing) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    CarryOver([&](ReportData& d) {
        d.SSCheck[1]->SetValue(1);
        d.SSCheck[0]->SetValue(0);
        ui::TestScript::Answer(ui::vbNo);
        d.Command1->Press();
        EXPECT_TRUE(d.isVisible());
    });
    const ui::DialogRecord* asked =
        ui::TestScript::FindMessage(QStringLiteral("ATTENTION : Le champ 'désignation' n'entre pas dans la "
                                                   "comparaison !\r\rEtes-vous sûr de vouloir continuer ?"));
    ASSERT_NE(asked, nullptr) << testsupport::ScriptLog();
    EXPECT_EQ(asked->defaultButton, ui::vbDefaultButton2);
    EXPECT_EQ(Prices(w), (QStringList{"10", "5", "7", "8", "9"}));
    EXPECT_EQ(Marks(w).mid(1), (QStringList{"", "", ""}));
}

// A line the file refuses in the middle of the walk: every line as it was, one message, and the
// dialog can be closed.
TEST_F(CarryOverTest, AWalkTheFileRefusesLeavesEveryLineAsItWas) {
    Poste* w = OpenQuotation();
    ASSERT_NE(w, nullptr);
    sqlite3* raw = w->State().MinuteObjectDatabase->Conn()->Handle();
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER Refuse BEFORE UPDATE OF PricePerUnit ON Minute WHEN NEW.TaskIndex = "
                           "(SELECT TaskIndex FROM Minute WHERE Description = 'Tube 12' AND PricePerUnit = 9) BEGIN "
                           "SELECT RAISE(ABORT, 'disk full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    CarryOver([&](ReportData& d) {
        d.SSCheck1[3]->SetValue(1);
        ui::TestScript::Answer(ui::vbOK);
        d.Command1->Press();
        EXPECT_FALSE(d.Busy());
        EXPECT_TRUE(d.isVisible());
        EXPECT_TRUE(d.Command2->isVisible());
    });
    ASSERT_EQ(sqlite3_exec(raw, "DROP TRIGGER Refuse", nullptr, nullptr, nullptr), SQLITE_OK);
    ASSERT_EQ(ui::TestScript::Messages().size(), 1u) << testsupport::ScriptLog();
    EXPECT_TRUE(ui::TestScript::Messages().front().text.startsWith(
        QStringLiteral("Le report sur tout le devis n'a pas pu être enregistré : aucune ligne n'a été modifiée.")));
    EXPECT_EQ(Prices(w), (QStringList{"10", "5", "7", "8", "9"}));
    EXPECT_EQ(Marks(w).mid(1), (QStringList{"", "", ""}));
}

} // namespace
