/*
 * Stores and fetches a quotation's options by seeking their label through an index, numbers in one
 * table and texts in another. The numeric functions absorb engine errors, giving 0 or a log line,
 * while the text functions let them reach the caller. The pair without a database argument finds
 * the current window's open connection and hands over to the "In" pair. Each call opens and closes
 * its own recordset, so no cursor position survives between calls.
 */
#include "quotefile/ForMainOnly_Options.h"

#include "core/Localize.h"
#include "platform/db/DbError.h"
#include "quotefile/Log.h"
#include "quotefile/QuotationFileLink.h"

namespace ForMainOnly {

namespace {

using Localize::KeepLiteral;

// Counts code points, not QString's UTF-16 units: 40 emoji of two units each have size() 80 but
// count as 40 and still fit a label.
qsizetype Characters(const QString& text) {
    return text.toUcs4().size();
}

// Seek needs a table-type recordset with a current index, so both are set up here before a caller
// seeks.
db::RecordsetPtr OpenOptions(db::Database& d) {
    auto rs = d.OpenRecordset(KeepLiteral(QStringLiteral("OptionsTable")), db::dbOpenTable);
    rs->SetIndex(KeepLiteral(QStringLiteral("OptionIndex")));
    return rs;
}

// Takes null because the opening itself may have failed, and swallows a close error so that it
// cannot hide the result or the first error.
void CloseQuietly(const db::RecordsetPtr& rs) {
    if (!rs)
        return;
    try {
        rs->Close();
    } catch (const basic::Error&) {
    }
}

db::DatabasePtr CurrentMinuteObject() {
    QuotationFileLink* link = CurrentQuotationFile();
    if (!link)
        return nullptr;
    db::DatabasePtr d = link->MinuteObject();
    return d && d->IsOpen() ? d : nullptr;
}

} // namespace

double GetQuotationOptionIn(db::Database& database, const QString& label) {
    // No stored label can be this long, so the answer is known without opening the table.
    if (Characters(label) > OptionLabelLength)
        return 0;
    db::RecordsetPtr rs;
    double value = 0;
    try {
        rs = OpenOptions(database);
        rs->Seek(QStringLiteral("="), label);
        if (!rs->NoMatch()) {
            const db::Field& f = rs->Fields(KeepLiteral(QStringLiteral("OptionValue")));
            // A Null value reads as 0, the same as a missing row.
            value = f.IsNull() ? 0.0 : f.asDouble();
        }
    } catch (const basic::Error&) {
        value = 0;
    }
    CloseQuietly(rs);
    return value;
}

void SetQuotationOptionIn(db::Database& database, const QString& label, double value) {
    // A label the field cannot hold is refused before the table is touched: adding the row anyway
    // would store the value under an empty label.
    if (Characters(label) > OptionLabelLength) {
        qCWarning(lcQuotefile) << "quotation option label too long, not stored:" << label;
        return;
    }
    const QString valueField = KeepLiteral(QStringLiteral("OptionValue"));
    db::RecordsetPtr rs;
    // Stays false when the label has no row and also when the edit failed; both cases lead to the
    // add below.
    bool written = false;
    try {
        rs = OpenOptions(database);
        rs->Seek(QStringLiteral("="), label);
        if (!rs->NoMatch()) {
            rs->Edit();
            rs->Fields(valueField) = value;
            rs->Update();
            written = true;
        }
    } catch (const basic::Error& e) {
        // Drops the half-made edit so that the recordset is free for the AddNew that follows.
        if (rs && rs->IsOpen() && rs->EditMode() != db::dbEditNone)
            rs->CancelUpdate();
        qCWarning(lcQuotefile) << "quotation option" << label << "not edited:" << e.what();
    }
    // When the opening failed, rs is still null and nothing is added.
    if (!written && rs && rs->IsOpen()) {
        try {
            rs->AddNew();
            rs->Fields(KeepLiteral(QStringLiteral("OptionLabel"))) = label;
            rs->Fields(valueField) = value;
            rs->Update();
        } catch (const basic::Error& e) {
            if (rs->EditMode() != db::dbEditNone)
                rs->CancelUpdate();
            qCWarning(lcQuotefile) << "quotation option" << label << "not added:" << e.what();
        }
    }
    CloseQuietly(rs);
}

double GetQuotationOption(const QString& label) {
    db::DatabasePtr d = CurrentMinuteObject();
    return d ? GetQuotationOptionIn(*d, label) : 0.0;
}

void SetQuotationOption(const QString& label, double value) {
    // With no open quotation the value is dropped without a log line.
    if (db::DatabasePtr d = CurrentMinuteObject())
        SetQuotationOptionIn(*d, label, value);
}

std::optional<QString> GetQuotationTextOption(db::Database& database, const QString& label) {
    if (Characters(label) > OptionLabelLength)
        return std::nullopt;
    auto rs = database.OpenRecordset(KeepLiteral(QStringLiteral("OptionsTextTable")), db::dbOpenTable);
    rs->SetIndex(KeepLiteral(QStringLiteral("OptionTextIndex")));
    rs->Seek(QStringLiteral("="), label);
    std::optional<QString> result;
    if (!rs->NoMatch()) {
        const db::Field& f = rs->Fields(KeepLiteral(QStringLiteral("OptionTextValue")));
        // A Null gives no value, while an empty text counts as a stored value.
        if (!f.IsNull())
            result = f.asText();
    }
    rs->Close();
    return result;
}

void SetQuotationTextOption(db::Database& database, const QString& label, const QString& value) {
    const QString labelField = KeepLiteral(QStringLiteral("OptionTextLabel"));
    // Both lengths are checked before the table is opened, so a refusal changes nothing: a value
    // of 250 characters passes, one of 251 raises.
    if (Characters(label) > OptionLabelLength)
        db::Raise(db::err::FieldTooSmall, labelField);
    const QString valueField = KeepLiteral(QStringLiteral("OptionTextValue"));
    if (Characters(value) > OptionTextLength)
        db::Raise(db::err::FieldTooSmall, valueField);
    auto rs = database.OpenRecordset(KeepLiteral(QStringLiteral("OptionsTextTable")), db::dbOpenTable);
    rs->SetIndex(KeepLiteral(QStringLiteral("OptionTextIndex")));
    rs->Seek(QStringLiteral("="), label);
    try {
        if (rs->NoMatch()) {
            rs->AddNew();
            // The label is written for a new row only; an existing row was found by it and keeps
            // its stored spelling.
            rs->Fields(labelField) = label;
        } else {
            rs->Edit();
        }
        rs->Fields(valueField) = value;
        rs->Update();
    } catch (...) {
        // The pending edit is cancelled and the table closed quietly, so the caller receives the
        // original error and not one from the clean-up.
        if (rs->EditMode() != db::dbEditNone)
            rs->CancelUpdate();
        CloseQuietly(rs);
        throw;
    }
    rs->Close();
}

} // namespace ForMainOnly
