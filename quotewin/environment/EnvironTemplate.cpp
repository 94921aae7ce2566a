/*
 * Builds the pricing environment workbook cell by cell and brings existing workbooks to the same
 * layout. Build works on a private workbook: sheet names first, then headings, formulas and
 * formats, then the custom-columns sheet, then the reserved and free sheets, and only the finished
 * result reaches the caller. The upgrade steps choose what to do from the number of sheets alone,
 * so their order counts: 7 sheets call for the currency sheet, 8 for the custom columns, 36 or
 * fewer for the rest. Load prefers the file of the program folder and falls back on Build; CopyTo
 * writes what Load gave.
 */
#include "quotewin/environment/EnvironTemplate.h"

#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/sheet/formula/Reference.h"
#include "quotewin/Log.h"

#include <functional>

namespace EnvironTemplate {
namespace {

// Light orange: the input cells, headings and totals of every environment sheet.
constexpr int32_t kLightOrange = 12640511;

// Rows and columns count from 1. The text is decoded as UTF-8 by WriteHeadings, so the accents
// depend on these literals being compiled as UTF-8.
struct Heading {
    int row;
    int col;
    const char* text;
};

// The titles and column headings of the fixed sheets, as every naming pass writes them again.
constexpr Heading kSummary[] = {
    {7, 1, "PRIX DE VENTE"},          {8, 1, "(à calculer)"},         {10, 1, "Coefficient"},
    {11, 1, "(PV / PR brut)"},        {7, 5, "PRIX DE REVIENT BRUT"}, {8, 5, "(tel que issu des minutes)"},
    {10, 5, "Différence en % du PV"}, {11, 5, "(PV - PR) / PV"},
};
// Rows 4 to 103 stay free for the 100 entries, which puts the totals in row 104. LayTemplateCells
// sums exactly those rows, so moving a heading here means changing the formulas there.
constexpr Heading kLabour[] = {
    {1, 1, "TYPES DE PERSONNEL"},
    {3, 1, "N° d'ordre"},
    {3, 2, "Libellé du type de personnel"},
    {3, 3, "Coût net"},
    {3, 4, "Temps en heures"},
    {3, 5, "Temps dans l'unité spécifiée"},
    {3, 6, "Unité de temps"},
    {3, 7, "% du coût global Mo."},
    {3, 8, "% du temps global"},
    {3, 10, "K environ. (PV / Coût brut)"},
    {3, 11, "Prix de vente effectif"},
    {104, 2, "Totaux"},
    {106, 2, "Temps global en heures - tous types confondus"},
    {108, 2, "Coût global de la main d'oeuvre"},
    {110, 2, "Prix de vente global de la main d'oeuvre"},
    {112, 2, "Remarque importante"},
    {113, 2, "Si un montant apparaît en face du type 0, c'est que vous avez spécifié des temps"},
    {114, 2, "de pose en omettant d'en préciser le type. Vérifiez car les temps correspondants ne"},
    {115, 2, "sont pas chiffrés (taux horaire non spécifié)."},
};
constexpr Heading kSupply[] = {
    {1, 1, "TYPES DE FOURNITURES"},
    {3, 1, "N° d'ordre"},
    {3, 2, "Libellé du type de fourniture"},
    {3, 3, "Coût brut (remisé et négocié)"},
    {3, 4, "% du montant global Fo."},
    {3, 5, "Coût brut remisé (hors négociation)"},
    {3, 6, "Négociation prévue %"},
    {3, 8, "K environ. (PV / Coût brut)"},
    {3, 9, "Prix de vente effectif"},
    {104, 2, "Totaux"},
    {106, 2, "Coût brut (non environné) de l'ensemble des fournitures"},
    {108, 2, "Prix de vente de l'ensemble des fournitures"},
    {110, 2, "Remarque"},
    {111, 2, "Si un montant apparaît en face du type 0, c'est que vous avez spécifié des montants"},
    {112, 2, "de fourniture en omettant d'en préciser le type. Si vous n'avez pas de traitement"},
    {113, 2, "particulier à réaliser sur ces fournitures, cela n'a pas d'importance."},
};
// Row 253 is the last of the 250 entry rows, which start at row 4: 4 + 250 - 1 = 253. Makers,
// families and user fields share the sentence because their lists have the same height.
constexpr const char* kMoreThanShown =
    "Aussi, si la ligne 253 est remplie, il est vraissemblable que votre devis en comporte plus.";
constexpr Heading kMakers[] = {
    {1, 1, "LISTE DES FABRICANTS"},
    {3, 1, "Nom du fabricant"},
    {3, 2, "Montant en prix public"},
    {3, 3, "Coût net (remisé)"},
    {3, 4, "Coût prévu (négocié)"},
    {3, 5, "Remise (%)"},
    {3, 6, "Négociation prévue (%)"},
    {255, 1, "Totaux"},
    {257, 1, "Coût global net des fournitures"},
    {259, 1, "Remarque"},
    {260, 1, "Zexora peut afficher, au maximum 250 fabricants dans ce tableau."},
    {261, 1, kMoreThanShown},
};
constexpr Heading kFamilies[] = {
    {1, 1, "LISTE DES FAMILLES"},
    {3, 1, "Nom de la famille"},
    {3, 2, "Coût prévu (négocié)"},
    {3, 3, "Nb heures type n.s.*"},
    {255, 1, "Totaux"},
    {256, 1, "*n.s. = non spécifié - type 0"},
    {257, 1, "Remarque"},
    {258, 1, "Zexora peut afficher, au maximum 250 familles dans ce tableau."},
    {259, 1, kMoreThanShown},
};
constexpr Heading kUserFields[] = {
    {1, 1, "LISTE DES 'CHAMPS UTILISATEURS'"},
    {3, 1, "Nom du champ utilisateur"},
    {3, 2, "Coût prévu (négocié)"},
    {3, 3, "Nb heures type n.s.*"},
    {255, 1, "Totaux"},
    {256, 1, "*n.s. = non spécifié - type 0"},
    {257, 1, "Remarque"},
    {258, 1, "Zexora peut afficher, au maximum 250 champs définis par l'utilisateur dans ce tableau."},
    {259, 1, kMoreThanShown},
};
constexpr Heading kCurrencies[] = {
    {1, 1, "LISTE DES MONNAIES"},         {3, 1, "N° d'ordre"},  {3, 2, "Monnaie"},
    {3, 3, "Montant total en 'Monnaie'"}, {3, 5, "Répartition"}, {104, 2, "Totaux"},
};
// In Build the custom-columns sheet does not exist yet when WriteHeadings runs, so this table is
// passed over and BuildCustomColumnsSheet writes the titles itself. It serves workbooks that
// already have sheet 9.
constexpr Heading kCustomColumns[] = {
    {1, 1, "COLONNES PERSONNALISEES"},
    {2, 1, "(Sommes arithmétiques)"},
    {3, 1, "N° col."},
    {3, 2, "Nom colonne"},
    {3, 3, "Valeur cumulée"},
};

// The tables differ in length, so each is held as a half-open range: `end` points just past the
// last heading.
struct SheetHeadings {
    int sheet;
    const Heading* begin;
    const Heading* end;
};
const SheetHeadings kHeadings[] = {
    {SummarySheet, std::begin(kSummary), std::end(kSummary)},
    {LabourSheet, std::begin(kLabour), std::end(kLabour)},
    {SupplySheet, std::begin(kSupply), std::end(kSupply)},
    {MakersSheet, std::begin(kMakers), std::end(kMakers)},
    {FamiliesSheet, std::begin(kFamilies), std::end(kFamilies)},
    {UserFieldsSheet, std::begin(kUserFields), std::end(kUserFields)},
    {CurrencySheet, std::begin(kCurrencies), std::end(kCurrencies)},
    {CustomColumnsSheet, std::begin(kCustomColumns), std::end(kCustomColumns)},
};

struct FixedName {
    int sheet;
    const char* name;
};
// The user-fields sheet is not in this list: only Build names it, and a naming pass over an
// existing workbook leaves its name alone. The formulas of LayTemplateCells refer to "Personnel"
// and "Fournitures", so the spellings must agree.
constexpr FixedName kLockedNames[] = {
    {LabourSheet, "Personnel"},  {SupplySheet, "Fournitures"}, {MakersSheet, "Fabricants"},
    {FamiliesSheet, "Familles"}, {CurrencySheet, "Monnaies"},
};

// Swallows only basic::Error; any other exception goes on to the caller. What remains of the step
// after a throw is lost, so callers wrap one cell or one name at a time.
void Quietly(const char* what, const std::function<void()>& step) {
    try {
        step();
    } catch (const basic::Error& e) {
        qCDebug(lcQuotewin) << "environment structure:" << what << e.what();
    }
}

// A sheet number past the end is ignored, which lets the naming steps run on workbooks that do not
// have all their sheets yet. A name differing only in case is kept as it stands.
void NameUnlessEqual(sheet::Workbook& book, int sheetNumber, const QString& name) {
    if (sheetNumber > book.NumSheets())
        return;
    Quietly("sheet name", [&] {
        if (book.SheetName(sheetNumber).compare(name, Qt::CaseInsensitive) != 0)
            book.SetSheetName(sheetNumber, name);
    });
}

void Orange(sheet::Workbook& book, int sheetNumber, const sheet::Range& range) {
    book.Formats().FormatRange(sheetNumber, range, [](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = sheet::Color{kLightOrange, 0};
    });
}

// The lock matters only while the sheet is protected, so callers pair it with SetProtected. The
// hidden flag is cleared in both cases, which keeps the formulas of locked cells readable.
void Lock(sheet::Workbook& book, int sheetNumber, const sheet::Range& range, bool locked) {
    book.Formats().FormatRange(sheetNumber, range, [locked](sheet::CellFormat& f) {
        f.locked = locked;
        f.hidden = false;
    });
}

// Titles kept in view while the rows scroll, as on every data sheet.
void KeepTitleRows(sheet::Workbook& book, int sheetNumber) {
    // Three rows and no column: the entries start at row 4, just under the frozen part.
    book.Display().SetFrozenPanes(3, 0, sheetNumber);
}

// What the template holds beyond the headings: the formulas of the price summary, the totals
// rows, the marker of the coefficients and the extents of the data sheets.
void LayTemplateCells(sheet::Workbook& book) {
    using sheet::Range;
    const QString labour = sheet::formula::SheetPrefix(QStringLiteral("Personnel"));
    const QString supply = sheet::formula::SheetPrefix(QStringLiteral("Fournitures"));
    // The selling price is the cost price until the user types his own: the effective selling
    // prices of the kinds follow from it in every pricing mode but the coefficients alone, so a
    // sum of theirs here would go round in a circle. The cost price sums the costs of labour and
    // supplies.
    book.SetFormulaSRC(SummarySheet, 7, 3, QStringLiteral("H7"));
    book.SetFormulaSRC(SummarySheet, 7, 8,
                       labour + QStringLiteral("C104+") + supply + QStringLiteral("C104"));
    // With a cost price H7 of 100 and a selling price C7 of 125 the coefficient is 1.25. A zero
    // cost price gives 1 instead of a division by zero.
    book.SetFormulaSRC(SummarySheet, 10, 3, QStringLiteral("IF(H7<>0,C7/H7,1)"));
    // C7, H7, C10 and H10 turn orange. OpenSellingPriceCell must come after this loop, since it
    // replaces the orange of C7 with the input fill.
    for (int row : {7, 10})
        for (int col : {3, 8})
            Orange(book, SummarySheet, Range::Cell(row, col));
    // A new quotation is priced in mode 0, where the selling price is the user's to type.
    OpenSellingPriceCell(book);
    MarginInPercent(book);
    book.Layout().SetColWidth(1, 1, 6000, SummarySheet);
    book.Layout().SetColWidth(5, 5, 6000, SummarySheet);

    // The totals rows of the labour, supply and currency sheets.
    const auto total = [&](int s, int col) {
        // Column 3 gives 'A' + 2 = 'C', hence SUM(C4:C103) in C104. The single letter holds for
        // columns 1 to 26 only.
        const QString letter = QString(QChar(u'A' + col - 1));
        book.SetFormulaSRC(s, 104, col,
                           QStringLiteral("SUM(") + letter + QStringLiteral("4:") + letter +
                               QStringLiteral("103)"));
    };
    for (int col : {3, 4, 11, 12, 15})
        total(LabourSheet, col);
    for (int col : {3, 5, 9, 10, 13})
        total(SupplySheet, col);
    // The ventilation of the environment between the kinds (pricing mode 1): each kind weighs its
    // share of its cost times the margin of the global coefficient, and one factor per sheet
    // brings the weights of both sheets to the amount to distribute (row 109, written by the
    // mode), which leaves out the margins of the kinds whose coefficient the user fixed. Every
    // share is 100, in its column (I, G) and in the saved copy (M, K) a change of mode keeps.
    const QString summary = sheet::formula::SheetPrefix(QStringLiteral("Calcul2"));
    // Column numbers on one sheet: the share in force, the computed weight and the saved share.
    struct Ventilation {
        int sheet, share, weight, saved;
    };
    for (const Ventilation& v : {Ventilation{LabourSheet, 9, 12, 13}, Ventilation{SupplySheet, 7, 10, 11}}) {
        const QString share = QString(QChar(u'A' + v.share - 1));
        for (int row = 4; row <= 103; ++row) {
            const QString r = QString::number(row);
            book.SetNumberSRC(v.sheet, row, v.share, 100);
            book.SetNumberSRC(v.sheet, row, v.saved, 100);
            // Row 4 of the labour sheet gets I4*C4*(coefficient - 1.0000001). A share of 100, a
            // cost of 1000 and a coefficient of 1.25 weigh about 25000. At a coefficient of
            // exactly 1 the weight is -0.01 rather than 0, so the divisor in row 111 does not
            // vanish merely because there is no margin.
            book.SetFormulaSRC(v.sheet, row, v.weight,
                               share + r + QStringLiteral("*C") + r + QStringLiteral("*(") + summary +
                                   QStringLiteral("$C$10-1.0000001)"));
        }
    }
    // The factor is the sheet's own amount in row 109 over the weights of both sheets together.
    // With L109 = 500, L104 = 150 and J104 = 100 it is 2. The test yields 0 when the weights sum
    // to zero, as in an environment without costs.
    book.SetFormulaSRC(LabourSheet, 111, 12,
                       QStringLiteral("IF((L104+%1J104)<>0,L109/(L104+%1J104),0)").arg(supply));
    book.SetFormulaSRC(SupplySheet, 111, 10,
                       QStringLiteral("IF((J104+%1L104)<>0,J109/(J104+%1L104),0)").arg(labour));
    total(CurrencySheet, 3);
    for (int s : {LabourSheet, SupplySheet, CurrencySheet}) {
        Orange(book, s, Range{3, 1, 3, s == CurrencySheet ? 5 : 11});
        Orange(book, s, Range{104, 1, 104, s == CurrencySheet ? 5 : 11});
    }
    // Coefficients were never applied to a new environment.
    book.SetTextSRC(LabourSheet, 115, 14, QStringLiteral("NOCOEFF"));

    // Rows 4 to 103 hold the entries 0 to 99 of the rate sheets.
    for (int s : {LabourSheet, SupplySheet, CurrencySheet}) {
        // Two-digit text, not a number, so the leading zero stays: entry 0 reads "00" in row 4 and
        // entry 99 reads "99" in row 103.
        for (int n = 0; n <= 99; ++n)
            book.SetTextSRC(s, n + 4, 1, QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')));
        // Entry 0 collects what was given no type; the remarks at the foot of the labour and
        // supply sheets refer to it as type 0.
        book.SetTextSRC(s, 4, 2, QStringLiteral("non spécifié"));
    }
    // The row limits equal the last heading row of each sheet, so a longer remark needs a larger
    // limit. The 102 columns of families and user fields come from type 99 + 3.
    const struct {
        int sheet, rows, cols;
    } extents[] = {{LabourSheet, 115, 23},    {SupplySheet, 113, 12},      {MakersSheet, 261, 6},
                   {FamiliesSheet, 259, 102}, {UserFieldsSheet, 259, 102}, {CurrencySheet, 104, 5}};
    for (const auto& e : extents) {
        book.SetMaxRow(e.rows, e.sheet);
        book.SetMaxCol(e.cols, e.sheet);
    }
    // Sheets 3 to 8 are protected once their cells are filled, with the cursor on the first entry
    // row. The price summary is outside this loop.
    for (int s = LabourSheet; s <= CurrencySheet; ++s) {
        book.Layout().SetColWidth(2, 2, 10000, s);
        KeepTitleRows(book, s);
        book.Protection().SetProtected(true, s);
        book.SetActiveCell(4, 1, s);
    }
}

} // namespace

QString FileName() {
    return QStringLiteral("FullMast.VTS");
}

void Build(sheet::Workbook& book) {
    sheet::Workbook made;
    // Formulas are written before the cells they depend on, so calculation waits for the single
    // Recalc at the end.
    made.Calc().SetAutoRecalc(false);
    // Eight sheets exactly: BuildCustomColumnsSheet acts on that count alone and makes nine, then
    // NameFreeEnvironSheets adds the 28 that bring the total to 37.
    made.SetNumSheets(CurrencySheet);
    made.Formats().SetDefaultFont(QStringLiteral("Arial"), 200);
    made.SetSheetName(1, QStringLiteral("Calcul1"));
    made.SetSheetName(SummarySheet, QStringLiteral("Calcul2"));
    made.SetSheetName(UserFieldsSheet, QStringLiteral("Champs Utilisateurs"));
    // Must precede LayTemplateCells, whose formulas refer to the labour and supply sheets by these
    // names.
    AssignLockedNames(made);
    WriteHeadings(made);
    LayTemplateCells(made);
    BuildCustomColumnsSheet(made);
    NameFreeEnvironSheets(made);
    made.SetShowTabs(false);
    made.SetSheet(SummarySheet);
    made.Calc().SetAutoRecalc(true);
    made.Calc().Recalc();
    made.SetModified(false);
    // The caller's workbook is touched only here, so an error in an earlier step leaves it as it
    // was.
    book.RestoreFrom(made);
}

void Load(sheet::Workbook& book, const QString& programFolder) {
    // The folder and the file name are joined without a separator, so `programFolder` must end
    // with one. LaidOutPath has the same need.
    const QString path = programFolder + FileName();
    if (fs::FileExists(path)) {
        try {
            // Read into a separate workbook, so that a file failing halfway leaves nothing in
            // `book`.
            sheet::Workbook read;
            // A file that reads but is of another type, or has a single sheet, falls through to
            // Build without a log line; only a raised error is logged.
            if (read.Read(path) == sheet::FileType::Workbook && read.NumSheets() >= SummarySheet) {
                book.RestoreFrom(read);
                return;
            }
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "environment template: the installed file is unreadable:" << e.what();
        }
    }
    Build(book);
}

// Only the presence of the file is tested. An existing one is never overwritten, even if it does
// not read; Load deals with that case.
QString LaidOutPath(const QString& programFolder) {
    const QString path = programFolder + FileName();
    if (!fs::FileExists(path)) {
        sheet::Workbook made;
        Build(made);
        made.Write(path, sheet::FileType::Workbook);
    }
    return path;
}

void CopyTo(const QString& path, const QString& programFolder) {
    // The program folder gets its copy at the first need, for the user to see what a new
    // environment starts from.
    try {
        // Only the side effect is wanted here. A failure, as in a read-only folder, is logged and
        // no more, because Load can still build the template in memory.
        LaidOutPath(programFolder);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "environment template: not laid out in" << programFolder << e.what();
    }
    sheet::Workbook templ;
    Load(templ, programFolder);
    templ.Write(path, sheet::FileType::Workbook);
}

// Unlocking lets the user type in C7 even when the summary is protected; the fill shows him where.
void OpenSellingPriceCell(sheet::Workbook& book) {
    const sheet::Range c7 = sheet::Range::Cell(7, 3);
    Lock(book, SummarySheet, c7, false);
    book.Formats().FormatRange(SummarySheet, c7, [&](sheet::CellFormat& f) {
        f.fill.pattern = 1;
        f.fill.foreground = book.Formats().MakeColor(InputFill);
    });
}

namespace {
// The margin as the template once computed it, a fraction of the selling price.
const QLatin1String kMarginAsFraction("IF(C7<>0,(C7-H7)/C7,0)");
} // namespace

void MarginInPercent(sheet::Workbook& book) {
    // A selling price of 125 over a cost of 100 gives 100 * 25 / 125 = 20. A zero selling price
    // gives 0.
    book.SetFormulaSRC(SummarySheet, 10, 8, QStringLiteral("IF(C7<>0,100*(C7-H7)/C7,0)"));
    // A number format goes through the selection: the sheets' own views are given back.
    const int active = book.Sheet();
    // The view is saved before the selection moves to H10 and put back before the active sheet is,
    // so the user finds both where he left them.
    const sheet::SheetView view = book.Display().View(SummarySheet);
    book.SetSheet(SummarySheet);
    book.Selections().SetSelection(10, 8, 10, 8, SummarySheet);
    book.Formats().SetNumberFormat(QStringLiteral("0.00"));
    book.Display().SetView(view, SummarySheet);
    book.SetSheet(active);
}

bool MarginAsFraction(const sheet::Workbook& book) {
    // The sheet count is tested first, so a workbook without a summary is never asked for the
    // cell. The comparison is on the text of the formula: the percent form, or one the user wrote
    // differently, answers false.
    return book.NumSheets() >= SummarySheet &&
           book.FormulaSRC(SummarySheet, 10, 8).compare(kMarginAsFraction, Qt::CaseInsensitive) == 0;
}

void AssignLockedNames(sheet::Workbook& book) {
    for (const FixedName& n : kLockedNames)
        NameUnlessEqual(book, n.sheet, QString::fromUtf8(n.name));
    // Sheet 10 becomes "Future 01" and sheet 19 "Future 10".
    for (int s = FirstReservedSheet; s < FirstFreeSheet; ++s)
        NameUnlessEqual(book, s,
                        QStringLiteral("Future %1").arg(s - FirstReservedSheet + 1, 2, 10, QLatin1Char('0')));
}

void WriteHeadings(sheet::Workbook& book) {
    for (const SheetHeadings& h : kHeadings) {
        if (h.sheet > book.NumSheets())
            continue;
        // One Quietly per cell, so a cell that cannot be written costs its own heading and no
        // other.
        for (const Heading* c = h.begin; c != h.end; ++c)
            Quietly("heading", [&] { book.SetTextSRC(h.sheet, c->row, c->col, QString::fromUtf8(c->text)); });
    }
    // The hours by labour type of the families and user fields: column = type + 3.
    for (int s : {FamiliesSheet, UserFieldsSheet}) {
        if (s > book.NumSheets())
            continue;
        // Type 1 goes to column 4 and type 99 to column 102. Column 3, the hours without a type,
        // has its heading in the fixed tables.
        for (int type = 1; type <= 99; ++type)
            Quietly("heading", [&] {
                book.SetTextSRC(s, 3, type + 3,
                                QStringLiteral("Nb heures type %1").arg(type, 2, 10, QLatin1Char('0')));
            });
    }
}

// `templ` must hold its currency sheet at position 8. The count test makes a second call harmless:
// the workbook then has 8 sheets and nothing happens.
void AddCurrencySheet(sheet::Workbook& book, const sheet::Workbook& templ) {
    if (book.NumSheets() != UserFieldsSheet)
        return;
    book.InsertSheets(CurrencySheet, 1);
    book.Ranges().CopySheetFrom(templ, CurrencySheet, CurrencySheet);
    book.SetMaxRow(104, CurrencySheet);
    book.SetMaxCol(5, CurrencySheet);
    // The whole used area is locked, and the protection set at the end of the steps makes the
    // locks effective.
    Lock(book, CurrencySheet, sheet::Range{1, 1, 104, 5}, true);
    KeepTitleRows(book, CurrencySheet);
    NameUnlessEqual(book, CurrencySheet, QStringLiteral("Monnaies"));
    book.SetActiveCell(4, 1, CurrencySheet);
    book.Selections().SetSelection(4, 1, 4, 1, CurrencySheet);
    book.Protection().SetProtected(true, CurrencySheet);
}

void BuildCustomColumnsSheet(sheet::Workbook& book) {
    if (book.NumSheets() != CurrencySheet)
        return;
    using sheet::Range;
    const int s = CustomColumnsSheet;
    const int active = book.Sheet();
    book.InsertSheets(s, 1);
    // The currency sheet lends its formats; its content below is replaced.
    book.Ranges().CopySheetFrom(book, CurrencySheet, s);
    // Protection is off while the borrowed cells are rewritten and goes back on once content,
    // borders and locks are in place.
    book.Protection().SetProtected(false, s);
    book.SetTextSRC(s, 3, 1, QStringLiteral("N° col."));
    book.SetTextSRC(s, 3, 2, QStringLiteral("Nom colonne"));
    book.SetTextSRC(s, 3, 3, QStringLiteral("Valeur cumulée"));
    book.SetTextSRC(s, 1, 1, QStringLiteral("COLONNES PERSONNALISEES"));
    book.SetTextSRC(s, 2, 1, QStringLiteral("(sommes arithmétiques)"));
    book.Layout().SetColWidth(2, 2, 15000, s);
    // The currency sheet uses five columns and this one three, so columns 4 and 5 go.
    book.Ranges().DeleteCells(s, Range::Cols(4, 5), sheet::Shift::Left);
    const int last = book.LastUsedRow(s);
    // Sixty entries fill rows 4 to 63; whatever the currency sheet had below them, its totals row
    // included, is removed.
    if (last >= 64)
        book.Ranges().DeleteCells(s, Range::Rows(64, last), sheet::Shift::Up);
    book.SetMaxRow(63, s);
    book.SetMaxCol(3, s);
    sheet::BorderChange outline;
    outline.outline = 5; // thick
    const int keepSheet = book.Sheet();
    // The borders go to the selection, so this sheet is made active for the moment and the former
    // one is restored after.
    book.SetSheet(s);
    book.Selections().SetSelection(3, 1, 63, 3, s);
    Quietly("outline", [&] { book.Formats().SetBorders(outline); });
    book.SetSheet(keepSheet);
    Lock(book, s, Range{1, 1, 63, 3}, true);
    // Rows are numbered r - 3, from "01" in row 4 to "60" in row 63. Each is shown again, loses
    // the currency name it was copied with and starts at a sum of zero.
    for (int r = 4; r <= 63; ++r) {
        book.Layout().SetRowHidden(r, r, false, s);
        book.SetTextSRC(s, r, 1, QStringLiteral("%1").arg(r - 3, 2, 10, QLatin1Char('0')));
        book.Ranges().ClearCells(s, Range::Cell(r, 2), sheet::ClearKind::Contents);
        book.SetNumberSRC(s, r, 3, 0);
    }
    KeepTitleRows(book, s);
    NameUnlessEqual(book, s, QStringLiteral("Champs personnalisés"));
    book.SetActiveCell(4, 1, s);
    book.Selections().SetSelection(4, 1, 4, 1, s);
    book.Protection().SetProtected(true, s);
    book.SetActiveCell(4, 1, CurrencySheet);
    book.Selections().SetSelection(4, 1, 4, 1, CurrencySheet);
    book.SetSheet(active >= 1 && active <= book.NumSheets() ? SummarySheet : 1);
    book.SetShowTabs(false);
}

void NameFreeEnvironSheets(sheet::Workbook& book) {
    // A workbook that already has all 37 sheets is left entirely alone, its names and locks
    // included.
    if (book.NumSheets() > SheetCount - 1)
        return;
    const int missing = SheetCount - book.NumSheets();
    // A workbook shorter than the reserved sheets is completed at its end.
    book.InsertSheets(std::min(FirstReservedSheet, book.NumSheets() + 1), missing);
    for (int s = FirstReservedSheet; s <= SheetCount; ++s) {
        // Protection is lifted to change the locks and then restored. With every cell unlocked the
        // user can still type on these sheets.
        book.Protection().SetProtected(false, s);
        Lock(book, s, sheet::Range::All(), false);
        book.SetActiveCell(1, 1, s);
        book.Selections().SetSelection(1, 1, 1, 1, s);
        book.Protection().SetProtected(true, s);
    }
    book.SetShowTabs(false);
    // n = 1 names sheet 20 and n = 18 names sheet 37.
    for (int n = 1; n <= SheetCount - FirstFreeSheet + 1; ++n)
        NameUnlessEqual(book, FirstFreeSheet + n - 1, QStringLiteral("Feuille libre N°%1").arg(n));
    // Repeated here because the reserved sheets may only just have been inserted; an earlier pass
    // had to skip them.
    AssignLockedNames(book);
}

// May write to the workbook, since a blank name, spaces included, is replaced before it is
// returned. An empty result means there is no summary sheet.
QString Calc2SheetName(sheet::Workbook& book) {
    if (book.NumSheets() < SummarySheet)
        return QString();
    if (book.SheetName(SummarySheet).trimmed().isEmpty())
        book.SetSheetName(SummarySheet, QStringLiteral("Calcul2"));
    return book.SheetName(SummarySheet);
}

} // namespace EnvironTemplate
