#pragma once
// One canonical document per record kind: each reads and writes back byte for byte (key order
// as the writers give it, null for absent values, reals with a fraction part).

#include <QList>
#include <QString>

#include <utility>

namespace golden {

inline const QString kParamItem = QStringLiteral(
    R"({"id":"p1","name":"Energy","style":{"color":4278190335,"fontSize":14.0,"fontStyle":"italic","fontWeight":"bold"},)"
    R"("showUnit":true,"param":"kWh","deviceId":7,"enabled":true,"icon":"meter.png"})");

inline const QString kBinaryItem = QStringLiteral(
    R"({"id":"c1","name":null,"style":null,"showUnit":null,"param":"relay","deviceId":7,"enabled":false,"icon":null,)"
    R"("onValue":1,"offValue":0,"type":"binary"})");

inline const QString kValueItem = QStringLiteral(
    R"({"id":"c2","name":"Set point","style":null,"showUnit":false,"param":"sp","deviceId":9223372036854775807,)"
    R"("enabled":true,"icon":null,"maxValue":100,"minValue":-20,"step":5,"type":"value"})");

inline const QString kLineBoard =
    QStringLiteral(R"({"params":[)") + kParamItem +
    QStringLiteral(R"(],"name":"Load","style":null,"id":"b1","width":50.0,"height":33.5,"x":0.0,"y":null,)"
                   R"("fractionDigits":2,"monitorType":"consumption",)"
                   R"("markerConfig":{"isVisible":true,"width":4.0,"height":4.0,"borderWidth":1.5},"type":"line"})");

inline const QString kColumnBoard = QStringLiteral(
    R"({"params":[],"name":"Daily","style":{"color":null,"fontSize":null,"fontStyle":null,"fontWeight":"normal"},)"
    R"("id":"b2","width":25.0,"height":25.0,"x":50.0,"y":0.0,"fractionDigits":null,"monitorType":"value","type":"column"})");

inline const QString kTextBoard = QStringLiteral(
    R"({"params":[],"name":"Now","style":null,"id":"b3","width":100.0,"height":10.0,"x":null,"y":null,)"
    R"("fractionDigits":0,"type":"text"})");

inline const QString kDiagramBoard =
    QStringLiteral(R"({"params":[)") + kParamItem +
    QStringLiteral(R"(],"name":null,"style":null,"id":"g1",)"
                   R"("layoutData":{"backgroundColor":4294967295,"borderColor":null,"borderWidth":2.0,"borderRadius":8.0},)"
                   R"("x":12.5,"y":40.0,"interval":5,"fractionDigits":null})");

inline const QString kControlBoard =
    QStringLiteral(R"({"params":[)") + kBinaryItem + u',' + kValueItem +
    QStringLiteral(R"(],"name":"Pumps","style":null,"id":"k1","layoutData":null,"x":0.0,"y":0.0,"interval":10,)"
                   R"("fractionDigits":1})");

inline const QString kTrendBoard =
    QStringLiteral(R"({"params":[)") + kParamItem +
    QStringLiteral(R"(],"name":"Trend","style":null,"interval":60,"fractionDigits":null})");

inline const QString kRangeConfig = QStringLiteral(
    R"({"id":"r1","deviceId":3,"param":"kWh","fractionDigits":null,"high":{"min":null,"max":120.0},)"
    R"("mid":{"min":10.5,"max":100.0},"low":null,"info":null})");

inline const QString kUsageConfig = QStringLiteral(
    R"({"id":"u1","deviceId":3,"param":"kWh","fractionDigits":2,"high":120.0,"mid":null,"low":null,"info":1.0,)"
    R"("expression":"Weekly Mon|08:00-Fri|18:00"})");

inline const QString kCostConfig = QStringLiteral(
    R"({"deviceId":3,"fractionDigits":2,"params":["kWh"],"currency":"vnd","price":1.0,)"
    R"("priceExpressions":[{"expression":"None","price":1800.0},{"expression":"Daily 22:00-06:00","price":null}],)"
    R"("timeAccuracy":900,"type":"cost"})");

inline const QString kFolderNode = QStringLiteral(
    R"({"id":"f1","parentId":null,"name":"Plant","type":"dashboard","editable":true,"icon":null})");

inline const QString kDashboardNode =
    QStringLiteral(R"({"id":"n1","parentId":"f1","name":"Overview","editable":false,"icon":"home.png",)"
                   R"("content":{"boards":[)") +
    kLineBoard + u',' + kColumnBoard + u',' + kTextBoard + QStringLiteral(R"(]},"type":"dashboard"})");

inline const QString kDiagramNode =
    QStringLiteral(R"({"id":"n2","parentId":null,"name":"Layout","editable":true,"icon":null,)"
                   R"("content":{"imageName":"3f2a","imageAspectRatio":1.5,"boards":[)") +
    kDiagramBoard + QStringLiteral(R"(]},"type":"diagram"})");

inline const QString kControlNode =
    QStringLiteral(R"({"id":"n3","parentId":null,"name":"Valves","editable":true,"icon":null,)"
                   R"("content":{"imageName":null,"imageAspectRatio":null,"boards":[)") +
    kControlBoard + QStringLiteral(R"(]},"type":"control"})");

inline const QString kTrendNode = QStringLiteral(
    R"({"id":"n4","parentId":null,"name":"Trend A","editable":true,"icon":null,"content":{"board":)") + kTrendBoard +
    QStringLiteral(R"(},"type":"trend"})");

inline const QString kAlarmNode =
    QStringLiteral(R"({"id":"n5","parentId":null,"name":"Limits","editable":true,"icon":null,"content":{"configs":[)") +
    kRangeConfig + u',' + kUsageConfig + QStringLiteral(R"(]},"type":"alarm"})");

inline const QString kReportNode =
    QStringLiteral(R"({"id":"n6","parentId":null,"name":"Costs","editable":true,"icon":null,"content":{"config":)") +
    kCostConfig + QStringLiteral(R"(},"type":"report"})");

inline const QString kRegister = QStringLiteral(
    R"({"param":"kWh","unit":"kWh","multiplier":1.0,"address":"0x1F","length":2,"type":"holding",)"
    R"("bufferType":"floatBE","swap":"byteWord","min":0.0,"max":null})");

inline const QString kModel =
    QStringLiteral(R"({"id":"m1","isDefault":false,"protocol":"modbusTCP","name":"EM-1","vendor":"Acme",)"
                   R"("type":"electricityMeter","isSwap":null,"listRegisters":[)") +
    kRegister + QStringLiteral(R"(],"timeout":3,"delayScanInterval":null,"icon":"em.png"})");

inline const QString kTcpDevice = QStringLiteral(
    R"({"id":"d1","deviceId":7,"name":"Pump 1","address":3,"modelId":"m1","isSwap":true,"connectionType":"tcp",)"
    R"("tcp":{"port":502,"ip":"10.0.0.5"},"serial":null,"interval":60,"params":["kWh","V"],"timeout":5,)"
    R"("delayScanInterval":100,"icon":"pump.png"})");

inline const QString kSerialDevice = QStringLiteral(
    R"({"id":"d2","deviceId":9007199254740993,"name":"Meter B","address":1,"modelId":"m1","isSwap":null,)"
    R"("connectionType":"serial","tcp":null,"serial":{"port":"COM3","baudRate":9600,"dataBits":8,"stopBits":1.5,)"
    R"("parity":"even"},"interval":900,"params":[],"timeout":null,"delayScanInterval":null,"icon":null})");

inline const QString kAccount = QStringLiteral(
    R"({"id":"a1","username":"admin","password":"s3cret","role":"admin","settingPermissions":["device","user"]})");

inline const QString kFileTree = QStringLiteral(
    R"({"dir":"/images","sub":[{"dir":"/images/item","sub":[],"list":[{"rootRelativePath":"item/a.png","hash":"9e1"}]}],)"
    R"("list":[]})");

inline const QString kResourceIndex = QStringLiteral(R"({"icon":{"monitor":)") + kFileTree +
                                      QStringLiteral(R"(,"model":{"dir":"/m","sub":[],"list":[]}},"image":{"item":)") +
                                      kFileTree + QStringLiteral("}}");

inline const QString kConfigData = QStringLiteral(R"({"model":[)") + kModel + QStringLiteral(R"(],"device":[)") +
                                   kTcpDevice + QStringLiteral(R"(],"account":[)") + kAccount +
                                   QStringLiteral(R"(],"dashboard":[)") + kFolderNode + u',' + kDashboardNode +
                                   QStringLiteral(R"(],"diagram":[)") + kDiagramNode +
                                   QStringLiteral(R"(],"control":null,"trend":[)") + kTrendNode +
                                   QStringLiteral(R"(],"alarm":[)") + kAlarmNode + QStringLiteral(R"(],"report":[)") +
                                   kReportNode + QStringLiteral(R"(],"setting":{"title":"Plant A"},"resource":)") +
                                   kResourceIndex + QStringLiteral(R"(,"file":)") + kFileTree + u'}';

inline const QString kRemoteUser = QStringLiteral(
    R"({"id":"ru1","name":"Lan","email":"lan@example.com","inviteCode":{"code":"482913","expiredIn":1746400000000,)"
    R"("remainTimes":3},"confirmCode":null,"company":"Acme","phone":null,"otherInfo":null,)"
    R"("appConfig":{"devices":[{"id":"d1"}],"dashboards":[{"id":"n1"}],"diagrams":[],"controls":[],"trends":[],)"
    R"("alarms":[],"reports":[{"id":"n6"}]}})");

inline const QString kRemoteSetting = QStringLiteral(
    R"({"host":"plant.example.com","localPort":8443,"ssl":{"cert":{"name":"cert.pem","data":"-----BEGIN CERTIFICATE-----"},)"
    R"("key":{"name":"key.pem","data":"-----BEGIN PRIVATE KEY-----"}}})");

inline const QString kRemoteConfig =
    QStringLiteral(R"({"user":[)") + kRemoteUser + QStringLiteral(R"(],"setting":)") + kRemoteSetting + u'}';

inline const QString kLiveRecord =
    QStringLiteral(R"({"time":1746435600000,"deviceId":4,"data":{"kWh":12.5,"V":230.0}})");

inline const QString kAggregatedRecord = QStringLiteral(
    R"({"time":2025050509,"deviceId":4,"mode":"hour","data":{"kWh":{"beginData":{"time":1746428400000,"value":10.0},)"
    R"("endData":{"time":1746431940000,"value":12.5},"minData":{"time":1746428400000,"value":10.0},)"
    R"("maxData":{"time":1746431940000,"value":12.5},"avg":11.25}}})");

// (kind, canonical document)
inline QList<std::pair<QString, QString>> documents() {
    return {
        {QStringLiteral("Device"), kTcpDevice},
        {QStringLiteral("Device"), kSerialDevice},
        {QStringLiteral("DeviceModel"), kModel},
        {QStringLiteral("Register"), kRegister},
        {QStringLiteral("Account"), kAccount},
        {QStringLiteral("SerialPortInfo"),
         QStringLiteral(R"({"path":"/dev/ttyS0","manufacturer":"FTDI","serialNumber":null,"pnpId":null,)"
                        R"("locationId":null,"productId":"6001","vendorId":"0403"})")},
        {QStringLiteral("ConfigEnvelope"), QStringLiteral(R"({"version":"v12","data":"U2FsdGVkX1+abc="})")},
        {QStringLiteral("ConfigData"), kConfigData},
        {QStringLiteral("ResourceIndex"), kResourceIndex},
        {QStringLiteral("FileTree"), kFileTree},
        {QStringLiteral("RemoteConfigEnvelope"), QStringLiteral(R"({"version":"3","data":"U2FsdGVkX1+xyz="})")},
        {QStringLiteral("RemoteConfig"), kRemoteConfig},
        {QStringLiteral("AlarmConfig"), kRangeConfig},
        {QStringLiteral("AlarmConfig"), kUsageConfig},
        {QStringLiteral("ActiveAlarm"),
         QStringLiteral(R"({"id":12,"time":1746435600000,"deviceId":4,"message":"Timeout reading device"})")},
        {QStringLiteral("ActiveAlarm"),
         QStringLiteral(R"({"configId":"r1","id":"a9","time":1746435600000,"deviceId":3,"param":"kWh","value":130.5})")},
        {QStringLiteral("ActiveAlarm"),
         QStringLiteral(R"({"configId":"u1","id":"a10","deviceId":3,"param":"kWh","to":1746435600000,"valueTo":240.0,)"
                        R"("from":1746349200000,"valueFrom":100.0})")},
        {QStringLiteral("ReportConfig"), kCostConfig},
        {QStringLiteral("ReportConfig"),
         QStringLiteral(R"({"deviceId":3,"fractionDigits":null,"params":["kWh","V"],"dataType":"details","type":"param"})")},
        {QStringLiteral("ReportConfig"),
         QStringLiteral(R"({"deviceId":null,"fractionDigits":1,"params":null,"timeAccuracy":3600,"type":"usage"})")},
        {QStringLiteral("PageNode"), kFolderNode},
        {QStringLiteral("PageNode"), kDashboardNode},
        {QStringLiteral("PageNode"), kDiagramNode},
        {QStringLiteral("PageNode"), kControlNode},
        {QStringLiteral("PageNode"), kTrendNode},
        {QStringLiteral("PageNode"), kAlarmNode},
        {QStringLiteral("PageNode"), kReportNode},
        {QStringLiteral("ParamItem"), kParamItem},
        {QStringLiteral("ControlItem"), kBinaryItem},
        {QStringLiteral("ControlItem"), kValueItem},
        {QStringLiteral("ChartBoard"), kLineBoard},
        {QStringLiteral("ChartBoard"), kColumnBoard},
        {QStringLiteral("ChartBoard"), kTextBoard},
        {QStringLiteral("DiagramBoard"), kDiagramBoard},
        {QStringLiteral("ControlBoard"), kControlBoard},
        {QStringLiteral("TrendBoard"), kTrendBoard},
        {QStringLiteral("RemoteUser"), kRemoteUser},
        {QStringLiteral("RemoteAccessSetting"), kRemoteSetting},
        {QStringLiteral("AlarmContent"), QStringLiteral(R"({"configs":[)") + kRangeConfig + QStringLiteral("]}")},
        {QStringLiteral("ReportContent"), QStringLiteral(R"({"config":)") + kCostConfig + u'}'},
        {QStringLiteral("LiveValueRecord"), kLiveRecord},
        {QStringLiteral("AggregatedValueRecord"), kAggregatedRecord},
    };
}

}  // namespace golden
