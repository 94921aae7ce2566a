// Rows chosen in the import window's spreadsheet become build-up lines at the cursor line: row 1 of
// the sheet labels the field each column feeds, and each label's rule turns the cell into the
// field's value (a text cut to its width, a number held in its range).
#include "quotewin/buildup/PosteBuildUpCommands.h"
#include "quotewin/buildup/PosteBuildUp.h"

#include "platform/basic/Error.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "platform/ui/Timer.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/windows/WindowLock.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotewin/Log.h"
#include "quotewin/bill/BillArithmetic.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/shell/Poste.h"

#include <QScopeGuard>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using namespace BuildUpFields;

// How a label's cell becomes its field's value.
enum class Rule {
    Text,        // the text, double quotes as apostrophes, cut to the width, trimmed
    Range,       // a number; outside low..high it becomes 0
    Coefficient, // 0 is 1; below 0.1 or above 5 it becomes 1
    ForcedPrice, // -1 stays; below 0 or above the high bound it becomes 0
    Code,        // rounded half to even; outside 0..99 it becomes 0
};

struct Label {
    const char* text;
    Field field;
    Rule rule;
    int width;
    double low, high;
    // The last column with the label rather than the first.
    bool rightMost;
    // The cell's bold, italic and underline go into the line's attributes.
    bool marks;
};

constexpr double kBigPrice = 9999999999.0;
constexpr Label kLabels[] = {
    {"[Description] - Texte", Description, Rule::Text, 250, 0, 0, false, true},
    {"[Unité] - Texte", Unit, Rule::Text, 10, 0, 0, false, false},
    {"[Quantité] - Numérique", Quantity, Rule::Range, 0, -999999999.0, 999999999.0, true, false},
    {"[Coût unitaire FO] - Numérique", PricePerUnit, Rule::Range, 0, 0, kBigPrice, false, false},
    {"[Remise] - Numérique", PriceOff, Rule::Range, 0, 0, 99.9, false, false},
    {"[K négociation] - Numérique", CoeffOnPrice, Rule::Coefficient, 0, 0.1, 5, false, false},
    {"[K main d'oeuvre] - Numérique", CoeffOnTime, Rule::Coefficient, 0, 0.1, 5, false, false},
    {"[Temps unitaire] - Numérique", TimePerUnit, Rule::Range, 0, 0, kBigPrice, false, false},
    {"[PV unitaire forcé] - Numérique", FreeDouble2, Rule::ForcedPrice, 0, 0, kBigPrice, false, false},
    {"[Monnaie] - Numérique", LocalDouble, Rule::Code, 0, 0, 99, false, false},
    {"[Type FO] - Numérique", SupplyKind, Rule::Code, 0, 0, 99, false, false},
    {"[Type MO] - Numérique", TimeKind, Rule::Code, 0, 0, 99, false, false},
    {"[Fabricant] - Texte", Supplier, Rule::Text, 20, 0, 0, false, true},
    {"[Référence] - Texte", Reference, Rule::Text, 50, 0, 0, false, true},
    {"[Famille] - Texte", Familly, Rule::Text, 20, 0, 0, false, true},
    {"[Champ utilisateur] - Texte", UserDefinedField, Rule::Text, 20, 0, 0, false, true},
};

constexpr int kLastImportColumn = 256;
constexpr int kMaxRanges = 1000;

// The whole-row ranges of a selection text, "$A$2:$IV$4,$A$7:$IV$7", in order: the parts are taken
// while each is such a range.
std::vector<std::pair<int, int>> WholeRowRanges(const QString& selection) {
    std::vector<std::pair<int, int>> ranges;
    const QStringList parts = selection.split(QLatin1Char(','));
    for (int i = 0; i < std::min<int>(int(parts.size()), kMaxRanges); ++i) {
        const QString part = parts[i].trimmed();
        const int at = int(part.indexOf(QLatin1String(":$IV$")));
        if (at < 4 || !part.startsWith(QLatin1String("$A$")))
            break;
        bool firstOk = false, lastOk = false;
        const int first = part.mid(3, at - 3).toInt(&firstOk);
        const int last = part.mid(at + 5).toInt(&lastOk);
        if (!firstOk || !lastOk || first < 1 || last < first)
            break;
        ranges.emplace_back(first, last);
    }
    return ranges;
}

// A cell read as a number: a number, nothing for an empty cell, a text that reads as one; nullopt
// for anything else (a word, an error, a logical).
std::optional<double> NumberIn(const sheet::Workbook& book, int row, int col) {
    switch (book.TypeSRC(0, row, col)) {
    case sheet::CellKind::Number:
        return book.NumberSRC(0, row, col);
    case sheet::CellKind::Empty:
        return 0.0;
    case sheet::CellKind::Text: {
        QString text = basic::Trim(book.TextSRC(0, row, col));
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double v = text.toDouble(&ok);
        return ok ? std::optional<double>(v) : std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// The field's value from its cell; `limited` counts each value replaced by its default.
QVariant ValueOf(const Label& label, const sheet::Workbook& book, int row, int col, int& limited) {
    if (label.rule == Rule::Text) {
        if (book.TypeSRC(0, row, col) == sheet::CellKind::Error)
            return QString();
        QString text = book.TextSRC(0, row, col);
        text.replace(QLatin1Char('"'), QLatin1Char('\''));
        return basic::Trim(text.left(label.width));
    }
    const double fallback = label.rule == Rule::Coefficient ? 1 : 0;
    const std::optional<double> read = NumberIn(book, row, col);
    if (!read) {
        ++limited;
        return fallback;
    }
    double v = *read;
    switch (label.rule) {
    case Rule::Coefficient:
        if (v == 0)
            return 1.0;
        break;
    case Rule::ForcedPrice:
        if (v == -1)
            return v;
        break;
    case Rule::Code:
        v = std::nearbyint(v);
        break;
    default:
        break;
    }
    if (v < label.low || v > label.high) {
        ++limited;
        return fallback;
    }
    return label.rule == Rule::Code ? QVariant(int(v)) : QVariant(v);
}

} // namespace

void PosteBuildUpCommands::InsertXLLinesInMinute(ui::SheetControl& importSheet, QString& TheSelection,
                                                 bool& Canceled) {
    state_.Journal(QStringLiteral("InsertXLLinesInMinute(") + TheSelection + QLatin1Char(')'));
    sheet::Workbook& source = importSheet.Book();
    const int display = importSheet.Display().SelectionDisplay();
    importSheet.Display().SetSelectionDisplay(0);
    const auto shown = qScopeGuard([&] {
        importSheet.Display().SetSelectionDisplay(display);
        importSheet.SetRepaint(true);
    });
    Canceled = true;
    if (basic::Trim(TheSelection).isEmpty())
        return;
    const std::vector<std::pair<int, int>> ranges = WholeRowRanges(TheSelection);
    if (ranges.empty()) {
        ui::MsgBox(T("Pas de sélection !"), ui::vbExclamation, QString());
        return;
    }
    int32_t rows = 0;
    for (const auto& [first, last] : ranges)
        rows += last - first + 1;
    buildUp_.GetLastLineOfTask();
    if (rows + buildUp_.LastLineOfTask + 1 > PosteBuildUp::LastLineNumber) {
        ui::MsgBox(T("Vous avez sélectionné trop de lignes. Un minute ne peut en accepter que 10000 !"),
                   ui::vbCritical, QString());
        return;
    }

    // Each label's column in row 1: the first that bears it, the quantity's the last.
    struct Source {
        const Label* label;
        int column;
    };
    std::vector<Source> columns;
    for (const Label& label : kLabels) {
        int found = 0;
        for (int c = 1; c <= std::min(kLastImportColumn, std::max(source.LastUsedColumn(0), 1)); ++c)
            if (basic::Trim(source.TextSRC(0, 1, c)).compare(T(label.text), Qt::CaseInsensitive) == 0) {
                found = c;
                if (!label.rightMost)
                    break;
            }
        if (found > 0)
            columns.push_back({&label, found});
    }
    const bool marked = std::any_of(columns.begin(), columns.end(), [](const Source& s) { return s.label->marks; });
    // One statement for every line: the labelled fields, and the attributes when a marked text
    // column is there.
    QStringList sets;
    for (const Source& s : columns)
        sets << QLatin1Char('"') + MinuteFieldCatalogue[size_t(s.label->field)].FieldName + QStringLiteral("\" = ?");
    if (marked)
        sets << QStringLiteral("FreeField = ?");
    const QString update =
        QStringLiteral("UPDATE Minute SET %1 WHERE TaskIndex = ? AND LineNumber = ?").arg(sets.join(QStringLiteral(", ")));

    Canceled = false;
    buildUp_.MinuteInErrorCalc = true;
    if (window_.Timer1)
        window_.Timer1->SetEnabled(true);
    const QString task = state_.TaskCurrentlyOpen;
    int limited = 0;
    int32_t failedRow = 0;
    try {
        // The new lines and their fill go together: a line that cannot be filled takes them all back.
        BillArithmetic::Transaction transaction(window_.MyWorkspace());
        buildUp_.InsertEmptyMinuteLines(int16_t(rows));
        int32_t line = buildUp_.MRecordset->Fields(LineNumber).asInt();
        ui::BusyCursor hourglass;
        importSheet.SetRepaint(false);
        QVariantList params;
        for (const auto& [first, last] : ranges) {
            for (int r = first; r <= last && failedRow == 0; ++r, ++line) {
                params.clear();
                QString attributes(10, QLatin1Char(' '));
                for (const Source& s : columns) {
                    params << ValueOf(*s.label, source, r, s.column, limited);
                    if (s.label->marks) {
                        const sheet::Font font = source.Formats().FontSRC(0, r, s.column);
                        if (font.italic)
                            attributes[4] = QLatin1Char('X');
                        if (font.bold)
                            attributes[5] = QLatin1Char('X');
                        if (font.underline)
                            attributes[6] = QLatin1Char('X');
                    }
                }
                if (marked)
                    params << attributes;
                params << task << line;
                if (columns.empty())
                    continue;
                state_.MinuteObjectDatabase->Execute(update, params);
                if (state_.MinuteObjectDatabase->RecordsAffected() != 1)
                    failedRow = r;
            }
        }
        if (failedRow == 0)
            transaction.Commit();
    } catch (const PosteBuildUp::LinesNotMoved&) {
        Canceled = true;
        return;
    } catch (const std::exception& e) {
        TellNotDone(T("Les lignes n'ont pas pu être importées"), e);
        Canceled = true;
        return;
    }
    if (failedRow > 0) {
        // The lines made for the rows went back with the import's transaction.
        ui::MsgBox(T("Erreur d'import à la ligne ") + QString::number(failedRow) + QStringLiteral("\r\r") +
                       T("Impossible de trouver l'enregistrement."),
                   ui::vbExclamation, T("Import incomplet"));
        buildUp_.GetLastLineOfTask();
        Canceled = true;
    } else if (limited > 0) {
        ui::MsgBox(T("Certaines valeurs chiffrées dépassaient les limites admissibles. Les champs correspondant ont "
                     "reçues leurs valeurs par défaut."),
                   ui::vbInformation, T("Import limité"));
    }
    LogFailureOf("import: the first cell selected", [&] {
        source.Selections().SetSelection(1, 1, 1, 1);
        source.SetActiveCell(1, 1);
    });
}
