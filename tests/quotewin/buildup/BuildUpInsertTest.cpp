/*
 * Checks, in a real quotation window, how records from a transfer file become build-up lines of a
 * task. A test writes the file into the temp folder, puts the cursor on a line of task 1 and lets
 * Insert call MinuteInsertArticles; it then compares the stored lines, the sheet cells and the
 * message boxes with what the records should give. The file has one fixed name, so an insertion
 * reads whatever was written last. Where messages are checked, the log is cleared and the answers
 * are queued before the call, because the checks read everything logged since.
 */
#include "tests/quotewin/buildup/BuildUpFixture.h"
#include "tests/quotewin/editing/EditingFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/layouts/ForMainOnly_MinuteGrid.h"

namespace {

using namespace BuildUpFields;
using testsupport::Keyboard;

// The first line of a transfer file. A file that starts with another text is refused with a
// message, as TransferFilesThatAreNotWhole checks.
const QString kHeader = QStringLiteral("Buffer to transfer data from articles database to minute");

// An article as the article window writes it: 16 lines.
struct Article {
    // Values are held as text, the way the file carries them. A test sets just the fields it is
    // about; the defaults give a line of quantity 1 at price 10, without discount or time.
    QString description = QStringLiteral("Article");
    QString reference = QStringLiteral("REF");
    QString familly = QStringLiteral("FAM");
    QString currency = QString();
    QString price = QStringLiteral("10");
    QString discount = QStringLiteral("0");
    QString quantity = QStringLiteral("1");
    QString timeKind = QStringLiteral("0");
    QString time = QStringLiteral("0");
    // The order is the format: a record has no field names, so a value moved here lands in another
    // field. Time comes before its kind, unlike the declarations above; the 14th value comes back
    // as ArticleDate and the 15th is the quantity.
    QStringList Lines() const {
        return {description, reference, familly, QStringLiteral("USR"), QStringLiteral("ACME"), QStringLiteral("m2"),
                currency,    QStringLiteral("1"), time, timeKind, price, discount, QString(), QStringLiteral("45000.5"),
                quantity,    QStringLiteral("0")};
    }
};

// A group line as the group window writes it: 15 lines, the first by position.
QStringList GroupLine(double quantity, int path, const QString& base, const QString& description,
                      const QString& familly, const QString& time = QStringLiteral("2")) {
    // Fixed columns: the quantity fills 10 characters, then a space, the path number in 2, 7
    // spaces, the base in 80, and the description from offset 100 on. Quantity 2 with path 3 puts
    // the 2 at offset 0 and the 3 at offset 12. Padding does not shorten, so a base over 80
    // characters would push the description out of its place.
    QString first = QString::number(quantity).leftJustified(10, u' ') + QLatin1Char(' ') +
                    QString::number(path).rightJustified(2, u' ') + QString(7, u' ') + base.leftJustified(80, u' ') +
                    description;
    // One line fewer than an article, as the quantity travels in the first line. Time kind 1 is
    // fixed, so a stored time of 0 can only come from the insertion and not from the record.
    return {first,    QStringLiteral("G-REF"), familly, QString(), QString(), QStringLiteral("u"), QString(),
            QStringLiteral("0"), time, QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("0"), QString(),
            QStringLiteral("45000"), QStringLiteral("0")};
}

// How the windows ask for an insertion.
struct Insertion {
    bool group = false;
    // Takes the discount off the unit price and stores a discount of 0, instead of keeping the two
    // apart.
    bool noPriceOff = false;
    bool replace = false;
    bool virtualBase = false;
    // The name is handed over inside double quotes; the stored DatabaseSource has it without them.
    QString base = QStringLiteral("\"01 - ARTICLES.ZXB\"");
};

// Lines that the article and group windows hand over through the transfer file, inserted into
// the sheet of task 1 (lines "Brique" and "Mortier") in the real window.
class BuildUpInsertTest : public testsupport::BuildUpFixture {
protected:
    void SetUp() override {
        BuildUpFixture::SetUp();
        Keyboard::Show(*main_);
    }
    // Null when the quotation did not open, so callers assert on the result before using it.
    // Otherwise the sheet of task 1 is on view and agrees with the stored lines.
    Poste* Opened() {
        testsupport::QuotationContent content;
        content.tasks = Tasks(2);
        content.lines = {Line(1, 0), Line(1, 1, QStringLiteral("Brique"), 10, 1), Line(1, 2, QStringLiteral("Mortier"), 5, 2),
                         Line(2, 0), Line(2, 1, QStringLiteral("Dalle"), 7, 3)};
        Poste* w = OpenLines(content);
        if (!w)
            return nullptr;
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        // The position in the list is what a line stores: an article in this currency gets
        // LocalDouble 3.
        slot.CurrencyCodes[3] = QStringLiteral("USD");
        // The part in brackets is the unit: a line of time kind 1 gets "Heure" as its TimeUnit.
        slot.HourlyRateNames[1] = QStringLiteral("[Heure] Maçon");
        ShowSheet(w, 1);
        // Mortier gets quantity 4 while Brique keeps the 1 that Line gives, so a test can tell
        // whose quantity a replaced line kept.
        w->State().MinuteObjectDatabase->Execute(
            QStringLiteral("UPDATE Minute SET Quantity = 4 WHERE TaskIndex = ? AND LineNumber = 2"), {Key(1)});
        // The update went straight to the database, past the sheet that was already on view; the
        // reload makes the sheet show quantity 4.
        ForMainOnly::ReloadMinuteGrid(*w, RowOf(w, 1, 1), Col(w, Description), false, 0, 0, QString());
        return w;
    }
    static void WriteFile(const QStringList& lines) {
        fs::WriteTextLines(TempFolder + QStringLiteral("ZXArticl.TMP"), lines);
    }
    // Writes the header, the number of articles, then their records: two articles make 2 + 2 × 16
    // = 34 lines.
    static void WriteArticles(const std::vector<Article>& articles, int count = -1) {
        QStringList lines = {kHeader, QString::number(count < 0 ? int(articles.size()) : count)};
        for (const Article& a : articles)
            lines << a.Lines();
        WriteFile(lines);
    }
    // Inserts at a line of task 1; with atLine 0 the cursor and the selection stay as the test
    // placed them. The row is looked up in the sheet, so the line must be on view.
    static bool Insert(Poste* w, int atLine, const Insertion& how = Insertion()) {
        if (atLine > 0)
            Sheet(w).SetActiveCell(RowOf(w, 1, atLine), Col(w, Description));
        bool group = how.group, noPriceOff = how.noPriceOff, replace = how.replace, vdb = how.virtualBase;
        // The call reports through its last argument; starting from false, a call that leaves it
        // alone counts as failed.
        bool succeeded = false;
        QString one, bookmark, base = how.base, file = QStringLiteral("ZXArticl.TMP");
        int32_t current = 0;
        w->BuildUp().MinuteInsertArticles(group, noPriceOff, one, bookmark, current, replace, base, file, vdb, succeeded);
        return succeeded;
    }
};

// Articles become lines before the cursor line, with the fields of their record; the line numbers
// follow each other.
TEST_F(BuildUpInsertTest, ArticlesBecomeLinesBeforeTheCursorLine) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Article first;
    // Double quotes in a description are stored as apostrophes, as the list of lines below
    // expects.
    first.description = QStringLiteral("Tube \"cuivre\"");
    // Lower case on purpose: it must still match the "USD" of the slot.
    first.currency = QStringLiteral("usd");
    first.price = QStringLiteral("12.5");
    first.timeKind = QStringLiteral("1");
    first.time = QStringLiteral("0.5");
    Article second;
    second.description = QStringLiteral("Coude");
    second.quantity = QStringLiteral("3");
    WriteArticles({first, second});
    ui::TestScript::ClearLog();
    EXPECT_TRUE(Insert(w, 2));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
    EXPECT_EQ(LinesOf(w, 1), (QStringList{QStringLiteral("0:Tâche 1"), QStringLiteral("1:Brique"),
                                          QStringLiteral("2:Tube 'cuivre'"), QStringLiteral("3:Coude"),
                                          QStringLiteral("4:Mortier")}));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("LocalDouble")).toInt(), 3);
    EXPECT_DOUBLE_EQ(Stored(w, 1, 2, QStringLiteral("PricePerUnit")).toDouble(), 12.5);
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("TimeUnit")).toString(), QStringLiteral("Heure"));
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("DatabaseSource")).toString(), QStringLiteral("01 - ARTICLES.ZXB"));
    EXPECT_DOUBLE_EQ(Stored(w, 1, 3, QStringLiteral("Quantity")).toDouble(), 3);
    EXPECT_DOUBLE_EQ(Stored(w, 1, 2, QStringLiteral("ArticleDate")).toDouble(), 45000.5);
    // The sheet shows them, priced.
    EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 3), Col(w, Description)), QStringLiteral("Coude"));
    // Priced from the record: quantity 3 at 10 gives 30.
    EXPECT_DOUBLE_EQ(Stored(w, 1, 3, QStringLiteral("TotalSupply")).toDouble(), 30);
}

// Whether or not the inserted quantities ask for a recalculation, the sheet shows the inserted
// lines once the insertion is over and the cursor stays on the row where they went in.
TEST_F(BuildUpInsertTest, TheSheetShowsTheInsertedLinesWithOrWithoutARecalculation) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    // Starts from a known state, so that the check after each insertion shows that none left the
    // flag set.
    w->BuildUp().MinuteInErrorCalc = false;
    // Without a quantity, then with one: each goes in before line 2, which the one before became.
    const std::vector<std::pair<QString, double>> cases = {{QStringLiteral("0"), 0}, {QStringLiteral("2"), 20}};
    for (const auto& [quantity, supply] : cases) {
        SCOPED_TRACE(quantity.toStdString());
        Article a;
        a.description = QStringLiteral("Enduit ") + quantity;
        a.quantity = quantity;
        WriteArticles({a});
        ui::TestScript::ClearLog();
        ASSERT_TRUE(Insert(w, 2));
        EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 2), Col(w, Description)), a.description);
        EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 1), Col(w, Description)), QStringLiteral("Brique"));
        EXPECT_EQ(Sheet(w).Row(), RowOf(w, 1, 2));
        EXPECT_FALSE(w->BuildUp().MinuteInErrorCalc);
        EXPECT_DOUBLE_EQ(Stored(w, 1, 2, QStringLiteral("TotalSupply")).toDouble(), supply);
    }
    EXPECT_EQ(Sheet(w).TextSRC(1, RowOf(w, 1, 3), Col(w, Description)), QStringLiteral("Enduit 0"));
}

// The program's own warnings, not the platform plugin's.
QStringList gWarnings;
// Qt takes a plain function as handler, which cannot carry a list of its own; hence the global
// one. Messages with no category, or one that does not start with "zx6", are dropped.
void KeepWarning(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type >= QtWarningMsg && context.category && QByteArray(context.category).startsWith("zx6"))
        gWarnings << message;
}

// The undo of an insertion takes the inserted lines back, the line under the cursor among them:
// the sheet shows the task as it was, and the line cursor goes back onto a line that is still
// there without ever being read on one that is gone.
TEST_F(BuildUpInsertTest, TheUndoOfAnInsertionTakesTheLinesBackAndTheCursorOntoALineStillThere) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Article a, b;
    a.description = QStringLiteral("Enduit");
    b.description = QStringLiteral("Treillis");
    WriteArticles({a, b});
    ui::TestScript::ClearLog();
    Sheet(w).SetActiveCell(RowOf(w, 1, 2), Col(w, Description));
    w->CommitAndBeginTrans(false, QStringLiteral("Importer article(s)"));
    ASSERT_TRUE(Insert(w, 0));
    ASSERT_EQ(LinesOf(w, 1), (QStringList{QStringLiteral("0:Tâche 1"), QStringLiteral("1:Brique"),
                                          QStringLiteral("2:Enduit"), QStringLiteral("3:Treillis"),
                                          QStringLiteral("4:Mortier")}));
    gWarnings.clear();
    // Installed around the rollback alone, so the list holds nothing from the insertion; the
    // earlier handler is put back before the checks.
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarning);
    w->RollBackTheTrans();
    qInstallMessageHandler(previous);
    EXPECT_EQ(gWarnings, QStringList{});
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
    EXPECT_EQ(LinesOf(w, 1), (QStringList{QStringLiteral("0:Tâche 1"), QStringLiteral("1:Brique"),
                                          QStringLiteral("2:Mortier")}));
    EXPECT_EQ(Sheet(w).TextSRC(1, Sheet(w).Row(), Col(w, Description)), QStringLiteral("Mortier"));
    EXPECT_EQ(w->BuildUp().MRecordset->Fields(QStringLiteral("LineNumber")).Value().toInt(), 2);
}

// An unknown currency takes line 99 with one message for the insertion and marks the sheet for
// recalculation; with the discount folded into the price, 200 less 10 % gives 180.
TEST_F(BuildUpInsertTest, CurrenciesAndDiscountsOfTheRecords) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Article a, b, c;
    // Two records with the same unknown code, yet a single answer is queued below and a single
    // message expected.
    a.currency = b.currency = QStringLiteral("XYZ");
    c.price = QStringLiteral("200");
    c.discount = QStringLiteral("10");
    WriteArticles({a, b, c});
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    Insertion how;
    how.noPriceOff = true;
    EXPECT_TRUE(Insert(w, 1, how));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("La monnaie spécifiée dans la base de données (XYZ) n'existe pas dans la "
                                              "rubrique 'Taux de change'.\r\rAjoutez la et ré-importez les articles si "
                                              "besoin ! \rLa monnaie N°99 va être affectée aux articles en cause."),
                               QStringLiteral("ATTENTION")}}));
    EXPECT_EQ(Stored(w, 1, 1, QStringLiteral("LocalDouble")).toInt(), 99);
    EXPECT_EQ(Stored(w, 1, 2, QStringLiteral("LocalDouble")).toInt(), 99);
    // 200 − 200 × 10 / 100 = 180. The stored discount must then be 0, or the 10 % would come off a
    // second time.
    EXPECT_DOUBLE_EQ(Stored(w, 1, 3, QStringLiteral("PricePerUnit")).toDouble(), 180);
    EXPECT_DOUBLE_EQ(Stored(w, 1, 3, QStringLiteral("PriceOff")).toDouble(), 0);
    EXPECT_EQ(Stored(w, 1, 4, QStringLiteral("Description")).toString(), QStringLiteral("Brique"));
}

// Replacing the selected lines keeps their quantities: without a question for one line replaced by
// one article of quantity 1, after one question otherwise.
TEST_F(BuildUpInsertTest, ReplacingTheSelectionKeepsItsQuantities) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    Article one;
    one.description = QStringLiteral("Neuf");
    // One article of quantity 1 for one line, so no answer is queued: a question here would show
    // up in the message check.
    WriteArticles({one});
    Insertion how;
    how.replace = true;
    ui::TestScript::ClearLog();
    EXPECT_TRUE(Insert(w, 2, how));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());
    EXPECT_EQ(LinesOf(w, 1), (QStringList{QStringLiteral("0:Tâche 1"), QStringLiteral("1:Brique"), QStringLiteral("2:Neuf")}));
    // The 4 that Opened gave to Mortier, not the article's 1.
    EXPECT_DOUBLE_EQ(Stored(w, 1, 2, QStringLiteral("Quantity")).toDouble(), 4);

    Article a, b;
    a.description = QStringLiteral("A");
    b.description = QStringLiteral("B");
    // A 7 that neither replaced line has, so a quantity taken from the articles would show.
    a.quantity = b.quantity = QStringLiteral("7");
    WriteArticles({a, b});
    Sheet(w).Selections().SetSelection(RowOf(w, 1, 1), 1, RowOf(w, 1, 2), 256);
    Sheet(w).SetActiveCell(RowOf(w, 1, 1), Col(w, Description));
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbYes);
    EXPECT_TRUE(Insert(w, 0, how));
    EXPECT_EQ(Messages(), (std::vector<std::pair<QString, QString>>{
                              {QStringLiteral("Souhaitez vous conserver les quantités présentes sur les lignes de "
                                              "minutes sélectionnées ?"),
                               QStringLiteral("Conserver les quantités ?")}}));
    // Every line was replaced: the deletion left the empty line 1 that a task keeps, after the new ones.
    EXPECT_EQ(LinesOf(w, 1), (QStringList{QStringLiteral("0:Tâche 1"), QStringLiteral("1:A"), QStringLiteral("2:B"),
                                          QStringLiteral("3:")}));
    // Quantities are kept in order of position: A takes the 1 of Brique, B the 4 that "Neuf" had
    // kept from Mortier.
    EXPECT_DOUBLE_EQ(Stored(w, 1, 1, QStringLiteral("Quantity")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(Stored(w, 1, 2, QStringLiteral("Quantity")).toDouble(), 4);
}

// Group lines: their attributes by family and option, the lines without labour, their base.
TEST_F(BuildUpInsertTest, GroupLinesAndTheirAttributes) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    struct Case {
        int options;
        const char* title;
        const char* amount;
        const char* article;
    };
    // FreeField is compared by position, so the spaces count. Option 16 fills the third character,
    // F for the amount line and G for the plain article, and leaves the title line as it was; the
    // X in sixth place stands on title and amount lines under both options.
    for (const Case& c : {Case{0, "     X", "     X", ""}, Case{16, "     X", "  F  X", "  G   "}}) {
        GroupInsertOptions = int16_t(c.options);
        QStringList lines = {kHeader, QStringLiteral("4")};
        lines << GroupLine(1, 0, QString(), QStringLiteral("Titre"), QStringLiteral("TITRE DE GROUPE"))
              << GroupLine(1, 0, QString(), QStringLiteral("Montant"), QStringLiteral("montant de groupe"))
              << GroupLine(2, 3, QStringLiteral("BASE.ZXB"), QStringLiteral("Vis{{[]}}"), QStringLiteral("QUINC"))
              << GroupLine(1, 2, QStringLiteral("..\\AUTRE.ZXB"), QStringLiteral("Cheville"), QStringLiteral("QUINC"));
        WriteFile(lines);
        const db::DatabasePtr& d = w->State().MinuteObjectDatabase;
        // Brings the task back to Brique and Mortier for each pass, or the second would start with
        // the lines the first one inserted.
        d->Execute(QStringLiteral("DELETE FROM Minute WHERE TaskIndex = ? AND LineNumber >= 2"), {Key(1)});
        d->Execute(QStringLiteral("INSERT INTO Minute (TaskIndex, LineNumber, Description, Unit, TimeUnit, Supplier, "
                                  "Reference, Familly, UserDefinedField, DatabaseSource, FreeField, IndexForWholeMinute) "
                                  "VALUES (?, 2, 'Mortier', '', '', '', '', '', '', '', '', 0)"),
                   {Key(1)});
        ForMainOnly::ReloadMinuteGrid(*w, RowOf(w, 1, 1), Col(w, Description), false, 0, 0, QString());
        ui::TestScript::ClearLog();
        ui::TestScript::Answer(ui::vbOK);
        Insertion how;
        how.group = true;
        EXPECT_TRUE(Insert(w, 2, how));
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  QStringList{QStringLiteral("La base d'origine d'une ligne du groupe (..\\AUTRE.ZXB) n'est pas un "
                                             "simple nom de fichier : la ligne est insérée sans base d'origine.")})
            << c.options;
        const auto attributes = [&](int line) { return Stored(w, 1, line, QStringLiteral("FreeField")).toString(); };
        EXPECT_EQ(attributes(2), QString::fromLatin1(c.title)) << c.options;
        EXPECT_EQ(attributes(3), QString::fromLatin1(c.amount)) << c.options;
        EXPECT_EQ(attributes(4), QString::fromLatin1(c.article)) << c.options;
        // The ending "{{[]}}" is not stored. This line also loses its labour: time 0 and kind 0,
        // although the record says 2 and 1, while "Cheville" keeps its 2.
        EXPECT_EQ(Stored(w, 1, 4, QStringLiteral("Description")).toString(), QStringLiteral("Vis"));
        EXPECT_DOUBLE_EQ(Stored(w, 1, 4, QStringLiteral("TimePerUnit")).toDouble(), 0);
        EXPECT_EQ(Stored(w, 1, 4, QStringLiteral("TimeKind")).toInt(), 0);
        EXPECT_DOUBLE_EQ(Stored(w, 1, 5, QStringLiteral("TimePerUnit")).toDouble(), 2);
        EXPECT_DOUBLE_EQ(Stored(w, 1, 4, QStringLiteral("Quantity")).toDouble(), 2);
        // Path number 3 and the base name are joined, the number written with two digits.
        EXPECT_EQ(Stored(w, 1, 4, QStringLiteral("DatabaseSource")).toString(), QStringLiteral("03 - BASE.ZXB"));
        // The base with a folder part is the one the message is about: its line goes in, but
        // without a source.
        EXPECT_TRUE(Stored(w, 1, 5, QStringLiteral("DatabaseSource")).toString().isEmpty());
        // Four lines went in before Mortier: 2 + 4 = 6.
        EXPECT_EQ(Stored(w, 1, 6, QStringLiteral("Description")).toString(), QStringLiteral("Mortier"));
    }
    // The option is a global that outlives the test; left at 16, it would reach later tests in the
    // same run.
    GroupInsertOptions = 0;
}

// Files that are missing, foreign, empty or cut short: nothing, nothing with a message, a reload,
// the complete records only, the line numbers without gaps.
TEST_F(BuildUpInsertTest, TransferFilesThatAreNotWhole) {
    Poste* w = Opened();
    ASSERT_NE(w, nullptr);
    const QString path = TempFolder + QStringLiteral("ZXArticl.TMP");
    // The first case needs the file to be absent, and an earlier test may have written one. The
    // call then fails without any message.
    if (fs::FileExists(path))
        fs::Kill(path);
    ui::TestScript::ClearLog();
    EXPECT_FALSE(Insert(w, 1));
    EXPECT_TRUE(ui::TestScript::MessageTexts().isEmpty());

    const QStringList article = Article().Lines();
    struct Case {
        const char* name;
        QStringList lines;
        // True does not mean that lines went in: an announced count of 0 succeeds with none.
        bool succeeded;
        int inserted;
        // Marks the files that are refused: their case queues an answer and expects the one
        // message.
        bool foreign;
    };
    const Case cases[] = {
        {"another first line", QStringList{QStringLiteral("Autre chose"), QStringLiteral("1")} + article, false, 0, true},
        {"a count that is no number", QStringList{kHeader, QStringLiteral("un")} + article, false, 0, true},
        {"a count of 0", QStringList{kHeader, QStringLiteral("0")}, true, 0, false},
        {"cut in the middle of the second record",
         QStringList{kHeader, QStringLiteral("2")} + article + article.mid(0, 7), true, 1, false},
        {"more announced than written", QStringList{kHeader, QStringLiteral("5")} + article + article, true, 2, false},
    };
    for (const Case& c : cases) {
        const size_t before = LineNumbers(w, 1).size();
        WriteFile(c.lines);
        ui::TestScript::ClearLog();
        if (c.foreign)
            ui::TestScript::Answer(ui::vbOK);
        EXPECT_EQ(Insert(w, 1), c.succeeded) << c.name;
        EXPECT_EQ(ui::TestScript::MessageTexts(),
                  c.foreign ? QStringList{QStringLiteral("Le fichier de transfert des articles n'a pas la forme "
                                                         "attendue : aucune ligne n'a été insérée dans la minute.")}
                            : QStringList{})
            << c.name;
        const std::vector<int> numbers = LineNumbers(w, 1);
        EXPECT_EQ(numbers.size(), before + size_t(c.inserted)) << c.name;
        for (size_t i = 0; i < numbers.size(); ++i)
            EXPECT_EQ(numbers[i], int(i)) << c.name;
    }
}

// A sheet that is nearly full takes only the records that fit below line 9,999, the numbers
// without gaps.
TEST_F(BuildUpInsertTest, ANearlyFullSheetTakesWhatFits) {
    testsupport::QuotationContent content;
    content.tasks = Tasks(1);
    content.lines.push_back(Line(1, 0));
    for (int n = 1; n <= 9997; ++n)
        content.lines.push_back(Line(1, n, QStringLiteral("L%1").arg(n)));
    Poste* w = OpenLines(content);
    ASSERT_NE(w, nullptr);
    ShowSheet(w, 1);
    WriteArticles(std::vector<Article>(5));
    ui::TestScript::ClearLog();
    // Succeeds although only two of the five records fit.
    EXPECT_TRUE(Insert(w, 1));
    const std::vector<int> numbers = LineNumbers(w, 1);
    ASSERT_EQ(numbers.size(), 10000u);
    // An assertion, so that one gap stops the test instead of failing again for each of the
    // thousands of lines after it.
    for (size_t i = 0; i < numbers.size(); ++i)
        ASSERT_EQ(numbers[i], int(i));
    EXPECT_EQ(Stored(w, 1, 3, QStringLiteral("Description")).toString(), QStringLiteral("L1"));
    EXPECT_EQ(Stored(w, 1, 9999, QStringLiteral("Description")).toString(), QStringLiteral("L9997"));
}

} // namespace
