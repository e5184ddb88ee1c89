#pragma once
// The paged list of long result lists: a header (title, subtitle, a download button and a
// filter combo box), ten rows a page, and a pager when there is more than one page. It keeps
// only its current page index; an owner that wants the first page of a new query creates a
// new list.

#include "core/model/SelectOption.h"

#include <QWidget>

#include <functional>

class BusyOverlay;
class Pager;
class QComboBox;
class QVBoxLayout;

class PagedListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;
    static constexpr int kWindowSize = 5;

    struct Config {
        QWidget* title = nullptr;
        QWidget* subtitle = nullptr;
        int itemCount = 0;
        // The rows of the items [begin, end) of the list; begin == end for an empty page.
        std::function<QWidget*(int begin, int end)> rowsBuilder{};
        QStringList filterLabels{};
        int selectedFilter = -1;
        std::function<void(int)> onFilterChanged{};
        std::function<void()> onExport{};
        bool busy = false;
        int initialPage = 0;
    };
    explicit PagedListView(Config config, QWidget* parent = nullptr);

    int currentPage() const { return m_page; }
    int pageCount() const;
    Pager* pager() const { return m_pager; }
    QComboBox* filterBox() const { return m_filter; }
    QWidget* body() const { return m_body; }
    BusyOverlay* overlay() const { return m_overlay; }
    QWidget* exportButton() const { return m_export; }
    void showPage(int index);

private:
    Config m_config;
    int m_page;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    Pager* m_pager = nullptr;
    QWidget* m_footer = nullptr;
    QComboBox* m_filter = nullptr;
    QWidget* m_export = nullptr;
    BusyOverlay* m_overlay = nullptr;
};

// The typed front of PagedListView: items of T, filter values of F with their labels.
template <typename T, typename F>
PagedListView* makePagedList(QWidget* title, QWidget* subtitle, QList<T> items,
                             std::function<QWidget*(const QList<T>&)> rowsBuilder,
                             QList<SelectOption<F>> filterOptions, std::optional<SelectOption<F>> selectedFilter,
                             std::function<void(const F&)> onFilterChanged, std::function<void()> onExport,
                             bool busy = false, int initialPage = 0) {
    PagedListView::Config config;
    config.title = title;
    config.subtitle = subtitle;
    config.itemCount = int(items.size());
    config.rowsBuilder = [items = std::move(items), rowsBuilder = std::move(rowsBuilder)](int begin, int end) {
        return rowsBuilder(items.mid(begin, end - begin));
    };
    for (const auto& o : filterOptions) config.filterLabels << o.label(currentLanguage());
    config.selectedFilter = selectedFilter ? int(filterOptions.indexOf(*selectedFilter)) : -1;
    config.onFilterChanged = [filterOptions, onFilterChanged = std::move(onFilterChanged)](int index) {
        if (onFilterChanged) onFilterChanged(filterOptions.at(index).value);
    };
    config.onExport = std::move(onExport);
    config.busy = busy;
    config.initialPage = initialPage;
    return new PagedListView(std::move(config));
}
