#pragma once
#include <QPixmap>
#include <QStatusBar>
#include <QString>
#include <vector>

class QLabel;
class QTimer;

namespace ui {

// Panel styles.
enum PanelStyle { sbrText = 0, sbrCaps = 1, sbrNum = 2, sbrIns = 3, sbrScrl = 4, sbrTime = 5, sbrDate = 6 };
enum PanelAlignment { sbrLeft = 0, sbrCenter = 1, sbrRight = 2 };

// The main window's status bar: panels by 1-based index, each a text panel or a panel that
// shows a state by itself: "Maj" (CapsLock), "Num" (NumLock), "INSER" (insert mode), written
// dimmed while the state is off; the date (dd/mm/yyyy) and the time (hh:mm) of the program's
// clock. A panel may carry a picture next to its text; a click on a panel raises PanelClick.
class StatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit StatusBar(QWidget* parent = nullptr);
    ~StatusBar() override;

    // Appends a panel; returns its index. A width of 0 lets the panel take the free space.
    int AddPanel(int style = sbrText, const QString& text = {}, int widthTwips = 0);
    int PanelCount() const { return static_cast<int>(panels_.size()); }

    // What the panel shows (for state, date and time panels, their current text). An index out of
    // range raises 35600.
    QString PanelText(int index) const;
    void SetPanelText(int index, const QString& text);
    int PanelStyle(int index) const;
    void SetPanelStyle(int index, int style);
    int PanelAlignment(int index) const;
    void SetPanelAlignment(int index, int alignment);
    void SetPanelPicture(int index, const QPixmap& picture);
    void SetPanelToolTip(int index, const QString& tip);
    // For state panels: whether the state shows as on.
    bool PanelLit(int index) const;

    // Rewrites the state, date and time panels now (also done every second and after each key).
    void RefreshPanels();

signals:
    void PanelClick(int index);
    void PanelDblClick(int index);
    // A panel's text was set by the program.
    void PanelTextSet(int index, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Panel {
        int style = sbrText;
        int alignment = sbrLeft;
        QString text;
        QLabel* picture = nullptr;
        QLabel* label = nullptr;
        QWidget* box = nullptr;
    };
    const Panel& At(int index) const;
    Panel& At(int index);
    void Show(Panel& panel);

    std::vector<Panel> panels_;
    QTimer* clock_ = nullptr;
};

} // namespace ui
