// The report options kept in the profile's parameter cells, the price validity and the reset to
// a blank report.
#include "reportgen/window/ReportOptions.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "printing/ReportHandOver.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"

#include <QScopedValueRollback>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The table's questions reach TranslateText with these breaks already inside them, so swapping one
// for the other changes the string that gets translated.
const QString CR = QStringLiteral("\r");
const QString CRLF = QStringLiteral("\r\n");

} // namespace

ReportOptions::ReportOptions(ReportGen& window) : w_(window) {}

// Built on the first call and kept for the rest of the run, so the pointers Find returns stay
// valid. Rows asked Never carry empty texts and no buttons, since Toggle does not reach the
// message box for them.
const std::vector<ReportOptions::Option>& ReportOptions::Table() {
    static const std::vector<Option> table = {
        {"ID_DisplayRef", &ReportGenState::DisplayRefOn, 97, AskWhen::Never, QString(), QString(), 0, OnYes::Toggle},
        {"ID_MaskDetail", &ReportGenState::MaskDetailOn, 98, AskWhen::SwitchingOff,
         QStringLiteral("Pour afficher les prix détaillés de niveau minutes en PV, le mode de votre devis doit être "
                        "'Orienté Minutes'.") +
             CRLF +
             QStringLiteral("Le passage d'un mode à l'aure risque de modifier le prix de vente du projet à cause des "
                            "arrondis et des éventuels 'groupes à l'impression'.") +
             CRLF + QStringLiteral("Reportez vous au menu 'Options - Méthode' pour plus d'informations.") + CRLF + CRLF +
             QStringLiteral("REMARQUE : Vous pouvez passer outre ce message en créant un état affichant les PV dans des "
                            "colonnes spéciales et en précisant que l'état ne devra pas recalculer les PV.") +
             CRLF + CRLF + QStringLiteral("Voulez-vous passer au mode 'Orienté minutes' dès maintenant ?"),
         QStringLiteral("Devis orienté 'Bordereau'"), ui::vbYesNo | ui::vbDefaultButton2 | ui::vbQuestion,
         OnYes::MinuteModeRecalc},
        {"ID_NoGroup", &ReportGenState::NoGroupOn, 101, AskWhen::SwitchingOn,
         QStringLiteral("Le fait de détailler les groupes à l'impression peut engendrer de légères différences "
                        "d'arrondi en PV si vous avez employé des quantités factices dans les groupes.") +
             CR + CR + QStringLiteral("Souhaitez vous tout de même détailler les groupes ?"),
         QStringLiteral("Détailler les groupes ?"), ui::vbYesNo | ui::vbQuestion, OnYes::Toggle},
        {"ID_NSZero", &ReportGenState::NSZeroOn, 102, AskWhen::Never, QString(), QString(), 0, OnYes::Toggle},
        {"ID_Percent", &ReportGenState::PercentOn, 103, AskWhen::Always,
         QStringLiteral("Cette fonction n'a d'effet que sur les devis dans lesquels vous appliquez des PV marchés pour "
                        "la gestion des marchés au bordereau (voir onlget 'Calculs' du menu 'Options')") +
             CR + CR + QStringLiteral("Ce n'est pas le cas de votre devis.") + CR + CR +
             QStringLiteral("Voulez vous tout de même changer le mode de présentation des coefficients ?"),
         QStringLiteral("Changer le mode de présentation des coefficients ?"), ui::vbYesNo | ui::vbQuestion,
         OnYes::Toggle},
    };
    return table;
}

// Null means the tool is not an option; Command relies on that to go on to the price-validity and
// reset tools.
const ReportOptions::Option* ReportOptions::Find(const QString& tool) {
    for (const Option& o : Table())
        if (tool == QLatin1String(o.tool))
            return &o;
    return nullptr;
}

// Two stages: the direction of the switch first, then the quotation or report. Switching
// ID_MaskDetail on is waived at once, while switching it off goes on to the tests on its flag
// below.
bool ReportOptions::QuestionWaived(const Option& o, bool switchingOn) const {
    switch (o.ask) {
    case AskWhen::Never:
        return true;
    case AskWhen::SwitchingOn:
        if (!switchingOn)
            return true;
        break;
    case AskWhen::SwitchingOff:
        if (switchingOn)
            return true;
        break;
    case AskWhen::Always:
        break;
    }
    // The member pointer serves as the row's identity. A new option that asks needs its own test
    // here, otherwise the last return waives its question.
    if (o.flag == &ReportGenState::PercentOn)
        return (PassedEnvirWord & 0x800) != 0;
    if (o.flag == &ReportGenState::NoGroupOn)
        return w_.MarketBordereau;
    // One condition is enough: the 0x2000 bit set in PassedEnvirWord, or no selling price timers
    // shown in the report.
    if (o.flag == &ReportGenState::MaskDetailOn)
        return (PassedEnvirWord & 0x2000) != 0 || !w_.TheTimerPVAreShown;
    return true;
}

// Keeps cell, flag and toolbar in step; changing one alone would let the profile and the screen
// disagree. Switching ID_NSZero on, for example, writes -1 in row 102, sets NSZeroOn and presses
// the tool. Page breaks are left to Toggle.
void ReportOptions::Set(const Option& o, bool on) {
    w_.Book[2]->SetNumberSRC(2, o.cell, 1, on ? -1 : 0);
    w_.*o.flag = on;
    ShowState(o);
}

// Without a toolbar only the display is skipped: Set has already stored the cell and the flag.
void ReportOptions::ShowState(const Option& o) {
    if (!w_.SSActiveToolBars1)
        return;
    // True just while SetState runs. The former value comes back on leaving, even through an
    // exception, so a nested update does not clear it too early.
    QScopedValueRollback<bool> updating(w_.ToolStatesUpdating, true);
    w_.SSActiveToolBars1->SetState(QString::fromLatin1(o.tool), w_.*o.flag ? 1 : 0);
}

// The new state is the opposite of the stored flag, not what the tool looks like after the click;
// hence the refusal branch has to put the tool right.
void ReportOptions::Toggle(const Option& o) {
    const bool switchingOn = !(w_.*o.flag);
    if (!QuestionWaived(o, switchingOn)) {
        // Any answer other than Yes counts as a refusal. With ID_MaskDetail on, a click gives
        // switchingOn false, and a refusal writes the opposite, on, back to the cell.
        if (ui::MsgBox(T(o.question), o.buttons, T(o.title)) != ui::vbYes) {
            // No keeps the option as it stood, the tool released or pressed again; the options
            // asked on one way only write their cell back too.
            if (o.ask == AskWhen::Always)
                ShowState(o);
            else
                Set(o, !switchingOn);
            return;
        }
        // The row with this outcome asks when switching off, so false is the state the user
        // wanted. It is stored before the generator is told to quit, and the page breaks are left
        // alone.
        if (o.onYes == OnYes::MinuteModeRecalc) {
            Set(o, false);
            PassThroughReportGen::QuitAndRequestRecalc(true, false, false);
            return;
        }
    }
    // Reached when the question was waived or answered Yes. The option is stored before the page
    // breaks go, so whatever lays the report out again finds the new value.
    Set(o, switchingOn);
    w_.Pages().RemoveAllPageBreaks();
}

// The message only informs and offers no way back: cell 25 is written whatever happens, -1 for
// cost only and 0 when valid selling prices are required.
void ReportOptions::PriceValidity(bool costOnly) {
    if (costOnly)
        ui::MsgBox(T(QStringLiteral("ATTENTION : Si le prix de vente n'est pas valide lors de l'accès à cet état, Zexora "
                                    "n'imposera pas de recalcul !")) +
                       CRLF + CRLF +
                       T(QStringLiteral("Assurez vous qu'aucune des colonnes ne requière de données en PV.")),
                   ui::vbInformation, T(QStringLiteral("Pas de recalcul de PV même si des colonnes en PV sont affichées")));
    else
        ui::MsgBox(T(QStringLiteral("Si le prix de vente n'est pas valide lors de l'accès à cet état, un recalcul sera "
                                    "demandé !")),
                   ui::vbInformation, T(QStringLiteral("Recalcul des PV pour les colonnes spéciales")));
    w_.Book[2]->SetNumberSRC(2, 25, 1, costOnly ? -1 : 0);
}

// No is the default button, so pressing Enter leaves the report as it is.
void ReportOptions::Reinit() {
    if (ui::MsgBox(T(QStringLiteral("Etes-vous certain de vouloir rétablir un état vierge ?")),
                   ui::vbYesNo | ui::vbDefaultButton2 | ui::vbQuestion) != ui::vbYes)
        return;
    // Has to be tested here, because ShowOnlyTheMinutes is itself cleared further down.
    if (w_.ShowOnlyTheMinutes) {
        w_.TheReportGenIsLoaded = false;
        w_.Timer5->SetEnabled(false);
    }
    // Joined without adding a separator, so one of the two strings must already supply it.
    const QString generic = ProgramFolder + PassThroughReportGen::GenericProfileName;
    try {
        if (fs::FileExists(generic))
            fs::Kill(generic);
    } catch (const basic::Error& e) {
        // The default report is built all the same; a profile left behind would come back at the
        // next start, which the user has to know.
        qCWarning(lcReportgen) << "reinit: the generic profile stays:" << e.what();
        ui::MsgBox(T(QStringLiteral("Le profil par défaut ne peut pas être supprimé :")) + CR + generic + CR + CR +
                       QString::fromUtf8(e.what()) + CR + CR +
                       T(QStringLiteral("Il sera de nouveau chargé au prochain lancement du générateur d'états.")),
                   ui::vbExclamation);
    }
    // The flags of the previous report go first, then the template book and the minute fonts. The
    // page breaks are removed last, once nothing of the old report's settings remains.
    w_.ReportDisplayedOnce = false;
    w_.ReportInitialised = false;
    w_.TemplateReady = false;
    w_.WithMinutesDetail = false;
    w_.MarketBordereau = false;
    w_.SortedMarketLines = false;
    w_.MarketByFamilies = false;
    w_.FamiliesWithBase = false;
    w_.ShowOnlyTheMinutes = false;
    w_.TheMinutesToPrint.clear();
    // An empty template book: the rebuild lays out the default template.
    w_.EmptyTemplateBook();
    w_.LoadMinuteFontDefaults();
    w_.Pages().RemoveAllPageBreaks();
}

// The option table is searched first, then the three fixed tools; an unknown name does nothing.
void ReportOptions::Command(const QString& tool) {
    if (const Option* o = Find(tool))
        Toggle(*o);
    else if (tool == QLatin1String("ID_PVValid"))
        PriceValidity(false);
    else if (tool == QLatin1String("ID_PRValid"))
        PriceValidity(true);
    else if (tool == QLatin1String("ID_Reinit"))
        Reinit();
}

// Only the toolbar follows the flags here; the profile cells are not written.
void ReportOptions::ShowOptionStates() {
    for (const Option& o : Table())
        ShowState(o);
}
