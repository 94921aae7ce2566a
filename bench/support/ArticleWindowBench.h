#pragma once
// What the benchmarks of the article window's panel, follow-up and transfer share: a base folder
// of the installation, bases made by the creation routines and filled field by field, the window
// opened on one of them by the real main window's opener, and the grid row showing an article.
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QString>
#include <QVariantMap>
#include <cstdio>
#include <vector>

#include "bases/articles/ListArtMatrix.h"
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/files/Temporary.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "mainwin/MDIZX.h"
#include "platform/db/DBEngine.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/fs/Path.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/sheetcontrol/SheetControl.h"

namespace benchsupport {

// The reason a benchmark's setup stopped, on stderr: false.
inline bool SetupFailed(const char* reason) {
    std::fprintf(stderr, "%s\n", reason);
    return false;
}

// Base folder n as C:\<name>\, made in the installation: its native path.
inline QString MakeBaseFolder(int n, const QString& name) {
    fs::ToNative(QStringLiteral("C:\\"));
    const QString native = fs::RootNativePath() + QStringLiteral("/drive_c/") + name;
    QDir().mkpath(native);
    DataPaths[size_t(n)] = QStringLiteral("C:\\") + name + QLatin1Char('\\');
    return native;
}

// A standard base of folder n made by the creation routines, with these articles (field name to
// value), written in one transaction: its Windows path, empty when it could not be made.
inline QString MakeArticleBase(int n, const QString& name, const std::vector<QVariantMap>& articles) {
    bool failed = false;
    Temporary::CreateArticleDatabase(DataPaths[size_t(n)], name, failed, 0, true, false, false, false, false);
    if (failed)
        return {};
    const QString path = DataPaths[size_t(n)] + name;
    db::Workspace& ws = *db::DBEngine().DefaultWorkspace();
    auto d = ws.OpenDatabase(path);
    auto rs = d->OpenRecordset(QStringLiteral("Articles"));
    ws.BeginTrans();
    for (const QVariantMap& fields : articles) {
        rs->AddNew();
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            rs->Fields(it.key()).SetValue(it.value());
        rs->Update();
    }
    ws.CommitTrans();
    rs->Close();
    d->Close();
    return path;
}

// Base `name` of folder n opened by the main window's opener as a retrieval opens it: its window,
// or null.
inline ListArtMatrix* OpenArticleWindow(MDIZX& main, int n, const QString& name) {
    DialogText4.clear(), DialogText5.clear(), DialogText6.clear(), DialogText7.clear(), DialogText8.clear();
    DialogText10 = QStringLiteral("FORRETRIEVING");
    bool direct = true;
    ForMainOnly::OpenDatabaseWindow(QStringLiteral("%1 - ").arg(n, 2, 10, QLatin1Char('0')) + name, direct, &main);
    DialogText10.clear();
    ListArtMatrix* w = nullptr;
    for (ArticleBaseSlot& s : ArticleBaseSlots)
        if (auto* candidate = qobject_cast<ListArtMatrix*>(s.ArticleBaseWindows))
            if (candidate->ZeFullBaseName.endsWith(name, Qt::CaseInsensitive))
                w = candidate;
    return w && !w->OpenFailed() ? w : nullptr;
}

// The calculation sheet of the benchmarks: rows of quantities priced from the article's names
// under the row of results, which holds the price, the discount (as a fraction) and the time the
// follow-up reads.
inline void BuildPricingSheet(sheet::Workbook& book, int workingRows = 40) {
    for (int r = 3; r < 3 + workingRows; ++r) {
        book.SetNumberRC(r, 4, 1 + r % 7);
        book.SetFormulaRC(r, 1, QStringLiteral("ART_PrixUnit*D%1/4").arg(r));
        book.SetFormulaRC(r, 2, QStringLiteral("A%1*(1-ART_Remise/100)").arg(r));
        book.SetFormulaRC(r, 3, QStringLiteral("ART_TempsUnit*D%1").arg(r));
    }
    const QString last = QString::number(2 + workingRows);
    book.SetFormulaRC(2, 1, QStringLiteral("SUM(A3:A%1)/%2").arg(last).arg(workingRows));
    book.SetFormulaRC(2, 2, QStringLiteral("1-SUM(B3:B%1)/SUM(A3:A%1)").arg(last));
    book.SetFormulaRC(2, 3, QStringLiteral("SUM(C3:C%1)/%2").arg(last).arg(workingRows));
}

// Every article and group window closed, their deletions done.
inline void CloseDatabaseWindows() {
    for (ArticleBaseSlot& s : ArticleBaseSlots)
        if (s.ArticleWindowInUse && s.ArticleBaseWindows)
            s.ArticleBaseWindows->close();
    for (GroupBaseSlot& s : GroupBaseSlots)
        if (s.GroupWindowInUse)
            if (auto* w = qobject_cast<ListGroupMatrix*>(s.GroupBaseWindows))
                w->UnloadMe();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

// The grid row showing the article of this description, 0 when none does.
inline int RowShowing(ListArtMatrix& w, const QString& description) {
    for (int r = 1; r <= ListArtMatrix::kRows; ++r)
        if (w.F1BookART->Book().TextRC(r, 2) == description)
            return r;
    return 0;
}

} // namespace benchsupport
