#include "HelpWindow.h"

#include "HelpFile.h"
#include "StringTable.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {
HelpWindow *g_shared = nullptr;

// Assistive tools see the help window as a window (a plain widget would be a client area).
QAccessibleInterface *accessibleFactory(const QString &className, QObject *object)
{
    if (className == QLatin1String("HelpWindow") && object && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}
} // namespace

HelpWindow *HelpWindow::shared()
{
    if (!g_shared) {
        g_shared = new HelpWindow;
        QObject::connect(g_shared, &QObject::destroyed, [] { g_shared = nullptr; });
        // A top-level widget must go before the application object does.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { delete g_shared; });
    }
    return g_shared;
}

void HelpWindow::closeShared()
{
    if (g_shared)
        g_shared->close();
}

HelpWindow::HelpWindow(QWidget *parent) : QWidget(parent, Qt::Window)
{
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("frmHelp"));
    // Exit in the main frame ends the program even while help is open.
    setAttribute(Qt::WA_QuitOnClose, false);
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("lblTopicTitle"));
    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);
    m_title->setWordWrap(true);
    m_title->setTextFormat(Qt::PlainText);

    m_text = new QTextBrowser(this);
    m_text->setObjectName(QStringLiteral("txtTopic"));
    m_text->setOpenLinks(false);
    m_title->setBuddy(m_text);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(520, 420);
}

void HelpWindow::showTopic(const QString &helpFile, int topic)
{
    m_topic = topic;
    HelpFile file;
    const bool readable = file.load(helpFile);
    QString title;
    QString html;
    if (file.contains(topic)) {
        const HelpFile::Topic t = file.topic(topic);
        title = t.title;
        html = HelpFile::textAsHtml(t.text);
    } else if (!readable) {
        title = tr("Help file not found");
        html = QLatin1String("<p>") +
               tr("The help file %1 could not be read.")
                   .arg(QDir::toNativeSeparators(helpFile).toHtmlEscaped()) +
               QLatin1String("</p>");
    } else {
        title = tr("Topic not found");
        html = QLatin1String("<p>") +
               tr("Help topic %1 is not in the help file %2.")
                   .arg(topic)
                   .arg(QDir::toNativeSeparators(helpFile).toHtmlEscaped()) +
               QLatin1String("</p>");
    }
    setWindowTitle(StringTable::title() + QLatin1String(" - ") + title);
    m_title->setText(title);
    m_text->setHtml(html);
    m_text->setAccessibleName(title);
    followAskingWindow();
    if (!isVisible())
        placeInsideScreen();
    show();
    raise();
    activateWindow();
}

void HelpWindow::followAskingWindow()
{
    QWidget *asker = QApplication::activeModalWidget();
    if (!asker) {
        asker = QApplication::activeWindow();
        // Asked from its own window: it stays with the window it belongs to.
        if (asker == this)
            asker = parentWidget();
    }
    if (asker == parentWidget())
        return;
    const bool visible = isVisible();
    const QRect place = geometry();
    // A child window stays above its parent, and a modal dialog does not block its children.
    setParent(asker, Qt::Window);
    if (visible)
        setGeometry(place);
}

void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void HelpWindow::placeInsideScreen()
{
    // Centred in the screen's free area, so that it never covers a panel or the menu bar
    // and its title bar stays within reach.
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    QRect frame(QPoint(0, 0), size().boundedTo(area.size()));
    frame.moveCenter(area.center());
    resize(frame.size());
    move(frame.topLeft());
}

QString HelpWindow::topicTitle() const
{
    return m_title->text();
}

QString HelpWindow::topicText() const
{
    return m_text->toPlainText();
}
