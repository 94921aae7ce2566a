#include "quotewin/shell/Poste.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/db/DBEngine.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/windows/Cursors.h"
#include "quotewin/bill/PosteBill.h"
#include "quotewin/buildup/PosteBuildUp.h"
#include "quotewin/environment/PosteEnvironment.h"
#include "quotewin/layouts/PosteLayouts.h"
#include "quotewin/nomenclature/PosteNomenclature.h"
#include "quotewin/tree/PosteTree.h"
#include "platform/ui/controls/TreeView.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QTreeWidget>

Poste::Poste(QWidget* parent) : QWidget(parent) {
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

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(tree_->CatalogTree, 1);
    for (int i = 0; i < 3; ++i) {
        auto* grid = new QTableWidget(this);
        grid->setObjectName(QStringLiteral("F1Book1_%1").arg(i));
        F1Book1Grids[i] = grid;
        layout->addWidget(grid, 3);
    }
    // Only the tasks and bill grid shows until the views of the window exist.
    F1Book1Grids[1]->setVisible(false);
    F1Book1Grids[2]->setVisible(false);
    // Over the grids, outside the layout; shown only while a command makes the user wait.
    SSPanel5 = new QLabel(this);
    SSPanel5->setObjectName(QStringLiteral("SSPanel5"));
    SSPanel5->setAlignment(Qt::AlignCenter);
    SSPanel5->setFrameShape(QFrame::Panel);
    SSPanel5->setAutoFillBackground(true);
    SSPanel5->setFocusPolicy(Qt::StrongFocus);
    SSPanel5->setVisible(false);
}

// The areas go before the child widgets they point at.
Poste::~Poste() = default;

QWidget* Poste::Catalog() {
    return tree_->CatalogTree;
}

QWidget* Poste::F1Book1(int index) {
    return index >= 0 && index < 3 ? F1Book1Grids[index] : nullptr;
}

void Poste::EGiveFocusToGrid() {
    F1Book1Grids[1]->setFocus(Qt::OtherFocusReason);
}

void Poste::EndHighlighter() {
    // The bill's usual pointer is the main window's label 6 ("Unitaire - Total").
    F1Book1Grids[0]->setCursor(ui::StabiloCursor(6));
    state_.BillBook->SetRepaint(true);
}

std::optional<QString> Poste::NodeFullPath(const QString& key) const {
    return tree_->NodeFullPath(key);
}

void Poste::Unload() {
    Form_Unload();
    state_.AdevisIsLoaded = false;
    hide();
    // The caller may be one of this window's own handlers.
    deleteLater();
}

void Poste::Form_Activate() {
    if (WindowsLocked || OpeningQuotation)
        return;
    CurrentQuotationSlot = QuotationIDValue;
    ForMainOnly::EnableAllWindows(false);
    ForMainOnly::EnableAllWindows(true);
}

bool Poste::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate)
        Form_Activate();
    return QWidget::event(e);
}

// --- What the settings and the file code ask of the window, answered by the area that owns it.

QHash<QString, bool> Poste::TaskNodeStates() const {
    QHash<QString, bool> states;
    for (QTreeWidgetItemIterator it(tree_->CatalogTree); *it; ++it) {
        const QString key = (*it)->data(0, Qt::UserRole).toString();
        if (!states.contains(key))
            states.insert(key, (*it)->childCount() == 0 || (*it)->isExpanded());
    }
    return states;
}

void Poste::WriteSignetsDeCetteForme(int16_t index, const QString& text) {
    tree_->WriteSignetsDeCetteForme(index, text);
}

QString Poste::ReadSignetsDeCetteForme(int16_t index) const {
    return tree_->ReadSignetsDeCetteForme(index);
}

void Poste::FillTheBookmarkBox() {
    tree_->FillTheBookmarkBox();
}

void Poste::SetNeedToSave() {
    state_.NeedToSave = -1;
    state_.NeedANomRefresh = true;
    state_.NeedAStatisticRefresh = true;
    if (TheWhereAmIStringValue == QStringLiteral("E")) {
        state_.RecordEnvironSheet = true;
        state_.UnloadIsOver = false;
    }
}

void Poste::StoreGlobalPVIsWrong(bool wrong) {
    bill_->StoreGlobalPVIsWrong(wrong);
}

void Poste::ClearBillModifiedFlag() {
    bill_->BillModifiedFlag = false;
}

db::WorkspacePtr Poste::MyWorkspace() const {
    return TheWorkspace ? TheWorkspace : db::DBEngine().DefaultWorkspace();
}

int16_t Poste::GetCurrentTabVCI() const {
    return environment_->CurrentTabVCI;
}

void Poste::SetCurrentTabVCI(int16_t sheet) {
    environment_->CurrentTabVCI = sheet;
}

void Poste::LoadENVVar() {
    environment_->LoadENVVar();
}

void Poste::SetSI(int mode) {
    bill_->SetSI(mode);
}

void Poste::RemoveBottomLinesRightCols(int mode) {
    bill_->RemoveBottomLinesRightCols(mode);
}

void Poste::ShowBordereauAfterLoad() {
    bill_->ShowBordereauAfterLoad();
}

void Poste::EOverUnload() {
    environment_->EOverUnload();
}

void Poste::CloseTheTask(bool a, bool b, bool c) {
    buildUp_->CloseTheTask(a, b, c);
}

void Poste::CloseMinuteForQuit() {
    buildUp_->CloseMinuteForQuit();
}
