// The detail of the "Marchés au bordereau" reports in the real report window on a real hand-over:
// sorted rows with identical ones merged, family headings and sub-totals, the headings of the
// family tree of the article base the lines came from, and references without leading zeros.
#include "reportgen/engine/MarketDetail.h"
#include "bases/files/Temporary.h"
#include "core/Localize.h"
#include "platform/db/Collation.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/db/TableLayout.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "reportgen/engine/ReportPages.h"
#include "tests/reportgen/ReportWindowFixture.h"
#include "tests/support/OtherProcess.h"

#include <QFile>
#include <QThread>
#include <sqlite3.h>
#include <cstdio>
#include <stdexcept>

namespace {

using testsupport::QuotationLine;
using testsupport::TaskIndex;

TEST(MarketDetailReferences, LeadingZerosAreStrippedPartByPart) {
    const struct {
        const char* text;
        const char* stripped;
    } cases[] = {{"01.02.03", "1.2.3"}, {"0105 0020", "105 20"}, {"00.01", "00.1"}, {"007", "7"},
                 {"R0012", "R0012"},    {"0001.0020", "1.20"},   {"000", "000"},    {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(MarketDetail::StripLeadingZeros(QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.stripped))
            << c.text;
}

const QString kBase = QStringLiteral("01 - BASE.ZXB");

// One task "Mur" of quantity 1: two identical lines of blocks (family F02), cement and sand
// (family F01, the sand's reference with leading zeros), and a line without a family; all from
// the article base BASE.ZXB of data path 1. With `slab`, a second task "Dalle" after it, of blocks
// and cement; `familyless`, no line has a family.
testsupport::QuotationContent MarketDetailQuotation(bool slab = false, bool familyless = false) {
    testsupport::QuotationContent c;
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1}), 0, QString()));
    c.tasks.push_back(testsupport::BranchTask(TaskIndex({1, 1}), 1, QStringLiteral("Gros oeuvre")));
    const QString wall = TaskIndex({1, 1, 1});
    c.tasks.push_back(testsupport::MinuteTask(wall, 2, QStringLiteral("Mur"), 1.0, 100.0));
    c.lines.push_back(testsupport::HeaderLine(wall, QStringLiteral("Mur")));
    const auto line = [&](int n, const char* text, const char* reference, const char* family, double q,
                          double cost, double sell) {
        QuotationLine l;
        l.task = wall;
        l.line = n;
        l.description = QString::fromUtf8(text);
        l.reference = QString::fromUtf8(reference);
        l.unit = QStringLiteral("u");
        l.quantity = q;
        l.totalCost = cost;
        l.totalSupply = cost;
        l.fields = {{QStringLiteral("FreeField"), QStringLiteral("          ")},
                    {QStringLiteral("Familly"), familyless ? QString() : QString::fromUtf8(family)},
                    {QStringLiteral("DatabaseSource"), kBase},
                    {QStringLiteral("FreeDouble1"), sell},
                    {QStringLiteral("LineSellingPrice"), sell * q}};
        c.lines.push_back(l);
    };
    line(1, "Parpaings", "R01", "F02", 2, 16, 10);
    line(2, "Ciment", "R02", "F01", 1, 4, 5);
    line(3, "Parpaings", "R01", "F02", 3, 24, 10);
    line(4, "Divers", "R03", "", 1, 1, 1);
    line(5, "Sable", "0001.0020", "F01", 4, 6, 2);
    if (!slab)
        return c;
    const QString slabTask = TaskIndex({1, 1, 2});
    c.tasks.push_back(testsupport::MinuteTask(slabTask, 3, QStringLiteral("Dalle"), 1.0, 50.0));
    c.lines.push_back(testsupport::HeaderLine(slabTask, QStringLiteral("Dalle")));
    const size_t first = c.lines.size();
    line(1, "Parpaings", "R01", "F02", 2, 16, 10);
    line(2, "Ciment", "R02", "F01", 1, 4, 5);
    for (size_t i = first; i < c.lines.size(); ++i)
        c.lines[i].task = slabTask;
    return c;
}

class MarketDetailTest : public testsupport::ReportWindowFixture {
protected:
    void SetUp() override {
        ReportWindowFixture::SetUp();
        OpenBuilt(path_, MarketDetailQuotation(slab_, familyless_));
        if (HasFatalFailure())
            return;
        StartPriced();
    }
    // The report of type `type` rebuilt, read without its page headers: columns 1, 2, 4, 6 and 9
    // of the rows from the task's bill row to its sub-total.
    QStringList Detail(int type) {
        g_->Build().SetReportTypeFlags(type);
        g_->Timer1_Timer();
        g_->Pages().RemovePageHeadersFrom(0);
        const sheet::Workbook& r = *g_->Book[1];
        QStringList rows;
        bool in = false;
        for (int row = 1; row <= r.LastDataRow(1); ++row) {
            if (r.TextSRC(1, row, 1) == QLatin1String("Mur"))
                in = true;
            if (!in)
                continue;
            QStringList cells{r.TextSRC(1, row, 1), r.TextSRC(1, row, 2)};
            for (int c : {4, 6, 9}) {
                const std::optional<double> n = r.TryNumberSRC(1, row, c);
                cells << (n ? QString::number(*n) : QString());
            }
            rows << cells.join(u'|');
            if (r.TextSRC(1, row, 2).startsWith(QLatin1String("Sous total poste")))
                break;
        }
        return rows;
    }
    // The article base of data path 1 with its family tree.
    void MakeBase(const QString& file = QStringLiteral("BASE.ZXB")) {
        const QString folder = Folder + QStringLiteral("Bases\\");
        if (!fs::FolderExists(folder))
            fs::MkDir(folder);
        db::DatabasePtr base =
            TheWorkspace->CreateDatabase(folder + file, db::dbLangGeneral);
        db::CreateTableFromLayout(*base, Temporary::TreeTableLayout());
        db::RecordsetPtr tree = base->OpenRecordset(QStringLiteral("TreeTable"), db::dbOpenTable);
        const std::pair<const char*, const char*> families[] = {
            {"F", "Fournitures"}, {"F0", "Gros oeuvre"}, {"F01", "Liants"}, {"F02", "Blocs"}};
        for (const auto& [value, text] : families) {
            tree->AddNew();
            tree->Fields(QStringLiteral("FamilyValue")) = QString::fromUtf8(value);
            tree->Fields(QStringLiteral("FamilyText")) = QString::fromUtf8(text);
            tree->Update();
        }
        tree->AddNew();
        tree->Fields(QStringLiteral("FamilyValue")) = QStringLiteral("ADDEDFORHANDLING");
        tree->Fields(QStringLiteral("MarkerField")) = 1;
        tree->Update();
        tree.reset();
        base->Close();
        HandOver.DataPaths[1] = folder;
    }

    // A family's text changed in the base of data path 1 by another program, while the report
    // window holds the base.
    static bool RenameFamily(const char* value, const char* text) {
        const QByteArray path = QFile::encodeName(fs::ToNative(HandOver.DataPaths[1] + QStringLiteral("BASE.ZXB")));
        const QByteArray sql = QByteArrayLiteral("UPDATE TreeTable SET FamilyText = '") + text +
                               QByteArrayLiteral("' WHERE FamilyValue = '") + value + QByteArrayLiteral("'");
        testsupport::OtherProcess other([&] {
            sqlite3* raw = nullptr;
            if (sqlite3_open_v2(path.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                throw std::runtime_error("not opened");
            // The file's collations, as any program writing it registers them.
            db::detail::RegisterFunctions(raw);
            if (sqlite3_exec(raw, sql.constData(), nullptr, nullptr, nullptr) != SQLITE_OK ||
                sqlite3_changes(raw) != 1)
                throw std::runtime_error("not written");
            sqlite3_close(raw);
        });
        return other.Ready();
    }

    const QString path_ = Folder + QStringLiteral("Marché détaillé.DEV");
    bool slab_ = false;
    bool familyless_ = false;
};

// The same quotation without any family.
class MarketDetailWithoutFamiliesTest : public MarketDetailTest {
protected:
    void SetUp() override {
        familyless_ = true;
        MarketDetailTest::SetUp();
    }
};

// The same quotation with the second task "Dalle".
class MarketDetailTwoTasksTest : public MarketDetailTest {
protected:
    void SetUp() override {
        slab_ = true;
        MarketDetailTest::SetUp();
    }
};

// The wall's detail sorted by description and price, the two blocks lines merged at the first of
// them with their quantities, costs and prices summed.
const QStringList kSortedWall{
    QStringLiteral("Mur| |||"),
    QStringLiteral("||||"),
    QStringLiteral("||||"),
    QStringLiteral("|Ciment|1|4|5"),
    QStringLiteral("|Divers|1|1|1"),
    QStringLiteral("|Parpaings|5|40|50"),
    QStringLiteral("|Sable|4|6|8"),
    QStringLiteral("||||"),
    QStringLiteral("|Sous total poste : Mur|1|0|0"),
};

TEST_F(MarketDetailTest, EachMarketTypeSortsMergesAndGroupsTheDetailOfTheSameQuotation) {
    const QString keptPath = HandOver.DataPaths[1];
    // "(lignes triées)".
    EXPECT_EQ(Detail(2), kSortedWall) << Detail(2).join(u'\n').toStdString();
    // Order numbers follow the bill row's, the sub-total after the rows.
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // "(par familles)": each family headed and sub-totalled, the lines without one last with
    // neither.
    const QStringList families = Detail(4);
    EXPECT_EQ(families, (QStringList{
                            QStringLiteral("Mur| |||"),
                            QStringLiteral("||||"),
                            QStringLiteral("||||"),
                            QStringLiteral("F01|F01|||"),
                            QStringLiteral("|Ciment|1|4|5"),
                            QStringLiteral("|Sable|4|6|8"),
                            QStringLiteral("|Sous total : F01||10|13"),
                            QStringLiteral("||||"),
                            QStringLiteral("F02|F02|||"),
                            QStringLiteral("|Parpaings|5|40|50"),
                            QStringLiteral("|Sous total : F02||40|50"),
                            QStringLiteral("||||"),
                            QStringLiteral("|Divers|1|1|1"),
                            QStringLiteral("||||"),
                            QStringLiteral("|Sous total poste : Mur|1|0|0"),
                        }))
        << families.join(u'\n').toStdString();

    // With the article base: the family texts and the tree above, each heading once; sorted on
    // the family code, then the reference, shown without its leading zeros when asked.
    MakeBase();
    g_->Book[2]->SetNumberSRC(2, 102, 1, 1);
    const QStringList tree = Detail(5);
    EXPECT_EQ(tree, (QStringList{
                        QStringLiteral("Mur| |||"),
                        QStringLiteral("||||"),
                        QStringLiteral("||||"),
                        QStringLiteral("F01|Liants|||"),
                        QStringLiteral("F|Fournitures|||"),
                        QStringLiteral("F0|Gros oeuvre|||"),
                        QStringLiteral("1.20|Sable|4|6|8"),
                        QStringLiteral("R02|Ciment|1|4|5"),
                        QStringLiteral("|Sous total : F01||10|13"),
                        QStringLiteral("||||"),
                        QStringLiteral("F02|Blocs|||"),
                        QStringLiteral("R01|Parpaings|5|40|50"),
                        QStringLiteral("|Sous total : F02||40|50"),
                        QStringLiteral("||||"),
                        QStringLiteral("R03|Divers|1|1|1"),
                        QStringLiteral("||||"),
                        QStringLiteral("|Sous total poste : Mur|1|0|0"),
                    }))
        << tree.join(u'\n').toStdString();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();

    // The base stays open a moment after each call for the next one, in no one's way: a family
    // text written into it meanwhile is read by the next build, and a base put in its place is
    // read instead of the one kept.
    ASSERT_TRUE(RenameFamily("F02", "Maçonnerie"));
    ASSERT_TRUE(RenameFamily("F0", "Structure"));
    const QStringList renamed = Detail(5);
    EXPECT_TRUE(renamed.contains(QStringLiteral("F02|Maçonnerie|||"))) << renamed.join(u'\n').toStdString();
    // The tree's headings too, which every line of every task asks for again.
    EXPECT_TRUE(renamed.contains(QStringLiteral("F0|Structure|||"))) << renamed.join(u'\n').toStdString();
    MakeBase(QStringLiteral("NEUVE.ZXB"));
    ASSERT_EQ(::rename(QFile::encodeName(fs::ToNative(HandOver.DataPaths[1] + QStringLiteral("NEUVE.ZXB"))).constData(),
                       QFile::encodeName(fs::ToNative(HandOver.DataPaths[1] + QStringLiteral("BASE.ZXB"))).constData()),
              0);
    EXPECT_EQ(Detail(5), tree);

    // A base that cannot be opened gives no headings and no message; the base was never written.
    HandOver.DataPaths[1] = Folder + QStringLiteral("Ailleurs\\");
    const QStringList none = Detail(5);
    EXPECT_FALSE(none.join(u'\n').contains(QStringLiteral("Fournitures")));
    EXPECT_TRUE(none.contains(QStringLiteral("F01|F01|||"))) << none.join(u'\n').toStdString();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
    HandOver.DataPaths[1] = keptPath;

    // No merge mark survives in a finished report, and the rebuild gives the same rows.
    const sheet::Workbook& r = *g_->Book[1];
    for (int row = 1; row <= r.LastDataRow(1); ++row) {
        EXPECT_NE(r.TextSRC(1, row, 1), QStringLiteral("REMOVE THE LINE")) << row;
        EXPECT_NE(r.TextSRC(1, row, 149), QStringLiteral("AVERAGE THE ROW")) << row;
    }
    EXPECT_EQ(Detail(4), families);
}

// Family headings and sub-totals that the sheet cannot hold stop the detail as a detail too long
// does: the message, the task's rows and sub-total laid without headings, nothing pushed off the
// sheet, the window usable.
TEST_F(MarketDetailTest, FamilyHeadingsThatWouldPassTheSheetsRowsStopTheDetail) {
    g_->Build().SetReportTypeFlags(1);
    g_->Timer1_Timer();
    g_->Pages().RemovePageHeadersFrom(0);
    sheet::Workbook& r = *g_->Book[1];
    const auto rowOf = [&](const QString& text) {
        for (int row = 1; row <= r.LastDataRow(1); ++row)
            if (r.TextSRC(1, row, 1) == text || r.TextSRC(1, row, 2) == text)
                return row;
        return 0;
    };
    const int wall = rowOf(QStringLiteral("Mur"));
    ASSERT_GT(wall, 0);
    g_->Build().SetReportTypeFlags(4);
    // Room for the wall's five lines and its sub-total, not for the headings and sub-totals of
    // its families once the two blocks lines are merged.
    r.SetTextSRC(1, sheet::kMaxRows - 8, 2, QStringLiteral("fin"));
    ui::TestScript::ClearLog();
    ui::TestScript::Answer(ui::vbOK);
    g_->Build().ExpandMinuteDetails(wall, wall);
    ExpectDetailOverflowTold();
    EXPECT_GT(rowOf(QStringLiteral("Sous total poste : Mur")), 0);
    EXPECT_GT(rowOf(QStringLiteral("Ciment")), 0);
    EXPECT_EQ(rowOf(QStringLiteral("Sous total : F01")), 0);
    EXPECT_EQ(r.TextSRC(1, sheet::kMaxRows - 1, 2), QStringLiteral("fin"));
    // The pagination asked for the whole report afterwards, as an export does, goes no further.
    g_->Pages().PositionPageBreaks(false, sheet::kMaxRows - 1, true, false);
    ExpectDetailOverflowTold();
}

TEST_F(MarketDetailTest, MergedRowsAverageTheSpecialColumnsAndWarnWhenTheTypeWasJustChosen) {
    sheet::Workbook& t = *g_->Book[2];
    t.Layout().SetColHidden(10, 10, false, 1);
    t.Layout().SetColWidthTwips(10, 10, 1200, 1);
    t.SetTextSRC(1, 2, 10, QStringLiteral("FO-PR"));
    t.SetTextSRC(1, 3, 10, QStringLiteral("ID:00"));
    const QString warning =
        QStringLiteral("Vous employez des colonnes spéciales dans une édition bordereau triée.\n\nAssurez "
                       "vous de la compatibilité : "
                       "lorsque Zexora effectue les groupements de lignes identiques, il calcule la moyenne "
                       "des montants ainsi "
                       "additionnés. Assurez vous que cela est bien compatible avec les formules utilisées.");
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check);
        g_->CheckSpecialColumnsOnBuild = check;
        ui::TestScript::ClearLog();
        if (check)
            ui::TestScript::Answer(ui::vbOK);
        g_->Build().SetReportTypeFlags(2);
        g_->Timer1_Timer();
        const auto messages = ui::TestScript::Messages();
        ASSERT_EQ(messages.size(), check ? 1u : 0u) << testsupport::ScriptLog();
        if (check) {
            EXPECT_EQ(messages[0].text, warning);
            EXPECT_EQ(messages[0].title, QStringLiteral("Attention aux colonnes spéciales"));
        }
        g_->Pages().RemovePageHeadersFrom(0);
        const sheet::Workbook& r = *g_->Book[1];
        int merged = 0;
        for (int row = 1; row <= r.LastDataRow(1); ++row)
            if (r.TextSRC(1, row, 2) == QLatin1String("Parpaings")) {
                ++merged;
                // 16 for 2 and 24 for 3 show 8 each per unit; merged, their sum over the 5 units.
                EXPECT_DOUBLE_EQ(r.NumberSRC(1, row, 10), 16.0 / 5);
                EXPECT_TRUE(r.TextSRC(1, row, 149).isEmpty());
            }
        EXPECT_EQ(merged, 1);
    }
}

// The family tree's rows sought by one call of the detail serve the next calls of the same
// pagination while the base is as it was: a family text another program writes between two tasks
// is read by the later one once the state the calls rely on is older than a moment.
TEST_F(MarketDetailTwoTasksTest, AFamilyTextWrittenBetweenTwoTasksOfOnePaginationIsReadByTheLaterTask) {
    MakeBase();
    g_->Build().SetReportTypeFlags(1);
    g_->Timer1_Timer();
    g_->Pages().RemovePageHeadersFrom(0);
    sheet::Workbook& r = *g_->Book[1];
    const auto rowOf = [&](const QString& text, int from = 1) {
        for (int row = from; row <= r.LastDataRow(1); ++row)
            if (r.TextSRC(1, row, 1) == text || r.TextSRC(1, row, 2) == text)
                return row;
        return 0;
    };
    g_->Build().SetReportTypeFlags(5);
    const int wall = rowOf(QStringLiteral("Mur"));
    ASSERT_GT(wall, 0);
    g_->Build().ExpandMinuteDetails(wall, wall);
    const int wallBlocks = rowOf(QStringLiteral("Blocs"), wall);
    EXPECT_GT(wallBlocks, wall);
    ASSERT_TRUE(RenameFamily("F02", "Maçonnerie"));
    QThread::msleep(40);
    const int slab = rowOf(QStringLiteral("Dalle"), wallBlocks);
    ASSERT_GT(slab, 0);
    g_->Build().ExpandMinuteDetails(slab, slab);
    EXPECT_GT(rowOf(QStringLiteral("Maçonnerie"), slab), slab);
    EXPECT_EQ(rowOf(QStringLiteral("Blocs"), slab), 0);
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

// A task none of whose lines has a family gets no family rows in the reports by families: its
// rows are sorted and merged as in the sorted report.
TEST_F(MarketDetailWithoutFamiliesTest, LinesWithoutFamiliesAreSortedAndMergedWithoutFamilyRows) {
    EXPECT_EQ(Detail(2), kSortedWall) << Detail(2).join(u'\n').toStdString();
    EXPECT_EQ(Detail(4), kSortedWall) << Detail(4).join(u'\n').toStdString();
    EXPECT_TRUE(testsupport::NoMessageShown()) << testsupport::ScriptLog();
}

} // namespace
