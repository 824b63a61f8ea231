#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/ from cases of the unit tests."""
import os

here = os.path.dirname(os.path.abspath(__file__))


def seeds(target, cases):
    folder = os.path.join(here, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    for name, data in cases.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


# Brick replies: per read a tag (0x80 | code index: a command was sent first),
# a length and the bytes; the codes in the order of fuzz_brick_reply.cpp.
OPEN, READ, BATTERY, NAME, CLOSE, DEVICE, CONTROL, FIRMWARE, START, STOP = range(10)


def read(code, hexbytes, sent=True):
    data = bytes.fromhex(hexbytes)
    return bytes([(0x80 | code) if sent else 0, len(data)]) + data


seeds("fuzz_brick_reply", {
    "battery": read(BATTERY, "020b001c20"),
    "battery-split": read(BATTERY, "020b00") + read(BATTERY, "1c20", sent=False),
    "program-name": read(NAME, "021100" "4175746f2e72786500000000000000000000000000"),
    "device-info": read(DEVICE, "029b00" "4a5256343234320000000000000000" "00165301020300" "05000000" "20cb0000"),
    "firmware": read(FIRMWARE, "028800" "7c011d01"),
    "config-file": read(OPEN, "028000" "03" "05000000") + read(READ, "028200" "03" "0500" "4472697665")
                   + read(CLOSE, "02840003"),
    "read-in-pieces": read(OPEN, "028000" "03" "03000000") + read(READ, "028200" "03") + read(READ, "0300", sent=False)
                      + read(READ, "414243", sent=False),
    "two-run-together": read(CONTROL, "020900" "020900"),
    "started": read(START, "020000") + read(STOP, "0201ec"),
})

# Match files: a byte of field allocation (fields in bits 0-2, field in 3-5), then the file.
header = b"Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2\r\n"
seeds("fuzz_match_file", {
    "spreadsheet": b"\x01" + header + b"1,7,23,456,1234\r\n2,12,34,56,78\r\n5,1+2+3,1+2+3,4+5+6,4+5+6\r\n",
    "eight-columns": b"\x01Match,Red Team 1,Red Team 2,Blue Team 1,Blue Team 2,Match Type,Red Team 3,Blue Team 3\n"
                     b"1,1,2,3,4,2,5,6\n",
    "bar-file": b"\x01" + b"1|Match Type|Number|RED 1|RED 2|RED 3|BLUE 1|BLUE 2|BLUE 3|Field|\n"
                b"1|1|1|0011|0022|0|0033|0044|0|1|\n1|3|3|0001|0002|0003|0004|0005|0006|1|\n",
    "quoted": b"\x01\"Match\",\"Red Team 1\",\"Red Team 2\",\"Blue Team 1\",\"Blue Team 2\"\r\n"
              b"\"x\"\"y\",\"0001\",\"0002\",\"0003\",\"0004\"\r\n\"1\",\"\"\"qq\"\"\",\"\",\"a,bc\",\"0005\"\r\n",
    "config-block": b"\x01MajorVersion 1\r\nAutonomousPeriod 20\r\nTeleopPeriod 100\r\nEndOfMatchWarning 15\r\n"
                    b"Password   field 7 \r\nEndConfig\r\n" + header + b"1,1,2,3,4\r\n",
    "three-fields": bytes([3 | (1 << 3)]) + header + b"1,1,2,3,4\r\n2,5,6,7,8\r\n3,9,10,11,12\r\n4,13,14,15,16\r\n",
    "stops-at-bad-line": b"\x01" + header + b"1,2,3,4,5\r\n7,8\r\n9,1,2,3,4\r\n",
})

config = (b"MajorVersion 3\nMinorVersion: 7\nTelepPeriod 100\nEndOfMatchWarning 0\nPauseBetweenPeriods 0\n"
          b"Password:   a  phrase here \nMessageKey 11, 22\nIPAddr: 192.168.5.6\nFTPport 2121\n"
          b"MessagePort 5005\nEndConfig\nnext line\n")
seeds("fuzz_scoring_config", {
    "whole-block": b"\x00" + config,
    "short-reads": b"\x05" + config,
    "periods": b"\x00AutonomousPeriod: 45\r\nAutonomousPeriod 4000\r\nautonomousperiod,-5\r\nAutonomousPeriod 12s\r\n",
    "unknown-key": b"\x00FTPport 21\nColour red\nMessagePort 9\n",
    "empty-line": b"\x00MinorVersion 1\r\n\r\nMessagePort 9\r\n",
})

seeds("fuzz_text_lines", {
    "crlf": b"\x00\x40" + header + b"1,2,3,4,5\r\n",
    "mixed-ends": b"\x03\x10a\r\nb\n\r\nc\r\rd\ne",
    "too-long": b"\x01\x04abcd\r\nabcde\nx",
    "no-final-end": b"\x07\x08last\r",
})


def wsetting(ssid, key, authentication, encryption, connection, index):
    return (b"Wireless Network Settings\r\n\r\nPrint this document and store it in a safe place for future "
            b"reference.  You may need these settings to add additional computers and devices to your network."
            b"\r\n\r\n\r\nWireless Settings\r\n\r\nNetwork Name (SSID): " + ssid
            + b"\r\nNetwork Key (WEP/WPA Key): " + key + b"\r\nKey Provided Automatically (802.1x): 0\r\n"
            b"Network Authentication Type: " + authentication + b"\r\nData Encryption Type: " + encryption
            + b"\r\nConnection Type: " + connection + b"\r\nKey Index: " + index + b"\r\n\r\n"
            b"To enable File and Printer Sharing on this computer, run the Network Setup Wizard.\r\n\r\n"
            b"To set up your Internet connection, follow the instructions from your Internet Service Provider "
            b"(ISP).\r\n")


# The first byte: bit 0 the secondary role, bit 1 Settings.xml.
seeds("fuzz_wifi_settings", {
    "wpa2-primary": b"\x00" + wsetting(b"field", b"ab" * 32, b"WPA2PSK", b"AES", b"ESS", b"1"),
    "wep-adhoc": b"\x01" + wsetting(b"lab", b"12345", b"Shared", b"WEP", b"IBSS", b"3"),
    "open": b"\x01" + wsetting(b"caf\xe9", b"", b"Open", b"Disabled", b"ESS", b"7"),
    "later-line-wins": b"\x01Network Name (SSID): first\r\nNetwork Name (SSID): second\n",
    "xml": b"\x03<settings>\r\nWirelessSSID=\"lab\"\r\nWirelessPassword=\"secret pass\"\r\n",
})

# Match log rows: position, 19 statistics bytes, then NUL-separated texts.
stats = bytes(range(19))
seeds("fuzz_match_log", {
    "plain": b"\x01" + stats + b"Q12\0Auto 30\0Teleop 120\0Played\x000042\0Drive\0Auto.rxe\0V1.2\0ok",
    "markup": b"\x02" + stats + b"<b>1</b>\0\0\0\0\"42\"\0<script>x</script>\0a&b\0\0</td>",
    "formula": b"\x03" + stats + b"=1+2\0+A1\0-3\0@SUM(A1)\0\t42\0=cmd|' /C calc'!A0\0\0\0",
})

# Discovery datagrams: a byte (bit 0: the socket is bound to the wildcard), then the datagram.
seeds("fuzz_announcement", {
    "crlf": b"\x00NXT0042\r\n00:04:A3:12:34:56\r\nA\r\n",
    "lf-only": b"\x01NXT0042\n 00:04:A3:12:34:56 ",
    "exclusive": b"\x00NXT1\nm\nE:10.0.0.9",
    "in-use": b"\x00NXT1\nm\nU:10.0.0.5",
    "not-responding": b"\x01NXT1\nm\nOL",
    "big-number": b"\x00NXT99999999999999\nm",
    "nul": b"\x00NXT5\nm\nE:1\x00junk\n",
    "request": b"\x00D",
})

# Module pages: a byte picking the page (0 exclusive use, 1 device page, 2 partial information).
device_page = (b'"status":"In Use","version":"V2.10/2012-05-14","hostname":"JRV4242","dhcpchecked":"checked",'
               b'"ip":"10.0.0.42","gw":"10.0.0.1","subnet":"255.255.255.0","dns1":"","dns2":"8.8.8.8",'
               b'"mac":"00:16:53:0A:0B:0C","activeNetwork":"primary",'
               b'"primaryNetwork":{"ssid":"FIELD","encryption":"WPA2"},'
               b'"secondaryNetwork":{"ssid":"PITS","encryption":"WPA"},'
               b'"otherNetwork":{"ssid":"","encryption":"None"},"connections_from":"10.0.0.2",'
               b'"messageStats":{"nAutonomous":"5","nAutonomousWait":"2","nTeleOp":"30","nTeleOpWait":"4",'
               b'"nRecv":"60","nBytesRecv":"1300","nSent":"20","nBytesSent":"100"},'
               b'"usbDeviceStatus":"NXT Attached","lastError":" Bad thing ","BatteryVoltage":"12.1",'
               b'"USBVoltage":"5.02","client_ip":"10.0.0.2","unknownKey":"x"')
seeds("fuzz_module_pages", {
    "acquired": b"\x00Exclusive use successfully acquired",
    "held": b"\x00Exclusive use already held by 10.0.0.9",
    "refused": b"\x00Invalid Password",
    "device-page": b"\x01" + device_page,
    "version": b'\x01"version":"V1.23/2009"',
    "partial": b"\x021;2;3;4;5;6;7;8;NXT Attached; Oops ;12.1;5.0;11;12;13;14;7.5;3.3;extra",
    "partial-shifted": b"\x021;2;3;4;5;6;7;8;NXT Attached;;12.1;5.0;11;12;13;14;7.5;3.3",
    # Found by fuzzing: counters that add up past 32 bits in the message total.
    "finding-counter-overflow": b"\x022147483647;1",
})
