// What an update writes into a line, flag by flag, and the update of the build-up sheet's lines,
// which asks about each problem: the routine called as the sheet's data menu calls it.
#include "tests/quotewin/update/UpdateFixture.h"

#include "core/Wendrix_Fields.h"
#include "platform/basic/Strings.h"
#include "platform/db/LockFile.h"
#include "quotewin/update/ForMainOnly_UpdateLines.h"
#include "quotewin/update/LineUpdate.h"
#include "tests/support/OtherProcess.h"

#include <QFile>
#include <QTest>

namespace {

using namespace testsupport;
using ui::TestScript;

class UpdateLinesTest : public UpdateFixture {
protected:
    // The sheet's update of lines first to last of a task, as its data menu makes it.
    static void SheetUpdate(int16_t first, int16_t last, const QString& task, const UpdateChoices& choices,
                            QString forcedBase = {}, QString forcedReference = {}, int16_t quiet = 0,
                            int16_t* reported = nullptr, int16_t* missed = nullptr) {
        int16_t fromSheet = -1, linesReported = 0, forcedMissed = 0;
        QString key = task, heading;
        QStringList bases;
        std::array<QString, 17> texts = choices.AsTexts();
        ForMainOnly::UpdateLinesFromDatabases(first, last, key, fromSheet, linesReported, nullptr, bases, heading,
                                              texts, forcedBase, forcedReference, quiet, forcedMissed);
        if (reported)
            *reported = linesReported;
        if (missed)
            *missed = forcedMissed;
    }
    static QString Local() { return Source(3, QStringLiteral("Plomberie.zxb")); }
    // The quotation's first task of `lines` lines "Article k" / "Rk" of the local base, whose
    // articles are those of `articles` at 10 * k; the base's path.
    Poste* NumberedLines(int lines, std::initializer_list<int> articles, QString* basePath = nullptr) {
        const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
        for (int k : articles)
            Article(base, Item(QStringLiteral("Article %1").arg(k), QStringLiteral("R%1").arg(k), 10 * k));
        QuotationContent c = Leaves(1);
        for (int k = 1; k <= lines; ++k)
            c.lines.push_back(
                From(First, k, Local(), QStringLiteral("Article %1").arg(k), QStringLiteral("R%1").arg(k)));
        if (basePath)
            *basePath = base;
        return OpenQuotation(c);
    }
};

// One line, one article, one set of choices: the fields of Minute read back.
TEST_F(UpdateLinesTest, EachWriteFlagWritesItsFieldsAndOnlyThem) {
    struct Case {
        const char* name;
        std::vector<int> setFlags; // choices 6 to 17 set, numbered from 1
        bool noPriceOff;
        bool forcedBase;
        QVariantMap expected; // Minute fields
    };
    const Case cases[] = {
        {"nothing but the source and the dates", {}, false, false,
         {{QStringLiteral("PricePerUnit"), 3.0}, {QStringLiteral("PriceOff"), 1.0}, {QStringLiteral("Unit"), QStringLiteral("u")},
          {QStringLiteral("Description"), QStringLiteral("tube")}}},
        {"price, discount, unit, kinds, time", {11, 12, 13, 14, 15, 16}, false, false,
         {{QStringLiteral("PricePerUnit"), 200.0}, {QStringLiteral("PriceOff"), 15.0}, {QStringLiteral("Unit"), QStringLiteral("ml")},
          {QStringLiteral("SupplyKind"), 4}, {QStringLiteral("TimeKind"), 5}, {QStringLiteral("TimePerUnit"), 0.75}}},
        {"without discount: the discount worked into the price", {11}, true, false,
         {{QStringLiteral("PricePerUnit"), 170.0}, {QStringLiteral("PriceOff"), 0.0}}},
        {"without discount and without the price: the discount still goes", {}, true, false,
         {{QStringLiteral("PricePerUnit"), 3.0}, {QStringLiteral("PriceOff"), 0.0}}},
        {"identifying fields copied back", {6, 8}, false, false,
         {{QStringLiteral("Description"), QStringLiteral("Tube cuivre")}, {QStringLiteral("Familly"), QStringLiteral("CU")}}},
        {"forced price of a standard base untouched", {17}, false, false, {{QStringLiteral("FreeDouble2"), 0.0}}},
        {"forced price of a forced-price base", {17}, false, true, {{QStringLiteral("FreeDouble2"), 310.0}}},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++number;
        const QString name = QStringLiteral("Base%1.zxb").arg(number);
        const QString base = MakeBase(3, name, c.forcedBase);
        QVariantMap article = Item(QStringLiteral("Tube cuivre"), QStringLiteral("T1"), 200,
                                   {{QStringLiteral("PriceOff"), 15.0},
                                    {QStringLiteral("Familly"), QStringLiteral("CU")},
                                    {QStringLiteral("Unit"), QStringLiteral("ml")},
                                    {QStringLiteral("SupplyKind"), 4},
                                    {QStringLiteral("KindOfWork"), 5},
                                    {QStringLiteral("WorkTime"), 0.75},
                                    {QStringLiteral("AlterDate"), 45000.5}});
        if (c.forcedBase)
            article.insert(QStringLiteral("SellingPriceForced"), 310.0);
        Article(base, article);
        QuotationContent content = Leaves(1);
        content.lines.push_back(From(First, 1, Source(3, name), QStringLiteral("tube"), QStringLiteral("T1"),
                                     {{Price, 3.0}, {QStringLiteral("PriceOff"), 1.0}, {QStringLiteral("Unit"), QStringLiteral("u")}}));
        Poste* w = OpenQuotation(content, QStringLiteral("Flags%1").arg(number));
        ASSERT_NE(w, nullptr);
        w->ImportWithNoPriceOff = c.noPriceOff;
        QStringList choices(17, QStringLiteral("N"));
        choices[1] = QStringLiteral("Y");
        for (int k : c.setFlags)
            choices[k - 1] = QStringLiteral("Y");
        WriteChoices(choices, {Source(3, name)});
        RunInWindow(QStringLiteral("UPDATE"));
        EXPECT_TRUE(NoMessageShown()) << ScriptLog();
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            const QVariant stored = LineField(w, First, 1, it.key());
            if (it.value().typeId() == QMetaType::QString)
                EXPECT_EQ(stored.toString(), it.value().toString()) << it.key().toStdString();
            else
                EXPECT_DOUBLE_EQ(stored.toDouble(), it.value().toDouble()) << it.key().toStdString();
        }
        EXPECT_EQ(LineField(w, First, 1, QStringLiteral("DatabaseSource")).toString(),
                  QStringLiteral("03 - ") + basic::ProperCase(name));
        EXPECT_EQ(LineField(w, First, 1, QStringLiteral("ArticleDate")).toDouble(), 45000.5);
        EXPECT_GT(LineField(w, First, 1, QStringLiteral("AlterDate")).toDouble(), 45000.5);
        w->ImportWithNoPriceOff = false;
        CloseWindow(w);
    }
}

// A calculation sheet gives price, discount and time within their bounds; one that fails asks
// whether to go on with the article's own values.
TEST_F(UpdateLinesTest, TheArticlesCalculationSheetGivesBoundedValuesOrAQuestion) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    sheet::Workbook book;
    book.SetFormulaRC(2, 1, QStringLiteral("=2*60"));
    book.SetNumberRC(2, 2, 1.5);
    book.SetNumberRC(2, 3, -4);
    db::DatabasePtr d = db::DBEngine().DefaultWorkspace()->OpenDatabase(base);
    {
        db::RecordsetPtr rs = d->OpenRecordset(QStringLiteral("Articles"));
        for (const auto& [reference, bytes] :
             std::vector<std::pair<QString, QByteArray>>{{QStringLiteral("S1"), book.ToBytes()},
                                                         {QStringLiteral("S2"), QByteArray("pas un classeur")}}) {
            rs->AddNew();
            rs->Fields(QStringLiteral("Description")).SetValue(QStringLiteral("Calcul ") + reference);
            rs->Fields(QStringLiteral("Reference")).SetValue(reference);
            rs->Fields(QStringLiteral("HardPrice")).SetValue(9.0);
            rs->Fields(QStringLiteral("PriceOff")).SetValue(5.0);
            Wendrix::LoadBytesIntoField(rs->Fields(QStringLiteral("SpreadSheet")), bytes);
            rs->Update();
        }
        rs->Close();
    }
    d->Close();
    QuotationContent c = Leaves(1);
    c.lines.push_back(From(First, 1, Local(), QString(), QStringLiteral("S1")));
    c.lines.push_back(From(First, 2, Local(), QString(), QStringLiteral("S2")));
    c.lines.push_back(From(First, 3, Local(), QString(), QStringLiteral("S2")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    UpdateChoices choices = UpdateChoices::FromMasks(2, 127);
    const QString question = QStringLiteral("Une erreur a été détectée dans le calcul étendu de l'article :\r\rCalcul "
                                            "S2 / S2\r\rSouhaitez vous continuer ?");
    TestScript::Answers({ui::vbYes, ui::vbNo});
    SheetUpdate(1, 3, First, choices);
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 2u) << ScriptLog();
    for (const auto& m : messages) {
        EXPECT_EQ(m.text, question);
        EXPECT_EQ(m.title, QStringLiteral("ERREUR CALCUL ETENDU"));
        EXPECT_EQ(m.buttons, ui::vbYesNo);
    }
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 120);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("PriceOff")).toDouble(), 99);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("TimePerUnit")).toDouble(), 0);
    // Yes: the article's own values; No: the line untouched and the update over.
    EXPECT_EQ(LineField(w, First, 2, Price).toDouble(), 9);
    EXPECT_EQ(LineField(w, First, 2, QStringLiteral("PriceOff")).toDouble(), 5);
    EXPECT_EQ(LineField(w, First, 3, Price).toDouble(), 0);
}

// Before the sheet's update, a selected line that names no article or no base asks once whether to
// take a base for such lines; a missing line ends the look, as it ends the update.
TEST_F(UpdateLinesTest, ALineThatNamesNoArticleAsksOnceForABase) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    Article(base, Item(QStringLiteral("Article 1"), QStringLiteral("R1"), 10));
    struct Case {
        const char* name;
        std::vector<QuotationLine> lines;
        int16_t last;
        bool asked;
    };
    const Case cases[] = {
        {"a line without a source", {From(First, 1, Local(), QStringLiteral("Article 1"), QStringLiteral("R1")),
                                     From(First, 2, QString(), QStringLiteral("Article 2"), QStringLiteral("R2"))}, 2,
         true},
        {"a line without any key", {From(First, 1, Local(), QStringLiteral("Article 1"), QStringLiteral("R1")),
                                    From(First, 2, Local(), QString(), QString())}, 2, true},
        {"every line known", {From(First, 1, Local(), QStringLiteral("Article 1"), QStringLiteral("R1"))}, 1, false},
        {"an unknown line past a missing one",
         {From(First, 1, Local(), QStringLiteral("Article 1"), QStringLiteral("R1")),
          From(First, 3, QString(), QStringLiteral("Article 3"), QStringLiteral("R3"))}, 3, false},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuotationContent content = Leaves(1);
        content.lines = c.lines;
        Poste* w = OpenQuotation(content, QStringLiteral("Scan%1").arg(++number));
        ASSERT_NE(w, nullptr);
        TestScript::ClearLog();
        if (c.asked)
            TestScript::Answer(ui::vbNo);
        SheetUpdate(1, c.last, First, UpdateChoices::FromMasks(31, 99));
        const auto messages = TestScript::Messages();
        ASSERT_EQ(messages.size(), c.asked ? 1u : 0u) << ScriptLog();
        if (c.asked) {
            EXPECT_EQ(messages[0].title, QStringLiteral("Tenter la mise à jour des lignes non identifiées ?"));
            EXPECT_EQ(messages[0].buttons, ui::vbYesNo);
            EXPECT_TRUE(messages[0].text.startsWith(QStringLiteral(
                "Parmi les lignes sélectionnées, certaines ne correspondent pas à des articles issus de bases")));
        }
        EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 10);
        CloseWindow(w);
    }
}

// Sheet mode asks about every problem: Yes goes on, No stops with the earlier lines kept.
TEST_F(UpdateLinesTest, ANoOnTheThirdOfFiveLinesKeepsTheFirstTwo) {
    Poste* w = NumberedLines(5, {1, 2, 4, 5});
    ASSERT_NE(w, nullptr);
    TestScript::Answer(ui::vbNo);
    int16_t reported = 0;
    SheetUpdate(1, 5, First, UpdateChoices::FromMasks(31, 99), {}, {}, 0, &reported);
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 1u) << ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("L'article affiché ne peut être trouvé dans la base de données : ") +
                                    DataPaths[3] + basic::ProperCase(QStringLiteral("Plomberie.zxb")) +
                                    QStringLiteral(".\r\rSouhaitez vous continuer avec les lignes suivantes ?"));
    EXPECT_EQ(messages[0].title, QStringLiteral("Article introuvable"));
    EXPECT_EQ(messages[0].buttons, ui::vbYesNo);
    EXPECT_EQ(reported, -1);
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 10);
    EXPECT_EQ(LineField(w, First, 2, Price).toDouble(), 20);
    EXPECT_EQ(LineField(w, First, 4, Price).toDouble(), 0);
    EXPECT_EQ(LineField(w, First, 5, Price).toDouble(), 0);
}

// A prefixed reference replaced in one cell: a miss says nothing and hands over to the base window.
TEST_F(UpdateLinesTest, AForcedOneLineMissIsQuietAndOpensTheBase) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    Article(base, Item(QStringLiteral("Tube"), QStringLiteral("T1"), 12));
    QuotationContent c = Leaves(1);
    c.lines.push_back(Line(First, 1));
    c.lines.push_back(Line(First, 2));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    int16_t missed = 0;
    SheetUpdate(1, 1, First, UpdateChoices::ByReferenceWritingAll(), Local(), QStringLiteral("T1"), -1, nullptr, &missed);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 12);
    EXPECT_EQ(LineField(w, First, 1, QStringLiteral("Description")).toString(), QStringLiteral("Tube"));
    SheetUpdate(2, 2, First, UpdateChoices::ByReferenceWritingAll(), Local(), QStringLiteral("ZZ"), -1, nullptr, &missed);
    EXPECT_EQ(missed, -1);
    EXPECT_TRUE(NoMessageShown()) << ScriptLog();
    const auto& journal = w->CommandJournal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.back(), QStringLiteral("PositionOnDatabaseFromUpdate(3, ") + Path(3, QStringLiteral("Plomberie.zxb")) +
                                  QStringLiteral(", ZZ)"));
}

// Sheet mode warns once per call of a currency the quotation lacks, and asks about a zero discount.
TEST_F(UpdateLinesTest, TheSheetWarnsOnceAboutACurrencyAndAsksAboutAZeroDiscount) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    for (int k = 1; k <= 2; ++k)
        Article(base, Item(QStringLiteral("Vanne"), QStringLiteral("V%1").arg(k), 5, {{QStringLiteral("Currencies"), QStringLiteral("CHF")}}));
    const QString web = MakeBase(9, QStringLiteral("Tarif [0305].zxb"));
    WriteSupplierHeader(web, QStringLiteral("Tarif avec CODE REMISE"), QStringLiteral("FAB1"), QStringLiteral("Tarif [0305].zxb"));
    Article(web, Item(QStringLiteral("Coude"), QStringLiteral("W1"), 50, {{QStringLiteral("Familly"), QStringLiteral("XX")}}));
    WriteDiscountFile(Path(9, QStringLiteral("Remises.rem")), {HeaderFor(QStringLiteral("FAB1"), QStringLiteral("Tarif [0305].zxb"))}, {});
    QuotationContent c = Leaves(1);
    c.currencies = {{1, QStringLiteral("EUR"), 1.0}};
    c.lines.push_back(From(First, 1, Local(), QString(), QStringLiteral("V1")));
    c.lines.push_back(From(First, 2, Local(), QString(), QStringLiteral("V2")));
    c.lines.push_back(From(First, 3, Source(9, QStringLiteral("Tarif [0305].zxb")), QString(), QStringLiteral("W1")));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    TestScript::Answers({ui::vbOK, ui::vbNo});
    SheetUpdate(1, 3, First, UpdateChoices::FromMasks(2, 127));
    const auto messages = TestScript::Messages();
    ASSERT_EQ(messages.size(), 2u) << ScriptLog();
    EXPECT_EQ(messages[0].text, QStringLiteral("La monnaie spécifiée dans la base de données (CHF) n'existe pas dans la "
                                               "rubrique 'Taux de change'.\r\n\r\nAjoutez la et ré-importez les "
                                               "articles si besoin ! \r\nLa monnaie N°99 va être affectée aux articles "
                                               "en cause."));
    EXPECT_EQ(messages[0].title, QStringLiteral("ATTENTION"));
    EXPECT_EQ(messages[1].text, QStringLiteral("La famille de l'article n'existe pas dans la table de remisesL'article "
                                               "va être mis à jour mais sa remise sera à zéro.\r\rSouhaitez vous "
                                               "continuer ?"));
    EXPECT_EQ(messages[1].buttons, ui::vbYesNo);
    for (int k : {1, 2})
        EXPECT_EQ(LineField(w, First, k, QStringLiteral("LocalDouble")).toInt(), 99);
    // No: the line's edit is given up.
    EXPECT_EQ(LineField(w, First, 3, Price).toDouble(), 0);
}

// The search walks 101 records each way from the seek position and no further.
TEST_F(UpdateLinesTest, TheSearchWalksAHundredAndOneRecordsEachWay) {
    const QString base = MakeBase(3, QStringLiteral("Plomberie.zxb"));
    // 150 articles "Tube" whose references sort after the seek's "" and whose families differ:
    // only the family recognises; the seek on the description lands on the first of them.
    for (int i = 0; i < 150; ++i)
        Article(base, Item(QStringLiteral("Tube"), QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), i,
                           {{QStringLiteral("Familly"), QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0'))}}));
    QuotationContent c = Leaves(1);
    for (int f : {101, 102})
        c.lines.push_back(From(First, f == 101 ? 1 : 2, Local(), QStringLiteral("Tube"), QString(),
                               {{QStringLiteral("Familly"), QStringLiteral("F%1").arg(f, 3, 10, QLatin1Char('0'))}}));
    Poste* w = OpenQuotation(c);
    ASSERT_NE(w, nullptr);
    // Description and family recognise: the seek (description, "", "", family...) starts at R000.
    UpdateChoices choices = UpdateChoices::FromMasks(1 | 4, 1);
    TestScript::Answer(ui::vbOK);
    SheetUpdate(1, 2, First, choices);
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 101);
    EXPECT_EQ(LineField(w, First, 2, Price).toDouble(), 0);
    EXPECT_TRUE(TestScript::FindMessageStartingWith(QStringLiteral("L'article affiché ne peut être trouvé"))) << ScriptLog();
}

// The bases stay open between the calls of a run, and for the lines of one call; what the call
// holds of their files ends with it, whichever way it ended: another user then writes a base at
// once, and the next call reads what he wrote.
TEST_F(UpdateLinesTest, EachCallLetsGoOfTheBasesItKeepsOpen) {
    QString base;
    Poste* w = NumberedLines(3, {1, 3}, &base);
    ASSERT_NE(w, nullptr);
    const auto writeBase = [&](double price) {
        db::DatabasePtr other = db::DBEngine().DefaultWorkspace()->OpenDatabase(base);
        EXPECT_NO_THROW(other->Execute(QStringLiteral("UPDATE Articles SET HardPrice = ? WHERE Reference = 'R1'"),
                                       {price}));
        other->Close();
    };
    const auto engineCall = [&] {
        fs::File report;
        report.Open(ReportPath(), fs::OpenMode::Output);
        int16_t first = 1, last = 3, fromSheet = 0, reported = 0, quiet = 0, missed = 0;
        QString task = First, heading = QStringLiteral("POSTE : 1"), forcedBase, forcedReference;
        QStringList bases{Local()};
        std::array<QString, 17> texts = UpdateChoices::FromMasks(31, 99).AsTexts();
        ForMainOnly::UpdateLinesFromDatabases(first, last, task, fromSheet, reported, &report, bases, heading, texts,
                                              forcedBase, forcedReference, quiet, missed);
        report.Close();
    };
    {
        ForMainOnly::KeepBasesForRun run;
        engineCall();
        EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 10);
        writeBase(15);
        engineCall();
        EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 15);
        EXPECT_EQ(LineField(w, First, 3, Price).toDouble(), 30);
        writeBase(16);
    }
    // Sheet mode, ended by a No at the second line.
    TestScript::Answer(ui::vbNo);
    SheetUpdate(1, 3, First, UpdateChoices::FromMasks(31, 99));
    EXPECT_EQ(TestScript::Messages().size(), 1u) << ScriptLog();
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 16);
    writeBase(17);
    TestScript::Answer(ui::vbYes);
    SheetUpdate(1, 3, First, UpdateChoices::FromMasks(31, 99));
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 17);
    EXPECT_EQ(LineField(w, First, 3, Price).toDouble(), 30);
    writeBase(18);
}

// The sheet's calls keep their bases open a moment for the calls that follow; nobody waits on them
// for long: this program takes one alone at once, another program once the moment has passed, and
// a base file put in the place of a kept one is the one read.
TEST_F(UpdateLinesTest, TheBasesKeptBetweenSheetCallsAreLetGo) {
    QString base;
    Poste* w = NumberedLines(3, {1, 3}, &base);
    ASSERT_NE(w, nullptr);
    const auto update = [&] {
        TestScript::Answer(ui::vbYes);
        SheetUpdate(1, 3, First, UpdateChoices::FromMasks(31, 99));
    };
    update();
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 10);
    EXPECT_NO_THROW(db::DBEngine().DefaultWorkspace()->OpenDatabase(base, true)->Close());

    // Another file copied over the base, as a program that knows nothing of its holders does.
    update();
    const QString other = MakeBase(4, QStringLiteral("Nouvelle.zxb"));
    Article(other, Item(QStringLiteral("Article 1"), QStringLiteral("R1"), 44));
    Article(other, Item(QStringLiteral("Article 3"), QStringLiteral("R3"), 66));
    ASSERT_TRUE(QFile::remove(fs::ToNative(base)));
    ASSERT_TRUE(QFile::copy(fs::ToNative(other), fs::ToNative(base)));
    update();
    EXPECT_EQ(LineField(w, First, 1, Price).toDouble(), 44);
    EXPECT_EQ(LineField(w, First, 3, Price).toDouble(), 66);

    QTest::qWait(KeptBases::kIdleMs + 300);
    db::FileHoldPtr hold;
    OtherProcess holder([&] { hold = db::DBEngine().LockFileNative(fs::ToNative(base), db::LockMode::Exclusive); });
    EXPECT_TRUE(holder.Ready());
}

} // namespace
