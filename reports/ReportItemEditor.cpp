/*
 * Builds the report item dialog around one shared form. The name and icon fields are bound
 * directly to the form's item, while the type field goes through setType, which decides which
 * configuration the item holds. That configuration is the only record of the type, so type() is
 * read back from it and cannot disagree with it. Saving turns the form into a page node for the
 * caller to store. Page tree actions reach the editor through the hook that
 * installReportItemEditor sets.
 */
#include "reports/ReportItemEditor.h"

#include "core/app/Localization.h"
#include "core/model/Options.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/SmallViews.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/Validators.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}

// Relies on a default-constructed variant holding its first alternative. If another kind were put
// first in ReportConfig, cost items would start with that kind's configuration.
ReportConfig emptyConfigOf(ReportType type) {
    ReportConfig config;
    if (type == ReportType::param) config.emplace<MonitoringReportConfig>();
    else if (type == ReportType::usage) config.emplace<UsageReportConfig>();
    return config;  // cost: the first kind
}
}  // namespace

ReportType reportTypeOf(const PageNode& node) {
    if (const auto* report = dynamic_cast<const ReportItemNode*>(&node)) return reportTypeOf(report->content.config);
    throw std::invalid_argument("Unknown report type");
}

ReportItemForm ReportItemForm::forNew(std::optional<QString> parentId) {
    ReportItemForm form;
    // The monostate stands for "no type chosen yet"; config() and type() both report it as none.
    form.item = TreeItemForm::forNew(std::move(parentId), std::monostate{});
    return form;
}

ReportItemForm ReportItemForm::of(std::shared_ptr<ReportItemNode> node) {
    ReportItemForm form;
    // The node must not be null. The item is filled before the pointer is moved into the form,
    // since the node is empty after the move.
    form.item.fillFromNode(*node);
    form.node = std::move(node);
    return form;
}

std::optional<ReportConfig> ReportItemForm::config() const {
    if (const auto* content = std::get_if<ReportContent>(&item.content)) return content->config;
    return std::nullopt;
}

std::optional<ReportType> ReportItemForm::type() const {
    if (const std::optional<ReportConfig> c = config()) return reportTypeOf(*c);
    return std::nullopt;
}

void ReportItemForm::setType(std::optional<ReportType> type) {
    if (!type) {
        item.content = std::monostate{};
        return;
    }
    ReportContent& content = item.content.emplace<ReportContent>();
    // The saved values are read from the node, not from the content just replaced. Editing a saved
    // usage item, choosing cost and then usage again therefore gives the saved usage configuration
    // back.
    if (node && reportTypeOf(*node) == *type)
        content.config = node->content.config;
    else
        content.config = emptyConfigOf(*type);
}

QCoro::Task<std::optional<PageNodePtr>> runReportItemEditor(QWidget* context, LocalText title,
                                                            std::optional<QString> parentId, PageNodePtr node) {
    // The fields below get plain pointers into this form, so it has to outlive them; the coroutine
    // holds one reference until the dialog returns, and the callbacks hold their own.
    auto form = std::make_shared<ReportItemForm>(ReportItemForm::forNew(parentId));
    // A null node, or one that is not a report item, leaves the new form standing. Otherwise the
    // whole form is overwritten, parentId included.
    if (auto report = std::dynamic_pointer_cast<ReportItemNode>(node)) *form = ReportItemForm::of(report);

    auto* showErrors = new ShowErrors;
    auto* content = new QWidget;
    showErrors->setParent(content);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(editorNameField(&form->item.name, showErrors, true, content));
    column->addWidget(editorIconField(&form->item.icon, content));

    using TypeField = SelectField<ReportType>;
    TypeField::Options typeOptions;
    typeOptions.allowEmpty = true;
    typeOptions.message = EditorForm::requiredMessage();
    // A configuration is present exactly while a type is chosen.
    typeOptions.check = [](const std::optional<SelectOption<ReportType>>& chosen) { return chosen.has_value(); };
    const std::optional<ReportType> shownType = form->type();
    auto* typeField = new TypeField(
        t("類型", "Loại", "Type"), optionsOf(enumValues<ReportType>(), &reportTypeOption),
        shownType ? std::optional(reportTypeOption(*shownType)) : std::nullopt,
        [form](const std::optional<SelectOption<ReportType>>& chosen) {
            form->setType(chosen ? std::optional(chosen->value) : std::nullopt);
        },
        typeOptions, content);
    typeField->setObjectName(QStringLiteral("reportItemType"));
    typeField->attachShowErrors(showErrors);
    column->addWidget(typeField);

    EditorDialog::Options options;
    options.title = std::move(title);
    auto save = [form]() -> std::optional<PageNodePtr> {
        // A null node becomes none here, so the dialog is never handed an optional that holds a
        // null pointer.
        if (PageNodePtr built = form->toNode()) return built;
        return std::nullopt;
    };
    co_return co_await runEditorDialog<PageNodePtr>(context, content, options, save, showErrors);
}

void installReportItemEditor() {
    setPageItemEditor(FeatureType::report, &runReportItemEditor);
}
