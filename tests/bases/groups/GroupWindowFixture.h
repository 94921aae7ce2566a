#pragma once
// The real main window, real group bases made by the creation routine (or older ones built
// through the database layer), the group window opened through the real opener and driven by the
// manual clock of the fixture.
#include "bases/files/ForMainOnly_DatabaseWindows.h"
#include "bases/groups/ListGroupMatrix.h"
#include "core/ForMainOnly_Slots.h"
#include "core/Globals.h"
#include "platform/db/Schema.h"
#include "platform/db/TableDef.h"
#include "platform/db/TableLayout.h"
#include "platform/sheet/Workbook.h"
#include "platform/ui/controls/Buttons.h"
#include "platform/ui/controls/Frames.h"
#include "platform/ui/controls/ListControls.h"
#include "platform/ui/controls/TextBox.h"
#include "platform/ui/controls/TreeView.h"
#include "platform/ui/metrics/Twips.h"
#include "platform/ui/sheetcontrol/SheetControl.h"
#include "platform/ui/toolbars/ToolBarsControl.h"
#include "tests/bases/BaseWindowsFixture.h"
#include "tests/support/GroupBaseBuilder.h"

#include <QDir>
#include <QFile>
#include <vector>

namespace testsupport {

class GroupWindowTest : public BaseWindowsTest {
protected:
    void SetUp() override {
        BaseWindowsTest::SetUp();
        savedDelay_ = IdleDisconnectDelay;
        IdleDisconnectDelay = 10000;
        ForgetWindowFiles();
        ui::TestScript::ClearLog();
    }
    // The state and history files that earlier tests left in the user's temporary folder.
    static void ForgetWindowFiles() {
        QDir temp(fs::ToNative(TempFolder));
        for (const QString& name : temp.entryList({QStringLiteral("*.stg"), QStringLiteral("*.flg")}, QDir::Files))
            temp.remove(name);
    }
    void TearDown() override {
        CloseGroupWindows();
        IdleDisconnectDelay = savedDelay_;
        BaseWindowsTest::TearDown();
    }

    // --- Bases.
    static QString MakeGroups(int n, const QString& name, const std::vector<GroupRow>& groups) {
        const QString path = MakeGroupBase(n, name);
        AddGroups(path, groups);
        return path;
    }
    static void AddGroups(const QString& path, const std::vector<GroupRow>& groups,
                          const QString& table = QStringLiteral("Groups")) {
        testsupport::AddGroups(path, groups, table);
    }
    using OldShape = OldGroupBaseShape;
    // An old base with the groups "Baignoire" (1001, two lines) and "Chauffe-eau" (1002, one line).
    static QString MakeOldGroupBase(int n, const QString& name, const OldShape& shape) {
        return testsupport::MakeGroupBase(DataPaths[size_t(n)], name, shape);
    }
    // The fields of a table of a closed base, in order.
    static QStringList FieldsOf(const QString& path, const QString& table) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        QStringList names;
        const db::TableDefPtr t = d->TableDefs()[table];
        for (const db::FieldInfo& f : t->Info().fields)
            names << f.name + (f.type == db::dbText ? QStringLiteral("(%1)").arg(f.size) : QString());
        d->Close();
        return names;
    }

    static std::vector<GroupRow> Numbered(int count) { return NumberedGroups(count); }
    static void AddLines(const QString& path, int master, const std::vector<LineRow>& lines) {
        AddGroupLines(path, master, lines);
    }
    // The lines of a group in their order: "order|quantity|description|reference|path|base".
    static QStringList LinesOf(const QString& path, int master) {
        const db::DatabasePtr d = TheWorkspace->OpenDatabase(path, false, true);
        const QStringList lines = LinesIn(*d, master);
        d->Close();
        return lines;
    }
    // The same through a base already open: the one a window holds exclusively.
    static QStringList LinesIn(db::Database& d, int master) {
        const db::RecordsetPtr rs = d.OpenRecordset(
            QStringLiteral("SELECT ArticleOrder, ArticleQuantity, ArticleDescription, ArticleReference, "
                           "ArticlePath, ArticleDatabase FROM ArticlesInGroup WHERE AuxGroupIndex = ?1 "
                           "ORDER BY ArticleOrder"),
            db::dbOpenSnapshot, {master});
        QStringList out;
        for (; !rs->EOF_(); rs->MoveNext()) {
            QStringList f;
            for (int i = 0; i < 6; ++i)
                f << rs->Fields(i).Value().toString();
            out << f.join(QLatin1Char('|'));
        }
        rs->Close();
        return out;
    }
    // The rights file of folder n giving JEAN `groups` on its group bases.
    static void WriteGroupRights(int n, const QString& groups) {
        ForMainOnly::RightsRecord r;
        r.user = QStringLiteral("JEAN");
        r.rights = {QStringLiteral("RW"), QStringLiteral("RW"), groups, QStringLiteral("RW"), QStringLiteral("RW")};
        ForMainOnly::SaveRightsFile(DataPaths[size_t(n)], {r});
    }

    // --- Windows.
    // The group base `name` of folder n opened as the user opens it: "Accès aux bases", the
    // base picked in the chooser; then the opening timer runs.
    // `then` answers the boxes that follow the choice (a second instance of a base on screen).
    ListGroupMatrix* Open(int n, const QString& name, std::initializer_list<int> then = {}) {
        Start(n, name, then);
        Pass(50);
        return LastGroupWindow();
    }
    // The same up to the window's load: its opening timer has not run yet.
    ListGroupMatrix* Start(int n, const QString& name, std::initializer_list<int> then = {}) {
        CurrentPathNumber = int16_t(n);
        AnswerChooser(name);
        for (int answer : then)
            ui::TestScript::Answer(answer);
        // In the build-up view the tool reaches the base of the current line instead; the chooser
        // is opened there as the tool opens it in the other views.
        if (ForMainOnly::GetWhereAmI().startsWith(QLatin1Char('M'))) {
            BaseKindFilter = QStringLiteral("ANY");
            bool direct = false;
            ForMainOnly::OpenDatabaseWindow(QString(), direct, main_);
        } else {
            Click(QStringLiteral("ID_AccessData"));
        }
        return LastGroupWindow();
    }
    static ListGroupMatrix* GroupWindow(int slot) {
        if (slot < 0 || size_t(slot) >= GroupBaseSlots.size() || !GroupBaseSlots[size_t(slot)].GroupWindowInUse)
            return nullptr;
        return qobject_cast<ListGroupMatrix*>(GroupBaseSlots[size_t(slot)].GroupBaseWindows);
    }
    static ListGroupMatrix* LastGroupWindow() {
        for (int i = int(GroupBaseSlots.size()) - 1; i >= 0; --i)
            if (ListGroupMatrix* w = GroupWindow(i))
                return w;
        return nullptr;
    }
    static int GroupWindowsInUse() {
        int count = 0;
        for (const GroupBaseSlot& s : GroupBaseSlots)
            count += s.GroupWindowInUse ? 1 : 0;
        return count;
    }
    static void CloseGroupWindows() {
        for (size_t i = 0; i < GroupBaseSlots.size(); ++i)
            if (ListGroupMatrix* w = GroupWindow(int(i)))
                w->UnloadMe();
        Settle();
    }
    // Time passing: the timers that fall due fire, the events between them run.
    void Pass(int ms) {
        clock_.Advance(ms);
        Settle();
    }

    // --- What the window shows.
    static sheet::Workbook& List(ListGroupMatrix& w) { return w.F1BookGROUP[0]->Book(); }
    static sheet::Workbook& Content(ListGroupMatrix& w) { return w.F1BookGROUP[1]->Book(); }
    // The visible rows of the list: their column-2 texts.
    static QStringList VisibleNames(ListGroupMatrix& w) {
        QStringList names;
        for (int r = 1; r <= w.State().ListedGroupCount(); ++r)
            if (!List(w).Layout().RowHidden(r))
                names << List(w).TextSRC(1, r, 2);
        return names;
    }
    // The user moves the list to row r, as a click on its cell does.
    static void SelectRow(ListGroupMatrix& w, int r) {
        w.F1BookGROUP[0]->SetSelection(r, 2, r, 2);
    }
    static ui::Tool& GroupTool(ListGroupMatrix& w, const char* id) {
        return w.SSActiveToolBars1->Tools(QString::fromLatin1(id));
    }
    // A click on one of the window's tools, as the user makes it.
    static void ClickTool(ListGroupMatrix& w, const char* id) {
        QAction* action = w.SSActiveToolBars1->Action(QString::fromLatin1(id));
        ASSERT_NE(action, nullptr) << id;
        action->trigger();
    }
    // The title of the message box shown with exactly this text ("<none>" when none was).
    static QString TitleOf(const QString& message) {
        const ui::DialogRecord* shown = ui::TestScript::FindMessage(message);
        return shown ? shown->title.value_or(QString()) : QStringLiteral("<none>");
    }
    // The beeps since the log was last cleared.
    static int Beeps() {
        int beeps = 0;
        for (const ui::DialogRecord& r : ui::TestScript::Log())
            beeps += r.kind == ui::DialogKind::Beep ? 1 : 0;
        return beeps;
    }
    static QString StateFile(ListGroupMatrix& w) {
        QFile f(fs::ToNative(w.StateFilePath()));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    }

private:
    int32_t savedDelay_ = 0;
};

} // namespace testsupport
