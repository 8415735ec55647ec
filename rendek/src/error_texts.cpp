// Texts of the result codes in English and Chinese. The source is UTF-8; the A form hands out
// GBK, the W form UTF-16.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <langinfo.h>
#include <new>
#include <string>

#include "printercore.h"
#include "rendek.h"

namespace rendek {
namespace {

// The `language` value that selects the Chinese text. 0 lets the locale decide, and other values
// give English.
constexpr int32_t kChinese = 4;

// One table row. Both texts are UTF-8 literals with static lifetime, so pointers to a row or its
// texts stay valid and are never freed.
struct ErrorText {
    int32_t code;
    const char* english;
    const char* chinese;
};

// Searched from start to end by TextOf, so the order is free, but a code should appear once: with
// duplicates the last row would win. Positive codes do not belong here, because TextOf treats them
// as system errors before it reaches the table.
constexpr ErrorText kErrorTexts[] = {
    {0, "The operation completed successfully.", "操作成功完成。"},
    {-1, "Parameter is error. Please check the parameter is corrected.",
     "参数错误。请检查参数是否正确！"},
    {-2, "There is not enough buffer. Please enlarge the buffer size.",
     "缓冲区不足。请增大缓冲区！"},
    {-3, "Printer model type is error. Please use the printer with expected type.",
     "打印机型号类型错误。请使用符合要求类型的打印机！"},
    {-4, "Does not support this printer. Please use the supported printer.",
     "不支持此打印机。请使用支持的打印机！"},
    {-6,
     "The handle value specified is incorrect. Please confirm the handle value is initialed "
     "correctly and not been destroied.",
     "指定的句柄值不正确。请确认句柄已正确初始化且未被销毁！"},
    {-7, "Program not implemented. Please confirmed with software supplier.",
     "程序未实现。请与软件供应商确认！"},
    {-8, "Unable to identify the printer model. Please correct the printer model.",
     "无法识别打印机型号。请更正打印机型号！"},
    {-9, "There is not enough memory. Please add available memory.",
     "内存不足。请增加可用内存！"},
    {-10, "There is not the target printer. Please replace it with one target printer.",
     "不是目标打印机。请更换为目标打印机！"},
    {-11, "Environment does not configure correct. Please confim the environment is correct.",
     "运行环境配置不正确。请确认运行环境是否正确！"},
    {-21, "Loading image error. Please check the image file path or image format.",
     "加载图片错误。请检查图片文件路径或图片格式！"},
    {-25, "Image size out of range. Please check image.", "图片尺寸超出范围。请检查图片！"},
    {-100, "ZEMO print error.", "ZEMO 打印错误！"},
    {-101, "Drive data error. Please reinstall the correct driver.",
     "驱动数据错误。请重新安装正确的驱动程序！"},
    {-102, "Drive printer state error.\nPlease check printer state.",
     "驱动打印机状态错误。\n请检查打印机状态！"},
    {-300, "IO port error.\nPlease confirm the validity of a serial port and configuration.",
     "IO错误：端口错误。\n请确认串口是否有效及其配置是否正确！"},
    {-301, "IO invalid setting.\nPlease confirm IO port configuration.",
     "IO错误：无效的设置。\n请确认端口配置！"},
    {-302, "IO name too long.\nPlease reset the port name.",
     "IO错误：端口名称过长。\n请重新设置端口名称！"},
    {-304, "Operating system version is too low.\nPlease update version.",
     "操作系统版本过低。\n请升级版本！"},
    {-308, "IO invalid handle.", "IO错误：无效的句柄。"},
    {-309, "IO port not open.\nPlease open the IO port.", "IO错误：端口未打开。\n请先打开端口！"},
    {-310, "IO port already open.\nPlease close and try again to open.",
     "IO错误：端口已打开。\n请关闭后再重新打开！"},
    {-311, "IO port open failed.\nPlease confirm the configuration is correct.",
     "IO错误：打开端口失败。\n请确认配置是否正确！"},
    {-312, "Get IO port attributes error.\nPlease get back again.",
     "IO错误：获取端口属性失败。\n请重新获取！"},
    {-313, "Set IO port attributes error.\nPlease reset.", "IO错误：设置端口属性失败。\n请重新设置！"},
    {-321, "IO port write failed.\nPlease confirm IO port is open.",
     "IO错误：写入数据失败。\n请确认端口已打开！"},
    {-322, "IO port write timeout.\nPlease write again.", "IO错误：写入数据超时。\n请重新写入！"},
    {-331, "IO port read failed.\nPlease confirm IO port is open.",
     "IO错误：读取数据失败。\n请确认端口已打开！"},
    {-332, "IO port read timeout.\nPlease read again.", "IO错误：读取数据超时。\n请重新读取！"},
    {-341, "IO flush failed.", "IO错误：清空缓冲区失败。"},
    {-351, "IO serial invalid baudrate.\nPlease reset.", "IO错误：串口波特率无效。\n请重新设置！"},
    {-352,
     "Cannot connect the target network printer.\nPlease confirm the network printer is online "
     "and in the same network.",
     "无法连接目标网络打印机。\n请确认网络打印机已在线且位于同一网络中！"},
    {-361, "IO serial invalid handshake.\nPlease reset.", "IO错误：串口流控方式无效。\n请重新设置！"},
    {-371, "Invalid usb path.\nPlease reset.", "USB路径无效。\n请重新设置！"},
    {-372, "Usb Device not found.\nPlease confirm the target printer is connected and power on.",
     "未找到USB设备。\n请确认目标打印机已连接并已开机！"},
    {-373, "Usb device busy.\nPlease wait.", "USB设备忙。\n请稍候！"},
    {-401, "MSR track not ready.Please first enter into the MSR read mode.",
     "磁条卡磁道未就绪。请先进入磁条卡读取模式！"},
    {-411, "Smart card not ready. Please first enter into the Smart card read mode.",
     "智能卡未就绪。请先进入智能卡读取模式！"},
    {-501, "Error set Encrypt head. Please retry.", "设置加密头错误。请重试！"},
    {-511, "Error decrypt head data. Please retry.", "解密头数据错误。请重试！"},
    {-1100, "The LIBUSB operation completed successfully.", "LIBUSB操作成功完成。"},
    {-1101, "LIBUSB: IO error. Please check IO settings.", "LIBUSB：IO错误。请检查IO设置！"},
    {-1102, "LIBUSB error: Invalid param. Please check the parameters are corrected.",
     "LIBUSB错误：参数无效。请检查参数是否正确！"},
    {-1103, "LIBUSB：IO Access Error. Please confirm have assigned access right.",
     "LIBUSB：IO访问错误。请确认已分配访问权限！"},
    {-1104, "LIBUSB：No IO Device. Please confirm the deviced has connected.",
     "LIBUSB：没有IO设备。请确认设备已连接！"},
    {-1105, "LIBUSB: No found IO device. Please attach the IO device.",
     "LIBUSB：未找到IO设备。请连接IO设备！"},
    {-1106, "LIBUSB: IO busy. Please execute lately.", "LIBUSB：IO忙。请稍后再执行！"},
    {-1107,
     "LIBUSB: IO Timeout.Please check the device is operating normally and the timeout setting "
     "is correct.",
     "LIBUSB：IO超时。请检查设备是否正常工作以及超时设置是否正确！"},
    {-1108, "LIBUSB: overflow error.", "LIBUSB：溢出错误。"},
    {-1109, "LIBUSB error: pipe error.", "LIBUSB错误：管道错误。"},
    {-1110, "LIBUSB error:  Operate interrupted.Please try again.",
     "LIBUSB错误：操作被中断。请重试！"},
    {-1111, "LIBUSB error: No memory.Please check memory state.",
     "LIBUSB错误：内存不足。请检查内存状态！"},
    {-1112, "LIBUSB error: Not supported. Please check current operation.",
     "LIBUSB错误：不支持该操作。请检查当前操作！"},
    {-1199, "LIBUSB Unknow Error.", "LIBUSB未知错误。"},
};

// Used when no row matches, for example for -5. Its own code is never compared with anything.
constexpr ErrorText kOtherText = {1, "Printer Unknown Error!", "未知错误!"};

bool LocaleIsChinese()
{
    // The order sets the precedence: the first variable that is set and not empty decides alone.
    // With LC_ALL at "en_US.UTF-8" and LANG at "zh_CN.UTF-8" the answer is false.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        // An empty value counts as unset and passes the decision to the next variable. Comparing
        // two characters accepts "zh_CN" and "zh_TW" alike.
        if (value != nullptr && value[0] != '\0') return std::strncmp(value, "zh", 2) == 0;
    }
    return false;
}

// The text for code, with its encoding as an iconv name.
void TextOf(int32_t code, int32_t language, std::string& text, std::string& encoding)
{
    // Positive codes are errno values, such as the EILSEQ and ENAMETOOLONG that the CPCL functions
    // can return. The `language` argument has no effect on them.
    if (code > 0) {
        // System error: the C library's text, in the locale's character set.
        char scratch[256] = {};
        // The returned pointer is used rather than `scratch`, because this form of strerror_r may
        // return a fixed string and leave the array untouched. The assignment copies the text
        // before the array goes out of scope.
        text = strerror_r(static_cast<int>(code), scratch, sizeof scratch);
        // Names the character set of the current C locale, which WideTextOf needs to decode the
        // system text.
        encoding = nl_langinfo(CODESET);
        return;
    }
    // 9 is simply a value other than kChinese here; the choice below tests for kChinese alone.
    if (language == 0) language = LocaleIsChinese() ? kChinese : 9;
    // Starting at the fallback means the search needs no separate case for a code that is not
    // found.
    const ErrorText* entry = &kOtherText;
    for (const ErrorText& candidate : kErrorTexts)
        if (candidate.code == code) entry = &candidate;
    text = language == kChinese ? entry->chinese : entry->english;
    encoding = "UTF-8";
}

// The text for code in UTF-16. A system text in a character set that does not convert keeps
// its ASCII part readable.
std::u16string WideTextOf(int32_t code, int32_t language)
{
    std::string text, encoding, bytes;
    TextOf(code, language, text, encoding);
    // `bytes` receives UTF-16 as raw bytes. Table texts are decoded from UTF-8, system texts from
    // the locale's character set.
    if (!printercore::Convert(encoding.c_str(), printercore::Utf16Name(), text, bytes)) {
        std::string ascii;
        for (char c : text) ascii += (static_cast<unsigned char>(c) < 0x80) ? c : '?';
        printercore::Convert("ASCII", printercore::Utf16Name(), ascii, bytes);
    }
    // Converts a byte count to a unit count: 10 bytes make 5 units. Running out of memory here
    // throws, and both exported functions catch it.
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / sizeof(char16_t));
}

// The Windows code page number for GBK.
constexpr int32_t kGbkCodePage = 936;

bool ValidArea(const void* buffer, int32_t offset, int32_t size)
{
    // An offset equal to the size passes although it leaves no room; the callers then return
    // RENDEK_BUFFER_TOO_SMALL. Because offset never exceeds size, `size - offset` cannot be
    // negative when it is cast to size_t.
    return buffer != nullptr && size >= 0 && offset >= 0 && offset <= size;
}

}  // namespace
}  // namespace rendek

extern "C" {

RENDEK_API int32_t PrtFormatErrorA(int32_t code, int32_t language, char* buffer, int32_t offset,
                                   int32_t size)
{
    // Nothing is written when this fails, since the area cannot be relied on.
    if (!rendek::ValidArea(buffer, offset, size)) return RENDEK_PARAMETER_ERROR;
    // Clearing the area first provides the terminator for the later copy and leaves an empty text
    // if a later step fails. Bytes before `offset` are not touched.
    std::memset(buffer + offset, 0, static_cast<size_t>(size - offset));
    std::string converted;
    try {
        // GBK, where a character of a system text that GBK lacks becomes "?".
        const int32_t result = printercore::FromUtf16(rendek::WideTextOf(code, language), rendek::kGbkCodePage, converted);
        if (result != RENDEK_OK) return result;
    } catch (const std::bad_alloc&) {
        // Keeps the exception from crossing the C interface; the area has already been cleared by
        // then.
        return RENDEK_OUT_OF_MEMORY;
    }
    // The 1 is for the terminator. The English text for -341 has 16 characters, so it needs 17
    // bytes after `offset`. A text that is too long is refused, not cut.
    if (converted.size() + 1 > static_cast<size_t>(size - offset)) return RENDEK_BUFFER_TOO_SMALL;
    // Copies no terminator; the zero that follows comes from the memset above.
    std::memcpy(buffer + offset, converted.data(), converted.size());
    return RENDEK_OK;
}

RENDEK_API int32_t PrtFormatErrorW(int32_t code, int32_t language, char16_t* buffer,
                                   int32_t offset, int32_t size)
{
    if (!rendek::ValidArea(buffer, offset, size)) return RENDEK_PARAMETER_ERROR;
    // Offset and size count bytes; the text may start at an odd byte, so copy bytewise.
    auto* bytes = reinterpret_cast<unsigned char*>(buffer);
    // Clears through to `size`, including a last odd byte that cannot hold a whole UTF-16 unit.
    std::memset(bytes + offset, 0, static_cast<size_t>(size - offset));
    std::u16string text;
    try {
        text = rendek::WideTextOf(code, language);
    } catch (const std::bad_alloc&) {
        return RENDEK_OUT_OF_MEMORY;
    }
    // Rounds down to whole units: 11 bytes after `offset` give 5 units, which is room for 4 and
    // the terminator.
    const size_t characters = static_cast<size_t>(size - offset) / sizeof(char16_t);
    if (text.size() + 1 > characters) return RENDEK_BUFFER_TOO_SMALL;
    // The length is converted back to bytes. The terminating zero unit is already in place from
    // the memset.
    std::memcpy(bytes + offset, text.data(), text.size() * sizeof(char16_t));
    return RENDEK_OK;
}

}  // extern "C"
