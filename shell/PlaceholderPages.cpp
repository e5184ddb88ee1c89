/*
 * Creates the page for selected tree nodes and the settings page, using a registered factory where
 * there is one and a simple built-in page otherwise. Registration only stores the factory, and the
 * create functions look it up on each call, so a factory affects pages created after it was
 * registered and leaves existing ones as they are.
 */
#include "shell/PlaceholderPages.h"

#include "shell/ui/LocalTexts.h"
#include "core/app/Localization.h"
#include "shell/ui/AppTheme.h"
#include "shell/ui/Buttons.h"
#include "shell/ui/IconFont.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <map>

namespace {
LocalText kindLabel(FeatureType kind) {
    switch (kind) {
    case FeatureType::dashboard: return tr3(QStringLiteral("儀表板"), QStringLiteral("Bảng điều khiển"), QStringLiteral("Dashboard"));
    case FeatureType::diagram: return tr3(QStringLiteral("圖表"), QStringLiteral("Sơ đồ"), QStringLiteral("Diagram"));
    case FeatureType::control: return tr3(QStringLiteral("控制"), QStringLiteral("Điều khiển"), QStringLiteral("Control"));
    case FeatureType::trend: return tr3(QStringLiteral("趨勢"), QStringLiteral("Xu hướng"), QStringLiteral("Trend"));
    case FeatureType::alarm: return tr3(QStringLiteral("警報"), QStringLiteral("Cảnh báo"), QStringLiteral("Alarm"));
    case FeatureType::report: return tr3(QStringLiteral("報表"), QStringLiteral("Báo cáo"), QStringLiteral("Report"));
    }
    return {};
}

class NodePlaceholder : public QWidget {
public:
    NodePlaceholder(FeatureType kind, QList<PageNodePtr> nodes, QWidget* parent)
        : QWidget(parent), m_kind(kind), m_nodes(std::move(nodes)) {
        setObjectName(QStringLiteral("nodePage"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(20, 8, 20, 8);
        m_title = new QLabel(this);
        m_title->setObjectName(QStringLiteral("nodePageTitle"));
        // Node names are free text, so they are shown literally; automatic detection could render
        // a name containing tags as rich text.
        m_title->setTextFormat(Qt::PlainText);
        applyTextStyle(m_title, appThemeOf(this).darkHeadlineStyle());
        column->addWidget(m_title);
        column->addStretch(1);
        // The title is a function of the language, so it can be worked out again for another one.
        // It captures copies of the kind and the node list and does not depend on the widget. Two
        // dashboard nodes A and B give "Dashboard: A, B" in English.
        setLocalText(m_title, LocalText([kind = m_kind, nodes = m_nodes](const KVLocalizations& language) {
                         QStringList names;
                         for (const PageNodePtr& node : nodes) names << node->displayName(language);
                         return kindLabel(kind).in(language) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
                     }));
    }

private:
    FeatureType m_kind;
    QList<PageNodePtr> m_nodes;
    QLabel* m_title = nullptr;
};
}  // namespace

namespace {
std::map<FeatureType, NodePageFactory>& nodePageFactories() {
    // A static inside a function is created on first use, so a registration made during static
    // initialisation in another source file still finds a constructed map.
    static std::map<FeatureType, NodePageFactory> factories;
    return factories;
}
}  // namespace

bool registerNodePageFactory(FeatureType kind, NodePageFactory factory) {
    // A second registration for the same kind replaces the first. The result is always true, which
    // lets the call initialise a variable.
    nodePageFactories()[kind] = std::move(factory);
    return true;
}

QWidget* createNodePage(FeatureType kind, const QList<PageNodePtr>& nodes, bool editable, QWidget* parent) {
    const auto found = nodePageFactories().find(kind);
    // The factory is not told the kind, as it was registered for one; its result is returned
    // unchanged, null included.
    if (found != nodePageFactories().end()) return found->second(nodes, editable, parent);
    return new NodePlaceholder(kind, nodes, parent);
}

namespace {
SettingsPageFactory& settingsPageFactory() {
    static SettingsPageFactory factory;
    return factory;
}
}  // namespace

bool registerSettingsPageFactory(SettingsPageFactory factory) {
    settingsPageFactory() = std::move(factory);
    return true;
}

QWidget* createSettingsPage(std::function<void()> onClose, QWidget* parent) {
    // An empty function counts as no registration, so registering one brings the built-in page
    // back. onClose is moved in only one of the two paths, because this branch returns.
    if (const SettingsPageFactory& factory = settingsPageFactory()) return factory(std::move(onClose), parent);
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("settingsPage"));
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 8, 20, 8);
    auto* close = new IconButton(Glyph::cancel, 20, appThemeOf(page).palette().darkText(), std::move(onClose), page);
    close->setObjectName(QStringLiteral("settingsClose"));
    column->addWidget(close, 0, Qt::AlignRight);
    column->addStretch(1);
    return page;
}
