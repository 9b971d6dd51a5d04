#include "frmProject.h"

#include "DocumentFlows.h"
#include "FormSetup.h"
#include "Interaction.h"
#include "JobPrinter.h"
#include "JobRecord.h"
#include "MacroExchange.h"
#include "MacroTable.h"
#include "OpenJobTable.h"
#include "PictureButton.h"
#include "RunDriver.h"
#include "StringTable.h"
#include "Twips.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
frmProject::RunHandler g_runHandler;
frmProject::PublisherUrlLookup g_publisherUrl;

constexpr int ClientWidth = 7875;
constexpr int ClientHeight = 5910;

// The job record keeps comment lines separated by CR LF; the text box by LF.
QString commentsForBox(const QString &comments)
{
    QString text = comments;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

QString commentsForRecord(const QString &text)
{
    QString comments = text;
    comments.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return comments;
}

// A frame that draws its caption on its etched line, as the layout expects: the controls
// placed inside it sit below the caption instead of under a title bar.
class EtchedFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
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

template <typename T> T *place(T *control, const char *name, int l, int t, int w, int h)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(Twips::rect(l, t, w, h));
    return control;
}

// Check and option buttons need room for their indicator, whatever the design height says.
void fitIndicatorHeight(QAbstractButton *button)
{
    const int needed = button->sizeHint().height();
    if (button->height() < needed)
        button->setGeometry(button->x(), button->y() - (needed - button->height()) / 2,
                            button->width(), needed);
}
} // namespace

frmProject::frmProject(JobRecord *record, QWidget *parent)
    : QWidget(parent), m_record(record), m_jobNumber(record ? record->jobNumber : 0)
{
    Q_INIT_RESOURCE(jobwindow);
    setObjectName(QStringLiteral("frmProject"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    buildControls();
    buildMenus();

    // Load: fonts and captions, then the initial states of the buttons. The layout was made
    // for a narrow face; a semi-condensed one keeps the captions inside their controls.
    FormSetup::ApplyDesignFont(this);
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    setFont(narrow);
    FormSetup::ApplyLocaleFonts(this);
    loadCaptions();
    for (QAbstractButton *button : findChildren<QAbstractButton *>()) {
        if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button))
            fitIndicatorHeight(button);
    }
    cmdRemove->setEnabled(false);
    cmdEdit->setEnabled(false);
    cmdDown->showDisabled();
    cmdUp->showDisabled();
    const QString publisherUrl = g_publisherUrl ? g_publisherUrl() : QString();
    cmdPubToWeb->setVisible(!publisherUrl.isEmpty());

    setMinimumSize(Twips::toPixels(ClientWidth), Twips::toPixels(ClientHeight));
    resize(minimumSize());

    if (m_record) {
        m_record->setView(this);
        connect(m_record, &JobRecord::titleChanged, this, &QWidget::setWindowTitle);
    }
    refreshFromRecord();
}

frmProject::~frmProject()
{
    if (m_record && m_record->view() == this)
        m_record->setView(nullptr);
}

QGroupBox *frmProject::frameOf(const char *name, int left, int top, int width, int height)
{
    return place(new EtchedFrame(this), name, left, top, width, height);
}

void frmProject::buildControls()
{
    // Created in tab order, so the default focus chain is the window's tab order.
    lblCreateOwn = place(new QLabel(this), "lblCreateOwn", 120, 120, 1152, 252);
    owner = place(new QLineEdit(this), "owner", 1260, 60, 6492, 312);
    lblSyntaxFile = place(new QLabel(this), "lblSyntaxFile", 105, 540, 1140, 240);
    syntaxfilenames = place(new QListWidget(this), "syntaxfilenames", 1260, 540, 6132, 645);
    cmdAdd = place(new QPushButton(this), "cmdAdd", 2340, 1500, 1155, 315);
    cmdRemove = place(new QPushButton(this), "cmdRemove", 3660, 1500, 1155, 315);
    cmdEdit = place(new QPushButton(this), "cmdEdit", 4920, 1500, 1155, 315);
    lblComments = place(new QLabel(this), "lblComments", 105, 1905, 1095, 240);
    Comments = place(new QPlainTextEdit(this), "Comments", 1260, 1920, 6492, 672);
    chkPrintoutput = place(new QCheckBox(this), "chkPrintoutput", 120, 3000, 3672, 192);

    fraOutputType = frameOf("fraOutputType", 120, 3480, 2172, 912);
    optOutputType[0] =
        place(new QRadioButton(fraOutputType), "optOutputType0", 180, 180, 1272, 312);
    optOutputType[1] =
        place(new QRadioButton(fraOutputType), "optOutputType1", 180, 480, 1452, 312);

    FraFolderOutput = frameOf("FraFolderOutput", 120, 4680, 7632, 672);
    FolderforOutput = place(new QLineEdit(FraFolderOutput), "FolderforOutput", 96, 252, 6108, 288);
    cmdBrowse = place(new QPushButton(FraFolderOutput), "cmdBrowse", 6336, 216, 1152, 348);

    fraSyntaxInput = frameOf("fraSyntaxInput", 4020, 2700, 3732, 912);
    optSyntaxInput[0] =
        place(new QRadioButton(fraSyntaxInput), "optSyntaxInput0", 180, 240, 3372, 252);
    optSyntaxInput[1] =
        place(new QRadioButton(fraSyntaxInput), "optSyntaxInput1", 180, 540, 3372, 252);

    fraSyntaxError = frameOf("fraSyntaxError", 4020, 3720, 3732, 912);
    optSyntaxError[0] =
        place(new QRadioButton(fraSyntaxError), "optSyntaxError0", 180, 180, 3372, 312);
    optSyntaxError[1] =
        place(new QRadioButton(fraSyntaxError), "optSyntaxError1", 180, 480, 3372, 312);

    cmdPubToWeb = place(new QPushButton(this), "cmdPubToWeb", 3000, 5460, 1512, 372);
    cmdExport = place(new QPushButton(this), "cmdExport", 4620, 5460, 1512, 372);
    cmdSubstitute = place(new QPushButton(this), "cmdSubstitute", 6240, 5460, 1512, 372);

    const auto picture = [](const char *name) {
        return QPixmap(QStringLiteral(":/pictures/%1.png").arg(QLatin1String(name)));
    };
    cmdUp = new PictureButton(QStringLiteral("cmdUp"), picture("cmdUpUp"), picture("cmdUpDn"),
                              picture("cmdUpDis"), this);
    cmdUp->move(Twips::toPixels(7500), Twips::toPixels(600));
    cmdDown = new PictureButton(QStringLiteral("cmdDown"), picture("cmdDownUp"),
                                picture("cmdDownDn"), picture("cmdDownDis"), this);
    cmdDown->move(Twips::toPixels(7500), Twips::toPixels(960));

    for (int i = 0; i < 2; ++i) {
        optOutputType[i]->setProperty("index", i);
        optSyntaxInput[i]->setProperty("index", i);
        optSyntaxError[i]->setProperty("index", i);
    }
    Comments->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Comments->setTabChangesFocus(true);

    FormSetup::SetWhatsThisTopic(lblCreateOwn, 100);
    FormSetup::SetWhatsThisTopic(lblSyntaxFile, 102);
    FormSetup::SetWhatsThisTopic(syntaxfilenames, 103);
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

    // Write-through: every value goes to the record at once. A key pressed in the owner or
    // folder box marks the job changed, even one that changes nothing; so does any edit by
    // the user (pasting with the mouse, too). Text set from the record marks nothing.
    owner->installEventFilter(this);
    FolderforOutput->installEventFilter(this);
    connect(owner, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_record && !m_refreshing)
            m_record->owner = text;
    });
    connect(owner, &QLineEdit::textEdited, this, &frmProject::markChanged);
    connect(FolderforOutput, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (m_record && !m_refreshing)
            m_record->outputFolder = text;
    });
    connect(FolderforOutput, &QLineEdit::textEdited, this, &frmProject::markChanged);
    connect(Comments, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_record || m_refreshing)
            return;
        m_record->comments = commentsForRecord(Comments->toPlainText());
        markChanged();
    });
    connect(chkPrintoutput, &QCheckBox::toggled, this, [this](bool checked) {
        if (m_record && !m_refreshing)
            m_record->printOutput = checked ? 1 : 0;
    });
    connect(chkPrintoutput, &QCheckBox::clicked, this, &frmProject::markChanged);
    for (int i = 0; i < 2; ++i) {
        connect(optOutputType[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_refreshing)
                outputTypeSelected(i);
        });
        connect(optSyntaxInput[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_refreshing)
                syntaxInputSelected(i);
        });
        connect(optSyntaxError[i], &QRadioButton::toggled, this, [this, i](bool on) {
            if (on && !m_refreshing)
                syntaxErrorSelected(i);
        });
    }
}

void frmProject::buildMenus()
{
    const auto menu = [this](const char *name, int id) {
        QMenu *m = FormSetup::MakeMenu(this, name, id);
        m_menus.append(m);
        return m;
    };
    const auto separator = [](QMenu *m, const char *name) {
        m->addSeparator()->setObjectName(QLatin1String(name));
    };

    QMenu *MnuFile = menu("MnuFile", 56);
    QAction *MnuFileNew =
        FormSetup::AddMenuItem(MnuFile, "MnuFileNew", 57, QKeySequence(Qt::CTRL | Qt::Key_N));
    QAction *MnuFileOpen =
        FormSetup::AddMenuItem(MnuFile, "MnuFileOpen", 58, QKeySequence(Qt::CTRL | Qt::Key_O));
    QAction *MnuFileClose = FormSetup::AddMenuItem(MnuFile, "MnuFileClose", 114);
    separator(MnuFile, "mnuFileSep1");
    QAction *mnuFileSave =
        FormSetup::AddMenuItem(MnuFile, "mnuFileSave", 68, QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction *mnuFileSaveAs = FormSetup::AddMenuItem(MnuFile, "mnuFileSaveAs", 69);
    separator(MnuFile, "MnuFileSep2");
    QAction *MnuFilePrint =
        FormSetup::AddMenuItem(MnuFile, "MnuFilePrint", 71, QKeySequence(Qt::CTRL | Qt::Key_P));
    separator(MnuFile, "MnuFileSep3");
    QAction *MnuFileExit = FormSetup::AddMenuItem(MnuFile, "MnuFileExit", 59);

    QMenu *MnuEdit = menu("MnuEdit", 72);
    QAction *MnuEditUndo =
        FormSetup::AddMenuItem(MnuEdit, "MnuEditUndo", 73, QKeySequence(Qt::CTRL | Qt::Key_Z));
    separator(MnuEdit, "MnuEditSep1");
    FormSetup::AddMenuItem(MnuEdit, "MnuEditCut", 74, QKeySequence(Qt::CTRL | Qt::Key_X));
    FormSetup::AddMenuItem(MnuEdit, "MnuEditCopy", 75, QKeySequence(Qt::CTRL | Qt::Key_C));
    FormSetup::AddMenuItem(MnuEdit, "MnuEditPaste", 76, QKeySequence(Qt::CTRL | Qt::Key_V));
    FormSetup::AddMenuItem(MnuEdit, "MnuEditDel", 77, QKeySequence(Qt::Key_Delete));
    separator(MnuEdit, "mnuEditSep2");
    FormSetup::AddMenuItem(MnuEdit, "MnuEditSelAll", 78, QKeySequence(Qt::CTRL | Qt::Key_A));
    separator(MnuEdit, "mnuEditSep3");
    FormSetup::AddMenuItem(MnuEdit, "mnuEditOptions", 79);
    MnuEditUndo->setEnabled(false);

    QMenu *MnuRun = menu("MnuRun", 80);
    QAction *MnuRunProdJob = FormSetup::AddMenuItem(MnuRun, "MnuRunProdJob", 81);

    MnuWindows = menu("MnuWindows", 82);
    MnuWinCascade = FormSetup::AddMenuItem(MnuWindows, "MnuWinCascade", 83);

    QMenu *MnuHelp = menu("MnuHelp", 60);
    QAction *MnuHlpCont =
        FormSetup::AddMenuItem(MnuHelp, "MnuHlpCont", 61, QKeySequence(Qt::Key_F1));
    separator(MnuHelp, "mnuHelpSep1");
    FormSetup::AddMenuItem(MnuHelp, "MnuHlpAbout", 62);

    connect(MnuFileNew, &QAction::triggered, this, [] { DocumentFlows::fileNew(); });
    connect(MnuFileOpen, &QAction::triggered, this, [] { DocumentFlows::fileOpen(); });
    connect(MnuFileClose, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    });
    connect(mnuFileSave, &QAction::triggered, this, &frmProject::saveCommand);
    connect(mnuFileSaveAs, &QAction::triggered, this, &frmProject::saveAsCommand);
    connect(MnuFilePrint, &QAction::triggered, this, &frmProject::printCommand);
    connect(MnuFileExit, &QAction::triggered, this, [this] {
        if (QWidget *top = window(); top && top != this)
            top->close();
    });
    connect(MnuRunProdJob, &QAction::triggered, this, &frmProject::runCommand);
    connect(MnuWinCascade, &QAction::triggered, this, [this] {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()); sub && sub->mdiArea())
            sub->mdiArea()->cascadeSubWindows();
    });
    connect(MnuWindows, &QMenu::aboutToShow, this, &frmProject::updateWindowList);
    connect(MnuHlpCont, &QAction::triggered, this, [] { FormSetup::ShowHelpTopic(3580); });
}

void frmProject::loadCaptions()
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
}

void frmProject::updateWindowList()
{
    qDeleteAll(m_windowListActions);
    m_windowListActions.clear();
    auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget());
    QMdiArea *area = sub ? sub->mdiArea() : nullptr;
    if (!area)
        return;
    QMdiSubWindow *current = area->currentSubWindow();
    const QList<QMdiSubWindow *> windows = area->subWindowList();
    if (!windows.isEmpty())
        m_windowListActions.append(MnuWindows->addSeparator());
    for (QMdiSubWindow *window : windows) {
        QString title = window->windowTitle();
        QAction *action =
            MnuWindows->addAction(title.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setCheckable(true);
        action->setChecked(window == current);
        connect(action, &QAction::triggered, area,
                [area, window = QPointer<QMdiSubWindow>(window)] {
                    if (window)
                        area->setActiveSubWindow(window);
                });
        m_windowListActions.append(action);
    }
}

void frmProject::markChanged()
{
    if (m_record && !m_refreshing)
        OpenJobTable::instance().markChanged(m_jobNumber);
}

void frmProject::outputTypeSelected(int index)
{
    if (!m_record)
        return;
    if (m_record->selectOutputType(index))
        markChanged();
    cmdPubToWeb->setEnabled(index == 0);
}

void frmProject::syntaxInputSelected(int index)
{
    if (!m_record)
        return;
    const int stored = m_record->strSyntaxInput == QLatin1String("INTERACTIVE") ? 0 : 1;
    if (index != stored)
        markChanged();
    m_record->strSyntaxInput = index == 1 ? QStringLiteral("BATCH") : QStringLiteral("INTERACTIVE");
}

void frmProject::syntaxErrorSelected(int index)
{
    if (!m_record)
        return;
    const int stored = m_record->strSyntaxError == QLatin1String("CONTINUE") ? 0 : 1;
    if (index != stored)
        markChanged();
    m_record->strSyntaxError = index == 1 ? QStringLiteral("STOP") : QStringLiteral("CONTINUE");
}

bool frmProject::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == owner || watched == FolderforOutput))
        markChanged();
    return QWidget::eventFilter(watched, event);
}

void frmProject::refreshFromRecord()
{
    if (!m_record)
        return;
    m_refreshing = true;
    setWindowTitle(m_record->title());
    if (owner->text() != m_record->owner)
        owner->setText(m_record->owner);
    syntaxfilenames->clear();
    syntaxfilenames->addItems(m_record->syntaxFiles);
    const QString comments = commentsForBox(m_record->comments);
    if (Comments->toPlainText() != comments)
        Comments->setPlainText(comments);
    if (FolderforOutput->text() != m_record->outputFolder)
        FolderforOutput->setText(m_record->outputFolder);
    chkPrintoutput->setChecked(m_record->printOutput == 1);
    if (m_record->intOutputType == 0 || m_record->intOutputType == 1)
        optOutputType[m_record->intOutputType]->setChecked(true);
    optSyntaxInput[m_record->strSyntaxInput == QLatin1String("INTERACTIVE") ? 0 : 1]->setChecked(
        true);
    optSyntaxError[m_record->strSyntaxError == QLatin1String("CONTINUE") ? 0 : 1]->setChecked(true);
    cmdPubToWeb->setEnabled(m_record->intOutputType != 1);
    m_refreshing = false;
}

void frmProject::focusSyntaxFile(int index)
{
    syntaxfilenames->setFocus();
    if (index >= 0 && index < syntaxfilenames->count())
        syntaxfilenames->setCurrentRow(index);
}

void frmProject::selectOutputFolder()
{
    // The trimmed text itself is selected, wherever leading blanks put it.
    const QString text = FolderforOutput->text();
    const QString trimmed = text.trimmed();
    FolderforOutput->setSelection(trimmed.isEmpty() ? 0 : int(text.indexOf(trimmed)),
                                  int(trimmed.size()));
    FolderforOutput->setFocus();
}

void frmProject::focusPrintCheck()
{
    chkPrintoutput->setFocus();
}

int frmProject::ShowFrmMsgBox(const QString &MsgStr, int IconInfo)
{
    if (MsgStr.isEmpty())
        return 0;
    return Interaction::current().messageBox(MsgStr, StringTable::title(), IconInfo);
}

void frmProject::setRunHandler(RunHandler handler)
{
    g_runHandler = std::move(handler);
}

void frmProject::setPublisherUrlLookup(PublisherUrlLookup lookup)
{
    g_publisherUrl = std::move(lookup);
}

void frmProject::runCommand()
{
    if (!m_record)
        return;
    if (g_runHandler) {
        MacroExchange::copyTo(m_record->macros);
        g_runHandler(m_record);
    } else {
        RunDriver::runJob(m_record);
    }
}

bool frmProject::saveCommand()
{
    if (!m_record)
        return false;
    MacroExchange::copyTo(m_record->macros);
    return DocumentFlows::save(m_jobNumber);
}

void frmProject::saveAsCommand()
{
    if (m_record)
        DocumentFlows::saveAsMenu(m_jobNumber);
}

void frmProject::printCommand()
{
    if (!m_record)
        return;
    MacroExchange::copyTo(m_record->macros);
    JobPrinter::print(m_record);
}

void frmProject::closeEvent(QCloseEvent *event)
{
    if (m_unloaded) {
        event->accept();
        return;
    }
    if (m_askOnClose && m_record && OpenJobTable::instance().state(m_jobNumber).changed) {
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget())) {
            if (sub->mdiArea())
                sub->mdiArea()->setActiveSubWindow(sub);
        }
        raise();
        const QString question =
            StringTable::text(47) + QLatin1Char(' ') + windowTitle() + QLatin1Char('?');
        const int answer = ShowFrmMsgBox(question, Interaction::YesNoCancel);
        if (answer == Interaction::Cancel) {
            event->ignore();
            return;
        }
        if (answer == Interaction::Yes && !saveCommand()) {
            event->ignore();
            return;
        }
    }
    unload();
    event->accept();
}

void frmProject::unloadWithoutAsking()
{
    m_askOnClose = false;
    if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
        sub->close();
    else
        close();
    if (!m_unloaded)
        unload();
}

void frmProject::unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // The open-job table clears the in-use flag and deletes the working copy.
    if (m_record) {
        OpenJobTable::instance().close(m_jobNumber);
        if (m_record->view() == this)
            m_record->setView(nullptr);
    }
    Q_EMIT unloaded(m_jobNumber);
}
