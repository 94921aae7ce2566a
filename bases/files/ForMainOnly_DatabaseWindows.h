#pragma once
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The one road by which an article or group window comes to exist: which base to open (named by
// the caller, the quotation's automatic base, or the user's pick in the chooser), a base already
// on screen confirmed, a numbered slot taken in the windows of its kind, the window shown. The
// window opens the base itself and gives its slot back when it unloads.
namespace ForMainOnly {

// Opens a database window. `designation` is "NN - name.ext" or "" for none; `openDirectly` asks
// on entry that a named base found on disk open without the chooser, and is set true when the
// quotation's automatic base is opened. `callerWindow` (the main window) owns the new window.
void OpenDatabaseWindow(const QString& designation, bool& openDirectly, QWidget* callerWindow);
// Empties DialogText4 to DialogText8, the keys of the article or the group a window that opens
// positions itself on.
void ClearSoughtKeys();

// The first article window in use that shows `base` (compared in proper case), nullptr when none.
QWidget* ArticleWindowShowing(const QString& base);
// `shown` brought to the front and the question of a second window on `base`; true on Yes.
bool SecondInstanceWanted(QWidget* shown, const QString& base);

// The lowest free slot of the article windows, else a new one at the top; marked in use.
int AllocateArticleWindowSlot();
// Empties and frees the slot; the top slot (above 0) goes with it.
void FreeArticleWindowSlot(int slot);
int AllocateGroupWindowSlot();
void FreeGroupWindowSlot(int slot);

// The main window's tool that opens bases shown pressed (an article window is open) or released,
// without raising its event.
void SetAccessDataToolPressed(bool pressed);

// A base designation read apart: the folder number (1 to 10) and a bare file name. Nothing when
// the number is not one of the ten folders, or when the name is blank, holds a separator, "..", a
// control character, starts with a dot, or would resolve outside DataPaths(number).
struct BaseDesignation {
    int pathNumber = 0;
    QString fileName;
};
std::optional<BaseDesignation> ParseBaseDesignation(const QString& designation);
// The same test for a file name in one data folder.
bool IsBaseFileNameInFolder(const QString& fileName, int pathNumber);

// A stand-in for the group window (tests of the opening road): while one is registered, it makes
// the window shown for a group base, and a null answer gives the slot back with no window shown.
// Without one, the group window itself opens.
inline std::function<QWidget*(QWidget* owner)> MakeGroupWindow;

} // namespace ForMainOnly
