#pragma once
// The attribute text of a build-up line (its FreeField): how its description is styled, which
// highlighter colour the user put on it and whether it belongs to a print group; and the colours of
// the highlighter, written once for the painting of the rows, the tools and the palette of the
// sheet.
#include <QChar>
#include <QString>
#include <QVariant>
#include <array>
#include <cstdint>

namespace LineAttributes {

// Ten characters, counted from 0 here: 2 the print-group mark ("F" the first line of a group, "G"
// a following line), 4, 5 and 6 italic, bold and underlined description ("X"), 7 the highlighter's
// letter.
inline constexpr int Length = 10;
inline constexpr int GroupPlace = 2;
inline constexpr int ItalicPlace = 4;
inline constexpr int BoldPlace = 5;
inline constexpr int UnderlinePlace = 6;
inline constexpr int HighlighterPlace = 7;
inline constexpr QChar FirstOfGroup = u'F';
inline constexpr QChar InGroup = u'G';
inline constexpr QChar StyleOn = u'X';

// The text as the commands read it: a missing or empty value is ten spaces, a shorter one is
// completed with spaces, a longer one keeps its first ten characters.
inline QString Read(const QVariant& stored) {
    const QString text = stored.isNull() ? QString() : stored.toString();
    return text.leftJustified(Length, QLatin1Char(' '), true);
}
// The text with one character changed, as it is written back: always ten characters.
inline QString WithPlace(const QVariant& stored, int place, QChar c) {
    QString text = Read(stored);
    text[place] = c;
    return text;
}
inline bool StyleShown(const QString& attributes, int place) {
    return attributes.at(place) != QLatin1Char(' ');
}
inline QChar GroupMark(const QString& attributes) {
    return attributes.at(GroupPlace).toUpper();
}

constexpr int32_t Rgb(int r, int g, int b) {
    return r | (g << 8) | (b << 16);
}

// One colour of the highlighter: its letter in the attribute text, its tool, the colour code the
// tool passes and its cursor image, the fill of a plain line, of a group's first line and of a
// following line, and the entries of the sheet's palette that hold those three fills.
struct Highlighter {
    QChar letter;
    const char* tool;
    int16_t colourCode;
    int16_t cursorImage;
    int32_t plain, first, following;
    int plainEntry, firstEntry, followingEntry;
};
inline constexpr std::array<Highlighter, 6> Colours = {{
    {u'Y', "ID_Jaune", 3, 1, Rgb(255, 255, 0), Rgb(175, 175, 0), Rgb(207, 207, 0), 46, 34, 40},
    {u'O', "ID_Orange", 4, 3, Rgb(255, 128, 0), Rgb(175, 48, 0), Rgb(207, 80, 0), 47, 35, 41},
    {u'B', "ID_Bleu", 2, 0, Rgb(0, 255, 255), Rgb(0, 175, 175), Rgb(0, 207, 207), 48, 36, 42},
    {u'G', "ID_Vert", 5, 5, Rgb(0, 255, 0), Rgb(0, 175, 0), Rgb(0, 207, 0), 49, 37, 43},
    {u'P', "ID_Rose", 6, 4, Rgb(255, 128, 255), Rgb(175, 48, 175), Rgb(207, 80, 207), 50, 38, 44},
    {u'R', "ID_Mauve", 1, 2, Rgb(192, 0, 192), Rgb(112, 0, 112), Rgb(144, 0, 144), 51, 39, 45},
}};
// The eraser: no letter; white on a plain line, greys on group lines.
inline constexpr Highlighter Eraser = {u' ', "ID_GommeStabilo", 0, 7, Rgb(255, 255, 255), Rgb(199, 199, 199),
                                       Rgb(215, 215, 215), 2, 53, 54};

// The colour of a letter (any case), nullptr for a space or a letter outside the table.
inline const Highlighter* OfLetter(QChar letter) {
    const QChar upper = letter.toUpper();
    for (const Highlighter& h : Colours)
        if (h.letter == upper)
            return &h;
    return nullptr;
}
// The letter a colour code writes: a space for the eraser and for any code outside 1 to 6.
inline QChar LetterOfCode(int code) {
    for (const Highlighter& h : Colours)
        if (h.colourCode == code)
            return h.letter;
    return QLatin1Char(' ');
}
// The colour of the selling-price highlight (the quotation option 1 to 6), nullptr for 0 or
// another value.
inline const Highlighter* OfSellingPriceOption(int option) {
    static constexpr char letters[] = " YGBPOR";
    return option >= 1 && option <= 6 ? OfLetter(QLatin1Char(letters[option])) : nullptr;
}

} // namespace LineAttributes
