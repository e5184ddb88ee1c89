// Every board, item and style editor in the three languages over a sample installation; each
// dialog's grab is written to <build>/screenshots for a look. The checks: the dialog keeps to
// its width and no label is cut.
#include "boards/BoardEditors.h"
#include "boards/ItemEditors.h"
#include "boards/StyleEditors.h"
#include "boards/BoardTexts.h"
#include "core/app/Localization.h"
#include "core/model/Options.h"
#include "tests/boards/BoardsFixture.h"
#include "tests/boards/EditorDriver.h"
#include "tests/support/Screenshots.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QLabel>
#include <QTest>

using namespace boardtests;

// QTest keeps data columns in QVariant, so the enum has to be a declared metatype before addColumn
// and QFETCH can carry it.
Q_DECLARE_METATYPE(KVLocalizations::Kind)

namespace {
// Ids and parameter names are read as Latin-1 and must stay plain ASCII here. The name is read as
// UTF-8, because the samples mix Vietnamese and Chinese into it to try the fonts and label widths.
ParamItem sampleItem(const char* id, const char* name, qint64 deviceId, const char* param) {
    ParamItem item;
    item.id = QString::fromLatin1(id);
    item.name = QString::fromUtf8(name);
    item.param = QString::fromLatin1(param);
    item.deviceId = deviceId;
    item.enabled = true;
    item.icon = QStringLiteral("pump.png");
    item.style = TextStyleSetting{0xFF1565C0, 16.0, std::nullopt, FontWeightEnum::medium};
    return item;
}

BinaryControlItem sampleBinary() {
    BinaryControlItem item;
    // The cast assigns just the ParamItem part, so the fields a control adds to it have to be
    // filled in separately below.
    static_cast<ParamItem&>(item) = sampleItem("b1", "Valve 閥門", 1, "V");
    item.onValue = 1;
    item.offValue = 0;
    return item;
}

ValueControlItem sampleValue() {
    ValueControlItem item;
    static_cast<ParamItem&>(item) = sampleItem("v1", "Set-point Điểm đặt", 4, "Flow");
    item.minValue = 10;
    item.maxValue = 90;
    item.step = 5;
    item.showUnit = true;
    return item;
}

// Shared by the style editors and the board samples, so a change here shows in several
// screenshots.
const TextStyleSetting kTitleStyle{0xFF2E7D32, 20.0, FontStyle::italic, FontWeightEnum::bold};
const BoxStyle kFrame{0xFFE8F5E9, 0xFF2E7D32, 2.0, 8.0};
}  // namespace

class BoardEditorScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<BoardsFixture> m_fixture;
    // Parent of every dialog opened here. It is rebuilt for each language and destroyed before the
    // fixture.
    std::unique_ptr<QWidget> m_window;

    // Saves the open dialog's card, checks it, and closes the dialog.
    void shoot(const QString& name, int maxWidth) {
        // The check macros return from shoot and not from the calling test, so the caller goes on
        // to its next block after a failure.
        ContentDialog* dialog = dialogAbove();
        QVERIFY2(dialog, qPrintable(name));
        // Runs the pending show and layout events first, as the widths measured below are final
        // only after them.
        QCoreApplication::processEvents();
        QWidget* card = dialog->card();
        QVERIFY2(card->width() <= maxWidth, qPrintable(name + u' ' + QString::number(card->width())));
        for (QLabel* label : card->findChildren<QLabel*>()) {
            // A wrapping label may be narrower than its text by design, and a hidden or empty one
            // has nothing to cut.
            if (!label->isVisibleTo(card) || label->text().isEmpty() || label->wordWrap()) continue;
            // For text on one line the minimum size hint is the width the whole text needs, so a
            // narrower label is showing it clipped.
            QVERIFY2(label->width() >= label->minimumSizeHint().width(),
                     qPrintable(name + QStringLiteral(": cut label ") + label->text()));
        }
        // The row's tag keeps the languages apart: "text-style" in row "vi" is saved as
        // board-editor-text-style-vi.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QVERIFY(testsupport::saveScreenshot(card, QStringLiteral("board-editor-") + name + u'-' + tag));
        // The pointer clears itself if the dialog is deleted while closing, so either deletion or
        // hiding ends the wait. The next block looks for the dialog above the same window, so this
        // one has to be gone by then.
        QPointer<ContentDialog> open(dialog);
        pressCancel(dialog);
        QTRY_VERIFY_WITH_TIMEOUT(!open || !open->isVisible(), 3000);
    }

private Q_SLOTS:
    // Qt Test calls init and cleanup around each data row, so every language starts with a new
    // fixture and window.
    void init() {
        m_fixture = std::make_unique<BoardsFixture>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1600, 1000);
        m_window->show();
    }
    // Takes things down in the reverse order of init, then sets English again so that the row's
    // language does not carry over.
    void cleanup() {
        m_window.reset();
        m_fixture.reset();
        setCurrentLanguage(KVLocalizations(KVLocalizations::Kind::En));
    }

    void editors_data() {
        QTest::addColumn<KVLocalizations::Kind>("language");
        QTest::newRow("en") << KVLocalizations::Kind::En;
        QTest::newRow("vi") << KVLocalizations::Kind::Vi;
        QTest::newRow("zh_Hant") << KVLocalizations::Kind::ZhHant;
    }
    // The language is set before any editor opens, since titles and labels are looked up while the
    // dialog is being built. Each block keeps its task in a variable while shoot works on the
    // dialog; the result is not read, as every dialog is cancelled.
    void editors() {
        QFETCH(KVLocalizations::Kind, language);
        setCurrentLanguage(KVLocalizations(language));
        QWidget* w = m_window.get();
        const QList<Device> devices = m_fixture->devices();
        {
            auto task = showTextStyleEditor(w, kTitleStyle, boardText::style());
            shoot(u"text-style"_qs, 368);
        }
        {
            auto task = showBoxStyleEditor(w, kFrame, boardText::layout());
            shoot(u"box-style"_qs, 368);
        }
        {
            auto task = showParamItemEditor(w, devices, false, true, boardText::monitoring(),
                                            sampleItem("p1", "冷卻水流量", 4, "Flow"));
            shoot(u"param-item"_qs, 368);
        }
        {
            auto task = showBinaryControlEditor(w, devices, controlTypeLabel(ControlType::binary, currentLanguage()),
                                                sampleBinary());
            shoot(u"binary-control"_qs, 368);
        }
        {
            auto task = showValueControlEditor(w, devices, controlTypeLabel(ControlType::value, currentLanguage()),
                                               sampleValue());
            shoot(u"value-control"_qs, 368);
        }
        {
            // A line board rather than a text board, so that the monitor type field is in the
            // picture too.
            LineBoard line;
            line.params = {sampleItem("p1", "Điện năng", 1, "kWh"), sampleItem("p2", "電壓", 3, "V")};
            line.name = QStringLiteral("Feeder 饋線");
            line.style = kTitleStyle;
            line.id = QStringLiteral("b1");
            line.width = 50;
            line.height = 25;
            line.monitorType = MonitorType::consumption;
            line.fractionDigits = 2;
            auto task = showDashboardBoardEditor(w, devices, boardText::updateBoard(), ChartBoard(line));
            shoot(u"dashboard-update"_qs, 540);
        }
        {
            // Opened without a board, this is the empty add form. Choosing Column brings in the
            // monitor type field. The refused save then leaves the dialog open with its messages,
            // which go through the cut label check like other labels.
            auto task = showDashboardBoardEditor(w, devices, boardText::addBoard());
            ContentDialog* dialog = dialogAbove();
            QVERIFY(choose(dialog, u"graphType"_qs, u"Column"_qs));
            pressSave(dialog);  // the messages show
            shoot(u"dashboard-add-errors"_qs, 540);
        }
        {
            DiagramBoard diagram;
            diagram.params = {sampleItem("p1", "流量 Lưu lượng", 4, "Flow"), sampleItem("p2", "kWh", 2, "kWh")};
            diagram.name = QStringLiteral("Cooling tower 冷卻塔");
            diagram.style = kTitleStyle;
            diagram.id = QStringLiteral("d1");
            diagram.layoutData = kFrame;
            diagram.x = 20;
            diagram.y = 30;
            diagram.interval = 5;
            auto task = showDiagramBoardEditor(w, devices, boardText::updateBoard(), 0, 0, diagram);
            shoot(u"diagram-update"_qs, 540);
        }
        {
            // One control of each kind, so both sorts of item field are drawn.
            ControlBoard control;
            control.params = {ControlItem(sampleBinary()), ControlItem(sampleValue())};
            control.name = QStringLiteral("Pumps Bơm");
            control.id = QStringLiteral("c1");
            control.layoutData = kFrame;
            control.interval = 2;
            auto task = showControlBoardEditor(w, devices, boardText::updateBoard(), 0, 0, control);
            shoot(u"control-update"_qs, 540);
        }
    }
};

KORVANA_TEST(BoardEditorScreensTest)
#include "BoardEditorScreensTest.moc"
