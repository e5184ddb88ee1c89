#pragma once
// The alarm rule editors: the range alarm editor with its level range dialog, and the
// usage-limit alarm editor. Each is a modal dialog that a tap outside does not close; it gives
// the finished rule, or nothing when it was cancelled, and stores nothing itself. A failed Save
// keeps the dialog open and turns on the field messages, which then follow every change.

#include "core/app/Localization.h"
#include "core/model/AlarmRecords.h"
#include "core/model/DeviceRecords.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// "Min Value" and "Max Value"; Done gives the band, Cancel none.
QCoro::Task<std::optional<LevelRange>> openLevelRangeDialog(QWidget* context, std::optional<LevelRange> band,
                                                            LocalText title);

// Device, Parameter, Fraction digits, then one band per level, Information first.
QCoro::Task<std::optional<RangeAlarmConfig>> openRangeAlarmEditor(QWidget* context, QList<Device> devices,
                                                                  LocalText title,
                                                                  std::optional<RangeAlarmConfig> config = std::nullopt);

// Device, Parameter, Fraction digits, Type, From and To (daily and weekly), then one threshold
// per level, Information first.
QCoro::Task<std::optional<UsageAlarmConfig>> openUsageAlarmEditor(QWidget* context, QList<Device> devices,
                                                                  LocalText title,
                                                                  std::optional<UsageAlarmConfig> config = std::nullopt);
