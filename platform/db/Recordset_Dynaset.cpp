// Dynasets and snapshots: moves over the key set fixed at opening, the rows of a dynaset read a
// window at a time.
#include "platform/db/KeySetTable.h"
#include "platform/db/RecordsetImpl.h"

#include <algorithm>
#include <sqlite3.h>

namespace db {

using detail::CoarseMs;
using detail::kWindow;
using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

bool Recordset::Impl::LandAt(int64_t i, int dir) {
    if (dyn.snap) {
        // The copied row goes into the current row's buffers.
        cur.rid = i;
        cur.v = (*dyn.snap)[size_t(i)];
        cur.raw.clear();
        cur.bytes.clear();
        cur.keyReady = false;
        index = i;
        Landed();
        return true;
    }
    // The window's row is lent to `cur` rather than copied, and the row lent before goes back
    // to its place.
    const int64_t rid = (*dyn.keys)[size_t(i)];
    if (dyn.winLent >= 0 && dyn.winLent == i - dyn.winLo && cur.rid == rid && InWindow(i)) {
        index = i; // `cur` holds that row already
        LandedAt(dyn.winStamp, dyn.winWrites);
        return true;
    }
    // A window read again drops the lent place and leaves `cur` as it is: a failed read keeps
    // the current record whole.
    if (!InWindow(i)) {
        LoadWindow(i, dir);
    } else {
        ReturnLent();
        if (dyn.winStale)
            LoadWindow(i, dir);
    }
    const size_t slot = size_t(i - dyn.winLo);
    if (!dyn.winHas[slot])
        return false; // deleted since the dynaset was built: passed over
    index = i;
    swap(cur, dyn.win[slot]);
    dyn.winLent = int64_t(slot);
    LandedAt(dyn.winStamp, dyn.winWrites); // the window was read or checked just now
    return true;
}

void Recordset::Impl::ReturnLent() {
    if (dyn.winLent < 0)
        return;
    const size_t slot = size_t(dyn.winLent);
    dyn.winLent = -1;
    // `win[slot]` holds the buffers `cur` had before; `cur` holds the slot's row unless something
    // else landed since (a bookmark, a row read again), in which case the window is read again.
    if (slot < dyn.win.size() && cur.rid == (*dyn.keys)[size_t(dyn.winLo) + slot])
        swap(cur, dyn.win[slot]);
    else
        dyn.winStale = true;
}

bool Recordset::Impl::InWindow(int64_t i) {
    return !dyn.winStale && i >= dyn.winLo && i < dyn.winLo + int64_t(dyn.win.size()) &&
           StillValid(dyn.winStamp, dyn.winWrites, dyn.winVersion, dyn.winChecked);
}

void Recordset::Impl::LoadWindow(int64_t i, int dir) {
    MaybeNarrow();
    const int64_t n = Size();
    const bool onward = !dyn.win.empty() && (dir > 0 ? i == dyn.winLo + int64_t(dyn.win.size()) : i == dyn.winLo - 1);
    dyn.winSize = readAhead > 0 ? readAhead : onward ? std::min(MaxBatch(), dyn.winSize * 2) : kWindow;
    const int64_t lo = dir > 0 ? i : std::max<int64_t>(0, i - dyn.winSize + 1);
    const int64_t hi = dir > 0 ? std::min<int64_t>(n, i + dyn.winSize) : i + 1;
    conn->BeforeRead();
    detail::Sql& sql = WindowSql();
    Stmt s = conn->Prepare(sql.text, sql.slot);
    // The key set outlives the statement, which is unbound when it goes out of scope.
    sqlite3_bind_pointer(s.get(), 1, dyn.keys.get(), detail::kKeySetPointer, nullptr);
    sqlite3_bind_int64(s.get(), 2, lo);
    sqlite3_bind_int64(s.get(), 3, hi);
    // The slot lent to `cur` is refilled like the others; `cur` keeps its row.
    dyn.winLent = -1;
    dyn.winStale = false;
    dyn.win.resize(size_t(hi - lo));
    dyn.winHas.assign(size_t(hi - lo), 0);
    dyn.winLo = lo;
    // Each row comes with its place in the key set, after the selected fields; a row deleted
    // since does not come.
    const int placeColumn = int(sel.smallFields.size()) + 1;
    while (s.Step()) {
        const auto slot = size_t(sqlite3_column_int64(s.get(), placeColumn) - lo);
        ReadRow(s.get(), dyn.win[slot]);
        dyn.winHas[slot] = 1;
    }
    dyn.winStamp = conn->LocalStamp();
    dyn.winWrites = conn->FileWrites();
    dyn.winVersion = conn->OwnTransaction() ? -1 : conn->DataVersion();
    dyn.winChecked = CoarseMs();
}

// The selected fields of the rows at the positions [?2, ?3) of the key set bound as ?1, in the
// key set's order, each with its place; one text serves every window size.
detail::Sql& Recordset::Impl::WindowSql() {
    if (dyn.windowSql.IsEmpty()) {
        QString columns = QStringLiteral("m.\"_rid\"");
        for (int f : sel.smallFields)
            columns += QStringLiteral(",m.") + QuoteId(table.fields[size_t(f)].name);
        dyn.windowSql.Set(QStringLiteral("SELECT %1,k.\"place\" FROM zx6_keyset(?1,?2,?3) AS k CROSS JOIN %2 AS m "
                                     "ON m.\"_rid\"=k.\"rid\"")
                          .arg(columns, QuoteId(table.name))
                          .toUtf8());
    }
    return dyn.windowSql;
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
