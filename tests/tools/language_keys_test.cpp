// Every text the tool windows show has its key in the language file (the shipped-language test
// holds the other sections to the English keys).
#include <gtest/gtest.h>

#include <QString>

#include "IniFile.h"
#include "PrinterStatus.h"

namespace {

const char* const WindowKeys[] = {
    "FormPrinterInformation_Caption",
    "FormPrinterInformation_lblProduceDate",
    "FormPrinterInformation_lblPrintLength",
    "FormPrinterInformation_lblFirmwareVer",
    "FormPrinterStatus_Caption",
    "FormPrinterStatus_lblPrinterStatus",
    "FormPrinterStatus_btnRefresh",
    "FormPrinterStatus_chkAutoRefresh",
    "_Close",
    "_Print",
    "_Err_OpenPort",
    "_Err_ReadData",
    "_Err_WriteData",
    "_Err_ImportNull",
    "_Err_CreatePrinter",
    "_MSG_Title_Error",
};

QString English(const char* key)
{
    return IniFile::Read(QStringLiteral(TAGSMITH_SHIPPED_CONFIG_DIR "files/TagsmithForLabelLanguage.ini"),
                         QStringLiteral("1033"), QString::fromLatin1(key));
}

TEST(ToolLanguageKeys, EveryWindowTextAndStatusLineHasAnEnglishText)
{
    for (const char* key : WindowKeys) EXPECT_FALSE(English(key).isEmpty()) << key;
    for (const StatusFlag& flag : StatusFlags) EXPECT_FALSE(English(flag.languageKey).isEmpty()) << flag.languageKey;
}

}  // namespace
