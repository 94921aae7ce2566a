#pragma once
#include "platform/db/Database.h"
#include "platform/db/LockFile.h"

#include <QMap>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

// The engine of the desktop databases: workspaces, opening and creating files with the
// multi-user rules, transactions that span a workspace, compaction, and the file operations that
// must respect open databases.
namespace db {

namespace detail {
struct WorkspaceState;
}

inline const QString dbLangGeneral = QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0");
// CreateDatabase / CompactDatabase options.
inline constexpr int dbVersion20 = 16;
inline constexpr int dbVersion30 = 32;

class Workspace : public std::enable_shared_from_this<Workspace> {
public:
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const QString& Name() const;
    const QString& UserName() const { return user_; }

    // Windows paths, mapped through the file layer; the Native forms take native paths.
    // 3024 missing file, 3044 bad path, 3045 in use by this process, 3356 by another process,
    // 3051 not writable, 3343 not a database of ours.
    DatabasePtr OpenDatabase(const QString& path, bool exclusive = false, bool readOnly = false);
    DatabasePtr OpenDatabaseNative(const QString& nativePath, bool exclusive = false, bool readOnly = false);
    // A file opened read-only to read a few of its tables (the stored workbook of another
    // quotation): the catalogue's entry of each table is checked against the stored table when the
    // table is first used, rather than every entry at the opening. A table whose entry does not
    // match is refused as damaged (3049) when it is used, a walk over all the tables checks them
    // all, and a catalogue without its database row or with a table twice is refused at once.
    // Files opened to be written are always checked whole at the opening; a read-only opening that
    // shares a connection opened this way has its tables checked as they are used, like it.
    DatabasePtr OpenDatabaseToRead(const QString& path, bool exclusive = false);
    DatabasePtr OpenDatabaseToReadNative(const QString& nativePath, bool exclusive = false);
    // The new file is returned open, exclusively. 3204 when it exists, 3001 for another locale.
    // `fileName` of `folder`, for names that come from data: 3044 unless it is a bare file name
    // (no separator, no "..", no control character, no leading dot) that resolves inside the folder.
    DatabasePtr OpenDatabaseInFolder(const QString& folder, const QString& fileName, bool exclusive = false,
                                     bool readOnly = false);
    DatabasePtr OpenDatabaseInFolderNative(const QString& nativeFolder, const QString& fileName,
                                           bool exclusive = false, bool readOnly = false);
    DatabasePtr CreateDatabase(const QString& path, const QString& locale, int options = dbVersion30);
    DatabasePtr CreateDatabaseNative(const QString& nativePath, const QString& locale,
                                     int options = dbVersion30);

    // Up to five nested levels (3003 beyond); Commit/Rollback without a transaction raise 3034.
    void BeginTrans();
    // The outermost level taken for writing from its first statement on each file, as SQLite's
    // BEGIN IMMEDIATE does: a file shared with other programs is read and written under one hold,
    // and a writer already at work is met at once (a locking error after the busy wait) instead
    // of at the first write, when the reads made meanwhile could no longer be trusted.
    void BeginImmediateTrans();
    void CommitTrans();
    void Rollback();
    void CommitAll();
    bool InTransaction() const;
    int TransactionLevel() const;

    int DatabaseCount() const;
    DatabasePtr Databases(int i) const;
    // Rolls back a pending transaction, commits implicit writes and closes every database.
    void Close();

    // For the engine.
    Workspace(QString name, QString user);
    const std::shared_ptr<detail::WorkspaceState>& State() const { return state_; }

private:
    void CheckOpen() const;
    DatabasePtr OpenNative(const QString& nativePath, bool exclusive, bool readOnly, bool checkOnUse);
    std::vector<std::shared_ptr<detail::Connection>> LiveConnections() const;

    std::shared_ptr<detail::WorkspaceState> state_;
    QString user_;
    std::vector<std::weak_ptr<Database>> databases_;
};

using WorkspacePtr = std::shared_ptr<Workspace>;

struct CopyOptions {
    bool byPosition = false;    // field n to field n; otherwise by name
    bool skipUnknown = false;   // by name: ignore source fields the target lacks (else 3127)
    bool nullToDefault = false; // Null takes the target field's default...
    QStringList nullKept;       // ...except in these target fields
    QVariantMap overrides;      // target field -> value forced on every row
    QString where;              // condition on the source rows, with its parameters
    QVariantList params;
    QString orderBy; // default: storage order
};

// What a repair found and did.
struct RepairReport {
    bool damaged = false; // the source failed its integrity check: rows were salvaged one by one
    int64_t rowsCopied = 0;
    int64_t rowsSkipped =
        0; // rows unreadable or missing where the file is damaged, or breaking a unique index
    QStringList tablesLost; // tables whose definition could not be carried over
    // The warning the caller shows after a salvage (3049), 0 after a clean compaction.
    int32_t Warning() const { return damaged ? 3049 : 0; }
};

// While a scope lives, long statements (filters over large tables, bulk updates, copies,
// compactions) call `poll` about every 10,000 steps of the engine, so that the windows can repaint;
// `poll` answers true to stop the work, which then fails with 3059 and leaves nothing half-done.
// A write inside an explicit transaction is never stopped half-way: SQLite would drop the whole
// transaction with it, so such a statement runs to its end. `poll` must not use the databases.
// Scopes nest; the innermost one polls.
namespace detail {
bool PollProgressScope();
}

class ProgressScope {
public:
    explicit ProgressScope(std::function<bool()> poll);
    ~ProgressScope();
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    friend bool detail::PollProgressScope();
    std::function<bool()> poll_;
    ProgressScope* outer_;
    int64_t lastPoll_ = 0;
};

class Engine {
public:
    static Engine& Instance();

    int WorkspaceCount() const;
    // Workspaces(0) is the default workspace, created when first asked for.
    WorkspacePtr Workspaces(int i);
    WorkspacePtr DefaultWorkspace() { return Workspaces(0); }
    // User and password are accepted and ignored.
    WorkspacePtr CreateWorkspace(const QString& name, const QString& user = QStringLiteral("admin"),
                                 const QString& password = {});

    // The source must not be open anywhere (3045 here, 3356 elsewhere); the target must not exist
    // (3204). Row ids, hence bookmarks, survive.
    void CompactDatabase(const QString& source, const QString& target, const QString& locale = {},
                         int options = dbVersion30);
    void CompactDatabaseNative(const QString& source, const QString& target, const QString& locale = {},
                               int options = dbVersion30);

    // Copies rows between two tables, of one file or of two, matching fields by name or position;
    // every value passes the target field's checks. Returns the number of rows copied.
    int64_t CopyRows(Database& source, const QString& sourceTable, Database& target,
                     const QString& targetTable, const CopyOptions& options = {});

    // Creates in `target` the table `table` of `source` (fields in their order with their types,
    // sizes, rules and defaults; its indexes), named `targetName` when given, Text fields listed in
    // `sizeOverrides` taking that size; then copies its rows when asked. 3010 when the target has
    // such a table. On failure the target is left without the new table.
    void CopyTableDef(Database& source, const QString& table, Database& target, bool withRows,
                      const QString& targetName = {}, const QMap<QString, int32_t>& sizeOverrides = {});

    // Compaction after an integrity check: a sound source is compacted as CompactDatabase does; a
    // damaged one is salvaged into the new target table by table and row by row, rows that cannot
    // be read being skipped and counted. The same refusals as CompactDatabase.
    RepairReport RepairDatabase(const QString& source, const QString& target, const QString& locale = {},
                                int options = dbVersion30);
    RepairReport RepairDatabaseNative(const QString& source, const QString& target,
                                      const QString& locale = {}, int options = dbVersion30);

    // Whether any process, this one included, has the file open.
    bool IsInUse(const QString& path);
    bool IsInUseNative(const QString& nativePath);

    // Holds a file that is not a database (an archive, a marker) by the same rules as database
    // openings: 3045 against this process's holds, 3356 naming the holder against another's.
    FileHoldPtr LockFile(const QString& path, LockMode mode);
    FileHoldPtr LockFileNative(const QString& nativePath, LockMode mode);
    // Holders recorded by other processes that hold the file now.
    std::vector<LockHolder> LockHoldersNative(const QString& nativePath);
    // Deletes the lock files ("*.ldb", any case) of a folder that nobody holds; the number deleted.
    int RemoveStaleLockFiles(const QString& folder);
    int RemoveStaleLockFilesNative(const QString& nativeFolder);

    // File operations on database files, refused while the file is in use: 3045 by this process,
    // 3356 by another; 3024 for a missing source, 3204 for an existing target.
    void DeleteDatabaseFile(const QString& path);
    void DeleteDatabaseFileNative(const QString& nativePath);
    void RenameDatabaseFile(const QString& from, const QString& to);
    void RenameDatabaseFileNative(const QString& from, const QString& to);
    // `newFile` takes the place of `target` in one rename, after both are on disk: never a moment
    // without either. Both must be in one folder (3044 otherwise).
    void ReplaceDatabaseFile(const QString& target, const QString& newFile);
    void ReplaceDatabaseFileNative(const QString& target, const QString& newFile);
    // A consistent copy of a database that others may keep open meanwhile.
    void CopyDatabaseFile(const QString& source, const QString& target);
    void CopyDatabaseFileNative(const QString& source, const QString& target);
    // Byte access to a database file (zipping, checksums) while nobody has it open: 3045 when a
    // connection of this process is open on it, 3356 when another process holds it.
    void WithClosedFile(const QString& path, const std::function<void(const QString& nativePath)>& operation);
    void WithClosedFileNative(const QString& nativePath,
                              const std::function<void(const QString& nativePath)>& operation);

    // A part of the program that keeps files open only to spare opening them again (and lets go
    // of them on an idle timer) registers how to let go of them at once: it is run whenever this
    // process wants a file for itself (an exclusive opening or lock, a file operation, a compaction
    // or repair) and before the question whether a file is in use.
    void OnWantedAlone(std::function<void()> letGo);

    // Commits every implicit write batch: called when the user interface goes idle, and before a
    // file is handed to another process.
    void Idle();
    void FlushAll();

    // For the layer.
    void Forget(Workspace* ws);
    void LetIdleHoldersGo();

private:
    Engine();
    // At the program's end the workspaces go first, each leaving a list it is no longer in.
    ~Engine();
    std::vector<WorkspacePtr> workspaces_;
    std::vector<std::function<void()>> idleHolders_;
};

inline Engine& DBEngine() {
    return Engine::Instance();
}

} // namespace db
