#pragma once
#include <QDialog>
#include <QString>
#include <array>
#include <optional>

class QLabel;
class QPushButton;
class Poste;
namespace ui {
class Tool;
class ToolBarsControl;
} // namespace ui

// The level fonts dialog ("Application de polices..."): a font for each of the eight levels of
// the task tree, kept in ZXV.INI, and applied to the descriptions of the bill of the current
// quotation (all of it, or the tasks of a selection of whole rows).
class Police : public QDialog {
    Q_OBJECT

public:
    struct LevelFont {
        QString name = QStringLiteral("Arial");
        double size = 8.25;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int alignment = 0; // 0 left, 1 right, 2 centred
        bool operator==(const LevelFont&) const = default;
    };
    static constexpr int Levels = 8;

    explicit Police(QWidget* parent = nullptr);
    ~Police() override;

    ui::ToolBarsControl* SSActiveToolBars1 = nullptr;
    std::array<QLabel*, Levels> Label34{};
    QPushButton* Command3 = nullptr; // Apply
    QPushButton* Command2 = nullptr; // Cancel

    int SelectedLevel() const { return Selected; }
    const LevelFont& FontOf(int level) const { return Fonts[size_t(level)]; }
    // A click on the sample of a level.
    void SelectLevel(int level);

    // The stored form of a level font, "name; size; bold; italic; underline; alignment" with the
    // size after a blank and a point, and its reading into `font` (an unreadable field keeps its
    // attribute).
    static QString Encode(const LevelFont& font);
    static void Decode(const QString& stored, LevelFont& font);
    // Writes the eight fonts into section "Police" of ZXV.INI in one replacement of the file; the
    // reason when it could not be written.
    static std::optional<QString> SaveLevelFonts(const std::array<LevelFont, Levels>& fonts);
    static std::array<LevelFont, Levels> LoadLevelFonts();
    // The font level of a task index: the non-zero pairs before the first "00", minus one.
    static int FontLevelOfIndex(const QString& index);
    // Gives the descriptions of the bill's task rows `first` to `last` (task-sheet rows) their
    // level's font; the number of task rows that could not be formatted.
    static int FormatBill(Poste& window, const std::array<LevelFont, Levels>& fonts, int first, int last);

private:
    void ShowSample(int level);
    void ToolClicked(ui::Tool& tool);
    void ComboChosen(ui::Tool& tool);
    void Apply();
    bool eventFilter(QObject* watched, QEvent* event) override;

    std::array<LevelFont, Levels> Fonts{};
    int Selected = 0;
    bool SettingTools = false;
};
