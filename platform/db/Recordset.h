#pragma once
#include "platform/db/Field.h"
#include "platform/db/Schema.h"

#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace db {

namespace detail {
class Connection;
}
class Database;
struct WriteFilter;

enum RecordsetType { dbOpenTable = 1, dbOpenDynaset = 2, dbOpenSnapshot = 4 };
enum EditMode { dbEditNone = 0, dbEditInProgress = 1, dbEditAdd = 2 };

// A cursor over a table (live, in the order of an index), a dynaset (a fixed set of rows of one
// table, read live) or a snapshot (a copy of a query's result). No statement stays open between
// two calls, so an idle recordset holds no lock on its file.
class Recordset : public std::enable_shared_from_this<Recordset> {
public:
    ~Recordset();
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    int Type() const { return kind_; }
    const QString& Name() const { return name_; }
    bool Updatable() const;
    bool Restartable() const { return kind_ != dbOpenTable; }

    // Navigation. EOF is a macro of the C library, hence the underscore.
    bool BOF() const;
    bool EOF_() const;
    bool NoMatch() const;
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    void Move(int32_t rows);

    // Table-type recordsets: the current index (by name, without regard to case; 3800 when the
    // table has none of that name) and seeks on its first keys with "=", ">=", ">", "<=", "<".
    QString Index() const;
    void SetIndex(const QString& name);
    void Seek(const QString& comparison, const QVariantList& keys);
    template <class... K> void Seek(const QString& comparison, const K&... keys) {
        Seek(comparison, QVariantList{QVariant::fromValue(keys)...});
    }

    // Criteria: terms joined by AND, each `Field op value` with op among = <> < <= > >= LIKE, or
    // `Field IS [NOT] NULL`; values are "?" / "?N" placeholders bound from `params`, numbers or
    // 'single-quoted' texts. Texts compare as the indexes do.
    void FindFirst(const QString& criteria, const QVariantList& params = {});
    void FindNext(const QString& criteria, const QVariantList& params = {});
    void FindLast(const QString& criteria, const QVariantList& params = {});
    void FindPrevious(const QString& criteria, const QVariantList& params = {});

    // Editing.
    void AddNew();
    void Edit();
    // An edit of the row of id `rowId` of this recordset's table, read by another pass over the
    // table (Database::ReadRows selecting "_rid"): the cursor and its rows read ahead stay where
    // they are. Update writes it as after Edit, 3167 when the row is gone.
    void EditRow(int64_t rowId);
    void Update();
    void CancelUpdate();
    void Delete();
    int EditMode() const { return editMode_; }
    QString LastModified() const;

    // Fields of the current record.
    int FieldCount() const { return int(fields_.size()); }
    Field& Fields(int ordinal);
    Field& Fields(const QString& name);
    Field& operator[](const QString& name) { return Fields(name); }
    Field& operator[](int ordinal) { return Fields(ordinal); }
    bool HasField(const QString& name) const;

    // Rows each read of the file fetches at once from now on: a fixed number (a grid's page, so that
    // filling it costs one read of that many rows), or 0 to let the recordset adapt its read-ahead
    // to the moves that follow.
    void SetReadAhead(int rows);
    // Rows read from the file by this recordset since it opened.
    uint64_t RowsRead() const;

    int32_t RecordCount();
    // The record count when it is below `limit`, else `limit`: a table whose count is not kept yet
    // counts no further than `limit` rows, so that a range bounded anyway costs the same on a
    // table of any size.
    int32_t RecordCountUpTo(int32_t limit);
    QString Bookmark() const;
    // The bookmark of the row the cursor stands on as it last read it, without reading the row
    // again to see whether a write since has deleted it: for a place kept only to come back to,
    // which SetBookmark checks (3167 when it is gone). 3021 without a current record.
    QString BookmarkAsRead() const;
    void SetBookmark(const QString& bookmark);
    // Dynasets and snapshots only (3251 on a table): 0-based position, -1 without current record.
    int32_t AbsolutePosition() const;
    void SetAbsolutePosition(int32_t position);
    // The position of the current record in the recordset's order on every kind, for grids bound
    // to a recordset: on a table, in the order of the current index, found from the rungs of the
    // percent positions and a walk of at most 1/1024 of the table. 0-based, -1 without current
    // record; setting a position outside the recordset raises 3001.
    int32_t OrderPosition();
    void SetOrderPosition(int32_t position);
    double PercentPosition();
    void SetPercentPosition(double percent);

    void Requery();
    std::shared_ptr<Recordset> Clone();
    void Close();
    bool IsOpen() const { return !closed_; }

    // Used by the database and by fields.
    struct Impl;

private:
    friend class Database;
    friend class Field;
    friend class RowWriter;
    Recordset();

    static std::shared_ptr<Recordset> OpenTable(std::shared_ptr<detail::Connection> conn, const TableInfo& t,
                                                bool readOnly, int kind, const QString& where,
                                                const QVariantList& params, const QString& orderBy);
    static std::shared_ptr<Recordset> OpenSnapshot(std::shared_ptr<detail::Connection> conn,
                                                   const QString& sql, const QVariantList& params);
    void InitFields();
    void SetFilter(std::shared_ptr<const WriteFilter> filter);
    void CheckWriteAllowed() const;
    // Inline (RecordsetImpl.h): every move and field read of a walk checks it.
    inline void CheckOpen() const;
    void RequireCurrent() const;
    // The value of the pending edit or of the current record, valid until the next move or
    // change of the recordset.
    const QVariant& CurrentValue(int index) const;
    void SetBufferValue(int index, const QVariant& v);
    void AppendChunkTo(int index, const QVariant& data);
    const QVariant& LoadedValue(int index) const;

    int kind_ = dbOpenTable;
    QString name_;
    bool closed_ = false;
    int editMode_ = dbEditNone;
    // The row last added or changed; its bookmark is written out only when asked for.
    std::optional<int64_t> lastModified_;
    std::vector<Field> fields_;
    std::unique_ptr<Impl> d_;
};

using RecordsetPtr = std::shared_ptr<Recordset>;

} // namespace db
