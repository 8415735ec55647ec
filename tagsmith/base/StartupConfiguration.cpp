/*
 * Fills the shared configuration in a fixed order: folders first, then the user's printer list,
 * the company types and the language section, and last the texts and the font, which are looked up
 * in that section. The font values are stored as text and become numbers only when asked for, with
 * the caller's fallback for unusable ones.
 */
#include "StartupConfiguration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "Configuration.h"
#include "FileAccess.h"
#include "IniTexts.h"

int LanguageFontSizeValue(int fallback)
{
    bool ok = false;
    int value = CurrentConfiguration()->languageFontSize.trimmed().toInt(&ok, 10);
    // Zero and negative sizes give the fallback too: " 12 " gives 12, while "0" and "12pt" give
    // the fallback.
    return ok && value > 0 ? value : fallback;
}

int LanguageFontCharsetValue(int fallback)
{
    bool ok = false;
    int value = CurrentConfiguration()->languageFontCharset.trimmed().toInt(&ok, 10);
    // Unlike a size, 0 is accepted here; 256 is out of range and gives the fallback.
    return ok && value >= 0 && value <= 255 ? value : fallback;
}

void ReadLanguageFont()
{
    EditConfiguration([](Configuration& configuration) {
        configuration.languageFontName = LangText(QStringLiteral("_FontName"));
        configuration.languageFontSize = LangText(QStringLiteral("_FontSize"));
        configuration.languageFontCharset = LangText(QStringLiteral("_FontCharset"));
    });
}

namespace {
// A user's own folder beside a shared installation starts with the printer list shipped there,
// when there is one.
void SeedWritableFolder()
{
    if (WritableFolder() == ProgramFolder()) return;
    const QString userFiles = WritableFolder() + QStringLiteral("files/");
    QDir().mkpath(userFiles);
    const QString shipped = FilesFolder() + PrinterListFileName;
    // A list the user already has is left alone, even an empty one, so printers deleted from it do
    // not come back at the next start.
    if (!QFileInfo::exists(userFiles + PrinterListFileName) && QFileInfo::exists(shipped))
        QFile::copy(shipped, userFiles + PrinterListFileName);
}
}  // namespace

void LoadConfiguration(const QString& presetSection)
{
    FixProgramFolders();
    SeedWritableFolder();
    const QStringList companyTypes = ReadTextLines(FilesFolder() + CompanyPrinterListFileName);
    const QString section = ChooseLanguageSection(presetSection, SystemLanguageId());
    EditConfiguration([&](Configuration& configuration) {
        configuration.companyPrinterTypes = companyTypes;
        configuration.languageSection = section;
        configuration.cbtBitmapPath = WritableFolder() + QStringLiteral("CBT.bmp");
    });
    // The shared texts and the font are read in the chosen section.
    ReadSharedTexts();
    ReadLanguageFont();
}
