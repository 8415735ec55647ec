#include "TypeFunctions.h"

#include "IniTexts.h"
#include "mdlGlobal.h"

namespace {

bool Listed(const QString& type, const char* key) { return TypeInList(type, ParameterSetValue(QString::fromLatin1(key))); }

}  // namespace

bool TypeOffers(const QString& type, TypeFunction function)
{
    switch (function) {
        case TypeFunction::LabelLearning:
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
        case TypeFunction::FirmwareImage:
            // The general download comes first on the firmware button.
            return Listed(type, "K31P_DFU") && !Listed(type, "IsbtnGDL");
        case TypeFunction::KeyProtocol:
            return Listed(type, "GDS");
    }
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
    return text.isEmpty() ? QString::fromLatin1(key) : text;
}
