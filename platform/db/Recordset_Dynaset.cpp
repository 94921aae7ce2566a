// Dynasets and snapshots: moves over the key set fixed at opening, the rows of a dynaset read a
// window at a time.
#include "platform/db/RecordsetImpl.h"

#include <algorithm>
#include <bit>
#include <sqlite3.h>

namespace db {

using detail::CoarseMs;
using detail::kMaxWindow;
using detail::kWindow;
using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

bool Recordset::Impl::LandAt(int64_t i, int dir) {
    if (snap) {
        // The copied row goes into the current row's buffers.
        cur.rid = i;
        cur.v = (*snap)[size_t(i)];
        cur.raw.clear();
        cur.bytes.clear();
        cur.keyReady = false;
        index = i;
        Landed();
        return true;
    }
    // The window's row is lent to `cur` rather than copied, and the row lent before goes back
    // to its place.
    const int64_t rid = (*keys)[size_t(i)];
    if (winLent >= 0 && winLent == i - winLo && cur.rid == rid && InWindow(i)) {
        index = i; // `cur` holds that row already
        LandedAt(winStamp, winWrites);
        return true;
    }
    // A window read again drops the lent place and leaves `cur` as it is: a failed read keeps
    // the current record whole.
    if (!InWindow(i)) {
        LoadWindow(i, dir);
    } else {
        ReturnLent();
        if (winStale)
            LoadWindow(i, dir);
    }
    const size_t slot = size_t(i - winLo);
    if (!winHas[slot])
        return false; // deleted since the dynaset was built: passed over
    index = i;
    swap(cur, win[slot]);
    winLent = int64_t(slot);
    LandedAt(winStamp, winWrites); // the window was read or checked just now
    return true;
}

void Recordset::Impl::ReturnLent() {
    if (winLent < 0)
        return;
    const size_t slot = size_t(winLent);
    winLent = -1;
    // `win[slot]` holds the buffers `cur` had before; `cur` holds the slot's row unless something
    // else landed since (a bookmark, a row read again), in which case the window is read again.
    if (slot < win.size() && cur.rid == (*keys)[size_t(winLo) + slot])
        swap(cur, win[slot]);
    else
        winStale = true;
}

bool Recordset::Impl::InWindow(int64_t i) {
    return !winStale && i >= winLo && i < winLo + int64_t(win.size()) &&
           StillValid(winStamp, winWrites, winVersion, winChecked);
}

void Recordset::Impl::LoadWindow(int64_t i, int dir) {
    MaybeNarrow();
    const int64_t n = Size();
    const bool onward = !win.empty() && (dir > 0 ? i == winLo + int64_t(win.size()) : i == winLo - 1);
    winSize = readAhead > 0 ? readAhead : onward ? std::min(kMaxWindow, winSize * 2) : kWindow;
    const int64_t lo = dir > 0 ? i : std::max<int64_t>(0, i - winSize + 1);
    const int64_t hi = dir > 0 ? std::min<int64_t>(n, i + winSize) : i + 1;
    conn->BeforeRead();
    detail::Sql& sql = WindowSql(winSize);
    Stmt s = conn->Prepare(sql.text, sql.slot);
    winAt.clear();
    for (int64_t j = lo; j < hi; ++j) {
        const int64_t rid = (*keys)[size_t(j)];
        winAt.emplace_back(rid, size_t(j - lo));
        sqlite3_bind_int64(s.get(), int(j - lo) + 1, rid);
    }
    std::sort(winAt.begin(), winAt.end());
    // The slot lent to `cur` is refilled like the others; `cur` keeps its row.
    winLent = -1;
    winStale = false;
    win.resize(size_t(hi - lo));
    winHas.assign(size_t(hi - lo), 0);
    winLo = lo;
    // The rows come in row-id order as a rule: the place of each is looked for from the last one
    // found on, and by a search only when the order differs. Each row is read into its place.
    auto at = winAt.begin();
    while (s.Step()) {
        const int64_t rid = sqlite3_column_int64(s.get(), 0);
        if (at != winAt.begin() && (at == winAt.end() || at->first > rid))
            at = std::lower_bound(winAt.begin(), at, std::pair<int64_t, size_t>(rid, 0));
        while (at != winAt.end() && at->first < rid)
            ++at;
        if (at == winAt.end() || at->first != rid)
            continue;
        ReadRow(s.get(), win[at->second]);
        winHas[at->second] = 1;
        ++at;
    }
    winStamp = conn->LocalStamp();
    winWrites = conn->FileWrites();
    winVersion = sqlite3_get_autocommit(conn->Handle()) ? conn->DataVersion() : -1;
    winChecked = CoarseMs();
}

// One text per window size, so that the statement cache holds a handful of them; places left
// unbound are Null and match nothing.
detail::Sql& Recordset::Impl::WindowSql(int size) {
    auto text = [&] {
        QString marks;
        for (int j = 1; j <= size; ++j)
            marks += (j > 1 ? QStringLiteral(",?") : QStringLiteral("?")) + QString::number(j);
        return QStringLiteral("SELECT %1 FROM %2 WHERE \"_rid\" IN (%3)")
            .arg(selectList, QuoteId(table.name), marks)
            .toUtf8();
    };
    if (size % kWindow != 0 || !std::has_single_bit(unsigned(size / kWindow))) {
        if (fixedWindowSize != size) {
            fixedWindowSql.Set(text());
            fixedWindowSize = size;
        }
        return fixedWindowSql;
    }
    const int slot = std::countr_zero(unsigned(size / kWindow));
    if (windowSql[size_t(slot)].IsEmpty())
        windowSql[size_t(slot)].Set(text());
    return windowSql[size_t(slot)];
}

void Recordset::Impl::SetStep(int64_t from, int dir) {
    for (int64_t i = from; i >= 0 && i < Size(); i += dir)
        if (LandAt(i, dir))
            return;
    pos = dir > 0 ? Pos::After : Pos::Before;
    index = dir > 0 ? Size() : -1;
    (dir > 0 ? eof : bof) = true;
    if (Size() == 0)
        bof = eof = true;
}

} // namespace db
