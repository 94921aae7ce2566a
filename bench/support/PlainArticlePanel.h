#pragma once
// The article window's panel written the plainest way, for the baselines of the benches that move
// in the window: the article's row, read by a raw statement, shown in thirteen labels (texts,
// price, discount, net price, dates, time and kinds) and its sort key in a search box selected
// whole, all plain Qt widgets of a shown window.
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <array>
#include <sqlite3.h>

namespace benchsupport {

class PlainArticlePanel {
public:
    // `row` is the statement whose rows are the articles shown (its columns found by name).
    explicit PlainArticlePanel(sqlite3_stmt* row) {
        for (size_t i = 0; i < kTexts.size(); ++i)
            texts_[i] = Column(row, kTexts[i]);
        price_ = Column(row, "HardPrice"), currency_ = Column(row, "Currencies"), off_ = Column(row, "PriceOff");
        time_ = Column(row, "WorkTime"), kind_ = Column(row, "KindOfWork"), supply_ = Column(row, "SupplyKind");
        baseDate_ = Column(row, "BaseDate"), alterDate_ = Column(row, "AlterDate");
        for (size_t i = 0; i < labels_.size(); ++i) {
            labels_[i] = new QLabel(&window_);
            labels_[i]->setGeometry(10 + int(i % 2) * 300, 10 + int(i / 2) * 20, 290, 18);
        }
        search_ = new QLineEdit(&window_);
        search_->setGeometry(10, 300, 290, 20);
        window_.resize(620, 330);
        window_.show();
    }
    PlainArticlePanel(const PlainArticlePanel&) = delete;
    PlainArticlePanel& operator=(const PlainArticlePanel&) = delete;

    // The current row of `row` shown, with `discount` percent off (the row's own when negative)
    // and the text of column `keyColumn` in the search box.
    void Show(sqlite3_stmt* row, int keyColumn, double discount = -1) {
        for (size_t i = 0; i < texts_.size(); ++i)
            labels_[i]->setText(Text(row, texts_[i]));
        labels_[6]->setText(QString::number(Number(row, time_), 'f', 4) + QStringLiteral(" - [") +
                            TwoDigits(row, kind_) + QStringLiteral("] "));
        labels_[7]->setText(QLatin1Char('[') + TwoDigits(row, supply_) + QLatin1Char(']'));
        const double price = Number(row, price_);
        if (discount < 0)
            discount = Number(row, off_);
        const QString currency = QStringLiteral(" [") + TwoDigits(row, currency_) + QLatin1Char(']');
        labels_[8]->setText(QString::number(price, 'f', 2) + currency);
        labels_[9]->setText(QString::number(discount, 'f', 3) + QStringLiteral(" %"));
        labels_[10]->setText(QString::number(price * (1 - discount / 100), 'f', 2) + currency);
        labels_[11]->setText(Text(row, baseDate_));
        labels_[12]->setText(Text(row, alterDate_));
        const QString key = Text(row, keyColumn);
        search_->setText(key);
        search_->setSelection(0, int(key.size()));
    }

    static int Column(sqlite3_stmt* s, const char* name) {
        for (int c = 0; s && c < sqlite3_column_count(s); ++c)
            if (qstricmp(sqlite3_column_name(s, c), name) == 0)
                return c;
        return -1;
    }

private:
    static constexpr std::array<const char*, 6> kTexts = {"Description",      "Reference", "Familly",
                                                          "UserDefinedField", "Supplier",  "Unit"};
    static QString Text(sqlite3_stmt* s, int c) {
        return c < 0 ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)));
    }
    static double Number(sqlite3_stmt* s, int c) { return c < 0 ? 0.0 : sqlite3_column_double(s, c); }
    static QString TwoDigits(sqlite3_stmt* s, int c) {
        return QStringLiteral("%1").arg(qlonglong(Number(s, c)), 2, 10, QLatin1Char('0'));
    }

    QWidget window_;
    std::array<QLabel*, 13> labels_{};
    QLineEdit* search_ = nullptr;
    std::array<int, 6> texts_{};
    int price_ = -1, currency_ = -1, off_ = -1, time_ = -1, kind_ = -1, supply_ = -1, baseDate_ = -1, alterDate_ = -1;
};

} // namespace benchsupport
