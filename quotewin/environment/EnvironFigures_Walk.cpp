/*
 * Keeps the lines of a pricing walk in memory, grouped by task, and decides whether they still
 * match the file. A walk calls Start, then Begin and TextNumber while filling each task's lines,
 * then Seal, which records the state of the file in a RowsMark. Until Seal succeeds, Valid answers
 * false; afterwards it compares that mark with a newer one.
 */
#include "quotewin/environment/EnvironFigures_Walk.h"

#include "platform/db/Connection.h"
#include "platform/db/Database.h"

namespace EnvironFigures {

bool RowsMark::Take(db::Database& database) {
    const std::shared_ptr<db::detail::Connection>& c = database.Conn();
    if (!c)
        return false;
    connection = c;
    stamp = c->LocalStamp();
    // Asked of the file each time: the connection's kept answer may be a few milliseconds old.
    int read = 0;
    for (int64_t* to : {&version, &schema})
        database.ReadRows(to == &version ? QStringLiteral("PRAGMA data_version") : QStringLiteral("PRAGMA schema_version"),
                          {}, [&](const db::RowView& r) {
                              *to = int64_t(r.Number(0));
                              ++read;
                          });
    lines = c->TableChanges(QStringLiteral("Minute"));
    linesMark = c->MarkTableRows(lines);
    return read == 2;
}

bool RowsMark::Same(const RowsMark& other) const {
    // Locking the weak pointers means a closed connection never matches, even if a new one reuses
    // its address.
    const std::shared_ptr<db::detail::Connection> c = connection.lock();
    return c && c == other.connection.lock() && stamp == other.stamp && version == other.version &&
           schema == other.schema;
}

bool RowsMark::SameLines(const RowsMark& now) const {
    if (Same(now))
        return true;
    const std::shared_ptr<db::detail::Connection> c = connection.lock();
    // The stamp is left out here, since this connection's writes to other tables move it too; the
    // table's own mark decides instead.
    return c && lines && c == now.connection.lock() && now.version == version && now.schema == schema &&
           c->TableRowsUnchanged(lines, linesMark);
}

void WalkedLines::Start(bool withMakers, bool withFamilies, bool withUserFields) {
    Clear();
    makers = withMakers;
    families = withFamilies;
    userFields = withUserFields;
}

std::vector<WalkedLine>& WalkedLines::Begin(const QString& task) {
    // The reference lasts only until another task is added, as the hash may then move its values.
    std::vector<WalkedLine>& lines = tasks_[task];
    lines.clear();
    return lines;
}

void WalkedLines::Seal(db::Database& database) {
    sealed_ = mark_.Take(database);
    if (!sealed_)
        tasks_.clear();
}

int WalkedLines::TextNumber(const db::RowView& row, int column, int list) {
    std::string_view bytes;
    QByteArray other;
    const size_t l = size_t(list);
    const bool text = row.Utf8(column, bytes);
    // A repeat of the column's previous text skips the hash lookup; -1 means there is no previous
    // text to compare with.
    if (text && lastNumber_[l] >= 0 && bytes == lastBytes_[l])
        return lastNumber_[l];
    lastNumber_[l] = -1;
    if (!text) {
        // A Null, or a value that is no text, read as RowView::Text reads it.
        other = row.Text(column).toUtf8();
        bytes = std::string_view(other.constData(), size_t(other.size()));
    }
    int number = 0;
    const auto found = numbers_.find(bytes);
    if (found != numbers_.end()) {
        number = found->second;
    } else {
        // The number is the text's index in texts_, so both containers must grow together.
        number = int(texts_.size());
        texts_.push_back(text ? QString::fromUtf8(bytes.data(), qsizetype(bytes.size())) : row.Text(column));
        numbers_.emplace(std::string(bytes), number);
    }
    if (text) {
        lastBytes_[l].assign(bytes);
        lastNumber_[l] = number;
    }
    return number;
}

void WalkedLines::Clear() {
    // The remembered numbers must go with texts_, or a repeated text would return an index into an
    // emptied list.
    lastNumber_ = {-1, -1, -1};
    numbers_.clear();
    texts_.clear();
    tasks_.clear();
    mark_ = RowsMark();
    sealed_ = false;
}

WalkedLines& LastWalk() {
    static WalkedLines walk;
    return walk;
}

} // namespace EnvironFigures
