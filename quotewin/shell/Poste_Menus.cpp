// The window's own menus (the numbered edit commands, the tools menu, the options, the help),
// the format bar that follows the active cell, and the troubleshooting switch of the splitter.
#include "quotewin/shell/Poste.h"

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
#include "quotewin/bill/PosteBill.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/options/OptionForm.h"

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

// The sheet whose in-cell edit a command of the view ends: the build-up sheet in M and N, the
// bill in A and B, the environment in E; none in T.
ui::SheetControl* EditedGrid(Poste& window) {
    const QString view = window.TheWhereAmIStringValue;
    if (view == u'M' || view == u'N')
        return Grid(window, 2);
    if (view == u'A' || view == u'B')
        return Grid(window, 0);
    if (view == u'E')
        return Grid(window, 1);
    return nullptr;
}

// The program's help menu: 1 the help contents, 3 the about box; the other items do nothing.
void MainHelpItem(int index) {
    if (index == 1) {
        Wendrix::ShowHelpDocument();
    } else if (index == 3) {
        core::MainWindowLink* main = core::MainWindow();
        CopyRight::ShowAbout(main ? main->Window() : nullptr);
    }
}

bool TrueValue(const QVariant& v) {
    return v.typeId() == QMetaType::Bool ? v.toBool() : v.toInt() != 0;
}

} // namespace

QString Poste::PopUpEditView(int index) {
    static const char* const views[] = {"A", "B", "M", "E"};
    return index >= 0 && index < 4 ? QString::fromLatin1(views[index]) : QString();
}

void Poste::PopUpEditItem_Click(int index) {
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3:
        MenuStrip(PopUpEditView(index));
        break;
    case 7:
        bill_->CutMnu_Click();
        break;
    case 8:
        bill_->CopyMnu_Click();
        break;
    case 9:
        bill_->PasteMnu_Click();
        break;
    case 10:
        bill_->DeleteMnu_Click();
        break;
    case 12:
        bill_->InsertMnu_Click();
        break;
    case 13:
        bill_->KillMnu_Click();
        break;
    case 15:
        bill_->FontMnu_Click();
        break;
    case 16:
        bill_->AlignMnu_Click();
        break;
    case 17:
        bill_->ColumnWidth();
        break;
    case 18:
        bill_->RowHeightMnu_Click();
        break;
    case 19:
        // The tax and euro lines come with the bill's own editing.
        qCWarning(lcQuotewin) << "edit menu: the tax and euro lines dialog is not available";
        break;
    default:
        break;
    }
    GiveFocusTOActiveControl();
}

void Poste::MnuToolsItem_Click(int index) {
    switch (index) {
    case 1:
        ForMainOnly::ShowManagementForm();
        break;
    case 2:
        ForMainOnly::DeleteManagementData();
        break;
    case 3:
        qCWarning(lcQuotewin) << "tools menu: the price-schedule check is not available";
        break;
    case 4: {
        ui::SetBusyCursor(true);
        // The first task in screen order says whether its prices were computed; the task cursor
        // keeps the index it was on.
        bool wrong = GlobalPVIsWrong;
        const db::RecordsetPtr& tasks = state_.WPRCloneRecordset;
        QString index;
        if (tasks) {
            index = tasks->Index();
            try {
                tasks->SetIndex(QStringLiteral("ScreenIndex"));
                tasks->MoveFirst();
                if (!tasks->EOF_())
                    wrong = wrong || TrueValue(tasks->Fields(QStringLiteral("WPRDataIsWrong")).Value());
            } catch (const basic::Error& e) {
                qCWarning(lcQuotewin) << "tools menu: the first task was not read:" << e.what();
            }
            if (tasks->Index() != index)
                tasks->SetIndex(index);
        }
        ui::SetBusyCursor(false);
        if (wrong) {
            ui::MsgBox(Localize::TranslateText(QStringLiteral(
                           "Lancez un recalcul des prix de vente avant de créer une base de groupe "
                           "spécifique à un devis.")),
                       ui::vbCritical, QString());
            return;
        }
        qCWarning(lcQuotewin) << "tools menu: building a group base is not available";
        break;
    }
    default:
        break;
    }
}

void Poste::OptionMenu() {
    if (ui::SheetControl* grid = EditedGrid(*this))
        grid->CancelCellEdit();
    {
        ui::WindowLockGuard lock(ForMainOnly::EnableAllWindows);
        OptionForm form(this);
        ui::ShowModal(form, *this);
        if (state_.BillBook->Sheet() == 1 && ForMainOnly::ShowShareAndSimColumns)
            ForMainOnly::ShowShareAndSimColumns();
    }
    try {
        Form_Resize();
    } catch (const std::exception& e) {
        qCDebug(lcQuotewin) << "options: the window was not laid out again:" << e.what();
    }
    GiveFocusTOActiveControl();
}

// --- The format bar

namespace {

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

void Poste::UpdateFace() {
    SetFormatTools(*this, [](core::ToolStates& tools, const sheet::Workbook* book) {
        const sheet::Font font = book ? book->GetFont() : sheet::Font{};
        tools.SetState(QStringLiteral("ID_Bold"), font.bold ? 1 : 0);
        tools.SetState(QStringLiteral("ID_Italic"), font.italic ? 1 : 0);
        tools.SetState(QStringLiteral("ID_Underline"), font.underline ? 1 : 0);
    });
}

void Poste::UpdateCBOFontAndSize() {
    SetFormatTools(*this, [](core::ToolStates& tools, const sheet::Workbook* book) {
        QString name = BlankFontName;
        QString size = QStringLiteral("0");
        if (book) {
            const sheet::Font font = book->GetFont();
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

void Poste::UpdateAlignButtons() {
    SetFormatTools(*this, [](core::ToolStates& tools, const sheet::Workbook* book) {
        const int horizontal = book ? book->GetAlignment().horizontal : 0;
        const std::pair<const char*, int> buttons[] = {
            {"ID_AlignLeft", 2}, {"ID_Center", 3}, {"ID_AlignRight", 4}, {"ID_Fusionneretcentrer", 7}};
        for (const auto& [id, code] : buttons)
            tools.SetState(QString::fromLatin1(id), horizontal == code ? 1 : 0);
    });
}

void Poste::ShowNames() {
    // The task sheet has no format of its own to show.
    if (state_.BillBook->Sheet() == 1)
        return;
    UpdateCBOFontAndSize();
    UpdateFace();
    UpdateAlignButtons();
    if (BordereauFirstFocusPending == 1) {
        BordereauFirstFocusPending = 2;
        if (isVisible())
            GiveFocusTOActiveControl();
    }
}

void Poste::RefreshFormatToolbar() {
    if (environment_->EnvironImportRunning || !EnvironFocusedOnce)
        return;
    UpdateCBOFontAndSize();
    UpdateFace();
    UpdateAlignButtons();
    if (EnvironFirstFocusPending == 1) {
        EnvironFirstFocusPending = 2;
        if (isVisible())
            EGiveFocusToGrid();
    }
}

// --- The troubleshooting switch

void Poste::Frame3_DblClick() {
    sheet::Workbook& book = *state_.BillBook;
    const int active = book.Sheet();
    const bool activating = book.ColHidden(TechnicalColumn, active);
    if (activating &&
        ui::MsgBox(Localize::TranslateText(QStringLiteral("Activer les outils de dépannage ?")), ui::vbYesNo,
                   Localize::TranslateText(QStringLiteral("Dépannage"))) != ui::vbYes)
        return;
    ui::SheetControl* grid = Grid(*this, 0);
    if (grid)
        grid->setVisible(false);
    SSPanel2->setVisible(false);
    Text2->setVisible(false);
    for (const int sheetIndex : {active, active == 1 ? 2 : 1}) {
        if (sheetIndex > book.NumSheets())
            continue;
        if (sheetIndex == 1)
            book.SetHeadingsShown(activating, activating, sheetIndex);
        // The task sheet ends before its technical columns: it is widened to show them.
        const int last = std::max(book.MaxCol(sheetIndex), book.LastDataColumn(sheetIndex));
        if (last < TechnicalColumn)
            continue;
        if (activating && book.MaxCol(sheetIndex) < last)
            book.SetMaxCol(last, sheetIndex);
        book.SetColHidden(TechnicalColumn, last, !activating, sheetIndex);
    }
    if (grid) {
        grid->setVisible(true);
        grid->SetShowTabs(false);
        grid->SetSelectionDisplay(1);
    }
}

// --- The help and screen menus

void Poste::MnuHelpItem_Click(int index) {
    MainHelpItem(index);
}

void Poste::MMnuHelpItem_Click(int index) {
    if (ui::SheetControl* grid = Grid(*this, 2))
        grid->CancelCellEdit();
    MainHelpItem(index);
}

void Poste::MnuScreenItem_Click(int index) {
    ScreenMenu(index);
}

void Poste::ScreenMenu(int /*index*/) {}
