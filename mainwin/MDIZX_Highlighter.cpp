// The highlighter ("Stabilo") on the bill of the current quotation: what the user drew with a
// marker becomes a mark once the drawing has ended.
#include "mainwin/MDIZX.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "mainwin/Log.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/objects/ObjectCommands.h"
#include "platform/ui/sheetcontrol/objects/ObjectGeometry.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/shell/Poste.h"
#include "quotewin/tree/PosteTree.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// The bill of quantities: its marks are rectangles, copies of the six templates the sheet keeps
// with the ids 1 to 6, one per marker; a mark always has a higher id.
constexpr int MarkSheet = 2;
constexpr int TemplateCount = 6;
constexpr int EraserMarker = 7;
constexpr int MostMarksErased = 100;
// A mark drawn as a thin line is widened so that it can still be seen and hit.
constexpr double LeastMarkWidth = 0.1;
constexpr double LeastMarkHeight = 0.5;
constexpr int MarkerPattern = 2;
constexpr int32_t White = 0xFFFFFF;

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

// True when the sheet's first six objects are the templates 1 to 6, in that order.
bool TemplatesInPlace(const sheet::Workbook& book) {
    int found = 0;
    try {
        int id = book.Objects().FirstObjectId(MarkSheet);
        for (int expected = 1; expected <= TemplateCount && id; ++expected) {
            if (id == expected)
                ++found;
            id = book.Objects().NextObjectId(id, MarkSheet);
        }
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "highlighter: walking the bill's objects:" << e.what();
    }
    return found == TemplateCount;
}

// The marks whose area covers a cell, with a column and a row of slack on their far sides.
std::vector<int> MarksAt(const sheet::Workbook& book, int row, int col) {
    std::vector<int> ids;
    try {
        for (int id = book.Objects().FirstObjectId(MarkSheet); id && int(ids.size()) < MostMarksErased;
             id = book.Objects().NextObjectId(id, MarkSheet)) {
            if (id <= TemplateCount)
                continue;
            const ui::ObjectPosition p = ui::GetObjectPosition(book, id, MarkSheet);
            if (p.x1 <= col && col <= p.x2 + 1 && p.y1 <= row && row <= p.y2 + 1)
                ids.push_back(id);
        }
    } catch (const basic::Error& e) {
        // What was collected is still erased.
        qCWarning(lcMainwin) << "highlighter: walking the marks:" << e.what();
    }
    return ids;
}

// The mark of `marker` over what the user drew: a copy of the marker's template made in the
// workbook itself, never through the system clipboard, which stays the user's.
void PlaceMark(sheet::Workbook& book, int marker) {
    const int drawn =
        book.Objects().SelectedObjectCount(MarkSheet) > 0 ? book.Objects().SelectedObjectId(1, MarkSheet) : 0;
    // A template is never taken for a drawing: it would be deleted below.
    const std::optional<ui::ObjectPosition> area =
        drawn > TemplateCount ? std::optional(ui::GetObjectPosition(book, drawn, MarkSheet)) : std::nullopt;
    if (!area || area->x1 <= 0 || area->y1 <= 0 || area->x2 <= 0 || area->y2 <= 0) {
        ui::MsgBox(
            T(QStringLiteral("Pour tracer une zone, choissez un marqueur et tracez une zone rectangulaire en "
                             "maintenant la souris enfoncée.")),
            ui::vbInformation, QString());
        return;
    }
    book.SetRepaint(false);
    book.Objects().DeleteObject(drawn, MarkSheet);
    int mark = 0;
    try {
        mark = ui::CopyObject(book, MarkSheet, marker, book, MarkSheet);
        sheet::DrawingObject copy = book.Objects().Object(mark, MarkSheet);
        // The templates may be kept out of sight; their marks never are.
        copy.visible = true;
        book.Objects().SetObject(copy, MarkSheet);
        ui::SetObjectPosition(book, mark, area->x1, area->y1, std::max(area->x2, area->x1 + LeastMarkWidth),
                              std::max(area->y2, area->y1 + LeastMarkHeight), MarkSheet);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "highlighter: the mark cannot be placed:" << e.what();
        // Nothing half-drawn stays.
        if (mark && book.Objects().HasObject(mark, MarkSheet))
            book.Objects().DeleteObject(mark, MarkSheet);
        ui::MsgBox(T(QStringLiteral("La zone sélection est trop grande pour le Stabilo !")), ui::vbCritical);
    }
}

void FocusBill(Poste& window) {
    if (QWidget* grid = window.F1Book1(0))
        grid->setFocus(Qt::OtherFocusReason);
}

void MarkBillOfQuantities(Poste& window, sheet::Workbook& book, int marker) {
    PosteState& state = window.State();
    const bool recall = state.RunningRecall;
    if (!TemplatesInPlace(book)) {
        book.SetRepaint(false);
        for (int i = book.Objects().SelectedObjectCount(MarkSheet); i >= 1; --i)
            if (const int id = book.Objects().SelectedObjectId(i, MarkSheet); id > TemplateCount)
                book.Objects().DeleteObject(id, MarkSheet);
        ui::MsgBox(
            T(QStringLiteral("Votre devis doit être réindexé pour utiliser la fonction de marquage !")),
            ui::vbCritical, QString());
    } else {
        // The sheet's events would take the changes of the objects for the user's.
        state.RunningRecall = true;
        if (marker == EraserMarker) {
            ui::SetBusyCursor(true);
            const std::vector<int> marks = MarksAt(book, book.Row(MarkSheet), book.Col(MarkSheet));
            ui::SetBusyCursor(false);
            for (int id : marks)
                book.Objects().DeleteObject(id, MarkSheet);
        } else {
            PlaceMark(book, marker);
        }
    }
    ForMainOnly::EndStabiloMode();
    book.SetRepaint(true);
    book.Objects().ClearObjectSelection(MarkSheet);
    book.Selections().SetSelection(book.Row(MarkSheet), book.Col(MarkSheet), book.Row(MarkSheet),
                                   book.Col(MarkSheet), MarkSheet);
    FocusBill(window);
    state.RunningRecall = recall;
    if (marker != EraserMarker)
        window.Tree().ResetTreePosition(false, false);
    book.SetRepaint(true);
}

// On the task sheet a marker colours the first four columns of the selected rows.
void MarkTaskRows(Poste& window, sheet::Workbook& book, int marker) {
    PosteState& state = window.State();
    state.RunningRecall = true;
    const sheet::Range first = book.Selections().Selection().front();
    book.Selections().SetSelection(first.row1, 1, first.row2, 4);
    const int32_t color = MDIZX::MarkerColor(marker);
    if (color >= 0)
        book.Formats().SetPattern(MarkerPattern, color, White);
    else
        book.Formats().SetPattern(0, White, White);
    ForMainOnly::EndStabiloMode();
    book.Selections().SetSelection(first.row1, first.col1, first.row1, first.col1);
    book.SetRepaint(true);
    state.RunningRecall = false;
    try {
        window.Tree().ResetTreePosition(false, false);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "highlighter: the tree does not follow the bill:" << e.what();
    }
    FocusBill(window);
    book.SetRepaint(true);
}

} // namespace

int32_t MDIZX::MarkerColor(int marker) {
    // Lavender, cyan, yellow, red, green and magenta. These are the markers' own colours: the
    // options' highlighting of selling prices has a table of its own.
    static constexpr int32_t colors[TemplateCount] = {15634355, 16776960, 1048575, 255, 1048335, 16711935};
    return marker >= 1 && marker <= TemplateCount ? colors[marker - 1] : -1;
}

void MDIZX::StartHighlighterTimer() {
    StabiloTimer->SetEnabled(true);
}

void MDIZX::StabiloTimer_Timer() {
    // The marking waits for the end of a recalculation of the build-up sheets.
    if (ForMainOnly::RecalcRunning())
        return;
    StabiloTimer->SetEnabled(false);
    const int marker = HighlighterColor;
    auto* window = dynamic_cast<Poste*>(ForMainOnly::CurrentQuotationWindow());
    if (!window || !window->State().BillBook) {
        ForMainOnly::EndStabiloMode();
        return;
    }
    sheet::Workbook& book = *window->State().BillBook;
    const bool recall = window->State().RunningRecall;
    try {
        if (book.Sheet() == MarkSheet)
            MarkBillOfQuantities(*window, book, marker);
        else
            MarkTaskRows(*window, book, marker);
    } catch (const basic::Error& e) {
        qCWarning(lcMainwin) << "highlighter:" << e.what();
        window->State().RunningRecall = recall;
        ForMainOnly::EndStabiloMode();
        book.SetRepaint(true);
    }
}
