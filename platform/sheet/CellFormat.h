#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

// The format of a cell: font, fill, borders, alignment, protection and number format. Formats are
// interned in a table of the workbook, so a cell carries a 32-bit index and thousands of cells
// with the same look share one entry.
namespace sheet {

// A colour as the callers give it: a Windows colour integer 0x00BBGGRR, or a special value such as
// -256 kept as given. A colour equal to a palette entry when it was set remembers that entry, so
// that it follows later changes of the palette and maps by index between workbooks.
struct Color {
    int32_t value = 0;
    uint8_t paletteIndex = 0; // 1..56, or 0 for an exact colour
    bool operator==(const Color&) const = default;
};

struct Font {
    QString name;       // "" = the workbook's default font
    int16_t size20 = 0; // twentieths of a point; 0 = the workbook's default size
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeout = false;
    bool outline = false;
    bool shadow = false;
    Color color;
    bool operator==(const Font&) const = default;
};

struct Fill {
    int8_t pattern = 0; // 0 none, 1 solid, 2..18 hatchings
    Color foreground;
    Color background;
    bool operator==(const Fill&) const = default;
};

// Line styles: 0 none, 1 thin, 2 medium, 3 dashed, 4 dotted, 5 thick, 6 double, 7 hair, ...
struct BorderSide {
    int8_t style = 0;
    Color color;
    bool operator==(const BorderSide&) const = default;
};

enum BorderIndex { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

struct Alignment {
    int8_t horizontal = 1; // 1 general, 2 left, 3 centre, 4 right, 5 fill, 6 justify, 7 across
    bool wrap = false;
    int8_t vertical = 3; // 1 top, 2 centre, 3 bottom
    int16_t orientation = 0;
    bool operator==(const Alignment&) const = default;
};

struct CellFormat {
    Font font;
    Fill fill;
    std::array<BorderSide, 4> borders{};
    Alignment alignment;
    bool locked = true;
    bool hidden = false;
    uint16_t numberFormat = 0; // index into the workbook's number-format codes; 0 = "General"
    bool operator==(const CellFormat&) const = default;
};

size_t qHash(const Color& c, size_t seed = 0) noexcept;
size_t qHash(const CellFormat& f, size_t seed = 0) noexcept;

// The interned formats of one workbook. Index 0 is always the default format.
class StyleTable {
public:
    StyleTable();

    uint32_t Intern(const CellFormat& format);
    const CellFormat& At(uint32_t index) const { return formats_[index]; }
    size_t Count() const { return formats_.size(); }

    // Number-format codes, interned the same way; index 0 is "General".
    uint16_t InternCode(const QString& code);
    const QString& Code(uint16_t index) const { return codes_[index]; }
    size_t CodeCount() const { return codes_.size(); }

    void Clear();

    // Names this table's numbering of formats: while it stays the same, an index names the same
    // format (and number-format code) it named before, so formats kept by index compare by index.
    // It changes when the table is emptied or takes another table's contents, and a copy has its
    // own: indices added later to the one and to the other name different formats.
    uint64_t Numbering() const { return numbering_.value; }

    // Formats made from formats of the table by a change, remembered for as long as the table
    // holds them, so that rows formatted one after the other the same way find their formats
    // without making them again. A change is named by a description `key` of it, the same for
    // the same change: ChangeNumber gives it a number, Derived what a format became under the
    // change numbered so (null when not told), KeepDerived tells it.
    uint32_t ChangeNumber(const QByteArray& key);
    const uint32_t* Derived(uint32_t style, uint32_t change) const {
        const auto it = derived_.constFind(quint64(change) << 32 | style);
        return it == derived_.constEnd() ? nullptr : &*it;
    }
    void KeepDerived(uint32_t style, uint32_t change, uint32_t result) {
        derived_.insert(quint64(change) << 32 | style, result);
    }

private:
    struct NumberingStamp {
        NumberingStamp();
        NumberingStamp(const NumberingStamp&) : NumberingStamp() {}
        NumberingStamp& operator=(const NumberingStamp&) {
            Renew();
            return *this;
        }
        void Renew();
        uint64_t value = 0;
    };
    NumberingStamp numbering_;
    std::vector<CellFormat> formats_;
    QHash<CellFormat, uint32_t> index_;
    QHash<QByteArray, uint32_t> changes_;
    QHash<quint64, uint32_t> derived_;
    QStringList codes_;
    QHash<QString, uint16_t> codeIndex_;
};

} // namespace sheet
