/*
 * Builds one table of option rows on first use and answers every question from it: which row owns
 * a stored label, which labels a row stands for, and how a raw stored value becomes a usable one.
 * Rows are written as chained Builder calls in Build, and Entries keeps the finished list for the
 * life of the program. A value passes through two steps in order: Convert brings it to the row's
 * kind or reports it as missing, then Correct replaces what the row does not accept. Apart from
 * that constant list there is no shared state.
 */
#include "quotefile/QuotationOptionCatalogue.h"

#include "core/Localize.h"
#include "platform/db/Schema.h"

#include <cmath>

namespace QuotationOptionCatalogue {

namespace {

using K = OptionKind;
using C = Correction;
using M = WhenMissing;

// Collects one row while it is being described. Each setter changes the entry and returns the
// builder itself, so a row reads as a single expression. The setters correct, emptyBecomes and
// rule all write the same correction field, and unread and rule both write the note, so in one
// chain the last of them wins.
struct Builder {
    OptionEntry e;
    // Label and target are read as Latin-1, so both must stay plain ASCII; accented values go
    // through QStringLiteral and notes through UTF-8. The table a row belongs to follows from its
    // kind alone: Text rows are text-table rows, all other kinds are not.
    Builder(int number, const char* label, K kind, const char* target) {
        e.number = number;
        e.label = Localize::KeepLiteral(QString::fromLatin1(label));
        e.kind = kind;
        e.textTable = kind == K::Text;
        e.target = QString::fromLatin1(target);
    }
    // The count must fit the digits: 100 members with 2 digits run from 00 to 99, 8 members with 1
    // digit from 0 to 7. A larger count would give suffixes wider than the digits, such as 100,
    // which Labels would list but Find would refuse for their length.
    Builder& family(int count, int digits = 2) {
        e.familyCount = count;
        e.familyDigits = digits;
        return *this;
    }
    // Calling this at all is what counts: an empty text given here is still a value for new files,
    // whereas a row without the call leaves the optional unset.
    Builder& newFile(const QVariant& v) {
        e.newFileValue = v;
        return *this;
    }
    Builder& unread(const char* note) {
        e.readByLoad = false;
        e.note = QString::fromUtf8(note);
        return *this;
    }
    Builder& trim() {
        e.trimmed = true;
        return *this;
    }
    Builder& emptied() {
        e.emptiedFirst = true;
        return *this;
    }
    Builder& proper() {
        e.properCase = true;
        return *this;
    }
    // The replacement comes before the bounds, so (OutsideBecomes, 3, 0, 7) keeps 0 to 7 and turns
    // anything else into 3. The bounds are used by OutsideBecomes alone; the other corrections
    // ignore them.
    Builder& correct(C c, double replacement, double low = 0, double high = 0) {
        e.correction = c;
        e.replacement = replacement;
        e.low = low;
        e.high = high;
        return *this;
    }
    // Sets the correction itself, so no call to correct is needed. A text of blanks counts as
    // empty only when the row also asks for trim.
    Builder& emptyBecomes(const QString& text) {
        e.correction = C::EmptyBecomes;
        e.replacementText = text;
        return *this;
    }
    // Marks a correction that one row cannot decide by itself. Correct passes such a value through
    // untouched, and the note is the only description of the rule held here.
    Builder& rule(const char* note) {
        e.correction = C::Rule;
        e.note = QString::fromUtf8(note);
        return *this;
    }
    // The fallback has a meaning for SetFallback only; the other modes leave it an invalid
    // variant.
    Builder& missing(M m, const QVariant& fallback = {}) {
        e.whenMissing = m;
        e.fallback = fallback;
        return *this;
    }
    // Lets finished chains stand directly in the braced list of Build, each one copied into an
    // OptionEntry.
    operator OptionEntry() const { return e; }
};

// Labels must be unique, family members included, since Find stops at the first row that fits. New
// yes/no rows may hold -1 for true, which Convert accepts like any other number but 0. A
// replacement may lie outside its own bounds: Shared_NbDecQty accepts 1 to 4 and turns the rest
// into 0, and a 0 corrected again stays 0.
std::vector<OptionEntry> Build() {
    const QString french = QStringLiteral("Français (standard)");
    return {
        Builder(1, "Envir_Mode", K::Int16, "Poste.PVMode").newFile(0),
        Builder(2, "KForTime", K::Real, "LabourCoefficients").family(100).newFile(1),
        Builder(3, "KForSupply", K::Real, "SupplyCoefficients").family(100).newFile(1),
        Builder(4, "FCATBCompensated", K::Bool, "Poste.ForcedPriceHasToBeCompensated").newFile(-1),
        Builder(5, "GPVIsWrong", K::Bool, "ForMainOnly.SetGlobalPVIsWrong").newFile(0).missing(M::NotCalled),
        Builder(6, "IWNPriceOff", K::Bool, "Poste.ImportWithNoPriceOff").newFile(0),
        Builder(7, "Envir_Word", K::Int16, "Poste.EnvirWord")
            .newFile(0)
            .rule("bit 13 (8192) switches rounding in the build-up sheets on; when clear, "
                  "Shared_Rounded_Minute becomes 0 and Shared_RQtyInMin 6"),
        Builder(8, "Arrondi_Word", K::Int16, "Poste.ArrondiWord")
            .newFile(0)
            .correct(C::NotPositiveBecomes, 1),
        Builder(9, "Shared_Rounded_Minute", K::Int16, "Poste.SharedRoundedMinute")
            .newFile(0)
            .rule("set to 0 when bit 13 of Envir_Word is clear"),
        Builder(10, "THEArbore", K::Int16, "Poste.Arbore").newFile(0),
        Builder(11, "TVA_Double", K::Real, "Poste.TVADouble").newFile(19.6),
        Builder(12, "Image_Of_Envir_Cell", K::Real, "Poste.ImageOfEnvirCell").newFile(0),
        Builder(13, "WPR_Zoom_Status", K::Int16, "Poste.WPRZoomStatus").newFile(100),
        Builder(14, "MainUnforcedPrice", K::Real, "Poste.MainUnforcedSellingDevisPrice").newFile(0),
        Builder(15, "Path_One_Database", K::Int16, "Poste.PathOneDataBase").newFile(0),
        Builder(16, "Coeffs_Are_AutoSet", K::Bool, "Poste.CoeffsAreAutoSet").newFile(0),
        Builder(17, "Path_One_GroupBase", K::Int16, "Poste.PathOneGroupBase"),
        Builder(18, "Image_Of_Envir_PR", K::Real, "Poste.ImageOfEnvirPR"),
        Builder(19, "MainUnforcedPR", K::Real, "Poste.MainUnforcedPRDevisPrice"),
        Builder(20, "Gen_Header_Color", K::Int32, "Poste.GenHeaderColor").correct(C::ZeroBecomes, 16776960),
        Builder(21, "Forced_Cells_Color", K::Int32, "Poste.ForcedCellsColor").correct(C::ZeroBecomes, 65535),
        Builder(22, "UnForced_Cells_Color", K::Int32, "Poste.UnForcedCellsColor")
            .correct(C::ZeroBecomes, 12648447),
        Builder(23, "Free_Bottom_Lines", K::Int32, "Poste.FreeBottomLines")
            .correct(C::OutsideBecomes, 0, 0, 110),
        Builder(24, "PageBreak_After_Total", K::Bool, "Poste.PageBreakAfterTotal"),
        Builder(25, "PageBreak_Before_Options", K::Bool, "Poste.PageBreakBeforeOptions"),
        Builder(26, "Shared_Bordereau_Coeff", K::Real, "Poste.SharedBordereauCoeff"),
        Builder(27, "Shared_RQtyInBord", K::Int16, "Poste.RoundedQtyInBordereau")
            .newFile(3)
            .correct(C::OutsideBecomes, 3, 0, 7),
        Builder(28, "Shared_RQtyInMin", K::Int16, "Poste.RoundedQtyInMinute")
            .correct(C::OutsideBecomes, 6, 0, 6),
        Builder(29, "Shared_NbDecQty", K::Int16, "Poste.NbDecQty").correct(C::OutsideBecomes, 0, 1, 4),
        Builder(30, "Shared_NbDecPrice", K::Int16, "Poste.NbDecPrice").correct(C::OutsideBecomes, 0, 1, 3),
        Builder(31, "Shared_AlignTheQuantity", K::Int16, "Poste.AlignTheQuantity")
            .correct(C::OutsideBecomes, 3, 1, 3),
        Builder(32, "Shared_AlignThePrices", K::Int16, "Poste.AlignThePrices")
            .correct(C::OutsideBecomes, 2, 1, 3),
        Builder(33, "Surlined_PV_Lines", K::Int16, "Poste.SurlinedPVLines")
            .correct(C::OutsideBecomes, 0, 0, 6),
        Builder(34, "Lock_Structure", K::Bool, "Poste.LockTheStructure"),
        Builder(35, "Shared_SizeLevel_", K::Int16, "SharedFontLevelSizes")
            .family(8, 1)
            .newFile(8)
            .correct(C::OutsideBecomes, 8, 4, 24),
        Builder(36, "Shared_TypeLevel_", K::Int16, "SharedFontLevelTypes").family(8, 1).newFile(0),
        Builder(37, "Shared_ForcedMinuteFlag", K::Bool, "Poste.SharedFlagForcedMinute").newFile(0),
        Builder(38, "Shared_FontFlag", K::Bool, "Poste.SharedFontFlag").newFile(0),
        Builder(39, "Genre_Word", K::Int16, "Poste.GenreWord").newFile(0),
        Builder(40, "Write_The_PVs", K::Int16, "Poste.WriteThePVs")
            .newFile(0)
            .correct(C::NotOneOrTwoBecomes, 0),
        Builder(41, "NMExtendedColor", K::Int32, "MinuteExtendColors").missing(M::LayoutReset),
        Builder(42, "NMFontSize", K::Int16, "MinuteFontSizes").missing(M::LayoutReset),
        Builder(43, "NNExtendedColor", K::Int32, "NomenclatureExtendColors").missing(M::LayoutReset),
        Builder(44, "NNFontSize", K::Int16, "NomenclatureFontSizes").missing(M::LayoutReset),
        Builder(45, "SecondEnvir_Word", K::Int16, "Poste.SecondEnvirWord").missing(M::SetFallback, 0),
        Builder(46, "ThirdEnvir_Word", K::Int16, "Poste.ThirdEnvirWord").missing(M::SetFallback, 0),
        Builder(47, "NOMKeyOne", K::Int16, "Poste.TheKeyOne").correct(C::OutsideBecomes, 0, 0, 6),
        Builder(48, "NOMKeyTwo", K::Int16, "Poste.TheKeyTwo").correct(C::OutsideBecomes, 0, 0, 7),
        Builder(49, "NOMHideNVRows", K::Bool, "Poste.NomHideNVRows"),
        Builder(50, "NOMRowMode", K::Bool, "Poste.NomRowMode"),
        Builder(51, "NOMGroupTheRows", K::Int16, "Poste.NomGroupTheRows").correct(C::NegativeBecomes, 1),
        Builder(52, "EnvironIsLocked", K::Bool, "Poste.EnvironIsLocked").missing(M::SetFallback, false),
        Builder(53, "SPKindIsLocked", K::Bool, "Poste.SPKindIsLocked").missing(M::SetFallback, false),
        Builder(54, "WFKindIsLocked", K::Bool, "Poste.WFKindIsLocked").missing(M::SetFallback, false),
        Builder(55, "CurrencyIsLocked", K::Bool, "Poste.CurrencyIsLocked").missing(M::SetFallback, false),
        Builder(56, "ShareColsAreShown", K::Bool, "Poste.TheShareColsAreShown"),
        Builder(57, "SimColsAreShown", K::Bool, "Poste.TheSimColsAreShown"),
        Builder(58, "EHPrint_Word", K::Int16, "Poste.EHPrintWord").newFile(0),
        Builder(59, "ProhibitsQtyDiffOne", K::Bool, "Poste.ProhibitsQtyDiffOne")
            .missing(M::SetFallback, false),
        Builder(60, "Error_In_File", K::Bool, "")
            .newFile(0)
            .unread("not read; every load stores -1, closing clears it, opening a file tests it"),
        // Numeric rows that the load does not read.
        Builder(0, "VersionIdentifier", K::Real, "")
            .newFile(603)
            .unread("format version; written by the save and the close, read by the version check"),
        Builder(0, "Dont_Load_Env", K::Real, "").unread("-1 after a failed store of the environment sheet"),
        Builder(0, "Dont_Load_Bord", K::Real, "").unread("-1 after a failed store of the bill sheet"),
        Builder(0, "Recalc_Always", K::Real, "").newFile(0).unread("created only"),
        Builder(0, "NotRecalc_Tree", K::Real, "").newFile(-1).unread("created only"),
        Builder(0, "NotRefresh_Envir", K::Real, "").newFile(-1).unread("created only"),
        Builder(0, "Print_Word", K::Real, "").newFile(127).unread("created only"),
        Builder(0, "Get_Color", K::Real, "").newFile(16777215).unread("created only"),
        Builder(0, "NoGet_Color", K::Real, "").newFile(-2147483648.0).unread("created only"),
        Builder(0, "Sh_Left_Margin", K::Real, "").newFile(0).unread("created only"),
        Builder(0, "Sh_Top_Margin", K::Real, "").newFile(0).unread("created only"),
        Builder(0, "Sh_Low_Shift", K::Real, "").newFile(0).unread("created only"),
        Builder(0, "Sh_Top_Shift", K::Real, "").newFile(0).unread("created only"),
        Builder(0, "Hudge_Minute_Mode", K::Real, "").newFile(-1).unread("created only"),
        Builder(0, "Shared_CenterLogo", K::Real, "").newFile(0).unread("created only"),
        Builder(0, "Shared_Start_Page", K::Real, "").newFile(0).unread("created only"),
        // Text rows, in the order the load reads them.
        Builder(61, "MasterMoneyIn", K::Text, "Poste.MasterMoney")
            .newFile(QStringLiteral("EUR"))
            .rule("currency code rule"),
        Builder(62, "Double_Cur", K::Text, "Poste.SingleCur")
            .newFile(QStringLiteral("euro"))
            .trim()
            .rule("currency word rule"),
        Builder(63, "Multiple_Cur", K::Text, "Poste.MultipleCur")
            .newFile(QStringLiteral("euros"))
            .trim()
            .rule("currency word rule"),
        Builder(64, "Double_Cent", K::Text, "Poste.SingleCent")
            .newFile(QStringLiteral("cent"))
            .trim()
            .rule("currency word rule"),
        Builder(65, "Multiple_Cent", K::Text, "Poste.MultipleCent")
            .newFile(QStringLiteral("cents"))
            .trim()
            .rule("currency word rule"),
        Builder(66, "Name_One_Database", K::Text, "Poste.NameOneDataBase").newFile(QString()).trim(),
        Builder(67, "Shared_FontLevel_", K::Text, "SharedFontLevelNames")
            .family(8, 1)
            .trim()
            .emptyBecomes(QStringLiteral("Arial")),
        Builder(68, "NameENV", K::Text, "EnvironmentVariableNames").family(100).emptied().trim(),
        Builder(69, "ValueENV", K::Text, "EnvironmentVariableValues").family(100).emptied().trim(),
        Builder(70, "Language_Of_Letters", K::Text, "Poste.LanguageOfLetters")
            .newFile(french)
            .trim()
            .emptyBecomes(french),
        Builder(71, "Print_Area_In_Bordereau", K::Text, "BordereauPrintArea").trim(),
        Builder(72, "TVA_Euro_String", K::Text, "Poste.TVAEuroString"),
        Builder(73, "QuotePassword", K::Text, "Poste.MyFilePassword").emptied().trim(),
        Builder(74, "EnvironPassword", K::Text, "Poste.MyEnvironPassword").emptied().trim(),
        Builder(75, "NMFontName", K::Text, "MinuteFontNames").missing(M::LayoutReset),
        Builder(76, "NNFontName", K::Text, "NomenclatureFontNames").missing(M::LayoutReset),
        Builder(77, "Bookmark", K::Text, "Poste.WriteSignetsDeCetteForme")
            .family(25)
            .emptied()
            .trim()
            .proper(),
        Builder(78, "Last_Language_Used", K::Text, "")
            .newFile(QStringLiteral("Français"))
            .rule("not kept; decides the language step (\"English\", \"Deutch\", \"Español\" recognised)"),
        // Text rows that the load does not read.
        Builder(0, "Full_Name_In_Cache", K::Text, "")
            .unread("full path of the file a working copy belongs to"),
        Builder(0, "FileName_ForReports", K::Text, "")
            .newFile(QString())
            .unread("written by report printing"),
        Builder(0, "DateTime_ForReports", K::Text, "")
            .newFile(QString())
            .unread("written by report printing"),
        Builder(0, "PENNAT_FileName", K::Text, "")
            .unread("written by the tender import, read by its printing"),
        Builder(0, "PENNAT_PathName", K::Text, "")
            .unread("written by the tender import, read by its printing"),
        Builder(0, "UserField_Short", K::Text, "")
            .newFile(QStringLiteral("Champ util."))
            .unread("created only"),
        Builder(0, "UserField_Long", K::Text, "")
            .newFile(QStringLiteral("Champ utilisateur"))
            .unread("created only"),
        Builder(0, "Shared_Top_Title", K::Text, "")
            .newFile(QStringLiteral("DETAIL ESTIMATIF"))
            .unread("created only"),
    };
}

// Pads with zeros on the left to the family's width: member 7 gives "07" with two digits and "7"
// with one. Labels and Find both rely on it, so the labels listed and the labels recognised stay
// the same.
QString Suffix(const OptionEntry& e, int k) {
    return QStringLiteral("%1").arg(k, e.familyDigits, 10, QLatin1Char('0'));
}

// Reads a number from whatever type the stored value has. Texts are read with a decimal point
// whatever the user's locale, so "19.6" is a number and "19,6" counts as missing.
std::optional<double> NumberOf(const QVariant& v) {
    // Tested before the conversion because a null variant of a numeric type converts to 0 and
    // reports success, which would make a missing value look like a stored 0.
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    double d = v.toDouble(&ok);
    // The texts "nan" and "inf" convert successfully. A NaN would also slip through the range test
    // in Convert, as both its comparisons are false, and its cast to an integer would be
    // undefined.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace

// Built at the first call, and never changed afterwards, so the pointers that Find returns stay
// valid for the rest of the run.
const std::vector<OptionEntry>& Entries() {
    static const std::vector<OptionEntry> entries = Build();
    return entries;
}

// Members come in ascending order, so the position in the list is the member's number: KForTime
// gives KForTime00 to KForTime99.
QStringList Labels(const OptionEntry& e) {
    if (e.familyCount == 0)
        return {e.label};
    QStringList labels;
    for (int k = 0; k < e.familyCount; ++k)
        labels << e.label + Suffix(e, k);
    return labels;
}

// Scans the rows in table order. For a family the caller gets the family's entry, not the member's
// number, and must take that from the end of the label. The bare prefix, such as "KForTime", is
// not a stored label and finds nothing.
const OptionEntry* Find(const QString& label) {
    for (const auto& e : Entries()) {
        if (e.familyCount == 0) {
            if (db::SameName(e.label, label))
                return &e;
            continue;
        }
        // The exact length is required before the label is split, so "KForTime07" (8 + 2
        // characters) goes on while "KForTime7" is refused.
        if (label.size() == e.label.size() + e.familyDigits &&
            db::SameName(label.left(e.label.size()), e.label)) {
            bool ok = false;
            const int k = label.right(e.familyDigits).toInt(&ok);
            // Comparing with the rebuilt suffix refuses texts that toInt accepts but that are no
            // suffix: "+7" reads as 7, yet member 7 is written "07". The upper limit refuses
            // "Shared_SizeLevel_8", as that family ends at 7.
            if (ok && k >= 0 && k < e.familyCount && label.right(e.familyDigits) == Suffix(e, k))
                return &e;
        }
    }
    return nullptr;
}

// An empty result means the row is to be treated as missing, so the caller follows the entry's
// WhenMissing instead of using a default of this function.
std::optional<QVariant> Convert(OptionKind kind, const QVariant& stored) {
    // Texts leave early, before the numeric reading, which would reject ordinary words. An empty
    // text that is not null is a value here; replacing it is left to Correct.
    if (kind == OptionKind::Text) {
        if (!stored.isValid() || stored.isNull())
            return std::nullopt;
        return QVariant(stored.toString());
    }
    const auto d = NumberOf(stored);
    if (!d)
        return std::nullopt;
    switch (kind) {
    case OptionKind::Int16:
    case OptionKind::Int32: {
        // Rounding comes before the range test, so the limits apply to the rounded number: for 16
        // bits 32767.4 becomes 32767 and is kept, while 32767.5 becomes 32768 and counts as
        // missing.
        const double r = std::nearbyint(*d); // the default rounding mode: halves to even
        const double lo = kind == OptionKind::Int16 ? -32768.0 : -2147483648.0;
        const double hi = kind == OptionKind::Int16 ? 32767.0 : 2147483647.0;
        // Must stay ahead of the cast: converting a double too large for the integer type is
        // undefined behaviour.
        if (r < lo || r > hi)
            return std::nullopt;
        // Both widths travel as a 64-bit integer, the same type Correct uses for its replacements.
        return QVariant(qlonglong(r));
    }
    case OptionKind::Bool:
        // Tests the unrounded number, so -1, 1 and even 0.3 are all true.
        return QVariant(*d != 0);
    case OptionKind::Real:
        return QVariant(*d);
    // Already answered above; listed so that the switch names every kind.
    case OptionKind::Text:
        break;
    }
    return std::nullopt;
}

// Expects a value already of the entry's kind, either from Convert or held by the target. The
// properCase and emptiedFirst flags are not acted on here and remain with the caller.
QVariant Correct(const OptionEntry& e, const QVariant& value) {
    if (e.kind == OptionKind::Text) {
        QString t = value.toString();
        if (e.trimmed)
            t = t.trimmed();
        // Comes after the trimming, so for Shared_FontLevel_ a text of blanks first becomes empty
        // and then "Arial".
        if (e.correction == Correction::EmptyBecomes && t.isEmpty())
            t = e.replacementText;
        return QVariant(t);
    }
    // An invalid variant reads as 0 here and is corrected like a 0.
    const double v = value.toDouble();
    bool replace = false;
    switch (e.correction) {
    case Correction::ZeroBecomes:
        replace = v == 0;
        break;
    case Correction::NotPositiveBecomes:
        replace = v <= 0;
        break;
    case Correction::NegativeBecomes:
        replace = v < 0;
        break;
    // Both bounds are accepted values: for Free_Bottom_Lines 110 stays and 111 becomes 0.
    case Correction::OutsideBecomes:
        replace = v < e.low || v > e.high;
        break;
    case Correction::NotOneOrTwoBecomes:
        replace = v != 1 && v != 2;
        break;
    // None and Rule end here and leave the value as it is.
    default:
        break;
    }
    // The variant itself is handed back, so an accepted value keeps its type: a Bool stays a Bool
    // and a Real keeps its fraction.
    if (!replace)
        return value;
    // The cast would cut a fraction off the replacement. The numeric corrections in the table
    // belong to Int16 and Int32 rows and use whole numbers, so nothing is lost; a Real row with a
    // fractional replacement would need another return here.
    return QVariant(qlonglong(e.replacement));
}

} // namespace QuotationOptionCatalogue
