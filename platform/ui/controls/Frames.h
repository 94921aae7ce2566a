#pragma once
#include <QColor>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QString>

namespace ui {

// Bevels of the 3-D frames and panels.
enum Bevel { bevNone = 0, bevInset = 1, bevRaised = 2 };
// Text placement of a 3-D panel: left, right, centre, each at the top, middle or bottom.
enum PanelCaptionAlignment {
    alLeftTop = 0,
    alLeftMiddle = 1,
    alLeftBottom = 2,
    alRightTop = 3,
    alRightMiddle = 4,
    alRightBottom = 5,
    alCenterTop = 6,
    alCenterMiddle = 7,
    alCenterBottom = 8,
};

// The label of the forms: caption, colours, alignment; Click and DblClick (labels used as links
// and as carriers of pointer pictures).
class Label : public QLabel {
    Q_OBJECT

public:
    explicit Label(const QString& caption = {}, QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // A label still holding the very palette it held once this colour was last set on it (the
    // same palette key, which any change of the palette, its own or one it inherits, moves) has
    // the colour already: windows set the colours of their labels at every layout, and comparing
    // the palette brush by brush costs more than the rest of such a layout.
    void SetForeColor(const QColor& color);
    void SetBackColor(const QColor& color);
    // A transparent label lets what lies beneath show and passes no paint of its own background.
    void SetTransparent(bool transparent);

signals:
    void Click();
    void DblClick();
    void MouseDown(int button, int shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool foreKept_ = false;
    qint64 forePalette_ = 0;
    QColor foreColor_;
};

// The 3-D frame: a caption over a bevelled border. It reports the mouse, so that a frame used
// as a splitter or as a page-break marker can be dragged by its form.
class Frame3D : public QGroupBox {
    Q_OBJECT

public:
    explicit Frame3D(const QString& caption = {}, QWidget* parent = nullptr);
    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    void SetBackColor(const QColor& color);
    // Puts the frame in front of its siblings (0) or behind them (1).
    void ZOrder(int position = 0);

signals:
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
};

// The 3-D panel: a bevelled surface with a caption (the wait texts "Chargement en cours..."),
// colours, caption alignment; it can be put over the whole window and repainted at once while a
// handler keeps the event loop busy.
class Panel3D : public QFrame {
    Q_OBJECT

public:
    explicit Panel3D(const QString& caption = {}, QWidget* parent = nullptr);
    QString Caption() const;
    void SetCaption(const QString& caption);
    int Alignment() const { return alignment_; }
    void SetAlignment(int alignment);
    void SetBevelOuter(int bevel);
    void SetBevelWidth(int pixels);
    void SetForeColor(const QColor& color);
    void SetBackColor(const QColor& color);
    void SetCaptionFont(const QFont& font);
    // Paints now, not at the next turn of the event loop.
    void Refresh();
    void ZOrder(int position = 0);

signals:
    void Click();
    void MouseDown(int button, int shift, int x, int y);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* caption_;
    int alignment_ = alCenterMiddle;
};

// Shapes.
enum ShapeKind { shpRectangle = 0, shpSquare = 1, shpOval = 2, shpCircle = 3, shpRoundedRectangle = 4 };

// A painted shape (the red dot beside a search box, the frame of a stop area): no input.
class Shape : public QWidget {
    Q_OBJECT

public:
    explicit Shape(QWidget* parent = nullptr);
    void SetKind(int kind);
    void SetFillColor(const QColor& color); // invalid = transparent
    void SetBorderColor(const QColor& color);
    void SetBorderWidth(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int kind_ = shpRectangle;
    QColor fill_;
    QColor border_ = Qt::black;
    int borderWidth_ = 1;
};

} // namespace ui
