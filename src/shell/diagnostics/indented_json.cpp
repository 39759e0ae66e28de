#include "indented_json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <cmath>

namespace zuv::shell {

namespace {

void appendHex4(QString& out, char16_t unit) {
    out += QStringLiteral("\\u") + QString::number(uint(unit), 16).rightJustified(4, u'0');
}

void appendString(QString& out, const QString& text) {
    out += u'"';
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("\\\"");
            continue;
        case u'\\':
            out += QStringLiteral("\\\\");
            continue;
        case u'\b':
            out += QStringLiteral("\\b");
            continue;
        case u'\f':
            out += QStringLiteral("\\f");
            continue;
        case u'\n':
            out += QStringLiteral("\\n");
            continue;
        case u'\r':
            out += QStringLiteral("\\r");
            continue;
        case u'\t':
            out += QStringLiteral("\\t");
            continue;
        default:
            break;
        }
        if (c.unicode() < 0x20) {
            appendHex4(out, c.unicode());
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (c.isSurrogate()) {
            // A lone half cannot be encoded as UTF-8, so it travels as an escape.
            appendHex4(out, c.unicode());
        } else {
            out += c;
        }
    }
    out += u'"';
}

void appendNumber(QString& out, const QJsonValue& v) {
    const double d = v.toDouble();
    if (!std::isfinite(d)) {
        out += QStringLiteral("null");
    } else if (std::trunc(d) == d && std::fabs(d) < 1e18) {
        // toInteger keeps the exact value of a 64-bit integer that a double would round.
        out += QString::number(v.toInteger(qint64(d)));
    } else {
        out += QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
}

class Writer {
  public:
    explicit Writer(const QStringList& keyOrder) : keyOrder_(keyOrder) {}

    QString take() { return std::move(out_); }

    void value(const QJsonValue& v, int depth) {
        switch (v.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            out_ += QStringLiteral("null");
            break;
        case QJsonValue::Bool:
            out_ += v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
            break;
        case QJsonValue::Double:
            appendNumber(out_, v);
            break;
        case QJsonValue::String:
            appendString(out_, v.toString());
            break;
        case QJsonValue::Array:
            array(v.toArray(), depth);
            break;
        case QJsonValue::Object:
            object(v.toObject(), depth);
            break;
        }
    }

  private:
    void newline(int depth) {
        out_ += u'\n';
        out_ += QString(depth * 2, u' ');
    }

    void array(const QJsonArray& a, int depth) {
        if (a.isEmpty()) {
            out_ += QStringLiteral("[]");
            return;
        }
        out_ += u'[';
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (i > 0) out_ += u',';
            newline(depth + 1);
            value(a.at(i), depth + 1);
        }
        newline(depth);
        out_ += u']';
    }

    void object(const QJsonObject& o, int depth) {
        if (o.isEmpty()) {
            out_ += QStringLiteral("{}");
            return;
        }
        QStringList keys;
        QSet<QString> placed;
        for (const QString& k : keyOrder_)
            if (o.contains(k) && !placed.contains(k)) {
                keys << k;
                placed.insert(k);
            }
        for (const QString& k : o.keys()) // already sorted
            if (!placed.contains(k)) keys << k;
        out_ += u'{';
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (i > 0) out_ += u',';
            newline(depth + 1);
            appendString(out_, keys.at(i));
            out_ += QStringLiteral(": ");
            value(o.value(keys.at(i)), depth + 1);
        }
        newline(depth);
        out_ += u'}';
    }

    const QStringList& keyOrder_;
    QString out_;
};

} // namespace

QString toIndentedJson(const QJsonValue& value, const QStringList& keyOrder) {
    Writer writer(keyOrder);
    writer.value(value, 0);
    return writer.take();
}

} // namespace zuv::shell
