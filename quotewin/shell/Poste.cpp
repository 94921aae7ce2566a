#include "quotewin/shell/Poste.h"

#include <QScopeGuard>

#include "core/ForMainOnly.h"
#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TabStrip.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/toolbars/ToolRegistry.h"
#include "platform/ui/windows/Cursors.h"
#include "quotefile/ForMainOnly_StoredSheets.h"
#include "quotefile/MainMenuLink.h"
#include "quotewin/Log.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/ForMainOnly_Recalc.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/layouts/PosteLayouts.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/reports/PosteReportHandOff.h"
#include "quotewin/tree/PosteTree.h"

#include "platform/ui/sheetcontrol/SheetControl.h"
#include <QCheckBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStyle>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

Poste::Poste(QWidget* parent)
    : QWidget(parent), PosteSlotLink(*this, state_), PosteFileLinks(*this, state_), PosteFileWindowLink(*this, state_),
      PosteRecalcLink(*this, state_), PosteTransferLink(*this, state_), PostePrintLink(*this, state_) {
    setObjectName(QStringLiteral("Poste"));
    state_.BillBook = new sheet::Workbook(this);
    state_.EnvironBook = new sheet::Workbook(this);
    state_.BuildUpBook = new sheet::Workbook(this);
    // The bill sheet and the sheet of its list of tasks.
    state_.BillBook->SetNumSheets(2);
    tree_ = std::make_unique<PosteTree>(*this, state_);
    bill_ = std::make_unique<PosteBill>(*this, state_);
    buildUp_ = std::make_unique<PosteBuildUp>(*this, state_);
    environment_ = std::make_unique<PosteEnvironment>(*this, state_);
    layouts_ = std::make_unique<PosteLayouts>(*this, state_);
    nomenclature_ = std::make_unique<PosteNomenclature>(*this, state_);
    reportHandOff_ = std::make_unique<PosteReportHandOff>(*this, state_);
    BuildShellControls();
    // The sheets' edit and notification events, and the format bar that follows the cells.
    ConnectSheetEvents();
    BuildViewControls();
    tree_->ConnectTreeEvents();
    Form_Load();
}

// The controls are placed by the layout of the view (Form_Resize), never by a layout manager.
// The grids stay children of the window itself, over the panels that frame them, so that what
// shows a grid shows it whichever panel is up.
void Poste::BuildShellControls() {
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(8.25);
    font.setBold(true);
    setFont(font);
    const auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QString::fromLatin1(name));
        return w;
    };
    const auto hint = [](ui::Label* label, const QString& text) {
        label->SetCaption(Localize::TranslateText(text));
        return label;
    };

    SSPanel2 = new ui::Panel3D(QString(), this);
    named(SSPanel2, "SSPanel2");
    SSPanel3 = new ui::Panel3D(QString(), this);
    named(SSPanel3, "SSPanel3");
    Frame2 = new ui::Frame3D(QString(), this);
    named(Frame2, "Frame2");
    Label1 = hint(new ui::Label(QString(), Frame2), QStringLiteral("Arborescence"));
    named(Label1, "Label1");
    Label1->setAlignment(Qt::AlignCenter);
    if (tree_->CatalogTree->parent() != this)
        tree_->CatalogTree->setParent(this);
    // The three sheet controls show the window's own workbooks: what the code writes into a
    // workbook is what the user sees, and the other way round.
    const std::array<sheet::Workbook*, 3> books{state_.BillBook, state_.EnvironBook, state_.BuildUpBook};
    for (int i = 0; i < 3; ++i) {
        auto* grid = new ui::SheetControl(this);
        grid->setObjectName(QStringLiteral("F1Book1_%1").arg(i));
        grid->SetIndex(i);
        grid->SetWorkbook(books[size_t(i)]);
        // The views choose the sheet shown (and the environment has a strip of its own).
        grid->Display().SetShowTabs(false);
        grid->Editing().SetTextEntryCells(
            [this, i](int sheet, int row, int col) { return TypedTextCell(i, sheet, row, col); });
        F1Book1Grids[i] = grid;
    }
    // Only the tasks and bill grid shows until a view shows another.
    F1Book1Grids[1]->setVisible(false);
    F1Book1Grids[2]->setVisible(false);
    SSPanel2->setVisible(false);
    SSPanel3->setVisible(false);

    const auto splitter = [this, &named](const char* name) {
        auto* frame = new ui::Frame3D(QString(), this);
        named(frame, name);
        frame->setCursor(Qt::SplitHCursor);
        frame->setFlat(true);
        return frame;
    };
    Frame1 = splitter("Frame1");
    Frame5 = splitter("Frame5");
    Frame3 = splitter("Frame3");
    Frame5->setVisible(false);
    Frame3->setVisible(false);

    Frame10 = new ui::Panel3D(QString(), this);
    named(Frame10, "Frame10");
    Label4 = new ui::Label(QString(), Frame10);
    named(Label4, "Label4");
    Frame10->setVisible(false);
    Frame6 = new ui::Panel3D(QString(), this);
    named(Frame6, "Frame6");
    Label5 = new ui::Label(QString(), Frame6);
    named(Label5, "Label5");
    Frame6->setVisible(false);
    TabStrip1[0] = new ui::TabStrip(this);
    named(TabStrip1[0], "TabStrip1_0");
    TabStrip1[0]->setVisible(false);
    ELabel1 = hint(new ui::Label(QString(), this), QStringLiteral("Un instant S.V.P..."));
    named(ELabel1, "ELabel1");
    ELabel1->setVisible(false);

    Frame4 = new ui::Frame3D(QString(), this);
    named(Frame4, "Frame4");
    Label2 = hint(new ui::Label(QString(), Frame4), QStringLiteral("Un instant..."));
    Label3 = hint(new ui::Label(QString(), Frame4), QStringLiteral("S.V.P."));
    named(Label2, "Label2");
    named(Label3, "Label3");
    auto* notice = new QVBoxLayout(Frame4);
    notice->addWidget(Label2, 0, Qt::AlignCenter);
    notice->addWidget(Label3, 0, Qt::AlignCenter);
    Frame4->setVisible(false);

    SSPanel6 = new ui::Panel3D(QString(), this);
    named(SSPanel6, "SSPanel6");
    Label7 = hint(new ui::Label(QString(), SSPanel6), QStringLiteral("VISUALISER :"));
    named(Label7, "Label7");
    const QString commands[] = {
        QStringLiteral("Les lignes valorisées"), QStringLiteral("Les lignes avec libellé"),
        QStringLiteral("Toutes les lignes"),     QStringLiteral("Les colonnes de saisie"),
        QStringLiteral("Toutes les colonnes"),   QStringLiteral("Revenir à la saisie des minutes")};
    for (int i = 0; i < 6; ++i) {
        CommandX[size_t(i)] = new QPushButton(Localize::TranslateText(commands[i]), SSPanel6);
        CommandX[size_t(i)]->setObjectName(QStringLiteral("CommandX_%1").arg(i));
        connect(CommandX[size_t(i)], &QPushButton::clicked, this, [this, i] { environment_->CommandX_Click(i); });
    }
    SSPanel6->setVisible(false);

    Text2 = new ui::TextBox(this);
    named(Text2, "Text2");
    Text2->setText(Localize::TranslateText(QStringLiteral("Montant non forcé")));
    Text2->setVisible(false);
    MText2 = new ui::TextBox(this);
    named(MText2, "MText2");
    MText2->setVisible(false);
    // The pick list of time units and currencies laid over the environment's cells.
    Combo1 = new ui::ComboBox(ui::vbComboDropdownList, this);
    named(Combo1, "Combo1");
    QFont comboFont(QStringLiteral("MS Sans Serif"));
    comboFont.setPointSizeF(8.25);
    Combo1->setFont(comboFont);
    Combo1->setVisible(false);
    connect(Combo1, &ui::ComboBox::GotFocus, this, [this] { environment_->Combo1_GotFocus(); });
    connect(Combo1, &ui::ComboBox::Click, this, [this] { environment_->Combo1_Click(); });
    connect(Combo1, &ui::ComboBox::KeyDown, this,
            [this](int& keyCode, int shift) { environment_->Combo1_KeyDown(keyCode, shift); });
    connect(Combo1, &ui::ComboBox::LostFocus, this, [this] { environment_->Combo1_LostFocus(); });
    List1 = new QListWidget(this);
    named(List1, "List1");
    List1->setVisible(false);

    TabStrip1[1] = new ui::TabStrip(this);
    named(TabStrip1[1], "TabStrip1_1");
    TabStrip1[1]->setShape(QTabBar::RoundedSouth);
    TabStrip1[1]->installEventFilter(this);
    TabStrip1[0]->installEventFilter(this);
    // A click on a view's tab switches the view; on an environment tab, the environment's sheet.
    connect(TabStrip1[1], &ui::TabStrip::Click, this, [this] { TabStrip1_Click(1); });
    connect(TabStrip1[0], &ui::TabStrip::Click, this, [this] { TabStrip1_Click(0); });

    SSPanel1 = new ui::Panel3D(QString(), this);
    named(SSPanel1, "SSPanel1");
    Picture1 = new QLabel(SSPanel1);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    Picture1->installEventFilter(this);
    Label6 = hint(new ui::Label(QString(), SSPanel1), QStringLiteral("Rafraîchissement requis"));
    named(Label6, "Label6");
    Label6->SetForeColor(Qt::red);
    Picture1->setGeometry(4, 4, 20, 20);
    Label6->move(28, 6);
    Label6->adjustSize();
    SSPanel1->setVisible(false);
    connect(SSPanel1, &ui::Panel3D::Click, this, &Poste::SSPanel1_Click);
    connect(Label6, &ui::Label::Click, this, &Poste::Label6_Click);
    connect(Frame10, &ui::Panel3D::Click, this, [this] { bill_->Frame10_Click(); });
    connect(Label4, &ui::Label::Click, this, [this] { bill_->Label4_Click(); });

    // Over everything else; shown only while the window loads or a command makes the user wait.
    SSPanel5 = new QLabel(this);
    SSPanel5->setObjectName(QStringLiteral("SSPanel5"));
    SSPanel5->setAlignment(Qt::AlignCenter);
    SSPanel5->setFrameShape(QFrame::Panel);
    SSPanel5->setAutoFillBackground(true);
    SSPanel5->setFocusPolicy(Qt::StrongFocus);
    SSPanel5->setVisible(false);

    struct TimerDesign {
        ui::Timer* Poste::*member;
        const char* name;
        int interval;
        bool enabled;
    };
    const TimerDesign timers[] = {
        {&Poste::Timer1, "Timer1", 500, false},     {&Poste::Timer2, "Timer2", 500, false},
        {&Poste::Timer3, "Timer3", 500, false},     {&Poste::Timer4, "Timer4", 1500, false},
        {&Poste::Timer5, "Timer5", 250, false},     {&Poste::Timer6, "Timer6", 250, false},
        {&Poste::Timer8, "Timer8", 1000, false},    {&Poste::Timer9, "Timer9", 1000, false},
        {&Poste::Timer10, "Timer10", 1000, true},   {&Poste::Timer11, "Timer11", 250, false},
        {&Poste::Timer12, "Timer12", 250, false},   {&Poste::Timer15, "Timer15", 250, false},
        {&Poste::Timer20, "Timer20", 10000, false}, {&Poste::Timer21, "Timer21", 2000, false},
        {&Poste::Blinker, "Blinker", 800, true},    {&Poste::MTimer1, "MTimer1", 1500, false},
        {&Poste::MTimer2, "MTimer2", 500, false},
    };
    for (const TimerDesign& t : timers)
        this->*t.member = new ui::Timer(QString::fromLatin1(t.name), t.interval, t.enabled, this);
    connect(Timer8, &ui::Timer::Tick, this, &Poste::Timer8_Timer);
    connect(Timer3, &ui::Timer::Tick, this, [this] { bill_->ForcedPrices().Timer3_Timer(); });
    connect(Timer4, &ui::Timer::Tick, this, [this] { bill_->ForcedPrices().Timer4_Timer(); });
    connect(Timer15, &ui::Timer::Tick, this, [this] { bill_->Timer15_Timer(); });
    connect(Timer11, &ui::Timer::Tick, this, [this] { nomenclature_->Timer11_Timer(); });
    connect(Blinker, &ui::Timer::Tick, this, &Poste::Blinker_Timer);
    // The zoom of the main window's combo, applied once the combo's event has returned.
    connect(Timer6, &ui::Timer::Tick, this, &Poste::Timer6_Timer);
    // The wait for an outside program started from the window.
    connect(Timer21, &ui::Timer::Tick, this, [this] { reportHandOff_->Timer21_Timer(); });
    connect(Timer20, &ui::Timer::Tick, this, [this] { reportHandOff_->Timer20_Timer(); });
    connect(Timer9, &ui::Timer::Tick, this, [this] { reportHandOff_->Timer9_Timer(); });
}

void Poste::Form_Load() {
    TabStrip1[1]->setEnabled(false);
    state_.NeedAStatisticRefresh = true;
    NeedEnvirRefresh = true;
    ProhibitsQtyDiffOne = false;
    const int16_t slot = CurrentQuotationSlot;
    MyWorkspaceValue =
        db::DBEngine().CreateWorkspace(WorkspaceName(slot), QStringLiteral("admin"), QString());
    TheWhereAmIStringValue = QStringLiteral("A");
    // The quotation's own settings (the parameters) and the build-up's display start here too.
    buildUp_->TheRowsAreShownGrouped = false;
    environment_->DataSheetIsLoaded = false;
    state_.TotalAreShownInNomenclatures = true;
    NomGroupTheRows = false;
    NomHideNVRows = true;
    state_.NeedANomRefresh = true;
    static const char* const views[] = {"A", "T", "B", "M", "N", "E"};
    const QString captions[] = {QStringLiteral("Gestion des postes"), QStringLiteral("Réorganisation"),
                                QStringLiteral("Bordereau"),          QStringLiteral("Minutes"),
                                QStringLiteral("Nomenclatures"),      QStringLiteral("Environnement")};
    TabStrip1[1]->Clear();
    for (int i = 0; i < 6; ++i)
        TabStrip1[1]->AddTab(QString::fromLatin1(views[i]), Localize::TranslateText(captions[i]));
    MustChangeTheLang = false;
    TaskViewTreeWidth = 1500;
    for (QWidget* grid : F1Book1Grids)
        if (auto* frame = qobject_cast<QFrame*>(grid))
            frame->setFrameShape(QFrame::NoFrame);
    buildUp_->ODBCIsBinded = false;
    // The environment stored by an earlier quotation of this slot must not be taken for this one's.
    try {
        ForMainOnly::DeleteFileIfExists(ForMainOnly::EnvironmentSheetFile(slot));
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "quotation window: the environment scratch file stays:" << e.what();
    }
    SSPanel5->setText(Localize::TranslateText(QStringLiteral("Chargement du devis...")));
    SSPanel5->setVisible(true);
    SSPanel5->raise();
    SSPanel5->setFocus(Qt::OtherFocusReason);
    STp = RowFont{};
    MTp = RowFont{};
    NTp = RowFont{};
    NTp.Bold = false;
    STHAlign = 4;
    STbWordWrap = true;
    STVAlign = 2;
    STnOrientation = 0;
    MTimer1->SetInterval(500);
    MTimer1->SetEnabled(false);
    MText2->setFrame(false);
    MText2->setReadOnly(true);
    MText2->setEnabled(true);
    QPalette tip = MText2->palette();
    tip.setColor(QPalette::Base, QToolTip::palette().color(QPalette::ToolTipBase));
    tip.setColor(QPalette::Text, QToolTip::palette().color(QPalette::ToolTipText));
    MText2->setPalette(tip);
}

QString Poste::WorkspaceName(int16_t slot) {
    return Localize::KeepLiteral(QStringLiteral("#Workspace")) +
           QStringLiteral("%1").arg(int(slot) + 1, 3, 10, QLatin1Char('0')) + QLatin1Char('#');
}

// The workspace goes with the window; the areas go before the child widgets they point at.
Poste::~Poste() {
    if (MyWorkspaceValue) {
        try {
            MyWorkspaceValue->Close();
        } catch (const basic::Error& e) {
            qCWarning(lcQuotewin) << "quotation window: closing its workspace:" << e.what();
        }
    }
}

void Poste::Form_Activate() {
    // A long operation holds the windows: its lock is not ours to take and give back (the switch
    // would not enable them again while the operation runs, and nothing would later).
    if (WindowsLocked || LongOperationRunning || ClosingQuotationWindow)
        return;
    TabStrip1[1]->setEnabled(true);
    SSPanel6->setVisible(false);
    if (HighlighterColor > 0)
        ForMainOnly::EndStabiloMode();
    // Activations that the opening itself causes must not send the commands to another window.
    if (!OpeningQuotation)
        CurrentQuotationSlot = QuotationIDValue;
    if (state_.Quitting)
        return;
    const int16_t current = CurrentQuotationSlot;
    if (current < 0 || current >= ForMainOnly::QuotationSlotCount() ||
        ForMainOnly::Slot(current).QuotationFilePaths.isEmpty())
        return;
    ForMainOnly::EnableAllWindows(false);
    MainMenuLink* menus = MainMenus();
    // The window list shows which window is current.
    if (ui::ToolRegistry* tools = menus ? menus->MainTools() : nullptr) {
        if (ui::Tool* entry = tools->Find(QStringLiteral("ID_0") + QString::number(QuotationIDValue)))
            entry->SetState(1);
    }
    if (menus) {
        menus->RefreshMenus();
        menus->UpdateMenusForContext(false);
    }
    // The task sheet scrolls with the tree; the other sheets of the bill have their own bars.
    if (auto* bill = qobject_cast<ui::SheetControl*>(F1Book1Grids[0])) {
        const int bars = state_.BillBook->Sheet() != 1 ? 2 : 0;
        bill->Display().SetShowHScrollBar(bars);
        bill->Display().SetShowVScrollBar(bars);
    }
    ForMainOnly::EnableAllWindows(true);
    Activating = true;
    const auto activated = qScopeGuard([this] { Activating = false; });
    FillTheBookmarkBox();
}

void Poste::Form_Deactivate() {
    TabStrip1[1]->setEnabled(false);
    for (QWidget* grid : F1Book1Grids)
        grid->setEnabled(false);
    tree_->CatalogTree->setEnabled(false);
}

void Poste::Form_LostFocus() {
    if (HighlighterColor > 0)
        ForMainOnly::EndStabiloMode();
}

void Poste::FocusViewControl() {
    if (SSPanel2->isVisibleTo(this)) {
        buildUp_->SheetEvents().LeaveHiddenBuildUpCells();
        F1Book1Grids[2]->setFocus(Qt::OtherFocusReason);
    } else if (SSPanel3->isVisibleTo(this)) {
        F1Book1Grids[1]->setFocus(Qt::OtherFocusReason);
    } else if (TheWhereAmIStringValue == QLatin1String("T")) {
        tree_->CatalogTree->setFocus(Qt::OtherFocusReason);
    } else {
        F1Book1Grids[0]->setFocus(Qt::OtherFocusReason);
    }
}

void Poste::Timer8_Timer() {
    // The task cursor belongs to a running recalculation of the build-up sheets: the task is
    // shown after it.
    if (ForMainOnly::RecalcRunning())
        return;
    Timer8->SetEnabled(false);
    for (QWidget* grid : F1Book1Grids)
        if (auto* frame = qobject_cast<QFrame*>(grid))
            frame->setFrameShape(QFrame::NoFrame);
    SSPanel5->setVisible(false);
    try {
        tree_->ReadInformation(false);
    } catch (const std::exception& e) {
        qCDebug(lcQuotewin) << "quotation window: the selected task was not shown:" << e.what();
    }
    state_.BillBook->Protection().SetProtected(true);
    GiveFocusTOActiveControl();
    F1Book1_SelChange(0);
    TabStrip1[1]->setEnabled(true);
    GiveFocusTOActiveControl();
    state_.BillBook->Protection().SetProtected(true);
}

void Poste::TabStrip1_GotFocus(int index) {
    if (index == 1)
        GiveFocusTOActiveControl();
}

bool Poste::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::FocusIn) {
        if (watched == TabStrip1[1])
            TabStrip1_GotFocus(1);
        else if (watched == TabStrip1[0])
            TabStrip1_GotFocus(0);
    } else if ((e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) &&
               (watched == TabStrip1[0] || watched == TabStrip1[1])) {
        const int index = watched == TabStrip1[1] ? 1 : 0;
        auto* key = static_cast<QKeyEvent*>(e);
        int code = key->key();
        int ascii = key->text().isEmpty() ? 0 : key->text().at(0).unicode();
        if (e->type() == QEvent::KeyPress) {
            TabStrip1_KeyDown(index, code, int(key->modifiers()));
            TabStrip1_KeyPress(index, ascii);
        } else {
            TabStrip1_KeyUp(index, code, int(key->modifiers()));
        }
        if (code == 0)
            return true;
    } else if (e->type() == QEvent::MouseButtonRelease && watched == Picture1) {
        Picture1_Click();
    } else if (e->type() == QEvent::MouseButtonPress &&
               (watched == Frame1 || watched == Frame5 || watched == Frame3) &&
               static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        // A splitter drags itself; where it is dropped sets the tree's width.
        StartSplitterDrag(*static_cast<QWidget*>(watched));
        return true;
    } else if (e->type() == QEvent::MouseButtonPress && watched == static_cast<QObject*>(SSCheck1)) {
        const auto* mouse = static_cast<QMouseEvent*>(e);
        buildUp_->View().SSCheck1_MouseDown(mouse->button() == Qt::RightButton ? 2 : 1);
    }
    return QWidget::eventFilter(watched, e);
}

void Poste::FollowAreaActivation() {
    QObject::disconnect(areaActivation_);
    activeChild_ = false;
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    QMdiArea* area = frame ? frame->mdiArea() : nullptr;
    if (!area)
        return;
    areaActivation_ =
        connect(area, &QMdiArea::subWindowActivated, this, [this, frame](QMdiSubWindow* active) {
            if (active == frame && !activeChild_) {
                activeChild_ = true;
                Form_Activate();
            } else if (active != frame && activeChild_) {
                activeChild_ = false;
                Form_Deactivate();
            }
        });
}

bool Poste::event(QEvent* e) {
    switch (e->type()) {
    case QEvent::WindowActivate:
        // The main window coming back to the front tells every window inside it; only the active
        // child window is activated again. The activation of a child inside the main window
        // comes from the area (FollowAreaActivation).
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget())) {
            if (frame->mdiArea() && frame->mdiArea()->activeSubWindow() == frame)
                Form_Activate();
        } else {
            Form_Activate();
        }
        break;
    case QEvent::WindowDeactivate:
        // Only another child window taking over deactivates a child window: the main window
        // losing the activation to a dialog or another program does not.
        if (!qobject_cast<QMdiSubWindow*>(parentWidget()))
            Form_Deactivate();
        break;
    case QEvent::ParentChange:
        FollowAreaActivation();
        break;
    case QEvent::FocusOut:
        Form_LostFocus();
        break;
    case QEvent::ShowToParent:
        if (!shownOnce_) {
            shownOnce_ = true;
            // One window per quotation, maximised inside the main window.
            if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
                frame->showMaximized();
            // The window shows once its quotation is loaded: the wait of the load is over, and
            // its end runs (a load that started it already is not run twice).
            SSPanel5->setVisible(false);
            if (!Timer8->Enabled())
                Timer8->SetEnabled(true);
        }
        break;
    case QEvent::Resize:
        Form_Resize();
        break;
    default:
        break;
    }
    return QWidget::event(e);
}

// --- What the settings and the file code ask of the window, answered by the area that owns it.

Poste* Poste::OfSlot(int16_t slot) {
    if (slot < 0 || slot >= ForMainOnly::QuotationSlotCount())
        return nullptr;
    return dynamic_cast<Poste*>(ForMainOnly::Slot(slot).QuotationWindows);
}
