#pragma once
// The pages that page-tree nodes open. The dashboard, diagram, control, trend, alarm and report
// pages belong to their own parts of the application; until those exist each kind shows a
// labelled page naming the selected nodes.

#include "core/model/PageNodes.h"

#include <QWidget>

#include <functional>

QWidget* createNodePage(FeatureType kind, const QList<PageNodePtr>& nodes, bool editable, QWidget* parent);

// The page kinds built outside the shell register their page here, once, when the application is
// composed (app/AppFeatures); createNodePage uses a registered factory in place of the placeholder.
using NodePageFactory = std::function<QWidget*(const QList<PageNodePtr>& nodes, bool editable, QWidget* parent)>;
bool registerNodePageFactory(FeatureType kind, NodePageFactory factory);

// The settings page of the main shell's settings mode. The settings subsystem registers its page
// (once, when the application is composed); without one the shell shows an empty page with a
// close button.
using SettingsPageFactory = std::function<QWidget*(std::function<void()> onClose, QWidget* parent)>;
bool registerSettingsPageFactory(SettingsPageFactory factory);
QWidget* createSettingsPage(std::function<void()> onClose, QWidget* parent);
