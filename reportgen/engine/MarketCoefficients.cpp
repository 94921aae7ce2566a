#include "reportgen/engine/MarketCoefficients.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"

namespace MarketCoefficients {

namespace {

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

QString NameField(int n) {
    return QStringLiteral("WPRBordText") + TwoDigits(n);
}

QString ValueField(int n) {
    return QStringLiteral("WPRBordValue") + TwoDigits(n);
}

std::optional<std::vector<Coefficient>> Named(db::Recordset& task) {
    std::vector<Coefficient> named;
    for (int n = 1; n <= kCount; ++n) {
        const QVariant name = task.Fields(NameField(n)).Value();
        const QVariant value = task.Fields(ValueField(n)).Value();
        Coefficient c;
        c.name = name.isNull() ? QString() : name.toString();
        if (!value.isNull()) {
            bool number = false;
            c.value = value.toDouble(&number);
            if (!number)
                return std::nullopt;
        }
        if (c.value == 0)
            c.value = 1;
        if (c.value != 1 && c.name.isEmpty())
            c.name = Localize::TranslateText(QStringLiteral("Coefficient non nommé"));
        if (!c.name.isEmpty())
            named.push_back(c);
    }
    return named;
}

QString PercentText(double value) {
    const double percent = Wendrix::RoundValue((value - 1) * 100, 4);
    QString text = QString::number(percent, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return (percent > 0 ? QStringLiteral("+") : QString()) + text + QStringLiteral(" %");
}

double WriteRows(sheet::Workbook& report, int first, double amount,
                 const std::vector<Coefficient>& coefficients, int decimals, bool percent) {
    int row = first;
    for (const Coefficient& c : coefficients) {
        report.SetTextSRC(1, row, 2, c.name);
        if (percent)
            report.SetTextSRC(1, row, 4, PercentText(c.value));
        else
            report.SetNumberSRC(1, row, 4, c.value);
        const double next = Wendrix::RoundValue(amount * c.value, decimals);
        report.SetNumberSRC(1, row, 8, next - amount);
        report.SetNumberSRC(1, row, 9, next);
        amount = next;
        ++row;
    }
    return amount;
}

void SignedIncrementFormat(sheet::Workbook& report, int r1, int r2) {
    if (r2 < r1)
        return;
    const QString f = report.Formats().NumberFormatSRC(1, r1, 8);
    report.Selections().SetSelection(r1, 8, r2, 8, 1);
    try {
        report.Formats().SetNumberFormat(QStringLiteral("+") + f + QStringLiteral(";-") + f +
                                         QStringLiteral(";0"));
    } catch (const basic::Error&) {
    }
}

QString AnomalyText(const QString& line) {
    return Localize::TranslateText(
               QStringLiteral("Anomalie rencontrée dans la recherche des coefficients forcés au poste ")) +
           line + QLatin1Char(' ') + line + QStringLiteral("\r\n\r\n") +
           Localize::TranslateText(QStringLiteral("Essayez de réindexer le devis"));
}

} // namespace MarketCoefficients
