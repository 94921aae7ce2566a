#pragma once
#include "reportgen/engine/ReportEngine.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

// The snapshots of the report kept in the quotation (PhotoTable): the report sheet and the
// template as they were on screen, stored, listed oldest first, loaded back into the window's
// state and deleted. A record is found again by its row id, so that two snapshots stored under
// the same identifier stay apart.
class ReportSnapshots : public ReportArea {
public:
    using ReportArea::ReportArea;

    static constexpr int kMaxSnapshots = 20;
    static const QString& TableName();

    struct Line {
        int64_t rowId = 0;
        double date = 0;
        QString name;
        QString comment;
        // The date as the list shows it, "dd/mm/yyyy hh:nn:ss".
        QString DateText() const;
    };
    // The stored snapshots in their order; false when the table cannot be read (none stored yet,
    // or a table of another shape).
    bool List(std::vector<Line>& lines) const;
    // The report sheet and the template stored under the trimmed name and comment, in one
    // transaction: "" or the failure's text, nothing kept then. The table and its index are
    // created by the first store.
    QString Store(const QString& name, const QString& comment);
    // The two workbooks of a record; "" or the failure's text ("Pas de donnée image !" for a
    // record without them).
    QString Read(int64_t rowId, QByteArray& report, QByteArray& templ) const;
    void Delete(int64_t rowId);
    // The stored workbooks shown as the report: the template read, the report rebuilt on it,
    // then the stored sheet in its place, read-only, with the tools that would change it
    // disabled. "" or the engine's text when a workbook cannot be read (nothing replaced then).
    QString Show(const QByteArray& report, const QByteArray& templ);

private:
    void CreateTable();
};
