/*
 * Describes the tables of a quotation database as plain data, without opening or changing any
 * database. Small helpers settle the size, default and zero-length rule of text, memo and numeric
 * fields, and one builder for each table strings such fields together and adds the indexes.
 * QuotationTables runs the builders once, at its first call, and keeps the result until the
 * program ends; FindTable searches that same list. The order of fields in a builder, and of
 * builders in the list, is part of the layout, so something inserted in the middle shifts all that
 * follows it.
 */
#include "quotefile/QuotationSchema.h"

#include "core/Localize.h"
#include "platform/db/Schema.h"

namespace QuotationSchema {

namespace {

using Localize::KeepLiteral;

// A default expression made of two quote characters, not an empty QString. In the same position an
// empty QString means that the field has no default expression.
const QString kEmptyText = QStringLiteral("\"\"");

// Decodes the literal as UTF-8 and passes it through KeepLiteral. In numbered names only the
// prefix goes through here; the digits are appended afterwards.
QString L(const char* text) {
    return KeepLiteral(QString::fromUtf8(text));
}

FieldLayout Text(const QString& name, int32_t size) {
    return {name, db::dbText, size, kEmptyText, true};
}
// A memo has no declared length, hence the size 0. With withDefault false the default stays a null
// QString, which Minute uses for DataTextString.
FieldLayout Memo(const QString& name, bool withDefault = true) {
    return {name, db::dbMemo, 0, withDefault ? kEmptyText : QString(), true};
}
// Serves every type that is not text, dbBoolean included, where the default 0 means false. The
// default is passed as text because the layout stores an expression, and nullptr leaves the field
// without one.
FieldLayout Number(const QString& name, int16_t type, const char* defaultValue = "0") {
    return {name, type, 0, defaultValue ? QString::fromLatin1(defaultValue) : QString(), false};
}
// Pads with zeros to two places in base 10: 7 gives "07" and 42 gives "42". A larger number is not
// cut, so 100 would give "100"; the callers stay at or below 99 to keep their names equally long.
QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

TableLayout WordProc() {
    using namespace db;
    TableLayout t{L("WordProc"), {}, {}};
    // A reference into t, so each push below fills the layout that is returned.
    auto& f = t.fields;
    f.push_back(Text(L("WPRIndex"), 16));
    f.push_back(Number(L("WPRPosOnScreen"), dbInteger));
    f.push_back(Text(L("WPRLabel"), 15));
    f.push_back(Text(L("WPRUnit"), 10));
    f.push_back(Number(L("WPRQuantity"), dbDouble));
    f.push_back(Number(L("WPRPricePerUnit"), dbDouble));
    // The one name created with a lower-case letter inside; every reader spells it WPRTotalPrice.
    f.push_back(Number(L("WPRtotalPrice"), dbDouble));
    f.push_back(Number(L("WPRCoeff"), dbSingle));
    f.push_back(Number(L("WPRByTotal"), dbBoolean));
    f.push_back(Number(L("WPRForcedMode"), dbBoolean));
    f.push_back(Number(L("WPRForcedPricePerUnit"), dbDouble));
    f.push_back(Number(L("WPRForcedTotalPrice"), dbDouble));
    f.push_back(Number(L("WPRForcedCoeff"), dbSingle));
    f.push_back(Number(L("WPRDataIsWrong"), dbBoolean));
    f.push_back(Number(L("WPRPRDataFromMinute"), dbDouble));
    f.push_back(Number(L("WPRIsAMinute"), dbBoolean));
    f.push_back(Number(L("WPRSellingPricePerUnit"), dbDouble));
    f.push_back(Number(L("WPRSellingTotalPrice"), dbDouble));
    f.push_back(Number(L("WPRForcedSellingPricePerUnit"), dbDouble));
    f.push_back(Number(L("WPRForcedSellingTotalPrice"), dbDouble));
    f.push_back(Number(L("WPRInternalQuantity"), dbDouble));
    f.push_back(Text(L("WPRThirdLines"), 240));
    f.push_back(Memo(L("WPRDataMemo")));
    // Runs from WPRHoursK00 to WPRHoursK99. All hundred hours fields come before WPRSupplyK00, and
    // the two runs make up 200 of the table's 247 fields.
    for (int k = 0; k < 100; ++k)
        f.push_back(Number(L("WPRHoursK") + TwoDigits(k), dbSingle));
    for (int k = 0; k < 100; ++k)
        f.push_back(Number(L("WPRSupplyK") + TwoDigits(k), dbSingle));
    f.push_back(Number(L("WPRSellingPriceIsWrong"), dbBoolean));
    f.push_back(Text(L("WPRFullPath"), 30));
    f.push_back(Number(L("WPRWholeMinuteIndex"), dbDouble));
    f.push_back(Number(L("WPRLineInExcel"), dbLong));
    f.push_back(Number(L("WPRIsAnOption"), dbInteger));
    f.push_back(Number(L("WPRPVFromMinute"), dbDouble));
    // Text and value alternate here: WPRBordText01, WPRBordValue01, WPRBordText02 and so on up to
    // 05. Two separate loops would give the same names in another field order.
    for (int k = 1; k <= 5; ++k) {
        f.push_back(Text(L("WPRBordText") + TwoDigits(k), 40));
        f.push_back(Number(L("WPRBordValue") + TwoDigits(k), dbDouble));
    }
    f.push_back(Number(L("WPRTotalPVFromMinute"), dbDouble));
    f.push_back(Number(L("WPRPVAfterCoeffs"), dbDouble));
    f.push_back(Text(L("TheTaskOwner"), 40));
    // These names take a plain digit, TheAlternateQty1 to TheAlternateQty5. TwoDigits would
    // produce TheAlternateQty01, which is a different field.
    for (int k = 1; k <= 5; ++k)
        f.push_back(Number(L("TheAlternateQty") + QString::number(k), dbDouble));
    // Both indexes hold the same two fields in opposite order: the first sorts by WPRIndex and
    // then by position, the second by position and then by WPRIndex.
    t.indexes = {{L("MasterIndex"), {L("WPRIndex"), L("WPRPosOnScreen")}, true, true},
                 {L("ScreenIndex"), {L("WPRPosOnScreen"), L("WPRIndex")}, false, true}};
    return t;
}

TableLayout Minute() {
    using namespace db;
    TableLayout t{L("Minute"), {}, {}};
    auto& f = t.fields;
    FieldLayout task = Text(L("TaskIndex"), 16);
    // Text has just allowed zero length, and this takes it back for the one field that ties a line
    // to its task. The default is still the empty text, so a new row has to be given a real
    // TaskIndex.
    task.allowZeroLength = false;
    f.push_back(task);
    f.push_back(Number(L("LineNumber"), dbLong));
    f.push_back(Text(L("Description"), 250));
    f.push_back(Text(L("Unit"), 10));
    f.push_back(Number(L("Quantity"), dbDouble));
    f.push_back(Number(L("PricePerUnit"), dbDouble));
    f.push_back(Number(L("LocalDouble"), dbInteger));
    f.push_back(Number(L("SupplyKind"), dbInteger));
    f.push_back(Number(L("PriceOff"), dbDouble));
    // CoeffOnPrice, CoeffOnTime, KSPForSupply and KSPForTime default to 1 instead of the usual 0.
    // Multiplied by an unset one, an amount of 250 stays 250; with a default of 0 it would become
    // 0.
    f.push_back(Number(L("CoeffOnPrice"), dbDouble, "1"));
    f.push_back(Number(L("TotalSupply"), dbDouble));
    f.push_back(Number(L("TimePerUnit"), dbDouble));
    f.push_back(Text(L("TimeUnit"), 10));
    f.push_back(Number(L("TimeKind"), dbInteger));
    f.push_back(Number(L("CoeffOnTime"), dbDouble, "1"));
    f.push_back(Number(L("TotalTime"), dbDouble));
    f.push_back(Number(L("TotalAmountForTime"), dbDouble));
    f.push_back(Number(L("TotalCost"), dbDouble));
    f.push_back(Text(L("Supplier"), 20));
    f.push_back(Text(L("Reference"), 50));
    f.push_back(Text(L("Familly"), 20));
    f.push_back(Text(L("UserDefinedField"), 20));
    f.push_back(Number(L("ArticleDate"), dbDouble));
    f.push_back(Number(L("AlterDate"), dbDouble));
    f.push_back(Text(L("DatabaseSource"), 40));
    f.push_back(Text(L("FreeField"), 10));
    f.push_back(Number(L("KSPForSupply"), dbSingle, "1"));
    f.push_back(Number(L("KSPForTime"), dbSingle, "1"));
    f.push_back(Number(L("LineSellingPrice"), dbDouble));
    f.push_back(Number(L("IndexForWholeMinute"), dbDouble));
    f.push_back(Number(L("FreeDouble1"), dbDouble));
    f.push_back(Number(L("FreeDouble2"), dbDouble));
    f.push_back(Text(L("EncodingFreeTextField"), 10));
    f.push_back(Number(L("EncodingFreeNumField"), dbDouble));
    f.push_back(Text(L("FreeUSERTextField"), 250));
    // Without a default expression this memo is Null in a row that never had it written, so
    // readers must allow for Null as well as for an empty text.
    f.push_back(Memo(L("DataTextString"), false));
    for (int k = 1; k <= 60; ++k)
        f.push_back(Number(L("FreeUSERNumField") + TwoDigits(k), dbDouble));
    t.indexes = {{L("IndexOnTaskAndLine"), {L("TaskIndex"), L("LineNumber")}, false, true}};
    return t;
}

TableLayout CurrencyTable() {
    using namespace db;
    // The nullptr leaves LineNumberDouble without a default, unlike the line numbers of HoursRates
    // and SupplyKind, which fall back to 0. Whoever adds a currency row has to supply the number
    // that CurrencyIndex is built on.
    return {L("CurrencyTable"),
            {Number(L("LineNumberDouble"), dbInteger, nullptr), Text(L("MoneyDescription"), 5),
             Number(L("KMoneyVersusBasis"), dbDouble), Number(L("KBasisVersusMoney"), dbDouble)},
            {{L("CurrencyIndex"), {L("LineNumberDouble")}, true, true}}};
}

TableLayout HoursRates() {
    using namespace db;
    return {L("HoursRates"),
            {Number(L("LineNumberHoursRates"), dbInteger), Text(L("HoursRatesDescription"), 50),
             Number(L("HoursRatesValue"), dbDouble), Text(L("HoursRatesUnit"), 10),
             Number(L("HoursRatesMoney"), dbInteger), Number(L("UnitPerHour"), dbDouble),
             Number(L("HoursRatesInBasisDouble"), dbDouble)},
            {{L("HoursRatesIndex"), {L("LineNumberHoursRates")}, true, true}}};
}

TableLayout SupplyKind() {
    using namespace db;
    return {L("SupplyKind"),
            {Number(L("LineNumberSupplyKind"), dbInteger), Text(L("SupplyKindDescription"), 50)},
            {{L("SupplyKindIndex"), {L("LineNumberSupplyKind")}, true, true}}};
}

// Numeric and text options are split over two tables of the same shape: a label of at most 40
// characters that carries the index, and one value beside it.
TableLayout OptionsTable() {
    using namespace db;
    return {L("OptionsTable"),
            {Text(L("OptionLabel"), 40), Number(L("OptionValue"), dbDouble)},
            {{L("OptionIndex"), {L("OptionLabel")}, true, true}}};
}

TableLayout OptionsTextTable() {
    return {L("OptionsTextTable"),
            {Text(L("OptionTextLabel"), 40), Text(L("OptionTextValue"), 250)},
            {{L("OptionTextIndex"), {L("OptionTextLabel")}, true, true}}};
}

TableLayout EnvironTable() {
    using namespace db;
    // DataString is written out member by member because it pairs the quoted default with a
    // refusal of zero length, which neither Text nor Memo gives. The table has no index.
    return {L("EnvironTable"),
            {{L("DataString"), dbLongBinary, 0, kEmptyText, false}, Number(L("CurrentSheet"), dbInteger)},
            {}};
}

TableLayout ManagementQuotationTable() {
    using namespace db;
    // The hyphens are part of the field names, so SQL text must delimit these names as
    // identifiers; otherwise the hyphen reads as a minus sign.
    return {L("ManagementQuotationTable"),
            {Text(L("QUO-ClientNumber"), 15),
             Text(L("QUO-QuotationNumber"), 25),
             Text(L("QUO-EstimatedPrice"), 20),
             Text(L("QUO-BoundDate"), 20),
             Text(L("QUO-BoundTime"), 20),
             Text(L("QUO-DelayedDate"), 20),
             Text(L("QUO-DelayedTime"), 20),
             Text(L("QUO-ProjectKindString"), 50),
             Text(L("QUO-Title"), 150),
             Number(L("QUO-StoredState"), dbInteger),
             Number(L("QUO-VirtualNumber"), dbDouble),
             Memo(L("QUO-Comments")),
             Text(L("QUO-Currency"), 10),
             Text(L("QUO-Database"), 250),
             Text(L("QUO-Company"), 50),
             Text(L("QUO-Contact"), 75),
             Text(L("QUO-Address"), 250),
             Text(L("QUO-Telephone"), 20),
             Text(L("QUO-Telefax"), 20),
             Text(L("QUO-Email"), 40)},
            {}};
}

TableLayout ManagementVersionTable() {
    using namespace db;
    TableLayout t{L("ManagementVersionTable"), {}, {}};
    auto& f = t.fields;
    f.push_back(Number(L("VS-VersionNumber"), dbInteger));
    f.push_back(Text(L("VS-StdPrice"), 20));
    // The four prices come first, VS-PriceVs1 to VS-PriceVs4, and only then the four texts.
    // Merging the two loops would interleave them and change the field order.
    for (int k = 1; k <= 4; ++k)
        f.push_back(Text(L("VS-PriceVs") + QString::number(k), 20));
    for (int k = 1; k <= 4; ++k)
        f.push_back(Text(L("VS-TextVs") + QString::number(k), 70));
    f.push_back(Text(L("VS-WhoQuoteString"), 50));
    f.push_back(Text(L("VS-VersionDate"), 20));
    f.push_back(Text(L("VS-VersionTime"), 20));
    f.push_back(Text(L("VS-QualityNumber"), 20));
    f.push_back(Memo(L("VS-Comments")));
    f.push_back(Text(L("VS-WhoManageString"), 50));
    f.push_back(Number(L("VS-Result"), dbInteger));
    f.push_back(Text(L("VS-Currency"), 10));
    t.indexes = {{L("ManagementVersionIndex"), {L("VS-VersionNumber")}, true, true}};
    return t;
}

} // namespace

// Callers may keep references and pointers into the list, since it is never changed once built.
// BufferTableCount counts from its front, so WordProc, Minute and CurrencyTable must stay at
// positions 0 to 2. The first call must come after this file's own statics are set up, because the
// builders copy kEmptyText.
const std::vector<TableLayout>& QuotationTables() {
    static const std::vector<TableLayout> tables = {WordProc(),
                                                  Minute(),
                                                  CurrencyTable(),
                                                  HoursRates(),
                                                  SupplyKind(),
                                                  OptionsTable(),
                                                  OptionsTextTable(),
                                                  EnvironTable(),
                                                  ManagementQuotationTable(),
                                                  ManagementVersionTable()};
    return tables;
}

// Walks the ten tables in order and returns the address of the entry itself, which the caller must
// not delete. The column tables of QuotationSettings are not in this list and give nullptr.
const TableLayout* FindTable(const QString& name) {
    for (const auto& t : QuotationTables())
        if (db::SameName(t.name, name))
            return &t;
    return nullptr;
}

} // namespace QuotationSchema
