// F3 and F9 on the build-up sheet: the next line holding a text in the chosen fields, and the
// next incomplete line, in the open task or the whole quotation, from the line under the cursor,
// wrapping once; the cursor put on the line found, its task's sheet laid when it is not.
#include "tests/quotewin/keys/KeysFixture.h"

#include "platform/db/Database.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/LineSearch.h"

namespace {

using testsupport::KeysFixture;
using namespace BuildUpFields;

// These tests drive the search keys and menu commands of the build-up sheet in a real window, and
// check the search and total functions beneath them on plain values. A fixture test stores its
// texts or figures in the Minute table, lays the sheet again, places the cursor, sets the global
// option bits and then sends the key or tool click. The outcome is read from the cursor, the
// logged messages and the shared Dialog variables. Those options and variables are global, so
// their values carry over from one step to the next unless a test sets them again.
class BuildUpFindTest : public KeysFixture {
protected:
    void TearDown() override {
        // Both options are globals that the tests overwrite, so they are put back here before the
        // base fixture closes down; otherwise the next test would start with the last case's bits.
        FindInMinuteColumns = 1;
        AnomalyCheckFlags = 35;
        KeysFixture::TearDown();
    }
    // Writes straight to the database, so a sheet already laid does not show the change until
    // Reopen. The values bind to the placeholders in the assignments first, and the task key and
    // line number come last to match the WHERE clause.
    static void Set(Poste* w, int task, int line, const QString& assignments, const QVariantList& values = {}) {
        QVariantList params = values;
        params << Key(task) << line;
        w->State().MinuteObjectDatabase->Execute(
            QStringLiteral("UPDATE Minute SET ") + assignments + QStringLiteral(" WHERE TaskIndex = ? AND LineNumber = ?"),
            params);
    }
    // Three tasks of four lines; the texts of the search on four of them.
    Poste* OpenTexts() {
        Poste* w = OpenBlocks(3, 4);
        if (!w)
            return nullptr;
        // Each text differs in case or ending, so one search for "cuivre" can tell the options
        // apart: "Cuivre" fails when case counts, "cuivres" fails as a whole word, and "CUIVRE"
        // passes as a whole word when case is ignored.
        Set(w, 1, 2, QStringLiteral("Description = ?"), {QStringLiteral("Tube Cuivre 12")});
        Set(w, 1, 4, QStringLiteral("Unit = ?"), {QStringLiteral("cuivres")});
        Set(w, 2, 3, QStringLiteral("Reference = ?"), {QStringLiteral("CUIVRE")});
        Set(w, 3, 1, QStringLiteral("Supplier = ?"), {QStringLiteral("Cuivrerie")});
        // The sheet was laid before the updates, so it is laid again from task 1 to show the new
        // texts.
        Reopen(w, 1);
        return w;
    }
    // The cursor on a line of the sheet, in the description's column.
    static void On(Poste* w, int task, int line) {
        const int row = RowOf(w, task, line);
        // RowOf gives 0 for a line that is not on the sheet. A failed assertion leaves only this
        // helper, not the calling test, which then goes on with the cursor where it was.
        ASSERT_GT(row, 0) << task << "." << line;
        Put(w, 2, row, w->BuildUp().ThePositionOfDescro);
    }
    // Where the cursor stands: "task.line@column"; the column as the field it shows.
    static QString Cursor(Poste* w) {
        const int row = Sheet(w).Row();
        const int col = Sheet(w).Col();
        // The column number stays as the field name when the cursor is in none of the four columns
        // below, so a wrong landing place still reads clearly in a failed comparison.
        QString field = QString::number(col);
        for (const auto& [f, name] : {std::pair{Description, "Description"}, std::pair{Unit, "Unit"},
                                      std::pair{Reference, "Reference"}, std::pair{Supplier, "Supplier"}})
            if (Col(w, f) == col)
                field = QString::fromLatin1(name);
        const QString task = TaskOf(w, row);
        // Stays 0 when the row belongs to none of the first three tasks.
        int number = 0;
        for (int t = 1; t <= 3; ++t)
            if (task == Key(t))
                number = t;
        return QStringLiteral("%1.%2@%3").arg(number).arg(LineOfRow(w, row)).arg(field);
    }
};

TEST(LineSearchTest, ATextIsFoundWithItsCaseRuleAndAsAWholeWordOnItsFirstOccurrence) {
    struct Case {
        const char* field;
        const char* text;
        bool matchCase, wholeWord, found;
    };
    // A letter, accented or not, or a digit next to the text makes it part of a longer word, so
    // "ment" in "Élément" and "2cuivre" fail, while the hyphen in "tôle-cuivre" ends a word. An
    // empty field or an empty text never matches.
    const Case cases[] = {
        {"Tube Cuivre 12", "cuivre", false, false, true},
        {"Tube Cuivre 12", "cuivre", true, false, false},
        {"Tube Cuivre 12", "Cuivre", true, true, true},
        {"cuivres", "cuivre", false, true, false},
        {"Élément", "élé", false, false, true},
        {"Élément", "ment", false, true, false},
        {"tôle-cuivre", "cuivre", false, true, true},
        {"2cuivre", "cuivre", false, true, false},
        // The whole-word test looks at the first occurrence only.
        {"cuivres cuivre", "cuivre", false, true, false},
        {"", "cuivre", false, false, false},
        {"cuivre", "", false, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineSearch::ContainsText(QString::fromUtf8(c.field), QString::fromUtf8(c.text), c.matchCase,
                                           c.wholeWord),
                  c.found)
            << c.field << " / " << c.text;
}

TEST(LineSearchTest, TheAnomaliesAreReportedInBitOrderAndUnknownBitsIgnored) {
    // A line with a time and a price but nothing else breaks every rule at once, so with all seven
    // bits set the message shows which rule is tested first, and with a single bit set it shows
    // that bit's own rule.
    LineSearch::LineFigures bare;
    bare.timePerUnit = 1;
    bare.pricePerUnit = 1;
    EXPECT_EQ(LineSearch::FirstAnomaly(bare, 127), QStringLiteral("Temps unitaire sans type d'heures !"));
    struct Case {
        int flags;
        const char* message;
    };
    const Case cases[] = {
        {2, "Montant unitaire sans type de fourniture !"}, {4, "Montant unitaire sans monnaie !"},
        {8, "Montant unitaire sans quantité !"},          {16, "Temps unitaire sans quantité !"},
        {32, "Ligne chiffrée sans description !"},         {64, "Ligne chiffrée sans référence !"},
        {2048 | 512, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LineSearch::FirstAnomaly(bare, c.flags), QString::fromUtf8(c.message)) << c.flags;
    LineSearch::LineFigures complete = bare;
    complete.timeKind = complete.supplyKind = complete.currency = 1;
    complete.quantity = 2;
    complete.description = QStringLiteral("Tube");
    complete.reference = QStringLiteral("R1");
    EXPECT_EQ(LineSearch::FirstAnomaly(complete, 127), QString());
    // With neither time nor price nothing is reported, although description, reference and
    // quantity are missing too: the rules apply to lines that carry a figure.
    LineSearch::LineFigures unpriced;
    EXPECT_EQ(LineSearch::FirstAnomaly(unpriced, 127), QString());
}

TEST(LineSearchTest, TheSellingTotalCountsEachPrintGroupAsItsRoundedUnitPriceTimesItsQuantity) {
    using L = LineSearch::PricedLine;
    // The mark on each line decides the grouping: a blank stands alone and adds its price whatever
    // its quantity, "F" opens a group and "G" continues it. The quantity of the line that opens
    // the group divides the sum; those of the later members are ignored.
    const QChar none(u' '), first(u'F'), member(u'G');
    // Two plain lines, a group of quantity 3 (sum 100 -> 33.33 each), a plain line.
    const std::vector<L> lines{{none, 1, 10}, {first, 3, 60}, {member, 5, 40}, {none, 2, 5}};
    // The group is rounded per unit before it is multiplied: 60 + 40 = 100, divided by 3 gives
    // 33.33, and times 3 gives 99.99 rather than 100. The last argument is the number of decimals,
    // and a negative one rounds to the left of the point.
    EXPECT_DOUBLE_EQ(LineSearch::SellingTotal(lines, 2, 2), 10 + 33.33 * 3 + 5);
    // Tens: 33.33 -> 30.
    EXPECT_DOUBLE_EQ(LineSearch::SellingTotal(lines, 2, -1), 10 + 30 * 3 + 5);
    // A range starting inside a group: its first member opens it with its own quantity.
    const std::vector<L> inside{{member, 4, 50}, {member, 9, 30}, {none, 1, 1}};
    // 50 + 30 = 80, divided by the first member's 4 gives 20 each, so the group counts 80; the
    // second member's 9 plays no part.
    EXPECT_DOUBLE_EQ(LineSearch::SellingTotal(inside, 2, 0), 20 * 4 + 1);
    // A group of quantity 0 counts once; a group closing the range is counted.
    const std::vector<L> zero{{first, 0, 7.4}};
    EXPECT_DOUBLE_EQ(LineSearch::SellingTotal(zero, 2, 0), 7);
    // Two groups one after the other: an "F" closes the open group.
    const std::vector<L> two{{first, 2, 11}, {first, 1, 3}};
    // 11 / 2 = 5.5 rounds to 6, times 2 is 12, plus 3 gives 15. Merged into one group the two
    // lines would give 14 / 2 × 2 = 14, so the figures tell the two readings apart.
    EXPECT_DOUBLE_EQ(LineSearch::SellingTotal(two, 2, 0), 6 * 2 + 3);
}

TEST_F(BuildUpFindTest, F3FindsTheTextInTheChosenFieldsInOrderWrappingInItsScope) {
    Poste* w = OpenTexts();
    ASSERT_NE(w, nullptr);
    w->State().SharedTextToFind = QStringLiteral("cuivre");
    const QString notInTask = QStringLiteral("Le texte : cuivre est introuvable dans la minute courante !");
    struct Case {
        int bits;
        int task, line;
        const char* found; // "task.line@field", or empty when a message says nothing was found
        QString message;
    };
    const Case cases[] = {
        {1, 1, 1, "1.2@Description", {}},
        {1 | 2, 1, 2, "1.4@Unit", {}},
        // The open task's last line wraps to its first lines.
        {1 | 2, 1, 4, "1.2@Description", {}},
        // The start line itself is never a match.
        {1, 1, 2, "", notInTask},
        {1 | 64, 1, 1, "", notInTask},
        {2 | 128, 1, 1, "", notInTask},
        {1 | 2 | 4 | 256, 1, 4, "2.3@Reference", {}},
        {16 | 256, 2, 3, "3.1@Supplier", {}},
        // The last task continues with the first one of the display order.
        {1 | 256, 3, 1, "1.2@Description", {}},
        {4 | 128 | 256, 2, 3, "", QStringLiteral("Le texte : cuivre est introuvable dans le devis !")},
    };
    for (const Case& c : cases) {
        // An earlier case may have opened another task or moved the sheet, so each case starts
        // again from the same layout.
        Reopen(w, 1);
        On(w, c.task, c.line);
        FindInMinuteColumns = int16_t(c.bits);
        ui::TestScript::ClearLog();
        // Taken after the cursor is placed and before the key, to prove that a failed search
        // leaves the cursor on its line and column.
        const QString before = Cursor(w);
        if (!c.message.isEmpty())
            ui::TestScript::Answer(ui::vbOK);
        Press(Qt::Key_F3);
        if (c.message.isEmpty()) {
            EXPECT_EQ(Cursor(w), QString::fromLatin1(c.found)) << c.bits << " from " << c.task << "." << c.line;
            EXPECT_TRUE(Messages().empty()) << c.bits;
        } else {
            EXPECT_EQ(Cursor(w), before) << c.bits;
            ASSERT_EQ(Messages().size(), 1u) << c.bits;
            EXPECT_EQ(Messages()[0], (std::pair{c.message, QString()})) << c.bits;
        }
        ExpectWindowsBack(w);
        EXPECT_TRUE(Sheet(w).RepaintOn());
    }
    // Only the case and whole-word boxes: nothing happens.
    On(w, 1, 1);
    // These bits only refine a search. With no field chosen there is nothing to look in, so the
    // key ends without even the "not found" message.
    FindInMinuteColumns = 64 | 128;
    ui::TestScript::ClearLog();
    Press(Qt::Key_F3);
    EXPECT_EQ(Cursor(w), QStringLiteral("1.1@Description"));
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BuildUpFindTest, AMatchInATaskNotLaidLaysTheSheetOnItAndOpensTheTask) {
    Poste* w = OpenTexts();
    ASSERT_NE(w, nullptr);
    w->State().SharedTextToFind = QStringLiteral("cuivre");
    // Laid from task 2 on: task 1 is not on the sheet.
    Reopen(w, 2);
    // Guards the premise: if task 1 were already laid, the search would find its row at once and
    // the relaying would go untested.
    ASSERT_EQ(RowOf(w, 1, 2), 0);
    On(w, 3, 1);
    FindInMinuteColumns = 1 | 256;
    Press(Qt::Key_F3);
    EXPECT_GT(RowOf(w, 1, 2), 0);
    EXPECT_EQ(Cursor(w), QStringLiteral("1.2@Description"));
    // The open task is held in the state, in the window's own slot and as the current record of
    // the line recordset. All three must follow the cursor to task 1, or later edits could work on
    // different tasks.
    EXPECT_EQ(w->State().TaskCurrentlyOpen, Key(1));
    EXPECT_EQ(w->OwnSlot()->CurrentTaskKeys, Key(1));
    EXPECT_EQ(TextOf(w->BuildUp().MRecordset->Fields(TaskIndex)), Key(1));
}

TEST_F(BuildUpFindTest, F9FindsTheNextIncompleteLineAndExaminesItsStartLineLast) {
    Poste* w = OpenBlocks(3, 4);
    ASSERT_NE(w, nullptr);
    // Gives every numbered line its kinds and reference, so that the two lines spoiled below are
    // the only incomplete ones and each expected stop has a single cause.
    w->State().MinuteObjectDatabase->Execute(
        QStringLiteral("UPDATE Minute SET TimeKind = 1, SupplyKind = 1, LocalDouble = 1, Reference = 'R' WHERE "
                       "LineNumber > 0"));
    // Both a time and a price without kind: the labour kind is reported first.
    Set(w, 1, 3, QStringLiteral("TimeKind = 0, SupplyKind = 0"));
    Set(w, 2, 2, QStringLiteral("Description = ''"));
    Reopen(w, 1);
    struct Case {
        int flags;
        int task, line;
        const char* found;
        const char* message;
    };
    // Bit 1024 keeps the search in the open task, and without it the whole quotation is walked,
    // the reverse of the F3 scope bit. From 1.3 with 35 the walk therefore reaches 2.2, and from
    // 2.2 it wraps round to 1.3, but with 1024 added it comes back to 1.3 itself.
    const Case cases[] = {
        {35 | 1024, 1, 1, "1.3", "Temps unitaire sans type d'heures !"},
        {2 | 1024, 1, 1, "1.3", "Montant unitaire sans type de fourniture !"},
        // The only anomaly of the task on the start line: the whole task is walked first.
        {35 | 1024, 1, 3, "1.3", "Temps unitaire sans type d'heures !"},
        {35, 1, 3, "2.2", "Ligne chiffrée sans description !"},
        {35, 2, 2, "1.3", "Temps unitaire sans type d'heures !"},
        {4 | 8 | 16 | 1024, 1, 1, "1.1", "Aucune anomalie rencontrée dans la minute courante !"},
        {4 | 8 | 16 | 64, 1, 1, "1.1", "Aucune anomalie rencontrée dans le devis !"},
    };
    for (const Case& c : cases) {
        Reopen(w, 1);
        On(w, c.task, c.line);
        const int column = Sheet(w).Col();
        AnomalyCheckFlags = int16_t(c.flags);
        ui::TestScript::ClearLog();
        // Unlike F3, this key ends with a message in each case, whether it found a line or not, so
        // an answer is always queued.
        ui::TestScript::Answer(ui::vbOK);
        Press(Qt::Key_F9);
        EXPECT_EQ(Cursor(w).section(QLatin1Char('@'), 0, 0), QString::fromLatin1(c.found)) << c.flags;
        // An anomaly belongs to the line and not to one field, so only the row changes, where F3
        // also moves to the column of the match.
        EXPECT_EQ(Sheet(w).Col(), column) << c.flags;
        ASSERT_EQ(Messages().size(), 1u) << c.flags;
        EXPECT_EQ(Messages()[0].first, QString::fromUtf8(c.message)) << c.flags;
        ExpectWindowsBack(w);
    }
}

} // namespace

namespace {

// Runs the menu commands that take a line selection, and builds on the find fixture to reuse its
// line updates, its cursor helpers and its reset of the global options.
class BuildUpCalcTest : public BuildUpFindTest {
protected:
    void TearDown() override {
        // The hook set by a test captures that test's local variables by reference, so it must not
        // outlive the test: a later call would reach variables that no longer exist.
        PosteBuildUpCommands::TroubleShootingsDialog = nullptr;
        BuildUpFindTest::TearDown();
    }
    void Click(const char* id) {
        main_->SSToolBarsMDIZX_ToolClick(main_->SSToolBarsMDIZX->Tools(QString::fromUtf8(id)));
        // Lets pending events run, so that the command's effects are in place before the test
        // looks at them.
        ui::DoEvents();
    }
    static void SelectLines(Poste* w, int first, int last) {
        Sheet(w).Selections().SetSelection(
            std::vector<sheet::Range>{sheet::Range::Rows(RowOf(w, 1, first), RowOf(w, 1, last))});
        ui::DoEvents();
    }
};

TEST_F(BuildUpCalcTest, TheAutomaticModificationsGetTheRequestOfTheSelectedLinesAndTheTask) {
    Poste* w = OpenBlocks(1, 12);
    ASSERT_NE(w, nullptr);
    On(w, 1, 5);
    SelectLines(w, 5, 9);
    Click("ID_Modificationsautomatiques");
    EXPECT_EQ(DialogText4, QStringLiteral("SI [Numéro_de_ligne] > 4 ET [Numéro_de_ligne] < 10 ALORS ;"));
    EXPECT_EQ(DialogText5, Key(1));
    EXPECT_EQ(DialogText6, w->windowTitle() + QStringLiteral(" [Minute]"));
    const std::vector<QString>& journal = w->CommandJournal();
    EXPECT_NE(std::find(journal.begin(), journal.end(), QStringLiteral("ModifAutomatique()")), journal.end());
    On(w, 1, 3);
    Click("ID_Modificationsautomatiques");
    // A lone cursor gives no line condition, so the request starts empty and the range of the
    // previous click must not linger in it.
    EXPECT_EQ(DialogText4, QStringLiteral("SI ;"));
    ExpectWindowsBack(w);
}

TEST_F(BuildUpCalcTest, TheAnomalySearchOfTheMenuAsksItsDialogAndOnlyCollapsesAWholeLineSelection) {
    Poste* w = OpenBlocks(2, 4);
    ASSERT_NE(w, nullptr);
    w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET TimeKind = 1, SupplyKind = 1"));
    Set(w, 2, 2, QStringLiteral("TimeKind = 0"));
    Reopen(w, 1);
    int dialogs = 0;
    QString answer;
    // Stands in for the dialog: it counts the calls and leaves the answer in DialogText1, where
    // the command reads it. An empty answer acts as Cancel and "OK" starts the search.
    PosteBuildUpCommands::TroubleShootingsDialog = [&] {
        ++dialogs;
        DialogText1 = answer;
    };
    AnomalyCheckFlags = 35;
    On(w, 1, 2);
    SelectLines(w, 2, 3);
    Click("ID_Rechercherdesanomalies");
    // A selection of whole lines uses up the first click: it shrinks to something other than whole
    // rows and no dialog is asked. The same click has to be repeated to reach the dialog.
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(Sheet(w).Selections().Selection().size(), 1u);
    EXPECT_FALSE(Sheet(w).Selections().Selection().front().IsWholeRows());
    // Cancelled: the cursor stays.
    ui::TestScript::ClearLog();
    Click("ID_Rechercherdesanomalies");
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(Cursor(w).section(QLatin1Char('@'), 0, 0), QStringLiteral("1.2"));
    answer = QStringLiteral("OK");
    ui::TestScript::Answer(ui::vbOK);
    Click("ID_Rechercherdesanomalies");
    EXPECT_EQ(dialogs, 2);
    // The flags hold no 1024, so the search leaves task 1, whose lines are complete, and stops on
    // the one line without a labour kind.
    EXPECT_EQ(Cursor(w).section(QLatin1Char('@'), 0, 0), QStringLiteral("2.2"));
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].first, QStringLiteral("Temps unitaire sans type d'heures !"));
    EXPECT_TRUE(DialogText1.isEmpty());
    ExpectWindowsBack(w);
}

TEST_F(BuildUpCalcTest, TheRecapHandsOverTheRangeAndItsSellingTotalWithItsPrintGroups) {
    Poste* w = OpenBlocks(1, 6);
    ASSERT_NE(w, nullptr);
    for (int line = 1; line <= 6; ++line)
        Set(w, 1, line, QStringLiteral("LineSellingPrice = ?"), {10.0 * line});
    // Lines 3 and 4 are a print group of quantity 3: 70 for 3, 23.33 each.
    Set(w, 1, 3, QStringLiteral("FreeField = '  F', Quantity = 3"));
    Set(w, 1, 4, QStringLiteral("FreeField = '  G'"));
    // The total is worked out only when the selling-price column shows, so the column gets a width
    // here; the end of the test takes it away again.
    w->OwnSlot()->MinuteColumns[28].width = 1000;
    Reopen(w, 1);
    struct Case {
        int rounding, first, last;
        double handedFirst, handedLast, total;
    };
    // Without a selection the range is handed over as 0 and 0 and the total covers the whole task:
    // 10 + 20 + 69.99 + 50 + 60 = 209.99. A selection made upwards, from 6 to 2, is handed over in
    // rising order.
    const Case cases[] = {
        {0, 0, 0, 0, 0, 10 + 20 + 23.33 * 3 + 50 + 60},
        // Tens: each of the group's units counts 20.
        {3, 0, 0, 0, 0, 10 + 20 + 20 * 3 + 50 + 60},
        // From inside the group: its member opens it with its own quantity.
        {0, 4, 6, 4, 6, 40 + 50 + 60},
        {0, 6, 2, 2, 6, 20 + 23.33 * 3 + 50 + 60},
    };
    for (const Case& c : cases) {
        w->SharedRoundedMinute = int16_t(c.rounding);
        On(w, 1, c.first > 0 ? c.first : 1);
        if (c.first > 0)
            Sheet(w).Selections().SetSelection(
                std::vector<sheet::Range>{sheet::Range::Rows(RowOf(w, 1, c.first), RowOf(w, 1, c.last))});
        std::array<double, 4> handed{};
        // The figures have to be read while the form is open, because the command sets them back
        // to 0 once it closes. Closing the form here lets the click return.
        ui::TestScript::AnswerForm(QStringLiteral("Recaps"), [&](QWidget& recap) {
            handed = {DialogNumber5, DialogNumber6, DialogNumber7, DialogNumber8};
            recap.close();
        });
        Click("ID_Statistiques");
        EXPECT_EQ(handed[0], c.handedFirst) << c.first;
        EXPECT_EQ(handed[1], c.handedLast) << c.first;
        EXPECT_NEAR(handed[2], c.total, 1e-6) << c.first << " " << c.rounding;
        EXPECT_EQ(handed[3], -1) << c.first;
        for (const double after : {DialogNumber5, DialogNumber6, DialogNumber7, DialogNumber8})
            EXPECT_EQ(after, 0) << c.first;
        ExpectWindowsBack(w);
    }
    // No selling-price column shown: no total handed over.
    w->OwnSlot()->MinuteColumns[28].width = 0;
    w->SharedRoundedMinute = 0;
    On(w, 1, 1);
    // Starts at -1 so that the 0 expected below proves the form opened and handed over a zero, and
    // is not just an untouched variable.
    double total = -1;
    ui::TestScript::AnswerForm(QStringLiteral("Recaps"), [&](QWidget& recap) {
        total = DialogNumber7;
        recap.close();
    });
    Click("ID_Statistiques");
    EXPECT_EQ(total, 0);
}

} // namespace
