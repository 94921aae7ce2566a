#pragma once
#include "exchange/HeadedImportDialog.h"

#include <utility>
#include <vector>

class ListGroupMatrix;

namespace sheet {
class Workbook;
}

// The import of a spreadsheet list of groups for a group window: the file of DialogText9 shown
// under its heading row; the rows chosen (at most 99) written into the window's transfer file,
// one block a row, which the window then reads to mark the groups.
class GetXLGroups : public HeadedImportDialog {
    Q_OBJECT

public:
    explicit GetXLGroups(QWidget* parent = nullptr);

    // The opener of the group window's list import; set once by the program.
    static void Install();
    static void Uninstall();

    // The lines of the rows of the range text ("$A$2:$IV$4,$A$7:$IV$7"), columns 1 to 256 of each
    // row under the headings given, each row's block closed by its end line.
    static QStringList BlocksOf(const sheet::Workbook& book, const QStringList& headings,
                                const std::vector<std::pair<int, int>>& rows);
    // The row ranges of a range text, in order, up to its first part that is no whole-row range.
    static std::vector<std::pair<int, int>> RowRanges(const QString& selection);

protected:
    std::optional<QString> ChooseField() override;
    bool ImportSelection(const QString& selection) override;
};
