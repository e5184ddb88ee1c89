/*
 * Builds the forms behind the three modal board editors and turns a filled-in form back into a
 * board record. A form is copied from the board being edited, or left at its defaults for a new
 * one. The view and the save function share it: the fields write their changes straight into it,
 * and saving asks it for a board, which it refuses while the input is incomplete. The item lists
 * are drawn again from the form after an addition, change or removal, so the form and not the
 * widgets holds the truth. Diagram and control boards share one view template and one pair of
 * conversion templates; the dashboard editor has its own view, whose size and monitor fields
 * depend on the graph type. An edited dashboard board can then be merged onto the stored one,
 * which keeps its position and size.
 */
#include "boards/BoardEditors.h"

#include "boards/BoardTexts.h"
#include "boards/ItemEditors.h"
#include "boards/StyleEditors.h"
#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/AppConfig.h"
#include "core/model/Options.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace {
// These two tell replaceItemById and removeItemsById where an item keeps its id. They return
// references into the item, so the result must not outlive it.
const QString& idOfParam(const ParamItem& item) { return item.id; }
const QString& idOfControl(const ControlItem& item) { return paramItemOf(item).id; }

constexpr QSize kBoardEditorSize{540, 756};
// The board editors' content takes the card's width (540 less its padding and a scroll bar).
constexpr int kBoardEditorContentWidth = 470;

// The widgets of a section built again from the form; the old ones go later, since the signal
// that asked for the rebuild may still be running in one of them.
class Section : public QWidget {
public:
    // No margins and the same spacing of 8 as editorColumn, so that fields inside a section line
    // up with the fields placed directly in the editor's column.
    Section() {
        m_column = new QVBoxLayout(this);
        m_column->setContentsMargins(0, 0, 0, 0);
        m_column->setSpacing(8);
    }
    QVBoxLayout* column() const { return m_column; }
    // Adds the widget, shown at once.
    void add(QWidget* widget) {
        // The layout comes first because it makes the section the widget's parent; show() on a
        // widget still without a parent would open it as a window of its own.
        m_column->addWidget(widget);
        widget->show();
    }
    // Empties the column at once but lets the widgets live until control is back in the event
    // loop. A callback of an old field may therefore call clear() and go on running with its
    // captures intact.
    void clear() {
        while (QLayoutItem* item = m_column->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // Until the deferred deletion the widget is still a child of the section, so it
                // has to be hidden or it would be drawn together with its replacement.
                w->hide();
                w->deleteLater();
            }
            // takeAt hands over the layout item, which does not own its widget; deleting it here
            // leaves the widget to deleteLater.
            delete item;
        }
    }

private:
    QVBoxLayout* m_column;
};

QVBoxLayout* editorColumn(QWidget* content) {
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    return column;
}

// The label has no parent yet; the layout it is added to gives it one. The name must be plain
// Latin-1, as it is read with fromLatin1.
QLabel* styledLabel(LocalText text, const AppTextStyle& style, const char* name) {
    auto* label = new QLabel;
    setLocalText(label, std::move(text));
    applyTextStyle(label, style);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// The field writes through the raw pointer into the form, so the form must live as long as the
// field can report a choice. The views ensure this by holding the form in a shared_ptr. An absent
// value is written as well, which clears the setting.
SelectField<qint64>* fractionDigitsField(std::optional<qint64>* target) {
    auto* field = intSelectField(*target, fractionDigitOptions(), boardText::fractionDigits(),
                                 [target](std::optional<qint64> v) { *target = v; }, {}, true, {}, false, true);
    field->setObjectName(QStringLiteral("fractionDigits"));
    return field;
}

// A full row or column is 12 slots: 3 slots give 25 percent, 6 give 50 and 12 give 100. The counts
// are doubles, so 5 slots give 41.67 and not a truncated 41.
QList<double> percentOfSlots(const QList<double>& slotCounts) {
    QList<double> percents;
    for (double v : slotCounts) percents << v * 100 / 12;
    return percents;
}

// Without a configuration the options are empty, so the size selectors have nothing to offer but
// the editor still opens. The return after the switch serves a value outside the enumerators.
BoardSizeOptions sizeOptionsOf(BoardType type) {
    if (!appConfigHolder.isSet()) return {};
    switch (type) {
    case BoardType::text: return appConfigHolder->textBoardSize();
    case BoardType::line: return appConfigHolder->lineBoardSize();
    case BoardType::column: return appConfigHolder->columnBoardSize();
    }
    return {};
}

// Called in a catch: the failure being handled goes to the log.
void logEditorFailure() {
    // std::current_exception gives a null pointer when no exception is being handled, hence the
    // need to call this from inside a catch block.
    writeLog(QStringLiteral("board editor: ") + failureText(std::current_exception()));
}
}  // namespace

// ---- Dashboard ----

DashboardBoardForm DashboardBoardForm::of(const std::optional<ChartBoard>& board) {
    // With no board the defaults stay: a text board without name, size or items. Such a form is
    // not valid, so toBoard gives nothing until the user has filled it in.
    DashboardBoardForm form;
    if (!board) return form;
    const ChartBoardFields& fields = chartBoardFields(*board);
    form.id = fields.id;
    form.name = fields.name;
    form.style = fields.style;
    form.width = fields.width;
    form.height = fields.height;
    form.boardType = boardTypeOf(*board);
    // A text board has no monitor type, so the form's stays absent. If the user turns that board
    // into a line or column board, isValid then demands a choice.
    if (const auto* line = std::get_if<LineBoard>(&*board)) form.monitorType = line->monitorType;
    if (const auto* column = std::get_if<ColumnBoard>(&*board)) form.monitorType = column->monitorType;
    form.params = fields.params;
    form.fractionDigits = fields.fractionDigits;
    return form;
}

bool DashboardBoardForm::isNameValid() const { return EditorForm::isValidName(name); }

bool DashboardBoardForm::isValid() const {
    // Each size is tested for presence before it is read, and the order of the && terms keeps it
    // so. A width of 0 fails just as an absent one does. The monitor type counts only for line and
    // column boards, so one left over from an earlier graph type does not matter to a text board.
    return isNameValid() && width && *width > 0 && height && *height > 0 && hasParams() &&
           (boardType == BoardType::text || monitorType);
}

std::optional<ChartBoard> DashboardBoardForm::toBoard() const {
    // Must stay ahead of everything below: the size and, for line and column boards, the monitor
    // type are dereferenced without a further test. Reading the name likewise relies on
    // isValidName refusing an absent one.
    if (!isValid()) return std::nullopt;
    ChartBoardFields fields;
    fields.params = params;
    fields.name = *name;
    fields.style = style;
    fields.id = id.value_or(QString());
    fields.width = *width;
    fields.height = *height;
    fields.fractionDigits = fractionDigits;
    switch (boardType) {
    case BoardType::text: {
        TextBoard text;
        // Assigning through the base reference copies the shared fields only. What belongs to the
        // kind alone keeps its default and is set afterwards, as with monitorType for line and
        // column boards; markerConfig is left for mergeEditedBoard.
        static_cast<ChartBoardFields&>(text) = fields;
        return ChartBoard(text);
    }
    case BoardType::line: {
        LineBoard line;
        static_cast<ChartBoardFields&>(line) = fields;
        line.monitorType = *monitorType;
        return ChartBoard(line);
    }
    case BoardType::column: {
        ColumnBoard column;
        static_cast<ChartBoardFields&>(column) = fields;
        column.monitorType = *monitorType;
        return ChartBoard(column);
    }
    }
    // Reached only when boardType holds a value outside the enumerators.
    return std::nullopt;
}

QList<SelectOption<BoardType>> boardTypeOptions() { return optionsOf(enumValues<BoardType>(), &boardTypeOption); }
QList<SelectOption<MonitorType>> monitorTypeOptions() {
    return optionsOf(enumValues<MonitorType>(), &monitorTypeOption);
}
QList<double> boardWidthOptions(BoardType type) { return percentOfSlots(sizeOptionsOf(type).width); }
QList<double> boardHeightOptions(BoardType type) { return percentOfSlots(sizeOptionsOf(type).height); }

// The edited board decides the kind, name, style, items and fraction digits; the stored one
// decides the place and size. If a board stored with width 50 comes back with width 25, the result
// still has 50. The kind may have changed, which is why the result starts from the edited board
// and not from the stored one.
ChartBoard mergeEditedBoard(const ChartBoard& stored, const ChartBoard& edited) {
    const ChartBoardFields& kept = chartBoardFields(stored);
    ChartBoard merged = chartBoardCopyWith(edited, std::nullopt, kept.width, kept.height, kept.x, kept.y);
    if (auto* line = std::get_if<LineBoard>(&merged)) {
        // Markers carry over only from line to line. A column or text board turned into a line
        // board has none to give and keeps the edited board's own.
        if (const auto* storedLine = std::get_if<LineBoard>(&stored)) line->markerConfig = storedLine->markerConfig;
    }
    // A copy with an absent x or y keeps the edited board's (none): take the stored ones as
    // they are, absent included.
    std::visit(
        [&kept](auto& board) {
            board.x = kept.x;
            board.y = kept.y;
        },
        merged);
    return merged;
}

namespace {
// The dashboard editor's content. Its fields write into the shared form as the user works, so
// there is no step that gathers values from the widgets. Two sections are rebuilt while the editor
// is open: the fields that depend on the graph type, and the list of items.
class DashboardEditorView : public QWidget {
public:
    DashboardEditorView(std::shared_ptr<DashboardBoardForm> form, QList<Device> devices, bool isNew,
                        ShowErrors* showErrors)
        : m_form(std::move(form)), m_devices(std::move(devices)), m_isNew(isNew), m_showErrors(showErrors) {
        // ShowErrors is created without a parent; from here on the view owns it, and the fields
        // attached to it can use it as long as the view lives.
        showErrors->setParent(this);
        setMinimumWidth(kBoardEditorContentWidth);
        QVBoxLayout* column = editorColumn(this);
        const AppTheme& theme = appThemeOf(this);

        AppTextField::Options nameOptions;
        nameOptions.label = boardText::name();
        nameOptions.required = true;
        nameOptions.initialText = m_form->name.value_or(QString());
        // The text passed in is ignored: the form's name is judged, which the field's change
        // callback writes.
        nameOptions.check = [form = m_form](const QString&) { return form->isNameValid(); };
        // The change callback needs the field, which does not exist until its constructor has
        // returned. The shared cell closes the gap: it is empty during construction, when the
        // callback skips the message, and is filled right after. As a QPointer it also turns null
        // once the field is deleted.
        auto holder = std::make_shared<QPointer<AppTextField>>();
        const auto nameMessage = [form = m_form] { return EditorForm::nameLengthMessageOf(form->name); };
        auto* name = new AppTextField(
            [form = m_form, holder, nameMessage](const QString& text) {
                form->name = text;
                if (*holder) (*holder)->setMessage(nameMessage());
            },
            nameOptions);
        *holder = name;
        name->setObjectName(QStringLiteral("boardName"));
        // Sets the first message by hand, since the callback renews it only when the text changes.
        name->setMessage(nameMessage());
        name->attachShowErrors(m_showErrors);
        column->addWidget(name);

        auto* style = textStyleField(theme.darkTitleStyle(), m_form->style, boardText::style(),
                                     [form = m_form](const TextStyleSetting& s) { form->style = s; });
        style->setObjectName(QStringLiteral("boardStyle"));
        column->addWidget(style);

        SelectField<BoardType>::Options typeSettings;
        typeSettings.required = true;
        auto* graphType = new SelectField<BoardType>(
            boardText::graphType(), boardTypeOptions(), boardTypeOption(m_form->boardType),
            [this](const std::optional<SelectOption<BoardType>>& chosen) {
                if (!chosen) return;
                // The form is updated before the rebuild because rebuildTypeSection reads the type
                // from it. A monitor type already chosen stays in the form, so going from line to
                // text and back to line shows it again.
                m_form->boardType = chosen->value;
                rebuildTypeSection();
            },
            typeSettings);
        graphType->setObjectName(QStringLiteral("graphType"));
        column->addWidget(graphType);

        // The section needs its parent before the first rebuild. rebuildTypeSection may call
        // setVisible(true), and on a widget without a parent that would open a separate window.
        column->addWidget(m_typeSection);
        rebuildTypeSection();

        column->addWidget(fractionDigitsField(&m_form->fractionDigits));

        column->addWidget(styledLabel(requiredHeading(boardText::monitoring()), theme.darkBodyLargeStyle(), "itemsHeading"));
        // Must exist before rebuildItems runs at the end of the constructor, because that ends in
        // refreshRequired, which dereferences the label and decides whether it is seen at first.
        m_required = styledLabel(EditorForm::requiredMessage(), theme.dangerBodyStyle(), "itemsRequired");
        column->addWidget(m_required);
        column->addWidget(m_items);
        auto* add = new IconButton(Glyph::add, 20, theme.palette().accent(), [this] { addItem(); });
        add->setObjectName(QStringLiteral("addItem"));
        column->addWidget(add, 0, Qt::AlignLeft);
        column->addStretch();
        connect(m_showErrors, &ShowErrors::changed, this, [this] { refreshRequired(); });
        rebuildItems();
    }

private:
    // Fills the section for the form's graph type: a monitor type for line and column boards, and
    // height and width for a new board of any type. A new line board thus gets three fields, an
    // existing line board one and an existing text board none.
    void rebuildTypeSection() {
        m_typeSection->clear();
        const BoardType type = m_form->boardType;
        if (type != BoardType::text) {
            SelectField<MonitorType>::Options settings;
            settings.required = true;
            settings.message = EditorForm::requiredMessage();
            settings.check = [form = m_form](const std::optional<SelectOption<MonitorType>>& chosen) {
                // A replaced field lives on until its deferred deletion and could still be asked,
                // so the check passes once the form has become a text board. A type already in the
                // form also counts, even if the field reports no choice of its own.
                return form->boardType == BoardType::text || chosen.has_value() || form->monitorType.has_value();
            };
            std::optional<SelectOption<MonitorType>> current;
            if (m_form->monitorType) current = monitorTypeOption(*m_form->monitorType);
            auto* monitor = new SelectField<MonitorType>(
                boardText::monitorType(), monitorTypeOptions(), current,
                [form = m_form](const std::optional<SelectOption<MonitorType>>& chosen) {
                    // An empty choice is ignored, so the form keeps the last monitor type picked.
                    if (chosen) form->monitorType = chosen->value;
                },
                settings);
            monitor->setObjectName(QStringLiteral("monitorType"));
            monitor->attachShowErrors(m_showErrors);
            m_typeSection->add(monitor);
        }
        // Sizes are asked for new boards only. For an existing one the form carries the stored
        // width and height along unseen, which isValid needs, and mergeEditedBoard puts the stored
        // values back in any case.
        if (m_isNew) {
            for (const auto& [label, name, target, options] :
                 {std::tuple{boardText::heightPercent(), "boardHeight", &m_form->height, boardHeightOptions(type)},
                  std::tuple{boardText::widthPercent(), "boardWidth", &m_form->width, boardWidthOptions(type)}}) {
                // The callbacks copy the pointer held in target, not the tuple, which is gone
                // after the loop. It points into the form, which the view keeps alive. The choices
                // are rebuilt for the graph type, while the value in the form stays as it was.
                auto* field = doubleSelectField(
                    *target, options, label, [target](std::optional<double> v) { *target = v; },
                    // The field's own choice, else the form's value (kept across graph types even
                    // when the new type does not offer it).
                    [target](std::optional<double> chosen) {
                        const std::optional<double> value = chosen ? chosen : *target;
                        return value && *value > 0;
                    },
                    EditorForm::requiredMessage(), true, 1);
                field->setObjectName(QString::fromLatin1(name));
                field->attachShowErrors(m_showErrors);
                m_typeSection->add(field);
            }
        }
        // With no fields the section is hidden, since a visible empty widget would still take up
        // the column's spacing and leave a gap.
        m_typeSection->setVisible(m_typeSection->column()->count() > 0);
    }

    // Draws the whole list again from the form instead of patching single fields, so the order and
    // content on screen follow the form. It ends with the required message, which depends on
    // whether the list is empty.
    void rebuildItems() {
        m_items->clear();
        for (const ParamItem& item : m_form->params) {
            // Copied, because the remove callback runs later and then destroys the very item this
            // id comes from.
            const QString id = item.id;
            auto* field = paramItemField(
                appThemeOf(this).darkTitleStyle(), m_devices, item, true, false,
                [this](const ParamItem& edited) { changeItem(edited); },
                [this, id] {
                    removeItemsById(m_form->params, id, &idOfParam);
                    rebuildItems();
                });
            field->setObjectName(QStringLiteral("paramItemField"));
            m_items->add(field);
        }
        refreshRequired();
    }

    // The edited item takes the place of the one with the same id. If that id is no longer in the
    // list, the failure is logged and the list stays as it was. The rebuild runs in both cases, so
    // the fields show what the form really holds.
    void changeItem(const ParamItem& edited) {
        try {
            replaceItemById(m_form->params, edited, &idOfParam);
        } catch (const std::exception&) {
            logEditorFailure();
        }
        rebuildItems();
    }

    // Both conditions are needed: a new editor starts with an empty list, and the message should
    // wait until errors are to be shown. It must be called again after a change of either one,
    // hence the ShowErrors connection and the call in rebuildItems.
    void refreshRequired() { m_required->setVisible(m_showErrors->isOn() && m_form->params.isEmpty()); }

    // Runs as a coroutine started by the click, which drops the returned task. Nobody would see an
    // exception that left it, so failures are caught and logged here.
    QCoro::Task<> addItem() {
        // The editor may be closed and destroyed while the item dialog is open. The pointer is
        // tested after the co_await and before any member is touched; the devices and the title
        // are local copies that live in the coroutine's own frame.
        QPointer<DashboardEditorView> self(this);
        const QList<Device> devices = m_devices;
        const LocalText title = boardText::monitoring();
        try {
            const std::optional<ParamItem> item = co_await showParamItemEditor(this, devices, true, false, title);
            // No item means that the dialog gave none, and the list then stays unchanged.
            if (!self || !item) co_return;
            m_form->params << *item;
            rebuildItems();
        } catch (const std::exception&) {
            logEditorFailure();
        }
    }

    std::shared_ptr<DashboardBoardForm> m_form;
    QList<Device> m_devices;
    bool m_isNew;
    ShowErrors* m_showErrors;
    // Both sections are created without a parent before the constructor's body runs, and become
    // children of the view when its column takes them.
    Section* m_typeSection = new Section;
    Section* m_items = new Section;
    QLabel* m_required = nullptr;
};

EditorDialog::Options boardEditorOptions(const LocalText& title) {
    EditorDialog::Options options;
    options.title = title;
    options.sizeLimit = kBoardEditorSize;
    return options;
}
}  // namespace

// The parameters other than context are taken by value so that they live in the coroutine's frame
// across the wait. The absence of a board is what makes the view treat it as new and ask for the
// size. The save function holds the form itself, not the view, and gives nothing while the form is
// invalid.
QCoro::Task<std::optional<ChartBoard>> showDashboardBoardEditor(QWidget* context, QList<Device> devices, LocalText title,
                                                                std::optional<ChartBoard> board) {
    auto form = std::make_shared<DashboardBoardForm>(DashboardBoardForm::of(board));
    auto* showErrors = new ShowErrors;
    auto* view = new DashboardEditorView(form, std::move(devices), !board, showErrors);
    auto save = [form]() { return form->toBoard(); };
    const EditorDialog::Options options = boardEditorOptions(title);
    co_return co_await runEditorDialog<ChartBoard>(context, view, options, save, showErrors);
}

// ---- Diagram and control ----

namespace {
template <typename Form, typename Board>
Form imageFormOf(const std::optional<Board>& board, double x, double y) {
    Form form;
    // The given place applies to a new board only; for an existing board it is overwritten below
    // with the board's own x and y.
    form.x = x;
    form.y = y;
    if (!board) return form;
    form.id = board->id;
    form.name = board->name;
    form.style = board->style;
    form.x = board->x;
    form.y = board->y;
    form.items = board->params;
    form.layoutData = board->layoutData;
    form.interval = board->interval;
    form.fractionDigits = board->fractionDigits;
    return form;
}

template <typename Board, typename Form>
std::optional<Board> imageBoardOf(const Form& form) {
    // Guards the dereference of the interval further down: an absent interval, 0 or a negative one
    // gives no board, and neither does an empty item list. Unlike on a dashboard board, the name
    // is not checked and may be absent.
    if (!form.interval || *form.interval < 1 || !form.hasItems()) return std::nullopt;
    Board board;
    board.params = form.items;
    board.name = form.name;
    board.style = form.style;
    board.id = form.id.value_or(QString());
    board.layoutData = form.layoutData;
    board.x = form.x;
    board.y = form.y;
    board.interval = *form.interval;
    board.fractionDigits = form.fractionDigits;
    return board;
}
}  // namespace

DiagramBoardForm DiagramBoardForm::of(const std::optional<DiagramBoard>& board, double x, double y) {
    return imageFormOf<DiagramBoardForm>(board, x, y);
}
std::optional<DiagramBoard> DiagramBoardForm::toBoard() const { return imageBoardOf<DiagramBoard>(*this); }
ControlBoardForm ControlBoardForm::of(const std::optional<ControlBoard>& board, double x, double y) {
    return imageFormOf<ControlBoardForm>(board, x, y);
}
std::optional<ControlBoard> ControlBoardForm::toBoard() const { return imageBoardOf<ControlBoard>(*this); }

QList<ControlType> controlKindMenu() { return {ControlType::binary, ControlType::value}; }

namespace {
// The fields both image board editors share; the item list and its add button depend on the kind.
template <typename Item>
class ImageBoardEditorView : public QWidget {
public:
    // Builds the shared fields but leaves the item list empty. Filling it needs fieldOf, which is
    // pure virtual and cannot be reached from this constructor, so each derived class calls
    // rebuildItems at the end of its own. That call also gives the required message its first
    // visibility.
    ImageBoardEditorView(std::shared_ptr<ImageBoardForm<Item>> form, QList<Device> devices, ShowErrors* showErrors,
                         const LocalText& heading)
        : m_form(std::move(form)), m_devices(std::move(devices)), m_showErrors(showErrors) {
        showErrors->setParent(this);
        setMinimumWidth(kBoardEditorContentWidth);
        QVBoxLayout* column = editorColumn(this);
        const AppTheme& theme = appThemeOf(this);

        AppTextField::Options nameOptions;
        nameOptions.label = boardText::name();
        nameOptions.initialText = m_form->name.value_or(QString());
        // An untouched name stays absent in the form, whereas one typed and then deleted becomes
        // an empty string.
        auto* name = new AppTextField([form = m_form](const QString& text) { form->name = text; }, nameOptions);
        name->setObjectName(QStringLiteral("boardName"));
        column->addWidget(name);

        auto* style = textStyleField(theme.darkTitleStyle(), m_form->style, boardText::style(),
                                     [form = m_form](const TextStyleSetting& s) { form->style = s; });
        style->setObjectName(QStringLiteral("boardStyle"));
        column->addWidget(style);

        auto* layout = new BoxStyleField(boardText::layout(), m_form->layoutData,
                                         [form = m_form](const std::optional<BoxStyle>& s) { form->layoutData = s; });
        layout->setObjectName(QStringLiteral("boardLayout"));
        column->addWidget(layout);

        SelectField<qint64>::Options intervalSettings;
        intervalSettings.required = true;
        intervalSettings.message = EditorForm::requiredMessage();
        // The same lower limit of 1 as in imageBoardOf; the two must agree, or the field would
        // accept an interval that saving then refuses.
        intervalSettings.check = [](const std::optional<SelectOption<qint64>>& chosen) {
            return chosen && chosen->value >= 1;
        };
        std::optional<SelectOption<qint64>> currentInterval;
        if (m_form->interval) currentInterval = readIntervalOption(*m_form->interval);
        auto* interval = new SelectField<qint64>(
            boardText::readInterval(), readIntervalOptions(), currentInterval,
            [form = m_form](const std::optional<SelectOption<qint64>>& chosen) {
                // As with the monitor type, an empty choice leaves the stored interval alone.
                if (chosen) form->interval = chosen->value;
            },
            intervalSettings);
        interval->setObjectName(QStringLiteral("readInterval"));
        interval->attachShowErrors(m_showErrors);
        column->addWidget(interval);

        column->addWidget(fractionDigitsField(&m_form->fractionDigits));

        auto* headingRow = new QWidget;
        auto* row = new QHBoxLayout(headingRow);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(styledLabel(requiredHeading(heading), theme.darkBodyLargeStyle(), "itemsHeading"));
        row->addStretch();
        // Calling the virtual onAdd is possible here because the callback runs on a click, when
        // the derived object is complete.
        m_add = new IconButton(Glyph::addTo, 20, theme.palette().accent(), [this] { onAdd(); });
        m_add->setObjectName(QStringLiteral("addItem"));
        row->addWidget(m_add);
        column->addWidget(headingRow);

        m_required = styledLabel(EditorForm::requiredMessage(), theme.dangerBodyStyle(), "itemsRequired");
        column->addWidget(m_required);
        column->addWidget(m_items);
        column->addStretch();
        connect(m_showErrors, &ShowErrors::changed, this, [this] { refreshRequired(); });
    }

protected:
    // Called on a click of the add button. The derived class obtains a new item in its own way and
    // hands it to append.
    virtual void onAdd() = 0;
    // Returns a new field for the item; rebuildItems puts it into the section, which becomes its
    // parent.
    virtual QWidget* fieldOf(const Item& item) = 0;

    void rebuildItems() {
        m_items->clear();
        for (const Item& item : m_form->items) {
            QWidget* field = fieldOf(item);
            m_items->add(field);
        }
        refreshRequired();
    }
    // The place of the id depends on the kind of item, so the derived class passes the function
    // that finds it. An unknown id is logged and changes nothing, and the list is drawn again
    // either way.
    void changeItem(const Item& edited, const QString& (*idOf)(const Item&)) {
        try {
            replaceItemById(m_form->items, edited, idOf);
        } catch (const std::exception&) {
            logEditorFailure();
        }
        rebuildItems();
    }
    // The id must not be a reference into the list itself, since it is compared while items are
    // being removed; the callers pass a copy held by their callback.
    void removeItem(const QString& id, const QString& (*idOf)(const Item&)) {
        removeItemsById(m_form->items, id, idOf);
        rebuildItems();
    }
    void append(const Item& item) {
        m_form->items << item;
        rebuildItems();
    }
    AppTextStyle fieldStyle() const { return appThemeOf(this).darkTitleStyle(); }

    std::shared_ptr<ImageBoardForm<Item>> m_form;
    QList<Device> m_devices;
    QAbstractButton* m_add = nullptr;

private:
    void refreshRequired() { m_required->setVisible(m_showErrors->isOn() && m_form->items.isEmpty()); }

    ShowErrors* m_showErrors;
    Section* m_items = new Section;
    QLabel* m_required = nullptr;
};

class DiagramEditorView : public ImageBoardEditorView<ParamItem> {
public:
    DiagramEditorView(std::shared_ptr<DiagramBoardForm> form, QList<Device> devices, ShowErrors* showErrors)
        : ImageBoardEditorView(form, std::move(devices), showErrors, boardText::monitoring()) {
        // At this point the object is already a DiagramEditorView, so the call reaches its
        // fieldOf.
        rebuildItems();
    }

protected:
    void onAdd() override { addItem(); }
    QWidget* fieldOf(const ParamItem& item) override {
        const QString id = item.id;
        // The flags false, true are the same pair that addItem passes to the item editor, while
        // the dashboard editor uses true, false in both places. Change them together, so that
        // adding and editing an item stay alike.
        auto* field = paramItemField(
            fieldStyle(), m_devices, item, false, true, [this](const ParamItem& e) { changeItem(e, &idOfParam); },
            [this, id] { removeItem(id, &idOfParam); });
        field->setObjectName(QStringLiteral("paramItemField"));
        return field;
    }

private:
    QCoro::Task<> addItem() {
        // The view may be gone when the dialog ends, so self is tested before append touches the
        // form and the widgets.
        QPointer<DiagramEditorView> self(this);
        const QList<Device> devices = m_devices;
        const LocalText title = boardText::monitoring();
        try {
            const std::optional<ParamItem> item = co_await showParamItemEditor(this, devices, false, true, title);
            if (self && item) append(*item);
        } catch (const std::exception&) {
            logEditorFailure();
        }
    }
};

class ControlEditorView : public ImageBoardEditorView<ControlItem> {
public:
    ControlEditorView(std::shared_ptr<ControlBoardForm> form, QList<Device> devices, ShowErrors* showErrors)
        : ImageBoardEditorView(form, std::move(devices), showErrors, boardText::control()) {
        m_menu = new QMenu(this);
        m_menu->setObjectName(QStringLiteral("controlKindMenu"));
        for (ControlType kind : controlKindMenu()) {
            // The label is fixed in the language in use when the editor is built. The kind is
            // captured by value, as the loop variable does not outlive its turn.
            QAction* action = m_menu->addAction(controlTypeLabel(kind, currentLanguage()));
            connect(action, &QAction::triggered, this, [this, kind] { addItem(kind); });
        }
        rebuildItems();
    }
    QMenu* menu() const { return m_menu; }

protected:
    void onAdd() override {
        // The menu opens above the button.
        const QSize size = m_menu->sizeHint();
        // popup wants screen coordinates, hence mapToGlobal. With a button 30 px wide and a menu
        // of 160 by 60 the point is (-130, -60) from the button's corner: the right edges meet and
        // the menu ends where the button begins.
        m_menu->popup(m_add->mapToGlobal(QPoint(m_add->width() - size.width(), -size.height())));
    }
    QWidget* fieldOf(const ControlItem& item) override {
        const QString id = idOfControl(item);
        auto remove = [this, id] { removeItem(id, &idOfControl); };
        QWidget* field = nullptr;
        // Whatever is not a binary control is taken to be a value control, and std::get would
        // throw for another alternative. A further kind of control needs a branch here, one in
        // addItem and an entry in controlKindMenu.
        if (const auto* binary = std::get_if<BinaryControlItem>(&item)) {
            field = binaryControlField(
                fieldStyle(), m_devices, *binary,
                [this](const BinaryControlItem& e) { changeItem(ControlItem(e), &idOfControl); }, remove);
            field->setObjectName(QStringLiteral("binaryControlField"));
        } else {
            field = valueControlField(
                fieldStyle(), m_devices, std::get<ValueControlItem>(item),
                [this](const ValueControlItem& e) { changeItem(ControlItem(e), &idOfControl); }, remove);
            field->setObjectName(QStringLiteral("valueControlField"));
        }
        return field;
    }

private:
    QCoro::Task<> addItem(ControlType kind) {
        QPointer<ControlEditorView> self(this);
        const QList<Device> devices = m_devices;
        // The title is computed from the language it is asked for, not stored as finished text.
        // The kind is captured by value, so the function does not depend on this coroutine's
        // frame.
        const LocalText title(LocalText::Compose([kind](const KVLocalizations& language) { return controlTypeLabel(kind, language); }));
        try {
            if (kind == ControlType::binary) {
                const std::optional<BinaryControlItem> item = co_await showBinaryControlEditor(this, devices, title);
                // Needs both: the view still alive, and an item given by the dialog.
                if (self && item) append(ControlItem(*item));
            } else {
                const std::optional<ValueControlItem> item = co_await showValueControlEditor(this, devices, title);
                if (self && item) append(ControlItem(*item));
            }
        } catch (const std::exception&) {
            logEditorFailure();
        }
    }

    QMenu* m_menu;
};
}  // namespace

// The x and y matter only without a board, since the form otherwise takes the board's own. The
// result is empty if the dialog gives no board; nothing is stored here.
QCoro::Task<std::optional<DiagramBoard>> showDiagramBoardEditor(QWidget* context, QList<Device> devices, LocalText title,
                                                                double x, double y, std::optional<DiagramBoard> board) {
    auto form = std::make_shared<DiagramBoardForm>(DiagramBoardForm::of(board, x, y));
    auto* showErrors = new ShowErrors;
    auto* view = new DiagramEditorView(form, std::move(devices), showErrors);
    auto save = [form]() { return form->toBoard(); };
    const EditorDialog::Options options = boardEditorOptions(title);
    co_return co_await runEditorDialog<DiagramBoard>(context, view, options, save, showErrors);
}

// Works like showDiagramBoardEditor, with control items in place of parameters.
QCoro::Task<std::optional<ControlBoard>> showControlBoardEditor(QWidget* context, QList<Device> devices, LocalText title,
                                                                double x, double y, std::optional<ControlBoard> board) {
    auto form = std::make_shared<ControlBoardForm>(ControlBoardForm::of(board, x, y));
    auto* showErrors = new ShowErrors;
    auto* view = new ControlEditorView(form, std::move(devices), showErrors);
    auto save = [form]() { return form->toBoard(); };
    const EditorDialog::Options options = boardEditorOptions(title);
    co_return co_await runEditorDialog<ControlBoard>(context, view, options, save, showErrors);
}
