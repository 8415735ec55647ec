// The label preview window: the labels a job would print, dot for dot at the printer's
// resolution, with what could not be drawn, and the shown label saved as a PNG on request.
// The test-print windows and the command test open it with their Preview button; nothing in it
// reaches the printer.
#pragma once

#include <QDialog>
#include <QImage>

#include "LabelPreview.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

class T_frmLabelPreview : public QDialog {
    Q_OBJECT

public:
    explicit T_frmLabelPreview(QWidget* parent = nullptr);

    // Shows the preview's first label (or says that there is none) and what was not drawn.
    void SetPreview(LabelPreview preview);
    void ShowLabel(int index);
    void InitLanguage();
    // Asks for a file (through the UI services) and writes the shown label there as a PNG;
    // a file that cannot be written is named with the cause.
    void btnSaveClick();
    void btnCloseClick();

    // The picture of a label: black dots black, one pixel a dot.
    static QImage LabelImage(const labelrender::Label& label);

    QScrollArea* scrPicture = nullptr;
    QLabel* lblPicture = nullptr;
    QLabel* lblLabel = nullptr;
    QComboBox* cmbLabel = nullptr;
    QLabel* lblSize = nullptr;
    QLabel* lblProblems = nullptr;
    QPlainTextEdit* txtProblems = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    LabelPreview preview_;
    int shown_ = -1;
};

// Opens the preview window of owner (one per window, reused while open) with this preview.
T_frmLabelPreview* ShowLabelPreview(QWidget* owner, LabelPreview preview);
