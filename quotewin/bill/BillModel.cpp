/*
 * Carries the bill's tasks between the WordProc table and memory. Load reads the rows in key
 * order, derives level, children and screen order, and keeps a second copy as read; Store compares
 * the rows with that copy and updates those that differ. Two tables of fields drive the select
 * list, the comparison and the update alike. ToBillTask gives a task the form the bill uses, with
 * variants for values that may be missing. Two scope guards put back the task cursor's place and
 * the main window's busy state when they end.
 */
#include "quotewin/bill/BillModel.h"

#include "core/Localize.h"
#include "core/MainWindowLink.h"
#include "platform/basic/Strings.h"
#include "platform/db/Database.h"
#include "platform/db/Recordset.h"
#include "platform/db/Statement.h"
#include "platform/db/Values.h"
#include "platform/ui/Events.h"
#include "quotewin/Log.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace BillModel {

namespace {

struct NumberField {
    const char* name;
    Value Task::*member;
    // Written back by the pricing; the others are only read.
    bool written;
};

// The order counts: Load reads these columns by position and Store binds them in this sequence.
// The array size must be changed along with the entries.
const std::array<NumberField, 15> kNumbers = {{
    {"WPRQuantity", &Task::quantity, true},
    {"WPRPricePerUnit", &Task::pricePerUnit, true},
    {"WPRtotalPrice", &Task::totalPrice, true},
    {"WPRCoeff", &Task::coeff, true},
    {"WPRForcedPricePerUnit", &Task::forcedPricePerUnit, true},
    {"WPRForcedTotalPrice", &Task::forcedTotalPrice, true},
    {"WPRForcedCoeff", &Task::forcedCoeff, true},
    {"WPRPRDataFromMinute", &Task::prDataFromMinute, true},
    {"WPRSellingPricePerUnit", &Task::sellingPricePerUnit, true},
    {"WPRSellingTotalPrice", &Task::sellingTotalPrice, true},
    {"WPRForcedSellingPricePerUnit", &Task::forcedSellingPricePerUnit, true},
    {"WPRForcedSellingTotalPrice", &Task::forcedSellingTotalPrice, true},
    {"WPRInternalQuantity", &Task::internalQuantity, true},
    {"WPRPVAfterCoeffs", &Task::pvAfterCoeffs, true},
    {"WPRPVFromMinute", &Task::pvFromMinute, false},
}};

struct FlagField {
    const char* name;
    bool Task::*member;
};

const std::array<FlagField, 4> kFlags = {{
    {"WPRByTotal", &Task::byTotal},
    {"WPRForcedMode", &Task::forcedMode},
    {"WPRDataIsWrong", &Task::dataIsWrong},
    {"WPRIsAMinute", &Task::isAMinute},
}};

QString L(const char* text) {
    return Localize::KeepLiteral(QString::fromLatin1(text));
}
QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QVariant VariantOf(const Value& v) {
    return v ? QVariant(*v) : QVariant();
}

// A key is eight pairs of characters; one that starts with FF, ZZ or 00 isn't a task. Refusing 00
// means that LevelOf gives at least 1 for the keys Load keeps.
bool IsTaskKey(const QString& key) {
    return key.size() == 16 && !key.startsWith(QLatin1String("FF"), Qt::CaseInsensitive) &&
           !key.startsWith(QLatin1String("ZZ"), Qt::CaseInsensitive) && !key.startsWith(QLatin1String("00"));
}

// The level is the number of pairs before the first "00". For "0102000000000000" pairs 1 and 2 are
// filled and pair 3, at offset 4, is "00", so the level is 2; with no "00" it is 8.
int LevelOf(const QString& key) {
    for (int pair = 1; pair <= 8; ++pair)
        if (key.mid(2 * pair - 2, 2) == QLatin1String("00"))
            return pair - 1;
    return 8;
}

// Compares just what Store writes, so a change to a read-only field, the label or the position
// causes no update.
bool SameWritten(const Task& a, const Task& b) {
    for (const NumberField& f : kNumbers)
        if (f.written && a.*f.member != b.*f.member)
            return false;
    for (const FlagField& f : kFlags)
        if (a.*f.member != b.*f.member)
            return false;
    return a.isAnOption == b.isAnOption;
}

// `to` made `from` less its amounts per kind, which the pricing only reads and never writes back
// (most of a row's size).
void AssignWithoutKinds(Task& to, Task& from) {
    // The two vectors are moved aside so that the assignment copies them empty, then handed back:
    // the source ends as it began and its 200 costs are never copied.
    std::vector<Value> hours = std::move(from.hoursK);
    std::vector<Value> supply = std::move(from.supplyK);
    to = from;
    from.hoursK = std::move(hours);
    from.supplyK = std::move(supply);
}

} // namespace

QString BordTextField(int coefficient) {
    return L("WPRBordText") + TwoDigits(coefficient);
}

QString BordValueField(int coefficient) {
    return L("WPRBordValue") + TwoDigits(coefficient);
}

Tasks Load(db::Database& database, bool withKinds) {
    QStringList columns{L("rowid"),         L("WPRIndex"), L("WPRPosOnScreen"),       L("WPRLabel"),
                        L("WPRIsAnOption"), L("WPRUnit"),  L("WPRTotalPVFromMinute"), L("TheTaskOwner")};
    for (const NumberField& f : kNumbers)
        columns << L(f.name);
    for (const FlagField& f : kFlags)
        columns << L(f.name);
    for (int k = 1; k <= 5; ++k)
        columns << BordValueField(k) << L("TheAlternateQty") + QString::number(k);
    if (withKinds) {
        for (int k = 0; k < 100; ++k)
            columns << L("WPRHoursK") + TwoDigits(k);
        for (int k = 0; k < 100; ++k)
            columns << L("WPRSupplyK") + TwoDigits(k);
    }
    // Read straight from the statement: a snapshot would first hold every value of the 2,000-odd
    // rows (and, with the kinds, their 200 costs each) as variants the loop reads once.
    Tasks tasks;
    const auto number = [](const db::RowView& r, int c) -> Value {
        double v = 0;
        return r.Number(c, v) ? Value(v) : Value();
    };
    // Key order puts a parent right before its first child, which the test for children below
    // depends on.
    database.ReadRows(QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) +
                          QStringLiteral(" FROM WordProc ORDER BY WPRIndex, WPRPosOnScreen"),
                      {}, [&](const db::RowView& r) {
                          if (r.IsNull(1))
                              return;
                          Task t;
                          t.index = r.Text(1);
                          if (!IsTaskKey(t.index))
                              return;
                          t.rowId = r.Value(0).toLongLong();
                          t.level = LevelOf(t.index);
                          t.position = r.Value(2).toInt();
                          t.label = r.IsNull(3) ? QString() : r.Text(3);
                          const QVariant option = r.Value(4);
                          if (!db::IsNull(option))
                              t.isAnOption = option.toInt();
                          t.unit = r.Value(5);
                          t.totalPVFromMinute = r.Value(6);
                          t.owner = r.Value(7);
                          // Counts on in the order the columns were listed, after the eight read
                          // by number above: numbers 8 to 22, flags 23 to 26, five pairs of value
                          // and quantity 27 to 36, then with the kinds hours 37 to 136 and supply
                          // 137 to 236.
                          int c = 8;
                          for (const NumberField& f : kNumbers)
                              t.*f.member = number(r, c++);
                          for (const FlagField& f : kFlags) {
                              t.*f.member = !r.IsNull(c) && r.Number(c) != 0;
                              ++c;
                          }
                          for (size_t k = 0; k < 5; ++k) {
                              t.bordValue[k] = number(r, c++);
                              t.alternateQty[k] = r.Value(c++);
                          }
                          if (withKinds) {
                              t.hoursK.resize(100);
                              t.supplyK.resize(100);
                              for (size_t k = 0; k < 100; ++k)
                                  t.hoursK[k] = number(r, c++);
                              for (size_t k = 0; k < 100; ++k)
                                  t.supplyK[k] = number(r, c++);
                          }
                          tasks.rows.push_back(std::move(t));
                      });
    // Testing i + 1 avoids size minus 1, which would wrap for an empty list. "0100000000000000" at
    // level 1 followed by "0102000000000000" at level 2 has children: the next key is deeper and
    // starts with "01".
    for (size_t i = 0; i + 1 < tasks.rows.size(); ++i) {
        const Task& t = tasks.rows[i];
        const Task& next = tasks.rows[i + 1];
        tasks.rows[i].hasChildren = next.level > t.level && next.index.startsWith(t.index.left(2 * t.level));
    }
    tasks.screen.resize(tasks.rows.size());
    for (size_t i = 0; i < tasks.screen.size(); ++i)
        tasks.screen[i] = int(i);
    // The screen list holds row indexes, so the rows stay in key order; the stable sort keeps that
    // order for tasks with equal positions.
    std::stable_sort(tasks.screen.begin(), tasks.screen.end(), [&](int a, int b) {
        return tasks.rows[size_t(a)].position < tasks.rows[size_t(b)].position;
    });
    // The kinds' costs are only read by the pricing, never written back: the rows as read go without
    // them (they are most of a row's size).
    tasks.read.resize(tasks.rows.size());
    // Store matches rows and read by index, so between the two calls no row may be added, removed
    // or moved without the same being done to read.
    for (size_t i = 0; i < tasks.rows.size(); ++i)
        AssignWithoutKinds(tasks.read[i], tasks.rows[i]);
    return tasks;
}

void Store(db::Database& database, Tasks& tasks) {
    QStringList assignments;
    int placeholders = 0;
    // Numbers the placeholders as the fields are added: 14 written numbers, 4 flags and the option
    // make ?1 to ?19, and the rowid becomes ?20.
    const auto assign = [&](const QString& field) {
        assignments << field + QStringLiteral(" = ?") + QString::number(++placeholders);
    };
    for (const NumberField& f : kNumbers)
        if (f.written)
            assign(L(f.name));
    for (const FlagField& f : kFlags)
        assign(L(f.name));
    assign(L("WPRIsAnOption"));
    const QString sql = QStringLiteral("UPDATE WordProc SET ") + assignments.join(QStringLiteral(", ")) +
                        QStringLiteral(" WHERE rowid = ?") + QString::number(++placeholders);
    // Prepared at the first task that changed, then bound as its values are, once per task: a
    // run of the whole bill writes most of its 2,000-odd rows.
    std::optional<db::Statement> update;
    for (size_t i = 0; i < tasks.rows.size(); ++i) {
        Task& t = tasks.rows[i];
        if (SameWritten(t, tasks.read[i]))
            continue;
        if (!update)
            update.emplace(database, sql);
        // The slots are filled in the order the assignments were built in. Empty values are bound
        // as null explicitly, so that nothing from the task before stays in a slot.
        int slot = 0;
        for (const NumberField& f : kNumbers) {
            if (!f.written)
                continue;
            const Value& v = t.*f.member;
            if (v)
                update->SetNumber(++slot, *v);
            else
                update->SetNull(++slot);
        }
        // Booleans stored as the layer stores them, -1 and 0.
        for (const FlagField& f : kFlags)
            update->SetInteger(++slot, t.*f.member ? -1 : 0);
        if (t.isAnOption)
            update->SetInteger(++slot, *t.isAnOption);
        else
            update->SetNull(++slot);
        update->SetInteger(++slot, t.rowId);
        update->Run();
        // Done after Run, so a failed update leaves the row marked as different, and a second
        // Store skips what is already written.
        AssignWithoutKinds(tasks.read[i], t);
    }
}

// Empty numbers become invalid variants, but an empty option becomes 0, so the bill can't tell the
// two apart. The parent mark relies on Load having set hasChildren.
PosteBill::BillTask ToBillTask(const Task& t) {
    PosteBill::BillTask b;
    b.index = t.index;
    b.position = t.position;
    b.level = t.level;
    b.parent = t.hasChildren;
    b.label = basic::Trim(t.label);
    b.isAnOption = t.isAnOption.value_or(0);
    b.unit = t.unit;
    b.quantity = VariantOf(t.quantity);
    b.byTotal = t.byTotal;
    b.forcedMode = t.forcedMode;
    b.dataIsWrong = t.dataIsWrong;
    b.forcedPricePerUnit = VariantOf(t.forcedPricePerUnit);
    b.forcedTotalPrice = VariantOf(t.forcedTotalPrice);
    b.forcedCoeff = VariantOf(t.forcedCoeff);
    b.coeff = VariantOf(t.coeff);
    b.prDataFromMinute = VariantOf(t.prDataFromMinute);
    b.forcedSellingPricePerUnit = VariantOf(t.forcedSellingPricePerUnit);
    b.forcedSellingTotalPrice = VariantOf(t.forcedSellingTotalPrice);
    b.sellingPricePerUnit = VariantOf(t.sellingPricePerUnit);
    b.sellingTotalPrice = VariantOf(t.sellingTotalPrice);
    b.totalPVFromMinute = t.totalPVFromMinute;
    b.pvAfterCoeffs = VariantOf(t.pvAfterCoeffs);
    b.totalPrice = VariantOf(t.totalPrice);
    b.owner = t.owner;
    b.alternateQty = t.alternateQty;
    for (size_t k = 0; k < 5; ++k)
        b.bordValue[k] = VariantOf(t.bordValue[k]);
    return b;
}

// Notes a place just when the cursor is open and on a record; otherwise cursor_ stays empty and
// the destructor does nothing.
CursorBack::CursorBack(db::RecordsetPtr cursor) {
    if (!cursor || !cursor->IsOpen() || cursor->EOF_() || cursor->BOF())
        return;
    index_ = cursor->Index();
    bookmark_ = cursor->Bookmark();
    cursor_ = std::move(cursor);
}

// A basic::Error is logged and not passed on, since one leaving a destructor would end the
// program. The bookmark is read after the index is back, so the test sees where the cursor then
// stands.
CursorBack::~CursorBack() {
    if (!cursor_)
        return;
    try {
        // Each of the two re-reads the record: the ones already in place are skipped.
        if (cursor_->Index() != index_)
            cursor_->SetIndex(index_);
        QString current;
        try {
            current = cursor_->Bookmark();
        } catch (const basic::Error&) {
            // No current record: the noted one is made current again below.
        }
        if (current != bookmark_)
            cursor_->SetBookmark(bookmark_);
    } catch (const basic::Error& e) {
        qCWarning(lcQuotewin) << "bill: the task cursor was not put back:" << e.what();
    }
}

namespace {
// The first panel holds the main window's status texts; the third is the numeric-lock indicator,
// where a text would never show and would hide the lock state.
constexpr int kStatusPanel = 1;
} // namespace

// Notes the state so that nested uses unwind: an inner one finds the cursor busy and leaves it
// busy. With no main window just the cursor is handled.
MainWindowBusy::MainWindowBusy() {
    cursor_ = ui::IsBusyCursor();
    ui::SetBusyCursor(true);
    if (core::MainWindowLink* main = core::MainWindow()) {
        text_ = main->StatusText(kStatusPanel);
        timer_ = main->Timer1Enabled();
    }
}

MainWindowBusy::~MainWindowBusy() {
    if (core::MainWindowLink* main = core::MainWindow()) {
        main->SetStatusText(kStatusPanel, text_);
        ui::DoEvents();
        main->SetTimer1Enabled(timer_);
    }
    ui::SetBusyCursor(cursor_);
}

// The timer is stopped here and not in the constructor, so creating the guard leaves it as it was.
// An empty text keeps the panel's present one but still stops the timer.
void MainWindowBusy::Show(const QString& text) {
    if (core::MainWindowLink* main = core::MainWindow()) {
        main->SetTimer1Enabled(false);
        if (!text.isEmpty())
            main->SetStatusText(kStatusPanel, text);
    }
    ui::DoEvents();
}

} // namespace BillModel
