#pragma once
// The pager of paged lists: "Previous", a window of page numbers with the first and last page
// and "..." gaps, "Next".

#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

// The page numbers (from 1) around the current page (from 1); empty for no pages or a window
// size below 1.
QList<int> pageWindow(int currentPage, int pageCount, int windowSize);

// The pager's entries in order: page numbers, and std::nullopt for each "..." gap.
QList<std::optional<int>> pagerEntries(int currentIndex, int pageCount, int windowSize);

class QAbstractButton;

class Pager : public QWidget {
    Q_OBJECT
public:
    Pager(int currentIndex, int pageCount, int windowSize, std::function<void(int)> onPageChanged,
          QWidget* parent = nullptr);
    int currentIndex() const { return m_current; }
    QAbstractButton* previousButton() const { return m_previous; }
    QAbstractButton* nextButton() const { return m_next; }
    // The page buttons, in order (the gaps are not buttons).
    QList<QAbstractButton*> pageButtons() const { return m_pages; }
    // What the pager shows, e.g. "Previous 1 ... 3 [4] 5 ... 10 Next"; empty for no pages.
    QString describe() const;

private:
    int m_current = 0;
    QAbstractButton* m_previous = nullptr;
    QAbstractButton* m_next = nullptr;
    QList<QAbstractButton*> m_pages;
    QStringList m_description;
};
