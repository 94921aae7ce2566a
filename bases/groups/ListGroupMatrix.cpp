// The group window built: its areas, its controls and the connections of their events, and its
// close, whether the user asks for it or the main window deletes it.
#include "bases/groups/ListGroupMatrix.h"

#include "bases/Log.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/groups/GroupWindowBase.h"
#include "bases/groups/GroupWindowCalc.h"
#include "bases/groups/GroupWindowChecks.h"
#include "bases/groups/GroupWindowContent.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/GroupWindowList.h"
#include "bases/groups/GroupWindowTree.h"
#include "bases/groups/ListGroupMatrix_Private.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"

#include <QCloseEvent>
#include <QPushButton>
#include <QStyle>
#include <optional>

using namespace groupwindow;

namespace {


// A routine of an area as the handler of a control's signal, called with the signal's arguments.
template <typename Area, typename... Args>
auto Handler(Area& area, void (Area::*routine)(Args...)) {
    // The area is held by reference, so the connection must be cut before the area goes, which the
    // destructor sees to. Reference arguments stay references, so a routine can change the key
    // code or the cancel flag for the control that sent it.
    return [&area, routine](Args... args) { (area.*routine)(std::forward<Args>(args)...); };
}

} // namespace

// Every area receives this window and the same state_, through which they work together. They
// exist before the controls because BuildControls already fills the tree area's pictures, and the
// events are connected last, once there are controls to connect.
ListGroupMatrix::ListGroupMatrix(QWidget* parent)
    : QWidget(parent), base_(std::make_unique<GroupWindowBase>(*this, state_)),
      list_(std::make_unique<GroupWindowList>(*this, state_)),
      tree_(std::make_unique<GroupWindowTree>(*this, state_)),
      content_(std::make_unique<GroupWindowContent>(*this, state_)),
      calc_(std::make_unique<GroupWindowCalc>(*this, state_)),
      insertion_(std::make_unique<GroupWindowInsertion>(*this, state_)),
      checks_(std::make_unique<GroupWindowChecks>(*this, state_)) {
    setObjectName(QStringLiteral("ListGroupMatrix"));
    // closeEvent schedules the deletion itself, after the unload, so Qt must not do it as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildControls();
    BuildToolbar();
    ConnectEvents();
}

ListGroupMatrix::~ListGroupMatrix() {
    // Deleted without a close (the main window going): the base and the slot are let go quietly.
    Form_Unload(true);
    // The areas go before the controls, which are children of the QWidget: no signal of theirs
    // may reach an area afterwards.
    for (QObject* child : findChildren<QObject*>())
        disconnect(child, nullptr, this, nullptr);
}

// Creates the controls with their names, captions and starting values, but gives them no position.
// Starting values are set before ConnectEvents runs, so checking a box here does not run its click
// handler.
void ListGroupMatrix::BuildControls() {
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    const auto label = [](QWidget* parent, const char* name, const QString& caption = {}) {
        auto* l = new ui::Label(caption, parent);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    const auto frame = [this](const char* name) {
        auto* f = new QWidget(Client);
        f->setObjectName(QString::fromLatin1(name));
        return f;
    };
    // Both sheets carry the same object name and are told apart by their index: 0 is the list of
    // groups, 1 the content of the selected group. The event handlers rely on that index.
    for (int i = 0; i < 2; ++i) {
        F1BookGROUP[size_t(i)] = new ui::SheetControl(Client);
        F1BookGROUP[size_t(i)]->setObjectName(QStringLiteral("F1BookGROUP"));
        F1BookGROUP[size_t(i)]->SetIndex(i);
        F1BookGROUP[size_t(i)]->Display().SetShowTabs(false);
    }
    F1BookGROUP[1]->Book().SetShowTabs(true);
    TreeView1 = new ui::TreeView(Client);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    // Folders closed and open, then the picture of a group (pictures 1, 2 and 4 of the tree).
    for (const QStyle::StandardPixmap which : {QStyle::SP_DirClosedIcon, QStyle::SP_DirOpenIcon,
                                               QStyle::SP_DirIcon, QStyle::SP_FileIcon})
        Tree().Images().Add(style()->standardIcon(which).pixmap(16, 16));
    Command2 = new QPushButton(T("Arborescence basée sur la référence"), Client);
    Command2->setObjectName(QStringLiteral("Command2"));

    Frame4 = frame("Frame4");
    Label3 = label(Frame4, "Label3", T("Liste des groupes d'articles"));
    Frame5 = frame("Frame5");
    Label4 = label(Frame5, "Label4", T("Liste des articles qui composent le groupe sélectionné"));
    Check1 = new ui::CheckBox(T("Détails"), Frame5);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->SetValue(ui::vbChecked);

    Frame7 = frame("Frame7");
    // A child widget shows its parent through by default; the frame has to paint its own
    // background to cover what lies under it.
    Frame7->setAutoFillBackground(true);
    Label53 = label(Frame7, "Label53");
    Label54 = label(Frame7, "Label54");
    Label55 = label(Frame7, "Label55");
    Label56 = label(Frame7, "Label56");
    Label6 = label(Frame7, "Label6", T("Reconnaître les articles non Web sur :"));
    Label10 = label(Frame7, "Label10",
                    T("Tous les articles composant ce groupe proviennent de bases Web. Ils sont identifiés "
                      "par leur référence uniquement."));
    Label10->setWordWrap(true);
    // Description, reference, family, supplier and user field, the order in which
    // GroupWriting::Row keeps its keys. The place in this array is also the number SSCheck1_Click
    // receives.
    const char* const recognition[5] = {"leur Libellé", "leur Référence", "leur Famille", "leur Fabricant",
                                        "leur Champ util."};
    for (size_t i = 0; i < SSCheck1.size(); ++i) {
        SSCheck1[i] = new ui::CheckBox(T(recognition[i]), Frame7);
        SSCheck1[i]->setObjectName(QStringLiteral("SSCheck1_%1").arg(i));
        SSCheck1[i]->SetValue(ui::vbChecked);
    }

    Frame6 = frame("Frame6");
    Label2 = label(Frame6, "Label2", T(kByName));
    Text1 = new ui::TextBox(Frame6);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->SetMaxLength(253);
    Shape1 = new ui::Shape(Frame6);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->SetKind(ui::shpCircle);
    Shape1->SetFillColor(Qt::red);
    Shape1->SetBorderColor(Qt::red);
    Shape1->hide();
    Frame1 = new QWidget(Frame6);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Label5 = label(Frame1, "Label5", T("Filtre :"));
    Combo1 = new ui::ComboBox(ui::vbComboDropdown, Frame6);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // Without this, Qt would add each text typed and confirmed in the box to its list.
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    // The kinds of group shown at the end of the bar: simple, calculation, then the same in edit
    // mode (3 and 4); 2 and 5 are spare.
    const char* const kinds[6] = {"Groupe simple", "Groupe à feuille de calcul", "",
                                  "Groupe simple (édition)", "Groupe à feuille de calcul (édition)", ""};
    // The place in Image1 is the kind of group, so the order of the captions matters. Kinds 1 and
    // 4, the calculation groups, are blue and the others grey; all start hidden.
    for (size_t i = 0; i < Image1.size(); ++i) {
        Image1[i] = label(Frame6, "Image1", QString());
        Image1[i]->setObjectName(QStringLiteral("Image1_%1").arg(i));
        Image1[i]->setToolTip(T(kinds[i]));
        QPixmap picture(16, 16);
        picture.fill(i == 1 || i == 4 ? QColor(90, 140, 200) : QColor(160, 160, 160));
        Image1[i]->setPixmap(picture);
        Image1[i]->hide();
    }

    // The corner panel for a quantity typed over the tree. Its caption is the quantity itself, and
    // ShowQuantityPanel shows it only while the caption is not empty and a group node is selected.
    SSPanel3 = new ui::Panel3D(QString(), Client);
    SSPanel3->setObjectName(QStringLiteral("SSPanel3"));
    SSPanel3->hide();
    SSPanel1 = new ui::Panel3D(QString(), Client);
    SSPanel1->setObjectName(QStringLiteral("SSPanel1"));
    SSPanel1->hide();
    SSPanel2 = new ui::Panel3D(QString(), Client);
    SSPanel2->setObjectName(QStringLiteral("SSPanel2"));
    SSPanel2->hide();
    // Being a child of SSPanel2, it is shown and hidden with it.
    Frame9 = new QWidget(SSPanel2);
    Frame9->setObjectName(QStringLiteral("Frame9"));
    Frame2 = new QWidget(Client);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    // The black palette below is painted only because the widget fills its own background.
    Frame2->setAutoFillBackground(true);
    Frame2->setPalette(QPalette(Qt::black));
    Frame2->hide();
    for (int i = 0; i < 6; ++i)
        Cursors[size_t(i)] = GroupWindowInsertion::PointerPicture(i);

    // The timers are children of the window and are created stopped; SelectTreeNodeGroup, for
    // example, starts Timer1 when a node is taken.
    const auto timer = [this](const char* name, int interval) {
        return new ui::Timer(QString::fromLatin1(name), interval, false, this);
    };
    Timer1 = timer("Timer1", 250);
    Timer2 = timer("Timer2", 1000);
    Timer4 = timer("Timer4", 250);
    Timer7 = timer("Timer7", 400);
    Timer8 = timer("Timer8", 1000);
    Timer10 = timer("Timer10", 60000);
}

// Joins each control to the area that answers for it. This window is the receiver in every
// connection, even where an area does the work, because the destructor cuts them by receiver.
void ListGroupMatrix::ConnectEvents() {
    connect(SSActiveToolBars1, &ui::ToolBarsControl::ToolClick, this, [this](ui::Tool* tool) {
        if (tool)
            SSActiveToolBars1_ToolClick(*tool);
    });
    // The keys and base names typed into a group's lines stay as typed.
    F1BookGROUP[1]->Editing().SetTextEntryCells([this](int sheet, int, int col) {
        // Kept as text, a reference such as "00120" does not lose its zeros by being read as a
        // number. Column 7 is left out and takes its entries in the usual way. The article sheet
        // is asked for at each entry, not fixed when the window is built.
        return sheet == Content().ArticleSheet() && ((col >= 2 && col <= 6) || col == 8);
    });
    // Both sheets send their events to the same handlers. Starting and ending an edit and the key
    // presses go through methods of this window, which pick the list or the content by the index;
    // the other events go straight to one area.
    for (ui::SheetControl* sheet : F1BookGROUP) {
        connect(sheet, &ui::SheetControl::SelChange, this,
                Handler(List(), &GroupWindowList::F1BookGROUP_SelChange));
        connect(sheet, &ui::SheetControl::StartEdit, this, &ListGroupMatrix::F1BookGROUP_StartEdit);
        connect(sheet, &ui::SheetControl::EndEdit, this, &ListGroupMatrix::F1BookGROUP_EndEdit);
        connect(sheet, &ui::SheetControl::CancelEdit, this,
                Handler(Content(), &GroupWindowContent::F1BookGROUP_CancelEdit));
        connect(sheet, &ui::SheetControl::KeyDown, this, &ListGroupMatrix::F1BookGROUP_KeyDown);
        connect(sheet, &ui::SheetControl::Modified, this,
                Handler(Content(), &GroupWindowContent::F1BookGROUP_Modified));
        connect(sheet, &ui::SheetControl::CellClick, this,
                Handler(Insertion(), &GroupWindowInsertion::F1BookGROUP_Click));
        connect(sheet, &ui::SheetControl::CellDblClick, this,
                Handler(Insertion(), &GroupWindowInsertion::F1BookGROUP_DblClick));
        connect(sheet, &ui::SheetControl::MouseDown, this,
                Handler(Insertion(), &GroupWindowInsertion::F1BookGROUP_MouseDown));
        connect(sheet, &ui::SheetControl::MouseMove, this,
                Handler(Insertion(), &GroupWindowInsertion::F1BookGROUP_MouseMove));
        connect(sheet, &ui::SheetControl::MouseUp, this,
                Handler(Insertion(), &GroupWindowInsertion::F1BookGROUP_MouseUp));
        connect(sheet, &ui::SheetControl::DragOver, this,
                Handler(Content(), &GroupWindowContent::F1BookGROUP_DragOver));
        connect(sheet, &ui::SheetControl::DragDrop, this,
                Handler(Content(), &GroupWindowContent::F1BookGROUP_DragDrop));
    }
    // The clicked signal comes from the user's action and not from a value set by code, so filling
    // the boxes does not run SSCheck1_Click. The number is copied into each lambda, since the loop
    // variable is gone when the click comes.
    for (size_t i = 0; i < SSCheck1.size(); ++i)
        connect(SSCheck1[i], &QAbstractButton::clicked, this, [this, i] { SSCheck1_Click(int(i)); });
    connect(Timer2, &ui::Timer::Tick, this, Handler(Insertion(), &GroupWindowInsertion::Timer2_Timer));
    connect(Timer7, &ui::Timer::Tick, this, Handler(Insertion(), &GroupWindowInsertion::Timer7_Timer));
    // For an arrow key three handlers share the work: KeyDown raises TreeKeyNavigation_, NodeClick
    // sees it and leaves the group alone, and KeyUp lowers it and takes the group. Leaving one of
    // them unconnected breaks the other two.
    connect(TreeView1, &ui::TreeView::NodeClick, this,
            Handler(Tree(), &GroupWindowTree::TreeView1_NodeClick));
    connect(TreeView1, &ui::TreeView::KeyUp, this, Handler(Tree(), &GroupWindowTree::TreeView1_KeyUp));
    connect(TreeView1, &ui::TreeView::KeyDown, this, Handler(Tree(), &GroupWindowTree::TreeView1_KeyDown));
    connect(TreeView1, &ui::TreeView::KeyPress, this, Handler(Tree(), &GroupWindowTree::TreeView1_KeyPress));
    connect(TreeView1, &ui::TreeView::MouseDown, this, Handler(Tree(), &GroupWindowTree::TreeView1_MouseDown));
    connect(TreeView1, &ui::TreeView::MouseMove, this, Handler(Tree(), &GroupWindowTree::TreeView1_MouseMove));
    connect(TreeView1, &ui::TreeView::DragDrop, this, Handler(Tree(), &GroupWindowTree::TreeView1_DragDrop));
    connect(TreeView1, &ui::TreeView::GotFocus, this, Handler(Tree(), &GroupWindowTree::TreeView1_GotFocus));
    connect(TreeView1, &ui::TreeView::LostFocus, this, Handler(Tree(), &GroupWindowTree::TreeView1_LostFocus));
    // Changing the sort mode can lose the current selection, so it is confirmed first. On a
    // refusal the focus, which the button may have taken, goes back to the sheet.
    connect(Command2, &QPushButton::clicked, this, [this] {
        ReinitTimer10();
        if (ConfirmSelectionLoss(false))
            List().ChangeSortMode();
        else
            GiveFocusToSSSheet();
    });
    connect(Label2, &ui::Label::Click, this, Handler(List(), &GroupWindowList::Label2_Click));
    // The box also changes when the tree writes a node's reference into it. SelectTreeNodeGroup
    // lowers SearchBoxActive_ around that write so that it is not taken for a search.
    connect(Text1, &ui::TextBox::Change, this, Handler(List(), &GroupWindowList::Text1_Change));
    connect(Text1, &ui::TextBox::KeyDown, this, Handler(List(), &GroupWindowList::Text1_KeyDown));
    connect(Text1, &ui::TextBox::GotFocus, this, Handler(List(), &GroupWindowList::Text1_GotFocus));
    connect(Text1, &ui::TextBox::LostFocus, this, Handler(List(), &GroupWindowList::Text1_LostFocus));
    connect(Combo1, &ui::ComboBox::Click, this, Handler(List(), &GroupWindowList::Combo1_Click));
    connect(Combo1, &ui::ComboBox::KeyDown, this, Handler(List(), &GroupWindowList::Combo1_KeyDown));
    connect(Check1, &ui::CheckBox::Click, this, &ListGroupMatrix::Check1_Click);
    connect(Timer1, &ui::Timer::Tick, this, Handler(Content(), &GroupWindowContent::Timer1_Timer));
    connect(Timer4, &ui::Timer::Tick, this, Handler(Base(), &GroupWindowBase::Timer4_Timer));
    connect(Timer8, &ui::Timer::Tick, this, &ListGroupMatrix::Timer8_Timer);
    connect(Timer10, &ui::Timer::Tick, this, &ListGroupMatrix::Timer10_Timer);
    // The list getting the focus takes it from the search box. The focus goes to the control's
    // inner grid, which the control reports.
    connect(F1BookGROUP[0], &ui::SheetControl::GotFocus, this, [this](int) { state_.SearchBoxActive_ = false; });
}

// Index 0 is the list and any other the group's content. The text and the cancel flag are
// references, so what the area decides reaches the sheet.
void ListGroupMatrix::F1BookGROUP_StartEdit(int index, QString& editString, bool& cancel) {
    if (index == 0)
        List().F1BookGROUP_StartEdit(editString, cancel);
    else
        Content().F1BookGROUP_StartEdit(index, editString, cancel);
}

// Chooses the area as for the start of the edit; here the area can still change the text or refuse
// it through the cancel flag.
void ListGroupMatrix::F1BookGROUP_EndEdit(int index, QString& editString, bool& cancel) {
    if (index == 0)
        List().F1BookGROUP_EndEdit(editString, cancel);
    else
        Content().F1BookGROUP_EndEdit(index, editString, cancel);
}

// The list's routine takes no index because there is one list; the key code is passed by reference
// so that the area can replace it.
void ListGroupMatrix::F1BookGROUP_KeyDown(int index, int& keyCode, int shift) {
    if (index == 0)
        List().F1BookGROUP_KeyDown(keyCode, shift);
    else
        Content().F1BookGROUP_KeyDown(index, keyCode, shift);
}

void ListGroupMatrix::InsertFromMinute() {
    Insertion().InsertFromMinute();
}

// --- Closing ----------------------------------------------------------------------------------

bool ListGroupMatrix::Form_QueryUnload() {
    // A command has the controls: the close waits for the user to ask again.
    if (state_.ControlsDisabled_ || state_.CommandBusy_)
        return false;
    // A window whose opening did not finish has no shown group to record, and one already unloaded
    // has let its base go, so both close without a save.
    if (!state_.OpeningComplete_ || state_.unloaded_)
        return true;
    // Lines that could not be saved keep the window open on them.
    return Content().RecordTheCurrentGroupShown(true);
}

// The question comes first, because after Form_Unload the base is closed and the window can no
// longer be kept open.
void ListGroupMatrix::closeEvent(QCloseEvent* event) {
    if (!Form_QueryUnload()) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
    // The window is still handling its own event, so it is deleted once control is back in the
    // event loop. The destructor then calls Form_Unload again, which returns at once.
    deleteLater();
}

// Lowers the two flags that would make Form_QueryUnload refuse, so a running command does not hold
// the window. The result can still be false, when the lines of the shown group could not be
// recorded.
bool ListGroupMatrix::UnloadMe() {
    state_.ControlsDisabled_ = false;
    state_.CommandBusy_ = false;
    return close();
}


// Does its work once, whichever of closeEvent and the destructor comes first. The quiet form, used
// by the destructor, saves nothing, leaves the other windows alone and does not wait; it only
// stops the timers and releases the base, the cache folder and the slot.
void ListGroupMatrix::Form_Unload(bool quiet) {
    if (state_.unloaded_)
        return;
    // Set before anything else, so that a second call arriving during the saves or the wait finds
    // the work already taken.
    state_.unloaded_ = true;
    // Stopped before the base is closed, since a tick during the unload would run an area's
    // routine on a base that is going.
    for (ui::Timer* timer : {Timer1, Timer2, Timer4, Timer7, Timer8, Timer10})
        timer->SetEnabled(false);
    // Filled only for a normal close. It lives to the end of the method, so the other windows are
    // enabled again on every way out, after the final wait too.
    std::optional<ScopeExit> enableAll;
    if (!quiet) {
        ForMainOnly::EnableAllWindows(false);
        enableAll.emplace([] { ForMainOnly::EnableAllWindows(true); });
    }
    // Saving needs the base still open, so it comes before CloseBaseQuietly, and only a window
    // that finished opening has something to save.
    if (state_.OpeningComplete_ && !quiet) {
        try {
            Calc().RecordTheSpreadsheet();
            Content().SetUndoPoint(QString());
        } catch (const basic::Error& e) {
            // A workbook that cannot be saved is logged and the close goes on; the window state
            // below is saved all the same.
            qCWarning(lcBases) << "group window: the workbook was not saved at the close:" << e.what();
        }
        SaveWindowState();
    }
    Base().CloseBaseQuietly();
    Calc().RemoveCalcCacheFolder();
    // A negative number means that the window holds no slot. The slot is freed only if it still
    // points to this window, otherwise another window's slot could be released; the number is then
    // reset so that it cannot be used again.
    if (state_.MyID >= 0) {
        // The main window's own unload may have emptied the slot already.
        if (state_.MyID < int(GroupBaseSlots.size()) &&
            GroupBaseSlots[size_t(state_.MyID)].GroupBaseWindows == this)
            ForMainOnly::FreeGroupWindowSlot(state_.MyID);
        state_.MyID = -1;
    }
    if (quiet)
        return;
    DialogText9.clear();
    // The other windows are still disabled during this wait, as they are enabled again only when
    // the method ends.
    Wendrix::WaitSeconds(0.3f);
}
