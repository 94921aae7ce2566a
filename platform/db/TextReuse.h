#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <string>
#include <string_view>

namespace db {

// The last text read from one column by a walk over many rows: a row whose column holds the same
// bytes gets the same text without decoding them again (a task's lines repeat their task, their
// units, their makers). Reads as RowView::Text does.
class TextReuse {
public:
    const QString& Text(const RowView& row, int column) {
        std::string_view bytes;
        if (!row.Utf8(column, bytes)) {
            other_ = row.Text(column);
            return other_;
        }
        if (!held_ || bytes_ != bytes) {
            bytes_.assign(bytes);
            text_ = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            held_ = true;
        }
        return text_;
    }

private:
    std::string bytes_;
    QString text_;
    QString other_;
    bool held_ = false;
};

} // namespace db
