#pragma once

#include "Interaction.h"
#include "MacroTable.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

// The run-time prompts: one row per macro symbol, its prompt and a value box preset with
// its default. It works without being shown (a silent run reads the defaults from it).
// Seven rows show at a time; more rows scroll by whole rows with `VScrollPrompt`.
// Rows are the labels "StaticDesc1".."StaticDescN" and the boxes "DefValue1".."DefValueN",
// each with the dynamic property "index" (1-based); they live in `PicMacroIn` inside `PicMacro`.
// Layout values are in twips, as the rules give them; the dialog's outer size is its client
// size plus the frame of the original window (FrameWidth, FrameHeight).
class frmPrompt : public QDialog
{
    Q_OBJECT
public:
    static constexpr int VisibleRows = 7;
    static constexpr int FrameWidth = 120;
    static constexpr int FrameHeight = 390;
    static constexpr int LabelLeft = 120;
    static constexpr int FirstRowTop = 180;
    static constexpr int LabelHeight = 320;
    static constexpr int RowPitch = LabelHeight + 100;
    static constexpr int MaxLabelWidth = 2670;
    static constexpr int ValueWidth = 3615;
    static constexpr int ValueHeight = 315;
    static constexpr int ButtonWidth = 1095;
    static constexpr int ButtonHeight = 375;
    static constexpr int ScrollBarWidth = 255;
    static constexpr int SmallChange = 1;
    // The design: template label width, outer size and button positions.
    static constexpr int DesignLabelWidth = 1200;
    static constexpr int DesignWidth = LabelLeft + DesignLabelWidth + 80 + ValueWidth + 300;
    static constexpr int DesignButtonTop = FirstRowTop + 6 * RowPitch + ValueHeight + 300;
    static constexpr int DesignHeight = DesignButtonTop + ButtonHeight + 500;
    static constexpr int DesignOkLeft = 1490;
    static constexpr int DesignCancelLeft = 2705;
    static constexpr int DesignHelpLeft = 3920;
    static constexpr int PanelHeight = FirstRowTop + VisibleRows * RowPitch - 60;

    explicit frmPrompt(const QList<Interaction::PromptRow> &rows, QWidget *parent = nullptr);

    // Rows from a macro table: the prompt and the default of each symbol.
    static QList<Interaction::PromptRow> rowsFrom(const MacroTable &table);

    int rowCount() const { return int(m_rows.size()); }
    // True unless the dialog was closed with OK.
    bool cancelled() const { return m_cancelled; }
    // The value box texts, untrimmed, after OK; empty otherwise.
    QStringList answers() const { return m_answers; }
    // The current texts of the value boxes (the defaults until edited).
    QStringList values() const;

    // The layout as computed, in twips: outer size and the top of the rows' panel.
    int outerWidthTwips() const { return m_outerWidth; }
    int outerHeightTwips() const { return m_outerHeight; }
    int panelTopTwips() const { return m_panelTop; }
    int labelWidthTwips() const { return m_labelWidth; }

    QLineEdit *valueBox(int index) const; // 1-based
    QLabel *promptLabel(int index) const; // 1-based

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildRows();
    void placeButtons(int buttonTop, int widthChange);
    void onScroll(int value);
    void setPanelTop(int twips);
    void onOk();
    void onCancel();

    QList<Interaction::PromptRow> m_rows;
    QWidget *PicMacro = nullptr;
    QWidget *PicMacroIn = nullptr;
    QScrollBar *VScrollPrompt = nullptr;
    QPushButton *cmdOk = nullptr;
    QPushButton *cmdCancel = nullptr;
    QPushButton *cmdHelp = nullptr;
    QList<QLabel *> StaticDesc;
    QList<QLineEdit *> DefValue;

    bool m_cancelled = true;
    QStringList m_answers;
    int m_outerWidth = DesignWidth;
    int m_outerHeight = DesignHeight;
    int m_panelTop = 0;
    int m_labelWidth = DesignLabelWidth;
    int m_panelWidth = 0;
};
