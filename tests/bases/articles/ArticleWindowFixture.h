#pragma once
// The article window on real bases, opened from the real main window, under a manual clock so
// that its timers tick only when a test lets time pass.
#include "bases/articles/ListArtMatrix.h"
#include "bases/articles/ListArtMatrixEditing.h"
#include "bases/articles/ListArtMatrixGrid.h"
#include "bases/articles/ListArtMatrixPanel.h"
#include "bases/articles/ListArtMatrixSelection.h"
#include "bases/articles/ListArtMatrixTransfer.h"
#include "core/Globals.h"
#include "core/Wendrix_System.h"
#include "platform/basic/TestClock.h"
#include "platform/db/Connection.h"
#include "platform/db/Database.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/Events.h"
#include "platform/ui/Timer.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/ScrollBar.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "tests/bases/BaseWindowsFixture.h"
#include "tests/support/ArticleBaseFiller.h"

#include <QAction>
#include <memory>

namespace testsupport {

// Windows virtual-key codes the window's key interface takes.
enum Vk {
    VkBack = 8,
    VkReturn = 13,
    VkEscape = 27,
    VkSpace = 32,
    VkPageUp = 33,
    VkPageDown = 34,
    VkLeft = 37,
    VkUp = 38,
    VkRight = 39,
    VkDown = 40,
    VkDelete = 46,
    VkDecimal = 110,
    VkComma = 188,
    VkF5 = 116,
    VkF9 = 120,
    VkF12 = 123,
};

class ArticleWindowTest : public BaseWindowsTest {
protected:
    std::unique_ptr<basic::ScopedTestClock> clock;

    void SetUp() override {
        BaseWindowsTest::SetUp();
        clock = std::make_unique<basic::ScopedTestClock>();
        savedDelay_ = IdleDisconnectDelay;
        savedSeparator_ = DecimalSeparator;
        IdleDisconnectDelay = 0;
        // The texts one window hands to the next start empty, as after the main window's load:
        // the keys a dialog of an earlier test left there would be taken for the article sought.
        for (QString* text : {&DialogText1, &DialogText2, &DialogText3, &DialogText4, &DialogText5, &DialogText6,
                              &DialogText7, &DialogText8, &DialogText9})
            text->clear();
        // A temporary folder of the test's own: the state and history files of one test are not
        // those of the next.
        savedTemp_ = TempFolder;
        QDir(root.path()).mkdir(QStringLiteral("Temp"));
        OpenToOthers(root.path() + QStringLiteral("/Temp"));
        TempFolder = fs::ToWindows(root.path() + QStringLiteral("/Temp")) + QLatin1Char('\\');
        // The document area is the windows' screen.
        main_->resize(1600, 1000);
        main_->show();
        Settle();
    }
    void TearDown() override {
        CloseArticleWindows();
        IdleDisconnectDelay = savedDelay_;
        DecimalSeparator = savedSeparator_;
        TempFolder = savedTemp_;
        BaseWindowsTest::TearDown();
        clock.reset();
    }

    // A base of folder n holding `rows` generated articles (no article when 0).
    static QString MakeFilledBase(int n, const QString& name, int rows, const ArticleFill& fill = {},
                                  Temporary::ArticleKind kind = Temporary::ArticleKind::Standard) {
        const QString path = MakeBase(n, name, kind, 0);
        FillArticles(path, rows, fill);
        return path;
    }
    // Articles given by their five keys (Description, Reference, Familly, UserDefinedField,
    // Supplier); an empty text stays empty, "<null>" leaves the field missing.
    static void AddKeyed(const QString& path, const std::vector<QStringList>& articles) {
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        auto rs = d->OpenRecordset(QStringLiteral("Articles"));
        static const char* const fields[] = {"Description", "Reference", "Familly", "UserDefinedField", "Supplier"};
        for (const QStringList& keys : articles) {
            rs->AddNew();
            for (int k = 0; k < 5; ++k)
                if (keys.value(k) != QLatin1String("<null>"))
                    rs->Fields(QString::fromLatin1(fields[k])).SetValue(keys.value(k));
            rs->Fields(QStringLiteral("Unit")).SetValue(QStringLiteral("U"));
            rs->Update();
        }
        rs->Close();
        d->Close();
    }

    // The base opened by the opener without the chooser, as a retrieval opens it; with no keys the
    // window starts at the first article.
    ListArtMatrix* Open(int n, const QString& name) {
        const QString mode = DialogText10;
        DialogText10 = QStringLiteral("FORRETRIEVING");
        bool direct = true;
        ForMainOnly::OpenDatabaseWindow(Designation(n, name), direct, main_);
        DialogText10 = mode;
        Settle();
        for (size_t i = ArticleBaseSlots.size(); i-- > 0;)
            if (ListArtMatrix* w = ArticleWindow(int(i)))
                if (w->ZeFullBaseName == basic::ProperCase(Path(n, name)))
                    return w;
        return nullptr;
    }
    // The base chosen by the user in the chooser of the main window's tool.
    ListArtMatrix* OpenByChooser(int n, const QString& name) {
        CurrentPathNumber = int16_t(n);
        AnswerChooser(name);
        Click(QStringLiteral("ID_AccessData"));
        Settle();
        for (size_t i = ArticleBaseSlots.size(); i-- > 0;)
            if (ListArtMatrix* w = ArticleWindow(int(i)))
                if (w->ZeFullBaseName == basic::ProperCase(Path(n, name)))
                    return w;
        return nullptr;
    }
    // The base opened by another window to show one article.
    ListArtMatrix* OpenOn(int n, const QString& name, const QStringList& keys) {
        DialogText4 = keys.value(0), DialogText5 = keys.value(1), DialogText6 = keys.value(2),
        DialogText7 = keys.value(3), DialogText8 = keys.value(4);
        ListArtMatrix* w = Open(n, name);
        DialogText4.clear(), DialogText5.clear(), DialogText6.clear(), DialogText7.clear(), DialogText8.clear();
        DialogText10.clear();
        return w;
    }

    // The sort-key texts and row ids of a base's articles in the order of key k's index.
    struct Order {
        QStringList keys;
        std::vector<qlonglong> rids;
    };
    static Order OrderOf(const QString& path, int key) {
        static const char* const indexOrder[5] = {
            "Description, Reference, Supplier, Familly, UserDefinedField",
            "Reference, Description, Supplier, Familly, UserDefinedField",
            "Familly, Description, Reference, Supplier, UserDefinedField",
            "UserDefinedField, Description, Reference, Supplier, Familly",
            "Supplier, Description, Reference, Familly, UserDefinedField"};
        static const char* const fields[5] = {"Description", "Reference", "Familly", "UserDefinedField", "Supplier"};
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path);
        auto rs = d->OpenRecordset(QStringLiteral("SELECT %1, _rid FROM Articles ORDER BY %2, _rid")
                                       .arg(QString::fromLatin1(fields[key]), QString::fromLatin1(indexOrder[key])),
                                   db::dbOpenSnapshot);
        Order o;
        for (; !rs->EOF_(); rs->MoveNext()) {
            o.keys << (rs->Fields(0).Value().isNull() ? QString() : rs->Fields(0).Value().toString());
            o.rids.push_back(rs->Fields(1).Value().toLongLong());
        }
        rs->Close();
        d->Close();
        return o;
    }
    static qlonglong RidOf(const QString& bookmark) { return bookmark.mid(bookmark.indexOf(QLatin1Char(':')) + 1).toLongLong(); }
    // The place in `order` of the article of a grid row, -1 when none.
    static int PlaceOf(const Order& order, ListArtMatrix& w, int row) {
        const auto it = std::find(order.rids.begin(), order.rids.end(), RidOf(w.Grid().RowBookmark(row)));
        return it == order.rids.end() ? -1 : int(it - order.rids.begin());
    }

    static void Key(ListArtMatrix& w, int code, int shift = 0) {
        int k = code, s = shift;
        w.F1BookART_KeyDown(k, s);
    }
    static void Keys(ListArtMatrix& w, int code, int times) {
        for (int i = 0; i < times; ++i)
            Key(w, code);
    }
    static int Row(ListArtMatrix& w) { return w.F1BookART->Row(); }
    static QString Cell(ListArtMatrix& w, int row, int col) { return w.F1BookART->Book().TextRC(row, col); }
    // The text of the sort key's column in a row.
    static QString KeyOf(ListArtMatrix& w, int row) { return Cell(w, row, w.ActiveIndexArticles + 2); }
    static QString CurrentKey(ListArtMatrix& w) { return KeyOf(w, Row(w)); }
    static int Rows(ListArtMatrix& w) { return w.F1BookART->Book().MaxRow(); }
    static QStringList RowKeys(ListArtMatrix& w, int row) {
        QStringList keys;
        for (int c = 2; c <= 6; ++c)
            keys << Cell(w, row, c);
        return keys;
    }
    // The sort-key texts of the filled rows, in order.
    static QStringList Shown(ListArtMatrix& w) {
        QStringList keys;
        for (int r = 1; r <= Rows(w); ++r)
            if (!w.Grid().RowBookmark(r).isEmpty())
                keys << KeyOf(w, r);
        return keys;
    }
    static void ClickTool(ListArtMatrix& w, const QString& id) {
        QAction* action = w.SSActiveToolBars1->Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        ASSERT_TRUE(action->isEnabled()) << id.toStdString();
        action->trigger();
    }
    static ui::Tool& ToolOf(ListArtMatrix& w, const QString& id) { return w.SSActiveToolBars1->Tools(id); }
    static int Beeps() {
        int n = 0;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            n += r.kind == ui::DialogKind::Beep ? 1 : 0;
        return n;
    }
    // The rows the window's recordset has read from the file so far.
    static uint64_t RowsRead(ListArtMatrix& w) { return w.Grid().RowsRead(); }
    static db::detail::Connection& Conn(ListArtMatrix& w) { return *w.ListArtArticleObject->Conn(); }

    void Wait(int ms) { ui::LetTimePass(ms); }

private:
    int32_t savedDelay_ = 0;
    QString savedSeparator_;
    QString savedTemp_;
};

// The window open on a base of 1,000 generated articles of folder 3, the case most tests start from.
class ThousandArticlesTest : public ArticleWindowTest {
protected:
    QString path;
    ListArtMatrix* w = nullptr;

    void OpenThousand() {
        path = MakeFilledBase(3, QStringLiteral("Mille.zxb"), 1000);
        w = Open(3, QStringLiteral("Mille.zxb"));
        ASSERT_NE(w, nullptr) << ScriptLog();
    }
};

} // namespace testsupport
