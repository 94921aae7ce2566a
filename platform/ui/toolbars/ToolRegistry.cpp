/*
 * Keeps the model of a toolbar-and-menu control: tools, bands, their states and the rules for
 * changing them, with no widget involved. A setter that finds a real difference stores it and
 * passes change bits to the registry, which counts a paint or marks one as waiting, then tells the
 * observer. The user entry points check that the action is allowed, change the state through those
 * same setters and raise the event last. The registry owns tools and bands; menus, bands and
 * look-up tables hold plain pointers to tools, so a removal has to clear these before the tool is
 * destroyed.
 */
#include "platform/ui/toolbars/ToolRegistry.h"

#include "platform/basic/Error.h"

#include <algorithm>
#include <atomic>

namespace ui {

namespace {

[[noreturn]] void BadValue() {
    basic::Raise(basic::err::InvalidPropertyValue);
}

[[noreturn]] void NoSuchTool(const QString& id) {
    basic::Raise(basic::err::InvalidProcedureCall, QStringLiteral("L'outil \"%1\" n'existe pas.").arg(id));
}

// Takes out every instance of the tool, as one menu or band may hold it several times. Separators
// carry a null tool, so they never match and stay where they are.
template <class Entries> void EraseTool(Entries& entries, const Tool* tool) {
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [tool](const ToolEntry& e) { return e.tool == tool; }),
        entries.end());
}

} // namespace

// ---------------------------------------------------------------------------------------- Tool

Tool::Tool(ToolRegistry& owner, QString id, ToolKind kind) : owner_(owner), id_(std::move(id)), kind_(kind) {}

void Tool::Changed(unsigned what) {
    owner_.ToolChanged(*this, what);
}

void Tool::SetName(const QString& name) {
    if (name_ == name)
        return;
    name_ = name;
    Changed(change::Caption);
}

void Tool::SetToolTipText(const QString& tip) {
    if (tip_ == tip)
        return;
    tip_ = tip;
    Changed(change::Tip);
}

void Tool::SetDescription(const QString& text) {
    if (description_ == text)
        return;
    description_ = text;
    Changed(change::Description);
}

void Tool::SetState(int state) {
    // The value is checked before the kind: 2 fails on any tool, while 1 on a command button is
    // accepted and ignored.
    if (state != 0 && state != 1)
        BadValue();
    if (kind_ != ToolKind::Check || state_ == state)
        return;
    state_ = state;
    // The new state is stored before the group is released, so an observer told of a released tool
    // already sees this one pressed. Its own notice comes last. Setting 0 releases no other tool,
    // so a group may end with none pressed.
    if (state == 1)
        owner_.PressInGroup(*this);
    Changed(change::State);
}

void Tool::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    Changed(change::Visible);
}

void Tool::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    Changed(change::Enabled);
}

void Tool::SetPicture(const QString& key) {
    if (picture_ == key)
        return;
    picture_ = key;
    Changed(change::Picture);
}

void Tool::SetShortcut(const QString& keys) {
    if (shortcut_ == keys)
        return;
    shortcut_ = keys;
    Changed(change::Shortcut);
}

void Tool::SetList(const QStringList& items) {
    if (list_ == items)
        return;
    list_ = items;
    // The text survives a change of list and only its position is worked out again: with text "B",
    // the list A, B gives 1, the list B, C gives 0, and a list without "B" gives -1 while "B"
    // stays shown.
    listIndex_ = int(list_.indexOf(text_));
    Changed(change::List | change::Value);
}

void Tool::AddItem(const QString& item) {
    list_.append(item);
    // A typed text that had no item gets one as soon as a matching item arrives: "Arial" at index
    // -1 becomes index 2 when it is added third. An empty text is left unselected, and an existing
    // selection stays on its earlier item.
    if (listIndex_ < 0 && item == text_ && !text_.isEmpty())
        listIndex_ = int(list_.size()) - 1;
    Changed(change::List | change::Value);
}

void Tool::Clear() {
    if (list_.isEmpty() && listIndex_ < 0 && text_.isEmpty())
        return;
    list_.clear();
    listIndex_ = -1;
    text_.clear();
    Changed(change::List | change::Value);
}

void Tool::SetListIndex(int index) {
    if (index < -1 || index >= int(list_.size()))
        BadValue();
    const QString text = index < 0 ? QString() : list_[index];
    // The index alone does not settle it: a typed text without an item also has index -1, and
    // setting -1 must still clear that text.
    if (listIndex_ == index && text_ == text)
        return;
    listIndex_ = index;
    text_ = text;
    Changed(change::Value);
}

void Tool::SetText(const QString& text) {
    // The first exact match wins. In the list A, B, A with index 2 selected, setting "A" moves the
    // index to 0 and notifies although the text is the same.
    const int index = int(list_.indexOf(text));
    if (text_ == text && listIndex_ == index)
        return;
    text_ = text;
    listIndex_ = index;
    Changed(change::Value);
}

void Tool::SetEditable(bool on) {
    if (editable_ == on)
        return;
    editable_ = on;
    Changed(change::Editable);
}

void Tool::AddInstance(Tool& tool) {
    if (kind_ != ToolKind::Menu || &tool == this)
        basic::Raise(basic::err::InvalidProcedureCall);
    entries_.push_back({&tool});
    Changed(change::Entries);
}

void Tool::InsertSeparator(int position) {
    if (kind_ != ToolKind::Menu)
        basic::Raise(basic::err::InvalidProcedureCall);
    // With 3 entries the valid positions are 1 to 4; 4 inserts at the end.
    if (position < 1 || position > EntryCount() + 1)
        BadValue();
    entries_.insert(entries_.begin() + (position - 1), ToolEntry{});
    Changed(change::Entries);
}

// Captions keep their "&". Since separators are skipped, an index in the result is not an entry
// position once the menu has a separator.
QStringList Tool::EntryCaptions() const {
    QStringList captions;
    for (const ToolEntry& e : entries_)
        if (!e.IsSeparator())
            captions.append(e.tool->Name());
    return captions;
}

// ---------------------------------------------------------------------------------------- Band

Band::Band(ToolRegistry& owner, QString name, BandKind kind)
    : owner_(owner), name_(std::move(name)), kind_(kind) {}

void Band::SetVisible(bool visible) {
    if (visible_ == visible)
        return;
    visible_ = visible;
    owner_.BandChanged(*this, change::Visible);
}

void Band::AddTool(Tool& tool) {
    entries_.push_back({&tool});
    owner_.BandChanged(*this, change::Entries);
}

void Band::AddSeparator() {
    entries_.push_back({});
    owner_.BandChanged(*this, change::Entries);
}

int Band::ToolCount() const {
    return int(
        std::count_if(entries_.begin(), entries_.end(), [](const ToolEntry& e) { return !e.IsSeparator(); }));
}

int Band::SeparatorCount() const {
    return int(entries_.size()) - ToolCount();
}

// -------------------------------------------------------------------------------- ToolRegistry

namespace {
// Generations are never reused across registries, so a cache keyed by one is never stale.
std::atomic<quint64> lastGeneration{0};
} // namespace

// The counter is raised before it is read, so the first registry gets generation 1 and 0 is never
// handed out by it. The texts start as 62 empty strings.
ToolRegistry::ToolRegistry() : texts_(TextCount), generation_(++lastGeneration) {}

ToolRegistry::~ToolRegistry() = default;

QString ToolRegistry::Key(const QString& id) {
    return id.toCaseFolded();
}

Tool& ToolRegistry::AddTool(const QString& id, ToolKind kind, const QString& name) {
    const QString key = Key(id);
    if (id.isEmpty() || byKey_.contains(key) || aliases_.contains(key))
        basic::Raise(basic::err::InvalidProcedureCall, QStringLiteral("L'outil \"%1\" existe déjà.").arg(id));
    tools_.push_back(std::make_unique<Tool>(*this, id, kind));
    Tool& tool = *tools_.back();
    // Written directly instead of through SetName, so that the observer hears of the tool first by
    // ToolAdded, with its caption already in place, and not by a change to a tool it does not
    // know.
    tool.name_ = name;
    byKey_.insert(key, &tool);
    byExact_.insert(id, &tool);
    if (observer_)
        observer_->ToolAdded(tool);
    return tool;
}

Tool& ToolRegistry::AddTool(const QString& id, ToolKind kind, const QString& name, const QString& menuId,
                            int position) {
    Tool& menu = Tools(menuId);
    // Menu and position are checked before the tool is created, so a bad place leaves no unplaced
    // tool behind. The menu reference outlives the growth of the tool list, which holds pointers
    // to separately allocated tools.
    if (!menu.IsMenu() || position < 1 || position > menu.EntryCount() + 1)
        BadValue();
    Tool& tool = AddTool(id, kind, name);
    menu.entries_.insert(menu.entries_.begin() + (position - 1), ToolEntry{&tool});
    menu.Changed(change::Entries);
    return tool;
}

Band& ToolRegistry::AddBand(const QString& name, BandKind kind) {
    if (FindBand(name))
        basic::Raise(basic::err::InvalidProcedureCall,
                     QStringLiteral("La barre \"%1\" existe déjà.").arg(name));
    bands_.push_back(std::make_unique<Band>(*this, name, kind));
    Band& band = *bands_.back();
    if (observer_)
        observer_->BandAdded(band);
    return band;
}

void ToolRegistry::AddAlias(const QString& alias, const QString& id) {
    Tool& tool = Tools(id);
    const QString key = Key(alias);
    // Find tries real ids before aliases, so an alias spelled like an existing id could never be
    // reached.
    if (byKey_.contains(key))
        basic::Raise(basic::err::InvalidProcedureCall,
                     QStringLiteral("L'outil \"%1\" existe déjà.").arg(alias));
    // The target is the tool's own id, even when the caller named it by another alias, so Find
    // needs one step only. Declaring the same alias again replaces its target.
    aliases_.insert(key, Key(tool.ID()));
}

void ToolRegistry::RemoveTool(const QString& id) {
    Tool& tool = Tools(id);
    // The order matters: the generation changes first, the observer then hears of the removal
    // while the tool is still whole, and menus and bands drop it with a notice for each one that
    // held it. The tool stays findable until its keys go.
    generation_ = ++lastGeneration;
    if (observer_)
        observer_->ToolRemoving(tool);
    for (auto& other : tools_) {
        const auto before = other->entries_.size();
        EraseTool(other->entries_, &tool);
        if (other->entries_.size() != before && other.get() != &tool)
            other->Changed(change::Entries);
    }
    for (auto& band : bands_) {
        const auto before = band->entries_.size();
        EraseTool(band->entries_, &tool);
        if (band->entries_.size() != before)
            BandChanged(*band, change::Entries);
    }
    // Taken from the tool and not from the argument, which may be an alias or another letter case.
    // The keys must be removed before the erase below destroys the tool that holds the id.
    const QString key = Key(tool.ID());
    for (auto it = aliases_.begin(); it != aliases_.end();)
        it = it.value() == key ? aliases_.erase(it) : std::next(it);
    byKey_.remove(key);
    byExact_.remove(tool.ID());
    tools_.erase(
        std::find_if(tools_.begin(), tools_.end(), [&tool](const auto& t) { return t.get() == &tool; }));
}

Tool* ToolRegistry::Find(const QString& id) const noexcept {
    // The stored spelling is tried first, which spares folding the id in the usual case. A missing
    // key yields a null pointer from each table.
    if (Tool* exact = byExact_.value(id))
        return exact;
    const QString key = Key(id);
    if (Tool* tool = byKey_.value(key))
        return tool;
    const auto alias = aliases_.constFind(key);
    return alias == aliases_.constEnd() ? nullptr : byKey_.value(alias.value());
}

Tool& ToolRegistry::Tools(const QString& id) const {
    if (Tool* tool = Find(id))
        return *tool;
    NoSuchTool(id);
}

Tool* ToolRegistry::FindExact(const QString& id) const noexcept {
    return byExact_.value(id);
}

Band* ToolRegistry::FindBand(const QString& name) const noexcept {
    for (const auto& band : bands_)
        if (band->Name().compare(name, Qt::CaseInsensitive) == 0)
            return band.get();
    return nullptr;
}

Band& ToolRegistry::Bands(const QString& name) const {
    if (Band* band = FindBand(name))
        return *band;
    basic::Raise(basic::err::InvalidProcedureCall,
                 QStringLiteral("La barre d'outils \"%1\" n'existe pas.").arg(name));
}

// Expects the pressed tool to hold its state already. Group names are compared with their letter
// case, and tools without a group never affect each other.
void ToolRegistry::PressInGroup(Tool& pressed) {
    if (pressed.Group().isEmpty())
        return;
    for (const auto& tool : tools_)
        if (tool.get() != &pressed && tool->state_ == 1 && tool->Group() == pressed.Group()) {
            tool->state_ = 0;
            tool->Changed(change::State);
        }
}

void ToolRegistry::ToolChanged(Tool& tool, unsigned what) {
    Painted();
    if (observer_)
        observer_->ToolChanged(tool, what);
}

void ToolRegistry::BandChanged(Band& band, unsigned what) {
    Painted();
    if (observer_)
        observer_->BandChanged(band, what);
}

// Three changes with the repaint off only set the pending mark, and count as one paint when
// drawing resumes. The observer is still told of each change at once and can ask Drawing().
void ToolRegistry::Painted() {
    if (Drawing())
        ++paintCount_;
    else
        pending_ = true;
}

void ToolRegistry::SetEnabled(bool enabled) {
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    if (observer_)
        observer_->EnabledSwitched(enabled);
}

void ToolRegistry::SetRepaint(bool on) {
    if (repaint_ == on)
        return;
    repaint_ = on;
    // Under a hold the switch is only remembered; EndDrawingHold counts the paint and tells the
    // observer later. Switching off is reported at once, even under a hold.
    if (on && holds_ > 0)
        return;
    if (on && pending_) {
        pending_ = false;
        ++paintCount_;
    }
    if (observer_)
        observer_->RepaintSwitched(on);
}

void ToolRegistry::HoldDrawing() {
    ++holds_;
}

void ToolRegistry::EndDrawingHold() {
    // Holds nest: with two in force the first end only lowers the count to 1. An end without a
    // hold is ignored, so the count never goes below zero. If the repaint is off at the last end,
    // the pending mark waits for SetRepaint.
    if (holds_ == 0 || --holds_ > 0 || !repaint_)
        return;
    // The repaint was switched on under the hold, or stayed on through it: what waits is drawn now.
    if (pending_) {
        pending_ = false;
        ++paintCount_;
    }
    if (observer_)
        observer_->RepaintSwitched(true);
}

QString ToolRegistry::Text(int number) const {
    if (number < 0 || number >= TextCount)
        BadValue();
    return texts_[number];
}

void ToolRegistry::SetText(int number, const QString& text) {
    if (number < 0 || number >= TextCount)
        BadValue();
    texts_[number] = text;
}

// Like the other settings below, this tells the observer even when the value is the same, and
// counts no paint.
void ToolRegistry::SetPersonalizedMenus(int mode) {
    if (mode < 0 || mode > 2)
        BadValue();
    personalizedMenus_ = mode;
    if (observer_)
        observer_->SettingsChanged();
}

void ToolRegistry::SetLargeIcons(bool on) {
    largeIcons_ = on;
    if (observer_)
        observer_->SettingsChanged();
}

void ToolRegistry::SetShowToolTips(bool on) {
    showToolTips_ = on;
    if (observer_)
        observer_->SettingsChanged();
}

void ToolRegistry::SetShowShortcutsInToolTips(bool on) {
    showShortcuts_ = on;
    if (observer_)
        observer_->SettingsChanged();
}

void ToolRegistry::SetMenuAnimations(int index) {
    if (index < 0 || index > 5)
        BadValue();
    menuAnimations_ = index;
    if (observer_)
        observer_->SettingsChanged();
}

bool ToolRegistry::UserClick(Tool& tool) {
    if (!enabled_ || !tool.Visible() || !tool.Enabled() || tool.IsMenu() || tool.IsCombo())
        return false;
    // An ungrouped tool goes from 0 to 1 or from 1 to 0; a grouped one stays pressed when clicked
    // again, yet the click is still raised. The state changes first so that the handler reads the
    // new one.
    if (tool.IsCheck())
        tool.SetState(tool.Group().isEmpty() ? 1 - tool.State() : 1);
    RaiseToolClick(tool);
    return true;
}

bool ToolRegistry::UserComboChoose(Tool& tool, int index) {
    // Index -1 is refused here, though SetListIndex accepts it from code. Choosing the item
    // already selected changes nothing but still raises ComboSelect.
    if (!enabled_ || !tool.IsCombo() || !tool.Enabled() || index < 0 || index >= tool.ListCount())
        return false;
    tool.SetListIndex(index);
    RaiseComboSelect(tool);
    return true;
}

bool ToolRegistry::UserComboType(Tool& tool, const QString& text) {
    if (!enabled_ || !tool.IsCombo() || !tool.Enabled() || !tool.Editable())
        return false;
    tool.SetText(text);
    RaiseComboSelect(tool);
    return true;
}

bool ToolRegistry::UserComboDropDown(Tool& tool) {
    if (!enabled_ || !tool.IsCombo() || !tool.Enabled())
        return false;
    // Without a handler this stays false and the list may open. The result is the reverse of
    // UserCustomize, which returns the cancel mark itself.
    bool cancel = false;
    RaiseComboDropDown(tool, cancel);
    return !cancel;
}

bool ToolRegistry::UserCustomize() {
    bool cancel = false;
    RaiseCustomizeRequest(cancel);
    return cancel;
}

void ToolRegistry::UserHover(Tool& tool) {
    RaiseToolHover(tool);
}

void ToolRegistry::NotifyChange(int code) {
    RaiseChange(code);
}

void ToolRegistry::RaiseToolClick(Tool& tool) {
    // Calling an empty std::function throws, so an event nobody has set is skipped, here and in
    // the hooks below.
    if (events.ToolClick)
        events.ToolClick(tool);
}

void ToolRegistry::RaiseComboSelect(Tool& tool) {
    if (events.ComboSelect)
        events.ComboSelect(tool);
}

void ToolRegistry::RaiseComboDropDown(Tool& tool, bool& cancel) {
    if (events.ComboDropDown)
        events.ComboDropDown(tool, cancel);
}

void ToolRegistry::RaiseCustomizeRequest(bool& cancel) {
    if (events.CustomizeRequest)
        events.CustomizeRequest(cancel);
}

void ToolRegistry::RaiseChange(int code) {
    if (events.Change)
        events.Change(code);
}

void ToolRegistry::RaiseToolHover(Tool& tool) {
    if (events.ToolHover)
        events.ToolHover(tool);
}

} // namespace ui
