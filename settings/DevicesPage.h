#pragma once
// The Device page: every device of the installation on a card (its model, connection, address,
// store interval and parameters, and its current values on demand), and the add, update and
// delete flows through the device editor and the configuration repository.

#include "core/model/DeviceRecords.h"
#include "core/model/ValueRecords.h"
#include "settings/SettingsChanges.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class CardGrid;
class QAbstractButton;
class QLabel;

// The repository's device changes with their log lines ("AddDeviceError: " and so on, followed
// by the failure). Add and update pass DbErrorCode::conflict on and turn every other failure
// into DbErrorCode::unknownError; delete passes its failure on. An update given the stored
// device its editor started from is refused (conflict) when the device changed meanwhile.
QCoro::Task<Device> addDevice(Device device);
QCoro::Task<Device> updateDevice(Device device, std::optional<Device> expected = std::nullopt);
QCoro::Task<void> deleteDevice(QString id);

// One line per value, in the reply's order: name, ": ", the number written in its shortest
// form (230.0, 0.25, 1e+21, NaN, Infinity) and "\n".
QString deviceValuesText(const LiveValueRecord& record);

// Reads the current values of a device's parameters (the main service's read by default).
using DeviceValueReader = std::function<QCoro::Task<LiveValueRecord>(qint64 deviceId, QStringList params)>;

class DeviceCard : public QFrame {
    Q_OBJECT
public:
    DeviceCard(Device device, std::function<void(const Device&)> onEdit, std::function<void(const Device&)> onDelete,
               std::function<void(const Device&)> onReadValues, QWidget* parent = nullptr);

    const Device& device() const { return m_device; }
    // The device's model exists and has a register for every parameter of the device.
    bool isValid() const { return m_valid; }
    bool showsAllParams() const { return m_showAll; }
    // The parameter names on chips now.
    QStringList shownParams() const;
    QAbstractButton* viewAllLink() const { return m_viewAll; }
    QAbstractButton* readValuesButton() const { return m_read; }
    QAbstractButton* editButton() const { return m_edit; }
    QAbstractButton* deleteButton() const { return m_delete; }
    QWidget* header() const { return m_header; }
    // The texts of the card's rows ("Model: Meter", "Address: 3", ...), top to bottom.
    QStringList rowTexts() const;

private:
    void build();

    Device m_device;
    std::function<void(const Device&)> m_onEdit;
    std::function<void(const Device&)> m_onDelete;
    std::function<void(const Device&)> m_onRead;
    bool m_valid = false;
    bool m_showAll = false;
    QWidget* m_header = nullptr;
    QWidget* m_chips = nullptr;
    QAbstractButton* m_viewAll = nullptr;
    QAbstractButton* m_read = nullptr;
    QAbstractButton* m_edit = nullptr;
    QAbstractButton* m_delete = nullptr;
    QList<QLabel*> m_rows;
};

// A device on one row of a list: its icon, name, "|" and "Database ID: <id>", and "Type: ..."
// below (the device access list of a remote user).
class DeviceSummaryRow : public QFrame {
    Q_OBJECT
public:
    explicit DeviceSummaryRow(const Device& device, QWidget* parent = nullptr);
    QString titleText() const;
    QString subtitleText() const;

private:
    QLabel* m_title;
    QLabel* m_subtitle;
};

class DevicesPage : public QWidget {
    Q_OBJECT
public:
    explicit DevicesPage(QWidget* parent = nullptr);

    void refresh();
    // The flows run one after another; update and delete act on the device the repository
    // holds now under the device's id.
    void addDeviceFlow();
    void updateDeviceFlow(const Device& device);
    void deleteDeviceFlow(const Device& device);
    void readDeviceValues(const Device& device);

    QList<DeviceCard*> cards() const;
    CardGrid* grid() const { return m_grid; }
    // Tests read the values from a fake service.
    void setValueReader(DeviceValueReader reader) { m_reader = std::move(reader); }

private:
    RecordChangeFlows<Device> m_flows;
    CardGrid* m_grid = nullptr;
    DeviceValueReader m_reader;
};

// Registers the devices pane of the settings page.
void registerDevicesPage();
