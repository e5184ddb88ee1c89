#pragma once
// The peer of both services (tests/peer) as a child process of a test: started on free loopback
// ports with its session files written into a data folder, stopped when the object goes away.
// control() talks to its control channel synchronously.

#include "core/app/JsonValue.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QTimer>
#include <QUrl>

#include <stdexcept>

class PeerProcess {
public:
    explicit PeerProcess(QString dataFolder) : m_dataFolder(std::move(dataFolder)) {}
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { stop(); }

    // Starts the peer and waits for its ports (10 s at most). extraArgs go to run_peer.py.
    bool start(const QStringList& extraArgs = {}) {
        QDir().mkpath(m_dataFolder);
        m_process.setProgram(QStringLiteral(KORVANA_PYTHON));
        m_process.setArguments(QStringList{QStringLiteral(KORVANA_SOURCE_DIR "/tests/peer/run_peer.py"),
                                           QStringLiteral("--data"), m_dataFolder, QStringLiteral("--passphrases"),
                                           QStringLiteral(KORVANA_BINARY_DIR "/generated/passphrases.json"),
                                           QStringLiteral("--exit-with-stdin")} +
                               extraArgs);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(5000)) return false;
        for (int i = 0; i < 100 && !m_process.canReadLine(); ++i) m_process.waitForReadyRead(100);
        if (!m_process.canReadLine()) return false;
        const Json ports = peerJson(m_process.readLine());
        mainPort = ports.at("mainPort").get<int>();
        mainWsPort = ports.at("mainWsPort").get<int>();
        gatewayPort = ports.at("gatewayPort").get<int>();
        gatewayWsPort = ports.at("gatewayWsPort").get<int>();
        return true;
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning) return;
        m_process.closeWriteChannel();
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    // Ends the peer at once, without closing its connections in order (as a crash would).
    void kill() {
        m_process.kill();
        m_process.waitForFinished(2000);
    }

    const QString& dataFolder() const { return m_dataFolder; }

    // The client's configuration file pointing at this peer: the application's default file with
    // the peer's hosts and ports.
    Json clientConfig() const {
        QFile defaults(QStringLiteral(KORVANA_SOURCE_DIR "/assets/config.json"));
        if (!defaults.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read assets/config.json");
        Json config = peerJson(defaults.readAll());
        config["serviceIp"] = "127.0.0.1";
        config["servicePort"] = mainPort;
        config["serviceWsPort"] = mainWsPort;
        config["gatewayIp"] = "127.0.0.1";
        config["gatewayPort"] = gatewayPort;
        config["gatewayWsPort"] = gatewayWsPort;
        return config;
    }

    void writeClientConfig(const QString& folder) const {
        QFile file(folder + QStringLiteral("/config.json"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write config.json");
        file.write(QByteArray::fromStdString(clientConfig().dump()));
    }

    // One request to the control channel ("GET", "/_control/requests"); throws on failure.
    Json control(const QByteArray& method, const QString& path, const Json& body = nullptr) {
        QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(mainPort).arg(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray payload = body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump());
        QNetworkReply* reply = m_network.sendCustomRequest(request, method, payload);
        QEventLoop loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        const bool ok = reply->isFinished() && reply->error() == QNetworkReply::NoError;
        const QByteArray bytes = reply->readAll();
        reply->deleteLater();
        if (!ok) throw std::runtime_error("control request failed: " + path.toStdString());
        return bytes.isEmpty() ? Json() : peerJson(bytes);
    }

    // The requests the peer received (of one service, or all).
    Json requests(const QString& service = {}) {
        return control("GET", QStringLiteral("/_control/requests") +
                                  (service.isEmpty() ? QString() : QStringLiteral("?service=") + service));
    }

    int mainPort = 0;
    int mainWsPort = 0;
    int gatewayPort = 0;
    int gatewayWsPort = 0;

private:
    // The peer's own texts, read with the library's reader (the client's bounded reader is for
    // what the client receives).
    static Json peerJson(const QByteArray& bytes) { return Json::parse(bytes.begin(), bytes.end()); }

    QString m_dataFolder;
    QProcess m_process;
    QNetworkAccessManager m_network;
};
