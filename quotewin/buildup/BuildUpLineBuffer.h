#pragma once
#include "platform/db/RowInserter.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <vector>

namespace db {
class Database;
}

// Build-up lines kept in the buffer database (GLBUFFER.TMP) under a key: the copy buffer and the
// glossary entries, which outlive the quotations and the program's runs. Under its key a buffer
// holds lines 1..n in their sheet order and a header line 0 with their count and sums; the
// glossary's titles are the rows of one more key, a row per entry. No widget here: the edit
// commands, the glossary window and the tests use it alike.
//
// Every write runs in one transaction of the buffer's workspace, so a failed one leaves the buffer
// as it was. The quotation's lines come from its working file attached to the buffer's connection
// (what the file holds, which is what the window's undo point started from); they go back into the
// quotation through the window's own connection, inside its undo point. The window's connection
// never reads the buffer file: a read of it would hold the file for as long as the undo point
// lives, and no other window could copy lines meanwhile.
class BuildUpLineBuffer {
public:
    static const QString CopyKey;
    static const QString GlossaryTitlesKey;
    static constexpr int GlossaryEntries = 100;
    // "GLOSSARY------07"; entry 100 has a key of its own of sixteen characters, "GLOSSARY-----100".
    static QString GlossaryKey(int entry);

    explicit BuildUpLineBuffer(db::Database& buffer) : buffer_(buffer) {}

    // Lines first..last of `task` in the quotation file at `quotationPath` become lines 1..n under
    // `key`, replacing its former content, with the header line (n, the three sums, "RECALC!" when
    // the sheet was marked for recalculation) and, for a glossary entry, its title row. Rows left
    // under the task's own key go first. n is returned.
    int32_t Write(const QString& key, const QString& quotationPath, const QString& task, int32_t first,
                  int32_t last, bool markedForRecalc, int glossaryEntry = 0);
    // The same in two steps, for a cut whose lines leave the quotation in between: the lines kept
    // under the task's own key (Stage), then made the buffer under `key` (Store) once the quotation
    // let them go, or dropped again (Unstage) when it did not. The key's content changes in Store
    // only.
    int32_t Stage(const QString& quotationPath, const QString& task, int32_t first, int32_t last);
    void Store(const QString& task, const QString& key, bool markedForRecalc, int glossaryEntry = 0);
    void Unstage(const QString& task);
    // Rows under the key of a task of a quotation, which no buffer is meant to hold.
    void RemoveRowsOf(const QString& task);

    // n: the highest line under the key below line 10000, 0 when it holds none.
    int32_t Count(const QString& key) const;
    // Lines 1..upTo of the key in order, read with the fields that the quotation's table shares
    // with the buffer's by name (an older layout keeps its defaults for the others).
    struct Lines {
        QString columns; // quoted, joined by ", "
        std::vector<int32_t> numbers;
        db::CarriedRows values; // the columns' values, a row per number
    };
    Lines Read(const QString& key, int32_t upTo, db::Database& quotation) const;
    // Buffer line j written as line at + j - 1 of `task`, gaps kept, in the caller's transaction;
    // the lines of the first `numbers` only.
    static void Paste(db::Database& quotation, const QString& task, int32_t at, const Lines& lines);

    // A glossary entry emptied: its lines gone and its title row cleared, together.
    void EraseGlossaryEntry(int entry);

private:
    void WriteHeader(const QString& key, bool markedForRecalc);
    void WriteTitle(const QString& key, int entry);

    db::Database& buffer_;
};
