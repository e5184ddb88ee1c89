/*
 * Opens three dialogs, for one level's band, for a range rule and for a usage rule, and returns
 * what was entered or none. Each keeps its entries in one shared form that the fields write to
 * directly; a closure given to runEditorDialog turns the form into the result. ShowErrors tells
 * the fields and the level message when to show errors. Fields whose choices or presence depend on
 * other entries sit in a RebuiltBlock, which is built again from the form through the event queue,
 * so the form must be updated before a rebuild is asked for.
 */
#include "alarms/AlarmEditors.h"

#include "alarms/AlarmEditorForms.h"
#include "alarms/AlarmLevels.h"
#include "alarms/AlarmTexts.h"
#include "core/app/AppGlobals.h"
#include "core/app/Formatting.h"
#include "core/model/AppConfig.h"
#include "core/model/Options.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FocusOrder.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/PickerFields.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace {
// The order of the fields on screen, the reverse of the order in which AlarmLevel is declared.
constexpr std::array<AlarmLevel, 4> kLowestFirst{AlarmLevel::info, AlarmLevel::low, AlarmLevel::mid, AlarmLevel::high};

LocalText levelLabel(AlarmLevel level) {
    // Holds a function of the language instead of finished text, so the label can be worked out
    // for whichever language is asked for.
    return LocalText([level](const KVLocalizations& language) { return alarmLevelLabel(level, language); });
}

// Both rule editors use these object names, such as "level_high", and the focus keeper finds a
// rebuilt field by its name.
QString levelName(AlarmLevel level) { return QStringLiteral("level_") + enumName(level); }

// An unset bound becomes an empty box, and readTypedDecimal reads an empty box back as none, so
// opening and closing an editor does not invent a value.
QString boundText(const std::optional<double>& bound) { return bound ? formatNumber(*bound) : QString(); }

// A block of fields that is built again from the form whenever what it shows depends on a
// change. The fields of the former build leave the screen at once and are deleted later, since
// the signal of one of them may still be running.
class RebuiltBlock : public QWidget {
public:
    // Builds at once, so the build function already runs inside this constructor, before the
    // caller has a pointer to the block.
    explicit RebuiltBlock(std::function<void(QVBoxLayout*)> build) : m_build(std::move(build)) {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
        rebuild();
    }
    // Empties the column, lets m_build fill it again and shows what was added. The focus keeper
    // has to start before the old fields are hidden, because hiding a focused widget moves the
    // focus away, and to finish once the new ones are known to it.
    void rebuild() {
        // The keyboard stays on the field of the same name.
        m_focusKeeper.begin(this);
        while (QLayoutItem* item = m_column->takeAt(0)) {
            if (QWidget* old = item->widget()) {
                old->hide();
                old->deleteLater();
            }
            delete item;
        }
        // m_build may add nothing, which leaves the block empty; the period fields of an hourly
        // rule rely on that.
        m_build(m_column);
        // Fields added to a block already on the screen show only when told to.
        for (int i = 0; i < m_column->count(); ++i)
            if (QWidget* added = m_column->itemAt(i)->widget()) {
                added->show();
                m_focusKeeper.add(added);
            }
        m_focusKeeper.end();
    }

private:
    std::function<void(QVBoxLayout*)> m_build;
    QVBoxLayout* m_column;
    FieldFocusKeeper m_focusKeeper;
};

// The danger-styled text under the level fields, shown while the errors are on and the form
// says so.
class LevelErrorLabel : public QLabel {
public:
    LevelErrorLabel(ShowErrors* showErrors, std::function<std::optional<LocalText>()> errorOf)
        : m_showErrors(showErrors), m_errorOf(std::move(errorOf)) {
        setObjectName(QStringLiteral("levelError"));
        setWordWrap(true);
        applyTextStyle(this, appThemeOf(this).dangerBodyStyle());
        // The label is the connection's context object, so the connection ends with the label and
        // the closure can't run on a deleted one.
        QObject::connect(showErrors, &ShowErrors::changed, this, [this] { refresh(); });
        refresh();
    }
    // Asks the form anew on each call and hides the label when there is no error.
    // ShowErrors::changed calls it when the errors are switched on or off, and the level fields
    // call it after an edit, which emits no such signal.
    void refresh() {
        // errorOf is not asked while the errors are off, so a form just opened shows no message
        // for fields not filled in yet.
        const std::optional<LocalText> error = m_showErrors->isOn() ? m_errorOf() : std::nullopt;
        setLocalText(this, error.value_or(LocalText()));
        setVisible(error.has_value());
    }

private:
    ShowErrors* m_showErrors;
    std::function<std::optional<LocalText>()> m_errorOf;
};

// Gives back two pointers: the view as the result and its layout through the argument. The view
// has no parent yet, and the layout belongs to it.
QWidget* makeColumn(QVBoxLayout** column) {
    auto* view = new QWidget;
    view->setMinimumWidth(300);  // the editor card is at most 368 px wide
    *column = new QVBoxLayout(view);
    (*column)->setContentsMargins(0, 0, 0, 0);
    (*column)->setSpacing(8);
    return view;
}

// Device and Parameter over a rule form; each narrows the other's choices, so both are built
// again after either changes.
template <typename Form>
RebuiltBlock* choiceBlock(std::shared_ptr<Form> form, ShowErrors* showErrors) {
    // The rebuild closure is needed to make the block, yet has to point to it. This shared holder
    // breaks the circle: it is empty during the first build and filled right after, and its
    // QPointer becomes null if the block is deleted.
    auto holder = std::make_shared<QPointer<RebuiltBlock>>();
    auto rebuildLater = [holder] {
        // The change comes from a field inside the block, so the rebuild is queued until that
        // field's signal has finished. The block may be gone by then, hence the second test inside
        // the queued call.
        if (QPointer<RebuiltBlock> block = *holder) QMetaObject::invokeMethod(block, [block] {
                if (block) block->rebuild();
            }, Qt::QueuedConnection);
    };
    // Runs on every rebuild and takes the choices and the selected values from the form each time,
    // so nothing has to be carried over from the fields it replaces.
    auto* block = new RebuiltBlock([form, showErrors, rebuildLater](QVBoxLayout* column) {
        SelectField<Device>::Options settings;
        settings.required = true;
        settings.allowEmpty = true;
        settings.message = EditorForm::requiredMessage();
        settings.check = [form](const std::optional<SelectOption<Device>>&) { return form->deviceValid(); };
        auto* device = new SelectField<Device>(
            alarmText::device(), form->deviceChoices(), form->selectedDevice(),
            [form, rebuildLater](const std::optional<SelectOption<Device>>& chosen) {
                // Clearing the device stores none, which widens the parameter list to all devices
                // at the next build. form->param is left as it is.
                form->deviceId = chosen ? std::optional<qint64>(chosen->value.deviceId) : std::nullopt;
                rebuildLater();
            },
            settings);
        device->setObjectName(QStringLiteral("alarmDevice"));
        device->attachShowErrors(showErrors);
        column->addWidget(device);
        auto* param = stringSelectField(
            EditorForm::requiredMessage(), form->param, form->paramChoices(), alarmText::parameter(),
            [form, rebuildLater](std::optional<QString> chosen) {
                // Stored before the rebuild is queued, because the new fields are filled from the
                // form.
                form->param = std::move(chosen);
                rebuildLater();
            },
            // The field checks its own choice (it reaches the form after the check ran).
            [form](std::optional<QString> chosen) {
                // Copies just the AlarmChoiceForm part of the rule form, so the new choice can be
                // tried against the current device without changing the form itself.
                AlarmChoiceForm probe = *form;
                probe.param = std::move(chosen);
                return probe.paramValid();
            });
        param->setObjectName(QStringLiteral("alarmParam"));
        param->attachShowErrors(showErrors);
        column->addWidget(param);
    });
    *holder = block;
    return block;
}

// digits points into the form, so the form has to outlive this field. The choice block of the same
// view holds the form through its build closure.
QWidget* fractionDigitsField(std::optional<qint64>* digits) {
    QList<qint64> choices;
    // The configured digits are widened to qint64, the type the form and the rule store.
    for (int d : appConfigHolder->fractionDigit()) choices << d;
    auto* field = intSelectField(*digits, choices, alarmText::fractionDigits(),
                                 [digits](std::optional<qint64> chosen) { *digits = chosen; }, {}, true, {}, false, true);
    field->setObjectName(QStringLiteral("alarmFractionDigits"));
    return field;
}

// Lets a picker field open the band dialog: it unwraps the current option into a plain band and
// wraps the result as an option again. None comes back when the dialog gave no band.
QCoro::Task<std::optional<SelectOption<LevelRange>>> pickLevelRange(QWidget* context,
                                                                    std::optional<SelectOption<LevelRange>> current,
                                                                    LocalText title) {
    std::optional<LevelRange> start;
    if (current) start = current->value;
    std::optional<LevelRange> band = co_await openLevelRangeDialog(context, std::move(start), std::move(title));
    if (!band) co_return std::nullopt;
    co_return levelRangeOption(*band);
}

// The top of both rule editors: Device, Parameter and Fraction digits over the form, and the
// level message, which the caller places under its level fields.
struct RuleEditorFrame {
    // The view is the parent of showErrors and the owner of column, so deleting it takes both
    // along.
    QWidget* view;
    QVBoxLayout* column;
    ShowErrors* showErrors;
    // Not in any layout when ruleEditorFrame returns; until the caller adds it to the column it
    // has no parent.
    LevelErrorLabel* error;
};

// The order test comes in as a function because the two forms name theirs differently,
// levelsInOrder and thresholdsInOrder, while the other members used here are common to both.
template <typename Form>
RuleEditorFrame ruleEditorFrame(std::shared_ptr<Form> form, std::function<bool()> levelsInOrder) {
    RuleEditorFrame frame;
    frame.showErrors = new ShowErrors;
    frame.view = makeColumn(&frame.column);
    // Made before the view because the fields need it, and given its parent only now, so that it
    // lives as long as the fields attached to it.
    frame.showErrors->setParent(frame.view);
    frame.column->addWidget(choiceBlock(form, frame.showErrors));
    frame.column->addWidget(fractionDigitsField(&form->fractionDigits));
    // The order test fails both for levels that conflict and for no level at all; anyLevelSet then
    // picks the text that fits.
    frame.error = new LevelErrorLabel(frame.showErrors, [form, levelsInOrder]() -> std::optional<LocalText> {
        if (levelsInOrder()) return std::nullopt;
        return alarmLevelsErrorText(form->anyLevelSet());
    });
    return frame;
}

// A number box over one value of a form: each edit stores the typed number (none when the text
// does not read as one) and works out the level message again.
AppTextField* decimalField(const LocalText& label, const QString& name, std::optional<double>* value,
                           InputFormatter filter, LevelErrorLabel* error) {
    // value and error are plain pointers kept by the edit closure, so the form and the label have
    // to last as long as the field.
    AppTextField::Options options;
    options.label = label;
    options.initialText = boundText(*value);
    options.keyboard = KeyboardKind::number;
    options.formatters = {std::move(filter)};
    auto* field = new AppTextField(
        [value, error](const QString& text) {
            *value = readTypedDecimal(text);
            // Comes after the new value is stored, since the label judges the form and not the
            // text. While only "-" is typed the value is none, so the level counts as unset for
            // the moment.
            error->refresh();
        },
        options);
    field->setObjectName(name);
    return field;
}

EditorDialog::Options editorOptions(const LocalText& title) {
    EditorDialog::Options options;
    options.title = title;
    return options;
}
}  // namespace

// The band and the title are taken by value because the coroutine pauses while the dialog is open,
// and its own copies last until it resumes.
QCoro::Task<std::optional<LevelRange>> openLevelRangeDialog(QWidget* context, std::optional<LevelRange> band,
                                                            LocalText title) {
    auto form = std::make_shared<LevelRangeForm>(LevelRangeForm::init(band));
    auto* showErrors = new ShowErrors;
    QVBoxLayout* column = nullptr;
    QWidget* view = makeColumn(&column);
    showErrors->setParent(view);
    // Uses the same toLevelRange that produces the result, so the message and the refusal can't
    // disagree.
    auto* error = new LevelErrorLabel(showErrors, [form]() -> std::optional<LocalText> {
        if (form->toLevelRange()) return std::nullopt;
        return levelRangeErrorText();
    });
    // Bounds may be negative, so the signed filter is used here; the thresholds of a usage rule
    // take the unsigned one.
    column->addWidget(decimalField(alarmText::minValue(), QStringLiteral("levelMin"), &form->min,
                                   &signedDecimalInputFilter, error));
    column->addWidget(decimalField(alarmText::maxValue(), QStringLiteral("levelMax"), &form->max,
                                   &signedDecimalInputFilter, error));
    column->addWidget(error);
    column->addStretch();
    EditorDialog::Options options = editorOptions(title);
    // The button says done and not save because the band only goes back to the rule editor that
    // opened this dialog; it becomes part of a rule when that editor gives its own result.
    options.saveText = alarmText::done();
    options.saveGlyph = false;
    std::function<std::optional<LevelRange>()> done = [form] { return form->toLevelRange(); };
    std::optional<LevelRange> result = co_await runEditorDialog<LevelRange>(context, view, options, done, showErrors);
    co_return result;
}

QCoro::Task<std::optional<RangeAlarmConfig>> openRangeAlarmEditor(QWidget* context, QList<Device> devices,
                                                                  LocalText title,
                                                                  std::optional<RangeAlarmConfig> config) {
    // Shared between the fields' closures, the level message and this coroutine, so the form stays
    // alive while the dialog is open.
    auto form = std::make_shared<RangeAlarmForm>(RangeAlarmForm::init(config, std::move(devices)));
    const RuleEditorFrame frame = ruleEditorFrame(form, [form] { return form->levelsInOrder(); });
    LevelErrorLabel* error = frame.error;
    // A pick shows in its field at once; a cleared band needs a new field (a field keeps the
    // last value picked), so the fields are built again then.
    auto levelsHolder = std::make_shared<QPointer<RebuiltBlock>>();
    // The message is worked out at once, but the rebuild is queued: the clear button belongs to a
    // field that the rebuild replaces, and its handler is still running.
    auto cleared = [levelsHolder, error] {
        error->refresh();
        if (QPointer<RebuiltBlock> block = *levelsHolder) QMetaObject::invokeMethod(block, [block] {
                if (block) block->rebuild();
            }, Qt::QueuedConnection);
    };
    auto* levels = new RebuiltBlock([form, cleared, error](QVBoxLayout* levelColumn) {
        for (AlarmLevel level : kLowestFirst) {
            const LocalText label = levelLabel(level);
            // This reference is read only while the field is being built. The closures below take
            // form and level and look the slot up again.
            const std::optional<LevelRange>& band = levelSetting(*form, level);
            PickerFormField<SelectOption<LevelRange>>::Options settings;
            // The clear button shows while the field holds a band.
            settings.onClear = [form, level, cleared] {
                // The slot has to be emptied before cleared() runs, as both the message and the
                // rebuilt field are taken from the form.
                levelSetting(*form, level) = std::nullopt;
                cleared();
            };
            auto* field = new PickerFormField<SelectOption<LevelRange>>(
                label, band ? std::optional(levelRangeOption(*band)) : std::nullopt,
                [label](QWidget* where, std::optional<SelectOption<LevelRange>> current) {
                    return pickLevelRange(where, std::move(current), label);
                },
                [form, level, error](const SelectOption<LevelRange>& chosen) {
                    // Unlike a clear, a pick needs no rebuild, only the stored band and a fresh
                    // message, since the new band may overlap another level's.
                    levelSetting(*form, level) = chosen.value;
                    error->refresh();
                },
                settings);
            // The name is the same after each rebuild, which lets the keyboard focus return to the
            // field of the cleared level.
            field->setObjectName(levelName(level));
            levelColumn->addWidget(field);
        }
    });
    *levelsHolder = levels;
    frame.column->addWidget(levels);
    frame.column->addWidget(error);
    frame.column->addStretch();
    // Yields none while the device, the parameter or the order of the bands does not hold.
    std::function<std::optional<RangeAlarmConfig>()> save = [form] { return form->toConfig(); };
    std::optional<RangeAlarmConfig> result =
        co_await runEditorDialog<RangeAlarmConfig>(context, frame.view, editorOptions(title), save, frame.showErrors);
    co_return result;
}

QCoro::Task<std::optional<UsageAlarmConfig>> openUsageAlarmEditor(QWidget* context, QList<Device> devices,
                                                                  LocalText title,
                                                                  std::optional<UsageAlarmConfig> config) {
    auto form = std::make_shared<UsageAlarmForm>(UsageAlarmForm::init(config, std::move(devices)));
    const RuleEditorFrame frame = ruleEditorFrame(form, [form] { return form->thresholdsInOrder(); });
    LevelErrorLabel* error = frame.error;
    ShowErrors* showErrors = frame.showErrors;

    // From and To, shown for daily and weekly periods.
    auto* period = new RebuiltBlock([form, showErrors](QVBoxLayout* periodColumn) {
        // With no type picked yet, or an hourly one, there is no From or To to enter, so the block
        // stays empty.
        if (!form->mode || *form->mode == AlarmUsageMode::hourly) return;
        const bool weekly = *form->mode == AlarmUsageMode::weekly;
        // Each row pairs a label and an object name with a pointer to the form's value and the
        // form's test for it, so From and To share one body. The closures copy the two pointers,
        // because the rows end with the loop.
        for (const auto& [label, name, value, valid] :
             {std::tuple{LocalText(alarmText::from()), "alarmFrom", &form->from, &UsageAlarmForm::fromValid},
              std::tuple{LocalText(alarmText::to()), "alarmTo", &form->to, &UsageAlarmForm::toValid}}) {
            DateTimeField::Options options;
            // A weekly period needs a weekday with the time, a daily one the time alone.
            options.kind = weekly ? SmartPickerType::week : SmartPickerType::time;
            options.required = true;
            options.partsShown = DateTimeField::hour | DateTimeField::minute;
            // Minutes go in quarter hours: 0, 15, 30 and 45.
            options.minuteStep = 15;
            options.message = EditorForm::requiredMessage();
            options.check = [form, valid](const std::optional<QDateTime>&) { return ((*form).*valid)(); };
            // Nothing else on screen depends on these times, so storing the picked one is enough
            // and no rebuild follows.
            auto* field = new DateTimeField(label, *value, [value](const QDateTime& picked) { *value = picked; }, options);
            field->setObjectName(QString::fromLatin1(name));
            field->attachShowErrors(showErrors);
            periodColumn->addWidget(field);
        }
    });
    // The period block exists before the type field that rebuilds it, so the holder is filled from
    // the start, unlike the one in choiceBlock.
    auto periodHolder = std::make_shared<QPointer<RebuiltBlock>>(period);

    SelectField<AlarmUsageMode>::Options typeSettings;
    typeSettings.required = true;
    typeSettings.message = EditorForm::requiredMessage();
    // Judges the field's own choice and not form->mode, which keeps the last type picked when the
    // choice is empty.
    typeSettings.check = [](const std::optional<SelectOption<AlarmUsageMode>>& chosen) { return chosen.has_value(); };
    auto* type = new SelectField<AlarmUsageMode>(
        alarmText::type(), optionsOf(enumValues<AlarmUsageMode>(), &alarmUsageModeOption),
        form->mode ? std::optional(alarmUsageModeOption(*form->mode)) : std::nullopt,
        [form, periodHolder](const std::optional<SelectOption<AlarmUsageMode>>& chosen) {
            if (!chosen) return;
            // from and to are left alone, so going from daily to weekly fills the new fields with
            // the times already entered.
            form->mode = chosen->value;
            // The type field is outside the block, but the rebuild is queued here too, so it
            // starts after the selection has been handled.
            if (QPointer<RebuiltBlock> block = *periodHolder) QMetaObject::invokeMethod(block, [block] {
                    if (block) block->rebuild();
                }, Qt::QueuedConnection);
        },
        typeSettings);
    type->setObjectName(QStringLiteral("alarmType"));
    type->attachShowErrors(showErrors);
    frame.column->addWidget(type);
    frame.column->addWidget(period);

    // These boxes need no RebuiltBlock, since a typed threshold changes only its own box and the
    // message. Each receives the address of its slot in the form, so levelSetting has to return a
    // reference to the form's own member.
    for (AlarmLevel level : kLowestFirst)
        frame.column->addWidget(decimalField(levelLabel(level), levelName(level), &levelSetting(*form, level),
                                             &unsignedDecimalInputFilter, error));
    frame.column->addWidget(error);
    frame.column->addStretch();
    // Called with the form as it stands at that moment, so it sees the last edit of each field,
    // and gives none while any check of toConfig fails.
    std::function<std::optional<UsageAlarmConfig>()> save = [form] { return form->toConfig(); };
    std::optional<UsageAlarmConfig> result =
        co_await runEditorDialog<UsageAlarmConfig>(context, frame.view, editorOptions(title), save, frame.showErrors);
    co_return result;
}
