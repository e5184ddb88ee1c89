#pragma once
// Runs a test class in a fixed local time zone, so that daylight-saving cases are the same on
// every machine: the zone is set when the class starts and the previous one restored at its end.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

class LocalTimeZone {
public:
    explicit LocalTimeZone(const char* zone) : m_previous(qgetenv("TZ")), m_hadPrevious(qEnvironmentVariableIsSet("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalTimeZone() {
        if (m_hadPrevious)
            qputenv("TZ", m_previous);
        else
            qunsetenv("TZ");
        tzset();
    }
    LocalTimeZone(const LocalTimeZone&) = delete;
    LocalTimeZone& operator=(const LocalTimeZone&) = delete;

private:
    QByteArray m_previous;
    bool m_hadPrevious;
};
