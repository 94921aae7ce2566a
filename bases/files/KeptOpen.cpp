#include "bases/files/KeptOpen.h"

#include "platform/db/DBEngine.h"

#include <QCoreApplication>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <map>
#include <string>
#include <sys/stat.h>

namespace KeptOpen {

namespace {

struct KeptSlot {
    std::unique_ptr<Held> held;
    QPointer<QTimer> timer;
};

// Built after the engine (and after the workspace of whoever keeps something first): destroyed
// before them, with what it still holds.
struct Holdings {
    std::map<std::string, KeptSlot> bySlot;
    // What the engine runs after the program's end finds nothing to let go.
    static inline Holdings* alive = nullptr;
    Holdings() {
        alive = this;
        db::DBEngine().OnWantedAlone([] {
            if (alive)
                alive->LetGoAll();
        });
    }
    ~Holdings() {
        LetGoAll();
        alive = nullptr;
    }
    void LetGo(KeptSlot& slot) {
        // Taken out first: closing what it holds must not find it still kept.
        std::unique_ptr<Held> going = std::move(slot.held);
        going.reset();
    }
    void LetGoAll() {
        for (auto& [name, slot] : bySlot)
            LetGo(slot);
    }
};

Holdings& Kept() {
    static Holdings holdings;
    return holdings;
}

} // namespace

std::pair<quint64, quint64> FileOf(const QString& nativePath) {
    struct stat st {};
    if (::stat(QFile::encodeName(nativePath).constData(), &st) != 0)
        return {};
    return {quint64(st.st_dev), quint64(st.st_ino)};
}

std::unique_ptr<Held> Take(const char* slot) {
    Holdings& h = Kept();
    const auto it = h.bySlot.find(slot);
    if (it == h.bySlot.end())
        return nullptr;
    if (it->second.timer)
        it->second.timer->stop();
    return std::move(it->second.held);
}

void Keep(const char* slot, std::unique_ptr<Held> held, int idleMs) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!held || !app)
        return;
    Holdings& h = Kept();
    KeptSlot& s = h.bySlot[slot];
    h.LetGo(s);
    s.held = std::move(held);
    if (!s.timer) {
        const std::string name = slot;
        s.timer = new QTimer(app);
        s.timer->setSingleShot(true);
        QObject::connect(s.timer, &QTimer::timeout, [name] { Kept().LetGo(Kept().bySlot[name]); });
        QObject::connect(app, &QCoreApplication::aboutToQuit, [name] { Kept().LetGo(Kept().bySlot[name]); });
    }
    s.timer->start(idleMs);
}

} // namespace KeptOpen
