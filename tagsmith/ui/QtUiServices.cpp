#include "QtUiServices.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>

MessageAnswer QtUiServices::ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                                        MessageButtons buttons)
{
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setText(text);
    switch (icon) {
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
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
        box.setDefaultButton(QMessageBox::Yes);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok: return MessageAnswer::Ok;
    case QMessageBox::Yes: return MessageAnswer::Yes;
    case QMessageBox::No: return MessageAnswer::No;
    default: return buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
    }
}

QString QtUiServices::QtFileFilter(const QString& filter)
{
    if (!filter.contains(u'|') || filter.contains(QStringLiteral(";;"))) return filter;
    const QStringList parts = filter.split(u'|');
    QStringList entries;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(u';', u' ');
        // "*.*" means every file; on this system many files have no extension.
        patterns.replace(QStringLiteral("*.*"), QStringLiteral("*"));
        entries.append(parts.at(i) + QStringLiteral(" (") + patterns.trimmed() + u')');
    }
    if (parts.size() % 2 == 1 && !parts.last().isEmpty()) entries.append(parts.last());
    return entries.join(QStringLiteral(";;"));
}

QString QtUiServices::OpenFileDialog(const QString& title, const QString& filter)
{
    return QFileDialog::getOpenFileName(QApplication::activeWindow(), title, QString(), QtFileFilter(filter));
}

bool QtUiServices::StartProgram(const QString& path, const QStringList& arguments)
{
    return QProcess::startDetached(path, arguments);
}
