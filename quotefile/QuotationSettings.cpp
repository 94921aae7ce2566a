/*
 * Connects the target names of the option catalogue with the places in memory where a quotation's
 * settings live. One static map leads from a name to a getter and a setter, and these act on the
 * window and slot handed in as Targets, so the same map serves whichever quotation is passed.
 * Values cross as QVariant, converted according to the type of the member. TargetValue and
 * SetTargetValue throw on a name that the map lacks, so HasTarget is the question to ask first.
 * Also found here are the lookup of the current slot's window and the layouts of two column
 * tables.
 */
#include "quotefile/QuotationSettings.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "quotefile/ForMainOnly_LoadSettings.h"
#include "quotefile/Log.h"

#include <functional>
#include <map>

// The range check comes first because the number is then used to pick the slot. A slot without a
// window needs no test of its own: dynamic_cast turns a null pointer into a null result. Callers
// must test what they get.
QuotationSettingsLink* CurrentQuotationSettings() {
    if (CurrentQuotationSlot < 0 || CurrentQuotationSlot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return dynamic_cast<QuotationSettingsLink*>(ForMainOnly::Slot(CurrentQuotationSlot).QuotationWindows);
}

namespace QuotationSettings {

namespace {

using Localize::KeepLiteral;
using QuotationOptionCatalogue::OptionEntry;

// Decodes as Latin-1, one character for each byte, unlike the helper of the same name in the
// schema, which reads UTF-8. The names given to it should therefore stay within ASCII.
QString L(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}

// Integers of every width are widened to qlonglong, so an int16_t and an int32_t member give the
// same kind of variant and the reader of the value has one integer case to handle.
template <class T> QVariant ToVariant(const T& v) {
    if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, double> || std::is_same_v<T, QString>)
        return QVariant(v);
    else
        return QVariant(qlonglong(v));
}

// The counterpart of ToVariant. The integer branch reads 64 bits and then narrows to T without a
// range check, so the value must already fit the member: an int16_t holds at most 32767. Text that
// is not a number converts to 0.
template <class T> T FromVariant(const QVariant& v) {
    if constexpr (std::is_same_v<T, bool>)
        return v.toBool();
    else if constexpr (std::is_same_v<T, double>)
        return v.toDouble();
    else if constexpr (std::is_same_v<T, QString>)
        return v.toString();
    else
        return T(v.toLongLong());
}

// Where one target lives: get and set member k.
struct Access {
    // Both functions receive the window and slot at each call and store neither, so an Access
    // stays valid when quotations are opened or closed.
    std::function<QVariant(const Targets&, int)> get;
    std::function<void(const Targets&, int, const QVariant&)> set;
};

// Builds the pair for a plain window parameter. Only the pointer to the member is captured; the
// object comes from Parameters() at call time. The member number is ignored.
template <class T> Access Member(T QuotationParameters::*m) {
    return {[m](const Targets& t, int) { return ToVariant(t.window.Parameters().*m); },
            [m](const Targets& t, int, const QVariant& v) { t.window.Parameters().*m = FromVariant<T>(v); }};
}

// The same for a single field of the slot, reached directly through t.slot, so the window takes no
// part.
template <class T> Access Single(T QuotationSlot::*m) {
    return {[m](const Targets& t, int) { return ToVariant(t.slot.*m); },
            [m](const Targets& t, int, const QVariant& v) { t.slot.*m = FromVariant<T>(v); }};
}

// Here the member number counts. With at(), a number outside 0 to N - 1 throws std::out_of_range
// instead of touching neighbouring memory; a negative one becomes a huge size_t and throws too.
template <class T, size_t N> Access Array(std::array<T, N> QuotationSlot::*m) {
    return {
        [m](const Targets& t, int k) { return ToVariant((t.slot.*m).at(size_t(k))); },
        [m](const Targets& t, int k, const QVariant& v) { (t.slot.*m).at(size_t(k)) = FromVariant<T>(v); }};
}

const std::map<QString, Access>& Accesses() {
    using P = QuotationParameters;
    using S = QuotationSlot;
    // Filled once by a lambda that is called on the spot, and constant from then on, so the
    // addresses handed out by AccessOf stay good.
    static const std::map<QString, Access> table = [] {
        std::map<QString, Access> m;
        // Puts "Poste." before the name, so PVMode is found as "Poste.PVMode". As emplace keeps an
        // existing key, a second registration under the same name would be dropped without notice.
        // A new member of QuotationParameters that has an option row needs its own line here.
        auto poste = [&m](const char* name, Access a) { m.emplace(L("Poste.") + L(name), std::move(a)); };
        poste("PVMode", Member(&P::PVMode));
        poste("ForcedPriceHasToBeCompensated", Member(&P::ForcedPriceHasToBeCompensated));
        poste("ImportWithNoPriceOff", Member(&P::ImportWithNoPriceOff));
        poste("EnvirWord", Member(&P::EnvirWord));
        poste("ArrondiWord", Member(&P::ArrondiWord));
        poste("SharedRoundedMinute", Member(&P::SharedRoundedMinute));
        poste("Arbore", Member(&P::Arbore));
        poste("TVADouble", Member(&P::TVADouble));
        poste("ImageOfEnvirCell", Member(&P::ImageOfEnvirCell));
        poste("WPRZoomStatus", Member(&P::WPRZoomStatus));
        poste("MainUnforcedSellingDevisPrice", Member(&P::MainUnforcedSellingDevisPrice));
        poste("PathOneDataBase", Member(&P::PathOneDataBase));
        poste("CoeffsAreAutoSet", Member(&P::CoeffsAreAutoSet));
        poste("PathOneGroupBase", Member(&P::PathOneGroupBase));
        poste("ImageOfEnvirPR", Member(&P::ImageOfEnvirPR));
        poste("MainUnforcedPRDevisPrice", Member(&P::MainUnforcedPRDevisPrice));
        poste("GenHeaderColor", Member(&P::GenHeaderColor));
        poste("ForcedCellsColor", Member(&P::ForcedCellsColor));
        poste("UnForcedCellsColor", Member(&P::UnForcedCellsColor));
        poste("FreeBottomLines", Member(&P::FreeBottomLines));
        poste("PageBreakAfterTotal", Member(&P::PageBreakAfterTotal));
        poste("PageBreakBeforeOptions", Member(&P::PageBreakBeforeOptions));
        poste("SharedBordereauCoeff", Member(&P::SharedBordereauCoeff));
        poste("RoundedQtyInBordereau", Member(&P::RoundedQtyInBordereau));
        poste("RoundedQtyInMinute", Member(&P::RoundedQtyInMinute));
        poste("NbDecQty", Member(&P::NbDecQty));
        poste("NbDecPrice", Member(&P::NbDecPrice));
        poste("AlignTheQuantity", Member(&P::AlignTheQuantity));
        poste("AlignThePrices", Member(&P::AlignThePrices));
        poste("SurlinedPVLines", Member(&P::SurlinedPVLines));
        poste("LockTheStructure", Member(&P::LockTheStructure));
        poste("SharedFlagForcedMinute", Member(&P::SharedFlagForcedMinute));
        poste("SharedFontFlag", Member(&P::SharedFontFlag));
        poste("GenreWord", Member(&P::GenreWord));
        poste("WriteThePVs", Member(&P::WriteThePVs));
        poste("SecondEnvirWord", Member(&P::SecondEnvirWord));
        poste("ThirdEnvirWord", Member(&P::ThirdEnvirWord));
        poste("TheKeyOne", Member(&P::TheKeyOne));
        poste("TheKeyTwo", Member(&P::TheKeyTwo));
        poste("NomHideNVRows", Member(&P::NomHideNVRows));
        poste("NomRowMode", Member(&P::NomRowMode));
        poste("NomGroupTheRows", Member(&P::NomGroupTheRows));
        poste("EnvironIsLocked", Member(&P::EnvironIsLocked));
        poste("SPKindIsLocked", Member(&P::SPKindIsLocked));
        poste("WFKindIsLocked", Member(&P::WFKindIsLocked));
        poste("CurrencyIsLocked", Member(&P::CurrencyIsLocked));
        poste("TheShareColsAreShown", Member(&P::TheShareColsAreShown));
        poste("TheSimColsAreShown", Member(&P::TheSimColsAreShown));
        poste("EHPrintWord", Member(&P::EHPrintWord));
        poste("ProhibitsQtyDiffOne", Member(&P::ProhibitsQtyDiffOne));
        poste("MasterMoney", Member(&P::MasterMoney));
        poste("SingleCur", Member(&P::SingleCur));
        poste("MultipleCur", Member(&P::MultipleCur));
        poste("SingleCent", Member(&P::SingleCent));
        poste("MultipleCent", Member(&P::MultipleCent));
        poste("NameOneDataBase", Member(&P::NameOneDataBase));
        poste("LanguageOfLetters", Member(&P::LanguageOfLetters));
        poste("TVAEuroString", Member(&P::TVAEuroString));
        poste("MyFilePassword", Member(&P::MyFilePassword));
        poste("MyEnvironPassword", Member(&P::MyEnvironPassword));
        // Bookmarks are reached through the window's own methods, with k as the bookmark number.
        // The range is not checked here, so the caller must keep k between 0 and 24.
        poste("WriteSignetsDeCetteForme",
              {[](const Targets& t, int k) { return QVariant(t.window.ReadSignetsDeCetteForme(int16_t(k))); },
               [](const Targets& t, int k, const QVariant& v) {
                   t.window.WriteSignetsDeCetteForme(int16_t(k), v.toString());
               }});
        // Loading hands the flag to the routine that also marks the bill; it reads back from the
        // window.
        m.emplace(
            L("ForMainOnly.SetGlobalPVIsWrong"),
            Access{
                [](const Targets& t, int) { return QVariant(t.window.Parameters().GlobalPVIsWrong); },
                [](const Targets& t, int, const QVariant& v) { t.window.StoreGlobalPVIsWrong(v.toBool()); }});

        // Targets in the slot are registered under their bare names, without a prefix. Those made
        // with Array expect a member number, while the Minute and Nomenclature ones are single
        // values in spite of their plural names.
        auto slot = [&m](const char* name, Access a) { m.emplace(L(name), std::move(a)); };
        slot("LabourCoefficients", Array(&S::LabourCoefficients));
        slot("SupplyCoefficients", Array(&S::SupplyCoefficients));
        slot("SharedFontLevelSizes", Array(&S::SharedFontLevelSizes));
        slot("SharedFontLevelTypes", Array(&S::SharedFontLevelTypes));
        slot("SharedFontLevelNames", Array(&S::SharedFontLevelNames));
        slot("EnvironmentVariableNames", Array(&S::EnvironmentVariableNames));
        slot("EnvironmentVariableValues", Array(&S::EnvironmentVariableValues));
        slot("MinuteExtendColors", Single(&S::MinuteExtendColors));
        slot("MinuteFontSizes", Single(&S::MinuteFontSizes));
        slot("MinuteFontNames", Single(&S::MinuteFontNames));
        slot("NomenclatureExtendColors", Single(&S::NomenclatureExtendColors));
        slot("NomenclatureFontSizes", Single(&S::NomenclatureFontSizes));
        slot("NomenclatureFontNames", Single(&S::NomenclatureFontNames));
        // Neither function looks at Targets: the value is a program-wide variable, so setting it
        // for one quotation replaces what another had left there.
        slot("BordereauPrintArea",
             {[](const Targets&, int) { return QVariant(BordereauPrintArea); },
              [](const Targets&, int, const QVariant& v) { BordereauPrintArea = v.toString(); }});
        return m;
    }();
    return table;
}

// The match on entry.target is exact, case included. A missing name is an ordinary answer here,
// and it is left to the caller to decide whether it is an error.
const Access* AccessOf(const OptionEntry& entry) {
    const auto& table = Accesses();
    const auto it = table.find(entry.target);
    return it == table.end() ? nullptr : &it->second;
}

// For callers that cannot go on without a destination. The message carries the entry's label, not
// the target name that was looked up.
const Access& RequireAccess(const OptionEntry& entry) {
    if (const Access* a = AccessOf(entry))
        return *a;
    throw basic::Error(5, QStringLiteral("Option sans destination : ") + entry.label);
}

// Like the Number of the schema, but it takes the name as a Latin-1 literal and always sets the
// default 0.
QuotationSchema::FieldLayout Number(const char* name, int16_t type) {
    return {L(name), type, 0, QStringLiteral("0"), false};
}
QuotationSchema::FieldLayout Text(const char* name, int32_t size) {
    return {L(name), db::dbText, size, QStringLiteral("\"\""), true};
}

} // namespace

bool HasTarget(const OptionEntry& entry) {
    return AccessOf(entry) != nullptr;
}

// The member number goes straight to the getter, so only array and bookmark targets react to it.
// The variant holds a bool, a double, a QString or a 64-bit integer.
QVariant TargetValue(const OptionEntry& entry, int member, const Targets& targets) {
    return RequireAccess(entry).get(targets, member);
}

// Writes to memory only; the option row in the database is untouched. For most targets this is a
// plain assignment, but bookmarks and the GlobalPVIsWrong flag go through a method of the window.
void SetTargetValue(const OptionEntry& entry, int member, const Targets& targets, const QVariant& value) {
    RequireAccess(entry).set(targets, member, value);
}

// Built once, like the schema's own tables, but kept apart from them, so FindTable does not know
// it. It has 13 fields: HardColumn and four each of three kinds.
const QuotationSchema::TableLayout& MinColsAttribsTable() {
    static const QuotationSchema::TableLayout layout = [] {
        QuotationSchema::TableLayout t{L("MinColsAttribs"), {Number("HardColumn", db::dbInteger)}, {}};
        // The outer loop runs over the kinds, so the four formats come first, then the four
        // widths, then the four colours. Swapping the loops would change the field order.
        for (const char* kind : {"NFormat", "Width", "Color"}) {
            for (int k = 1; k <= 4; ++k) {
                // For k = 2 and the kind "Width" this gives The2ColWidth.
                const QString name = QStringLiteral("The%1Col%2").arg(k).arg(QString::fromLatin1(kind));
                // The helpers take a const char*, so the bytes are held in n while constData() is
                // in use.
                const QByteArray n = name.toLatin1();
                // A format is a text of up to 30 characters, a width a dbInteger, and what
                // remains, the colour, a dbLong because colour values exceed 16 bits.
                if (qstrcmp(kind, "NFormat") == 0)
                    t.fields.push_back(Text(n.constData(), 30));
                else
                    t.fields.push_back(
                        Number(n.constData(), qstrcmp(kind, "Width") == 0 ? db::dbInteger : db::dbLong));
            }
        }
        t.indexes = {{L("AttribsColIndex"), {L("HardColumn")}, true, true}};
        return t;
    }();
    return layout;
}

// Both column tables are indexed on HardColumn, but under different index names: MinColIndex here,
// AttribsColIndex in the other.
const QuotationSchema::TableLayout& MinColsDefinitionTable() {
    static const QuotationSchema::TableLayout layout{
        L("MinColsDefinition"),
        {Number("HardColumn", db::dbInteger), Text("ShownFieldName", 80),
         Number("PositionOfField", db::dbInteger), Text("ColumnFormula", 100), Text("NumberFormat", 30),
         Number("HAlign", db::dbInteger), Number("Width", db::dbInteger), Number("BackColor", db::dbLong),
         Number("FOMOInColKIND", db::dbInteger), Number("FOMOInColLOCATION", db::dbInteger)},
        {{L("MinColIndex"), {L("HardColumn")}, true, true}}};
    return layout;
}

} // namespace QuotationSettings
