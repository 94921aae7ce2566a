#pragma once
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace ui {

class Tool;
class Band;
class ToolRegistry;

// What a tool does when the user activates it.
enum class ToolKind {
    Button, // command button
    Check,  // check tool / state button: State 1 pressed, 0 released
    Combo,  // value list with a text
    Menu    // heads a menu or a sub-menu
};

// One place in a menu or a band: a tool, or a separator (no tool).
struct ToolEntry {
    Tool* tool = nullptr;
    bool IsSeparator() const { return tool == nullptr; }
};

// What changed on a tool or a band, for the observer (bit set).
namespace change {
inline constexpr unsigned Caption = 1u << 0;
inline constexpr unsigned Tip = 1u << 1;
inline constexpr unsigned Description = 1u << 2;
inline constexpr unsigned State = 1u << 3;
inline constexpr unsigned Visible = 1u << 4;
inline constexpr unsigned Enabled = 1u << 5;
inline constexpr unsigned Picture = 1u << 6;
inline constexpr unsigned List = 1u << 7;
inline constexpr unsigned Value = 1u << 8; // combo ListIndex / Text
inline constexpr unsigned Entries = 1u << 9;
inline constexpr unsigned Shortcut = 1u << 10;
inline constexpr unsigned Editable = 1u << 11;
inline constexpr unsigned All = (1u << 12) - 1;
} // namespace change

// A tool of the control. One tool may stand in several menus and bands; every place shows the same
// caption and the same visible, enabled and checked state. Setters that change nothing notify
// nothing, so a full refresh of the tool states costs only the comparisons. No setter ever raises
// a click or a combo event: only the User* entry points of the registry do.
class Tool {
public:
    Tool(ToolRegistry& owner, QString id, ToolKind kind);
    Tool(const Tool&) = delete;
    Tool& operator=(const Tool&) = delete;

    // The id as stored (its spelling is what the dispatchers compare).
    const QString& ID() const { return id_; }
    ToolKind Kind() const { return kind_; }
    bool IsMenu() const { return kind_ == ToolKind::Menu; }
    bool IsCombo() const { return kind_ == ToolKind::Combo; }
    bool IsCheck() const { return kind_ == ToolKind::Check; }

    // Caption with "&" before the access letter.
    const QString& Name() const { return name_; }
    void SetName(const QString& name);
    const QString& ToolTipText() const { return tip_; }
    void SetToolTipText(const QString& tip);
    // The status text shown while the pointer is over the tool.
    const QString& Description() const { return description_; }
    void SetDescription(const QString& text);
    const QString& Category() const { return category_; }
    void SetCategory(const QString& category) { category_ = category; }
    // Within a non-empty group at most one check tool is pressed.
    const QString& Group() const { return group_; }
    void SetGroup(const QString& group) { group_ = group; }

    // 1 pressed, 0 released (check tools; other kinds keep 0). Pressing a grouped tool releases
    // the other tools of its group. Any other value fails with error 380.
    int State() const { return state_; }
    void SetState(int state);

    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);

    // Free value of the callers; the control gives it no meaning.
    const QVariant& TagVariant() const { return tag_; }
    void SetTagVariant(const QVariant& tag) { tag_ = tag; }
    bool Customizable() const { return customizable_; }
    void SetCustomizable(bool on) { customizable_ = on; }
    // Kind code of the callers' listings (7 = never listed for customisation).
    int Type() const { return type_; }
    void SetType(int type) { type_ = type; }

    // Key of the image in the control's image list.
    const QString& Picture() const { return picture_; }
    void SetPicture(const QString& key);
    // Key sequence text ("F7"), active while the tool's window is active.
    const QString& Shortcut() const { return shortcut_; }
    void SetShortcut(const QString& keys);

    // --- Combo tools.
    const QStringList& List() const { return list_; }
    void SetList(const QStringList& items);
    void AddItem(const QString& item);
    void Clear();
    int ListCount() const { return int(list_.size()); }
    // 0-based selected item, -1 none. Setting it shows the item's text; out of range fails with
    // error 380.
    int ListIndex() const { return listIndex_; }
    void SetListIndex(int index);
    // The text shown or typed. Setting it selects the item with exactly that text, or none.
    const QString& Text() const { return text_; }
    void SetText(const QString& text);
    // Whether the user may type a value.
    bool Editable() const { return editable_; }
    void SetEditable(bool on);

    // --- Menu tools: the ordered entries of the menu.
    const std::vector<ToolEntry>& Entries() const { return entries_; }
    // Entries counted with the separators.
    int EntryCount() const { return int(entries_.size()); }
    // Appends an instance of a tool.
    void AddInstance(Tool& tool);
    // Inserts a separator so that it becomes entry number `position` (1-based; EntryCount() + 1
    // appends); out of range fails with error 380.
    void InsertSeparator(int position);
    void AddSeparator() { InsertSeparator(EntryCount() + 1); }
    // Captions of the entries, separators skipped.
    QStringList EntryCaptions() const;

    // What the registry's observer keeps on the tool for its own use, so that it finds them
    // without a look-up at each change: the object that shows the tool and where the tool's
    // changes wait (0 none). The registry never reads them.
    struct ObserverSlot {
        QObject* shownBy = nullptr;
        size_t waitingAt = 0;
    };
    ObserverSlot& Observed() const { return observed_; }

private:
    friend class ToolRegistry;
    void Changed(unsigned what);

    ToolRegistry& owner_;
    QString id_;
    ToolKind kind_;
    QString name_, tip_, description_, category_, group_, picture_, shortcut_;
    int state_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    bool customizable_ = true;
    int type_ = 0;
    QVariant tag_;
    QStringList list_;
    int listIndex_ = -1;
    QString text_;
    bool editable_ = false;
    std::vector<ToolEntry> entries_;
    mutable ObserverSlot observed_;
};

enum class BandKind { MenuBar, ToolBar };
// Where a toolbar docks in the design layout.
enum class DockSide { Top, Bottom, Left, Right };

// A band: the menu bar or a toolbar, known by name.
class Band {
public:
    Band(ToolRegistry& owner, QString name, BandKind kind);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    const QString& Name() const { return name_; }
    BandKind Kind() const { return kind_; }
    bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Per-band mark the callers switch around visibility changes; it has no effect.
    bool Flag() const { return flag_; }
    void SetFlag(bool on) { flag_ = on; }
    DockSide Dock() const { return dock_; }
    void SetDock(DockSide side) { dock_ = side; }

    const std::vector<ToolEntry>& Entries() const { return entries_; }
    void AddTool(Tool& tool);
    void AddSeparator();
    int ToolCount() const;
    int SeparatorCount() const;

private:
    friend class ToolRegistry;
    ToolRegistry& owner_;
    QString name_;
    BandKind kind_;
    bool visible_ = true;
    bool flag_ = false;
    DockSide dock_ = DockSide::Top;
    std::vector<ToolEntry> entries_;
};

// What the adapter needs to hear of the model.
class ToolRegistryObserver {
public:
    virtual ~ToolRegistryObserver() = default;
    virtual void ToolAdded(Tool& tool) = 0;
    // Called before the tool leaves every menu and band and is destroyed.
    virtual void ToolRemoving(Tool& tool) = 0;
    virtual void ToolChanged(Tool& tool, unsigned what) = 0;
    virtual void BandAdded(Band& band) = 0;
    virtual void BandChanged(Band& band, unsigned what) = 0;
    virtual void RepaintSwitched(bool on) = 0;
    virtual void EnabledSwitched(bool on) = 0;
    virtual void SettingsChanged() = 0;
};

// The tools, bands and states of one toolbar-and-menu control, without widgets: the tool-state
// engine, the dispatchers and the tests work on it alone; ToolBarsControl shows it.
//
// Ids are looked up without regard to letter case (and through declared aliases); the stored
// spelling is kept and FindExact compares it as written. An id that names no tool fails with
// error 5, which the callers that ignore failures catch.
class ToolRegistry {
public:
    ToolRegistry();
    virtual ~ToolRegistry();
    ToolRegistry(const ToolRegistry&) = delete;
    ToolRegistry& operator=(const ToolRegistry&) = delete;

    // --- Building. A second tool with the same id (in any letter case) fails with error 5.
    Tool& AddTool(const QString& id, ToolKind kind, const QString& name = {});
    // The same placed at once at `position` (1-based) of a menu tool.
    Tool& AddTool(const QString& id, ToolKind kind, const QString& name, const QString& menuId, int position);
    Band& AddBand(const QString& name, BandKind kind);
    // `alias` finds the tool `id` (for callers that spell one tool two ways).
    void AddAlias(const QString& alias, const QString& id);
    // Removes the tool and every instance of it from every menu and band.
    void RemoveTool(const QString& id);

    // --- Look-ups.
    Tool* Find(const QString& id) const noexcept;
    Tool& Tools(const QString& id) const;
    Tool* FindExact(const QString& id) const noexcept;
    bool Exists(const QString& id) const noexcept { return Find(id) != nullptr; }
    Band* FindBand(const QString& name) const noexcept;
    Band& Bands(const QString& name) const;
    // Every tool in the order it was added.
    const std::vector<std::unique_ptr<Tool>>& AllTools() const { return tools_; }
    const std::vector<std::unique_ptr<Band>>& AllBands() const { return bands_; }
    int ToolCount() const { return int(tools_.size()); }
    // Changes when a tool is removed, and differs from every other registry's: what a caller
    // found of this registry under one generation is still there while it lasts.
    quint64 Generation() const { return generation_; }

    // --- The one API of every writer of tool state.
    void SetVisible(const QString& id, bool visible) { Tools(id).SetVisible(visible); }
    void SetEnabled(const QString& id, bool enabled) { Tools(id).SetEnabled(enabled); }
    void SetState(const QString& id, int state) { Tools(id).SetState(state); }
    void SetCaption(const QString& id, const QString& text) { Tools(id).SetName(text); }
    void SetTip(const QString& id, const QString& text) { Tools(id).SetToolTipText(text); }
    void SetDescription(const QString& id, const QString& text) { Tools(id).SetDescription(text); }
    void SetCategory(const QString& id, const QString& text) { Tools(id).SetCategory(text); }
    void SetTag(const QString& id, const QVariant& tag) { Tools(id).SetTagVariant(tag); }
    void ComboSetList(const QString& id, const QStringList& items) { Tools(id).SetList(items); }
    void ComboSetIndex(const QString& id, int index) { Tools(id).SetListIndex(index); }
    void ComboSetText(const QString& id, const QString& text) { Tools(id).SetText(text); }
    void ToolbarSetVisible(const QString& name, bool visible) { Bands(name).SetVisible(visible); }

    // --- The whole control.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    // While off, changes of tools are not drawn; switching it on draws what changed once.
    // "Restore" is setting it back to the value read before.
    bool Repaint() const { return repaint_; }
    void SetRepaint(bool on);
    // Whether a change is drawn as it is made: the repaint is on and no drawing hold is in force.
    // Under a hold the repaint may be switched on and off as ever, but what changed waits and is
    // drawn once when the last hold ends with the repaint on (DrawingHold).
    bool Drawing() const { return repaint_ && holds_ == 0; }
    void HoldDrawing();
    void EndDrawingHold();
    // How many times the bars were redrawn for changes (a change while on, or switching on with
    // changes pending).
    int PaintCount() const { return paintCount_; }

    // --- Numbered texts 0 to 61 of the control's own menus and dialogs (error 380 outside).
    static constexpr int TextCount = 62;
    QString Text(int number) const;
    void SetText(int number, const QString& text);

    // --- Personalisation settings.
    int PersonalizedMenus() const { return personalizedMenus_; }
    void SetPersonalizedMenus(int mode);
    bool LargeIcons() const { return largeIcons_; }
    void SetLargeIcons(bool on);
    bool ShowToolTips() const { return showToolTips_; }
    void SetShowToolTips(bool on);
    bool ShowShortcutsInToolTips() const { return showShortcuts_; }
    void SetShowShortcutsInToolTips(bool on);
    int MenuAnimations() const { return menuAnimations_; }
    void SetMenuAnimations(int index);
    // Forgets what personalised menus learnt of the user's habits: ours learn nothing.
    void ResetMenus() {}

    // --- Events of the control, raised only by the user's actions below.
    struct Events {
        std::function<void(Tool&)> ToolClick;
        std::function<void(Tool&)> ComboSelect;
        // Before the list drops down; setting cancel keeps it closed.
        std::function<void(Tool&, bool& cancel)> ComboDropDown;
        std::function<void(bool& cancel)> CustomizeRequest;
        std::function<void(int code)> Change;
        std::function<void(Tool&)> ToolHover;
    };
    Events events;

    // --- The user's actions (the adapter, window shortcuts and tests standing in for the user).
    // A click on a visible, enabled tool of an enabled control: a check tool changes state first
    // (a grouped one is pressed, an ungrouped one toggles), then ToolClick is raised. False when
    // the click was refused.
    bool UserClick(Tool& tool);
    bool UserClick(const QString& id) { return UserClick(Tools(id)); }
    // A combo item chosen in the list, or a value typed and confirmed; then ComboSelect.
    bool UserComboChoose(Tool& tool, int index);
    bool UserComboType(Tool& tool, const QString& text);
    // The list is about to drop down: ComboDropDown; true when it may open.
    bool UserComboDropDown(Tool& tool);
    // The user asked for the customisation: true when a handler cancelled it.
    bool UserCustomize();
    void UserHover(Tool& tool);
    // A change notice: 9 the layout changed, 10 end of a change, 0 end of customisation.
    void NotifyChange(int code);
    // Our customisation dialog closed (notice 0).
    void EndCustomization() { NotifyChange(0); }

    void SetObserver(ToolRegistryObserver* observer) { observer_ = observer; }
    ToolRegistryObserver* Observer() const { return observer_; }

protected:
    // Hooks of the adapter: each raises the matching event.
    virtual void RaiseToolClick(Tool& tool);
    virtual void RaiseComboSelect(Tool& tool);
    virtual void RaiseComboDropDown(Tool& tool, bool& cancel);
    virtual void RaiseCustomizeRequest(bool& cancel);
    virtual void RaiseChange(int code);
    virtual void RaiseToolHover(Tool& tool);

private:
    friend class Tool;
    friend class Band;
    void ToolChanged(Tool& tool, unsigned what);
    void BandChanged(Band& band, unsigned what);
    void PressInGroup(Tool& pressed);
    void Painted();
    static QString Key(const QString& id);

    std::vector<std::unique_ptr<Tool>> tools_;
    std::vector<std::unique_ptr<Band>> bands_;
    QHash<QString, Tool*> byKey_;
    QHash<QString, Tool*> byExact_;
    QHash<QString, QString> aliases_; // folded alias -> folded id
    ToolRegistryObserver* observer_ = nullptr;
    bool enabled_ = true;
    bool repaint_ = true;
    int holds_ = 0;
    bool pending_ = false;
    int paintCount_ = 0;
    std::vector<QString> texts_;
    int personalizedMenus_ = 0;
    bool largeIcons_ = false;
    bool showToolTips_ = true;
    bool showShortcuts_ = false;
    int menuAnimations_ = 0;
    quint64 generation_ = 0;
};

// Reads the repaint switch, switches it off, and restores the value read when it ends.
class RepaintSuspension {
public:
    explicit RepaintSuspension(ToolRegistry& registry) : registry_(registry), before_(registry.Repaint()) {
        registry_.SetRepaint(false);
    }
    ~RepaintSuspension() { registry_.SetRepaint(before_); }
    RepaintSuspension(const RepaintSuspension&) = delete;
    RepaintSuspension& operator=(const RepaintSuspension&) = delete;

private:
    ToolRegistry& registry_;
    bool before_;
};

// Holds the drawing of the changes while it lives, whatever the repaint switch does meanwhile:
// changes made by several steps that each switch the repaint on at their end are drawn once.
class DrawingHold {
public:
    explicit DrawingHold(ToolRegistry& registry) : registry_(registry) { registry_.HoldDrawing(); }
    ~DrawingHold() { registry_.EndDrawingHold(); }
    DrawingHold(const DrawingHold&) = delete;
    DrawingHold& operator=(const DrawingHold&) = delete;

private:
    ToolRegistry& registry_;
};

} // namespace ui
