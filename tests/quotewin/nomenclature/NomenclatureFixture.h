#pragma once
#include "tests/quotewin/buildup/BuildUpFixture.h"

#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/TestScript.h"
#include "platform/ui/Timer.h"
#include "quotewin/buildup/BuildUpFields.h"
#include "quotewin/nomenclature/PosteNomenclature.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace testsupport {

// A quotation of the shared builder opened in the real window and switched to view N through the
// real view switch, whose nomenclature sheet the tests read back cell by cell.
class NomenclatureFixture : public BuildUpFixture {
protected:
    using F = BuildUpFields::Field;

    void TearDown() override {
        for (int16_t slot = 0; slot < 3; ++slot)
            for (const QChar kind : {u'T', u'Z'}) {
                const QString native = fs::ToNative(PosteNomenclature::NomenclatureCacheFile(slot, kind));
                QFile::remove(native);
                QDir(native).removeRecursively();
            }
        BuildUpFixture::TearDown();
    }

    static sheet::Workbook& Nom(Poste* w) { return *w->State().BuildUpBook; }
    static int Col(Poste* w, int field) { return w->BuildUp().GetTheColFromField(int16_t(field)); }
    // Every row of the sheet as "kind|description|quantity": L a line (its task key in column 2),
    // S any other row; the description and the quantity as the sheet shows them.
    static QStringList Rows(Poste* w) {
        const sheet::Workbook& book = Nom(w);
        QStringList rows;
        for (int r = 1; r <= book.LastUsedRow(1); ++r) {
            const QString key = book.TextSRC(1, r, 2);
            rows << (key.size() == 16 ? QStringLiteral("L") : key.isEmpty() ? QStringLiteral("S") : key) +
                        QLatin1Char('|') + book.TextSRC(1, r, Col(w, BuildUpFields::Description)) + QLatin1Char('|') +
                        book.TextSRC(1, r, Col(w, BuildUpFields::Quantity)) +
                        (book.RowHidden(r, 1) ? QStringLiteral("|hidden") : QString());
        }
        return rows;
    }
    static void EnterNomenclature(Poste* w) {
        w->MenuStrip(QStringLiteral("N"));
        ui::DoEvents();
    }
};

} // namespace testsupport
