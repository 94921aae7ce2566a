// The walk of the nomenclature as data: which rows come in which order, what each sums, where the
// groups break and which lines make one article.
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/nomenclature/NomenclaturePlan.h"
#include "tests/support/ui/ScriptAsserts.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace {

using namespace BuildUpFields;
using Nomenclature::LineRecords;
using Nomenclature::Plan;
using Nomenclature::RowKind;
using Nomenclature::WalkSettings;

// A line of the walk's records: its supplier (nullopt for Null), description and the numbers the
// identity of groupings 1 and 2 compares.
struct L {
    std::optional<QString> supplier;
    QString description;
    double price = 0;
    double supplyKind = 0;
    std::optional<double> free01 = std::nullopt;
};

LineRecords Records(const std::vector<L>& lines) {
    LineRecords records({TaskIndex, Description, Unit, Supplier, Reference, Familly, UserDefinedField, PricePerUnit,
                         LocalDouble, SupplyKind, PriceOff, CoeffOnPrice, TimePerUnit, TimeKind, CoeffOnTime,
                         FirstFreeNumber});
    for (const L& l : lines) {
        const int i = records.Append();
        records.SetText(i, TaskIndex, QStringLiteral("0101010000000000"));
        if (l.supplier)
            records.SetText(i, Supplier, *l.supplier);
        records.SetText(i, Description, l.description);
        records.SetNumber(i, PricePerUnit, l.price);
        records.SetNumber(i, SupplyKind, l.supplyKind);
        if (l.free01)
            records.SetNumber(i, FirstFreeNumber, *l.free01);
    }
    return records;
}

WalkSettings Settings(bool total, int16_t grouping, int16_t key = 0, std::vector<int16_t> freeShown = {}) {
    WalkSettings s;
    s.keyOne = key;
    s.totalMode = total;
    s.grouping = grouping;
    s.identity = Nomenclature::IdentityFields(grouping, freeShown);
    for (int k = 0; k < 100; ++k) {
        s.supplyKindNames[size_t(k)] = QStringLiteral("Fourniture %1").arg(k);
        s.labourKindNames[size_t(k)] = QStringLiteral("Ouvrier %1").arg(k);
    }
    return s;
}

// The plan in one text a row: "L0" a line and its record, "B3-5" a block summary and its rows (h
// hidden, H marked), "S6-11:Alpha" a subtotal, "T1-17" the total, "H:Alpha" a header; "_" for a
// line drawn under the row.
QStringList Text(const Plan& plan) {
    QStringList rows;
    int expected = 1;
    for (const auto& row : plan.rows) {
        EXPECT_EQ(row.row, expected++) << "the rows follow each other";
        QString t;
        switch (row.kind) {
        case RowKind::Line:
            t = QStringLiteral("L%1").arg(row.record);
            break;
        case RowKind::BlockSummary:
            t = QStringLiteral("B%1-%2").arg(row.sumFirst).arg(row.sumLast) + (row.hidden ? QStringLiteral("h") : QString()) +
                (row.markH ? QStringLiteral("H") : QString());
            break;
        case RowKind::Subtotal:
            t = QStringLiteral("S%1-%2:").arg(row.sumFirst).arg(row.sumLast) + row.label;
            break;
        case RowKind::Total:
            t = QStringLiteral("T%1-%2").arg(row.sumFirst).arg(row.sumLast);
            break;
        case RowKind::Header:
            t = QStringLiteral("H:") + row.label;
            break;
        }
        if (row.lineBelow)
            t += QLatin1Char('_');
        rows << t;
    }
    return rows;
}

const std::vector<L> kSuppliers = {
    {std::nullopt, QStringLiteral("Coude"), 2},
    {QString(), QStringLiteral("Vanne"), 25},
    {QStringLiteral("Alpha"), QStringLiteral("Raccord"), 4},
    {QStringLiteral("Alpha"), QStringLiteral("Tube"), 10},
    {QStringLiteral("Alpha"), QStringLiteral("Tube"), 10},
    {QStringLiteral("Alpha"), QStringLiteral("Tube"), 11},
    {QStringLiteral("Beta"), QStringLiteral("Joint"), 0.5},
};

TEST(NomenclaturePlanTest, TotalModeClosesEveryBlockAndGroupSoThatEachLineIsSummedThreeTimes) {
    const LineRecords records = Records(kSuppliers);
    struct Case {
        int16_t grouping;
        QStringList rows;
    };
    const Case cases[] = {
        // The Null and the empty supplier make one group; the block of three Tubes is visible, the
        // single lines' summaries hidden; the last group of one line gets its subtotal.
        {0,
         {"L0", "B1-1h", "L1", "B3-3h", "S1-4:", "L2", "B6-6h", "L3", "L4", "L5", "B8-10", "S6-11:Alpha", "L6",
          "B13-13h", "S13-14:Beta", "T1-15"}},
        // Grouping 1: the price of the third Tube makes it another article.
        {1,
         {"L0", "B1-1", "L1", "B3-3", "S1-4:", "L2", "B6-6", "L3", "L4", "B8-9", "L5", "B11-11", "S6-12:Alpha", "L6",
          "B14-14", "S14-15:Beta", "T1-16"}},
        // Grouping 2: the block summaries hide with the lines.
        {2,
         {"L0", "B1-1H", "L1", "B3-3H", "S1-4:", "L2", "B6-6H", "L3", "L4", "B8-9H", "L5", "B11-11H", "S6-12:Alpha",
          "L6", "B14-14H", "S14-15:Beta", "T1-16"}},
    };
    for (const Case& c : cases) {
        const Plan plan = Nomenclature::Walk(records, Settings(true, c.grouping));
        EXPECT_EQ(Text(plan), c.rows) << "grouping " << c.grouping;
        EXPECT_EQ(plan.lines, 7);
        // Frames: a block of grouping 0 frames its lines and its summary, a subtotal and the total
        // themselves alone.
        for (const auto& row : plan.rows) {
            if (row.kind == RowKind::BlockSummary) {
                EXPECT_EQ(row.frameFirst, c.grouping == 0 ? row.sumFirst : 0);
            } else if (row.kind == RowKind::Subtotal || row.kind == RowKind::Total) {
                EXPECT_EQ(row.frameFirst, row.row);
            }
        }
    }
}

TEST(NomenclaturePlanTest, LineModeHasHeadersForEachGroupAndLinesUnderEachArticle) {
    const LineRecords records = Records(kSuppliers);
    // The first header of a blank key shows the key's blank text; the headers of later groups
    // show the key value as it is.
    EXPECT_EQ(Text(Nomenclature::Walk(records, Settings(false, 0))),
              (QStringList{"H:Fabricant non spécifié_", "L0_", "L1_", "H:Alpha", "L2_", "L3", "L4", "L5_", "H:Beta",
                           "L6_"}));
    // The kinds' keys have no blank text.
    const LineRecords kinds = Records({{QStringLiteral("A"), QStringLiteral("Tube"), 1, 5}});
    EXPECT_EQ(Text(Nomenclature::Walk(kinds, Settings(false, 0, 5))), (QStringList{"H:05 - Fourniture 5_", "L0_"}));
}

TEST(NomenclaturePlanTest, AGroupThatChangesInsideAnArticleClosesItsBlockFirst) {
    // First key 5 in grouping 0: the kind is no part of the article, so the kind changes inside
    // the run of one article.
    const LineRecords kinds = Records({{QStringLiteral("A"), QStringLiteral("Tube"), 1, 5},
                                       {QStringLiteral("A"), QStringLiteral("Tube"), 1, 5},
                                       {QStringLiteral("A"), QStringLiteral("Tube"), 1, 6}});
    EXPECT_EQ(Text(Nomenclature::Walk(kinds, Settings(true, 0, 5))),
              (QStringList{"L0", "L1", "B1-2", "S1-3:05 - Fourniture 5", "L2", "B5-5h", "S5-6:06 - Fourniture 6",
                           "T1-7"}));
    // A Null supplier next to a named one never differs: the group breaks inside the article.
    const LineRecords suppliers = Records({{QStringLiteral("Alpha"), QStringLiteral("Tube"), 1, 5},
                                           {std::nullopt, QStringLiteral("Tube"), 1, 5},
                                           {QStringLiteral("Beta"), QStringLiteral("Vis"), 1, 5}});
    EXPECT_EQ(Text(Nomenclature::Walk(suppliers, Settings(true, 0, 0))),
              (QStringList{"L0", "B1-1h", "S1-2:Alpha", "L1", "B4-4h", "S4-5:", "L2", "B7-7h", "S7-8:Beta", "T1-9"}));
}

TEST(NomenclaturePlanTest, ArticlesCompareOnlyWhatIsThereAndTheFreeNumbersShownInGroupingsOneAndTwo) {
    struct Case {
        const char* name;
        std::vector<L> lines;
        int16_t grouping;
        std::vector<int16_t> freeShown;
        int blocks;
    };
    const Case cases[] = {
        {"empty and Null suppliers never differ",
         {{QStringLiteral("A"), QStringLiteral("Tube")}, {QString(), QStringLiteral("Tube")},
          {std::nullopt, QStringLiteral("Tube")}},
         0, {}, 1},
        {"a price differs in grouping 1 only", {{{}, QStringLiteral("Tube"), 1}, {{}, QStringLiteral("Tube"), 2}}, 0, {}, 1},
        {"", {{{}, QStringLiteral("Tube"), 1}, {{}, QStringLiteral("Tube"), 2}}, 1, {}, 2},
        {"a free number shown differs in grouping 1",
         {{{}, QStringLiteral("Tube"), 1, 0, 1.0}, {{}, QStringLiteral("Tube"), 1, 0, 2.0}}, 1, {FirstFreeNumber}, 2},
        {"a free number not shown does not",
         {{{}, QStringLiteral("Tube"), 1, 0, 1.0}, {{}, QStringLiteral("Tube"), 1, 0, 2.0}}, 1, {}, 1},
        {"a Null free number does not",
         {{{}, QStringLiteral("Tube"), 1, 0, 1.0}, {{}, QStringLiteral("Tube"), 1, 0, std::nullopt}}, 1, {FirstFreeNumber}, 1},
        {"in grouping 0 a free number never counts",
         {{{}, QStringLiteral("Tube"), 1, 0, 1.0}, {{}, QStringLiteral("Tube"), 1, 0, 2.0}}, 0, {FirstFreeNumber}, 1},
    };
    for (const Case& c : cases) {
        const Plan plan = Nomenclature::Walk(Records(c.lines), Settings(true, c.grouping, 3, c.freeShown));
        int blocks = 0;
        for (const auto& row : plan.rows)
            blocks += row.kind == RowKind::BlockSummary;
        EXPECT_EQ(blocks, c.blocks) << c.name << " " << Text(plan).join(QLatin1Char(' ')).toStdString();
    }
    // A first line whose fields are all empty is no article of its own: it is closed as a block
    // when the first article comes.
    const Plan plan = Nomenclature::Walk(Records({{{}, QString()}, {{}, QStringLiteral("Tube")}}), Settings(true, 0, 3));
    EXPECT_EQ(Text(plan), (QStringList{"L0", "B1-1h", "S1-2:", "L1", "B4-4h", "S4-5:Tube", "T1-6"}));
}

TEST(NomenclaturePlanTest, AQuotationWithoutLinesHasOnlyItsTotalInTotalModeAndNothingInLineMode) {
    const LineRecords none = Records({});
    EXPECT_EQ(Text(Nomenclature::Walk(none, Settings(true, 0))), QStringList{"T1-1"});
    EXPECT_TRUE(Nomenclature::Walk(none, Settings(false, 0)).rows.empty());
}

TEST(NomenclaturePlanTest, KeysAreClampedAndBranchesCutBeforeTheirFirstEmptyLevel) {
    EXPECT_EQ(Nomenclature::KeyCode::ClampFirst(9), 6);
    EXPECT_EQ(Nomenclature::KeyCode::ClampFirst(-3), 0);
    EXPECT_EQ(Nomenclature::KeyCode::ClampSecond(-1), 0);
    EXPECT_EQ(Nomenclature::KeyCode::ClampSecond(12), 7);
    EXPECT_EQ(Nomenclature::KeyCode::FieldOfFirst(9), TimeKind);
    EXPECT_EQ(Nomenclature::KeyCode::FieldOfSecond(0), -1);
    EXPECT_EQ(Nomenclature::KeyCode::FieldOfSecond(2), Familly);
    EXPECT_EQ(Nomenclature::KeyCode::GroupLabel(6), QStringLiteral("Total type de MO "));
    EXPECT_EQ(Nomenclature::KeyCode::BlankText(4), QStringLiteral("Champ utilisateur non spécifié"));
    struct Case {
        const char* selector;
        const char* prefix;
    };
    const Case cases[] = {
        {"0100000000000000", "01"},   {"0101000000000000", "0101"}, {"0102030405060708", "0102030405060708"},
        {"0101020000000000", "010102"}, {"", ""},                   {"                ", ""},
        {"010100", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Nomenclature::BranchPrefix(QString::fromLatin1(c.selector)), QString::fromLatin1(c.prefix)) << c.selector;
    // Kinds and currencies outside the tables show their number alone.
    std::array<QString, 100> names;
    names[7] = QStringLiteral("Tôle");
    EXPECT_EQ(Nomenclature::KindText(7, names), QStringLiteral("07 - Tôle"));
    EXPECT_EQ(Nomenclature::KindText(140, names), QStringLiteral("140"));
}

} // namespace
