/*
 * Shows the configured devices as a grid of cards and runs the add, update, delete and read-values
 * actions started from them. The page builds cards from the repository's devices and rebuilds the
 * whole grid when the devices or models it follows change, so a card never updates itself from the
 * repository. A card looks its model up while building and passes clicks to callbacks, which lead
 * back to the page's flows. Those flows get their editor, storage calls and texts from one setup
 * object and end in the free functions that call the repository and log failures. Work that waits
 * runs in coroutines holding guarded pointers, because the page may be destroyed before an answer
 * comes.
 */
#include "settings/DevicesPage.h"

#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Options.h"
#include "core/service/ApiError.h"
#include "core/service/BackendOperations.h"
#include "settings/CardGrid.h"
#include "settings/DeviceEditor.h"
#include "settings/SettingsChanges.h"
#include "settings/SettingsSections.h"
#include "settings/TextLabels.h"
#include "shell/GateController.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/Toast.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace {
// The grid receives this one height for its cards, which is why a card puts its rows in a
// ScrollPanel: a long parameter list scrolls inside the card.
constexpr int kCardHeight = 432;
constexpr int kCollapsedParams = 5;
const QColor kInvalidRed(198, 40, 40);

// The argument order is Chinese, Vietnamese, English; the literals are read as UTF-8, so this
// source has to stay saved in that encoding.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

LocalText unknownText() { return t("未知", "Không xác định", "Unknown"); }

QLabel* textLabel(LocalText text, const AppTextStyle& style, QWidget* parent) {
    return plainTextLabel(std::move(text), style, parent, LabelWrap::words);
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: rgb(224,224,224);"));
    line->setFixedHeight(1);
    return line;
}

// A row of chips that wraps to as many lines as its width needs.
class ChipFlow : public QWidget {
public:
    explicit ChipFlow(QWidget* parent) : QWidget(parent) {}
    // Takes the chip over as a child but does not position it; positions are set by the next
    // resize event.
    void add(QWidget* chip) {
        chip->setParent(this);
        m_items << chip;
    }
    // Tells the enclosing layout to ask for a height that fits the width it grants; without it the
    // flow would be sized from the fixed hint below and further lines could be cut off.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    // The hint assumes a width of 200, which is only a starting point until the layout supplies
    // the real one.
    QSize sizeHint() const override { return {200, heightForWidth(200)}; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // Serves both measuring and placing, so the reported height and the real positions cannot
    // drift apart. With width 200 and chips 90, 90 and 60 wide, all 28 high, the first two sit at
    // x 0 and 98; the third would end at 196 + 60 = 256, so it moves to y 28 + 8 = 36 and the
    // result is 36 + 28 = 64. Without chips the result is 0.
    int arrange(int width, bool place) const {
        int x = 0, y = 0, lineHeight = 0;
        for (QWidget* item : m_items) {
            const QSize size = item->sizeHint();
            // The x > 0 test keeps a chip wider than the whole flow on its current line; otherwise
            // it would wrap from an empty line and leave a gap above itself.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += lineHeight + 8;
                lineHeight = 0;
            }
            if (place) item->setGeometry(x, y, size.width(), size.height());
            x += size.width() + 8;
            // The tallest chip of a line sets where the next line starts, so chips of different
            // heights do not overlap.
            lineHeight = std::max(lineHeight, size.height());
        }
        return y + lineHeight;
    }
    QList<QWidget*> m_items;
};

// The "Value" dialog: the text in a scrollable column and "Done"; it does not wait.
void showValuesDialog(QWidget* context, const LocalText& buttonText, const QString& text, const LocalText& title) {
    // The texts are captured by value because the builder is moved into a coroutine and can run
    // after this function has returned.
    AppDialogBuilder<bool> builder = [buttonText, text, title](QWidget* where, AppDialogCloser<bool> closer) {
        auto* dialog = new ContentDialog(where);
        dialog->setObjectName(QStringLiteral("deviceValuesDialog"));
        dialog->setTitle(title);
        auto* label = textLabel(text, appThemeOf(where).darkBodyStyle(), nullptr);
        label->setObjectName(QStringLiteral("deviceValuesText"));
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        dialog->body()->addWidget(new ScrollPanel(label));
        auto* done = new PrimaryButton(buttonText, std::nullopt, [closer] { closer.close(true); }, dialog);
        done->setObjectName(QStringLiteral("deviceValuesDone"));
        dialog->actions()->addStretch(1);
        dialog->actions()->addWidget(done);
        return dialog;
    };
    // The pointer and builder are passed as parameters, not captured: parameters are kept in the
    // coroutine frame, while the temporary lambda and its captures are gone once this statement
    // ends.
    [](QPointer<QWidget> where, AppDialogBuilder<bool> builder) -> QCoro::Task<> {
        if (!where) co_return;
        co_await showAppDialog<bool>(where, std::move(builder), true);
    }(QPointer<QWidget>(context), std::move(builder));
}
}  // namespace

QCoro::Task<Device> addDevice(Device device) {
    return loggedChange(configRepository->addDevice(std::move(device)), QStringLiteral("AddDeviceError: "));
}

// The expected device goes to the repository unchanged; an empty one, the default, means the
// caller supplies no earlier state to compare with.
QCoro::Task<Device> updateDevice(Device device, std::optional<Device> expected) {
    return loggedChange(configRepository->updateDevice(std::move(device), std::move(expected)),
                        QStringLiteral("UpdateDeviceError: "));
}

// Awaits inside the try block so that a failure arriving with the answer is logged too, then
// rethrows it so the caller still learns that the deletion failed.
QCoro::Task<void> deleteDevice(QString id) {
    try {
        co_await configRepository->deleteDevice(std::move(id));
    } catch (...) {
        writeLog(QStringLiteral("DeleteDeviceError: ") + failureText(std::current_exception()));
        throw;
    }
}

// Each line ends in a newline, the last one included, so two values 230.0 and 0.25 named A and B
// give "A: 230.0\nB: 0.25\n"; a record without data gives an empty string.
QString deviceValuesText(const LiveValueRecord& record) {
    QString text;
    for (const auto& [name, value] : record.data) text += name.text() + QStringLiteral(": ") + shortestRealText(value) + u'\n';
    return text;
}

// ---- DeviceCard ----

DeviceCard::DeviceCard(Device device, std::function<void(const Device&)> onEdit,
                       std::function<void(const Device&)> onDelete, std::function<void(const Device&)> onReadValues,
                       QWidget* parent)
    : QFrame(parent),
      m_device(std::move(device)),
      m_onEdit(std::move(onEdit)),
      m_onDelete(std::move(onDelete)),
      m_onRead(std::move(onReadValues)) {
    setObjectName(QStringLiteral("deviceCard"));
    // The selector names the object so that the border and white background stay on the card and
    // are not inherited by the frames and labels inside it.
    setStyleSheet(QStringLiteral("#deviceCard { background: white; border: 1px solid rgb(224,224,224); border-radius: 4px; }"));
    build();
    // A language change rebuilds the card instead of editing its labels. The choice to show all
    // parameters survives because it is a member that build() reads but does not reset.
    whenLanguageChanges(this, [this] { build(); });
}

// A collapsed card with seven parameters returns the first five; mid() returns the whole list when
// it is shorter than the limit, so no length check is needed.
QStringList DeviceCard::shownParams() const {
    return m_showAll ? m_device.params : m_device.params.mid(0, kCollapsedParams);
}

// Reads the labels in the order build() appended them, so a new row must be added to m_rows at its
// visual position. The device name and the chips are not part of the list.
QStringList DeviceCard::rowTexts() const {
    QStringList out;
    for (const QLabel* label : m_rows) out << label->text();
    return out;
}

// Builds the card's content from m_device, the current model and m_showAll. It runs from the
// constructor, after a language change and after the parameter link is clicked, so it has to cope
// with a layout from an earlier run.
void DeviceCard::build() {
    if (QLayout* old = layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // deleteLater() acts only once control is back in the event loop, so the widget is
                // hidden now to keep it from showing alongside its replacement.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // A widget holds one layout at a time; with the old one still installed, the new
        // QVBoxLayout below would not be accepted.
        delete old;
    }
    m_rows.clear();
    // These buttons exist only under some conditions or are created further down, so the pointers
    // are cleared first; the accessors then return null for a button this run does not create.
    m_viewAll = m_read = m_edit = m_delete = nullptr;
    const AppTheme& theme = appThemeOf(this);
    const std::optional<DeviceModel> model =
        configRepository.isSet() ? findModelOfDevice(*configRepository, m_device) : std::nullopt;
    // The filter keeps the parameters the model knows, so equal sizes mean that nothing was
    // dropped: six parameters of which the model knows five compare 5 with 6 and make the device
    // invalid. A device with a model and no parameters is valid, and one without a model is
    // invalid before the model is dereferenced.
    m_valid = model && filterParamsByModel(*model, m_device.params).size() == m_device.params.size();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(12, 12, 12, 12);
    outer->setSpacing(0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* scroll = new ScrollPanel(body);
    outer->addWidget(scroll, 1);

    // Header: icon, name, Database ID, type; the read-values button of a valid device.
    m_header = new QFrame;
    m_header->setObjectName(QStringLiteral("deviceCardHeader"));
    m_header->setAutoFillBackground(false);
    // An invalid device is marked by a red header; a valid one keeps the card's white showing
    // through.
    m_header->setStyleSheet(m_valid ? QStringLiteral("#deviceCardHeader { background: transparent; }")
                                    : QStringLiteral("#deviceCardHeader { background: rgb(198,40,40); border-radius: 4px; }"));
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(4, 4, 4, 4);
    headerRow->setSpacing(8);
    // The picture is optional: without a label the text lines simply start at the left edge.
    if (QLabel* picture = modelPictureLabel(m_device.icon, 64)) headerRow->addWidget(picture, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    AppTextStyle nameStyle = theme.accentLabelStyle();
    QLabel* name = textLabel(m_device.name, nameStyle, m_header);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    name->setObjectName(QStringLiteral("deviceCardName"));
    lines->addWidget(name);
    m_rows << textLabel(labelledText(t("數據庫ID", "ID cơ sở dữ liệu", "Database ID"), QString::number(m_device.deviceId)),
                        theme.darkLabelStyle(), m_header);
    lines->addWidget(m_rows.last());
    // The type is given as a function of the language, and model->type is copied into it because
    // the local model is gone when build() returns.
    const LocalText typeText = model ? LocalText([type = model->type](const KVLocalizations& language) {
        return modelTypeLabel(type, language);
    })
                                     : unknownText();
    m_rows << textLabel(labelledText(t("類型", "Loại", "Type"), typeText), theme.darkLabelStyle(), m_header);
    lines->addWidget(m_rows.last());
    headerRow->addLayout(lines, 1);
    // Only a valid device offers reading, since the values are requested by parameter name;
    // readValuesButton() is therefore null on an invalid card.
    if (m_valid) {
        auto* read = new IconButton(Glyph::download, 24, theme.palette().accent(), [this] {
            if (m_onRead) m_onRead(m_device);
        });
        read->setObjectName(QStringLiteral("deviceReadValues"));
        read->setFixedSize(32, 32);
        setLocalToolTip(read, t("值", "Giá trị", "Value"));
        m_read = read;
        headerRow->addWidget(read, 0, Qt::AlignTop);
    }
    column->addWidget(m_header);

    // Model, connection, address, store interval.
    auto* modelRow = new QWidget;
    auto* modelLayout = new QHBoxLayout(modelRow);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    modelLayout->setSpacing(0);
    m_rows << textLabel(labelledText(t("模型", "Loại thiết bị", "Model"), model ? LocalText(model->name) : unknownText()),
                        theme.darkLabelStyle(), modelRow);
    // The model row turns red only when no model was found. A device whose model exists but lacks
    // a parameter shows the red header with a normal model row.
    if (!model) {
        m_rows.last()->setStyleSheet(QStringLiteral("color: rgb(198,40,40);"));
    }
    m_rows.last()->setObjectName(QStringLiteral("deviceCardModel"));
    modelLayout->addWidget(m_rows.last());
    column->addWidget(modelRow);
    column->addWidget(divider(body));

    // The connection type decides which settings are read, and both kinds are optional. If the
    // matching settings are absent the text stays empty and the row shows just its label.
    QString connection;
    if (m_device.connectionType == ConnectionType::serial) {
        if (m_device.serial) connection = serialSettingsLabel(*m_device.serial);
    } else if (m_device.tcp) {
        connection = m_device.tcp->label();
    }
    m_rows << textLabel(labelledText(t("連接", "Kết nối", "Connection"), connection), theme.darkLabelStyle(), body);
    column->addWidget(m_rows.last());
    column->addWidget(divider(body));
    m_rows << textLabel(labelledText(t("地址", "Địa chỉ", "Address"), QString::number(m_device.address)),
                        theme.darkLabelStyle(), body);
    column->addWidget(m_rows.last());
    column->addWidget(divider(body));
    // The interval is formatted per language through a function, because its units are words that
    // differ between languages.
    m_rows << textLabel(labelledText(t("存儲間隔", "Khoảng thời gian lưu trữ", "Store interval"),
                                     LocalText([interval = m_device.interval](const KVLocalizations& language) {
                                         return formatDuration(interval, language);
                                     })),
                        theme.darkLabelStyle(), body);
    column->addWidget(m_rows.last());
    column->addWidget(divider(body));

    // Parameters: chips, the first five while collapsed, and the link that flips it.
    m_rows << textLabel(t("參數:", "Tham số:", "Parameter:"), theme.darkLabelStyle(), body);
    column->addWidget(m_rows.last());
    column->addSpacing(8);
    auto* chips = new ChipFlow(body);
    chips->setObjectName(QStringLiteral("deviceCardParams"));
    for (const QString& param : shownParams()) {
        auto* chip = textLabel(param, theme.darkLabelStyle(), nullptr);
        // textLabel() creates wrapping labels, but the flow gives a chip exactly its size hint, so
        // the hint has to be that of a single line.
        chip->setWordWrap(false);
        chip->setObjectName(QStringLiteral("paramChip"));
        chip->setStyleSheet(
            QStringLiteral("#paramChip { border: 1px solid rgb(238,238,238); border-radius: 12px; padding: 4px 10px; }"));
        chips->add(chip);
    }
    m_chips = chips;
    column->addWidget(chips);
    // Exactly five parameters need no link, because the collapsed card already shows them all.
    if (m_device.params.size() > kCollapsedParams) {
        // The global qualifier is required: inside this class the plain name finds the accessor
        // viewAllLink(), not the function that creates the link.
        m_viewAll = ::viewAllLink(m_showAll, [this] {
            m_showAll = !m_showAll;
            // Rebuilding discards the link whose click is being handled, so it is queued to run
            // after the handler returns. With the card as context object the queued call is
            // dropped if the card is destroyed first.
            QMetaObject::invokeMethod(this, [this] { build(); }, Qt::QueuedConnection);
        });
        auto* linkRow = new QHBoxLayout;
        linkRow->addWidget(m_viewAll);
        linkRow->addStretch(1);
        column->addLayout(linkRow);
    }
    column->addStretch(1);

    // The footer reports its two buttons through the pointer arguments, delete before edit, in the
    // same order as the callbacks; swapping one pair alone would mislabel the accessors.
    outer->addLayout(editDeleteFooter([this] { if (m_onDelete) m_onDelete(m_device); },
                                      [this] { if (m_onEdit) m_onEdit(m_device); }, &m_delete, &m_edit));
}

// ---- DeviceSummaryRow ----

DeviceSummaryRow::DeviceSummaryRow(const Device& device, QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("deviceSummaryRow"));
    setStyleSheet(QStringLiteral("#deviceSummaryRow { border-radius: 4px; }"));
    const AppTheme& theme = appThemeOf(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->setSpacing(8);
    std::optional<DeviceModel> model;
    // The model is looked up once, so the row keeps the type found at construction even if the
    // configuration changes later.
    if (configRepository.isSet()) model = findModelOfDevice(*configRepository, device);
    if (QLabel* picture = modelPictureLabel(device.icon, 32)) row->addWidget(picture);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    m_title = textLabel(QString(), theme.darkLabelStyle(), this);
    m_subtitle = textLabel(QString(), theme.darkBodyStyle(), this);
    lines->addWidget(m_title);
    lines->addWidget(m_subtitle);
    row->addLayout(lines, 1);
    // The text functions below can run long after the caller's device reference has ended, so they
    // capture copies of the few values they need.
    const QString name = device.name;
    const qint64 deviceId = device.deviceId;
    const std::optional<ModelType> type = model ? std::optional<ModelType>(model->type) : std::nullopt;
    setLocalText(m_title, LocalText([name, deviceId](const KVLocalizations& language) {
                     return name + QStringLiteral("  |  ") +
                            localText(language, QStringLiteral("數據庫ID"), QStringLiteral("ID cơ sở dữ liệu"),
                                      QStringLiteral("Database ID")) +
                            QStringLiteral(": ") + QString::number(deviceId);
                 }));
    // Without a model the optional type is empty and the line reads "Type: Unknown" in the current
    // language.
    setLocalText(m_subtitle, LocalText([type](const KVLocalizations& language) {
                     return localText(language, QStringLiteral("類型"), QStringLiteral("Loại"), QStringLiteral("Type")) +
                            QStringLiteral(": ") +
                            (type ? modelTypeLabel(*type, language)
                                  : localText(language, QStringLiteral("未知"), QStringLiteral("Không xác định"),
                                              QStringLiteral("Unknown")));
                 }));
}

QString DeviceSummaryRow::titleText() const { return m_title->text(); }
QString DeviceSummaryRow::subtitleText() const { return m_subtitle->text(); }

// ---- DevicesPage ----

namespace {
// Connects the generic record flows to devices. The functions run later, so calling this while the
// page is still being constructed only stores the page pointer and does not use it.
RecordChangeFlows<Device>::Setup deviceFlows(DevicesPage* page) {
    RecordChangeFlows<Device>::Setup setup;
    setup.openEditor = [](QWidget* context, LocalText title, std::optional<Device> device) {
        return openDeviceEditor(context, std::move(title), std::move(device));
    };
    // Looks the device up by id when a flow asks, so a flow works on the stored record, not on the
    // copy held by a card; an unset repository counts as no such device.
    setup.stored = [](const QString& id) -> std::optional<Device> {
        if (!configRepository.isSet()) return std::nullopt;
        return storedRecord(configRepository->devices, id);
    };
    setup.add = [](Device device) { return outcomeOf(addDevice(std::move(device))); };
    // The base is the device the editor started from and is passed as the expected state, which
    // lets an update be refused when someone else changed the device in between.
    setup.update = [](Device device, Device base) { return outcomeOf(updateDevice(std::move(device), std::move(base))); };
    setup.remove = [](QString id) { return deleteDevice(std::move(id)); };
    setup.refresh = [page] { page->refresh(); };
    setup.addTitle = t("添加設備", "Thêm thiết bị", "Add Device");
    setup.updateTitle = t("更新設備", "Cập nhật thiết bị", "Update Device");
    setup.deleteTitle = t("刪除設備", "Xóa thiết bị", "Delete Device");
    setup.conflictText = LocalText(t("設備ID或連接信息衝突。", "Xung đột ID thiết bị hoặc thông tin kết nối.",
                                     "Conflict device Id or connection information."));
    return setup;
}
}  // namespace

DevicesPage::DevicesPage(QWidget* parent) : QWidget(parent), m_flows(this, deviceFlows(this)) {
    setObjectName(QStringLiteral("devicesPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The grid must exist before refresh() below, which hands it the cards without a null check.
    m_grid = new CardGrid(kCardHeight, QMargins(0, 0, 0, 60));
    auto* scroll = new ScrollPanel(m_grid);
    auto* stack = new CornerActionsStack(scroll, [this] { addDeviceFlow(); }, {}, this);
    if (stack->addButton()) stack->addButton()->setObjectName(QStringLiteral("addDevice"));
    layout->addWidget(stack);
    refresh();
    // A card shows its device and its model.
    using Shown = std::pair<QList<Device>, QList<DeviceModel>>;
    // The first function selects the data the cards depend on and the second redraws them. Models
    // are included because renaming or editing one can change the name, type or validity shown on
    // a card whose device is unchanged.
    followRepository<Shown>(
        this,
        [] {
            return configRepository.isSet() ? Shown{configRepository->devices.list(), configRepository->models.list()}
                                            : Shown{};
        },
        [this] { refresh(); });
}

QList<DeviceCard*> DevicesPage::cards() const { return m_grid->cardsOf<DeviceCard>(); }

// Replaces every card with a new one, so a card whose parameters were expanded is collapsed again
// afterwards. Without a repository the grid receives an empty list.
void DevicesPage::refresh() {
    QList<QWidget*> cards;
    if (configRepository.isSet()) {
        for (const Device& device : configRepository->devices.list()) {
            cards << new DeviceCard(
                device, [this](const Device& d) { updateDeviceFlow(d); }, [this](const Device& d) { deleteDeviceFlow(d); },
                [this](const Device& d) { readDeviceValues(d); });
        }
    }
    m_grid->setCards(cards);
}

void DevicesPage::addDeviceFlow() { m_flows.add(); }

// Passes on only the id; the card's copy may be older than the stored device, which the flow looks
// up itself.
void DevicesPage::updateDeviceFlow(const Device& device) { m_flows.update(device.id); }

void DevicesPage::deleteDeviceFlow(const Device& device) { m_flows.remove(device.id); }

// Resolves the parameter names now, then reads in a coroutine that owns copies of all it needs,
// because the device reference belongs to a card that a refresh can remove while the read is
// pending.
void DevicesPage::readDeviceValues(const Device& device) {
    if (!configRepository.isSet()) return;
    const QStringList params = deviceParams(*configRepository, device);
    // A reader set through setValueReader() takes precedence. It is copied, so replacing it during
    // a read does not disturb the read in progress.
    DeviceValueReader reader = m_reader ? m_reader : DeviceValueReader([](qint64 id, QStringList names) {
        return readValues(id, std::move(names));
    });
    [](QPointer<DevicesPage> self, DeviceValueReader reader, qint64 deviceId, QStringList params) -> QCoro::Task<> {
        if (!self) co_return;
        // Each hold is matched by the release at the end, which both success and failure reach
        // because the catch block swallows the exception; an early return added in between would
        // leave the page busy.
        self->m_flows.busy().hold();
        try {
            const LiveValueRecord record = co_await reader(deviceId, params);
            // The page can vanish during the await, so the guarded pointer is tested again before
            // each use from here on.
            if (self) {
                const Tr3Text done = t("完成", "Hoàn thành", "Done");
                const Tr3Text title = t("值", "Giá trị", "Value");
                // The dialog is started without being awaited, so the busy state is released right
                // away and does not last until the user closes it.
                showValuesDialog(self, done, deviceValuesText(record), title);
            }
        } catch (...) {
            if (self) showToast(self, describeFailure(std::current_exception()).user, MessageType::error);
        }
        // A page gone meanwhile released the overlay when it went.
        if (self) self->m_flows.busy().release();
    }(QPointer<DevicesPage>(this), std::move(reader), device.deviceId, params);
}

// Stores only a factory for the device section; a page comes into being when that factory is
// called with a parent.
void registerDevicesPage() {
    registerSettingsItemPage(
        SettingsItem::device, [](QWidget* parent) -> QWidget* { return new DevicesPage(parent); });
}
