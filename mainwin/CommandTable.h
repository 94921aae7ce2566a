#pragma once
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class MDIZX;
class Poste;

// The commands of the main window's tools as data: one row per tool id (ids that share one action
// share a row), and in each row what every view code does. The rows of each family of commands
// live in their own file (Commands_File.cpp, Commands_Editing.cpp, Commands_Tree.cpp, ...);
// the dispatcher (MDIZX_Dispatch.cpp) reads them through the one table compiled from them all.
namespace Commands {

// What an action runs with, for one click.
struct Context {
    MDIZX& main;
    // The window of the current slot; never nullptr in a view other than X.
    Poste* window;
    // The view code, read once for the click: X, A, T, B, M, N or E.
    QChar view;
    // The clicked tool as it was when it was clicked.
    const QString& id;
    int toolState;
};

using Action = void (*)(Context&);
// A condition of a route, asked before its undo step: false ends the command there.
using Check = bool (*)(Context&);

// What the dispatcher does on the current quotation window before the action.
enum class Undo {
    None,
    // Poste.CommitAndBeginTrans(true, ""): the open undo point is committed, the command is not
    // undoable.
    Commit,
    // Poste.CommitAndBeginTrans(false, label): the command opens the undo point named by the label.
    Point
};

// The common steps that the rows name.
enum Step : unsigned {
    NoStep = 0,
    // With the structure of the quotation locked: the lock message and nothing else.
    LockTest = 1u << 0,
    // After the action: the silent check of the tree against the task records, a reindex when
    // they differ, and the focus back on the view.
    TreeCheck = 1u << 1,
};

// What some views of a row do, in the order the dispatcher runs it: the lock test, the prelude,
// the check, the undo step, the action, the tree check. A step addressed to the quotation window
// is skipped with no quotation open.
struct Route {
    // The view codes it serves: letters of "XATBMNE"; "*" every code, "+" every code but X.
    const char* views = "";
    Action action = nullptr;
    Undo undo = Undo::None;
    // The undo point's label, before its translation (Undo::Point).
    const char* label = nullptr;
    unsigned steps = NoStep;
    // What runs before the undo step (the focus of the insertion commands).
    Action prelude = nullptr;
    // Whether the command runs at all, asked after the prelude: the undo point opens only for a
    // command that runs.
    Check check = nullptr;
};

struct Row {
    QStringList ids;
    // A row without routes accepts its ids and does nothing in any view.
    std::vector<Route> routes;
};

// The rows of each family, in the order of their menus.
const std::vector<Row>& FileWindowHelpRows();
const std::vector<Row>& EditingRows();
const std::vector<Row>& TreeRows();
// The window menus: the commands the quotation window serves through its own menus (the bill's
// format dialogs, the environment's format and print commands, the tools menu, the options
// pages).
const std::vector<Row>& WindowMenuRows();
// The view, display, highlighter and nomenclature tools (Commands_Views.cpp).
const std::vector<Row>& ViewRows();
// The format tools (Commands_Format.cpp).
const std::vector<Row>& FormatRows();
// The calculation, pricing and environment tools (Commands_Calcul.cpp).
const std::vector<Row>& CalculRows();
// The database, data and file-maintenance tools (Commands_Data.cpp).
const std::vector<Row>& DataRows();
// The print, report, export, settings and outside-program tools (Commands_Print.cpp).
const std::vector<Row>& PrintRows();

// Index of a view code in the compiled routes: X 0, A 1, T 2, B 3, M 4, N 5, E 6; -1 otherwise.
int ViewIndex(QChar code);

// Every family's rows compiled once into one map from the exact id (as the design set stores it)
// to the route of each view code. Two families may serve one id in different views (the bill's
// page commands and the environment's own); a view served twice is a fault of the tables.
class Table {
public:
    using Routes = std::array<const Route*, 7>;

    static const Table& Instance();
    // The routes of an id compared exactly, case included; nullptr when no row names it. A route
    // is nullptr for a view in which the tool does nothing.
    const Routes* Find(const QString& id) const {
        const auto found = byId_.constFind(id);
        return found == byId_.cend() ? nullptr : &found.value();
    }
    // Every id the rows name, in the order of the rows.
    const QStringList& Ids() const { return ids_; }

private:
    Table();
    void Add(const Row& row);

    QHash<QString, Routes> byId_;
    QStringList ids_;
};

// The save of the current quotation in the given view, as the save tool does it there; the
// optimisation of the current quotation runs it too.
void SaveInView(Poste& window, QChar view);

} // namespace Commands
