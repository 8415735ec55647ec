// The text key protocol: one request line per exchange, made of the key request prefix, an
// operation word ("do ", "setval ", "getval "), a quoted key name, arguments and "\r\n".
// Every exchange goes through the protocol-switched operations, so the binding follows
// CurProtocol. Every step stores the code of its open, write or read in LastResult; closes are
// not recorded, so the code of a failed step survives the close that follows it.
//
// Nothing here is locked: only one exchange may be under way at a time (dialogs are modal, a
// download runs one worker).
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>

// The printer's key vocabulary, in table order. The names are sent exactly as written here,
// misspellings included ("configguration_page", "letf_position", "mirron").
// clang-format off
#define PRINTER_KEY_NAMES(X)                                                                     \
    X(calibrate_sensor) X(factory_default) X(reset_printer) X(print_test_page)                   \
    X(configguration_page) X(tph_test_page) X(dump_text) X(dfu) X(update_firmware)               \
    X(graph_sensor) X(download) X(delete) X(print) X(font_download_quick) X(wifi_default)        \
    X(wifi_read_params) X(wifi_update_params) X(wifi_scan) X(com_baud) X(com_flow)               \
    X(com_wordlength) X(com_stopbits) X(com_parity) X(bt_baud) X(bt_name) X(bt_pwd) X(bt_mac)    \
    X(eth_dhcp) X(eth_ip) X(eth_mask) X(eth_gateway) X(eth_mac) X(wlan_ssid) X(wlan_encry)       \
    X(wlan_key) X(wlan_dhcp) X(wlan_ip) X(wlan_mask) X(wlan_gateway) X(wlan_mac) X(dpi) X(dpl)   \
    X(heat_adj) X(density) X(speed) X(sw_ribbon) X(sw_cutter) X(sw_peeloff) X(pwm)               \
    X(dis_of_tearoff) X(dis_of_thermal) X(year) X(month) X(date) X(hour) X(minute) X(second)     \
    X(lcd_language) X(lcd_pwd) X(darkness) X(print_speed) X(label_width) X(control_codes)        \
    X(column_offset) X(row_offset) X(control_prefix) X(format_prefix) X(delimiter_char)          \
    X(label_top) X(letf_position) X(print_width) X(ppl) X(unit) X(media_sensor) X(paper_width)   \
    X(paper_height) X(reference_x) X(reference_y) X(offset) X(shift_x) X(shift_y) X(code_page)   \
    X(country_code) X(max_length) X(print_mode) X(version) X(serial_no) X(mileage_reset)         \
    X(mileage) X(cutter_cnt_reset) X(cutter_cnt) X(cut_piece) X(direction) X(mirron)             \
    X(reprint_after_error) X(media_power_up) X(head_close) X(tear_off) X(printer_status)         \
    X(print_method) X(sensor_select) X(heat_sw) X(speed_sw) X(top_of_form_backup)                \
    X(calibration_paper_len) X(calibration_gap_len) X(fonts) X(userfont_download) X(bitmaps)     \
    X(labels) X(autoform) X(autoform_switch) X(use_capacity) X(remain_capacity)                  \
    X(use_capacity_ram) X(remain_capacity_ram) X(lcd_logo_capacity) X(lcd_mcu_ver)               \
    X(lcd_osd_ver) X(platenin_locat) X(platenin_enter_pause) X(font_language) X(wifi_version)    \
    X(wifi_mac) X(wifi_mode) X(wifi_name) X(wifi_password) X(wifi_dhcp) X(wifi_ip)               \
    X(wifi_ap_channel) X(wifi_sta_name) X(wifi_sta_password) X(wifi_sta_ip) X(wifi_sta_auth)     \
    X(wifi_sta_encry) X(wifi_wep_keyid) X(wifi_ap_name) X(wifi_ap_ip) X(wifi_ap_auth)            \
    X(wifi_ap_password) X(arabic_mode) X(factory_produce_time) X(pack_length)
// clang-format on

// Key constants, each with its enclosing double quotes: Key_density is "\"density\"".
#define PRINTER_KEY_CONSTANT(name) inline constexpr const char* Key_##name = "\"" #name "\"";
PRINTER_KEY_NAMES(PRINTER_KEY_CONSTANT)
#undef PRINTER_KEY_CONSTANT

#define PRINTER_KEY_COUNT_ONE(name) +1
inline constexpr int KeyNameCount = 0 PRINTER_KEY_NAMES(PRINTER_KEY_COUNT_ONE);
#undef PRINTER_KEY_COUNT_ONE
static_assert(KeyNameCount == 143, "the printer's key vocabulary has 143 names");

#define PRINTER_KEY_TABLE_ENTRY(name) "\"" #name "\"",
inline constexpr std::array<const char*, KeyNameCount> KeyNameTable = {PRINTER_KEY_NAMES(PRINTER_KEY_TABLE_ENTRY)};
#undef PRINTER_KEY_TABLE_ENTRY

// The bytes 1B 1C and "& V1 " that start every key request and byte frame.
inline constexpr char KeyRequestPrefix[] = "\x1B\x1C& V1 ";
inline constexpr int KeyRequestPrefixLength = 7;
inline constexpr char KeyLineEnd[] = "\r\n";
inline constexpr char KeyOperationDo[] = "do ";
inline constexpr char KeyOperationSetVal[] = "setval ";
inline constexpr char KeyOperationGetVal[] = "getval ";

// Pause between a request and the read of its reply.
inline constexpr int KeyReplyPauseMs = 50;
// Buffer of a text reply.
inline constexpr int KeyReplyBufferSize = 512;

// Text for the printer: converted to the ANSI code page, characters it cannot hold become "?".
QByteArray KeyTextBytes(const QString& text);

// The request lines, byte for byte (pure; the exchanges below send exactly these).
QByteArray KeyRequestDo(const QString& key);
QByteArray KeyRequestDoQuoted(const QString& key, const QString& text);
QByteArray KeyRequestDoArgs(const QString& key, const QString& word, const QString& text);
// lowerCase: ASCII letters of the value are lower-cased before the conversion, so bytes of
// multi-byte characters are never touched.
QByteArray KeyRequestSetVal(const QString& key, const QString& value, bool lowerCase);
QByteArray KeyRequestGetVal(const QString& key);

// The text of a reply: every non-zero byte of the stored count, each as the character of the
// same code (0 to 255); empty when the read answered an error. A count outside 0..size is
// clamped; a null data pointer gives empty text.
QString KeyReplyText(const uint8_t* data, int32_t size, int32_t stored, int32_t readResult);

// Protocol-switched open of CurPortString; true for 0 and 5. Otherwise shows the open error in
// words (the port, the cause, the code in brackets) and answers false.
bool OpenPrinterPort();
// The same open without a message, for a thread without windows: result holds the open's code.
bool OpenPrinterPortSilently(int32_t& result);
// Protocol-switched close, then the release step (the printer object stays usable).
void ClosePrinterPort();

// do key: opens the port, writes, closes. -1 when the write failed, else 0; a failed open has
// been shown already and answers 0 without sending anything.
int KeyDo(const QString& key);
// As KeyDo, but the port stays open for the caller's following writes.
int KeyDoOpen(const QString& key);
// do key "text"; the port stays open.
int KeyDoQuoted(const QString& key, const QString& text);
// do key word "text" (word is itself a quoted key constant such as Key_bitmaps); port stays open.
int KeyDoArgs(const QString& key, const QString& word, const QString& text);
// setval key "value" on the port the caller has opened; -1 when the write failed, else 0.
int KeySetVal(const QString& key, const QString& value);
int KeySetValLower(const QString& key, const QString& value);
// getval key on the port the caller has opened, then 50 ms and a read up to a zero byte.
// The reply text, empty when the read failed (also when bytes had arrived). With an empty key
// nothing is sent: it only waits and reads (the poll for a printer's "OK" after a do).
QString KeyGetVal(const QString& key);
void KeyGetVal(const QString& key, QString& value);
// getval key with a raw reply: opens the port, sends, waits 50 ms, one plain read of at most
// length bytes into buffer, closes. The bytes received (0 or more); -1 when the request could
// not be written or the read failed; 0 when the open failed (shown already); -1 at once for a
// null buffer or a negative length.
int KeyGetBytes(const QString& key, void* buffer, int length);

// Port holding for downloads: AcquirePort opens the port (only 0 counts as success) unless it
// is held already; ReleasePort closes a held port (no release step) and clears the flag.
bool AcquirePort();
void ReleasePort();
// Whether AcquirePort holds the port.
bool PortHeld();
