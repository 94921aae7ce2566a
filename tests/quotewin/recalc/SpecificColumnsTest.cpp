#include "tests/quotewin/recalc/RecalcFixture.h"

#include "quotefile/forms/ScriptInHeader.h"
#include "quotewin/bill/BillFormatCommands.h"
#include "quotewin/bill/PosteBill.h"

#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <functional>

namespace {

using testsupport::NoMessageShown;
using testsupport::QuotationContent;
using testsupport::ScriptLog;

const QString SK = QStringLiteral("SupplyKind");
const QString TU = QStringLiteral("TimePerUnit");
const QString TK = QStringLiteral("TimeKind");
const QString Forced = QStringLiteral("FreeDouble2");

// The analysis columns of the bill's presentation sheet: from column AA on, a first row holding
// one of the eleven codes and a second row naming kinds ("ID:" and two digits a kind) receive, at
// each task's row, that amount of the task's lines over those kinds.
class SpecificColumnsTest : public testsupport::RecalcFixture {
protected:
    static constexpr int FirstColumn = 27;
    static constexpr int Remark = 40;

    // The first task priced by unit, the second by total for a quantity of 4.
    Poste* OpenTwo(const QString& name = QStringLiteral("Colonnes")) {
        QuotationContent c = Leaves(2);
        for (int k = 1; k <= 2; ++k)
            c.tasks[size_t(k)].dataIsWrong = true;
        c.tasks[2].quantity = 4;
        c.tasks[2].fields = {{QStringLiteral("WPRByTotal"), true}};
        c.lines.push_back(Line(First, 1, {{Qty, 2}, {Price, 10}, {SK, 1}, {TU, 1}, {TK, 2}}));
        c.lines.push_back(Line(First, 2, {{Qty, 1}, {Price, 5}, {SK, 3}}));
        c.lines.push_back(Line(First, 3, {{Qty, 2}, {Price, 1}, {SK, 1}, {Forced, 6}}));
        c.lines.push_back(Line(Second, 1, {{Qty, 1}, {TU, 3}, {TK, 2}}));
        Poste* w = OpenQuotation(c, name);
        if (!w)
            return nullptr;
        QuotationSlot& s = Slot();
        s.SupplyCoefficients.fill(1);
        s.LabourCoefficients.fill(1);
        s.SupplyCoefficients[1] = 1.2;
        s.LabourCoefficients[2] = 1.5;
        s.HourlyRateUnitsPerHour[2] = 1;
        s.HourlyRatesInBase[2] = 40;
        return w;
    }
    // A column of the presentation sheet with its code and its descriptor.
    static void Column(Poste* w, int column, const QString& code, const QString& descriptor) {
        Book(w).SetTextSRC(EditionSheet, 1, column, code);
        Book(w).SetTextSRC(EditionSheet, 2, column, descriptor);
    }
    // The presentation row of a task, as its row of the task sheet names it.
    static int EditionRow(Poste* w, int position) { return int(TaskCell(w, position, 12)); }
    static double Written(Poste* w, int position, int column) {
        return Book(w).NumberSRC(EditionSheet, EditionRow(w, position), column);
    }
};

TEST_F(SpecificColumnsTest, EachCodeAddsItsAmountOverTheKindsItNames) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    const struct {
        const char* code;
        double first, second;
    } cases[] = {
        {"FO-PR", 20 + 5 + 2, 0},
        {"FO-PV", 1.2 * 20 + 5 + 1.2 * 2, 0},
        {"FO-QT", 2 + 1 + 2, 1.0 / 4},
        {"FO-PF", 2 * 6, 0},
        {"MO-PR", 80, 120.0 / 4},
        {"MO-PV", 1.5 * 80, 1.5 * 120 / 4},
        {"MO-QT", 2 + 1 + 2, 1.0 / 4},
        {"MO-PF", 2 * 6, 0},
        {"MO-HR", 2, 3.0 / 4},
        {"MN-PR", 100 + 5 + 2, 120.0 / 4},
        {"MN-PV", 1.2 * 20 + 5 + 1.2 * 2 + 1.5 * 80, 1.5 * 120 / 4},
    };
    int column = FirstColumn;
    for (const auto& c : cases)
        Column(w, column++, QString::fromLatin1(c.code), QStringLiteral("ID:0001020304"));
    // Only the labour of kind 2, and a column of another heading.
    Column(w, column, QStringLiteral("MO-HR"), QStringLiteral("ID:02"));
    Column(w, Remark, QStringLiteral("Remarque"), QStringLiteral("ID:02"));
    for (int position : {1, 2})
        Book(w).SetTextSRC(EditionSheet, EditionRow(w, position), Remark, QStringLiteral("à voir"));

    RunInWindow(QStringLiteral("RECALCUL"));
    column = FirstColumn;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        // The coefficients come back from their single-precision fields.
        EXPECT_NEAR(Written(w, 1, column), c.first, 1e-5);
        EXPECT_NEAR(Written(w, 2, column), c.second, 1e-5);
        ++column;
    }
    EXPECT_DOUBLE_EQ(Written(w, 1, column), 2);
    for (int position : {1, 2})
        EXPECT_EQ(Book(w).TextSRC(EditionSheet, EditionRow(w, position), Remark), QStringLiteral("à voir"));
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
}

// A descriptor with a pair that is no number is reported once a run; its other kinds still count
// and the run goes on.
TEST_F(SpecificColumnsTest, ABadDescriptorIsReportedOnce) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    Column(w, FirstColumn, QStringLiteral("MO-HR"), QStringLiteral("ID:0A02"));
    Column(w, FirstColumn + 1, QStringLiteral("FO-PR"), QStringLiteral("ID:x1"));
    RunInWindow(QStringLiteral("RECALCUL"), {ui::vbOK});
    ExpectOnlyMessage(QStringLiteral("Erreur rencontrée dans le descripteur de la colonne AA.\r\rRedéfinissez "
                                     "cette colonne !"),
                      ui::vbCritical);
    EXPECT_DOUBLE_EQ(Written(w, 1, FirstColumn), 2);
    EXPECT_DOUBLE_EQ(Written(w, 2, FirstColumn), 3.0 / 4);
    EXPECT_DOUBLE_EQ(TaskField(w, Second, QStringLiteral("WPRPRDataFromMinute")).toDouble(), 120);
}

// A task whose presentation row cannot be found ends the walk after it, with one message.
TEST_F(SpecificColumnsTest, AColumnThatCannotBeWrittenEndsTheWalk) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    Column(w, FirstColumn, QStringLiteral("MO-HR"), QStringLiteral("ID:02"));
    Book(w).SetTextSRC(TaskSheet, 1 + 3, 12, QStringLiteral("ligne"));
    RunInWindow(QStringLiteral("RECALCUL"), {ui::vbOK});
    const std::vector<ui::DialogRecord> messages = ui::TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("Erreur rencontrée à l'écritutes des colonnes spécifiques.\r\rVérifiez "
                                               "redéfinissez vos colonnes et réindexez éventuellement le devis."));
    EXPECT_EQ(messages[0].title, QStringLiteral("PROBLEME SUR LES COLONNES SPECIFIQUES"));
    EXPECT_EQ(messages[0].icon, ui::vbCritical);
    EXPECT_DOUBLE_EQ(Priced(w, First), 27);
    EXPECT_DOUBLE_EQ(Priced(w, Second), 0);
}

} // namespace

namespace {

// The dialog of a specific-data column on its request texts, answered by `act`.
void AskDialog(const QString& code, const QString& types, const std::function<void(ScriptInHeader&)>& act,
               bool checkBox = false) {
    DialogText1.clear();
    DialogText2 = code;
    DialogText3 = types;
    ScriptInHeader dialog(nullptr, checkBox);
    act(dialog);
}

QStringList Items(const QListWidget& list) {
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts << list.item(i)->text();
    return texts;
}

int CheckedOption(const ScriptInHeader& d) {
    for (int i = 0; i < 11; ++i)
        if (d.Option1[size_t(i)]->isChecked())
            return i;
    return -1;
}

void Choose(ScriptInHeader& d, std::initializer_list<int> numbers) {
    for (int n : numbers)
        for (int i = 0; i < d.List1->count(); ++i)
            if (d.List1->item(i)->text().mid(d.List1->item(i)->text().indexOf(QLatin1Char(' ')) + 1, 2).toInt() == n)
                d.List1->item(i)->setSelected(true);
    d.MoveRight->click();
}

} // namespace

TEST_F(SpecificColumnsTest, TheDialogRestoresItsRequestAndAnswersTheChosenTypesInOrder) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    QuotationSlot& s = Slot();
    s.HourlyRateNames[5] = QStringLiteral("[Heure] Plombier");
    s.SupplyKindNames[1] = QStringLiteral("Cuivre");
    const QString plumber = QStringLiteral("Mo 05 (HR) [Heure] Plombier");
    const struct {
        const char* code;
        const char* types;
        int option;
        QStringList chosen;
    } cases[] = {
        {"mo-hr", "ID:0005", 6, {QStringLiteral("Mo 00 (HR) Type non spécifié"), plumber}},
        {"WF-HR", "ID:05", 6, {plumber}},
        {"FO+PR", "ID:01", 0, {}},
        {"FO-PR", "ID:0", 0, {}},
        {"FO-PV", "ID:0x", 0, {}},
        {"Poids", "ID:01", 0, {}},
        {"", "", 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        AskDialog(QString::fromLatin1(c.code), QString::fromLatin1(c.types), [&](ScriptInHeader& d) {
            EXPECT_EQ(CheckedOption(d), c.option);
            EXPECT_EQ(Items(*d.List2), c.chosen);
            EXPECT_EQ(d.List1->count() + d.List2->count(), 100);
            EXPECT_FALSE(d.Check1->isVisibleTo(&d));
            EXPECT_TRUE(DialogText1.isEmpty());
        });
    }
    // The labels of each kind of option.
    EXPECT_EQ(ScriptInHeader::Labels(4).first(), QStringLiteral("Monnaie 00 (PR) Monnaie Non spécifiée"));
    EXPECT_EQ(ScriptInHeader::Labels(2)[5], QStringLiteral("Mo 05 (PR) [Heure] Plombier"));
    EXPECT_EQ(ScriptInHeader::Labels(0)[1], QStringLiteral("Fo 01 (PR) Cuivre"));
    EXPECT_EQ(ScriptInHeader::Labels(9)[0], QStringLiteral("Mo 00 (QT) Type non spécifié"));

    // Answers: types chosen in any order come sorted; all of them; none; the other separator.
    const struct {
        int option;
        std::vector<int> chosen;
        bool checkBox, ticked;
        const char* answer;
        const char* code;
        QString types;
    } answers[] = {
        {0, {7, 1, 12}, false, false, "OK", "FO-PR", QStringLiteral("ID:010712")},
        {7, {3}, true, false, "OK", "FO+PF", QStringLiteral("ID:03")},
        {7, {3}, true, true, "OK", "FO-PF", QStringLiteral("ID:03")},
        {10, {}, false, false, "", "", QString()},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.code);
        AskDialog(QString(), QString(), [&](ScriptInHeader& d) {
            d.Option1[size_t(a.option)]->click();
            for (int n : a.chosen)
                Choose(d, {n});
            d.Check1->setChecked(a.ticked);
            d.Validate->click();
        }, a.checkBox);
        EXPECT_EQ(DialogText1, QString::fromLatin1(a.answer));
        if (*a.answer) {
            EXPECT_EQ(DialogText2, QString::fromLatin1(a.code));
            EXPECT_EQ(DialogText3, a.types);
        }
    }
    AskDialog(QString(), QString(), [&](ScriptInHeader& d) {
        d.List1->selectAll();
        d.MoveRight->click();
        d.Validate->click();
    });
    EXPECT_EQ(DialogText3.size(), 203);
    EXPECT_TRUE(DialogText3.startsWith(QStringLiteral("ID:000102")));
    // "<<" gives a type back.
    AskDialog(QStringLiteral("FO-PR"), QStringLiteral("ID:0102"), [&](ScriptInHeader& d) {
        d.List2->item(0)->setSelected(true);
        d.MoveLeft->click();
        EXPECT_EQ(Items(*d.List2), QStringList{ScriptInHeader::Labels(0)[2]});
        EXPECT_EQ(d.List1->count(), 99);
    });
}

// The tool of the bill: refused left of AA; on AA the warning the first time, the dialog on the
// column's texts, the column's look, the old figures cleared, then filled by the recalculation.
TEST_F(SpecificColumnsTest, TheToolPlacesASpecificColumnThatTheRecalculationFills) {
    Poste* w = OpenTwo();
    ASSERT_NE(w, nullptr);
    w->MenuStrip(QStringLiteral("B"));
    sheet::Workbook& book = Book(w);
    book.SetSheet(EditionSheet);
    book.SetActiveCell(3, 26, EditionSheet);
    ui::TestScript::Answer(ui::vbOK);
    w->Bill().FormatCommands().AssignSpecCols();
    ExpectOnlyMessage(QStringLiteral("L'implantation de colonnes spécifiques n'est possible qu'à partir de la colonne AA !"),
                      ui::vbInformation);
    ui::TestScript::ClearLog();
    book.SetActiveCell(3, FirstColumn, EditionSheet);
    const int row = EditionRow(w, 1);
    book.SetNumberSRC(EditionSheet, row, FirstColumn, 99);
    for (int time = 0; time < 2; ++time) {
        SCOPED_TRACE(time);
        if (time == 0)
            ui::TestScript::Answer(ui::vbOK);
        ui::TestScript::AnswerFormAs<ScriptInHeader>([time](ScriptInHeader& d) {
            EXPECT_EQ(CheckedOption(d), 0);
            EXPECT_EQ(d.List2->count(), time);
            if (time == 0)
                Choose(d, {1});
            d.Validate->click();
        });
        w->Bill().FormatCommands().AssignSpecCols();
        EXPECT_EQ(ui::TestScript::MessageTexts().size(), 1u);
        EXPECT_EQ(book.TextSRC(EditionSheet, 1, FirstColumn), QStringLiteral("FO-PR"));
        EXPECT_EQ(book.TextSRC(EditionSheet, 2, FirstColumn), QStringLiteral("ID:01"));
        EXPECT_EQ(book.TypeSRC(EditionSheet, row, FirstColumn), sheet::CellKind::Empty);
        EXPECT_EQ(book.Formats().NumberFormatSRC(EditionSheet, row, FirstColumn), QStringLiteral("0.00"));
        EXPECT_EQ(
            book.Formats().Resolve(book.Formats().FormatSRC(EditionSheet, 1, FirstColumn).fill.foreground),
            255);
    }
    RunInWindow(QStringLiteral("RECALCUL"));
    // Supply kind 1 of the first task: 2 × 10 and 2 × 1 at cost.
    EXPECT_NEAR(Written(w, 1, FirstColumn), 22, 1e-6);
}
