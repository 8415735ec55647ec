#!/usr/bin/env python3
"""Starts tagsmith-virtual-printer and speaks raw bytes to it over TCP."""
import os
import signal
import socket
import subprocess
import sys
import tempfile
import unittest

PROGRAM = None
PREFIX = b"\x1b\x1c& V1 "


def checksum(block):
    return sum(block[:254]) & 0xFFFF


def sealed(block):
    block = bytearray(block)
    total = checksum(block)
    block[254] = total & 0xFF
    block[255] = total >> 8
    return bytes(block)


def valid(block):
    total = checksum(block)
    return len(block) == 256 and block[0] == 0x78 and block[254] == total & 0xFF \
        and block[255] == total >> 8


class VirtualPrinterOverTcp(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        profile = os.path.join(cls.folder.name, "printer.profile")
        cls.block_file = os.path.join(cls.folder.name, "block.bin")
        cls.transcript = os.path.join(cls.folder.name, "transcript.txt")
        with open(profile, "w") as out:
            out.write("type=VP-RAW\nlanguage=TSPL\nversion=1.2.3\nserial=5230012345\n"
                      "block_file=%s\nblock.1=08\n" % cls.block_file)
        cls.process = subprocess.Popen(
            [PROGRAM, "--listen", "127.0.0.1:0", "--profile", profile,
             "--transcript", cls.transcript],
            stdout=subprocess.PIPE, text=True)
        line = cls.process.stdout.readline().strip()
        assert line.startswith("NET,127.0.0.1:"), line
        cls.port = int(line.rsplit(":", 1)[1])

    @classmethod
    def tearDownClass(cls):
        cls.process.send_signal(signal.SIGTERM)
        cls.exit_code = cls.process.wait(timeout=10)
        cls.folder.cleanup()
        assert cls.exit_code == 0, cls.exit_code

    def exchange(self, request, wanted):
        with socket.create_connection(("127.0.0.1", self.port), timeout=3) as connection:
            connection.sendall(request)
            received = b""
            connection.settimeout(1.0)
            while len(received) < wanted:
                try:
                    chunk = connection.recv(4096)
                except socket.timeout:
                    break
                if not chunk:
                    break
                received += chunk
            return received

    def test_block_read_in_both_forms(self):
        for request in (b"ZZZCR\n", b"\x12\x62"):
            block = self.exchange(request, 256)
            self.assertEqual(len(block), 256)
            self.assertTrue(valid(block), request)
            self.assertEqual(block[1], 0x08)

    def test_block_write_is_read_back_and_saved(self):
        block = bytearray(self.exchange(b"\x12\x62", 256))
        block[1] = 0x0C
        block[2] = 0x05
        block = sealed(block)
        with socket.create_connection(("127.0.0.1", self.port), timeout=3) as connection:
            connection.sendall(b"ZZZCW ")
            connection.sendall(block)
        self.assertEqual(self.exchange(b"ZZZCR\n", 256), block)
        with open(self.block_file, "rb") as saved:
            self.assertEqual(saved.read(), block)

    def test_key_exchange(self):
        self.assertEqual(self.exchange(PREFIX + b'getval "serial_no"\r\n', 11), b"5230012345\0")
        self.assertEqual(self.exchange(PREFIX + b'setval "density" "12"\r\n', 1), b"")
        self.assertEqual(self.exchange(PREFIX + b'getval "density"\r\n', 3), b"12\0")
        self.assertEqual(self.exchange(PREFIX + b'do "reset_printer"\r\n'
                                       + b"ZZZGETVERSION\r\n", 3), b"\x01\x02\x03")

    def test_byte_frame(self):
        frame = PREFIX + b"setkey\r\n" + bytes([1, 0xCB, 0x00, 1, 7])
        self.assertEqual(len(frame), 20)
        self.assertEqual(self.exchange(frame, 1), b"")
        self.assertEqual(self.exchange(PREFIX + b"getkey\r\n" + bytes([1, 0xCB, 0x00, 1]), 1),
                         b"\x07")

    def test_transcript_records_exchanges(self):
        self.exchange(b"ZZZGETSN\r\n", 12)
        with open(self.transcript) as text:
            lines = text.read().splitlines()
        self.assertIn("out serial " + " ".join("%02X" % b for b in b"5230012345\r\n"), lines)


class LinkOptions(unittest.TestCase):
    def test_link_and_answer_time_from_the_command_line(self):
        import time
        process = subprocess.Popen(
            [PROGRAM, "--listen", "127.0.0.1:0", "--link", "serial:9600", "--answer-ms", "40"],
            stdout=subprocess.PIPE, text=True)
        try:
            port = int(process.stdout.readline().strip().rsplit(":", 1)[1])
            with socket.create_connection(("127.0.0.1", port), timeout=3) as connection:
                start = time.monotonic()
                connection.sendall(b"\x12\x62")
                received = b""
                while len(received) < 256:
                    chunk = connection.recv(4096)
                    if not chunk:
                        break
                    received += chunk
                took = time.monotonic() - start
            self.assertTrue(valid(received))
            # 258 bytes at ten bit times each, and the printer's 40 ms.
            self.assertGreaterEqual(took, 0.040 + 258 * 10 / 9600 - 0.001)
        finally:
            process.send_signal(signal.SIGTERM)
            self.assertEqual(process.wait(timeout=10), 0)
            process.stdout.close()

    def test_bad_link_options_are_usage_errors(self):
        for arguments in (["--link", "usb:12"], ["--link", "serial:"], ["--answer-ms", "-1"],
                          ["--answer-ms", "soon"], ["--set", "fault.late_ms=soon"],
                          ["--set", "colour"]):
            result = subprocess.run([PROGRAM, "--listen", "127.0.0.1:0"] + arguments,
                                    capture_output=True, text=True, timeout=10)
            self.assertEqual(result.returncode, 2, arguments)
            self.assertIn(arguments[1], result.stderr)


if __name__ == "__main__":
    PROGRAM = sys.argv.pop(1)
    unittest.main(verbosity=2)
