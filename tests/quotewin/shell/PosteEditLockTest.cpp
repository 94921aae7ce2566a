#include "tests/quotewin/shell/QuotationWindowFixture.h"

#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/TabStrip.h"

namespace {

const QStringList ViewTools = {
    QStringLiteral("ID_Gestionnairedeposte"), QStringLiteral("ID_Reorganiser"),
    QStringLiteral("ID_Bordereau"),           QStringLiteral("ID_Minutes"),
    QStringLiteral("ID_Nomenclatures"),       QStringLiteral("ID_Feuilled'environnement")};
const QStringList LockedTools = {QStringLiteral("ID_Copy"),        QStringLiteral("ID_ButtonCopy"),
                                 QStringLiteral("ID_Effacer"),     QStringLiteral("ID_Paste"),
                                 QStringLiteral("ID_ButtonPaste"), QStringLiteral("ID_Cut"),
                                 QStringLiteral("ID_CopyCell"),    QStringLiteral("ID_PasteCell"),
                                 QStringLiteral("ID_Insérer"),     QStringLiteral("ID_Détruire")};
const QStringList NewTaskTools = {QStringLiteral("ID_Nouveauposte"), QStringLiteral("ID_Nouveausous-poste")};

// The edit tools while a cell of the bill, the environment or the build-up sheet is typed, on a
// quotation of two chapters of three tasks opened in its window, through the sheet controls' own
// edit events.
class PosteEditLockTest : public testsupport::QuotationWindowFixture {
protected:
    // Every tool of the lists enabled, so that a release shows what it enables and nothing more.
    void EnableAll() {
        for (const QStringList* ids : {&ViewTools, &LockedTools, &NewTaskTools})
            for (const QString& id : *ids)
                Tool(id).SetEnabled(true);
        for (const char* id : {"ID_ReplaceByReference", "ID_Annuler"})
            Tool(QString::fromUtf8(id)).SetEnabled(false);
    }
    QStringList Disabled(const QStringList& ids) {
        QStringList disabled;
        for (const QString& id : ids)
            if (!Tool(id).Enabled())
                disabled << id;
        return disabled;
    }
    QStringList Enabled(const QStringList& ids) {
        QStringList enabled;
        for (const QString& id : ids)
            if (Tool(id).Enabled())
                enabled << id;
        return enabled;
    }
    // An edit of a cell of the view's sheet that the start of an edit accepts, started through
    // its control: a designation of the bill (a task's row), an unprotected cell of the
    // environment, the description of the build-up sheet's line (the nomenclature's rows name
    // their line as the build-up sheet's do).
    void StartEdit(int grid) {
        struct Cell {
            int row, col;
        };
        const Cell cells[] = {{7, 2}, {12, 3}, {4, 4}};
        const Cell cell = cells[grid];
        sheet::Workbook& book = Grid(grid).Book();
        book.Protection().SetProtected(false);
        book.Formats().FormatRange(0, sheet::Range::Cell(cell.row, cell.col),
                                   [](sheet::CellFormat& f) { f.locked = false; });
        if (grid == 2 && w_->TheWhereAmIStringValue == QLatin1String("N")) {
            book.SetTextSRC(0, cell.row, 2, w_->State().BillBook->TextSRC(1, 5, 10));
            book.SetNumberSRC(0, cell.row, 3, 1);
        }
        book.SetActiveCell(cell.row, cell.col);
        Grid(grid).Editing().StartCellEdit();
        ASSERT_TRUE(Grid(grid).Editing().EditInProgress());
    }
    // After an edit, whatever its end: the tab strip usable, the view's own tool off and the five
    // other view tools on.
    void ExpectViewToolsAfterEdit(const QString& view) {
        EXPECT_TRUE(w_->TabStrip1[1]->isEnabled()) << qPrintable(view);
        const qsizetype shown = QStringLiteral("ATBMNE").indexOf(view);
        QStringList others = ViewTools;
        others.removeAt(shown);
        EXPECT_EQ(Disabled(ViewTools), QStringList{ViewTools[shown]}) << qPrintable(view);
        EXPECT_EQ(Enabled(ViewTools), others) << qPrintable(view);
    }

    // The environment's general sheet and its labour and supply sheets, as far as the coefficients
    // of their kinds need them.
    sheet::Workbook& EnvironmentSheets() {
        sheet::Workbook& env = *w_->State().EnvironBook;
        if (env.NumSheets() < 4)
            env.SetNumSheets(4);
        env.SetSheetName(2, QStringLiteral("Parametres"));
        env.SetNumberSRC(2, 10, 3, 1.3);
        return env;
    }
};

// The start of an edit locks the clipboard, insert and delete tools, the six view tools and the
// tab strip (so no view switch can run), and on the bill the new-task tools too.
TEST_F(PosteEditLockTest, StartOfAnEditLocksTheToolsAndTheViewSwitch) {
    struct Case {
        const char* view;
        int grid;
        bool newTaskLocked;
    };
    const Case cases[] = {{"B", 0, true}, {"A", 0, true}, {"E", 1, false}, {"M", 2, false}};
    for (const Case& c : cases) {
        w_->MenuStrip(QString::fromLatin1(c.view));
        EnableAll();
        StartEdit(c.grid);
        EXPECT_EQ(Disabled(LockedTools), LockedTools) << c.view;
        EXPECT_EQ(Disabled(ViewTools), ViewTools) << c.view;
        EXPECT_EQ(Disabled(NewTaskTools), c.newTaskLocked ? NewTaskTools : QStringList{}) << c.view;
        EXPECT_FALSE(w_->TabStrip1[1]->isEnabled()) << c.view;
        Grid(c.grid).Editing().CancelCellEdit();
        ExpectViewToolsAfterEdit(QString::fromLatin1(c.view));
    }
}

// Each way an edit ends enables its own list of tools.
TEST_F(PosteEditLockTest, EachEndOfAnEditReleasesItsOwnTools) {
    const QString all =
        QStringLiteral("ID_Effacer ID_Copy ID_ReplaceByReference ID_ButtonCopy ID_Paste "
                       "ID_ButtonPaste ID_Cut ID_CopyCell ID_PasteCell ID_Insérer ID_Détruire "
                       "ID_Annuler ID_Nouveauposte ID_Nouveausous-poste");
    const QStringList watched = all.split(u' ');
    struct Case {
        const char* name;
        const char* view;
        int grid;
        int billSheet;
        bool accept;
        const char* enabled;
    };
    const Case cases[] = {
        {"build-up end", "M", 2, 0, true,
         "ID_Effacer ID_Copy ID_ReplaceByReference ID_ButtonCopy ID_Paste ID_ButtonPaste ID_Cut ID_CopyCell "
         "ID_PasteCell ID_Insérer ID_Détruire ID_Annuler"},
        {"task-sheet end", "A", 0, 1, true, "ID_Effacer ID_Nouveauposte ID_Nouveausous-poste"},
        {"bill end", "B", 0, 2, true,
         "ID_Effacer ID_Copy ID_ButtonCopy ID_Paste ID_ButtonPaste ID_Cut ID_Insérer ID_Détruire "
         "ID_Nouveauposte "
         "ID_Nouveausous-poste"},
        {"environment end", "E", 1, 0, true,
         "ID_Effacer ID_Copy ID_ButtonCopy ID_Paste ID_ButtonPaste ID_Cut ID_Insérer ID_Détruire"},
        {"cancel in the build-up", "M", 2, 0, false,
         "ID_Effacer ID_Copy ID_ReplaceByReference ID_ButtonCopy ID_Paste ID_ButtonPaste ID_Cut ID_CopyCell "
         "ID_PasteCell ID_Insérer ID_Détruire"},
        // The task sheet has nothing to cut.
        {"cancel on the task sheet", "A", 0, 1, false,
         "ID_Effacer ID_Copy ID_ButtonCopy ID_Paste ID_ButtonPaste ID_Insérer ID_Détruire ID_Nouveauposte "
         "ID_Nouveausous-poste"},
        {"cancel on the bill", "B", 0, 2, false,
         "ID_Effacer ID_Copy ID_ButtonCopy ID_Paste ID_ButtonPaste ID_Cut ID_Insérer ID_Détruire "
         "ID_Nouveauposte "
         "ID_Nouveausous-poste"},
        {"cancel in the environment", "E", 1, 0, false,
         "ID_Effacer ID_Copy ID_ReplaceByReference ID_ButtonCopy ID_Paste ID_ButtonPaste ID_Cut ID_CopyCell "
         "ID_PasteCell ID_Insérer ID_Détruire"},
    };
    for (const Case& c : cases) {
        w_->MenuStrip(QString::fromLatin1(c.view));
        if (c.billSheet) {
            ASSERT_EQ(w_->State().BillBook->Sheet(), c.billSheet) << c.name;
        }
        EnableAll();
        StartEdit(c.grid);
        // Everything the releases enable starts disabled.
        for (const QString& id : watched)
            Tool(id).SetEnabled(false);
        if (c.accept)
            Grid(c.grid).Editing().FinishCellEdit();
        else
            Grid(c.grid).Editing().CancelCellEdit();
        EXPECT_FALSE(Grid(c.grid).Editing().EditInProgress()) << c.name;
        EXPECT_EQ(Enabled(watched), QString::fromUtf8(c.enabled).split(u' ')) << c.name;
        ExpectViewToolsAfterEdit(QString::fromLatin1(c.view));
    }
}

// The nomenclature has nothing to erase, and the end of a task-sheet edit gives the erase tool
// back only when it was enabled before.
TEST_F(PosteEditLockTest, EraseToolComesBackOnlyWhereItWas) {
    w_->MenuStrip(QStringLiteral("N"));
    EnableAll();
    StartEdit(2);
    Grid(2).Editing().FinishCellEdit();
    EXPECT_FALSE(Tool(QStringLiteral("ID_Effacer")).Enabled());
    ExpectViewToolsAfterEdit(QStringLiteral("N"));

    w_->MenuStrip(QStringLiteral("A"));
    for (const bool before : {false, true}) {
        EnableAll();
        Tool(QStringLiteral("ID_Effacer")).SetEnabled(before);
        StartEdit(0);
        Grid(0).Editing().FinishCellEdit();
        EXPECT_EQ(Tool(QStringLiteral("ID_Effacer")).Enabled(), before);
    }
}

// Escape in the environment leaves insert and delete as the environment's lock says.
TEST_F(PosteEditLockTest, CancelInTheEnvironmentFollowsItsLock) {
    w_->MenuStrip(QStringLiteral("E"));
    for (const bool locked : {true, false}) {
        w_->EnvironIsLocked = locked;
        EnableAll();
        StartEdit(1);
        EXPECT_TRUE(w_->EnvironEditInProgress);
        Grid(1).Editing().CancelCellEdit();
        EXPECT_FALSE(w_->EnvironEditInProgress);
        EXPECT_EQ(Tool(QStringLiteral("ID_Insérer")).Enabled(), !locked) << locked;
        EXPECT_EQ(Tool(QStringLiteral("ID_Détruire")).Enabled(), !locked) << locked;
        ExpectViewToolsAfterEdit(QStringLiteral("E"));
    }
}

// A coefficient the key press prepared as forced gets its calculated formula and colours back
// when the edit is cancelled: on the labour sheet, and on the supply sheet in pricing mode 1.
TEST_F(PosteEditLockTest, CancelledCoefficientEditGetsItsCalculatedCoefficientBack) {
    w_->MenuStrip(QStringLiteral("E"));
    sheet::Workbook& env = EnvironmentSheets();
    const QString general = env.SheetName(2);
    struct Case {
        int sheet;
        int pvMode;
        bool prepared;
        bool restored;
        int coeff, margin, forced;
        const char* formula;
    };
    const Case cases[] = {
        {3, 1, true, true, 10, 9, 15, "IF(C7<>0,K7/C7,%1!C10)"},
        {4, 1, true, true, 8, 7, 13, "IF(C7<>0,I7/C7,%1!C10)"},
        {4, 2, true, false, 8, 7, 13, nullptr},
        {3, 1, false, false, 10, 9, 15, nullptr},
    };
    for (const Case& c : cases) {
        env.SetSheet(c.sheet);
        env.Protection().SetProtected(false);
        w_->PVMode = int16_t(c.pvMode);
        // The row as a forced coefficient leaves it.
        env.SetNumberSRC(c.sheet, 7, c.coeff, 1.25);
        env.SetNumberSRC(c.sheet, 7, c.margin, 40);
        env.SetNumberSRC(c.sheet, 7, c.forced, 1);
        env.SetActiveCell(7, c.coeff);
        env.Selections().SetSelection(7, c.coeff, 7, c.coeff);
        w_->CoeffEditPrepared = c.prepared;
        Grid(1).Editing().StartCellEdit();
        ASSERT_TRUE(Grid(1).Editing().EditInProgress());
        Grid(1).Editing().CancelCellEdit();
        const std::string name = std::to_string(c.sheet) + " mode " + std::to_string(c.pvMode);
        if (c.restored) {
            const QString reference =
                general.contains(u' ') ? QLatin1Char('\'') + general + QLatin1Char('\'') : general;
            EXPECT_EQ(env.FormulaSRC(c.sheet, 7, c.coeff), QString::fromLatin1(c.formula).arg(reference))
                << name;
            EXPECT_EQ(env.NumberSRC(c.sheet, 7, c.margin), 100) << name;
            EXPECT_EQ(env.NumberSRC(c.sheet, 7, c.forced), 0) << name;
            const sheet::CellFormat& f = env.Formats().FormatSRC(c.sheet, 7, c.coeff);
            EXPECT_EQ(env.Formats().Resolve(f.fill.foreground), 0xC0FFC0) << name;
            EXPECT_EQ(f.font.name, QStringLiteral("Arial")) << name;
            EXPECT_EQ(f.font.size20, 200) << name;
            EXPECT_EQ(env.Formats().FormatSRC(c.sheet, 7, c.margin).fill.foreground.value, -256) << name;
        } else {
            EXPECT_TRUE(env.FormulaSRC(c.sheet, 7, c.coeff).isEmpty()) << name;
            EXPECT_EQ(env.NumberSRC(c.sheet, 7, c.coeff), 1.25) << name;
            EXPECT_EQ(env.NumberSRC(c.sheet, 7, c.forced), 1) << name;
        }
    }
}

// In E under pricing mode 2 the end of a recalculation finds whether the coefficients are
// computed from another sheet, and the tools follow when that changed.
TEST_F(PosteEditLockTest, EndOfRecalculationInModeTwoFollowsTheComputedCoefficients) {
    w_->MenuStrip(QStringLiteral("E"));
    sheet::Workbook& env = EnvironmentSheets();
    w_->PVMode = 2;
    w_->CoeffsAreAutoSet = false;
    main_->UpdateMenusForContext(false);
    // With coefficients only and none computed, one tool recalculates both prices.
    ui::Tool& both = Tool(QStringLiteral("ID_SommePRPV"));
    ASSERT_TRUE(both.Visible());

    env.SetFormulaSRC(3, 9, 9, QStringLiteral("Parametres!C10"));
    env.Calc().Recalc();
    EXPECT_TRUE(w_->CoeffsAreAutoSet);
    EXPECT_FALSE(both.Visible());

    // Outside mode 2 the recalculation leaves the flag alone.
    w_->PVMode = 1;
    env.SetFormulaSRC(3, 9, 9, QStringLiteral("1"));
    env.Calc().Recalc();
    EXPECT_TRUE(w_->CoeffsAreAutoSet);
}

} // namespace
