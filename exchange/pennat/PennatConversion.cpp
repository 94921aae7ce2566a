/*
 * Turns a shaped tender sheet into a quotation database. ReadTasks gives each coded row a
 * hierarchical index and notes which task each marked row belongs to; SettleTasks tells branches
 * from priced tasks; WriteDatabase stores the tasks, then their build-up lines. Convert chains
 * these passes, turns refusals and errors into a Result, and works on a temporary file that
 * replaces the target at the very end. ShapeConversionSheet has to run first on a marked copy,
 * because the passes read the columns at their shaped positions.
 */
#include "exchange/pennat/PennatConversion.h"

#include "core/ForMainOnly.h"
#include "core/Localize.h"
#include "core/Wendrix.h"
#include "exchange/pennat/PennatSheet.h"
#include "platform/basic/Error.h"
#include "platform/db/DBEngine.h"
#include "platform/fs/FileSystem.h"
#include "platform/sheet/Workbook.h"
#include "quotefile/CommonCreateDev.h"
#include "quotefile/TaskTextForm.h"

#include <QStringList>
#include <vector>

namespace PennatConversion {

namespace {

using sheet::Workbook;

QString T(const char* text) {
    return Localize::TranslateText(QString::fromUtf8(text));
}
QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromUtf8(text));
}

const QString CR = QStringLiteral("\r");
// An index is 16 hexadecimal digits, one pair per level from 0 to 7, with 00 for the levels below
// the task. The root has 01 at level 0, and the first task adds 01 at level 1.
const QString kRoot = QStringLiteral("0100000000000000");
const QString kFirstTask = QStringLiteral("0101000000000000");

QString Apostrophes(QString text) {
    return Wendrix::QuotesToApostrophesVar(text);
}

// A refusal of pass 1, carried to the end of the run.
struct Refusal {
    // Already translated when thrown, since the window shows it as it is. The type is separate
    // from basic::Error so that Convert can tell a badly structured bill from a technical failure.
    QString message;
};

// One row of WordProc in the making: ReadTasks fills it, then SettleTasks corrects the quantity
// and sets `minute`.
struct Task {
    QString index;
    int position = 0;
    QString label;
    QString unit;
    double quantity = 0;
    // 0 for a plain task, 1 for the head of an optional branch, 3 for an option inside a branch
    // already opened by such a head.
    int option = 0;
    QString thirdLines;
    QString memo;
    // True when no deeper task follows, which gives the task its own lines in the Minute table;
    // stored as -1.
    bool minute = false;
};

// Counts the pairs before the first 00: 0102030000000000 gives 3, and the root gives 1.
int Depth(const QString& index) {
    int depth = 0;
    for (int k = 0; k + 1 < index.size() && QStringView(index).mid(k, 2) != u"00"; k += 2)
        ++depth;
    return depth;
}

bool Blank(const Workbook& book, int row, int col) {
    return book.TextSRC(0, row, col).trimmed().isEmpty();
}

// Last row of the text of the task on `row`: up to the next coded row, shrunk back over blank
// labels.
int LastTextRow(const Workbook& book, int row, int lastRow) {
    // With a task on row 10, the next code on row 16 and blank labels on rows 14 and 15, the first
    // loop stops at 15 and the second goes back to 13. The result is never above the task's own
    // row.
    int end = row;
    while (end < lastRow && Blank(book, end + 1, kCode))
        ++end;
    while (end > row && Blank(book, end, kLabel))
        --end;
    return end;
}

// WPRThirdLines and WPRDataMemo of the task on `row`, as the bill records a task's text.
void BuildThirdLines(const Workbook& book, int row, int lastRow, Task& task) {
    const int end = LastTextRow(book, row, lastRow);
    std::vector<TaskTextForm::Line> lines;
    std::vector<QString> items;
    QString third;
    for (int r = row; r <= end; ++r) {
        const TaskTextForm::Line line = TaskTextForm::LineOfCell(book, 0, r, kLabel);
        lines.push_back(line);
        // The task's own number is left out because it is stored as the task's label, so `items`
        // is one shorter than `lines`.
        if (r > row)
            items.push_back(book.TextSRC(0, r, kItem));
        // Adding stops once 240 characters are reached, as the field is cut to 210 below. The line
        // ends count towards that length, while the memo still receives every line.
        if (third.size() < 240)
            third += line.text.trimmed() + QStringLiteral("\r\n");
    }
    task.thirdLines = third.left(210);
    task.memo = TaskTextForm::ToStored(TaskTextForm::EncodeMemo(lines, items));
}

QString Row(int row) {
    return QString::number(row);
}

// Translates the first sentence itself; the second comes in translated, because it is put together
// around a row number.
Refusal Structure(const char* first, const QString& second) {
    return {T(first) + CR + second};
}

// Pass 1: the tasks of the bill, and for each row marked for the build-up sheets the task it
// belongs to.
std::vector<Task> ReadTasks(const Workbook& book, std::vector<QString>& taskOfRow, const Observer& observer,
                            bool& stopped) {
    // Sheet rows count from 1, hence the extra slot in taskOfRow. Rows that are not marked keep an
    // empty string there.
    const int lastRow = book.LastUsedRow();
    taskOfRow.assign(size_t(lastRow) + 1, QString());
    std::vector<Task> tasks;
    QString index = kRoot;
    int previousLevel = 0;
    bool seenOther = false, seenIdentifier = false;
    bool branchOpen = false;
    int branchLevel = 0;
    for (int row = 1; row <= lastRow; ++row) {
        // A marked row belongs to the last task numbered above it, or to the root index if there
        // is none yet. It is left before the observer and the code checks, so its own code does
        // not create a task.
        if (book.TextSRC(0, row, kMinuteMark) == QLatin1String("M")) {
            taskOfRow[size_t(row)] = index;
            continue;
        }
        if (observer.row && !observer.row(row, lastRow)) {
            stopped = true;
            return tasks;
        }
        QString code = PennatSheet::CodeOf(book, row).toUpper();
        // A code kept in the kOptionCode column wins over the one CodeOf finds.
        const QString kept = book.TextSRC(0, row, kOptionCode).trimmed().toUpper();
        if (!kept.isEmpty())
            code = kept;
        if (code.isEmpty()) {
            // Even a row without a code counts as something before the identifier: with row 1
            // blank and unmarked, a '0' on row 2 is refused.
            seenOther = true;
            continue;
        }
        bool option = false;
        int level = -1;
        if (code == QLatin1String("0")) {
            if (seenIdentifier)
                throw Structure("Deux identifiants de devis ont été détectés !",
                                T("Code '0' détécté en ligne ") + Row(row) + QStringLiteral("."));
            if (seenOther)
                throw Structure("Le devis ne commence pas par un identifiant de devis !",
                                T("Code '0' détécté après un autre poste en ligne ") + Row(row) + QStringLiteral("."));
            seenIdentifier = true;
            level = 0;
        } else if (code == QLatin1String("O0")) {
            throw Structure("Un devis complet ne peut être en option !",
                            T("Code 'O0' détécté en ligne ") + Row(row) + QStringLiteral("."));
        } else if (code.size() == 1 && code[0] >= u'1' && code[0] <= u'7') {
            // The digit is the level, so "3" gives 3; "O3", with the letter O, gives level 3 as an
            // option.
            level = code[0].unicode() - u'0';
        } else if (code.size() == 2 && code[0] == u'O' && code[1] >= u'1' && code[1] <= u'7') {
            level = code[1].unicode() - u'0';
            option = true;
        } else {
            throw Refusal{T("Le Code ") + code + T(" a été détécté en ligne ") + Row(row) + QStringLiteral(".")};
        }
        seenOther = true;
        const int end = LastTextRow(book, row, lastRow);
        if (observer.task)
            observer.task(row, std::min(end, row + 7));
        Task task;
        // The first two coded rows get fixed places whatever their codes say: the first is the
        // root, the second the first task at level 1. Numbering by code begins with the third.
        const int count = int(tasks.size());
        if (count == 0) {
            index = kRoot;
            previousLevel = 1;
        } else if (count == 1) {
            index = kFirstTask;
            level = 1;
            previousLevel = 1;
        } else {
            // A task may go down one level at a time, though it may come back up by several: after
            // level 1, level 3 is refused.
            if (level > previousLevel + 1)
                throw Refusal{T("Une anomalie de structure a été rencontrée en ligne ") + Row(row) +
                              QStringLiteral(".")};
            // Adds one to the pair of this level and zeroes the deeper ones, so their numbering
            // restarts. From 0101000000000000, level 2 gives 0101010000000000, and a level 1 after
            // it gives 0102000000000000. Level 7 uses the last pair, so the 16 digits suffice.
            const int pair = ForMainOnly::HexPairToNumber(index.mid(2 * level, 2)) + 1;
            if (pair >= 255)
                throw Structure("Une branche ne peut comporter plus de 255 postes !",
                                T("Erreur en ligne ") + Row(row) + QStringLiteral("."));
            index = index.left(2 * level) + QStringLiteral("%1").arg(pair, 2, 16, QLatin1Char('0')).toUpper();
            index += QString(16 - index.size(), QLatin1Char('0'));
            previousLevel = level;
        }
        const double quantity = book.NumberSRC(0, row, kQuantity);
        const QString errorRow = CR + CR + T("Erreur en ligne ") + Row(row) + QStringLiteral(".");
        // "O2" with quantity 0 opens a branch at level 2; an "O3" below it gets option 3 and may
        // have a quantity. The next "O2" opens a branch of its own, a plain "3" inside the branch
        // is refused, and a plain "2" closes it.
        if (option) {
            if (branchOpen && level > branchLevel) {
                task.option = 3;
            } else {
                // A sibling or shallower option closes the open branch and opens its own.
                if (quantity != 0)
                    throw Refusal{T("Un poste ou une branche en option ne disposant pas d'une quantité de zéro a "
                                    "été rencontré.") +
                                  errorRow};
                task.option = 1;
                branchOpen = true;
                branchLevel = level;
            }
        } else if (branchOpen && level > branchLevel) {
            throw Refusal{T("Un poste n'étant pas en option a été rencontré au sein d'une branche en option.") +
                          errorRow};
        } else {
            task.option = 0;
            branchOpen = false;
        }
        task.index = index;
        task.position = count;
        task.label = Apostrophes(book.TextSRC(0, row, kItem).trimmed().left(15));
        task.unit = Apostrophes(book.TextSRC(0, row, kUnit).trimmed().left(10));
        task.quantity = quantity;
        BuildThirdLines(book, row, lastRow, task);
        tasks.push_back(std::move(task));
    }
    return tasks;
}

// Pass 2: a task followed by a deeper one is a branch, its quantity settled; the others are priced
// by a build-up sheet.
void SettleTasks(std::vector<Task>& tasks) {
    // Tasks stand in sheet order, so looking at the next one is enough: a first child directly
    // follows its parent. The last task has no successor and is therefore priced.
    for (size_t i = tasks.size(); i-- > 0;) {
        Task& t = tasks[i];
        const bool branch = i + 1 < tasks.size() && Depth(tasks[i + 1].index) > Depth(t.index);
        if (branch) {
            // The head of an optional branch stays at zero. Another branch without a positive
            // quantity counts once, while a priced task that is not such a head keeps the quantity
            // read, even zero.
            if (t.option == 1)
                t.quantity = 0;
            else if (t.quantity <= 0)
                t.quantity = 1;
        } else {
            t.minute = true;
            if (t.option == 1)
                t.quantity = 0;
        }
    }
}

QString FreeFieldOf(const sheet::Font& font) {
    // Ten blanks with an X at offset 4 for italic, 5 for bold and 6 for underline; bold italic
    // sets offsets 4 and 5.
    QString field(10, QLatin1Char(' '));
    if (font.italic)
        field[4] = u'X';
    if (font.bold)
        field[5] = u'X';
    if (font.underline)
        field[6] = u'X';
    return field;
}

void WriteDatabase(db::Database& d, const Workbook& book, const std::vector<Task>& tasks,
                   const std::vector<QString>& taskOfRow, const QString& markedCopy, const Observer& observer) {
    // Runs inside the transaction that Convert opens and commits. Both tables are emptied before
    // they are filled, so rows already present in the new database do not mix with the tender's.
    d.Execute(QStringLiteral("DELETE FROM \"WordProc\""));
    const QString taskInsert = QStringLiteral(
        "INSERT INTO \"WordProc\" (\"WPRIndex\", \"WPRPosOnScreen\", \"WPRLabel\", \"WPRUnit\", \"WPRQuantity\", "
        "\"WPRIsAnOption\", \"WPRPricePerUnit\", \"WPRtotalPrice\", \"WPRCoeff\", \"WPRIsAMinute\", \"WPRByTotal\", "
        "\"WPRForcedMode\", \"WPRForcedPricePerUnit\", \"WPRForcedTotalPrice\", \"WPRForcedCoeff\", "
        "\"WPRThirdLines\", \"WPRDataMemo\", \"WPRWholeMinuteIndex\") "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, 0, 0, 0, ?7, 0, 0, NULL, NULL, NULL, ?8, ?9, 0)");
    for (const Task& t : tasks)
        d.Execute(taskInsert, {t.index, t.position, t.label, t.unit, t.quantity, t.option, t.minute ? -1 : 0,
                               t.thirdLines, t.memo});

    if (observer.stage)
        observer.stage(T("Création des minutes..."));
    d.Execute(QStringLiteral("DELETE FROM \"Minute\""));
    const QString lineInsert = QStringLiteral(
        "INSERT INTO \"Minute\" (\"TaskIndex\", \"LineNumber\", \"Description\", \"Unit\", \"Quantity\", "
        "\"Reference\", \"FreeField\", \"TimeUnit\", \"Supplier\", \"Familly\", \"UserDefinedField\", "
        "\"DatabaseSource\", \"IndexForWholeMinute\", \"PricePerUnit\", \"LocalDouble\", \"SupplyKind\", "
        "\"PriceOff\", \"TotalSupply\", \"TimePerUnit\", \"TimeKind\", \"TotalTime\", \"TotalAmountForTime\", "
        "\"TotalCost\", \"ArticleDate\", \"AlterDate\", \"LineSellingPrice\", \"FreeDouble1\", \"FreeDouble2\", "
        "\"CoeffOnPrice\", \"CoeffOnTime\", \"KSPForSupply\", \"KSPForTime\") "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, '', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
        "1, 1, 1, 1)");
    const QString blank;
    for (const Task& t : tasks) {
        if (!t.minute)
            continue;
        // The label and the " - " after it share the 210 characters with the text: a label of 5
        // leaves 202.
        const int room = 210 - (int(t.label.size()) + 3);
        QString third = t.thirdLines;
        QString header = (t.label + QStringLiteral(" - ") + ForMainOnly::CleanTaskText(third, room)).left(210);
        header = Apostrophes(header);
        d.Execute(lineInsert, {t.index, 0, header, blank, 0.0, blank, blank});
        d.Execute(lineInsert, {t.index, 1, blank, blank, 0.0, blank, blank});
    }

    // Pass 3: the rows marked for the build-up sheets, after the task's own text rows.
    const QString lineUpdate = QStringLiteral(
        "UPDATE \"Minute\" SET \"Description\" = ?3, \"Unit\" = ?4, \"Quantity\" = ?5, \"Reference\" = ?6, "
        "\"FreeField\" = ?7 WHERE \"TaskIndex\" = ?1 AND \"LineNumber\" = ?2");
    const int lastRow = book.LastUsedRow();
    QString previous;
    int line = 1;
    bool writing = false;
    for (int row = 1; row <= lastRow; ++row) {
        if (book.TextSRC(0, row, kMinuteMark) != QLatin1String("M"))
            continue;
        const QString& task = taskOfRow[size_t(row)];
        if (task != previous) {
            previous = task;
            line = 1;
            writing = false;
        }
        // Marked rows before the first one with a code are the rest of the task's own text,
        // already stored with the task, so they are skipped. From that row on, rows without a code
        // are written too.
        if (!Blank(book, row, kCode))
            writing = true;
        if (!writing)
            continue;
        const QStringList parts = SplitLabel(Apostrophes(book.TextSRC(0, row, kLabel)));
        const QString freeField = FreeFieldOf(book.Formats().FontSRC(0, row, kLabel));
        // A long label takes several lines. Unit, quantity and reference go on the first part
        // alone, so the quantity is not repeated, while the font marks go on each part.
        for (qsizetype p = 0; p < parts.size(); ++p) {
            const bool first = p == 0;
            const QVariantList values = {
                task,
                line,
                parts[p],
                first ? Apostrophes(book.TextSRC(0, row, kUnit).trimmed()).left(10) : blank,
                first ? book.NumberSRC(0, row, kQuantity) : 0.0,
                first ? Apostrophes(book.TextSRC(0, row, kItem).trimmed()).left(50) : blank,
                freeField};
            d.Execute(lineUpdate, values);
            if (d.RecordsAffected() == 0)
                d.Execute(lineInsert, values);
            ++line;
        }
    }

    // Removes the dot and a three-letter extension: Lot3.ZSB gives Lot3DET.TXT.
    const QString fileName = Wendrix::GetFileNameOfPath(markedCopy);
    const std::pair<QString, QString> options[] = {
        {L("PENNAT_FileName"), fileName.left(fileName.size() - 4) + L("DET.TXT")},
        {L("PENNAT_PathName"), Wendrix::GetDirectoryOfPath(markedCopy)}};
    for (const auto& [label, value] : options) {
        // Deleting first leaves a single row per label, whether or not the new database came with
        // one.
        d.Execute(QStringLiteral("DELETE FROM \"OptionsTextTable\" WHERE \"OptionTextLabel\" = ?1"), {label});
        d.Execute(QStringLiteral("INSERT INTO \"OptionsTextTable\" (\"OptionTextLabel\", \"OptionTextValue\") "
                                 "VALUES (?1, ?2)"),
                  {label, value});
    }
}

} // namespace

// Must run once per sheet read: a second call would delete a row and columns of the bill itself.
// Protection is lifted before the deletions.
void ShapeConversionSheet(Workbook& book, bool markedCopy) {
    if (!markedCopy)
        return;
    book.Layout().SetColHidden(PennatSheet::kCode, PennatSheet::kCode, false);
    book.Protection().SetProtected(false);
    // The rows below move up by one, so the row numbers given in later messages are those of the
    // shaped sheet.
    book.Ranges().DeleteRange(1, 1, 1, sheet::kMaxCols, sheet::Shift::Up);
    book.Ranges().DeleteRange(1, PennatSheet::kFirstLevel, sheet::kMaxRows, PennatSheet::kLastLevel,
                              sheet::Shift::Left);
}

// Looks for the exact code "1"; an optional "O1" does not count, nor does the kOptionCode column.
bool HasMainLevel(const Workbook& book) {
    const int last = book.LastUsedRow();
    for (int row = 1; row <= last; ++row)
        if (PennatSheet::CodeOf(book, row) == QLatin1String("1"))
            return true;
    return false;
}

// Cuts a label into parts of at most 250 characters, at a blank where possible. An empty label
// gives one empty part, so its row still produces a line.
QStringList SplitLabel(const QString& label) {
    QStringList parts;
    QString rest = label;
    while (true) {
        if (rest.size() < 251) {
            parts << rest;
            return parts;
        }
        int blank = 0;
        // Searches backwards from position 249 for the last blank, p counting from 1. A blank
        // before position 125 is ignored, as it would leave the part too short. In a label of 300
        // with that blank at 240, the first part has 239 characters and the trimmed rest 60.
        for (int p = std::min<int>(int(rest.size()), 249); p >= 125; --p) {
            if (rest[p - 1] == u' ') {
                blank = p;
                break;
            }
        }
        if (blank) {
            parts << rest.left(blank - 1);
            rest = rest.mid(blank - 1, 255).trimmed();
        } else {
            // Without a usable blank the text is cut in mid-word at 250.
            parts << rest.left(250);
            rest = rest.mid(250, 255).trimmed();
        }
    }
}

Result Convert(Workbook& book, const QString& markedCopy, const QString& target, const Observer& observer) {
    Result result;
    std::vector<QString> taskOfRow;
    std::vector<Task> tasks;
    // The sheet is read and checked in full before a file is touched, so a refusal or a stop
    // leaves nothing on disk to remove.
    try {
        bool stopped = false;
        tasks = ReadTasks(book, taskOfRow, observer, stopped);
        if (stopped)
            return {Result::Kind::Stopped, QString()};
        SettleTasks(tasks);
    } catch (const Refusal& r) {
        return {Result::Kind::Refused, r.message};
    } catch (const basic::Error& e) {
        return {Result::Kind::Failed, e.Description()};
    }

    // Built beside the target under a name of its own, renamed over it only once complete.
    const QString building = Wendrix::GetDirectoryOfPath(target) + QStringLiteral("~") +
                             Wendrix::GetFileNameOfPath(target) + QStringLiteral(".TMP");
    try {
        // Removes what an interrupted run may have left under the same name; Lot3.DEV is built as
        // ~Lot3.DEV.TMP in the same folder.
        if (fs::FileExists(building))
            fs::Kill(building);
        CommonCreateDev::CreateQuotationDatabase(building, true, false, false);
        auto ws = db::DBEngine().CreateWorkspace(QStringLiteral("PennatConversion"));
        try {
            db::DatabasePtr d = ws->OpenDatabase(building, true);
            // One transaction covers the tasks, their build-up lines and the options.
            ws->BeginTrans();
            WriteDatabase(*d, book, tasks, taskOfRow, markedCopy, observer);
            ws->CommitTrans();
            d->Close();
            ws->Close();
        } catch (...) {
            // The workspace is closed before the error moves on, because the outer handler deletes
            // the file it holds open. A second error while closing is swallowed so that the first
            // one gets reported.
            try {
                ws->Close();
            } catch (...) {
            }
            throw;
        }
        // Comes after both closes, when the data is complete; a failure before this point leaves
        // an existing target as it was.
        fs::ReplaceFile(building, target);
    } catch (const basic::Error& e) {
        // A failed clean-up is ignored for the same reason: the caller needs the description of
        // the original error.
        try {
            if (fs::FileExists(building))
                fs::Kill(building);
        } catch (const basic::Error&) {
        }
        return {Result::Kind::Failed, e.Description()};
    }
    return result;
}

} // namespace PennatConversion
