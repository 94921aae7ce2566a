// The list of shown columns of the layout dialog rebuilt from a layout, with its blocks, letters
// and the locations written back; the drops, the packing of the rows and the placement that the
// build-up sheet's binding shares.
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/MinuteLayoutWork.h"
#include "quotefile/PassThroughReportGen.h"
#include "quotefile/forms/MinuteShownList.h"

#include <gtest/gtest.h>

#include "tests/quotewin/layouts/LayoutFields.h"

namespace {

using namespace layoutfields;

// Checks the list of shown columns through the layout that it is built from. The tests fill a
// MinuteLayoutWork with column positions and kind rows, and Rebuild turns it into entries while
// writing renumbered positions and locations back into the same layout. Drop changes that layout
// from a dragged entry and a target, so its effect is read by rebuilding. The last tests cover the
// layout's own work: packing its rows, converting units and reaching attributes by name.
QString Caption(int field) {
    return MinuteFieldCatalogue[size_t(field)].Caption;
}

class ShownListTest : public ::testing::Test {
protected:
    void SetUp() override { PassThroughReportGen::InitMinuteColumnNames(); }

    // A layout showing `fields` in this order and the rows (kind, location) given.
    static MinuteLayoutWork Layout(std::initializer_list<int> fields, std::initializer_list<std::pair<int, int>> rows = {}) {
        // Position 0 means that a column is not shown. All are set to it first, so that only the
        // given fields appear, numbered from 1 in the order given.
        MinuteLayoutWork w;
        for (ColumnDefinition& d : w.ColumnDefinerWorkArray)
            d.position = 0;
        int16_t p = 0;
        for (int f : fields)
            w.ColumnDefinerWorkArray[size_t(f)].position = ++p;
        // r follows the row that AddKindRow fills: in a new layout the rows are taken from 0
        // upwards. The location is set afterwards, replacing the one that AddKindRow gave.
        int r = 0;
        for (const auto& [kind, location] : rows) {
            w.AddKindRow(int16_t(kind));
            w.DisplayInRowsWorkArray[1][size_t(r++)] = int16_t(location);
        }
        return w;
    }
    // The layout is taken by reference and not const because a rebuild writes into it. The two
    // functions stand in for the names of supplies and labour. Labour is asked for by its number
    // without the hundred, so kind 103 asks for 3, and the unit in brackets before the name does
    // not appear in the list.
    static std::vector<MinuteShownList::Entry> Rebuild(MinuteLayoutWork& w) {
        return MinuteShownList::Rebuild(
            w, [](int k) { return QStringLiteral("Fourniture %1").arg(k); },
            [](int k) { return k == 3 ? QStringLiteral("[Heure] Maçon qualifié") : QStringLiteral("[Jour] Chef"); });
    }
    // "text:letter" of each entry.
    static QStringList Texts(const std::vector<MinuteShownList::Entry>& entries) {
        // The heading of a block has no letter, so its text ends with the colon.
        QStringList out;
        for (const auto& e : entries)
            out << e.text + QLatin1Char(':') + e.letter;
        return out;
    }
    // Gives the columns and block headings in order, without the sub-columns. It rebuilds the
    // layout, and so also renumbers it.
    static QStringList Order(MinuteLayoutWork& w) {
        QStringList out;
        for (const auto& e : Rebuild(w))
            if (e.kind != MinuteShownList::EntryKind::SubColumn)
                out << e.text;
        return out;
    }
};

TEST_F(ShownListTest, TheListPlacesTheBlocksAmongTheColumnsWithTheSheetsLetters) {
    const QString fo5 = QStringLiteral("[FO type 05] Fourniture 5");
    // Builds the expected sub-column entries of one block. The letters are paired with the names
    // in order, so there may be at most four for a supply block and three for a labour block.
    const auto subs = [](const QString& tag, std::initializer_list<const char*> letters) {
        const char* const supply[] = {"Prix unitaire fourniture", "Monnaie", "Remise", "Coefficient négociation"};
        const char* const labour[] = {"Temps unitaire", "Unité de temps", "Coefficient sur temps"};
        QStringList out;
        int k = 0;
        for (const char* l : letters) {
            out << QStringLiteral("  [") + tag + QStringLiteral("] ") +
                       QString::fromUtf8(tag.startsWith(QLatin1String("FO")) ? supply[k] : labour[k]) + QLatin1Char(':') +
                       QLatin1String(l);
            ++k;
        }
        return out;
    };
    // Letters start at D and headings take none. Location 2 puts a block before the first column,
    // and 3 puts it after that column. In "two first", kind 5 keeps location 2 and takes D to G,
    // the columns take H and I, and kind 7, which asked for the same place, goes to the end with J
    // to M. A block sent to the end has its location rewritten past the 96 columns: 250 becomes 97
    // for row 0, and the second row gets 98.
    const struct {
        const char* name;
        std::initializer_list<std::pair<int, int>> rows;
        QStringList entries;
        std::array<int16_t, 3> locations;
    } cases[] = {
        {"first", {{5, 2}},
         QStringList{fo5 + QLatin1Char(':')} + subs(QStringLiteral("FO 05"), {"D", "E", "F", "G"}) +
             QStringList{Caption(Libelle) + QStringLiteral(":H"), Caption(Qte) + QStringLiteral(":I")},
         {2, 0, 0}},
        {"after the first column", {{5, 3}},
         QStringList{Caption(Libelle) + QStringLiteral(":D"), fo5 + QLatin1Char(':')} +
             subs(QStringLiteral("FO 05"), {"E", "F", "G", "H"}) + QStringList{Caption(Qte) + QStringLiteral(":I")},
         {3, 0, 0}},
        {"just added", {{103, 250}},
         QStringList{Caption(Libelle) + QStringLiteral(":D"), Caption(Qte) + QStringLiteral(":E"),
                     QStringLiteral("[MO type 03] Maçon qualifié:")} +
             subs(QStringLiteral("MO 03"), {"F", "G", "H"}),
         {97, 0, 0}},
        {"two first", {{5, 2}, {7, 2}},
         QStringList{fo5 + QLatin1Char(':')} + subs(QStringLiteral("FO 05"), {"D", "E", "F", "G"}) +
             QStringList{Caption(Libelle) + QStringLiteral(":H"), Caption(Qte) + QStringLiteral(":I"),
                         QStringLiteral("[FO type 07] Fourniture 7:")} +
             subs(QStringLiteral("FO 07"), {"J", "K", "L", "M"}),
         {2, 98, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The layout is built anew for each case, since the rebuild changes it.
        MinuteLayoutWork w = Layout({Libelle, Qte}, c.rows);
        const auto entries = Rebuild(w);
        EXPECT_EQ(Texts(entries), c.entries);
        // The unused rows are compared too and must keep location 0.
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(w.DisplayInRowsWorkArray[1][size_t(r)], c.locations[size_t(r)]) << r;
        }
        // The looks: columns bold, Description and Quantity red, the blocks blue with bold headings.
        for (const auto& e : entries) {
            EXPECT_EQ(e.red, e.text == Caption(Libelle) || e.text == Caption(Qte)) << e.text.toStdString();
            EXPECT_EQ(e.blue, e.kind != MinuteShownList::EntryKind::Column);
            EXPECT_EQ(e.bold, e.kind != MinuteShownList::EntryKind::SubColumn);
        }
        // A rebuild of what was rebuilt changes nothing: the placement holds through the rebuilds.
        EXPECT_EQ(Texts(Rebuild(w)), c.entries);
    }
}

TEST_F(ShownListTest, PositionsAreRenumberedAndTheHigherIndexTakesASharedPosition) {
    MinuteLayoutWork w = Layout({});
    // Prix is field 5 and Unite field 3, both at position 7, so Prix comes first. The gaps close
    // as well: positions 3, 7, 7 become 1, 2, 3.
    w.ColumnDefinerWorkArray[Prix].position = 7;
    w.ColumnDefinerWorkArray[Libelle].position = 3;
    w.ColumnDefinerWorkArray[Unite].position = 7;
    const auto entries = Rebuild(w);
    EXPECT_EQ(Texts(entries), (QStringList{Caption(Libelle) + QStringLiteral(":D"), Caption(Prix) + QStringLiteral(":E"),
                                           Caption(Unite) + QStringLiteral(":F")}));
    EXPECT_EQ(w.ColumnDefinerWorkArray[Libelle].position, 1);
    EXPECT_EQ(w.ColumnDefinerWorkArray[Prix].position, 2);
    EXPECT_EQ(w.ColumnDefinerWorkArray[Unite].position, 3);
}

TEST_F(ShownListTest, ADropMovesTheColumnOrTheBlockWhereItIsDropped) {
    // Finds an entry by its exact text. As a target, -1 means below every entry, so the target
    // texts in the table must match an entry exactly.
    const auto entry = [](const std::vector<MinuteShownList::Entry>& entries, const QString& text) {
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].text == text)
                return int(i);
        return -1;
    };
    const QString block = QStringLiteral("[FO type 05] Fourniture 5");
    const QString sub = QStringLiteral("  [FO 05] Remise");
    // A column dropped lower lands just before its target, except on the next entry, where the two
    // swap, and on the last, where it goes to the end. Dropped higher, it lands before its target.
    // Location 4 puts the block after the second column, Unite, and it keeps following Unite when
    // other columns move around it. A column dropped on an entry of a block moves nothing and
    // beeps.
    const struct {
        const char* name;
        std::initializer_list<std::pair<int, int>> rows;
        QString dragged, target; // an empty target: below every entry
        QStringList order;
        bool beep;
    } cases[] = {
        {"onto the entry below: a swap", {}, Caption(Libelle), Caption(Unite),
         {Caption(Unite), Caption(Libelle), Caption(Qte), Caption(Prix)}, false},
        {"onto the last entry: to the end", {}, Caption(Libelle), Caption(Prix),
         {Caption(Unite), Caption(Qte), Caption(Prix), Caption(Libelle)}, false},
        {"below every entry", {}, Caption(Unite), QString(),
         {Caption(Libelle), Caption(Qte), Caption(Prix), Caption(Unite)}, false},
        {"onto itself", {}, Caption(Qte), Caption(Qte), {Caption(Libelle), Caption(Unite), Caption(Qte), Caption(Prix)},
         false},
        {"up", {}, Caption(Prix), Caption(Unite), {Caption(Libelle), Caption(Prix), Caption(Unite), Caption(Qte)}, false},
        {"down over a block, which stays after its column", {{5, 4}}, Caption(Libelle), Caption(Qte),
         {Caption(Unite), block, Caption(Libelle), Caption(Qte), Caption(Prix)}, false},
        {"up over a block", {{5, 4}}, Caption(Qte), Caption(Libelle),
         {Caption(Qte), Caption(Libelle), Caption(Unite), block, Caption(Prix)}, false},
        {"a block onto a column: just before it", {{5, 4}}, block, Caption(Libelle),
         {block, Caption(Libelle), Caption(Unite), Caption(Qte), Caption(Prix)}, false},
        {"a sub-column drags its block", {{5, 2}}, sub, Caption(Qte),
         {Caption(Libelle), Caption(Unite), block, Caption(Qte), Caption(Prix)}, false},
        {"a block below every entry", {{5, 2}}, block, QString(),
         {Caption(Libelle), Caption(Unite), Caption(Qte), Caption(Prix), block}, false},
        {"a column onto a block entry", {{5, 4}}, Caption(Libelle), sub,
         {Caption(Libelle), Caption(Unite), block, Caption(Qte), Caption(Prix)}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MinuteLayoutWork w = Layout({Libelle, Unite, Qte, Prix}, c.rows);
        const auto entries = Rebuild(w);
        const int dragged = entry(entries, c.dragged);
        // The index must be valid before it is handed to Drop.
        ASSERT_GE(dragged, 0);
        const int target = c.target.isEmpty() ? -1 : entry(entries, c.target);
        // The key is empty for a column and "[FO 05]" for the heading as well as the sub-columns
        // of that block, which is how dragging "Remise" can move the whole block.
        const auto outcome = MinuteShownList::Drop(w, entries, dragged, MinuteShownList::DragKey(c.dragged), target);
        EXPECT_EQ(outcome.beep, c.beep);
        // The order is read from a new rebuild of the layout, so it shows what Drop stored there
        // and not the entries made before it.
        EXPECT_EQ(Order(w), c.order);
    }
}

TEST_F(ShownListTest, EntriesAreRecognisedByTheirTexts) {
    // The heading and its sub-columns give the same key: the word "type" is left out and the
    // letters become capitals.
    EXPECT_EQ(MinuteShownList::DragKey(QStringLiteral("[MO type 03] Maçon")), QStringLiteral("[MO 03]"));
    EXPECT_EQ(MinuteShownList::DragKey(QStringLiteral("  [mo 03] Temps unitaire")), QStringLiteral("[MO 03]"));
    EXPECT_EQ(MinuteShownList::DragKey(Caption(Libelle)), QString());
    // Labour kinds are numbered from 100, so MO 03 is 103, while FO 12 is simply 12.
    EXPECT_EQ(MinuteShownList::BlockKind(QStringLiteral("  [MO 03] Temps unitaire")), 103);
    EXPECT_EQ(MinuteShownList::BlockKind(QStringLiteral("[FO type 12] Cuivre")), 12);
    // Sub-columns count from 0 within their own block: "Coefficient négociation" is the fourth of
    // a supply, hence 3, and "Unité de temps" the second of a labour, hence 1.
    EXPECT_EQ(MinuteShownList::SubColumnOf(QStringLiteral("  [FO 12] Coefficient négociation")), 3);
    EXPECT_EQ(MinuteShownList::SubColumnOf(QStringLiteral("  [MO 03] Unité de temps")), 1);
    // Leading spaces and the case of the letters do not matter when a caption is looked up.
    EXPECT_EQ(MinuteShownList::FieldOfCaption(QStringLiteral("  ") + Caption(Qte).toLower()), Qte);
}

TEST_F(ShownListTest, PackingKeepsTheUsedRowsInAscendingLocation) {
    MinuteLayoutWork w = Layout({Libelle});
    w.AddKindRow(5);
    w.DisplayInRowsWorkArray[1][0] = 9;
    w.AddKindRow(6);
    // Location 0 marks a row as unused, so kind 6 disappears in the packing although its kind is
    // set.
    w.DisplayInRowsWorkArray[1][1] = 0;
    w.AddKindRow(103);
    w.DisplayInRowsWorkArray[1][2] = 3;
    w.AddKindRow(7);
    w.DisplayInRowsWorkArray[1][3] = 3;
    w.PackRows();
    // Kinds 103 and 7 share location 3 and keep the order they had, then comes kind 5 at 9. The
    // fourth row is cleared.
    const std::array<std::pair<int16_t, int16_t>, 4> rows = {{{103, 3}, {7, 3}, {5, 9}, {0, 0}}};
    for (size_t r = 0; r < rows.size(); ++r) {
        EXPECT_EQ(w.DisplayInRowsWorkArray[0][r], rows[r].first) << r;
        EXPECT_EQ(w.DisplayInRowsWorkArray[1][r], rows[r].second) << r;
    }
    // The sub-columns moved with their rows: a labour block's fourth is unused.
    EXPECT_EQ(w.DisplayInRowsWidthWorkArray[3][0], 0);
    EXPECT_EQ(w.DisplayInRowsFormatWorkArray[3][0], QStringLiteral("0"));
    // Kind 5 has moved from row 0 to row 2, and the width of its first sub-column is found there.
    EXPECT_EQ(w.DisplayInRowsWidthWorkArray[0][2], 3500);
    // Ten rows at most.
    for (int k = 8; k <= 20; ++k)
        w.AddKindRow(int16_t(k));
    EXPECT_EQ(w.FreeRow(), -1);
    EXPECT_FALSE(w.AddKindRow(30));
}

TEST_F(ShownListTest, MillimetresBecomeTwipsRounded) {
    // A millimetre is 1440 / 25.4, about 56.69 twips. Thus 5 mm gives 283.46, rounded down to 283,
    // and 30 mm gives 1700.79, rounded up to 1701, which a plain cut would make 1700.
    EXPECT_EQ(MinuteLayout::TwipsFromMillimetres(5), 283);
    EXPECT_EQ(MinuteLayout::TwipsFromMillimetres(0), 0);
    EXPECT_EQ(MinuteLayout::TwipsFromMillimetres(30), 1701);
    // The way back is rounded too: 3500 twips are 61.74 mm, shown as 62, and 283 twips are 4.99
    // mm, shown as 5, so a width typed as 5 is shown as 5 again.
    EXPECT_EQ(MinuteLayout::MillimetresText(3500), QStringLiteral("62"));
    EXPECT_EQ(MinuteLayout::MillimetresText(283), QStringLiteral("5"));
}

TEST_F(ShownListTest, TheAccessorsAnswerByTheAttributesExactName) {
    MinuteLayoutWork w = Layout({Libelle});
    w.ColumnDefinerWorkArray[Libelle].width = 3000;
    w.ColumnDefinerWorkArray[Libelle].backColor = 12640511;
    const QVariant width = w.RETURNColumnDefinerWorkArray(Libelle, QStringLiteral("Width"));
    // The type inside the variant is checked as well as the value: a width is a 16-bit integer,
    // while a colour such as 12640511 needs 32 bits.
    EXPECT_EQ(width.metaType(), QMetaType::fromType<int16_t>());
    EXPECT_EQ(width.toInt(), 3000);
    EXPECT_EQ(w.RETURNColumnDefinerWorkArray(Libelle, QStringLiteral("BackColor")).metaType(),
              QMetaType::fromType<int32_t>());
    // The case of the name counts. Reading an unknown name gives an invalid variant, and assigning
    // to one leaves the layout as it was, without an error.
    EXPECT_FALSE(w.RETURNColumnDefinerWorkArray(Libelle, QStringLiteral("width")).isValid());
    w.ASSIGNColumnDefinerWorkArray(Libelle, QStringLiteral("width"), 10);
    EXPECT_EQ(w.ColumnDefinerWorkArray[Libelle].width, 3000);
    // The formula is reached as "ColumnFormula", which differs from the name of the field that
    // holds it.
    w.ASSIGNColumnDefinerWorkArray(Libelle, QStringLiteral("ColumnFormula"), QStringLiteral("E2*2"));
    EXPECT_EQ(w.ColumnDefinerWorkArray[Libelle].formula, QStringLiteral("E2*2"));
}

} // namespace
