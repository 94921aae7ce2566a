/*
 * Hands the lines read while a sheet is laid out over to the pricing of the same task, sparing it
 * a second query. One shared handover holds them: a start clears it and marks the database, each
 * row read is appended, the end makes it ready only if every line was plain, and a take consumes
 * it. The take is refused when the task differs, the mark no longer matches or the stored line
 * count disagrees.
 */
#include "quotewin/environment/LaidLines.h"

#include "platform/db/Database.h"
#include "quotewin/environment/EnvironFigures_Walk.h"
#include "quotewin/environment/SheetLineValues.h"

#include <algorithm>

namespace ForMainOnly::Recalc {

namespace {

struct Handover {
    QString task;
    bool reading = false;
    // Every line read so far is of the key's very spelling, with a plain number above the last one.
    bool plain = false;
    bool ready = false;
    std::vector<LineValues> lines;
    LineValues::Texts texts;
    EnvironFigures::RowsMark mark;

    void Clear() {
        reading = plain = ready = false;
        lines.clear();
    }
};

Handover& Laid() {
    static Handover handover;
    return handover;
}

} // namespace

// The names returned go after the caller's own `count` columns. `at` gets the position of the
// row's id, then one per ordinal: with a count of 5 the id is at 5 and the first field the caller
// lacks at 5 + 2 - 1 = 6.
QStringList LaidLineColumns(db::Recordset& minute, const std::vector<int>& columnOf, int count,
                            std::vector<int>& at) {
    QStringList names = {QStringLiteral("\"_rid\"")};
    at = {count};
    for (int ordinal : LineValues::Ordinals()) {
        const int own = ordinal < int(columnOf.size()) ? columnOf[size_t(ordinal)] : -1;
        if (own < 0)
            names << QLatin1Char('"') + minute.Fields(ordinal).Name() + QLatin1Char('"');
        at.push_back(own >= 0 ? own : count + int(names.size()) - 1);
    }
    return names;
}

void StartLaidLines(const QString& task, int count, db::Database& database) {
    Handover& h = Laid();
    h.Clear();
    h.task = task;
    // Marked before the read: a write during it or after it refuses the handover.
    h.reading = h.plain = h.mark.Take(database);
    h.lines.reserve(size_t(std::max(count, 0)));
}

void LaidLineRead(const db::RowView& row, const std::vector<int>& at) {
    Handover& h = Laid();
    // After one unfit line nothing more is stored, and the end discards the whole set rather than
    // hand over a part.
    if (!h.reading || !h.plain)
        return;
    LineValues& line = h.lines.emplace_back();
    line.rowId = int64_t(row.Number(at[0]));
    line.ReadFrom(row, at.data() + 1, h.texts);
    const LineValues::Value& key = line[F::TaskIndex];
    const LineValues::Value& number = line[F::LineNumber];
    const bool rising =
        h.lines.size() < 2 || number.number > h.lines[h.lines.size() - 2][F::LineNumber].number;
    if (key.null || key.text != h.task || number.null || number.number < 1 || !rising)
        h.plain = false;
}

void EndLaidLines() {
    Handover& h = Laid();
    h.ready = h.reading && h.plain;
    h.reading = false;
    if (!h.ready)
        h.Clear();
}

void DropLaidLines() {
    Laid().Clear();
}

// `lines` changes only on success; the handover is emptied either way, so a second take fails
// until another read has ended.
bool TakeLaidLines(db::Database& database, const QString& task, std::vector<LineValues>& lines) {
    Handover& h = Laid();
    const bool ready = h.ready && h.task == task;
    h.ready = false;
    EnvironFigures::RowsMark now;
    bool taken = ready && now.Take(database) && h.mark.SameLines(now);
    if (taken) {
        // The lay's query reads these rows, up to as many as its sheet shows: none was left out.
        int64_t stored = -1;
        database.ReadRows(
            QStringLiteral("SELECT count(*) FROM Minute WHERE TaskIndex = ?1 AND LineNumber > 0"), {task},
            [&](const db::RowView& row) { stored = int64_t(row.Number(0)); });
        taken = stored == int64_t(h.lines.size());
    }
    if (taken)
        lines = std::move(h.lines);
    h.Clear();
    return taken;
}

} // namespace ForMainOnly::Recalc
