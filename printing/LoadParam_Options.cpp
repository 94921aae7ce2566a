// The option groups of a parameter load: each option read from the source and converted to its
// target's type; a missing, Null or unconvertible value leaves the target as it was, and the
// rules then apply to what the target holds.
#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "printing/LoadParam.h"
#include "printing/Log.h"
#include "quotefile/QuotationOptionCatalogue.h"
#include "quotefile/QuotationSettings.h"

#include <QHash>

namespace {

using Kind = QuotationOptionCatalogue::OptionKind;

// Table, field and option names go through here. fromLatin1 turns each byte into one character, so
// literals with characters beyond ASCII, such as the euro sign, are built with QStringLiteral
// instead.
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}

// Two different failures end in the same empty result: the source has no such option, or Convert
// gives nothing for the kind asked. The callers assign only when there is a value, which is how a
// target keeps what it held.
std::optional<QVariant> Converted(const std::optional<QVariant>& stored, Kind kind) {
    if (!stored)
        return std::nullopt;
    return QuotationOptionCatalogue::Convert(kind, *stored);
}

// One numeric option into its target.
void Read(const LoadParamRun& run, const char* label, int16_t& target) {
    // The overload, and with it the conversion asked for, follows from the target's type, so
    // changing a field's type also changes how its option is read. The cast makes no range check
    // of its own and relies on Convert having answered for Int16.
    if (const auto v = Converted(run.Number(L(label)), Kind::Int16))
        target = int16_t(v->toInt());
}
void Read(const LoadParamRun& run, const char* label, int32_t& target) {
    if (const auto v = Converted(run.Number(L(label)), Kind::Int32))
        target = int32_t(v->toInt());
}
void Read(const LoadParamRun& run, const char* label, bool& target) {
    if (const auto v = Converted(run.Number(L(label)), Kind::Bool))
        target = v->toBool();
}
void Read(const LoadParamRun& run, const char* label, double& target) {
    if (const auto v = Converted(run.Number(L(label)), Kind::Real))
        target = v->toDouble();
}
// Takes the label as a QString because many labels are built with a number. An empty text that
// run.Text returns is still assigned; only an absent one leaves the target alone.
void ReadText(const LoadParamRun& run, const QString& label, QString& target, bool trimmed) {
    if (const auto v = run.Text(label))
        target = trimmed ? v->trimmed() : *v;
}

// Both bounds are inclusive, and the replacement need not lie between them: with 1, 3 and 0, a
// value of 2 stays, while 4 becomes 0 and 0 stays 0.
template <class T> void Outside(T& value, T low, T high, T replacement) {
    if (value < low || value > high)
        value = replacement;
}

// The main currency's code as the load keeps it: three characters at most, upper case; none or
// the euro sign is EUR, the old franc codes FRF.
QString CurrencyCode(const QString& stored) {
    // The cut comes before the trim, so leading blanks count among the three characters: " EUR"
    // gives "EU". A lone "€" is padded, trimmed back to "€" and then becomes EUR; "ffr" ends as
    // FRF.
    QString code = (stored + QStringLiteral("   ")).left(3).toUpper().trimmed();
    if (code.isEmpty() || code == QStringLiteral("€"))
        return L("EUR");
    if (code == L("FF") || code == L("FFR"))
        return L("FRF");
    return code;
}

// The rows of a column table by their key, read once.
QHash<int, QVariantList> RowsByKey(db::Database& d, const QString& table, const QStringList& fields) {
    QHash<int, QVariantList> rows;
    const db::RecordsetPtr r =
        d.OpenRecordset(L("SELECT HardColumn, ") + fields.join(L(", ")) + L(" FROM ") + table, db::dbOpenSnapshot);
    for (; !r->EOF_(); r->MoveNext()) {
        QVariantList values;
        // Field 0 is the key, so the values start at field 1 and the list follows the order of
        // `fields`: index 0 is the first name asked for. The callers rely on those positions.
        for (int i = 1; i <= fields.size(); ++i)
            values.push_back(r->Fields(i).Value());
        // A row whose key does not convert is dropped. When a key comes twice, insert replaces the
        // earlier row, so the last one read counts.
        const auto key = QuotationOptionCatalogue::Convert(Kind::Int16, r->Fields(0).Value());
        if (key)
            rows.insert(key->toInt(), values);
    }
    r->Close();
    return rows;
}

// The same rule as Read, for a value taken from a table row: what does not convert leaves the
// target as it was. Every target that is not a string goes through toInt, so a kind with a
// fractional part would lose it here.
template <class T> void Take(const QVariant& stored, Kind kind, T& target) {
    if (const auto v = QuotationOptionCatalogue::Convert(kind, stored)) {
        if constexpr (std::is_same_v<T, QString>)
            target = v->toString();
        else
            target = T(v->toInt());
    }
}

} // namespace

namespace LoadParamOptions {

void MinuteAttributes(LoadParamRun& run) {
    QuotationSlot& slot = run.link.Slot();
    QuotationParameters& p = run.link.Parameters();
    bool attributes = true;
    QHash<int, QVariantList> rows;
    QStringList fields;
    // The stem is the outer loop, so the twelve fields come in blocks of four: formats at 0 to 3,
    // widths at 4 to 7, colors at 8 to 11. The offsets 4 + c and 8 + c below depend on this order.
    for (const char* stem : {"NFormat", "Width", "Color"})
        for (int c = 1; c <= 4; ++c)
            fields << QStringLiteral("The%1Col%2").arg(c).arg(QLatin1String(stem));
    try {
        rows = RowsByKey(run.source, L("MinColsAttribs"), fields);
    } catch (const basic::Error& e) {
        // Without this table the definitions, the font sizes and the extended colors are skipped
        // as well. Only the underlining option and the copy of the column settings at the end
        // still take place.
        qCDebug(lcPrinting) << "parameter load: no column attributes:" << e.what();
        attributes = false;
    }
    if (attributes) {
        // A row the source lacks leaves its targets as they were.
        for (int row = 0; row <= 9; ++row) {
            const auto it = rows.constFind(row);
            if (it == rows.constEnd())
                continue;
            for (int c = 0; c < 4; ++c) {
                // The format passes through a local so that the cut to 80 characters also applies
                // to a format the slot already held when the source gives none.
                QString format = slot.RowColumnFormats[size_t(c)][size_t(row)];
                Take((*it)[c], Kind::Text, format);
                slot.RowColumnFormats[size_t(c)][size_t(row)] = format.left(80);
                Take((*it)[4 + c], Kind::Int16, slot.RowColumnWidths[size_t(c)][size_t(row)]);
                Take((*it)[8 + c], Kind::Int32, slot.RowColumnColors[size_t(c)][size_t(row)]);
            }
        }
        // A second try of its own: if the definitions cannot be read, the formats, widths and
        // colors copied above stay. RowsByKey has read the whole table before the loop begins, so
        // a failed read leaves the stored sets untouched.
        try {
            const QHash<int, QVariantList> definers = RowsByKey(
                run.source, L("MinColsDefinition"),
                {L("ShownFieldName"), L("PositionOfField"), L("ColumnFormula"), L("NumberFormat"), L("HAlign"),
                 L("Width"), L("BackColor"), L("FOMOInColKIND"), L("FOMOInColLOCATION")});
            for (int n = 0; n <= 195; ++n) {
                const auto it = definers.constFind(n);
                if (it == definers.constEnd())
                    continue;
                ColumnDefinition& d = slot.StoredColumnSets[size_t(n)];
                Take((*it)[0], Kind::Text, d.name);
                Take((*it)[1], Kind::Int16, d.position);
                Take((*it)[2], Kind::Text, d.formula);
                Take((*it)[3], Kind::Text, d.numberFormat);
                Take((*it)[4], Kind::Int16, d.alignment);
                Take((*it)[5], Kind::Int32, d.width);
                Take((*it)[6], Kind::Int32, d.backColor);
                // Only the first ten definitions have a placement, so the last two fields are
                // ignored from 10 on.
                if (n <= 9) {
                    Take((*it)[7], Kind::Int16, slot.ColumnPlacement[0][size_t(n)]);
                    Take((*it)[8], Kind::Int16, slot.ColumnPlacement[1][size_t(n)]);
                }
            }
        } catch (const basic::Error& e) {
            qCDebug(lcPrinting) << "parameter load: no column definitions:" << e.what();
        }
        Read(run, "NMExtendedColor", slot.MinuteExtendColors);
        Read(run, "NMFontSize", slot.MinuteFontSizes);
        Read(run, "NNExtendedColor", slot.NomenclatureExtendColors);
        Read(run, "NNFontSize", slot.NomenclatureFontSizes);
    }
    Read(run, "Surlined_PV_Lines", p.SurlinedPVLines);
    Outside<int16_t>(p.SurlinedPVLines, 0, 6, 0);
    // Comes last because it works from the window's settings, which must hold the new values by
    // then. It is called even when the column tables could not be read.
    run.link.CopyColumnSettings();
}

void EnvironmentOptions(LoadParamRun& run) {
    QuotationParameters& p = run.link.Parameters();
    p.ImageOfEnvirCell = 0;
    p.ImageOfEnvirPR = 0;
    Read(run, "Envir_Word", p.EnvirWord);
    // The bit is tested in what the target now holds, so when the source has no Envir_Word the
    // window's earlier value decides. PriceRounding writes both of these fields too; whichever of
    // the two functions runs later has the last word on them.
    if (p.EnvirWord & 0x2000)
        p.ArrondiWord = 1;
    else
        p.SharedRoundedMinute = 0;
    // Zeroed before the read, unlike Envir_Word: if the source lacks the option the result is 0,
    // not the window's earlier value. The second word below follows the same rule.
    p.ThirdEnvirWord = 0;
    Read(run, "ThirdEnvir_Word", p.ThirdEnvirWord);
    p.SecondEnvirWord = 0;
    Read(run, "SecondEnvir_Word", p.SecondEnvirWord);
    Read(run, "FCATBCompensated", p.ForcedPriceHasToBeCompensated);
    Read(run, "Path_One_Database", p.PathOneDataBase);
    Read(run, "Path_One_GroupBase", p.PathOneGroupBase);
    Read(run, "IWNPriceOff", p.ImportWithNoPriceOff);
    Read(run, "Write_The_PVs", p.WriteThePVs);
    if (p.WriteThePVs != 1 && p.WriteThePVs != 2)
        p.WriteThePVs = 0;
}

void PriceRounding(LoadParamRun& run) {
    QuotationParameters& p = run.link.Parameters();
    Read(run, "Arrondi_Word", p.ArrondiWord);
    // Zero and negative values both become 1, so the field is at least 1 from here on, whether or
    // not the source had the option.
    if (p.ArrondiWord <= 0)
        p.ArrondiWord = 1;
    Read(run, "Shared_Rounded_Minute", p.SharedRoundedMinute);
    Read(run, "Shared_NbDecPrice", p.NbDecPrice);
    // A source value of 4 becomes 0 here, while an alignment of 4 becomes 2 below. Zero decimals
    // is therefore a possible result although it lies outside the accepted range.
    Outside<int16_t>(p.NbDecPrice, 1, 3, 0);
    Read(run, "Shared_AlignThePrices", p.AlignThePrices);
    Outside<int16_t>(p.AlignThePrices, 1, 3, 2);
    // Compared after the corrections, with the values noted before the copy. A window that held
    // alignment 0 is corrected to 2 and asks for a reindex even if the source has no such option.
    // The flag is only raised here, so a request from another group survives.
    if (p.NbDecPrice != run.NbDecPrice || p.AlignThePrices != run.AlignThePrices)
        run.reindex = true;
}

void QuantityRounding(LoadParamRun& run) {
    QuotationParameters& p = run.link.Parameters();
    Read(run, "Shared_RQtyInBord", p.RoundedQtyInBordereau);
    // Each field has its own fallback: 8 becomes 3 here, 7 becomes 6 for the minute, 5 decimals
    // become 0 and an alignment of 0 becomes 2.
    Outside<int16_t>(p.RoundedQtyInBordereau, 0, 7, 3);
    Read(run, "Shared_RQtyInMin", p.RoundedQtyInMinute);
    Outside<int16_t>(p.RoundedQtyInMinute, 0, 6, 6);
    Read(run, "Shared_NbDecQty", p.NbDecQty);
    Outside<int16_t>(p.NbDecQty, 1, 4, 0);
    Read(run, "Shared_AlignTheQuantity", p.AlignTheQuantity);
    Outside<int16_t>(p.AlignTheQuantity, 1, 3, 2);
    if (p.RoundedQtyInBordereau != run.RoundedQtyInBordereau || p.RoundedQtyInMinute != run.RoundedQtyInMinute ||
        p.NbDecQty != run.NbDecQty || p.AlignTheQuantity != run.AlignTheQuantity)
        run.reindex = true;
}

void BillNumbers(LoadParamRun& run) {
    QuotationParameters& p = run.link.Parameters();
    QuotationSlot& slot = run.link.Slot();
    Read(run, "THEArbore", p.Arbore);
    for (int level = 0; level < 8; ++level) {
        // The byte array behind the label is a temporary that lives until the end of this call.
        // Read may use the pointer during the call, but it must not be kept in a variable beyond
        // it.
        Read(run, QStringLiteral("Shared_SizeLevel_%1").arg(level).toLatin1().constData(),
             slot.SharedFontLevelSizes[size_t(level)]);
        Read(run, QStringLiteral("Shared_TypeLevel_%1").arg(level).toLatin1().constData(),
             slot.SharedFontLevelTypes[size_t(level)]);
    }
    // Runs over the whole array after the reads, so sizes the source did not supply are corrected
    // too: 3 and 25 both become 8, while 4 and 24 stay.
    for (int16_t& size : slot.SharedFontLevelSizes)
        Outside<int16_t>(size, 4, 24, 8);
    Read(run, "Shared_FontFlag", p.SharedFontFlag);
    Read(run, "Gen_Header_Color", p.GenHeaderColor);
    // Zero counts as no color for the three colors read here, so a source that stores 0 gives the
    // default rather than 0.
    if (p.GenHeaderColor == 0)
        p.GenHeaderColor = 0xFFFF00;
    Read(run, "Forced_Cells_Color", p.ForcedCellsColor);
    if (p.ForcedCellsColor == 0)
        p.ForcedCellsColor = 0x00FFFF;
    Read(run, "UnForced_Cells_Color", p.UnForcedCellsColor);
    if (p.UnForcedCellsColor == 0)
        p.UnForcedCellsColor = 0xC0FFFF;
    // Read into a local that starts at 0, so a source without the option gives 0 free lines
    // instead of keeping the window's number. A value of 120 is above the limit and also gives 0.
    int32_t freeLines = 0;
    Read(run, "Free_Bottom_Lines", freeLines);
    Outside<int32_t>(freeLines, 0, 110, 0);
    if (freeLines != run.FreeBottomLines)
        run.reindex = true;
    p.FreeBottomLines = freeLines;
    Read(run, "PageBreak_After_Total", p.PageBreakAfterTotal);
    Read(run, "PageBreak_Before_Options", p.PageBreakBeforeOptions);
    // Tested once the defaults are in place, so replacing an earlier 0 by its default color counts
    // as a change as well.
    if (p.GenHeaderColor != run.GenHeaderColor || p.ForcedCellsColor != run.ForcedCellsColor ||
        p.UnForcedCellsColor != run.UnForcedCellsColor)
        run.reindex = true;
}

void Tax(LoadParamRun& run) {
    QuotationParameters& p = run.link.Parameters();
    Read(run, "TVA_Double", p.TVADouble);
    // A rate of 0 or of 100 is kept; only values beyond these bounds fall back to 19.6.
    if (p.TVADouble < 0 || p.TVADouble > 100)
        p.TVADouble = 19.6;
}

// Serves several groups in one call and therefore tests the ticks itself; the other functions here
// do not look at them and leave that choice to the caller.
void TextOptions(LoadParamRun& run) {
    namespace G = LoadParamGroup;
    QuotationParameters& p = run.link.Parameters();
    QuotationSlot& slot = run.link.Slot();
    if (run.Ticked(G::MinuteAttributes)) {
        ReadText(run, L("NMFontName"), slot.MinuteFontNames, false);
        ReadText(run, L("NNFontName"), slot.NomenclatureFontNames, false);
    }
    if (run.Ticked(G::Currencies)) {
        // Set first so that a source without a main currency gives EUR rather than leaving the
        // window's previous code.
        p.MasterMoney = L("EUR");
        if (const auto code = run.Text(L("MasterMoneyIn")))
            p.MasterMoney = CurrencyCode(*code);
        ReadText(run, L("Double_Cur"), p.SingleCur, true);
        ReadText(run, L("Multiple_Cur"), p.MultipleCur, true);
        ReadText(run, L("Double_Cent"), p.SingleCent, true);
        ReadText(run, L("Multiple_Cent"), p.MultipleCent, true);
        ReadText(run, L("Language_Of_Letters"), p.LanguageOfLetters, true);
        if (p.LanguageOfLetters.isEmpty())
            p.LanguageOfLetters = QStringLiteral("Français (standard)");
        Read(run, "EHPrint_Word", p.EHPrintWord);
        Read(run, "Genre_Word", p.GenreWord);
        const QString money = p.MasterMoney.toUpper();
        // For francs and euros the fixed names replace the ones just read from the source. The
        // source's own names last only for another code, such as USD.
        if (money == L("FFR") || money == L("FF") || money == L("FRF")) {
            p.SingleCur = L("Franc");
            p.MultipleCur = L("Francs");
            p.SingleCent = L("centime");
            p.MultipleCent = L("centimes");
        } else if (money == QStringLiteral("€") || money == L("EURO") || money == L("EUR")) {
            p.SingleCur = L("euro");
            p.MultipleCur = L("euros");
            p.SingleCent = L("cent");
            p.MultipleCent = L("cents");
        }
    }
    if (run.Ticked(G::BillAttributes)) {
        for (int level = 0; level < 8; ++level) {
            QString& name = slot.SharedFontLevelNames[size_t(level)];
            ReadText(run, QStringLiteral("Shared_FontLevel_%1").arg(level), name, true);
            // Applies to the name the slot holds after the read, so a level that was already empty
            // and is missing from the source also gets Arial.
            if (name.isEmpty())
                name = L("Arial");
        }
        Read(run, "ProhibitsQtyDiffOne", p.ProhibitsQtyDiffOne);
        ReadText(run, L("TVA_Euro_String"), p.TVAEuroString, false);
        int16_t shouldReindex = 0;
        // Called once the source's text is in place. Its answer can only raise the reindex flag,
        // while tvaEuro is set whatever the answer is.
        run.link.CheckTVAAndEuro(shouldReindex);
        run.tvaEuro = true;
        if (shouldReindex != 0)
            run.reindex = true;
    }
    // The environment cell's text ("TXT_Img_Envir") has no place in this program's quotations:
    // nothing keeps or shows it, so nothing is copied for it.
    if (run.Ticked(G::Variables)) {
        run.link.SetGlobalPVIsWrong();
        for (int n = 0; n < 100; ++n) {
            // The number is padded to two digits, so the labels run from NameENV00 to NameENV99; 7
            // gives NameENV07.
            const QString digits = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            // Cleared before the read: a variable the source lacks ends up empty instead of
            // keeping the window's text. The values below are treated the same way, so no old
            // value stays beside a new name.
            slot.EnvironmentVariableNames[size_t(n)].clear();
            ReadText(run, L("NameENV") + digits, slot.EnvironmentVariableNames[size_t(n)], true);
        }
        for (int n = 0; n < 100; ++n) {
            const QString digits = QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
            slot.EnvironmentVariableValues[size_t(n)].clear();
            ReadText(run, L("ValueENV") + digits, slot.EnvironmentVariableValues[size_t(n)], true);
        }
        // Must follow both loops, since names and values have to be complete in the slot before
        // the window takes them up.
        run.link.LoadENVVar();
    }
    if (run.Ticked(G::Options))
        ReadText(run, L("Name_One_Database"), p.NameOneDataBase, true);
}

} // namespace LoadParamOptions
