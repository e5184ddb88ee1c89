/*
 * Builds the form that edits a report configuration or fills in its open values to generate a
 * report. It works in three modes: with edit rights it shows the saved values locked, or open with
 * a Save button while editing; without them it unlocks the fields the saved configuration left
 * open and offers Generate. Field callbacks write into the shared m_params and then call changed,
 * which tells the controller and either rebuilds the fields or only refreshes the button and
 * messages. A rebuild is used where one choice alters what other fields offer, since devices,
 * parameters, data type and time range depend on each other.
 */
#include "reports/ReportConfigForm.h"

#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/app/Localization.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/Options.h"
#include "reports/PriceExpressionEditor.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/InputFormatters.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The literals hold Chinese and Vietnamese text, so the bytes are decoded as UTF-8; a Latin-1
// conversion would garble them.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Finds the option to show for a stored value. With options 5 and 15 and a stored 10 the result is
// nullopt, so the field shows no choice, while the stored value itself is left as it is.
template <typename T>
std::optional<SelectOption<T>> optionFor(const QList<SelectOption<T>>& options, const std::optional<T>& value) {
    if (!value) return std::nullopt;
    for (const auto& o : options)
        if (o.value == *value) return o;
    return std::nullopt;
}

// The saved values that fix a field.
struct Saved {
    // Each flag but the last is true when the configuration already holds that value, which locks
    // the field for someone who only generates. priceListEmpty is different: it marks a list that
    // was saved with no entries.
    bool device = false, params = false, dataType = false, accuracy = false, currency = false, price = false,
         fractionDigits = false, priceListEmpty = false;
};
Saved savedOf(const ReportConfig& config) {
    Saved s;
    s.device = reportConfigDeviceId(config).has_value();
    s.fractionDigits = reportConfigFractionDigits(config).has_value();
    const auto params = reportConfigParams(config);
    // An empty parameter list counts as not saved, so the field stays open to whoever generates
    // the report.
    s.params = params && !params->isEmpty();
    if (const auto* c = std::get_if<CostReportConfig>(&config)) {
        s.accuracy = c->timeAccuracy.has_value();
        s.currency = c->currency.has_value();
        s.price = c->price.has_value();
        // True only for a list that exists and has no entries; a configuration with no list at all
        // gives false.
        s.priceListEmpty = c->priceExpressions && c->priceExpressions->isEmpty();
    } else if (const auto* m = std::get_if<MonitoringReportConfig>(&config)) {
        s.dataType = m->dataType.has_value();
    } else if (const auto* u = std::get_if<UsageReportConfig>(&config)) {
        s.accuracy = u->timeAccuracy.has_value();
    }
    return s;
}

}  // namespace

// The controller must not be null here, as its edit right is read at once. That right and the
// editing state are stored at construction and decide which buttons and fields exist.
ReportConfigForm::ReportConfigForm(ReportController* controller, const ReportConfigState& state, QString title,
                                   QWidget* parent)
    : QWidget(parent), m_controller(controller), m_canEdit(controller->canEdit()), m_editing(state.editing) {
    setObjectName(QStringLiteral("reportConfigForm"));
    setMaximumWidth(480);
    const QList<Device> devices = configRepository->devicesWithParams();
    // Params held in the state are taken over as they are, so choices made before this form was
    // built carry on; otherwise they are derived from the configuration and the devices.
    m_params = state.params ? state.params : ReportParams::fromConfig(state.config, devices, m_canEdit, m_editing);
    const AppTheme& theme = appThemeOf(this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("reportTitle"));
    applyTextStyle(titleLabel, theme.darkTitleStyle());
    // Stays empty while editing and for users without edit rights, as there is nothing to switch
    // to in those cases.
    std::function<void()> onEdit;
    if (m_canEdit && !m_editing)
        onEdit = [this] {
            if (m_controller) m_controller->editSavedConfig();
        };
    auto* header = new LabelWithEditButton(titleLabel, onEdit, 16, this);
    m_editButton = header->editButton();
    column->addWidget(header);

    auto* scroll = m_scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The single container that buildFields empties and fills again. The header and the button row
    // lie outside it, so they survive a rebuild.
    m_fields = new QWidget;
    scroll->setWidget(m_fields);
    column->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    if (m_canEdit) buttons->addStretch(1);
    if (m_editing && m_canEdit) {
        // The configuration is made from m_params at the moment of the click, so it includes the
        // latest change of every field.
        m_save = new PrimaryButton(t("保存", "Lưu", "Save"), Glyph::save, [this] {
            if (m_controller) m_controller->saveConfig(m_params->toConfig());
        });
        m_save->setObjectName(QStringLiteral("reportSave"));
        buttons->addWidget(m_save);
    }
    if (!m_canEdit) {
        // Why "Generate" is off, beside it: the fields above may be scrolled out of sight.
        m_generateReason = new QLabel(this);
        m_generateReason->setObjectName(QStringLiteral("reportGenerateReason"));
        m_generateReason->setWordWrap(true);
        m_generateReason->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        applyTextStyle(m_generateReason, theme.dangerBodyStyle());
        // It keeps its room while hidden, so "Generate" stays at the end of the row.
        QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        // By default a hidden widget gives up its place in a layout.
        policy.setRetainSizeWhenHidden(true);
        m_generateReason->setSizePolicy(policy);
        m_generateReason->setVisible(false);
        buttons->insertWidget(0, m_generateReason, 1);
        m_generate = new PrimaryButton(t("生成", "Tạo", "Generate"), std::nullopt, [this] {
            if (m_controller) m_controller->generate(m_params);
        });
        m_generate->setObjectName(QStringLiteral("reportGenerate"));
        buttons->addWidget(m_generate);
    }
    column->addLayout(buttons);
    // Comes last because it ends in refresh, which uses the Generate button and its reason label.
    buildFields();
}

// While editing, every field is open. Otherwise a field is open only to a user without edit rights
// and only if the configuration left it unset; a user with edit rights who is not editing sees all
// fields locked.
bool ReportConfigForm::fieldEnabled(bool savedValueAbsent) const {
    return m_editing || (savedValueAbsent && !m_canEdit);
}

// Refreshes without rebuilding, so the field being typed in is not replaced.
void ReportConfigForm::stateEchoed() { refresh(); }

// Runs after a callback has written into m_params. While editing, the controller gets a
// configuration made from the params; otherwise it gets the params themselves, which also carry
// the chosen time range. Pass true when the change affects which fields exist or what they offer,
// and false when the present widgets can stay.
void ReportConfigForm::changed(bool rebuild) {
    if (m_controller) {
        if (m_editing)
            m_controller->editConfig(m_params->toConfig());
        else
            m_controller->showParams(m_params);
    }
    if (rebuild)
        buildFields();
    else
        refresh();
}

// Brings the Generate button and the range messages in line with m_params. It creates no widgets,
// so it can run after each keystroke.
void ReportConfigForm::refresh() {
    if (m_generate) m_generate->setEnabled(m_params->canGenerate(*configRepository));
    // The message label exists only while the pickers of a custom range are shown; without it
    // there is no range error to look for.
    const auto* custom = m_rangeMessage ? dynamic_cast<const CustomTimeRange*>(m_params->range.get()) : nullptr;
    const std::optional<QString> message = custom ? custom->errorText(currentLanguage()) : std::nullopt;
    if (m_rangeMessage) {
        m_rangeMessage->setText(message.value_or(QString()));
        m_rangeMessage->setVisible(message.has_value());
    }
    // This label and m_generate are created together, so the button needs no null check here. The
    // reason appears only while the button is off; a range message alone does not show it.
    if (m_generateReason) {
        m_generateReason->setText(message.value_or(QString()));
        m_generateReason->setVisible(message.has_value() && !m_generate->isEnabled());
    }
}

void ReportConfigForm::keyPressEvent(QKeyEvent* event) {
    // Enter in any field (the fields pass it on) generates, or saves while editing.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    // The keypad modifier was masked out above, so the Enter key of the number pad counts too.
    // With Shift, Ctrl or Alt held, the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        event->accept();
        // At most one of the two exists: Generate is made only without edit rights, Save only with
        // them. With neither, or with a disabled one, the key is still accepted and nothing
        // happens.
        QPushButton* primary = m_generate ? m_generate : m_save;
        if (primary && primary->isVisible() && primary->isEnabled()) primary->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Replaces all fields with new ones built from m_params. It runs at construction and after each
// change that affects other fields, so whatever must survive has to be in m_params and not in a
// widget.
void ReportConfigForm::buildFields() {
    // The old fields go first: their callbacks write into the same params. The keyboard stays
    // on the field it was on, in its new build.
    m_focusKeeper.begin(m_fields);
    // These point into the fields about to be removed. buildTimePart sets them again where they
    // apply; if they kept their old values, refresh or the scrolling below could use a widget that
    // is gone.
    m_rangeMessage = nullptr;
    m_rangeBox = nullptr;
    m_rangeTo = nullptr;
    QVBoxLayout* column = renewColumn(m_fields, 8);
    column->setContentsMargins(0, 0, 8, 0);
    ReportParams& p = *m_params;
    const ConfigRepository& repo = *configRepository;
    const Saved saved = savedOf(p.savedConfig);
    // Only the user who generates must fill everything in; a saved configuration may leave values
    // open for that user.
    const bool required = !m_canEdit;

    // Device: the devices holding every chosen parameter, by name.
    QList<Device> deviceChoices;
    // Devices and parameters narrow each other: with parameters A and B chosen, only devices that
    // have both are offered, and further down a chosen device limits the parameters.
    for (const Device& d : std::as_const(p.devices))
        if (p.params.isEmpty() || deviceHasParams(repo, d, p.params)) deviceChoices << d;
    std::stable_sort(deviceChoices.begin(), deviceChoices.end(),
                     [](const Device& a, const Device& b) { return a.name < b.name; });
    const QList<SelectOption<Device>> deviceOptions = optionsOf(deviceChoices, &deviceOption);
    // Searched in all devices, not in the narrowed choices, so the chosen device is still shown
    // when it lacks one of the chosen parameters.
    std::optional<SelectOption<Device>> shownDevice;
    for (const Device& d : std::as_const(p.devices))
        if (p.deviceId && d.deviceId == *p.deviceId) shownDevice = deviceOption(d);
    SelectField<Device>::Options deviceSettings;
    deviceSettings.required = required;
    deviceSettings.allowEmpty = true;
    deviceSettings.enabled = fieldEnabled(!saved.device);
    auto* device = new SelectField<Device>(
        t("設備", "Thiết bị", "Device"), deviceOptions, shownDevice,
        [this](const std::optional<SelectOption<Device>>& chosen) {
            // Clearing the field stores nullopt, which offers the parameters of all devices again.
            // The parameter choices depend on this value, hence the rebuild.
            m_params->deviceId = chosen ? std::optional(chosen->value.deviceId) : std::nullopt;
            changed(true);
        },
        deviceSettings, m_fields);
    device->setObjectName(QStringLiteral("reportDevice"));
    m_focusKeeper.add(int(FormKey::device), device);
    column->addWidget(device);

    // Parameter: the model-defined parameters of the chosen device, or of every device.
    QList<Device> considered;
    for (const Device& d : std::as_const(p.devices))
        if (!p.deviceId || d.deviceId == *p.deviceId) considered << d;
    QStringList paramChoices;
    QSet<QString> seen;
    for (const Device& d : std::as_const(considered)) {
        // A device whose model is not found adds no parameters, because the model decides which of
        // its parameters count.
        const std::optional<DeviceModel> model = findModelOfDevice(repo, d);
        if (!model) continue;
        for (const QString& name : filterParamsByModel(*model, d.params))
            if (!seen.contains(name)) {
                // Devices often share parameters; the set drops repeats while the list keeps the
                // order of first appearance.
                seen.insert(name);
                paramChoices << name;
            }
    }
    // A single device keeps the order given by filterParamsByModel. Lists merged from several
    // devices have no common order, so they are sorted by name, ignoring case.
    if (considered.size() >= 2)
        std::stable_sort(paramChoices.begin(), paramChoices.end(),
                         [](const QString& a, const QString& b) { return a.toLower() < b.toLower(); });
    auto* params = multiSelectField(
        t("取消", "Hủy", "Cancel"), p.params, required, t("參數", "Tham số", "Parameter"), paramChoices,
        [this](const QStringList& chosen) {
            m_params->params = chosen;
            changed(true);
        },
        {}, {}, t("完成", "Hoàn thành", "Done"), fieldEnabled(!saved.params));
    // The field was created without a parent, unlike the SelectField ones, which receive m_fields
    // in their constructor.
    params->setParent(m_fields);
    params->setObjectName(QStringLiteral("reportParams"));
    m_focusKeeper.add(int(FormKey::params), params);
    column->addWidget(params);

    if (p.kind == ReportType::param) {
        const auto options = optionsOf(enumValues<ReportDataType>(), &reportDataTypeOption);
        SelectField<ReportDataType>::Options settings;
        settings.required = required;
        settings.allowEmpty = true;
        settings.enabled = fieldEnabled(!saved.dataType);
        auto* type = new SelectField<ReportDataType>(
            t("類型", "Loại", "Type"), options, optionFor(options, p.dataType),
            [this](const std::optional<SelectOption<ReportDataType>>& chosen) {
                m_params->dataType = chosen ? std::optional(chosen->value) : std::nullopt;
                // The offered time ranges depend on the data type, and the time part is left out
                // until one is chosen, so the fields are built again.
                changed(true);
            },
            settings, m_fields);
        type->setObjectName(QStringLiteral("reportDataType"));
        m_focusKeeper.add(int(FormKey::dataType), type);
        column->addWidget(type);
    }
    if (p.kind == ReportType::usage || p.kind == ReportType::cost) {
        const auto options = optionsOf(configuredNumbers("reportTimeAccuracy", &AppConfigHolder::reportTimeAccuracy), &accuracyOption);
        SelectField<qint64>::Options settings;
        settings.required = required;
        settings.allowEmpty = true;
        settings.enabled = fieldEnabled(!saved.accuracy);
        auto* accuracy = new SelectField<qint64>(
            t("準確性", "Độ chính xác", "Accuracy"), options, optionFor(options, p.accuracy),
            [this](const std::optional<SelectOption<qint64>>& chosen) {
                m_params->accuracy = chosen ? std::optional(chosen->value) : std::nullopt;
                // No other field depends on the accuracy, so a refresh is enough.
                changed(false);
            },
            settings, m_fields);
        accuracy->setObjectName(QStringLiteral("reportAccuracy"));
        m_focusKeeper.add(int(FormKey::accuracy), accuracy);
        column->addWidget(accuracy);
    }
    if (p.kind == ReportType::cost) {
        const auto options = optionsOf(enumValues<Currency>(), &currencyOption);
        SelectField<Currency>::Options settings;
        settings.required = required;
        settings.allowEmpty = true;
        settings.enabled = fieldEnabled(!saved.currency);
        auto* currency = new SelectField<Currency>(
            t("貨幣", "Tiền tệ", "Currency"), options, optionFor(options, p.currency),
            [this](const std::optional<SelectOption<Currency>>& chosen) {
                m_params->currency = chosen ? std::optional(chosen->value) : std::nullopt;
                changed(false);
            },
            settings, m_fields);
        currency->setObjectName(QStringLiteral("reportCurrency"));
        m_focusKeeper.add(int(FormKey::currency), currency);
        column->addWidget(currency);

        AppTextField::Options priceOptions;
        priceOptions.label = t("價格", "Giá", "Price");
        // An unset price starts as an empty box rather than as 0, which would be a real price.
        priceOptions.initialText = p.price ? formatNumber(*p.price) : QString();
        priceOptions.formatters = {&signedDecimalInputFilter};
        priceOptions.keyboard = KeyboardKind::number;
        priceOptions.required = required;
        priceOptions.enabled = fieldEnabled(!saved.price);
        auto* price = new AppTextField(
            [this](const QString& text) {
                bool ok = false;
                const double v = text.toDouble(&ok);
                m_params->price = ok ? std::optional(v) : std::nullopt;
                changed(false);  // the text box keeps its focus
            },
            priceOptions, m_fields);
        price->setObjectName(QStringLiteral("reportPrice"));
        m_focusKeeper.add(int(FormKey::price), price);
        column->addWidget(price);

        // The list has its own rule instead of fieldEnabled: it depends on whether a list was
        // saved empty, not on whether one was saved.
        const bool editable = priceListEditable(m_editing, m_canEdit, saved.priceListEmpty);
        auto* prices = new PriceListFields(p.priceExpressions, editable,
                                           [this](const QList<PriceExpression>& list) {
                                               m_params->priceExpressions = list;
                                               changed(false);
                                           },
                                           m_fields);
        m_focusKeeper.add(int(FormKey::priceList), prices);
        column->addWidget(prices);
    }

    const auto digitOptions = configuredNumbers("fractionDigit", &AppConfigHolder::fractionDigit);
    auto* digits = intSelectField(
        p.fractionDigits, digitOptions, t("小數位數", "Chữ số thập phân", "Fraction digits"),
        [this](std::optional<qint64> chosen) {
            m_params->fractionDigits = chosen;
            changed(false);
        },
        {}, fieldEnabled(!saved.fractionDigits), {}, false, true);
    digits->setParent(m_fields);
    digits->setObjectName(QStringLiteral("reportFractionDigits"));
    m_focusKeeper.add(int(FormKey::fractionDigits), digits);
    column->addWidget(digits);

    // Only the user who generates picks a time range. In a parameter report the choices depend on
    // the data type, so nothing is offered before it is set.
    if (!m_canEdit && (p.kind != ReportType::param || p.dataType)) buildTimePart(column);
    column->addStretch(1);
    // Must follow buildTimePart, which creates the range message label empty; this call gives it
    // its text and visibility.
    refresh();
    QWidget* kept = m_focusKeeper.end();
    // A time range chosen from the keyboard brings its pickers: they and the message under
    // them come into view whole, the chosen field staying in view too.
    // (Once they are shown and laid out, on the next turn.)
    if (kept && m_rangeTo && kept == m_rangeBox) {
        // Passing kept as the context cancels the call if that field is destroyed first, for
        // example by another rebuild. The chosen field is scrolled to last, so it wins when the
        // view is too low for both.
        QTimer::singleShot(0, kept, [scroll = QPointer<QScrollArea>(m_scroll), kept, to = m_rangeTo] {
            if (!scroll || !to) return;
            scroll->ensureWidgetVisible(to, 0, 8);
            scroll->ensureWidgetVisible(kept, 0, 8);
        });
    }
}

// Adds the range box and, for a custom range, the two pickers with their message. It can also
// change the params: a range that no longer fits the report is dropped.
void ReportConfigForm::buildTimePart(QVBoxLayout* column) {
    ReportParams& p = *m_params;
    QList<TimeRangeRef> choices = reportRangeChoices(p.kind, p.dataType);
    // The chosen range stands for its choice; one no longer offered is cleared.
    qsizetype chosenIndex = -1;
    if (p.range) {
        for (qsizetype i = 0; i < choices.size(); ++i) {
            const bool custom = dynamic_cast<const CustomTimeRange*>(choices[i].get()) != nullptr;
            const bool chosenCustom = dynamic_cast<const CustomTimeRange*>(p.range.get()) != nullptr;
            // Two custom ranges match whatever their dates are, and two presets match by their
            // preset value. A custom range is not compared with a preset.
            if ((custom && chosenCustom) || (!custom && !chosenCustom && choices[i]->preset() == p.range->preset())) {
                // Puts the chosen object in place of the fresh one, so the dates already picked in
                // a custom range survive the rebuild.
                choices[i] = p.range;
                chosenIndex = i;
                break;
            }
        }
        // Otherwise the box would show no choice while the params still held a range, and a report
        // could be generated for a period the form does not show.
        if (chosenIndex < 0) p.range.reset();
    }
    QList<int> indexes;
    for (int i = 0; i < choices.size(); ++i) indexes << i;
    // The items are positions in choices. The lambdas keep their own copy of that list, since the
    // local one ends with this call while the box lives on.
    auto* box = new EnumComboBox<int>(
        indexes, chosenIndex >= 0 ? std::optional<int>(int(chosenIndex)) : std::nullopt,
        [choices](const int& i) { return choices[i]->label(currentLanguage()); },
        [this, choices](const int& i) {
            m_params->range = choices[i];
            // Choosing a custom range adds the pickers and choosing a preset removes them, so the
            // fields are built again.
            changed(true);
        });
    box->setObjectName(QStringLiteral("reportRange"));
    m_rangeBox = box;
    m_focusKeeper.add(int(FormKey::range), box);
    auto* time = new FormFieldFrame(t("時間", "Thời gian", "Time"), box, true, nullptr, std::nullopt, m_fields);
    column->addWidget(time);

    // The picker callbacks below hold this plain pointer, so the object must stay owned by the
    // params as long as the pickers exist. Picking another range rebuilds the fields and so
    // replaces the pickers along with it.
    auto* custom = dynamic_cast<CustomTimeRange*>(p.range.get());
    if (!custom) return;
    DateTimeField::Options options;
    options.kind = SmartPickerType::dateTime;
    options.partsShown = DateTimeField::day | DateTimeField::month | DateTimeField::year;
    // With day accuracy the hour has no meaning and is not offered.
    if (custom->accuracy() != TimeMode::day) options.partsShown |= DateTimeField::hour;
    options.latestDate = QDate::currentDate();
    auto* from = new DateTimeField(t("來自", "Từ", "From"), custom->from(),
                                   [this, custom](const QDateTime& picked) {
                                       // The range object is changed in place and takes any order
                                       // of dates here; refresh then asks it for its error text
                                       // and shows that under the pickers.
                                       custom->setFrom(picked);
                                       changed(false);
                                   },
                                   options, m_fields);
    from->setObjectName(QStringLiteral("reportFrom"));
    m_focusKeeper.add(int(FormKey::from), from);
    column->addWidget(from);
    auto* to = new DateTimeField(t("至", "Đến", "To"), custom->to(),
                                 [this, custom](const QDateTime& picked) {
                                     custom->setTo(picked);
                                     changed(false);
                                 },
                                 options, m_fields);
    to->setObjectName(QStringLiteral("reportTo"));
    // Remembered so that buildFields can scroll the lower picker into view.
    m_rangeTo = to;
    m_focusKeeper.add(int(FormKey::to), to);
    column->addWidget(to);
    m_rangeMessage = new QLabel(m_fields);
    m_rangeMessage->setObjectName(QStringLiteral("reportRangeMessage"));
    m_rangeMessage->setWordWrap(true);
    applyTextStyle(m_rangeMessage, appThemeOf(this).dangerBodyStyle());
    column->addWidget(m_rangeMessage);
}
