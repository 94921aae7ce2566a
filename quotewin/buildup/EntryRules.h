#pragma once
// The rules of the numbers typed into the build-up sheet, shared by the fields' own columns and
// the columns of the kind blocks: a value's range, tested before the rounding, its rounding and
// the message of a value outside it.
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Strings.h"
#include "platform/ui/MsgBox.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/shell/PosteEditState.h"

#include <optional>

namespace BuildUpFields {

inline constexpr double kLargestTyped = 9999999999999.0;
// The lowest quantity and free number: twelve nines below zero.
inline constexpr double kLowestTyped = -999999999999.0;

struct NumberRule {
    double low, high;
    int decimals;
    const char* message;
    bool translated = true;
    // 0 stands for 1, and 1 is shown as 0.
    bool coefficient = false;

    QString Message() const { return translated ? T(message) : QString::fromUtf8(message); }
};

inline std::optional<NumberRule> NumberRuleOf(int field) {
    switch (field) {
    case PricePerUnit:
        return NumberRule{0, kLargestTyped, 2, "Prix unitaire erroné !"};
    case LocalDouble:
        return NumberRule{0, 99, 0, "Monnaie erronée !"};
    case SupplyKind:
        return NumberRule{0, 99, 0, "Type de fourniture erroné !"};
    case PriceOff:
        return NumberRule{0, 99, 3, "Remise erronée (0 < R < 99) !", false};
    case CoeffOnPrice:
    case CoeffOnTime:
        return NumberRule{0.1, 5, 4, "Coefficient erroné (0,1 < K < 5) !", true, true};
    case TimePerUnit:
        return NumberRule{0, kLargestTyped, 4, "Temps unitaire erroné !"};
    case TimeKind:
        return NumberRule{0, 99, 0, "Type de main d'oeuvre erroné !"};
    default:
        if (field >= FirstFreeNumber && field <= LastField)
            return NumberRule{kLowestTyped, kLargestTyped, 4, "Valeur  erronée !"};
        return std::nullopt;
    }
}

// A number as the records and the cells take it from a text.
inline QString NumberText(double v) {
    return basic::CStr(v);
}

inline void Warn(const QString& message) {
    ui::MsgBox(message, ui::vbExclamation, QString());
}

// The typed text as a number of the rule, rounded; nothing, after telling the user, for a text
// that is no number or a formula that fails (their own message) or a number outside the range.
inline std::optional<double> CheckedNumber(PosteBuildUpLine& line, QString& text, const NumberRule& rule) {
    if (line.EvaluateCellFormula(text) == 0)
        return std::nullopt;
    double v = 0;
    basic::TryParseNumber(basic::Trim(text), v);
    if (rule.coefficient && v == 0)
        v = 1;
    if (v < rule.low || v > rule.high) {
        Warn(rule.Message());
        return std::nullopt;
    }
    return Wendrix::RoundValue(v, rule.decimals);
}

// A column of a kind block: 1001..1099 supply kind k, 1101..1199 labour kind k; kind 0 never has
// a block, so 1000 and 1100 are none.
inline bool IsKindBlockCode(int code) {
    constexpr int kinds = PosteBuildUp::KindColumnCode;
    return code > kinds && code < kinds + 200 && code != kinds + 100;
}

// What a kind block's cell held when its edit began: its formula, else its text.
inline QString KindCellContentBeforeEdit(const PosteEditState& edit) {
    return !edit.MinuteFormulaBeforeEdit.isEmpty() ? QLatin1Char('=') + edit.MinuteFormulaBeforeEdit
                                                   : edit.MinuteTextBeforeEdit;
}

} // namespace BuildUpFields
