#include "quotewin/bill/PosteBill.h"

#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillTemplate.h"
#include "quotewin/shell/Poste.h"

#include <cmath>

namespace {

using BillTemplate::EditionSheet;

// The quotation's choice of lines under the grand total: tax, euro, comments, and in its last
// two characters the number of comment lines.
struct TaxAndEuroChoice {
    bool valid = false;
    bool tax = false;
    bool euro = false;
    int comments = 0;
};

TaxAndEuroChoice ReadChoice(const QString& text) {
    TaxAndEuroChoice c;
    if (text.size() != 10)
        return c;
    const auto set = [&text](int at) { return text[at] != QLatin1Char('0') && text[at] != QLatin1Char(' '); };
    c.valid = true;
    c.tax = set(0);
    c.euro = set(1);
    if (set(2)) {
        bool number = false;
        const int n = text.mid(8, 2).toInt(&number);
        if (number && n >= 1 && n <= 99)
            c.comments = n;
    }
    return c;
}

// The tax lines take two rows (before and after tax), the euro one; both together five.
int TotalLines(const TaxAndEuroChoice& c) {
    if (c.tax && c.euro)
        return 5;
    return (c.tax ? 2 : 0) + (c.euro ? 1 : 0);
}

} // namespace

void PosteBill::CheckTVAAndEuro(int16_t& shouldReindex) {
    shouldReindex = 0;
    const TaxAndEuroChoice c = ReadChoice(window_.TVAEuroString);
    if (!c.valid) {
        if (window_.FreeBottomLines != 0)
            shouldReindex = -1;
        window_.FreeBottomLines = 0;
        return;
    }
    const int lines = TotalLines(c) + c.comments;
    if (lines != window_.FreeBottomLines)
        shouldReindex = -1;
    window_.FreeBottomLines = lines;
}

void PosteBill::ImplanteTVAAndEuro(int16_t /*justForData*/) {
    // The lines themselves are written by the filling of the bill, which reads the same count.
    if (window_.TVAEuroString.isEmpty())
        window_.TVAEuroString = QStringLiteral("0000000000");
    const TaxAndEuroChoice c = ReadChoice(window_.TVAEuroString);
    if (!c.valid) {
        MaxiTotalLine = 0;
        window_.FreeBottomLines = 0;
        return;
    }
    MaxiTotalLine = TotalLines(c);
}

void PosteBill::LoadRowStyles() {
    sheet::Workbook& book = Book();
    if (book.NumSheets() < EditionSheet)
        return;
    // A stored width is taken as it is: one below 1 takes its default at the end of the load.
    const auto stored = [&book](int row, int col) -> std::optional<int32_t> {
        try {
            const std::optional<double> n = book.TryNumberSRC(EditionSheet, row, col);
            if (n)
                return int32_t(std::lround(*n));
        } catch (const basic::Error& e) {
            qCDebug(lcQuotewin) << "bill: setting cell unreadable:" << row << col << e.what();
        }
        return std::nullopt;
    };
    try {
        const std::optional<double> manual = book.TryNumberSRC(EditionSheet, 1, 20);
        SetRowManual = manual && *manual != 0;
    } catch (const basic::Error&) {
        SetRowManual = false;
    }
    if (const auto w = stored(1, 21))
        window_.TaskViewTreeWidth = *w;
    if (const auto w = stored(1, 22))
        window_.BordereauTreeWidth = *w;
    if (const auto w = stored(2, 23))
        window_.MinuteTreeWidth = *w;
}
