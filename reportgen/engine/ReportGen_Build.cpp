// The report build: the handler of Timer1, which every rebuild runs. It resets the report book,
// loads the generic profile or lays out the default template, reads the profile's settings,
// decides what may be shown, defines the names, lets the row builder fill the rows, lays out the
// columns and paginates the first screen.
#include "reportgen/window/ReportGen.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <cmath>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// Plain concatenation, so ProgramFolder must end with a backslash. It is composed at each call
// because the folder is only settled at start-up.
QString GenericProfilePath() {
    return ProgramFolder + PassThroughReportGen::GenericProfileName;
}

// Makes a formula text constant: inner quotes are doubled, so 5" becomes "5""". Without the
// doubling, a quote in the value would end the constant early.
QString Quoted(const QString& text) {
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A name that a formula would read as a cell ("A1", "$IV$65536", "R1C1").
bool LooksLikeCellReference(const QString& name) {
    // Both patterns cover the whole name. "TVA20" is caught, being up to three letters followed by
    // digits, while "ABCD1" passes with its four letters. In the second pattern the digits are
    // optional, so "RC" is caught too.
    static const QRegularExpression a1(QStringLiteral("^\\$?[A-Za-z]{1,3}\\$?[0-9]+$"));
    static const QRegularExpression r1c1(QStringLiteral("^[Rr][0-9]*[Cc][0-9]*$"));
    return a1.match(name).hasMatch() || r1c1.match(name).hasMatch();
}

} // namespace

// ---- Report types ----------------------------------------------------------------------------

int ReportGen::ReportTypeIndex() const {
    // The order of the tests decides when several flags are set: minutes-only wins over
    // everything, then the market types, from the narrowest to the widest. WithMinutesDetail
    // counts only when neither applies, although the market types set it as well.
    if (ShowOnlyTheMinutes)
        return 6;
    if (MarketBordereau) {
        if (SortedMarketLines && MarketByFamilies && FamiliesWithBase)
            return 5;
        if (SortedMarketLines && MarketByFamilies)
            return 4;
        return SortedMarketLines ? 2 : 3;
    }
    return WithMinutesDetail ? 0 : 1;
}

// The inverse of ReportTypeIndex for 0 to 6: index 4 sets the detail, market, sorted and family
// flags, which read back as 4. An index outside that range, such as the -1 of a combo box without
// selection, clears all the flags and reads back as 1.
void ReportGen::SetReportTypeFlags(int index) {
    WithMinutesDetail = index == 0 || (index >= 2 && index <= 5);
    MarketBordereau = index >= 2 && index <= 5;
    SortedMarketLines = index == 2 || index == 4 || index == 5;
    MarketByFamilies = index == 4 || index == 5;
    FamiliesWithBase = index == 5;
    ShowOnlyTheMinutes = index == 6;
}

// ---- Parameter cells -------------------------------------------------------------------------

namespace {

// A parameter cell of the template's parameter sheet: empty (trimmed) or unreadable gives nothing.
std::optional<QString> ParamText(const sheet::Workbook& book, int row) {
    // The text sits in column 1 of sheet 2. Blank and unreadable cells give the same answer, so
    // the caller's default covers both.
    try {
        const QString text = book.TextSRC(2, row, 1).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    } catch (const basic::Error&) {
        return std::nullopt;
    }
}

// Tries the cell's stored number first, then its text with the comma taken as decimal point. The
// result is rounded to a whole number, halves going to the even neighbour in the default rounding
// mode: "12,5" gives 12 and "13,5" gives 14. A text such as "1.234,5" ends up with two points,
// does not convert and gives nothing.
std::optional<double> ParamNumber(const sheet::Workbook& book, int row) {
    if (!ParamText(book, row))
        return std::nullopt;
    try {
        if (std::optional<double> n = book.TryNumberSRC(2, row, 1))
            return std::nearbyint(*n);
        bool ok = false;
        const double n = book.TextSRC(2, row, 1).trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
        if (ok)
            return std::nearbyint(n);
    } catch (const basic::Error&) {
    }
    return std::nullopt;
}

} // namespace

// Reads from the template book, so it must run after the profile has been loaded or the default
// template laid. Every setting has a fallback, which lets a template with an empty parameter sheet
// still give a usable report.
void ReportGen::ReadParameterCells() {
    const sheet::Workbook& t = *Book[2];
    const auto text = [&](int row, const QString& def) { return ParamText(t, row).value_or(def); };
    const auto number = [&](int row, int def) { return int(ParamNumber(t, row).value_or(def)); };
    const auto flag = [&](int row) { return ParamNumber(t, row).value_or(0) != 0; };
    ReportedLanguageOfLetters = text(80, QStringLiteral("Français (standard)"));
    ReportedMultipleCur = text(81, QStringLiteral("euros"));
    ReportedGenreWord = number(82, 0);
    ReportedSingleCur = text(83, QStringLiteral("euro"));
    ReportedSingleCent = text(84, QStringLiteral("cent"));
    ReportedMultipleCent = text(85, QStringLiteral("cents"));
    // Unlike the settings read through ParamNumber, this one must be written as a whole number:
    // "1.5" gives 0 and is not rounded.
    ReportedCurLetterMode = ParamText(t, 86).value_or(QString()).toInt();
    // Margins are in millimetres. One outside 0 to 50 is replaced by its default and not cut to
    // the nearest limit: a top margin of 60 becomes 13, not 50.
    const auto margin = [&](int row, int def) {
        const int m = number(row, def);
        return m < 0 || m > 50 ? def : m;
    };
    ReportTopMargin = margin(90, 13);
    ReportBottomMargin = margin(91, 13);
    ReportLeftMargin = margin(92, 10);
    ReportRightMargin = margin(93, 10);
    // 1 is portrait and 2 landscape; ApplyPageSetup tests only for 2.
    ReportOrientation = number(94, 1);
    if (ReportOrientation != 1 && ReportOrientation != 2)
        ReportOrientation = 1;
    HorizPrint = flag(95);
    VerticPrint = flag(96);
    DisplayRefOn = flag(97);
    MaskDetailOn = flag(98);
    BlackWhite = flag(100);
    NoGroupOn = flag(101);
    NSZeroOn = flag(102);
    PercentOn = flag(103);
    // For francs and euros the currency of the quotation overrides the words just read from the
    // cells, so this must come after them. With another currency the words of the template stay.
    const QString money = PassedMasterMoney.trimmed().toUpper();
    if (money == QLatin1String("FFR") || money == QLatin1String("FF") || money == QLatin1String("FRF")) {
        ReportedSingleCur = QStringLiteral("Franc");
        ReportedMultipleCur = QStringLiteral("Francs");
        ReportedSingleCent = QStringLiteral("centime");
        ReportedMultipleCent = QStringLiteral("centimes");
    } else if (money == QStringLiteral("€") || money == QLatin1String("EURO") || money == QLatin1String("EUR")) {
        ReportedSingleCur = QStringLiteral("euro");
        ReportedMultipleCur = QStringLiteral("euros");
        ReportedSingleCent = QStringLiteral("cent");
        ReportedMultipleCent = QStringLiteral("cents");
    }
}

// Starts from the report's present page setup and changes only the fields below, so the others
// survive. BuildReportPass puts that setup back after it clears the book, and this method relies
// on it. A failure is only logged, and the build goes on with the old setup.
void ReportGen::ApplyPageSetup() {
    try {
        sheet::PageSetup page = Book[1]->Page(1);
        page.blackAndWhite = BlackWhite;
        page.landscape = ReportOrientation == 2;
        // The page setup takes inches: 10 mm gives 10 / 25.4, about 0.39.
        page.leftMargin = ReportLeftMargin / 25.4;
        page.rightMargin = ReportRightMargin / 25.4;
        page.topMargin = ReportTopMargin / 25.4;
        page.bottomMargin = ReportBottomMargin / 25.4;
        page.centerHorizontally = HorizPrint;
        page.centerVertically = VerticPrint;
        Book[1]->SetPageSetup(page, 1);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "build: the page setup stays as it was:" << e.what();
    }
}

// ---- Masking rules ---------------------------------------------------------------------------

bool ReportGen::ForcedPricesPresent() const {
    // Forced prices matter only while they are to be compensated; otherwise the bill is not
    // scanned at all.
    if (!HandOver.ForcedPriceHasToBeCompensated)
        return false;
    // Data starts at row 3 of the bill's first sheet, and -1 in column 15 marks a forced price.
    // The scan stops at the first one found and never goes past row 65536.
    const int last = std::min(65536, Book[3]->LastDataRow(1));
    for (int r = 3; r <= last; ++r)
        if (Book[3]->NumberSRC(1, r, 15) == -1)
            return true;
    return false;
}

// Hides the detailed prices when they would not agree with the bill. At most one of the three
// cases applies, and each ends the same way: MaskDetailOn set and the market types switched off.
// It needs TheTimerPVAreShown worked out for the current columns, and MaskDetailOn as
// ReadParameterCells has just read it, so what is forced here is judged afresh at the next build.
void ReportGen::ApplyMaskingRules() {
    // The quotation counts as bill-oriented when bit 0x2000 is clear: 0x2010 has it set and gives
    // false, 0x0010 gives true.
    const bool bordereauOriented = (uint16_t(PassedEnvirWord) & 0x2000) == 0;
    // Without the detail the scan of the bill is skipped, since its result would not be used.
    const bool forcedPrices = WithMinutesDetail && ForcedPricesPresent();
    // WithMinutesDetail is left alone, so a market type falls back to index 0: the bill with its
    // minutes, now masked. A report of type 4, for example, comes out as type 0.
    const auto backToBill = [this] {
        MarketBordereau = SortedMarketLines = MarketByFamilies = FamiliesWithBase = ShowOnlyTheMinutes = false;
        TheMinutesToPrint.clear();
    };
    // The plain bill is masked without a message; only the market types below warn the user.
    if (WithMinutesDetail && !MarketBordereau && bordereauOriented && TheTimerPVAreShown) {
        MaskDetailOn = true;
        backToBill();
    } else if (WithMinutesDetail && MarketBordereau && bordereauOriented && TheTimerPVAreShown && !MaskDetailOn) {
        // Disarmed once shown, so that rebuilds do not repeat the message until the flag is armed
        // again. The masking itself does not depend on it.
        if (BordereauModeWarningArmed) {
            ui::MsgBox(T(QStringLiteral("Pour ce type d'édition, le mode de calcul de votre devis doit être 'Orienté "
                                        "minutes' à moins de ne pas afficher le détail chiffré des postes !")) +
                           QStringLiteral("\r\r") + T(QStringLiteral("Les prix détaillés des postes vont être masqués.")),
                       ui::vbExclamation, T(QStringLiteral("Devis orienté 'Bordereau'")));
            BordereauModeWarningArmed = false;
        }
        MaskDetailOn = true;
        backToBill();
    } else if (WithMinutesDetail && forcedPrices && !MaskDetailOn) {
        // The message waits for a template that is ready. On a first default layout the detail is
        // masked silently.
        if (TemplateReady)
            ui::MsgBox(
                T(QStringLiteral("Des prix forcés sont présents au bordereau et la compensation automatique de prix "
                                 "forcés est active.")) +
                    QStringLiteral("\r") +
                    T(QStringLiteral("Le prix ne peuvent être détaillés car ils ne reflèteraient pas les prix du "
                                     "bordereau.")) +
                    QStringLiteral("\r\r") +
                    T(QStringLiteral("Vous pouvez désactiver la compensation automatique dans l'onglet 'Calculs' du "
                                     "menu 'Option'")) +
                    QStringLiteral("\r") +
                    T(QStringLiteral("si vous tenez à communiquer le détail des prix, mais le prix global de votre "
                                     "offre sera alors modifié.")) +
                    QStringLiteral("\r\r") +
                    T(QStringLiteral("Les prix de détail des minutes vont être masqués mais les libellés de minutes "
                                     "seront tout de même affichés.")),
                ui::vbInformation, T(QStringLiteral("Prix forcés + Compensation automatique")));
        MaskDetailOn = true;
        backToBill();
    }
}

// ---- Names -----------------------------------------------------------------------------------

void ReportGen::DefineEnvironmentNames(sheet::Workbook& book) {
    // Runs once for the report and once for the template, so that formulas in either book find the
    // same names.
    ReportGenNames::DefineFileNames(book);
    // Names and values are parallel lists: index i of one belongs to index i of the other, and the
    // values must be at least as many as the names.
    for (size_t i = 0; i < HandOver.EnvironmentVariableNames.size(); ++i) {
        const QString name = HandOver.EnvironmentVariableNames[i].trimmed();
        if (name.isEmpty())
            continue;
        // Names come from the user's environment sheet: only real names are defined, and a value
        // that is no number stays a text, so that "1,5 m" never turns into a formula.
        if (!sheet::Workbook::IsValidName(name) || LooksLikeCellReference(name)) {
            // The second book refuses the same names again; the test keeps each of them once in
            // the message shown to the user.
            if (!RejectedEnvironmentNames.contains(name))
                RejectedEnvironmentNames << name;
            continue;
        }
        QString value = HandOver.EnvironmentVariableValues[i];
        if (DecimalSeparator != QLatin1String("."))
            value.replace(DecimalSeparator, QStringLiteral("."));
        bool isNumber = false;
        const double n = value.trimmed().toDouble(&isNumber);
        try {
            if (isNumber)
                book.DefineNumber(name, n);
            else
                book.SetDefinedName(name, Quoted(value));
        } catch (const basic::Error& e) {
            // A name can pass both checks and still be refused by the workbook. It joins the same
            // list, and the remaining names are still defined.
            qCDebug(lcReportgen) << "build: the environment name" << name << "is not defined:" << e.what();
            if (!RejectedEnvironmentNames.contains(name))
                RejectedEnvironmentNames << name;
        }
    }
}

// ---- Profile ---------------------------------------------------------------------------------

void ReportGen::ReadTypeFlags() {
    // Reads back what WriteTypeFlags stores in row 1 of sheet 2. Any value other than 0 counts as
    // set, so both 1 and the -1 written there are accepted.
    const sheet::Workbook& t = *Book[2];
    const auto flag = [&](int col) { return t.NumberSRC(2, 1, col) != 0; };
    WithMinutesDetail = flag(1);
    MarketBordereau = flag(2);
    SortedMarketLines = flag(3);
    MarketByFamilies = flag(4);
    FamiliesWithBase = flag(5);
    ShowOnlyTheMinutes = flag(6);
    DisplayAllTheBordLines = flag(7);
    ShowGrouped = flag(8);
    // The printer chosen in the page setup travels with the profile.
    const QString printer = t.TextSRC(2, 1, 20).trimmed();
    // An empty cell leaves the present choice of printer alone and does not reset it to the
    // default one.
    if (!printer.isEmpty())
        ChosenPrinter = printer;
}

// Without the parameter sheet there is nowhere to write, and the call does nothing.
void ReportGen::WriteTypeFlags() {
    sheet::Workbook& t = *Book[2];
    if (t.NumSheets() < 2)
        return;
    // The order is the file format: element 0 goes to column 1 and element 7 to column 8, and
    // ReadTypeFlags must name the same columns. A flag moved here alone would be read back as
    // another one.
    const bool flags[] = {WithMinutesDetail, MarketBordereau, SortedMarketLines, MarketByFamilies,
                          FamiliesWithBase,  ShowOnlyTheMinutes, DisplayAllTheBordLines, ShowGrouped};
    for (int c = 1; c <= 8; ++c)
        t.SetNumberSRC(2, 1, c, flags[c - 1] ? -1 : 0);
    // An old name has to be cleared, or it would come back with the profile after the user has
    // returned to the default printer.
    if (ChosenPrinter.isEmpty())
        t.ClearCells(2, sheet::Range::Cell(1, 20), sheet::ClearKind::Contents);
    else
        t.SetTextSRC(2, 1, 20, ChosenPrinter);
}

void ReportGen::UpdateToolStates() {
    if (ID_PVPR)
        ID_PVPR->setEnabled(SellingPricesRequired());
    ShowToolsOfMode();
}

// ---- The build -------------------------------------------------------------------------------

namespace {

// Rows 4 and 5 hold the plain header and footer, rows 7 and 8 the same texts preceded by the
// layout codes: centred, Arial, size 8. Row 7 therefore reads &C&"Arial"&08&F.
void WriteDefaultPageTexts(sheet::Workbook& t) {
    const QString header = QStringLiteral("&F");
    const QString footer = QStringLiteral("Zexora V6         Date &D       Page &P");
    const QString codes = QStringLiteral("&C&\"Arial\"&08");
    t.SetTextSRC(2, 4, 1, header);
    t.SetTextSRC(2, 5, 1, footer);
    t.SetTextSRC(2, 7, 1, codes + header);
    t.SetTextSRC(2, 8, 1, codes + footer);
    // The font and alignment calls take no sheet and work on the active sheet's selection, so
    // sheet 2 is made active for them and the former sheet is put back at the end.
    const int active = t.Sheet();
    t.SetSheet(2);
    t.SetSelection(4, 1, 5, 1);
    t.SetFont(QStringLiteral("Arial"), 8, 0, -1, -1, -1, -1, -1, -1);
    t.SetAlignment(3, -1, -1, -1);
    t.SetSelection(1, 1, 1, 1);
    t.SetSheet(active);
}

// The default columns of a first layout: 1 to 9 as wide as the bill's, 10 to 50 hidden.
void LayDefaultColumns(sheet::Workbook& report, sheet::Workbook& templ, const sheet::Workbook& bill) {
    // The widths come from sheet 2 of the bill. Column 10 onwards is only hidden, with no width
    // set here.
    const auto lay = [&](sheet::Workbook& book, int s) {
        for (int c = 1; c <= 9; ++c) {
            book.SetColWidthTwips(c, c, bill.ColWidthTwips(c, 2), s);
            book.SetColHidden(c, c, false, s);
        }
        book.SetColHidden(10, 50, true, s);
    };
    // The report has its rows on sheet 1 alone, whereas the template needs the same columns on all
    // four sheets, which must already exist.
    lay(report, 1);
    for (int s = 1; s <= 4; ++s)
        lay(templ, s);
}

void ResetToFourSheets(sheet::Workbook& t) {
    // Counts on one sheet being left after the clearing: 1 + 3 gives the four that the template
    // needs.
    t.ClearWorkbook();
    t.InsertSheets(1, 3);
}

} // namespace

// Makes up to two attempts: the build as requested, then, if it throws, a rebuild on the default
// template. profileStage is passed by reference so that its value outlives the exception and tells
// whether the profile was to blame.
void ReportGen::Timer1_Timer() {
    // Stopped before anything else, so that one tick gives one build.
    Timer1->SetEnabled(false);
    bool profileStage = false;
    try {
        BuildReportPass(profileStage);
        return;
    } catch (const basic::Error& e) {
        // Stays set even when the second attempt succeeds: QuitAndRequestRecalc then does not
        // record over the generic profile at exit.
        BuildFailed = true;
        qCWarning(lcReportgen) << "build: failed:" << e.what();
        QApplication::restoreOverrideCursor();
        // This error brings its own full message, so the user is not told of a damaged report or
        // asked to save it.
        if (e.Number() == 20027) {
            ui::MsgBox(e.Description(), ui::vbCritical, QString());
        } else {
            // Has to be asked before the second attempt, which empties the template that would be
            // saved. The default answer is No.
            const int answer = ui::MsgBox(
                T(QStringLiteral("Erreur de chargement. L'état est probablement endommagé, il va être réinitialisé.")) +
                    QStringLiteral("\r\r") +
                    T(QStringLiteral("Essayez de réindexer le devis avant de rappler le générateur d'états.")) +
                    QStringLiteral("\r\r") + e.Description() + QStringLiteral(".\r\r") +
                    T(QStringLiteral("Voulez-vous sauvegarder l'état avant qu'il ne soit réinitialisé ?")),
                ui::vbYesNo | ui::vbCritical | ui::vbDefaultButton2, T(QStringLiteral("Erreur sur l'état")));
            if (answer == ui::vbYes)
                RecordProfile(false);
        }
        ReportedCurLetterMode = 0;
        // Only a profile that made the build fail is set aside; the next builds lay the default.
        if (profileStage) {
            // The older backup goes first to free the name. Once the profile is renamed, later
            // builds find none and lay the default template. If the move fails, the second attempt
            // still ignores the profile, because DefaultTemplateForced is set below.
            try {
                if (fs::FileExists(ProgramFolder + QStringLiteral("Generic.BAK")))
                    fs::Kill(ProgramFolder + QStringLiteral("Generic.BAK"));
                if (fs::FileExists(GenericProfilePath()))
                    fs::Name(GenericProfilePath(), ProgramFolder + QStringLiteral("Generic.BAK"));
            } catch (const basic::Error& moved) {
                qCWarning(lcReportgen) << "build: the failed profile stays:" << moved.what();
            }
        }
    }
    // What the failed build wrote goes; the window stays, rebuilt once on the default template.
    ReportInitialised = TemplateReady = ReportDisplayedOnce = false;
    // Back to the plain bill. This also clears ShowOnlyTheMinutes, which BuildReportPass itself
    // does not reset and which would make it skip the default columns.
    SetReportTypeFlags(1);
    bool again = false;
    // Holds for this one pass; both outcomes below clear it.
    DefaultTemplateForced = true;
    try {
        BuildReportPass(again);
        DefaultTemplateForced = false;
    } catch (const basic::Error& e) {
        qCWarning(lcReportgen) << "build: the default template failed too:" << e.what();
        DefaultTemplateForced = false;
        // Nothing more to fall back on: the report is left empty. The pass threw before its own
        // clean-up, so the flags it had set are released here by hand; otherwise the window would
        // stay blocked as if a build were still running.
        Book[1]->ClearWorkbook(true);
        BuildInProgress = false;
        ReportSheetShown = true;
        KeysBlocked = false;
        ToolEventsMuted = false;
        SheetEventsMuted = false;
        UnlockMainBar();
        ArrangeControls();
    }
}

// Runs stages A to J in an order that matters: the settings are read from the template, so the
// profile comes first; the masking rules need those settings and columns; the rows need the report
// type that the rules leave. TemplateReady and ReportInitialised tell a first layout from a
// rebuild, which keeps the template and replaces only the report. profileStage tells the caller
// whether an exception should be blamed on the profile.
void ReportGen::BuildReportPass(bool& profileStage) {
    sheet::Workbook& report = *Book[1];
    sheet::Workbook& templ = *Book[2];
    sheet::Workbook& bill = *Book[3];
    // A. Start.
    ReportSheetShown = false;
    BuildInProgress = true;
    if (WeReGettingAnOldOne) {
        setWindowTitle(T(QStringLiteral("Impression - Générateur d'états")));
        LastLineMade = 0;
        UpdateToolStates();
    }
    if (SSActiveToolBars1)
        SSActiveToolBars1->SetEnabled(QStringLiteral("ID_ApplyCurrentValues"), false);
    // Serves one pass only: the title and tools above are renewed for that pass, and the next one
    // is an ordinary build.
    WeReGettingAnOldOne = false;
    Timer5->SetEnabled(false);
    SpecialColumnsWarningShown = false;
    CoeffAnomalyShown = false;
    RejectedEnvironmentNames.clear();
    ReportView->hide();
    SSPanel1->show();
    ReportedLanguageOfLetters = QStringLiteral("Français (standard)");
    ReportedMultipleCur = QStringLiteral("euros");
    ReportedGenreWord = 0;
    ReportedSingleCur = QStringLiteral("euro");
    ReportedSingleCent = QStringLiteral("cent");
    ReportedMultipleCent = QStringLiteral("cents");
    ReportedCurLetterMode = 0;
    bill.SetSheet(2);
    Timer1->SetEnabled(false);
    Timer4->SetEnabled(false);
    Timer4Request = 0;
    PaginationBlocked = false;

    // B. Reset the books.
    if (!TemplateReady || !ReportInitialised)
        ResetToFourSheets(templ);
    // Clearing the book would lose the page setup, and ApplyPageSetup later changes only some of
    // its fields, so the whole of it is carried over.
    const sheet::PageSetup keptPage = report.Page(1);
    report.ClearWorkbook(true);
    report.SetPageSetup(keptPage, 1);
    // Palette entries count from 1 and the array from 0: entry 56 takes element 55.
    for (int i = 1; i <= 56; ++i)
        report.SetPaletteEntry(i, BillPaletteColors[size_t(i - 1)]);
    if (!ReportInitialised)
        LastColumn = 9;
    // Without a template the header heights and the report type start from their defaults.
    // ShowOnlyTheMinutes is left out on purpose of the reset list below, so a minutes-only request
    // still reaches its own layout.
    if (!TemplateReady) {
        ToolEventsMuted = true;
        FirstHeaderRows = 2;
        CommonHeaderRows = 2;
        OptionHeaderRows = 3;
        WithMinutesDetail = MarketBordereau = SortedMarketLines = MarketByFamilies = FamiliesWithBase = false;
        TheMinutesToPrint.clear();
    }
    // The former states are kept and put back at stage D, so a book whose repaint was already off
    // does not get it switched on.
    const bool templRepaint = templ.RepaintOn();
    const bool reportRepaint = report.RepaintOn();
    templ.SetRepaint(false);
    report.SetRepaint(false);

    // C. Profile.
    bool profileLoaded = false;
    if (!ReportInitialised) {
        // A rebuild never comes here, since its template is already in memory; a new profile is
        // loaded only after ReportInitialised has been cleared.
        bool useDefault = DefaultTemplateForced || !fs::FileExists(GenericProfilePath());
        if (!useDefault) {
            profileStage = true;
            // Cleared before the load so that the test after it sees this load's result. A failure
            // reported through the flag falls back to the default template within this pass and
            // leaves the file in place, whereas an exception goes to Timer1_Timer, which sets the
            // file aside.
            GenericProfileFailed = false;
            ResetToFourSheets(templ);
            LoadProfile(true);
            if (GenericProfileFailed) {
                // Also makes this pass a first layout at stage G, and the reset that follows
                // removes anything half loaded.
                TemplateReady = false;
                ResetToFourSheets(templ);
                useDefault = true;
            } else {
                TemplateReady = true;
                profileLoaded = true;
            }
        }
        if (useDefault) {
            // Only the bill reports take over the bill's column widths.
            if (!ShowOnlyTheMinutes)
                LayDefaultColumns(report, templ, bill);
            WriteDefaultPageTexts(templ);
        }
    }

    // D. Page settings.
    templ.SetRepaint(templRepaint);
    report.SetRepaint(reportRepaint);
    // The settings are cells of the template, so this waits for stage C, and ApplyPageSetup then
    // uses what was read here.
    ReadParameterCells();
    ApplyPageSetup();

    // E. Report-type rules.
    if (ShowOnlyTheMinutes) {
        WithMinutesDetail = MarketBordereau = SortedMarketLines = MarketByFamilies = FamiliesWithBase = false;
        TheTimerPVAreShown = false;
    } else {
        templ.SetSheet(1);
        // A visible column must also be wider than 250 twips, about 4.4 mm, to count as shown: one
        // dragged down to 200 is treated as hidden.
        const auto wideShown = [&](int c) { return !templ.ColHidden(c, 1) && templ.ColWidthTwips(c, 1) > 250; };
        // Must be settled before ApplyMaskingRules, whose first two cases depend on it.
        TheTimerPVAreShown = wideShown(8) || wideShown(9) || (SpecialColumnsShown && SellingPricesRequired());
        ApplyMaskingRules();
    }
    {
        // Qt signals an index set by the program just as one chosen by the user, so the events are
        // muted meanwhile. The former value is put back because muting may already be on. The
        // index is set after the rules, so the box shows the type they left.
        const bool muted = ToolEventsMuted;
        ToolEventsMuted = true;
        ID_Type->setCurrentIndex(ReportTypeIndex());
        ToolEventsMuted = muted;
    }

    // F. Names.
    while (report.NameCount() > 0)
        report.DeleteDefinedName(report.NameAt(1));
    DefineEnvironmentNames(report);
    DefineEnvironmentNames(templ);
    try {
        Wendrix::DefineManagementNames(*this);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "build: management names:" << e.what();
    }
    if (!RejectedEnvironmentNames.isEmpty())
        ui::MsgBox(T(QStringLiteral("Ces variables d'environnement ne peuvent pas servir de noms dans l'état et n'y "
                                    "sont pas définies :")) +
                       QStringLiteral("\r\r") + RejectedEnvironmentNames.join(QStringLiteral(", ")),
                   ui::vbExclamation, T(QStringLiteral("Générateur d'états")));
    // From here to the end of stage G a failure counts against the profile only if one was really
    // loaded, not when the pass has fallen back to the default template.
    profileStage = profileLoaded;

    // G. Rows.
    const bool firstLayout = !TemplateReady;
    if (ShowOnlyTheMinutes)
        PaginateMinutesOnly();
    else
        BuildBordereauReport(WithMinutesDetail);
    ToolEventsMuted = true;
    bill.SetSheet(2);
    report.SetZoom(bill.View(2).zoom, 1);
    // Only a bill laid without a profile gets these columns: 5 to 7 hidden, 8 and 9 shown, 10 to
    // 50 given a width of 3000 twips but kept hidden, so that they have a sensible size when shown
    // later.
    if (firstLayout && !ShowOnlyTheMinutes) {
        report.SetColHidden(5, 7, true, 1);
        report.SetColHidden(8, 9, false, 1);
        report.SetColWidthTwips(10, 50, 3000, 1);
        report.SetColHidden(10, 50, true, 1);
        // Copies the two heading rows of the bill into a template sheet, from the given row on.
        // Sheet 4 takes them from row 2, because its row 1 holds the title set below. If the frame
        // cannot be drawn, the headings stay without it.
        const auto copyHeadings = [&](int s, int row) {
            templ.CopyCells(s, sheet::Range{row, 1, row + 1, 9}, bill, 2, sheet::Range{1, 1, 2, 9});
            try {
                templ.SetSheet(s);
                templ.SetSelection(row, 1, row + 1, 9);
                sheet::BorderChange frame;
                frame.outline = 1;
                templ.SetBorders(frame);
                templ.SetSelection(1, 1, 1, 1);
            } catch (const basic::Error&) {
            }
        };
        copyHeadings(1, 1);
        copyHeadings(3, 1);
        copyHeadings(4, 2);
        templ.SetSheet(1);
    }
    report.SetProtected(false, 1);
    // The headings belong to the template, so the first two rows leave the report. The protection
    // was lifted just before to allow it, and the row count must follow.
    report.DeleteRange(1, 1, 2, sheet::kMaxCols, sheet::Shift::Up);
    if (firstLayout && !ShowOnlyTheMinutes)
        templ.DeleteCells(1, sheet::Range{1, 10, sheet::kMaxRows, 26}, sheet::Shift::Left);
    // 120 rows become 118. With 2 or fewer nothing is left, and the limit is not set, as a sheet
    // cannot be cut to zero rows.
    ReportRowCount -= 2;
    if (ReportRowCount > 0)
        report.SetMaxRow(ReportRowCount, 1);
    // Bounds the new template's sheets. Sheet 3 ends up with 2 rows and sheet 4 with 3, its title
    // and the two headings; these become CommonHeaderRows and OptionHeaderRows below.
    if (firstLayout) {
        templ.SetMaxRow(2, 1);
        templ.SetMaxCol(50, 1);
        templ.SetMaxRow(1, 2);
        templ.SetMaxCol(50, 2);
        for (int s : {3, 4}) {
            templ.DeleteCells(s, sheet::Range{1, 10, sheet::kMaxRows, 26}, sheet::Shift::Left);
            templ.SetMaxRow(s == 3 ? 2 : 3, s);
            templ.SetMaxCol(50, s);
        }
        templ.SetSheet(4);
        templ.SetTextSRC(4, 1, 1, QStringLiteral("OPTIONS ET VARIANTES"));
        templ.SetSelection(1, 1, 1, 9);
        templ.SetFont(QStringLiteral("Arial"), 24, 1, -1, -1, -1, -1, -1, -1);
        templ.SetAlignment(7, -1, 2, -1);
        templ.SetRowHeightAuto(1, 1, 1, 9, true, 4);
        templ.SetSelection(1, 1, 1, 1);
        templ.SetSheet(1);
        HeaderEditingShown = false;
    }
    // The heights of the header pages, from the rows each template sheet holds.
    CommonHeaderRows = templ.MaxRow(3);
    OptionHeaderRows = templ.MaxRow(4);
    PartPagingIsDone = false;
    DoNotDisplayGraphics = false;
    TemplateReady = true;
    if (!ReportInitialised) {
        templ.SetSheet(1);
        report.SetProtected(true, 1);
        report.SetZoom(templ.View(1).zoom, 1);
    }
    // With a loaded profile or on a rebuild, the template decides the columns. A first default
    // layout skips this, since the report has just received its own.
    if (!ShowOnlyTheMinutes && (profileLoaded || ReportInitialised))
        report.CopyColumnsFrom(templ, 1, 1, 50, 1);
    // Set only now, because the two tests above still need to know whether this pass was the
    // first.
    ReportInitialised = true;
    // Restores the zoom of the previous display. On the first one, the zoom chosen above stays.
    if (ReportDisplayedOnce && ZoomScale >= 10 && ZoomScale <= 400)
        report.SetZoom(ZoomScale, 1);
    // The profile has done its part; a failure in the pagination does not cause it to be set
    // aside.
    profileStage = false;

    // H. Pagination.
    templ.SetSheet(1);
    // Column 2 is widened only beyond 3000 twips, and the rows are fitted again, since their texts
    // wrap differently at the new width. The minimum of 1 keeps the range valid for an empty
    // report.
    if (!ShowOnlyTheMinutes && !templ.ColHidden(2, 1) && templ.ColWidthTwips(2, 1) > 3000) {
        report.SetColWidthTwips(2, 2, templ.ColWidthTwips(2, 1), 1);
        report.SetRowHeightAuto(1, 2, std::max(1, report.LastDataRow(1)), 2, true, 1);
    }
    SetupTemplateColumns();
    // Cleared just before the pagination, so that a failure noted in an earlier build does not
    // carry over.
    IntegrityCheckFailed = false;
    PositionPageBreaks(true, 0, false, false);
    ToolEventsMuted = false;
    report.SetMaxCol(LastColumn, 1);
    KeysBlocked = false;
    report.SetActiveCell(1, 1, 1);

    // I. Toolbar and after-build checks.
    if (SellingPricesRequired()) {
        ID_PVPR->setEnabled(true);
    } else {
        // Without selling prices the box goes back to its first entry and is disabled. This comes
        // before the Timer4 test below, which reads the box's text.
        const bool muted = ToolEventsMuted;
        ToolEventsMuted = true;
        ID_PVPR->setCurrentIndex(0);
        ID_PVPR->setEnabled(false);
        ToolEventsMuted = muted;
    }
    UpdateToolStates();
    if (ShowOnlyTheMinutes)
        ReadFreePriceViewFlag();
    // When PriceViewFree is set, this comes down to PassedGlobalPVIsWrong alone. Otherwise it also
    // takes a bill report, its first display and a box that does not show "Déboursé". It must
    // therefore stay ahead of the line that sets ReportDisplayedOnce.
    if ((!ShowOnlyTheMinutes || PriceViewFree) && (PriceViewFree || !ReportDisplayedOnce) &&
        (ID_PVPR->currentText() != QStringLiteral("Déboursé") || PriceViewFree) && PassedGlobalPVIsWrong) {
        Timer4Request = 0;
        Timer4->SetEnabled(true);
    }
    SSActiveToolBars1->SetEnabled(QStringLiteral("ID_InsertPageBreak"), true);
    // Kept for the next rebuild, which clears the report and then restores this zoom.
    ZoomScale = report.View(1).zoom;
    ReportDisplayedOnce = true;
    if (!TopmostReleased && Timer6)
        Timer6->SetEnabled(true);
    // The reverse of the copy in stage G: the final columns of the report go back to all four
    // template sheets, so the header pages line up with the rows and the next rebuild starts from
    // the same columns.
    if (!ShowOnlyTheMinutes)
        for (int s = 1; s <= 4; ++s)
            templ.CopyColumnsFrom(report, 1, 1, 50, s);
    DownPage();
    UnlockMainBar();
    SSPanel1->hide();
    ReportSheetShown = true;
    ArrangeControls();

    // J. Finish.
    {
        // Set again after the rows and the pagination, because LastBuiltReportType below takes its
        // text from this box and must match the flags.
        const bool muted = ToolEventsMuted;
        ToolEventsMuted = true;
        ID_Type->setCurrentIndex(ReportTypeIndex());
        ToolEventsMuted = muted;
    }
    SSActiveToolBars1->SetEnabled(QStringLiteral("ID_CalcPV"), PassedGlobalPVIsWrong);
    // Stopped at the start of the pass and restarted only here, once the report is complete.
    Timer5->SetEnabled(true);
    LastBuiltReportType = ID_Type->currentText();
    // Cleared last, so that whatever tests it sees the build as running until every step is done.
    // When the pass throws, the next attempt or the final fallback in Timer1_Timer clears it.
    BuildInProgress = false;
}
