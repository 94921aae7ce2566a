#pragma once
#include <QString>
#include <vector>

// Tender bill files (.ZXS) of the tender service, laid out as the service delivers them: no
// heading row, column 1 the level code ("0", "1".."7", "O1".."O7", empty for a further text row),
// then item number, label, unit and quantity; the label cell's font carried. Written as a real
// spreadsheet file by the workbook engine.
namespace testsupport {

struct TenderRow {
    QString code;
    QString item;
    QString label;
    QString unit;
    double quantity = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

class TenderFileBuilder {
public:
    // A coded row; `code` "" makes a further text row of the row above.
    TenderFileBuilder& Row(const QString& code, const QString& item, const QString& label,
                           const QString& unit = QString(), double quantity = 0);
    TenderFileBuilder& Text(const QString& label);
    // The label of the last row in bold, italic or underlined.
    TenderFileBuilder& Bold();
    TenderFileBuilder& Italic();
    TenderFileBuilder& Underline();

    const std::vector<TenderRow>& Rows() const { return rows_; }
    // Written at a Windows path.
    void Write(const QString& path) const;

    // A version-4 file of the spreadsheet application (a bare record stream), which is refused.
    static void WriteOldFormat(const QString& path);
    // The identifier row and `tasks` level-1 tasks with a quantity each.
    static TenderFileBuilder Flat(int tasks);
    // An identifier, two chapters, sub-chapters and runs of last-level items, with text rows,
    // an option branch and a bold label.
    static TenderFileBuilder Nested();
    // `chapters` level-1 chapters of `subs` level-2 tasks, each of `tasks` level-3 tasks with
    // `items` level-4 items: the volume of a large bill.
    static TenderFileBuilder Large(int chapters, int subs, int tasks, int items);

private:
    std::vector<TenderRow> rows_;
};

} // namespace testsupport
