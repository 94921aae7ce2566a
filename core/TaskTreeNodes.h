#pragma once
#include <QString>
#include <memory>
#include <utility>

namespace db {
class Database;
}
class QDialog;
namespace ui {
class CommandButton;
class ImageList;
class TreeView;
} // namespace ui

// What the trees of a quotation's tasks share in both programs: the node pictures with their
// fixed meanings, the node key of a screen position, and the filling of a branch picker's tree.
namespace TaskTreeNodes {

enum Picture : int {
    PicBranch = 1,
    PicBranchOpen = 2,
    PicTask = 3,
    PicHourlyRates = 4,
    PicCurrencies = 5,
    PicOption = 7,
    PicForced = 8,
    PicByTotal = 9,
    PicSupplies = 10,
    PicOptionBranch = 11,
    PicOptionBranchOpen = 12,
    PicTaskSelected = 13,
};

// Pictures of our own for those meanings: folders for branches (blue for options), sheets for
// tasks coloured by how they are priced, and the parameter nodes' signs.
std::unique_ptr<ui::ImageList> MakePictures();
// The node key of a screen position: the position followed by "A".
QString NodeKey(int position);
// The picture and the selected picture of a task without sub-tasks: forced price first, then
// priced by total, then option.
std::pair<int, int> LeafPictures(bool forced, bool byTotal, bool option);

// Positions from here on are parked rows, not tasks.
inline constexpr int kParkedPosition = 20000;
// The most nodes a branch picker shows.
inline constexpr int kMostNodes = 20000;

// A branch picker's tree from the quotation's tasks in screen order below the parked rows, at
// most kMostNodes of them: "label [third lines]" per task, each under the last task one level
// up, a parent taking the pictures of a branch (of an option branch under an
// option) with its first child. Read in one query beside any cursor on the table. Raises the
// database's error; the tree keeps what was added. The caller opens the nodes at once (one
// layout of the tree rather than one per node).
void FillPickerTree(db::Database& quotation, ui::TreeView& tree);

// The controls of a branch picker laid out in its dialog: the tree (hidden until filled, with
// the node pictures) over "&Déployer tout", then "&Ok" (default) and "&Annuler" (Escape), all
// three disabled until the tree is filled; the dialog fixed at its size and centred.
struct PickerControls {
    ui::TreeView* tree = nullptr;
    ui::CommandButton* ok = nullptr;
    ui::CommandButton* cancel = nullptr;
    ui::CommandButton* expandAll = nullptr;
};
PickerControls LayOutPicker(QDialog& dialog, const ui::ImageList* pictures);

} // namespace TaskTreeNodes
