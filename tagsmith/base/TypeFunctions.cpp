/*
 * Decides from the lists of the printer-type table which functions a printer type has, names these
 * functions in the interface language, and looks up the table's values. A lookup takes the value
 * from the start-up set in the configuration when the key is there, and otherwise from the file.
 * ReadStartupParameterSet fills that set. TypeOffers uses the same lookup, so its answers from
 * keys in the set do not change until the set is read again.
 */
#include "TypeFunctions.h"

#include "Configuration.h"
#include "IniTexts.h"
#include "mdlGlobal.h"

namespace {

// The list is looked up again at each call. IsbtnCommandTest, IsbtnPrinterStatus and K31P_DFU are
// not among the start-up keys, so asking for them goes to the file each time.
bool Listed(const QString& type, const char* key) { return TypeInList(type, ParameterSetValue(QString::fromLatin1(key))); }

}  // namespace

bool TypeOffers(const QString& type, TypeFunction function)
{
    switch (function) {
        case TypeFunction::LabelLearning:
            // This list names the types that lack the function, the reverse of the others: a type
            // missing from it is offered label learning.
            return !Listed(type, "NIsbtnStartLearn");
        case TypeFunction::ModuleTest:
            return Listed(type, "IsbtnModel");
        case TypeFunction::FileManagement:
            return Listed(type, "IsbtnDLF");
        case TypeFunction::StoredFonts:
            return Listed(type, "x1");
        case TypeFunction::FontLibrary:
            return Listed(type, "IsbtnDLFont");
        case TypeFunction::CommandTest:
            return Listed(type, "IsbtnCommandTest");
        case TypeFunction::PrinterStatus:
            return Listed(type, "IsbtnPrinterStatus");
        case TypeFunction::UpdatePackage:
            return Listed(type, "IsbtnGDL");
        // A type in both lists is offered UpdatePackage and not this, so the two are never offered
        // together.
        case TypeFunction::FirmwareImage:
            // The general download comes first on the firmware button.
            return Listed(type, "K31P_DFU") && !Listed(type, "IsbtnGDL");
        case TypeFunction::KeyProtocol:
            return Listed(type, "GDS");
    }
    // Reached only by a value outside the enumeration. Without a default label a compiler can warn
    // when a new function has no case above.
    return false;
}

QString TypeFunctionName(TypeFunction function)
{
    const char* key = "";
    switch (function) {
        case TypeFunction::LabelLearning:
            key = "FormMain_Label_btnStartLearn";
            break;
        case TypeFunction::ModuleTest:
            key = "FormMain_Label_btnModelTest";
            break;
        case TypeFunction::FileManagement:
            key = "FormDLFile_Caption";
            break;
        case TypeFunction::StoredFonts:
            key = "FormDLF_Caption";
            break;
        case TypeFunction::FontLibrary:
            key = "FormDownloadFont_Caption";
            break;
        case TypeFunction::CommandTest:
            key = "FormMain_Label_btnCommandTest";
            break;
        case TypeFunction::PrinterStatus:
            key = "FormMain_Label_btnPrinterStatus";
            break;
        case TypeFunction::UpdatePackage:
            key = "FormGDL_Caption";
            break;
        case TypeFunction::FirmwareImage:
            key = "FormDFU_K31P_Caption";
            break;
        case TypeFunction::KeyProtocol:
            key = "_KeyProtocol";
            break;
    }
    const QString text = LangText(QString::fromLatin1(key));
    // Where the language file lacks the text, the key itself is shown, such as FormDLF_Caption, so
    // that the name is not empty.
    return text.isEmpty() ? QString::fromLatin1(key) : text;
}

// Adding a key here fixes its value from the start-up read on, so later changes of the file no
// longer show. The list is built before main runs, in no set order against objects of other source
// files, so their initializers must not use it.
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

QString ParameterSetValue(const QString& key)
{
    // Both the test and the lookup work on this one snapshot, even if the configuration is edited
    // in between.
    const auto configuration = CurrentConfiguration();
    if (configuration->startupParameterSet) {
        auto found = configuration->startupParameterSet->constFind(key);
        // A key that is in the set with an empty value returns empty and does not fall through to
        // the file.
        if (found != configuration->startupParameterSet->constEnd()) return found.value();
    }
    return ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key);
}

void ReadStartupParameterSet()
{
    // The new set is filled completely before it is put in place, so a lookup finds the old set or
    // the whole new one, never a part.
    auto values = std::make_shared<QHash<QString, QString>>();
    // Reads the file directly: ParameterSetValue would hand back the old values once a set exists,
    // and a second read would change nothing.
    for (const QString& key : StartupParameterSetKeys)
        values->insert(key, ReadIniValue(PrinterTypeListFileName, ParameterSetSection, key));
    EditConfiguration([&](Configuration& configuration) { configuration.startupParameterSet = values; });
}
