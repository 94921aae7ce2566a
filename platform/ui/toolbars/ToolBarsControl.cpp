#include "platform/ui/toolbars/ToolBarsControl.h"

#include "platform/fs/Path.h"
#include "platform/ui/toolbars/ToolLooks.h"

#include <QAction>
#include <QComboBox>
#include <QCursor>
#include <QEnterEvent>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QToolBar>
#include <QWidgetAction>
#include <algorithm>

namespace ui {

namespace {

// Version of the toolbar layout inside our layout files; a file of another version is not read.
constexpr int LayoutVersion = 1;
const char* const LayoutSection = "[ToolBarsLayout]";

Qt::ToolBarArea AreaOf(DockSide side) {
    switch (side) {
    case DockSide::Bottom:
        return Qt::BottomToolBarArea;
    case DockSide::Left:
        return Qt::LeftToolBarArea;
    case DockSide::Right:
        return Qt::RightToolBarArea;
    case DockSide::Top:
        break;
    }
    return Qt::TopToolBarArea;
}

// What a tool without a caption shows on a toolbar: its id without the prefix.
QString ShownText(const Tool& tool) {
    if (!tool.Name().isEmpty())
        return tool.Name();
    return tool.ID().startsWith(QLatin1String("ID_")) ? tool.ID().mid(3) : tool.ID();
}

// The combo widget of a combo tool, one per place that shows the tool.
class ToolCombo : public QComboBox {
public:
    ToolCombo(ToolBarsControl& control, Tool& tool, QWidget* parent)
        : QComboBox(parent), control_(control), tool_(tool), id_(tool.ID()) {
        setInsertPolicy(QComboBox::NoInsert);
        setSizeAdjustPolicy(QComboBox::AdjustToContents);
        setMinimumContentsLength(8);
        setObjectName(tool.ID());
        connect(this, qOverload<int>(&QComboBox::activated), this, [this](int index) { Choose(index); });
    }

    void Sync(unsigned what) {
        const QSignalBlocker block(this);
        if (what & change::Editable) {
            setEditable(tool_.Editable());
            if (lineEdit())
                lineEdit()->installEventFilter(&control_);
        }
        if (what & change::List) {
            clear();
            addItems(tool_.List());
        }
        if (what & (change::List | change::Value | change::Editable)) {
            setCurrentIndex(tool_.ListIndex());
            if (isEditable())
                setEditText(tool_.Text());
        }
    }

    void showPopup() override {
        if (Alive() && control_.UserComboDropDown(tool_))
            QComboBox::showPopup();
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (isEditable() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
            const QString typed = currentText();
            if (Alive())
                control_.UserComboType(tool_, typed);
            if (Alive())
                Sync(change::Value);
            event->accept();
            return;
        }
        QComboBox::keyPressEvent(event);
    }

private:
    bool Alive() const { return control_.FindExact(id_) == &tool_; }

    void Choose(int index) {
        if (!Alive())
            return;
        control_.UserComboChoose(tool_, index);
        if (Alive())
            Sync(change::Value);
    }

    ToolBarsControl& control_;
    Tool& tool_;
    QString id_;
};

} // namespace

class ToolBarsControl::ComboAction : public QWidgetAction {
public:
    ComboAction(ToolBarsControl& control, Tool& tool)
        : QWidgetAction(&control), control_(control), tool_(tool) {}

    void Sync(unsigned what) {
        for (QWidget* w : createdWidgets())
            static_cast<ToolCombo*>(w)->Sync(what);
    }
    void SetTip(const QString& tip) {
        for (QWidget* w : createdWidgets())
            w->setToolTip(tip);
    }

protected:
    QWidget* createWidget(QWidget* parent) override {
        auto* combo = new ToolCombo(control_, tool_, parent);
        combo->Sync(change::All);
        combo->setToolTip(control_.TipOf(tool_));
        combo->installEventFilter(&control_);
        return combo;
    }

private:
    ToolBarsControl& control_;
    Tool& tool_;
};

class ToolBarsControl::Adapter : public ToolRegistryObserver {
public:
    explicit Adapter(ToolBarsControl& c) : c_(c) {}

    void ToolAdded(Tool& tool) override {
        if (!c_.window_)
            return;
        c_.HoldUpdates();
        c_.CreateAction(tool);
    }
    void ToolRemoving(Tool& tool) override {
        if (size_t& at = tool.Observed().waitingAt) {
            c_.dirty_[at - 1].first = nullptr;
            at = 0;
        }
        c_.HoldUpdates();
        if (auto m = c_.menus_.find(&tool); m != c_.menus_.end()) {
            m->second->deleteLater();
            c_.menus_.erase(m);
        }
        if (auto a = c_.actions_.find(&tool); a != c_.actions_.end()) {
            QAction* action = a->second;
            c_.actions_.erase(a);
            tool.Observed().shownBy = nullptr;
            // The tool may be removed from inside its own click: the action goes once the
            // signal has returned.
            action->disconnect(&c_);
            for (QObject* o : action->associatedObjects())
                if (auto* w = qobject_cast<QWidget*>(o))
                    w->removeAction(action);
            if (action->menu() == nullptr)
                action->deleteLater();
        }
    }
    void ToolChanged(Tool& tool, unsigned what) override {
        if (!c_.window_)
            return;
        if (!c_.Drawing()) {
            c_.MarkToolDirty(tool, what);
            return;
        }
        c_.ApplyTool(tool, what);
    }
    void BandAdded(Band& band) override {
        if (!c_.window_)
            return;
        c_.HoldUpdates();
        c_.BuildBand(band);
    }
    void BandChanged(Band& band, unsigned what) override {
        if (!c_.window_)
            return;
        if (!c_.Drawing()) {
            c_.MarkBandDirty(band, what);
            return;
        }
        if (what & change::Entries)
            c_.RebuildBand(band);
        if (what & change::Visible)
            c_.ApplyBandVisible(band);
    }
    void RepaintSwitched(bool on) override {
        if (!c_.window_ || !on)
            return;
        c_.Flush();
        if (!c_.updatesHeld_)
            return;
        c_.updatesHeld_ = false;
        if (c_.menuBar_)
            c_.menuBar_->setUpdatesEnabled(true);
        for (auto& [band, bar] : c_.toolBars_)
            bar->setUpdatesEnabled(true);
    }
    void EnabledSwitched(bool on) override {
        if (c_.menuBar_)
            c_.menuBar_->setEnabled(on);
        for (auto& [band, bar] : c_.toolBars_)
            bar->setEnabled(on);
    }
    void SettingsChanged() override {
        if (c_.window_)
            c_.ApplySettings();
    }

private:
    ToolBarsControl& c_;
};

ToolBarsControl::ToolBarsControl(QObject* parent)
    : QObject(parent), adapter_(std::make_unique<Adapter>(*this)) {
    SetObserver(adapter_.get());
}

ToolBarsControl::~ToolBarsControl() {
    SetObserver(nullptr);
}

void ToolBarsControl::Attach(QWidget& window) {
    if (window_)
        return;
    window_ = &window;
    mainWindow_ = qobject_cast<QMainWindow*>(&window);
    ApplyLooks();
    for (const auto& tool : AllTools())
        CreateAction(*tool);
    for (const auto& band : AllBands())
        BuildBand(*band);
    for (const auto& tool : AllTools())
        if (tool->IsMenu())
            RebuildMenu(*tool);
    ApplySettings();
    adapter_->EnabledSwitched(Enabled());
}

QAction* ToolBarsControl::CreateAction(Tool& tool) {
    QAction* action = nullptr;
    const QString id = tool.ID();
    if (tool.IsMenu()) {
        auto* menu = new QMenu(window_);
        menu->setObjectName(id);
        menus_[&tool] = menu;
        action = menu->menuAction();
    } else if (tool.IsCombo()) {
        action = new ComboAction(*this, tool);
    } else {
        action = new QAction(this);
        action->setCheckable(tool.IsCheck());
        const bool check = tool.IsCheck();
        connect(action, &QAction::triggered, this, [this, &tool, id, check] {
            UserClick(tool);
            // A grouped tool stays pressed when the user clicks it again; the action follows
            // the tool whatever Qt did with its own checked state.
            if (check && FindExact(id) == &tool)
                if (const auto a = actions_.find(&tool); a != actions_.end())
                    a->second->setChecked(tool.State() == 1);
        });
    }
    action->setObjectName(id);
    connect(action, &QAction::hovered, this, [this, &tool, id] {
        if (FindExact(id) == &tool)
            UserHover(tool);
    });
    actions_[&tool] = action;
    tool.Observed().shownBy = action;
    if (!tool.IsMenu() && !tool.IsCombo())
        window_->addAction(action); // window-scoped shortcuts of tools placed nowhere
    // Entries wait until every tool has its action (Attach), or are added later (a new menu).
    ApplyTool(tool, change::All & ~change::Entries);
    return action;
}

void ToolBarsControl::ApplyTool(Tool& tool, unsigned what) {
    // The tool's own slot holds its action: a view switch applies some hundred tools.
    auto* action = static_cast<QAction*>(tool.Observed().shownBy);
    if (!action)
        return;
    // No signal is blocked: the control listens only to `triggered` and `hovered`, which none of
    // these changes emits, and what they do emit (`changed`, `toggled`) has no other listener.
    if (what & change::Caption) {
        action->setText(ShownText(tool));
        if (auto m = menus_.find(&tool); m != menus_.end())
            m->second->setTitle(tool.Name());
    }
    if (what & (change::Tip | change::Caption | change::Shortcut)) {
        action->setToolTip(TipOf(tool));
        if (tool.IsCombo())
            static_cast<ComboAction*>(action)->SetTip(TipOf(tool));
    }
    if (what & change::Description)
        action->setStatusTip(tool.Description());
    if (what & change::State)
        action->setChecked(tool.State() == 1);
    // A hidden action takes its enabled state silently and shows it with the visibility's own
    // notice: one notice to every menu and button that holds it instead of two. So a tool coming
    // into view is enabled before it is shown, and one going out of view is hidden first.
    const bool enabledFirst = (what & change::Enabled) && (what & change::Visible) && tool.Visible();
    if (enabledFirst)
        action->setEnabled(tool.Enabled());
    if (what & change::Visible) {
        Band* bar = flushing_ ? flushBar_ : MenuBarBand();
        // The bar lays itself out again at each change of an action it holds: a menu leaving it
        // goes before it is hidden, as one coming onto it is shown before it comes.
        if (bar && !tool.Visible() && menuBar_->actions().contains(action) && HoldsTool(*bar, tool))
            menuBar_->removeAction(action);
        action->setVisible(tool.Visible());
        // Rebuilt only when the menu comes onto the bar or leaves it, not on every refresh of the
        // tools.
        if (bar && menuBar_->actions().contains(action) != tool.Visible() && HoldsTool(*bar, tool)) {
            if (!flushing_)
                RebuildBand(*bar);
            else
                MarkBandDirty(*bar, change::Entries);
        }
    }
    if ((what & change::Enabled) && !enabledFirst)
        action->setEnabled(tool.Enabled());
    if (what & change::Picture)
        action->setIcon(ImageOf(tool));
    if (what & change::Shortcut)
        action->setShortcut(QKeySequence(tool.Shortcut()));
    if (tool.IsCombo() && (what & (change::List | change::Value | change::Editable)))
        static_cast<ComboAction*>(action)->Sync(what);
    if ((what & change::Entries) && tool.IsMenu())
        RebuildMenu(tool);
}

void ToolBarsControl::RebuildMenu(Tool& menuTool) {
    QMenu* menu = menus_.at(&menuTool);
    menu->clear();
    for (const ToolEntry& e : menuTool.Entries()) {
        if (e.IsSeparator())
            menu->addSeparator();
        else if (QAction* a = actions_.at(e.tool))
            menu->addAction(a);
    }
}

void ToolBarsControl::BuildBand(Band& band) {
    if (band.Kind() == BandKind::MenuBar) {
        if (menuBar_)
            return; // one menu bar per window
        if (mainWindow_) {
            menuBar_ = mainWindow_->menuBar();
        } else {
            menuBar_ = new QMenuBar(window_);
        }
        menuBar_->setObjectName(band.Name());
        menuBar_->setContextMenuPolicy(Qt::CustomContextMenu);
        menuBar_->setMouseTracking(true);
        menuBar_->installEventFilter(this);
        connect(menuBar_, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& pos) { ShowBarsMenu(menuBar_, pos); });
    } else {
        auto* bar = new QToolBar(band.Name(), window_);
        bar->setObjectName(band.Name());
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        bar->installEventFilter(this);
        connect(bar, &QWidget::customContextMenuRequested, this,
                [this, bar](const QPoint& pos) { ShowBarsMenu(bar, pos); });
        toolBars_[&band] = bar;
        if (mainWindow_)
            mainWindow_->addToolBar(AreaOf(band.Dock()), bar);
    }
    RebuildBand(band);
    ApplyBandVisible(band);
}

void ToolBarsControl::RebuildBand(Band& band) {
    if (band.Kind() == BandKind::MenuBar) {
        if (menuBar_ && menuBar_->objectName() == band.Name())
            PlaceShownMenus(band);
        return;
    }
    QToolBar* tb = toolBars_.at(&band);
    tb->clear();
    for (const ToolEntry& e : band.Entries()) {
        if (e.IsSeparator()) {
            tb->addSeparator();
            continue;
        }
        QAction* action = actions_.at(e.tool);
        // A tool the user puts on a toolbar shows an image there, as the others do.
        if (action->icon().isNull())
            action->setIcon(ImageOf(*e.tool));
        tb->addAction(action);
    }
}

// Each action added to the menu bar or taken from it lays the whole bar out again and takes the
// letters of all its menus anew: the bar is brought to the band's shown entries by adding and
// taking only the menus that differ, so that a view switch that shows one menu and hides another
// pays for those two and not for every menu twice.
void ToolBarsControl::PlaceShownMenus(Band& band) {
    // nullptr stands for a separator.
    std::vector<QAction*> wanted;
    wanted.reserve(band.Entries().size());
    for (const ToolEntry& e : band.Entries())
        if (e.IsSeparator())
            wanted.push_back(nullptr);
        else if (e.tool->Visible())
            wanted.push_back(actions_.at(e.tool));
    // A separator of the bar's own goes with its place, as clearing the bar would delete it.
    const auto take = [this](QAction* action) {
        menuBar_->removeAction(action);
        if (action->isSeparator() && action->parent() == menuBar_ && action->associatedObjects().isEmpty())
            delete action;
    };
    for (QAction* held : menuBar_->actions())
        if (!held->isSeparator() && std::find(wanted.begin(), wanted.end(), held) == wanted.end())
            take(held);
    qsizetype at = 0;
    for (QAction* want : wanted) {
        const QList<QAction*> held = menuBar_->actions();
        QAction* there = at < held.size() ? held.at(at) : nullptr;
        if (want ? there != want : !(there && there->isSeparator())) {
            if (want)
                menuBar_->insertAction(there, want);
            else
                menuBar_->insertSeparator(there);
        }
        ++at;
    }
    const QList<QAction*> held = menuBar_->actions();
    for (qsizetype i = held.size() - 1; i >= at; --i)
        take(held.at(i));
}

// The menu bar holds only the menus shown: it takes the letter of every menu it holds as a
// shortcut, visible or not, and a hidden menu with the letter of a shown one would have each
// press of the letter go to the next of them in turn.
Band* ToolBarsControl::MenuBarBand() const {
    return menuBar_ ? FindBand(menuBar_->objectName()) : nullptr;
}

bool ToolBarsControl::HoldsTool(const Band& band, const Tool& tool) {
    return std::any_of(band.Entries().begin(), band.Entries().end(),
                       [&](const ToolEntry& e) { return e.tool == &tool; });
}

void ToolBarsControl::ApplyBandVisible(Band& band) {
    if (band.Kind() == BandKind::MenuBar) {
        if (menuBar_ && menuBar_->objectName() == band.Name())
            menuBar_->setVisible(band.Visible());
        return;
    }
    applying_ = true;
    toolBars_.at(&band)->setVisible(band.Visible());
    applying_ = false;
}

void ToolBarsControl::ApplySettings() {
    const int size = LargeIcons() ? 32 : 16;
    for (auto& [band, bar] : toolBars_)
        bar->setIconSize(QSize(size, size));
    for (const auto& tool : AllTools())
        if (auto a = actions_.find(tool.get()); a != actions_.end())
            a->second->setToolTip(TipOf(*tool));
}

// The program's looks give the tools their tips, and the tools that the user sees as images (a
// look, or a place on a toolbar) a description for the status text; the design's own win.
void ToolBarsControl::ApplyLooks() {
    for (const auto& tool : AllTools()) {
        const ToolLook* look = FindToolLook(tool->ID());
        if (look && tool->ToolTipText().isEmpty() && !look->tip.isEmpty())
            tool->SetToolTipText(look->tip);
        if (tool->Description().isEmpty() && !tool->IsMenu() && (look || OnToolBar(*tool))) {
            const QString tip = tool->ToolTipText().isEmpty() ? QString(ShownText(*tool)).remove(QLatin1Char('&'))
                                                              : tool->ToolTipText();
            tool->SetDescription(tip);
        }
    }
}

bool ToolBarsControl::OnToolBar(const Tool& tool) const {
    return std::any_of(AllBands().begin(), AllBands().end(), [&](const std::unique_ptr<Band>& band) {
        return band->Kind() == BandKind::ToolBar && HoldsTool(*band, tool);
    });
}

QIcon ToolBarsControl::ImageOf(const Tool& tool) const {
    if (const auto image = images_.constFind(tool.Picture()); !tool.Picture().isEmpty() && image != images_.cend())
        return image.value();
    const ToolLook* look = FindToolLook(tool.ID());
    if (!look && !OnToolBar(tool))
        return QIcon();
    return ToolImage(look ? look->images : QStringList(), ShownText(tool));
}

QString ToolBarsControl::TipOf(const Tool& tool) const {
    QString tip =
        tool.ToolTipText().isEmpty() ? QString(ShownText(tool)).remove(QLatin1Char('&')) : tool.ToolTipText();
    if (ShowShortcutsInToolTips() && !tool.Shortcut().isEmpty())
        tip += QStringLiteral(" (%1)").arg(QKeySequence(tool.Shortcut()).toString(QKeySequence::NativeText));
    return tip;
}

void ToolBarsControl::HoldUpdates() {
    if (Drawing() || updatesHeld_)
        return;
    updatesHeld_ = true;
    if (menuBar_)
        menuBar_->setUpdatesEnabled(false);
    for (auto& [band, bar] : toolBars_)
        bar->setUpdatesEnabled(false);
}

void ToolBarsControl::MarkToolDirty(const Tool& tool, unsigned what) {
    size_t& at = tool.Observed().waitingAt;
    if (at) {
        dirty_[at - 1].second |= what;
        return;
    }
    dirty_.emplace_back(&tool, what);
    at = dirty_.size();
}

void ToolBarsControl::Flush() {
    // Most commands change no tool while the drawing waits (the undo tool relabelled as it was).
    if (dirty_.empty() && dirtyBands_.empty())
        return;
    // Taken out first, the room of the last flush given to the next changes.
    std::vector<std::pair<const Tool*, unsigned>> pending;
    pending.swap(dirty_);
    dirty_.swap(spareDirty_);
    // Every tool taken out has its changes applied below: none waits any more.
    for (const auto& [tool, what] : pending)
        if (tool)
            tool->Observed().waitingAt = 0;
    flushBar_ = MenuBarBand();
    flushing_ = true;
    for (const auto& [tool, what] : pending)
        if (tool)
            ApplyTool(const_cast<Tool&>(*tool), what);
    flushing_ = false;
    pending.clear();
    spareDirty_.swap(pending);
    auto bands = std::move(dirtyBands_);
    dirtyBands_.clear();
    // A band only shown or hidden keeps its buttons: rebuilding it would make every one of them,
    // combos included, anew.
    for (const auto& [band, what] : bands) {
        if (what & change::Entries)
            RebuildBand(const_cast<Band&>(*band));
        if (what & change::Visible)
            ApplyBandVisible(const_cast<Band&>(*band));
    }
}

void ToolBarsControl::MarkBandDirty(const Band& band, unsigned what) {
    const auto found = std::find_if(dirtyBands_.begin(), dirtyBands_.end(),
                                    [&](const auto& entry) { return entry.first == &band; });
    if (found == dirtyBands_.end())
        dirtyBands_.emplace_back(&band, what);
    else
        found->second |= what;
}

QToolBar* ToolBarsControl::ToolBar(const QString& bandName) const {
    const Band* band = FindBand(bandName);
    if (!band)
        return nullptr;
    const auto found = toolBars_.find(band);
    return found == toolBars_.end() ? nullptr : found->second;
}

QMenu* ToolBarsControl::Menu(const QString& menuId) const {
    const Tool* tool = Find(menuId);
    if (!tool)
        return nullptr;
    const auto found = menus_.find(tool);
    return found == menus_.end() ? nullptr : found->second;
}

QAction* ToolBarsControl::Action(const QString& id) const {
    const Tool* tool = Find(id);
    if (!tool)
        return nullptr;
    const auto found = actions_.find(tool);
    return found == actions_.end() ? nullptr : found->second;
}

Tool* ToolBarsControl::ToolAt(const QPoint& globalPos) const {
    const auto under = [&](QWidget* w) {
        return w && w->isVisible() && w->rect().contains(w->mapFromGlobal(globalPos));
    };
    QAction* action = nullptr;
    // An open menu lies over the bars.
    for (const auto& [tool, menu] : menus_)
        if (!action && under(menu))
            action = menu->actionAt(menu->mapFromGlobal(globalPos));
    if (!action && under(menuBar_))
        action = menuBar_->actionAt(menuBar_->mapFromGlobal(globalPos));
    for (const auto& [band, bar] : toolBars_)
        if (!action && under(bar))
            action = bar->actionAt(bar->mapFromGlobal(globalPos));
    if (!action)
        return nullptr;
    for (const auto& [tool, a] : actions_)
        if (a == action)
            return const_cast<Tool*>(tool);
    return nullptr;
}

void ToolBarsControl::SetImage(const QString& key, const QIcon& icon) {
    images_.insert(key, icon);
    for (const auto& tool : AllTools())
        if (tool->Picture() == key)
            ApplyTool(*tool, change::Picture);
}

void ToolBarsControl::PopupMenu(const QString& menuId, std::optional<QPoint> globalPos) {
    Tool& tool = Tools(menuId);
    QMenu* menu = Menu(tool.ID());
    if (!menu || !Enabled())
        return;
    Flush();
    menu->popup(globalPos.value_or(QCursor::pos()));
}

void ToolBarsControl::ShowBarsMenu(QWidget* bar, const QPoint& pos) {
    if (!Enabled())
        return;
    auto* menu = new QMenu(window_);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto& band : AllBands()) {
        if (band->Kind() != BandKind::ToolBar)
            continue;
        QAction* a = menu->addAction(band->Name());
        a->setCheckable(true);
        a->setChecked(band->Visible());
        const QString name = band->Name();
        connect(a, &QAction::triggered, this, [this, name](bool checked) {
            if (Band* b = FindBand(name)) {
                b->SetVisible(checked);
                UserLayoutGesture();
            }
        });
    }
    menu->addSeparator();
    const QString customize = Text(3).isEmpty() ? QStringLiteral("&Personnaliser") : Text(3);
    connect(menu->addAction(customize + QStringLiteral("...")), &QAction::triggered, this,
            [this] { UserCustomize(); });
    menu->popup(bar->mapToGlobal(pos));
}

void ToolBarsControl::UserLayoutGesture() {
    NotifyChange(9);
    NotifyChange(10);
}

bool ToolBarsControl::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::ChildPolished:
        // The buttons of a toolbar are its children: the pointer over them is over the bar.
        if (qobject_cast<QToolBar*>(watched))
            if (QObject* child = static_cast<QChildEvent*>(event)->child(); child && child->isWidgetType()) {
                static_cast<QWidget*>(child)->setMouseTracking(true);
                child->installEventFilter(this);
            }
        break;
    case QEvent::Enter:
        emit PointerMove(static_cast<QEnterEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::MouseMove:
        if (!static_cast<QMouseEvent*>(event)->buttons())
            emit PointerMove(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        break;
    case QEvent::ToolTip:
        if (!ShowToolTips())
            return true;
        break;
    case QEvent::MouseButtonPress:
        if (mainWindow_ && qobject_cast<QToolBar*>(watched))
            stateAtPress_ = mainWindow_->saveState(LayoutVersion);
        break;
    case QEvent::MouseButtonRelease:
        if (mainWindow_ && qobject_cast<QToolBar*>(watched) && !stateAtPress_.isEmpty()) {
            const bool moved = mainWindow_->saveState(LayoutVersion) != stateAtPress_;
            stateAtPress_.clear();
            if (moved)
                UserLayoutGesture();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool ToolBarsControl::SaveLayout(const QString& path) const {
    if (!mainWindow_)
        return false;
    QSaveFile file(fs::ToNative(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    const QByteArray body = QByteArray(LayoutSection) + "\nVersion=" + QByteArray::number(LayoutVersion) +
                            "\nState=" + mainWindow_->saveState(LayoutVersion).toBase64() + "\n";
    if (file.write(body) != body.size())
        return false;
    return file.commit();
}

bool ToolBarsControl::LoadLayout(const QString& path) {
    if (!mainWindow_)
        return false;
    QFile file(fs::ToNative(path));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QByteArray state;
    int version = -1;
    bool inSection = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('['))
            inSection = line == LayoutSection;
        else if (inSection && line.startsWith("Version="))
            version = line.mid(8).toInt();
        else if (inSection && line.startsWith("State="))
            state = QByteArray::fromBase64(line.mid(6));
    }
    if (version != LayoutVersion || state.isEmpty())
        return false;
    applying_ = true;
    const bool restored = mainWindow_->restoreState(state, LayoutVersion);
    applying_ = false;
    if (!restored)
        return false;
    // The layout decides which toolbars show; the model follows without redrawing anything.
    SetObserver(nullptr);
    for (auto& [band, bar] : toolBars_)
        const_cast<Band*>(band)->SetVisible(!bar->isHidden());
    SetObserver(adapter_.get());
    return true;
}

int ToolBarsControl::Measure(int which) const {
    if (!mainWindow_)
        return 0;
    if (which == 1) {
        int height = menuBar_ && !menuBar_->isHidden() ? menuBar_->sizeHint().height() : 0;
        QRect top;
        for (auto& [band, bar] : toolBars_)
            if (!bar->isHidden() && !bar->isFloating() && mainWindow_->toolBarArea(bar) == Qt::TopToolBarArea)
                top |= QRect(bar->pos(), bar->isVisible() ? bar->size() : bar->sizeHint());
        return height + top.height();
    }
    if (which == 4) {
        int width = 0;
        for (auto& [band, bar] : toolBars_) {
            const Qt::ToolBarArea area = mainWindow_->toolBarArea(bar);
            if (!bar->isHidden() && !bar->isFloating() &&
                (area == Qt::LeftToolBarArea || area == Qt::RightToolBarArea))
                width = std::max(width, bar->isVisible() ? bar->width() : bar->sizeHint().width());
        }
        return width;
    }
    return 0;
}

void ToolBarsControl::RaiseToolClick(Tool& tool) {
    ToolRegistry::RaiseToolClick(tool);
    emit ToolClick(&tool);
}

void ToolBarsControl::RaiseComboSelect(Tool& tool) {
    ToolRegistry::RaiseComboSelect(tool);
    emit ComboSelect(&tool);
}

void ToolBarsControl::RaiseComboDropDown(Tool& tool, bool& cancel) {
    ToolRegistry::RaiseComboDropDown(tool, cancel);
    emit ComboDropDown(&tool, &cancel);
}

void ToolBarsControl::RaiseCustomizeRequest(bool& cancel) {
    ToolRegistry::RaiseCustomizeRequest(cancel);
    emit CustomizeRequest(&cancel);
}

void ToolBarsControl::RaiseChange(int code) {
    ToolRegistry::RaiseChange(code);
    emit Change(code);
}

void ToolBarsControl::RaiseToolHover(Tool& tool) {
    ToolRegistry::RaiseToolHover(tool);
    emit ToolHover(&tool);
}

} // namespace ui
