// What a typed build-up value is before it is stored: a number typed with "." or "," whatever the
// regional settings, or a formula evaluated once in the active cell; and the write of one field of
// the edited line, numbers converted here and stored as numbers, texts as texts.
#include "quotewin/buildup/PosteBuildUpLine.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "core/Globals.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/DbError.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "quotewin/Log.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"

#include <cmath>

namespace {

using namespace BuildUpFields;

// The fields whose typed value is a text: its double quotes become apostrophes and no decimal
// separator is touched. The labour kind is typed as its number but read as a text here.
bool TypedAsText(int field) {
    switch (field) {
    case Description:
    case Unit:
    case TimeUnit:
    case TimeKind:
    case Supplier:
    case Reference:
    case Familly:
    case UserDefinedField:
    case DatabaseSource:
    case FreeUSERTextField:
        return true;
    default:
        return false;
    }
}

QString CannotStore(int32_t number, const QString& description) {
    return T("Impossible d'enregistrer !") + QStringLiteral("\r\r") + T("Erreur N°:") +
           QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')) + QStringLiteral("  ") + description;
}

} // namespace

int16_t PosteBuildUpLine::EvaluateCellFormula(QString& text) {
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const QString trimmed = basic::Trim(text);
    if (trimmed.startsWith(QLatin1Char('='))) {
        sheet::Workbook& book = buildUp_.Book();
        try {
            const QString formula = basic::Trim(trimmed.mid(1, 255));
            book.SetFormulaSRC(1, book.Row(), book.Col(), formula);
            book.Calc().Recalc();
            ui::DoEvents();
            const QString shown = basic::Trim(book.TextSRC(1, book.Row(), book.Col()));
            double value = 0;
            if (!shown.contains(QLatin1Char('#')) && basic::TryParseNumber(shown, value) && std::isfinite(value)) {
                text = shown;
                if (auto* grid = qobject_cast<ui::SheetControl*>(window_.F1Book1(2)))
                    grid->View().ShowActiveCell();
                return 2;
            }
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "build-up: the typed formula was not evaluated:" << e.what();
        }
        ui::MsgBox(T("Erreur dans la formule !"), ui::vbExclamation, QString());
        return 0;
    }
    QString working = trimmed.isEmpty() ? QStringLiteral("0") : trimmed;
    if (trimmed.isEmpty())
        text.clear();
    if (const qsizetype at = working.indexOf(QLatin1Char('.')); at >= 0)
        working.replace(at, 1, DecimalSeparator);
    if (const qsizetype at = working.indexOf(QLatin1Char(',')); at >= 0)
        working.replace(at, 1, DecimalSeparator);
    double value = 0;
    const bool number = basic::TryParseNumber(working, value) && std::isfinite(value);
    if (!number)
        ui::MsgBox(text + T(" n'est pas un nombre !"), ui::vbExclamation, QString());
    text = working;
    return number ? -1 : 0;
}

bool PosteBuildUpLine::WriteMinuteFieldValue(int16_t field, QString& text) {
    const bool typedText = TypedAsText(field);
    if (typedText) {
        text.replace(QLatin1Char('"'), QLatin1Char('\''));
    } else {
        text.replace(QLatin1Char('.'), DecimalSeparator);
        text.replace(QLatin1Char(','), DecimalSeparator);
    }
    db::Recordset* rs = buildUp_.TableRecordset.get();
    try {
        if (!rs)
            basic::Raise(db::err::NoCurrentRecord, basic::Error::DescriptionOf(db::err::NoCurrentRecord));
        rs->Seek(QStringLiteral("="), EditedTaskIndex, EditedLineNumber);
        if (rs->NoMatch())
            basic::Raise(db::err::NoCurrentRecord, basic::Error::DescriptionOf(db::err::NoCurrentRecord));
    } catch (const basic::Error& e) {
        ui::MsgBox(CannotStore(e.Number(), e.Description()), ui::vbCritical, QString());
        return false;
    }
    try {
        QVariant value;
        const int16_t type = rs->Fields(field).Type();
        if (type == db::dbText || type == db::dbMemo) {
            value = text;
        } else {
            // A number field takes a number, converted here with the regional separator.
            const QString t = basic::Trim(text);
            double n = 0;
            if (t.isEmpty())
                n = 0;
            else if (!basic::TryParseNumber(t, n) || !std::isfinite(n))
                basic::Raise(basic::err::TypeMismatch, basic::Error::DescriptionOf(basic::err::TypeMismatch));
            value = n;
        }
        rs->Edit();
        rs->Fields(field) = value;
        rs->Update();
    } catch (const basic::Error& e) {
        LogFailureOf("build-up: the refused write", [&] {
            if (rs->EditMode() != db::dbEditNone)
                rs->CancelUpdate();
        });
        ui::MsgBox(CannotStore(e.Number(), e.Description()), ui::vbCritical, QString());
        return false;
    }
    return true;
}

void PosteBuildUpLine::NormalizeDecimalSeparator(QString& text) {
    QString copy = text;
    if (DecimalSeparator == QLatin1String("."))
        copy.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (DecimalSeparator == QLatin1String(","))
        copy.replace(QLatin1Char('.'), QLatin1Char(','));
    text = basic::Trim(copy);
}
