/*
 * Loads what the build-up sheet needs from a quotation's database. MinuteEmulateFormLoading opens
 * the database if needed, reads supply kinds, currencies and labour rates into the window's slot,
 * and turns each set into a pick list whose item number is the code. Reading also repairs currency
 * codes and labour units and descriptions in the tables themselves. The load ends by opening the
 * cursors on the Minute table, which a mode change passes through again. BindToODBC works from the
 * slot's column definitions alone and rebuilds the map from column position to field.
 */
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/ListControls.h"
#include "quotewin/Log.h"
#include "quotewin/shell/Poste.h"

#include <algorithm>
#include <array>

namespace {

using quotewin::CloseQuietly;

QString L(const QString& text) {
    return Localize::KeepLiteral(text);
}

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Rows are numbered from 1 to 99, so a code fits the two digits of a pick-list item; element 0 of
// the 100-element arrays stays out of use.
constexpr int kRateRows = 99;
// The free numeric fields of a build-up line begin after this definition.
constexpr int kLastFixedField = 35;

// A null field reads as an empty string, so a caller that must tell the two apart has to test the
// field itself.
QString Text(db::Recordset& rs, const QString& field) {
    const QVariant v = rs.Fields(field).Value();
    return v.isNull() ? QString() : v.toString();
}

// Null and a stored zero both give whenNone: a UnitPerHour of 0 is read as 1, while 60 stays 60.
double Number(db::Recordset& rs, const QString& field, double whenNone) {
    const QVariant v = rs.Fields(field).Value();
    const double d = v.isNull() ? 0 : v.toDouble();
    return d == 0 ? whenNone : d;
}

// The six time units of labour rates, French first; a unit stored in English is written back in
// French.
QString FrenchTimeUnit(const QString& unit) {
    static const std::array<const char*, 6> names = {"Heure", "Minute", "Seconde", "Mois", "Jour", "Semaine"};
    for (const char* name : names) {
        const QString french = QString::fromUtf8(name);
        if (unit == french || unit == Localize::CvMultiLang(french, L(QStringLiteral("EN"))))
            return french;
    }
    // A unit that matches neither language comes back unchanged, so the caller sees no difference
    // and does not rewrite it.
    return unit;
}

// A supply kind's number is its rank in the index order, not a stored key. Records after the 99th
// are not read.
void ReadSupplyKinds(db::Database& d, QuotationSlot& slot) {
    const db::RecordsetPtr rs = d.OpenRecordset(L(QStringLiteral("SupplyKind")), db::dbOpenTable);
    rs->SetIndex(L(QStringLiteral("SupplyKindIndex")));
    int i = 1;
    for (; i <= kRateRows && !rs->EOF_(); ++i, rs->MoveNext())
        slot.SupplyKindNames[size_t(i)] =
            basic::Trim(Text(*rs, L(QStringLiteral("SupplyKindDescription")))).left(50);
    // When the table has fewer than 99 records, the remaining names are emptied so that none
    // survives from an earlier load.
    for (; i <= kRateRows; ++i)
        slot.SupplyKindNames[size_t(i)].clear();
    rs->Close();
}

// The currency codes, normalised and unique, with the main currency given a free row when no row
// has it. True when currency 1 is not the euro.
bool ReadCurrencies(db::Database& d, QuotationSlot& slot, const QString& masterMoney) {
    const db::RecordsetPtr rs = d.OpenRecordset(L(QStringLiteral("CurrencyTable")), db::dbOpenTable);
    rs->SetIndex(L(QStringLiteral("CurrencyIndex")));
    const QString description = L(QStringLiteral("MoneyDescription"));
    const QString euro = L(QStringLiteral("EUR"));
    // Holds the codes before aliases and duplicates are resolved, for the search of the main
    // currency below. Element 0 stays empty and cannot match, as that search runs only for a
    // non-empty code.
    std::array<QString, 100> asRead;
    int firstFree = 0;
    bool euroWarning = false;
    QString freeBookmark;
    for (int i = 1; i <= kRateRows; ++i) {
        if (rs->EOF_()) {
            slot.CurrencyCodes[size_t(i)].clear();
            slot.CurrencyRates[size_t(i)] = 0;
            continue;
        }
        const QString stored = Text(*rs, description);
        const QString code = basic::Trim(stored.toUpper().left(3));
        asRead[size_t(i)] = code;
        // Only an existing record can be the free row; numbers past the end of the table do not
        // count. Its bookmark is kept because the cursor has moved on by the time the row is used.
        if (code.isEmpty() && firstFree == 0) {
            firstFree = i;
            freeBookmark = rs->Bookmark();
        }
        const double rate = Number(*rs, L(QStringLiteral("KMoneyVersusBasis")), 0);
        // A negative rate counts as 0 in the slot; the table's own rate is left alone.
        slot.CurrencyRates[size_t(i)] = rate > 0 ? rate : 0;
        QString normal = code;
        if (normal.isEmpty() || normal == QStringLiteral("€"))
            normal = euro;
        else if (normal == L(QStringLiteral("FF")) || normal == L(QStringLiteral("FFR")))
            normal = L(QStringLiteral("FRF"));
        // The first row with a code keeps it and later ones are emptied. Stored codes "EUR", empty
        // and "€" all normalise to EUR, so row 1 keeps EUR and rows 2 and 3 end up empty.
        for (int earlier = 1; earlier < i; ++earlier)
            if (slot.CurrencyCodes[size_t(earlier)] == normal) {
                normal.clear();
                break;
            }
        slot.CurrencyCodes[size_t(i)] = normal;
        // An empty first row raises no warning, since it has just been taken as the euro.
        if (i == 1 && !basic::Trim(stored).isEmpty() && code != euro)
            euroWarning = true;
        // The comparison is with the text as stored, so a mere difference of case, such as "eur",
        // is also written back, while a table already in order is not edited.
        if (stored != normal) {
            rs->Edit();
            rs->Fields(description) = normal;
            rs->Update();
        }
        rs->MoveNext();
    }
    const QString master = basic::Trim(masterMoney);
    if (!master.isEmpty() && firstFree > 0 &&
        std::find(asRead.begin(), asRead.end(), master) == asRead.end()) {
        slot.CurrencyCodes[size_t(firstFree)] = master;
        slot.CurrencyRates[size_t(firstFree)] = 1;
        // The loop has left the cursor further on, so it must return to the free row before Edit.
        // The rate and its inverse are both set to 1, which keeps them consistent.
        rs->SetBookmark(freeBookmark);
        rs->Edit();
        rs->Fields(description) = master;
        rs->Fields(L(QStringLiteral("KMoneyVersusBasis"))) = 1.0;
        rs->Fields(L(QStringLiteral("KBasisVersusMoney"))) = 1.0;
        rs->Update();
    }
    rs->Close();
    return euroWarning;
}

void ReadLabourRates(db::Database& d, QuotationSlot& slot) {
    const db::RecordsetPtr rs = d.OpenRecordset(L(QStringLiteral("HoursRates")), db::dbOpenTable);
    rs->SetIndex(L(QStringLiteral("HoursRatesIndex")));
    const QString unitField = L(QStringLiteral("HoursRatesUnit"));
    const QString descriptionField = L(QStringLiteral("HoursRatesDescription"));
    for (int i = 1; i <= kRateRows; ++i) {
        const size_t at = size_t(i);
        if (rs->EOF_()) {
            slot.HourlyRateNames[at].clear();
            continue;
        }
        // The figures are read before the description is tested, so a rate without a name still
        // has its values in the slot.
        slot.HourlyRatesInBase[at] = Number(*rs, L(QStringLiteral("HoursRatesInBasisDouble")), 0);
        slot.HourlyRateUnitsPerHour[at] = Number(*rs, L(QStringLiteral("UnitPerHour")), 1);
        slot.HourlyRateValues[at] = Number(*rs, L(QStringLiteral("HoursRatesValue")), 0);
        slot.HourlyRateCurrencies[at] = int16_t(Number(*rs, L(QStringLiteral("HoursRatesMoney")), 0));
        QString description = Text(*rs, descriptionField);
        // The placeholder goes to the slot only and the record stays as it is. This branch skips
        // the end of the loop, so it moves the cursor itself.
        if (description.isEmpty()) {
            slot.HourlyRateNames[at] = T(QStringLiteral("[Heure] - Taux non attribué"));
            rs->MoveNext();
            continue;
        }
        // Text turns null into an empty string, and FrenchTimeUnit would return that unchanged.
        // The separate flag is what makes a null unit count as something to write back.
        const bool unitNull = rs->Fields(unitField).Value().isNull();
        const QString unit = Text(*rs, unitField);
        const QString french = FrenchTimeUnit(unit);
        // A description that an older program prefixed with its unit loses that prefix, twice at most.
        QString cleaned = description;
        // "[Heure] [Heure] Pose" becomes "[Heure] Pose" on the first pass and "Pose" on the
        // second.
        for (int n = 0; n < 2 && cleaned.contains(QLatin1Char(']')); ++n)
            cleaned = basic::Trim(cleaned.mid(cleaned.indexOf(QLatin1Char(']')) + 1));
        if (unitNull || french != unit || cleaned != description) {
            rs->Edit();
            rs->Fields(unitField) = french;
            rs->Fields(descriptionField) = cleaned;
            rs->Update();
        }
        // The unit prefix belongs to the name in the slot, giving "[Heure] Pose", while the table
        // keeps unit and description apart.
        slot.HourlyRateNames[at] =
            QLatin1Char('[') + basic::Trim(french) + QStringLiteral("] ") + basic::Trim(cleaned);
        rs->MoveNext();
    }
    rs->Close();
}

} // namespace

void PosteBuildUp::MinuteEmulateFormLoading() {
    if (state_.Quitting)
        return;
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    // This is a reference into the slot, so the default name given to a blank user column stays in
    // the quotation's definitions.
    ColumnDefinition& userField = slot->MinuteColumns[21];
    if (basic::Trim(userField.name).isEmpty())
        userField.name = T(QStringLiteral("Champ utilisateur"));
    // A database that is already open is kept, so loading again does not replace the connection
    // other code reaches through state_.
    if (!state_.MinuteObjectDatabase || !state_.MinuteObjectDatabase->IsOpen())
        state_.MinuteObjectDatabase =
            window_.MyWorkspace()->OpenDatabase(slot->QuotationFilePaths, false, false);
    db::Database& d = *state_.MinuteObjectDatabase;
    ReadSupplyKinds(d, *slot);
    FillPickList(SupplyList, slot->SupplyKindNames);
    const bool euroWarning = ReadCurrencies(d, *slot, window_.MasterMoney);
    FillPickList(CurrencyList, slot->CurrencyCodes);
    ReadLabourRates(d, *slot);
    FillPickList(HoursList, slot->HourlyRateNames);
    // Mode 1 reopens the cursors even if SkipMinuteReopen is set.
    ReopenMinuteRecordsets(1);
    if (euroWarning) {
        const QString crlf = QStringLiteral("\r\n");
        ui::MsgBox(
            T(QStringLiteral("Ce devis n'emploie pas l'euro comme monnaie N°1 !")) + crlf + crlf +
                T(QStringLiteral("Il est vivement recommandé d'employer les tables de change par défaut "
                                 "pour favoriser le passage à l'euro.")) +
                crlf +
                T(QStringLiteral("Vous pouvez charger les valeurs par défaut en appelant la fonction "
                                 "'Taux de change' dans le menu 'Ventilation'.")),
            ui::vbExclamation, T(QStringLiteral("ET L'EURO ?")));
    }
}

// The list is passed by reference to its pointer: the first call creates it hidden, later calls
// refill the same one.
void PosteBuildUp::FillPickList(ui::ListBox*& list, const std::array<QString, 100>& names) {
    if (!list) {
        list = new ui::ListBox(&window_);
        list->hide();
    }
    QStringList items;
    items.reserve(kRateRows);
    // Empty names get an item too, so code n is at position n - 1. Code 7 gives "07 - " and its
    // name, the layout CopyOneCell relies on to cut the code out.
    for (int i = 1; i <= kRateRows; ++i)
        items << QStringLiteral("%1 - ").arg(i, 2, 10, QLatin1Char('0')) + basic::Trim(names[size_t(i)]);
    list->Clear();
    list->AddItems(items);
}

// The clone is closed before the recordset it was made from.
void PosteBuildUp::CloseMinuteRecordsets() {
    CloseQuietly(MCloneRecordset);
    CloseQuietly(MinuteLineRecordset);
    CloseQuietly(TableRecordset);
}

void PosteBuildUp::ReopenMinuteRecordsets(int mode) {
    const db::DatabasePtr d = state_.MinuteObjectDatabase;
    if (!d || !d->IsOpen()) {
        SkipMinuteReopen = false;
        return;
    }
    const QString minute = L(QStringLiteral("Minute"));
    const QString index = L(QStringLiteral("IndexOnTaskAndLine"));
    if (mode == 1 || !SkipMinuteReopen) {
        // The cursors read the lines as the undo point leaves them: it is committed first.
        window_.CommitAndBeginTrans(true, QString());
        CloseMinuteRecordsets();
        MinuteLineRecordset = d->OpenRecordset(minute, db::dbOpenTable);
        MinuteLineRecordset->SetIndex(index);
        MCloneRecordset = MinuteLineRecordset->Clone();
        // Seek works through the current index of its own recordset, so each of the three is given
        // the index.
        MCloneRecordset->SetIndex(index);
        TableRecordset = d->OpenRecordset(minute, db::dbOpenTable);
        TableRecordset->SetIndex(index);
    }
    SkipMinuteReopen = false;
    if (mode != 2 || !MinuteLineRecordset)
        return;
    try {
        MinuteLineRecordset->Seek(QStringLiteral("="), state_.TaskCurrentlyOpen, 0);
    } catch (const basic::Error& e) {
        // A failed seek is only logged, and the sheet's column is still set below.
        qCDebug(lcQuotewin) << "build-up: no line 0 for the open task:" << e.what();
    }
    // The cursor goes to the first column from 4 that shows something.
    try {
        sheet::Workbook& book = Book();
        // With columns 4 and 5 hidden and 9 the last used, the cursor goes to column 6. If none
        // before the last shows, the search stops at the last, which is not tested.
        const int last = std::max(4, book.LastUsedColumn());
        int col = 4;
        while (col < last && !book.IsColumnVisible(col))
            ++col;
        book.SetActiveCell(std::max(1, book.Row()), col);
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "build-up: the sheet's column was not set:" << e.what();
    }
}

// Element p - 1 of the map holds the field shown at position p, and -1 marks a position without a
// field. Field 3 at position 2 and field 7 at position 4 give -1, 3, -1, 7. If two fields claim
// one position, the later field wins.
void PosteBuildUp::BindToODBC() {
    QuotationSlot* slot = window_.OwnSlot();
    ThereAreAddedColsInODBC = false;
    TheMinuteHandlesFormulas = false;
    MinuteColumnMap.clear();
    if (!slot)
        return;
    for (int field = 0; field < int(slot->MinuteColumns.size()); ++field) {
        const ColumnDefinition& c = slot->MinuteColumns[size_t(field)];
        if (c.position <= 0)
            continue;
        if (int(MinuteColumnMap.size()) < c.position)
            MinuteColumnMap.resize(size_t(c.position), -1);
        MinuteColumnMap[size_t(c.position - 1)] = field;
        // Formulas count only for added fields that have a position; one on a fixed field does not
        // set the flag.
        if (field > kLastFixedField) {
            ThereAreAddedColsInODBC = true;
            if (!basic::Trim(c.formula).isEmpty())
                TheMinuteHandlesFormulas = true;
        }
    }
    // Set before DoEvents, so handlers run by the pending events find the map complete.
    ODBCIsBinded = true;
    ui::DoEvents();
}

void PosteBuildUp::ResetAfterModeChange() {
    ReopenMinuteRecordsets(2);
}
