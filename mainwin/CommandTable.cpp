/*
 * Compiles the command rows of the families into one lookup from tool id to an array of route
 * pointers, one slot per view code. The first call of Instance builds the table, Add spreads each
 * row's view letters over the slots through ViewIndex, and later calls only read. The routes stay
 * in the families' vectors and are merely pointed to, so those vectors must neither move nor
 * change afterwards.
 */
#include "mainwin/CommandTable.h"

#include "mainwin/Log.h"

namespace Commands {

namespace {

const QString ViewCodes = QStringLiteral("XATBMNE");

} // namespace

// The position in ViewCodes is also the slot in Routes, so reordering the letters moves the slots;
// a lower-case x gives -1.
int ViewIndex(QChar code) {
    return int(ViewCodes.indexOf(code));
}

const Table& Table::Instance() {
    static const Table table;
    return table;
}

Table::Table() {
    for (const std::vector<Row>* family : {&FileWindowHelpRows(), &EditingRows(), &TreeRows(), &WindowMenuRows(),
                                           &ViewRows(), &FormatRows(), &CalculRows(), &DataRows(), &PrintRows()})
        for (const Row& row : *family)
            Add(row);
}

void Table::Add(const Row& row) {
    Routes routes{};
    for (const Route& route : row.routes) {
        const QString views = QString::fromLatin1(route.views);
        QString codes = views;
        if (views == QLatin1String("*"))
            codes = ViewCodes;
        else if (views == QLatin1String("+"))
            codes = ViewCodes.mid(1);
        for (const QChar code : codes) {
            const int index = ViewIndex(code);
            // The tables are ours: a fault in them must show at once in a debug build.
            Q_ASSERT_X(index >= 0 && !routes[size_t(index)], "Commands::Table", "bad or doubled view code");
            // The sign is tested first, since -1 turned into size_t would index far outside the
            // array. On a doubled view the earlier route stays.
            if (index < 0 || routes[size_t(index)]) {
                qCWarning(lcMainwin) << "command table: view" << code << "of" << row.ids << "skipped";
                continue;
            }
            routes[size_t(index)] = &route;
        }
    }
    for (const QString& id : row.ids) {
        // An id met again is merged slot by slot and not listed twice in ids_.
        const auto found = byId_.find(id);
        if (found == byId_.end()) {
            byId_.insert(id, routes);
            ids_ << id;
            continue;
        }
        for (size_t v = 0; v < routes.size(); ++v) {
            if (!routes[v])
                continue;
            Q_ASSERT_X(!found.value()[v], "Commands::Table", "an id served twice in one view");
            if (found.value()[v])
                qCWarning(lcMainwin) << "command table: view" << ViewCodes.at(qsizetype(v)) << "of" << id
                                     << "served twice, the second skipped";
            else
                found.value()[v] = routes[v];
        }
    }
}

} // namespace Commands
