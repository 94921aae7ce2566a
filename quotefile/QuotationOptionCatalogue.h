#pragma once
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

// Every option row a quotation file may hold: label as stored, table, kind of value, the value a
// new file holds, what receives it when a quotation is opened, the correction applied on load and
// what a missing row does. The settings load and save walk this table; nothing else lists them.
namespace QuotationOptionCatalogue {

enum class OptionKind { Int16, Int32, Bool, Real, Text };

// The correction of a target, applied once its row has been read or found missing: a fresh
// window's 0 or empty text goes through it too (a file without "Gen_Header_Color" loads the
// colour 16776960).
enum class Correction {
    None,
    ZeroBecomes,        // 0 becomes `replacement`
    NotPositiveBecomes, // 0 or negative becomes `replacement`
    NegativeBecomes,    // below 0 becomes `replacement`
    OutsideBecomes,     // outside low..high becomes `replacement`
    NotOneOrTwoBecomes, // other than 1 or 2 becomes `replacement`
    EmptyBecomes,       // texts: empty (after trimming) becomes `replacementText`
    Rule,               // a rule of the settings load that involves other rows (see `note`)
};

// What a missing row (or one whose value cannot be converted) does.
enum class WhenMissing {
    KeepTarget,  // the target keeps what it holds
    SetFallback, // the target takes `fallback`
    NotCalled,   // the receiving routine is not called
    LayoutReset, // the build-up or nomenclature layout is reset (see `target`)
};

struct OptionEntry {
    int number = 0;      // order of the load, 1..78; 0 for rows the load does not read
    QString label;       // exact stored label; for a family, the prefix
    int familyCount = 0; // 0: single row; else members 0..familyCount-1 with a two-digit suffix
                         // (or one digit for the shared levels, see `familyDigits`)
    int familyDigits = 2;
    bool textTable = false; // OptionsTextTable, else OptionsTable
    OptionKind kind = OptionKind::Real;
    std::optional<QVariant> newFileValue; // the value of every member in a new file
    QString target; // member of the window (Poste.X) or per-slot array, as the load fills it
    bool readByLoad = true;
    bool trimmed = false;      // texts: blanks removed at both ends
    bool emptiedFirst = false; // the target is emptied before the row is read
    bool properCase = false;   // texts: proper case after trimming
    Correction correction = Correction::None;
    double low = 0, high = 0, replacement = 0;
    QString replacementText;
    WhenMissing whenMissing = WhenMissing::KeepTarget;
    QVariant fallback;
    QString note; // rules that involve other rows, the writer and reader of unread rows
};

const std::vector<OptionEntry>& Entries();
// The entry of a stored label (a family member resolves to its family); nullptr when unknown.
const OptionEntry* Find(const QString& label);
// The stored labels of an entry: the label itself, or each member of its family.
QStringList Labels(const OptionEntry& entry);

// The stored value converted to the entry's kind; nothing when it counts as missing (Null, a text
// that is no number, a number outside the 16- or 32-bit range). Whole numbers round half to even.
std::optional<QVariant> Convert(OptionKind kind, const QVariant& stored);
// The entry's own correction applied to a target's value (rules of kind Rule are the settings
// load's, and leave the value unchanged here).
QVariant Correct(const OptionEntry& entry, const QVariant& value);

} // namespace QuotationOptionCatalogue
