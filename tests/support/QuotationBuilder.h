#pragma once
// Quotations with tasks and build-up lines for the tests and the benchmarks: rows given one by one,
// or a realistic quotation made from a few counts, written into a file of the current layout as
// the program creates it, or into a file of any layout that has their fields.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace db {
class Database;
}
namespace sheet {
class Workbook;
}

namespace testsupport {

// One row of the task table. The index and the position are always written; a field left empty
// keeps the column's default, so the same rows fit the layouts of earlier versions. Every member
// has its own initialiser, so that a row may name only the fields it fills.
struct QuotationTask {
    QString index{};
    int position = 0;
    std::optional<QString> label{};
    std::optional<QString> unit{};
    std::optional<double> quantity{};
    std::optional<double> pricePerUnit{};
    std::optional<double> totalPrice{};
    std::optional<bool> isAMinute{};
    std::optional<QString> thirdLines{};
    std::optional<QString> memo{};
    std::optional<QString> owner{};
    // The pricing flags: by total, forced, the option kind (0 to 3) and wrong figures.
    std::optional<bool> byTotal{};
    std::optional<bool> forcedMode{};
    std::optional<int> isAnOption{};
    std::optional<bool> dataIsWrong{};
    // Any other field of the task table by its name: option marks, forced prices, the wrong-data
    // flag, selling prices, bill coefficients.
    std::vector<std::pair<QString, QVariant>> fields{};
};

// One row of the build-up table, keyed by its task and its line number; line 0 is the header of
// the task's sheet. Fields left empty keep the column's default.
struct QuotationLine {
    QString task{};
    int line = 0;
    std::optional<QString> description{};
    std::optional<QString> unit{};
    std::optional<double> quantity{};
    std::optional<double> pricePerUnit{};
    std::optional<double> totalSupply{};
    std::optional<double> timePerUnit{};
    std::optional<double> totalTime{};
    std::optional<double> totalCost{};
    std::optional<QString> supplier{};
    std::optional<QString> reference{};
    // Any other field of the build-up table by its name: kinds, currency line, coefficients,
    // attributes, forced price, stored results.
    std::vector<std::pair<QString, QVariant>> fields{};
};

// A row of the labour-rate table as the rate writer leaves it: its number 1 to 99, its time unit,
// its label and its rate; the hours in one time unit and the hourly rate in the base currency
// when given (not 0).
struct QuotationLabourRate {
    int kind = 0;
    QString unit{};
    QString label{};
    double rate = 0;
    double unitsPerHour = 0;
    double rateInBase = 0;
};

// A row 1 to 99 of the currency table that a new file has, filled in: its code and its rate
// against the base currency.
struct QuotationCurrency {
    int line = 0;
    QString code{};
    double rate = 0;
};

// What a builder writes into a quotation, besides what the file already holds.
struct QuotationContent {
    std::vector<QuotationTask> tasks{};
    std::vector<QuotationLine> lines{};
    // Rows of the stored-sheet table, in order: the environment, then the bill.
    std::vector<QByteArray> storedSheets{};
    // Rows 1..n of the currency table, with nothing but their number.
    int currencyRows = 0;
    // Rate-table rows that a new file has, filled in: supply kinds by number with their label, and
    // labour rates. The environment's rate sheets show what these tables hold.
    std::vector<std::pair<int, QString>> supplyKinds{};
    std::vector<QuotationLabourRate> labourRates{};
    std::vector<QuotationCurrency> currencies{};
    // Options: the file's version, the flag of a save that did not finish, the language the file
    // was last saved in.
    std::optional<int> version{};
    std::optional<bool> unfinished{};
    std::optional<QString> language{};
    // Numeric options by label, such as the pricing mode "Envir_Mode" and the environment's option
    // words "SecondEnvir_Word" and "ThirdEnvir_Word".
    std::vector<std::pair<QString, double>> options{};
    // --- environment workbook: the first stored-sheet row (the bytes of the workbook, the sheet
    // shown) in place of the empty one a new file has, and the mark of a store that failed.
    std::optional<QByteArray> environment{};
    std::optional<int> environmentSheet{};
    std::optional<int> dontLoadEnvironment{};
};

// A task memo as the bill stores a description block: one row per line, in the default font,
// with column A texts for the rows after the first when given.
QString DescriptionMemo(const QStringList& lines, const QStringList& labels = {});

// The counts of a realistic quotation: the total, chapters under it and tasks under each chapter;
// the rows of the build-up table, with the header line of each task among them first and the other
// lines dealt in turn over the tasks. The benchmark opens 25 chapters of 79 tasks with 100,000 rows.
struct QuotationShape {
    int chapters = 2;
    int tasksPerChapter = 3;
    int lines = 12;
};

// The index of a task from its number on each level, 1 to 255: {1} is the total, "0100000000000000",
// {1, 1} its first chapter, "0101000000000000".
QString TaskIndex(std::initializer_list<int> numbers);
// A branch of the tree (the root, a chapter) with its label and quantity.
QuotationTask BranchTask(const QString& index, int position, const QString& label, double quantity = 1.0);
// A task priced by its build-up, in square metres, its total the quantity at the unit price.
QuotationTask MinuteTask(const QString& index, int position, const QString& label, double quantity,
                         double pricePerUnit);
// Line 0 of a task's build-up sheet, ready: not waiting for its recalculation.
QuotationLine HeaderLine(const QString& task, const QString& description);
// A task row of that index at a screen position, with its label, unit "m2" and quantity 2.
QuotationTask LabelledTask(std::initializer_list<int> numbers, int position, const QString& label);
// The task of chapter `chapter` numbered `task` in it, in a realistic quotation; task 0 is the
// chapter itself.
QString RealisticTaskIndex(int chapter, int task);
// The total, chapters of tasks in screen order with labels "c" and "c.t", quantities, prices and
// texts; build-up lines of supplies with their time, costs, supplier and reference.
QuotationContent RealisticContent(const QuotationShape& shape);
// The same with its lines spread over the rate tables, as a quotation in use has them: twenty
// supply kinds, ten labour kinds in hours and in days, four currency lines besides none,
// discounts, negotiation and time coefficients (some left at 0, which counts as 1), and a forced
// unit price now and then.
QuotationContent RealisticPricedContent(const QuotationShape& shape);
// Gives every chapter the quantity 1, as a contractor's lots have: the builder's chapters have
// none, so that every task under them counts for nothing in the quotation's sums.
void CountEveryChapterOnce(QuotationContent& content);

// The same with its lines drawn from `articles` articles in turn (their description, reference,
// supplier, family, unit, price and time), so that one article comes in many tasks as a bill of
// materials gathers it: twelve suppliers and eight families.
QuotationContent RealisticNomenclatureContent(const QuotationShape& shape, int articles);

// The same with the lines a layout of kinds as columns folds: in every other task, the first two to
// four lines of each ten share their texts and quantity and bring supply and labour kinds 1, 2, 3
// and 4 in turn; in every task lines 6 to 9 of each ten are a print group.
QuotationContent RealisticFoldedContent(const QuotationShape& shape);

// The same quotation as its build-up sheets and the environment's recalculation leave it for the
// pricing of the bill: chapters of quantity 1, and every task with build-up lines given their cost
// total, its supply part in one supply kind and its labour part in one labour kind (the kinds
// dealt in turn over the tasks), with no selling price of its own.
QuotationContent PricedContent(const QuotationShape& shape);

// --- Quotations written as indented lists of tasks
// One line per task under the total, two blanks of indent per level: {"A", "  A.1", "  A.2", "B"}.
// Each task is numbered after the one before it at its level, takes the next screen position, the
// line's text as its item code, unit "m2" and quantity 2; a task without sub-tasks gets its build-up
// lines 0 and 1, line 0 carrying its code.
QuotationContent IndentedContent(const QStringList& lines);
// Lines of `count` tasks at one level, coded `prefix` and their number ("T1" ...), with `indent`
// levels of indent.
QStringList TaskLines(const QString& prefix, int count, int indent = 0);

// Writes the rows and options of `content` into an open database, in the caller's transaction.
void WriteContent(db::Database& database, const QuotationContent& content);
// Adds a few rows to the quotation database at `path`, through the program's own workspace, so that
// a window that has the file open sees them.
void AddToQuotation(const QString& path, const QuotationContent& content);
// A new quotation database as the program creates it (its rates, options and stored sheet), with
// the tasks and build-up lines of `content` in place of the ones it starts with, in one
// transaction.
void BuildQuotation(const QString& path, const QuotationContent& content);
// The same quotation compressed into the archive `dvz`, as one item named after the archive.
void BuildCompressedQuotation(const QString& dvz, const QuotationContent& content);

// --- The environment workbook of a quotation window (rate tables and data areas)
// The workbook emptied and given `sheets` sheets, the first nine named as the program names them,
// with the headings of the rate columns of sheet 3 of the current layout.
void ShapeEnvironmentBook(sheet::Workbook& book, int sheets = 37);

} // namespace testsupport
