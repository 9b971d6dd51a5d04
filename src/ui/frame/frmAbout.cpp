/*
 * Builds a fixed-size about box laid out in twips, fills its captions from the string table and
 * the product information file, and animates the logo. Three pixmaps are drawn once at
 * construction. A timer calls spin, which shows m_frames[m_state] and advances m_state round 0, 1,
 * 2.
 */
#include "frmAbout.h"

#include "FormSetup.h"
#include "ProductInfo.h"
#include "StringTable.h"
#include "Twips.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>

namespace {
constexpr int LogoPixels = 48;

// One frame of the logo: a blue disc with a bar chart whose bars take turns at being the
// tallest. Drawn at the screen's scale, so it stays crisp at any scaling.
QPixmap logoFrame(int frame, qreal scale)
{
    // The pixmap holds 48 × scale device pixels but reports 48 logical pixels, so all drawing
    // below uses 48-pixel coordinates.
    QPixmap pixmap(QSize(LogoPixels, LogoPixels) * scale);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0, 0, 128), 2));
    painter.setBrush(QColor(0, 96, 192));
    painter.drawEllipse(QRectF(2, 2, LogoPixels - 4, LogoPixels - 4));
    // Row frame gives the three bar heights, so frame must be 0, 1 or 2. In frame 1 the bars are
    // 12, 22 and 16, so the green middle bar is tallest.
    const int heights[3][3] = {{22, 12, 16}, {12, 22, 16}, {16, 12, 22}};
    painter.setPen(QPen(Qt::black, 1));
    const QColor colours[3] = {QColor(255, 255, 0), QColor(0, 255, 0), QColor(255, 0, 0)};
    for (int bar = 0; bar < 3; ++bar) {
        const int h = heights[frame][bar];
        painter.setBrush(colours[bar]);
        // Bars stand on y = 36 at x = 12, 20 and 28, each 7 wide; the white line at y = 37 is
        // their base.
        painter.drawRect(QRectF(12 + bar * 8, 36 - h, 7, h));
    }
    painter.setPen(QPen(Qt::white, 2));
    painter.drawLine(QPointF(10, 37), QPointF(38, 37));
    return pixmap;
}
} // namespace

frmAbout::frmAbout(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(Twips::toPixels(5700), Twips::toPixels(2160));

    const auto place = [this](auto *control, const char *name, int l, int t, int w, int h) {
        control->setObjectName(QLatin1String(name));
        control->setGeometry(Twips::rect(l, t, w, h));
        return control;
    };
    lblAbout = place(new QLabel(this), "lblAbout", 960, 210, 4455, 375);
    lblRelease = place(new QLabel(this), "lblRelease", 945, 600, 4350, 285);
    lblcopyright = place(new QLabel(this), "lblcopyright", 945, 930, 4515, 315);
    logopicture = place(new QLabel(this), "logopicture", 120, 285, 720, 720);
    cmdOk = place(new QPushButton(this), "cmdOk", 2145, 1335, 1152, 348);
    cmdOk->setDefault(true);
    cmdOk->setAutoDefault(true);
    connect(cmdOk, &QPushButton::clicked, this, &QDialog::accept);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));

    // The frames are drawn for the scale of the screen the box starts on.
    const qreal scale = devicePixelRatioF();
    for (int i = 0; i < 3; ++i)
        m_frames[i] = logoFrame(i, scale);
    logopicture->setAlignment(Qt::AlignCenter);

    // Load: fonts, centring, captions, the animation.
    FormSetup::ApplyDesignFont(this);
    FormSetup::ApplyLocaleFonts(this);
    QFont title = lblAbout->font();
    title.setPointSizeF(13.5);
    lblAbout->setFont(title);
    FormSetup::CenterForm(this);
    FormSetup::LoadFormCaption(this, 4);
    FormSetup::LoadControlCaption(lblAbout, 5);
    FormSetup::LoadControlCaption(lblcopyright, 6);
    lblRelease->setText(releaseLine(ProductInfo::infPath()));
    FormSetup::LoadControlCaption(cmdOk, 65);
    // Accessible names copy the captions, so they must be set after the captions are loaded.
    for (QLabel *label : {lblAbout, lblRelease, lblcopyright})
        label->setAccessibleName(label->text());
    cmdOk->setAccessibleName(cmdOk->text());
    logopicture->setAccessibleName(StringTable::text(5));
    Timer1->setInterval(FrameIntervalMs);
    connect(Timer1, &QTimer::timeout, this, &frmAbout::spin);
    // The first frame shows at once rather than one interval later.
    spin();
    Timer1->start();
}

QString frmAbout::releaseLine(const QString &infFile)
{
    return StringTable::raw(64) + ProductInfo::read(infFile, QStringLiteral("Version"));
}

void frmAbout::spin()
{
    logopicture->setPixmap(m_frames[m_state]);
    // Example: the first call shows m_frames[0], sets the shown frame to 1 and m_state to 1; the
    // third call wraps m_state back to 0.
    m_shownFrame = m_state + 1;
    m_state = (m_state + 1) % 3;
}
