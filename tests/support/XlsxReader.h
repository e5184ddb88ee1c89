#pragma once
// Reads a written .xlsx package back for the tests: the sheet names, every cell's value (shared
// and in-cell strings resolved, numbers as their text) with its style index, the merged ranges, column widths and row heights, and the
// number format of each cell style. Nothing of the writer's code is used.

#include <QFile>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <zip.h>

namespace testsupport {

struct XlsxCell {
    QString value;       // the text, or the number as written
    bool number = false;
    int style = 0;
};

struct XlsxSheet {
    QString name;
    QHash<QString, XlsxCell> cells;  // by reference, "B3"
    QStringList merges;              // "B1:F1", sorted (their order in the file means nothing)
    int lastRow = 0;                 // 1-based, 0 when empty
    QHash<int, double> columnWidths;  // by 1-based column, the widths the sheet sets
    QHash<int, double> rowHeights;    // by 1-based row, the heights the sheet sets

    QString text(const QString& ref) const { return cells.value(ref).value; }
    double number(const QString& ref) const { return cells.value(ref).value.toDouble(); }
    bool has(const QString& ref) const { return cells.contains(ref); }
};

struct XlsxBook {
    QList<XlsxSheet> sheets;
    QStringList cellFormats;  // the number format code of each cell style ("" for general)
    QStringList cellAlignments;  // "horizontal/vertical" of each cell style
};

inline QByteArray xlsxEntry(zip_t* archive, const QString& name) {
    QByteArray data;
    if (zip_file_t* file = zip_fopen(archive, name.toUtf8().constData(), 0)) {
        char buffer[65536];
        zip_int64_t n = 0;
        while ((n = zip_fread(file, buffer, sizeof buffer)) > 0) data.append(buffer, qsizetype(n));
        zip_fclose(file);
    }
    return data;
}

inline int xlsxRowOf(const QString& ref) {
    qsizetype i = 0;
    while (i < ref.size() && ref[i].isLetter()) ++i;
    return ref.mid(i).toInt();
}

// An empty book when the file is not a package.
inline XlsxBook readXlsx(const QString& path) {
    XlsxBook book;
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive) return book;

    QStringList strings;
    {
        QXmlStreamReader xml(xlsxEntry(archive, QStringLiteral("xl/sharedStrings.xml")));
        QString current;
        bool inItem = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"si") {
                inItem = true;
                current.clear();
            } else if (xml.isStartElement() && xml.name() == u"t" && inItem) {
                current += xml.readElementText();
            } else if (xml.isEndElement() && xml.name() == u"si") {
                strings << current;
                inItem = false;
            }
        }
    }
    {
        QHash<int, QString> codes;
        QXmlStreamReader xml(xlsxEntry(archive, QStringLiteral("xl/styles.xml")));
        bool inCellXfs = false;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"numFmt")
                codes.insert(xml.attributes().value(QStringLiteral("numFmtId")).toInt(), xml.attributes().value(QStringLiteral("formatCode")).toString());
            else if (xml.isStartElement() && xml.name() == u"cellXfs")
                inCellXfs = true;
            else if (xml.isEndElement() && xml.name() == u"cellXfs")
                inCellXfs = false;
            else if (inCellXfs && xml.isStartElement() && xml.name() == u"xf") {
                book.cellFormats << codes.value(xml.attributes().value(QStringLiteral("numFmtId")).toInt());
                book.cellAlignments << QString();
            } else if (inCellXfs && xml.isStartElement() && xml.name() == u"alignment" && !book.cellAlignments.isEmpty()) {
                book.cellAlignments.last() = xml.attributes().value(QStringLiteral("horizontal")).toString() + u'/' +
                                             xml.attributes().value(QStringLiteral("vertical")).toString();
            }
        }
    }
    QStringList names;
    {
        QXmlStreamReader xml(xlsxEntry(archive, QStringLiteral("xl/workbook.xml")));
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == u"sheet") names << xml.attributes().value(QStringLiteral("name")).toString();
        }
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
        XlsxSheet sheet;
        sheet.name = names[i];
        QXmlStreamReader xml(xlsxEntry(archive, QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1)));
        QString ref, type;
        int style = 0;
        while (!xml.atEnd()) {
            xml.readNext();
            if (!xml.isStartElement()) continue;
            if (xml.name() == u"col") {
                const auto a = xml.attributes();
                for (int c = a.value(QStringLiteral("min")).toInt(); c <= a.value(QStringLiteral("max")).toInt(); ++c)
                    sheet.columnWidths.insert(c, a.value(QStringLiteral("width")).toDouble());
            } else if (xml.name() == u"row" && xml.attributes().hasAttribute(QStringLiteral("ht"))) {
                sheet.rowHeights.insert(xml.attributes().value(QStringLiteral("r")).toInt(),
                                        xml.attributes().value(QStringLiteral("ht")).toDouble());
            } else if (xml.name() == u"c") {
                ref = xml.attributes().value(QStringLiteral("r")).toString();
                type = xml.attributes().value(QStringLiteral("t")).toString();
                style = xml.attributes().value(QStringLiteral("s")).toInt();
                sheet.cells.insert(ref, XlsxCell{QString(), false, style});
                sheet.lastRow = std::max(sheet.lastRow, xlsxRowOf(ref));
            } else if (xml.name() == u"t" && type == u"inlineStr") {
                sheet.cells[ref].value += xml.readElementText();  // a text written in its cell (streamed sheets)
            } else if (xml.name() == u"v") {
                const QString v = xml.readElementText();
                XlsxCell& cell = sheet.cells[ref];
                if (type == u"s") {
                    cell.value = strings.value(v.toInt());
                } else {
                    cell.value = v;
                    cell.number = true;
                }
            } else if (xml.name() == u"mergeCell") {
                sheet.merges << xml.attributes().value(QStringLiteral("ref")).toString();
            }
        }
        sheet.merges.sort();
        book.sheets << sheet;
    }
    zip_close(archive);
    return book;
}

}  // namespace testsupport
