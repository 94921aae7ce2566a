/*
 * Lets the user edit rich text in a QTextEdit with a format bar, a draggable indent ruler, zoom,
 * find and replace, and paged printing. RTF is parsed into a RichDocument, which fills the
 * QTextDocument; reading back runs the same path in reverse. The QTextDocument is the single
 * store: ruler, buttons and dialogs read the format at the cursor and write changes back through
 * the editor's SetSel methods. Indents and page sizes are held in twips, 1440 to the inch, and
 * converted at 15 per layout unit. Printing and page counts work on a clone, so the view on screen
 * is left alone.
 */
#include "platform/ui/richtext/RichTextEditor.h"

#include "platform/basic/Error.h"
#include "platform/ui/Modal.h"
#include "platform/ui/print/Printer.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

namespace ui {
namespace {

QTextDocument::FindFlags Flags(bool matchCase, bool wholeWord) {
    QTextDocument::FindFlags flags;
    if (matchCase)
        flags |= QTextDocument::FindCaseSensitively;
    if (wholeWord)
        flags |= QTextDocument::FindWholeWords;
    return flags;
}

// Has to follow the same case rule as Flags, so that ReplaceNext accepts a selection FindNext has
// just made. With matchCase off "Total" equals "TOTAL"; with it on they differ.
bool SameText(const QString& a, const QString& b, bool matchCase) {
    return a.compare(b, matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0;
}

// The text laid out on the printer's own metrics, in pages of the editor's layout.
std::unique_ptr<QTextDocument> PagedClone(const QTextDocument& source, QPrinter& device,
                                          const RichTextEditor::PageLayout& page, QSizeF& pagePixels) {
    // The clone gets its own layout, so neither the zoom nor the line breaks of the editor change.
    // The layout keeps a pointer to the device, which must therefore outlive the returned
    // document.
    std::unique_ptr<QTextDocument> clone(source.clone());
    clone->documentLayout()->setPaintDevice(&device);
    // Pixels of the device per twip. At 600 dpi this is 600 / 1440 = 0.4167, so a text width of
    // 9000 twips becomes 3750 pixels.
    const double toDevice = device.resolution() / 1440.0;
    // The page holds the text area alone: full text width, and the height left once the top and
    // bottom margins are taken off. The floor of one twip keeps the height positive when the
    // margins use up the whole page.
    pagePixels = QSizeF(page.textWidth * toDevice,
                        std::max(1.0, page.pageHeight - page.marginTop - page.marginBottom) * toDevice);
    // PrintPages moves the painter by the page margins itself. A margin left in the document would
    // narrow the column and change the line breaks.
    clone->setDocumentMargin(0);
    clone->setPageSize(pagePixels);
    return clone;
}

// Built on the first call and shared afterwards. The order here is the order of the entries in the
// character dialog, where they follow the automatic entry.
const QList<QPair<QString, QColor>>& BasicColours() {
    static const QList<QPair<QString, QColor>> colours = {
        {QStringLiteral("Noir"), QColor(0, 0, 0)},          {QStringLiteral("Bordeaux"), QColor(128, 0, 0)},
        {QStringLiteral("Vert"), QColor(0, 128, 0)},        {QStringLiteral("Olive"), QColor(128, 128, 0)},
        {QStringLiteral("Bleu marine"), QColor(0, 0, 128)}, {QStringLiteral("Violet"), QColor(128, 0, 128)},
        {QStringLiteral("Sarcelle"), QColor(0, 128, 128)},  {QStringLiteral("Gris"), QColor(128, 128, 128)},
        {QStringLiteral("Argent"), QColor(192, 192, 192)},  {QStringLiteral("Rouge"), QColor(255, 0, 0)},
        {QStringLiteral("Citron vert"), QColor(0, 255, 0)}, {QStringLiteral("Jaune"), QColor(255, 255, 0)},
        {QStringLiteral("Bleu"), QColor(0, 0, 255)},        {QStringLiteral("Fuchsia"), QColor(255, 0, 255)},
        {QStringLiteral("Turquoise"), QColor(0, 255, 255)}, {QStringLiteral("Blanc"), QColor(255, 255, 255)},
    };
    return colours;
}

} // namespace

// --- Ruler

namespace {
// Half the base of a marker triangle, in pixels. MarkerAt adds one pixel to it, so a marker can be
// grabbed up to 5 pixels to either side of its tip.
constexpr int kMarkerHalf = 4;
constexpr int kMarkerHeight = 7;
// What the text column keeps at least between the left and right indents.
constexpr double kMinColumnTwips = 567;
} // namespace

RichTextRuler::RichTextRuler(RichTextEditor& editor) : QWidget(&editor), editor_(editor) {
    setObjectName(QStringLiteral("Ruler"));
    // Without tracking, move events arrive only while a button is held, and the resize cursor
    // would not appear when hovering over a marker.
    setMouseTracking(true);
}

QSize RichTextRuler::sizeHint() const {
    return {400, 20};
}

// Gives the x, in the ruler's own pixels, where an indent of zero falls. Both widgets are mapped
// to the editor, their common ancestor, and the difference of the two positions is the viewport's
// offset within the ruler. The document margin is scaled because the zoomed layout scales it too.
double RichTextRuler::Origin() const {
    // The text column starts where the editor's viewport starts, after the document's margin.
    const QWidget* viewport = editor_.Text->viewport();
    const int viewportX = viewport->mapTo(&editor_, QPoint(0, 0)).x() - mapTo(&editor_, QPoint(0, 0)).x();
    return viewportX + editor_.Text->document()->documentMargin() * editor_.Zoom() / 100.0;
}

// 15 twips make one pixel at 100 %. An indent of 1440 twips therefore lies 96 pixels after the
// origin at 100 % and 48 pixels after it at 50 %.
int RichTextRuler::XOfTwips(double twips) const {
    return static_cast<int>(std::lround(Origin() + twips / 15.0 * editor_.Zoom() / 100.0));
}

// The inverse of XOfTwips, except for the rounding to whole pixels. SetZoom keeps the zoom between
// 25 and 200, so the divisor is not zero.
double RichTextRuler::TwipsOfX(int x) const {
    return (x - Origin()) * 15.0 * 100.0 / editor_.Zoom();
}

// While a marker is dragged the pending values win over those in the document, so painting and hit
// tests follow the mouse before anything is written.
RichTextRuler::Indents RichTextRuler::Current() const {
    if (dragged_ != NoMarker)
        return dragging_;
    int left = 0, first = 0, right = 0;
    editor_.SelIndents(left, first, right);
    return {double(left), double(first), double(right)};
}

// The first-line indent is relative to the left indent and the right indent counts back from the
// end of the text width. With left 720 and first -360, the first-line marker stands at 360 twips.
QPoint RichTextRuler::MarkerPoint(Marker marker) const {
    const Indents i = Current();
    switch (marker) {
    case FirstIndentMarker:
        return {XOfTwips(i.left + i.first), kMarkerHeight / 2};
    case LeftIndentMarker:
        return {XOfTwips(i.left), height() - 1 - kMarkerHeight / 2};
    case RightIndentMarker:
        return {XOfTwips(editor_.Layout().textWidth - i.right), height() - 1 - kMarkerHeight / 2};
    default:
        return {};
    }
}

RichTextRuler::Marker RichTextRuler::MarkerAt(QPoint point) const {
    // The first-line marker sits at the top half, the two others at the foot.
    const bool top = point.y() < height() / 2;
    // When the left and right markers overlap, the left one is found first and takes the press.
    for (Marker m : {FirstIndentMarker, LeftIndentMarker, RightIndentMarker}) {
        if ((m == FirstIndentMarker) != top)
            continue;
        if (std::abs(point.x() - MarkerPoint(m).x()) <= kMarkerHalf + 1)
            return m;
    }
    return NoMarker;
}

void RichTextRuler::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.setPen(palette().windowText().color());
    // About 567 twips to the centimetre, or some 37.8 pixels at 100 %.
    const double twipsPerCm = 1440.0 / 2.54;
    // Ticks run from the text origin to the right edge of the widget, with a longer one every 5
    // cm. The loop ends because the zoom is positive, so x grows with cm.
    for (int cm = 0; XOfTwips(cm * twipsPerCm) < width(); ++cm) {
        const int x = XOfTwips(cm * twipsPerCm);
        painter.drawLine(x, height() - 1, x, height() - (cm % 5 == 0 ? 10 : 5));
    }
    painter.setBrush(palette().highlight());
    // The positions come from MarkerPoint, which MarkerAt uses as well, so what is drawn and what
    // can be grabbed stay together.
    const int first = MarkerPoint(FirstIndentMarker).x();
    const int left = MarkerPoint(LeftIndentMarker).x();
    const int right = MarkerPoint(RightIndentMarker).x();
    const int foot = height() - 1;
    painter.drawPolygon(QPolygon(
        {QPoint(first - kMarkerHalf, 0), QPoint(first + kMarkerHalf, 0), QPoint(first, kMarkerHeight - 1)}));
    for (int x : {left, right})
        painter.drawPolygon(QPolygon(
            {QPoint(x - kMarkerHalf, foot), QPoint(x + kMarkerHalf, foot), QPoint(x, foot - kMarkerHeight)}));
}

void RichTextRuler::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || editor_.ReadOnly()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const Marker m = MarkerAt(event->position().toPoint());
    if (m == NoMarker)
        return;
    // The indents must be taken before dragged_ is set: from then on Current returns dragging_
    // itself.
    dragging_ = Current();
    dragged_ = m;
}

void RichTextRuler::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (dragged_ == NoMarker) {
        setCursor(MarkerAt(p) != NoMarker ? Qt::SizeHorCursor : Qt::ArrowCursor);
        return;
    }
    // The drag works in unrounded twips and only changes dragging_. The document is not touched
    // until the button is released, so a whole drag makes a single undo step.
    const double at = TwipsOfX(p.x());
    const double width = editor_.Layout().textWidth;
    Indents& i = dragging_;
    switch (dragged_) {
    case FirstIndentMarker:
        // The pointer gives an absolute position, held between the left edge and the minimum
        // column; subtracting the left indent makes it relative. A result below zero is a hanging
        // first line.
        i.first = std::clamp(at, 0.0, width - i.right - kMinColumnTwips) - i.left;
        break;
    case LeftIndentMarker: {
        // The first line stays where it is: only the lines after it move.
        const double firstLine = i.left + i.first;
        // With left 720 and first -360 the first line starts at 360. Dragging the left marker to
        // 1000 sets left to 1000 and first to -640, which still adds up to 360.
        i.left = std::clamp(at, 0.0, width - i.right - kMinColumnTwips);
        i.first = firstLine - i.left;
        break;
    }
    case RightIndentMarker:
        // Measured from the right edge inwards. The limit uses whichever starts further right, the
        // first line or the lines after it, so both keep the minimum column.
        i.right = std::clamp(width - at, 0.0, width - std::max(i.left, i.left + i.first) - kMinColumnTwips);
        break;
    default:
        break;
    }
    update();
}

void RichTextRuler::mouseReleaseEvent(QMouseEvent* event) {
    if (dragged_ == NoMarker) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Takes in the release position, which may differ from that of the last move event.
    mouseMoveEvent(event);
    const Indents i = dragging_;
    // Ends the drag before the editor is updated, so that Current reads the indents as the editor
    // stored them, including its own clamping, instead of the dragged values.
    dragged_ = NoMarker;
    editor_.SetSelIndents(static_cast<int>(std::lround(i.left)), static_cast<int>(std::lround(i.first)),
                          static_cast<int>(std::lround(i.right)));
    update();
}

// --- Editor

// The text is laid out for a device whose resolution is the screen's times the zoom: every size
// of the text (its own point sizes, indents and spacing) is then shown scaled, while the
// document keeps the sizes it stores.
class RichTextEditor::ZoomDevice final : public QPaintDevice {
public:
    // Keeps only a reference: the widget passed in must live as long as this device.
    explicit ZoomDevice(const QWidget& screen) : screen_(screen) {}
    void SetZoom(int percent) { percent_ = percent; }
    // The device is there to be measured, not painted on, so it has no engine.
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    // The zoom enters the resolutions alone. A screen of 96 dpi at 150 % reports 144, and the
    // layout enlarges the text by half; the floor of 1 keeps a resolution from reaching zero.
    // Width, height and depth are reported unscaled.
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return std::max(1, static_cast<int>(std::lround(screen_.logicalDpiX() * percent_ / 100.0)));
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return std::max(1, static_cast<int>(std::lround(screen_.logicalDpiY() * percent_ / 100.0)));
        case PdmWidth:
            return screen_.width();
        case PdmHeight:
            return screen_.height();
        case PdmWidthMM:
            return screen_.widthMM();
        case PdmHeightMM:
            return screen_.heightMM();
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return static_cast<int>(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    const QWidget& screen_;
    int percent_ = 100;
};

RichTextEditor::~RichTextEditor() {
    // zoomDevice_ is a member and is destroyed before QWidget's destructor deletes the child Text.
    // The layout has to let go of the device first, or it would keep a dangling pointer.
    Text->document()->documentLayout()->setPaintDevice(nullptr);
}

RichTextEditor::RichTextEditor(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("RichTextEditor"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    ButtonBar = new QToolBar(this);
    ButtonBar->setObjectName(QStringLiteral("ButtonBar"));
    Ruler = new RichTextRuler(*this);
    Text = new QTextEdit(this);
    Text->setObjectName(QStringLiteral("Text"));
    Text->setAcceptRichText(false); // pasted HTML would bring formats the databases cannot hold
    Text->installEventFilter(this);
    layout->addWidget(ButtonBar);
    layout->addWidget(Ruler);
    layout->addWidget(Text, 1);
    // pointSizeF is not positive when the font is sized in pixels; 10 points then stand in.
    // SelFormat and TakeCarriedSettings report this size for text that carries none of its own.
    baseFontSize_ = Text->font().pointSizeF() > 0 ? Text->font().pointSizeF() : 10;
    // Needs Text to exist, since the device reads the screen metrics from it.
    zoomDevice_ = std::make_unique<ZoomDevice>(*Text);

    // Makes a checkable button whose new state is passed straight to the given SetSel method. The
    // connection is to triggered, which fires on user action and not when SyncButtons sets the
    // check mark.
    auto toggle = [this](const QString& text, const QString& tip, auto apply) {
        QAction* a = ButtonBar->addAction(text);
        a->setCheckable(true);
        a->setToolTip(tip);
        connect(a, &QAction::triggered, this, [this, apply](bool on) { (this->*apply)(on); });
        return a;
    };
    bold_ = toggle(QStringLiteral("G"), QStringLiteral("Gras"), &RichTextEditor::SetSelBold);
    italic_ = toggle(QStringLiteral("I"), QStringLiteral("Italique"), &RichTextEditor::SetSelItalic);
    underline_ = toggle(QStringLiteral("S"), QStringLiteral("Souligné"), &RichTextEditor::SetSelUnderline);
    strike_ = toggle(QStringLiteral("B"), QStringLiteral("Barré"), &RichTextEditor::SetSelStrike);
    ButtonBar->addSeparator();
    const std::pair<const char*, ParagraphAlignment> aligns[] = {{"Gauche", ParagraphAlignment::Left},
                                                                 {"Centré", ParagraphAlignment::Center},
                                                                 {"Droite", ParagraphAlignment::Right},
                                                                 {"Justifié", ParagraphAlignment::Justify}};
    for (const auto& [name, alignment] : aligns) {
        // The lambda keeps its own copy, because aligns is gone once the constructor returns while
        // the action can fire at any later time.
        const ParagraphAlignment a = alignment;
        ButtonBar->addAction(QString::fromUtf8(name), this, [this, a] { SetSelAlignment(a); });
    }
    ButtonBar->addSeparator();
    ButtonBar->addAction(QStringLiteral("Annuler"), this, [this] { Undo(); });
    ButtonBar->addAction(QStringLiteral("Rétablir"), this, [this] { Redo(); });

    // The format buttons and the ruler markers describe the paragraph and text at the cursor, so
    // both are refreshed when it moves.
    connect(Text, &QTextEdit::cursorPositionChanged, this, [this] {
        SyncButtons();
        Ruler->update();
    });
    connect(Text, &QTextEdit::textChanged, this, &RichTextEditor::Changed);
    // Starts as a plain viewer: read-only, with the bar and ruler hidden. It has to come after the
    // three widgets are created, as it touches each of them.
    SetEditMode(false);
}

// Text that is not RTF is taken as plain text and counts as success. False means the RTF could not
// be read.
bool RichTextEditor::SetTextRTF(const QString& rtf) {
    if (!RichText::IsRtf(rtf)) {
        SetPlainText(rtf);
        return true;
    }
    try {
        RichText::ToTextDocument(RichText::Read(rtf), *Text->document());
    } catch (const basic::Error&) {
        // Leaves the box empty after a failure, so that neither the former text nor a partly
        // filled document is taken for the new content.
        Text->clear();
        return false;
    }
    // Filling the document counts as an edit; freshly loaded text should report itself unmodified.
    Text->document()->setModified(false);
    Text->moveCursor(QTextCursor::Start);
    return true;
}

QString RichTextEditor::TextRTF() const {
    return RichText::Write(Document());
}

// Converted anew from the QTextDocument on each call, so the result does not follow later edits.
// TextRTF and PlainText both build on it.
RichDocument RichTextEditor::Document() const {
    return RichText::FromTextDocument(*Text->document());
}

// Inserts at the cursor, replacing a selection. Unreadable RTF changes nothing: it is parsed in
// full before the document is touched.
void RichTextEditor::InsertRTF(const QString& rtf) {
    RichDocument inserted;
    try {
        inserted = RichText::Read(rtf);
    } catch (const basic::Error&) {
        return;
    }
    QTextCursor cursor = Text->textCursor();
    // Groups the inserts into one undo step. Each way out below must close the block again.
    cursor.beginEditBlock();
    if (inserted.paragraphs.empty()) {
        cursor.endEditBlock();
        return;
    }
    for (size_t i = 0; i < inserted.paragraphs.size(); ++i) {
        const RichParagraph& p = inserted.paragraphs[i];
        // The first paragraph continues the one at the cursor unless it asks for a page break;
        // later ones each start a new block. Inserting "a" and "b" inside "xy" gives "xa" and
        // "by".
        if (i > 0 || p.pageBreakBefore) {
            QTextBlockFormat block = cursor.blockFormat();
            // The new block copies the format of the current one, so the policy is set in both
            // cases. Otherwise a page break would pass on to every paragraph that follows it.
            block.setPageBreakPolicy(p.pageBreakBefore ? QTextFormat::PageBreak_AlwaysBefore
                                                       : QTextFormat::PageBreak_Auto);
            cursor.insertBlock(block);
        }
        for (const RichRun& r : p.runs) {
            QTextCharFormat f;
            f.setFontFamilies({r.format.font});
            f.setFontPointSize(r.format.size);
            f.setFontWeight(r.format.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(r.format.italic);
            f.setFontUnderline(r.format.underline);
            f.setFontStrikeOut(r.format.strike);
            if (r.format.color.isValid())
                f.setForeground(r.format.color);
            cursor.insertText(r.text, f);
        }
    }
    cursor.endEditBlock();
    // The work was done on a copy of the cursor; handing it back puts the caret after the inserted
    // text.
    Text->setTextCursor(cursor);
}

void RichTextEditor::SetPlainText(const QString& text) {
    RichText::ToTextDocument(RichText::FromPlainText(text), *Text->document());
    Text->moveCursor(QTextCursor::Start);
}

QString RichTextEditor::PlainText() const {
    return Document().PlainText();
}

// Switches the whole editor between viewing and editing. SetReadOnly only changes the text box and
// leaves the bars and editMode_ as they are, so a later call here overrides it.
void RichTextEditor::SetEditMode(bool edit) {
    editMode_ = edit;
    ButtonBar->setVisible(edit);
    Ruler->setVisible(edit);
    Text->setReadOnly(!edit);
}

void RichTextEditor::SetReadOnly(bool readOnly) {
    Text->setReadOnly(readOnly);
}

bool RichTextEditor::ReadOnly() const {
    return Text->isReadOnly();
}

// A percentage outside 25 to 200 becomes 100 and is not moved to the nearest limit: 300 gives 100,
// not 200.
void RichTextEditor::SetZoom(int percent) {
    if (percent < 25 || percent > 200)
        percent = 100;
    zoom_ = percent;
    QTextDocument* document = Text->document();
    zoomDevice_->SetZoom(percent);
    // With no device set, the layout uses its default resolution, which is the 100 % view. Going
    // from 50 to 75 leaves the same pointer in place, so the layout is told separately to measure
    // again.
    document->documentLayout()->setPaintDevice(percent == 100 ? nullptr : zoomDevice_.get());
    // The layout measures again on its new device; nothing of the text changes.
    document->markContentsDirty(0, document->characterCount());
    Text->viewport()->update();
    Ruler->update();
}

// Any zoom other than 50 goes to 50 first: from 150 the calls give 50, then 100.
void RichTextEditor::ToggleZoom() {
    SetZoom(zoom_ == 50 ? 100 : 50);
}

void RichTextEditor::SetShowControlChars(bool show) {
    showControls_ = show;
    // Starts from the current option so that wrapping, tabs and the like survive; the flags are
    // replaced as a whole.
    QTextOption option = Text->document()->defaultTextOption();
    option.setFlags(show ? QTextOption::ShowTabsAndSpaces | QTextOption::ShowLineAndParagraphSeparators
                         : QTextOption::Flags());
    Text->document()->setDefaultTextOption(option);
}

void RichTextEditor::SetOverwrite(bool overwrite) {
    Text->setOverwriteMode(overwrite);
}

bool RichTextEditor::Overwrite() const {
    return Text->overwriteMode();
}

bool RichTextEditor::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Text && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Only the bare Insert key switches the mode and is consumed. Shift+Insert and Ctrl+Insert
        // go on to the text box, where they may serve the clipboard.
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            SetOverwrite(!Overwrite());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void RichTextEditor::Undo() {
    Text->undo();
}

void RichTextEditor::Redo() {
    Text->redo();
}

bool RichTextEditor::CanUndo() const {
    return Text->document()->isUndoAvailable();
}

bool RichTextEditor::CanRedo() const {
    return Text->document()->isRedoAvailable();
}

// Codes 1 to 3 use the clipboard, 4 deletes the selection without copying it, and other codes do
// nothing.
void RichTextEditor::ClipboardAction(int code) {
    switch (code) {
    case 1:
        Text->cut();
        break;
    case 2:
        Text->copy();
        break;
    case 3:
        Text->paste();
        break;
    case 4:
        // textCursor returns a copy, but edits made through it act on the shared document.
        Text->textCursor().removeSelectedText();
        break;
    default:
        break;
    }
}

void RichTextEditor::SelectAll() {
    Text->selectAll();
}

// Searches forward from the cursor, or from the end of the selection, so repeated calls step
// through the matches. It does not wrap round: after the last match it returns false and leaves
// the selection where it is.
bool RichTextEditor::FindNext(const QString& text, bool matchCase, bool wholeWord) {
    if (text.isEmpty())
        return false;
    const QTextCursor found = Text->document()->find(text, Text->textCursor(), Flags(matchCase, wholeWord));
    if (found.isNull())
        return false;
    Text->setTextCursor(found);
    return true;
}

// Replaces only when the selection already is the searched text, then moves to the next match. The
// first call on an unselected text therefore just finds. The result tells whether another match
// was found, not whether something was replaced.
bool RichTextEditor::ReplaceNext(const QString& text, const QString& replacement, bool matchCase,
                                 bool wholeWord) {
    QTextCursor cursor = Text->textCursor();
    if (cursor.hasSelection() && SameText(cursor.selectedText(), text, matchCase) && !Text->isReadOnly())
        cursor.insertText(replacement);
    // The cursor now stands after the replacement, so the search goes on behind it and does not
    // look at the new text.
    Text->setTextCursor(cursor);
    return FindNext(text, matchCase, wholeWord);
}

int RichTextEditor::ReplaceAll(const QString& text, const QString& replacement, bool matchCase,
                               bool wholeWord) {
    if (text.isEmpty() || Text->isReadOnly())
        return 0;
    int count = 0;
    QTextCursor edit(Text->document());
    // Edit blocks belong to the document, not to one cursor, so the inserts made through found
    // below fall into this one and are undone together.
    edit.beginEditBlock();
    QTextCursor at(Text->document());
    for (;;) {
        QTextCursor found = Text->document()->find(text, at, Flags(matchCase, wholeWord));
        if (found.isNull())
            break;
        found.insertText(replacement);
        // Continuing behind the inserted text makes the loop end even when the replacement
        // contains the search text. Replacing "a" by "aa" in "aba" gives "aabaa" and a count of 2.
        at = found;
        ++count;
    }
    edit.endEditBlock();
    return count;
}

void RichTextEditor::ShowFindDialog(bool replace) {
    // The dialog holds a reference to this editor; being modal and local, it is gone before this
    // call returns.
    RichTextFindDialog dialog(*this, replace, this);
    ShowModal(dialog);
}

void RichTextEditor::ShowCharacterDialog() {
    RichTextCharacterDialog dialog(SelFormat(), this);
    if (ShowModal(dialog) == QDialog::Accepted)
        SetSelFormat(dialog.Format());
}

// Changes only the properties set in format, so making a mixed selection bold keeps its various
// fonts and colours. Without a selection the format applies to what is typed next.
void RichTextEditor::MergeFormat(const QTextCharFormat& format) {
    QTextCursor cursor = Text->textCursor();
    cursor.mergeCharFormat(format);
    Text->mergeCurrentCharFormat(format);
}

void RichTextEditor::SetSelFormat(const RichCharFormat& rf) {
    QTextCharFormat f;
    f.setFontFamilies({rf.font});
    f.setFontPointSize(rf.size);
    f.setFontWeight(rf.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(rf.italic);
    f.setFontUnderline(rf.underline);
    f.setFontStrikeOut(rf.strike);
    if (rf.color.isValid())
        f.setForeground(rf.color);
    else
        f.clearForeground();
    MergeFormat(f);
    if (!rf.color.isValid()) {
        // A merge cannot remove a property: clear the colour on the selection itself.
        QTextCursor cursor = Text->textCursor();
        // setCharFormat replaces the entire format of the selection. The merge above has already
        // made font, size and styles equal across it, so those survive the replacement.
        QTextCharFormat current = cursor.charFormat();
        current.clearForeground();
        if (cursor.hasSelection())
            cursor.setCharFormat(current);
    }
    // A change of format does not move the cursor, so the buttons are refreshed here and not by
    // cursorPositionChanged.
    SyncButtons();
}

// Fills in what the text leaves unset: the box's font family and the base size. Weights from
// DemiBold up count as bold. Colours are copied only if the text has them, so an unset colour
// stays apart from an explicit black.
RichCharFormat RichTextEditor::SelFormat() const {
    const QTextCharFormat f = Text->currentCharFormat();
    RichCharFormat rf;
    const QStringList families = f.fontFamilies().toStringList();
    rf.font = families.isEmpty() ? Text->font().family() : families.front();
    rf.size = f.fontPointSize() > 0 ? f.fontPointSize() : baseFontSize_;
    rf.bold = f.fontWeight() >= QFont::DemiBold;
    rf.italic = f.fontItalic();
    rf.underline = f.fontUnderline();
    rf.strike = f.fontStrikeOut();
    if (f.hasProperty(QTextFormat::ForegroundBrush))
        rf.color = f.foreground().color();
    if (f.hasProperty(QTextFormat::BackgroundBrush))
        rf.background = f.background().color();
    return rf;
}

void RichTextEditor::SetSelBold(bool on) {
    QTextCharFormat f;
    // Off writes the normal weight explicitly, since merging a format without the property would
    // leave the bold in place.
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    MergeFormat(f);
}

void RichTextEditor::SetSelItalic(bool on) {
    QTextCharFormat f;
    f.setFontItalic(on);
    MergeFormat(f);
}

void RichTextEditor::SetSelUnderline(bool on) {
    QTextCharFormat f;
    f.setFontUnderline(on);
    MergeFormat(f);
}

void RichTextEditor::SetSelStrike(bool on) {
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    MergeFormat(f);
}

void RichTextEditor::SetSelColor(const QColor& color) {
    QTextCharFormat f;
    f.setForeground(color);
    MergeFormat(f);
}

void RichTextEditor::SetSelBackColor(const QColor& color) {
    QTextCharFormat f;
    f.setBackground(color);
    MergeFormat(f);
}

void RichTextEditor::SetSelAlignment(ParagraphAlignment alignment) {
    // Indexed by the value of ParagraphAlignment, so the order here must match that of the enum.
    static const Qt::Alignment map[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
    Text->setAlignment(map[static_cast<int>(alignment)]);
}

// Applies twips to every paragraph the selection touches. The right indent is limited first
// because the limit of the left one depends on it: with a width of 9000 and right 500, a left of
// 12000 becomes 9000 - 500 - 567 = 7933.
void RichTextEditor::SetSelIndents(int left, int first, int right) {
    const double width = page_.textWidth;
    right = static_cast<int>(std::clamp<double>(right, 0, std::max(0.0, width - kMinColumnTwips)));
    left = static_cast<int>(std::clamp<double>(left, 0, std::max(0.0, width - right - kMinColumnTwips)));
    // A hanging first line may reach back to the text edge but not beyond: with left 300, a first
    // of -500 becomes -300.
    first = std::max(first, -left);
    QTextCursor cursor = Text->textCursor();
    // Only the three indents are set, so merging leaves alignment, spacing and page breaks of the
    // paragraphs alone.
    QTextBlockFormat block;
    block.setLeftMargin(left / 15.0);
    block.setTextIndent(first / 15.0);
    block.setRightMargin(right / 15.0);
    cursor.beginEditBlock();
    cursor.mergeBlockFormat(block);
    cursor.endEditBlock();
    Ruler->update();
}

// Reads the paragraph holding the cursor, even if the selection covers several. Rounding recovers
// the stored twips: 567 is kept as 37.8 and comes back as 567.
void RichTextEditor::SelIndents(int& left, int& first, int& right) const {
    const QTextBlockFormat block = Text->textCursor().blockFormat();
    left = static_cast<int>(std::lround(block.leftMargin() * 15));
    first = static_cast<int>(std::lround(block.textIndent() * 15));
    right = static_cast<int>(std::lround(block.rightMargin() * 15));
}

void RichTextEditor::InsertPageBreak() {
    InsertRTF(RichText::PageBreakRtf);
}

void RichTextEditor::SyncButtons() {
    const QTextCharFormat f = Text->currentCharFormat();
    // QAction::setChecked raises toggled only; the buttons act on triggered, so nothing loops.
    bold_->setChecked(f.fontWeight() >= QFont::DemiBold);
    italic_->setChecked(f.fontItalic());
    underline_->setChecked(f.fontUnderline());
    strike_->setChecked(f.fontStrikeOut());
}

// Without a printer given, ThePrinter is used. The count depends on the device's metrics and
// resolution, and agrees with PrintPages because both lay out the text through PagedClone.
int RichTextEditor::PageCount(Printer* printer) const {
    Printer& target = printer ? *printer : ThePrinter();
    QSizeF pagePixels;
    auto clone = PagedClone(*Text->document(), target.Device(), page_, pagePixels);
    return clone->pageCount();
}

void RichTextEditor::PrintPages(Printer& printer, int from, int to, int copies,
                                const std::function<void(int page, int pages)>& decorate) {
    QSizeF pagePixels;
    auto clone = PagedClone(*Text->document(), printer.Device(), page_, pagePixels);
    const int pages = clone->pageCount();
    // Pages count from 1, and a to of zero or less means the last page. Of 5 pages, 0 to 0 prints
    // all, 4 to 9 prints 4 and 5, and 6 to 9 returns before the printer's painter is used.
    from = std::max(1, from);
    to = std::min(pages, to <= 0 ? pages : to);
    if (from > to)
        return;
    // The clone measures in device pixels while the margins are in twips; at 600 dpi one pixel is
    // 2.4 twips.
    const double toTwips = 1440.0 / printer.Device().resolution();
    bool first = true;
    try {
        // Copies come out collated: the whole range is printed before it starts again. Zero or
        // fewer copies count as one.
        for (int copy = 0; copy < std::max(1, copies); ++copy)
            for (int page = from; page <= to; ++page) {
                // A page is started only between two pages, across copies as well, so no blank
                // sheet appears at the front or the end.
                if (!first)
                    printer.NewPage();
                first = false;
                QPainter& painter = printer.Painter();
                painter.save();
                // Painter transforms apply to the drawing in reverse order. For page 2 with a
                // height of 5000 pixels, the slice starting at 5000 is first moved up to 0, then
                // scaled to twips, then shifted by the margins.
                painter.translate(page_.marginLeft, page_.marginTop);
                painter.scale(toTwips, toTwips);
                const QRectF clip(0, (page - 1) * pagePixels.height(), pagePixels.width(),
                                  pagePixels.height());
                painter.translate(0, -clip.top());
                clone->drawContents(&painter, clip);
                painter.restore();
                // Called after restore, so it draws in the printer's own coordinates, free of the
                // shift and scale used for the text. It receives the full page count, not that of
                // the printed range.
                if (decorate)
                    decorate(page, pages);
            }
        printer.EndDoc();
    } catch (...) {
        // An exception from drawing, from decorate or from EndDoc abandons the document, then
        // passes on to the caller.
        printer.KillDoc();
        throw;
    }
}

// Acts only on an empty document, so text already there keeps its formatting; the settings then
// apply to what is typed.
void RichTextEditor::ApplyCarriedSettings(const CarriedSettings& settings) {
    if (!Text->document()->isEmpty())
        return;
    RichCharFormat f;
    // The index refers to the list of installed font families, so it has meaning only with the
    // same fonts present. Outside the list, the default family remains.
    f.font = QFontDatabase::families().value(settings.fontIndex, f.font);
    f.size = settings.size > 0 ? settings.size : 8;
    f.bold = settings.bold;
    f.italic = settings.italic;
    f.underline = settings.underline;
    SetSelFormat(f);
}

// Reads the settings without changing the document, in the form ApplyCarriedSettings takes.
RichTextEditor::CarriedSettings RichTextEditor::TakeCarriedSettings() const {
    QTextCursor start(Text->document());
    if (!Text->document()->isEmpty())
        start.movePosition(QTextCursor::NextCharacter);
    const QTextCharFormat f = Text->document()->isEmpty() ? Text->currentCharFormat() : start.charFormat();
    CarriedSettings s;
    s.size = f.fontPointSize() > 0 ? f.fontPointSize() : baseFontSize_;
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    s.underline = f.fontUnderline();
    const QStringList families = f.fontFamilies().toStringList();
    // A family that is not installed gives -1, which is raised to 0, the first entry of the list.
    s.fontIndex = families.isEmpty()
                      ? 0
                      : std::max(0, static_cast<int>(QFontDatabase::families().indexOf(families.front())));
    return s;
}

// --- Find and replace

RichTextFindDialog::RichTextFindDialog(RichTextEditor& editor, bool replace, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("RichTextFind"));
    setWindowTitle(replace ? QStringLiteral("Remplacer") : QStringLiteral("Rechercher"));
    auto* form = new QFormLayout(this);
    FindText = new QLineEdit(this);
    ReplaceText = new QLineEdit(this);
    MatchCase = new QCheckBox(QStringLiteral("Respecter la &casse"), this);
    WholeWord = new QCheckBox(QStringLiteral("&Mot entier"), this);
    form->addRow(QStringLiteral("&Rechercher :"), FindText);
    form->addRow(QStringLiteral("Remplacer &par :"), ReplaceText);
    form->addRow(MatchCase);
    form->addRow(WholeWord);
    auto* buttons = new QHBoxLayout;
    FindNextButton = new QPushButton(QStringLiteral("&Suivant"), this);
    ReplaceButton = new QPushButton(QStringLiteral("R&emplacer"), this);
    ReplaceAllButton = new QPushButton(QStringLiteral("Remplacer &tout"), this);
    CloseButton = new QPushButton(QStringLiteral("Fermer"), this);
    for (QPushButton* b : {FindNextButton, ReplaceButton, ReplaceAllButton, CloseButton})
        buttons->addWidget(b);
    form->addRow(buttons);
    Status = new QLabel(this);
    form->addRow(Status);
    // The replace controls are created in both modes and merely hidden, so the handlers below can
    // use the fields without checking for null.
    if (!replace) {
        form->setRowVisible(ReplaceText, false);
        ReplaceButton->hide();
        ReplaceAllButton->hide();
    }
    FindNextButton->setDefault(true);
    // The editor is captured by reference and must outlive the dialog. An empty status means the
    // text was found and is now selected.
    connect(FindNextButton, &QPushButton::clicked, this, [this, &editor] {
        const bool found = editor.FindNext(FindText->text(), MatchCase->isChecked(), WholeWord->isChecked());
        Status->setText(found ? QString() : QStringLiteral("Texte introuvable."));
    });
    connect(ReplaceButton, &QPushButton::clicked, this, [this, &editor] {
        const bool found = editor.ReplaceNext(FindText->text(), ReplaceText->text(), MatchCase->isChecked(),
                                              WholeWord->isChecked());
        Status->setText(found ? QString() : QStringLiteral("Texte introuvable."));
    });
    connect(ReplaceAllButton, &QPushButton::clicked, this, [this, &editor] {
        const int n = editor.ReplaceAll(FindText->text(), ReplaceText->text(), MatchCase->isChecked(),
                                        WholeWord->isChecked());
        Status->setText(n ? QStringLiteral("%1 remplacement(s).").arg(n)
                          : QStringLiteral("Texte introuvable."));
    });
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
}

// --- Character

RichTextCharacterDialog::RichTextCharacterDialog(const RichCharFormat& format, QWidget* parent)
    : QDialog(parent), base_(format) {
    setObjectName(QStringLiteral("RichTextCharacter"));
    setWindowTitle(QStringLiteral("Caractères"));
    auto* form = new QFormLayout(this);
    FontName = new QFontComboBox(this);
    FontName->setCurrentFont(QFont(format.font));
    FontSize = new QDoubleSpinBox(this);
    // Range and decimals come before the value, because the spin box fits a value to its current
    // limits. With the default maximum of 99.99, a size of 120 set first would be cut down.
    FontSize->setRange(1, 1638);
    FontSize->setDecimals(1);
    FontSize->setValue(format.size);
    Bold = new QCheckBox(QStringLiteral("&Gras"), this);
    Bold->setChecked(format.bold);
    Italic = new QCheckBox(QStringLiteral("&Italique"), this);
    Italic->setChecked(format.italic);
    Underline = new QCheckBox(QStringLiteral("&Souligné"), this);
    Underline->setChecked(format.underline);
    Strikeout = new QCheckBox(QStringLiteral("&Barré"), this);
    Strikeout->setChecked(format.strike);
    Colour = new QComboBox(this);
    Colour->addItem(QStringLiteral("Automatique"));
    // Each entry carries its QColor as item data, which Format reads back, so the names can change
    // without affecting the result. The entry just added is the last one, hence count minus one.
    for (const auto& [name, colour] : BasicColours()) {
        Colour->addItem(name, colour);
        if (format.color == colour)
            Colour->setCurrentIndex(Colour->count() - 1);
    }
    form->addRow(QStringLiteral("&Police :"), FontName);
    form->addRow(QStringLiteral("&Taille :"), FontSize);
    form->addRow(Bold);
    form->addRow(Italic);
    form->addRow(Underline);
    form->addRow(Strikeout);
    form->addRow(QStringLiteral("&Couleur :"), Colour);
    auto* buttons = new QHBoxLayout;
    OkButton = new QPushButton(QStringLiteral("OK"), this);
    CancelButton = new QPushButton(QStringLiteral("Annuler"), this);
    OkButton->setDefault(true);
    buttons->addWidget(OkButton);
    buttons->addWidget(CancelButton);
    form->addRow(buttons);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

RichCharFormat RichTextCharacterDialog::Format() const {
    // Starting from the format passed in keeps the fields that have no control here, such as the
    // background.
    RichCharFormat f = base_;
    f.font = FontName->currentFont().family();
    f.size = FontSize->value();
    f.bold = Bold->isChecked();
    f.italic = Italic->isChecked();
    f.underline = Underline->isChecked();
    f.strike = Strikeout->isChecked();
    // Entry 0 is the automatic colour and returns an invalid QColor, which SetSelFormat takes as a
    // request to clear the colour.
    f.color = Colour->currentIndex() > 0 ? Colour->currentData().value<QColor>() : QColor();
    return f;
}

} // namespace ui
