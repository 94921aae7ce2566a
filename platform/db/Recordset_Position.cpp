// Where the current record stands: bookmarks, absolute positions, and on a table the positions in
// the order of its index, found from a ladder of evenly spaced keys.
#include "platform/db/Recordset.h"

#include "platform/basic/Error.h"
#include "platform/db/Collation.h"
#include "platform/db/DbError.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Values.h"

#include <algorithm>
#include <sqlite3.h>

namespace db {

using detail::kMaxBatch;
using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

// --- the ladder of percent positions ---

QString Recordset::Impl::LadderName() const {
    return indexPos >= 0 ? table.indexes[size_t(indexPos)].name.toUpper() : QString();
}

std::shared_ptr<const detail::Ladder> Recordset::Impl::LadderKept() {
    const detail::TableFigures& f = conn->Figures(table.id);
    auto it = f.ladders.constFind(LadderName());
    return it != f.ladders.constEnd() && it->ladder && conn->RowSetUnchanged(it->mark) ? it->ladder : nullptr;
}


const detail::Ladder& Recordset::Impl::CurrentLadder() {
    if (std::shared_ptr<const detail::Ladder> kept = LadderKept()) {
        ladder = std::move(kept);
        return *ladder;
    }
    const QString name = LadderName();
    conn->BeforeRead();
    const detail::RowSetMark mark = conn->MarkRowSet();
    std::shared_ptr<detail::Ladder> built = BuildLadder(TableCount());
    conn->Figures(table.id).ladders.insert(name, detail::TableFigures::KeptLadder{mark, built});
    ladder = std::move(built);
    return *ladder;
}

int64_t Recordset::Impl::LadderStep(int64_t count) {
    return detail::Ladder::StepFor(count);
}

// While no ladder is kept, the place of a row near the top is found by reading the row ids of the
// first rows in the index's order, so that a base shown from its first rows does not scan the
// whole index: at most kNearTop rows, and never more than a 16th of the table.
// While the count is not kept, the rows a lower bound of it vouches for are walked first, so that a
// row near the top needs no count of the whole table.
std::optional<int64_t> Recordset::Impl::PlaceNearTop() {
    constexpr int64_t kNearTop = 16384;
    if (LadderKept())
        return std::nullopt;
    const auto walk = [&](int64_t rows) { return HeadPosition(std::min(kNearTop, rows / 16) + 1); };
    int64_t place = -1;
    if (KeptCount() < 0) {
        place = walk(KeptAtLeast());
        if (place >= 0)
            return place;
    }
    place = walk(TableCount());
    return place >= 0 ? std::optional<int64_t>(place) : std::nullopt;
}

// One scan of the index's keys in its order. The rows between two rungs are counted by a function
// of the statement's filter, so that the scan does not build a result row for them.
std::shared_ptr<detail::Ladder> Recordset::Impl::BuildLadder(int64_t n) {
    ++conn->laddersBuilt;
    auto l = std::make_shared<detail::Ladder>();
    l->count = n;
    l->step = LadderStep(n);
    QString cols;
    for (int c : sel.keyCols) {
        cols += QuoteId(table.fields[size_t(c)].name) + QLatin1Char(',');
        l->texts.push_back(IsTextType(table.fields[size_t(c)].type) ? 1 : 0);
    }
    {
        // The key fields' columns in the rows the hooks show, found by name.
        Stmt s = conn->Prepare(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QuoteId(table.name)));
        for (int c : sel.keyCols) {
            int column = -1;
            for (int i = 0; i < sqlite3_column_count(s.get()) && column < 0; ++i)
                if (SameName(QString::fromUtf8(sqlite3_column_name(s.get(), i)), table.fields[size_t(c)].name))
                    column = i;
            l->columns.push_back(column);
        }
    }
    const QString indexed =
        indexPos >= 0 && !table.indexes[size_t(indexPos)].sqlName.isEmpty()
            ? QStringLiteral(" INDEXED BY ") + QuoteId(table.indexes[size_t(indexPos)].sqlName)
            : QString();
    const int k = int(sel.keyCols.size());
    auto scan = [&](const QString& sql, bool everyRow) {
        l->keys.clear();
        l->rids.clear();
        Stmt s = conn->Prepare(sql);
        conn->everyCount = 0;
        if (!everyRow)
            s.Bind(1, QVariant(qlonglong(l->step)));
        for (int64_t i = 0; s.Step(); ++i) {
            if (everyRow && i % l->step != 0)
                continue;
            std::vector<QVariant> key(static_cast<size_t>(k));
            for (int j = 0; j < k; ++j)
                key[size_t(j)] = detail::ColumnRaw(s.get(), j);
            l->keys.push_back(std::move(key));
            l->rids.push_back(sqlite3_column_int64(s.get(), k));
        }
    };
    const QString from = QuoteId(table.name);
    try {
        scan(QStringLiteral("SELECT %1\"_rid\" FROM %2%3 WHERE zx6_every(?1)%4")
                 .arg(cols, from, indexed, OrderBy(false)),
             false);
    } catch (const basic::Error&) {
        // An index the file lost its SQL name for: the plain walk, every row read.
        scan(QStringLiteral("SELECT %1\"_rid\" FROM %2%3").arg(cols, from, OrderBy(false)), true);
    }
    l->places.resize(l->rids.size());
    for (size_t i = 0; i < l->places.size(); ++i)
        l->places[i] = int64_t(i) * l->step;
    l->gone.assign(l->rids.size(), 0);
    return l;
}

size_t Recordset::Impl::RungOfCurrent() const {
    size_t lo = 0, hi = ladder->rids.size();
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (detail::ComparePositions(ladder->keys[mid], ladder->rids[mid], KeyOf(cur), cur.rid, ladder->texts) <= 0)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

Row Recordset::Impl::RungRow(size_t rung) const {
    Row r;
    r.rid = ladder->rids[rung];
    r.key = ladder->keys[rung];
    r.keyReady = true;
    return r;
}

// Position of the current row in the order of the current index: its rung, then the rows
// between the two.
int64_t Recordset::Impl::TablePosition() {
    const detail::Ladder& l = CurrentLadder();
    if (l.rids.empty())
        return -1;
    const size_t rung = RungOfCurrent();
    // A rung that is only a mark stands before the first row after it.
    int64_t at = l.places[rung] - (l.gone[rung] ? 1 : 0);
    if (!l.gone[rung] && l.rids[rung] == cur.rid)
        return at;
    // Rows added before the first rung (a few): the current row is among them.
    if (detail::ComparePositions(l.keys[rung], l.rids[rung], KeyOf(cur), cur.rid, l.texts) > 0) {
        const std::vector<Row> first = FirstRows(int(l.places[0]));
        for (size_t i = 0; i < first.size(); ++i)
            if (first[i].rid == cur.rid)
                return int64_t(i);
        return WalkedPosition();
    }
    Row from = RungRow(rung);
    const int64_t next = rung + 1 < l.places.size() ? l.places[rung + 1] : l.count;
    for (int64_t left = next - at; left > 0; left -= kMaxBatch) {
        std::vector<Row> rows = Neighbours(from, 1, int(std::min<int64_t>(left, kMaxBatch)));
        if (rows.empty())
            return WalkedPosition();
        for (size_t i = 0; i < rows.size(); ++i) {
            ++at;
            if (rows[i].rid == cur.rid)
                return at;
        }
        from = std::move(rows.back());
    }
    return WalkedPosition();
}

// The exact answer the long way, should the rungs and the collation ever disagree: the row ids in
// the index's order, the first `limit` of them when it is not negative; -1 when the current row is
// not among them.
int64_t Recordset::Impl::WalkedPosition(int64_t limit) {
    conn->BeforeRead();
    Stmt s = conn->Prepare(QStringLiteral("SELECT \"_rid\" FROM %1%2%3")
                               .arg(QuoteId(table.name), OrderBy(false),
                                    limit >= 0 ? QStringLiteral(" LIMIT %1").arg(limit) : QString()));
    for (int64_t i = 0; s.Step(); ++i)
        if (sqlite3_column_int64(s.get(), 0) == cur.rid)
            return i;
    return -1;
}

int64_t Recordset::Impl::HeadPosition(int64_t limit) {
    detail::TableFigures::KeptHead& head = conn->Figures(table.id).heads[LadderName()];
    const bool kept = (!head.rids.empty() || head.end) && head.stamp == conn->LocalStamp() &&
                      head.writes == conn->FileWrites() && conn->RowSetUnchanged(head.mark);
    if (kept) {
        const size_t n = size_t(std::min<int64_t>(limit, int64_t(head.rids.size())));
        for (size_t i = 0; i < n; ++i)
            if (head.rids[i] == cur.rid)
                return int64_t(i);
        if (head.end || int64_t(head.rids.size()) >= limit)
            return -1;
    }
    // Read from the top up to the row, and as far again (and a page or so) beyond it for the moves
    // that follow, within the limit.
    conn->BeforeRead();
    detail::TableFigures::KeptHead walked;
    walked.mark = conn->MarkRowSet();
    walked.stamp = conn->LocalStamp();
    walked.writes = conn->FileWrites();
    Stmt s = conn->Prepare(QStringLiteral("SELECT \"_rid\" FROM %1%2 LIMIT ?1").arg(QuoteId(table.name), OrderBy(false)));
    s.Bind(1, QVariant(qlonglong(limit)));
    int64_t place = -1, until = limit;
    while (int64_t(walked.rids.size()) < until) {
        if (!s.Step()) {
            walked.end = int64_t(walked.rids.size()) < limit;
            break;
        }
        const int64_t rid = sqlite3_column_int64(s.get(), 0);
        if (rid == cur.rid && place < 0) {
            place = int64_t(walked.rids.size());
            until = std::min(limit, 2 * place + 256);
        }
        walked.rids.push_back(rid);
    }
    s.Reset();
    conn->Figures(table.id).heads[LadderName()] = std::move(walked);
    return place;
}

void Recordset::Impl::SetTablePosition(int64_t position) {
    const detail::Ladder& l = CurrentLadder();
    if (position < 0 || position >= l.count || l.rids.empty())
        Raise(err::InvalidArgument);
    Recycle(walk.ahead, 0);
    noMatch = false;
    if (l.RungAt(position) < 0) {
        // One of the few rows added before the first rung.
        std::vector<Row> first = FirstRows(int(position + 1));
        if (int64_t(first.size()) <= position)
            Raise(err::InvalidArgument);
        Land(std::move(first.back()));
        return;
    }
    const size_t rung = size_t(l.RungAt(position));
    int64_t rest = position - l.places[rung];
    Row r;
    if (l.gone[rung]) {
        // A mark: the first row after it stands at its place.
        r = RungRow(rung);
        ++rest;
    } else if (!LoadByRid(l.rids[rung], r)) {
        Raise(err::RecordDeleted);
    }
    if (rest == 0) {
        Land(std::move(r));
        return;
    }
    std::vector<Row> rows = Neighbours(r, 1, int(rest));
    if (int64_t(rows.size()) < rest)
        Raise(err::InvalidArgument);
    Land(std::move(rows.back()));
}

int64_t Recordset::Impl::PlaceOfRid(int64_t rid) {
    if (dyn.keyPlacesOf != dyn.keys.get() || dyn.keyPlacesSize != dyn.keys->size()) {
        dyn.keyPlaces.clear();
        dyn.keyPlaces.reserve(dyn.keys->size());
        for (size_t i = 0; i < dyn.keys->size(); ++i)
            dyn.keyPlaces.emplace_back((*dyn.keys)[i], int64_t(i));
        std::sort(dyn.keyPlaces.begin(), dyn.keyPlaces.end());
        dyn.keyPlacesOf = dyn.keys.get();
        dyn.keyPlacesSize = dyn.keys->size();
    }
    auto it = std::lower_bound(dyn.keyPlaces.begin(), dyn.keyPlaces.end(), std::pair<int64_t, int64_t>(rid, -1));
    return it != dyn.keyPlaces.end() && it->first == rid ? it->second : -1;
}

QString Recordset::Impl::BookmarkOf(int64_t rid) const {
    // A grid page asks for fifty of them: written in one piece, without parsing a pattern.
    QString mark = dyn.snap ? QStringLiteral("S") : QString::number(table.id);
    mark += QLatin1Char(':');
    mark += QString::number(rid);
    return mark;
}

// --- Recordset ---

QString Recordset::Bookmark() const {
    RequireCurrent();
    return d_->BookmarkOf(d_->cur.rid);
}

QString Recordset::BookmarkAsRead() const {
    CheckOpen();
    if (d_->pos == Pos::Deleted)
        Raise(err::RecordDeleted);
    if (d_->pos != Pos::On)
        Raise(err::NoCurrentRecord);
    return d_->BookmarkOf(d_->cur.rid);
}

void Recordset::SetBookmark(const QString& bookmark) {
    CheckOpen();
    editMode_ = dbEditNone;
    const int colon = bookmark.indexOf(QLatin1Char(':'));
    bool ok = false;
    const qlonglong rid = bookmark.mid(colon + 1).toLongLong(&ok);
    if (colon < 0 || !ok)
        Raise(err::InvalidBookmark);
    const QString owner = bookmark.left(colon);
    if (d_->dyn.snap) {
        if (owner != QLatin1String("S") || rid < 0 || rid >= d_->Size())
            Raise(err::InvalidBookmark);
        d_->LandAt(rid);
        return;
    }
    if (owner != QString::number(d_->table.id))
        Raise(err::InvalidBookmark);
    Row r;
    if (!d_->LoadByRid(rid, r))
        Raise(err::RecordDeleted);
    if (d_->dyn.keys) {
        const int64_t at = d_->PlaceOfRid(rid);
        if (at < 0)
            Raise(err::InvalidBookmark);
        d_->index = at;
    }
    // The rows read ahead lend their buffers to the next read.
    d_->Recycle(d_->walk.ahead, 0);
    d_->noMatch = false;
    d_->Land(std::move(r));
}

int32_t Recordset::AbsolutePosition() const {
    CheckOpen();
    if (kind_ == dbOpenTable)
        Raise(err::NotAllowedForType);
    return d_->pos == Pos::On ? int32_t(d_->index) : -1;
}

void Recordset::SetAbsolutePosition(int32_t position) {
    CheckOpen();
    if (kind_ == dbOpenTable)
        Raise(err::NotAllowedForType);
    if (position < 0 || position >= d_->Size())
        Raise(err::InvalidArgument);
    editMode_ = dbEditNone;
    d_->SetStep(position, 1);
}

int32_t Recordset::OrderPosition() {
    CheckOpen();
    if (kind_ != dbOpenTable)
        return AbsolutePosition();
    d_->RefreshCurrent();
    if (d_->pos != Pos::On)
        return -1;
    return int32_t(d_->TablePosition());
}

void Recordset::SetOrderPosition(int32_t position) {
    CheckOpen();
    if (kind_ != dbOpenTable) {
        SetAbsolutePosition(position);
        return;
    }
    editMode_ = dbEditNone;
    d_->SetTablePosition(position);
}

double Recordset::PercentPosition() {
    CheckOpen();
    if (d_->pos != Pos::On)
        return 0;
    if (kind_ != dbOpenTable) {
        const int64_t n = d_->Size();
        return n > 0 ? 100.0 * double(d_->index) / double(n) : 0;
    }
    // The answer the ladder would give: the place of the rung at or before the row.
    if (const std::optional<int64_t> place = d_->PlaceNearTop()) {
        // Before the first rung of any table of at least the rows known to be there: 0, whatever
        // the count.
        if (*place < d_->LadderStep(d_->KeptAtLeast()) && d_->KeptCount() < 0)
            return 0;
        const int64_t n = d_->TableCount(), step = d_->LadderStep(n);
        return n > 0 ? 100.0 * double(*place / step * step) / double(n) : 0;
    }
    const detail::Ladder& l = d_->CurrentLadder();
    if (l.count <= 0 || l.rids.empty())
        return 0;
    // The last rung at or before the current record: within a rung of the table.
    const size_t lo = d_->RungOfCurrent();
    return std::clamp(100.0 * double(l.places[lo]) / double(l.count), 0.0, 100.0);
}

void Recordset::SetPercentPosition(double percent) {
    CheckOpen();
    editMode_ = dbEditNone;
    percent = std::clamp(percent, 0.0, 100.0);
    if (kind_ != dbOpenTable) {
        const int64_t n = d_->Size();
        if (n > 0)
            d_->SetStep(std::min<int64_t>(n - 1, int64_t(percent * double(n) / 100.0)), 1);
        return;
    }
    // The ladder's check of the file and the row's read under one hold of the file's lock.
    d_->conn->ReadTogether([&] {
        d_->CurrentLadder();
        const std::shared_ptr<const detail::Ladder> l = d_->ladder;
        const int64_t n = l->count;
        if (n <= 0 || l->rids.empty())
            return;
        const int64_t offset = std::min<int64_t>(n - 1, int64_t(percent * double(n) / 100.0));
        size_t rung = size_t(std::max<int64_t>(0, l->RungAt(offset)));
        // Read into a row kept for the jumps, whose buffers the current row's trade places with.
        Row& r = d_->walk.jumpRow;
        // A rung that is only a mark: the first row after it; a rung deleted by another connection
        // (before the ladder is found out of date): the one before it.
        while (true) {
            if (l->gone[rung]) {
                std::vector<Row> next = d_->Neighbours(d_->RungRow(rung), 1, 1);
                if (!next.empty()) {
                    r = std::move(next.front());
                    break;
                }
            } else if (d_->LoadByRid(l->rids[rung], r)) {
                break;
            }
            if (rung == 0)
                return;
            --rung;
        }
        d_->Recycle(d_->walk.ahead, 0);
        d_->noMatch = false;
        swap(d_->cur, r);
        d_->Landed();
    });
}

} // namespace db
