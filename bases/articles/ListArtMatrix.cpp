// The article window's controls, its load and unload, its place on the screen, and the guard that
// keeps the user's input out while it works.
#include "bases/articles/ListArtMatrix.h"
#include "bases/Log.h"
#include "bases/articles/HelpOnFilter.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "bases/articles/ListArtSideWindows.h"
#include "bases/articles/ListArtTree.h"
#include "bases/articles/ListArtVirtual.h"
#include "bases/articles/ListArtMatrix_Tables.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "core/Wendrix.h"
#include "core/Wendrix_System.h"
#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Modal.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MouseWheel.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "platform/winsys/System.h"

#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <array>
#include <cmath>

namespace {

using ListArtMatrixTables::T;

int Px(int twips) {
    return int(std::lround(double(twips) / winsys::kTwipsPerPixel));
}

QLabel* MakeLabel(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

// A label in its own colours, boxed by a line of its text's colour: by its palette, not a style
// sheet, which gives each widget a style of its own to build.
void Colour(QLabel* l, const QColor& background, const QColor& text, bool boxed) {
    QPalette p = l->palette();
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::WindowText, text);
    l->setPalette(p);
    l->setAutoFillBackground(true);
    if (boxed) {
        l->setFrameShape(QFrame::Box);
        l->setLineWidth(1);
    }
}

// The red light of the search box, drawn once.
QPixmap RedLight(int size) {
    QPixmap p(size, size);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(Qt::NoPen);
    g.setBrush(Qt::red);
    g.drawEllipse(QRectF(0, 0, size, size));
    return p;
}

// A pointer picture: an arrow with a mark of its role.
QPixmap PointerPicture(const QColor& mark, bool box) {
    // The mark's shape and colour tell the roles apart: Cursors 0 and 1 carry a square, 2 to 5 a
    // circle.
    QPixmap p(32, 32);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QPointF arrow[] = {{2, 2}, {2, 22}, {7, 17}, {11, 26}, {14, 25}, {10, 16}, {17, 16}};
    g.setPen(QPen(Qt::white, 1));
    g.setBrush(Qt::black);
    g.drawPolygon(arrow, 7);
    g.setPen(QPen(Qt::black, 1));
    g.setBrush(mark);
    if (box)
        g.drawRect(QRectF(18, 18, 12, 12));
    else
        g.drawEllipse(QRectF(18, 18, 12, 12));
    return p;
}

// The idle delay of the settings as a tick and the ticks to wait.
void IdleTicks(int32_t delay, int& intervalMs, int& ticks) {
    // The delay is in seconds and rounds up to the next step: 30 gives one tick of 30 s, 45 one
    // tick of a minute, 150 three ticks. Zero or less waits two minutes, and above 600 the 65535
    // ticks amount to some 45 days.
    intervalMs = 60000;
    if (delay <= 0)
        ticks = 2;
    else if (delay <= 30)
        intervalMs = 30000, ticks = 1;
    else if (delay <= 60)
        ticks = 1;
    else if (delay <= 120)
        ticks = 2;
    else if (delay <= 180)
        ticks = 3;
    else if (delay <= 300)
        ticks = 5;
    else if (delay <= 600)
        ticks = 10;
    else
        ticks = 65535;
}

} // namespace

// --- the guard of the work ---

ListArtMatrix::WorkGuard::WorkGuard(ListArtMatrix& w, bool disable) : w_(w), disable_(disable && !w.Busy) {
    // Guards nest through the count work_. Only a guard that finds the window not Busy takes
    // charge of disabling it, so an inner guard does not enable the window while outer work still
    // runs.
    ++w_.work_;
    if (disable_)
        w_.EnableDisable(false, false);
}

ListArtMatrix::WorkGuard::~WorkGuard() {
    // Busy is tested again because the work may have cleared it, as UnloadMe does; the window is
    // then not enabled a second time.
    if (disable_ && w_.Busy)
        w_.EnableDisable(true, false);
    if (--w_.work_ > 0 || w_.Busy)
        return;
    // What the timers asked for meanwhile runs once, now that the window is free again.
    auto deferred = std::move(w_.deferred_);
    // The list is emptied before any action runs: an action may start work of its own, and
    // RunTimer would then add to the list being walked.
    w_.deferred_.clear();
    // An action is dropped if its timer has been switched off in the meantime, as Form_Unload does
    // with all of them.
    for (const auto& [timer, action] : deferred)
        if (timer->Enabled())
            action();
}

void ListArtMatrix::RunTimer(ui::Timer* timer, std::function<void()> action) {
    if (!Working()) {
        action();
        return;
    }
    // One entry per timer: five ticks of Timer2 during long work lead to a single call afterwards,
    // with the action of the first tick.
    for (const auto& d : deferred_)
        if (d.first == timer)
            return;
    deferred_.emplace_back(timer, std::move(action));
}

// --- construction ---

ListArtMatrix::ListArtMatrix(QWidget* parent)
    : QWidget(parent), grid_(std::make_unique<ListArtMatrixGrid>(*this, state_)),
      panel_(std::make_unique<ListArtMatrixPanel>(*this, state_)),
      editing_(std::make_unique<ListArtMatrixEditing>(*this, state_)),
      selection_(std::make_unique<ListArtMatrixSelection>(*this, state_)),
      transfer_(std::make_unique<ListArtMatrixTransfer>(*this, state_)),
      sideWindows_(std::make_unique<ListArtSideWindows>(*this, state_)),
      tree_(std::make_unique<ListArtTree>(*this, state_)),
      virtual_(std::make_unique<ListArtVirtual>(*this, state_)) {
    setObjectName(QStringLiteral("ListArtMatrix"));
    // closeEvent deletes the window itself through deleteLater once the unload is done, so Qt must
    // not delete it on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // ConnectEvents uses the controls and timers made here, so this comes first.
    BuildControls();
    BuildToolBar();
    ConnectEvents();
}

ListArtMatrix::~ListArtMatrix() {
    // A window deleted without being closed (the main window's own unload) still gives its base
    // and its slot back.
    Form_Unload(false);
}

QSize ListArtMatrix::sizeHint() const {
    // The design size in pixels; WindowTwips falls back on it while there is no frame.
    return {Px(11015), Px(7180)};
}

void ListArtMatrix::BuildControls() {
    SSPanel3 = new QWidget(this);
    SSPanel3->setObjectName(QStringLiteral("SSPanel3"));
    F1BookART = new ui::SheetControl(this);
    F1BookART->setObjectName(QStringLiteral("F1BookART"));
    VScroll1 = new ui::ScrollBar(Qt::Vertical, this);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    TreeView1 = new ui::TreeView(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->hide();
    Label1 = MakeLabel(this, QStringLiteral("Label1"), T("Arborescence des familles"));
    Label1->hide();

    Frame1 = new QFrame(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::Box);
    for (size_t i = 0; i < Info.size(); ++i)
        Info[i] = MakeLabel(Frame1, QStringLiteral("Info%1").arg(i));
    for (size_t i = 0; i < ShowTotal.size(); ++i)
        ShowTotal[i] = MakeLabel(Frame1, QStringLiteral("ShowTotal%1").arg(i));
    for (size_t i = 0; i < ShowInfo.size(); ++i)
        ShowInfo[i] = MakeLabel(Frame1, QStringLiteral("ShowInfo%1").arg(i));
    Label2 = MakeLabel(Frame1, QStringLiteral("Label2"), T("Veuillez patienter..."));
    Label2->hide();
    Command2 = new QPushButton(T("Libellé"), Frame1);
    Command2->setObjectName(QStringLiteral("Command2"));
    Text1 = new ui::TextBox(Frame1);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->SetMaxLength(50);
    Shape1 = MakeLabel(Frame1, QStringLiteral("Shape1"));
    // Held through a pointer that is never freed: a static QPixmap would be destroyed after the
    // application object, which Qt does not support. The pointer pictures below are kept the same
    // way.
    static const QPixmap* const redLight = new QPixmap(RedLight(150 / winsys::kTwipsPerPixel));
    Shape1->setPixmap(*redLight);
    Shape1->hide();
    Command1 = new QPushButton(T("Filtre"), Frame1);
    Command1->setObjectName(QStringLiteral("Command1"));
    Combo1 = new ui::ComboBox(ui::vbComboDropdown, Frame1);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo2 = new ui::ComboBox(ui::vbComboDropdownList, Frame1);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Command3 = new QPushButton(T("Utiliser"), Frame1);
    Command3->setObjectName(QStringLiteral("Command3"));
    for (size_t i = 0; i < Image1.size(); ++i) {
        Image1[i] = MakeLabel(Frame1, QStringLiteral("Image1%1").arg(i));
        Image1[i]->hide();
    }
    // The design of the window and of its lower panel, in twips.
    Place(Frame1, 0, 5490, 10850, 1680);
    Place(TreeView1, 0, 0, 3980, 5000);
    Place(VScroll1, 10695, 0, 255, 5100);
    Place(Info[0], 60, 30, 7500, 210);
    for (size_t i = 0; i < ShowTotal.size(); ++i)
        Place(ShowTotal[i], 60 + int(i) * 1500, 240, 1450, 230);
    Place(Info[1], 60, 510, 7500, 210);
    Place(ShowInfo[0], 60, 720, 4395, 230);
    Place(ShowInfo[1], 4500, 720, 2000, 230);
    // ShowInfo 2 to 5 share the row after the first two: lefts of 6550, 7630, 8710 and 9790, the
    // last ending at 10840, just inside the frame's 10850.
    for (size_t i = 2; i < 6; ++i)
        Place(ShowInfo[i], 6550 + int(i - 2) * 1080, 720, 1050, 230);
    Place(ShowInfo[6], 60, 990, 2600, 230);
    Place(ShowInfo[7], 2700, 990, 900, 230);
    Label4 = MakeLabel(Frame1, QStringLiteral("Label4"), T("Résultats issus d'un calcul étendu"));
    {
        QPalette p = Label4->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        Label4->setPalette(p);
    }
    Place(Label4, 3100, 500, 4400, 210);
    Label4->hide();
    Place(Command2, 60, 1290, 1230, 330);
    Place(Text1, 1350, 1320, 4125, 285);
    Place(Shape1, 5520, 1350, 150, 150);
    Place(Command1, 5760, 1290, 900, 330);
    Place(Combo1, 6720, 1290, 4050, 330);
    Place(Combo2, 6720, 960, 4050, 300);
    Place(Command3, 5760, 960, 900, 300);
    Place(Label2, 7600, 30, 3000, 210);
    // The pictures lie on one another at the same spot; Form_Load shows one of them at most.
    for (size_t i = 0; i < Image1.size(); ++i)
        Place(Image1[i], 10300, 60, 480, 480);

    Text4 = MakeLabel(this, QStringLiteral("Text4"));
    Colour(Text4, QColor(0xff, 0xff, 0xe1), Qt::black, true);
    Text4->hide();
    Text2 = MakeLabel(this, QStringLiteral("Text2"));
    Colour(Text2, QColor(0xff, 0xff, 0xe1), Qt::black, true);
    Text2->hide();
    SSPanel1 = MakeLabel(this, QStringLiteral("SSPanel1"));
    SSPanel1->setAlignment(Qt::AlignCenter);
    Colour(SSPanel1, Qt::black, Qt::white, false);
    SSPanel1->hide();
    Frame2 = new QFrame(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setFrameShape(QFrame::HLine);
    Frame2->hide();
    SSPanel2 = MakeLabel(this, QStringLiteral("SSPanel2"), T("Chargement en cours..."));
    SSPanel2->setAlignment(Qt::AlignCenter);
    SSPanel2->setAutoFillBackground(true);
    SSPanel2->hide();

    // Drawn once for every window the program opens: they never change.
    static const auto* const pointers = new std::array<QPixmap, 6>{
        PointerPicture(QColor(187, 187, 187), true), PointerPicture(Qt::white, true),
        PointerPicture(QColor(187, 187, 187), false), PointerPicture(Qt::white, false),
        PointerPicture(QColor(0, 160, 0), false), PointerPicture(QColor(200, 0, 0), false)};
    // QPixmap shares its data, so each window's copy of the six pictures costs next to nothing.
    Cursors = *pointers;

    Timer1 = new ui::Timer(QStringLiteral("Timer1"), 1000, false, this);
    Timer2 = new ui::Timer(QStringLiteral("Timer2"), 1000, false, this);
    Timer3 = new ui::Timer(QStringLiteral("Timer3"), 250, false, this);
    Timer9 = new ui::Timer(QStringLiteral("Timer9"), 50, false, this);
    Timer4 = new ui::Timer(QStringLiteral("Timer4"), 100, false, this);
    Timer6 = new ui::Timer(QStringLiteral("Timer6"), 250, false, this);
    Timer7 = new ui::Timer(QStringLiteral("Timer7"), 600, false, this);
    Timer8 = new ui::Timer(QStringLiteral("Timer8"), 1000, false, this);
    Timer10 = new ui::Timer(QStringLiteral("Timer10"), 60000, false, this);
    state_.StateSaveTimer_ = new ui::Timer(QStringLiteral("StateSaveTimer"), 1000, false, this);
    MouseWheel = new ui::MouseWheel(this);
}

void ListArtMatrix::ConnectEvents() {
    // User input waits outside while the window works; the timers' actions are held until then.
    connect(F1BookART, &ui::SheetControl::KeyDown, this, [this](int, int& key, int shift) {
        if (Working()) {
            key = 0;
            return;
        }
        int s = shift;
        F1BookART_KeyDown(key, s);
    });
    connect(F1BookART, &ui::SheetControl::SelChange, this, [this](int) {
        // Only the count of guards is tested here, so a selection change still gets through when
        // Busy is set without a guard.
        if (work_ == 0)
            Panel().F1BookART_SelChange();
    });
    connect(F1BookART, &ui::SheetControl::MouseDown, this, [this](int, int b, int s, int x, int y) {
        if (!Working())
            F1BookART_MouseDown(b, s, x, y);
    });
    connect(F1BookART, &ui::SheetControl::MouseMove, this, [this](int, int b, int s, int x, int y) {
        if (!Working())
            F1BookART_MouseMove(b, s, x, y);
    });
    connect(F1BookART, &ui::SheetControl::MouseUp, this, [this](int, int b, int s, int x, int y) {
        // Unlike the press and the move, the release is passed on during work too, so a press
        // begun before it gets its end.
        F1BookART_MouseUp(b, s, x, y);
    });
    connect(F1BookART, &ui::SheetControl::CellClick, this, [this](int, int r, int c) {
        if (!Working())
            F1BookART_Click(r, c);
    });
    connect(F1BookART, &ui::SheetControl::CellDblClick, this, [this](int, int r, int c) {
        if (!Working())
            F1BookART_DblClick(r, c);
    });
    connect(F1BookART, &ui::SheetControl::RClick, this, [](int, int, int) {});
    connect(F1BookART, &ui::SheetControl::StartEdit, this, [this](int, QString& text, bool& cancel) {
        if (Working()) {
            cancel = true;
            return;
        }
        Editing().F1BookART_StartEdit(text, cancel);
    });
    // Ending an edit is not held back: one begun before the work must still be able to close. New
    // edits are refused above.
    connect(F1BookART, &ui::SheetControl::EndEdit, this,
            [this](int, QString& text, bool& cancel) { Editing().F1BookART_EndEdit(text, cancel); });
    F1BookART->Editing().SetTextEntryCells([this](int, int, int col) { return Editing().TextColumn(col); });
    connect(F1BookART, &ui::SheetControl::DragOver, this,
            [this](int, const ui::DragSource& source, int x, int y, int state) {
                Transfer().F1BookART_DragOver(source, x, y, state);
            });
    connect(F1BookART, &ui::SheetControl::DragDrop, this,
            [this](int, const ui::DragSource& source, int x, int y) {
                Transfer().F1BookART_DragDrop(source, x, y);
            });
    connect(Command3, &QPushButton::clicked, this, [this] { Transfer().Command3_Click(); });
    connect(TreeView1, &ui::TreeView::NodeClick, this, [this](const QString& key) {
        if (!Working())
            Tree().TreeView1_NodeClick(key);
    });
    connect(F1BookART, &ui::SheetControl::GotFocus, this, [this](int) {
        Shape1->hide();
        // In mode 2 Text1 runs along the window's whole width; while it has the focus it ends 350
        // twips earlier and Shape1 is shown. Focus on the grid undoes both.
        if (SharedModeEdit == 2)
            Place(Text1, 0, 0, WindowWidth(), TwipsOf(Text1).height());
        ReinitTimer10();
    });
    connect(VScroll1, &ui::ScrollBar::Scroll, this, [this] {
        if (!Working())
            Grid().VScroll1_Scroll();
    });
    connect(VScroll1, &ui::ScrollBar::Change, this, [this] {
        if (!Working())
            Grid().VScroll1_Change();
    });
    // Timer6 drives the panel's selection update; it is stopped once the scroll bar takes the
    // focus.
    connect(VScroll1, &ui::ScrollBar::GotFocus, this, [this] { Timer6->SetEnabled(false); });
    connect(VScroll1, &ui::ScrollBar::LostFocus, this, [this] {
        Text4->hide();
        state_.LastScrollValue_ = VScroll1->Value();
    });
    connect(Text1, &ui::TextBox::Change, this, [this] { Grid().Text1_Change(); });
    connect(Text1, &ui::TextBox::KeyDown, this, [this](int& key, int shift) {
        if (Working()) {
            key = 0;
            return;
        }
        Grid().Text1_KeyDown(key, shift);
    });
    connect(Text1, &ui::TextBox::GotFocus, this, [this] {
        Shape1->show();
        if (SharedModeEdit == 2)
            Place(Text1, 0, 0, WindowWidth() - 350, TwipsOf(Text1).height());
    });
    connect(Text1, &ui::TextBox::LostFocus, this, [this] {
        Shape1->hide();
        if (SharedModeEdit == 2)
            Place(Text1, 0, 0, WindowWidth(), TwipsOf(Text1).height());
    });
    connect(Combo1, &ui::ComboBox::Click, this, [this] {
        if (!Working())
            Grid().Combo1_Click();
    });
    connect(Combo1, &ui::ComboBox::KeyDown, this, [this](int& key, int shift) {
        if (!Working())
            Grid().Combo1_KeyDown(key, shift);
    });
    connect(Command2, &QPushButton::clicked, this, [this] {
        if (!Working())
            Grid().Command2_Click();
    });
    connect(Command1, &QPushButton::clicked, this, [this] {
        if (Working())
            return;
        // The idle count waits while the help is read.
        StopIdleTimer();
        HelpOnFilter help(this);
        ui::ShowModal(help, *this);
        ReinitTimer10();
    });
    // No selection in the list counts as mode 0; otherwise the mode is the position of the entry,
    // in the order Form_Load fills it.
    connect(Combo2, &ui::ComboBox::Click, this,
            [this] { state_.TransferMode_ = std::max(0, Combo2->ListIndex()); });
    connect(MouseWheel, &ui::MouseWheel::WheelMoved, this, [this](int direction, int, int, int) {
        if (!Working())
            MouseWheel_Moved(direction);
    });
    connect(Timer1, &ui::Timer::Tick, this, [this] {
        // A one-shot: it switches itself off and hides Text2, during work as well, since it
        // touches nothing but the label.
        Timer1->SetEnabled(false);
        Text2->hide();
    });
    connect(Timer2, &ui::Timer::Tick, this, [this] { RunTimer(Timer2, [this] { Timer2_Timer(); }); });
    connect(Timer4, &ui::Timer::Tick, this, [this] {
        Timer4->SetEnabled(false);
        RunTimer(Timer4, [this] { Grid().GiveFocusToSSSheet(); });
    });
    connect(Timer6, &ui::Timer::Tick, this,
            [this] { RunTimer(Timer6, [this] { Panel().F1BookART_SelChange(); }); });
    connect(Timer7, &ui::Timer::Tick, this, [this] { RunTimer(Timer7, [this] { Timer7_Timer(); }); });
    // A tick during work is skipped rather than deferred, as the timer keeps ticking.
    connect(Timer8, &ui::Timer::Tick, this, [this] {
        if (!Working())
            Panel().Timer8_Timer();
    });
    connect(Timer3, &ui::Timer::Tick, this, [this] { RunTimer(Timer3, [this] { Panel().Timer3_Timer(); }); });
    // The write-back runs while the window is disabled for it: it is the work, not held by it.
    connect(Timer9, &ui::Timer::Tick, this, [this] { Editing().Timer9_Timer(); });
    connect(state_.StateSaveTimer_, &ui::Timer::Tick, this, [this] { SaveWindowState(); });
    connect(Timer10, &ui::Timer::Tick, this, [this] {
        // Work restarts the idle count: a tick that comes meanwhile counts for nothing.
        if (!Working())
            Timer10_Timer();
    });
}

// --- the load ---

void ListArtMatrix::Form_Load() {
    Wendrix::MeasureCaptionAndToolbars(this);
    // A window no taller than its caption plus 360 twips counts as reduced, so the caption is
    // measured first.
    state_.ReducedHeight_ = CaptionHeight + 360;
    Timer10->SetEnabled(false);
    int interval = 60000;
    // IdleTicks gives both the interval and the number of ticks to wait. The timer itself stays
    // off at this point.
    IdleTicks(IdleDisconnectDelay, interval, state_.IdleTickLimit_);
    Timer10->SetInterval(interval);
    Timer10->SetEnabled(false);
    state_.IdleTickCount_ = 0;
    state_.Loading_ = true;
    state_.Disconnected_ = false;

    TreeView1->hide();
    Label1->hide();
    F1BookART->Display().SetBorderStyle(0);
    SetToolStates(QStringLiteral("ID_Ehance ID_Disconnected"), false, true);

    state_.IgnoreComboEvents_ = true;
    Combo2->Clear();
    // The position of an entry is the transfer mode, 0 to 7, so the order must not change without
    // the code that reads TransferMode_.
    for (const char* mode :
         {"Toutes les données de la base source", "Temps et types de la base virtuelle",
          "PV forcés de la base virtuelle", "Temps, types et PV forcés de la base virtuelle",
          "Les données de la base source sauf le libellé", "Temps, types et libellés de la base virtuelle",
          "PV forcés et libellés de la base virtuelle", "Temps, types, PV et libellés de la base virtuelle"})
        Combo2->AddItem(T(mode));
    Combo2->setCurrentIndex(0);
    state_.IgnoreComboEvents_ = false;

    MyPathNum = std::clamp(int(DialogNumber7), 1, 10);
    // The opener hands over the slot number through this global; it is set back to -1 so that the
    // next window cannot take the same slot.
    if (NextArticleWindowId >= 0) {
        MyID = NextArticleWindowId;
        NextArticleWindowId = -1;
    }
    state_.BasePath_ = BaseToOpen.trimmed();
    ZeFullBaseName = basic::ProperCase(state_.BasePath_);
    LoadWindowState();
    // Whatever LoadWindowState leaves, the index is brought back to 0 to 4 before it serves as
    // sort key and filter field.
    if (ActiveIndexArticles < 0 || ActiveIndexArticles > 4)
        ActiveIndexArticles = 0;
    state_.LoadedSortKey_ = ActiveIndexArticles;
    // A load keeps only modes 0 and 2; 1 falls back to 0 like any other number.
    if (SharedModeEdit != 0 && SharedModeEdit != 2)
        SharedModeEdit = 0;

    // The last four characters decide, in upper or lower case: Stock.vdb is virtual. The transfer
    // list and its button are shown for such a base alone.
    ItsAVirtualDatabase = ZeFullBaseName.right(4).compare(QLatin1String(".VDB"), Qt::CaseInsensitive) == 0;
    Combo2->setVisible(ItsAVirtualDatabase);
    Command3->setVisible(ItsAVirtualDatabase);
    state_.FilterField_ = ActiveIndexArticles;
    state_.SizeColumnsCalls_ = 0;

    // Selection events stay suspended while the grid is set up; both ways out of the load must
    // resume them.
    F1BookART->SuspendSelChange();
    // The waiting panel covers the window and takes the focus until the load is through.
    SSPanel2->setGeometry(rect());
    SSPanel2->show();
    SSPanel2->raise();
    SSPanel2->setFocus();
    sheet::Workbook& book = F1BookART->Book();
    // Font size in twentieths of a point: 8 points are 160.
    book.Formats().SetDefaultFont(QStringLiteral("Ms Sans Serif"), 8 * 20);
    F1BookART->Display().SetAppName(AppTitle);

    ForMainOnly::SetAccessDataToolPressed(true);

    for (SelectionSlot& s : state_.SelectionBuffer_)
        s = {};
    ThisIsAForcedPriceOne = ItsAVirtualDatabase;
    // Cleared before EmulateLoad and read after it to choose the picture, so a reopened window
    // does not keep the kind of its previous base.
    ThisIsAKordanexOne = ItsAWebDatabase = CodeRemiseIsExternal = false;
    state_.TreeOpen_ = state_.OpenFailed_ = Busy = state_.DiscountBaseOpen_ = false;
    // A base reopened in the same window keeps the flag, so a warning already given is not
    // forgotten.
    if (!state_.Reopening_)
        state_.ReadOnlyCalcWarned_ = false;
    state_.DropRow_ = state_.DragSourceSlot_ = -1;
    state_.PressPoint_ = {};
    state_.HoldRow_ = state_.QuantityRow_ = state_.LastCurrentRow_ = 0;

    // The window's own scroll bar stands for the whole recordset: the grid shows no bars or tabs.
    F1BookART->Display().SetShowHScrollBar(0);
    F1BookART->Display().SetShowVScrollBar(0);
    F1BookART->Display().SetShowTabs(false);
    book.Protection().SetAllowResize(false);
    book.Protection().SetAllowDragFill(false);
    Grid().WriteHeadings();
    // Five hundred headings, one repaint.
    const bool repaint = book.RepaintOn();
    book.SetRepaint(false);
    for (int r = 1; r <= 500; ++r)
        book.Display().SetRowHeadingText(r, QStringLiteral(" "));
    // Put back as found rather than switched on, in case repainting was already off.
    book.SetRepaint(repaint);
    book.SetMaxCol(SharedModeEdit == 1 ? (ItsAVirtualDatabase ? 16 : 14) : 6);
    book.SetMaxRow(kRows);
    Place(F1BookART, 0, TwipsOf(F1BookART).top(), 10690, 5115);
    // Stands 320 twips in from the right edge, the offset resizeEvent keeps when the width
    // changes.
    Place(VScroll1, sizeHint().width() * winsys::kTwipsPerPixel - 320, TwipsOf(F1BookART).top(), 255, 5100);

    EmulateLoad();
    // A failed open ends the load before the timers start and the window is placed; event() closes
    // the window when it is next activated.
    if (state_.OpenFailed_) {
        F1BookART->ResumeSelChange();
        state_.Loading_ = false;
        return;
    }
    // Restarted from zero, so the focus goes to the sheet 100 ms from here; the tick switches the
    // timer off again.
    Timer4->SetEnabled(false);
    Timer4->SetInterval(100);
    Timer4->SetEnabled(true);
    // A reopened base stays where the user has the window.
    if (!state_.Reopening_)
        PlaceWindow();
    // The first match wins: a virtual base shows picture 3 even when ItsAWebDatabase is also set,
    // and a web base shows 1 with an external discount code, 2 without. 0 stands for no picture.
    const int picture = ThisIsAKordanexOne     ? 4
                        : ItsAVirtualDatabase ? 3
                        : ItsAWebDatabase     ? (CodeRemiseIsExternal ? 1 : 2)
                                              : 0;
    for (size_t i = 0; i < Image1.size(); ++i)
        Image1[i]->setVisible(int(i) == picture && picture > 0);
    MouseWheel->SetTarget(F1BookART);
    SSPanel2->hide();
    UpdateInsertButtons();
    Selection().DeselectAllBmks();
    // Resumed first, then the update is called once by hand, so the panel shows the current row
    // whatever events were held back.
    F1BookART->ResumeSelChange();
    Panel().F1BookART_SelChange();
    ui::SetBusyCursor(false);
    Timer2->SetEnabled(true);
    Timer8->SetEnabled(true);
    state_.Loading_ = false;
}

void ListArtMatrix::PlaceWindow() {
    const QRect w = WindowTwips();
    const QSize screen = ScreenTwips();
    // Only the right and lower edges are checked: a window 11000 wide at left 5000 is outside a
    // screen of 15000.
    auto outside = [&](int top, int left) {
        return top + w.height() > screen.height() || left + w.width() > screen.width();
    };
    auto centred = [&] {
        return QPoint(Wendrix::GetCenteredLeft(0, screen.width(), w.width()),
                      Wendrix::GetCenteredTop(0, screen.height(), w.height()));
    };
    // A saved 0 in either direction counts as no saved place, and the window is centred.
    QPoint at =
        state_.SavedTop_ == 0 || state_.SavedLeft_ == 0 || outside(state_.SavedTop_, state_.SavedLeft_)
            ? centred()
            : QPoint(state_.SavedLeft_, state_.SavedTop_);
    state_.SavedTop_ = at.y();
    state_.SavedLeft_ = at.x();
    // A place already taken by another article window: this one opens lower and further right.
    for (const ArticleBaseSlot& slot : ArticleBaseSlots) {
        // The cast gives null for a slot without an article window; this window's own slot is
        // passed over too.
        auto* other = qobject_cast<ListArtMatrix*>(slot.ArticleBaseWindows);
        if (!slot.ArticleWindowInUse || !other || other == this)
            continue;
        // Places compare as the screen shows them, in whole pixels.
        const QRect o = other->WindowTwips();
        // Top and left are compared apart, and against the place as already shifted: from 1000,
        // 1000, a window there moves this one to 1250, 1250, and a later one standing at that
        // place moves it on to 1500, 1500.
        if (Px(o.top()) == Px(state_.SavedTop_))
            state_.SavedTop_ += 250;
        if (Px(o.left()) == Px(state_.SavedLeft_))
            state_.SavedLeft_ += 250;
    }
    // Checked again, because the shifts can push the window off the screen.
    at = outside(state_.SavedTop_, state_.SavedLeft_) ? centred()
                                                      : QPoint(state_.SavedLeft_, state_.SavedTop_);
    SetWindowTwips(at.x(), at.y(), w.width(), w.height());
}

// --- geometry in twips ---

QWidget* ListArtMatrix::Frame() const {
    // Null until the opener has put the window into a document frame; callers test for it.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
        return frame;
    return nullptr;
}

QRect ListArtMatrix::WindowTwips() const {
    // A place still waiting for its frame counts as the current one, so the load can read back
    // what it has just set.
    if (wanted_.isValid())
        return wanted_;
    if (QWidget* frame = Frame()) {
        const QRect g = frame->geometry();
        const int t = winsys::kTwipsPerPixel;
        return {g.x() * t, g.y() * t, g.width() * t, g.height() * t};
    }
    return {0, 0, sizeHint().width() * winsys::kTwipsPerPixel, sizeHint().height() * winsys::kTwipsPerPixel};
}

void ListArtMatrix::SetWindowTwips(int left, int top, int width, int height) {
    wanted_ = QRect(left, top, width, height);
    ApplyWantedPlace();
}

void ListArtMatrix::ApplyWantedPlace() {
    // Until the frame shows, the document area still places it itself: the place waits.
    QWidget* frame = Frame();
    if (!wanted_.isValid() || !frame || !frame->isVisible())
        return;
    frame->setGeometry(Px(wanted_.x()), Px(wanted_.y()), std::max(1, Px(wanted_.width())),
                       std::max(1, Px(wanted_.height())));
    // Cleared once applied: from here on WindowTwips reads the frame, and the user's moves count.
    wanted_ = QRect();
}

QSize ListArtMatrix::ScreenTwips() const {
    // The windows of the program live in the main window's document area: that is their screen.
    QMdiArea* area = nullptr;
    // The window's own document area comes first, then the one found in the main window, then the
    // screen.
    if (auto* frame = qobject_cast<QMdiSubWindow*>(Frame()))
        area = frame->mdiArea();
    if (!area)
        if (core::MainWindowLink* main = core::MainWindow(); main && main->Window())
            area = main->Window()->findChild<QMdiArea*>();
    // An area not yet laid out has no width; the whole screen serves instead.
    if (area && area->viewport()->width() > 0)
        return area->viewport()->size() * winsys::kTwipsPerPixel;
    return {winsys::ScreenWidthTwips(), winsys::ScreenHeightTwips()};
}

void ListArtMatrix::Place(QWidget* control, int left, int top, int width, int height) {
    // A negative width or height becomes 0; left and top may be negative.
    control->setGeometry(Px(left), Px(top), std::max(0, Px(width)), std::max(0, Px(height)));
}

QRect ListArtMatrix::TwipsOf(const QWidget* control) {
    // Whole pixels turned back into twips, so the result can differ by up to half a pixel from
    // what Place was given.
    const QRect g = control->geometry();
    const int t = winsys::kTwipsPerPixel;
    return {g.x() * t, g.y() * t, g.width() * t, g.height() * t};
}

bool ListArtMatrix::Reduced() const {
    return WindowHeight() <= state_.ReducedHeight_;
}

bool ListArtMatrix::event(QEvent* e) {
    // The opener puts the window in its frame after the load, and the document area places a new
    // frame as it shows: the place the load chose is given to the frame once it stands.
    if (e->type() == QEvent::Show && wanted_.isValid())
        QTimer::singleShot(0, this, [this] { ApplyWantedPlace(); });
    // Posted to the event loop, so that the window is not closed from within the handling of its
    // own activation.
    if (e->type() == QEvent::WindowActivate && state_.OpenFailed_)
        QTimer::singleShot(0, this, [this] { UnloadMe(); });
    return QWidget::event(e);
}

void ListArtMatrix::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (SSPanel2->isVisible())
        SSPanel2->setGeometry(rect());
    // While loading, Form_Load places the bar itself; a reduced window leaves it where it was. A
    // width of 12000 twips puts the bar at 11680.
    if (!Reduced() && !state_.Loading_) {
        const QRect bar = TwipsOf(VScroll1);
        Place(VScroll1, WindowWidth() - 320, bar.top(), bar.width(), bar.height());
    }
}

// --- closing ---

void ListArtMatrix::UnloadMe() {
    // A close already under way lets events run while it waits; closing the frame from one of
    // them would delete the window in the middle of its own unload.
    if (state_.unloaded_)
        return;
    // closeEvent refuses while Busy is set, so the flag must fall before the close is asked for.
    Busy = false;
    ui::SetBusyCursor(false);
    if (QWidget* frame = Frame())
        frame->close();
    else
        close();
}

void ListArtMatrix::ReloadBase() {
    Reload(state_.BasePath_, MyPathNum);
}

void ListArtMatrix::closeEvent(QCloseEvent* e) {
    // A long operation refuses the close.
    if (Busy) {
        e->ignore();
        return;
    }
    e->accept();
    // The unload runs now, the deletion later from the event loop. The destructor calls
    // Form_Unload again, which returns at once because unloaded_ is set.
    Form_Unload(true);
    deleteLater();
}

void ListArtMatrix::CloseBase() {
    // What works on the base is let go first, then the recordsets, then the database object. Each
    // pointer is reset even when its Close raises an error, so a second call finds nothing left to
    // close.
    Panel().CloseDiscountFile();
    Grid().ReleasePageWalk();
    for (db::RecordsetPtr* rs : {&TreeRecordset, &ListArtArticleRecordset}) {
        if (*rs) {
            try {
                (*rs)->Close();
            } catch (const basic::Error&) {
            }
            rs->reset();
        }
    }
    state_.TreeOpen_ = false;
    if (ListArtArticleObject) {
        try {
            ListArtArticleObject->Close();
        } catch (const basic::Error& e) {
            // Logged but not raised, as the unload has to go on to free the slot.
            qCWarning(lcBases) << "closing" << ZeFullBaseName << "failed:" << e.what();
        }
        ListArtArticleObject.reset();
    }
}

void ListArtMatrix::Form_Unload(bool lockWindows) {
    if (state_.unloaded_)
        return;
    // The side windows record what they have pending while this window still stands.
    SideWindows().UnloadArticleSheets();
    // Unloading the side windows can let events run, and one of them may have unloaded this window
    // already.
    if (state_.unloaded_)
        return;
    // Set before the rest: the steps below can let events run, and UnloadMe and this method both
    // turn back on it.
    state_.unloaded_ = true;
    if (lockWindows)
        ForMainOnly::EnableAllWindows(false);
    // Stopped before the base is closed, so no tick reaches a recordset that is gone.
    for (ui::Timer* t : {Timer1, Timer2, Timer3, Timer4, Timer6, Timer7, Timer8, Timer9, Timer10, state_.StateSaveTimer_})
        t->SetEnabled(false);
    MouseWheel->SetTarget(nullptr);
    DialogText10.clear();
    // A base that did not open leaves its saved state as it was.
    if (!state_.OpenFailed_ && !ZeFullBaseName.isEmpty())
        SaveWindowState();
    const QString sheetFile = TempFolder + QStringLiteral("ArtSheet.TMP");
    try {
        // A scratch sheet that cannot be deleted must not stop the unload, so the error is
        // dropped.
        if (fs::FileExists(sheetFile))
            fs::Kill(sheetFile);
    } catch (const basic::Error&) {
    }
    CloseBase();
    ui::SetBusyCursor(false);
    if (MyID >= 0) {
        // The slot may already be gone when the main window emptied it at its own unload.
        if (MyID < int(ArticleBaseSlots.size()) && ArticleBaseSlots[size_t(MyID)].ArticleBaseWindows == this)
            ForMainOnly::FreeArticleWindowSlot(MyID);
        MyID = -1;
    }
    // The pressed tool follows the article windows still open.
    bool anyOpen = false;
    // Looked at after this window has given back its own slot, which would otherwise count as
    // open.
    for (const ArticleBaseSlot& s : ArticleBaseSlots)
        anyOpen = anyOpen || s.ArticleWindowInUse;
    if (!anyOpen)
        ForMainOnly::SetAccessDataToolPressed(false);
    // A close through closeEvent keeps the windows disabled until 0.3 s after the work of the
    // unload; the destructor passes false and neither locks nor waits.
    if (lockWindows) {
        Wendrix::WaitSeconds(0.3f);
        ForMainOnly::EnableAllWindows(true);
    }
}
