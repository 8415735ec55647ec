/*
 * Shows message boxes and file dialogs through Qt and starts other programs. Each modal call
 * builds its box or dialog on the stack over the active window, has a static Prepare function fill
 * it in, runs it and turns the result into a plain value: an answer, or a path that is empty when
 * the user cancels. Language texts are fetched on each call, so nothing is cached between calls.
 */
#include "QtUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <utility>

#include "IniTexts.h"

namespace {

// The texts of the standard buttons, by language key.
constexpr std::pair<QMessageBox::StandardButton, const char*> ButtonTextKeys[] = {
    {QMessageBox::Ok, "_Button_OK"},
    {QMessageBox::Cancel, "_Button_Cancel"},
    {QMessageBox::Yes, "_Button_Yes"},
    {QMessageBox::No, "_Button_No"},
};

// The Accept entry is worded for opening; SaveFileDialog puts its own text over that label
// afterwards.
constexpr std::pair<QFileDialog::DialogLabel, const char*> FileDialogLabelKeys[] = {
    {QFileDialog::LookIn, "_FileDialog_LookIn"},
    {QFileDialog::FileName, "_FileDialog_FileName"},
    {QFileDialog::FileType, "_FileDialog_FileType"},
    {QFileDialog::Accept, "_FileDialog_Open"},
    {QFileDialog::Reject, "_Button_Cancel"},
};

}  // namespace

MessageAnswer QtUiServices::ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                                        MessageButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    PrepareMessageBox(box, text, caption, icon, buttons);
    switch (box.exec()) {
        case QMessageBox::Ok:
            return MessageAnswer::Ok;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        default:
            // Any result but the three above lands here. A Yes/No question never answers Cancel:
            // whatever is not Yes counts as No.
            return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
}

void QtUiServices::PrepareMessageBox(QMessageBox& box, const QString& text, const QString& caption, MessageIcon icon,
                                     MessageButtons buttons)
{
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
        case MessageIcon::Error:
            box.setIcon(QMessageBox::Critical);
            break;
        case MessageIcon::Warning:
            box.setIcon(QMessageBox::Warning);
            break;
        case MessageIcon::Information:
            box.setIcon(QMessageBox::Information);
            break;
        case MessageIcon::Question:
            box.setIcon(QMessageBox::Question);
            break;
    }
    switch (buttons) {
        case MessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            box.setDefaultButton(QMessageBox::Ok);
            break;
        case MessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            box.setDefaultButton(QMessageBox::Cancel);
            box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
            break;
        case MessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            // Unlike the OK/Cancel case, the affirmative button is the default, so a plain Enter
            // means Yes.
            box.setDefaultButton(QMessageBox::Yes);
            break;
    }
    for (const auto& [standardButton, key] : ButtonTextKeys) {
        // button() gives null for a standard button the box does not have, so one table serves all
        // three button sets. The loop has to come after setStandardButtons, which creates the
        // buttons.
        QAbstractButton* button = box.button(standardButton);
        const QString label = LangText(QString::fromLatin1(key));
        if (button && !label.isEmpty()) button->setText(label);
    }
}

QString QtUiServices::QtFileFilter(const QString& filter)
{
    if (!filter.contains(u'|') || filter.contains(QStringLiteral(";;"))) return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    // Takes the parts in pairs of description and pattern: "Pictures|*.bmp;*.png|All|*.*" becomes
    // "Pictures (*.bmp *.png);;All (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        // "*.*" means every file; on this system many files have no extension.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        entries.append(parts.at(i) + QStringLiteral(" (") + patterns.trimmed() + u')');
    }
    // An odd number of parts leaves a last one without a pattern. It becomes an entry of its own,
    // unless it is empty, as after a trailing bar.
    if (parts.size() % 2 == 1 && !parts.last().isEmpty()) entries.append(parts.last());
    return entries.join(QStringLiteral(";;"));
}

QString QtUiServices::OpenFileDialog(const QString& title, const QString& filter)
{
    QFileDialog dialog(QApplication::activeWindow());
    PrepareOpenFileDialog(dialog, title, filter);
    if (dialog.exec() != QDialog::Accepted) return {};
    // value(0) gives an empty string if the list is empty, where indexing would be out of range.
    return dialog.selectedFiles().value(0);
}

QString QtUiServices::SaveFileDialog(const QString& title, const QString& filter, const QString& suggestedName)
{
    QFileDialog dialog(QApplication::activeWindow());
    // Supplies the title, the filter and the labels. The calls below must come after it, because
    // they override the accept mode, file mode and Accept label it sets for opening.
    PrepareOpenFileDialog(dialog, title, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString save = LangText(QStringLiteral("_FileDialog_Save"));
    if (!save.isEmpty()) dialog.setLabelText(QFileDialog::Accept, save);
    // The default suffix is the run of letters and digits after the first "*." of the filter, in
    // either form: "Text|*.txt;*.csv" gives "txt". "All|*.*" gives an empty suffix, so nothing is
    // appended to the name.
    const int star = filter.indexOf(QStringLiteral("*."));
    if (star >= 0) dialog.setDefaultSuffix(filter.mid(star + 2).section(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), 0, 0));
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles().value(0);
}

void QtUiServices::PrepareOpenFileDialog(QFileDialog& dialog, const QString& title, const QString& filter)
{
    dialog.setWindowTitle(title);
    dialog.setNameFilter(QtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // Qt's own dialog, so that its labels can be set; the system's would show its own texts.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    for (const auto& [label, key] : FileDialogLabelKeys) {
        const QString text = LangText(QString::fromLatin1(key));
        if (!text.isEmpty()) dialog.setLabelText(label, text);
    }
}

bool QtUiServices::StartProgram(const QString& path, const QStringList& arguments)
{
    // The arguments travel as a list, so one with spaces needs no quoting. True says only that the
    // program started, not how it ended.
    return QProcess::startDetached(path, arguments);
}
