#pragma once
#include "platform/db/Database.h"

#include <QString>
#include <array>
#include <string>
#include <string_view>

namespace db {

// The last texts read from one column by a walk over many rows: a row whose column holds the same
// bytes as one of them gets the same text without decoding them again (a task's lines repeat their
// task, and their units, their makers come back among a few). Reads as RowView::Text does.
class TextReuse {
public:
    const QString& Text(const RowView& row, int column) {
        std::string_view bytes;
        if (!row.Utf8(column, bytes)) {
            other_ = row.Text(column);
            return other_;
        }
        return Of(bytes);
    }
    // The column's text into `into`, read as Text reads it; false, and `into` left alone, for a
    // Null as RowView::IsNull tells it. One look at the column for a text.
    bool Read(const RowView& row, int column, QString& into) {
        std::string_view bytes;
        if (row.Utf8(column, bytes)) {
            into = Of(bytes);
            return true;
        }
        if (row.IsNull(column))
            return false;
        into = row.Text(column);
        return true;
    }

private:
    // The texts kept: enough for the few that alternate down a sheet, few enough that a new one
    // costs little more than its decoding.
    static constexpr size_t Kept = 4;
    struct Held {
        std::string bytes;
        QString text;
    };
    const QString& Of(std::string_view bytes) {
        if (used_ > 0 && held_[last_].bytes == bytes)
            return held_[last_].text;
        for (size_t k = 0; k < used_; ++k)
            if (k != last_ && held_[k].bytes == bytes) {
                last_ = k;
                return held_[k].text;
            }
        // A new one takes the place of the oldest.
        last_ = used_ < Kept ? used_++ : next_;
        next_ = (last_ + 1) % Kept;
        held_[last_].bytes.assign(bytes);
        held_[last_].text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
        return held_[last_].text;
    }
    std::array<Held, Kept> held_;
    size_t used_ = 0, last_ = 0, next_ = 0;
    QString other_;
};

} // namespace db
