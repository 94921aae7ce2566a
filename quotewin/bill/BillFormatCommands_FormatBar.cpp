// The format bar that follows the active cell of the bill or of the environment, and the
// troubleshooting switch of the splitter that shows the bill's technical columns.
#include "quotewin/bill/BillFormatCommands.h"

#include "quotewin/bill/PosteBill.h"

#include "core/CopyRight.h"
#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/ToolStates.h"
#include "core/Wendrix_Documents.h"
#include "management/ManagementForm.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/ForMainOnly_Management.h"
#include "quotefile/MainMenuLink.h"
#include "quotefile/forms/Sharing.h"
#include "quotewin/Log.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/options/OptionForm.h"
#include "quotewin/shell/Poste.h"

namespace {

const QString FontTool = QStringLiteral("ID_Font");
const QString SizeTool = QStringLiteral("ID_Size");
// What the font combo shows where no cell gives the format.
const QString BlankFontName = QString(31, u' ');
constexpr int TechnicalColumn = 10;

ui::ToolRegistry* MainBars() {
    MainMenuLink* menus = MainMenus();
    return menus ? menus->MainTools() : nullptr;
}

ui::SheetControl* Grid(Poste& window, int index) {
    return qobject_cast<ui::SheetControl*>(window.F1Book1(index));
}

// The workbook whose active cell the format bar shows: the bill in view B, the environment in E.
const sheet::Workbook* FormatSource(const Poste& window) {
    const QString view = window.TheWhereAmIStringValue;
    if (view == u'B')
        return window.State().BillBook;
    if (view == u'E')
        return window.State().EnvironBook;
    return nullptr;
}

// Sets the format tools with the tool events off and the toolbars drawn once; in view E while
// the pricing mode changes nothing is set (the change gives the tool events back itself).
template <typename Set> void SetFormatTools(const Poste& window, Set set) {
    ui::ToolRegistry* bars = MainBars();
    if (!bars)
        return;
    core::ToolStates tools(*bars);
    if (window.TheWhereAmIStringValue == u'E' && window.ModeChangeRunning)
        return;
    set(tools, FormatSource(window));
}

} // namespace

void BillFormatCommands::UpdateFace() {
    SetFormatTools(window_, [](core::ToolStates& tools, const sheet::Workbook* book) {
        const sheet::Font font = book ? book->Formats().GetFont() : sheet::Font{};
        tools.SetState(QStringLiteral("ID_Bold"), font.bold ? 1 : 0);
        tools.SetState(QStringLiteral("ID_Italic"), font.italic ? 1 : 0);
        tools.SetState(QStringLiteral("ID_Underline"), font.underline ? 1 : 0);
    });
}

void BillFormatCommands::UpdateCBOFontAndSize() {
    SetFormatTools(window_, [](core::ToolStates& tools, const sheet::Workbook* book) {
        QString name = BlankFontName;
        QString size = QStringLiteral("0");
        if (book) {
            const sheet::Font font = book->Formats().GetFont();
            name = font.name;
            // The engine keeps sizes in twentieths of a point.
            size = QString::number(font.size20 / 20.0);
        }
        if (ui::Tool* tool = tools.Tool(FontTool))
            tool->SetText(name);
        if (ui::Tool* tool = tools.Tool(SizeTool))
            tool->SetText(size);
    });
}

void BillFormatCommands::UpdateAlignButtons() {
    SetFormatTools(window_, [](core::ToolStates& tools, const sheet::Workbook* book) {
        const int horizontal = book ? book->Formats().GetAlignment().horizontal : 0;
        const std::pair<const char*, int> buttons[] = {
            {"ID_AlignLeft", 2}, {"ID_Center", 3}, {"ID_AlignRight", 4}, {"ID_Fusionneretcentrer", 7}};
        for (const auto& [id, code] : buttons)
            tools.SetState(QString::fromLatin1(id), horizontal == code ? 1 : 0);
    });
}

void BillFormatCommands::ShowNames() {
    // The task sheet has no format of its own to show.
    if (state_.BillBook->Sheet() == 1)
        return;
    UpdateCBOFontAndSize();
    UpdateFace();
    UpdateAlignButtons();
    if (window_.BordereauFirstFocusPending == 1) {
        window_.BordereauFirstFocusPending = 2;
        if (window_.isVisible())
            window_.GiveFocusTOActiveControl();
    }
}

void BillFormatCommands::RefreshFormatToolbar() {
    if (window_.Environment().EnvironImportRunning || !window_.EnvironFocusedOnce)
        return;
    UpdateCBOFontAndSize();
    UpdateFace();
    UpdateAlignButtons();
    if (window_.EnvironFirstFocusPending == 1) {
        window_.EnvironFirstFocusPending = 2;
        if (window_.isVisible())
            window_.EGiveFocusToGrid();
    }
}

void BillFormatCommands::Frame3_DblClick() {
    sheet::Workbook& book = *state_.BillBook;
    const int active = book.Sheet();
    const bool activating = book.Layout().ColHidden(TechnicalColumn, active);
    if (activating &&
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Activer les outils de dépannage ?")), ui::vbYesNo,
                   Localize::TranslateText(QStringLiteral("Dépannage"))) != ui::vbYes)
        return;
    ui::SheetControl* grid = Grid(window_, 0);
    if (grid)
        grid->setVisible(false);
    window_.SSPanel2->setVisible(false);
    window_.Text2->setVisible(false);
    for (const int sheetIndex : {active, active == 1 ? 2 : 1}) {
        if (sheetIndex > book.NumSheets())
            continue;
        if (sheetIndex == 1)
            book.Display().SetHeadingsShown(activating, activating, sheetIndex);
        // The task sheet ends before its technical columns: it is widened to show them.
        const int last = std::max(book.MaxCol(sheetIndex), book.LastDataColumn(sheetIndex));
        if (last < TechnicalColumn)
            continue;
        if (activating && book.MaxCol(sheetIndex) < last)
            book.SetMaxCol(last, sheetIndex);
        book.Layout().SetColHidden(TechnicalColumn, last, !activating, sheetIndex);
    }
    if (grid) {
        grid->setVisible(true);
        grid->Display().SetShowTabs(false);
        grid->Display().SetSelectionDisplay(1);
    }
}
