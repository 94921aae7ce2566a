#pragma once
#include "platform/ui/richtext/RichText.h"

#include <QDialog>
#include <QTextCharFormat>
#include <QWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class QToolBar;

namespace ui {

class Printer;
class RichTextEditor;

// The ruler above the text in edit mode: a scale in centimetres and the indents of the paragraph
// under the cursor, as three markers the mouse drags: the first-line indent (the triangle at the
// top), the left indent (the triangle at the foot: the first line keeps its place, as the
// hanging indent of word processors) and the right indent (the triangle at the foot on the
// right, measured from the text column's width). A drag changes the paragraphs of the selection
// when the button is released, as one step of undo.
class RichTextRuler : public QWidget {
    Q_OBJECT
public:
    enum Marker { NoMarker = 0, FirstIndentMarker = 1, LeftIndentMarker = 2, RightIndentMarker = 3 };

    explicit RichTextRuler(RichTextEditor& editor);
    QSize sizeHint() const override;

    // The marker under a point of the ruler, NoMarker when none.
    Marker MarkerAt(QPoint point) const;
    // The ruler's x for a distance in twips from the text column's left edge, and back.
    int XOfTwips(double twips) const;
    double TwipsOfX(int x) const;
    // Where a marker stands now (a drag in progress included).
    QPoint MarkerPoint(Marker marker) const;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Left, first-line and right indents in twips, the drag's own while one runs.
    struct Indents {
        double left = 0, first = 0, right = 0;
    };
    Indents Current() const;
    double Origin() const;

    RichTextEditor& editor_;
    Marker dragged_ = NoMarker;
    Indents dragging_;
};

// The editor of long texts: rich text shown in a QTextEdit, with a button bar and a ruler in edit
// mode, the find and replace dialog, the character dialog, zoom, page count and printing by page.
class RichTextEditor : public QWidget {
    Q_OBJECT
public:
    // The page the text is laid out on for counting and printing, in twips: a text column of
    // `textWidth` placed `marginLeft` from the left of the printable area, `marginTop` from its
    // top, on pages `pageHeight` high of which `marginBottom` stays blank at the foot.
    struct PageLayout {
        double textWidth = 7000;
        double pageHeight = 16837;
        double marginLeft = 1000;
        double marginTop = 1000;
        double marginBottom = 2000;
    };
    // The character settings a text hands on to the next empty one: size, bold, italic,
    // underline and the index of the font in the screen font list.
    struct CarriedSettings {
        double size = 8;
        bool bold = false;
        bool italic = false;
        bool underline = false;
        int fontIndex = 0;
        bool operator==(const CarriedSettings&) const = default;
    };

    explicit RichTextEditor(QWidget* parent = nullptr);
    ~RichTextEditor() override;

    QTextEdit* Text = nullptr;
    QToolBar* ButtonBar = nullptr;
    RichTextRuler* Ruler = nullptr;

    // Rich text in and out. A text that is not readable rich text leaves the editor empty and
    // returns false. A plain text is shown as it is.
    bool SetTextRTF(const QString& rtf);
    QString TextRTF() const;
    // Inserts rich text at the cursor (the page break, pasted rich text).
    void InsertRTF(const QString& rtf);
    void SetPlainText(const QString& text);
    QString PlainText() const;
    RichDocument Document() const;

    // Edit mode shows the ruler and the button bar and allows typing.
    void SetEditMode(bool edit);
    bool EditMode() const { return editMode_; }
    void SetReadOnly(bool readOnly);
    bool ReadOnly() const;

    // Zoom in percent; a value outside 25-200 gives 100. ToggleZoom switches 50 and 100 (the
    // right button of the zoom tool). Everything shown scales, texts of their own size and
    // indents included; the text itself keeps its sizes.
    void SetZoom(int percent);
    int Zoom() const { return zoom_; }
    void ToggleZoom();
    void SetShowControlChars(bool show);
    bool ShowControlChars() const { return showControls_; }
    // Insert/overwrite; the Insert key toggles it.
    void SetOverwrite(bool overwrite);
    bool Overwrite() const;

    void Undo();
    void Redo();
    bool CanUndo() const;
    bool CanRedo() const;
    // 1 cut, 2 copy, 3 paste, 4 delete the selection.
    void ClipboardAction(int code);
    void SelectAll();

    // Finds from the cursor; selects the match. False when the text holds no further match.
    bool FindNext(const QString& text, bool matchCase = false, bool wholeWord = false);
    // Replaces the selection when it is a match, then finds the next one.
    bool ReplaceNext(const QString& text, const QString& replacement, bool matchCase = false,
                     bool wholeWord = false);
    // Replaces every match in the text (one undo step); the number of replacements.
    int ReplaceAll(const QString& text, const QString& replacement, bool matchCase = false,
                   bool wholeWord = false);
    // The find (or find and replace) dialog, modal over the editor.
    void ShowFindDialog(bool replace);
    // The character dialog over the selection.
    void ShowCharacterDialog();

    // Character format of the selection (or of what is typed next).
    void SetSelFormat(const RichCharFormat& format);
    RichCharFormat SelFormat() const;
    void SetSelBold(bool on);
    void SetSelItalic(bool on);
    void SetSelUnderline(bool on);
    void SetSelStrike(bool on);
    void SetSelColor(const QColor& color);
    void SetSelBackColor(const QColor& color);
    void SetSelAlignment(ParagraphAlignment alignment);
    // Indents of the paragraphs of the selection, in twips: left, first line (relative to the
    // left, negative for a hanging indent) and right. Values that would put text left of the
    // column or leave it less than a centimetre are brought back within it.
    void SetSelIndents(int left, int first, int right);
    // Those of the paragraph under the cursor.
    void SelIndents(int& left, int& first, int& right) const;
    void InsertPageBreak();

    void SetPageLayout(const PageLayout& layout) { page_ = layout; }
    const PageLayout& Layout() const { return page_; }
    // Pages of the text laid out for `printer` (default ui::ThePrinter()).
    int PageCount(Printer* printer = nullptr) const;
    // Prints pages `from` to `to` (1-based, clamped to the text) `copies` times as one document.
    // `decorate`, when given, draws over each page once its text is drawn (frames, titles, page
    // numbers), on the printer's painter in twips, with the page's number and the page count.
    void PrintPages(Printer& printer, int from, int to, int copies = 1,
                    const std::function<void(int page, int pages)>& decorate = {});

    // An empty text takes the carried settings; TakeCarriedSettings reads them back from the
    // start of the text.
    void ApplyCarriedSettings(const CarriedSettings& settings);
    CarriedSettings TakeCarriedSettings() const;

signals:
    void Changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ZoomDevice;
    void SyncButtons();
    void MergeFormat(const QTextCharFormat& format);

    bool editMode_ = false;
    bool showControls_ = false;
    int zoom_ = 100;
    double baseFontSize_ = 10;
    PageLayout page_;
    QAction* bold_ = nullptr;
    QAction* italic_ = nullptr;
    QAction* underline_ = nullptr;
    QAction* strike_ = nullptr;
    std::unique_ptr<ZoomDevice> zoomDevice_;
};

// Find and replace over a rich-text editor. Its buttons act on the editor and it stays open
// until closed.
class RichTextFindDialog : public QDialog {
    Q_OBJECT
public:
    RichTextFindDialog(RichTextEditor& editor, bool replace, QWidget* parent = nullptr);
    QLineEdit* FindText = nullptr;
    QLineEdit* ReplaceText = nullptr;
    QCheckBox* MatchCase = nullptr;
    QCheckBox* WholeWord = nullptr;
    QPushButton* FindNextButton = nullptr;
    QPushButton* ReplaceButton = nullptr;
    QPushButton* ReplaceAllButton = nullptr;
    QPushButton* CloseButton = nullptr;
    // "Texte introuvable." after a search without result, the count after a replace-all.
    QLabel* Status = nullptr;
};

// The character dialog: font, size, bold, italic, underline, strikeout and colour.
class RichTextCharacterDialog : public QDialog {
    Q_OBJECT
public:
    explicit RichTextCharacterDialog(const RichCharFormat& format, QWidget* parent = nullptr);
    RichCharFormat Format() const;
    QFontComboBox* FontName = nullptr;
    QDoubleSpinBox* FontSize = nullptr;
    QCheckBox* Bold = nullptr;
    QCheckBox* Italic = nullptr;
    QCheckBox* Underline = nullptr;
    QCheckBox* Strikeout = nullptr;
    // "Automatique" then the sixteen basic colours.
    QComboBox* Colour = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    RichCharFormat base_;
};

} // namespace ui
