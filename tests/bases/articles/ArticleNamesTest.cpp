// The names an article's calculation sheet reads: the clearing of the old ones, the quotation's
// file and environment values, the twelve names of the article, on a real base and a real open
// quotation, with the user's separator a comma or a point; and the limits of the sheets read from
// shared bases.
#include "tests/bases/articles/ArticlePanelFixture.h"

#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "platform/basic/Clock.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"

#include <map>

namespace {

using namespace testsupport;

// Gives the tests a recordset placed on a real article and a quick way to see what a defined name
// is worth in a workbook.
class ArticleNamesTest : public ArticlePanelTest {
protected:
    // The record of the one article of a new base.
    db::RecordsetPtr Record(const QVariantMap& fields) {
        // The counter gives each base its own file name, since a test may make more than one.
        const QString path = MakeBase(3, QStringLiteral("Noms%1.zxb").arg(++bases_), Temporary::ArticleKind::Standard, 0);
        AddArticle(path, fields);
        // The database is kept in base_ because the recordset goes on reading from it after this
        // method has returned.
        base_ = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        auto rs = base_->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
        rs->MoveFirst();
        return rs;
    }
    // What a formula made of the name gives in the workbook.
    static sheet::CellValue Evaluated(sheet::Workbook& book, const QString& name) {
        // Uses the cell at row 20, column 1 as scratch space, replacing the formula of the
        // previous call. A name is judged by what a formula gets from it, not by the text of its
        // definition. The explicit Recalc makes the result current even in a book that does not
        // recalculate by itself.
        book.SetFormulaRC(20, 1, name);
        book.Calc().Recalc();
        return book.ValueSRC(0, 20, 1);
    }
    static void SetEnvironment(size_t entry, const QString& name, const QString& value) {
        // Writes straight into the slot of the current quotation, so a quotation must be open
        // first.
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        slot.EnvironmentVariableNames[entry] = name;
        slot.EnvironmentVariableValues[entry] = value;
    }
    void TearDown() override {
        // The base is closed before the parent's clean-up; it is null when the test made none or
        // has already closed its own.
        if (base_)
            base_->Close();
        ArticlePanelTest::TearDown();
    }
    db::DatabasePtr base_;
    int bases_ = 0;
};

TEST_F(ArticleNamesTest, OldNamesOfBothPrefixesGoWhateverTheirCaseAndOthersStay) {
    auto rs = Record(Keys(QStringLiteral("Vis")));
    sheet::Workbook book;
    // The prefixes are ENV_ and ART_ with their underscore, in any case: env_rate and Art_Prix
    // match, ENVX does not.
    for (const char* n : {"env_rate", "Art_Prix", "ENVX", "Autre", "ART_Gardé"})
        book.DefinedNames().SetDefinedName(QString::fromUtf8(n), QStringLiteral("1"));
    // A name a formula still reads cannot go: it keeps the text that says so.
    book.SetFormulaRC(5, 5, QString::fromUtf8("ART_Gardé*2"));
    Wendrix::DefineArticleNames(book, *rs);
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("env_rate")));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("Art_Prix")));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("ENVX")));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("Autre")));
    // The new definition is a text constant, quotes included, so the formula at row 5 still finds
    // a name, and reading that name gives the message instead of the old value 1.
    EXPECT_EQ(book.DefinedNames().DefinedName(QString::fromUtf8("ART_Gardé")),
              QStringLiteral("\"#NOM non défini#\""));
    EXPECT_EQ(Evaluated(book, QString::fromUtf8("ART_Gardé")).text, QStringLiteral("#NOM non défini#"));
}

TEST_F(ArticleNamesTest, TheTwelveNamesAreTypedConstantsThatReadTheSameWithEitherSeparator) {
    for (const bool comma : {true, false}) {
        SCOPED_TRACE(comma ? "comma" : "point");
        // Held in an optional so that the English settings last until the end of this pass, and
        // are installed for the point alone.
        std::optional<basic::ScopedRegional> point;
        if (!comma) {
            point.emplace(basic::RegionalSettings::English());
            DecimalSeparator = QStringLiteral(".");
        } else {
            DecimalSeparator = QStringLiteral(",");
        }
        // The values are chosen to show the conversions: the spaces around the description are
        // dropped while its inner quotes stay, and 0.123456 is rounded to four decimals, 0.1235.
        // The family is left out on purpose.
        auto rs = Record({{QStringLiteral("Description"), QStringLiteral(" Vis \"6 pans\" ")},
                          {QStringLiteral("Reference"), QStringLiteral("V6")},
                          {QStringLiteral("UserDefinedField"), QStringLiteral("U")},
                          {QStringLiteral("Supplier"), QStringLiteral("Fab")},
                          {QStringLiteral("Unit"), QStringLiteral("u")},
                          {QStringLiteral("Currencies"), QStringLiteral("EUR")},
                          {QStringLiteral("SupplyKind"), 3},
                          {QStringLiteral("WorkTime"), 0.123456},
                          {QStringLiteral("KindOfWork"), 2},
                          {QStringLiteral("HardPrice"), 12.5},
                          {QStringLiteral("PriceOff"), 7.25}});
        sheet::Workbook book;
        Wendrix::DefineArticleNames(book, *rs);
        struct Expected {
            const char* name;
            QVariant value;
        };
        // Eleven of the twelve names; the twelfth, ART_Famille, is checked after the loop.
        const Expected expected[] = {
            {"ART_Description", QStringLiteral("Vis \"6 pans\"")}, {"ART_Référence", QStringLiteral("V6")},
            {"ART_ChampUtil", QStringLiteral("U")},                {"ART_Fabricant", QStringLiteral("Fab")},
            {"ART_Unité", QStringLiteral("u")},                    {"ART_Monnaie", QStringLiteral("EUR")},
            {"ART_TypeFo", 3.0},                                   {"ART_TempsUnit", 0.1235},
            {"ART_TypeMo", 2.0},                                   {"ART_PrixUnit", 12.5},
            {"ART_Remise", 7.25}};
        for (const Expected& e : expected) {
            const sheet::CellValue v = Evaluated(book, QString::fromUtf8(e.name));
            // The kind is checked as well as the value, because a price defined as the text "12,5"
            // would look right and yet not be a number to a formula.
            if (e.value.typeId() == QMetaType::QString) {
                EXPECT_EQ(v.kind, sheet::CellKind::Text) << e.name;
                EXPECT_EQ(v.text, e.value.toString()) << e.name;
            } else {
                EXPECT_EQ(v.kind, sheet::CellKind::Number) << e.name;
                EXPECT_DOUBLE_EQ(v.number, e.value.toDouble()) << e.name;
            }
        }
        // The family is Null: its name stays undefined and a formula reading it gives the error.
        EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("ART_Famille")));
        EXPECT_EQ(Evaluated(book, QStringLiteral("ART_Famille")).kind, sheet::CellKind::Error);
        // Closed here because the next pass stores a new database in base_, and TearDown closes
        // just the last one.
        base_->Close();
        base_.reset();
    }
}

TEST_F(ArticleNamesTest, TheQuotationsFileAndEnvironmentValuesAreNamedOnlyWhereEachVariantSaysSo) {
    Poste* quotation = OpenIn(QStringLiteral("E"));
    ASSERT_NE(quotation, nullptr);
    // Four kinds of entry: a number with the user's decimal comma, a blank name that must be
    // skipped, a name with spaces around it that holds a quoted text, and a formula that reads
    // another variable. ENV_Lien is therefore 1.5 * 2 = 3.
    SetEnvironment(0, QStringLiteral("ENV_Taux"), QStringLiteral("1,5"));
    SetEnvironment(1, QStringLiteral("  "), QStringLiteral("9"));
    SetEnvironment(2, QStringLiteral(" ENV_Texte "), QStringLiteral("\"abc\""));
    SetEnvironment(3, QStringLiteral("ENV_Lien"), QStringLiteral("ENV_Taux*2"));
    auto rs = Record(With(Keys(QStringLiteral("Vis")), {{QStringLiteral("HardPrice"), 2.0}}));

    sheet::Workbook buffer;
    Wendrix::DefineArticleNames(buffer, *rs);
    const QString file = ForMainOnly::GetQuotationPath(CurrentQuotationSlot);
    EXPECT_EQ(Evaluated(buffer, QStringLiteral("ENV_NomDeFichier")).text, Wendrix::GetFileNameOfPath(file));
    EXPECT_EQ(Evaluated(buffer, QStringLiteral("ENV_CheminDeFichier")).text, Wendrix::GetDirectoryOfPath(file));
    EXPECT_TRUE(Evaluated(buffer, QStringLiteral("ENV_CheminDeFichier")).text.endsWith(QLatin1Char('\\')));
    EXPECT_DOUBLE_EQ(Evaluated(buffer, QStringLiteral("ENV_Taux")).number, 1.5);
    EXPECT_EQ(Evaluated(buffer, QStringLiteral("ENV_Texte")).text, QStringLiteral("abc"));
    EXPECT_DOUBLE_EQ(Evaluated(buffer, QStringLiteral("ENV_Lien")).number, 3.0);
    // The two file names, three variables and the six fields the article holds.
    EXPECT_EQ(buffer.DefinedNames().NameCount(), 2 + 3 + 6);

    // The window's variant: no file names, the environment only when a quotation was open.
    sheet::Workbook sheetWindow;
    Wendrix::ArticleNameOptions options;
    options.fileNames = false;
    int pending = 0;
    // The callback runs for all twelve article names, including those whose field is Null: 12
    // calls here although the article holds six fields.
    options.afterEachArticleName = [&pending] { ++pending; };
    Wendrix::DefineArticleNames(sheetWindow, *rs, options);
    EXPECT_FALSE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_NomDeFichier")));
    EXPECT_FALSE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_CheminDeFichier")));
    EXPECT_TRUE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_Taux")));
    EXPECT_EQ(pending, 12);
    // The second call works on the same book. It clears the names of both prefixes first, then
    // puts back those of the article and not the environment, so ENV_Taux from the first call must
    // be gone.
    options.environment = false;
    Wendrix::DefineArticleNames(sheetWindow, *rs, options);
    EXPECT_FALSE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_Taux")));
    EXPECT_TRUE(sheetWindow.DefinedNames().HasName(QStringLiteral("ART_PrixUnit")));
}

// Reading a sheet with its article's names gives the book that reading it, naming it and
// recalculating it one step after the other gives: the same names with the same definitions (the
// old names of both prefixes cleared, kept as the text that says so where a formula still reads
// them) and the same value in every cell, whether the sheet recalculates automatically or not.
TEST_F(ArticleNamesTest, ASheetReadWithItsArticlesNamesIsTheSheetReadNamedAndRecalculated) {
    auto rs = Record(With(Keys(QStringLiteral("Vis")), {{QStringLiteral("HardPrice"), 12.5},
                                                        {QStringLiteral("PriceOff"), 10.0},
                                                        {QStringLiteral("WorkTime"), 0.5},
                                                        {QStringLiteral("Unit"), QStringLiteral("m2")}}));
    // Both modes are needed: in an automatic book a change recalculates by itself, in the other
    // the reading has to ask for it.
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic ? "automatic" : "on demand");
        sheet::Workbook stored;
        // Names the sheet was saved with: an old price, an old one no formula reads, another.
        stored.DefinedNames().SetDefinedName(QStringLiteral("ART_PrixUnit"), QStringLiteral("99"));
        stored.DefinedNames().SetDefinedName(QStringLiteral("Art_Vieux"), QStringLiteral("1"));
        stored.DefinedNames().SetDefinedName(QString::fromUtf8("ART_Gardé"), QStringLiteral("2"));
        stored.DefinedNames().SetDefinedName(QStringLiteral("Marge"), QStringLiteral("1.2"));
        // Rows 3 to 12 hold their own row number in column D, which adds up to 75, an average of
        // 7.5. Columns A, B and C are the price, the price after discount and the time of the row,
        // all reading names of the article.
        for (int r = 3; r < 13; ++r) {
            stored.SetNumberRC(r, 4, r);
            stored.SetFormulaRC(r, 1, QStringLiteral("ART_PrixUnit*D%1*Marge").arg(r));
            stored.SetFormulaRC(r, 2, QStringLiteral("A%1*(1-ART_Remise/100)").arg(r));
            stored.SetFormulaRC(r, 3, QStringLiteral("ART_TempsUnit*D%1").arg(r));
        }
        // Row 2 holds the results: the average price, the discount as a fraction and the average
        // time. For this article they are 12.5 * 7.5 * 1.2 = 112.5, then 1 - 0.9 = 0.1, and 0.5 *
        // 7.5 = 3.75.
        stored.SetFormulaRC(2, 1, QStringLiteral("SUM(A3:A12)/10"));
        stored.SetFormulaRC(2, 2, QStringLiteral("1-SUM(B3:B12)/SUM(A3:A12)"));
        stored.SetFormulaRC(2, 3, QStringLiteral("SUM(C3:C12)/10"));
        // This formula is what keeps ART_Gardé from being removed; Art_Vieux has no reader and
        // goes.
        stored.SetFormulaRC(1, 5, QString::fromUtf8("ART_Gardé"));
        stored.SetFormulaRC(1, 6, QString::fromUtf8("ART_Unité&\" \"&ART_Description"));
        stored.Calc().SetAutoRecalc(automatic);
        // Calculated before it is saved, so the bytes carry results made with the old price of 99.
        // A reading that trusted them would fail below.
        stored.Calc().Recalc();
        const QByteArray bytes = stored.ToBytes();

        // The first book goes through the three separate steps and serves as the reference for the
        // second, which does everything in one call.
        sheet::Workbook stepByStep, atOnce;
        ArticleSheetFile::ReadBytes(stepByStep, bytes);
        Wendrix::DefineArticleNames(stepByStep, *rs);
        ArticleSheetFile::Recalc(stepByStep);
        // The book read into already held another sheet.
        atOnce.SetFormulaRC(30, 30, QStringLiteral("1+1"));
        ArticleSheetFile::ReadForArticle(atOnce, bytes, *rs);

        // The count must agree before the names are compared by position. Positions start at 1,
        // and the order of the names has to be the same too.
        ASSERT_EQ(atOnce.DefinedNames().NameCount(), stepByStep.DefinedNames().NameCount());
        for (int i = 1; i <= stepByStep.DefinedNames().NameCount(); ++i) {
            const QString name = stepByStep.DefinedNames().NameAt(i);
            EXPECT_EQ(atOnce.DefinedNames().NameAt(i), name);
            EXPECT_EQ(atOnce.DefinedNames().DefinedName(name), stepByStep.DefinedNames().DefinedName(name))
                << name.toStdString();
        }
        EXPECT_FALSE(atOnce.DefinedNames().HasName(QStringLiteral("Art_Vieux")));
        EXPECT_EQ(atOnce.DefinedNames().DefinedName(QString::fromUtf8("ART_Gardé")),
                  QStringLiteral("\"#NOM non défini#\""));
        // The formula put at row 30 before the reading must have disappeared, otherwise the last
        // row would be 30.
        EXPECT_EQ(atOnce.LastDataRow(), 12);
        for (int r = 1; r <= 12; ++r)
            for (int c = 1; c <= 6; ++c) {
                // Numbers are compared exactly, without tolerance: both ways must do the same
                // calculation, not merely come close.
                const sheet::CellValue a = atOnce.ValueSRC(0, r, c), b = stepByStep.ValueSRC(0, r, c);
                EXPECT_EQ(a.kind, b.kind) << r << "," << c;
                EXPECT_EQ(a.number, b.number) << r << "," << c;
                EXPECT_EQ(a.text, b.text) << r << "," << c;
            }
        // The article's price, not the one the sheet was saved with, and the unit before the text.
        EXPECT_DOUBLE_EQ(atOnce.ValueSRC(0, 2, 1).number, 12.5 * 7.5 * 1.2);
        EXPECT_DOUBLE_EQ(atOnce.ValueSRC(0, 2, 2).number, 0.1);
        EXPECT_EQ(atOnce.ValueSRC(0, 1, 6).text.left(3), QStringLiteral("m2 "));
        EXPECT_EQ(atOnce.Calc().AutoRecalc(), automatic);
        // The results are current: a change of an input recalculates as in any sheet read.
        if (automatic) {
            // The input of row 3 goes from 3 to 103 and no Recalc is called: the new price, 12.5 *
            // 103 * 1.2 = 1545, has to come from the automatic recalculation.
            atOnce.SetNumberRC(3, 4, 103);
            EXPECT_DOUBLE_EQ(atOnce.ValueSRC(0, 3, 1).number, 12.5 * 103 * 1.2);
        }
        // The results come from the bytes and not from what the book held. In the automatic pass
        // the book has 103 in row 3, which would make the average 17.5 instead of 7.5. The
        // discount is returned as a percentage, 10, where the cell holds 0.1.
        const std::optional<ArticleSheetFile::Results> results = ArticleSheetFile::EvaluateBytes(atOnce, bytes, *rs);
        ASSERT_TRUE(results.has_value());
        EXPECT_DOUBLE_EQ(results->price, 12.5 * 7.5 * 1.2);
        EXPECT_DOUBLE_EQ(results->discount, 10.0);
        EXPECT_DOUBLE_EQ(results->time, 0.5 * 7.5);
    }
}

// A clock whose milliseconds pass each time it is read.
class SteppingClock : public basic::Clock {
public:
    QDateTime Now() const override { return QDateTime(QDate(2026, 2, 3), QTime(9, 0)); }
    // Each reading moves the time on by 10 ms, so a time limit is reached after a fixed number of
    // readings, whatever the speed of the machine. The counter is mutable because the method is
    // const.
    int64_t MonotonicMs() const override { return ms_ += 10; }

private:
    mutable int64_t ms_ = 0;
};

TEST_F(ArticleNamesTest, SheetsBeyondTheLimitsOfASharedBaseAreRefusedAndLeaveTheBookEmpty) {
    auto rs = Record(Keys(QStringLiteral("Vis")));
    // Saves the book in the temporary folder and returns the path, so that the cases can be listed
    // in the loop below.
    auto file = [](const QString& name, const sheet::Workbook& book) {
        const QString path = TempFolder + name;
        fs::WriteAllBytesAtomic(path, book.ToBytes());
        return path;
    };
    sheet::Workbook tall, wide, many, fine;
    // Each of the three goes beyond a single limit by one: 1001 rows for 1000, 256 columns for
    // 255, 17 sheets for 16. The fourth book sits exactly on all three limits and must be read.
    tall.SetNumberRC(1001, 1, 1);
    wide.SetNumberRC(1, 256, 1);
    many.SetNumSheets(17);
    fine.SetNumberRC(1000, 255, 1);
    fine.SetNumSheets(16);
    const QString garbage = TempFolder + QStringLiteral("garbage.vts");
    fs::WriteAllBytesAtomic(garbage, QByteArray("ceci n'est pas un classeur"));
    for (const QString& path : {file(QStringLiteral("tall.vts"), tall), file(QStringLiteral("wide.vts"), wide),
                                file(QStringLiteral("many.vts"), many), garbage}) {
        sheet::Workbook book;
        // The book gets a cell first, so that finding it empty afterwards proves that a refused
        // reading clears what was there.
        book.SetNumberRC(1, 1, 5);
        try {
            ArticleSheetFile::Read(book, path);
            // Reached when nothing was thrown, which is the failure here.
            ADD_FAILURE() << path.toStdString() << " was read";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Description(), QStringLiteral("Calcul de l'article illisible."));
        }
        // An emptied book has one sheet and no data row. It is neither the old content nor part of
        // the refused file.
        EXPECT_EQ(book.NumSheets(), 1) << path.toStdString();
        EXPECT_EQ(book.LastDataRow(), 0) << path.toStdString();
        // The same bytes read with an article's names.
        sheet::Workbook named;
        named.SetNumberRC(1, 1, 5);
        try {
            // Same refusal by the other entry point, which takes bytes instead of a path. It must
            // leave no names behind either, hence the extra check on their number.
            ArticleSheetFile::ReadForArticle(named, fs::ReadAllBytes(path), *rs);
            ADD_FAILURE() << path.toStdString() << " was read with the names";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Description(), QStringLiteral("Calcul de l'article illisible."));
        }
        EXPECT_EQ(named.NumSheets(), 1) << path.toStdString();
        EXPECT_EQ(named.LastDataRow(), 0) << path.toStdString();
        EXPECT_EQ(named.DefinedNames().NameCount(), 0) << path.toStdString();
    }
    sheet::Workbook book;
    ArticleSheetFile::Read(book, file(QStringLiteral("fine.vts"), fine));
    EXPECT_EQ(book.NumberSRC(1, 1000, 255), 1.0);

    // A recalculation that the limit stops.
    sheet::Workbook slow;
    // Automatic recalculation is turned off first, so that entering the two formulas does not
    // start the long calculation here.
    slow.Calc().SetAutoRecalc(false);
    // The two cells read each other and grow at each round, so the change never gets below 1e-300
    // and just the 32767 rounds or the time limit can end the calculation.
    slow.Calc().SetIteration(true, 32767, 1e-300);
    slow.SetFormulaRC(1, 1, QStringLiteral("B1+1"));
    slow.SetFormulaRC(1, 2, QStringLiteral("A1+1"));
    const QString slowFile = file(QStringLiteral("slow.vts"), slow);
    SteppingClock clock;
    // Install returns the clock that was in place, which is put back at the end. That must happen
    // before the local clock goes out of scope.
    basic::Clock* previous = basic::Clock::Install(&clock);
    sheet::Workbook loaded;
    // Reading and recalculating share one try block: the sheet is on demand, so the calculation is
    // asked for explicitly, and the error has the same text as for an unreadable file.
    try {
        ArticleSheetFile::Read(loaded, slowFile);
        ArticleSheetFile::Recalc(loaded);
        ADD_FAILURE() << "the recalculation ran to its end";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Description(), QStringLiteral("Calcul de l'article illisible."));
    }
    // The limit stays set on the book after the failure, so later calculations in it are bounded
    // too.
    EXPECT_EQ(loaded.Calc().RecalcTimeLimit(), ArticleSheetFile::kRecalcLimitMs);
    // The same sheet read with an article's names, recalculating on demand or automatically.
    for (const bool automatic : {false, true}) {
        // The mode is saved in the bytes, so they are made again in each pass. With the names,
        // reading includes the calculation, and both modes must be stopped without a separate
        // Recalc.
        slow.Calc().SetAutoRecalc(automatic);
        sheet::Workbook named;
        try {
            ArticleSheetFile::ReadForArticle(named, slow.ToBytes(), *rs);
            ADD_FAILURE() << "the recalculation with the names ran to its end";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Description(), QStringLiteral("Calcul de l'article illisible."));
        }
        EXPECT_EQ(named.Calc().RecalcTimeLimit(), ArticleSheetFile::kRecalcLimitMs);
    }
    basic::Clock::Install(previous);
}

} // namespace
