// The label preview of the test-print and command-test windows: the job the window would send,
// drawn as the current printer would print it, without opening the port. No widgets: the
// windows show what this draws.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "labelrender.h"

struct LabelPreview {
    labelrender::Result result;
    int dpi = 203;
};

// The resolution of the current printer type: 300 or 600 dpi for the types the type table lists
// under "Dpi300" or "Dpi600" (ParameterSet), else 203 dpi.
int CurrentPrinterDpi();
// The renderer's language for a protocol code (ProtocolTspl, ...); nullopt for none it knows.
std::optional<labelrender::Language> PreviewLanguage(int protocol);

// Draws job in language at the current printer's resolution; widthMm and heightMm (0: the
// language's default) are the label size for jobs that set none.
LabelPreview RenderPreview(const QByteArray& job, labelrender::Language language, double widthMm, double heightMm);

// The TSPL test label of the label window (sizes in millimetres as the edits hold them).
LabelPreview PreviewTsplTestLabel(const QString& text, const QString& width, const QString& height);
// Job bytes in the current printer's language (CurProtocol) on the current paper width: the text
// window's test text and the command test's command.
LabelPreview PreviewCurrentLanguage(const QByteArray& job);

// What was not drawn and where the job stopped, one line each, in the user's language.
QStringList PreviewProblems(const labelrender::Result& result);
