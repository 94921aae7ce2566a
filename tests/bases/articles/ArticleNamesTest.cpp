// The names an article's calculation sheet reads: the clearing of the old ones, the quotation's
// file and environment values, the twelve names of the article, on a real base and a real open
// quotation, with the user's separator a comma or a point; and the limits of the sheets read from
// shared bases.
#include "tests/bases/articles/ArticlePanelFixture.h"

#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "platform/basic/Clock.h"
#include "platform/sheet/Workbook.h"

#include <map>

namespace {

using namespace testsupport;

class ArticleNamesTest : public ArticlePanelTest {
protected:
    // The record of the one article of a new base.
    db::RecordsetPtr Record(const QVariantMap& fields) {
        const QString path = MakeBase(3, QStringLiteral("Noms%1.zxb").arg(++bases_), Temporary::ArticleKind::Standard, 0);
        AddArticle(path, fields);
        base_ = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        auto rs = base_->OpenRecordset(QStringLiteral("Articles"), db::dbOpenTable);
        rs->MoveFirst();
        return rs;
    }
    // What a formula made of the name gives in the workbook.
    static sheet::CellValue Evaluated(sheet::Workbook& book, const QString& name) {
        book.SetFormulaRC(20, 1, name);
        book.Calc().Recalc();
        return book.ValueSRC(0, 20, 1);
    }
    static void SetEnvironment(size_t entry, const QString& name, const QString& value) {
        QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        slot.EnvironmentVariableNames[entry] = name;
        slot.EnvironmentVariableValues[entry] = value;
    }
    void TearDown() override {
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
    for (const char* n : {"env_rate", "Art_Prix", "ENVX", "Autre", "ART_Gardé"})
        book.DefinedNames().SetDefinedName(QString::fromUtf8(n), QStringLiteral("1"));
    // A name a formula still reads cannot go: it keeps the text that says so.
    book.SetFormulaRC(5, 5, QString::fromUtf8("ART_Gardé*2"));
    Wendrix::DefineArticleNames(book, *rs);
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("env_rate")));
    EXPECT_FALSE(book.DefinedNames().HasName(QStringLiteral("Art_Prix")));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("ENVX")));
    EXPECT_TRUE(book.DefinedNames().HasName(QStringLiteral("Autre")));
    EXPECT_EQ(book.DefinedNames().DefinedName(QString::fromUtf8("ART_Gardé")),
              QStringLiteral("\"#NOM non défini#\""));
    EXPECT_EQ(Evaluated(book, QString::fromUtf8("ART_Gardé")).text, QStringLiteral("#NOM non défini#"));
}

TEST_F(ArticleNamesTest, TheTwelveNamesAreTypedConstantsThatReadTheSameWithEitherSeparator) {
    for (const bool comma : {true, false}) {
        SCOPED_TRACE(comma ? "comma" : "point");
        std::optional<basic::ScopedRegional> point;
        if (!comma) {
            point.emplace(basic::RegionalSettings::English());
            DecimalSeparator = QStringLiteral(".");
        } else {
            DecimalSeparator = QStringLiteral(",");
        }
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
        const Expected expected[] = {
            {"ART_Description", QStringLiteral("Vis \"6 pans\"")}, {"ART_Référence", QStringLiteral("V6")},
            {"ART_ChampUtil", QStringLiteral("U")},                {"ART_Fabricant", QStringLiteral("Fab")},
            {"ART_Unité", QStringLiteral("u")},                    {"ART_Monnaie", QStringLiteral("EUR")},
            {"ART_TypeFo", 3.0},                                   {"ART_TempsUnit", 0.1235},
            {"ART_TypeMo", 2.0},                                   {"ART_PrixUnit", 12.5},
            {"ART_Remise", 7.25}};
        for (const Expected& e : expected) {
            const sheet::CellValue v = Evaluated(book, QString::fromUtf8(e.name));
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
        base_->Close();
        base_.reset();
    }
}

TEST_F(ArticleNamesTest, TheQuotationsFileAndEnvironmentValuesAreNamedOnlyWhereEachVariantSaysSo) {
    Poste* quotation = OpenIn(QStringLiteral("E"));
    ASSERT_NE(quotation, nullptr);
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
    options.afterEachArticleName = [&pending] { ++pending; };
    Wendrix::DefineArticleNames(sheetWindow, *rs, options);
    EXPECT_FALSE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_NomDeFichier")));
    EXPECT_FALSE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_CheminDeFichier")));
    EXPECT_TRUE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_Taux")));
    EXPECT_EQ(pending, 12);
    options.environment = false;
    Wendrix::DefineArticleNames(sheetWindow, *rs, options);
    EXPECT_FALSE(sheetWindow.DefinedNames().HasName(QStringLiteral("ENV_Taux")));
    EXPECT_TRUE(sheetWindow.DefinedNames().HasName(QStringLiteral("ART_PrixUnit")));
}

// A clock whose milliseconds pass each time it is read.
class SteppingClock : public basic::Clock {
public:
    QDateTime Now() const override { return QDateTime(QDate(2026, 2, 3), QTime(9, 0)); }
    int64_t MonotonicMs() const override { return ms_ += 10; }

private:
    mutable int64_t ms_ = 0;
};

TEST_F(ArticleNamesTest, SheetsBeyondTheLimitsOfASharedBaseAreRefusedAndLeaveTheBookEmpty) {
    auto file = [](const QString& name, const sheet::Workbook& book) {
        const QString path = TempFolder + name;
        fs::WriteAllBytesAtomic(path, book.ToBytes());
        return path;
    };
    sheet::Workbook tall, wide, many, fine;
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
        book.SetNumberRC(1, 1, 5);
        try {
            ArticleSheetFile::Read(book, path);
            ADD_FAILURE() << path.toStdString() << " was read";
        } catch (const basic::Error& e) {
            EXPECT_EQ(e.Description(), QStringLiteral("Calcul de l'article illisible."));
        }
        EXPECT_EQ(book.NumSheets(), 1) << path.toStdString();
        EXPECT_EQ(book.LastDataRow(), 0) << path.toStdString();
    }
    sheet::Workbook book;
    ArticleSheetFile::Read(book, file(QStringLiteral("fine.vts"), fine));
    EXPECT_EQ(book.NumberSRC(1, 1000, 255), 1.0);

    // A recalculation that the limit stops.
    sheet::Workbook slow;
    slow.Calc().SetAutoRecalc(false);
    slow.Calc().SetIteration(true, 32767, 1e-300);
    slow.SetFormulaRC(1, 1, QStringLiteral("B1+1"));
    slow.SetFormulaRC(1, 2, QStringLiteral("A1+1"));
    const QString slowFile = file(QStringLiteral("slow.vts"), slow);
    SteppingClock clock;
    basic::Clock* previous = basic::Clock::Install(&clock);
    sheet::Workbook loaded;
    try {
        ArticleSheetFile::Read(loaded, slowFile);
        ArticleSheetFile::Recalc(loaded);
        ADD_FAILURE() << "the recalculation ran to its end";
    } catch (const basic::Error& e) {
        EXPECT_EQ(e.Description(), QStringLiteral("Calcul de l'article illisible."));
    }
    basic::Clock::Install(previous);
    EXPECT_EQ(loaded.Calc().RecalcTimeLimit(), ArticleSheetFile::kRecalcLimitMs);
}

} // namespace
