#include "reportgen/engine/MarketCoefficients.h"

#include "core/Localize.h"
#include "core/Wendrix.h"
#include "platform/basic/Error.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Recordset.h"
#include "platform/sheet/Workbook.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace MarketCoefficients {

namespace {

QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// What QChar::isSpace says of a character below 0x80.
bool PlainSpace(unsigned c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0d);
}

} // namespace

QString NameField(int n) {
    return QStringLiteral("WPRBordText") + TwoDigits(n);
}

QString ValueField(int n) {
    return QStringLiteral("WPRBordValue") + TwoDigits(n);
}

std::optional<std::vector<Coefficient>> Named(db::Recordset& task) {
    return Named([&](const QString& field) { return task.Fields(field).Value(); });
}

std::optional<std::vector<Coefficient>> Named(const std::function<QVariant(const QString& field)>& field) {
    std::vector<Coefficient> named;
    for (int n = 1; n <= kCount; ++n) {
        const QVariant name = field(NameField(n));
        const QVariant value = field(ValueField(n));
        Coefficient c;
        c.name = name.isNull() ? QString() : name.toString();
        if (!value.isNull()) {
            bool number = false;
            c.value = value.toDouble(&number);
            if (!number)
                return std::nullopt;
        }
        if (c.value == 0)
            c.value = 1;
        if (c.value != 1 && c.name.isEmpty())
            c.name = Localize::TranslateText(QStringLiteral("Coefficient non nommé"));
        if (!c.name.isEmpty())
            named.push_back(c);
    }
    return named;
}

QString PercentText(double value) {
    const double percent = Wendrix::RoundValue((value - 1) * 100, 4);
    QString text = QString::number(percent, 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return (percent > 0 ? QStringLiteral("+") : QString()) + text + QStringLiteral(" %");
}

double WriteRows(sheet::Workbook& report, int first, double amount,
                 const std::vector<Coefficient>& coefficients, int decimals, bool percent) {
    int row = first;
    for (const Coefficient& c : coefficients) {
        report.SetTextSRC(1, row, 2, c.name);
        if (percent)
            report.SetTextSRC(1, row, 4, PercentText(c.value));
        else
            report.SetNumberSRC(1, row, 4, c.value);
        const double next = Wendrix::RoundValue(amount * c.value, decimals);
        report.SetNumberSRC(1, row, 8, next - amount);
        report.SetNumberSRC(1, row, 9, next);
        amount = next;
        ++row;
    }
    return amount;
}

void SignedIncrementFormat(sheet::Workbook& report, int r1, int r2) {
    if (r2 < r1)
        return;
    const QString f = report.Formats().NumberFormatSRC(1, r1, 8);
    report.Selections().SetSelection(r1, 8, r2, 8, 1);
    try {
        report.Formats().SetNumberFormat(QStringLiteral("+") + f + QStringLiteral(";-") + f +
                                         QStringLiteral(";0"));
    } catch (const basic::Error&) {
    }
}

std::optional<double> PriceOf(const QVariant& value) {
    bool number = false;
    const double d = value.isNull() ? 0 : value.toDouble(&number);
    return number || value.isNull() ? std::optional<double>(d) : std::nullopt;
}

namespace {

constexpr uint8_t kUnit = 1;
constexpr uint8_t kTotal = 2;
constexpr uint8_t kRoot = 4;

} // namespace

// The key of a text of characters below 0x80, trimmed and in upper case as QString's trimmed()
// and toUpper() make it; nothing for any other text or one longer than a key.
template <typename Char>
std::optional<ForcedPrices::Key> ForcedPrices::PlainKey(const Char* text, qsizetype size) {
    constexpr qsizetype kLength = qsizetype(std::tuple_size_v<decltype(Key::chars)>);
    if constexpr (sizeof(Char) == 1) {
        // A quotation's index: digits and capitals only, which trimming and upper case leave
        // as they are. Told without a branch per character.
        if (size == kLength) {
            bool plain = true;
            for (qsizetype i = 0; i < kLength; ++i) {
                const unsigned c = uchar(text[i]);
                plain &= (c - '0' < 10u) | (c - 'A' < 26u);
            }
            if (plain) {
                Key k;
                std::memcpy(k.chars.data(), text, size_t(kLength));
                k.size = uint8_t(kLength);
                return k;
            }
        }
    }
    qsizetype b = 0;
    qsizetype e = size;
    while (b < e && unsigned(text[b]) < 0x80 && PlainSpace(unsigned(text[b])))
        ++b;
    while (e > b && unsigned(text[e - 1]) < 0x80 && PlainSpace(unsigned(text[e - 1])))
        --e;
    if (e - b > qsizetype(std::tuple_size_v<decltype(Key::chars)>))
        return std::nullopt;
    Key k;
    k.size = uint8_t(e - b);
    for (qsizetype i = b; i < e; ++i) {
        const unsigned c = unsigned(text[i]) & (sizeof(Char) == 1 ? 0xffu : 0xffffu);
        if (c >= 0x80)
            return std::nullopt;
        k.chars[size_t(i - b)] = char(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return k;
}

std::optional<ForcedPrices::Key> ForcedPrices::KeyOf(const QString& text, QString& normalised) {
    if (std::optional<Key> k = PlainKey(text.utf16(), text.size()))
        return k;
    // A text that trimmed and in upper case is plain ("ß" gives "SS") has the key of that text,
    // which is then already trimmed and in upper case.
    normalised = text.trimmed().toUpper();
    return PlainKey(normalised.utf16(), normalised.size());
}

bool ForcedPrices::Key::operator==(const Key& other) const {
    return size == other.size && std::memcmp(chars.data(), other.chars.data(), sizeof chars) == 0;
}

bool ForcedPrices::Key::operator<(const Key& other) const {
    const int c = std::memcmp(chars.data(), other.chars.data(), sizeof chars);
    return c < 0 || (c == 0 && size < other.size);
}

void ForcedPrices::Add(const db::RowView& row) {
    static const Key root = *PlainKey(u"0100000000000000", 16);
    std::optional<Key> key;
    QString normalised;
    if (std::string_view bytes; row.Utf8(0, bytes))
        key = PlainKey(bytes.data(), qsizetype(bytes.size()));
    if (!key)
        key = KeyOf(row.Text(0), normalised);
    // A price stored as a number is read as such; anything else as PriceOf reads its value.
    const auto price = [&](int column) -> std::optional<double> {
        if (double d = 0; row.StoredNumber(column, d))
            return d;
        return PriceOf(row.Value(column));
    };
    const std::optional<double> unit = price(1);
    const std::optional<double> total = price(2);
    if (!key) {
        others_.insert(normalised, Prices{unit, total, false});
        return;
    }
    Entry e{*key, uint8_t((unit ? kUnit : 0) | (total ? kTotal : 0) | (*key == root ? kRoot : 0)),
            unit.value_or(0), total.value_or(0)};
    sorted_ = sorted_ && (keyed_.empty() || !(e.key < keyed_.back().key));
    // A quotation holds a few thousand tasks: a few allocations for them all.
    if (keyed_.capacity() == 0)
        keyed_.reserve(1024);
    keyed_.push_back(e);
}

bool ForcedPrices::Key::Spells(const QString& text) const {
    if (text.size() != size)
        return false;
    const ushort* t = text.utf16();
    for (size_t i = 0; i < size; ++i)
        if (t[i] != ushort(uchar(chars[i])))
            return false;
    return true;
}

std::optional<ForcedPrices::Prices> ForcedPrices::Find(const QString& index) const {
    const auto byKey = [](const Entry& a, const Entry& b) { return a.key < b.key; };
    if (!sorted_) {
        std::stable_sort(keyed_.begin(), keyed_.end(), byKey);
        sorted_ = true;
        next_ = 0;
    }
    // The task after the last one found, asked with its index exactly as kept: a key is trimmed
    // and in upper case, so an index that spells it is already.
    std::optional<Key> key;
    QString normalised;
    if (next_ < keyed_.size() && keyed_[next_].key.Spells(index))
        key = keyed_[next_].key;
    else
        key = KeyOf(index, normalised);
    if (key) {
        size_t at = next_;
        if (at >= keyed_.size() || !(keyed_[at].key == *key)) {
            const auto after = std::upper_bound(keyed_.begin(), keyed_.end(), Entry{*key}, byKey);
            if (after == keyed_.begin() || !(std::prev(after)->key == *key))
                return std::nullopt;
            at = size_t(std::prev(after) - keyed_.begin());
        }
        // The last of equal keys: the row read last.
        while (at + 1 < keyed_.size() && keyed_[at + 1].key == *key)
            ++at;
        next_ = at + 1;
        const Entry& e = keyed_[at];
        return Prices{(e.flags & kUnit) ? std::optional<double>(e.unit) : std::nullopt,
                      (e.flags & kTotal) ? std::optional<double>(e.total) : std::nullopt, (e.flags & kRoot) != 0};
    }
    const auto found = others_.constFind(normalised);
    return found == others_.constEnd() ? std::nullopt : std::optional<Prices>(*found);
}

RootRecord ReadRootRecord(db::Database& file) {
    // One query of the fields the block needs: a seek of the table's records reads all their
    // fields, and those of the records after it.
    QStringList fields{QStringLiteral("WPRIndex"), QStringLiteral("WPRForcedSellingTotalPrice")};
    for (int n = 1; n <= kCount; ++n)
        fields << NameField(n) << ValueField(n);
    const QString sql = QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) +
                        QStringLiteral(" FROM WordProc WHERE WPRIndex >= ?1 ORDER BY WPRIndex, WPRPosOnScreen, _rid "
                                       "LIMIT 1");
    RootRecord root;
    file.ReadRows(sql, {QStringLiteral("0100000000000000")}, [&](const db::RowView& row) {
        root.found = true;
        root.index = row.Text(0).trimmed().toUpper();
        root.before = PriceOf(row.Value(1));
        root.named = Named([&](const QString& field) { return row.Value(int(fields.indexOf(field))); });
    });
    return root;
}

QString AnomalyText(const QString& line) {
    return Localize::TranslateText(
               QStringLiteral("Anomalie rencontrée dans la recherche des coefficients forcés au poste ")) +
           line + QLatin1Char(' ') + line + QStringLiteral("\r\n\r\n") +
           Localize::TranslateText(QStringLiteral("Essayez de réindexer le devis"));
}

} // namespace MarketCoefficients
