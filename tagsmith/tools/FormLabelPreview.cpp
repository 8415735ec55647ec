/*
 * Shows rendered labels one at a time as a one-bit picture, lists the problems found while making
 * them, and saves the chosen label as PNG. ShowLabelPreview finds or creates the window and hands
 * the result to SetPreview, which stores it, fills the chooser and shows the first label. From
 * then on the chooser drives ShowLabel. The index shown_ ties the parts together: it is -1 while
 * nothing is shown, and otherwise picks the label that saving and a language refresh work on.
 */
#include "FormLabelPreview.h"

#include <QComboBox>
#include <cstring>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "DialogFactory.h"
#include "IniTexts.h"
#include "LanguageFont.h"
#include "ToolWindowBuilders.h"
#include "UiServices.h"

T_frmLabelPreview::T_frmLabelPreview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("T_frmLabelPreview"));
    lblPicture = new QLabel;
    lblPicture->setObjectName(QStringLiteral("lblPicture"));
    lblPicture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    scrPicture = new QScrollArea(this);
    scrPicture->setObjectName(QStringLiteral("scrPicture"));
    scrPicture->setWidget(lblPicture);
    // The label widget keeps the size ShowLabel gives it, so one dot stays one pixel and large
    // labels scroll.
    scrPicture->setWidgetResizable(false);
    scrPicture->setBackgroundRole(QPalette::Dark);
    scrPicture->setMinimumSize(360, 300);
    cmbLabel = new QComboBox(this);
    cmbLabel->setObjectName(QStringLiteral("cmbLabel"));
    lblLabel = tools::NewLabel(this, "lblLabel", cmbLabel);
    lblSize = tools::NewLabel(this, "lblSize");
    txtProblems = new QPlainTextEdit(this);
    txtProblems->setObjectName(QStringLiteral("txtProblems"));
    txtProblems->setReadOnly(true);
    txtProblems->setMaximumHeight(90);
    lblProblems = tools::NewLabel(this, "lblProblems", txtProblems);
    btnSave = tools::NewButton(this, "btnSave");
    btnClose = tools::NewButton(this, "btnClose");

    auto* choice = new QHBoxLayout;
    choice->addWidget(lblLabel);
    choice->addWidget(cmbLabel);
    choice->addWidget(lblSize, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(choice);
    layout->addWidget(scrPicture, 1);
    layout->addWidget(lblProblems);
    layout->addWidget(txtProblems);
    layout->addLayout(tools::ButtonRow({btnSave, btnClose}));

    connect(cmbLabel, &QComboBox::currentIndexChanged, this, [this](int index) { ShowLabel(index); });
    connect(btnSave, &QPushButton::clicked, this, [this] { btnSaveClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    InitLanguage();
    // Starts in the empty state, with saving and the chooser disabled, until a real preview
    // arrives.
    SetPreview({});
}

void T_frmLabelPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as on restoring a minimised
    // window, and need no new texts or font.
    if (event->spontaneous()) return;
    tools::LoadWindowIcon(this);
    InitLanguage();
    ApplyLanguageFont(this);
}

void T_frmLabelPreview::InitLanguage()
{
    setWindowTitle(LangText(QStringLiteral("FormLabelPreview_Caption")));
    ui::NameControl(lblLabel, cmbLabel, LangText(QStringLiteral("FormLabelPreview_lblLabel")));
    ui::NameControl(lblProblems, txtProblems, LangText(QStringLiteral("FormLabelPreview_lblProblems")));
    lblPicture->setAccessibleName(LangText(QStringLiteral("FormLabelPreview_Caption")));
    btnSave->setText(LangText(QStringLiteral("FormLabelPreview_btnSave")));
    btnClose->setText(SharedText(QStringLiteral("_Close")));
    // The size line is built from a translated pattern, so the current label is shown again to
    // renew it.
    if (shown_ >= 0) ShowLabel(shown_);
}

QImage T_frmLabelPreview::LabelImage(const labelrender::Label& label)
{
    QImage image(label.width, label.height, QImage::Format_Mono);
    // A zero or negative size, or a failed allocation, gives a null image, which has no rows to
    // copy into.
    if (image.isNull()) return image;
    // Bit 1 is a printed dot, the leftmost dot in the highest bit, as the label holds them.
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    // Rounds up to whole bytes: a width of 100 dots gives 107 / 8 = 13 bytes, the last one half
    // used.
    const int rowBytes = (label.width + 7) / 8;
    // Copied row by row because QImage pads its rows to 32 bits, while the label's rows lie stride
    // bytes apart.
    for (int y = 0; y < label.height; ++y)
        std::memcpy(image.scanLine(y), label.bits.data() + size_t(y) * size_t(label.stride), size_t(rowBytes));
    return image;
}

void T_frmLabelPreview::SetPreview(LabelPreview preview)
{
    preview_ = std::move(preview);
    shown_ = -1;
    // Clearing and filling the chooser changes its current index, which would run ShowLabel on a
    // half-filled list. The explicit call at the end does it once instead.
    const QSignalBlocker quiet(cmbLabel);
    cmbLabel->clear();
    for (size_t i = 0; i < preview_.result.labels.size(); ++i) cmbLabel->addItem(QString::number(i + 1));
    cmbLabel->setEnabled(preview_.result.labels.size() > 1);
    txtProblems->setPlainText(PreviewProblems(preview_.result).join(u'\n'));
    ShowLabel(0);
}

void T_frmLabelPreview::ShowLabel(int index)
{
    const auto& labels = preview_.result.labels;
    // The sign is tested first, since -1 cast to size_t would be a huge number. An empty preview
    // also ends here, through index 0.
    if (index < 0 || size_t(index) >= labels.size()) {
        shown_ = -1;
        lblPicture->clear();
        lblPicture->resize(0, 0);
        lblSize->clear();
        btnSave->setEnabled(false);
        return;
    }
    shown_ = index;
    const labelrender::Label& label = labels[size_t(index)];
    lblPicture->setPixmap(QPixmap::fromImage(LabelImage(label)));
    lblPicture->resize(label.width, label.height);
    // The label number counts from 1, as in the chooser, while index counts from 0.
    lblSize->setText(LangText(QStringLiteral("FormLabelPreview_lblSize"))
                         .arg(label.width)
                         .arg(label.height)
                         .arg(preview_.dpi)
                         .arg(index + 1)
                         .arg(labels.size()));
    btnSave->setEnabled(true);
}

void T_frmLabelPreview::btnSaveClick()
{
    if (shown_ < 0) return;
    // With several labels the name carries the number: shown_ 2 of three labels suggests
    // label-3.png.
    const QString suggested =
        preview_.result.labels.size() > 1 ? QStringLiteral("label-%1.png").arg(shown_ + 1) : QStringLiteral("label.png");
    const QString path = Ui().SaveFileDialog(LangText(QStringLiteral("FormLabelPreview_SaveTitle")),
                                             LangText(QStringLiteral("FormLabelPreview_SaveFilter")), suggested);
    // An empty path means the user cancelled the dialog.
    if (path.isEmpty()) return;
    std::string error;
    // Writes the label's own dots together with the resolution, not the picture on screen.
    if (!labelrender::WritePng(preview_.result.labels[size_t(shown_)], preview_.dpi, QFile::encodeName(path).toStdString(),
                               error))
        ShowError(LangText(QStringLiteral("Cli_ErrPreviewWrite")).arg(path, QString::fromStdString(error)));
}

void T_frmLabelPreview::btnCloseClick() { close(); }

// The owner must not be null. The returned window deletes itself when closed, so callers must not
// keep the pointer beyond that.
T_frmLabelPreview* ShowLabelPreview(QWidget* owner, LabelPreview preview)
{
    // Only direct children count, so each owner reuses its own open preview, and a new result
    // replaces the one displayed there.
    auto* window = owner->findChild<T_frmLabelPreview*>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        window = new T_frmLabelPreview(owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        // Sized only on creation, so a reused window keeps the size the user gave it.
        window->resize(560, 640);
    }
    window->SetPreview(std::move(preview));
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

TAGSMITH_REGISTER_DIALOG(T_frmLabelPreview)
