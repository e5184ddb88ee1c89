#pragma once
// The paged list of long result lists: a header (title, subtitle, a download button and a
// filter combo box), ten rows a page, and a pager when there is more than one page. It keeps
// only its current page index; an owner that wants the first page of a new query creates a
// new list.

#include "core/model/SelectOption.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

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
        QList<LocalText> filterLabels{};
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
    void setBusy(bool busy);
    // What an empty list shows in place of "No data" (a failure), or none for "No data";
    // in the danger style.
    void setEmptyText(std::optional<LocalText> text);

protected:
    // A reloaded list of that many items: the current page is shown again, its index kept.
    void setItemCount(int count);
    // The owner's selected filter (an index into the filter labels, -1 for none).
    void setSelectedFilter(int index);

private:
    Config m_config;
    std::optional<LocalText> m_emptyText;
    int m_page;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    Pager* m_pager = nullptr;
    QWidget* m_footer = nullptr;
    QComboBox* m_filter = nullptr;
    QWidget* m_export = nullptr;
    BusyOverlay* m_overlay = nullptr;
};

// The typed paged list: items of T, filter values of F with their labels. The export action
// receives the whole item list. The owner hands it reloaded items, the selected filter and the
// busy flag through the setters; the page the user chose stays.
template <typename T, typename F>
class PagedList : public PagedListView {
public:
    using RowsBuilder = std::function<QWidget*(const QList<T>& page)>;

    PagedList(QWidget* title, QWidget* subtitle, QList<T> items, RowsBuilder rowsBuilder,
              QList<SelectOption<F>> filterOptions, std::optional<SelectOption<F>> selectedFilter,
              std::function<void(const F&)> onFilterChanged, std::function<void(const QList<T>&)> onExport,
              bool busy = false, int initialPage = 0, QWidget* parent = nullptr)
        : PagedList(std::make_shared<QList<T>>(std::move(items)), title, subtitle, std::move(rowsBuilder),
                    std::move(filterOptions), selectedFilter, std::move(onFilterChanged), std::move(onExport), busy,
                    initialPage, parent) {}

    const QList<T>& items() const { return *m_items; }
    void setItems(QList<T> items) {
        *m_items = std::move(items);
        setItemCount(int(m_items->size()));
    }
    void setSelectedFilter(const std::optional<SelectOption<F>>& selected) {
        PagedListView::setSelectedFilter(selected ? int(m_filterOptions.indexOf(*selected)) : -1);
    }

private:
    PagedList(std::shared_ptr<QList<T>> items, QWidget* title, QWidget* subtitle, RowsBuilder rowsBuilder,
              QList<SelectOption<F>> filterOptions, const std::optional<SelectOption<F>>& selectedFilter,
              std::function<void(const F&)> onFilterChanged, std::function<void(const QList<T>&)> onExport, bool busy,
              int initialPage, QWidget* parent)
        : PagedListView(configOf(title, subtitle, items, std::move(rowsBuilder), filterOptions, selectedFilter,
                                 std::move(onFilterChanged), std::move(onExport), busy, initialPage),
                        parent),
          m_items(std::move(items)), m_filterOptions(std::move(filterOptions)) {}

    // The view's callbacks share the item list with the typed front.
    static PagedListView::Config configOf(QWidget* title, QWidget* subtitle, std::shared_ptr<QList<T>> items,
                                   RowsBuilder rowsBuilder, const QList<SelectOption<F>>& filterOptions,
                                   const std::optional<SelectOption<F>>& selectedFilter,
                                   std::function<void(const F&)> onFilterChanged,
                                   std::function<void(const QList<T>&)> onExport, bool busy, int initialPage) {
        PagedListView::Config config;
        config.title = title;
        config.subtitle = subtitle;
        config.itemCount = int(items->size());
        config.rowsBuilder = [items, rowsBuilder = std::move(rowsBuilder)](int begin, int end) {
            return rowsBuilder(items->mid(begin, end - begin));
        };
        for (const auto& o : filterOptions)
            config.filterLabels << LocalText([o](const KVLocalizations& language) { return o.label(language); });
        config.selectedFilter = selectedFilter ? int(filterOptions.indexOf(*selectedFilter)) : -1;
        config.onFilterChanged = [filterOptions, onFilterChanged = std::move(onFilterChanged)](int index) {
            if (onFilterChanged) onFilterChanged(filterOptions.at(index).value);
        };
        config.onExport = [items, onExport = std::move(onExport)] {
            if (onExport) onExport(*items);
        };
        config.busy = busy;
        config.initialPage = initialPage;
        return config;
    }

    std::shared_ptr<QList<T>> m_items;
    QList<SelectOption<F>> m_filterOptions;
};
