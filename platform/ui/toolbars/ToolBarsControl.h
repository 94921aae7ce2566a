#pragma once
#include "platform/ui/toolbars/ToolRegistry.h"

#include <QHash>
#include <QIcon>
#include <QMenuBar>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;

namespace ui {

// The toolbar-and-menu control of one window: the registry of its tools shown as the window's menu
// bar, its menus and context menus, and its toolbars. Every tool is one QAction shared by all the
// menus and toolbars that show it (a menu tool is the action of its QMenu, a combo tool a widget
// action), so one caption and one visible, enabled and checked state hold for all its places.
//
// Only the user raises events: a menu entry chosen, a button clicked, a shortcut, a combo value
// chosen or typed. Changes made by code go through the registry and never raise one. While the
// repaint switch is off, changes are kept and applied to the widgets once when it is switched on.
//
// With a QMainWindow the menu bar and the toolbars are installed in it (toolbars dockable and
// floatable, named after their band so that the layout can be saved); with any other window the
// caller places MenuBar() and ToolBar(name) in its own layout.
class ToolBarsControl : public QObject, public ToolRegistry {
    Q_OBJECT

public:
    explicit ToolBarsControl(QObject* parent = nullptr);
    ~ToolBarsControl() override;

    // Creates the widgets of every band and tool in `window` (once).
    void Attach(QWidget& window);
    QWidget* Window() const { return window_; }

    // The widgets (nullptr before Attach or for an unknown name).
    QMenuBar* MenuBar() const { return menuBar_; }
    QToolBar* ToolBar(const QString& bandName) const;
    QMenu* Menu(const QString& menuId) const;
    QAction* Action(const QString& id) const;

    // Images by key, for the tools' Picture and the window icons. A tool whose Picture names no
    // image shows the image of its look (ToolLooks.h), and one on a toolbar always shows one.
    void SetImage(const QString& key, const QIcon& icon);
    QIcon Image(const QString& key) const { return images_.value(key); }

    // Opens a menu tool as a pop-up menu at a point of the screen (the mouse pointer by default),
    // even while the menu tool is hidden on its band. Returns at once; an entry chosen is a normal
    // tool click.
    void PopupMenu(const QString& menuId, std::optional<QPoint> globalPos = std::nullopt);

    // The layout of the toolbars (areas, order, floating places, visibility) to a file and back;
    // never the states of the tools. `path` is a Windows path. False when the file could not be
    // written, or is missing or unreadable (the design layout then stays).
    bool SaveLayout(const QString& path) const;
    bool LoadLayout(const QString& path);

    // The tool under a point of the screen on the menu bar, a toolbar or an open menu; nullptr
    // over none (a separator, an empty part of a bar, elsewhere).
    Tool* ToolAt(const QPoint& globalPos) const;

    // Measures in pixels: 1 the height of the top band of toolbars (menu bar included), 4 the width
    // of a vertical toolbar (0 when none is shown); other codes 0.
    int Measure(int which) const;

signals:
    void ToolClick(ui::Tool* tool);
    void ComboSelect(ui::Tool* tool);
    void ComboDropDown(ui::Tool* tool, bool* cancel);
    void CustomizeRequest(bool* cancel);
    void Change(int code);
    void ToolHover(ui::Tool* tool);
    // The pointer moved over the menu bar or a toolbar (enabled or not), at a point of the screen.
    void PointerMove(const QPoint& globalPos);

protected:
    void RaiseToolClick(Tool& tool) override;
    void RaiseComboSelect(Tool& tool) override;
    void RaiseComboDropDown(Tool& tool, bool& cancel) override;
    void RaiseCustomizeRequest(bool& cancel) override;
    void RaiseChange(int code) override;
    void RaiseToolHover(Tool& tool) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Adapter;
    class ComboAction;
    friend class Adapter;
    friend class ComboAction;

    QAction* CreateAction(Tool& tool);
    void ApplyTool(Tool& tool, unsigned what);
    void RebuildMenu(Tool& menu);
    void BuildBand(Band& band);
    void RebuildBand(Band& band);
    void PlaceShownMenus(Band& band);
    void ApplyBandVisible(Band& band);
    Band* MenuBarBand() const;
    static bool HoldsTool(const Band& band, const Tool& tool);
    void ApplySettings();
    void Flush();
    void MarkToolDirty(const Tool& tool, unsigned what);
    void MarkBandDirty(const Band& band, unsigned what);
    void ShowBarsMenu(QWidget* bar, const QPoint& pos);
    void UserLayoutGesture();
    QString TipOf(const Tool& tool) const;
    QIcon ImageOf(const Tool& tool) const;
    bool OnToolBar(const Tool& tool) const;
    void ApplyLooks();

    std::unique_ptr<Adapter> adapter_;
    QPointer<QWidget> window_;
    QMainWindow* mainWindow_ = nullptr;
    QPointer<QMenuBar> menuBar_;
    std::unordered_map<const Tool*, QAction*> actions_;
    std::unordered_map<const Tool*, QMenu*> menus_;
    std::unordered_map<const Band*, QToolBar*> toolBars_;
    // The tools changed while the repaint is off, in the order of their first change, with what
    // changed of each; a tool's slot holds one more than the index of its entry. A view switch
    // changes about a hundred tools each time: the list keeps its room from one flush to the next.
    std::vector<std::pair<const Tool*, unsigned>> dirty_;
    std::vector<std::pair<const Tool*, unsigned>> spareDirty_;
    // In the order they changed, with what changed of each.
    std::vector<std::pair<const Band*, unsigned>> dirtyBands_;
    QHash<QString, QIcon> images_;
    QByteArray stateAtPress_;
    bool applying_ = false;
    // The tools changed while the repaint was off are being applied: a band they change is
    // rebuilt once, after them.
    bool flushing_ = false;
    // The menu bar's band, found once per flush: bands are never removed nor renamed.
    Band* flushBar_ = nullptr;
    // The bars' updates are switched off only when a tool or a band is added or removed while the
    // repaint is off: the other changes wait in dirty_ and reach the widgets at once when it comes
    // back on, so there is nothing half-done to hide.
    bool updatesHeld_ = false;
    void HoldUpdates();
};

} // namespace ui
