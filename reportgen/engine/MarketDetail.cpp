#include "reportgen/engine/MarketDetail.h"

#include "bases/files/KeptOpen.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/db/Values.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/MsgBox.h"
#include "reportgen/Log.h"
#include "reportgen/engine/ReportGenEngine.h"
#include "reportgen/engine/ReportGenState.h"
#include "reportgen/engine/ReportWindowLink.h"

#include <algorithm>
#include <chrono>
#include <map>

namespace {

QString T(const QString& text) {
    return Localize::TranslateText(text);
}

const QString kHandlingRecord = QStringLiteral("ADDEDFORHANDLING");
const QString kSubTotal = QStringLiteral("Sous total : ");
constexpr int kMaxTreeHeadings = 8;

// The working columns of a detail row: family code, family, source base.
constexpr int kCodeColumn = 107;
constexpr int kFamilyColumn = 108;
constexpr int kSourceColumn = 109;
// A working column the detail rows leave empty, for the places the family rows give them.
constexpr int kPlaceColumn = 149;

// The protection of the report sheet switched off while rows are deleted, as it was afterwards.
class ProtectionOff {
public:
    explicit ProtectionOff(sheet::Workbook& report) : report_(report), on_(report.Protection().Protected(1)) {
        if (on_)
            report_.Protection().SetProtected(false, 1);
    }
    ~ProtectionOff() {
        if (on_)
            report_.Protection().SetProtected(true, 1);
    }
    ProtectionOff(const ProtectionOff&) = delete;
    ProtectionOff& operator=(const ProtectionOff&) = delete;

private:
    sheet::Workbook& report_;
    bool on_;
};

// The bases the detail's calls opened, kept between the calls under this slot.
const char* const kKeptSlot = "article bases of the market detail";
constexpr int kKeptMs = 1000;
constexpr std::chrono::milliseconds kStateFresh{20};

} // namespace

// Each base with its family tree open on its index, and the identity of its file: a file put in
// its place is opened anew. The rows sought in it go with it, with the state of the file they were
// read in: they serve the next call while nothing has changed the file since.
struct MarketDetail::KeptBases : KeptOpen::Held {
    struct Base {
        db::DatabasePtr base;
        db::RecordsetPtr tree;
        std::pair<quint64, quint64> file;
        SoughtRows sought;
        std::optional<std::pair<qint64, qint64>> state;
        std::chrono::steady_clock::time_point stateRead;
        uint64_t pagination = 0;
    };
    std::map<QString, Base> byName; // by folder and file name in upper case
    ~KeptBases() override {
        for (auto& [name, b] : byName)
            Close(name, b);
    }
    static void Close(const QString& name, Base& b) {
        try {
            b.tree.reset();
            if (b.base)
                b.base->Close();
        } catch (const basic::Error& e) {
            qCDebug(lcReportgen) << "market detail: the article base" << name << "closes badly:" << e.what();
        }
        b.base.reset();
    }
};

const QString MarketDetail::kNoFamily = QStringLiteral("ZZZZZZZZZZ");

MarketDetail::MarketDetail(ReportGenState& state, ReportWindowLink& window, std::function<bool(int)> overflows,
                           std::function<void(int, int, int)> sums)
    : state_(state), window_(window), overflows_(std::move(overflows)), sums_(std::move(sums)) {}

MarketDetail::~MarketDetail() {
    CloseBase();
    if (kept_ && !kept_->byName.empty())
        KeptOpen::Keep(kKeptSlot, std::move(kept_), kKeptMs);
}

void MarketDetail::CloseBase(bool keep) {
    KeptBases::Base b{std::move(base_), std::move(tree_), {}, {}, {}, {}, state_.SpecialTotals.Pagination};
    if (keep && b.base && b.tree && !openKey_.isEmpty()) {
        // The file it was opened on or taken back for: one put in its place meanwhile is not it.
        b.file = openFile_;
        // Rows read while the file's state was unknown serve this call only.
        if (openState_) {
            if (const auto rows = sought_.find(openKey_); rows != sought_.end()) {
                b.sought = std::move(rows->second);
                sought_.erase(rows);
            }
            b.state = openState_;
            b.stateRead = openStateRead_;
        }
        if (!kept_)
            kept_ = std::make_unique<KeptBases>();
        KeptBases::Base& slot = kept_->byName[openKey_];
        KeptBases::Close(openKey_, slot);
        slot = std::move(b);
    } else {
        KeptBases::Close(openBase_, b);
    }
    base_.reset();
    tree_.reset();
    openBase_.clear();
    openKey_.clear();
    openFile_ = {};
    openState_.reset();
}

bool MarketDetail::TakeKept(const QString& key) {
    if (!kept_)
        kept_ = KeptOpen::TakeAs<KeptBases>(kKeptSlot);
    if (!kept_)
        return false;
    const auto it = kept_->byName.find(key);
    if (it == kept_->byName.end())
        return false;
    KeptBases::Base b = std::move(it->second);
    kept_->byName.erase(it);
    // Within one pagination a state read a moment ago stands, as the db layer lets the rows it
    // reads ahead stand for as long: reading it takes the file's lock, which costs more than the
    // call's seeks. A new pagination reads it again. The file's identity, looked at just before
    // the state was read, stands as long.
    const bool fresh = b.state && b.pagination == state_.SpecialTotals.Pagination &&
                       std::chrono::steady_clock::now() - b.stateRead < kStateFresh;
    if (!b.base || !b.tree || b.file == std::pair<quint64, quint64>{} ||
        (!fresh && KeptOpen::FileOf(b.base->Name()) != b.file)) {
        KeptBases::Close(key, b);
        return false;
    }
    base_ = std::move(b.base);
    tree_ = std::move(b.tree);
    openFile_ = b.file;
    if (fresh) {
        openState_ = b.state;
        openStateRead_ = b.stateRead;
    } else {
        ReadFileState();
    }
    if (b.state && openState_) {
        if (*b.state == *openState_) {
            SoughtRows& rows = sought_[key];
            if (rows.empty())
                rows.swap(b.sought);
            else
                rows.merge(b.sought);
        } else {
            sought_.erase(key);
        }
    }
    return true;
}

void MarketDetail::ReadFileState() {
    openState_.reset();
    openStateRead_ = std::chrono::steady_clock::now();
    try {
        base_->ReadRows(QStringLiteral("SELECT data_version, total_changes() FROM pragma_data_version"), {},
                        [&](const db::RowView& row) {
                            openState_.emplace(row.Value(0).toLongLong(), row.Value(1).toLongLong());
                        });
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "market detail: the state of" << base_->Name() << "is unread:" << e.what();
        openState_.reset();
    }
}

void MarketDetail::OpenBase(const QString& source, bool readCodeField) {
    CloseBase();
    if (readCodeField)
        codeField_ = 0;
    // A folder of the hand-over's data paths and a bare base file name: the line's text never
    // names a place of its own.
    const QString text = source.trimmed();
    const QString upper = text.toUpper();
    if (upper == refusedBase_)
        return;
    refusedBase_ = upper;
    bool number = false;
    const int folder = text.left(2).toInt(&number);
    const QString name = text.mid(4).trimmed();
    const bool baseName = name.endsWith(QLatin1String(".ZXB"), Qt::CaseInsensitive) ||
                          name.endsWith(QLatin1String(".VDB"), Qt::CaseInsensitive);
    if (!number || folder < 1 || folder > 10 || HandOver.DataPaths[size_t(folder)].isEmpty() || !baseName)
        return;
    const QString key = (HandOver.DataPaths[size_t(folder)] + QLatin1Char('|') + name).toUpper();
    try {
        if (!TakeKept(key)) {
            base_ = TheWorkspace->OpenDatabaseInFolder(HandOver.DataPaths[size_t(folder)], name, false, true);
            tree_ = base_->OpenRecordset(QStringLiteral("TreeTable"), db::dbOpenTable);
            tree_->SetIndex(QStringLiteral("TreeIndex"));
            openFile_ = KeptOpen::FileOf(base_->Name());
            // A file other than the one the seeks read.
            sought_.erase(key);
            ReadFileState();
        }
        openBase_ = upper;
        openKey_ = key;
        refusedBase_.clear();
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "market detail: no family tree from" << text << e.what();
        CloseBase(false);
        return;
    }
    if (!readCodeField)
        return;
    try {
        const TreeRow& handling = Sought(QStringLiteral("="), kHandlingRecord, true);
        if (handling.found) {
            const QString marker = handling.Text(2).trimmed();
            if (marker == QLatin1String("1") || marker == QLatin1String("2") || marker == QLatin1String("3"))
                codeField_ = marker.toInt();
        }
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "market detail: the family code field of" << text << "is unread:" << e.what();
        codeField_ = 0;
    }
}

const MarketDetail::TreeRow& MarketDetail::Sought(const QString& comparison, const QString& key, bool withMarker) {
    auto& rows = sought_[openKey_].rows;
    auto entry = std::make_tuple(comparison, key, withMarker);
    if (const auto it = rows.find(entry); it != rows.end())
        return it->second;
    tree_->Seek(comparison, key);
    TreeRow row;
    if (!tree_->NoMatch()) {
        row.found = true;
        for (int f = 0; f < (withMarker ? 3 : 2); ++f)
            row.fields[f] = tree_->Fields(f).Value();
    }
    return rows.emplace(std::move(entry), std::move(row)).first->second;
}

QString MarketDetail::TreeRow::Text(int field) const {
    return db::TextOfValue(fields[field]);
}

QString MarketDetail::CodeOf(const MarketLineFields& line) const {
    switch (codeField_) {
    case 1:
        return line.familly;
    case 2:
        return line.supplier;
    case 3:
        return line.userDefinedField;
    default:
        return line.reference;
    }
}

void MarketDetail::WriteFamilyColumns(int row, const MarketLineFields& line) {
    if (!state_.MarketByFamilies)
        return;
    sheet::Workbook& report = *state_.Book[1];
    const bool blank = std::all_of(line.familly.cbegin(), line.familly.cend(), [](QChar c) { return c.isSpace(); });
    report.SetTextSRC(1, row, kFamilyColumn, blank ? kNoFamily : line.familly);
    if (!state_.FamiliesWithBase)
        return;
    report.SetTextSRC(1, row, kSourceColumn, line.databaseSource);
    // The lines of a task mostly come from one base: its text is put in upper case once.
    if (line.databaseSource != sourceText_) {
        sourceText_ = line.databaseSource;
        sourceKey_ = line.databaseSource.trimmed().toUpper();
    }
    const QString& source = sourceKey_;
    if (!source.isEmpty() && source != openBase_)
        OpenBase(line.databaseSource, true);
    report.SetTextSRC(1, row, kCodeColumn, CodeOf(line));
}

int MarketDetail::SortAndMerge(int first, int last) {
    sorted_.clear();
    merged_.clear();
    if (!state_.MarketBordereau || !state_.SortedMarketLines || last - first < 1)
        return last;
    sheet::Workbook& report = *state_.Book[1];
    const sheet::Workbook& t = *state_.Book[2];
    window_.SetStatusText(T(QStringLiteral("Tri en cours")));
    std::vector<sheet::SortKey> keys;
    if (state_.MarketByFamilies)
        keys.push_back({state_.DisplayRefOn && state_.FamiliesWithBase ? kCodeColumn : kFamilyColumn, true});
    if (state_.DisplayRefOn)
        keys.push_back({1, true});
    keys.push_back({2, true});
    keys.push_back({8, true});
    if (state_.MarketByFamilies) {
        // Only the order for now, as the sort finds it: the rows move once, to the places the
        // family rows leave them, and every formula on them moves once.
        for (int r = first; r <= last; ++r)
            report.SetNumberSRC(1, r, kPlaceColumn, r);
        report.Ranges().Sort(1, sheet::Range{first, kPlaceColumn, last, kPlaceColumn}, true, keys);
        for (int r = first; r <= last; ++r)
            sorted_.push_back(int(std::lround(report.NumberSRC(1, r, kPlaceColumn))));
        report.Ranges().ClearCells(1, sheet::Range{first, kPlaceColumn, last, kPlaceColumn},
                                   sheet::ClearKind::Contents);
    } else {
        report.Ranges().Sort(1, sheet::Range{first, 1, last, sheet::kMaxCols}, true, keys);
    }
    const std::vector<int> rows = RowsInOrder(first, last);

    // The special columns a merge sums and then averages over the merged quantity.
    std::vector<int> specials;
    if (state_.SpecialColumnsShown)
        for (int k = 10; k <= std::min<int>(state_.LastColumn, 50); ++k) {
            const QString title = t.TextSRC(1, 2, k).trimmed();
            if (title != QLatin1String("Libre") && title != QLatin1String("FORMULE") &&
                !t.Layout().ColHidden(k, 1))
                specials.push_back(k);
        }
    const auto same = [&](int a, int b) {
        for (int c : {1, 2, 8})
            if (report.TextSRC(1, a, c) != report.TextSRC(1, b, c))
                return false;
        return !state_.MarketByFamilies ||
               report.TextSRC(1, a, kFamilyColumn) == report.TextSRC(1, b, kFamilyColumn);
    };
    std::vector<int> averaged;
    int reference = rows.front();
    for (size_t i = 1; i < rows.size(); ++i) {
        const int r = rows[i];
        if (!same(r, reference)) {
            reference = r;
            continue;
        }
        for (int c : {4, 6, 9})
            report.SetNumberSRC(1, reference, c,
                                report.NumberSRC(1, reference, c) + report.NumberSRC(1, r, c));
        if (!specials.empty()) {
            for (int k : specials)
                report.SetNumberSRC(1, reference, k,
                                    report.NumberSRC(1, reference, k) + report.NumberSRC(1, r, k));
            if (averaged.empty() || averaged.back() != reference)
                averaged.push_back(reference);
            if (state_.CheckSpecialColumnsOnBuild && !state_.SpecialColumnsWarningShown) {
                state_.SpecialColumnsWarningShown = true;
                ui::MsgBox(T(QStringLiteral(
                               "Vous employez des colonnes spéciales dans une édition bordereau triée.")) +
                               QStringLiteral("\n\n") +
                               T(QStringLiteral(
                                   "Assurez vous de la compatibilité : lorsque Zexora effectue les "
                                   "groupements de lignes identiques, il calcule la moyenne des montants "
                                   "ainsi additionnés. Assurez vous que cela est bien compatible avec "
                                   "les formules utilisées.")),
                           ui::vbInformation, T(QStringLiteral("Attention aux colonnes spéciales")));
            }
        }
        merged_.push_back(r);
    }
    std::sort(merged_.begin(), merged_.end());
    for (int row : averaged) {
        const double quantity = report.NumberSRC(1, row, 4);
        for (int k : specials)
            report.SetNumberSRC(1, row, k, quantity == 0 ? 0 : report.NumberSRC(1, row, k) / quantity);
    }
    return last;
}

void MarketDetail::FamilyFont(int r1, int c1, int r2, int c2) {
    sheet::Workbook& report = *state_.Book[1];
    report.Selections().SetSelection(r1, c1, r2, c2, 1);
    report.Formats().SetFont(HandOver.STpName, HandOver.STpSize, HandOver.STpBold, HandOver.STpItalic,
                             HandOver.STpUnderline, HandOver.STpStrikeout, HandOver.STpcrColor, 0, 0);
}

std::vector<MarketDetail::TreeFamily> MarketDetail::FamiliesAbove(const QString& code, bool& whole) {
    std::vector<TreeFamily> above;
    whole = true;
    try {
        const TreeRow& nearest = Sought(QStringLiteral("<="), code);
        if (!nearest.found)
            return above;
        const QString found = nearest.Text(0).trimmed();
        above.push_back({found, nearest.Text(1).trimmed()});
        // The families whose codes begin the row's code are its parents, nearest first: each is
        // sought by its code rather than walked to through the families between them.
        for (qsizetype n = std::min(code.size(), found.size()); n >= 1; --n) {
            const QString prefix = code.left(n);
            if (prefix == found)
                continue;
            if (const TreeRow& parent = Sought(QStringLiteral("="), prefix); parent.found)
                above.push_back({parent.Text(0).trimmed(), parent.Text(1).trimmed()});
        }
    } catch (const basic::Error& e) {
        qCDebug(lcReportgen) << "market detail: the family tree of" << openBase_ << "is unread:" << e.what();
        whole = false;
    }
    return above;
}

std::vector<MarketDetail::TreeFamily> MarketDetail::TreeFamiliesOf(const QString& code) {
    std::vector<TreeFamily> collected;
    if (!tree_ || code.isEmpty())
        return collected;
    // The families above a code stand while the rows sought do: they are read from them.
    auto& known = sought_[openKey_].above;
    auto it = known.find(code);
    std::vector<TreeFamily> read;
    if (it == known.end()) {
        bool whole = true;
        read = FamiliesAbove(code, whole);
        if (whole)
            it = known.emplace(code, std::move(read)).first;
    }
    const std::vector<TreeFamily>& above = it != known.end() ? it->second : read;
    // The nearest always, then its parents while fewer than the most headings are taken.
    for (size_t i = 0; i < above.size() && (i == 0 || int(collected.size()) < kMaxTreeHeadings); ++i) {
        const TreeFamily& family = above[i];
        const qsizetype shown = shownFamilies_.size();
        shownFamilies_.insert(family.value);
        if (shownFamilies_.size() != shown)
            collected.push_back(family);
    }
    return collected;
}

std::vector<MarketDetail::FamilyStep> MarketDetail::PlanFamilies(int first, int last, double& cost, double& selling,
                                                                  QString& label) {
    const sheet::Workbook& report = *state_.Book[1];
    std::vector<FamilyStep> plan;
    plan.reserve(size_t(last - first + 1));
    QString current = QStringLiteral("CetteFamilleNePeutExister");
    label = kNoFamily;
    cost = 0;
    selling = 0;
    const std::vector<int> rows = RowsInOrder(first, last);
    const QString familySource = report.TextSRC(1, rows.front(), kSourceColumn).trimmed();
    const QString familyBase = familySource.toUpper();
    for (int r : rows) {
        if (Merged(r))
            continue;
        FamilyStep& step = plan.emplace_back();
        step.row = r;
        const QString f = report.TextSRC(1, r, kFamilyColumn);
        if (f != current) {
            if (state_.FamiliesWithBase) {
                const QString source = report.TextSRC(1, r, kSourceColumn);
                if (!source.trimmed().isEmpty() && source.trimmed().toUpper() != openBase_)
                    OpenBase(source, true);
                if (tree_) {
                    try {
                        if (const TreeRow& family = Sought(QStringLiteral("="), f.trimmed()); family.found) {
                            step.text = family.Text(1);
                            shownFamilies_.insert(family.Text(0).trimmed());
                        }
                    } catch (const basic::Error& e) {
                        qCDebug(lcReportgen) << "market detail: family" << f << e.what();
                    }
                }
            }
            step.opens = true;
            step.named = f.trimmed() != kNoFamily;
            step.family = f;
            if (current != QLatin1String("CetteFamilleNePeutExister")) {
                step.closes = true;
                step.closedCost = cost;
                step.closedSelling = selling;
                step.closedLabel = label;
                cost = 0;
                selling = 0;
            }
            current = f;
            label = f.isEmpty() ? kNoFamily : f;
        }
        cost += report.NumberSRC(1, r, 6);
        selling += report.NumberSRC(1, r, 9);
        if (!state_.FamiliesWithBase)
            continue;
        // The tree headings above the row, from the base its family's first row came from.
        if (!familySource.isEmpty() && familyBase != openBase_)
            OpenBase(familySource, false);
        step.tree = TreeFamiliesOf(report.TextSRC(1, r, kCodeColumn).trimmed());
        const auto untitled = std::find_if(step.tree.begin(), step.tree.end(),
                                           [](const TreeFamily& family) { return family.text.isEmpty(); });
        step.tree.erase(untitled, step.tree.end());
    }
    return plan;
}

bool MarketDetail::Merged(int row) const {
    return std::binary_search(merged_.begin(), merged_.end(), row);
}

int MarketDetail::MergedAbove(int row) const {
    return int(std::lower_bound(merged_.begin(), merged_.end(), row) - merged_.begin());
}

std::vector<int> MarketDetail::RowsInOrder(int first, int last) const {
    if (!sorted_.empty())
        return sorted_;
    std::vector<int> rows;
    for (int r = first; r <= last; ++r)
        rows.push_back(r);
    return rows;
}

void MarketDetail::Arrange(int first, int last) {
    std::vector<int> order;
    order.swap(sorted_);
    bool moved = false;
    for (size_t i = 0; i < order.size(); ++i)
        moved = moved || order[i] != first + int(i);
    if (!moved)
        return;
    sheet::Workbook& report = *state_.Book[1];
    std::map<int, int> placeOf;
    for (size_t i = 0; i < order.size(); ++i) {
        report.SetNumberSRC(1, order[i], kPlaceColumn, first + int(i));
        placeOf[order[i]] = first + int(i);
    }
    report.Ranges().Sort(1, sheet::Range{first, 1, last, sheet::kMaxCols}, true, {{kPlaceColumn, true}});
    report.Ranges().ClearCells(1, sheet::Range{first, kPlaceColumn, last, kPlaceColumn}, sheet::ClearKind::Contents);
    // The heights were fitted to the rows as they stood.
    report.Layout().SetRowHeightAuto(first, 2, last, 2, true, 1);
    for (int& row : merged_)
        row = placeOf[row];
    std::sort(merged_.begin(), merged_.end());
}

int MarketDetail::DropMerged(int last) {
    if (merged_.empty())
        return last;
    std::vector<std::pair<int, int>> blocks;
    for (int row : merged_) {
        if (!blocks.empty() && blocks.back().second == row - 1)
            blocks.back().second = row;
        else
            blocks.emplace_back(row, row);
    }
    ProtectionOff unprotected(*state_.Book[1]);
    state_.Book[1]->Ranges().DeleteRows(1, blocks);
    last -= int(merged_.size());
    merged_.clear();
    return last;
}

int MarketDetail::RowsOf(const FamilyStep& step) {
    int rows = int(step.tree.size());
    if (step.opens)
        rows += step.closes ? (step.named ? 3 : 2) : (step.named ? 1 : 0);
    return rows;
}

int MarketDetail::LayFamilyRows(int first, int last, const std::vector<FamilyStep>& plan, const LastFamily& closing,
                                const std::function<void(int, double, double, const QString&)>& subTotal,
                                const std::function<void(int)>& rightAligned) {
    int inserted = 0;
    for (const FamilyStep& step : plan)
        inserted += RowsOf(step);
    const int F = closing.shown ? 1 : 0;
    if (inserted == 0 && F == 0) {
        Arrange(first, last);
        return DropMerged(last);
    }
    // Where each detail row stands; the merged rows give their places to the new ones, and go
    // when they are more than the new ones.
    std::vector<int> rowOf;
    rowOf.reserve(plan.size());
    for (const FamilyStep& step : plan)
        rowOf.push_back(step.row - (int(merged_.size()) > inserted ? MergedAbove(step.row) : 0));
    if (int(merged_.size()) > inserted)
        last = DropMerged(last);
    sorted_.clear();
    sheet::Workbook& report = *state_.Book[1];
    // Where each row ends: the headings, sub-totals and tree headings of a detail row above it.
    struct Group {
        int row;
        int rows;
        const FamilyStep* step;
        bool tree;
    };
    std::vector<Group> groups;
    // The merged rows, emptied, take the first of the new rows' places; the others are opened
    // above their detail rows, and the last family's sub-total under the detail (it takes the
    // blank row under the detail, which stays blank), all in one opening. Every row a formula
    // reads moves at most once by a sort and once by that opening: the rows are first put in the
    // order they keep through it, where `target` says, then the opening makes room among them.
    std::vector<int> target(size_t(last - first + 1), 0);
    std::vector<std::pair<int, int>> blocks;
    const size_t spare = merged_.size();
    size_t filled = 0;
    int at = first;
    int kept = first;
    for (size_t i = 0; i < plan.size(); ++i) {
        const FamilyStep& step = plan[i];
        const int n = RowsOf(step);
        const int heads = n - int(step.tree.size());
        if (heads > 0)
            groups.push_back({at, heads, &step, false});
        if (!step.tree.empty())
            groups.push_back({at + heads, int(step.tree.size()), &step, true});
        at += n + 1;
        int opened = 0;
        for (int k = 0; k < n; ++k) {
            if (filled < spare)
                target[size_t(merged_[filled++] - first)] = kept++;
            else
                ++opened;
        }
        if (opened > 0)
            blocks.emplace_back(kept, opened);
        target[size_t(rowOf[i] - first)] = kept++;
    }
    if (F)
        blocks.emplace_back(last + 1, F);
    for (int row : merged_)
        report.Ranges().ClearCells(1, sheet::Range::Rows(row, row), sheet::ClearKind::Contents);
    merged_.clear();
    // Only the stretch from the first row out of place to the last is sorted: the rows around it
    // already stand where they go.
    int lo = -1;
    int hi = -1;
    for (int r = first; r <= last; ++r)
        if (target[size_t(r - first)] != r) {
            lo = lo < 0 ? r : lo;
            hi = r;
        }
    if (lo >= 0) {
        for (int r = lo; r <= hi; ++r)
            report.SetNumberSRC(1, r, kPlaceColumn, target[size_t(r - first)]);
        report.Ranges().Sort(1, sheet::Range{lo, 1, hi, sheet::kMaxCols}, true, {{kPlaceColumn, true}});
        report.Ranges().ClearCells(1, sheet::Range{lo, kPlaceColumn, hi, kPlaceColumn}, sheet::ClearKind::Contents);
    }
    report.Ranges().InsertRows(1, blocks);
    const int extra = inserted - int(spare);
    const int end = last + extra;
    // The sums of the task's sub-total over its rows, which the rows went under.
    if (extra > 0)
        closing.sums(first - 1, end, end + F + 2);

    // Top down, each new row takes the look of the row above it, as an inserted row does, then
    // its texts and fonts.
    for (const Group& g : groups) {
        const int r = g.row;
        const FamilyStep& step = *g.step;
        // Rows opened under the row above already show its look; the merged rows taken and those
        // under a heading may not.
        bool alike = true;
        for (int k = r; k < r + g.rows && alike; ++k)
            alike = report.Ranges().RowLooksLike(1, k, r - 1);
        if (!alike)
            report.Ranges().CopyCells(1, sheet::Range::Rows(r, r + g.rows - 1), report, 1,
                                      sheet::Range::Rows(r - 1, r - 1), sheet::CopyKind::Formats);
        if (g.tree) {
            const int k = g.rows;
            for (int i = 0; i < k; ++i) {
                const TreeFamily& family = step.tree[size_t(k - 1 - i)];
                report.SetTextSRC(1, r + i, 1, family.value);
                report.SetTextSRC(1, r + i, 2, family.text);
            }
            FamilyFont(r, 1, r + k - 1, sheet::kMaxCols);
            report.Formats().SetAlignment(2, 1, 2, -1);
            report.Selections().SetSelection(r, 1, r + k - 1, 1, 1);
            report.Formats().SetAlignment(3, 1, 2, -1);
            continue;
        }
        const auto heading = [&](int row) {
            report.SetTextSRC(1, row, 1, step.family);
            report.SetTextSRC(1, row, 2, step.text ? *step.text : step.family);
        };
        if (!step.closes) {
            heading(r);
            FamilyFont(r, 1, r, 2);
            continue;
        }
        subTotal(r, step.closedCost, step.closedSelling, step.closedLabel);
        if (step.named)
            heading(r + 2);
        FamilyFont(r, 1, r + g.rows - 1, sheet::kMaxCols);
        rightAligned(r);
    }
    if (F) {
        const int row = end + 1;
        report.Ranges().CopyCells(1, sheet::Range::Rows(row, row), report, 1, sheet::Range::Rows(row + 1, row + 1),
                                  sheet::CopyKind::All);
        report.Ranges().ClearCells(1, sheet::Range::Rows(row + 1, row + 1), sheet::ClearKind::Contents);
        FamilyFont(row, 1, row, sheet::kMaxCols);
        subTotal(row, closing.cost, closing.selling, closing.label);
        rightAligned(row);
    }
    return end + F;
}

int MarketDetail::NumberAndGroup(int billRow, int first, int last, bool withSubTotal) {
    if (!state_.MarketBordereau)
        return last;
    sheet::Workbook& report = *state_.Book[1];
    double order = report.NumberSRC(1, billRow, 111) + 1;
    for (int r : RowsInOrder(first, last))
        if (!Merged(r))
            report.SetNumberSRC(1, r, 111, order++);
    if (!withSubTotal) {
        Arrange(first, last);
        return DropMerged(last);
    }
    report.SetNumberSRC(1, last + 2, 111, order);
    const int E = first - 1;
    if (!state_.MarketByFamilies) {
        last = DropMerged(last);
        report.Layout().SetRowHeightAuto(E, 2, std::max(E, last), 2, true, 1);
        return last;
    }
    // What the grouping lays is worked out first: a sheet that cannot hold it all stops the
    // detail here, before any row moves, as a detail too long does.
    double cost = 0;
    double selling = 0;
    QString label;
    const std::vector<FamilyStep> plan = PlanFamilies(first, last, cost, selling, label);
    int rows = label != kNoFamily ? 1 : 0;
    for (const FamilyStep& step : plan)
        rows += RowsOf(step);
    if (rows > 0 && overflows_(report.LastDataRow(1) - int(merged_.size()) + rows)) {
        Arrange(first, last);
        return DropMerged(last);
    }

    const auto subTotal = [&](int row, double c, double s, const QString& name) {
        report.SetNumberSRC(1, row, 6, c);
        report.SetNumberSRC(1, row, 9, s);
        report.SetTextSRC(1, row, 2, T(kSubTotal) + name);
    };
    // The row's cells right of column 1 right-aligned. The whole row takes the alignment, which
    // its cells without a record of their own then show from the row's format, and column 1 takes
    // back the format it showed: the cells show what an alignment of columns 2 to 256 gives them,
    // without a record made for each of them.
    const auto rightAligned = [&](int row) {
        const sheet::CellFormat first = report.Formats().FormatSRC(1, row, 1);
        report.Selections().SetSelection(row, 1, row, sheet::kMaxCols, 1);
        report.Formats().SetAlignment(4, 0, 2, -1);
        report.Formats().FormatRange(1, sheet::Range::Cell(row, 1), [&](sheet::CellFormat& f) { f = first; });
        report.Selections().SetSelection(row, 2, row, sheet::kMaxCols, 1);
    };
    last = LayFamilyRows(first, last, plan, {label != kNoFamily, cost, selling, label, sums_}, subTotal, rightAligned);
    report.Layout().SetRowHeightAuto(E, 2, std::max(E, last), 2, true, 1);
    return last;
}

QString MarketDetail::StripLeadingZeros(const QString& text) {
    const QChar separator = text.contains(u'.') ? u'.' : u' ';
    QStringList parts;
    QString part;
    const auto flush = [&] {
        QString p = part.trimmed();
        qsizetype zeros = 0;
        while (zeros < p.size() && p[zeros] == u'0')
            ++zeros;
        if (zeros < p.size())
            p = p.mid(zeros);
        parts << p;
        part.clear();
    };
    for (QChar ch : text) {
        if (ch == u'.' || ch == u' ')
            flush();
        else
            part += ch;
    }
    flush();
    return parts.join(separator);
}

void MarketDetail::StripReferences(int from, int to) {
    if (!state_.FamiliesWithBase || !state_.NSZeroOn || from < 1)
        return;
    sheet::Workbook& report = *state_.Book[1];
    for (int r = std::max(3, from); r <= to; ++r) {
        const QString reference = report.TextSRC(1, r, 1);
        if (!reference.isEmpty())
            report.SetTextSRC(1, r, 1, StripLeadingZeros(reference));
        const QString label = report.TextSRC(1, r, 2);
        if (label.startsWith(kSubTotal))
            report.SetTextSRC(1, r, 2,
                              kSubTotal + StripLeadingZeros(label.mid(label.indexOf(u':') + 1).trimmed()));
    }
}
