#pragma once
#include <QString>
#include <cstdint>
#include <optional>
#include <variant>

namespace sheet::formula {

// Error values of the formula language, displayed with their English codes whatever the locale.
enum class ErrorCode : uint8_t { Null = 1, Div0 = 2, Value = 3, Ref = 4, Name = 5, Num = 6, NA = 7 };

// "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A".
QString ErrorText(ErrorCode code);
// The code whose text equals `text` without regard to case.
std::optional<ErrorCode> ErrorFromText(const QString& text);

// The content or result of a cell: empty, a number, a text, a logical or an error.
class Value {
public:
    enum class Kind : uint8_t { Empty, Number, Text, Boolean, Error };

    Value() = default;
    static Value Number(double v) { return Value(Data(v)); }
    static Value Text(const QString& v) { return Value(Data(v)); }
    static Value Boolean(bool v) { return Value(Data(v)); }
    static Value Error(ErrorCode v) { return Value(Data(v)); }

    Kind GetKind() const { return static_cast<Kind>(data_.index()); }
    bool IsEmpty() const { return data_.index() == 0; }
    bool IsNumber() const { return data_.index() == 1; }
    bool IsText() const { return data_.index() == 2; }
    bool IsBoolean() const { return data_.index() == 3; }
    bool IsError() const { return data_.index() == 4; }

    // The stored alternative; each requires the matching kind.
    double NumberValue() const { return std::get<double>(data_); }
    const QString& TextValue() const { return std::get<QString>(data_); }
    bool BooleanValue() const { return std::get<bool>(data_); }
    ErrorCode ErrorValue() const { return std::get<ErrorCode>(data_); }

    // The number an arithmetic operator reads: empty is 0, a logical 1 or 0, a text that reads as a
    // number with "." is that number; any other text is #VALUE!, an error is itself.
    std::variant<double, ErrorCode> ToNumber() const;
    // The text "&" reads: numbers in general format with ".", TRUE/FALSE, "" for empty; an error is
    // itself.
    std::variant<QString, ErrorCode> ToText() const;
    // The text shown for the value without a number format (errors as their codes).
    QString DisplayText() const;

    bool operator==(const Value& other) const = default;

private:
    using Data = std::variant<std::monostate, double, QString, bool, ErrorCode>;
    explicit Value(Data d) : data_(std::move(d)) {}
    Data data_;
};

// A number in general format with "." as decimal separator (at most 15 significant digits,
// exponent form for very large or small magnitudes): the form of stored formulas and of "&".
QString NumberToCanonicalText(double v);
// Reads a number written with "." (optional sign, exponent, surrounding blanks, a trailing "%");
// nothing when the text is not wholly a number.
std::optional<double> CanonicalTextToNumber(const QString& text);

} // namespace sheet::formula
