#pragma once
// The Model page: every device model on a card (the user's own first, then the models the main
// service ships, which are read-only), and the model editor through which user models are added
// and changed, with their registers. A model that devices use is not deleted.

#include "core/app/Localization.h"
#include "core/model/DeviceRecords.h"
#include "settings/SettingsChanges.h"

#include <QFrame>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class CardGrid;
class QAbstractButton;
class QLabel;

// The repository's model changes. Add and update log "AddModelError: " / "UpdateModelError: "
// and the failure, then pass DbErrorCode::conflict on and every other failure as
// DbErrorCode::unknownError; delete passes its failure on without a log line. An update given
// the stored model its editor started from is refused (conflict) when the model changed meanwhile.
QCoro::Task<DeviceModel> addModel(DeviceModel model);
QCoro::Task<DeviceModel> updateModel(DeviceModel model, std::optional<DeviceModel> expected = std::nullopt);
QCoro::Task<void> deleteModel(QString id);

// "This model is used by <n> devices and cannot be deleted." in the current language.
Tr3Text modelInUseMessage(int devices);

struct ModelEditorForm {
    QString id;
    std::optional<ProtocolType> protocol;
    std::optional<QString> icon;
    QString name;
    QString vendor;
    std::optional<ModelType> type;
    std::optional<bool> isSwap;
    std::optional<qint64> timeout;
    std::optional<qint64> delayScanInterval;
    QList<Register> registers;

    static ModelEditorForm init(const std::optional<DeviceModel>& model);
    bool isNameValid() const;
    bool isVendorValid() const;
    // At least one register, each with an address in 0..65535.
    bool registersValid() const;
    // The model when every rule holds: id "" for a new one, modbusRTU without a protocol.
    std::optional<DeviceModel> toModel() const;

    // The configured parameter names less one entry for each register's parameter.
    QStringList paramSuggestions(const QStringList& symbols) const;
    // The parameters of the registers, in order.
    QStringList namesInUse() const;
    // The first register with the parameter takes the new one's place.
    void replaceRegister(const QString& param, const Register& reg);
    // Every register with the parameter leaves the list.
    void removeRegister(const QString& param);
};

// "Ua (V)": the parameter, and the unit in brackets when the register has one.
QString registerRowText(const Register& reg);

// Opens the model editor (not closed by a tap outside): the model on a valid Save, none on Cancel.
QCoro::Task<std::optional<DeviceModel>> openModelEditor(QWidget* context, LocalText title,
                                                        std::optional<DeviceModel> model = std::nullopt);

class ModelCard : public QFrame {
    Q_OBJECT
public:
    // A default model gets no callbacks, so neither button.
    ModelCard(DeviceModel model, std::function<void(const DeviceModel&)> onEdit,
              std::function<void(const DeviceModel&)> onDelete, QWidget* parent = nullptr);

    const DeviceModel& model() const { return m_model; }
    bool showsAllParams() const { return m_showAll; }
    // The texts of the rows, top to bottom ("Type: ...", "Vendor: ...", ..., "Parameter: a, b").
    QStringList rowTexts() const;
    QAbstractButton* viewAllLink() const { return m_viewAll; }
    QAbstractButton* editButton() const { return m_edit; }
    QAbstractButton* deleteButton() const { return m_delete; }

private:
    void build();

    DeviceModel m_model;
    std::function<void(const DeviceModel&)> m_onEdit;
    std::function<void(const DeviceModel&)> m_onDelete;
    bool m_showAll = false;
    QList<QLabel*> m_rows;
    QAbstractButton* m_viewAll = nullptr;
    QAbstractButton* m_edit = nullptr;
    QAbstractButton* m_delete = nullptr;
};

class ModelsPage : public QWidget {
    Q_OBJECT
public:
    explicit ModelsPage(QWidget* parent = nullptr);

    void refresh();
    // The flows run one after another; update and delete act on the model the repository holds
    // now under the model's id.
    void addModelFlow();
    void updateModelFlow(const DeviceModel& model);
    void deleteModelFlow(const DeviceModel& model);

    QList<ModelCard*> cards() const;
    CardGrid* grid() const { return m_grid; }

private:
    RecordChangeFlows<DeviceModel> m_flows;
    CardGrid* m_grid = nullptr;
};

// Registers the models pane of the settings page.
void registerModelsPage();
