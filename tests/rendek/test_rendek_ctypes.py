"""Loads librendek.so through ctypes, as other programs do, and checks the printer object
against a plain TCP listener on 127.0.0.1 and every error text in both languages.

Usage: test_rendek_ctypes.py /path/to/librendek.so
"""
import ctypes
import socket
import sys
import unittest

LIBRARY_PATH = None

ENGLISH = {
    0: "The operation completed successfully.",
    -1: "Parameter is error. Please check the parameter is corrected.",
    -2: "There is not enough buffer. Please enlarge the buffer size.",
    -3: "Printer model type is error. Please use the printer with expected type.",
    -4: "Does not support this printer. Please use the supported printer.",
    -6: "The handle value specified is incorrect. Please confirm the handle value is initialed "
        "correctly and not been destroied.",
    -7: "Program not implemented. Please confirmed with software supplier.",
    -8: "Unable to identify the printer model. Please correct the printer model.",
    -9: "There is not enough memory. Please add available memory.",
    -10: "There is not the target printer. Please replace it with one target printer.",
    -11: "Environment does not configure correct. Please confim the environment is correct.",
    -21: "Loading image error. Please check the image file path or image format.",
    -25: "Image size out of range. Please check image.",
    -100: "ZEMO print error.",
    -101: "Drive data error. Please reinstall the correct driver.",
    -102: "Drive printer state error.\nPlease check printer state.",
    -300: "IO port error.\nPlease confirm the validity of a serial port and configuration.",
    -301: "IO invalid setting.\nPlease confirm IO port configuration.",
    -302: "IO name too long.\nPlease reset the port name.",
    -304: "Operating system version is too low.\nPlease update version.",
    -308: "IO invalid handle.",
    -309: "IO port not open.\nPlease open the IO port.",
    -310: "IO port already open.\nPlease close and try again to open.",
    -311: "IO port open failed.\nPlease confirm the configuration is correct.",
    -312: "Get IO port attributes error.\nPlease get back again.",
    -313: "Set IO port attributes error.\nPlease reset.",
    -321: "IO port write failed.\nPlease confirm IO port is open.",
    -322: "IO port write timeout.\nPlease write again.",
    -331: "IO port read failed.\nPlease confirm IO port is open.",
    -332: "IO port read timeout.\nPlease read again.",
    -341: "IO flush failed.",
    -351: "IO serial invalid baudrate.\nPlease reset.",
    -352: "Cannot connect the target network printer.\nPlease confirm the network printer is "
          "online and in the same network.",
    -361: "IO serial invalid handshake.\nPlease reset.",
    -371: "Invalid usb path.\nPlease reset.",
    -372: "Usb Device not found.\nPlease confirm the target printer is connected and power on.",
    -373: "Usb device busy.\nPlease wait.",
    -401: "MSR track not ready.Please first enter into the MSR read mode.",
    -411: "Smart card not ready. Please first enter into the Smart card read mode.",
    -501: "Error set Encrypt head. Please retry.",
    -511: "Error decrypt head data. Please retry.",
    -1100: "The LIBUSB operation completed successfully.",
    -1101: "LIBUSB: IO error. Please check IO settings.",
    -1102: "LIBUSB error: Invalid param. Please check the parameters are corrected.",
    -1103: "LIBUSB\uff1aIO Access Error. Please confirm have assigned access right.",
    -1104: "LIBUSB\uff1aNo IO Device. Please confirm the deviced has connected.",
    -1105: "LIBUSB: No found IO device. Please attach the IO device.",
    -1106: "LIBUSB: IO busy. Please execute lately.",
    -1107: "LIBUSB: IO Timeout.Please check the device is operating normally and the timeout "
           "setting is correct.",
    -1108: "LIBUSB: overflow error.",
    -1109: "LIBUSB error: pipe error.",
    -1110: "LIBUSB error:  Operate interrupted.Please try again.",
    -1111: "LIBUSB error: No memory.Please check memory state.",
    -1112: "LIBUSB error: Not supported. Please check current operation.",
    -1199: "LIBUSB Unknow Error.",
}
ENGLISH_OTHER = "Printer Unknown Error!"

CHINESE = {
    0: "操作成功完成。",
    -1: "参数错误。请检查参数是否正确！",
    -2: "缓冲区不足。请增大缓冲区！",
    -3: "打印机型号类型错误。请使用符合要求类型的打印机！",
    -4: "不支持此打印机。请使用支持的打印机！",
    -6: "指定的句柄值不正确。请确认句柄已正确初始化且未被销毁！",
    -7: "程序未实现。请与软件供应商确认！",
    -8: "无法识别打印机型号。请更正打印机型号！",
    -9: "内存不足。请增加可用内存！",
    -10: "不是目标打印机。请更换为目标打印机！",
    -11: "运行环境配置不正确。请确认运行环境是否正确！",
    -21: "加载图片错误。请检查图片文件路径或图片格式！",
    -25: "图片尺寸超出范围。请检查图片！",
    -100: "ZEMO 打印错误！",
    -101: "驱动数据错误。请重新安装正确的驱动程序！",
    -102: "驱动打印机状态错误。\n请检查打印机状态！",
    -300: "IO错误：端口错误。\n请确认串口是否有效及其配置是否正确！",
    -301: "IO错误：无效的设置。\n请确认端口配置！",
    -302: "IO错误：端口名称过长。\n请重新设置端口名称！",
    -304: "操作系统版本过低。\n请升级版本！",
    -308: "IO错误：无效的句柄。",
    -309: "IO错误：端口未打开。\n请先打开端口！",
    -310: "IO错误：端口已打开。\n请关闭后再重新打开！",
    -311: "IO错误：打开端口失败。\n请确认配置是否正确！",
    -312: "IO错误：获取端口属性失败。\n请重新获取！",
    -313: "IO错误：设置端口属性失败。\n请重新设置！",
    -321: "IO错误：写入数据失败。\n请确认端口已打开！",
    -322: "IO错误：写入数据超时。\n请重新写入！",
    -331: "IO错误：读取数据失败。\n请确认端口已打开！",
    -332: "IO错误：读取数据超时。\n请重新读取！",
    -341: "IO错误：清空缓冲区失败。",
    -351: "IO错误：串口波特率无效。\n请重新设置！",
    -352: "无法连接目标网络打印机。\n请确认网络打印机已在线且位于同一网络中！",
    -361: "IO错误：串口流控方式无效。\n请重新设置！",
    -371: "USB路径无效。\n请重新设置！",
    -372: "未找到USB设备。\n请确认目标打印机已连接并已开机！",
    -373: "USB设备忙。\n请稍候！",
    -401: "磁条卡磁道未就绪。请先进入磁条卡读取模式！",
    -411: "智能卡未就绪。请先进入智能卡读取模式！",
    -501: "设置加密头错误。请重试！",
    -511: "解密头数据错误。请重试！",
    -1100: "LIBUSB操作成功完成。",
    -1101: "LIBUSB：IO错误。请检查IO设置！",
    -1102: "LIBUSB错误：参数无效。请检查参数是否正确！",
    -1103: "LIBUSB：IO访问错误。请确认已分配访问权限！",
    -1104: "LIBUSB：没有IO设备。请确认设备已连接！",
    -1105: "LIBUSB：未找到IO设备。请连接IO设备！",
    -1106: "LIBUSB：IO忙。请稍后再执行！",
    -1107: "LIBUSB：IO超时。请检查设备是否正常工作以及超时设置是否正确！",
    -1108: "LIBUSB：溢出错误。",
    -1109: "LIBUSB错误：管道错误。",
    -1110: "LIBUSB错误：操作被中断。请重试！",
    -1111: "LIBUSB错误：内存不足。请检查内存状态！",
    -1112: "LIBUSB错误：不支持该操作。请检查当前操作！",
    -1199: "LIBUSB未知错误。",
}
CHINESE_OTHER = "未知错误!"


def load():
    lib = ctypes.CDLL(LIBRARY_PATH)
    vp = ctypes.c_void_p
    i32 = ctypes.c_int32
    lib.PrtPrinterCreatorA.argtypes = [ctypes.POINTER(vp), ctypes.c_char_p]
    lib.PrtPrinterCreatorW.argtypes = [ctypes.POINTER(vp), ctypes.c_void_p]
    lib.PrtPrinterCreatorS.argtypes = [ctypes.c_char_p]
    lib.PrtPrinterCreatorS.restype = vp
    lib.PrtPrinterDestroy.argtypes = [vp]
    lib.PrtPortOpenA.argtypes = [vp, ctypes.c_char_p]
    lib.PrtPortOpenW.argtypes = [vp, ctypes.c_void_p]
    lib.PrtPortClose.argtypes = [vp]
    lib.PrtWriteData.argtypes = [vp, ctypes.c_char_p, i32]
    lib.PrtReadData.argtypes = [vp, ctypes.c_void_p, i32, ctypes.POINTER(i32)]
    lib.PrtReadDataEOF.argtypes = [vp, ctypes.c_void_p, i32, i32, ctypes.c_uint8, ctypes.c_uint8,
                                   ctypes.POINTER(i32)]
    lib.PrtFormatErrorA.argtypes = [i32, i32, ctypes.c_void_p, i32, i32]
    lib.PrtFormatErrorW.argtypes = [i32, i32, ctypes.c_void_p, i32, i32]
    for name in ("PrtPrinterCreatorA", "PrtPrinterCreatorW", "PrtPrinterDestroy", "PrtPortOpenA",
                 "PrtPortOpenW", "PrtPortClose", "PrtWriteData", "PrtReadData", "PrtReadDataEOF",
                 "PrtFormatErrorA", "PrtFormatErrorW"):
        getattr(lib, name).restype = i32
    return lib


def utf16z(text):
    """A null-terminated UTF-16 buffer in native byte order."""
    data = (text + "\0").encode("utf-16-le" if sys.byteorder == "little" else "utf-16-be")
    return ctypes.create_string_buffer(data, len(data))


class Listener:
    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(4)
        self.sock.settimeout(3)
        self.port_string = "NET,127.0.0.1:%d" % self.sock.getsockname()[1]
        self.connections = []

    def accept(self):
        connection, _ = self.sock.accept()
        connection.settimeout(3)
        self.connections.append(connection)
        return connection

    def close(self):
        for connection in self.connections:
            connection.close()
        self.sock.close()


def receive(connection, count):
    data = b""
    while len(data) < count:
        chunk = connection.recv(count - len(data))
        if not chunk:
            break
        data += chunk
    return data


class Creation(unittest.TestCase):
    def setUp(self):
        self.lib = load()

    def test_model_names(self):
        cases = [(b"RX100", 0), (b"unknown", 0), (b"rx100", -8), (b"Unknown", -8), (b"", -8),
                 (b"NoSuchModel", -8)]
        for name, expected in cases:
            handle = ctypes.c_void_p(1)
            self.assertEqual(self.lib.PrtPrinterCreatorA(ctypes.byref(handle), name), expected, name)
            if expected == 0:
                self.assertTrue(handle.value)
                self.assertEqual(self.lib.PrtPrinterDestroy(handle), 0)
            else:
                self.assertIsNone(handle.value)
        self.assertIsNone(self.lib.PrtPrinterCreatorS(b"rx100"))
        handle = self.lib.PrtPrinterCreatorS(b"RX100")
        self.assertTrue(handle)
        self.assertEqual(self.lib.PrtPrinterDestroy(handle), 0)

    def test_wide_names(self):
        handle = ctypes.c_void_p(1)
        self.assertEqual(self.lib.PrtPrinterCreatorW(ctypes.byref(handle), utf16z("RX100")), 0)
        self.assertEqual(self.lib.PrtPrinterDestroy(handle), 0)
        self.assertEqual(self.lib.PrtPrinterCreatorW(ctypes.byref(handle), utf16z("R" * 32)), -8)
        self.assertIsNone(handle.value)

    def test_null_out_pointer(self):
        self.assertEqual(self.lib.PrtPrinterCreatorA(None, b"RX100"), -1)


class InvalidHandles(unittest.TestCase):
    def test_every_operation_refuses_them(self):
        lib = load()
        untagged = ctypes.create_string_buffer(64)  # zeroed: size tag 0
        buffer = ctypes.create_string_buffer(16)
        for handle in (None, ctypes.addressof(untagged)):
            count = ctypes.c_int32(5)
            self.assertEqual(lib.PrtPortOpenA(handle, b"NET,127.0.0.1"), -6)
            self.assertEqual(lib.PrtPortOpenW(handle, utf16z("NET,127.0.0.1")), -6)
            self.assertEqual(lib.PrtPortClose(handle), -6)
            self.assertEqual(lib.PrtWriteData(handle, b"A", 1), -6)
            self.assertEqual(lib.PrtReadData(handle, buffer, 16, ctypes.byref(count)), -6)
            self.assertEqual(count.value, 0)
            self.assertEqual(lib.PrtReadDataEOF(handle, buffer, 0, 16, 0, 10, ctypes.byref(count)), -6)
            self.assertEqual(lib.PrtPrinterDestroy(handle), -6)


class PortOverTcp(unittest.TestCase):
    def setUp(self):
        self.lib = load()
        self.listener = Listener()
        self.handle = ctypes.c_void_p()
        self.assertEqual(self.lib.PrtPrinterCreatorA(ctypes.byref(self.handle), b"RX100"), 0)

    def tearDown(self):
        self.assertEqual(self.lib.PrtPrinterDestroy(self.handle), 0)
        self.listener.close()

    def test_exchange(self):
        lib, handle = self.lib, self.handle
        self.assertEqual(lib.PrtPortClose(handle), -309)
        self.assertEqual(lib.PrtPortOpenW(handle, utf16z(self.listener.port_string)), 0)
        first = self.listener.accept()

        job = b"! 0 200 200 210 1\r\nPRINT\r\n"
        self.assertEqual(lib.PrtWriteData(handle, job, len(job)), 0)
        self.assertEqual(receive(first, len(job)), job)

        first.sendall(b"\x01\x02A\x03")
        buffer = ctypes.create_string_buffer(32)
        stored = ctypes.c_int32()
        self.assertEqual(lib.PrtReadDataEOF(handle, buffer, 4, 32, 2, 3, ctypes.byref(stored)), 0)
        self.assertEqual(stored.value, 2)
        self.assertEqual(buffer.raw[4:6], b"A\x03")

        first.sendall(b"OK\r\n")
        self.assertEqual(lib.PrtReadDataEOF(handle, buffer, 0, 32, 0, 10, ctypes.byref(stored)), 0)
        self.assertEqual(buffer.raw[:stored.value], b"OK\r\n")

        first.sendall(b"plain")
        received = ctypes.c_int32()
        data = b""
        for _ in range(20):
            self.assertEqual(lib.PrtReadData(handle, buffer, 32, ctypes.byref(received)), 0)
            data += buffer.raw[:received.value]
            if data == b"plain":
                break
        self.assertEqual(data, b"plain")

        # Open again without close: the first connection ends, a second one starts.
        self.assertEqual(lib.PrtPortOpenA(handle, self.listener.port_string.encode()), 0)
        self.assertEqual(first.recv(1), b"")
        second = self.listener.accept()
        self.assertEqual(lib.PrtWriteData(handle, b"X", 1), 0)
        self.assertEqual(receive(second, 1), b"X")

        self.assertEqual(lib.PrtPortClose(handle), 0)
        self.assertEqual(second.recv(1), b"")
        self.assertEqual(lib.PrtPortClose(handle), -309)
        self.assertEqual(lib.PrtWriteData(handle, b"X", 1), -309)


class ErrorTexts(unittest.TestCase):
    def setUp(self):
        self.lib = load()

    def text_a(self, code, language):
        buffer = ctypes.create_string_buffer(512)
        self.assertEqual(self.lib.PrtFormatErrorA(code, language, buffer, 0, 512), 0)
        return buffer.value.decode("gbk")

    def text_w(self, code, language):
        buffer = ctypes.create_string_buffer(1024)
        self.assertEqual(self.lib.PrtFormatErrorW(code, language, buffer, 0, 1024), 0)
        raw = buffer.raw
        end = next(i for i in range(0, len(raw), 2) if raw[i:i + 2] == b"\0\0")
        return raw[:end].decode("utf-16-le" if sys.byteorder == "little" else "utf-16-be")

    def test_every_text_in_both_languages(self):
        for code, text in ENGLISH.items():
            self.assertEqual(self.text_a(code, 9), text, code)
            self.assertEqual(self.text_w(code, 9), text, code)
        for code, text in CHINESE.items():
            self.assertEqual(self.text_a(code, 4), text, code)
            self.assertEqual(self.text_w(code, 4), text, code)
        self.assertEqual(set(ENGLISH), set(CHINESE))

    def test_codes_outside_the_table(self):
        for code in (-5, -303, -1113, -99999):
            self.assertEqual(self.text_a(code, 9), ENGLISH_OTHER)
            self.assertEqual(self.text_w(code, 4), CHINESE_OTHER)

    def test_too_small_buffer(self):
        text = ENGLISH[-309].encode()
        buffer = ctypes.create_string_buffer(b"#" * 80, 80)
        self.assertEqual(self.lib.PrtFormatErrorA(-309, 9, buffer, 0, len(text)), -2)
        self.assertEqual(buffer.raw[:len(text)], b"\0" * len(text))
        self.assertEqual(buffer.raw[len(text):], b"#" * (80 - len(text)))


if __name__ == "__main__":
    LIBRARY_PATH = sys.argv.pop(1)
    unittest.main()
