#pragma once
#include "platform/db/DBEngine.h"
#include "platform/db/DbError.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

// A private folder per test and a small helper to build tables in code.
class DbTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString PathOf(const QString& name) const { return dir.path() + QLatin1Char('/') + name; }

    db::DatabasePtr Create(const QString& name = QStringLiteral("test.dev")) {
        return db::DBEngine().DefaultWorkspace()->CreateDatabaseNative(PathOf(name), db::dbLangGeneral);
    }

    // A table with the given fields (name, type, size) and optional indexes (name, fields, unique).
    struct IndexLayout {
        QString name;
        QStringList fields;
        bool unique = false;
        bool primary = false;
    };
    static void MakeTable(db::Database& d, const QString& name, const std::vector<db::Field>& fields,
                          const std::vector<IndexLayout>& indexes = {}) {
        auto t = d.CreateTableDef(name);
        for (const auto& f : fields)
            t->Fields().Append(f);
        for (const auto& layout : indexes) {
            db::Index x = t->CreateIndex(layout.name);
            for (const auto& f : layout.fields)
                x.AppendField(f);
            x.SetUnique(layout.unique);
            x.SetPrimary(layout.primary);
            t->Indexes().Append(x);
        }
        d.TableDefs().Append(t);
    }

    static db::Field TextField(const QString& name, int size, bool allowZero = true) {
        db::Field f(name, db::dbText, size);
        f.SetAllowZeroLength(allowZero);
        return f;
    }
};

// Number of the engine error raised by `f`, 0 when none.
inline int ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const basic::Error& e) {
        return e.Number();
    }
    return 0;
}
