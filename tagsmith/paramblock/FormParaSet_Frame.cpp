/*
 * Runs the common life of a parameter-block dialog: a derived dialog builds named controls, hands
 * over rows and captions, and the code here fills, checks and applies them. Rows and controls meet
 * only through object names, so the controls have to exist before SetLayout. On show the lists are
 * filled, the block is read from the printer and split into the controls, and the edit texts are
 * remembered. Set corrects changed numbers, checks the PIN, merges the controls into block_,
 * writes it and reads it back to compare. block_ is the working copy, while readBlock_ keeps the
 * bytes as read, so untouched edits can give them back unchanged.
 */
#include "FormParaSet_Frame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "ControlValue.h"
#include "InputFilterValidator.h"
#include "LanguageFont.h"
#include "PinEdit.h"
#include "PrinterCMD.h"
#include "RadioGroup.h"
#include "UiServices.h"
#include "ValueLists.h"
#include "WidgetKit.h"
#include "IniTexts.h"
#include "mdlGlobal.h"
#include "TypeFunctions.h"

namespace {

// Captions of radio groups whose row brings no language keys. The order matters: with the OnOff
// encoding byte 0 selects entry 0 and any other byte entry 1.
const QStringList DefaultRadioKeys = {QStringLiteral("_Disable"), QStringLiteral("_Enable")};

// Decides which edits get the range correction and the narrow width. Custom counts as a number, so
// an edit that the dialog splits and replaces itself is still corrected before Set.
bool IsNumberEncoding(FieldEncoding encoding)
{
    return encoding == FieldEncoding::ByteNumber || encoding == FieldEncoding::Millimetres ||
           encoding == FieldEncoding::AddressOctet || encoding == FieldEncoding::Custom;
}

// Replaces a list's entries, keeping the selected position where it still exists.
void SetComboItems(QComboBox* combo, const QStringList& items)
{
    // Clearing and refilling changes the index several times; with signals blocked, handlers such
    // as cmbDHCPChange do not run on a half-filled list.
    const QSignalBlocker blocker(combo);
    const int selected = combo->currentIndex();
    combo->clear();
    combo->addItems(items);
    // Set explicitly because adding entries to an empty combo box selects the first one by itself.
    // Position 2 of three entries is lost when the new list has two (2 < 2 fails, so -1), and a
    // list without a selection stays without one.
    combo->setCurrentIndex(selected < combo->count() ? selected : -1);
}

}  // namespace

// Builds only the frame: the note on top, an empty column for the derived dialog's groups, the
// button row and the closing timer. Texts come later, in FormShow, so the current language applies
// at each show.
T_frmParaSet_Frame::T_frmParaSet_Frame(QWidget* parent) : QDialog(parent)
{
    ui::SetFixedDialogFlags(this);
    auto* outer = new QVBoxLayout(this);
    // The dialog follows its contents, so hiding a group shortens it.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    lblLayoutUnconfirmed = NewLabel("lblLayoutUnconfirmed");
    lblLayoutUnconfirmed->setWordWrap(true);
    lblLayoutUnconfirmed->setFrameShape(QFrame::StyledPanel);
    lblLayoutUnconfirmed->setMargin(6);
    lblLayoutUnconfirmed->hide();
    outer->addWidget(lblLayoutUnconfirmed);
    // Default place for groups and grids whose caller passes no layout of its own.
    column_ = new QVBoxLayout;
    outer->addLayout(column_);

    // Only a press of Set writes the printer: no default button for Enter to reach.
    const ui::SetCloseButtons buttons = ui::AddSetCloseRow(this, outer);
    btnSet = buttons.set;
    btnClose = buttons.close;

    // Started when the read in FormShow fails. FormShow runs inside the show event, so the closing
    // is left to a single shot that fires after that event has been handled.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    Timer1->setSingleShot(true);

    connect(btnSet, &QPushButton::clicked, this, [this] { btnSetClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

T_frmParaSet_Frame::~T_frmParaSet_Frame() = default;

void T_frmParaSet_Frame::SetLayoutUnconfirmed(bool unconfirmed)
{
    setProperty(LayoutUnconfirmedProperty, unconfirmed);
}

// A property that was never set reads as an invalid QVariant, whose toBool is false, so a layout
// counts as confirmed until it is marked otherwise.
bool T_frmParaSet_Frame::LayoutUnconfirmed() const { return property(LayoutUnconfirmedProperty).toBool(); }

// ---- Building ----

void T_frmParaSet_Frame::SetLayout(std::vector<BlockFieldRow> rows, std::vector<CaptionKeyRow> captions)
{
    // The row order is kept because ReplacePrintSetting writes in it, and a later row may overlap
    // an earlier one.
    rows_ = std::move(rows);
    captions_ = std::move(captions);
    for (const BlockFieldRow& row : rows_) {
        // A row whose control this dialog did not build gives null here; both casts then fail and
        // the row is passed over, as the split and apply steps do too.
        QWidget* control = Control(QString::fromLatin1(row.control));
        if (auto* combo = qobject_cast<QComboBox*>(control)) {
            switch (row.entries) {
                case EntrySource::Texts:
                    SetComboItems(combo, row.items);
                    break;
                case EntrySource::SignedAdjustment:
                    SetComboItems(combo, SignedAdjustmentEntries);
                    break;
                case EntrySource::CharacterSets:
                    SetComboItems(combo, CharacterSetEntries);
                    break;
                default:
                    break;  // language keys and show-time lists are filled when shown
            }
        } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
            // Filter and limit hold for whatever the user puts in (typing, paste, input methods,
            // drag and drop); a value read from the printer is shown whole
            // (QLineEdit::setMaxLength would cut it).
            InputFilterValidator::CharacterTest allowed;
            // Without a filter the test stays an empty std::function, so a row that only has a
            // length limit still gets a validator, just one without a character test.
            if (row.filter != InputFilter::None)
                allowed = [filter = row.filter](QChar typed) { return KeyPassesFilter(filter, typed); };
            if (allowed || row.maxLength > 0) InputFilterValidator::Install(edit, allowed, row.maxLength);
            // Short number edits stay short; names and PINs get room for their characters.
            const int characters = IsNumberEncoding(row.encoding) ? 6 : 16;
            // With a digit 8 pixels wide, a number edit gets 8 * 6 + 16 = 64 pixels and a text
            // edit 8 * 16 + 16 = 144.
            edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * characters + 16);
            // Routes Enter and the loss of focus to eventFilter, where the range correction hangs.
            // An edit that no row names is not watched.
            edit->installEventFilter(this);
        }
    }
}

// The grid becomes the layout of the group box, which is how GroupGrid finds it again. The group
// goes into column_ when no other layout is given.
QGroupBox* T_frmParaSet_Frame::NewGroup(const char* name, QBoxLayout* into)
{
    auto* group = new QGroupBox(this);
    group->setObjectName(QString::fromLatin1(name));
    auto* grid = new QGridLayout(group);
    grid->setColumnStretch(3, 1);  // spare room goes right of the hints
    (into ? into : column_)->addWidget(group);
    return group;
}

QGridLayout* T_frmParaSet_Frame::GroupGrid(QGroupBox* group)
{
    // A null group or a group with another kind of layout gives null, which AddRow and
    // AddRowBeside accept by adding nothing.
    return group ? qobject_cast<QGridLayout*>(group->layout()) : nullptr;
}

QGridLayout* T_frmParaSet_Frame::NewGrid(QBoxLayout* into)
{
    auto* grid = new QGridLayout;
    grid->setColumnStretch(3, 1);  // spare room goes right of the hints
    (into ? into : column_)->addLayout(grid);
    return grid;
}

QComboBox* T_frmParaSet_Frame::NewCombo(const char* name)
{
    return ui::NewFittingCombo(this, name, 120);
}

QLineEdit* T_frmParaSet_Frame::NewEdit(const char* name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setMinimumWidth(120);
    return edit;
}

PinEdit* T_frmParaSet_Frame::NewPinEdit(const char* name)
{
    auto* pin = new PinEdit(QString::fromLatin1(name), this);
    pin->edit()->setMinimumWidth(120);
    return pin;
}

QCheckBox* T_frmParaSet_Frame::NewCheck(const char* name)
{
    auto* check = new QCheckBox(this);
    check->setObjectName(QString::fromLatin1(name));
    return check;
}

QLabel* T_frmParaSet_Frame::NewLabel(const char* name, const QString& fixedText)
{
    return ui::NewLabel(this, name, fixedText);
}

RadioGroup* T_frmParaSet_Frame::NewRadioGroup(const char* name, QBoxLayout* into)
{
    auto* group = new RadioGroup(this);
    group->setObjectName(QString::fromLatin1(name));
    // Two blank entries hold the places; InitLanguage puts the texts in at each show.
    group->setItems({QString(), QString()});
    (into ? into : column_)->addWidget(group);
    return group;
}

void T_frmParaSet_Frame::NewRadioGroups(std::initializer_list<const char*> names)
{
    for (const char* name : names) NewRadioGroup(name);
}

// fixedAddressPosition is the position in the DHCP list that stands for a fixed address. With 1,
// the address edits are enabled only while entry 1 is selected. Storing a position of 0 or more
// also makes SplitSetting refresh them after each read.
void T_frmParaSet_Frame::AddEthernetGroup(QBoxLayout* column, int fixedAddressPosition)
{
    fixedAddressPosition_ = fixedAddressPosition;
    QGridLayout* ethernet = GroupGrid(NewGroup("gpbEthernetSetting", column));
    QComboBox* dhcp = NewCombo("cmbDHCP");
    connect(dhcp, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
    AddRow(ethernet, "lblDHCP", dhcp);
    // The names in AddressEditControls begin with these stems, and cmbDHCPChange finds the edits
    // by those names, so a changed stem has to be changed there as well.
    const struct {
        const char* label;
        const char* stem;
    } addresses[] = {{"lblIPAddress", "txtIP"}, {"lblSubnet", "txtSubnet"}, {"lblDefautGateway", "txtGateway"}};
    for (const auto& address : addresses) {
        const ui::AddressRow octets = ui::NewAddressRow(this, QString::fromLatin1(address.stem));
        for (QLineEdit* edit : octets.octets) edit->setFixedWidth(44);
        AddRow(ethernet, address.label, octets.row);
    }
}

QGroupBox* T_frmParaSet_Frame::AddBluetoothGroup(bool simplePairing, QBoxLayout* into)
{
    QGroupBox* group = NewGroup("gpbBT", into);
    QGridLayout* grid = GroupGrid(group);
    AddRowWithTrailingLabel(grid, "lblBTName", NewEdit("txtBTName"), "lblBTNameLen");
    AddRowWithTrailingLabel(grid, "lblBTPWD", NewPinEdit("txtBTPWD"), "lblBTPWDLen");
    if (simplePairing) AddRow(grid, nullptr, NewCheck("chkSimplePairing"));
    return group;
}

// The hint is only text. The range that CheckValue enforces comes from the rows given to
// SetLayout, so the two have to be changed together.
QGridLayout* T_frmParaSet_Frame::AddOriginsGrid()
{
    QGridLayout* grid = NewGrid();
    for (const OriginField& field : OriginFields) AddRow(grid, field.label, NewEdit(field.edit), "(0-89)");
    return grid;
}

// Cuts a caption table down to the controls this dialog really has. It looks them up by name, so
// it has to run after they are built and before the result goes to SetLayout.
std::vector<CaptionKeyRow> T_frmParaSet_Frame::PresentCaptions(std::span<const CaptionKeyRow> captions) const
{
    std::vector<CaptionKeyRow> present;
    for (const CaptionKeyRow& caption : captions)
        if (Control(QString::fromLatin1(caption.control))) present.push_back(caption);
    return present;
}

bool T_frmParaSet_Frame::OnlyChineseType()
{
    return TypeListedTrailing(CurPrinterType, ParameterSetValue(QStringLiteral("OnlyChinese")));
}

// Judged by the current printer type at the time of the call. A dialog without a language group is
// left as it is.
void T_frmParaSet_Frame::HideLanguageGroupForOnlyChinese()
{
    if (QWidget* language = Control(QStringLiteral("gpbLanguage"))) language->setVisible(!OnlyChineseType());
}

// A length above 0 turns on two things at once: PinAccepted demands a PIN of exactly that length
// while Bluetooth is enabled, and btnSetClick restarts the printer after the write, whatever the
// read-back found.
void T_frmParaSet_Frame::SetPinCheckAndRestart(int pinLength) { pinLength_ = pinLength; }

void T_frmParaSet_Frame::AddRow(QGridLayout* grid, const char* labelName, QWidget* control, const char* hint)
{
    if (!grid || !control) return;
    // The hint label takes its name from the control: txtHOrigin gets lblHint_txtHOrigin. That
    // keeps it apart from the control itself in lookups by name.
    AddRowBeside(grid, labelName, control,
                 hint ? NewLabel(qPrintable(QStringLiteral("lblHint_") + control->objectName()), QString::fromLatin1(hint))
                      : nullptr);
}

void T_frmParaSet_Frame::AddRowWithTrailingLabel(QGridLayout* grid, const char* labelName, QWidget* control,
                                                 const char* trailingLabelName)
{
    AddRowBeside(grid, labelName, control, trailingLabelName ? NewLabel(trailingLabelName) : nullptr);
}

void T_frmParaSet_Frame::AddRowBeside(QGridLayout* grid, const char* labelName, QWidget* control, QLabel* after)
{
    if (!grid || !control) return;
    ui::AddLabelledRow(grid, labelName ? NewLabel(labelName) : nullptr, control, after);
}

// Searches all descendants and takes the first match, so object names must be unique within the
// dialog. An empty name is turned away first, because findChild takes a null name as matching any
// child.
QWidget* T_frmParaSet_Frame::Control(const QString& name) const
{
    if (name.isEmpty()) return nullptr;
    return findChild<QWidget*>(name);
}

// Points into rows_, so the result holds only until the next SetLayout. When several rows name one
// control, the first one supplies the range.
const BlockFieldRow* T_frmParaSet_Frame::RowOf(const QString& control) const
{
    for (const BlockFieldRow& row : rows_)
        if (control == QLatin1String(row.control)) return &row;
    return nullptr;
}

// Gathers the language keys this dialog looks up, partly from the rows, captions and controls, so
// the list is complete only after SetLayout. Keys shared by several rows are listed once.
QStringList T_frmParaSet_Frame::LanguageKeys() const
{
    QStringList keys = {DialogCaptionKey(), QStringLiteral("_Set"), QStringLiteral("_Close"),
                        QStringLiteral("_MSG_Title_Error"), QStringLiteral("_MSG_Title_Message"),
                        QStringLiteral("_Err_ParaSet"), QStringLiteral("_ParaSet_LayoutUnconfirmed"),
                        QStringLiteral("_ParaSet_LayoutUnconfirmedSet")};
    keys.append(ReadBackLanguageKeys());
    for (const CaptionKeyRow& caption : captions_) keys.append(QString::fromLatin1(caption.key));
    for (const BlockFieldRow& row : rows_) {
        const bool radio = qobject_cast<RadioGroup*>(Control(QString::fromLatin1(row.control))) != nullptr;
        if (row.entries == EntrySource::CaptionKeys)
            keys.append(row.items);
        else if (radio)
            keys.append(DefaultRadioKeys);
    }
    if (findChild<PinEdit*>()) keys.append(QString::fromLatin1(PinEdit::RevealTextKey));
    if (pinLength_ > 0) keys.append(QStringLiteral("_Err_BTPWD_Len"));
    keys.removeDuplicates();
    return keys;
}

// ---- Show sequence ----

void T_frmParaSet_Frame::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Reading again then would overwrite what the user has typed.
    if (!event->spontaneous()) FormShow();
}

// The order matters: the lists need their entries before the split, since SplitField selects among
// the entries it finds, and the shown texts are remembered last. A failed read stops the sequence
// before any control is filled from the block.
void T_frmParaSet_Frame::FormShow()
{
    // Cleared at each show, so a success from an earlier show cannot let Set write an old block.
    readSucceeded_ = false;
    ApplyLanguageFont(this);
    InitLanguage();
    FillShowTimeLists();
    ModelShowSteps();

    // The note goes in before the read, so a layout that may not be the printer's is named as
    // such whatever the read brings.
    lblLayoutUnconfirmed->setText(LangText(QStringLiteral("_ParaSet_LayoutUnconfirmed")));
    lblLayoutUnconfirmed->setVisible(LayoutUnconfirmed());

    // Read into a local block, so block_ and readBlock_ change together and only after a
    // successful read.
    ParameterBlock fresh{};
    QString resultText;
    ReadParameterBlock(fresh, resultText);
    if (resultText != QLatin1String("OK")) {
        // Nothing read, nothing to set: Set is off until the dialog closes itself.
        btnSet->setEnabled(false);
        ShowError(resultText);
        Timer1->start();
        return;
    }
    block_ = fresh;
    // Stays as read until the next show, while ReplacePrintSetting changes block_.
    readBlock_ = fresh;
    readSucceeded_ = true;
    btnSet->setEnabled(true);
    SplitSetting();
    AfterRead();
    // Has to follow AfterRead: a text the dialog changes there counts as shown, not as typed by
    // the user.
    RememberShownTexts();
}

// Only edits are remembered. Lists, radio groups and check boxes have no untouched state here and
// are replaced from the control at each Set.
void T_frmParaSet_Frame::RememberShownTexts()
{
    shownTexts_.clear();
    for (const BlockFieldRow& row : rows_)
        if (auto* edit = qobject_cast<QLineEdit*>(Control(QString::fromLatin1(row.control))))
            shownTexts_[edit->objectName()] = edit->text();
}

// Compares texts, not keystrokes: 12 changed to 13 and back to 12 counts as unchanged. An edit
// that was never remembered counts as changed, so its text is used rather than skipped.
bool T_frmParaSet_Frame::EditChanged(const QLineEdit* edit) const
{
    if (!edit) return false;
    const auto shown = shownTexts_.find(edit->objectName());
    return shown == shownTexts_.end() || shown->second != edit->text();
}

// Runs at each show, since the language can differ from the last one. Lists built from language
// keys are refilled but keep their selected position.
void T_frmParaSet_Frame::InitLanguage()
{
    setWindowTitle(LangText(DialogCaptionKey()));
    btnSet->setText(LangText(QStringLiteral("_Set")));
    btnClose->setText(LangText(QStringLiteral("_Close")));
    for (const CaptionKeyRow& caption : captions_) {
        QWidget* control = Control(QString::fromLatin1(caption.control));
        const QString text = LangText(QString::fromLatin1(caption.key));
        // The kind of control decides where the text goes. QAbstractButton also covers check
        // boxes; a caption whose control is missing matches none of the casts.
        if (auto* label = qobject_cast<QLabel*>(control))
            label->setText(text);
        else if (auto* group = qobject_cast<QGroupBox*>(control))
            group->setTitle(text);
        else if (auto* button = qobject_cast<QAbstractButton*>(control))
            button->setText(text);
    }
    for (const BlockFieldRow& row : rows_) {
        QWidget* control = Control(QString::fromLatin1(row.control));
        if (auto* radio = qobject_cast<RadioGroup*>(control)) {
            const QStringList& keys = row.entries == EntrySource::CaptionKeys ? row.items : DefaultRadioKeys;
            QStringList texts;
            for (const QString& key : keys) texts.append(LangText(key));
            radio->setItemTexts(texts);
        } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
            // Fixed lists were filled in SetLayout, and the show-time lists follow in
            // FillShowTimeLists.
            if (row.entries != EntrySource::CaptionKeys) continue;
            QStringList texts;
            for (const QString& key : row.items) texts.append(LangText(key));
            SetComboItems(combo, texts);
        }
    }
    // PIN edits are named by their captions, set just above.
    for (PinEdit* pin : findChildren<PinEdit*>()) pin->retranslate();
}

// Rebuilt at each show because the speeds depend on the current printer type. The selection set
// here is the one the fill function chose; the split then replaces it from the block.
void T_frmParaSet_Frame::FillShowTimeLists()
{
    for (const BlockFieldRow& row : rows_) {
        auto* combo = qobject_cast<QComboBox*>(Control(QString::fromLatin1(row.control)));
        if (!combo) continue;
        ChoiceBox box;
        if (row.entries == EntrySource::EscCodePages)
            FillEscCodePages(box, QString());
        else if (row.entries == EntrySource::Speeds)
            FillSpeeds(box, CurPrinterType);
        else
            continue;
        const QSignalBlocker blocker(combo);
        combo->clear();
        combo->addItems(box.items);
        combo->setCurrentIndex(box.itemIndex);
    }
}

void T_frmParaSet_Frame::SplitSetting()
{
    for (const BlockFieldRow& row : rows_) {
        // Without Bluetooth these controls keep what they held. ReplacePrintSetting and ReadBack
        // skip the same rows, so their bytes pass through and are not compared.
        if (row.bluetoothOnly && !bluetoothEnabled_) continue;
        if (row.encoding == FieldEncoding::Custom)
            SplitCustom(row);
        else
            SplitRow(row);
    }
    // The combo signals only when its index really changes. If the block selects the entry that
    // was already current, the address edits would keep their old state without this call.
    if (fixedAddressPosition_ >= 0) cmbDHCPChange();
}

void T_frmParaSet_Frame::SplitRow(const BlockFieldRow& row)
{
    QWidget* control = Control(QString::fromLatin1(row.control));
    FieldState state;
    // Reads the control first because SplitField needs the list's entries. It also means that a
    // field outside the block writes back what the control already showed.
    if (!ui::ReadControl(control, state.box, state.text)) return;
    SplitField(row.encoding, block_, row.offset, row.width, state);
    ui::WriteControl(control, state.box, state.text);
}

// ---- Apply sequence ----

bool T_frmParaSet_Frame::ReplaceRow(const BlockFieldRow& row, ParameterBlock& target, QString& errorText)
{
    // The target is passed in and the control's state is copied, so a refusal by ReplaceField
    // leaves both as they were.
    FieldState state;
    // A row without its control owns nothing.
    if (!ui::ReadControl(Control(QString::fromLatin1(row.control)), state.box, state.text)) return true;
    return ReplaceField(row.encoding, target, row.offset, row.width, state, errorText);
}

// Merges the controls into block_, starting from the bytes already there, so bytes that no row
// covers go back to the printer unchanged.
bool T_frmParaSet_Frame::ReplacePrintSetting()
{
    // Rows write in table order (a later row may overlap an earlier one); a refusal puts the
    // block back as it was.
    const ParameterBlock before = block_;
    for (const BlockFieldRow& row : rows_) {
        if (row.bluetoothOnly && !bluetoothEnabled_) continue;
        // An edit the user left alone gives back the bytes it was filled from: what it shows
        // may be cut short (a text up to its first blank, millimetres rounded down).
        if (RestoreIfUnchanged(row)) continue;
        QString errorText;
        const bool replaced = row.encoding == FieldEncoding::Custom ? ReplaceCustom(row, errorText)
                                                                    : ReplaceRow(row, block_, errorText);
        if (!replaced) {
            block_ = before;
            ShowError(errorText);
            return false;
        }
    }
    return true;
}

// True means the row is finished and must not be encoded again. For example, 85 dots show as 10
// millimetres, and encoding that 10 would store 80; copying the bytes from readBlock_ keeps 85.
bool T_frmParaSet_Frame::RestoreIfUnchanged(const BlockFieldRow& row)
{
    auto* edit = qobject_cast<QLineEdit*>(Control(QString::fromLatin1(row.control)));
    if (!edit || EditChanged(edit)) return false;
    // Clips the row to the block, so one that reaches past either end copies only the bytes
    // inside.
    const int end = std::min(row.offset + row.width, static_cast<int>(block_.size()));
    for (int at = std::max(row.offset, 0); at < end; ++at) block_[at] = readBlock_[at];
    return true;
}

// Everything that can refuse comes before the write: the layout, the numbers, the PIN and the
// merge. Each refusal has shown its message and leaves the dialog open. A failed write closes it
// instead.
void T_frmParaSet_Frame::btnSetClick()
{
    // closing_ stops a second Set from starting while this one is still in its write, read-back or
    // message.
    if (!readSucceeded_ || closing_) return;
    // The printer may keep these settings in other places than this layout's.
    if (LayoutUnconfirmed()) {
        ShowError(LangText(QStringLiteral("_ParaSet_LayoutUnconfirmedSet")));
        return;
    }
    // The range correction normally runs when the focus leaves an edit; Set can be reached
    // without that, and a typed value past the range must not reach the block cut to 8 bits.
    // Values the user left alone go back as read, in range or not.
    for (const BlockFieldRow& row : rows_) {
        if (!IsNumberEncoding(row.encoding)) continue;
        if (row.bluetoothOnly && !bluetoothEnabled_) continue;
        auto* edit = qobject_cast<QLineEdit*>(Control(QString::fromLatin1(row.control)));
        // With a range of 0 to 89 a typed 300 becomes 89 here; stored uncorrected as one byte it
        // would turn into 300 - 256 = 44. A text that is no number ends Set.
        if (edit && EditChanged(edit) && !CheckValue(edit)) return;
    }
    if (!PinAccepted()) return;
    if (!ReplacePrintSetting()) return;
    // Also keeps eventFilter from correcting an edit that loses the focus to a message or to the
    // closing dialog.
    closing_ = true;
    QString resultText;
    if (!WriteParameterBlock(block_, resultText)) {
        ShowError(resultText);
        reject();
        // Cleared after closing too, so the dialog works if it is shown again.
        closing_ = false;
        return;
    }
    // A write has no answer: only the block read back tells whether the printer took it. It is
    // read before the restart, while the printer still answers.
    ReadBackFindings findings;
    QString readError;
    const ReadBackOutcome outcome = ReadBack(findings, readError);
    // The printer takes the new settings after a restart; its answer is not needed.
    if (pinLength_ > 0) KeyDo(QStringLiteral("reset_printer"));
    ShowReadBackOutcome(this, outcome, findings, readError, pinLength_ > 0);
    // Set can be pressed again if the dialog stays open. block_ then starts from the bytes just
    // written, but readBlock_ and shownTexts_ still date from the show, so an edit returned to its
    // first text gets its first bytes back.
    closing_ = false;
    // Settings the printer did not take stay on screen to be changed or set again; a printer
    // that no longer answers has nothing more for this dialog.
    if (outcome == ReadBackOutcome::Verified)
        accept();
    else if (outcome == ReadBackOutcome::NotAnswered)
        reject();
}

// Compares the block just written with the one the printer now holds, row by row, and collects the
// names of the controls that differ. A failed read answers NotAnswered before anything is
// compared.
ReadBackOutcome T_frmParaSet_Frame::ReadBack(ReadBackFindings& findings, QString& readError) const
{
    ParameterBlock held{};
    if (!ReadParameterBlock(held, readError)) return ReadBackOutcome::NotAnswered;
    for (const BlockFieldRow& row : rows_) {
        if (row.bluetoothOnly && !bluetoothEnabled_) continue;
        const QString name = QString::fromLatin1(row.control);
        const QWidget* control = Control(name);
        if (!control) continue;  // a row without its control owns nothing
        bool same = true;
        if (row.encoding == FieldEncoding::Custom) {
            // How a custom row shows its bytes is known only to its dialog, so the bytes
            // themselves are compared, clipped to the block.
            const int end = std::min(row.offset + row.width, static_cast<int>(held.size()));
            for (int at = std::max(row.offset, 0); at < end && same; ++at) same = held[at] == block_[at];
        } else {
            // Compared as the control shows them, so bytes the setting does not show do not count.
            FieldState written;
            // The control supplies the entries for both states, but the values come from the two
            // blocks. An octet typed as 300 is stored as 44, and 44 read back is a match although
            // the edit still says 300.
            if (!ui::ReadControl(control, written.box, written.text)) continue;
            FieldState read = written;
            SplitField(row.encoding, block_, row.offset, row.width, written);
            SplitField(row.encoding, held, row.offset, row.width, read);
            same = written.box.itemIndex == read.box.itemIndex && written.text == read.text;
        }
        // Several rows can share a control; it is named once.
        if (!same && !findings.differ.contains(name)) findings.differ.append(name);
    }
    return OutcomeOf(findings);
}

// Passes at once when no length is set or Bluetooth is off. Blanks at the ends are not counted:
// with a length of 4, "123 " is refused. A dialog that sets a length but has no txtBTPWD edit is
// refused as well.
bool T_frmParaSet_Frame::PinAccepted() const
{
    if (pinLength_ <= 0 || !bluetoothEnabled_) return true;
    auto* pin = qobject_cast<QLineEdit*>(Control(QStringLiteral("txtBTPWD")));
    if (pin && pin->text().trimmed().size() == pinLength_) return true;
    ShowError(LangText(QStringLiteral("_Err_BTPWD_Len")));
    return false;
}

void T_frmParaSet_Frame::btnCloseClick() { reject(); }

void T_frmParaSet_Frame::Timer1Timer()
{
    Timer1->stop();
    reject();
}

// ---- Edits ----

bool T_frmParaSet_Frame::CheckValue(QLineEdit* edit)
{
    if (!edit) return true;
    const BlockFieldRow* row = RowOf(edit->objectName());
    QString text = edit->text();
    // An edit without a row gets the range 0 to -1, which means no range: only an empty text
    // becomes "0". With 0 to 89, "95" becomes "89". The edit is written only when the text was
    // corrected.
    const RangeOutcome outcome = row ? CorrectRange(text, row->minimum, row->maximum) : CorrectRange(text, 0, -1);
    if (outcome == RangeOutcome::NotANumber) {
        ShowError(ConversionErrorText(text));
        return false;
    }
    if (outcome == RangeOutcome::Corrected) edit->setText(text);
    return true;
}

// Corrects number edits on Enter and on loss of focus, and only when the user changed them, so a
// value read out of range is not altered by tabbing through.
bool T_frmParaSet_Frame::eventFilter(QObject* watched, QEvent* event)
{
    auto* edit = qobject_cast<QLineEdit*>(watched);
    if (edit) {
        const BlockFieldRow* row = RowOf(edit->objectName());
        const bool numberRow = row && IsNumberEncoding(row->encoding);
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Enter corrects the edit it was pressed in and goes no further.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (numberRow && EditChanged(edit)) CheckValue(edit);
                // Consumed for text edits as well, so Enter does not reach the dialog's own key
                // handling.
                return true;
            }
        } else if (event->type() == QEvent::FocusOut && numberRow && isVisible() && !closing_ && EditChanged(edit)) {
            // The event is passed on afterwards, since the edit has to handle its own loss of
            // focus.
            CheckValue(edit);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Without the combo, or with a position below 0, the edits are disabled. That only blocks input:
// the apply steps here do not ask whether an edit is enabled, so an address left alone still goes
// back as read.
void T_frmParaSet_Frame::cmbDHCPChange()
{
    auto* combo = qobject_cast<QComboBox*>(Control(QStringLiteral("cmbDHCP")));
    const bool fixed = combo && fixedAddressPosition_ >= 0 && combo->currentIndex() == fixedAddressPosition_;
    for (const char* name : AddressEditControls)
        if (QWidget* edit = Control(QString::fromLatin1(name))) edit->setEnabled(fixed);
}
