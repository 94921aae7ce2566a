/*
 * Keeps a process-wide list of weak references to connections, and uses it to find those open on
 * one file and to commit their implicit write batches. A new batch starts a single-shot timer
 * unless one is pending, and the first call that can also hooks the event loop as it is about to
 * block; both paths call the engine's Idle(). Commits go through CommitQuietly, so a basic::Error
 * from one connection does not stop the loop over the others.
 */
#include "platform/db/Registry.h"

#include "platform/db/Connection.h"
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QTimer>
#include <QtDebug>

namespace db::detail {

namespace {

std::vector<std::weak_ptr<Connection>>& Registry() {
    static std::vector<std::weak_ptr<Connection>> r;
    return r;
}

bool g_flushScheduled = false;
bool g_idleHooked = false;

} // namespace

void Register(const std::shared_ptr<Connection>& c) {
    Registry().push_back(c);
}

std::vector<std::shared_ptr<Connection>> LiveOn(const FileKey& key) {
    std::vector<std::shared_ptr<Connection>> out;
    auto& r = Registry();
    std::erase_if(r, [](const std::weak_ptr<Connection>& w) { return w.expired(); });
    for (auto& w : r)
        if (auto c = w.lock(); c && c->Key() == key)
            out.push_back(c);
    return out;
}

void CommitQuietly(Connection& c) {
    try {
        c.CommitImplicit();
    } catch (const basic::Error& e) {
        // Kept open: the next flush point tries again.
        qWarning() << "db: implicit writes of" << c.NativePath() << "not committed yet:" << e.what();
    }
}

void FlushAll() {
    auto& r = Registry();
    std::erase_if(r, [](const std::weak_ptr<Connection>& w) { return w.expired(); });
    // The loop walks the shared list itself, so a commit must not register a connection: push_back
    // could invalidate the iterators.
    for (auto& w : r)
        if (auto c = w.lock(); c && c->HasImplicit())
            CommitQuietly(*c);
}

void NotifyImplicitBatch(Connection* c) {
    if (!QCoreApplication::instance())
        return;
    // The flag is set only once a dispatcher exists, so a call that comes too early leaves the
    // hook to a later one.
    if (!g_idleHooked) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
            QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                             QCoreApplication::instance(), [] { Engine::Instance().Idle(); });
            g_idleHooked = true;
        }
    }
    if (!g_flushScheduled) {
        g_flushScheduled = true;
        // Others wait for a shared file's lock, so its batch is short; a private file may wait longer.
        QTimer::singleShot(c->Exclusive() ? 2000 : 100, QCoreApplication::instance(), [] {
            // Cleared before Idle() so that a batch opened during it can schedule a new timer.
            g_flushScheduled = false;
            Engine::Instance().Idle();
        });
    }
}

void FlushOtherConnections(Connection* c) {
    auto& r = Registry();
    if (r.size() < 2)
        return;
    for (auto& w : r) {
        auto other = w.lock();
        if (other && other.get() != c && other->HasImplicit() && other->Key() == c->Key()) {
            // The other's commit waits for every shared lock on the file, this one's read too.
            c->EndSharedRead();
            CommitQuietly(*other);
        }
    }
}

} // namespace db::detail
