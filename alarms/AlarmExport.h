#pragma once
// The export of a loaded alarm history to a spreadsheet workbook: one worksheet of connection
// alarms, then one per alarm rule (in the order the rules first occur in the list), each with
// a merged title block describing its rule at (1, 2), the column headers on row 2 and one row
// per alarm from row 3; columns 2, 4, 6 (and 8, 10 for usage alarms) hold the values.

#include "core/app/Localization.h"
#include "core/app/SpreadsheetWriter.h"
#include "core/model/AlarmRecords.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

// "Min: 1.0, Max: 10.0" for the bounds set (empty for a band without bounds); "Not set" for no
// band.
QString levelRangeExportLabel(const std::optional<LevelRange>& band, const KVLocalizations& language);

// The worksheets of the alarms, against the configuration as the repository holds it now.
QList<SpreadsheetSheet> buildAlarmSheets(const QList<ActiveAlarm>& alarms, const KVLocalizations& language);

// Writes the workbook of the alarms to the path, date-times in the configuration's
// "dateTimeFormat". Throws SpreadsheetError; the old file is then untouched.
void writeAlarmWorkbook(const QString& path, const QList<ActiveAlarm>& alarms, const KVLocalizations& language);

// The export action of the alarm histories: "Nothing to export!!!" for an empty list; else asks
// for an .xlsx path and writes the workbook there, then "Successfully" while the view is shown.
// A failure is logged ("export alarms error: " + its text) and shown as the failure toast.
QCoro::Task<> exportAlarmsToSpreadsheet(QWidget* context, QList<ActiveAlarm> alarms);
