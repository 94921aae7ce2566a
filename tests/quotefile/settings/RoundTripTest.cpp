/*
 * Checks that what a save writes is what the next load gives back. The first test sets a
 * recognisable value in the target of each loaded catalogue row, saves, swaps in a fresh window,
 * loads and compares. The second does the same for the column sets, their placement and their
 * display. The third saves nothing: it loads a newly created file and expects the catalogue's
 * starting values after their corrections. The helpers pick the rows, make up values that the
 * corrections leave alone, and bring both sides to one type before they are compared.
 */
#include "SettingsFixture.h"

#include "quotefile/QuotationPassword.h"

namespace {

using namespace QuotationOptionCatalogue;

// Both sides of a comparison go through here, so that a difference of type alone does not count. A
// number row holding the integer 5 equals one holding 5.0, and a flag held as the integer -1
// equals true.
QVariant Normalised(OptionKind kind, const QVariant& v) {
    switch (kind) {
    case OptionKind::Bool:
        return v.toBool();
    case OptionKind::Text:
        return v.toString();
    default:
        return v.toDouble();
    }
}

// These two rows need their own check, because they come back protected and not as the plain text
// that was set.
bool IsPassword(const OptionEntry& e) {
    return e.target == QStringLiteral("Poste.MyFilePassword") ||
           e.target == QStringLiteral("Poste.MyEnvironPassword");
}

// A value for member k of a row that its load keeps as it is and that a fresh window does not
// hold, so a row that the save or the load drops shows up.
QVariant Distinct(const OptionEntry& e, int k, const QVariant& fresh) {
    const QString label = Labels(e)[k];
    if (label == QStringLiteral("Envir_Word"))
        return 8192 + 5; // rounding on, so the rounding rows keep their values
    // Made-up text would be cut to three capitals, and EUR or FF would replace the stored currency
    // words. CHF passes unchanged and lets the word rows keep their values.
    if (label == QStringLiteral("MasterMoneyIn"))
        return QStringLiteral("CHF");
    switch (e.kind) {
    case OptionKind::Bool:
        return !fresh.toBool();
    case OptionKind::Real:
        // For row 12, member 1 this gives 0.25 + 12 + 0.5 = 12.75. The quarter keeps the value off
        // whole numbers, so a row rounded on the way shows up, and quarters are exact in binary.
        return 0.25 + e.number + k * 0.5;
    case OptionKind::Text:
        if (IsPassword(e))
            return QStringLiteral("Clé%1").arg(e.number);
        // Already trimmed and in proper case, as the rows that trim or capitalise give it back.
        return QStringLiteral("Valeur %1 N%2").arg(e.number).arg(k);
    default:
        break;
    }
    switch (e.correction) {
    case Correction::OutsideBecomes: {
        // Takes the middle of the allowed range, for example 4 + 20 / 2 = 14 for 4 to 24. If that
        // is 0 or the replacement value, it moves up by one, since a row wrongly corrected or lost
        // would otherwise look right. A range of 0 to 1 gives 0 and so becomes 1.
        int v = int(e.low + (e.high - e.low) / 2);
        if (v == int(e.replacement) || v == 0)
            ++v;
        return v;
    }
    case Correction::NotOneOrTwoBecomes:
        return 2;
    case Correction::NotPositiveBecomes:
    case Correction::NegativeBecomes:
        // A positive value passes both of these corrections untouched.
        return 5;
    default:
        // Adding the member index gives the labels of one family different values, so a mix-up
        // between them is noticed.
        return 100 + e.number + k;
    }
}

// Takes the entries with a positive number and a target. The pointers lead into the container
// behind Entries, which must therefore outlive their use.
std::vector<const OptionEntry*> LoadedRows() {
    std::vector<const OptionEntry*> rows;
    for (const auto& e : Entries())
        if (e.number > 0 && QuotationSettings::HasTarget(e))
            rows.push_back(&e);
    return rows;
}

TEST_F(SettingsTest, EveryCatalogueRowComesBackFromWriteThenLoad) {
    std::map<QString, QVariant> written;
    for (const OptionEntry* e : LoadedRows()) {
        const QStringList labels = Labels(*e);
        for (int k = 0; k < labels.size(); ++k) {
            // The value held by the fresh window is passed in because a flag can only be made
            // distinct by reversing it.
            const QVariant v = Distinct(*e, k, QuotationSettings::TargetValue(*e, k, Targets()));
            QuotationSettings::SetTargetValue(*e, k, Targets(), v);
            // Kept by label, since the window that holds these values is destroyed before the
            // comparison.
            written[labels[k]] = v;
        }
    }
    Write(true);

    // Without this step the targets would still hold the values just set, and a load that did
    // nothing would pass.
    FreshWindow();
    ASSERT_TRUE(Load());
    for (const OptionEntry* e : LoadedRows()) {
        const QStringList labels = Labels(*e);
        for (int k = 0; k < labels.size(); ++k) {
            SCOPED_TRACE(labels[k].toStdString());
            const QVariant loaded = QuotationSettings::TargetValue(*e, k, Targets());
            if (IsPassword(*e)) {
                // The loaded password must be in protected form and still match the plain text
                // that was set, so equality cannot be used here.
                EXPECT_TRUE(ForMainOnly::IsProtectedQuotationPassword(loaded.toString()));
                EXPECT_TRUE(
                    ForMainOnly::QuotationPasswordMatches(loaded.toString(), written[labels[k]].toString()));
                continue;
            }
            EXPECT_EQ(Normalised(e->kind, loaded), Normalised(e->kind, written[labels[k]]));
        }
    }
    EXPECT_EQ(Number(QStringLiteral("Error_In_File")), -1.0);
    EXPECT_EQ(Text(QStringLiteral("Last_Language_Used")), QStringLiteral("Français"));
    EXPECT_TRUE(testsupport::NoMessageShown());
}

TEST_F(SettingsTest, ColumnSetsComeBackFromWriteThenLoad) {
    QuotationSlot& s = Slot();
    // The resets give the columns not touched below a definite content, which is then compared
    // too.
    ForMainOnly::ResetMinuteColumns();
    ForMainOnly::ResetNomenclatureColumns();
    // Samples both sets: 21, 40 and 95 from the lower one, 121 and 150 from the upper one.
    for (int i : {21, 40, 95, 121, 150}) {
        ColumnDefinition& c = s.StoredColumnSets[size_t(i)];
        c.name = QStringLiteral("Colonne %1").arg(i);
        // Keeps the position below 50: column 95 gets 45 and column 150 gets 0.
        c.position = int16_t(i % 50);
        c.alignment = 4;
        c.numberFormat = QStringLiteral("0.00");
        c.width = 1234 + i;
        c.backColor = 255 + i;
        c.formula = QStringLiteral("=C%1*2").arg(i);
    }
    for (int r = 0; r < 10; ++r) {
        s.ColumnPlacement[0][size_t(r)] = int16_t(r + 1);
        s.ColumnPlacement[1][size_t(r)] = int16_t(20 + r);
        for (int k = 0; k < 4; ++k) {
            // Block and row are both part of each value, so exchanged blocks or rows show. Block
            // 2, row 7 gets the format F27, the width 207 and the colour 2007.
            s.RowColumnFormats[size_t(k)][size_t(r)] = QStringLiteral("F%1%2").arg(k).arg(r);
            s.RowColumnWidths[size_t(k)][size_t(r)] = int16_t(100 * k + r);
            s.RowColumnColors[size_t(k)][size_t(r)] = 1000 * k + r;
        }
    }
    // These three display values belong to the build-up set and must come back after the load in
    // the slot's Current fields.
    s.MinuteExtendColors = 111;
    s.MinuteFontNames = QStringLiteral("Verdana");
    s.MinuteFontSizes = 11;
    // This must be a copy. The name s refers to slot 0 itself, which FreshWindow empties and the
    // load fills again.
    const auto expected = s;
    Write();

    FreshWindow();
    ASSERT_TRUE(Load());
    for (int i = 0; i < 196; ++i) {
        // Indexes 96 to 99 lie between the two sets and are not compared.
        if (i >= 96 && i < 100)
            continue;
        SCOPED_TRACE(i);
        const ColumnDefinition& a = Slot().StoredColumnSets[size_t(i)];
        const ColumnDefinition& b = expected.StoredColumnSets[size_t(i)];
        EXPECT_EQ(a.name, b.name);
        EXPECT_EQ(a.position, b.position);
        EXPECT_EQ(a.alignment, b.alignment);
        EXPECT_EQ(a.numberFormat, b.numberFormat);
        EXPECT_EQ(a.width, b.width);
        EXPECT_EQ(a.backColor, b.backColor);
        EXPECT_EQ(a.formula, b.formula);
    }
    EXPECT_EQ(Slot().ColumnPlacement[0], expected.ColumnPlacement[0]);
    EXPECT_EQ(Slot().ColumnPlacement[1], expected.ColumnPlacement[1]);
    EXPECT_EQ(Slot().RowColumnFormats, expected.RowColumnFormats);
    EXPECT_EQ(Slot().RowColumnWidths, expected.RowColumnWidths);
    EXPECT_EQ(Slot().RowColumnColors, expected.RowColumnColors);
    // The build-up set is the one in force, with its display.
    EXPECT_EQ(Slot().MinuteColumns[40].name, QStringLiteral("Colonne 40"));
    EXPECT_EQ(Slot().CurrentExtendColors, 111);
    EXPECT_EQ(Slot().CurrentFontNames, QStringLiteral("Verdana"));
    EXPECT_EQ(Slot().CurrentFontSizes, 11);
}

TEST_F(SettingsTest, NewFileLoadsTheCatalogueValuesWithTheirCorrections) {
    ASSERT_TRUE(Load());
    for (const OptionEntry* e : LoadedRows()) {
        // Rows without a starting value in the catalogue are passed over here; several of them are
        // checked by hand further down.
        if (!e->newFileValue)
            continue;
        const QStringList labels = Labels(*e);
        for (int k = 0; k < labels.size(); ++k) {
            SCOPED_TRACE(labels[k].toStdString());
            // The expected value goes through Correct as well, because the load corrects what a
            // new file holds just as it does older values.
            EXPECT_EQ(Normalised(e->kind, QuotationSettings::TargetValue(*e, k, Targets())),
                      Normalised(e->kind, Correct(*e, *e->newFileValue)));
        }
    }
    // Rows a new file lacks take the corrections of a fresh window's values.
    const QuotationParameters& p = *window;
    EXPECT_EQ(p.GenHeaderColor, 16776960);
    EXPECT_EQ(p.ForcedCellsColor, 65535);
    EXPECT_EQ(p.UnForcedCellsColor, 12648447);
    EXPECT_EQ(p.FreeBottomLines, 0);
    EXPECT_EQ(p.RoundedQtyInMinute, 6);
    EXPECT_EQ(p.NbDecQty, 0);
    EXPECT_EQ(p.NbDecPrice, 0);
    EXPECT_EQ(p.AlignTheQuantity, 3);
    EXPECT_EQ(p.AlignThePrices, 2);
    EXPECT_EQ(p.ArrondiWord, 1);
    EXPECT_TRUE(p.NomHideNVRows);
    EXPECT_EQ(p.SingleCent, QStringLiteral("cent"));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Slot().SharedFontLevelNames[size_t(k)], QStringLiteral("Arial"));
        EXPECT_EQ(Slot().SharedFontLevelSizes[size_t(k)], 8);
    }
    // Without display rows both column sets are reset, and the build-up set is in force.
    EXPECT_EQ(Slot().StoredColumnSets[40].name, QStringLiteral("X05"));
    // Column 140 has the same reset name as column 40, so the nomenclature set was reset too.
    EXPECT_EQ(Slot().StoredColumnSets[140].name, QStringLiteral("X05"));
    EXPECT_EQ(Slot().StoredColumnSets[5].name, MinuteFieldCatalogue[5].Caption);
    EXPECT_EQ(Slot().MinuteColumns[2].width, MinuteFieldCatalogue[2].Width);
    EXPECT_EQ(Slot().CurrentExtendColors, 12640511);
    EXPECT_EQ(Slot().CurrentFontNames, QStringLiteral("Arial"));
    EXPECT_EQ(Slot().CurrentFontSizes, 8);
    // The working copy is marked open; a new file has its tables already.
    EXPECT_EQ(Number(QStringLiteral("Error_In_File")), -1.0);
    EXPECT_EQ(window->State().NeedToSave, 0);
    EXPECT_TRUE(testsupport::NoMessageShown());
}

} // namespace
