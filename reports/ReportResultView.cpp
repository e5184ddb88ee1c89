#include "reports/ReportResultView.h"

#include "core/app/AppConfig.h"
#include "core/app/AppGlobals.h"
#include "core/app/Log.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/PeriodExpression.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/Toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}
const QString kSeparator = QStringLiteral(": ");

QLabel* line(const QString& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    applyTextStyle(label, appThemeOf(parent).darkBodyStyle());
    if (name) label->setObjectName(QString::fromLatin1(name));
    return label;
}
}  // namespace

ReportResultView::ReportResultView(ReportController* controller, const ReportResultState& result, QWidget* parent)
    : QWidget(parent), m_controller(controller), m_result(result) {
    setObjectName(QStringLiteral("reportResult"));
    if (!m_result.params->params.isEmpty()) m_selectedParam = m_result.params->params.first();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_body = new QWidget;
    auto* stack = new CornerActionsStack(m_body, {}, [this] {
        if (m_controller) m_controller->showParams(m_result.params);
    }, this);
    m_stack = stack;
    outer->addWidget(stack);
    rebuild();
}

QWidget* ReportResultView::closeButton() const { return static_cast<CornerActionsStack*>(m_stack)->closeButton(); }

void ReportResultView::selectParam(const QString& param) {
    m_selectedParam = param;
    rebuild();
}

bool ReportResultView::hasRows() const {
    return std::visit(
        [](const auto& rows) -> bool {
            using R = std::decay_t<decltype(rows)>;
            if constexpr (std::is_same_v<R, MonitoringRows>)
                return std::visit([](const auto& list) { return !list.isEmpty(); }, rows);
            else
                return !rows.isEmpty();
        },
        m_result.rows);
}

ReportGridData ReportResultView::gridData() const {
    const ReportParams& p = *m_result.params;
    const int fd = reportFractionDigits(p.fractionDigits);
    if (const auto* monitoring = std::get_if<MonitoringRows>(&m_result.rows)) {
        if (const auto* details = std::get_if<QList<LiveValueRecord>>(monitoring))
            return monitoringDetailGrid(*details, m_result.query.params, fd);
        return monitoringSummaryGrid(std::get<QList<AggregatedValueRecord>>(*monitoring), m_result.query.params, fd);
    }
    if (const auto* usage = std::get_if<QList<UsageReportRow>>(&m_result.rows)) return usageGrid(*usage, fd);
    return costGrid(std::get<QList<CostReportRow>>(m_result.rows), m_selectedParam, m_result.query.currency, fd);
}

void ReportResultView::rebuild() {
    m_grid = nullptr;
    m_export = nullptr;
    const ReportParams& p = *m_result.params;
    const ReportQuery& q = m_result.query;
    const bool cost = q.kind == ReportType::cost;
    QVBoxLayout* column = renewColumn(m_body, 4);
    column->setContentsMargins(16, 16, 16, 16);

    const std::optional<Device> device = findDeviceOfReportConfig(*configRepository, p.toConfig());
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    first->addWidget(line(t("設備", "Thiết bị", "Device") + kSeparator + (device ? device->name : QString()), m_body,
                          "reportResultDevice"));
    const auto* costRows = std::get_if<QList<CostReportRow>>(&m_result.rows);
    bool hasData = hasRows();
    if (cost) {
        QList<SelectOption<QString>> options;
        for (const QString& name : q.params) options << SelectOption<QString>{name, [name](const KVLocalizations&) { return name; }};
        auto* selector = new OptionDropdown<QString>(
            options, SelectOption<QString>{m_selectedParam, {}},
            [this](const SelectOption<QString>& chosen) { selectParam(chosen.value); }, m_body);
        selector->setObjectName(QStringLiteral("reportResultParam"));
        first->addWidget(selector);
        hasData = costRows && costParamHasData(*costRows, m_selectedParam);
    }
    if (hasData) {
        auto* exportButton = new IconButton(Glyph::download, 20, appThemeOf(this).darkBodyStyle().color, [this] { exportGrid(); },
                                            m_body);
        exportButton->setObjectName(QStringLiteral("reportExport"));
        m_export = exportButton;
        first->addWidget(exportButton);
    }
    first->addStretch(1);
    column->addLayout(first);
    if (p.range) column->addWidget(line(p.range->label(currentLanguage()) + u' ', m_body, "reportResultRange"));
    column->addWidget(line(t("來自", "Từ", "From") + kSeparator + formatDateTime(q.from) + u' ', m_body, "reportResultFrom"));
    column->addWidget(line(t("至", "Đến", "To") + kSeparator + formatDateTime(q.to), m_body, "reportResultTo"));
    if (cost) {
        QString prices = t("價格", "Giá", "Price") + kSeparator + formatCurrencyAmount(q.currency, q.price);
        bool allDay = false;
        try {
            allDay = hasAllDayPrice(q.priceExpressions);
        } catch (const std::exception&) {
        }
        if (!allDay)
            for (const PriceExpression& e : q.priceExpressions)
                prices += QStringLiteral("  -  ") + e.expression + QStringLiteral(" | ") +
                          formatCurrencyAmount(q.currency, e.price.value_or(0));
        column->addWidget(line(prices, m_body, "reportResultPrices"));
    }
    column->addSpacing(20);
    if (!hasData) {
        auto* none = line(t("沒有數據", "Không có dữ liệu", "No data"), m_body, "reportResultNoData");
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
        return;
    }
    ReportGridData data = gridData();
    const std::optional<QString> summary = data.summary;
    m_grid = new ReportGridView(std::move(data), m_body);
    column->addWidget(m_grid, 1);
    if (summary) column->addWidget(line(*summary, m_body, "reportResultTotal"));
}

QCoro::Task<> ReportResultView::exportGrid() {
    QPointer<ReportResultView> self(this);
    if (!hasRows()) {
        showMessageDialog(this, t("關閉", "Đóng", "Close"), t("無可導出的內容!!!", "Không có gì để xuất!!!", "Nothing to export!!!"));
        co_return;
    }
    const QString extension = QStringLiteral("xlsx");
    const std::optional<QString> path = co_await pickSavePath(extension);
    if (!self || !path) co_return;
    try {
        // The grid shown holds the rows: written straight from it, in the order they came.
        std::optional<ReportGridData> built;
        const ReportGridData& grid = m_grid ? m_grid->gridModel()->grid() : built.emplace(gridData());
        writeReportWorkbook(*path, grid, QStringLiteral("Report"), appConfigHolder->dateTimeFormat());
    } catch (const std::exception& e) {
        writeLog(QStringLiteral("Report export failed: ") + QString::fromUtf8(e.what()));
        showFailureToast(this);
    }
}
