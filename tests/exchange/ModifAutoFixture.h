#pragma once
// The automatic-modification window on real quotations and real article bases, opened by their
// real openers: the quotation window's calculation and data menus, the article window.
#include "exchange/ModifAuto.h"
#include "platform/basic/Regional.h"
#include "platform/db/Database.h"
#include "quotewin/shell/PosteMenus.h"
#include "tests/bases/articles/ArticleWindowFixture.h"

#include <QApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace testsupport {

class ModifAutoTest : public ArticleWindowTest {
protected:
    void SetUp() override {
        ArticleWindowTest::SetUp();
        regional_ = std::make_unique<basic::ScopedRegional>(basic::RegionalSettings::French());
        savedDecimal_ = DecimalSeparator;
        savedDate_ = DateSeparator;
        DecimalSeparator = QStringLiteral(",");
        DateSeparator = QStringLiteral("/");
        ModifAuto::Install();
    }
    void TearDown() override {
        ModifAuto::Uninstall();
        DecimalSeparator = savedDecimal_;
        DateSeparator = savedDate_;
        regional_.reset();
        ArticleWindowTest::TearDown();
    }

    static QuotationTask Task(std::initializer_list<int> numbers, int position, const QString& label) {
        return LabelledTask(numbers, position, label);
    }
    static QuotationLine Line(std::initializer_list<int> task, int number, const QString& description, double quantity,
                              std::vector<std::pair<QString, QVariant>> fields = {}) {
        QuotationLine l;
        l.task = TaskIndex(task);
        l.line = number;
        l.description = description;
        l.quantity = quantity;
        l.fields = std::move(fields);
        return l;
    }
    // A total over two chapters: 1 with tasks 1.1 (three lines) and 1.2 (two lines), 2 with task
    // 2.1 (two lines); the lines of each field type, some coefficients and time units empty.
    static QuotationContent Content() {
        QuotationContent c;
        c.tasks = {Task({1}, 0, QStringLiteral("Total")), Task({1, 1}, 1, QStringLiteral("1")),
                   Task({1, 1, 1}, 2, QStringLiteral("1.1")), Task({1, 1, 2}, 3, QStringLiteral("1.2")),
                   Task({1, 2}, 4, QStringLiteral("2")), Task({1, 2, 1}, 5, QStringLiteral("2.1"))};
        const QVariant null = QVariant::fromValue(nullptr);
        c.lines = {
            Line({1, 1, 1}, 0, QString(), 0),
            Line({1, 1, 1}, 1, QStringLiteral("Mur porteur"), 0,
                 {{QStringLiteral("PriceOff"), 3.0}, {QStringLiteral("CoeffOnPrice"), null},
                  {QStringLiteral("TimeUnit"), null}, {QStringLiteral("TimePerUnit"), 0.0}}),
            Line({1, 1, 1}, 2, QStringLiteral("Cloison"), 12,
                 {{QStringLiteral("PriceOff"), 0.0}, {QStringLiteral("TimePerUnit"), 2.0},
                  {QStringLiteral("Supplier"), QStringLiteral("Acme")}}),
            Line({1, 1, 1}, 3, QStringLiteral("Enduit"), 4, {{QStringLiteral("PricePerUnit"), 7.5}}),
            Line({1, 1, 2}, 0, QString(), 0),
            Line({1, 1, 2}, 1, QStringLiteral("Dalle"), 20, {{QStringLiteral("Reference"), QStringLiteral("D1")}}),
            Line({1, 1, 2}, 2, QStringLiteral("Chape"), 5),
            Line({1, 2, 1}, 0, QString(), 0),
            Line({1, 2, 1}, 1, QStringLiteral("Peinture"), 30),
            Line({1, 2, 1}, 2, QStringLiteral("Mur porteur"), 0),
        };
        return c;
    }
    Poste* OpenQuotation(const QuotationContent& content = Content()) {
        const QString path = Folder + QStringLiteral("Auto.DEV");
        BuildQuotation(path, content);
        OpenQuotationFixture::Open(path);
        EXPECT_EQ(OpenCount(), 1) << ScriptLog();
        if (!OpenCount())
            return nullptr;
        // The first load of a new quotation marks every task to be recalculated: taken back, so
        // that the marks of a run show.
        Poste* w = Current();
        w->State().WPRObject->Execute(QStringLiteral("UPDATE WordProc SET WPRDataIsWrong = ?"), {false});
        w->State().MinuteObjectDatabase->Execute(QStringLiteral("UPDATE Minute SET Unit = '' WHERE LineNumber = 0"));
        ui::TestScript::ClearLog();
        return w;
    }

    // A field of the build-up lines of the open quotation, by task and line number, as the
    // window's connection reads them now.
    static QVariant LineField(Poste& w, std::initializer_list<int> task, int line, const QString& field) {
        QVariant value;
        w.State().MinuteObjectDatabase->ReadRows(
            QStringLiteral("SELECT \"%1\" FROM \"Minute\" WHERE \"TaskIndex\" = ?1 AND \"LineNumber\" = ?2").arg(field),
            {TaskIndex(task), line}, [&](const db::RowView& row) { value = row.IsNull(0) ? QVariant() : row.Value(0); });
        return value;
    }
    static bool TaskWrongAt(Poste& w, const QString& task) {
        bool wrong = false;
        w.State().WPRObject->ReadRows(QStringLiteral("SELECT \"WPRDataIsWrong\" FROM \"WordProc\" WHERE \"WPRIndex\" = ?1"),
                                      {task}, [&](const db::RowView& row) { wrong = row.Number(0) != 0; });
        return wrong;
    }
    static bool TaskWrong(Poste& w, std::initializer_list<int> task) { return TaskWrongAt(w, TaskIndex(task)); }

    // The user's writing: the request box emptied and the text typed where the focus is.
    static void Type(ModifAuto& f, const QString& text) {
        f.Text2->setFocus();
        f.Text2->selectAll();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        for (const QChar c : text) {
            QWidget* focus = QApplication::focusWidget();
            if (c == QLatin1Char('\n')) {
                QTest::keyClick(focus, Qt::Key_Return);
            } else if (c.unicode() < 128) {
                QTest::keyClick(focus, char(c.unicode()));
            } else {
                // A letter of the French keyboard that the test library has no key for.
                QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
                QApplication::sendEvent(focus, &press);
                QApplication::sendEvent(focus, &release);
            }
        }
    }
    // The request window of the quotation window's calculation menus, with the scope of a task
    // (its index and the text the scope chooser gives), `act` done in it, then closed.
    void InQuotationWindow(Poste& w, const QString& scopeIndex, const QString& scopeText,
                           const std::function<void(ModifAuto&)>& act) {
        DialogText4 = QStringLiteral("SI ;");
        DialogText5 = scopeIndex;
        DialogText6 = scopeText;
        ui::TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
            act(f);
            if (f.SSFrame3->isVisible())
                f.Command1->click();
            f.Button[8]->click();
        });
        w.Menus().ModifAutomatique();
        DialogText4.clear(), DialogText5.clear(), DialogText6.clear();
    }
    // Typed, run, and the run's panel left.
    void RunInQuotation(Poste& w, const QString& text, const QString& scopeIndex = TaskIndex({1}),
                        const QString& scopeText = QStringLiteral("Total [Devis complet]")) {
        InQuotationWindow(w, scopeIndex, scopeText, [&](ModifAuto& f) {
            Type(f, text);
            f.Button[5]->click();
        });
    }

    // The request window of an article window, `act` done in it, then closed.
    static void InBaseWindow(ListArtMatrix& w, const std::function<void(ModifAuto&)>& act) {
        ui::TestScript::AnswerFormAs<ModifAuto>([&](ModifAuto& f) {
            act(f);
            if (f.SSFrame3->isVisible())
                f.Command1->click();
            f.Button[8]->click();
        });
        w.Editing().ShowAutoModify();
    }
    static QVariant ArticleField(const QString& path, const QString& description, const QString& field) {
        QVariant value;
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        d->ReadRows(QStringLiteral("SELECT \"%1\" FROM \"Articles\" WHERE \"Description\" = ?1").arg(field),
                    {description}, [&](const db::RowView& row) { value = row.IsNull(0) ? QVariant() : row.Value(0); });
        d->Close();
        return value;
    }
    static int ArticleCount(const QString& path, const QString& where = QStringLiteral("1")) {
        int count = 0;
        auto d = db::DBEngine().DefaultWorkspace()->OpenDatabase(path, false, true);
        d->ReadRows(QStringLiteral("SELECT COUNT(*) FROM \"Articles\" WHERE ") + where, {},
                    [&](const db::RowView& row) { count = int(row.Number(0)); });
        d->Close();
        return count;
    }

private:
    std::unique_ptr<basic::ScopedRegional> regional_;
    QString savedDecimal_, savedDate_;
};

} // namespace testsupport
