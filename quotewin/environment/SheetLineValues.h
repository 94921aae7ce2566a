#pragma once
// One build-up line as the pricing reads it, from the window's cursor or from a query of the
// sheet's lines; shared by the pricing and the lay of a sheet, which hands the pricing what it read.
#include "platform/basic/Error.h"
#include "platform/db/Recordset.h"
#include "platform/db/TextReuse.h"
#include "platform/db/Values.h"
#include "quotewin/buildup/BuildUpFields.h"

#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>

namespace ForMainOnly::Recalc {

namespace F = BuildUpFields;

// The fields of a line that LineValues holds, in the order of its slots.
inline constexpr std::array<int, 22> LineOrdinals = {
    F::TaskIndex,   F::LineNumber,   F::FreeField,   F::Quantity,    F::PricePerUnit,       F::TimePerUnit,
    F::FreeDouble2, F::TotalCost,    F::SupplyKind,  F::LocalDouble, F::TimeKind,           F::TotalSupply,
    F::TotalTime,   F::TotalAmountForTime, F::KSPForSupply, F::KSPForTime, F::PriceOff,     F::CoeffOnPrice,
    F::CoeffOnTime, F::TimeUnit,     F::LineSellingPrice, F::FreeDouble1};

// The stored fields of one line that the pricing reads and may write, from the walk's cursor or
// from one read of the whole sheet, kept as what they are: a number, or a text for the three text
// fields, with Null apart.
class LineValues {
public:
    // The fields, in the order of their slots.
    static const std::array<int, 22>& Ordinals() { return LineOrdinals; }
    static constexpr bool IsText(int ordinal) {
        return ordinal == F::TaskIndex || ordinal == F::FreeField || ordinal == F::TimeUnit;
    }
    struct Value {
        bool null = true;
        // Read from the cursor as something no number converts from (bytes, a text that is none).
        bool notANumber = false;
        double number = 0;
        QString text;
    };
    const Value& operator[](int ordinal) const {
        const int slot = SlotOf(ordinal);
        if (slot < 0) [[unlikely]]
            NoSuchField(ordinal);
        return values_[size_t(slot)];
    }
    // The current record of the cursor.
    void ReadFrom(db::Recordset& records) {
        const auto& ordinals = Ordinals();
        for (size_t i = 0; i < ordinals.size(); ++i) {
            const QVariant v = records.Fields(ordinals[i]).Value();
            Value& to = values_[i];
            to.null = db::IsNull(v);
            to.notANumber = false;
            to.number = 0;
            to.text.clear();
            if (to.null)
                continue;
            if (IsText(ordinals[i])) {
                to.notANumber = v.typeId() == QMetaType::QByteArray;
                to.text = v.toString();
            } else {
                bool ok = false;
                to.number = v.toDouble(&ok);
                to.notANumber = !ok || v.typeId() == QMetaType::QByteArray;
            }
        }
    }
    // The last texts read into each field: the lines of a sheet repeat their task, and mostly their
    // time unit and free field.
    using Texts = std::array<db::TextReuse, 22>;
    // Column `column` + i of a row read by one pass.
    void ReadFrom(const db::RowView& row, int column, Texts& texts) {
        ReadColumns(
            row, [column](size_t i) { return column + int(i); }, texts);
    }
    // Column `columns[i]` for field i, of a row another query read.
    void ReadFrom(const db::RowView& row, const int* columns, Texts& texts) {
        ReadColumns(
            row, [columns](size_t i) { return columns[i]; }, texts);
    }
    template <class Column> void ReadColumns(const db::RowView& row, Column column, Texts& texts) {
        for (size_t i = 0; i < LineOrdinals.size(); ++i) {
            Value& to = values_[i];
            const int c = column(i);
            if (IsText(LineOrdinals[i]))
                to.null = !texts[i].Read(row, c, to.text);
            else
                to.null = !row.Number(c, to.number);
        }
    }
    // The row of the line when it was read by one pass over the sheet, else -1.
    int64_t rowId = -1;
    // For a walk that keeps its lines for the environment: whether the environment's own read of
    // the lines would read this one, and its maker, family and user field.
    bool summed = false;
    std::array<int, 3> listTexts{};

private:
    [[noreturn, gnu::cold, gnu::noinline]] static void NoSuchField(int ordinal) {
        basic::Raise(3265, QString::number(ordinal));
    }
    // Known when the program is built: the pricing's look-ups of a named field cost no search.
    static constexpr std::array<int8_t, F::FieldCount> Slots = [] {
        std::array<int8_t, F::FieldCount> s{};
        s.fill(-1);
        for (size_t i = 0; i < LineOrdinals.size(); ++i)
            s[size_t(LineOrdinals[i])] = int8_t(i);
        return s;
    }();
    static constexpr int SlotOf(int ordinal) {
        return ordinal >= 0 && ordinal < F::FieldCount ? Slots[size_t(ordinal)] : -1;
    }
    std::array<Value, 22> values_;
};

} // namespace ForMainOnly::Recalc
