#include "quotefile/ForMainOnly_WriteSettings.h"

#include "core/Globals.h"
#include "core/Localize.h"
#include "platform/basic/Error.h"
#include "platform/db/DbError.h"
#include "platform/db/TableLayout.h"
#include "quotefile/Log.h"
#include "quotefile/MinuteFieldCatalogue.h"
#include "quotefile/QuotationPassword.h"
#include "quotefile/QuotationSettings.h"

namespace ForMainOnly {

namespace {

using namespace QuotationOptionCatalogue;
using Localize::KeepLiteral;
using QuotationSettings::Targets;

constexpr int kSetSize = 96;
constexpr int kNomenclatureFirst = 100;
constexpr int kFixedColumns = 36;
constexpr int kUserField = 21;
constexpr int kAttributeRows = 10;
constexpr int kFormatLength = 30;
constexpr int kCaptionLength = 80;
constexpr int kFormulaLength = 100;

QString L(const char* text) {
    return KeepLiteral(QString::fromLatin1(text));
}

// Cuts a text to the characters its field holds; the caller keeps the cut text in memory too,
// so what the user sees is what the file holds.
QString& CutTo(QString& text, int characters) {
    const QList<uint> codes = text.toUcs4();
    if (codes.size() > characters)
        text = QString::fromUcs4(reinterpret_cast<const char32_t*>(codes.constData()), characters);
    return text;
}

void CancelQuietly(db::Recordset& rs) {
    try {
        if (rs.EditMode() != db::dbEditNone)
            rs.CancelUpdate();
    } catch (const basic::Error&) {
    }
}

void CloseQuietly(const db::RecordsetPtr& rs) {
    if (!rs)
        return;
    try {
        rs->Close();
    } catch (const basic::Error&) {
    }
}

// The table on its key index; a table the file lacks is created first. Failing to create it
// fails the pass.
db::RecordsetPtr OpenOrCreate(db::Database& d, const QuotationSchema::TableLayout& layout,
                              const QString& index) {
    if (!d.TableExists(layout.name))
        db::CreateTableFromLayout(d, layout);
    auto rs = d.OpenRecordset(layout.name, db::dbOpenTable);
    rs->SetIndex(index);
    return rs;
}

// Positions the recordset on the row with this key, or on a new row that holds it.
void SeekOrAdd(db::Recordset& rs, const QString& keyField, const QVariant& key) {
    rs.Seek(QStringLiteral("="), QVariantList{key});
    if (rs.NoMatch()) {
        rs.AddNew();
        rs.Fields(keyField) = key;
    } else {
        rs.Edit();
    }
}

// One option row: a value that its field refuses leaves the row as it was, and the pass goes on.
void WriteOption(db::Recordset& rs, const QString& labelField, const QString& valueField,
                 const QString& label, const QVariant& value) {
    try {
        SeekOrAdd(rs, labelField, label);
        rs.Fields(valueField) = value;
        rs.Update();
    } catch (const basic::Error& e) {
        CancelQuietly(rs);
        qCWarning(lcQuotefile) << "quotation option not written:" << label << e.what();
    }
}

std::vector<const OptionEntry*> WrittenEntries(bool textRows) {
    std::vector<const OptionEntry*> entries;
    for (const auto& e : Entries())
        if (e.number > 0 && e.readByLoad && e.textTable == textRows && QuotationSettings::HasTarget(e))
            entries.push_back(&e);
    return entries;
}

// The tree's state goes into the task rows from one narrow pass over them in screen order, kept by
// no recordset, and one statement per row whose state changed: a walk of the window's task
// recordset read every field of every task, the largest part of saving a big quotation's settings.
void StoreTaskTreeState(QuotationSettingsLink& window, db::Database& d) {
    const QHash<QString, bool> states = window.TaskNodeStates();
    if (states.isEmpty())
        return;
    struct Change {
        QVariant index, position;
        QString state;
    };
    std::vector<Change> changes;
    try {
        // The rows after the tasks (the total row and what follows it) hold no tree state.
        bool first = true;
        bool ended = false;
        d.ReadRows(
            L("SELECT WPRIndex, WPRPosOnScreen, WPRFullPath FROM WordProc ORDER BY WPRPosOnScreen, WPRIndex"),
            {}, [&](const db::RowView& row) {
                if (ended)
                    return;
                const QVariant index = row.Value(0);
                if (!first && index.toString().startsWith(L("FF"))) {
                    ended = true;
                    return;
                }
                first = false;
                const QVariant position = row.Value(1);
                const auto shown = states.constFind(QString::number(position.toInt()) + L("A"));
                if (shown == states.cend())
                    return;
                const QString state = *shown ? L("Expanded") : L("Collapsed");
                const QVariant stored = row.Value(2);
                if (stored.typeId() != QMetaType::QString || stored.toString() != state)
                    changes.push_back({index, position, state});
            });
    } catch (const basic::Error& e) {
        qCWarning(lcQuotefile) << "task tree walk stopped:" << e.what();
    }
    for (const Change& c : changes) {
        try {
            d.Execute(L("UPDATE WordProc SET WPRFullPath = ?1 WHERE WPRIndex = ?2 AND WPRPosOnScreen = ?3"),
                      {c.state, c.index, c.position});
        } catch (const basic::Error& e) {
            qCWarning(lcQuotefile) << "task tree state not stored:" << e.what();
        }
    }
}

void WriteNumericOptions(db::Database& d, const Targets& targets) {
    QuotationParameters& p = targets.window.Parameters();
    if (p.ArrondiWord < 1)
        p.ArrondiWord = 1;
    auto rs = d.OpenRecordset(L("OptionsTable"), db::dbOpenTable);
    rs->SetIndex(L("OptionIndex"));
    const QString labelField = L("OptionLabel"), valueField = L("OptionValue");
    for (const OptionEntry* e : WrittenEntries(false)) {
        const QStringList labels = Labels(*e);
        for (int k = 0; k < labels.size(); ++k) {
            const QVariant v = QuotationSettings::TargetValue(*e, k, targets);
            const double stored = e->kind == OptionKind::Bool ? (v.toBool() ? -1.0 : 0.0) : v.toDouble();
            WriteOption(*rs, labelField, valueField, labels[k], stored);
        }
    }
    // Every working copy carries the mark of an open quotation.
    WriteOption(*rs, labelField, valueField, L("Error_In_File"), -1.0);
    rs->Close();
}

QString StoredCurrencyCode(const QString& code) {
    const QString t = code.trimmed().leftJustified(3, QLatin1Char(' '));
    return t.left(3).toUpper() + t.mid(3);
}

void WriteTextOptions(db::Database& d, const Targets& targets) {
    const QString labelField = L("OptionTextLabel"), valueField = L("OptionTextValue");
    auto rs = OpenOrCreate(d, *QuotationSchema::FindTable(L("OptionsTextTable")), L("OptionTextIndex"));
    const QString protectedTargets[] = {L("Poste.MyFilePassword"), L("Poste.MyEnvironPassword")};
    for (const OptionEntry* e : WrittenEntries(true)) {
        const QStringList labels = Labels(*e);
        for (int k = 0; k < labels.size(); ++k) {
            QString v = QuotationSettings::TargetValue(*e, k, targets).toString();
            if (e->trimmed)
                v = v.trimmed();
            if (e->label == L("MasterMoneyIn"))
                v = StoredCurrencyCode(v);
            else if (e->target == protectedTargets[0] || e->target == protectedTargets[1]) {
                // The window keeps the protected form too: no password stays in clear in memory
                // once saved, and the next save need not derive its digest again.
                v = ProtectQuotationPassword(v);
                QuotationSettings::SetTargetValue(*e, k, targets, v);
            }
            WriteOption(*rs, labelField, valueField, labels[k], v);
        }
    }
    // The words of the files are French whatever the language of the texts.
    WriteOption(*rs, labelField, valueField, L("Last_Language_Used"), QStringLiteral("Français"));
    rs->Close();
}

void WriteAttributeRows(db::Database& d, QuotationSlot& s) {
    auto rs = OpenOrCreate(d, QuotationSettings::MinColsAttribsTable(), L("AttribsColIndex"));
    for (int r = 0; r < kAttributeRows; ++r) {
        try {
            SeekOrAdd(*rs, L("HardColumn"), r);
            for (int k = 0; k < 4; ++k) {
                QString& format = s.RowColumnFormats[size_t(k)][size_t(r)];
                rs->Fields(QStringLiteral("The%1ColNFormat").arg(k + 1)) = CutTo(format, kFormatLength);
            }
            for (int k = 0; k < 4; ++k)
                rs->Fields(QStringLiteral("The%1ColWidth").arg(k + 1)) =
                    s.RowColumnWidths[size_t(k)][size_t(r)];
            for (int k = 0; k < 4; ++k)
                rs->Fields(QStringLiteral("The%1ColColor").arg(k + 1)) =
                    s.RowColumnColors[size_t(k)][size_t(r)];
            rs->Update();
        } catch (const basic::Error& e) {
            CancelQuietly(*rs);
            qCWarning(lcQuotefile) << "column attribute row not written:" << r << e.what();
        }
    }
    CloseQuietly(rs);
}

void WriteColumnDefinitions(db::Database& d, QuotationSlot& s) {
    auto rs = OpenOrCreate(d, QuotationSettings::MinColsDefinitionTable(), L("MinColIndex"));
    for (int first : {0, kNomenclatureFirst}) {
        for (int i = first; i < first + kSetSize; ++i) {
            const int f = i - first;
            ColumnDefinition& c = s.StoredColumnSets[size_t(i)];
            try {
                SeekOrAdd(*rs, L("HardColumn"), i);
                CutTo(c.name, kCaptionLength);
                // The fixed fields always store their catalogue caption.
                rs->Fields(L("ShownFieldName")) =
                    f >= kFixedColumns || f == kUserField ? c.name : MinuteFieldCatalogue[size_t(f)].Caption;
                rs->Fields(L("PositionOfField")) = c.position;
                rs->Fields(L("ColumnFormula")) = CutTo(c.formula, kFormulaLength);
                rs->Fields(L("NumberFormat")) = CutTo(c.numberFormat, kFormatLength);
                rs->Fields(L("HAlign")) = c.alignment;
                rs->Fields(L("Width")) = c.width;
                rs->Fields(L("BackColor")) = c.backColor;
                if (i < kAttributeRows) {
                    rs->Fields(L("FOMOInColKIND")) = s.ColumnPlacement[0][size_t(i)];
                    rs->Fields(L("FOMOInColLOCATION")) = s.ColumnPlacement[1][size_t(i)];
                }
                rs->Update();
            } catch (const basic::Error& e) {
                CancelQuietly(*rs);
                qCWarning(lcQuotefile) << "column definition not written:" << i << e.what();
            }
        }
    }
    CloseQuietly(rs);
}

} // namespace

void WriteQuotationSettings(bool withTaskTree) {
    QuotationSettingsLink* window = CurrentQuotationSettings();
    const db::DatabasePtr d = window ? window->MinuteObject() : nullptr;
    if (!d || !d->IsOpen())
        basic::Raise(91);
    QuotationSlot& s = Slot(CurrentQuotationSlot);
    const Targets targets{*window, s};
    if (withTaskTree)
        StoreTaskTreeState(*window, *d);
    WriteNumericOptions(*d, targets);
    WriteAttributeRows(*d, s);
    WriteColumnDefinitions(*d, s);
    WriteTextOptions(*d, targets);
    window->ClearBillModifiedFlag();
}

} // namespace ForMainOnly
