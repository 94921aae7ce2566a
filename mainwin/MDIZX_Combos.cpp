// The combo tools of the main window's control, and its small menus: the data menu, the help menu
// that the windows' help menus forward to, and Enter in the pricing-mode box.
#include "mainwin/MDIZX.h"

#include "bases/files/ForMainOnly_BaseConverter.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "core/CopyRight.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "core/Wendrix_Documents.h"
#include "mainwin/CurrentQuotation.h"
#include "mainwin/Customize.h"
#include "mainwin/ForMainOnly_Pending.h"
#include "mainwin/Log.h"
#include "mainwin/PersoMenu.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "quotefile/ForMainOnly_Repair.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/SelectTree.h"

#include <QFontDatabase>
#include <QRegularExpression>
#include <cmath>

using MainContext::CurrentView;
using MainContext::CurrentWindow;

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

bool Is(const ui::Tool& tool, const char* id) {
    return tool.ID() == QString::fromUtf8(id);
}

// The largest font size the sheets show, in points.
constexpr double MaxFontSize = 409;

// The font of a combo's text, as installed; the combo may hold a name typed by the user.
QString InstalledFont(const QString& text) {
    const QString name = text.trimmed();
    for (const QString& family : QFontDatabase::families())
        if (family.compare(name, Qt::CaseInsensitive) == 0)
            return family;
    throw basic::Error(basic::err::InvalidPropertyValue,
                       T("La police « ") + name + T(" » n'est pas installée sur cet ordinateur."));
}

// A size typed with the system's decimal separator, in points.
double FontSize(const QString& text) {
    QString local = text.trimmed();
    const bool number = !local.isEmpty() && (local.at(0).isDigit() || local.startsWith(DecimalSeparator));
    const double size = number ? Wendrix::LocalTextToDouble(local) : 0;
    if (!(size >= 1 && size <= MaxFontSize))
        throw basic::Error(basic::err::InvalidPropertyValue,
                           T("La taille « ") + text.trimmed() + T(" » n'est pas une taille de police valide."));
    return size;
}

// The font name (fontTool) or size of the combo given to the selection of a sheet, all of it at
// once: a text that is no font or no size changes nothing.
void SetSelectionFont(sheet::Workbook& book, bool fontTool, const QString& text) {
    sheet::FontChange change;
    if (fontTool)
        change.name = InstalledFont(text);
    else
        change.size20 = int(std::lround(FontSize(text) * 20));
    book.Formats().SetFont(change);
}

// The font combos on the bill: the designations of the task rows keep their fonts in the task
// memos (whole points), the grand-total zone refuses, the rest of the sheet takes the font at once.
void BillFont(Poste& window, bool fontTool, const QString& text) {
    PosteBill& bill = window.Bill();
    sheet::Workbook& book = bill.Book();
    const sheet::Font current = book.Formats().GetFont();
    const int zone = bill.InFreeArea();
    if (book.Col() <= 26 && zone == 0) {
        if (fontTool)
            bill.FormatCommands().AssignFonts(InstalledFont(text), int(std::lround(current.size20 / 20.0)), current.bold,
                             current.italic, current.underline, current.strikeout, current.color.value,
                             current.outline, current.shadow, 3);
        else
            bill.FormatCommands().AssignFonts(QString(31, QLatin1Char(' ')), basic::CInt(FontSize(text)), current.bold,
                             current.italic, current.underline, current.strikeout, current.color.value,
                             current.outline, current.shadow, 4);
        return;
    }
    if (zone == 2) {
        Wendrix::WarnSelectionOverlapsTotals();
        return;
    }
    SetSelectionFont(book, fontTool, text);
}

void FontCombo(Poste& window, QChar view, bool fontTool, const QString& text) {
    window.SetNeedToSave();
    try {
        if (view == u'B')
            BillFont(window, fontTool, text);
        else if (view == u'E' && window.State().EnvironBook)
            SetSelectionFont(*window.State().EnvironBook, fontTool, text);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "font combo:" << e.what();
        ui::MsgBox(e.Description(), ui::vbExclamation, QString());
    }
}

// The zoom of the bill or the environment: the percentage before the first "%" of the text,
// which the window's Timer6 applies once the combo's event has returned.
void ZoomCombo(Poste& window, QChar view, const QString& text) {
    if (view != u'B' && view != u'E')
        return;
    const QString trimmed = text.trimmed();
    const qsizetype percent = trimmed.indexOf(QLatin1Char('%'));
    if (percent < 0)
        return;
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)\\s*$"));
    const QRegularExpressionMatch match = number.match(trimmed.left(percent));
    if (!match.hasMatch())
        return;
    bool ok = false;
    const int value = match.captured(1).toInt(&ok);
    if (!ok || value < 10 || value > 400) {
        ui::MsgBox(T("Le zoom doit être compris entre 10 % et 400 %."), ui::vbExclamation, QString());
        return;
    }
    window.TempValZoom = int16_t(value);
    window.Timer6->SetEnabled(true);
}

// A sort key of the nomenclature: a build still running stops and is built again with the new
// key; the key already in force builds nothing.
void KeyCombo(Poste& window, int16_t& key, int index) {
    PosteState& state = window.State();
    if (state.TheNomInPaging) {
        state.ExitPaging = true;
        ui::DoEvents();
    } else if (key == index) {
        return;
    }
    key = int16_t(index);
    window.Timer11->SetEnabled(true);
}

} // namespace

void MDIZX::ToolBarsComboSelect(ui::Tool& tool) {
    // The pricing mode is not asked for while the windows are locked: its routine would lock them.
    if (Is(tool, "ID_Mode")) {
        if (WindowsLocked)
            return;
        ui::DoEvents();
        if (Poste* window = CurrentWindow())
            window->Environment().ECboModeCheck();
        return;
    }
    const QChar view = CurrentView();
    Poste* window = view == u'X' ? nullptr : CurrentWindow();
    if (!window)
        return;
    const int index = tool.ListIndex();
    if (Is(tool, "ID_GroupedStatus")) {
        if (view != u'N' || index < 0 || index > 2)
            return;
        ui::DoEvents();
        window->NomGroupTheRows = int16_t(index);
        window->Timer11->SetEnabled(true);
        window->State().ExitPaging = true;
        ui::DoEvents();
    } else if (Is(tool, "ID_Bookmark")) {
        ui::DoEvents();
        window->BuildUp().Cursor().TheBMKToReach = int16_t(index);
        window->Timer12->SetEnabled(true);
    } else if (Is(tool, "ID_KeyOne")) {
        KeyCombo(*window, window->TheKeyOne, index);
    } else if (Is(tool, "ID_KeyTwo")) {
        KeyCombo(*window, window->TheKeyTwo, index);
    } else if (Is(tool, "ID_SelectTheTree")) {
        PosteState& state = window->State();
        if (state.TheNomInPaging) {
            state.ExitPaging = true;
            ui::DoEvents();
        } else if (state.TheNomTreeSelector == PreviousNomTreeSelector) {
            return;
        }
        window->Timer11->SetEnabled(true);
    } else if (Is(tool, "ID_Font") || Is(tool, "ID_Size")) {
        FontCombo(*window, view, Is(tool, "ID_Font"), tool.Text());
    } else if (Is(tool, "ID_Zoom...")) {
        ZoomCombo(*window, view, tool.Text());
    }
}

void MDIZX::ToolBarsComboDropDown(ui::Tool& tool, bool& /*cancel*/) {
    if (!Is(tool, "ID_SelectTheTree") || WindowsLocked)
        return;
    Poste* window = CurrentWindow();
    if (!window)
        return;
    PreviousNomTreeSelector = window->State().TheNomTreeSelector;
    SelectTree dialog(*window, this);
    ui::ShowModal(dialog, *this);
}

void MDIZX::DataMenuItemClick(int item) {
    switch (item) {
    case 1:
        ForMainOnly::RunBaseConverter();
        break;
    case 3:
    case 4:
    case 5:
    case 6:
        ForMainOnly::RepairOrOptimizeFile(item - 2);
        break;
    case 7:
        ForMainOnly::ReindexQuotationFile();
        break;
    case 9:
        if (CurrentView() == u'M') {
            if (Poste* window = CurrentWindow())
                window->BuildUp().Commands().CallTheArticleBase();
        } else {
            BaseKindFilter = Localize::KeepLiteral(QStringLiteral("ANY"));
            bool direct = false;
            ForMainOnly::OpenDatabaseWindow(QString(), direct, this);
        }
        break;
    default:
        break;
    }
}

void MDIZX::MnuHelpItem_Click(int item) {
    if (item == 1)
        Wendrix::ShowHelpDocument();
    else if (item == 3)
        CopyRight::ShowAbout(this);
}

void MDIZX::CheckPricingModeOnEnter(int keyCode) {
    if (keyCode != 13 || WindowsLocked)
        return;
    ui::DoEvents();
    if (Poste* window = CurrentWindow())
        window->Environment().ECboModeCheck();
}

void MDIZX::ToolBarsCustomizeRequest(bool& cancel) {
    cancel = true;
    bool menusNext = false;
    {
        Customize dialog(*SSToolBarsMDIZX, this);
        ui::ShowModal(dialog, *this);
        menusNext = dialog.PersonalizeMenusNext;
    }
    if (!menusNext)
        return;
    {
        PersoMenu dialog(*SSToolBarsMDIZX, this);
        ui::ShowModal(dialog, *this);
    }
    RefreshMenus();
    UpdateMenusForContext(false);
}
