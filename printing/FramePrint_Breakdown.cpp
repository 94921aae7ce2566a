// The administrative price breakdown drawn on the printer: one landscape sheet of one or more pages
// per task, for the current task or for every priced task of the quotation.
#include "printing/FramePrint.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Clock.h"
#include "platform/basic/Error.h"
#include "platform/basic/Format.h"
#include "platform/db/DbError.h"
#include "platform/fs/FileSystem.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/print/PrintSetup.h"
#include "platform/ui/print/Printer.h"
#include "printing/Decompo.h"
#include "printing/Log.h"
#include "quotefile/QuotationSettings.h"

#include <QDateTime>
#include <QScopeGuard>
#include <functional>
#include <cmath>

using namespace PriceBreakdown;

namespace {

const QString CR = QStringLiteral("\r");

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

// Rows start at 2400 and step by 200, so the 35th stands at 9200 and its space ends at 9400, above
// the rule at 9580 that opens the totals line.
constexpr int RowsPerPage = 35;
constexpr double FirstRowY = 2400;
constexpr double RowStep = 200;

// A printer failure: the printout ends with its message.
struct PrintFailure {
    // Wrapped in a type of its own, so that the catch in PrintPriceBreakdown takes printer
    // failures apart from reading errors, which travel as plain basic::Error and do not end the
    // printout.
    basic::Error error;
};

// A value that rounds to zero loses its minus sign: -0.001 with two decimals would read -0.00 and
// becomes 0.00, written with the locale's separator.
QString Fixed(double value, int decimals) {
    QString text = QString::number(value, 'f', decimals);
    if (text.startsWith(QLatin1Char('-')) && Wendrix::RoundValue(value, decimals) == 0)
        text.remove(0, 1);
    return text.replace(QLatin1Char('.'), DecimalSeparator);
}

// Two decimals, digits grouped by three with blanks, the locale's separator, and the currency word.
QString Amount(double value, const QuotationParameters& p) {
    // The absolute value is used so that the grouping counts digits alone; the sign is put back
    // below. For 1234567.5 the whole part 1234567 gets a blank at 4 and then at 1, which gives 1
    // 234 567, followed by the separator and 50.
    QString digits = QString::number(std::fabs(value), 'f', 2);
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    QString whole = digits.left(point);
    for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
        whole.insert(i, QLatin1Char(' '));
    QString text = whole + DecimalSeparator + digits.mid(point + 1);
    if (value < 0 && Wendrix::RoundValue(value, 2) != 0)
        text.prepend(QLatin1Char('-'));
    // Amounts from -1 to 1 take SingleCur, the others MultipleCur.
    return text.trimmed() + QLatin1Char(' ') + (value >= -1 && value <= 1 ? p.SingleCur : p.MultipleCur);
}

// A text that fits `width` twips: cut from its end, "..." marking the cut.
QString Shortened(ui::Printer& printer, QString text, double width) {
    // Loses one character per pass: the mark of the pass before is removed first, so ABCDEF
    // becomes ABCDE... and then ABCD... until the text fits.
    while (printer.TextWidth(text) > width && text.size() > 1) {
        if (text.endsWith(QLatin1String("...")))
            text.chop(3);
        text.chop(1);
        text = text.trimmed() + QStringLiteral("...");
    }
    return text;
}

// The designation of the header: its first line, control characters as blanks, shortened.
QString Designation(ui::Printer& printer, const QString& thirdLines) {
    QString text = thirdLines.trimmed();
    if (text.isEmpty())
        return {};
    // Remembers that more text follows the first line. The carriage return is looked for first,
    // then the line feed in what is left: "Mur", CR, LF, "béton" leaves "Mur" with cut set, and
    // "Mur..." is returned.
    bool cut = false;
    for (const QChar stop : {QChar(u'\r'), QChar(u'\n')}) {
        const qsizetype at = text.indexOf(stop);
        if (at >= 0) {
            cut = cut || !text.mid(at + 1).trimmed().isEmpty();
            text = text.left(at);
        }
    }
    for (QChar& c : text)
        if (c.unicode() < 32)
            c = QChar(u' ');
    text = text.trimmed();
    const QString shortened = Shortened(printer, text, 4000);
    // A first line followed by more text says so as a cut line does.
    return cut && shortened == text ? Shortened(printer, text + QStringLiteral("..."), 4000) : shortened;
}

// Draws in the sheet's own twips: coordinates are relative to the corner x0, y0 that
// PrintPriceBreakdown works out from the page size. It keeps a reference to the printer and must
// not outlive it.
class SheetDrawer {
public:
    SheetDrawer(ui::Printer& printer, double x0, double y0) : p_(printer), x0_(x0), y0_(y0) {}

    void Font(double size, bool bold = false, bool italic = false, bool underline = false) {
        p_.FontName = QStringLiteral("Arial");
        p_.FontSize = size;
        p_.FontBold = bold;
        p_.FontItalic = italic;
        p_.FontUnderline = underline;
    }
    void Text(double x, double y, const QString& text) {
        if (text.isEmpty())
            return;
        p_.CurrentX = x0_ + x;
        p_.CurrentY = y0_ + y;
        p_.Print(text, false);
    }
    // Here x is the right edge of the text, so that the figures of a column line up at their last
    // decimal.
    void Right(double x, double y, const QString& text) { Text(x - p_.TextWidth(text), y, text); }
    void Centred(double x, double width, double y, const QString& text) {
        Text(x + std::round((width - p_.TextWidth(text)) / 2), y, text);
    }
    void Rule(double x1, double x2, double y1, double y2) {
        // A rule is a filled box, so its thickness is the difference between its coordinates: 20
        // twips for the frame and main divisions, 2 for the thin column lines.
        p_.Line(x0_ + x1, y0_ + y1, x0_ + x2, y0_ + y2, Qt::black, ui::Printer::LineKind::FilledBox);
    }
    ui::Printer& Printer() { return p_; }

private:
    ui::Printer& p_;
    double x0_, y0_;
};

// The x on which each value column of a row ends, in the order of BreakdownTotals.
constexpr double ValueColumns[] = {5800, 6930, 8050, 9150, 10260, 11390, 12485, 13610, 14930};

// The order must match ValueColumns: element i ends at ValueColumns[i]. Element 8 is the selling
// price, which DrawValues and the totals line test differently from the parts.
std::array<double, 9> PartsOf(const BreakdownRow& r) {
    return {r.Wages, r.SocialCharges, r.Materials, r.Subcontracting, r.Equipment, r.Overheads, r.Taxes, r.RiskProfit,
            r.RowPrice};
}

std::array<double, 9> PartsOf(const BreakdownTotals& t, double sellingPrice) {
    return {t.Wages, t.SocialCharges, t.Materials, t.Subcontracting, t.Equipment, t.Overheads, t.Taxes, t.RiskProfit,
            sellingPrice};
}

void DrawValues(SheetDrawer& d, double y, const std::array<double, 9>& values, bool lastIsPrice) {
    for (size_t c = 0; c < values.size(); ++c) {
        // A value that fails its test leaves the cell empty. With lastIsPrice the ninth value is
        // tested by PriceShown instead of PartShown.
        const bool shown = c == 8 && lastIsPrice ? PriceShown(values[c]) : PartShown(values[c]);
        if (shown)
            d.Right(ValueColumns[c], y, Fixed(values[c], 2));
    }
}

// Draws what does not depend on the task: rules, titles and the three percentages. The frame
// measures 15000 by 10000 twips, with the header above 980, the column titles between 1000 and
// 2180 and the rows below 2200. Each entry of ValueColumns lies 28 to 53 twips left of the rule
// that closes its column, so moving a rule means moving that entry too.
void DrawFixedPage(SheetDrawer& d, const QuotationParameters& p, const DecompositionSettings& s) {
    const struct {
        double x1, x2, y1, y2;
    } rules[] = {{0, 20, 0, 10000},         {14979, 14999, 0, 10000},  {0, 15000, 0, 20},
                 {0, 15000, 9980, 10000},   {0, 15000, 980, 1000},     {0, 13653, 1380, 1400},
                 {0, 15000, 2180, 2200},    {3500, 3502, 1400, 10000}, {3983, 3985, 1400, 10000},
                 {4733, 4753, 1000, 10000}, {5848, 5850, 1400, 10000}, {6963, 6965, 1400, 10000},
                 {8078, 8080, 1400, 10000}, {9193, 9195, 1400, 10000}, {10308, 10328, 1000, 10000},
                 {11423, 11425, 1400, 10000}, {12538, 12540, 1400, 10000}, {13653, 13673, 1000, 10000}};
    for (const auto& r : rules)
        d.Rule(r.x1, r.x2, r.y1, r.y2);
    // The small line above the frame is left out when bit 0x40 of EHPrintWord is set.
    if ((p.EHPrintWord & 0x40) == 0) {
        d.Font(6, false, true);
        d.Text(0, -160, QStringLiteral("Zexora Windows V6"));
    }
    d.Font(12, true);
    d.Centred(0, 15000, -450, T("DECOMPOSITION DES PRIX"));
    d.Font(10, true);
    d.Text(500, 200, T("N° de prix :"));
    d.Text(500, 600, T("Désignation :"));
    d.Text(6200, 200, T("Quantité prévue :"));
    d.Text(6200, 600, T("PV unitaire :"));
    d.Text(11000, 200, T("Unité du prix :"));
    d.Text(11000, 600, T("PV total :"));
    const struct {
        double x, y;
        const char* text;
    } titles[] = {{1137, 1110, "ELEMENTS CONSTITUTIFS DU PRIX"},
                  {6050, 1110, "A - DEBOURSES OU FRAIS DIRECTS"},
                  {11400, 1110, "COEFFICIENTS"},
                  {1620, 1740, "Libellé"},
                  {3635, 1740, "U."},
                  {4160, 1740, "Qté"},
                  {4960, 1640, "Salaires et"},
                  {4950, 1810, "indemnités"},
                  {6105, 1640, "Charges"},
                  {6115, 1810, "sociales"},
                  {7100, 1640, "Matériaux et"},
                  {7000, 1810, "consommables"},
                  {8410, 1640, "Sous"},
                  {8300, 1810, "traitance"},
                  {9390, 1740, "Matériels"},
                  {10540, 1410, "B - Frais"},
                  {10500, 1580, "généraux"},
                  {10700, 1980, "de A"},
                  {11500, 1410, "C - impôts et"},
                  {11450, 1580, "taxes hors TVA"},
                  {11750, 1980, "de A"},
                  {12650, 1410, "Risques et"},
                  {12700, 1580, "bénéfices"},
                  {12700, 1980, "de A+B+C"},
                  {14120, 1210, "PRIX"},
                  {14190, 1510, "DE"},
                  {14040, 1810, "VENTE"}};
    d.Font(8, false, true);
    for (const auto& t : titles)
        d.Text(t.x, t.y, T(t.text));
    d.Font(8, true, true);
    d.Text(10660, 1780, Fixed(s.OverheadsPercent, 3) + QLatin1Char('%'));
    d.Text(11710, 1780, Fixed(s.TaxesPercent, 3) + QLatin1Char('%'));
    d.Text(12800, 1780, Fixed(s.RiskProfitPercent, 3) + QLatin1Char('%'));
}

} // namespace

QString FramePrint::ForcedStartMessage() {
    return T("Pour éviter des incohérences, il est impossible de décomposer un poste de prix dont le montant est forcé "
             "au bordereau !");
}

QString FramePrint::NotDefinedMessage() {
    return T("Les paramètres de décomposition n'ont pas encore été définis (bouton Paramètres).");
}

// On entry toPage is the highest page offered, on return the user's choice. After a cancel copies
// and the range keep the caller's values; the range also stays as it was when noPageRange is set
// or the user chose no page range. After an accepted dialog copies is at least 1.
void FramePrint::AskPrinterSettings(int& copies, int& fromPage, int& toPage, bool& cancelled, bool noPageRange) {
    ui::PrintRequest request;
    request.copies = 1;
    request.flags = ui::printflags::NoSelection;
    if (noPageRange) {
        request.flags |= ui::printflags::NoPageNums;
    } else {
        request.fromPage = 1;
        request.minPage = 1;
        request.maxPage = std::max(1, toPage);
        request.toPage = request.maxPage;
    }
    cancelled = !ui::AskPrint(ui::ThePrinter(), request, this);
    if (cancelled)
        return;
    copies = std::max(1, request.copies);
    if (!noPageRange && (request.flags & ui::printflags::PageNums)) {
        fromPage = request.fromPage;
        toPage = request.toPage;
    }
}

// Prints one task: first the unit price, because the header of the first page shows it, then the
// rows with their running totals, then the totals line. Returns false, before a page is begun,
// when ComputedUnitPrice gives no price. After a reading error it still prints what it can and
// returns true, so a run over several tasks goes on.
bool FramePrint::PrintBreakdownSheet(ui::Printer& printer, const BreakdownTask& task,
                                     const std::optional<TaskLines>& lines, const basic::Error* readError,
                                     const DecompositionSettings& settings, const Coefficients& coefficients) {
    const QuotationParameters& p = link_->PrintParameters();
    SheetDrawer d(printer, x0_, y0_);
    // A page of the sheet: the previous sheet's last page or the previous page ended first.
    const auto drawPage = [&] {
        // The new page is started before drawing and not after it, so the last page is not
        // followed by a blank one. The flag belongs to the dialog and carries over from one sheet
        // to the next.
        if (pageDue_)
            printer.NewPage();
        pageDue_ = true;
        Label2->SetCaption(QString::number(CurPage));
        DrawFixedPage(d, p, settings);
    };
    // Drawing steps run through this wrapper, which turns a basic::Error into a PrintFailure and
    // so ends the whole printout. Errors from reading go to readErrorBox instead.
    const auto print = [&](const std::function<void()>& step) {
        try {
            step();
        } catch (const basic::Error& e) {
            throw PrintFailure{e};
        }
    };
    std::optional<double> computed;
    int last = 0;
    bool readFailed = false;
    // Besides telling the user, this sets readFailed, which skips the 1% check and, when the error
    // comes before the rows, the row loop too. The number is padded to six digits, so 6 appears as
    // 000006.
    const auto readErrorBox = [&](const basic::Error& e) {
        readFailed = true;
        ui::MsgBox(T("Un dépassement de capacité ou une suite incorrecte de numéros de lignes ont été trouvés.") + CR +
                       CR + T("Erreur N° : ") + basic::Format(e.Number(), QStringLiteral("000000")) + CR +
                       e.Description(),
                   ui::vbExclamation, QString());
    };
    if (!lines) {
        readErrorBox(readError ? *readError : basic::Error(db::err::NoCurrentRecord));
    } else {
        try {
            last = LastPrintableLine(*lines, LastLine(*lines));
            computed = ComputedUnitPrice(task, *lines, last, settings, coefficients);
            // An empty result is a refusal and not a reading error: as the message says, minute
            // lines carry forced prices.
            if (!computed) {
                ui::MsgBox(T("Pour éviter des incohérences, il est impossible de décomposer un poste de prix dont des "
                             "lignes de minutes comportent des prix forcés !"),
                           ui::vbCritical, QString());
                return false;
            }
        } catch (const basic::Error& e) {
            readErrorBox(e);
        }
    }
    // After a reading error the unit price counts as 0, and the ratio and header are worked out
    // from that.
    const double unitPrice = computed.value_or(0);
    const double ratio = CompensationRatio(settings, task.WPRForcedSellingPricePerUnit, unitPrice);
    const HeaderPrice header = HeaderPrices(task, settings, unitPrice);
    const QString designation = Designation(printer, task.WPRThirdLines);
    const auto drawHeader = [&] {
        d.Font(10);
        d.Text(1650, 200, task.WPRLabel.trimmed());
        d.Text(1900, 600, designation);
        d.Text(7900, 200, Fixed(Wendrix::RoundValue(task.WPRInternalQuantity, 2), 2));
        d.Text(7405, 600, Amount(header.unit, p));
        d.Text(11925, 600, Amount(header.total, p));
        d.Text(12420, 200, task.WPRUnit.trimmed());
        d.Font(6, false, true);
        d.Text(0, 10030, footer_);
        d.Right(15000, 10030, T("Page ") + QString::number(CurPage));
    };
    // CurPage must already hold the new number, since the caption and the footer both read it.
    // drawPage comes first because it is what starts the new page.
    const auto newPage = [&] {
        print([&] {
            drawPage();
            drawHeader();
        });
    };
    newPage();

    BreakdownTotals totals;
    int rowsOnPage = 0;
    if (!readFailed) {
        // n and next are line numbers counted from 1. NextRow reports through next where the
        // following row begins, as a row can cover several lines; the loop relies on next moving
        // past n.
        for (int n = 1, next = 1; n <= last; n = next) {
            BreakdownRow row;
            try {
                row = NextRow(*lines, n, last, settings, coefficients, next);
                RowParts(row, task, settings, ratio);
            } catch (const basic::Error& e) {
                // Rows already drawn stay on the sheet and in the totals; the failed row is in
                // neither.
                readErrorBox(e);
                break;
            }
            // The page changes just before a row is drawn, so 35 rows fill the first page and the
            // 36th opens the second.
            if (rowsOnPage == RowsPerPage) {
                ++CurPage;
                newPage();
                rowsOnPage = 0;
            }
            const double y = FirstRowY + rowsOnPage * RowStep;
            const BreakdownLine& first = lines->Line(row.firstLine);
            const bool group = first.GroupMark() == u'F' || first.GroupMark() == u'G';
            // Positions count from 1, and a field too short for the position counts as unset.
            // Position 6 gives bold, 5 italic and 7 underline, for the description alone: the font
            // is set back to plain before the unit.
            const auto flag = [&](int position) {
                return first.FreeField.size() >= position && first.FreeField.at(position - 1) != u' ';
            };
            print([&] {
                d.Font(8, flag(6), flag(5), flag(7));
                d.Text(50, y, Shortened(printer, first.Description, 3400));
                d.Font(8);
                // A line marked F or G without a unit shows "ens", and without a quantity it shows
                // 1 with two zero decimals, so a group reads as one whole.
                const QString unit = first.Unit.isEmpty() && group ? QStringLiteral("ens") : first.Unit;
                d.Centred(3490, 500, y, unit);
                if (first.Quantity != 0)
                    d.Right(4700, y, Fixed(first.Quantity, 2));
                else if (group)
                    d.Right(4700, y, QStringLiteral("1") + DecimalSeparator + QStringLiteral("00"));
                DrawValues(d, y, PartsOf(row), true);
            });
            AddToTotals(totals, row);
            ++rowsOnPage;
        }
    }
    if (settings.CompensateBillRounding && !readFailed) {
        const double bill = task.WPRForcedSellingPricePerUnit;
        // The smaller and larger bounds are picked explicitly because a negative price swaps them:
        // 200 gives 198 to 202, while -100 gives -101 to -99. A price outside brings a warning and
        // the sheet is still finished.
        const double low = std::min(0.99 * bill, 1.01 * bill);
        const double high = std::max(0.99 * bill, 1.01 * bill);
        if (unitPrice < low || unitPrice > high)
            ui::MsgBox(T("La décomposition révèle, sur le poste ") + task.WPRLabel +
                           T(" un écart de plus de 1% entre le prix calculé et le prix bordereau. Vérifiez vos minutes !") +
                           CR + CR + T("La feuille va néanmoins être imprimée pour vérification.") + CR + CR +
                           T("Le montant calculé est de : ") + Fixed(unitPrice, 2),
                       ui::vbCritical, T("Erreur de décomposition"));
    }
    // Totals are not added to a full page: 35 rows take two pages, the second with the header and
    // the totals but no rows.
    if (rowsOnPage == RowsPerPage) {
        ++CurPage;
        newPage();
    }
    const double selling = TotalSellingPrice(totals, task, settings);
    print([&] {
        d.Rule(0, 15000, 9580, 9600);
        d.Font(8);
        d.Text(1450, 9705, T("TOTAUX"));
        std::array<double, 9> values = PartsOf(totals, selling);
        // The total price has its own test in place of PriceShown: it stays blank when it rounds
        // to zero, as 0.004 does.
        for (size_t c = 0; c < values.size(); ++c)
            if (c == 8 ? Wendrix::RoundValue(values[c], 2) != 0 : PartShown(values[c]))
                d.Right(ValueColumns[c], 9705, Fixed(values[c], 2));
    });
    return true;
}

// Asks for copies and scope, reads the tasks and the settings, prepares the printer and then
// prints sheet by sheet. A return before end.printer is set restores the dialog without ending a
// document.
void FramePrint::PrintPriceBreakdown() {
    // Runs on every way out. Declared first, it is destroyed last, after the font transparency has
    // been put back. A basic::Error from EndDoc is caught inside because an exception leaving a
    // destructor would terminate the program.
    struct EndOfPrintout {
        FramePrint& f;
        ui::Printer* printer = nullptr;
        ~EndOfPrintout() {
            if (printer) {
                try {
                    printer->EndDoc();
                } catch (const basic::Error& e) {
                    qCWarning(lcPrinting) << "breakdown: the document did not end:" << e.what();
                    printer->KillDoc();
                    ui::MsgBox(PrintErrorMessage(), ui::vbCritical, QString());
                }
                ui::SetBusyCursor(false);
            }
            // With this cleared, a cancel closes the dialog again instead of asking for a stop.
            f.BreakdownAllTasks = false;
            f.Label1->setVisible(false);
            f.Label2->setVisible(false);
            f.List1->setVisible(true);
            f.SSFrame2->SetCaption(QString());
        }
    } end{*this};
    if (!link_)
        return;

    int copies = 1, fromPage = 0, toPage = 0;
    bool cancelled = false;
    // The page range is not offered, so fromPage and toPage stay 0 and play no part below.
    AskPrinterSettings(copies, fromPage, toPage, cancelled, true);
    if (cancelled)
        return;
    const int scope =
        ui::MsgBox(T("Voulez pouvez n'imprimer que la décomposition du poste (ou de la branche) sélectioné(e) ou bien "
                     "imprimer une décomposition de l'ensemble des postes du devis.") +
                       CR + CR + T("Voulez vous imprimer la décomposition de tous les postes ?"),
                   ui::vbYesNoCancel | ui::vbDefaultButton2 | ui::vbQuestion, T("Imprimer tous les postes ?"));
    if (scope == ui::vbCancel)
        return;
    // From here on, when the user chose all tasks, cancel and Escape set BreakdownCancelRequested
    // and leave the dialog open.
    BreakdownAllTasks = scope == ui::vbYes;

    std::vector<BreakdownTask> tasks;
    try {
        tasks = ReadTasks(*link_->TasksDatabase());
    } catch (const basic::Error& e) {
        ui::MsgBox(PrintErrorMessage() + CR + CR + e.Description(), ui::vbCritical, QString());
        return;
    }
    size_t at = 0;
    // Finds the first task at or after the selected position: with positions 1, 2 and 4 and a
    // selection of 3 it stops at 4. This relies on ReadTasks returning ascending positions. A
    // selection beyond the last task leaves at equal to the size, and no sheet is printed.
    if (!BreakdownAllTasks)
        while (at < tasks.size() && tasks[at].WPRPosOnScreen < SelectedTaskPosition)
            ++at;

    const QString settingsPath = SettingsPath();
    // An error while looking for the file counts as no file, so the user is told that the settings
    // are not defined.
    bool exists = false;
    try {
        exists = fs::FileExists(settingsPath);
    } catch (const basic::Error&) {
    }
    if (!exists) {
        ui::MsgBox(NotDefinedMessage(), ui::vbExclamation, QString());
        return;
    }
    ReadResult read;
    try {
        read = ReadSettingsFile(settingsPath);
    } catch (const basic::Error& e) {
        qCWarning(lcPrinting) << "breakdown: the settings file cannot be read:" << e.what();
    }
    // Settings read in part stop the printout, since percentages or kinds could be missing from
    // the calculation.
    if (!read.complete) {
        ui::MsgBox(Decompo::IncompleteFileMessage(), ui::vbExclamation, QString());
        return;
    }
    const DecompositionSettings settings = SettingsOf(read.file);
    Coefficients coefficients;
    {
        const QuotationSlot& slot = ForMainOnly::Slot(CurrentQuotationSlot);
        coefficients.supply = slot.SupplyCoefficients;
        coefficients.labour = slot.LabourCoefficients;
        KindNames names;
        names.labour = slot.HourlyRateNames;
        names.supply = slot.SupplyKindNames;
        // Changed kind names bring a warning but no stop; the sheet is worked out with the
        // settings as the file gives them.
        if (KindsDiffer(read.file, names))
            ui::MsgBox(Decompo::KindsChangedMessage(), ui::vbExclamation, QString());
    }

    List1->setVisible(false);
    Label1->SetCaption(T("Page en cours"));
    Label2->SetCaption(QString());
    Label1->setVisible(true);
    Label2->setVisible(true);
    SSFrame2->SetCaption(T("Impression..."));
    ui::Printer& printer = ui::ThePrinter();
    if (SendToPrinter) {
        printer.SetPaperSize(ui::PaperA4);
        printer.SetOrientation(ui::vbPRORLandscape);
    }
    // The printer is told one copy because the loop below repeats each sheet itself. Two copies of
    // tasks A and B come out as A, A, B, B; passing the number on as well would give four of each.
    printer.SetCopies(1);
    // The texts are printed over a white box, as the sheet's drawing asks.
    const bool transparent = printer.FontTransparent;
    printer.FontTransparent = false;
    auto transparency = qScopeGuard([&] { printer.FontTransparent = transparent; });
    ui::SetBusyCursor(true);
    const QDateTime now = basic::Clock::Current().Now();
    QString path = ForMainOnly::GetQuotationPath(CurrentQuotationSlot).trimmed();
    // Limits the path in the footer to 60 characters: one of 75 becomes three dots and its last
    // 57.
    if (path.size() > 60)
        path = QStringLiteral("...") + path.right(57);
    footer_ = T("Edition du ") + basic::Format(now, QStringLiteral("Short Date")) + T(" à ") +
              basic::Format(now, QStringLiteral("Long Time")) + T(" - Fichier : ") + path;
    // Centres the 15000 by 10000 sheet and then shifts it left and up. A printer width of 16000
    // gives 500 - 190 = 310, a height of 11000 gives 430 - 150 = 280.
    x0_ = std::round((printer.Width() - 15000) / 2) - 190;
    y0_ = std::round((printer.Height() - 10000) / 2 - 70) - 150;
    // Both are members and may still hold the values of an earlier printout from this dialog; with
    // pageDue_ left on, the document would begin with a NewPage.
    pageDue_ = false;
    CurPage = 0;
    // From now on a return also ends the document, through the destructor of end.
    end.printer = &printer;

    if (at < tasks.size() && tasks[at].WPRForcedMode) {
        ui::MsgBox(ForcedStartMessage(), ui::vbCritical, QString());
        return;
    }
    try {
        for (;;) {
            if (BreakdownAllTasks)
                ++at;
            if (at >= tasks.size())
                return;
            const BreakdownTask& task = tasks[at];
            std::optional<TaskLines> lines;
            // A reading error is kept and not shown here. The task then counts as printable, and
            // PrintBreakdownSheet shows the message and prints the sheet without rows.
            std::optional<basic::Error> readError;
            try {
                lines = ReadTaskLines(*link_->LinesDatabase(), task.WPRIndex);
            } catch (const basic::Error& e) {
                readError = e;
            }
            // A task without lines, such as a branch, or with a forced amount has no breakdown. In
            // a run over all tasks it is passed over silently; on its own it brings a message.
            const bool printable = (!lines || LastLine(*lines) > 0) && !task.WPRForcedMode;
            if (!printable) {
                if (BreakdownAllTasks)
                    continue;
                ui::MsgBox(T("Il est impossible de décomposer une branche ou un poste dont le montant est forcé !"),
                           ui::vbExclamation, T("Branche ou montant forcé"));
                return;
            }
            for (int copy = 0; copy < copies; ++copy) {
                // Over all tasks the page numbers run on through the document: after a sheet with
                // pages 1 and 2 the next begins at 3. For a single task each copy starts again at
                // 1.
                CurPage = BreakdownAllTasks ? CurPage + 1 : 1;
                if (!PrintBreakdownSheet(printer, task, lines, readError ? &*readError : nullptr, settings,
                                         coefficients))
                    return;
            }
            if (!BreakdownAllTasks)
                return;
            // A click on cancel is handled when events run, so the request is noticed here,
            // between two tasks. Busy keeps the list and the print buttons disabled meanwhile, so
            // these events cannot start a second printout.
            ui::DoEvents();
            if (BreakdownCancelRequested)
                return;
        }
    } catch (const PrintFailure& failure) {
        qCWarning(lcPrinting) << "breakdown: the printer failed:" << failure.error.what();
        // KillDoc gives the document up, and clearing end.printer keeps the destructor from
        // calling EndDoc on it. The destructor then also leaves out its cursor reset, which is why
        // the cursor is reset here before the message.
        printer.KillDoc();
        end.printer = nullptr;
        ui::SetBusyCursor(false);
        ui::MsgBox(PrintErrorMessage(), ui::vbCritical, QString());
    }
}
