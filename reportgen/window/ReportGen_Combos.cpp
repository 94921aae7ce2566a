// The report type chosen in its combo: the same type again does nothing, entering or leaving the
// minutes-only report resets the profile after a question, any other type rebuilds the report.
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/window/ReportGen.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "reportgen/Log.h"

#include "platform/ui/toolbars/ToolBarsControl.h"
#include "core/Wendrix.h"

#include <cmath>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// The entry is compared untranslated, so the minutes-only branch is taken only when the combo's
// trimmed text is exactly this one, letter case included. The static is built at the first call
// and shared afterwards.
const QString& MinutesOnlyEntry() {
    static const QString entry = QStringLiteral("Minutes seulement");
    return entry;
}

} // namespace

// Returns true only on an explicit Yes. No is the default button, so a bare Enter keeps the
// profile. The question is asked before the caller resets anything, which leaves only the combo to
// put back after a refusal.
bool ReportGen::ConfirmMinutesModeSwitch(bool entering) {
    const QString first = entering
                              ? T(QStringLiteral("Le fait d'activer le mode 'Minute seulement' réinitialise le profil courant."))
                              : T(QStringLiteral("Le fait de sortir du mode 'Minute seulement' réinitialise le profil courant."));
    if (ui::MsgBox(first + QStringLiteral("\r\r") + T(QStringLiteral("Voulez vous néanmoins continuer ?")),
                   ui::vbYesNo | ui::vbQuestion | ui::vbDefaultButton2, QString()) == ui::vbYes)
        return true;
    // The combo goes back to the report shown a moment later, once this event is over.
    Timer4Request = 2000;
    // Off, then on, so that a timer already running starts its delay again.
    Timer4->SetEnabled(false);
    Timer4->SetEnabled(true);
    return false;
}

// Callers ask ConfirmMinutesModeSwitch first, since nothing here can be undone. A generic profile
// that can't be deleted is only logged, and the rest of the reset still runs.
void ReportGen::ResetProfileForMode(bool minutesOnly) {
    try {
        const QString generic = ProgramFolder + PassThroughReportGen::GenericProfileName;
        if (fs::FileExists(generic))
            fs::Kill(generic);
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "type: the generic profile stays:" << e.what();
    }
    ReportDisplayedOnce = false;
    ReportInitialised = false;
    TemplateReady = false;
    Build().SetReportTypeFlags(minutesOnly ? 6 : 1);
    TheMinutesToPrint.clear();
    EmptyTemplateBook();
    LoadMinuteFontDefaults();
}

// The minutes-only entry is handled first and returns before the general path. For the other types
// the order is: same type, leaving the minutes, unknown text, index 1, then the types that need
// the masking test.
void ReportGen::ID_Type_Choose() {
    const QString chosen = ID_Type->currentText().trimmed();
    const bool same = chosen.compare(LastBuiltReportType.trimmed(), Qt::CaseInsensitive) == 0;
    const auto done = [] {};
    if (chosen == MinutesOnlyEntry()) {
        // This runs before the test for the same type, so choosing the minutes-only entry again
        // still brings the report up to date.
        RebuildBeforeOutput();
        if (same) {
            ReportView->setEnabled(true);
            ReportView->setFocus();
            return done();
        }
        if (!ConfirmMinutesModeSwitch(true))
            return done();
        TheReportGenIsLoaded = false;
        Timer5->SetEnabled(false);
        ResetProfileForMode(true);
        Pages().RemoveAllPageBreaks();
        return done();
    }
    if (same) {
        ReportView->setEnabled(true);
        ReportView->setFocus();
        return;
    }
    // Leaving the minutes-only report resets the profile, then builds the chosen type at once,
    // so that the report, the combo and the flags show the same type.
    if (ShowOnlyTheMinutes) {
        if (!ConfirmMinutesModeSwitch(false))
            return done();
        ResetProfileForMode(false);
    }
    ShowOnlyTheMinutes = false;
    TheMinutesToPrint.clear();
    // The lookup is exact, letter case included, unlike the comparison behind same. A text missing
    // from the list gives -1 and builds nothing.
    const int index = ID_Type->findText(chosen);
    if (index < 0) {
        qCWarning(lcReportgen) << "type: unknown report type" << chosen;
        return done();
    }
    if (index == 1) {
        Build().SetReportTypeFlags(1);
        Pages().RemoveAllPageBreaks();
        return done();
    }
    // The bill with its minutes and the market types: the detail is masked when the report
    // shows selling prices in a bordereau-oriented quotation, or when forced prices stand.
    Build().SetReportTypeFlags(1);
    const sheet::Workbook& report = *Book[1];
    // A column squeezed to a sliver counts as hidden: SwitchPriceColumns narrows column 9 to 30
    // twips, which is below 250, so wide(9) is false although the column isn't flagged hidden.
    const auto wide = [&](int c) {
        return !report.Layout().ColHidden(c, 1) && report.Layout().ColWidthTwips(c, 1) > 250;
    };
    // LastColumn is tested first, so with 7 columns the result is false and neither column 8 nor 9
    // is read.
    const bool sellingShown = LastColumn >= 8 && (wide(8) || wide(9) || (SpecialColumnsShown && Build().SellingPricesRequired()));
    // The orientation holds when the bit is clear: 0x2400 gives false, 0x0400 gives true.
    const bool bordereauOriented = (uint16_t(PassedEnvirWord) & 0x2000) == 0;
    // Points to the one flag raised during the rebuild below: the special columns check by
    // default, the bordereau warning when the detail gets masked. It is lowered right after the
    // rebuild.
    bool* armed = &CheckSpecialColumnsOnBuild;
    if ((sellingShown && bordereauOriented) || Build().ForcedPricesPresent()) {
        MaskDetailOn = true;
        Book[2]->SetNumberSRC(2, 98, 1, 0);
        armed = &BordereauModeWarningArmed;
    }
    // The price tests above ran under type 1; the chosen type must be set before the rebuild.
    Build().SetReportTypeFlags(index);
    WithMinutesDetail = true;
    *armed = true;
    Pages().RemoveAllPageBreaks();
    *armed = false;
    done();
}

void ReportGen::SwitchPriceColumns() {
    const QString view = ID_PVPR->currentText().trimmed();
    sheet::Workbook& report = *Book[1];
    const int billWidth = Book[3]->Layout().ColWidthTwips(9, Book[3]->Sheet());
    // Each argument is true to hide its column, from 5 to 9.
    const auto set = [&](bool h5, bool h6, bool h7, bool h8, bool h9) {
        report.Layout().SetColHidden(5, 5, h5, 1);
        report.Layout().SetColHidden(6, 6, h6, 1);
        report.Layout().SetColHidden(7, 7, h7, 1);
        report.Layout().SetColHidden(8, 8, h8, 1);
        report.Layout().SetColHidden(9, 9, h9, 1);
    };
    if (view == QStringLiteral("Prix de vente")) {
        set(true, true, true, false, false);
        report.Layout().SetColWidthTwips(9, 9, billWidth, 1);
    } else if (view == QStringLiteral("Déboursé")) {
        set(false, false, true, true, SpecialColumnsShown);
        // Column 9 stays unhidden here but shrinks to 30 twips; the two other views give it back
        // the bill's width.
        if (!SpecialColumnsShown)
            report.Layout().SetColWidthTwips(9, 9, 30, 1);
    } else {
        set(false, false, false, false, false);
        report.Layout().SetColWidthTwips(9, 9, billWidth, 1);
    }
    // Headers and breaks are placed again only once the columns have their final widths.
    Pages().RemovePageHeadersFrom(0);
    Pages().PositionPageBreaks(true, 0, false, false);
    ArrangeControls();
    // The profile keeps the view: the template's sheets take the report's columns.
    sheet::Workbook& templ = *Book[2];
    // Sheet 2 is left alone, and a sheet the template lacks is skipped: with 3 sheets, 4 is passed
    // over.
    for (int sheet : {1, 3, 4}) {
        if (sheet > templ.NumSheets())
            continue;
        for (int c = 1; c <= 50; ++c) {
            templ.Layout().SetColWidthTwips(c, c, report.Layout().ColWidthTwips(c, 1), sheet);
            templ.Layout().SetColHidden(c, c, report.Layout().ColHidden(c, 1), sheet);
        }
    }
    if (ReportView)
        ReportView->setFocus();
}

void ReportGen::ID_PVPR_Choose() {
    SwitchPriceColumns();
    Pages().RemoveAllPageBreaks();
    Timer4Request = 0;
    const QString view = ID_PVPR->currentText().trimmed();
    // With wrong selling prices the timer is started, except in the Déboursé view outside a market
    // bordereau.
    if (PassedGlobalPVIsWrong && (MarketBordereau || view != QStringLiteral("Déboursé"))) {
        Timer4->SetEnabled(false);
        Timer4->SetEnabled(true);
    }
}

// Choices that arrive while the tools are muted or being updated are dropped. Each exit after the
// mute must lift it, or later clicks and choices would be ignored.
void ReportGen::SSActiveToolBars1_ComboSelect(ui::Tool& tool) {
    if (ToolEventsMuted || ToolStatesUpdating)
        return;
    ToolEventsMuted = true;
    KeepMasked = false;
    const QString id = tool.ID();
    const auto fontCombo = id == QStringLiteral("ID_Font") || id == QStringLiteral("ID_Size");
    if (Headers().TemplateViewShown && fontCombo) {
        sheet::Workbook& templ = *Book[2];
        const int sheet = templ.Sheet();
        const auto& sel = templ.Selections().Selection(sheet);
        // The first six rows of sheet 1 are refused: a selection of rows 6 to 9 is stopped, one of
        // rows 7 to 9 passes.
        if (!sel.empty() && sheet == 1 && (sel.front().row1 < 7 || sel.front().row2 < 7)) {
            ui::MsgBox(T(QStringLiteral("Impossible d'éditer cette zone !")), ui::vbCritical, QString());
            ToolEventsMuted = false;
            return;
        }
        // With no cells to format, the selection goes back to the first cell and the choice is
        // dropped.
        if (sel.empty() || templ.Objects().SelectedObjectCount(sheet) > 0) {
            ui::Beep();
            templ.Objects().ClearObjectSelection(sheet);
            templ.Selections().SetSelection(1, 1, 1, 1, sheet);
            ToolEventsMuted = false;
            return;
        }
    }
    if (id == QStringLiteral("ID_Type")) {
        ID_Type_Choose();
    } else if (id == QStringLiteral("ID_PVPR")) {
        ID_PVPR_Choose();
    } else if (id == QStringLiteral("ID_Font")) {
        // The last argument tells which property to apply, 3 for the font name and 4 for the size;
        // the other arguments are then fillers.
        Headers().ApplyFontStyle(tool.Text(), 0, false, 3);
    } else if (id == QStringLiteral("ID_Size")) {
        QString text = tool.Text();
        // The size is rounded to a whole number, halves away from zero: 10.5 becomes 11.
        Headers().ApplyFontStyle(QString(), int(std::lround(Wendrix::LocalTextToDouble(text))), false, 4);
    }
    ToolEventsMuted = false;
}

// --- ReportCombo

QString ReportCombo::currentText() const {
    return tool_.Text();
}

int ReportCombo::currentIndex() const {
    return tool_.ListIndex();
}

// -1 is accepted and passed on as it is; an index outside the list is ignored without notice.
void ReportCombo::setCurrentIndex(int index) {
    if (index >= -1 && index < tool_.ListCount())
        tool_.SetListIndex(index);
}

bool ReportCombo::isEnabled() const {
    return tool_.Enabled();
}

void ReportCombo::setEnabled(bool on) {
    tool_.SetEnabled(on);
}

int ReportCombo::count() const {
    return tool_.ListCount();
}

// An index outside the list gives an empty string instead of reaching at(), which requires a valid
// one.
QString ReportCombo::itemText(int index) const {
    return index >= 0 && index < tool_.ListCount() ? tool_.List().at(index) : QString();
}

// Returns -1 when no entry equals the text exactly.
int ReportCombo::findText(const QString& text) const {
    return int(tool_.List().indexOf(text));
}

void ReportCombo::setItems(const QStringList& items) {
    tool_.SetList(items);
}
