/*
 * Shows a generated report: header lines for the device, the range and its times, then the rows in
 * a grid or a line saying there is no data. rebuild() lays out the whole body from m_result and
 * m_selectedParam, first in the constructor and again whenever another cost parameter is selected.
 * A language change takes a lighter path that replaces only the grid and its total, keeping sort
 * and scroll position. m_grid is null while no grid is shown, and both that path and the export
 * test it.
 */
#include "reports/ReportResultView.h"

#include "core/app/AppGlobals.h"
#include "core/model/Failure.h"
#include "core/app/Log.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigLookups.h"
#include "core/model/ConfigRepository.h"
#include "core/model/PeriodExpression.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/Dialogs.h"
#include "shell/ui/FilePickers.h"
#include "shell/ui/IconFont.h"
#include "shell/ui/LayoutViews.h"
#include "shell/ui/LocalTexts.h"
#include "shell/ui/SelectFields.h"
#include "shell/ui/Toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {
Tr3Text t(const char* zh, const char* vi, const char* en) {
    return tr3(QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}
// For use inside LocalText functions, which receive the localization: it gives a plain string that
// can be joined with a name or a time.
QString t(const KVLocalizations& l, const char* zh, const char* vi, const char* en) {
    return localText(l, QString::fromUtf8(zh), QString::fromUtf8(vi), QString::fromUtf8(en));
}
const QString kSeparator = QStringLiteral(": ");

// A header line in the current language, again after every language change.
QLabel* line(const LocalText& text, QWidget* parent, const char* name = nullptr) {
    auto* label = new QLabel(parent);
    setLocalText(label, text);
    // Device names and price expressions are shown as they are; automatic detection could take one
    // containing markup characters for rich text.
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
        // Closing hands the result's own params back to the controller, so the choices behind this
        // result are kept rather than read anew from the saved configuration.
        if (m_controller) m_controller->showParams(m_result.params);
    }, this);
    m_stack = stack;
    outer->addWidget(stack);
    rebuild();
    // The header lines follow by themselves; the grid's headers and its total line are those of
    // a grid made in the new language.
    whenLanguageChanges(this, [this] { regridInCurrentLanguage(); });
}

// Replaces the grid in place. The sort and scroll position are read from the former grid before it
// goes, because the new one starts without them.
void ReportResultView::regridInCurrentLanguage() {
    if (!m_grid) return;
    ReportGridData data = gridData();
    // Copied now because the data is moved into the new grid below; the total line still needs the
    // summary afterwards.
    const std::optional<QString> summary = data.summary;
    ReportGridView* former = m_grid;
    const int sortSection = former->horizontalHeader()->sortIndicatorSection();
    const Qt::SortOrder sortOrder = former->horizontalHeader()->sortIndicatorOrder();
    const QPoint scrolled(former->horizontalScrollBar()->value(), former->verticalScrollBar()->value());
    m_grid = new ReportGridView(std::move(data), m_body);
    // replaceWidget returns the former grid's layout item, which the caller must delete. That does
    // not delete the widget, which is disposed of separately below.
    delete m_body->layout()->replaceWidget(former, m_grid);
    // deleteLater acts only on a later turn of the event loop, and until then the former grid is
    // still a child of the body, so it is hidden at once.
    former->hide();
    former->deleteLater();
    if (sortSection >= 0) m_grid->sortByColumn(sortSection, sortOrder);
    // Where the reader was, once the new grid has its size.
    QTimer::singleShot(0, m_grid, [grid = m_grid, scrolled] {
        // A scroll bar clamps its value to its current range, so setting it before the layout has
        // run could lose the position. With the grid as the timer's context, the call is dropped
        // if that grid is destroyed first.
        grid->horizontalScrollBar()->setValue(scrolled.x());
        grid->verticalScrollBar()->setValue(scrolled.y());
    });
    if (m_total) setLocalText(m_total, summary.value_or(QString()));
}

// The cast holds because the constructor stores a CornerActionsStack in m_stack.
QWidget* ReportResultView::closeButton() const { return static_cast<CornerActionsStack*>(m_stack)->closeButton(); }

// Rebuilds the whole body and not just the grid, since the new parameter may have no data, in
// which case the export button, the grid and the total must all go.
void ReportResultView::selectParam(const QString& param) {
    m_selectedParam = param;
    rebuild();
}

// Monitoring rows are themselves a variant of details or summaries, so they are visited a second
// time. For cost this counts the rows of all parameters, so it can be true while the selected one
// has no data.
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

// Picks the builder by the type the rows hold. The last line takes cost as the only kind left, so
// a new kind of rows needs its own branch before it, or std::get throws.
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
    // Cleared before the column is renewed, since they point at widgets of the old body. The early
    // return for no data then leaves them null.
    m_grid = nullptr;
    m_export = nullptr;
    m_total = nullptr;
    const ReportParams& p = *m_result.params;
    const ReportQuery& q = m_result.query;
    const bool cost = q.kind == ReportType::cost;
    QVBoxLayout* column = renewColumn(m_body, 4);
    column->setContentsMargins(16, 16, 16, 16);

    // Looked up in the current repository; a device that is not found gives an empty name, and the
    // line then ends after the separator.
    const std::optional<Device> device = findDeviceOfReportConfig(*configRepository, p.toConfig());
    auto* first = new QHBoxLayout;
    first->setSpacing(10);
    // The name is captured by value because the function runs again on later language changes,
    // long after this method has returned.
    first->addWidget(line(LocalText([name = device ? device->name : QString()](const KVLocalizations& l) {
                              return t(l, "設備", "Thiết bị", "Device") + kSeparator + name;
                          }),
                          m_body, "reportResultDevice"));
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
        // Narrowed to the selected parameter. If only A of A and B has data, choosing B shows the
        // no-data line without an export button, while the selector stays so the user can return
        // to A.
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
    if (p.range)
        column->addWidget(line(LocalText([range = p.range](const KVLocalizations& l) { return range->label(l) + u' '; }),
                               m_body, "reportResultRange"));
    column->addWidget(line(LocalText([from = formatDateTime(q.from)](const KVLocalizations& l) {
                               return t(l, "來自", "Từ", "From") + kSeparator + from + u' ';
                           }),
                           m_body, "reportResultFrom"));
    column->addWidget(line(LocalText([to = formatDateTime(q.to)](const KVLocalizations& l) {
                               return t(l, "至", "Đến", "To") + kSeparator + to;
                           }),
                           m_body, "reportResultTo"));
    if (cost) {
        // The separator is already part of the string, so only the word in front of it changes
        // with the language.
        QString prices = kSeparator + formatCurrencyAmount(q.currency, q.price);
        bool allDay = false;
        try {
            // If the check throws, allDay stays false and the expressions are listed as they were
            // entered.
            allDay = hasAllDayPrice(q.priceExpressions);
        } catch (const std::exception&) {
        }
        // With two expressions the line reads: base amount, then "  -  expression | amount" twice.
        // When an all-day price is found, it stops at the base amount.
        if (!allDay)
            for (const PriceExpression& e : q.priceExpressions)
                prices += QStringLiteral("  -  ") + e.expression + QStringLiteral(" | ") +
                          formatCurrencyAmount(q.currency, e.price.value_or(0));
        column->addWidget(line(LocalText([prices](const KVLocalizations& l) { return t(l, "價格", "Giá", "Price") + prices; }),
                               m_body, "reportResultPrices"));
    }
    column->addSpacing(20);
    if (!hasData) {
        auto* none = line(t("沒有數據", "Không có dữ liệu", "No data").wordings(), m_body, "reportResultNoData");
        none->setAlignment(Qt::AlignCenter);
        column->addWidget(none, 1);
        // With m_grid still null, a later language change skips the regrid; the no-data line
        // follows the language by itself.
        return;
    }
    ReportGridData data = gridData();
    const std::optional<QString> summary = data.summary;
    m_grid = new ReportGridView(std::move(data), m_body);
    column->addWidget(m_grid, 1);
    if (summary) {
        m_total = line(*summary, m_body, "reportResultTotal");
        column->addWidget(m_total);
    }
}

QCoro::Task<> ReportResultView::exportGrid() {
    // The view may be destroyed while the file picker is open, so this guard is tested after the
    // wait before any member is touched.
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
        // Both arms refer to an existing object, so no grid is copied. built is declared outside
        // the expression to keep a grid made on the spot alive for as long as the reference is
        // used.
        const ReportGridData& grid = m_grid ? m_grid->gridModel()->grid() : built.emplace(gridData());
        writeReportWorkbook(*path, grid, QStringLiteral("Report"), appConfigHolder->dateTimeFormat());
    } catch (...) {
        // Failures are handled here because the export button starts this task without awaiting
        // it, so nothing there would report an exception. The log gets the failure's text and the
        // user a toast.
        const std::exception_ptr failure = std::current_exception();
        writeLog(QStringLiteral("Report export failed: ") + failureText(failure));
        showFailureToast(this, diskFailureMessage(failure));
    }
}
