#pragma once
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"

#include <QDialog>
#include <QString>
#include <array>
#include <functional>

class Poste;
class QLabel;
namespace ui {
class CommandButton;
class Frame3D;
class TextBox;
} // namespace ui

// For a contract priced at the bill of quantities: the selling prices that a group base fixes for
// its groups, scaled by a coefficient, written into the build-up lines that came from that base
// as forced selling prices, or removed again.
namespace BPUWalk {

enum class Action {
    Assign,
    Remove,
    // Counts the lines whose forced price a removal would clear, and writes nothing.
    CountForced,
};

// What the walk asks of the user and what it shows while it runs; an empty member answers Yes,
// or shows nothing.
struct Sink {
    // A question of the walk (Yes/No); true goes on.
    std::function<bool(const QString& question)> ask;
    // The task under way (its path, shortened) and the lines counted so far.
    std::function<void(const QString& task, int count)> progress;
};

struct Result {
    enum class Stop { None, User, ReadError, WriteError };
    Stop stop = Stop::None;
    // Lines written (or, for CountForced, found with a forced price).
    int count = 0;
    // The line number reached when a task's lines did not follow each other.
    int line = 0;
    basic::Error error{0, QString()};
};

// The base's display name as the lines and the settings hold it: its data folder on two digits,
// " - ", its file name.
QString BaseDisplayName(int16_t folder, const QString& fileName);
// The file of a base display name: the bare file name inside the data folder of its number; ""
// when the name is no bare file name or the folder is not one of the ten.
QString BaseFile(const QString& baseName);

// Walks the leaf tasks of the window's quotation in screen order and their build-up lines 1 to
// the last. Assign writes the group's selling price times `coefficient` (rounded to 2 decimals)
// into each group line from `baseName` found in `groups` (the table Groups on its reference
// index) and -1 into the content lines of the group that have a quantity; Remove writes 0 into
// both, whatever their quantity. Every change goes in one transaction of the window's workspace:
// a stop by the user keeps what was written, a line that cannot be read or written undoes it all.
// The selling prices are marked out of date once a line was written.
Result WalkGroupBasePrices(Poste& window, const QString& baseName, db::Recordset* groups, double coefficient,
                           Action action, const Sink& sink);

} // namespace BPUWalk

// The dialog of the tool "Marchés au bordereau": the base and the coefficient (kept in the
// settings), the two commands and their progress. It stays open after a command.
class BPUControl : public QDialog {
    Q_OBJECT

public:
    explicit BPUControl(Poste& window, QWidget* parent = nullptr);
    ~BPUControl() override;

    // The base's display name.
    QLabel* Label1 = nullptr;
    // "&Modifier": the base is chosen in the data-file chooser.
    ui::CommandButton* Command2 = nullptr;
    // The coefficient, at most 6 characters.
    ui::TextBox* Text2 = nullptr;
    // 0 assign, 1 remove, 2 "&Annuler".
    std::array<ui::CommandButton*, 3> Command1{};
    // The progress, hidden at rest: the task under way and the lines counted.
    ui::Frame3D* SSFrame3 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label6 = nullptr;

    void Command1_Click(int index);
    void Command2_Click();
    void Text2_KeyPress(int& keyAscii);
    void Text2_LostFocus();

    // The label of the undo point of each command.
    static QString UndoLabel();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The assignment (false) or the removal (true), from the checks to the end steps.
    void RunCommand(bool remove);
    // The base opened for the assignment, on its reference index; nullptr after telling the user.
    bool OpenGroupBase(const QString& file);
    void CloseGroupBase();
    void ShowRunning(bool running);

    Poste& window_;
    db::DatabasePtr base_;
    db::RecordsetPtr groups_;
};
