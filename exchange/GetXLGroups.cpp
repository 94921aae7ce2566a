/*
 * Turns the chosen rows of a spreadsheet into the group list file that a group window takes over.
 * The base dialog shows the sheet and hands over the selection as text; ImportSelection parses it
 * with RowRanges, checks the row count, has BlocksOf turn cells into lines according to the
 * heading row, and writes them out. Its result decides whether the dialog closes or stays open for
 * another try.
 */
#include "exchange/GetXLGroups.h"

#include "bases/groups/GroupListTransfer.h"
#include "bases/groups/GroupWindowInsertion.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/Localize.h"
#include "exchange/GroupsList.h"
#include "exchange/Log.h"
#include "exchange/SpreadsheetTransfer.h"
#include "platform/basic/Error.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Modal.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}

HeadedImportDialog::Setup GroupImport() {
    return {T("Import de pointeurs vers des groupes, à partir d'une trame Ms Excel"),
            T("&Importer les groupes sélectionnés"), GroupListTransfer::Headings(),
            SpreadsheetTransfer::GroupColumnsFile(),
            T("Assurez vous que le format est bien Excel 5, Excel 95, 97 ou supérieur")};
}

} // namespace

GetXLGroups::GetXLGroups(QWidget* parent) : HeadedImportDialog(GroupImport(), parent) {
    setObjectName(QStringLiteral("GetXLGroups"));
    // The screen less 500 twips each way, 250 twips from its top left.
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // At 15 twips a pixel the integer divisions give 16 and 33, so a 1920 by 1040 area yields
        // a window of 1887 by 1007 at offset 16,16.
        setGeometry(area.left() + 250 / 15, area.top() + 250 / 15, area.width() - 500 / 15, area.height() - 500 / 15);
    }
}

void GetXLGroups::Install() {
    ListGroupMatrix::GetXLGroupsForm = [](ListGroupMatrix& window) {
        GetXLGroups dialog(&window);
        ui::ShowModal(dialog, window);
    };
}

void GetXLGroups::Uninstall() {
    ListGroupMatrix::GetXLGroupsForm = nullptr;
}

std::optional<QString> GetXLGroups::ChooseField() {
    return FieldsList::Choose<GroupsList>(GroupListTransfer::Headings(), this);
}

// Each part is cut around ":$IV$": in "$A$2:$IV$4" the marker is at 4, the first row is the text
// from 3 up to it, "2", and the last row the text after it, "4". A marker before 4 would leave no
// digit for the first row. The first part that does not fit ends the loop, and the ranges found so
// far are kept.
std::vector<std::pair<int, int>> GetXLGroups::RowRanges(const QString& selection) {
    std::vector<std::pair<int, int>> ranges;
    const QString head = QStringLiteral("$A$"), middle = QStringLiteral(":$IV$");
    for (const QString& part : selection.split(QLatin1Char(','))) {
        const qsizetype at = part.indexOf(middle);
        if (at < 4 || !part.startsWith(head))
            break;
        bool firstOk = false, lastOk = false;
        const int first = part.mid(head.size(), at - head.size()).toInt(&firstOk);
        const int last = part.mid(at + middle.size()).toInt(&lastOk);
        if (!firstOk || !lastOk)
            break;
        // A range written upwards is turned round, 9 to 5 becoming 5 to 9, so the row loop and the
        // count work on it.
        ranges.emplace_back(std::min(first, last), std::max(first, last));
    }
    return ranges;
}

QStringList GetXLGroups::BlocksOf(const sheet::Workbook& book, const QStringList& headings,
                                  const std::vector<std::pair<int, int>>& rows) {
    // The columns that feed a line, found once for all the rows.
    std::vector<int> columns;
    for (int c = 1; c <= std::min(int(headings.size()), SpreadsheetTransfer::kHeadingColumns); ++c)
        if (GroupListTransfer::Recognised(headings[c - 1]))
            columns.push_back(c);
    QStringList lines;
    for (const auto& [first, last] : rows)
        for (int r = first; r <= last; ++r) {
            for (int c : columns)
                if (const std::optional<QString> line =
                        GroupListTransfer::LineOf(headings[c - 1], book.TextSRC(0, r, c), book.NumberSRC(0, r, c)))
                    lines << *line;
            // Written even when the row gave no line, so the number of blocks equals the number of
            // rows.
            lines << GroupListTransfer::kEndOfGroup;
        }
    return lines;
}

bool GetXLGroups::ImportSelection(const QString& selection) {
    const std::vector<std::pair<int, int>> rows = RowRanges(selection);
    // Counts rows per range: "$A$2:$IV$4,$A$7:$IV$7" gives 3 + 1 = 4. A row in two ranges counts
    // twice, and BlocksOf writes it twice.
    int count = 0;
    for (const auto& [first, last] : rows)
        count += last - first + 1;
    if (rows.empty()) {
        ui::MsgBox(T("Pas de sélection !"), ui::vbExclamation);
        return false;
    }
    if (count > GroupListTransfer::kMaxRows) {
        ui::MsgBox(T("Impossible d'importer plus de 99 lignes à la fois !"), ui::vbExclamation);
        return false;
    }
    const QString file = GroupWindowInsertion::GroupListFile();
    // A failed write is reported and returns false, which keeps the dialog open for another try.
    try {
        GroupListTransfer::Write(file, BlocksOf(F1Book1->Book(), HeadingRow(), rows));
    } catch (const basic::Error& e) {
        qCWarning(lcExchange) << "group list import: not written:" << file << e.what();
        ui::MsgBox(T("Erreur, impossible d'incrire le fichier ") + file + QStringLiteral("\r\n\r\n") + e.Description(),
                   ui::vbCritical, T("Impossible d'incrire le fichier"));
        return false;
    }
    return true;
}
