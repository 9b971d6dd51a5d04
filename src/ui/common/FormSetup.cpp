#include "FormSetup.h"

#include "HelpFile.h"
#include "HelpWindow.h"
#include "Platform.h"
#include "StringTable.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMdiArea>
#include <QMenu>
#include <QMetaProperty>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QWhatsThis>
#include <QWidget>

#include <cmath>

namespace {
constexpr int DesignSizeId = 158;
constexpr const char *HelpFileName = "Qorvprod.Hlp";

struct LocaleFont
{
    int localeId;
    int charSet;
    const char16_t *face;
    int pointSize;
};

// The East Asian locales whose users need a face that has their script.
constexpr LocaleFont LocaleFonts[] = {
    {1028, 136, u"\u65B0\u7D30\u660E\u9AD4", 9},
    {1041, 128, u"\uFF2D\uFF33\u0020\uFF30\u30B4\u30B7\u30C3\u30AF", 9},
    {1042, 129, u"\uAD74\uB9BC", 9},
    {2052, 134, u"\u5B8B\u4F53", 9},
};

QString g_helpFilePath;
int g_lastWhatsThisTopic = 0;

// The help file is read again only when it changed on disk.
const HelpFile &helpFile()
{
    static HelpFile cached;
    static QString cachedPath;
    static QDateTime cachedTime;
    const QString path = FormSetup::HelpFilePath();
    const QDateTime modified = QFileInfo(path).lastModified();
    if (path != cachedPath || modified != cachedTime) {
        cached.load(path);
        cachedPath = path;
        cachedTime = modified;
    }
    return cached;
}

QString whatsThisHtml(int topic)
{
    const HelpFile &file = helpFile();
    if (!file.contains(topic))
        return QCoreApplication::translate("FormSetup", "No help is available for this item.");
    const HelpFile::Topic t = file.topic(topic);
    return QLatin1String("<p><b>") + t.title.toHtmlEscaped() + QLatin1String("</b></p>") +
           HelpFile::textAsHtml(t.text);
}

constexpr const char *TopicProperty = "whatsThisTopic";

// Shows a control's What's-This topic (its "whatsThisTopic" property) on a right-button
// release over it. One filter serves every control; the application owns it.
class WhatsThisFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::MouseButtonRelease)
            return false;
        const auto *mouse = static_cast<QMouseEvent *>(event);
        const int topic = watched->property(TopicProperty).toInt();
        if (mouse->button() == Qt::RightButton && topic != 0) {
            g_lastWhatsThisTopic = topic;
            QWhatsThis::showText(mouse->globalPosition().toPoint(), whatsThisHtml(topic),
                                 qobject_cast<QWidget *>(watched));
        }
        return false;
    }
};

WhatsThisFilter *whatsThisFilter()
{
    static QPointer<WhatsThisFilter> filter;
    if (!filter)
        filter = new WhatsThisFilter(QCoreApplication::instance());
    return filter;
}

// The property that holds a control's caption: "text" for labels, buttons and actions,
// "title" for frames (group boxes) and menus.
const char *captionProperty(const QObject *control)
{
    const QMetaObject *meta = control->metaObject();
    for (const char *name : {"text", "title"}) {
        const int index = meta->indexOfProperty(name);
        if (index >= 0 && meta->property(index).isWritable() &&
            meta->property(index).metaType().id() == QMetaType::QString)
            return name;
    }
    return nullptr;
}
} // namespace

void FormSetup::LoadFormCaption(QWidget *window, int id)
{
    if (window)
        window->setWindowTitle(StringTable::textOrTitle(id));
}

void FormSetup::LoadControlCaption(QObject *control, int id)
{
    if (!control)
        return;
    // A control without a caption has nothing to fall back to either.
    if (const char *property = captionProperty(control))
        control->setProperty(property, StringTable::textOrTitle(id));
}

void FormSetup::LoadMenuCaption(QAction *action, int id)
{
    if (action)
        action->setText(StringTable::textOrTitle(id));
}

void FormSetup::LoadMenuCaption(QMenu *menu, int id)
{
    if (menu)
        menu->setTitle(StringTable::textOrTitle(id));
}

void FormSetup::ApplyLocaleFonts(QWidget *window)
{
    KeepFrameBorders(window);
    ApplyLocaleFonts(window, Platform::localeId());
}

void FormSetup::KeepFrameBorders(QWidget *window)
{
    if (!window)
        return;
    const qreal scale = window->devicePixelRatioF();
    if (qFuzzyCompare(scale, std::round(scale)))
        return;
    for (QAbstractScrollArea *area : window->findChildren<QAbstractScrollArea *>()) {
        if (area->frameShape() == QFrame::NoFrame || qobject_cast<QMdiArea *>(area) ||
            !area->styleSheet().isEmpty())
            continue;
        area->setStyleSheet(QStringLiteral("%1 { border: 1px solid palette(dark); }")
                                .arg(QLatin1String(area->metaObject()->className())));
    }
}

void FormSetup::ApplyLocaleFonts(QWidget *window, int localeId)
{
    if (!window)
        return;
    const LocaleFont *row = nullptr;
    for (const LocaleFont &candidate : LocaleFonts)
        if (candidate.localeId == localeId)
            row = &candidate;
    if (!row)
        return;

    const QString face = QString::fromUtf16(row->face);
    const auto apply = [&](QWidget *widget) {
        QFont font = widget->font();
        font.setFamily(face);
        font.setPointSize(row->pointSize);
        widget->setFont(font);
        // Qt picks the script from the text; the character set is kept for whoever asks.
        widget->setProperty("charSet", row->charSet);
    };
    // The window too, so that rows a window adds later (run-time prompts) inherit the font.
    apply(window);
    // Timers, actions and other objects without a font are passed over.
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls)
        apply(control);
}

void FormSetup::CenterForm(QWidget *window)
{
    if (!window)
        return;
    QScreen *screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QRect area = screen->geometry();
    const QSize size = window->frameGeometry().size();
    const int top = area.height() / 2 - size.height() / 2;
    const int left = area.width() / 2 - size.width() / 2;
    window->move(area.x() + left, area.y() + top);
    QApplication::restoreOverrideCursor();
}

QString FormSetup::HelpFilePath()
{
    if (!g_helpFilePath.isEmpty())
        return g_helpFilePath;
    return QDir(Platform::programFolder()).filePath(QLatin1String(HelpFileName));
}

void FormSetup::SetHelpFilePath(const QString &path)
{
    g_helpFilePath = path;
}

void FormSetup::ShowHelpTopic(int topic)
{
    HelpWindow::shared()->showTopic(HelpFilePath(), topic);
}

void FormSetup::SetWhatsThisTopic(QWidget *control, int topic)
{
    if (!control)
        return;
    control->setWhatsThis(whatsThisHtml(topic));
    control->setProperty(TopicProperty, topic);
    // Installing the same filter again only moves it to the front.
    control->installEventFilter(whatsThisFilter());
}

int FormSetup::LastWhatsThisTopic()
{
    return g_lastWhatsThisTopic;
}

void FormSetup::ApplyDesignFont(QWidget *window)
{
    if (!window)
        return;
    // The design face (id 147) names a font of another platform; the platform's own sans
    // face takes its place at the design size.
    QFont font = window->font();
    font.setFamily(QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    font.setStyleHint(QFont::SansSerif);
    const int size = StringTable::text(DesignSizeId).toInt();
    font.setPointSize(size > 0 ? size : 8);
    window->setFont(font);
}

QMenu *FormSetup::MakeMenu(QWidget *parent, const char *objectName, int id)
{
    auto *menu = new QMenu(parent);
    menu->setObjectName(QLatin1String(objectName));
    LoadMenuCaption(menu, id);
    return menu;
}

QAction *FormSetup::AddMenuItem(QMenu *menu, const char *objectName, int id,
                                const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(QString());
    action->setObjectName(QLatin1String(objectName));
    action->setShortcut(shortcut);
    LoadMenuCaption(action, id);
    return action;
}
