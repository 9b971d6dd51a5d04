/*
 * Builds the controls of a job window and gives them captions and accessible names. The
 * constructor creates each control on the window, or inside one of its frames, in tab order at a
 * fixed design place. It also sets label buddies, the "index" property of the option buttons and
 * the What's-This topics. loadCaptions must run after the constructor, because it reads the
 * controls it built: it fills their captions from the string table and then derives the accessible
 * names from those captions. The local helpers draw the frames' captions and the pictures of the
 * reorder buttons.
 */
#include "JobWindowForm.h"

#include "FormSetup.h"
#include "PictureButton.h"
#include "Twips.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

#include <array>

namespace {
// A frame that draws its caption on its etched line, as the layout expects: the controls
// placed inside it sit below the caption instead of under a title bar.
class EtchedFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    // The line starts half a font height down, so the caption, which spans the full font height
    // from the top, is centred on it. A Mid line with a Light line one pixel lower and to the
    // right gives the etched look, and the -2 inset keeps that shifted line inside the widget. The
    // caption box, starting at x 6 and 4 pixels wider than the text, is filled with the window
    // colour to hide the line behind the text.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect line = rect().adjusted(0, metrics.height() / 2, -2, -2);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(line);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(line.translated(1, 1));
        const QRect caption(6, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
        painter.fillRect(caption, palette().window());
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(caption, Qt::AlignCenter, title());
    }
};

// Names the control and sets its geometry from design coordinates (left, top, width, height)
// through Twips::rect. It returns the control, so creating, naming and placing it is one
// expression. The coordinates are relative to the parent, so a control inside a frame is measured
// from the frame's corner.
template <typename T> T *place(T *control, const char *name, int l, int t, int w, int h)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(Twips::rect(l, t, w, h));
    return control;
}

// What a screen reader says for a caption: without the mnemonic marker and a final colon.
QString spokenCaption(QString caption)
{
    // Removes each "&" that is not followed by another "&". In "&&" only the second one matches,
    // so a literal ampersand survives as one "&". For example, "&File name:" becomes "File name"
    // after the colon is chopped.
    caption.remove(QRegularExpression(QStringLiteral("&(?!&)")));
    if (caption.endsWith(QLatin1Char(':')))
        caption.chop(1);
    return caption.trimmed();
}

// The three pictures a reorder button is built from: raised, pressed and disabled.
enum class ArrowState
{
    Up,
    Down,
    Disabled
};

// A reorder button's picture, drawn for the screen's scale so that it stays sharp at 150 and
// 200 per cent: a raised (or, pressed, sunken) grey button of 16 x 17 with a triangle.
QPixmap arrowPicture(bool pointsUp, ArrowState state, qreal scale)
{
    // The picture has 16 x 17 physical pixels times the scale and a device pixel ratio of the
    // scale, so all painting below uses the logical 16 x 17 coordinates. At scale 2 the pixmap is
    // 32 x 34.
    const QSize size(16, 17);
    QPixmap pixmap(size * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(QColor(192, 192, 192));
    QPainter painter(&pixmap);
    const QColor shadow(128, 128, 128);
    // A pressed button gets black, then grey, lines on its top and left edges, so it looks sunken.
    // A raised or disabled one gets them on the bottom and right edges.
    if (state == ArrowState::Down) {
        painter.fillRect(QRectF(0, 0, 16, 1), Qt::black);
        painter.fillRect(QRectF(0, 0, 1, 17), Qt::black);
        painter.fillRect(QRectF(1, 1, 15, 1), shadow);
        painter.fillRect(QRectF(1, 1, 1, 16), shadow);
    } else {
        painter.fillRect(QRectF(0, 16, 16, 1), Qt::black);
        painter.fillRect(QRectF(15, 0, 1, 17), Qt::black);
        painter.fillRect(QRectF(1, 15, 14, 1), shadow);
        painter.fillRect(QRectF(14, 1, 1, 15), shadow);
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A pressed triangle moves one pixel right and down, along with the sunken edges. An upward
    // triangle has its base at y 10 and its tip at y 5, a downward one its base at y 6 and its tip
    // at y 11. The base runs from x 3 to x 13 and the tip sits at x 8, the middle.
    const qreal shift = state == ArrowState::Down ? 1 : 0;
    const qreal tip = pointsUp ? 5 : 11;
    const qreal base = pointsUp ? 10 : 6;
    const QPolygonF triangle({QPointF(3 + shift, base + shift), QPointF(13 + shift, base + shift),
                              QPointF(8 + shift, tip + shift)});
    // A disabled button shows its triangle greyed out.
    painter.setBrush(state == ArrowState::Disabled ? shadow : QColor(Qt::black));
    painter.drawPolygon(triangle);
    return pixmap;
}
} // namespace

// Every control gets the window or one of its frames as parent, so Qt deletes it with that parent.
JobWindowForm::JobWindowForm(QWidget *window) : m_window(window)
{
    QWidget *w = window;
    // Made in tab order, so the default focus chain is the window's tab order.
    lblCreateOwn = place(new QLabel(w), "lblCreateOwn", 120, 120, 1152, 252);
    owner = place(new QLineEdit(w), "owner", 1260, 60, 6492, 312);
    lblSyntaxFile = place(new QLabel(w), "lblSyntaxFile", 105, 540, 1140, 240);
    syntaxfilenames = place(new QListWidget(w), "syntaxfilenames", 1260, 540, 6132, 645);
    cmdAdd = place(new QPushButton(w), "cmdAdd", 2340, 1500, 1155, 315);
    cmdRemove = place(new QPushButton(w), "cmdRemove", 3660, 1500, 1155, 315);
    cmdEdit = place(new QPushButton(w), "cmdEdit", 4920, 1500, 1155, 315);
    lblComments = place(new QLabel(w), "lblComments", 105, 1905, 1095, 240);
    Comments = place(new QPlainTextEdit(w), "Comments", 1260, 1920, 6492, 672);
    chkPrintoutput = place(new QCheckBox(w), "chkPrintoutput", 120, 3000, 3672, 192);

    // The option buttons are children of their frame, so the two buttons of each pair are
    // auto-exclusive with each other and not with those of the other frames.
    fraOutputType = place(new EtchedFrame(w), "fraOutputType", 120, 3480, 2172, 912);
    optOutputType[0] =
        place(new QRadioButton(fraOutputType), "optOutputType0", 180, 180, 1272, 312);
    optOutputType[1] =
        place(new QRadioButton(fraOutputType), "optOutputType1", 180, 480, 1452, 312);

    FraFolderOutput = place(new EtchedFrame(w), "FraFolderOutput", 120, 4680, 7632, 672);
    FolderforOutput = place(new QLineEdit(FraFolderOutput), "FolderforOutput", 96, 252, 6108, 288);
    cmdBrowse = place(new QPushButton(FraFolderOutput), "cmdBrowse", 6336, 216, 1152, 348);

    fraSyntaxInput = place(new EtchedFrame(w), "fraSyntaxInput", 4020, 2700, 3732, 912);
    optSyntaxInput[0] =
        place(new QRadioButton(fraSyntaxInput), "optSyntaxInput0", 180, 240, 3372, 252);
    optSyntaxInput[1] =
        place(new QRadioButton(fraSyntaxInput), "optSyntaxInput1", 180, 540, 3372, 252);

    fraSyntaxError = place(new EtchedFrame(w), "fraSyntaxError", 4020, 3720, 3732, 912);
    optSyntaxError[0] =
        place(new QRadioButton(fraSyntaxError), "optSyntaxError0", 180, 180, 3372, 312);
    optSyntaxError[1] =
        place(new QRadioButton(fraSyntaxError), "optSyntaxError1", 180, 480, 3372, 312);

    cmdPubToWeb = place(new QPushButton(w), "cmdPubToWeb", 3000, 5460, 1512, 372);
    cmdExport = place(new QPushButton(w), "cmdExport", 4620, 5460, 1512, 372);
    cmdSubstitute = place(new QPushButton(w), "cmdSubstitute", 6240, 5460, 1512, 372);

    // The pictures are drawn once, for the window's device pixel ratio at construction.
    const qreal scale = w->devicePixelRatioF();
    // Builds a picture for each ArrowState, in the order Up, Down, Disabled, for one direction.
    const auto pictures = [scale](bool up) {
        return std::array{arrowPicture(up, ArrowState::Up, scale),
                          arrowPicture(up, ArrowState::Down, scale),
                          arrowPicture(up, ArrowState::Disabled, scale)};
    };
    const auto up = pictures(true);
    const auto down = pictures(false);
    // The reorder buttons are only moved here, not resized.
    cmdUp = new PictureButton(QStringLiteral("cmdUp"), up[0], up[1], up[2], w);
    cmdUp->move(Twips::toPixels(7500), Twips::toPixels(600));
    cmdDown = new PictureButton(QStringLiteral("cmdDown"), down[0], down[1], down[2], w);
    cmdDown->move(Twips::toPixels(7500), Twips::toPixels(960));
    // The reorder buttons follow the list in the tab order.
    for (PictureButton *button : {cmdUp, cmdDown})
        button->setFocusPolicy(Qt::TabFocus);
    // Being created last, the reorder buttons would otherwise come at the end of the focus chain;
    // these calls put them between the list and cmdAdd.
    QWidget::setTabOrder(syntaxfilenames, cmdUp);
    QWidget::setTabOrder(cmdUp, cmdDown);
    QWidget::setTabOrder(cmdDown, cmdAdd);

    // The property matches the array slot, 0 or 1, so a button can be told apart from its partner
    // without its object name.
    for (int i = 0; i < 2; ++i) {
        optOutputType[i]->setProperty("index", i);
        optSyntaxInput[i]->setProperty("index", i);
        optSyntaxError[i]->setProperty("index", i);
    }
    // With tab changing focus, Tab leaves the comment box instead of inserting a tab character.
    Comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Comments->setTabChangesFocus(true);
    // A buddy lets the mnemonic in a label's caption move focus to the control beside it.
    lblCreateOwn->setBuddy(owner);
    lblSyntaxFile->setBuddy(syntaxfilenames);
    lblComments->setBuddy(Comments);

    // Controls left out here, such as owner and Comments, get no topic from this constructor.
    FormSetup::SetWhatsThisTopic(lblCreateOwn, 100);
    FormSetup::SetWhatsThisTopic(lblSyntaxFile, 102);
    FormSetup::SetWhatsThisTopic(syntaxfilenames, 103);
    // Mouse events of a list arrive at its viewport.
    FormSetup::SetWhatsThisTopic(syntaxfilenames->viewport(), 103);
    FormSetup::SetWhatsThisTopic(cmdAdd, 104);
    FormSetup::SetWhatsThisTopic(cmdRemove, 105);
    FormSetup::SetWhatsThisTopic(cmdEdit, 128);
    FormSetup::SetWhatsThisTopic(lblComments, 106);
    FormSetup::SetWhatsThisTopic(chkPrintoutput, 108);
    FormSetup::SetWhatsThisTopic(FraFolderOutput, 109);
    FormSetup::SetWhatsThisTopic(cmdBrowse, 111);
    FormSetup::SetWhatsThisTopic(cmdExport, 113);
    FormSetup::SetWhatsThisTopic(cmdSubstitute, 114);
    FormSetup::SetWhatsThisTopic(cmdUp, 126);
    FormSetup::SetWhatsThisTopic(cmdDown, 127);
}

// The captions are loaded by string id into the controls built by the constructor, so this must
// run after it.
void JobWindowForm::loadCaptions()
{
    FormSetup::LoadControlCaption(lblCreateOwn, 15);
    FormSetup::LoadControlCaption(lblSyntaxFile, 16);
    FormSetup::LoadControlCaption(lblComments, 17);
    FormSetup::LoadControlCaption(cmdAdd, 19);
    FormSetup::LoadControlCaption(cmdRemove, 20);
    FormSetup::LoadControlCaption(chkPrintoutput, 21);
    FormSetup::LoadControlCaption(FraFolderOutput, 22);
    FormSetup::LoadControlCaption(cmdBrowse, 23);
    FormSetup::LoadControlCaption(cmdSubstitute, 24);
    FormSetup::LoadControlCaption(cmdEdit, 85);
    FormSetup::LoadControlCaption(cmdPubToWeb, 170);
    FormSetup::LoadControlCaption(cmdExport, 133);
    FormSetup::LoadControlCaption(fraOutputType, 159);
    FormSetup::LoadControlCaption(optOutputType[0], 160);
    FormSetup::LoadControlCaption(optOutputType[1], 161);
    FormSetup::LoadControlCaption(fraSyntaxInput, 199);
    FormSetup::LoadControlCaption(optSyntaxInput[0], 200);
    FormSetup::LoadControlCaption(optSyntaxInput[1], 201);
    FormSetup::LoadControlCaption(fraSyntaxError, 209);
    FormSetup::LoadControlCaption(optSyntaxError[0], 210);
    FormSetup::LoadControlCaption(optSyntaxError[1], 211);

    // A screen reader names each control by its caption; a box by the caption beside it.
    for (QWidget *control : m_window->findChildren<QWidget *>()) {
        QString caption;
        if (auto *frame = qobject_cast<QGroupBox *>(control))
            caption = frame->title();
        else if (control->metaObject()->indexOfProperty("text") >= 0 &&
                 !qobject_cast<QLineEdit *>(control))
            caption = control->property("text").toString();
        if (!caption.isEmpty())
            control->setAccessibleName(spokenCaption(caption));
    }
    owner->setAccessibleName(spokenCaption(lblCreateOwn->text()));
    syntaxfilenames->setAccessibleName(spokenCaption(lblSyntaxFile->text()));
    Comments->setAccessibleName(spokenCaption(lblComments->text()));
    FolderforOutput->setAccessibleName(spokenCaption(FraFolderOutput->title()));
    // The reorder pictures have no caption or tip text in the string table.
    cmdUp->setAccessibleName(QStringLiteral("Move Up"));
    cmdDown->setAccessibleName(QStringLiteral("Move Down"));
}
