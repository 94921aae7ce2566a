// The calculation sheet window: its rules, its controls, the load of the shown article's sheet,
// its recording into the article, and the window's activation, deactivation, unload and layout.
#include "bases/articles/WorkSheet.h"

#include "bases/Log.h"
#include "bases/articles/ArticleSheetFile.h"
#include "bases/articles/ArticleWriteGate.h"
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/articles/ListArtSideWindows.h"
#include "bases/articles/Wendrix_ArticleNames.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "core/Wendrix_Fields.h"
#include "platform/basic/Conversions.h"
#include "platform/basic/Error.h"
#include "platform/fs/File.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "platform/winsys/System.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QToolButton>
#include <cmath>

using namespace ListArtMatrixTables;

namespace WorkSheetRules {

// The fractions are cut before the minimum applies: 0 rows and 10.8 columns give 2 and 10.
Counts AtLeast(double rows, double cols) {
    return {std::max(2, int(rows)), std::max(6, int(cols))};
}

Counts FromSizeDialog(const QString& rows, const QString& cols) {
    const auto whole = [](const QString& text) {
        // Infinite or NaN values count as 0, and the clamp comes before the cast because
        // converting a double outside the range of int is undefined. For example "12.7" rows and
        // "300" columns give 12 and 255.
        const double v = basic::Val(text);
        return std::isfinite(v) ? int(std::clamp(std::trunc(v), -1e6, 1e6)) : 0;
    };
    return {std::clamp(whole(rows), 2, 1000), std::clamp(whole(cols), 3, 255)};
}

ViewPosition PositionFor(const ViewPosition& remembered, int sheets, int rows, int cols) {
    // The position is kept or dropped as a whole: with row 12 remembered and a sheet of 10 rows,
    // the sheet number, the scroll and the column go back to the start too.
    if (rows < remembered.row || cols < remembered.col || sheets < remembered.sheet)
        return {};
    return remembered;
}

Block BlockOf(const sheet::Range& s, int rows, int cols, bool insertion) {
    // Protects A1:C2, the labels and the three results. With the bounds in order, a range touches
    // that block exactly when it starts above row 3 and left of column D: B2:F9 is refused, while
    // D1 and A3 pass.
    if (s.row1 < 3 && s.col1 < 4)
        return Block::Refused;
    // The counts are the sheet's current size, not a fixed limit: on 20 rows, a selection of rows
    // 1 to 20 takes whole columns.
    const bool allRows = s.row2 - s.row1 + 1 >= rows;
    const bool allCols = s.col2 - s.col1 + 1 >= cols;
    if (insertion && allRows && allCols)
        return Block::WholeSheet;
    if (allRows)
        return Block::Columns;
    if (allCols)
        return Block::Rows;
    return Block::Cells;
}

// In edit mode a normal window of 6000 by 5000 twips gives a sheet at (0, 420) of 5900 by 3495. It
// ends at 3915, ten twips above the bar at h - 1075 = 3925. Changing one of these figures means
// changing the others that share the height. Outside edit mode the sheet starts at the top and
// takes the room of both bars.
Layout Arrange(QSize window, bool edit, bool normal, QSize bar, QSize label) {
    Layout l;
    l.window = window;
    // The minimum size holds in the normal state only; a maximised or minimised window is laid out
    // for the size it has.
    if (normal) {
        l.window.setWidth(std::max(4000, window.width()));
        l.window.setHeight(std::max(edit ? 1700 : 600, window.height()));
    }
    const int w = l.window.width(), h = l.window.height();
    if (edit)
        l.sheet = QRect(0, 420, w - 100, h - 1505);
    else
        l.sheet = QRect(0, 0, w - 100, h - 410);
    l.bar = QPoint((w - bar.width()) / 2 - 75, h - 1075);
    l.label = QPoint((w - label.width()) / 2, h / 2 - label.height() / 2 - 150);
    return l;
}

} // namespace WorkSheetRules

namespace {

using namespace WorkSheetRules;

int Px(int twips) {
    return int(std::lround(double(twips) / winsys::kTwipsPerPixel));
}

// This must name the same file as the SheetFile of the window's commands: the load reads it, the
// creation and the recording write it, the destruction deletes it, and Form_Activate takes its
// existence as the sign that the article has a sheet.
QString SheetFile() {
    return TempFolder + ListArtSideWindows::ScratchFile(ArticleSideWindow::Kind::Calc);
}

} // namespace

WorkSheet::WorkSheet(ListArtMatrix& owner)
    : ArticleSideWindow(Kind::Calc, owner, QStringLiteral("WorkSheet")) {
    setWindowTitle(T("Calcul de l'article..."));
    BuildControls();
    // The menus wait for the first layout.
    MenuBar->hide();
    // The format bar exists only when the window is built in edit mode; in the other case its
    // control pointers stay null.
    if (EditMode()) {
        BuildFormatBar();
        CurrentTextColorIndex = 3;
        CurrentFillColorIndex = 15;
    }
    // DefineArticleNames later leaves out the environment names when this is set.
    noQuotation_ = ForMainOnly::GetWhereAmI() == QLatin1String("X");
    RefreshEditMode();
}

bool WorkSheet::SheetPresent() const {
    // isHidden tells whether the button itself was hidden, not whether it can be seen, so the
    // answer stays right while the bar or the window around it is hidden. ShowSheet and
    // ShowNoSheet set this state, and the recording depends on it.
    return !Command2[4]->isHidden();
}

void WorkSheet::BuildControls() {
    F1Book1 = new ui::SheetControl(this);
    F1Book1->setObjectName(QStringLiteral("F1Book1"));
    connect(F1Book1, &ui::SheetControl::Modified, this, [this](int) { changed_ = true; });
    connect(F1Book1, &ui::SheetControl::KeyDown, this, [this](int, int& key, int shift) {
        // Delete clears the selection in edit mode.
        if (key == kVkDelete && shift == 0 && EditMode()) {
            // The key comes by reference; 0 marks it as dealt with, so that the selection is
            // cleared by C_Clear and its check for locked cells.
            key = 0;
            C_Clear();
        }
    });
    for (auto signal : {&ui::SheetControl::SelChange, &ui::SheetControl::Click})
        connect(F1Book1, signal, this, [this](int) { RefreshFormatToolbar(); });
    connect(F1Book1, &ui::SheetControl::KeyUp, this, [this](int, int&, int) { RefreshFormatToolbar(); });
    connect(F1Book1, &ui::SheetControl::GotFocus, this, [this](int) { RefreshFormatToolbar(); });
    connect(F1Book1, &ui::SheetControl::EndRecalc, this, [this](int) { RefreshFormatToolbar(); });

    Label1->raise();
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->hide();

    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    const char* const captions[5] = {"<< Article &précédent", "Article &suivant >>", "", "&Détruire tableau",
                                     "&Réinitialiser taille"};
    int x = 0;
    for (int i = 0; i < 5; ++i) {
        // Skipping the index before x moves leaves no gap: the four buttons stand at 0, 130, 260
        // and 390, and x ends at 520, which becomes the width of the bar.
        if (i == 2)
            continue;
        Command2[size_t(i)] = new QPushButton(T(captions[i]), Picture2);
        Command2[size_t(i)]->setObjectName(QStringLiteral("Command2_%1").arg(i));
        Command2[size_t(i)]->setGeometry(x, 0, 125, 24);
        x += 130;
        connect(Command2[size_t(i)], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
    }
    // The unused index keeps the array's numbering; it is never shown.
    Command2[2] = new QPushButton(Picture2);
    Command2[2]->hide();
    Command1 = new QPushButton(T("Créer nouveau calcul..."), Picture2);
    Command1->setObjectName(QStringLiteral("Command1"));
    // 255 is two buttons of 125 and the 5 between them, so this button covers exactly the place of
    // Command2[3] and Command2[4]. It shares that place because the two states never show both.
    Command1->setGeometry(Command2[3]->geometry().left(), 0, 255, 24);
    Command1->hide();
    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    Picture2->resize(x, 24);
    Picture2->hide();

    BuildMenus();
}

// --- the look of the two states ---

void WorkSheet::SetMenusEnabled(bool enabled) {
    for (QMenu* m : {mnuFile, mnuEdit, mnuFormat})
        m->setEnabled(enabled);
}

// Sets the look around the sheet but does not show F1Book1 itself. The load shows it later, once
// the position, the names and the recalculation are done.
void WorkSheet::ShowSheet() {
    const bool edit = EditMode();
    Picture1->setVisible(edit);
    Command1->hide();
    Command2[3]->show();
    Command2[4]->show();
    Label1->hide();
    Form_Resize();
}

// Hiding Command2[4] also turns SheetPresent false, which keeps Form_Deactivate and Form_Unload
// from recording a sheet that the article does not have.
void WorkSheet::ShowNoSheet() {
    const bool edit = EditMode();
    Label1->show();
    Label1->raise();
    Command1->setVisible(edit);
    Command2[3]->hide();
    Command2[4]->hide();
    F1Book1->hide();
    Picture1->hide();
    SetMenusEnabled(false);
    Form_Resize();
}

// A failure is swallowed: the labels are only headings, and the load or creation goes on without
// them.
void WorkSheet::WriteLabels() {
    try {
        sheet::Workbook& book = F1Book1->Book();
        book.SetTextRC(kLabelRow, 1, T("Px unitaire"));
        book.SetTextRC(kLabelRow, 2, T("Remise (%)"));
        book.SetTextRC(kLabelRow, 3, T("Tps unitaire"));
    } catch (const basic::Error&) {
    }
}

void WorkSheet::ApplyCounts() {
    // The counts arrive through the shared dialog numbers, so these must hold the sheet's size
    // before the call. Zeros give the minimum of 2 rows and 6 columns.
    const Counts c = AtLeast(DialogNumber4, DialogNumber5);
    sheet::Workbook& book = F1Book1->Book();
    book.SetMaxRow(c.rows);
    book.SetMaxCol(c.cols);
}

// There are two marks of change, and they must fall together: Form_Deactivate looks at changed_,
// while Form_Unload and CarryToArticles look at the workbook's own flag.
void WorkSheet::ClearChange() {
    F1Book1->Book().SetModified(false);
    changed_ = false;
}

void WorkSheet::SaveViewPosition() {
    try {
        const sheet::Workbook& book = F1Book1->Book();
        const sheet::SheetView& v = book.Display().View();
        // The position is replaced in one assignment after every read, so an error above keeps the
        // former one whole.
        view_ = {book.Sheet(), v.topRow, v.leftCol, book.Row(), book.Col()};
    } catch (const basic::Error&) {
    }
}

// --- the load ---

void WorkSheet::EmulateWKSLoading() {
    // The link to an outside file belongs to the previous article. Without this, SaveSheet would
    // write the new article's sheet over that file.
    externalFile_.clear();
    externalType_ = sheet::FileType::Workbook;
    if (!TakeCurrentArticle())
        return;
    // From here the scratch file alone tells whether the article has a sheet.
    bool present = fs::FileExists(SheetFile());
    sheet::Workbook& book = F1Book1->Book();
    if (present) {
        try {
            ArticleSheetFile::Read(book, SheetFile());
        } catch (const basic::Error& e) {
            // What cannot be read stays in the base as it is: the window shows no sheet.
            present = false;
            try {
                // The file goes too, since Form_Activate would otherwise find it and enable the
                // menus over a sheet that could not be read.
                fs::Kill(SheetFile());
            } catch (const basic::Error&) {
            }
            ui::MsgBox(e.Description(), ui::vbExclamation);
        }
    }
    if (present) {
        ShowSheet();
        // The size must be set before PositionFor below, which compares the remembered place with
        // the book's row and column counts.
        ApplyCounts();
        WriteLabels();
        ApplyEditMode();
        const ViewPosition to = PositionFor(view_, book.NumSheets(), book.MaxRow(), book.MaxCol());
        bool named = true;
        try {
            book.SetSheet(to.sheet);
            F1Book1->View().SetTopLeft(to.topRow, to.leftCol);
            F1Book1->SetActiveCell(to.row, to.col);
        } catch (const basic::Error&) {
            // When the remembered place cannot be applied, the view goes back to A2 and the naming
            // and recalculation are skipped, so the sheet shows the values it was stored with.
            named = false;
            try {
                F1Book1->View().SetTopLeft(1, 1);
                F1Book1->SetActiveCell(2, 1);
            } catch (const basic::Error&) {
            }
        }
        if (named) {
            DefineArticleNames();
            try {
                ArticleSheetFile::Recalc(book);
            } catch (const basic::Error& e) {
                ui::MsgBox(e.Description(), ui::vbExclamation);
                // A sheet that cannot be recalculated is emptied and then handled as absent by the
                // branch below.
                book.ClearWorkbook();
                present = false;
            }
        }
    }
    if (present) {
        F1Book1->show();
        SetMenusEnabled(true);
    } else {
        ApplyCounts();
        ApplyEditMode();
        ShowNoSheet();
    }
    ApplyCounts();
    // This has to come last: the labels, the counts and the names above all alter the workbook,
    // and a mark left behind would have an untouched sheet recorded when the window loses the
    // focus.
    ClearChange();
}

void WorkSheet::BeginReload() {
    // The old sheet is hidden first, so that it does not stay in view while the base class starts
    // the reload.
    F1Book1->hide();
    ArticleSideWindow::BeginReload();
}

void WorkSheet::DefineArticleNames() {
    ListArtMatrix* w = Owner();
    if (!w || !w->ListArtArticleRecordset)
        return;
    Wendrix::ArticleNameOptions options;
    // The two file names are not defined here, but the call still clears them with the other ENV_
    // names, so a loaded sheet that brings them loses its old values.
    options.fileNames = false;
    options.environment = !noQuotation_;
    options.afterEachArticleName = [] { ui::DoEvents(); };
    Wendrix::DefineArticleNames(F1Book1->Book(), *w->ListArtArticleRecordset, options);
}

// --- the recording ---

void WorkSheet::RecordData() {
    ListArtMatrix* w = Owner();
    // Nothing is recorded outside shared edit mode, nor without a shown article to write to.
    if (!w || w->SharedModeEdit != 1 || shownBookmark_.isEmpty() || !w->ListArtArticleRecordset)
        return;
    sheet::Workbook& book = F1Book1->Book();
    // The counts are raised to the minimum in the book as well, so that the bytes and the NbRow
    // and NbCol fields describe the same sheet.
    const Counts c = AtLeast(book.MaxRow(), book.MaxCol());
    book.SetMaxRow(c.rows);
    book.SetMaxCol(c.cols);
    ui::BusyCursor busy;
    // The scratch file holds what the article gets: the automatic modifications copy it. A
    // scratch file needs no safe replacement, and the field takes the same bytes.
    QByteArray bytes;
    try {
        // The sheet is turned into bytes once, before the old scratch file is deleted: a failure
        // here leaves that file as it was.
        bytes = book.ToBytes();
        if (fs::FileExists(SheetFile()))
            fs::Kill(SheetFile());
        fs::File scratch;
        scratch.Open(SheetFile(), fs::OpenMode::Binary, fs::Access::Write);
        scratch.Put(bytes);
        scratch.Close();
    } catch (const basic::Error& e) {
        ui::MsgBox(e.Description(), ui::vbCritical);
        // The change marks stay set, so the next loss of focus or the closing tries again.
        return;
    }
    // The write is aimed at the bookmark of the shown article, as the recordset may stand on
    // another one. The three fields are filled in the same step and so stay in agreement.
    const bool written = ArticleWriteGate::WriteArticle(
        *w->ListArtArticleRecordset, shownBookmark_, w->BaseRights(), [&](db::Recordset& rs) {
            Wendrix::LoadBytesIntoField(rs.Fields(QStringLiteral("SpreadSheet")), bytes);
            rs.Fields(QStringLiteral("NbRow")).SetValue(c.rows);
            rs.Fields(QStringLiteral("NbCol")).SetValue(c.cols);
        });
    // A refused write keeps the marks, and with them the chance to record later.
    if (written)
        ClearChange();
}

// --- activation, deactivation, unload ---

void WorkSheet::Form_Activate() {
    {
        // Hiding the tabs may count as a change of the workbook. The flag is put back so that
        // merely activating the window does not lead to a recording at unload.
        const bool modified = F1Book1->Book().IsModified();
        F1Book1->Display().SetShowTabs(false);
        F1Book1->Book().SetModified(modified);
    }
    const bool present = fs::FileExists(SheetFile());
    F1Book1->setEnabled(present);
    SetMenusEnabled(present);
    if (F1Book1->isVisible()) {
        F1Book1->update();
        RefreshFormatToolbar();
        F1Book1->setFocus();
    }
    RefreshEditMode();
    SaveViewPosition();
}

void WorkSheet::RememberPlace() {
    SaveViewPosition();
    // The size of a maximised or minimised window is not kept: the settings hold the last normal
    // place.
    if (!NormalState())
        return;
    const QRect r = WindowTwips();
    ArticleSheetWindowTop = r.top();
    ArticleSheetWindowLeft = r.left();
    ArticleSheetWindowWidth = r.width();
    ArticleSheetWindowHeight = r.height();
}

void WorkSheet::Form_Deactivate() {
    RememberPlace();
    if (SheetPresent() && changed_)
        RecordData();
}

void WorkSheet::Form_Unload() {
    if (SheetPresent() && F1Book1->Book().IsModified())
        RecordData();
    // The deactivation's steps, the recording done.
    RememberPlace();
}

// --- the layout ---

void WorkSheet::Form_Resize() {
    const bool edit = EditMode();
    const QRect r = WindowTwips();
    // The menu height is measured and turned into twips, and is 0 outside edit mode, so the sums
    // below need no second case.
    const int menu = edit ? std::max(1, MenuBar->sizeHint().height()) * winsys::kTwipsPerPixel : 0;
    const QSize bar(Picture2->width() * winsys::kTwipsPerPixel, Picture2->height() * winsys::kTwipsPerPixel);
    const QSize label(Label1->sizeHint().width() * winsys::kTwipsPerPixel,
                      Label1->sizeHint().height() * winsys::kTwipsPerPixel);
    // The figures are those of a window whose height counts its caption and, in edit mode, its
    // menus; the controls stand in the room below the menus.
    const int above = kCaption + (edit ? kMenus : 0);
    // Arrange counts the caption and a fixed menu height, so the real menu is swapped for them.
    // With a menu of 300 twips, a height of 5000 in edit mode becomes 5000 - 300 + 685 = 5385.
    const QSize outer(r.width(), r.height() - menu + above);
    const Layout l = Arrange(outer, edit, NormalState(), bar, label);
    // The same sum is undone to get the real height. If the new size triggers another resize, that
    // one finds the minimum already met and does not set the size again. The geometry below
    // already uses the enlarged size.
    if (NormalState() && l.window != outer)
        SetWindowTwips(r.left(), r.top(), l.window.width(), l.window.height() - above + menu);
    if (isMinimized())
        return;
    MenuBar->setVisible(edit);
    if (edit)
        MenuBar->setGeometry(0, 0, width(), Px(menu));
    // A window too low for the bars gives a negative height, which is held at 0.
    F1Book1->setGeometry(Px(l.sheet.x()), Px(menu + l.sheet.y()), Px(l.sheet.width()),
                         std::max(0, Px(l.sheet.height())));
    if (edit) {
        // The format bar takes 400 twips below the menus; in edit mode the sheet starts at 420,
        // just under it.
        Picture1->setGeometry(0, Px(menu), width(), Px(400));
        Picture2->move(Px(l.bar.x()), Px(menu + l.bar.y()));
        Picture2->show();
        Picture2->raise();
    } else {
        Picture2->hide();
    }
    Label1->adjustSize();
    Label1->move(Px(l.label.x()), Px(menu + l.label.y()));
}
