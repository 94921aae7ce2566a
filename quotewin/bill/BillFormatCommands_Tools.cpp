// The format bar's buttons and the colours. In view B a button acts directly where the user's
// format survives a rebuild (the free columns, the comment zone) and through the designation
// column elsewhere; in view E on the environment's selection where its zones allow it.
#include "quotewin/bill/BillFormatCommands.h"

#include "quotewin/bill/PosteBill.h"
#include "quotewin/shell/PosteState.h"

#include "core/Globals.h"
#include "core/ToolStates.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillCells.h"
#include "quotewin/bill/BillZones.h"
#include "quotewin/environment/EnvironGuards.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/shell/PosteEditTools.h"

#include <cmath>

namespace {

using namespace BillCells;

// The tool events off while a command sets tool states, back as they were on every way out.
struct ToolEventsOff {
    // Member initialisers run before the constructor's body, so the old value is taken before the
    // flag is cleared; a nested use notes false and puts false back.
    bool was = ToolEventsEnabled;
    ToolEventsOff() { ToolEventsEnabled = false; }
    ~ToolEventsOff() { ToolEventsEnabled = was; }
    ToolEventsOff(const ToolEventsOff&) = delete;
    ToolEventsOff& operator=(const ToolEventsOff&) = delete;
};

int ToolState(const char* id) {
    ui::ToolRegistry* bars = Poste::MainTools();
    ui::Tool* tool = bars ? core::ToolStates::DesignTool(*bars, PosteEditTools::L(id)) : nullptr;
    return tool ? tool->State() : 0;
}

void ShowError(const basic::Error& e) {
    ui::MsgBox(e.Description().isEmpty() ? QString::fromUtf8(e.what()) : e.Description(), ui::vbExclamation,
               QString());
}

// The direct path of view B: every range in the free columns, or a selection of the comment zone
// or across the totals (which the caller refuses with the overlap warning).
bool DirectPath(const sheet::Workbook& book, int zone) {
    // A non-zero zone counts as direct without a look at the ranges; the caller then picks out
    // zone 2, which gets the warning instead of the format.
    if (zone != 0)
        return true;
    for (const sheet::Range& r : book.Selections().Selection())
        if (!BillZones::InFreeColumns(BillZones::Ordered(r)))
            return false;
    // With no range the loop refuses nothing, so an empty selection is turned down here and goes
    // through the designation column.
    return !book.Selections().Selection().empty();
}

// The environment's selection when its zones let it change; nothing otherwise.
sheet::Workbook* EditableEnvironment(Poste& window) {
    sheet::Workbook* env = window.State().EnvironBook;
    if (!env || window.Environment().CheckEnvironSelectionEditable())
        return nullptr;
    return env;
}

// Turns a word such as "Bold" or "NoBold" into a change of one attribute. "NoBold" becomes
// "NOBOLD", the prefix sets on to false and mid(2) leaves "BOLD", so bold is set to false. An
// unknown word assigns no field.
sheet::FontChange AttributeChange(const QString& setWhat) {
    const QString what = setWhat.toUpper();
    const bool on = !what.startsWith(QLatin1String("NO"));
    const QString attribute = on ? what : what.mid(2);
    sheet::FontChange change;
    if (attribute == QLatin1String("BOLD"))
        change.bold = on;
    else if (attribute == QLatin1String("ITALIC"))
        change.italic = on;
    else if (attribute == QLatin1String("UNDERLINE"))
        change.underline = on;
    return change;
}

void MarkModified(Poste& window) {
    window.SetNeedToSave();
    window.SetNeedEnvirRefresh(true);
}

// Both tables are read with the same index and must stay in step: index 1 gives code 4 and
// ID_AlignRight. The codes are those UpdateAlignButtons compares with.
constexpr int kHorizontals[4] = {2, 4, 3, 7};
constexpr const char* kAlignTools[4] = {"ID_AlignLeft", "ID_AlignRight", "ID_Center", "ID_Fusionneretcentrer"};

} // namespace

// Deduces an edit from the erase tool being disabled; where the toolbar or the tool can't be
// found, no edit is assumed and the commands go on.
bool BillFormatCommands::EditInProgress() const {
    ui::ToolRegistry* bars = Poste::MainTools();
    ui::Tool* erase = bars ? core::ToolStates::DesignTool(*bars, PosteEditTools::L("ID_Effacer")) : nullptr;
    return erase && !erase->Enabled();
}

// Applies bold, italic or underline to the selection of the current view. setWhat drives the
// direct path and the environment; the designation path passes the states of the three buttons
// instead, so these must already show what is wanted when this is called.
void BillFormatCommands::TheToolFormat(const QString& setWhat) {
    state_.Journal(QStringLiteral("TheToolFormat(%1)").arg(setWhat));
    if (EditInProgress())
        return;
    // Declared outside the inner block so that the tool events stay off through UpdateFace and
    // DoEvents at the end.
    ToolEventsOff toolEvents;
    MarkModified(window_);
    {
        RecallGuard recall(state_.RunningRecall);
        try {
            const QString view = window_.TheWhereAmIStringValue;
            if (view == u'B') {
                PosteBill& bill = window_.Bill();
                sheet::Workbook& book = bill.Book();
                const sheet::Font font = book.Formats().GetFont();
                const bool bold = ToolState("ID_Bold") == 1;
                const bool italic = ToolState("ID_Italic") == 1;
                const bool underline = ToolState("ID_Underline") == 1;
                // Tells AssignFonts which attribute differs from the cell: 0 bold, 1 italic, 2
                // underline. The later test wins, so bold and italic both differing gives 1, and
                // no difference leaves 0.
                int changeWhat = 0;
                if (bold != font.bold)
                    changeWhat = 0;
                if (italic != font.italic)
                    changeWhat = 1;
                if (underline != font.underline)
                    changeWhat = 2;
                const ui::BusyCursor busy;
                const int zone = bill.InFreeArea();
                if (DirectPath(book, zone)) {
                    if (zone == 2)
                        Wendrix::WarnSelectionOverlapsTotals();
                    else
                        book.Formats().SetFont(AttributeChange(setWhat));
                } else {
                    // The size is passed in whole points: a size20 of 210 is 10.5 points and goes
                    // on as 11. Name, size, colour and the remaining attributes come from the
                    // present font, so that just the three buttons can alter it.
                    AssignFonts(font.name, int(std::lround(font.size20 / 20.0)), bold, italic, underline, font.strikeout,
                                book.Formats().Resolve(font.color), font.outline, font.shadow, changeWhat);
                }
            } else if (view == u'E') {
                if (sheet::Workbook* env = EditableEnvironment(window_)) {
                    EnvironGuards::ProtectionOff unprotected(*env, true);
                    env->Formats().SetFont(AttributeChange(setWhat));
                }
            }
        } catch (const basic::Error& e) {
            ShowError(e);
        }
    }
    // Reads the font back from the workbook, so the buttons show what the cell really has after a
    // refusal or an error as well.
    UpdateFace();
    ui::DoEvents();
}

void BillFormatCommands::ToolAlign(int index) {
    state_.Journal(QStringLiteral("ToolAlign(%1)").arg(index));
    if (EditInProgress() || index < 0 || index > 3)
        return;
    ToolEventsOff toolEvents;
    MarkModified(window_);
    try {
        const QString view = window_.TheWhereAmIStringValue;
        // Shows the chosen button at once; UpdateAlignButtons later sets the four from the cell's
        // real alignment, which also takes this back where the change was refused.
        PosteEditTools::WithTools(
            [&](core::ToolStates& tools) { tools.SetState(PosteEditTools::L(kAlignTools[index]), 1); });
        if (view == u'B') {
            PosteBill& bill = window_.Bill();
            sheet::Workbook& book = bill.Book();
            // Wrap, vertical and orientation are read so they can be handed back as they are: both
            // ways of applying take all four values and just the horizontal one is to change.
            const sheet::Alignment a = book.Formats().GetAlignment();
            const int zone = bill.InFreeArea();
            if (DirectPath(book, zone)) {
                if (zone == 2)
                    Wendrix::WarnSelectionOverlapsTotals();
                else
                    book.Formats().SetAlignment(kHorizontals[index], a.wrap, a.vertical, a.orientation);
            } else {
                ApplyAlignmentToSelection(kHorizontals[index], a.wrap, a.vertical, a.orientation);
            }
        } else if (view == u'E') {
            if (sheet::Workbook* env = EditableEnvironment(window_)) {
                const sheet::Alignment a = env->Formats().GetAlignment();
                EnvironGuards::ProtectionOff unprotected(*env, true);
                env->Formats().SetAlignment(kHorizontals[index], a.wrap, a.vertical, a.orientation);
            }
        }
        UpdateAlignButtons();
        if (window_.F1Book1(0) && window_.F1Book1(0)->isVisible())
            window_.GiveFocusTOActiveControl();
    } catch (const basic::Error& e) {
        ShowError(e);
    }
}

void BillFormatCommands::ToolFormatCell(int formatCell) {
    state_.Journal(QStringLiteral("ToolFormatCell(%1)").arg(formatCell));
    if (formatCell < 0 || formatCell > 3)
        return;
    const QString view = window_.TheWhereAmIStringValue;
    sheet::Workbook* target = nullptr;
    if (view == u'B') {
        PosteBill& bill = window_.Bill();
        // The gate comes before MarkModified, so a refused command leaves the save and refresh
        // flags alone.
        if (!GatePasses(Gate::G1, bill.Book().Selections().Selection(), bill.InFreeArea())) {
            ShowRefusal(Refusal::R1);
            return;
        }
        target = &bill.Book();
    } else if (view == u'E') {
        target = EditableEnvironment(window_);
    }
    if (!target || EditInProgress())
        return;
    MarkModified(window_);
    ToolEventsOff toolEvents;
    try {
        EnvironGuards::ProtectionOff unprotected(*target, true);
        switch (formatCell) {
        case 0:
            target->Formats().FormatCurrency();
            break;
        case 1:
            target->Formats().FormatPercent();
            break;
        case 2:
            target->Formats().FormatComma();
            break;
        default:
            target->Formats().FormatDate();
            break;
        }
    } catch (const basic::Error& e) {
        ShowError(e);
        return;
    }
    if (window_.F1Book1(0) && window_.F1Book1(0)->isVisible())
        window_.GiveFocusTOActiveControl();
}

void BillFormatCommands::imgAlign_Click(int index) {
    if (index < 0 || index > 3)
        return;
    MarkModified(window_);
    try {
        sheet::Workbook& book = window_.Bill().Book();
        const sheet::Alignment a = book.Formats().GetAlignment();
        // Not the order of kHorizontals: here index 1 is centre (3) and 2 is right (4), so the
        // indexes of this method and of ToolAlign can't be exchanged.
        constexpr int horizontals[4] = {2, 3, 4, 7};
        // Starts as false for an empty selection, which the loop alone would let through as all
        // free.
        bool allFree = !book.Selections().Selection().empty();
        for (const sheet::Range& r : book.Selections().Selection())
            allFree = allFree && BillZones::InFreeColumns(BillZones::Ordered(r));
        if (allFree)
            book.Formats().SetAlignment(horizontals[index], a.wrap, a.vertical, a.orientation);
        else
            ApplyAlignmentToSelection(horizontals[index], a.wrap, a.vertical, a.orientation);
        if (window_.F1Book1(0) && window_.F1Book1(0)->isVisible())
            window_.GiveFocusTOActiveControl();
    } catch (const basic::Error& e) {
        ShowError(e);
    }
}

// The flag has to be set before SetObjectColor, which reads it to choose between text (1) and fill
// (0) for cells.
void BillFormatCommands::lblTextColor_Click() {
    MarkModified(window_);
    TextOrFillColorFlag = 1;
    SetObjectColor(CurrentTextColorIndex);
}

void BillFormatCommands::lblFillColor_Click() {
    MarkModified(window_);
    TextOrFillColorFlag = 0;
    SetObjectColor(CurrentFillColorIndex);
}

void BillFormatCommands::SetObjectColor(int thePaletteEntry) {
    sheet::Workbook& book = window_.Bill().Book();
    const EnvironGuards::PaintingOff painting(book);
    const int32_t colour = book.Formats().PaletteEntry(thePaletteEntry);
    const bool text = TextOrFillColorFlag == 1;
    if (book.Objects().SelectedObjectCount() == 0 && book.Selections().SelectedRangeCount() != 0) {
        for (const sheet::Range& r : book.Selections().Selection())
            book.Formats().FormatRange(0, BillZones::Ordered(r), [&](sheet::CellFormat& f) {
                if (text) {
                    f.font.color = book.Formats().MakeColor(colour);
                } else {
                    // Pattern 0 has no fill for the foreground colour to show in, so it becomes 1;
                    // a cell that has a pattern keeps it and changes colour.
                    if (f.fill.pattern == 0)
                        f.fill.pattern = 1;
                    f.fill.foreground = book.Formats().MakeColor(colour);
                }
            });
        return;
    }
    // Selected objects are counted from 1. Each is worked on as a copy, so the change takes effect
    // when SetObject hands it back.
    for (int i = 1; i <= book.Objects().SelectedObjectCount(); ++i) {
        sheet::DrawingObject object = book.Objects().Object(book.Objects().SelectedObjectId(i));
        using Type = sheet::ObjectType;
        // The flag plays no part for objects: a line takes the colour as its line colour, the
        // listed shapes as their fill, and other types are left as they are.
        if (object.type == Type::Line)
            object.lineColor = colour;
        else if (object.type == Type::Rectangle || object.type == Type::Oval || object.type == Type::Arc ||
                 object.type == Type::Picture)
            object.fillColor = colour;
        else
            continue;
        book.Objects().SetObject(object);
    }
}
