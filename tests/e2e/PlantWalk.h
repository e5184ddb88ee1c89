#pragma once
// The application as a user runs it against the peer's sample plant (tests/peer with
// "--sample plant --live-alarms", the installation of `scripts/run --with-peer`): started in a
// data folder, signed up as its first account, the main shell on screen. From there a walk
// opens every page the plant offers, each time built anew: every dashboard, diagram, control and
// trend page, every alarm node with its history, every report (generated where it can be), every
// settings item that shows a page, and the alarm indicator's flyouts. The plant's alarms are
// frozen at the start (its values and aggregates keep coming). For each page the walk
// reads the texts on screen, and the process's CPU time while the page sits idle.

#include "alarms/AlarmIndicator.h"
#include "core/app/AppGlobals.h"
#include "core/app/Localization.h"
#include "core/model/AppConfig.h"
#include "core/model/ConfigRepository.h"
#include "core/model/LocalSettingsStore.h"
#include "core/startup/AppStartup.h"
#include "reports/ReportConfigForm.h"
#include "reports/ReportPage.h"
#include "reports/ReportResultView.h"
#include "settings/SettingsPage.h"
#include "settings/SettingsPanes.h"
#include "settings/SettingsTabStrip.h"
#include "shell/AppWiring.h"
#include "shell/GateView.h"
#include "shell/LoginPages.h"
#include "shell/MainShell.h"
#include "shell/ui/BusyOverlay.h"
#include "shell/ui/TextFields.h"
#include "shell/ui/TurningWidget.h"
#include "tests/shell/PopupDriver.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/ProcessStatus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <functional>
#include <memory>
#include <set>

namespace plantwalk {

// ---- CPU time --------------------------------------------------------------------------------

using testsupport::processCpuSeconds;

// Runs the event loop for ms of wall time, blocked in it as the application is, and gives the
// CPU seconds the process spent meanwhile.
inline double idleCpuSeconds(int ms) {
    const double start = processCpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
    return processCpuSeconds() - start;
}

// ---- Texts on screen -------------------------------------------------------------------------

// A text as the walk compares it: trimmed, every run of digits one "#" (values and times move
// between two builds of a page, the words around them do not).
inline QString comparable(const QString& text) {
    static const QRegularExpression digits(QStringLiteral("[0-9]+"));
    return QString(text).replace(digits, QStringLiteral("#")).trimmed();
}

// The texts of every visible widget of every window: labels, buttons, line-edit placeholders,
// combo-box entries, tab texts, the header labels and the first rows of item views, window
// titles and accessible names (views that paint their text give it as their accessible name).
inline std::set<QString> screenTexts() {
    std::set<QString> texts;
    const auto add = [&texts](const QString& text) {
        const QString c = comparable(text);
        if (!c.isEmpty() && c != u"#") texts.insert(c);
    };
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible()) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) add(label->text());
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) add(button->text());
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) add(edit->placeholderText());
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            for (int i = 0; i < combo->count(); ++i) add(combo->itemText(i));
        if (auto* tabs = qobject_cast<QTabBar*>(widget))
            for (int i = 0; i < tabs->count(); ++i) add(tabs->tabText(i));
        if (auto* header = qobject_cast<QHeaderView*>(widget)) {
            if (QAbstractItemModel* model = header->model())
                for (int s = 0; s < header->count(); ++s)
                    if (!header->isSectionHidden(s)) add(model->headerData(s, header->orientation()).toString());
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            if (QAbstractItemModel* model = view->model())
                for (int row = 0; row < std::min(model->rowCount(), 40); ++row)
                    for (int column = 0; column < model->columnCount(); ++column)
                        add(model->index(row, column).data().toString());
        }
        if (widget->isWindow()) add(widget->windowTitle());
        add(widget->accessibleName());
    }
    return texts;
}

// What differs between a page switched to a language and the same page built in it: the texts
// only one of them shows that hold a wording of the language it should not show (the former one
// on the switched page, or the new one the switched page lacks). Texts that read alike in every
// language (names, values) are no language's, so data that moved between the two builds is no
// difference. The wordings are those recorded while the views were built (recordWordings).
inline QStringList languageDifferences(const std::set<QString>& switched, const std::set<QString>& fresh,
                                       const KVLocalizations& former, const KVLocalizations& now) {
    const QList<RecordedWording> wordings = recordedWordings();
    // Whether the text holds a wording of `in` whose wording in `other` differs: as the whole
    // text, or as a part of a composed one that lacks the other language's wording.
    const auto holdsWordingOf = [&wordings](const QString& text, const KVLocalizations& in, const KVLocalizations& other) {
        for (const RecordedWording& w : wordings) {
            const QString mine = comparable(w.in(in));
            const QString theirs = comparable(w.in(other));
            if (mine == theirs || mine.size() < 2) continue;
            if (text == mine) return mine;
            // Latin wordings of a few letters are parts of many words; the others stand alone.
            const bool latin = mine.at(0).unicode() < 0x2E80;
            if ((!latin || mine.size() >= 4) && text.contains(mine) && (theirs.isEmpty() || !text.contains(theirs)))
                return mine;
        }
        return QString();
    };
    QStringList differences;
    for (const QString& text : switched)
        if (!fresh.count(text))
            if (const QString wording = holdsWordingOf(text, former, now); !wording.isEmpty())
                differences << QStringLiteral("left in %1: \"%2\" (%3)").arg(former.localeName(), text, wording);
    for (const QString& text : fresh)
        if (!switched.count(text))
            if (const QString wording = holdsWordingOf(text, now, former); !wording.isEmpty())
                differences << QStringLiteral("missing: \"%1\" (%2)").arg(text, wording);
    return differences;
}

// ---- The application against the plant ------------------------------------------------------

// Waits (processing events) until done() holds or ms passed; whether it holds.
inline bool waitFor(const std::function<bool()>& done, int ms) { return QTest::qWaitFor(done, ms); }

// Whether something on screen still shows work in progress: a turning ring or a busy overlay.
inline bool showsWork() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (!widget->isVisible()) continue;
        if (auto* ring = dynamic_cast<TurningWidget*>(widget); ring && ring->isTurning()) return true;
        if (auto* overlay = qobject_cast<BusyOverlay*>(widget); overlay && overlay->isBusy()) return true;
    }
    return false;
}

// Notes when something on screen was last painted.
class PaintWatch : public QObject {
public:
    PaintWatch() {
        m_sinceLastPaint.start();
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    qint64 msSinceLastPaint() const { return m_sinceLastPaint.elapsed(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) m_sinceLastPaint.restart();
        return false;
    }

private:
    QElapsedTimer m_sinceLastPaint;
};

// Lets what was started finish: until nothing shows work (at most ms), then until nothing was
// painted for quietMs (a chart growing in, a relayout; at most 5 s more).
inline void settle(int ms = 8000, int quietMs = 300) {
    waitFor([] { return !showsWork(); }, ms);
    const PaintWatch watch;
    waitFor([&watch, quietMs] { return watch.msSinceLastPaint() >= quietMs; }, 5000);
}

class PlantApp {
public:
    PlantApp() = default;
    PlantApp(const PlantApp&) = delete;
    PlantApp& operator=(const PlantApp&) = delete;
    ~PlantApp() { stop(); }

    // The peer and the application in a data folder of their own, signed up as "admin" (the
    // plant has no account), the main shell shown. False with the reason in failure().
    bool start() {
        m_previousFolder = QDir::currentPath();
        m_peer = std::make_unique<PeerProcess>(m_dir.path());
        if (!m_peer->start({QStringLiteral("--sample"), QStringLiteral("plant"), QStringLiteral("--live-alarms"),
                            QStringLiteral("--gateway-status"), QStringLiteral("ok")}))
            return fail(QStringLiteral("the peer did not start"));
        // The alarms stop arriving: what the plant holds now stays (a new alarm between two
        // builds of a page would make them differ in more than their language).
        try {
            const Json series = m_peer->control("GET", QStringLiteral("/_control/state"))["series"];
            for (const char* kind : {"active", "connection", "range", "usage"}) {
                Json frozen = series.at(kind);
                frozen["kind"] = kind;
                frozen["live"] = false;
                m_peer->control("POST", QStringLiteral("/_control/history"), frozen);
            }
        } catch (const std::exception& e) {
            return fail(QStringLiteral("the alarms could not be frozen: ") + QString::fromUtf8(e.what()));
        }
        m_peer->writeClientConfig(m_dir.path());
        QDir::setCurrent(m_dir.path());  // the data folder is the working directory
        resetAppGlobalsForTests();
        appDefaults.set(new AppDefaults);
        m_root = std::make_unique<RootApp>(applicationRootSetup());
        m_root->resize(1600, 900);
        m_root->show();
        if (!waitFor([this] { return m_root->ready(); }, 15000)) return fail(QStringLiteral("the application did not start"));
        if (!waitFor([this] { return m_root->gateView()->currentPage() == GatePage::SignUp; }, 15000))
            return fail(QStringLiteral("no sign-up page"));
        auto* signUp = qobject_cast<SignUpPage*>(m_root->gateView()->currentPageWidget());
        if (!signUp) return fail(QStringLiteral("no sign-up page"));
        QTest::keyClicks(signUp->userNameField()->lineEdit(), QStringLiteral("admin"));
        QTest::keyClicks(signUp->passwordField()->lineEdit(), QStringLiteral("s3cret"));
        QTest::keyClicks(signUp->confirmationField()->lineEdit(), QStringLiteral("s3cret"));
        signUp->submitButton()->click();
        if (!waitFor([this] { return shell() != nullptr; }, 15000)) return fail(QStringLiteral("no main shell after sign-up"));
        settle();
        return true;
    }

    void stop() {
        if (m_root && shell() && currentLanguage().kind() != KVLocalizations::Kind::En) chooseLanguage(QStringLiteral("en"));
        closeFlyouts();
        m_root.reset();
        m_peer.reset();
        resetAppGlobalsForTests();
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
        if (!m_previousFolder.isEmpty()) QDir::setCurrent(m_previousFolder);
        m_previousFolder.clear();
    }

    const QString& failure() const { return m_failure; }
    PeerProcess& peer() { return *m_peer; }
    // The application's window.
    QWidget* window() const { return m_root.get(); }
    MainShell* shell() const {
        return m_root && m_root->gateView()->currentPage() == GatePage::MainShell
                   ? qobject_cast<MainShell*>(m_root->gateView()->currentPageWidget())
                   : nullptr;
    }

    // Stores the language as the language menu does (which announces it; the root view then
    // tells every window) and waits until the views were told. Not through the menu itself: a
    // press there would close the flyout a page may show.
    bool chooseLanguage(const QString& code) {
        const KVLocalizations wanted = code == u"vi"        ? KVLocalizations(KVLocalizations::Kind::Vi)
                                       : code == u"zh_Hant" ? KVLocalizations(KVLocalizations::Kind::ZhHant)
                                                            : KVLocalizations(KVLocalizations::Kind::En);
        localSettingsStore->setAppLanguage(code);
        const bool switched = waitFor([&wanted] { return currentLanguage() == wanted; }, 5000);
        QTest::qWait(100);
        return switched;
    }

    // ---- Pages ----

    struct Page {
        QString name;
        // Builds the page anew in the running shell and lets it load; false when it could not.
        std::function<bool()> open;
    };

    // Every page of the plant, in the order the navigation bar offers them.
    QList<Page> pages() {
        QList<Page> out;
        for (const FeatureType kind : navigationKinds())
            for (const PageNodePtr& node : itemNodes(kind)) {
                if (kind == FeatureType::report) out << Page{kindName(kind) + u'/' + node->name, [this, node] { return openReport(node); }};
                else out << Page{kindName(kind) + u'/' + node->name, [this, node] { return openNode(node); }};
            }
        const QList<SettingsTabKind> tabs = visibleSettingsTabs(configRepository->currentAccount());
        for (const SettingsTabKind tab : tabs)
            for (const SettingsPaneEntry& entry : settingsPaneEntries(tab, configRepository->currentAccount()))
                if (!entry.isAction && entry.permitted)
                    out << Page{QStringLiteral("settings/") + settingsItemLabel(entry.item).text(),
                                [this, tab, item = entry.item] { return openSettingsItem(tab, item); }};
        for (const AlarmType type : {AlarmType::connection, AlarmType::high, AlarmType::mid, AlarmType::low, AlarmType::info})
            out << Page{QStringLiteral("alarm flyout/") + AlarmIndicator::flyoutTitle(type).text(), [this, type] { return openFlyout(type); }};
        return out;
    }

    // The shell with nothing in its working area: the trend panel with no trend chosen.
    bool openEmptyPage() {
        if (!leaveSettings()) return false;
        closeFlyouts();
        reopenKind(FeatureType::trend);
        PageTreePanel* panel = shell()->panel();
        for (const int position : QList<int>(panel->pane()->selection())) panel->pane()->tapBody(position);
        settle();
        return panel->pane()->selection().isEmpty();
    }

private:
    bool fail(const QString& why) {
        m_failure = why;
        return false;
    }

    static QString kindName(FeatureType kind) { return navigationLabel(kind).in(KVLocalizations()); }

    // The item nodes of a kind, the panel's built-in ones (the alarm panel's connection node)
    // first, then those of the repository (folders are walked through).
    QList<PageNodePtr> itemNodes(FeatureType kind) {
        if (!leaveSettings()) return {};
        reopenKind(kind);
        QList<PageNodePtr> out;
        QSet<QString> stored;
        for (const PageNodePtr& node : configRepository->nodesOf(kind)) stored.insert(node->id);
        const PageTreeLoaded& loaded = shell()->panel()->controller()->loaded();
        for (const PageNodePtr& node : loaded.nodes)
            if (!node->parentId && !node->isFolder() && !stored.contains(node->id)) out << node;
        for (const PageNodePtr& node : configRepository->nodesOf(kind))
            if (!node->isFolder()) out << node;
        return out;
    }

    bool leaveSettings() {
        if (!shell()) return false;
        if (!shell()->showingPages()) shell()->closeSettings();
        return shell()->showingPages();
    }

    // The kind's panel made anew (another kind first, so the shell builds it again).
    void reopenKind(FeatureType kind) {
        shell()->selectKind(kind == FeatureType::dashboard ? FeatureType::diagram : FeatureType::dashboard);
        shell()->selectKind(kind);
        QCoreApplication::processEvents();
    }

    // The node's page, built anew: its kind's panel made again, the node's folder opened and
    // the node alone selected.
    bool selectNode(const PageNodePtr& node) {
        if (!leaveSettings()) return false;
        closeFlyouts();
        reopenKind(node->type);
        PageTreePanel* panel = shell()->panel();
        const FolderKey folder = node->parentId ? FolderKey(*node->parentId) : FolderKey();
        const auto shownFolder = [panel]() -> FolderKey {
            const auto& loaded = panel->controller()->loaded();
            return loaded.folder ? FolderKey(loaded.folder->id) : FolderKey();
        };
        if (shownFolder() != folder) {
            panel->controller()->loadFolder(folder);
            if (!waitFor([&] { return shownFolder() == folder && positionOf(panel, node) >= 0; }, 5000)) return false;
        }
        const int position = positionOf(panel, node);
        if (position < 0) return false;
        for (const int selected : QList<int>(panel->pane()->selection()))
            if (selected != position) panel->pane()->tapBody(selected);
        if (!panel->pane()->selection().contains(position)) panel->pane()->tapBody(position);
        return panel->pane()->selection() == QList<int>{position};
    }
    static int positionOf(PageTreePanel* panel, const PageNodePtr& node) {
        const QList<PageNodePtr>& shown = panel->shownNodes();
        for (int i = 0; i < shown.size(); ++i)
            if (shown[i]->id == node->id) return i;
        return -1;
    }

    bool openNode(const PageNodePtr& node) {
        if (!selectNode(node)) return false;
        settle();
        return true;
    }

    // A report's page, generated over yesterday where its configuration allows it.
    bool openReport(const PageNodePtr& node) {
        if (!selectNode(node)) return false;
        auto* page = qobject_cast<ReportPage*>(shell()->panel()->pane()->page());
        if (!page) return false;
        settle();
        // "Yesterday", found in English on the first opening (the page opens in English first).
        if (auto* range = page->form()->findChild<QComboBox*>(QStringLiteral("reportRange"))) {
            if (!m_yesterdayIndex.contains(node->id)) m_yesterdayIndex[node->id] = range->findText(QStringLiteral("Yesterday"));
            if (m_yesterdayIndex[node->id] < 0) return false;
            testsupport::chooseComboEntry(range, range->itemText(m_yesterdayIndex[node->id]));
        }
        if (page->form()->generateButton()->isEnabled()) {
            QTest::mouseClick(page->form()->generateButton(), Qt::LeftButton);
            if (!waitFor([page] { return page->result() != nullptr; }, 20000)) return false;
        }
        settle();
        return true;
    }

    bool openSettingsItem(SettingsTabKind tab, SettingsItem item) {
        closeFlyouts();
        if (!shell()->showingPages()) shell()->closeSettings();
        shell()->openSettings();
        auto* settings = shell()->findChild<SettingsPage*>();
        if (!settings) return false;
        settings->strip()->selectKey(QString::number(int(tab)));
        auto* pane = qobject_cast<SettingsPane*>(settings->strip()->currentPage());
        if (!pane) return false;
        auto* button = pane->findChild<QAbstractButton*>(QStringLiteral("settingsItem:") + QString::number(int(item)));
        if (!button) return false;
        button->click();
        settle();
        return true;
    }

    bool openFlyout(AlarmType type) {
        if (!leaveSettings()) return false;
        auto* indicator = shell()->findChild<AlarmIndicator*>();
        if (!indicator) return false;
        // A shell just back from settings has a new indicator: its alarms first (the plant has some).
        if (!waitFor([indicator] { return !indicator->state()->alarms().isEmpty(); }, 10000)) return false;
        indicator->openFlyout(type);
        settle();
        return true;
    }

    static void closeFlyouts() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->objectName() == u"alarmFlyout" && widget->isVisible()) widget->close();
        QCoreApplication::processEvents();
    }

    QTemporaryDir m_dir;
    QString m_previousFolder;
    QString m_failure;
    QHash<QString, int> m_yesterdayIndex;  // by report id
    std::unique_ptr<PeerProcess> m_peer;
    std::unique_ptr<RootApp> m_root;
};

}  // namespace plantwalk
