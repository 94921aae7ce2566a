// A value typed into the build-up sheet becomes data here: checked by the rule of the field its
// column shows (range tested before rounding, texts cut after a warning), written into the edited
// line's record, then into the cell, then the line priced from its row. A refused value gives the
// cell its former text back; the quotation is marked modified either way.
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Strings.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

#include <optional>

namespace {

using namespace BuildUpFields;

// A number rule: its range and rounding, the message of a value outside it.
struct NumberRule {
    double low, high;
    int decimals;
    const char* message;
    bool translated = true;
    bool coefficient = false;
};

std::optional<NumberRule> NumberRuleOf(int field) {
    constexpr double kBig = 9999999999999.0;
    switch (field) {
    case PricePerUnit:
        return NumberRule{0, kBig, 2, "Prix unitaire erroné !"};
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
        return NumberRule{0, kBig, 4, "Temps unitaire erroné !"};
    case TimeKind:
        return NumberRule{0, 99, 0, "Type de main d'oeuvre erroné !"};
    default:
        if (field >= FirstFreeNumber && field <= LastField)
            return NumberRule{-999999999999.0, kBig, 4, "Valeur  erronée !"};
        return std::nullopt;
    }
}

// A text rule: trimmed or not, its length and the warning of a longer text.
struct TextRule {
    bool trimmed;
    int length;
    const char* warning;
};

std::optional<TextRule> TextRuleOf(int field) {
    switch (field) {
    case Description:
        return TextRule{false, 250, "La description ne peut accepter plus de 250 caractères !"};
    case Unit:
        return TextRule{false, 10, "L'unité ne peut accepter plus de 10 caractères !"};
    case Supplier:
        return TextRule{true, 20, "Le fabricant ne peut accepter plus de 20 caractères !"};
    case Reference:
        return TextRule{true, 50, "La référence ne peut accepter plus de 50 caractères !"};
    case Familly:
        return TextRule{true, 20, "La famille ne peut accepter plus de 20 caractères !"};
    case UserDefinedField:
        return TextRule{true, 20, "Le champ utilisateur ne peut accepter plus de 20 caractères !"};
    case FreeUSERTextField:
        return TextRule{false, 250, "Le champ texte libre ne peut accepter plus de 250 caractères !"};
    default:
        return std::nullopt;
    }
}

// The fields a carrier row shares with the lines folded under it.
bool Shared(int field) {
    switch (field) {
    case Description:
    case Unit:
    case Quantity:
    case Supplier:
    case Reference:
    case Familly:
    case UserDefinedField:
    case DatabaseSource:
        return true;
    default:
        return false;
    }
}

QString NumberText(double v) {
    return basic::CStr(v);
}

void Warn(const QString& message) {
    ui::MsgBox(message, ui::vbExclamation, QString());
}

} // namespace

void PosteBuildUp::RefreshCarrierTotals() {
    sheet::Workbook& book = Book();
    if (InNomenclature(window_) || book.TextSRC(1, line_.EditedRow, TheMarkerCol) != QLatin1String("C"))
        return;
    LogFailureOf("build-up: the carrier row's totals", [&] {
        db::Recordset& rs = *TableRecordset;
        const QString bookmark = rs.Bookmark();
        const auto restore = qScopeGuard([&] { rs.SetBookmark(bookmark); });
        const auto write = [&](int row, bool add) {
            for (Field f : Totals)
                if (const int c = GetTheColFromField(f); c > 0) {
                    const QVariant v = rs.Fields(f).Value();
                    if (add && f == LineSellingPrice && v.isNull())
                        continue;
                    const double n = NumberOf(rs.Fields(f));
                    book.SetNumberSRC(1, row, c, add ? book.NumberSRC(1, line_.EditedRow, c) + n : n);
                }
        };
        rs.Seek(QStringLiteral("="), line_.EditedTaskIndex, line_.EditedLineNumber);
        if (rs.NoMatch())
            return;
        write(line_.EditedRow, false);
        for (int i = 1; book.TextSRC(1, line_.EditedRow + i, TheMarkerCol) == QLatin1String("H"); ++i) {
            rs.Seek(QStringLiteral("="), line_.EditedTaskIndex, line_.EditedLineNumber + i);
            if (rs.NoMatch())
                continue;
            if (ShowAllLinesDebug) {
                write(line_.EditedRow + i, false);
                continue;
            }
            write(line_.EditedRow, true);
            for (Field f : Totals)
                if (const int c = GetTheColFromField(f); c > 0)
                    book.SetNumberSRC(1, line_.EditedRow + i, c, 0);
        }
    });
}

void PosteBuildUp::StoreMinuteEntry(QString& text, bool fromBind) {
    if (!IsKey(line_.EditedTaskIndex) || line_.EditedLineNumber < 1 || line_.EditedLineNumber > LastLineNumber)
        return;
    window_.SetNeedToSave();
    QuotationSlot* slot = window_.OwnSlot();
    if (!slot)
        return;
    sheet::Workbook& book = Book();
    const bool nomenclature = window_.TheWhereAmIStringValue == QLatin1String("N");
    line_.EditedFieldCode = GetTheStoredColInt(line_.EditedColumn);
    const int code = line_.EditedFieldCode;
    const auto refuse = [&](const QString& message) {
        if (!message.isEmpty())
            Warn(message);
        text = line_.TextBeforeEdit;
    };
    const auto cellNumber = [&](double v) {
        LogFailureOf("build-up: the edited cell", [&] { book.SetNumberSRC(1, line_.EditedRow, line_.EditedColumn, v); });
    };
    const auto cellText = [&](const QString& t) {
        LogFailureOf("build-up: the edited cell", [&] { book.SetTextSRC(1, line_.EditedRow, line_.EditedColumn, t); });
    };
    // A number accepted by the typed-number rules and within its field's range, else nothing.
    const auto checked = [&](const NumberRule& rule) -> std::optional<double> {
        if (line_.EvaluateCellFormula(text) == 0) {
            text = line_.TextBeforeEdit;
            return std::nullopt;
        }
        double v = 0;
        basic::TryParseNumber(basic::Trim(text), v);
        if (rule.coefficient && v == 0)
            v = 1;
        if (v < rule.low || v > rule.high) {
            refuse(rule.translated ? T(rule.message) : QString::fromUtf8(rule.message));
            return std::nullopt;
        }
        return Wendrix::RoundValue(v, rule.decimals);
    };
    // Writes the value into the record; false, the cell's text back, when the write failed.
    const auto store = [&](int field, QString value) {
        if (line_.WriteMinuteFieldValue(int16_t(field), value))
            return true;
        text = line_.TextBeforeEdit;
        return false;
    };
    const auto priced = [&] {
        RecalcMinuteLine(true);
        if (line_.LineWasRestored)
            text = line_.TextBeforeEdit;
    };
    const std::array<QString, 100>* names = code == LocalDouble  ? &slot->CurrencyCodes
                                            : code == SupplyKind ? &slot->SupplyKindNames
                                            : code == TimeKind   ? &slot->HourlyRateNames
                                                                 : nullptr;

    bool sourceRefused = false;
    if (const std::optional<TextRule> rule = TextRuleOf(code)) {
        text.replace(QLatin1Char('"'), QLatin1Char('\''));
        if (rule->trimmed)
            text = basic::Trim(text);
        if (text.size() > rule->length) {
            Warn(T(rule->warning));
            text = text.left(rule->length);
        }
        if (!store(code, text))
            return;
        cellText(text);
        priced();
    } else if (code == DatabaseSource) {
        if (!basic::Trim(text).isEmpty()) {
            Warn(T("Ce champ peut être supprimé mais pas saisi directement !"));
            text = line_.TextBeforeEdit;
            sourceRefused = true;
        } else {
            text.clear();
            if (!store(code, text))
                return;
            cellText(text);
        }
    } else if (const std::optional<NumberRule> rule = NumberRuleOf(code)) {
        const std::optional<double> v = checked(*rule);
        if (!v)
            return;
        if (!store(code, NumberText(*v)))
            return;
        if (names) {
            const int n = int(*v);
            if (n == 0) {
                cellNumber(0);
                text.clear();
            } else {
                text = KindCellText(n, (*names)[size_t(n)]);
                cellText(text);
            }
        } else if (rule->coefficient && *v == 1) {
            cellNumber(0);
            text = QStringLiteral("0");
        } else {
            cellNumber(*v);
            text = NumberText(*v);
        }
        priced();
    } else if (code == Quantity) {
        // The quantity of the line alone: a group's lines and folded lines keep theirs.
        if (line_.EvaluateCellFormula(text) == 0) {
            text = line_.TextBeforeEdit;
            return;
        }
        double v = 0;
        basic::TryParseNumber(basic::Trim(text), v);
        if (v > 9999999999999.0 || v < -999999999999.0)
            return refuse(T("Quantité erronée !"));
        if (TheRowsAreShownGrouped && !nomenclature && Wendrix::RoundValue(v, 3) == 0 &&
            TextOf(TableRecordset->Fields(FreeField)).leftJustified(10, QLatin1Char(' ')).at(2) == u'F')
            v = 1;
        const double q = Wendrix::RoundValue(v, GetNbDecRoundedQtyInMinutes());
        text = NumberText(q);
        if (!store(Quantity, text))
            return;
        cellNumber(q);
        LogFailureOf("build-up: the line's group ratio", [&] {
            TableRecordset->Edit();
            TableRecordset->Fields(EncodingFreeTextField) = QString();
            TableRecordset->Update();
        });
        priced();
        RefreshCarrierTotals();
    } else if (code == FreeDouble2) {
        const bool forcedZero = text == QLatin1String("0");
        if (line_.EvaluateCellFormula(text) == 0) {
            text = line_.TextBeforeEdit;
            return;
        }
        double v = 0;
        basic::TryParseNumber(basic::Trim(text), v);
        if (v > 9999999999999.0 || v < 0)
            return refuse(T("Prix forcé erroné !"));
        const double value =
            forcedZero ? -1 : Wendrix::RoundValue(v, ForMainOnly::MinutePriceDecimals(window_.SharedRoundedMinute));
        if (!store(FreeDouble2, NumberText(value)))
            return;
        cellNumber(value);
        RecalcMinuteLine(true);
        if (line_.LineWasRestored)
            text = line_.TextBeforeEdit;
        else if (forcedZero)
            text = ForcedZeroText(window_.SharedRoundedMinute);
        else
            text = NumberText(value);
        RefreshCarrierTotals();
    } else if (code > KindColumnCode && code < KindColumnCode + 200 && code != KindColumnCode + 100) {
        // A kind's block: the value goes into the row's own line when that line holds no other
        // kind with values; the old content comes back otherwise.
        const QString oldContent = !window_.MinuteFormulaBeforeEdit.isEmpty()
                                       ? QLatin1Char('=') + window_.MinuteFormulaBeforeEdit
                                       : window_.MinuteTextBeforeEdit;
        const auto putBack = [&](const QString& message) {
            if (!message.isEmpty())
                Warn(message);
            text = oldContent;
        };
        if (nomenclature)
            return putBack(T("Impossible d'éditer directement les colonnes spéciales en mode 'nomenclatures' !"));
        const bool supply = code < KindColumnCode + 100;
        const int k = code - KindColumnCode - (supply ? 0 : 100);
        int offset = 0;
        while (offset < (supply ? 3 : 2) && line_.EditedColumn - offset - 1 >= 1 &&
               GetTheStoredColInt(line_.EditedColumn - offset - 1) == code)
            ++offset;
        static constexpr Field kSupplyBlock[] = {PricePerUnit, LocalDouble, PriceOff, CoeffOnPrice};
        static constexpr Field kLabourBlock[] = {TimePerUnit, TimeUnit, CoeffOnTime};
        if (!supply && offset == 1)
            return putBack(QString());
        const Field field = supply ? kSupplyBlock[offset] : kLabourBlock[offset];
        const Field kindField = supply ? SupplyKind : TimeKind;
        const std::optional<NumberRule> rule = NumberRuleOf(field);
        if (line_.EvaluateCellFormula(text) == 0)
            return putBack(QString());
        double v = 0;
        basic::TryParseNumber(basic::Trim(text), v);
        if (rule->coefficient && v == 0)
            v = 1;
        if (v < rule->low || v > rule->high)
            return putBack(rule->translated ? T(rule->message) : QString::fromUtf8(rule->message));
        const double value = Wendrix::RoundValue(v, rule->decimals);
        // The row's kind, and whether the row holds values of its kind.
        const int kindCol = GetTheColFromField(kindField);
        const int n = kindCol > 0 ? book.TextSRC(1, line_.EditedRow, kindCol).left(2).toInt() : 0;
        const auto number = [&](Field f) {
            const int c = GetTheColFromField(f);
            return c > 0 ? book.NumberSRC(1, line_.EditedRow, c) : 0.0;
        };
        bool values = false;
        if (supply) {
            const int currencyCol = GetTheColFromField(LocalDouble);
            values = number(PricePerUnit) != 0 || number(PriceOff) != 0 || number(CoeffOnPrice) != 0 ||
                     (currencyCol > 0 && !book.TextSRC(1, line_.EditedRow, currencyCol).isEmpty() &&
                      book.TextSRC(1, line_.EditedRow, currencyCol) != QLatin1String("0"));
        } else {
            values = number(TimePerUnit) != 0 || number(CoeffOnTime) != 0;
        }
        if (!(n == 0 || !values || n == k))
            return putBack(QString());
        QVariant previous;
        LogFailureOf("build-up: the block's value before the entry", [&] {
            TableRecordset->Seek(QStringLiteral("="), line_.EditedTaskIndex, line_.EditedLineNumber);
            if (!TableRecordset->NoMatch())
                previous = TableRecordset->Fields(field).Value();
        });
        if (!store(field, NumberText(value))) {
            text = oldContent;
            return;
        }
        if (!store(kindField, QString::number(k))) {
            // The kind refused, the value goes back too: nothing of the entry is kept.
            LogFailureOf("build-up: the block's value put back", [&] {
                TableRecordset->Edit();
                TableRecordset->Fields(field) = previous;
                TableRecordset->Update();
            });
            text = oldContent;
            return;
        }
        const auto& kindNames = supply ? slot->SupplyKindNames : slot->HourlyRateNames;
        LogFailureOf("build-up: the block's line cells", [&] {
            if (kindCol > 0)
                book.SetTextSRC(1, line_.EditedRow, kindCol, KindCellText(k, kindNames[size_t(k)]));
            if (const int own = GetTheColFromField(field); own > 0) {
                if (field == LocalDouble && value >= 1)
                    book.SetTextSRC(1, line_.EditedRow, own, KindCellText(int(value), slot->CurrencyCodes[size_t(value)]));
                else
                    book.SetNumberSRC(1, line_.EditedRow, own, rule->coefficient && value == 1 ? 0 : value);
                text = QLatin1Char('=') + Wendrix::GetColumnLetters(own) + QString::number(line_.EditedRow);
            }
        });
        RecalcMinuteLine(true);
        if (line_.LineWasRestored)
            text = oldContent;
        RefreshCarrierTotals();
    } else {
        // A column of no typed field (a computed column, the memo column...) stores nothing.
    }

    // A shared field goes to every line folded under a carrier row.
    if (Shared(code) && code != Quantity && !sourceRefused && state_.ThereAreRowInColsShown && !nomenclature &&
        book.TextSRC(1, line_.EditedRow, TheMarkerCol) == QLatin1String("C")) {
        const int32_t carrierLine = line_.EditedLineNumber;
        const QString shared = book.TextSRC(1, line_.EditedRow, line_.EditedColumn);
        for (int i = 1; i <= 101 && book.TextSRC(1, line_.EditedRow + i, TheMarkerCol) == QLatin1String("H"); ++i) {
            line_.EditedLineNumber = carrierLine + i;
            QString value = shared;
            if (line_.WriteMinuteFieldValue(int16_t(code), value))
                LogFailureOf("build-up: a folded line's cell",
                             [&] { book.SetTextSRC(1, line_.EditedRow + i, line_.EditedColumn, shared); });
        }
        line_.EditedLineNumber = carrierLine;
        LogFailureOf("build-up: the carrier's line", [&] {
            TableRecordset->Seek(QStringLiteral("="), line_.EditedTaskIndex, line_.EditedLineNumber);
        });
    }

    // The common end.
    if (window_.SurlinedPVLines > 0 && !nomenclature) {
        if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)); grid && grid->EditInProgress())
            grid->FinishCellEdit();
        int32_t first = line_.EditedRow, last = line_.EditedRow;
        DisplayAttribs(first, last, true);
    }
    if (nomenclature && window_.NomGroupTheRows > 0) {
        text = line_.TextBeforeEdit;
        ReportAllValues();
    }
    ShowMinuteTotals();
    if (window_.SurlinedPVLines > 0)
        window_.GiveFocusTOActiveControl();
    if (fromBind)
        LogFailureOf("build-up: the emptied cell", [&] { book.SetEntrySRC(1, line_.EditedRow, line_.EditedColumn, text); });
}
