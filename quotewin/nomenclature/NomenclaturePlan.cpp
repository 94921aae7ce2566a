/*
 * Turns build-up lines into the ordered rows of a sheet, each with the range of rows it sums or
 * frames. Records are first filled through Append, then SetNumber and SetText; Walk reads them
 * once, in order, and compares each with the open block's first record and with the key of the
 * record before it. The records must therefore arrive sorted by the first key: a key that comes
 * back later opens a second group.
 */
#include "quotewin/nomenclature/NomenclaturePlan.h"

#include "platform/basic/Strings.h"
#include "quotewin/buildup/BuildUpFields.h"

#include <algorithm>
#include <cmath>

namespace Nomenclature {

namespace {

using namespace BuildUpFields;

struct KeyEntry {
    Field field;
    const char* groupLabel;
    const char* blankText;
};

// The seven keys in the order of the combos.
const KeyEntry kKeys[] = {
    {Supplier, "Total fabricant : ", "Fabricant non spécifié"},
    {Familly, "Total famille : ", "Famille non spécifiée"},
    {Reference, "Total référence : ", "Référence non spécifiée"},
    {Description, "Total description : ", "Description non spécifiée"},
    {UserDefinedField, "Total champ utilisateur : ", "Champ utilisateur non spécifié"},
    {SupplyKind, "Total type de FO ", ""},
    {TimeKind, "Total type de MO ", ""},
};

// A record of an article differs from the block's values in one field: Null and empty texts never
// differ; before any block (first < 0) a text that is not empty or a number other than 0 does.
bool Differs(const LineRecords& records, int record, int first, int16_t field) {
    if (records.IsNull(record, field))
        return false;
    if (records.IsText(field)) {
        const QString& text = records.Text(record, field);
        if (text.isEmpty())
            return false;
        if (first < 0)
            return true;
        // A block whose first record lacks the text accepts any text: with "", "A" and "B" in
        // turn, this field keeps all three together, since each is compared with the first record
        // and not with its neighbour.
        if (records.IsNull(first, field) || records.Text(first, field).isEmpty())
            return false;
        return text != records.Text(first, field);
    }
    const double number = records.Number(record, field);
    if (first < 0)
        return number != 0;
    if (records.IsNull(first, field))
        return false;
    return number != records.Number(first, field);
}

// With first at -1, a record whose identity fields are all Null, empty or 0 counts as the same
// article.
bool SameArticle(const LineRecords& records, int record, int first, const std::vector<int16_t>& identity) {
    return std::none_of(identity.begin(), identity.end(),
                        [&](int16_t field) { return Differs(records, record, first, field); });
}

} // namespace

namespace KeyCode {

int16_t ClampFirst(int16_t key) {
    return std::clamp<int16_t>(key, 0, LastFirstKey);
}
int16_t ClampSecond(int16_t key) {
    return std::clamp<int16_t>(key, 0, LastSecondKey);
}
int16_t FieldOfFirst(int16_t key) {
    return kKeys[size_t(ClampFirst(key))].field;
}
int16_t FieldOfSecond(int16_t key) {
    const int16_t k = ClampSecond(key);
    // Second keys are one ahead of the table: 1 reads entry 0, 7 reads entry 6, and 0 has no
    // field.
    return k == 0 ? int16_t(-1) : int16_t(kKeys[size_t(k - 1)].field);
}
bool IsKindKey(int16_t firstKey) {
    return ClampFirst(firstKey) >= 5;
}
QString GroupLabel(int16_t firstKey) {
    return T(kKeys[size_t(ClampFirst(firstKey))].groupLabel);
}
QString BlankText(int16_t firstKey) {
    return T(kKeys[size_t(ClampFirst(firstKey))].blankText);
}

} // namespace KeyCode

bool InRateTables(double number) {
    // Rounded before the test: 99.4 is entry 99, while 99.5 becomes 100 and is refused.
    const double k = std::nearbyint(number);
    return k >= 0 && k <= 99;
}

QString KindText(double number, const std::array<QString, 100>& names) {
    if (!InRateTables(number))
        return QString::number(number, 'g', 15);
    const int k = int(std::nearbyint(number));
    return KindCellText(k, names[size_t(k)]);
}

// --- LineRecords

LineRecords::LineRecords(const std::vector<int16_t>& fields) {
    slot_.fill(-1);
    for (int16_t f : fields) {
        if (f < 0 || f >= int16_t(slot_.size()) || slot_[size_t(f)] >= 0)
            continue;
        fields_.push_back(f);
        // The task key is a text; the extended comment is held by its size.
        text_[size_t(f)] = f == TaskIndex || (f != DataTextString && StoredAsText(f));
        // Texts and numbers are counted apart: a number, a text and a number get slots 0, 0 and 1,
        // each in its own value array.
        slot_[size_t(f)] = int16_t(text_[size_t(f)] ? texts_++ : numbers_++);
    }
}

void LineRecords::Reserve(int records) {
    numberValues_.reserve(size_t(records) * size_t(numbers_));
    textValues_.reserve(size_t(records) * size_t(texts_));
    nulls_.reserve(size_t(records));
}

int LineRecords::Append() {
    numberValues_.resize(numberValues_.size() + size_t(numbers_), 0.0);
    textValues_.resize(textValues_.size() + size_t(texts_));
    // Every mark is raised, two words giving 128 bits for at most 96 fields; a setter lowers the
    // bit of its field, so a stored 0 is told apart from a Null.
    nulls_.push_back({~uint64_t(0), ~uint64_t(0)});
    return count_++;
}

namespace {
// The bit of a field in a record's Null marks: the texts after the numbers.
inline std::pair<size_t, uint64_t> NullBit(int slot) {
    return {size_t(slot / 64), uint64_t(1) << (slot % 64)};
}
} // namespace

void LineRecords::SetNumber(int record, int16_t field, double value) {
    // A field not held, or held as a text, is silently ignored. The record index is not checked:
    // it must come from Append.
    if (!Holds(field) || text_[size_t(field)])
        return;
    const int slot = slot_[size_t(field)];
    numberValues_[size_t(record) * size_t(numbers_) + size_t(slot)] = value;
    const auto [word, bit] = NullBit(slot);
    nulls_[size_t(record)][word] &= ~bit;
}

void LineRecords::SetText(int record, int16_t field, const QString& text) {
    if (!Holds(field) || !text_[size_t(field)])
        return;
    const int slot = slot_[size_t(field)];
    textValues_[size_t(record) * size_t(texts_) + size_t(slot)] = text;
    // Text marks follow the number marks: with 5 numbers, text slot 2 uses bit 7.
    const auto [word, bit] = NullBit(numbers_ + slot);
    nulls_[size_t(record)][word] &= ~bit;
}

bool LineRecords::IsText(int16_t field) const {
    return Holds(field) && text_[size_t(field)];
}

bool LineRecords::IsNull(int record, int16_t field) const {
    if (!Holds(field))
        return true;
    const int slot = slot_[size_t(field)] + (text_[size_t(field)] ? numbers_ : 0);
    const auto [word, bit] = NullBit(slot);
    return (nulls_[size_t(record)][word] & bit) != 0;
}

double LineRecords::Number(int record, int16_t field) const {
    if (!Holds(field) || text_[size_t(field)])
        return 0;
    return numberValues_[size_t(record) * size_t(numbers_) + size_t(slot_[size_t(field)])];
}

const QString& LineRecords::Text(int record, int16_t field) const {
    static const QString none;
    if (!Holds(field) || !text_[size_t(field)])
        return none;
    // The reference points into the value array, so a later Append can leave it dangling.
    return textValues_[size_t(record) * size_t(texts_) + size_t(slot_[size_t(field)])];
}

// --- The walk

std::vector<int16_t> IdentityFields(int16_t grouping, const std::vector<int16_t>& freeNumbersShown) {
    if (grouping != 1 && grouping != 2)
        return {Description, Unit, Supplier, Reference, Familly, UserDefinedField};
    std::vector<int16_t> fields{Description, Unit,      PricePerUnit, LocalDouble, SupplyKind,
                                PriceOff,    CoeffOnPrice, TimePerUnit, TimeKind,  CoeffOnTime,
                                Supplier,    Reference, Familly,      UserDefinedField};
    fields.insert(fields.end(), freeNumbersShown.begin(), freeNumbersShown.end());
    return fields;
}

QString BranchPrefix(const QString& selector) {
    if (basic::Trim(selector).isEmpty() || selector.size() != 16)
        return QString();
    // Only whole pairs count: "0110010000000000" gives "011001", the zeros straddling the second
    // and third pairs being passed over.
    for (int at = 2; at < 16; at += 2)
        if (selector.mid(at, 2) == QLatin1String("00"))
            return selector.left(at);
    return selector;
}

QString KeyValue(const LineRecords& records, int record, const WalkSettings& settings) {
    const int16_t field = KeyCode::FieldOfFirst(settings.keyOne);
    if (!KeyCode::IsKindKey(settings.keyOne))
        return records.Text(record, field);
    const auto& names = field == SupplyKind ? settings.supplyKindNames : settings.labourKindNames;
    return KindText(records.Number(record, field), names);
}

Plan Walk(const LineRecords& records, const WalkSettings& settings) {
    Plan plan;
    const bool total = settings.totalMode;
    const int16_t grouping = total ? settings.grouping : int16_t(0);
    plan.rows.reserve(size_t(records.Count()) * (total ? 2 : 1) + 8);
    // r is the next row to write, k the first row of the open block, g the first row of the open
    // group and b the last header or subtotal row, 0 before any.
    int r = 1, k = 1, g = 1, b = 0;
    QString previousKey, currentKey;
    // The record whose fields the open block compares with; none before the first article.
    int first = -1;

    const auto add = [&](RowKind kind) -> PlannedRow& {
        PlannedRow row;
        row.kind = kind;
        row.row = r++;
        plan.rows.push_back(std::move(row));
        return plan.rows.back();
    };
    const auto header = [&](const QString& value) {
        PlannedRow& row = add(RowKind::Header);
        row.label = value;
        row.frameFirst = 1;
        b = row.row;
    };
    const auto closeBlock = [&] {
        const int summary = r;
        PlannedRow& row = add(RowKind::BlockSummary);
        row.sumFirst = k;
        row.sumLast = summary - 1;
        row.frameFirst = grouping == 0 ? k : 0;
        // With a block's only line on row 4 and its summary on row 5, 4 >= 4 hides a summary that
        // would just repeat the line.
        row.hidden = grouping == 0 && k >= summary - 1;
        row.markH = grouping == 2;
        k = r;
    };
    // Starts the next group and block just under itself. When closeBlock has just run, k is
    // already this row and the frame holds the subtotal alone.
    const auto subtotal = [&](const QString& value) {
        PlannedRow& row = add(RowKind::Subtotal);
        row.label = value;
        row.sumFirst = g;
        row.sumLast = row.row - 1;
        row.frameFirst = k;
        g = row.row + 1;
        k = row.row + 1;
        b = row.row;
    };
    const auto endOfArticle = [&] {
        // Nothing has been written yet, so there is no block to close and no last row to mark.
        if (r < 2)
            return;
        if (total)
            closeBlock();
        else
            plan.rows.back().lineBelow = true;
    };

    for (int record = 0; record < records.Count(); ++record) {
        if (!total && r == 1) {
            QString value = KeyValue(records, record, settings);
            // The blank text goes into the header only; the keys compared further down keep the
            // raw value.
            if (basic::Trim(value).isEmpty() && !KeyCode::IsKindKey(settings.keyOne))
                value = KeyCode::BlankText(settings.keyOne);
            header(value);
            previousKey.clear();
            currentKey.clear();
        }
        const bool same = SameArticle(records, record, first, settings.identity);
        if (!same) {
            endOfArticle();
            first = record;
        }
        previousKey = currentKey;
        currentKey = KeyValue(records, record, settings);
        // The last test demands a row since the last header or subtotal. In line mode the first
        // record meets b = 1 and r = 2, so its header is not written twice; in total mode r >= 2
        // stops a subtotal above the first line.
        const bool groupBreak =
            previousKey != currentKey && (!total || r >= 2) && (r < 2 || b + 1 < r);
        if (groupBreak) {
            if (total) {
                // A group that changes inside an article's block closes that block first.
                if (same) {
                    // Say rows 1 to 4 are lines of one article and key: closing gives a summary on
                    // row 5 over 1 to 4, then a subtotal on row 6 over 1 to 5, and the new line
                    // goes on row 7.
                    closeBlock();
                    first = record;
                }
                subtotal(previousKey);
            } else {
                header(currentKey);
            }
        }
        PlannedRow& line = add(RowKind::Line);
        line.record = record;
        ++plan.lines;
    }
    // The last article and group have no successor to close them, so both are closed after the
    // loop; in total mode without records, only the total row is written.
    endOfArticle();
    if (total) {
        if (plan.lines > 0)
            subtotal(currentKey);
        PlannedRow& row = add(RowKind::Total);
        row.sumFirst = 1;
        row.sumLast = std::max(1, row.row - 1);
        row.frameFirst = k;
    }
    return plan;
}

} // namespace Nomenclature
