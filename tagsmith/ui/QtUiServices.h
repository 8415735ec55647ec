// The desktop implementation of the UI services: Qt message boxes, the open-file dialog and
// detached program starts.
#pragma once

#include "UiServices.h"

class QFileDialog;
class QMessageBox;

class QtUiServices : public UiServices {
public:
    // Confirmations (OK/Cancel) make Cancel the default button and stay on top of all windows,
    // so a stray Enter never confirms a deletion or a factory reset.
    MessageAnswer ShowMessage(const QString& text, const QString& caption, MessageIcon icon,
                              MessageButtons buttons) override;
    // filter may be in the Qt form ("Pictures (*.bmp *.png);;All (*)") or in the older
    // "description|pattern|description|pattern" form, which is converted.
    QString OpenFileDialog(const QString& title, const QString& filter) override;
    // Asks before replacing a file; the name gets the filter's extension when it has none.
    QString SaveFileDialog(const QString& title, const QString& filter, const QString& suggestedName) override;
    // Starts the program file itself, detached and without a shell; no working folder is set.
    bool StartProgram(const QString& path, const QStringList& arguments) override;

    // The "description|pattern|..." form converted to Qt's; other texts unchanged.
    static QString QtFileFilter(const QString& filter);

    // The box and the dialog as they are shown: every text of their own (buttons, labels) comes
    // from the language file; a key missing there leaves Qt's text.
    static void PrepareMessageBox(QMessageBox& box, const QString& text, const QString& caption, MessageIcon icon,
                                  MessageButtons buttons);
    static void PrepareOpenFileDialog(QFileDialog& dialog, const QString& title, const QString& filter);
};
