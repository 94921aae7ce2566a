// The edit buffer: AddNew and Edit fill it, Update writes it (checking what the engine refuses
// before any SQL runs), CancelUpdate drops it; and Delete.
#include "platform/db/Recordset.h"

#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/RecordsetImpl.h"
#include "platform/db/Values.h"

#include <algorithm>
#include <sqlite3.h>

namespace db {

using detail::Pos;
using detail::QuoteId;
using detail::Row;
using detail::Stmt;

bool Recordset::Impl::IsKey(int field) const {
    for (int c : sel.keyCols)
        if (c == field)
            return true;
    return false;
}

void Recordset::SetBufferValue(int i, const QVariant& v) {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    QVariant stored = ConvertForField(d_->table.fields[size_t(i)], v);
    d_->edit.buf[size_t(i)] = stored;
    d_->edit.dirty[size_t(i)] = 1;
}

void Recordset::AppendChunkTo(int i, const QVariant& data) {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    const FieldInfo& f = d_->table.fields[size_t(i)];
    if (!IsLargeType(f.type))
        Raise(err::TypeMismatch);
    QVariant current = d_->edit.chunkStarted[size_t(i)] ? d_->edit.buf[size_t(i)] : QVariant();
    QVariant next;
    const bool bytes = data.typeId() == QMetaType::QByteArray;
    if (IsNull(current)) {
        next = data;
    } else if ((current.typeId() == QMetaType::QByteArray) != bytes) {
        Raise(err::ConversionError, f.name);
    } else if (bytes) {
        next = current.toByteArray() + data.toByteArray();
    } else {
        next = current.toString() + data.toString();
    }
    SetBufferValue(i, next);
    d_->edit.chunkStarted[size_t(i)] = 1;
}

void Recordset::SetFilter(std::shared_ptr<const WriteFilter> filter) {
    d_->filter = std::move(filter);
}

void Recordset::CheckWriteAllowed() const {
    if (!Updatable() || (d_->filter && d_->filter->refuseAll))
        Raise(err::ReadOnly);
}

void Recordset::AddNew() {
    CheckOpen();
    CheckWriteAllowed();
    const size_t n = d_->table.fields.size();
    d_->edit.buf.assign(n, QVariant());
    for (size_t i = 0; i < n; ++i)
        d_->edit.buf[i] = DefaultValueOf(d_->table.fields[i]);
    d_->edit.dirty.assign(n, 1);
    d_->edit.chunkStarted.assign(n, 0);
    d_->edit.editDetached = false;
    editMode_ = dbEditAdd;
}

void Recordset::Edit() {
    CheckOpen();
    CheckWriteAllowed();
    RequireCurrent();
    EditRow(d_->cur.rid);
    d_->edit.editDetached = false;
}

void Recordset::EditRow(int64_t rowId) {
    CheckOpen();
    CheckWriteAllowed();
    const size_t n = d_->table.fields.size();
    // Only the changed fields of the buffer are read: the others keep whatever they held, so that
    // a walk editing a wide row line after line does not clear it each time.
    d_->edit.buf.resize(n);
    d_->edit.dirty.assign(n, 0);
    d_->edit.chunkStarted.assign(n, 0);
    d_->edit.editRid = rowId;
    d_->edit.editDetached = true;
    editMode_ = dbEditInProgress;
}

void Recordset::CancelUpdate() {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    editMode_ = dbEditNone;
}

void Recordset::Update() {
    CheckOpen();
    if (editMode_ == dbEditNone)
        Raise(err::UpdateWithoutEdit);
    CheckWriteAllowed();
    const TableInfo& t = d_->table;
    const bool adding = editMode_ == dbEditAdd;
    if (!adding && d_->filter && !d_->filter->protectedFields.isEmpty())
        for (size_t i = 0; i < t.fields.size(); ++i)
            if (d_->edit.dirty[i] && d_->filter->Protects(t.name, t.fields[i].name))
                Raise(err::ReadOnly, t.fields[i].name);
    // The engine's refusals, before any SQL: Null in a required or primary field, "" where the
    // field refuses it.
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (!d_->edit.dirty[i])
            continue;
        const FieldInfo& f = t.fields[i];
        const QVariant& v = d_->edit.buf[i];
        if (IsNull(v) && f.required)
            Raise(err::RequiredNull, f.name);
        if (!f.allowZeroLength && IsTextType(f.type) && v.typeId() == QMetaType::QString &&
            v.toString().isEmpty())
            Raise(err::ZeroLength, f.name);
    }
    for (const IndexInfo& x : t.indexes) {
        if (!x.primary)
            continue;
        for (const QString& name : x.fields) {
            int i = t.FieldIndex(name);
            if (d_->edit.editDetached && !d_->edit.dirty[size_t(i)])
                continue; // a stored row's key field, which its table keeps filled
            QVariant v = d_->edit.dirty[size_t(i)] ? d_->edit.buf[size_t(i)] : (adding ? QVariant() : LoadedValue(i));
            if (IsNull(v))
                Raise(err::NullInIndex, name);
        }
    }
    auto& conn = d_->conn;
    // Judged before the write moves the change counter: the rows read ahead stay valid when only
    // non-key fields of the current row change.
    bool aheadWasValid = !adding && d_->AheadValid();
    if (aheadWasValid && d_->edit.editDetached)
        for (size_t i = d_->walk.aheadPos; i < d_->walk.ahead.size() && aheadWasValid; ++i)
            aheadWasValid = d_->walk.ahead[i].rid != d_->edit.editRid;
    conn->BeforeWrite();
    if (adding) {
        if (d_->edit.insertSql.IsEmpty()) {
            QString cols, marks;
            for (size_t i = 0; i < t.fields.size(); ++i) {
                cols += (i ? QStringLiteral(",") : QString()) + QuoteId(t.fields[i].name);
                marks += (i ? QStringLiteral(",") : QString()) + QStringLiteral("?%1").arg(i + 1);
            }
            d_->edit.insertSql.Set(
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(QuoteId(t.name), cols, marks).toUtf8());
        }
        Stmt s = conn->Prepare(d_->edit.insertSql.text, d_->edit.insertSql.slot);
        for (size_t i = 0; i < t.fields.size(); ++i)
            s.Bind(int(i) + 1, d_->edit.buf[i]);
        s.Run();
        const int64_t rid = sqlite3_last_insert_rowid(conn->Handle());
        conn->AfterWrite();
        lastModified_ = rid;
        if (d_->dyn.keys)
            d_->dyn.keys->push_back(rid);
        editMode_ = dbEditNone;
        return;
    }
    bool keyChanged = false;
    int changed = 0;
    for (size_t i = 0; i < t.fields.size(); ++i) {
        if (!d_->edit.dirty[i])
            continue;
        ++changed;
        keyChanged = keyChanged || d_->IsKey(int(i));
    }
    // Loops update the same fields row after row, or a few sets of them in turn: the statement text
    // is built once per set of changed fields, from the fields' parts quoted once (a walk over wide
    // records whose changed fields differ from one record to the next builds a text per record).
    auto& kept = d_->edit.updates;
    auto update = std::find_if(kept.begin(), kept.end(), [&](const auto& u) { return u.mask == d_->edit.dirty; });
    if (update == kept.end()) {
        std::vector<QByteArray>& pieces = d_->edit.setPieces;
        if (pieces.size() != t.fields.size()) {
            pieces.clear();
            for (const auto& f : t.fields)
                pieces.push_back(QuoteId(f.name).toUtf8() + " = ?");
            d_->edit.updateHead = "UPDATE " + QuoteId(t.name).toUtf8() + " SET ";
        }
        QByteArray sql = d_->edit.updateHead;
        int n = 0;
        for (size_t i = 0; i < t.fields.size(); ++i) {
            if (!d_->edit.dirty[i])
                continue;
            if (n)
                sql += ',';
            sql += pieces[i];
            sql += QByteArray::number(++n);
        }
        if (n == 0)
            sql += "\"_rid\" = \"_rid\""; // takes the write lock all the same
        sql += " WHERE \"_rid\" = ?";
        sql += QByteArray::number(n + 1);
        if (kept.size() >= detail::EditBuffer::kKeptUpdates)
            kept.pop_back();
        kept.insert(kept.begin(), {d_->edit.dirty, {}});
        kept.front().sql.Set(std::move(sql));
    } else if (update != kept.begin()) {
        std::rotate(kept.begin(), update, update + 1);
    }
    detail::Sql& text = kept.front().sql;
    Stmt s = conn->Prepare(text.text, text.slot);
    {
        int n = 0;
        for (size_t i = 0; i < t.fields.size(); ++i)
            if (d_->edit.dirty[i])
                s.Bind(++n, d_->edit.buf[i]);
        s.Bind(changed + 1, QVariant(qlonglong(d_->edit.editRid)));
    }
    if (s.Run() == 0)
        Raise(err::RecordDeleted);
    conn->AfterWrite();
    if (d_->pos == Pos::On && d_->cur.rid == d_->edit.editRid) {
        // The stored values are the buffer's: no need to read the row back.
        Row& r = d_->cur;
        if (keyChanged)
            d_->KeyOf(r); // built from the fields as read before some of them change below
        for (size_t i = 0; i < t.fields.size(); ++i) {
            if (!d_->edit.dirty[i])
                continue;
            const QVariant& v = d_->edit.buf[i];
            switch (t.fields[i].type) {
            case dbCurrency:
                r.v[i] = IsNull(v) ? QVariant() : QVariant(v.toDouble() / 10000.0);
                break;
            case dbBoolean:
            case dbByte:
            case dbInteger:
            case dbLong:
                r.v[i] = IsNull(v) && t.fields[i].type != dbBoolean ? QVariant() : QVariant(v.toInt());
                break;
            default:
                r.v[i] = v;
                break;
            }
            r.MarkLoaded(i);
            for (size_t k = 0; k < d_->sel.keyCols.size(); ++k)
                if (d_->sel.keyCols[k] == int(i))
                    r.key[k] = v;
        }
        d_->curStamp = conn->LocalStamp();
        d_->curWrites = conn->FileWrites();
        if (d_->TableWalk())
            d_->curMark = d_->MarkOfTableRows();
    } else if (!d_->edit.editDetached) {
        Row r;
        if (d_->LoadByRid(d_->edit.editRid, r))
            d_->Land(std::move(r));
    }
    if (aheadWasValid && !keyChanged)
        d_->SetAhead(std::move(d_->walk.ahead), d_->walk.aheadDir, d_->walk.aheadPos); // only this row changed
    lastModified_ = d_->edit.editRid;
    editMode_ = dbEditNone;
}

void Recordset::Delete() {
    CheckOpen();
    CheckWriteAllowed();
    RequireCurrent();
    editMode_ = dbEditNone;
    auto& conn = d_->conn;
    conn->BeforeWrite();
    Stmt s = conn->Prepare(QStringLiteral("DELETE FROM %1 WHERE \"_rid\" = ?1").arg(QuoteId(d_->table.name)));
    s.Bind(1, QVariant(qlonglong(d_->cur.rid)));
    if (s.Run() == 0)
        Raise(err::RecordDeleted);
    conn->AfterWrite();
    d_->pos = Pos::Deleted;
    d_->walk.ahead.clear();
}

QString Recordset::LastModified() const {
    return lastModified_ ? d_->BookmarkOf(*lastModified_) : QString();
}

} // namespace db
