#include "mdlGlobal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "FileAccess.h"
#include "IniTexts.h"

QString CurPrinterType;
QString CurPortString = QStringLiteral("USB");
QString CurSdkModel = QStringLiteral("RX100");
std::atomic<int32_t> CurProtocol{ProtocolTspl};
std::atomic<int32_t> LastResult{0};

void ResetCurrentPrinterState()
{
    CurPrinterType.clear();
    CurPortString = QStringLiteral("USB");
    CurSdkModel = QStringLiteral("RX100");
    CurProtocol = ProtocolTspl;
    LastResult = 0;
}

const char* const SharedTextKeys[60] = {
    "_MSG_Title_Message",
    "_MSG_Title_Error",
    "_MSG_Title_Warn",
    "_Read",
    "_Set",
    "_Print",
    "_Close",
    "_ConnectOK",
    "_AlignLeft",
    "_Center",
    "_AlignRight",
    "_DownloadSuccess",
    "_ParaSet",
    "_ParaSet_OK",
    "_Support",
    "_UnSupport",
    "_Enable",
    "_Disable",
    "_On",
    "_Off",
    "_PaperType_Auto",
    "_PaperType_Receipt",
    "_PaperType_Label",
    "_PaperType_BlackMark",
    "_PaperType_BlackMark_B",
    "_PaperType_BlackMark_F",
    "_PaperType_BlackMark_LB",
    "_PaperType_BlackMark_LF",
    "_PaperType_BlackMark_RB",
    "_PaperType_BlackMark_RF",
    "_PaperType_BlackMark_Mid",
    "_PrintType1",
    "_PrintType2",
    "_Density1",
    "_Density2",
    "_Density3",
    "_Density4",
    "_DensityA",
    "_DensityB",
    "_DensityC",
    "_BTSet",
    "_BTName",
    "_BTPWD",
    "_Other",
    "_LanguageSet",
    "_Err_CreatePrinter",
    "_Err_OpenPort",
    "_Err_WriteData",
    "_Err_ReadData",
    "_Err_FileNotExist",
    "_Err_Receive",
    "_Err_ImageToBitmap",
    "_Err_ImportNull",
    "_Err_CheckSum",
    "_Err_ParaSet",
    "_Err_ProtocolFunction",
    "_Err_FileToBig",
    "_Err_BTPWD_Len",
    "_E_IC",
    "_E_ITW",
};

const QStringList StartupParameterSetKeys = {
    QStringLiteral("Kestra_Serial"),
    QStringLiteral("HaveTwoProtocol"),
    QStringLiteral("TMR_ParameterSetting"),
    QStringLiteral("TMR226_ParameterSetting"),
    QStringLiteral("FZ_ParameterSetting"),
    QStringLiteral("QB_ParameterSetting"),
    QStringLiteral("QA_ParameterSetting"),
    QStringLiteral("CWE503B_ParameterSetting"),
    QStringLiteral("CWE503B_NoNetParameterSetting"),
    QStringLiteral("K31_ParameterSetting"),
    QStringLiteral("K31P_ParameterSetting"),
    QStringLiteral("TVK9_ParameterSetting"),
    QStringLiteral("J17S_ParameterSetting"),
    QStringLiteral("W72_ParameterSetting"),
    QStringLiteral("X63_ParameterSetting"),
    QStringLiteral("ORB_ParameterSetting"),
    QStringLiteral("V24_ParameterSetting"),
    QStringLiteral("B5_ParameterSetting"),
    QStringLiteral("IPS3"),
    QStringLiteral("IPS4"),
    QStringLiteral("IPS5"),
    QStringLiteral("IPS6"),
    QStringLiteral("IPS7"),
    QStringLiteral("IPS8"),
    QStringLiteral("OnlyChinese"),
    QStringLiteral("ProtocolDisable"),
    QStringLiteral("NIsbtnStartLearn"),
    QStringLiteral("IsbtnDLF"),
    QStringLiteral("IsbtnDLFont"),
    QStringLiteral("IsbtnModel"),
    QStringLiteral("x1"),
    QStringLiteral("VersionLength4"),
    QStringLiteral("ModelPrintOtherCMD"),
    QStringLiteral("IsbtnGDL"),
    QStringLiteral("DFUWithoutCMD"),
    QStringLiteral("GDS"),
    QStringLiteral("IsTealOff90"),
    QStringLiteral("UseVectorFont"),
};

QString SharedText(const QString& key)
{
    const auto configuration = CurrentConfiguration();
    if (configuration->sharedTexts) {
        auto found = configuration->sharedTexts->constFind(key);
        if (found != configuration->sharedTexts->constEnd()) return found.value();
    }
    return LangText(key);
}

int LanguageFontSizeValue(int fallback)
{
    bool ok = false;
    int value = CurrentConfiguration()->languageFontSize.trimmed().toInt(&ok, 10);
    return ok && value > 0 ? value : fallback;
}

int LanguageFontCharsetValue(int fallback)
{
    bool ok = false;
    int value = CurrentConfiguration()->languageFontCharset.trimmed().toInt(&ok, 10);
    return ok && value >= 0 && value <= 255 ? value : fallback;
}

QString ParameterSetValue(const QString& key)
{
    const auto configuration = CurrentConfiguration();
    if (configuration->startupParameterSet) {
        auto found = configuration->startupParameterSet->constFind(key);
        if (found != configuration->startupParameterSet->constEnd()) return found.value();
    }
    return ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key);
}

void ReadStartupParameterSet()
{
    auto values = std::make_shared<QHash<QString, QString>>();
    for (const QString& key : StartupParameterSetKeys)
        values->insert(key, ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key));
    EditConfiguration([&](Configuration& configuration) { configuration.startupParameterSet = values; });
}

void ReadSharedTexts()
{
    auto values = std::make_shared<QHash<QString, QString>>();
    for (const char* key : SharedTextKeys) {
        QString name = QString::fromLatin1(key);
        values->insert(name, LangText(name));
    }
    EditConfiguration([&](Configuration& configuration) { configuration.sharedTexts = values; });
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
