/*
 * Feeds JSON texts to the reader registered under a kind name, writes the record back and compares
 * the outcome with an expected text. The three table-driven slots go through roundTrip, which
 * turns a JsonReadError into a text with an "error: " prefix, so success and failure are both
 * plain string comparisons. Each of them fetches its columns from the _data slot of the same name.
 * unknownBoardKindIsKept goes its own way, because it has to look into the board variant and
 * change a copy.
 */
#include "tests/core/model/GoldenDocuments.h"
#include "core/app/Json.h"
#include "core/app/JsonValue.h"
#include "tests/core/model/RecordKinds.h"
#include "tests/support/TestRegistry.h"

#include <QTest>

// Every record reads and writes its JSON: byte-exact round trips of canonical documents,
// normalisation of accepted input, and the failure texts of bad input.
class RecordJsonTest : public QObject {
    Q_OBJECT

    static QString roundTrip(const QString& kind, const QString& input) {
        // An unknown kind gives an empty reader. Returning a text for it makes a misspelt kind in
        // a row show up as a mismatch that names it, instead of as a call to an empty function.
        const auto reader = recordkinds::all().value(kind);
        if (!reader) return QStringLiteral("no reader ") + kind;
        try {
            // Key order is part of the result: a record writes its keys in its own fixed order,
            // whatever order the input had.
            return jsonText(reader(parseJson(input)));
        } catch (const JsonReadError& e) {
            // Other kinds of exception are let through on purpose of the contract: a reader may
            // refuse bad input with a JsonReadError and with nothing else.
            return QStringLiteral("error: ") + e.message();
        }
    }

private Q_SLOTS:
    void canonicalDocumentsRoundTrip_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("document");
        // The running number keeps the row names apart when one kind has several documents.
        int i = 0;
        for (const auto& [kind, document] : golden::documents())
            QTest::addRow("%s #%d", qPrintable(kind), ++i) << kind << document;
    }
    void canonicalDocumentsRoundTrip() {
        QFETCH(QString, kind);
        QFETCH(QString, document);
        // The document is its own expected output, so a golden text has to be in the written form
        // already: keys in the record's order, missing values spelled out as null, real numbers
        // with a decimal.
        QCOMPARE(roundTrip(kind, document), document);
    }

    // Accepted input that is written back in canonical form.
    void normalises_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // Whole-number fields drop the fraction towards zero: 60.9 becomes 60, 7.9 becomes 7 and
        // -1.5 becomes -1, where rounding down would give -2. Optional keys that are missing are
        // written as null.
        QTest::newRow("device: any key order, integer part, absent as null")
            << "Device"
            << R"({"params":[],"interval":60.9,"connectionType":"tcp","modelId":"m","address":-1.5,"name":"n",)"
               R"("deviceId":7.9,"id":"x"})"
            << R"({"id":"x","deviceId":7,"name":"n","address":-1,"modelId":"m","isSwap":null,"connectionType":"tcp",)"
               R"("tcp":null,"serial":null,"interval":60,"params":[],"timeout":null,"delayScanInterval":null,"icon":null})";
        // The type of the field decides the written form, not the form of the input: stopBits 1
        // becomes 1.0, while dataBits 8.0 becomes 8.
        QTest::newRow("serial settings: integer stop bits become real")
            << "SerialSettings" << R"({"parity":"none","stopBits":1,"dataBits":8.0,"baudRate":9600,"port":"COM1"})"
            << R"({"port":"COM1","baudRate":9600,"dataBits":8,"stopBits":1.0,"parity":"none"})";
        // The port 502.7 is cut to 502 and written before the ip, although the input has them the
        // other way round.
        QTest::newRow("tcp settings") << "TcpSettings" << R"({"ip":"::1","port":502.7})" << R"({"port":502,"ip":"::1"})";
        QTest::newRow("register without swap")
            << "Register"
            << R"({"param":"V","address":"40001","length":1,"type":"input","bufferType":"uint16BE"})"
            << R"({"param":"V","unit":null,"multiplier":null,"address":"40001","length":1,"type":"input",)"
               R"("bufferType":"uint16BE","swap":null,"min":null,"max":null})";
        // A missing permission list stays null and is not turned into an empty list.
        QTest::newRow("account without permissions")
            << "Account" << R"({"id":"a","username":"u","password":"p","role":"user"})"
            << R"({"id":"a","username":"u","password":"p","role":"user","settingPermissions":null})";
        // The resource and file keys are the two a snapshot cannot do without; failures_data has a
        // row for the lack of each. The other sections may be missing and come out as null.
        QTest::newRow("config data: only the required keys")
            << "ConfigData" << R"({"resource":{"icon":{},"image":{}},"file":{"dir":"/","sub":[],"list":[]}})"
            << R"({"model":null,"device":null,"account":null,"dashboard":null,"diagram":null,"control":null,)"
               R"("trend":null,"alarm":null,"report":null,"setting":null,"resource":{"icon":{},"image":{}},)"
               R"("file":{"dir":"/","sub":[],"list":[]}})";
        QTest::newRow("title setting without title") << "TitleSetting" << "{}" << R"({"title":null})";
        // The empty id is accepted: a required key has to be present, but its text may be empty.
        QTest::newRow("remote user without codes")
            << "RemoteUser"
            << R"({"id":"","name":"N","email":"e@x","appConfig":{"devices":[],"dashboards":[],"diagrams":[],)"
               R"("controls":[],"trends":[],"alarms":[],"reports":[]}})"
            << R"({"id":"","name":"N","email":"e@x","inviteCode":null,"confirmCode":null,"company":null,"phone":null,)"
               R"("otherInfo":null,"appConfig":{"devices":[],"dashboards":[],"diagrams":[],"controls":[],"trends":[],)"
               R"("alarms":[],"reports":[]}})";
        QTest::newRow("remote access without ssl")
            << "RemoteAccessSetting" << R"({"localPort":80})" << R"({"host":null,"localPort":80,"ssl":null})";
        // An expression with a value makes a usage rule. A null one counts as missing, so this is
        // a range rule, and the written form has no expression key at all.
        QTest::newRow("null expression is a range rule")
            << "AlarmConfig" << R"({"id":"r","deviceId":3,"param":"kWh","expression":null,"high":null})"
            << R"({"id":"r","deviceId":3,"param":"kWh","fractionDigits":null,"high":null,"mid":null,"low":null,)"
               R"("info":null})";
        // In a usage rule high is a single real limit, so 120 is written as 120.0; in a range rule
        // the same key holds a band with two bounds.
        QTest::newRow("usage limit read as real")
            << "AlarmConfig" << R"({"id":"u","deviceId":3,"param":"kWh","high":120,"expression":"Hourly"})"
            << R"({"id":"u","deviceId":3,"param":"kWh","fractionDigits":null,"high":120.0,"mid":null,"low":null,)"
               R"("info":null,"expression":"Hourly"})";
        // The kind of alarm follows from which keys are present, not from their order. The value 5
        // is real and becomes 5.0, while the time stays a whole number.
        QTest::newRow("alarm with configId and value is a range alarm")
            << "ActiveAlarm" << R"({"value":5,"param":"V","deviceId":1,"time":2,"id":"x","configId":"c"})"
            << R"({"configId":"c","id":"x","time":2,"deviceId":1,"param":"V","value":5.0})";
        // The type alone is enough to choose the record; the rest of this config is optional.
        QTest::newRow("monitoring config from its type alone")
            << "ReportContent" << R"({"config":{"type":"param"}})"
            << R"({"config":{"deviceId":null,"fractionDigits":null,"params":null,"dataType":null,"type":"param"}})";
        QTest::newRow("price expression without price")
            << "PriceExpression" << R"({"expression":"None"})" << R"({"expression":"None","price":null})";
        // A node without content is a folder even though its type says dashboard. A missing
        // editable counts as true.
        QTest::newRow("folder with only id, name and type")
            << "PageNode" << R"({"id":"f","name":"F","type":"dashboard"})"
            << R"({"id":"f","parentId":null,"name":"F","type":"dashboard","editable":true,"icon":null})";
        // Null content is treated like missing content. The given false must survive, so the
        // default for editable applies when the key is absent and does not overwrite it.
        QTest::newRow("null content is a folder")
            << "PageNode" << R"({"id":"f","name":"F","type":"alarm","content":null,"editable":false})"
            << R"({"id":"f","parentId":null,"name":"F","type":"alarm","editable":false,"icon":null})";
        // A trend item may lack editable and then gets true, whereas a dashboard item without it
        // is refused in failures_data. An item writes its type last, a folder before editable.
        QTest::newRow("trend item without editable")
            << "PageNode"
            << R"({"id":"t","name":"T","type":"trend","content":{"board":{"params":[],"name":"B","interval":5}}})"
            << R"({"id":"t","parentId":null,"name":"T","editable":true,"icon":null,"content":{"board":{"params":[],)"
               R"("name":"B","style":null,"interval":5,"fractionDigits":null}},"type":"trend"})";
        // A text board has no monitorType, so the key is dropped on writing. This differs from a
        // board of an unknown kind, which keeps keys it does not understand.
        QTest::newRow("text board drops monitorType")
            << "ChartBoard"
            << R"({"type":"text","monitorType":"value","params":[],"name":"T","id":"b","width":1,"height":2})"
            << R"({"params":[],"name":"T","style":null,"id":"b","width":1.0,"height":2.0,"x":null,"y":null,)"
               R"("fractionDigits":null,"type":"text"})";
        // The marker is optional as a whole and is written as null; failures_data shows that a
        // marker which is given has to be complete.
        QTest::newRow("line board without marker")
            << "ChartBoard"
            << R"({"type":"line","monitorType":"value","params":[],"name":"L","id":"b","width":1,"height":2})"
            << R"({"params":[],"name":"L","style":null,"id":"b","width":1.0,"height":2.0,"x":null,"y":null,)"
               R"("fractionDigits":null,"monitorType":"value","markerConfig":null,"type":"line"})";
        QTest::newRow("param item deviceId integer part")
            << "ParamItem" << R"({"id":"i","param":"V","deviceId":3.7,"enabled":false})"
            << R"({"id":"i","name":null,"style":null,"showUnit":null,"param":"V","deviceId":3,"enabled":false,)"
               R"("icon":null})";
        // The limits are required and stay whole numbers; the step may be missing.
        QTest::newRow("value control without step")
            << "ControlItem"
            << R"({"type":"value","id":"i","param":"V","deviceId":3,"enabled":true,"maxValue":9,"minValue":0})"
            << R"({"id":"i","name":null,"style":null,"showUnit":null,"param":"V","deviceId":3,"enabled":true,)"
               R"("icon":null,"maxValue":9,"minValue":0,"step":null,"type":"value"})";
        // The position is real, so 1 and 2 become 1.0 and 2.0, while the interval stays 5.
        QTest::newRow("diagram board without name")
            << "DiagramBoard" << R"({"params":[],"id":"g","x":1,"y":2,"interval":5})"
            << R"({"params":[],"name":null,"style":null,"id":"g","layoutData":null,"x":1.0,"y":2.0,"interval":5,)"
               R"("fractionDigits":null})";
        // The time 1.5e12 is a real number in the input and is written as the whole number
        // 1500000000000. The data keeps its input order, b before a, so it is not sorted by name.
        QTest::newRow("live record integer value becomes real")
            << "LiveValueRecord" << R"({"time":1.5e12,"deviceId":4,"data":{"b":1,"a":-0.5}})"
            << R"({"time":1500000000000,"deviceId":4,"data":{"b":1.0,"a":-0.5}})";
    }
    void normalises() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        QCOMPARE(roundTrip(kind, input), expected);
        // What is written reads back to the same text.
        QCOMPARE(roundTrip(kind, expected), expected);
    }

    void failures_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("message");
        // The names a page node accepts as its type, in the order the messages list them; two rows
        // below end with this text.
        const QString features = QStringLiteral("dashboard, diagram, control, report, trend, alarm");
        // Several required keys are missing here, but reading stops at the first, so the message
        // names deviceId alone.
        QTest::newRow("missing required key") << "Device" << R"({"id":"x"})" << "Missing required key `deviceId`";
        // A number given as text is refused, not converted, even when the text is a plain 7.
        QTest::newRow("number as text") << "Device"
                                        << R"({"id":"x","deviceId":"7","name":"n","address":1,"modelId":"m",)"
                                           R"("connectionType":"tcp","interval":1,"params":[]})"
                                        << "Key `deviceId` must be a number, found string";
        // An optional key may be missing or null, but a value of the wrong type is still an error
        // and is not read as null.
        QTest::newRow("tcp not an object") << "Device"
                                           << R"({"id":"x","deviceId":7,"name":"n","address":1,"modelId":"m",)"
                                              R"("connectionType":"tcp","tcp":"10.0.0.1:502","interval":1,"params":[]})"
                                           << "Key `tcp` must be an object, found string";
        QTest::newRow("unknown connection type")
            << "Device"
            << R"({"id":"x","deviceId":7,"name":"n","address":1,"modelId":"m","connectionType":"udp","interval":1,)"
               R"("params":[]})"
            << "`udp` is not one of the supported values: tcp, serial";
        // For a bad list entry the message names the key of the list and does not give the
        // position of the entry.
        QTest::newRow("param that is not a text")
            << "Device"
            << R"({"id":"x","deviceId":7,"name":"n","address":1,"modelId":"m","connectionType":"tcp","interval":1,)"
               R"("params":["kWh",3]})"
            << "Key `params` must be a string, found number";
        QTest::newRow("unknown role") << "Account" << R"({"id":"a","username":"u","password":"p","role":"owner"})"
                                      << "`owner` is not one of the supported values: root, admin, user";
        QTest::newRow("unknown permission")
            << "Account" << R"({"id":"a","username":"u","password":"p","role":"admin","settingPermissions":["all"]})"
            << "`all` is not one of the supported values: information, device, model, dashboard, diagram, control, "
               "trend, alarm, report, backup, account, user";
        // The object is left open after a comma, so each row has to add its register list and the
        // closing brace.
        const QString modelHead = QStringLiteral(
            R"({"id":"m","isDefault":true,"protocol":"modbusRTU","name":"n","vendor":"v","type":"other",)");
        // The JSON is well formed and the key is present; the model itself refuses a list without
        // registers.
        QTest::newRow("model without registers") << "DeviceModel" << modelHead + R"("listRegisters":[]})"
                                                 << "!!!Bad input--- empty registers";
        // The address is a text in JSON, so abc has the right type. It is refused because no
        // register number can be read from it.
        QTest::newRow("model with a bad address")
            << "DeviceModel"
            << modelHead + R"("listRegisters":[{"param":"a","address":"abc","length":1,"type":"coil","bufferType":"int8"}]})"
            << "!!!Bad input--- invalid registers";
        // Enumeration names are matched with their case, so INT16BE is not taken for int16BE.
        QTest::newRow("register with an unknown buffer type")
            << "Register" << R"({"param":"a","address":"1","length":1,"type":"coil","bufferType":"INT16BE"})"
            << "`INT16BE` is not one of the supported values: int8, uint8, int16BE, int16LE, uint16BE, uint16LE, "
               "int32BE, int32LE, uint32BE, uint32LE, bigintBE, bigintLE, biguintBE, biguintLE, floatBE, floatLE, "
               "doubleBE, doubleLE";
        QTest::newRow("snapshot without resource")
            << "ConfigData" << R"({"file":{"dir":"/","sub":[],"list":[]}})" << "Missing required key `resource`";
        QTest::newRow("snapshot without file")
            << "ConfigData" << R"({"resource":{"icon":{},"image":{}}})" << "Missing required key `file`";
        // The first model is the canonical one and would read by itself. The second has no
        // registers, and the whole snapshot fails instead of going on without that model.
        QTest::newRow("one model without registers spoils the snapshot")
            << "ConfigData"
            << R"({"model":[)" + golden::kModel + u',' + modelHead +
                   R"("listRegisters":[]}],"resource":{"icon":{},"image":{}},"file":{"dir":"/","sub":[],"list":[]}})"
            << "!!!Bad input--- empty registers";
        // The group name is a key of the map here, not a value, and is checked against the
        // enumeration all the same.
        QTest::newRow("unknown image group")
            << "ResourceIndex" << R"({"icon":{"video":{"dir":"/","sub":[],"list":[]}},"image":{}})"
            << "`video` is not one of the supported values: model, monitor, item";
        QTest::newRow("remote config without setting")
            << "RemoteConfig" << R"({"user":[]})" << "Missing required key `setting`";
        QTest::newRow("scopes without reports")
            << "RemoteUserScopes"
            << R"({"devices":[],"dashboards":[],"diagrams":[],"controls":[],"trends":[],"alarms":[]})"
            << "Missing required key `reports`";
        QTest::newRow("aggregate of an unknown mode")
            << "AggregatedValueRecord" << R"({"time":2025050509,"deviceId":4,"mode":"week","data":{}})"
            << "`week` is not one of the supported values: month, day, hour, quarter, fiveMin, tenMin, halfHour";
        QTest::newRow("live record without data")
            << "LiveValueRecord" << R"({"time":1,"deviceId":4})" << "Missing required key `data`";
        // The message names the inner key kWh, not data, so the faulty parameter can be found.
        QTest::newRow("live value that is not a number")
            << "LiveValueRecord" << R"({"time":1,"deviceId":4,"data":{"kWh":"12"}})"
            << "Key `kWh` must be a number, found string";
        // The numbers under endData, minData and maxData are wrong in the same way; the message
        // names the first.
        QTest::newRow("aggregate point that is not an object")
            << "AggregatedValueRecord"
            << R"({"time":2025050509,"deviceId":4,"mode":"hour","data":{"kWh":{"beginData":1,"endData":1,)"
               R"("minData":1,"maxData":1,"avg":1}}})"
            << "Key `beginData` must be an object, found number";
        // The type chooses which report record to read, so an unknown one fails with its own
        // message and without a list of names.
        QTest::newRow("unsupported report type") << "ReportConfig" << R"({"type":"chart"})" << "Unsupported type chart";
        QTest::newRow("report without type") << "ReportConfig" << R"({"deviceId":1})" << "Missing required key `type`";
        QTest::newRow("unknown currency") << "ReportConfig" << R"({"type":"cost","currency":"yen"})"
                                          << "`yen` is not one of the supported values: usd, eur, pound, vnd";
        // With content present the type chooses the kind of item, and setting has none. The next
        // row has the same type but no content, so it is read as a folder and fails in the
        // enumeration with a different message.
        QTest::newRow("item of an unsupported type")
            << "PageNode" << R"({"id":"n","name":"N","type":"setting","editable":true,"content":{}})"
            << "Unsupported type setting";
        QTest::newRow("folder of an unsupported type")
            << "PageNode" << R"({"id":"n","name":"N","type":"setting"})"
            << "`setting` is not one of the supported values: " + features;
        // A missing type has its own message too, which lists the names that could have been
        // given.
        QTest::newRow("folder without type")
            << "PageNode" << R"({"id":"n","name":"N"})" << "A value must be provided. Supported values: " + features;
        QTest::newRow("dashboard item without editable")
            << "PageNode" << R"({"id":"n","name":"N","type":"dashboard","content":{"boards":[]}})"
            << "Missing required key `editable`";
        // A list entry has no key of its own, so the message names the record that was expected.
        QTest::newRow("board entry that is not an object")
            << "PageNode" << R"({"id":"n","name":"N","type":"dashboard","editable":true,"content":{"boards":[1]}})"
            << "ChartBoard must be an object, found number";
        // An unknown type name would be kept as an unknown board, but a type that is not a text is
        // an error.
        QTest::newRow("board type that is a number")
            << "ChartBoard" << R"({"params":[],"name":"B","type":3})" << "Key `type` must be a string, found number";
        // Once the type is a known one, the required keys of that board apply.
        QTest::newRow("dashboard board without name")
            << "ChartBoard" << R"({"type":"text","params":[],"id":"b","width":1,"height":1})"
            << "Missing required key `name`";
        // Unlike an unknown board, an unknown control is refused. The message prints the object in
        // the text notation, with the keys in input order.
        QTest::newRow("unsupported control")
            << "ControlItem" << R"({"id":"i","param":"V","deviceId":1,"enabled":true,"type":"slider"})"
            << "Unsupported control {id: i, param: V, deviceId: 1, enabled: true, type: slider}";
        QTest::newRow("param item without enabled")
            << "ParamItem" << R"({"id":"i","param":"V","deviceId":1})" << "Missing required key `enabled`";
        QTest::newRow("value control without maxValue")
            << "ControlItem" << R"({"type":"value","id":"i","param":"V","deviceId":1,"enabled":true,"minValue":0})"
            << "Missing required key `maxValue`";
        QTest::newRow("marker without borderWidth")
            << "ChartBoard"
            << R"({"type":"line","monitorType":"value","params":[],"name":"L","id":"b","width":1,"height":2,)"
               R"("markerConfig":{"isVisible":true,"width":1,"height":1}})"
            << "Missing required key `borderWidth`";
        QTest::newRow("unknown font weight")
            << "TextStyleSetting" << R"({"fontWeight":"heavy"})"
            << "`heavy` is not one of the supported values: normal, medium, bold";
        // An empty list is neither an empty style nor a missing one.
        QTest::newRow("style that is not an object")
            << "ParamItem" << R"({"id":"i","param":"V","deviceId":1,"enabled":true,"style":[]})"
            << "Key `style` must be an object, found list";
    }
    // A dashboard board of a kind this client does not know is kept: it reads as an unknown
    // board and is written back as it was, with only its id, place and size taken from the
    // record.
    void unknownBoardKindIsKept() {
        // The slices key belongs to no field checked below, x is null and y is missing. Writing
        // the board back unchanged must keep slices, leave x as null and not add a y.
        const Json stored = parseJson(QStringLiteral(
            R"({"type":"pie","name":"Share","id":"p1","width":25.0,"height":50.0,"x":null,"slices":[1,2],"params":[]})"));
        const ChartBoard board = chartBoardFromJson(stored);
        // The pointer refers to the alternative inside board, so it is valid as long as board
        // lives and is not given another value.
        const auto* unknown = std::get_if<UnknownBoard>(&board);
        QVERIFY(unknown);
        QCOMPARE(unknown->id, u"p1"_qs);
        QCOMPARE(unknown->name, u"Share"_qs);
        QCOMPARE(unknown->width, 25.0);
        QVERIFY(!unknown->x);
        QCOMPARE(jsonText(chartBoardToJson(board)), jsonText(stored));
        // The arguments after the board are id, width, height, x and y, and nullopt leaves a value
        // alone. So the width goes from 25 to 50, x and y are set, and the id and height stay.
        const Json moved = chartBoardToJson(chartBoardCopyWith(board, std::nullopt, 50.0, std::nullopt, 25.0, 0.0));
        // The expected text is made by changing the stored document itself, so the slices and
        // other untouched keys are compared as well. Width and x are replaced where they stand; y
        // is a new key, so its place in the text matters too.
        Json expected = stored;
        expected["width"] = 50.0;
        expected["x"] = 25.0;
        expected["y"] = 0.0;
        QCOMPARE(jsonText(moved), jsonText(expected));
        // A dashboard holding it reads, the known boards beside it too.
        const Json node = parseJson(QStringLiteral(
            R"({"id":"n","name":"N","type":"dashboard","editable":true,"content":{"boards":[)"
            R"({"type":"pie","name":"Share","id":"p1","width":25.0,"height":50.0},)"
            R"({"type":"text","params":[],"name":"T","id":"t","width":1.0,"height":1.0}]}})"));
        // The unknown board in this node has neither params nor a position, yet it must not stop
        // the node from being read.
        const auto dashboard = std::dynamic_pointer_cast<DashboardItemNode>(PageNode::fromJson(node));
        QVERIFY(dashboard);
        QCOMPARE(dashboard->content.boards.size(), 2);
        // The boards keep their order, so the unknown one stays at its place in the list and the
        // text board follows it.
        QVERIFY(std::holds_alternative<UnknownBoard>(dashboard->content.boards.at(0)));
        QVERIFY(std::holds_alternative<TextBoard>(dashboard->content.boards.at(1)));
    }

    void failures() {
        QFETCH(QString, kind);
        QFETCH(QString, input);
        QFETCH(QString, message);
        // The rows hold the bare message and the prefix is added here. If an input is read after
        // all, the result is JSON without the prefix and the row fails. Qt Test finds the table by
        // the slot's name, so the two need not stand next to each other.
        QCOMPARE(roundTrip(kind, input), QStringLiteral("error: ") + message);
    }
};

// The moc include has to stay below the class, as the code in it needs the full class definition.
KORVANA_TEST(RecordJsonTest)
#include "RecordJsonTest.moc"
