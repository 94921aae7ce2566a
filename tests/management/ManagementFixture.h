#pragma once
// A real quotation open in the real quotation window, a register made by the register builder,
// and the management window shown through the real command of the main window.
#include "management/GestionForm.h"
#include "management/ManagementRegister.h"
#include "management/ManagementRules.h"
#include "platform/basic/DateTime.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/MaskedEdit.h"
#include "platform/ui/controls/TabDialog.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "tests/support/OpenQuotationFixture.h"
#include "tests/support/RegisterBuilder.h"
#include "tests/support/TypeInto.h"

#include <QAction>
#include <QLabel>

namespace testsupport {

class ManagementFixture : public OpenQuotationFixture {
protected:
    static inline const QString Register = Folder + QStringLiteral("Gestion.zxc");
    static inline const QString CRLF2 = QStringLiteral("\r\n\r\n");

    void SetUp() override {
        OpenQuotationFixture::SetUp();
        UseManagementBase = false;
        ManagementBaseFile.clear();
        ManagementBaseFolder.clear();
    }

    // A new quotation, open in its window, without management data.
    Poste* Quotation(const QString& name = QStringLiteral("Chantier.dev")) {
        Poste* w = NewQuotation(name);
        EXPECT_NE(w, nullptr) << ScriptLog();
        ui::TestScript::ClearLog();
        return w;
    }
    // The user's click on a tool of the main window.
    void Click(const QString& id) {
        QAction* action = main_->SSToolBarsMDIZX->Action(id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        action->trigger();
    }
    // The management window shown by its command in a view of the quotation window; `answers`
    // queues the answers of what its initialisation asks, then `act` drives it and closes it.
    // False when the window was not shown or closed itself before `act` could run.
    bool Show(const std::function<void(GestionForm&)>& act, const std::function<void()>& answers = {},
              const QString& view = QStringLiteral("A")) {
        bool shown = false;
        AnswerManagementWindow([&](GestionForm& form) {
            shown = true;
            if (act)
                act(form);
        });
        if (answers)
            answers();
        if (Poste* w = Current()) {
            w->TheWhereAmIStringValue = view;
            main_->UpdateMenusForContext(false);
        }
        Click(QStringLiteral("ID_Gestiondesdevis..."));
        return shown;
    }
    // Closes the window with "&Retour".
    static void Close(GestionForm& form) { form.Command1[4]->click(); }

    // --- Typing and keys, as the user does
    static void Type(QWidget* control, const QString& text) { TypeInto(control, text); }
    // One character typed at the end of what the box holds.
    static void Key(QWidget* control, const QString& character) {
        QTest::mouseClick(control, Qt::LeftButton);
        ASSERT_EQ(QApplication::focusWidget(), control);
        QTest::keyClick(control, Qt::Key_End);
        TypeText(QApplication::focusWidget(), character);
    }
    // A click on an option button's circle.
    static void ClickOption(QWidget* option) {
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
    }
    static void Choose(ui::ComboBox* list, const QString& text) {
        const int i = list->FindItem(text);
        ASSERT_GE(i, 0) << text.toStdString();
        list->SetListIndex(i);
    }

    // --- What the files hold
    static QVariant Value(const QString& path, const QString& sql, const QVariantList& params = {}) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        const db::RecordsetPtr r = d->OpenRecordset(sql, db::dbOpenSnapshot, params);
        const QVariant v = r->EOF_() ? QVariant() : QVariant(r->Fields(0).Value());
        r->Close();
        d->Close();
        return v;
    }
    // A field of the quotation's own management row.
    static QVariant Local(const QString& field) {
        return Value(CurrentSlot().QuotationFilePaths,
                     QStringLiteral("SELECT \"%1\" FROM ManagementQuotationTable").arg(field));
    }
    static QVariant LocalVersion(int number, const QString& field) {
        return Value(
            CurrentSlot().QuotationFilePaths,
            QStringLiteral("SELECT \"%1\" FROM ManagementVersionTable WHERE \"VS-VersionNumber\" = ?")
                .arg(field),
            {number});
    }
    static QVariant Registered(const QString& sql, const QVariantList& params = {}) {
        return Value(Register, sql, params);
    }
    static QString Today() { return ManagementRules::DateText(basic::Now()); }
    static QString NowTime() { return ManagementRules::TimeText(basic::Now()); }
    // Milliseconds the test clock has gone on since `mark`.
    int64_t Elapsed(int64_t mark) const { return clock_.MonotonicMs() - mark; }
    int64_t Mark() const { return clock_.MonotonicMs(); }

    // --- A quotation already declared: the register and the quotation's copy as the window left
    // them, the opening declared at `key` with `state`.
    void DeclaredCopy(double key, int state, const QString& number = QStringLiteral("D-100"),
                      const QString& register_ = Register) {
        Execute(CurrentSlot().QuotationFilePaths,
                QStringLiteral(
                    "INSERT INTO ManagementQuotationTable (\"QUO-ClientNumber\", \"QUO-QuotationNumber\", "
                    "\"QUO-Title\", \"QUO-StoredState\", \"QUO-VirtualNumber\", \"QUO-Database\", "
                    "\"QUO-Company\", \"QUO-Contact\", \"QUO-Address\") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("C1"), number, QStringLiteral("Titre de la copie"), state, key, register_,
                 QStringLiteral("Société de la copie"), QStringLiteral("Madame Durand"),
                 QStringLiteral("1 rue Haute | 75001 | Paris")});
    }
};

} // namespace testsupport
