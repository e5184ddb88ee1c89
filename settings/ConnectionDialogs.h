#pragma once
// The serial and TCP connection dialogs of the device editor: each opens over the current
// settings, checks its input and completes with a whole record on "Done", or with none on
// "Cancel". The serial dialog can take its port from the serial ports the main service sees.

#include "core/app/Localization.h"
#include "core/model/DeviceRecords.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

// "COM" and digits (case-sensitive).
bool isComPortName(const QString& text);
// "/dev/tty" and anything after it.
bool isTtyPortName(const QString& text);
bool isComPortValid(const QString& text);
// Four dot-separated groups of one to three digits, each within 0..255 (leading zeros allowed).
bool isIpv4Valid(const QString& text);
// A valid address with the leading zeros of each group dropped ("010.0.0.1" → "10.0.0.1"), so
// that no reader takes a group for an octal number; any other text as it is.
QString canonicalIpv4(const QString& text);

// The serial dialog's choices, in the order they are offered.
QList<qint64> serialBaudRates();
QList<qint64> serialDataBits();
QList<ParityType> serialParities();
QList<double> serialStopBits();

struct SerialSettingsForm {
    std::optional<QString> port;
    std::optional<qint64> baudRate;
    std::optional<qint64> dataBits;
    std::optional<double> stopBits;
    std::optional<ParityType> parity;

    // The given settings, else 8 data bits, 1 stop bit and no parity with port and baud rate empty.
    static SerialSettingsForm of(const std::optional<SerialSettings>& settings);
    // The record when the port is valid and every choice is made.
    std::optional<SerialSettings> toSettings() const;
};

struct TcpSettingsForm {
    static constexpr qint64 kDefaultPort = 502;

    std::optional<QString> ip;
    std::optional<qint64> port;

    // The given settings, else no address and port 502.
    static TcpSettingsForm of(const std::optional<TcpSettings>& settings);
    bool isPortValid() const;
    // The record (its address without leading zeros) when the address and the port are valid.
    std::optional<TcpSettings> toSettings() const;
};

// Lists the serial ports of the main service; any failure gives the empty list.
using SerialPortScan = std::function<QCoro::Task<QList<SerialPortInfo>>()>;

// The serial dialog over the current settings, titled with the caller's title. The scan
// (the main service's by default) runs when the Port field's search button is pressed.
QCoro::Task<std::optional<SerialSettings>> openSerialSettingsDialog(QWidget* context,
                                                                    std::optional<SerialSettings> current,
                                                                    LocalText title, SerialPortScan scan = {});
// The TCP dialog over the current settings, titled "TCP/IP".
QCoro::Task<std::optional<TcpSettings>> openTcpSettingsDialog(QWidget* context, std::optional<TcpSettings> current);

// Scans the serial ports and, when there are any, lets the user pick one in the "Available
// port" dialog: the chosen port's path, or none (no port, the context gone, or Escape).
QCoro::Task<std::optional<QString>> pickAvailablePort(QWidget* context, SerialPortScan scan);
