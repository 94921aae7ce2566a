// The report build: the handler of Timer1, which every rebuild runs. It resets the report book,
// loads the generic profile or lays out the default template, reads the profile's settings,
// decides what may be shown, defines the names, lets the row builder fill the rows, lays out the
// columns and paginates the first screen.
#include "reportgen/engine/ReportBuild.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/fs/TextFile.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/print/Printer.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportPages.h"
#include "reportgen/engine/ReportProfiles.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <QApplication>
#include <QRegularExpression>
#include <cmath>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The parts are joined with no separator between them, as is the Generic.BAK path further down, so
// ProgramFolder has to end with its own.
QString GenericProfilePath() {
    return ProgramFolder + PassThroughReportGen::GenericProfileName;
}

// Gives a text as a formula writes a string constant: each inner quote is doubled and the whole is
// put between quotes, so 5" pipe becomes "5"" pipe". DefineEnvironmentNames relies on it to keep a
// value from being read as an expression.
QString Quoted(const QString& text) {
    QString inner = text;
    inner.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

// A name that a formula would read as a cell ("A1", "$IV$65536", "R1C1").
bool LooksLikeCellReference(const QString& name) {
    // One to three letters followed by digits, each part with an optional dollar sign. TVA20 is
    // therefore turned down, while TAUX1 passes because it has four letters.
    static const QRegularExpression a1(QStringLiteral("^\\$?[A-Za-z]{1,3}\\$?[0-9]+$"));
    // The digits are optional on both sides, so the bare names RC and rc count as references too.
    static const QRegularExpression r1c1(QStringLiteral("^[Rr][0-9]*[Cc][0-9]*$"));
    return a1.match(name).hasMatch() || r1c1.match(name).hasMatch();
}

} // namespace

// ---- Report types ----------------------------------------------------------------------------

int ReportBuild::ReportTypeIndex() const {
    // The order of the tests matters. The minutes-only flag wins over the others, and type 5 is
    // tested before type 4 because it has all the flags of type 4 plus FamiliesWithBase. Families
    // without sorted lines fall through to 3, the unsorted market report.
    if (state_.ShowOnlyTheMinutes)
        return 6;
    if (state_.MarketBordereau) {
        if (state_.SortedMarketLines && state_.MarketByFamilies && state_.FamiliesWithBase)
            return 5;
        if (state_.SortedMarketLines && state_.MarketByFamilies)
            return 4;
        return state_.SortedMarketLines ? 2 : 3;
    }
    return state_.WithMinutesDetail ? 0 : 1;
}

// The inverse of ReportTypeIndex: for 0 to 6, the flags set here read back as the same index.
// Index 4, for instance, sets the detail, market, sorted and families flags. An index outside that
// range clears all six flags, which reads back as 1.
void ReportBuild::SetReportTypeFlags(int index) {
    state_.WithMinutesDetail = index == 0 || (index >= 2 && index <= 5);
    state_.MarketBordereau = index >= 2 && index <= 5;
    state_.SortedMarketLines = index == 2 || index == 4 || index == 5;
    state_.MarketByFamilies = index == 4 || index == 5;
    state_.FamiliesWithBase = index == 5;
    state_.ShowOnlyTheMinutes = index == 6;
}

// ---- Parameter cells -------------------------------------------------------------------------

namespace {

// A parameter cell of the template's parameter sheet: empty (trimmed) or unreadable gives nothing.
std::optional<QString> ParamText(const sheet::Workbook& book, int row) {
    // An unreadable cell is treated like an empty one, so one bad parameter costs its default and
    // not the whole build.
    try {
        const QString text = book.TextSRC(2, row, 1).trimmed();
        if (text.isEmpty())
            return std::nullopt;
        return text;
    } catch (const basic::Error&) {
        return std::nullopt;
    }
}

std::optional<double> ParamNumber(const sheet::Workbook& book, int row) {
    // An empty cell leaves here, so that the caller's default applies rather than a zero.
    if (!ParamText(book, row))
        return std::nullopt;
    try {
        // Values are rounded to whole numbers, and with the usual rounding mode a half goes to the
        // even neighbour: 12.5 gives 12 and 13.5 gives 14.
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

// Fills the currency words, margins, orientation and display options from column 1 of the
// template's second sheet, each with its own default. It has to run before ApplyPageSetup, which
// uses the margins and orientation, and before ApplyMaskingRules, which tests and may raise
// MaskDetailOn.
void ReportBuild::ReadParameterCells() {
    const sheet::Workbook& t = *state_.Book[2];
    const auto text = [&](int row, const QString& def) { return ParamText(t, row).value_or(def); };
    const auto number = [&](int row, int def) { return int(ParamNumber(t, row).value_or(def)); };
    // Any number that does not round to zero is a yes, so both 1 and -1 work; an empty cell or
    // plain text is a no.
    const auto flag = [&](int row) { return ParamNumber(t, row).value_or(0) != 0; };
    state_.ReportedLanguageOfLetters = text(80, QStringLiteral("Français (standard)"));
    state_.ReportedMultipleCur = text(81, QStringLiteral("euros"));
    state_.ReportedGenreWord = number(82, 0);
    state_.ReportedSingleCur = text(83, QStringLiteral("euro"));
    state_.ReportedSingleCent = text(84, QStringLiteral("cent"));
    state_.ReportedMultipleCent = text(85, QStringLiteral("cents"));
    // Read as text and not through the number helper: toInt gives 0 for an empty cell and also for
    // a text that is no whole number, with no rounding.
    state_.ReportedCurLetterMode = ParamText(t, 86).value_or(QString()).toInt();
    const auto margin = [&](int row, int def) {
        // Margins are in millimetres from 0 to 50. One out of range goes back to its default and
        // not to the nearest limit: 60 in row 92 gives 10.
        const int m = number(row, def);
        return m < 0 || m > 50 ? def : m;
    };
    state_.ReportTopMargin = margin(90, 13);
    state_.ReportBottomMargin = margin(91, 13);
    state_.ReportLeftMargin = margin(92, 10);
    state_.ReportRightMargin = margin(93, 10);
    state_.ReportOrientation = number(94, 1);
    // Only 1 and 2 are kept; ApplyPageSetup takes 2 as landscape, and anything else becomes 1.
    if (state_.ReportOrientation != 1 && state_.ReportOrientation != 2)
        state_.ReportOrientation = 1;
    state_.HorizPrint = flag(95);
    state_.VerticPrint = flag(96);
    state_.DisplayRefOn = flag(97);
    state_.MaskDetailOn = flag(98);
    state_.BlackWhite = flag(100);
    state_.NoGroupOn = flag(101);
    state_.NSZeroOn = flag(102);
    state_.PercentOn = flag(103);
    // A master currency recognised as franc or euro has the last word over the four currency words
    // just read from the cells. With any other currency the words of the cells stand.
    const QString money = PassedMasterMoney.trimmed().toUpper();
    if (money == QLatin1String("FFR") || money == QLatin1String("FF") || money == QLatin1String("FRF")) {
        state_.ReportedSingleCur = QStringLiteral("Franc");
        state_.ReportedMultipleCur = QStringLiteral("Francs");
        state_.ReportedSingleCent = QStringLiteral("centime");
        state_.ReportedMultipleCent = QStringLiteral("centimes");
    } else if (money == QStringLiteral("€") || money == QLatin1String("EURO") || money == QLatin1String("EUR")) {
        state_.ReportedSingleCur = QStringLiteral("euro");
        state_.ReportedMultipleCur = QStringLiteral("euros");
        state_.ReportedSingleCent = QStringLiteral("cent");
        state_.ReportedMultipleCent = QStringLiteral("cents");
    }
}

bool ReportBuild::PaperSizeTaken(int code) {
    // The printer's paper codes the report's page setup knows; custom and envelope-like sizes
    // (29, 30, 37, above 41) leave the report's paper as it is.
    return (code >= 1 && code <= 28) || (code >= 31 && code <= 36) || (code >= 38 && code <= 41);
}

// Changes a copy of the report's current page setup and writes it back in one call at the end.
// What is not set here keeps its value, and an error on the way leaves the setup in force
// untouched.
void ReportBuild::ApplyPageSetup() {
    try {
        sheet::Workbook& report = *state_.Book[1];
        if (report.Sheet() != 1)
            report.SetSheet(1);
        sheet::PageSetup page = report.Print().Page(1);
        if (const int paper = ui::ThePrinter().PaperSize(); PaperSizeTaken(paper))
            page.paperSize = paper;
        page.blackAndWhite = state_.BlackWhite;
        page.landscape = state_.ReportOrientation == 2;
        // The margins are held in millimetres and the page setup wants inches: 10 mm gives about
        // 0.39.
        page.leftMargin = state_.ReportLeftMargin / 25.4;
        page.rightMargin = state_.ReportRightMargin / 25.4;
        page.topMargin = state_.ReportTopMargin / 25.4;
        page.bottomMargin = state_.ReportBottomMargin / 25.4;
        page.centerHorizontally = state_.HorizPrint;
        page.centerVertically = state_.VerticPrint;
        state_.Book[1]->Print().SetPageSetup(page, 1);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "build: the page setup stays as it was:" << e.what();
    }
}

// ---- Masking rules ---------------------------------------------------------------------------

bool ReportBuild::ForcedPricesPresent() const {
    // Forced prices matter to the masking only while their compensation is active, so the bill is
    // not searched otherwise.
    if (!HandOver.ForcedPriceHasToBeCompensated)
        return false;
    // The search covers the bill's first sheet from row 3 to its last data row, 65536 at most, and
    // stops at the first row whose column 15 holds -1.
    const int last = std::min(65536, state_.Book[3]->LastDataRow(1));
    for (int r = 3; r <= last; ++r)
        if (state_.Book[3]->NumberSRC(1, r, 15) == -1)
            return true;
    return false;
}

// Decides whether the detailed prices must be masked. The three rules form one chain, so at most
// one applies; each masks the detail and turns a market report back into the plain bill.
// TheTimerPVAreShown and MaskDetailOn must be up to date before the call.
void ReportBuild::ApplyMaskingRules() {
    // The mode is one bit of the word, and the bit being clear means the bill is oriented
    // 'Bordereau'. The cast to 16 bits makes the test work on a negative value as well: -8192 is
    // 0xE000, in which the bit is set.
    const bool bordereauOriented = (uint16_t(PassedEnvirWord) & 0x2000) == 0;
    const bool forcedPrices = state_.WithMinutesDetail && ForcedPricesPresent();
    // WithMinutesDetail is left alone. As every rule below requires it, the report comes out as
    // type 0: the bill with its minutes, their prices masked.
    const auto backToBill = [this] {
        state_.MarketBordereau = state_.SortedMarketLines = state_.MarketByFamilies = state_.FamiliesWithBase = state_.ShowOnlyTheMinutes = false;
        state_.TheMinutesToPrint.clear();
    };
    // The plain bill with minutes is masked without a message. This rule does not look at
    // MaskDetailOn, so it also applies when the mask is already on.
    if (state_.WithMinutesDetail && !state_.MarketBordereau && bordereauOriented && state_.TheTimerPVAreShown) {
        state_.MaskDetailOn = true;
        backToBill();
    } else if (state_.WithMinutesDetail && state_.MarketBordereau && bordereauOriented && state_.TheTimerPVAreShown && !state_.MaskDetailOn) {
        // The warning is shown once and then disarmed, so that rebuilds do not repeat it; the
        // masking below takes place with or without it.
        if (state_.BordereauModeWarningArmed) {
            ui::MsgBox(T(QStringLiteral("Pour ce type d'édition, le mode de calcul de votre devis doit être 'Orienté "
                                        "minutes' à moins de ne pas afficher le détail chiffré des postes !")) +
                           QStringLiteral("\r\r") + T(QStringLiteral("Les prix détaillés des postes vont être masqués.")),
                       ui::vbExclamation, T(QStringLiteral("Devis orienté 'Bordereau'")));
            state_.BordereauModeWarningArmed = false;
        }
        state_.MaskDetailOn = true;
        backToBill();
    } else if (state_.WithMinutesDetail && forcedPrices && !state_.MaskDetailOn) {
        // The message is kept for builds that have a template. When the default template is being
        // laid for the first time, TemplateReady is still false and the prices are masked
        // silently.
        if (state_.TemplateReady)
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
        state_.MaskDetailOn = true;
        backToBill();
    }
}

// ---- Names -----------------------------------------------------------------------------------

void ReportBuild::DefineEnvironmentNames(sheet::Workbook& book) {
    ReportGenNames::DefineFileNames(book);
    for (size_t i = 0; i < HandOver.EnvironmentVariableNames.size(); ++i) {
        // Names and values are two parallel lists: the value of a name stands at the same index,
        // so both must have the same length and order.
        const QString name = HandOver.EnvironmentVariableNames[i].trimmed();
        if (name.isEmpty())
            continue;
        // Names come from the user's environment sheet: only real names are defined, and a value
        // that is no number stays a text, so that "1,5 m" never turns into a formula.
        if (!sheet::WorkbookNames::IsValidName(name) || LooksLikeCellReference(name)) {
            // This method runs once for the report and once for the template, so a name refused in
            // both would otherwise be listed twice in the message to the user.
            if (!state_.RejectedEnvironmentNames.contains(name))
                state_.RejectedEnvironmentNames << name;
            continue;
        }
        // The user's decimal separator becomes a point before the conversion. With a comma as
        // separator, "1,5" is defined as the number 1.5, while "1,5 m" is stored as the quoted
        // text "1.5 m".
        QString value = HandOver.EnvironmentVariableValues[i];
        if (DecimalSeparator != QLatin1String("."))
            value.replace(DecimalSeparator, QStringLiteral("."));
        bool isNumber = false;
        const double n = value.trimmed().toDouble(&isNumber);
        try {
            if (isNumber)
                book.DefinedNames().DefineNumber(name, n);
            else
                book.DefinedNames().SetDefinedName(name, Quoted(value));
        } catch (const basic::Error& e) {
            // A name the workbook itself refuses joins the same list as those turned down above,
            // and the remaining names are still defined.
            qCDebug(lcReportgen) << "build: the environment name" << name << "is not defined:" << e.what();
            if (!state_.RejectedEnvironmentNames.contains(name))
                state_.RejectedEnvironmentNames << name;
        }
    }
}

// ---- Profile ---------------------------------------------------------------------------------

void ReportBuild::ReadTypeFlags() {
    // The flags stand in row 1 of the template's second sheet, columns 1 to 8, and any value but
    // zero is a yes. The column order must stay that of WriteTypeFlags, or saved profiles would
    // come back as another report type.
    const sheet::Workbook& t = *state_.Book[2];
    const auto flag = [&](int col) { return t.NumberSRC(2, 1, col) != 0; };
    state_.WithMinutesDetail = flag(1);
    state_.MarketBordereau = flag(2);
    state_.SortedMarketLines = flag(3);
    state_.MarketByFamilies = flag(4);
    state_.FamiliesWithBase = flag(5);
    state_.ShowOnlyTheMinutes = flag(6);
    state_.DisplayAllTheBordLines = flag(7);
    state_.ShowGrouped = flag(8);
    // The printer chosen in the page setup travels with the profile.
    const QString printer = t.TextSRC(2, 1, 20).trimmed();
    // An empty cell leaves the printer already chosen in place.
    if (!printer.isEmpty())
        state_.ChosenPrinter = printer;
}

void ReportBuild::WriteTypeFlags() {
    sheet::Workbook& t = *state_.Book[2];
    // The flags live on the second sheet, so a template without one has nowhere to keep them and
    // is left as it is.
    if (t.NumSheets() < 2)
        return;
    // The position in this array is the column number less one, and ReadTypeFlags reads the same
    // columns; a new flag has to be added at the end of both.
    const bool flags[] = {state_.WithMinutesDetail, state_.MarketBordereau, state_.SortedMarketLines, state_.MarketByFamilies,
                          state_.FamiliesWithBase,  state_.ShowOnlyTheMinutes, state_.DisplayAllTheBordLines, state_.ShowGrouped};
    for (int c = 1; c <= 8; ++c)
        t.SetNumberSRC(2, 1, c, flags[c - 1] ? -1 : 0);
    // With no printer chosen the cell is emptied, so that the name written by an earlier save does
    // not stay in the profile.
    if (state_.ChosenPrinter.isEmpty())
        t.Ranges().ClearCells(2, sheet::Range::Cell(1, 20), sheet::ClearKind::Contents);
    else
        t.SetTextSRC(2, 1, 20, state_.ChosenPrinter);
}

// ---- The build -------------------------------------------------------------------------------

namespace {

// Rows 4 and 5 hold the header and footer as plain texts, rows 7 and 8 the same texts preceded by
// the print codes for centred, Arial, size 8. In the texts, &F stands for the file name, &D for
// the date and &P for the page number.
void WriteDefaultPageTexts(sheet::Workbook& t) {
    const QString header = QStringLiteral("&F");
    const QString footer = QStringLiteral("Zexora V6         Date &D       Page &P");
    const QString codes = QStringLiteral("&C&\"Arial\"&08");
    t.SetTextSRC(2, 4, 1, header);
    t.SetTextSRC(2, 5, 1, footer);
    t.SetTextSRC(2, 7, 1, codes + header);
    t.SetTextSRC(2, 8, 1, codes + footer);
    // The font and the alignment are applied to the selection of the current sheet, so the second
    // sheet is made current for them and the previous one is put back at the end.
    const int active = t.Sheet();
    t.SetSheet(2);
    t.Selections().SetSelection(4, 1, 5, 1);
    t.Formats().SetFont(QStringLiteral("Arial"), 8, 0, -1, -1, -1, -1, -1, -1);
    t.Formats().SetAlignment(3, -1, -1, -1);
    t.Selections().SetSelection(1, 1, 1, 1);
    t.SetSheet(active);
}

// The default columns of a first layout: 1 to 9 as wide as the bill's, 10 to 50 hidden.
void LayDefaultColumns(sheet::Workbook& report, sheet::Workbook& templ, const sheet::Workbook& bill) {
    // The widths come from the bill's second sheet. The same layout goes to the report's first
    // sheet and to the template's four, which must therefore exist already: ResetToFourSheets
    // comes first.
    const auto lay = [&](sheet::Workbook& book, int s) {
        for (int c = 1; c <= 9; ++c) {
            book.Layout().SetColWidthTwips(c, c, bill.Layout().ColWidthTwips(c, 2), s);
            book.Layout().SetColHidden(c, c, false, s);
        }
        book.Layout().SetColHidden(10, 50, true, s);
    };
    lay(report, 1);
    for (int s = 1; s <= 4; ++s)
        lay(templ, s);
}

// The build addresses the template's sheets by number from 1 to 4, so three are inserted again
// after each clearing.
void ResetToFourSheets(sheet::Workbook& t) {
    t.ClearWorkbook();
    t.InsertSheets(1, 3);
}

} // namespace

// Runs the build and recovers from its failure. The user may save the failing state, a profile
// that caused the failure is renamed, and a second pass runs on the default template. If that
// fails too, the report is emptied and the window released.
void ReportBuild::Timer1_Timer() {
    // The timer is stopped first because a message box lets events through, and another tick would
    // start a build inside this one.
    window_.EnableTimer(1, false);
    // Passed by reference, so after an error it still tells whether the build had been working
    // with a loaded profile.
    bool profileStage = false;
    try {
        BuildReportPass(profileStage);
        return;
    } catch (const basic::Error& e) {
        state_.BuildFailed = true;
        qCWarning(lcReportgen) << "build: failed:" << e.what();
        QApplication::restoreOverrideCursor();
        // This error shows its own description and offers no save; the other errors get the
        // general message with the question, No being the default button.
        if (e.Number() == 20027) {
            ui::MsgBox(e.Description(), ui::vbCritical, QString());
        } else {
            const int answer = ui::MsgBox(
                T(QStringLiteral("Erreur de chargement. L'état est probablement endommagé, il va être réinitialisé.")) +
                    QStringLiteral("\r\r") +
                    T(QStringLiteral("Essayez de réindexer le devis avant de rappler le générateur d'états.")) +
                    QStringLiteral("\r\r") + e.Description() + QStringLiteral(".\r\r") +
                    T(QStringLiteral("Voulez-vous sauvegarder l'état avant qu'il ne soit réinitialisé ?")),
                ui::vbYesNo | ui::vbCritical | ui::vbDefaultButton2, T(QStringLiteral("Erreur sur l'état")));
            // The save has to come before the second pass, which clears the template.
            if (answer == ui::vbYes)
                engine_.Profiles().RecordProfile(false);
        }
        state_.ReportedCurLetterMode = 0;
        // Only a profile that made the build fail is set aside; the next builds lay the default.
        if (profileStage) {
            try {
                // The previous backup is removed first so that its name is free for the renaming.
                // If the move fails, the profile stays on disk, and the second pass still ignores
                // it through DefaultTemplateForced.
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
    state_.ReportInitialised = state_.TemplateReady = state_.ReportDisplayedOnce = false;
    // Type 1 clears all six flags, the minutes-only one included, which the reset inside the pass
    // does not touch. The second pass thus lays the simplest report.
    SetReportTypeFlags(1);
    // Required by the signature but not read afterwards: the second pass is forced onto the
    // default template and loads no profile.
    bool again = false;
    state_.DefaultTemplateForced = true;
    try {
        BuildReportPass(again);
        state_.DefaultTemplateForced = false;
    } catch (const basic::Error& e) {
        qCWarning(lcReportgen) << "build: the default template failed too:" << e.what();
        state_.DefaultTemplateForced = false;
        // The second pass stopped before its own closing steps, so what they would have done to
        // give the window back is done here. Without it the build would still count as running,
        // with keys and events possibly blocked.
        state_.Book[1]->ClearWorkbook(true);
        state_.BuildInProgress = false;
        state_.ReportSheetShown = true;
        state_.KeysBlocked = false;
        state_.ToolEventsMuted = false;
        state_.SheetEventsMuted = false;
        window_.UnlockMainBar();
        window_.ArrangeControls();
    }
}

// One complete build, from the reset of the books to the first page. On an error, profileStage
// tells the caller whether a profile may be to blame: it is raised before the profile is read,
// lowered if the default was used instead, and lowered for good once rows and columns are laid.
void ReportBuild::BuildReportPass(bool& profileStage) {
    sheet::Workbook& report = *state_.Book[1];
    sheet::Workbook& templ = *state_.Book[2];
    sheet::Workbook& bill = *state_.Book[3];
    // A. Start.
    if (state_.WheelHooked) {
        // The wheel stays unhooked during the build and is hooked again as its very last step.
        window_.HookWheel(false);
        state_.WheelHooked = false;
    }
    state_.ReportSheetShown = false;
    state_.BuildInProgress = true;
    detailLines_.reset();
    // The report is made anew: no row of an earlier bill waits in it.
    billParts_.reset();
    if (state_.WeReGettingAnOldOne) {
        window_.SetTitle(T(QStringLiteral("Impression - Générateur d'états")));
        state_.LastLineMade = 0;
        window_.UpdateToolStates();
    }
    window_.SetToolEnabled(QStringLiteral("ID_ApplyCurrentValues"), false);
    state_.WeReGettingAnOldOne = false;
    window_.EnableTimer(5, false);
    state_.SpecialColumnsWarningShown = false;
    state_.CoeffAnomalyShown = false;
    state_.RejectedEnvironmentNames.clear();
    window_.ShowReport(false);
    window_.ShowStatusPanel(true);
    state_.ReportedLanguageOfLetters = QStringLiteral("Français (standard)");
    state_.ReportedMultipleCur = QStringLiteral("euros");
    state_.ReportedGenreWord = 0;
    state_.ReportedSingleCur = QStringLiteral("euro");
    state_.ReportedSingleCent = QStringLiteral("cent");
    state_.ReportedMultipleCent = QStringLiteral("cents");
    state_.ReportedCurLetterMode = 0;
    bill.SetSheet(2);
    window_.EnableTimer(1, false);
    window_.EnableTimer(4, false);
    state_.Timer4Request = 0;
    state_.PaginationBlocked = false;

    // B. Reset the books.
    if (!state_.TemplateReady || !state_.ReportInitialised)
        ResetToFourSheets(templ);
    // Clearing the report would lose the page setup, so it is taken before and put back after. It
    // is also what remains when ApplyPageSetup fails.
    const sheet::PageSetup keptPage = report.Print().Page(1);
    report.ClearWorkbook(true);
    report.Print().SetPageSetup(keptPage, 1);
    // Palette entries count from 1 and the colour array from 0, hence the shift by one.
    for (int i = 1; i <= 56; ++i)
        report.Formats().SetPaletteEntry(i, BillPaletteColors[size_t(i - 1)]);
    if (!state_.ReportInitialised)
        state_.LastColumn = 9;
    // Without a template the counters and type flags start from the default layout.
    // ShowOnlyTheMinutes is not cleared, so a request for the minutes alone survives a first
    // build.
    if (!state_.TemplateReady) {
        state_.ToolEventsMuted = true;
        state_.FirstHeaderRows = 2;
        state_.CommonHeaderRows = 2;
        state_.OptionHeaderRows = 3;
        state_.WithMinutesDetail = state_.MarketBordereau = state_.SortedMarketLines = state_.MarketByFamilies = state_.FamiliesWithBase = false;
        state_.TheMinutesToPrint.clear();
    }
    // Painting is off while the template is filled; the previous settings are put back before the
    // page settings are read.
    const bool templRepaint = templ.RepaintOn();
    const bool reportRepaint = report.RepaintOn();
    templ.SetRepaint(false);
    report.SetRepaint(false);

    // C. Profile.
    bool profileLoaded = false;
    // The profile is read for the first build only; later ones work from the template already in
    // memory.
    if (!state_.ReportInitialised) {
        bool useDefault = state_.DefaultTemplateForced || !fs::FileExists(GenericProfilePath());
        if (!useDefault) {
            profileStage = true;
            // LoadProfile reports a failure through this flag, so it is cleared before the call.
            // After a failure the template is reset once more, so that nothing half loaded mixes
            // with the default layout.
            state_.GenericProfileFailed = false;
            ResetToFourSheets(templ);
            engine_.Profiles().LoadProfile(true);
            if (state_.GenericProfileFailed) {
                state_.TemplateReady = false;
                ResetToFourSheets(templ);
                useDefault = true;
            } else {
                // This also keeps firstLayout false further down, where the bill's headings would
                // otherwise be copied over those of the profile.
                state_.TemplateReady = true;
                profileLoaded = true;
            }
        }
        if (useDefault) {
            if (!state_.ShowOnlyTheMinutes)
                LayDefaultColumns(report, templ, bill);
            WriteDefaultPageTexts(templ);
        }
    }

    // D. Page settings.
    templ.SetRepaint(templRepaint);
    report.SetRepaint(reportRepaint);
    ReadParameterCells();
    ApplyPageSetup();

    // E. Report-type rules.
    if (state_.ShowOnlyTheMinutes) {
        // The minutes-only report excludes the other types, and with no selling prices shown the
        // masking rules are not needed.
        state_.WithMinutesDetail = state_.MarketBordereau = state_.SortedMarketLines = state_.MarketByFamilies = state_.FamiliesWithBase = false;
        state_.TheTimerPVAreShown = false;
    } else {
        templ.SetSheet(1);
        // A column counts as shown only if it is wider than 250 twips (12.5 points); a narrower
        // one is treated as hidden.
        const auto wideShown = [&](int c) {
            return !templ.Layout().ColHidden(c, 1) && templ.Layout().ColWidthTwips(c, 1) > 250;
        };
        // ApplyMaskingRules tests this value, so it is worked out just before the call.
        state_.TheTimerPVAreShown = wideShown(8) || wideShown(9) || (state_.SpecialColumnsShown && SellingPricesRequired());
        ApplyMaskingRules();
    }
    {
        // Tool events are muted while the list is set, so that the change does not pass for a
        // choice of the user. This comes after the masking rules, so the list shows the type they
        // left.
        const bool muted = state_.ToolEventsMuted;
        state_.ToolEventsMuted = true;
        window_.ShowReportTypeIndex(ReportTypeIndex());
        state_.ToolEventsMuted = muted;
    }

    // F. Names.
    while (report.DefinedNames().NameCount() > 0)
        report.DefinedNames().DeleteDefinedName(report.DefinedNames().NameAt(1));
    DefineEnvironmentNames(report);
    DefineEnvironmentNames(templ);
    try {
        // The build can do without these names: an error is logged and the rows are laid all the
        // same.
        Wendrix::DefineManagementNames(state_);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "build: management names:" << e.what();
    }
    // The list was emptied at the start of the pass and filled for both books, so the user gets a
    // single message.
    if (!state_.RejectedEnvironmentNames.isEmpty())
        ui::MsgBox(T(QStringLiteral("Ces variables d'environnement ne peuvent pas servir de noms dans l'état et n'y "
                                    "sont pas définies :")) +
                       QStringLiteral("\r\r") + state_.RejectedEnvironmentNames.join(QStringLiteral(", ")),
                   ui::vbExclamation, T(QStringLiteral("Générateur d'états")));
    // From here a failure counts against the profile only if one was really loaded, not when the
    // default replaced it.
    profileStage = profileLoaded;

    // G. Rows.
    const bool firstLayout = !state_.TemplateReady;
    if (state_.ShowOnlyTheMinutes)
        engine_.Pages().PaginateMinutesOnly();
    else
        BuildBordereauReport(state_.WithMinutesDetail);
    state_.ToolEventsMuted = true;
    bill.SetSheet(2);
    report.Display().SetZoom(bill.Display().View(2).zoom, 1);
    if (firstLayout && !state_.ShowOnlyTheMinutes) {
        report.Layout().SetColHidden(5, 7, true, 1);
        report.Layout().SetColHidden(8, 9, false, 1);
        // The columns get a width before they are hidden, so they have a usable one when shown
        // later.
        report.Layout().SetColWidthTwips(10, 50, 3000, 1);
        report.Layout().SetColHidden(10, 50, true, 1);
        // Copies the two heading rows of the bill's second sheet to a template sheet and frames
        // them. On sheet 4 they start at row 2, because row 1 receives the title of the options.
        const auto copyHeadings = [&](int s, int row) {
            templ.Ranges().CopyCells(s, sheet::Range{row, 1, row + 1, 9}, bill, 2, sheet::Range{1, 1, 2, 9});
            try {
                templ.SetSheet(s);
                templ.Selections().SetSelection(row, 1, row + 1, 9);
                sheet::BorderChange frame;
                frame.outline = 1;
                templ.Formats().SetBorders(frame);
                templ.Selections().SetSelection(1, 1, 1, 1);
            } catch (const basic::Error&) {
            }
        };
        copyHeadings(1, 1);
        copyHeadings(3, 1);
        copyHeadings(4, 2);
        templ.SetSheet(1);
    }
    // Protection is lifted so that the two top rows can be deleted.
    report.Protection().SetProtected(false, 1);
    report.Ranges().DeleteRange(1, 1, 2, sheet::kMaxCols, sheet::Shift::Up);
    // The minutes-only report ends protected, its two empty top rows gone.
    if (state_.ShowOnlyTheMinutes)
        report.Protection().SetProtected(true, 1);
    if (firstLayout && !state_.ShowOnlyTheMinutes)
        templ.Ranges().DeleteCells(1, sheet::Range{1, 10, sheet::kMaxRows, 26}, sheet::Shift::Left);
    // The row count was made with the two rows just deleted: 120 becomes 118. When nothing is
    // left, the sheet's limit is not changed.
    state_.ReportRowCount -= 2;
    if (state_.ReportRowCount > 0)
        report.SetMaxRow(state_.ReportRowCount, 1);
    if (firstLayout) {
        templ.SetMaxRow(2, 1);
        templ.SetMaxCol(50, 1);
        templ.SetMaxRow(1, 2);
        templ.SetMaxCol(50, 2);
        for (int s : {3, 4}) {
            templ.Ranges().DeleteCells(s, sheet::Range{1, 10, sheet::kMaxRows, 26}, sheet::Shift::Left);
            // Sheet 3 holds two heading rows, sheet 4 the title plus two, hence 2 and 3. These
            // limits are read back just below as the header heights.
            templ.SetMaxRow(s == 3 ? 2 : 3, s);
            templ.SetMaxCol(50, s);
        }
        templ.SetSheet(4);
        templ.SetTextSRC(4, 1, 1, QStringLiteral("OPTIONS ET VARIANTES"));
        templ.Selections().SetSelection(1, 1, 1, 9);
        templ.Formats().SetFont(QStringLiteral("Arial"), 24, 1, -1, -1, -1, -1, -1, -1);
        templ.Formats().SetAlignment(7, -1, 2, -1);
        templ.Layout().SetRowHeightAuto(1, 1, 1, 9, true, 4);
        templ.Selections().SetSelection(1, 1, 1, 1);
        templ.SetSheet(1);
        // The window ends in report view, with the following pages' header measured.
        state_.HeaderEditingShown = false;
        window_.ToggleHeaderEditing(true, 0);
        state_.ToolEventsMuted = true;
        state_.HeaderEditingShown = false;
    }
    // The heights of the header pages, from the rows each template sheet holds.
    state_.CommonHeaderRows = templ.MaxRow(3);
    state_.OptionHeaderRows = templ.MaxRow(4);
    state_.PartPagingIsDone = false;
    state_.DoNotDisplayGraphics = false;
    state_.TemplateReady = true;
    // ReportInitialised still has its value from before this pass, so this is done on a first
    // build only; the flag is raised a few lines below.
    if (!state_.ReportInitialised) {
        templ.SetSheet(1);
        report.Protection().SetProtected(true, 1);
        report.Display().SetZoom(templ.Display().View(1).zoom, 1);
    }
    // After a default layout the report already has its columns; with a profile or on a rebuild
    // they come from the template.
    if (!state_.ShowOnlyTheMinutes && (profileLoaded || state_.ReportInitialised))
        report.Layout().CopyColumnsFrom(templ, 1, 1, 50, 1);
    state_.ReportInitialised = true;
    // On a rebuild the zoom last in use replaces the one taken from the bill, provided it lies
    // between 10 and 400.
    if (state_.ReportDisplayedOnce && state_.ZoomScale >= 10 && state_.ZoomScale <= 400)
        report.Display().SetZoom(state_.ZoomScale, 1);
    // Pagination is not blamed on the profile: a failure after this point leaves its file in
    // place.
    profileStage = false;

    // H. Pagination.
    templ.SetSheet(1);
    // When the second column is shown and wider than 3000 twips, its width is set first and the
    // row heights are fitted to it, before the page breaks are placed.
    if (!state_.ShowOnlyTheMinutes && !templ.Layout().ColHidden(2, 1) &&
        templ.Layout().ColWidthTwips(2, 1) > 3000) {
        report.Layout().SetColWidthTwips(2, 2, templ.Layout().ColWidthTwips(2, 1), 1);
        FitRowHeightsToDesignations();
    }
    SetupTemplateColumns();
    state_.IntegrityCheckFailed = false;
    engine_.Pages().PositionPageBreaks(true, 0, false, false);
    state_.ToolEventsMuted = false;
    report.SetMaxCol(state_.LastColumn, 1);
    state_.KeysBlocked = false;
    report.SetActiveCell(1, 1, 1);

    // I. Toolbar and after-build checks.
    if (SellingPricesRequired()) {
        window_.EnablePriceView(true);
    } else {
        const bool muted = state_.ToolEventsMuted;
        state_.ToolEventsMuted = true;
        window_.ShowPriceViewIndex(0);
        window_.EnablePriceView(false);
        state_.ToolEventsMuted = muted;
    }
    window_.UpdateToolStates();
    if (state_.ShowOnlyTheMinutes)
        ReadFreePriceViewFlag();
    // Timer 4 starts only when the global selling price is wrong. With PriceViewFree that is
    // enough; otherwise the report must not be minutes-only, must be on its first display, and the
    // price view must not be "Déboursé". The test has to stay above the line that raises
    // ReportDisplayedOnce.
    if ((!state_.ShowOnlyTheMinutes || state_.PriceViewFree) && (state_.PriceViewFree || !state_.ReportDisplayedOnce) &&
        (window_.PriceViewText() != QStringLiteral("Déboursé") || state_.PriceViewFree) && PassedGlobalPVIsWrong) {
        state_.Timer4Request = 0;
        window_.EnableTimer(4, true);
    }
    window_.SetToolEnabled(QStringLiteral("ID_InsertPageBreak"), true);
    // Kept for the next build, which puts this zoom back.
    state_.ZoomScale = report.Display().View(1).zoom;
    state_.ReportDisplayedOnce = true;
    window_.EnableTimer(6, true);
    // The final column widths go back to the four template sheets, since the next build copies its
    // columns from there.
    if (!state_.ShowOnlyTheMinutes)
        for (int s = 1; s <= 4; ++s)
            templ.Layout().CopyColumnsFrom(report, 1, 1, 50, s);
    engine_.Pages().DownPage();
    window_.UnlockMainBar();
    window_.ShowStatusPanel(false);
    state_.ReportSheetShown = true;
    window_.ArrangeControls();

    // J. Finish.
    {
        // The list is set again before its text is taken as the last built type, so that the text
        // matches the flags the build ended with.
        const bool muted = state_.ToolEventsMuted;
        state_.ToolEventsMuted = true;
        window_.ShowReportTypeIndex(ReportTypeIndex());
        state_.ToolEventsMuted = muted;
    }
    window_.SetToolEnabled(QStringLiteral("ID_CalcPV"), PassedGlobalPVIsWrong);
    window_.EnableTimer(5, true);
    state_.LastBuiltReportType = window_.ReportTypeText();
    state_.BuildInProgress = false;
    window_.HookWheel(true);
    state_.WheelHooked = true;
}
