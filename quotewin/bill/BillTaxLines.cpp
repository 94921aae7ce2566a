// The lines under the bill's grand total: the tax lines, the franc and euro lines and the comment
// zone the quotation's ten-character choice asks for, the number of rows they reserve, and the
// dialog that changes the choice with the reindex a new number of rows needs.
#include "quotewin/bill/BillTaxLines.h"

#include "quotewin/bill/PosteBill.h"

#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "printing/TVAEuro.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/shell/Poste.h"

namespace {

using namespace BillCells;

// The quotation's choice of lines under the grand total: tax, euro, comments, and in its last
// two characters the number of comment lines.
struct TaxAndEuroChoice {
    // False unless the text has exactly ten characters; the other members then keep their
    // defaults, so callers test this one first.
    bool valid = false;
    bool tax = false;
    bool euro = false;
    bool commentZone = false;
    // Stays 0 without the comment zone or when the two characters are not a number from 1 to 99.
    int comments = 0;
};

// Any character but '0' switches an option on. For example "1110000012" gives tax, euro, the
// comment zone and 12 comment lines.
TaxAndEuroChoice ReadChoice(const QString& text) {
    TaxAndEuroChoice c;
    if (text.size() != 10)
        return c;
    const auto set = [&text](int at) { return text[at] != QLatin1Char('0'); };
    c.valid = true;
    c.tax = set(0);
    c.euro = set(1);
    c.commentZone = set(2);
    if (c.commentZone) {
        bool number = false;
        // Trimming lets a one-digit count be padded with a space, so " 5" reads as 5.
        const int n = text.mid(8, 2).trimmed().toInt(&number);
        if (number && n >= 1 && n <= 99)
            c.comments = n;
    }
    return c;
}

// The tax lines take two rows (before and after tax), the euro one; both together five.
int TotalLines(const TaxAndEuroChoice& c) {
    // Two tax rows, one blank row, then the totals before and after tax converted: five rows, not
    // the sum of the two options.
    if (c.tax && c.euro)
        return 5;
    return (c.tax ? 2 : 0) + (c.euro ? 1 : 0);
}

// Francs for one euro, kept as text so that it goes into the formulas digit for digit.
constexpr const char* kFrancs = "6.55957";

} // namespace

// Compares the rows the choice needs with FreeBottomLines, then stores the new number. Only the
// count matters: going from two tax lines to two comment lines leaves shouldReindex at 0.
// MaxiTotalLine is left to ImplanteTVAAndEuro.
void BillTaxLines::CheckTVAAndEuro(int16_t& shouldReindex) {
    shouldReindex = 0;
    const TaxAndEuroChoice c = ReadChoice(window_.TVAEuroString);
    if (!c.valid) {
        if (window_.FreeBottomLines != 0)
            shouldReindex = -1;
        window_.FreeBottomLines = 0;
        return;
    }
    // With "1110000012" this is 5 + 12 = 17 rows.
    const int lines = TotalLines(c) + c.comments;
    if (lines != window_.FreeBottomLines)
        shouldReindex = -1;
    window_.FreeBottomLines = lines;
}

void BillTaxLines::ImplanteTVAAndEuro(int16_t justForData) {
    sheet::Workbook& book = window_.Bill().Book();
    // Without a presentation sheet nothing is written, but MaxiTotalLine is still brought up to
    // date below.
    const bool write = justForData == 0 && book.NumSheets() >= EditionSheet;
    const bool recall = state_.RunningRecall;
    const int savedSheet = book.Sheet();
    const int savedRow = book.Row(), savedCol = book.Col();
    if (write)
        state_.RunningRecall = true;
    struct Back {
        sheet::Workbook& book;
        bool write;
        int sheetNumber, row, col;
        bool recall;
        bool& flag;
        // Runs on every way out, early returns and exceptions included, so the user's sheet and
        // cell and the former RunningRecall come back. The flag gets its saved value rather than
        // false, which keeps it raised for a caller that had already raised it.
        ~Back() {
            if (!write)
                return;
            LogFailureOf("bill: the sheet after the tax lines", [&] {
                book.SetSheet(sheetNumber);
                book.SetActiveCell(std::max(row, 1), std::max(col, 1), sheetNumber);
            });
            flag = recall;
        }
    } back{book, write, savedSheet, savedRow, savedCol, recall, state_.RunningRecall};

    // Ten zeros are a valid choice of no lines, whereas an empty text would fail the length test.
    if (window_.TVAEuroString.isEmpty())
        window_.TVAEuroString = QStringLiteral("0000000000");
    const TaxAndEuroChoice c = ReadChoice(window_.TVAEuroString);
    if (!c.valid) {
        window_.Bill().MaxiTotalLine = 0;
        window_.FreeBottomLines = 0;
        return;
    }
    window_.Bill().MaxiTotalLine = TotalLines(c);
    if (!write)
        return;
    // The sheet itself holds the row number of the grand total in its first row; a value above the
    // first bill row means there is no total to write under.
    const int g = int(book.NumberSRC(EditionSheet, 1, kHeadingRow));
    if (g < kFirstRow)
        return;
    book.SetSheet(EditionSheet);
    // Relies on FreeBottomLines matching the choice, as CheckTVAAndEuro leaves it.
    if (c.tax || c.euro || c.commentZone || c.comments > 0)
        if (window_.FreeBottomLines > 0)
            Unlock(book, EditionSheet, g + 1, kLabel, g + window_.FreeBottomLines, kSellingTotal);

    const QString cur = basic::Trim(window_.MasterMoney).toUpper();
    const QString G = QString::number(g);
    const auto text = [&](int row, const QString& t) { book.SetTextSRC(EditionSheet, row, kDesignation, t); };
    const auto amounts = [&](int row, const QString& f, const QString& i) {
        book.SetFormulaSRC(EditionSheet, row, kTotal, f);
        book.SetFormulaSRC(EditionSheet, row, kSellingTotal, i);
    };
    // Every line row starts as a copy of the grand-total row, whose formulas the lines replace.
    for (int k = 1; k <= window_.Bill().MaxiTotalLine; ++k)
        book.Ranges().CopyCells(EditionSheet, sheet::Range{g + k, kLabel, g + k, kSellingTotal}, book,
                                EditionSheet, sheet::Range{g, kLabel, g, kSellingTotal});
    const auto taxLines = [&] {
        book.SetNumberSRC(EditionSheet, 2, 11, window_.TVADouble);
        text(g, QStringLiteral("MONTANT TOTAL HORS TAXES (") + cur + QStringLiteral(")"));
        book.SetFormulaSRC(EditionSheet, g + 1, kDesignation, QStringLiteral("\"T.V.A. (\"&K2&\" %)\""));
        amounts(g + 1, QStringLiteral("Round(F%1*K2/100,2)").arg(G),
                QStringLiteral("Round(I%1*K2/100,2)").arg(G));
        text(g + 2, QStringLiteral("MONTANT TOTAL T.T.C. (") + cur + QStringLiteral(")"));
        amounts(g + 2, QStringLiteral("F%1+F%2").arg(G).arg(g + 1),
                QStringLiteral("I%1+I%2").arg(G).arg(g + 1));
    };
    // A converted line: the amounts of a row in the other currency, or the error when the
    // quotation's currency is neither.
    const auto converted = [&](int row, int from, const QString& label) {
        // A total of 6559.57 in FRF gives 1000.00 in EUR; 100 in EUR gives 655.96 in FRF.
        const QString f = QString::number(from);
        if (cur.compare(QLatin1String("FRF"), Qt::CaseInsensitive) == 0) {
            text(row, label + QStringLiteral(" (EUR)"));
            amounts(row, QStringLiteral("Round(F%1/%2,2)").arg(f, QLatin1String(kFrancs)),
                    QStringLiteral("Round(I%1/%2,2)").arg(f, QLatin1String(kFrancs)));
        } else if (cur.compare(QLatin1String("EUR"), Qt::CaseInsensitive) == 0) {
            text(row, label + QStringLiteral(" (FRF)"));
            amounts(row, QStringLiteral("Round(F%1*%2,2)").arg(f, QLatin1String(kFrancs)),
                    QStringLiteral("Round(I%1*%2,2)").arg(f, QLatin1String(kFrancs)));
        } else {
            text(row, QStringLiteral("ERREUR DE MONNAIE (FRF/EUR) !"));
            amounts(row, QStringLiteral("NA()"), QStringLiteral("NA()"));
        }
    };
    if (c.tax && c.euro) {
        taxLines();
        // The blank row was also copied from the grand total, so its contents must go or the total
        // would show twice.
        book.Ranges().ClearCells(EditionSheet, sheet::Range{g + 3, kLabel, g + 3, kSellingTotal},
                                 sheet::ClearKind::Contents);
        // The sources are the totals before and after tax; the tax amount itself is not converted.
        converted(g + 4, g, QStringLiteral("MONTANT TOTAL HORS TAXES"));
        converted(g + 5, g + 2, QStringLiteral("MONTANT TOTAL T.T.C."));
    } else if (c.tax) {
        taxLines();
    } else {
        // Also replaces the "HORS TAXES" label left by an earlier choice with tax.
        text(g, QStringLiteral("MONTANT TOTAL (") + cur + QStringLiteral(")"));
        if (c.euro)
            converted(g + 1, g, QStringLiteral("MONTANT TOTAL"));
    }
    // The box: thick around the lines, thin between them.
    book.Selections().SetSelection(g, kLabel, g + window_.Bill().MaxiTotalLine, kSellingTotal, EditionSheet);
    // Applies to the selection just made, which is the grand-total row alone when there are no
    // lines.
    sheet::BorderChange box;
    box.outline = 5;
    box.insideHorizontal = 1;
    box.insideVertical = 1;
    book.Formats().SetBorders(box);
    if (c.comments > 0)
        Unlock(book, EditionSheet, g + window_.Bill().MaxiTotalLine + 1, kLabel,
               g + window_.Bill().MaxiTotalLine + c.comments, kSellingTotal);
    // The row after the last comment line: total on row 40, 5 lines and 12 comments give row 58.
    const int title = g + window_.Bill().MaxiTotalLine + c.comments + 1;
    Format(book, EditionSheet, title, kLabel, title, kSellingTotal, [](sheet::CellFormat& f) {
        f.font.name = QStringLiteral("Arial");
        f.font.size20 = 320;
        f.font.bold = false;
        f.alignment.horizontal = 7;
        f.alignment.vertical = 2;
    });
}

void BillTaxLines::ShowTVAEUROForm() {
    // The reindex finds the comment rows of the old sheet by the counts before the change.
    window_.Bill().PreviousFreeBottomLines = window_.FreeBottomLines + 1000;
    // The added 1000 keeps both values above zero even when no row was reserved, unlike the 0 they
    // return to after the reindex.
    window_.Bill().PreviousMaxiTotalLine = window_.Bill().MaxiTotalLine + 1000;
    const QString before = window_.TVAEuroString;
    {
        TVAEuro dialog(window_.TVAEuroString, &window_);
        ui::ShowModal(dialog, window_);
    }
    // FreeBottomLines still holds the count from before the dialog, which is what makes the
    // comparison work.
    int16_t reindex = 0;
    CheckTVAAndEuro(reindex);
    if (reindex)
        window_.ReindexCurrentFile(true);
    window_.Bill().PreviousFreeBottomLines = 0;
    window_.Bill().PreviousMaxiTotalLine = 0;
    // Comes after the reindex because the grand-total row is read from the sheet and the rows must
    // already be reserved.
    ImplanteTVAAndEuro(0);
    if (window_.TVAEuroString != before)
        window_.SetNeedToSave();
}
