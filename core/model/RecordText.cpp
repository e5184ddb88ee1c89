#include "core/model/RecordText.h"

#include <QStringList>

QString recordText(const Json& value) {
    switch (value.type()) {
    case Json::value_t::null: return QStringLiteral("null");
    case Json::value_t::string: return value.get<QString>();
    case Json::value_t::object: {
        QStringList parts;
        for (auto it = value.begin(); it != value.end(); ++it)
            parts << QString::fromStdString(it.key()) + QStringLiteral(": ") + recordText(it.value());
        return u'{' + parts.join(QStringLiteral(", ")) + u'}';
    }
    case Json::value_t::array: {
        QStringList parts;
        for (const Json& element : value) parts << recordText(element);
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    default:
        // Numbers and booleans: the JSON writer already gives decimal integers and the shortest
        // round-tripping real with a fraction part.
        return QString::fromStdString(value.dump());
    }
}
