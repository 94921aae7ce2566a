// The column head of the report template (rows 1 to 6 of template sheet 1), the special columns
// 10 to 50 of the bill report and the readers of the profile's parameter cells.
#include "reportgen/engine/ReportBuild.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "core/SpecificColumnCodes.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/DbError.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/db/TextReuse.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"
#include "reportgen/engine/TaskBatches.h"

#include <QHash>
#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

constexpr int32_t kHeadColour = 12640511; // RGB 255, 224, 192
constexpr int32_t kGrey = 12632256;       // RGB 192, 192, 192
constexpr int32_t kWhite = 0xFFFFFF;

const QStringList& StandardCaptions() {
    static const QStringList captions{
        QStringLiteral("N° poste"),          QStringLiteral("Libellé"),
        QStringLiteral("Unité"),             QStringLiteral("Quantité"),
        QStringLiteral("Déboursé unitaire"), QStringLiteral("Déboursé total"),
        QStringLiteral("Incidence"),         QStringLiteral("Prix de vente unitaire"),
        QStringLiteral("Prix de vente total"),
    };
    return captions;
}

// The French form of a kind code in either language, "-" or "+" ("MT+CO" gives "FO+PR"), from
// the code table both programs share; nothing for any other text.
std::optional<QString> FrenchKindCode(const QString& text) {
    if (text.size() != 5 || (text[2] != u'-' && text[2] != u'+'))
        return std::nullopt;
    QString dash = text;
    dash[2] = u'-';
    for (const SpecificColumnCodes::Code& code : SpecificColumnCodes::Table())
        if (dash == QLatin1String(code.french) || dash == QLatin1String(code.english)) {
            QString french = QString::fromLatin1(code.french);
            french[2] = text[2];
            return french;
        }
    return std::nullopt;
}

// The form of a French kind code in the report's language.
QString KindCodeIn(const QString& french, int language) {
    return language == 1 ? SpecificColumnCodes::EnglishForm(french) : french;
}

// The head's other words in their French and English forms: the totals flags of row 5 and the
// format of row 4 taken from column H.
struct HeadWord {
    const char16_t* french;
    const char16_t* english;
};
constexpr HeadWord kTotalsYes = {u"Totaux OUI", u"Totals YES"};
constexpr HeadWord kTotalsNo = {u"Totaux NON", u"Totals NO"};
constexpr HeadWord kAsColumnH = {u"cf COL. H", u"as COL. H"};

bool IsHeadWord(const QString& text, const HeadWord& word) {
    return text == QString::fromUtf16(word.french) || text == QString::fromUtf16(word.english);
}

QString HeadWordIn(const HeadWord& word, int language) {
    return QString::fromUtf16(language == 1 ? word.english : word.french);
}

// One of the 22 kind codes in its French form, the report's own.
bool IsKindCode(const QString& code) {
    const std::optional<QString> french = FrenchKindCode(code);
    return french && *french == code;
}

// The decimals a number format shows.
int DecimalsOfFormat(const QString& format) {
    if (format.endsWith(QLatin1String("#0")))
        return 0;
    for (int n = 6; n >= 1; --n)
        if (format.endsWith(QLatin1Char('.') + QString(n, QLatin1Char('0'))))
            return n;
    return 2;
}

void Fill(sheet::Workbook& t, int r1, int c1, int r2, int c2, int32_t colour) {
    t.Selections().SetSelection(r1, c1, r2, c2);
    t.Formats().SetPattern(1, colour, colour);
}

} // namespace

// ---- Parameter readers -----------------------------------------------------------------------

int ReportBuild::GetWordsAmountColumn() const {
    try {
        const std::optional<double> n = state_.Book[2]->TryNumberSRC(2, 1, 14);
        if (n) {
            const int c = int(std::lround(*n));
            if (c >= 1 && c <= 255)
                return c;
        }
    } catch (const basic::Error&) {
    }
    return 9;
}

bool ReportBuild::IsProfileParam15Off() const {
    try {
        return state_.Book[2]->NumberSRC(2, 1, 15) == 0;
    } catch (const basic::Error&) {
        return true;
    }
}

bool ReportBuild::SellingPricesRequired() const {
    try {
        return state_.Book[2]->NumSheets() >= 2 && state_.Book[2]->NumberSRC(2, 25, 1) == 0;
    } catch (const basic::Error&) {
        return false;
    }
}

void ReportBuild::ReadFreePriceViewFlag() {
    state_.PriceViewFree = SellingPricesRequired();
}

// ---- The template head -----------------------------------------------------------------------

void ReportBuild::SetupTemplateColumns() {
    sheet::Workbook& t = *state_.Book[2];
    const bool repaint = t.RepaintOn();
    t.SetRepaint(false);
    t.SetSheet(1);
    const QString first = t.TextSRC(1, 1, 1);
    if (first != QLatin1String("Colonne") && first != QLatin1String("Column")) {
        // A new head goes above the first-page header, which then starts at row 7.
        t.Ranges().InsertCells(1, sheet::Range::Rows(1, 6), sheet::Shift::Down);
        t.SetMaxRow(std::max(7, t.LastDataRow(1)), 1);
        for (int c = 10; c <= 50; ++c)
            t.SetTextSRC(1, 2, c, QStringLiteral("Libre"));
    }
    state_.FirstHeaderRows = std::max(0, t.MaxRow(1) - 6);
    for (int c = 1; c <= 9; ++c) {
        t.SetTextSRC(1, 1, c, QStringLiteral("Colonne"));
        t.SetTextSRC(1, 2, c, QStringLiteral("Reservée"));
        t.SetTextSRC(1, 3, c, T(StandardCaptions().at(c - 1)));
    }
    const QString language = t.TextSRC(2, 5, 10).trimmed();
    bool foreign = false;
    if (ReportLanguage == 1)
        foreign = language != QLatin1String("English");
    else if (ReportLanguage == 3)
        foreign = language != QLatin1String("Deutch");
    else
        foreign = !language.isEmpty() && language != QStringLiteral("Français");
    if (foreign) {
        for (int c = 10; c <= 50; ++c) {
            t.SetTextSRC(1, 1, c, QStringLiteral("Colonne utilisateur"));
            const QString definition = t.TextSRC(1, 3, c).trimmed();
            if (const std::optional<QString> kind = FrenchKindCode(definition))
                t.SetTextSRC(1, 2, c, KindCodeIn(*kind, ReportLanguage));
            else if (definition.startsWith(QLatin1Char('=')))
                t.SetTextSRC(1, 2, c, QStringLiteral("FORMULE"));
            else if (definition.isEmpty())
                t.SetTextSRC(1, 2, c, QStringLiteral("Libre"));
            // A kind column of the other language keeps its definition and takes this language's
            // form of its code.
            if (const std::optional<QString> kind = FrenchKindCode(t.TextSRC(1, 2, c).trimmed()))
                t.SetTextSRC(1, 2, c, KindCodeIn(*kind, ReportLanguage));
            const QString totals = t.TextSRC(1, 5, c).trimmed();
            if (IsHeadWord(totals, kTotalsYes))
                t.SetTextSRC(1, 5, c, HeadWordIn(kTotalsYes, ReportLanguage));
            else if (IsHeadWord(totals, kTotalsNo))
                t.SetTextSRC(1, 5, c, HeadWordIn(kTotalsNo, ReportLanguage));
            if (IsHeadWord(t.TextSRC(1, 4, c).trimmed(), kAsColumnH))
                t.SetTextSRC(1, 4, c, HeadWordIn(kAsColumnH, ReportLanguage));
        }
        ReportGenNames::DefineQuotationNames(state_.QuotationDatabase.get(), *state_.Book[1], t);
        t.SetTextSRC(2, 5, 10,
                     ReportLanguage == 1   ? QStringLiteral("English")
                     : ReportLanguage == 3 ? QStringLiteral("Deutch")
                                           : QStringLiteral("Français"));
    }
    sheet::BorderChange frame;
    frame.outline = 1;
    frame.insideVertical = 1;
    frame.insideHorizontal = 1;
    for (const auto& [r1, r2] : {std::pair{1, 2}, std::pair{3, 5}})
        for (const auto& [c1, c2] : {std::pair{1, 9}, std::pair{10, 50}}) {
            t.Selections().SetSelection(r1, c1, r2, c2);
            t.Formats().SetBorders(frame);
            t.Formats().SetPattern(1, kHeadColour, kHeadColour);
        }
    for (int r : {1, 2, 4, 5})
        t.Layout().SetRowHeight(r, r, 500, 1);
    t.Layout().SetRowHeight(3, 3, 1500, 1);
    t.Layout().SetRowHeight(6, 6, 400, 1);
    Fill(t, 4, 1, 4, 50, kWhite);
    Fill(t, 6, 1, 6, 50, kGrey);
    t.Selections().SetSelection(1, 1, 6, 50);
    t.Formats().SetProtection(true, false);
    t.Selections().SetSelection(3, 10, 5, 50);
    t.Formats().SetProtection(false, false);
    t.Formats().SetPattern(1, kWhite, kWhite);
    Fill(t, 3, 1, 5, 9, kHeadColour);
    for (int c = 10; c <= 50; ++c) {
        if (t.TextSRC(1, 5, c).trimmed().isEmpty())
            t.SetTextSRC(1, 5, c, QStringLiteral("Totaux NON"));
        if (t.TextSRC(1, 4, c).trimmed().isEmpty())
            t.SetTextSRC(1, 4, c, QStringLiteral("cf COL. H"));
    }
    t.Selections().SetSelection(1, 1, 1, 1);
    t.SetRepaint(repaint);
}

// ---- Kind columns ----------------------------------------------------------------------------

namespace {

// The fields of a build-up line the kind columns read, in the order of the query after its task
// index.
enum class KindField {
    SupplyKind,
    TimeKind,
    LocalDouble,
    TotalSupply,
    KSPForSupply,
    TotalAmountForTime,
    KSPForTime,
    TotalTime,
    TotalCost,
    LineSellingPrice,
    Quantity,
    FreeDouble2,
    Count
};
constexpr size_t kKindFieldCount = size_t(KindField::Count);

const std::array<const char*, kKindFieldCount> kKindFieldNames{
    "SupplyKind", "TimeKind",  "LocalDouble", "TotalSupply",      "KSPForSupply", "TotalAmountForTime",
    "KSPForTime", "TotalTime", "TotalCost",   "LineSellingPrice", "Quantity",     "FreeDouble2"};

// One line's fields read as numbers the way a field of the line is: a Null or a text that is no
// number raises when the field is read, not before (a column may never read it).
struct KindLine {
    std::array<double, kKindFieldCount> numbers{};
    uint16_t nulls = 0;
    uint16_t mismatches = 0;
    // Where the index on task and line puts the line among its task's: a Null line number first.
    bool lineNull = false;
    double line = 0;

    double Number(KindField field) const {
        const uint16_t bit = uint16_t(1u << unsigned(field));
        if (nulls & bit)
            db::Raise(db::err::InvalidUseOfNull);
        if (mismatches & bit)
            db::Raise(db::err::TypeMismatch);
        return numbers[size_t(field)];
    }
};
using KindLines = std::vector<KindLine>;

constexpr uint16_t Bit(KindField f) {
    return uint16_t(1u << unsigned(f));
}

// A kind code ("FO-PR": a family, then a figure) taken apart once: its column asks it of every
// line.
struct KindCode {
    enum class Family { Supply, Labour, Other };
    enum class Figure { Quantity, Cost, Selling, Hours, Other };
    explicit KindCode(const QString& code) {
        const QStringView what = QStringView(code).left(2);
        const QStringView value = QStringView(code).mid(3, 2);
        family = what == QLatin1String("FO") ? Family::Supply : what == QLatin1String("MO") ? Family::Labour : Family::Other;
        figure = value == QLatin1String("QT")   ? Figure::Quantity
                 : value == QLatin1String("PR") ? Figure::Cost
                 : value == QLatin1String("PV") ? Figure::Selling
                 : value == QLatin1String("HR") ? Figure::Hours
                                                : Figure::Other;
    }
    Family family;
    Figure figure;
};

// The fields KindValue reads of a line for a column of `code`, as bits of KindField.
uint16_t FieldsRead(const KindCode& code) {
    using Figure = KindCode::Figure;
    if (code.figure == Figure::Quantity)
        return 0;
    const uint16_t forced = Bit(KindField::Quantity) | Bit(KindField::FreeDouble2);
    if (code.family == KindCode::Family::Supply) {
        const uint16_t kind = Bit(KindField::SupplyKind);
        if (code.figure == Figure::Cost)
            return kind | Bit(KindField::TotalSupply);
        if (code.figure == Figure::Selling)
            return kind | Bit(KindField::KSPForSupply) | Bit(KindField::TotalSupply);
        return kind | forced;
    }
    if (code.family == KindCode::Family::Labour) {
        const uint16_t kind = Bit(KindField::TimeKind);
        if (code.figure == Figure::Cost)
            return kind | Bit(KindField::TotalAmountForTime);
        if (code.figure == Figure::Selling)
            return kind | Bit(KindField::KSPForTime) | Bit(KindField::TotalAmountForTime);
        if (code.figure == Figure::Hours)
            return kind | Bit(KindField::TotalTime);
        return kind | forced;
    }
    return Bit(KindField::LocalDouble) |
           (code.figure == Figure::Cost ? Bit(KindField::TotalCost) : Bit(KindField::LineSellingPrice));
}

// Every build-up line of the quotation with the fields `read` (bits of KindField), each task's
// lines in the order of the index on task and line, one after the other. The report holds every
// task of the bill, so the whole table is what the columns sum. A report that lays the lines
// under its bill rows reads them all anyway: its walk, in that order, serves both (`Add` each
// row, then `Finish`). Else one walk of the table as stored (`Read`) reads each page once, where
// the index's order looks each line up on its own.
class AllKindLines {
public:
    explicit AllKindLines(uint16_t read) {
        for (size_t i = 0; i < kKindFieldCount; ++i)
            if (read & (1u << i))
                fields_.push_back(i);
        lines_.reserve(4096);
        taskOf_.reserve(4096);
    }

    void Read(db::Database& file) {
        QString sql = QStringLiteral("SELECT TaskIndex, LineNumber");
        std::array<int, kKindFieldCount> columns{};
        for (size_t k = 0; k < fields_.size(); ++k) {
            sql += QStringLiteral(", ") + QLatin1String(kKindFieldNames[fields_[k]]);
            columns[fields_[k]] = int(k) + 2;
        }
        sql += QStringLiteral(" FROM Minute ORDER BY rowid");
        TaskNumbers stored;
        const RowNumbers none;
        file.ReadRows(sql, {}, [&](const db::RowView& row) {
            std::string_view bytes;
            // A line without a task index is no task's.
            bool added = false;
            if (row.Utf8(0, bytes))
                Add(row, columns, stored.Of(bytes, added), none);
        });
    }

    // One line, its task index at column 0, its line number at 1, each field of KindField at its
    // place in `columns`; `stored` numbers its task index as stored (TaskNumbers). The numbers
    // the walk read already are taken as it read them.
    void Add(const db::RowView& row, std::span<const int> columns, uint32_t stored, const RowNumbers& numbers) {
        std::string_view bytes;
        if (stored == taskOfStored_.size()) {
            row.Utf8(0, bytes);
            // Two stored forms may make one text: they are one task, as they are for Take.
            const QString index = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            auto found = tasks_.find(index);
            if (found == tasks_.end())
                found = tasks_.insert(index, Range{uint32_t(tasks_.size()), 0});
            taskOfStored_.push_back(found->begin);
        }
        taskOf_.push_back(taskOfStored_[stored]);
        KindLine& l = lines_.emplace_back();
        l.lineNull = !row.Number(1, l.line);
        // A number is taken as it is stored; only a text goes through the conversion a field
        // makes.
        for (const size_t i : fields_) {
            const int column = columns[i];
            const uint16_t bit = uint16_t(1u << i);
            if (row.Utf8(column, bytes)) {
                bool ok = false;
                l.numbers[i] = row.Value(column).toDouble(&ok);
                if (!ok)
                    l.mismatches |= bit;
            } else if (numbers.read) {
                if (numbers.nulls & (1u << unsigned(column)))
                    l.nulls |= bit;
                else
                    l.numbers[i] = numbers.values[size_t(column)];
            } else if (!row.Number(column, l.numbers[i])) {
                l.nulls |= bit;
            }
        }
    }

    void Finish() {
        // The lines of each task together, in line order; lines of equal numbers (Nulls) keep the
        // order they were stored in, as the index keeps them. As a rule the walk meets them so.
        const auto before = [&](size_t a, size_t b) {
            if (taskOf_[a] != taskOf_[b])
                return taskOf_[a] < taskOf_[b];
            const KindLine& x = lines_[a];
            const KindLine& y = lines_[b];
            return x.lineNull != y.lineNull ? x.lineNull : !x.lineNull && x.line < y.line;
        };
        std::vector<size_t> order(lines_.size());
        std::iota(order.begin(), order.end(), size_t(0));
        if (!std::is_sorted(order.begin(), order.end(), before)) {
            std::stable_sort(order.begin(), order.end(), before);
            KindLines sorted;
            sorted.reserve(lines_.size());
            std::vector<uint32_t> sortedTasks;
            sortedTasks.reserve(lines_.size());
            for (size_t i : order) {
                sorted.push_back(lines_[i]);
                sortedTasks.push_back(taskOf_[i]);
            }
            lines_ = std::move(sorted);
            taskOf_ = std::move(sortedTasks);
        }
        // Each task's range, where its number stood for it until now.
        std::vector<Range> ranges(size_t(tasks_.size()), Range{0, 0});
        for (size_t i = 0; i < taskOf_.size(); ++i) {
            Range& r = ranges[taskOf_[i]];
            if (r.begin == r.end)
                r.begin = uint32_t(i);
            r.end = uint32_t(i + 1);
        }
        for (Range& r : tasks_)
            r = ranges[r.begin];
        taskOf_ = {};
        taskOfStored_ = {};
    }

    // The lines of the task whose index is stored as `task`, given once: none afterwards.
    std::span<const KindLine> Take(const QString& task) {
        const auto found = tasks_.find(task);
        if (found == tasks_.end())
            return {};
        const Range r = found.value();
        tasks_.erase(found);
        return std::span<const KindLine>(lines_).subspan(r.begin, r.end - r.begin);
    }

private:
    struct Range {
        uint32_t begin;
        uint32_t end;
    };
    std::vector<size_t> fields_;
    KindLines lines_;
    QHash<QString, Range> tasks_;
    // The task of each line, numbered as the walk first meets it, until the walk is finished;
    // the task of each stored form of an index.
    std::vector<uint32_t> taskOf_;
    std::vector<uint32_t> taskOfStored_;
};

// The value one build-up line adds to a kind column, or nothing when the line is not counted.
std::optional<double> KindValue(const KindCode& code, const KindLine& line, const QList<int>& kinds) {
    using Figure = KindCode::Figure;
    if (code.figure == Figure::Quantity)
        return 1.0;
    const auto number = [&](KindField field) { return line.Number(field); };
    int kind = 0;
    if (code.family == KindCode::Family::Supply)
        kind = int(number(KindField::SupplyKind));
    else if (code.family == KindCode::Family::Labour)
        kind = int(number(KindField::TimeKind));
    else
        kind = int(number(KindField::LocalDouble));
    if (!kinds.contains(kind))
        return std::nullopt;
    if (code.family == KindCode::Family::Supply) {
        if (code.figure == Figure::Cost)
            return number(KindField::TotalSupply);
        if (code.figure == Figure::Selling)
            return number(KindField::KSPForSupply) * number(KindField::TotalSupply);
    } else if (code.family == KindCode::Family::Labour) {
        if (code.figure == Figure::Cost)
            return number(KindField::TotalAmountForTime);
        if (code.figure == Figure::Selling)
            return number(KindField::KSPForTime) * number(KindField::TotalAmountForTime);
        if (code.figure == Figure::Hours)
            return number(KindField::TotalTime);
    } else {
        return code.figure == Figure::Cost ? number(KindField::TotalCost) : number(KindField::LineSellingPrice);
    }
    // The forced-price kinds count only what sells above zero.
    const double forced = number(KindField::Quantity) * number(KindField::FreeDouble2);
    return forced > 0 ? forced : 0.0;
}

} // namespace

void ReportBuild::FillSpecialColumns() {
    state_.SpecialKindColumnsFound = false;
    sheet::Workbook& t = *state_.Book[2];
    sheet::Workbook& report = *state_.Book[1];
    std::array<QList<int>, 51> kinds;
    if (state_.SpecialColumnsShown) {
        bool descriptorErrorShown = false;
        for (int c = 10; c <= 50; ++c) {
            state_.SpecialColumnSpecs[size_t(c)].clear();
            const QString code = t.TextSRC(1, 2, c).trimmed();
            if (!IsKindCode(code))
                continue;
            const QString definition = t.TextSRC(1, 3, c).trimmed();
            bool ok = true;
            QList<int> listed;
            for (int i = 3; i < definition.size() && ok; i += 2) {
                bool number = false;
                listed << definition.mid(i, 2).toInt(&number);
                ok = number;
            }
            if (!ok) {
                if (!descriptorErrorShown)
                    ui::MsgBox(T(QStringLiteral("Erreur rencontrée dans le descripteur de la colonne ")) +
                                   Wendrix::GetColumnLetters(c) + QStringLiteral(".\r\r") +
                                   T(QStringLiteral("Redéfinissez cette colonne !")),
                               ui::vbCritical);
                descriptorErrorShown = true;
                continue;
            }
            state_.SpecialColumnSpecs[size_t(c)] = code + definition;
            kinds[size_t(c)] = listed;
            state_.SpecialKindColumnsFound = true;
        }
    }
    state_.PriceViewFree = SellingPricesRequired() && state_.SpecialColumnsShown;
    if (!state_.SpecialKindColumnsFound)
        return;
    // The columns that sum the lines' figures, with what each reads.
    struct Summed {
        int column;
        KindCode code;
    };
    std::vector<Summed> summed;
    uint16_t read = 0;
    for (int c = 10; c <= 50; ++c) {
        const QString& definition = state_.SpecialColumnSpecs[size_t(c)];
        if (!definition.isEmpty() && QStringView(definition).mid(3, 2) != QLatin1String("QT")) {
            summed.push_back({c, KindCode(definition.left(5))});
            read |= FieldsRead(summed.back().code);
        }
    }
    // Each task row's columns 10 to 50, written in one pass.
    std::vector<std::pair<int, sheet::CellValue>> values;
    // Every line of each task, its header line included, read when the first task row comes; a
    // task is given its lines once.
    std::optional<AllKindLines> taskLines;
    // The formula columns reading these values are recalculated once the values are in, not
    // after every value written.
    const auto recalcHeld = report.Calc().DeferRecalc();
    bool coherenceShown = false;
    const int last = report.LastDataRow(1);
    for (int r = 3; r <= last; ++r) {
        const QString task = report.TextSRC(1, r, 110);
        if (task.size() != 16)
            continue;
        if (!taskLines) {
            taskLines.emplace(read);
            // The walk that sums the lines keeps them for the detail too, when one follows.
            if (!ReadLinesForDetail(kKindFieldNames,
                                    [&](const db::RowView& row, std::span<const int> columns, uint32_t task,
                                        const RowNumbers& numbers) { taskLines->Add(row, columns, task, numbers); }))
                taskLines->Read(*state_.QuotationDatabase);
            taskLines->Finish();
        }
        const std::span<const KindLine> lines = taskLines->Take(task);
        if (lines.empty())
            continue;
        int b = int(std::lround(report.NumberSRC(1, r, 112)));
        if (b < 3) {
            if (!coherenceShown)
                ui::MsgBox(T(QStringLiteral("Erreur de cohérence entre l'arborescence et le bordereau !")) +
                               QStringLiteral("\r\r") + T(QStringLiteral("Réindexez le devis SVP.")),
                           ui::vbCritical);
            coherenceShown = true;
            b = 3;
        }
        const bool byTotal = state_.Book[3]->NumberSRC(1, b, 14) == -1;
        const double quantity = report.NumberSRC(1, r, 4);
        // The task's lines are walked once for every column summing them, each column adding its
        // figures in line order.
        std::array<double, 51> sums{};
        for (const KindLine& line : lines)
            for (const Summed& s : summed)
                if (std::optional<double> v = KindValue(s.code, line, kinds[size_t(s.column)]))
                    sums[size_t(s.column)] += *v;
        values.clear();
        for (int c = 10; c <= 50; ++c) {
            const QString& definition = state_.SpecialColumnSpecs[size_t(c)];
            if (definition.isEmpty()) {
                if (!report.HasFormulaSRC(1, r, c))
                    values.emplace_back(c, sheet::CellValue::Number(0));
                continue;
            }
            const double sum = QStringView(definition).mid(3, 2) == QLatin1String("QT") ? 1 : sums[size_t(c)];
            values.emplace_back(c, sheet::CellValue::Number(byTotal && quantity != 0 ? sum / quantity : sum));
        }
        report.Ranges().SetRowValues(1, r, values);
    }
}

void ReportBuild::FillSpecialColumnValues(int32_t LastRow, bool MarkRows, int Column, bool NoReferences) {
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& t = *state_.Book[2];
    // What reads the values and marks written here is recalculated once they are all in; no row
    // reads a formula's result on the way.
    const auto recalcHeld = report.Calc().DeferRecalc();
    // The marks of the task rows (MarkClosingRows): a row closing a deeper branch, and the last
    // row, read "WAS".
    bool inOptions = false;
    int previous = 0;
    // Without a column to fill, one walk: each row is marked as the second walk below would mark
    // it, after its node became "WAS"; a row's marks depend on no row below it.
    if (Column <= 0 && MarkRows) {
        MarkClosingRows(3, LastRow, previous, inOptions);
        return;
    }
    if (Column <= 0) {
        for (int r = 3; r <= LastRow; ++r)
            if (report.TextSRC(1, r, 110).trimmed() == QLatin1String("NODE"))
                report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
        return;
    }
    const int decimals = DecimalsOfFormat(t.Formats().NumberFormatSRC(1, 4, Column));
    const bool formulaColumn = IsFormulaColumn(t, Column);
    for (int r = 3; r <= LastRow; ++r) {
        const QString m = report.TextSRC(1, r, 110).trimmed();
        if (m == QLatin1String("NODE")) {
            report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
            continue;
        }
        if (m.isEmpty() || m == QLatin1String("LAST ROW") || m == QLatin1String("WAS"))
            continue;
        if (!formulaColumn)
            report.SetNumberSRC(1, r, Column, Wendrix::RoundValue(report.NumberSRC(1, r, Column), decimals));
        if (!NoReferences) {
            const int level = m.size() == 16 ? IndexLevel(m) : 0;
            report.SetFormulaSRC(1, r, 115 + level, Wendrix::GetColumnLetters(Column) + QString::number(r));
        }
    }
    // Every node is "WAS" by now: the marks as the walk above would leave them.
    if (MarkRows)
        MarkClosingRows(3, LastRow, previous, inOptions);
}

void ReportBuild::MarkClosingRows(int r1, int r2, int& previous, bool& inOptions) {
    sheet::Workbook& report = *state_.Book[1];
    for (int r = r1; r <= r2; ++r) {
        QString m = report.TextSRC(1, r, 110).trimmed();
        if (m == QLatin1String("NODE")) {
            report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
            m = QStringLiteral("WAS");
        }
        if (report.TextSRC(1, r, 1) == state_.OptionsHeaderTitle)
            inOptions = true;
        if (m == QLatin1String("LAST ROW")) {
            report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
            continue;
        }
        if (m.isEmpty() || m == QLatin1String("WAS") || m.size() != 16)
            continue;
        const int level = IndexLevel(m);
        if (level < previous &&
            (!inOptions || report.TextSRC(1, r, 2).toUpper().startsWith(QLatin1String("SOUS TOTAL POSTE"))))
            report.SetTextSRC(1, r, 110, QStringLiteral("WAS"));
        previous = level;
    }
}
