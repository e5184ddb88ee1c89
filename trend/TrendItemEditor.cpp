/*
 * Builds the dialog that creates or edits a trend item. runTrendItemEditor() fills a
 * TrendItemForm, blank or from an existing node, and shares it through a shared_ptr with the
 * dialog's content and its save step. The fields write each choice straight into that form, so
 * saving reads nothing from the widgets. The save step turns the form into a new node through
 * toNode() and toContent(), which refuse an incomplete board. A ShowErrors object, also shared,
 * decides when the message about missing parameters may appear.
 */
#include "trend/TrendItemEditor.h"

#include "boards/ItemEditors.h"
#include "boards/StyleEditors.h"
#include "shell/ui/LocalTexts.h"
#include "core/app/Localization.h"
#include "core/app/Log.h"
#include "core/model/Failure.h"
#include "core/model/ConfigRepository.h"
#include "core/app/AppGlobals.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FormFieldFrame.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {
// Takes the texts in the order Chinese, Vietnamese, English. They are read as UTF-8, since the
// literals hold characters outside ASCII.
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}
Tr3Text monitoringText() { return t("監控", "Giám sát", "Monitoring"); }

// The fields of the editor; the parameter rows are made again after each change of the list.
class TrendItemContent : public QWidget {
public:
    TrendItemContent(std::shared_ptr<TrendItemForm> form, QList<Device> devices, ShowErrors* showErrors)
        : m_form(std::move(form)), m_devices(std::move(devices)), m_showErrors(showErrors) {
        // The card's width (540) less its padding and a scroll bar.
        setFixedWidth(470);
        const AppTheme& theme = appThemeOf(this);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(editorNameField(&m_form->name, m_showErrors, true, this));

        // The field callbacks capture this shared pointer instead of the widget, so the form lives
        // as long as any of them.
        const std::shared_ptr<TrendItemForm> edited = m_form;
        auto* style = textStyleField(theme.darkHeadlineStyle(), m_form->style, t("樣式", "Phong cách", "Style"),
                                     [edited](const TextStyleSetting& chosen) { edited->style = chosen; }, this);
        style->setObjectName(QStringLiteral("trendItemStyle"));
        column->addWidget(style);
        column->addWidget(editorIconField(&m_form->icon, this));

        using IntervalField = SelectField<qint64>;
        IntervalField::Options intervalOptions;
        intervalOptions.message = EditorForm::requiredMessage();
        // The option handed in is ignored: validity is judged on the form's own interval, so the
        // result depends on the form being written first.
        intervalOptions.check = [edited](const std::optional<SelectOption<qint64>>&) { return edited->isIntervalValid(); };
        const QList<SelectOption<qint64>> intervals = readIntervalOptions();
        // Stays empty when the form has no interval or one that is not among the options. The form
        // itself is not changed here, so it keeps such an interval until a choice is made.
        std::optional<SelectOption<qint64>> shownInterval;
        for (const auto& o : intervals)
            if (m_form->interval && o.value == *m_form->interval) shownInterval = o;
        auto* interval = new IntervalField(
            t("讀取間隔", "Khoảng thời gian đọc", "Read interval"), intervals, shownInterval,
            [edited](const std::optional<SelectOption<qint64>>& chosen) {
                // Clearing the choice empties the interval, and toContent() then gives no board.
                edited->interval = chosen ? std::optional(chosen->value) : std::nullopt;
            },
            intervalOptions, this);
        interval->setObjectName(QStringLiteral("trendItemInterval"));
        interval->attachShowErrors(m_showErrors);
        // The check reads the form, which the choice writes after the field worked out its
        // message: work it out again once the form holds the choice.
        connect(interval, &SelectFieldBase::chosen, interval, [interval] { interval->refreshMessage(); });
        column->addWidget(interval);

        auto* digits = intSelectField(m_form->fractionDigits, fractionDigitOptions(),
                                      t("小數位數", "Chữ số thập phân", "Fraction digits"),
                                      [edited](std::optional<qint64> chosen) { edited->fractionDigits = chosen; });
        // intSelectField() is given no parent, so the field is attached here.
        digits->setParent(this);
        digits->setObjectName(QStringLiteral("trendItemFractionDigits"));
        column->addWidget(digits);

        auto* heading = new QLabel(this);
        setLocalText(heading, requiredHeading(monitoringText()));
        heading->setObjectName(QStringLiteral("trendItemMonitoring"));
        applyTextStyle(heading, theme.darkLabelStyle());
        column->addWidget(heading);
        m_paramsMessage = new QLabel(this);
        setLocalText(m_paramsMessage, EditorForm::requiredMessage());
        m_paramsMessage->setObjectName(QStringLiteral("trendItemParamsRequired"));
        applyTextStyle(m_paramsMessage, theme.dangerBodyStyle());
        column->addWidget(m_paramsMessage);
        connect(m_showErrors, &ShowErrors::changed, this, [this] { refreshParamsMessage(); });

        m_rows = new QWidget(this);
        column->addWidget(m_rows);
        auto* add = new QToolButton(this);
        add->setObjectName(QStringLiteral("trendItemAddParam"));
        add->setAutoRaise(true);
        add->setIcon(iconOf(Glyph::add, 20, theme.darkTitleStyle().color));
        setLocalToolTip(add, monitoringText());
        // The returned task is dropped: a QCoro task starts at once and runs on without its
        // handle.
        connect(add, &QToolButton::clicked, this, [this] { addParam(); });
        column->addWidget(add, 0, Qt::AlignLeft);
        // Must come after m_paramsMessage and m_rows are made, because it fills the one and sets
        // the first visibility of the other.
        rebuildRows();
    }

private:
    // Depends on both the error switch and the list, so it runs when ShowErrors changes and again
    // at the end of each rebuildRows().
    void refreshParamsMessage() { m_paramsMessage->setVisible(m_showErrors->isOn() && m_form->params.isEmpty()); }

    // Makes one field per parameter from the form's list, which stays the only source of truth:
    // callbacks change the form first and then call this again. They hold a QPointer because they
    // may run after this widget is gone.
    void rebuildRows() {
        QVBoxLayout* column = renewColumn(m_rows, 4);
        QPointer<TrendItemContent> self(this);
        for (const ParamItem& item : std::as_const(m_form->params)) {
            // Copied because the remove callback outlives this loop, while the item reference
            // points into a list that later edits change.
            const QString id = item.id;
            auto* field = paramItemField(
                appThemeOf(this).darkTitleStyle(), m_devices, item, true, false,
                [self](const ParamItem& edited) {
                    if (!self) return;
                    try {
                        self->m_form->replaceParam(edited);
                    } catch (const std::exception&) {
                        // replaceParam() throws when the id is no longer in the list. The failure
                        // is logged and the form stays as it was; the rebuild below then shows the
                        // form's state again.
                        writeLog(failureText(std::current_exception()));
                    }
                    self->rebuildRows();
                },
                [self, id] {
                    if (!self) return;
                    self->m_form->removeParam(id);
                    self->rebuildRows();
                },
                m_rows);
            field->setObjectName(QStringLiteral("trendItemParam"));
            column->addWidget(field);
        }
        refreshParamsMessage();
    }

    // Suspends while the parameter dialog is open. The device list and title are locals, so they
    // live in the coroutine's frame until it ends.
    QCoro::Task<> addParam() {
        QPointer<TrendItemContent> self(this);
        const QList<Device> devices = m_devices;
        const LocalText title = monitoringText();
        const std::optional<ParamItem> added = co_await showParamItemEditor(this, devices, true, false, title);
        // The widget may have been destroyed during the wait, so this check must come before any
        // member is touched. A cancelled dialog changes nothing.
        if (!self || !added) co_return;
        m_form->params.append(*added);
        rebuildRows();
    }

    std::shared_ptr<TrendItemForm> m_form;
    QList<Device> m_devices;
    ShowErrors* m_showErrors;
    QLabel* m_paramsMessage = nullptr;
    QWidget* m_rows = nullptr;
};
}  // namespace

TrendItemForm TrendItemForm::forNew(std::optional<QString> parentId) {
    TrendItemForm form;
    form.parentId = std::move(parentId);
    return form;
}

// Copies the values out, so edits in the dialog leave the node untouched.
TrendItemForm TrendItemForm::of(const TrendItemNode& node) {
    TrendItemForm form;
    form.id = node.id;
    form.parentId = node.parentId;
    form.icon = node.icon;
    const TrendBoard& board = node.content.board;
    form.name = board.name;
    form.style = board.style;
    form.interval = board.interval;
    form.params = board.params;
    form.fractionDigits = board.fractionDigits;
    return form;
}

bool TrendItemForm::isNameValid() const { return EditorForm::isValidName(name); }

std::optional<TrendContent> TrendItemForm::toContent() const {
    // These checks guard the dereferences below: an unset interval or one of 0 gives no board,
    // while 60 with a valid name and one parameter does. Reading *name relies on isValidName()
    // refusing a missing name.
    if (!isNameValid() || !interval || *interval <= 0 || params.isEmpty()) return std::nullopt;
    TrendContent content;
    content.board.params = params;
    content.board.name = *name;
    content.board.style = style;
    content.board.interval = *interval;
    content.board.fractionDigits = fractionDigits;
    return content;
}

PageNodePtr TrendItemForm::toNode() const {
    TreeItemForm item = TreeItemForm::forNew(parentId, std::monostate{});
    item.id = id;
    item.name = name;
    item.icon = icon;
    // Without a board the content stays std::monostate, as set by forNew() above.
    if (std::optional<TrendContent> content = toContent()) item.content = std::move(*content);
    return item.toNode();
}

// Only the first parameter with the id is replaced, and it keeps its place in the list. The throw
// comes before any write.
void TrendItemForm::replaceParam(const ParamItem& item) {
    const auto it = std::find_if(params.begin(), params.end(), [&](const ParamItem& p) { return p.id == item.id; });
    if (it == params.end()) throw std::invalid_argument("!!!Bad input--- invalid oldParamName");
    *it = item;
}

void TrendItemForm::removeParam(const QString& itemId) {
    // An id that is not in the list changes nothing.
    params.removeIf([&](const ParamItem& p) { return p.id == itemId; });
}

QCoro::Task<std::optional<PageNodePtr>> runTrendItemEditor(QWidget* context, LocalText title,
                                                           std::optional<QString> parentId, PageNodePtr node) {
    auto form = std::make_shared<TrendItemForm>(TrendItemForm::forNew(parentId));
    // A null node, or one of another type, fails the cast and leaves the blank form under
    // parentId. For a trend item the whole form is replaced, so the parent comes from the node and
    // not from parentId.
    if (auto trend = std::dynamic_pointer_cast<TrendItemNode>(node)) *form = TrendItemForm::of(*trend);
    const QList<Device> devices = configRepository.isSet() ? configRepository->devicesWithParams() : QList<Device>{};
    // Made before the content, whose constructor connects to it, and then parented to the content
    // so that both are destroyed together.
    auto* showErrors = new ShowErrors;
    auto* content = new TrendItemContent(form, devices, showErrors);
    showErrors->setParent(content);
    EditorDialog::Options options;
    options.title = std::move(title);
    // The content is fixed at 470 px, which leaves 70 of the 540 for padding and a scroll bar.
    options.sizeLimit = QSize(540, ContentDialog::kDefaultMaxSize.height());
    auto save = [form]() -> std::optional<PageNodePtr> {
        // A null node becomes an empty optional; returned directly, it would be an optional that
        // holds a null pointer.
        if (PageNodePtr built = form->toNode()) return built;
        return std::nullopt;
    };
    co_return co_await runEditorDialog<PageNodePtr>(context, content, options, save, showErrors);
}

void installTrendItemEditor() {
    setPageItemEditor(FeatureType::trend, &runTrendItemEditor);
}
