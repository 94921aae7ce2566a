#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QLabel;

namespace ui {
class CommandButton;
class ImageList;
class ListView;
class Timer;
} // namespace ui

// The list of the search-prefix dialog without its widget: the bases of the ten data paths, each
// single base file, and each family of dated issues of paths 9 and 10 under its newest issue, with
// the prefix the file gives it, or after a reset the default the supplier's discount file gives a
// family of path 9; the editing rules; the file written from it.
namespace PrefixList {

struct Item {
    QString prefix;
    int kind = 1;        // 1 a single base, 2 a family of path 9, 3 a family of path 10
    QString designation; // "NN - name", proper case
    QString newest;      // "NC (base locale)", or the month name and year of the newest issue
};

// The bases of the data paths with their prefixes: those of the prefix file when it exists,
// else the defaults of the discount file.
std::vector<Item> Scan();

// The line of the file for an item: the prefix padded to five characters, the kind in column 5,
// the designation in upper case.
QString FileLine(const Item& item);
// The file rewritten from the list, through a scratch file renamed over it; false (with the
// message) when it could not be written, the old file then intact.
bool Write(const std::vector<Item>& items);

enum class Verdict { Accepted, WrongLength, WrongCharacters, Duplicate };
struct Check {
    Verdict verdict = Verdict::Accepted;
    QString prefix; // the typed text trimmed and upper-cased
    int other = -1; // the item already holding the prefix
};
// Whether item `index` may take the typed prefix.
Check CheckEdit(const std::vector<Item>& items, int index, const QString& typed);

} // namespace PrefixList

// The dialog "Définition des préfixes de recherche": the list of the bases with their prefixes,
// edited in place, validated into the prefix file, or reset to the discount file's defaults.
class Prefix : public QDialog {
    Q_OBJECT
public:
    explicit Prefix(QWidget* parent = nullptr);
    ~Prefix() override;

    QLabel* Label1 = nullptr;
    ui::ListView* ListView1 = nullptr;
    std::unique_ptr<ui::ImageList> ImageList1;
    std::array<ui::CommandButton*, 3> Command1{};
    ui::Timer* Timer2 = nullptr;

    void Timer2_Timer();
    void Command1_Click(int index);
    void ListView1_AfterLabelEdit(int& cancel, QString& newText);
    // Fills the list from the data paths.
    void FillList();
    const std::vector<PrefixList::Item>& Items() const { return items_; }

private:
    std::vector<PrefixList::Item> items_;
};
